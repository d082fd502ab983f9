// The upgrade of old header lists: two database files holding one record
// (or a few) of every old record type, written by
// tests/data/upgrade/make_old_header.py together with the records the
// upgraded list must hold, read in upgrade modes 0, 1 and 2.
#include "definitions/DbFile.h"
#include "definitions/DefRecordHelpers.h"
#include "definitions/DefTypes.h"
#include "definitions/HdrList.h"
#include "definitions/tests/db_test_support.h"
#include "foundation/Units.h"
#include "infrastructure/HeightModels.h"
#include "platform/imports/UnitLibrary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using dbtest::Bytes;

struct Record {
    int32_t type = 0;
    int32_t firstEvent = -1;
    Bytes data;
};

struct Case {
    std::string file;
    int mode = 0;
    std::vector<Record> records;
};

template <class T> void PutField(Bytes& b, int at, T v) { std::memcpy(b.data() + at, &v, sizeof v); }
template <class T> T GetUpgradeField(const void* data, int at)
{
    T v;
    std::memcpy(&v, static_cast<const BYTE*>(data) + at, sizeof v);
    return v;
}

// "_n_" stands for n zero bytes.
Bytes Unpack(const std::string& text)
{
    Bytes out;
    for (size_t k = 0; k < text.size();) {
        if (text[k] == '_') {
            const size_t end = text.find('_', k + 1);
            out.insert(out.end(), std::stoul(text.substr(k + 1, end - k - 1)), 0);
            k = end + 1;
        } else {
            out.push_back(static_cast<uint8_t>(std::stoul(text.substr(k, 2), nullptr, 16)));
            k += 2;
        }
    }
    return out;
}

// The values the library itself computes are written into the expected
// bytes with its own functions.
void ApplyPatch(Record& r, const std::string& line)
{
    std::istringstream in(line);
    std::string kind;
    int at = 0;
    in >> kind >> at;
    if (kind == "desc") {
        int id = 0, code = 0;
        double a = 0, b = 0;
        in >> id >> code >> a >> b;
        sHeightModelRecord d{};
        InitHeightModelRecord(&d, id, code, a, b);
        std::memcpy(r.data.data() + at, &d, sizeof d);
    } else if (kind == "default" || kind == "meters") {
        int type = 0, unit = 0;
        in >> type >> unit;
        float v = GetObsTypeDefaultAInUnit(type, unit, 0.0);
        if (kind == "meters")
            v = static_cast<float>(UnitsToMeters(v));
        PutField(r.data, at, v);
    } else if (kind == "scaled") {
        int unit = 0;
        double v = 0;
        in >> unit >> v;
        PutField(r.data, at, static_cast<float>(static_cast<float>(v) * (GetUnitFactor(unit) / GetUnitFactor(0))));
    } else if (kind == "resolved") {
        sHeightModelRecord d;
        std::memcpy(&d, r.data.data() + at, sizeof d);
        ResolveHeightModelFiles(d, false);
        std::memcpy(r.data.data() + at, &d, sizeof d);
    } else {
        ADD_FAILURE() << "unknown line " << line;
    }
}

std::string DataPath(const std::string& name) { return std::string(HVL_TEST_DATA_DIR) + "/upgrade/" + name; }

std::vector<Case> ExpectedCases()
{
    std::vector<Case> cases;
    std::ifstream in(DataPath("expected.txt"));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "case") {
            cases.emplace_back();
            words >> cases.back().file >> cases.back().mode;
        } else if (kind == "rec") {
            Record r;
            int size = 0;
            std::string hex;
            words >> r.type >> size >> r.firstEvent >> hex;
            r.data = Unpack(hex);
            EXPECT_EQ(r.data.size(), static_cast<size_t>(size)) << line.substr(0, 40);
            cases.back().records.push_back(std::move(r));
        } else if (kind != "end" && !cases.empty() && !cases.back().records.empty()) {
            ApplyPatch(cases.back().records.back(), line);
        }
    }
    return cases;
}

