/*
 * Checks that a session survives storing, loading, copying and resetting, and that a failed load
 * leaves it as it was. Store and Load pass a session through an archive in memory, and the mask
 * given to Store picks the groups of data that are written. Populate fills a session with fixed
 * values, so two sessions filled apart store the same bytes and whole states can be compared that
 * way. Fixture streams add older, unknown and damaged forms. A counting transformation shows when
 * line KPs are recomputed.
 */
#include "corelink/Session.h"

#include "foundation/ByteArrayFile.h"
#include "platform/mfc/Archive.h"
#include "platform/win32/Process.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened is reported by name, but the function goes on and returns an empty
// vector, so the calling test fails as well.
Bytes Fixture(const std::string& name)
{
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/session/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes Store(CSession& s, uint32_t mask)
{
    Bytes out;
    ByteVectorFile file(&out, 4096);
    CArchive ar(&file, CArchive::store, 4096);
    // The mask stays set on the session after the call, which is why the session is not const
    // here.
    s.SetSerializeMask(mask);
    s.Serialize(ar);
    // Closing writes out what the archive still buffers. It has to happen before the file lets go
    // of the vector, or the end of the stream would be lost.
    ar.Close();
    file.Detach();
    return out;
}

bool Load(CSession& s, Bytes bytes)
{
    CByteArray array;
    array.SetSize(static_cast<INT_PTR>(bytes.size()));
    // An empty stream is one of the damaged cases, and memcpy must not be given the null pointer
    // an empty array may have.
    if (!bytes.empty())
        std::memcpy(array.GetData(), bytes.data(), bytes.size());
    CByteArrayFile file(4096);
    file.Attach(&array, FALSE);
    CArchive ar(&file, CArchive::load, 4096);
    // Failure comes back as a value, so the archive and the file are closed and detached in the
    // same way after a good or a bad load.
    const bool ok = s.LoadFrom(ar);
    ar.Close();
    file.Detach();
    return ok;
}

// A session with something in every group.
void Populate(CSession& s)
{
    // The automatic survey's default times are "now": fix them so that two
    // sessions populated apart compare equal.
    const SYSTEMTIME fixed{2024, 5, 3, 17, 8, 30, 0, 0};
    s.m_autoSurvey.StartTime = fixed;
    s.m_autoSurvey.StopTime = fixed;
    s.m_stateFlags = CSession::eStoreWaterColumnData;
    s.SequenceNr = 12;
    s.UserFormat = "#V-#S";
    s.m_fixDef.Interval = 2.5f;
    for (int i = 0; i < 3; ++i) {
        // The test never deletes these lines; once added they are left to the session. Line i has
        // record i + 1.
        auto* line = new CSurveyLine("/proj/a.zmt", "L" + std::to_string(i), 1, i + 1, 0);
        line->SetToSection(0, i, 0, 100, i, 0, 0, 100, 0, 0, 0);
        s.m_lines.Add(line);
    }
    // Zeroed as a whole, because the record is stored raw: leftover bytes behind the file name
    // would make equal sessions store different streams.
    CSession::PRIORITY p{};
    // Index 1 and record 2 both mean the line "L1" added above.
    p.index = 1;
    std::strcpy(p.fileName, "/proj/a.zmt");
    p.recordNumber = 2;
    s.m_selection.Add(p);
    s.m_projectFiles[CString("/proj/a.zmt")] = CTime(1600000000);
    s.m_mruList.Add(CString("/proj/old.zmt"));
    CSession::sAddMainLine m;
    m.lineType = 1;
    std::strcpy(m.fileName, "/proj/a.zmt");
    m.recordNumber = 2;
    std::strcpy(m.label, "Current Line");
    m.wingLineOffset = 20.0f;
    m.offsetInUse = 1;
    s.SetMainLine(0, m);
    s.m_mainLineGeometry[0].SetToSection(0, 20, 0, 100, 20, 0, 0, 100, 0, 0, 0);
    CTerrainDef t;
    t.FileName = "/dtm/sea.dtm";
    t.Type = 3;
    // The high half, 5, is the layer property and the low half, 2, the layer id.
    t.SetLayer(0x00050002);
    t.Manual = 4.5;
    s.SetTerrain(2, t);
    s.MaxWingLineOffset = 300;
    s.PredefinedStorageName = 2;
    s.UniqueCounter = 77;
}

// Stands in for the coordinate conversion and leaves points unchanged. It counts the recomputed
// lines and remembers whether any call asked to force the work or to take over a changed setting.
class CountingTransformation : public ISessionLineTransformation {
public:
    explicit CountingTransformation(bool valid) : m_valid(valid) {}
    bool HasValidHelper() const override { return m_valid; }
    void TransformPoint(double&, double&, double&) override {}
    bool RecomputeLineKp(CSurveyLine*, bool force) override
    {
        // Once set it stays set, so one check at the end of a test covers all calls.
        m_forced = m_forced || force;
        ++m_count;
        return true;
    }
    bool SettingChanged(bool take) override
    {
        m_took = m_took || take;
        return m_changed;
    }
    bool m_valid;
    bool m_changed = true;
    bool m_forced = false;
    bool m_took = false;
    int m_count = 0;
};

} // namespace