std::vector<Record> Records(const CHdrList& list)
{
    std::vector<Record> out;
    for (POSITION pos = list.GetHeadPosition(); pos;) {
        const auto* e = static_cast<const sHdrEntry*>(list.GetNext(pos));
        out.push_back({e->nRecId, e->nFirstEvent, Bytes(e->pData, e->pData + e->nSize)});
    }
    return out;
}

// The first byte where two records differ, for a readable failure.
std::string FirstDifference(const Bytes& a, const Bytes& b)
{
    for (size_t k = 0; k < std::min(a.size(), b.size()); ++k)
        if (a[k] != b[k])
            return "first difference at +" + std::to_string(k) + ": " + std::to_string(a[k]) + " against " +
                   std::to_string(b[k]);
    return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
}

void ExpectSame(const std::vector<Record>& got, const std::vector<Record>& want, const std::string& legend)
{
    ASSERT_EQ(got.size(), want.size()) << legend;
    for (size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(got[k].type, want[k].type) << legend << ", record " << k;
        EXPECT_EQ(got[k].firstEvent, want[k].firstEvent) << legend << ", record " << k << " type " << want[k].type;
        EXPECT_TRUE(got[k].data == want[k].data)
            << legend << ", record " << k << " type " << want[k].type << ": " << FirstDifference(got[k].data, want[k].data);
    }
}

class HdrUpgrade : public ::testing::Test {
protected:
    // The upgrade hands the survey unit to the process-wide unit library.
    void TearDown() override
    {
        SetUnit(UNIT_METERS);
        SetAngUnit(ANGUNIT_DEGREES);
    }

    // Reads a copy of the fixture (the file is opened for writing).
    bool Read(CHdrList& list, const std::string& name, int mode)
    {
        const std::string path = dbtest::TempDir() + "/" + name;
        std::filesystem::copy_file(DataPath(name), path, std::filesystem::copy_options::overwrite_existing);
        CDbFile file;
        if (!file.Open(path.c_str(), CFile::modeReadWrite))
            return false;
        const int result = list.ReadFromFile(file, 0, mode);
        file.Close();
        return result == 1;
    }
};

} // namespace

TEST_F(HdrUpgrade, OldListsComeOutAsTheLayoutsSay)
{
    const std::vector<Case> cases = ExpectedCases();
    ASSERT_EQ(cases.size(), 6u);
    for (const Case& c : cases) {
        const std::string legend = c.file + " mode " + std::to_string(c.mode);
        CHdrList list;
        ASSERT_TRUE(Read(list, c.file, c.mode)) << legend;
        // The expected values the library computes depend on the survey unit
        // the upgrade has set; the expectations are made after the read.
        const std::vector<Case> now = ExpectedCases();
        const Case& want = *std::find_if(now.begin(), now.end(),
                                         [&](const Case& x) { return x.file == c.file && x.mode == c.mode; });
        ExpectSame(Records(list), want.records, legend);
        SetUnit(UNIT_METERS);
    }
}

TEST_F(HdrUpgrade, ASecondUpgradeChangesNothing)
{
    for (const char* file : {"old_header_events.db", "old_header_plain.db"})
        for (int mode : {1, 2}) {
            CHdrList list;
            ASSERT_TRUE(Read(list, file, mode));
            const std::vector<Record> once = Records(list);
            list.UpgradeOldRecords(mode, std::string(file) == "old_header_events.db");
            ExpectSame(Records(list), once, std::string(file) + " again in mode " + std::to_string(mode));
        }
}

// A few of the conversions spelled out, so that a failure names the case.
TEST_F(HdrUpgrade, TheEdgeCasesOfTheFixture)
{
    CHdrList events, plain, eventsMode2;
    ASSERT_TRUE(Read(events, "old_header_events.db", 1));
    ASSERT_TRUE(Read(eventsMode2, "old_header_events.db", 2));
    ASSERT_TRUE(Read(plain, "old_header_plain.db", 1));

    // A 20-character line name keeps 16.
    EXPECT_EQ(std::string(events.GetLineName()), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(events.CountEntries(1), 0);
    // Squat model codes 3 and 7.
    EXPECT_EQ(GetUpgradeField<int32_t>(events.GetEntryData(213, 1), 28), 102);
    EXPECT_EQ(GetUpgradeField<int32_t>(events.GetEntryData(213, 2), 28), 0);
    // The packed datum shift word 773.
    const void* shift = events.GetEntryData(206, 1);
    EXPECT_EQ(GetUpgradeField<int32_t>(shift, 8), 1);
    EXPECT_EQ(GetUpgradeField<int32_t>(shift, 16), 2);
    EXPECT_EQ(GetUpgradeField<int32_t>(shift, 20), 3);
    // With recorded events, mode 1 leaves the object, the USBL and the
    // GNSS positions of the old forms; mode 2 converts them.
    for (int32_t type : {166, 128, 205}) {
        EXPECT_GT(events.CountEntries(type), 0) << type;
        EXPECT_EQ(eventsMode2.CountEntries(type), 0) << type;
        EXPECT_EQ(plain.CountEntries(type), 0) << type;
    }
    EXPECT_EQ(eventsMode2.CountEntries(267), 1);
    EXPECT_EQ(eventsMode2.CountEntries(260), 1);
    // The fix with an event chain stays; without events it becomes 215.
    EXPECT_EQ(events.CountEntries(125), 1);
    EXPECT_EQ(events.CountEntries(215), 0);
    EXPECT_EQ(plain.CountEntries(125), 0);
    EXPECT_EQ(plain.CountEntries(215), 1);
    // Two multibeams, one with events: both keep the old event form; none
    // with events: both say the current form.
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(GetUpgradeField<int32_t>(events.GetEntryData(220, k), 0), 0) << k;
        EXPECT_EQ(GetUpgradeField<int32_t>(plain.GetEntryData(220, k), 0), 1) << k;
    }
    // The raw data id that already had a record adds none.
    EXPECT_EQ(plain.CountEntries(238), 2);
    EXPECT_EQ(GetUpgradeField<int32_t>(plain.GetEntryData(238, 1), 4), 41);
    EXPECT_EQ(GetUpgradeField<int32_t>(plain.GetEntryData(238, 2), 4), 42);
    // The dredging system's second tool has no reference point: no copies.
    EXPECT_EQ(plain.CountEntries(208), 1);
    EXPECT_EQ(plain.CountEntries(210), 2);
    EXPECT_EQ(std::string(static_cast<const char*>(plain.GetEntryData(208, 1)) + 28), "Upgraded System 7");
    // The observation pair (-1, 255) of an observation of type 51.
    const sHdrEntry* pair = plain.GetObservation68(71);
    ASSERT_TRUE(pair);
    EXPECT_EQ(GetUpgradeField<int32_t>(pair->pData, 24), 25);
    EXPECT_EQ(pair->pData[62], 1);
    // The quality record {7, 33} goes last as {7, 1}.
    const int n = plain.CountEntries(129);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(GetUpgradeField<int32_t>(plain.GetEntryData(129, 2), 0), 9);
    EXPECT_EQ(GetUpgradeField<int32_t>(plain.GetEntryData(129, 3), 0), 7);
    EXPECT_EQ(GetUpgradeField<int32_t>(plain.GetEntryData(129, 3), 4), 1);
    // The outline moved into the vessel shape, clamped to the old 100 points.
    std::vector<sOutlinePoint> points;
    ASSERT_TRUE(plain.GetObjectShape(3, points));
    EXPECT_EQ(points.size(), 100u);
}

TEST_F(HdrUpgrade, ModeZeroOnlyReads)
{
    CHdrList list;
    ASSERT_TRUE(Read(list, "old_header_plain.db", 0));
    EXPECT_EQ(list.CountEntries(1), 1);
    EXPECT_EQ(list.CountEntries(176), 0);
    EXPECT_EQ(GetConvToMeters(), 1.0);
}