// With no group selected just the fixed part of the stream remains, and the two values checked
// here are part of it.
TEST(Session, MaskZeroIsTwentyEightBytesAndRewritesAFixtureExactly)
{
    CSession s;
    ASSERT_TRUE(Load(s, Fixture("v7_mask0.bin")));
    EXPECT_EQ(s.PredefinedStorageName, 5);
    EXPECT_EQ(s.UniqueCounter, 42);
    const Bytes out = Store(s, 0);
    EXPECT_EQ(out.size(), 28u);
    EXPECT_EQ(out, Fixture("v7_mask0.bin"));
}

TEST(Session, OlderVersionsLoadWhatTheyCarry)
{
    struct Case {
        const char* file;
        bool ok;
        int32_t storage, counter;
    } cases[] = {
        {"v5_mask0.bin", true, 3, 1},
        {"v6_mask0.bin", true, 5, 1},
        {"v7_mask0.bin", true, 5, 42},
        {"v4_mask0.bin", false, 8, 99},
        {"v8_mask0.bin", false, 8, 99},
    };
    // An unknown version sounds one tone of 220 Hz for 100 ms.
    std::vector<std::pair<DWORD, DWORD>> tones;
    HvlBeepHook before = HvlSetBeepHook([&](DWORD f, DWORD ms) { tones.emplace_back(f, ms); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        tones.clear();
        CSession s;
        // Values that are neither defaults nor in the fixtures, so three outcomes can be told
        // apart: read from the stream, set to the default (storage 3, counter 1), or left alone by
        // a refused load (8 and 99).
        s.PredefinedStorageName = 8;
        s.UniqueCounter = 99;
        EXPECT_EQ(Load(s, Fixture(c.file)), c.ok);
        EXPECT_EQ(s.PredefinedStorageName, c.storage);
        EXPECT_EQ(s.UniqueCounter, c.counter);
        if (c.ok)
            EXPECT_TRUE(tones.empty());
        else
            EXPECT_EQ(tones, (std::vector<std::pair<DWORD, DWORD>>{{220, 100}}));
        // Whatever was read, a store writes the current version.
        const Bytes out = Store(s, 0);
        EXPECT_EQ(out[0], 7);
    }
    // The hook is global and its lambda refers to the local tones, so it has to be replaced before
    // this function returns.
    HvlSetBeepHook(before);
}

// Loads fixed-size raw records whose texts must end inside their buffers, so the longest file name
// is 255 characters and the longest label 15. Main-line slots beyond the ten of a session are
// dropped.
TEST(Session, RawRecordsAreTerminatedAndExtraMainLinesDropped)
{
    CSession s;
    ASSERT_TRUE(Load(s, Fixture("v7_lines.bin")));
    ASSERT_EQ(s.m_selection.GetSize(), 1);
    EXPECT_EQ(std::strlen(s.m_selection[0].fileName), 255u);
    EXPECT_EQ(s.m_selection[0].index, 3);
    EXPECT_EQ(s.m_selection[0].recordNumber, 17);
    ASSERT_EQ(s.m_projectFiles.size(), 1u);
    EXPECT_EQ(s.m_projectFiles.begin()->first, CString("/proj/a.zmt"));
    EXPECT_EQ(s.m_projectFiles.begin()->second.GetTime(), 1700000000);
    ASSERT_EQ(s.m_mruList.GetSize(), 2);
    EXPECT_EQ(s.m_mruList[1], CString("/proj/old2.zmt"));
    ASSERT_EQ(s.m_mainLines.GetSize(), 10);
    // The load resolves the slots: the stream has no lines, so slot 0 has no
    // current line and every other slot names a missing line.
    EXPECT_STREQ(s.GetMainLine(0).label, "Current Point");
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(s.GetMainLine(i).recordNumber, 0);
    for (int i = 1; i < 10; ++i)
        EXPECT_EQ(std::strlen(s.GetMainLine(i).label), 15u);
    EXPECT_FLOAT_EQ(s.GetMainLine(1).wingLineOffset, -12.5f);
    EXPECT_DOUBLE_EQ(s.GetMainLine(1).carried4, 2.25);
    EXPECT_EQ(s.MaxWingLineOffset, 250);
    EXPECT_EQ(s.GetTerrain(0).Type, 3);
    EXPECT_EQ(s.GetTerrain(0).GetLayer(), 5 * 65536 + 2);
    EXPECT_EQ(s.GetTerrain(0).Description, CString("Sea bed"));
    EXPECT_EQ(s.GetTerrain(1).FileName, CString(""));
    EXPECT_EQ(s.PredefinedStorageName, 4);
    EXPECT_EQ(s.UniqueCounter, 9);
}

TEST(Session, FullStreamRoundTripsByteExact)
{
    CSession a;
    Populate(a);
    // A loaded session's main lines are always resolved.
    a.UpdateMainLines();
    // Loading resolves the main-line slots, so an unresolved first session would store other bytes
    // than the loaded one and the comparison below would fail.
    const Bytes first = Store(a, CSession::eMaskAll);
    CSession b;
    ASSERT_TRUE(Load(b, first));
    EXPECT_EQ(Store(b, CSession::eMaskAll), first);
    ASSERT_EQ(b.m_lines.GetSize(), 3);
    // Compares the lines by value, since each session has its own objects.
    EXPECT_EQ(*b.GetLineAt(2), *a.GetLineAt(2));
    EXPECT_EQ(b.GetLineAt(3), nullptr);
    EXPECT_EQ(b.GetLineAt(-1), nullptr);
    EXPECT_EQ(b.UserFormat, CString("#V-#S"));
    EXPECT_EQ(b.SequenceNr, 12);
    EXPECT_FLOAT_EQ(b.m_fixDef.Interval, 2.5f);
    EXPECT_EQ(b.GetTerrain(2).GetLayer(), 0x00050002);
    ASSERT_NE(b.GetMainLineGeometry(0), nullptr);
    EXPECT_EQ(b.GetMainLineGeometry(1), nullptr); // no section
    EXPECT_EQ(b.UniqueCounter, 77);
}

TEST(Session, DamagedStreamLeavesTheSessionUnchanged)
{
    CSession full;
    Populate(full);
    // The expected bytes for every case below: a session filled in the same way must still store
    // exactly this after a failed load.
    const Bytes good = Store(full, CSession::eMaskAll);
    const Bytes lines = Fixture("v7_lines.bin");

    std::vector<std::pair<std::string, Bytes>> damaged = {
        {"eleven terrain entries", Fixture("v7_terrain11.bin")},
        {"huge selection count", Fixture("v7_hugecount.bin")},
        {"empty", {}},
        {"lines cut in a main-line record", Bytes(lines.begin(), lines.begin() + 700)},
        {"lines cut before the tail", Bytes(lines.end() - 10, lines.end())},
        {"full cut inside a line", Bytes(good.begin(), good.begin() + good.size() / 3)},
        {"full cut at the end", Bytes(good.begin(), good.end() - 4)},
    };
    // A survey line of a version the line does not know.
    CSession one;
    one.m_lines.Add(new CSurveyLine("/a.zmt", "L", 1, 1, 0));
    Bytes badLine = Store(one, CSession::eMaskLines);
    // Guards the patch: if the layout changes, the test stops here instead of damaging some other
    // byte.
    ASSERT_EQ(badLine[12], 5); // the line's own version follows the line count
    badLine[12] = 99;
    damaged.emplace_back("unknown line version", badLine);

    for (const auto& [name, bytes] : damaged) {
        SCOPED_TRACE(name);
        CSession s;
        // A filled session, because an empty one could not show that a failed load had thrown away
        // earlier data.
        Populate(s);
        EXPECT_FALSE(Load(s, bytes));
        EXPECT_EQ(Store(s, CSession::eMaskAll), good);
    }
}

TEST(Session, ResetCopyAndAccessors)
{
    CSession s;
    Populate(s);
    const Bytes before = Store(s, CSession::eMaskAll);
    // Copying a session onto itself must not clear it before reading from it.
    s.Copy(s);
    EXPECT_EQ(Store(s, CSession::eMaskAll), before);

    CSession c;
    c.Copy(s);
    EXPECT_EQ(Store(c, CSession::eMaskAll), before);
    EXPECT_NE(c.GetLineAt(0), s.GetLineAt(0)); // deep copy

    CSession::sAddMainLine nine;
    nine.recordNumber = 9;
    s.SetMainLine(9, nine);
    s.SetMainLine(10, CSession::sAddMainLine()); // ignored
    // Reading a main line outside 0 to 9 falls back to the last slot, while writing outside is
    // ignored. Terrain differs: a bad index there throws.
    EXPECT_EQ(s.GetMainLine(42).recordNumber, 9);
    EXPECT_EQ(s.GetMainLine(-1).recordNumber, 9);
    bool thrown = false;
    try {
        s.GetTerrain(10);
    } catch (CInvalidArgException* e) {
        thrown = true;
        e->Delete();
    }
    EXPECT_TRUE(thrown);

    s.Reset();
    EXPECT_EQ(s.m_lines.GetSize(), 0);
    // Reset empties the lines but keeps ten main-line slots, so slot access needs no check for an
    // empty array.
    EXPECT_EQ(s.m_mainLines.GetSize(), 10);
    EXPECT_EQ(s.UserFormat, CString("#V"));
    EXPECT_EQ(s.MaxWingLineOffset, 100);
    EXPECT_EQ(s.PredefinedStorageName, 3);
    EXPECT_EQ(s.UniqueCounter, 1);
}

TEST(Session, TerrainLayerPacking)
{
    CTerrainDef t;
    t.SetLayer(static_cast<int32_t>(0xFFFF0001u));
    EXPECT_EQ(t.LayerId, 1);
    // The upper half is read without sign extension: 65535 and not -1, although the packed value
    // is negative.
    EXPECT_EQ(t.LayerProperty, 0xFFFF);
    EXPECT_EQ(t.GetLayer(), static_cast<int32_t>(0xFFFF0001u));
    // The comma expression sets the type and then tests it within the same check.
    for (int type = 0; type < 6; ++type)
        EXPECT_EQ((t.Type = type, t.IsType2To4()), type >= 2 && type <= 4);
}

TEST(Session, LineTransformationRecomputesLoadedLines)
{
    // Declared before the session, so they outlive the pointer it keeps.
    CountingTransformation invalid(false), valid(true);
    CSession s;
    EXPECT_FALSE(s.RecomputeAllLineKps());
    // A transformation without a valid helper is refused. Passing nullptr later is ignored in the
    // same way, so neither removes one that is already set.
    s.SetLineTransformation(&invalid);
    EXPECT_EQ(s.GetLineTransformation(), nullptr);
    s.SetLineTransformation(&valid);
    EXPECT_EQ(s.GetLineTransformation(), &valid);
    s.SetLineTransformation(nullptr);
    EXPECT_EQ(s.GetLineTransformation(), &valid);

    CSession src;
    Populate(src);
    ASSERT_TRUE(Load(s, Store(src, CSession::eMaskAll)));
    EXPECT_GE(valid.m_count, 3);
    EXPECT_EQ(s.GetLineTransformation(), &valid);
    // Cleared because the load has already counted, at least once for each of the three lines.
    valid.m_count = 0;
    EXPECT_TRUE(s.RecomputeAllLineKps());
    EXPECT_EQ(valid.m_count, 3);
    // An unchanged KP reference recomputes nothing; the session only compares.
    valid.m_changed = false;
    // Still TRUE, since having nothing to do is not a failure; the count stays at 3.
    EXPECT_TRUE(s.RecomputeAllLineKps());
    EXPECT_EQ(valid.m_count, 3);
    EXPECT_FALSE(valid.m_took);
    EXPECT_FALSE(valid.m_forced);
}