namespace {

Bytes Words(int size, std::initializer_list<std::pair<int, int32_t>> fields)
{
    Bytes b(static_cast<size_t>(size));
    for (auto [at, v] : fields)
        PutField(b, at, v);
    return b;
}

void AddRecord(CHdrList& list, int32_t type, const Bytes& b, int32_t firstEvent = -1)
{
    list.AddEntry(type, static_cast<int32_t>(b.size()), b.data(), firstEvent);
}

} // namespace

// The outline is stored under the object id at +40, where every reader of
// shapes looks, also when the record's first field holds another value.
TEST_F(HdrUpgrade, OutlineMovesUnderTheObjectId)
{
    CHdrList list;
    Bytes object = Words(28080, {{0, 1}, {40, 9}, {76, 2}});
    PutField(object, 80, 1.5);
    AddRecord(list, 166, object);
    list.UpgradeOldRecords(2, false);
    std::vector<sOutlinePoint> points;
    ASSERT_TRUE(list.GetObjectShape(9, points));
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].x, 1.5);
    EXPECT_FALSE(list.GetObjectShape(1, points));
}

// Records of the current types keep their event-format flag when the step
// converted nothing: an up-to-date list stays as it is.
TEST_F(HdrUpgrade, FlagsOfCurrentRecordsStayWithoutConversions)
{
    CHdrList list;
    AddRecord(list, 220, Words(360, {{0, 0}, {4, 1}}));
    AddRecord(list, 258, Words(712, {{0, 0}}));
    list.UpgradeOldRecords(2, false);
    EXPECT_EQ(GetUpgradeField<int32_t>(list.GetEntryData(220, 1), 0), 0);
    EXPECT_EQ(GetUpgradeField<int32_t>(list.GetEntryData(258, 1), 0), 0);
    // One old multibeam without events: the whole type says the current form.
    AddRecord(list, 144, Words(96, {{0, 2}}));
    list.UpgradeOldRecords(2, false);
    EXPECT_EQ(GetUpgradeField<int32_t>(list.GetEntryData(220, 1), 0), 1);
    EXPECT_EQ(GetUpgradeField<int32_t>(list.GetEntryData(220, 2), 0), 1);
}

// A dredging system whose first tool has no reference point leaves its
// records with their owner; the system still counts as upgraded.
TEST_F(HdrUpgrade, DredgingSystemWithoutTheFirstReferencePoint)
{
    CHdrList list;
    AddRecord(list, 207, Words(552, {{0, 7}, {8, 5}, {12, 6}}));
    AddRecord(list, 201, Words(56, {{0, 3}, {4, 5}}));
    AddRecord(list, 208, Words(112, {{4, 7}}));
    AddRecord(list, 210, Words(64, {{4, 7}}));
    list.UpgradeOldRecords(2, false);
    EXPECT_EQ(GetUpgradeField<int32_t>(list.GetEntryData(207, 1), 4), 1);
    EXPECT_EQ(GetUpgradeField<int32_t>(list.GetEntryData(208, 1), 4), 7);
    EXPECT_EQ(GetUpgradeField<int32_t>(list.GetEntryData(210, 1), 4), 7);
    EXPECT_EQ(list.CountEntries(208), 1);
}

// Old records shorter than their layout (from the settings buffer) convert
// as far as they reach; nothing is read past them.
TEST_F(HdrUpgrade, ShortOldRecordsConvertAsFarAsTheyReach)
{
    CHdrList list;
    Bytes name(6, 'A');
    AddRecord(list, 1, name);
    AddRecord(list, 26, Words(72, {{68, 100}}));
    AddRecord(list, 14, Words(10, {{0, 1}, {4, 2}}));
    list.UpgradeOldRecords(2, false);
    EXPECT_EQ(std::string(list.GetLineName()), "AAAAAA");
    EXPECT_EQ(GetUpgradeField<int32_t>(list.GetEntryData(167, 1), 68), 0); // no points held
    EXPECT_EQ(GetUpgradeField<int32_t>(list.GetEntryData(206, 1), 4), 2);
    EXPECT_EQ(GetUpgradeField<int32_t>(list.GetEntryData(206, 1), 8), 0);
}
