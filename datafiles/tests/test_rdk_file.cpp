#include "datafiles/RDK.h"
#include "datafiles/RDKCoverage.h"
#include "datafiles/tests/configuration_fixture.h"
#include "datafiles/tests/record_fixture.h"
#include "platform/mfc/MessageBox.h"

#include <dirent.h>
#include <vector>
#include <set>
#include <map>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <span>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace {

using namespace rdktest;

// A folder of its own for each test, and the texts of the message boxes.
class RdkFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/rdk_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        HvlSetMessageBoxHook([this](HWND, LPCSTR text, LPCSTR, UINT) {
            messages.push_back(text);
            return IDOK;
        });
    }
    void TearDown() override
    {
        HvlSetMessageBoxHook({});
        if (!std::getenv("RDK_KEEP"))
            std::system(("rm -rf " + dir).c_str());
    }
    std::string Put(const Bytes& bytes, const std::string& name = "x.rdk")
    {
        std::string path = dir + "/" + name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    Bytes Contents(const std::string& path) const
    {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    int FilesInDir() const
    {
        int n = 0;
        DIR* d = opendir(dir.c_str());
        while (dirent* e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
        return n;
    }
    static bool IsEmpty(const CRDK& r)
    {
        return r.m_Systems.IsEmpty() && r.m_Fixes.IsEmpty() && r.m_Nodes.IsEmpty() && r.m_Coverage.IsEmpty() &&
               r.m_strPath.IsEmpty() && !r.m_bHeaderPresent && r.m_History.m_Items.IsEmpty();
    }
    static INT_PTR Pings(CRDK& r)
    {
        INT_PTR n = 0;
        for (INT_PTR s = 0; s < r.m_Systems.GetSize(); ++s)
            for (INT_PTR t = 0; t < r.m_Systems[s].m_Transducers.GetSize(); ++t)
                n += r.m_Systems[s].m_Transducers[t].m_Pings.GetSize();
        return n;
    }

    std::string dir;
    std::vector<std::string> messages;
};

const char* const kEndOfFileLine =
    "\n\nReached end of file while reading an object, due to a missing end of file marker.";

bool EndsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(RdkFile, EmptyDocument)
{
    CRDK r;
    r.m_strPath = (dir + "/e.rdk").c_str();
    ASSERT_TRUE(r.Save(TRUE));
    EXPECT_EQ(Contents(dir + "/e.rdk"), Golden("rdk_empty.bin"));
    CRDK back;
    ASSERT_TRUE(back.ReadAll((dir + "/e.rdk").c_str()));
    EXPECT_TRUE(back.m_Systems.IsEmpty());
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(FilesInDir(), 1);
}

TEST_F(RdkFile, PlainFileWrittenBackUnchanged)
{
    std::string path = Put(Golden("rdk_plain.bin"));
    CRDK r;
    ASSERT_TRUE(r.ReadAll(path.c_str()));
    ASSERT_EQ(r.m_Systems.GetSize(), 2);
    EXPECT_FALSE(r.IsOldVersion());
    EXPECT_EQ(r.m_Fixes.GetSize(), 2);
    EXPECT_EQ(r.m_nMinFix, 3);
    EXPECT_EQ(r.m_nMaxFix, 5);
    EXPECT_EQ(r.m_Coverage.GetCount(), 2);
    EXPECT_EQ(r.m_Nodes.GetSize(), 2);
    EXPECT_EQ(r.m_Systems[0].m_Transducers.GetSize(), 1);
    EXPECT_EQ(Pings(r), 2);
    EXPECT_EQ(r.m_dKpMax, 2.5);
    EXPECT_STREQ(r.GetFileName(), "x.rdk");
    // The file as written: the Python bytes, but the transducer block (the
    // last before the end tag) as the transducer writes what it read.
    Bytes expected = Golden("rdk_plain.bin");
    Bytes t = Store(r.m_Systems[0].m_Transducers[0]);
    ASSERT_GT(expected.size(), t.size() + 4);
    std::copy(t.begin(), t.end(), expected.end() - 4 - static_cast<std::ptrdiff_t>(t.size()));
    // Release after write 0 keeps everything in memory; a second save is the same file.
    ASSERT_TRUE(r.Save(FALSE));
    EXPECT_EQ(Contents(path), expected);
    EXPECT_EQ(Pings(r), 2);
    ASSERT_TRUE(r.Save(FALSE));
    EXPECT_EQ(Contents(path), expected);
    // Release after write frees what was written once the file is in place.
    ASSERT_TRUE(r.Save(TRUE));
    EXPECT_EQ(Contents(path), expected);
    EXPECT_EQ(Pings(r), 0);
    EXPECT_TRUE(r.m_Fixes.IsEmpty());
    EXPECT_EQ(FilesInDir(), 1);
    EXPECT_TRUE(messages.empty());
}

TEST_F(RdkFile, ReadingStopsWhereTheMaskSays)
{
    std::string path = Put(Golden("rdk_complete.bin"));
    struct Case {
        BOOL fixes, nodes, all;
        INT_PTR systems, fixCount, coverage, nodeCount, pings;
    } cases[] = {
        {FALSE, FALSE, FALSE, 2, 0, 0, 0, 0},
        {TRUE, FALSE, FALSE, 2, 2, 2, 0, 0},
        {TRUE, TRUE, FALSE, 2, 2, 2, 1, 0},
        {FALSE, FALSE, TRUE, 2, 2, 2, 1, 2 + 1},
    };
    for (const Case& c : cases) {
        CRDK r;
        ASSERT_TRUE(c.all ? r.ReadAll(path.c_str()) : r.Read(path.c_str(), c.fixes, c.nodes));
        EXPECT_EQ(r.m_Systems.GetSize(), c.systems);
        EXPECT_EQ(r.m_Fixes.GetSize(), c.fixCount);
        EXPECT_EQ(r.m_Coverage.GetCount(), c.coverage);
        EXPECT_EQ(r.m_Nodes.GetSize(), c.nodeCount);
        // The transducer record with its point becomes one more ping.
        EXPECT_EQ(Pings(r), c.pings) << c.fixes << c.nodes << c.all;
        if (c.all) {
            // Two nodes of id 77 merged, the repeated time dropped.
            ASSERT_EQ(r.m_Nodes[0].m_Data.GetSize(), 3);
            EXPECT_EQ(r.m_Nodes[0].m_Data[0].m_RawPosition[0], 100);
            EXPECT_TRUE(r.m_bModified);
            const CTransducer& t = r.m_Systems[0].m_Transducers[0];
            for (INT_PTR p = 0; p < t.m_Pings.GetSize(); ++p) {
                ASSERT_NE(t.m_Pings[p].m_pNodeData, nullptr);
                EXPECT_EQ(t.m_Pings[p].m_pNodeData, &r.m_Nodes[0].m_Data[0]);
            }
            EXPECT_TRUE(r.m_Systems[0].m_PointData.IsEmpty());
        }
    }
    // Without coverage, a read with fixes goes on into the node block and
    // stops at the first transducer block.
    CRDK r;
    ASSERT_TRUE(r.Read(Put(Golden("rdk_nocoverage.bin"), "n.rdk").c_str(), TRUE, FALSE));
    EXPECT_EQ(r.m_Nodes.GetSize(), 1);
    EXPECT_EQ(Pings(r), 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(RdkFile, OldHeaders)
{
    struct Case {
        const char* file;
        double kpMax;
        LONG value;
    } cases[] = {{"rdk_header_v1.bin", 0.0, 0}, {"rdk_header_v3.bin", 2.5, 7}, {"rdk_header_v7.bin", 2.5, 7}};
    for (const Case& c : cases) {
        CRDK r;
        ASSERT_TRUE(r.ReadAll(Put(Golden(c.file)).c_str())) << c.file;
        EXPECT_EQ(r.IsOldVersion(), std::string(c.file) != "rdk_header_v7.bin");
        EXPECT_EQ(r.m_dKpMax, c.kpMax);
        EXPECT_EQ(r.m_Configuration.m_nValue, c.value);
        EXPECT_STREQ(r.m_Configuration.m_strText1, "Survey");
        EXPECT_STREQ(r.m_Configuration.m_strText2, "Vessel");
        ASSERT_GE(r.m_Configuration.m_Vehicles.GetSize(), 1);
        EXPECT_STREQ(r.m_Configuration.m_Vehicles[0].m_strName, "Ship");
        EXPECT_EQ(r.m_Systems.GetSize(), 2);
        EXPECT_EQ(r.m_History.m_Items.GetSize(), 1);
    }
}

TEST_F(RdkFile, RefusedFilesAreReported)
{
    struct Case {
        Bytes bytes;
        std::string text; // the start of the message
        std::string tail;
    };
    Bytes unknown = Golden("rdk_empty.bin");
    unknown[0] = 3;
    Bytes node5 = Golden("rdk_nocoverage.bin");
    // the node block's version follows its tag 32
    size_t at = 0;
    for (size_t i = 0; i + 8 <= node5.size(); ++i)
        if (node5[i] == 32 && node5[i + 1] == 0 && node5[i + 4] == 6 && node5[i + 5] == 0) {
            at = i + 4;
            break;
        }
    ASSERT_NE(at, 0u);
    node5[at] = 5;
    const std::string incompatible = "\nIncompatible file version detected.\nUpgrade the ";
    Case cases[] = {
        {Golden("rdk_header_v8.bin"), "Incompatible version found while reading File x.rdk: (Header).", incompatible},
        {node5, "Incompatible version found while reading File x.rdk: (Node).", incompatible},
        {unknown, "File x.rdk: has a bad format.", ""},
    };
    for (const Case& c : cases) {
        messages.clear();
        std::string path = Put(c.bytes);
        CRDK r;
        EXPECT_FALSE(r.ReadAll(path.c_str()));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind(c.text, 0), 0u) << messages[0];
        if (!c.tail.empty()) {
            EXPECT_NE(messages[0].find(c.tail), std::string::npos) << messages[0];
        }
        EXPECT_TRUE(IsEmpty(r));
        EXPECT_EQ(Contents(path), c.bytes);
    }
}

TEST_F(RdkFile, CutFilesAreRefused)
{
    Bytes full = Golden("rdk_complete.bin");
    std::vector<size_t> cuts;
    for (size_t n = 0; n < full.size(); n += 97)
        cuts.push_back(n);
    // Every block boundary, and just after each block's tag.
    std::ifstream blocks(std::string(HVL_TEST_DATA_DIR) + "/rdk_complete_blocks.txt");
    size_t start = 0;
    int nBlocks = 0;
    while (blocks >> start) {
        ++nBlocks;
        cuts.push_back(start);
        cuts.push_back(start + 4);
    }
    EXPECT_EQ(nBlocks, 8);
    cuts.erase(std::remove_if(cuts.begin(), cuts.end(), [&](size_t n) { return n >= full.size(); }), cuts.end());
    for (size_t n : cuts) {
        messages.clear();
        Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        std::string path = Put(cut);
        CRDK r;
        EXPECT_FALSE(r.ReadAll(path.c_str())) << n;
        ASSERT_EQ(messages.size(), 1u) << n;
        EXPECT_TRUE(EndsWith(messages[0], kEndOfFileLine)) << n << ": " << messages[0];
        EXPECT_TRUE(IsEmpty(r));
        EXPECT_EQ(Contents(path), cut);
    }
}

TEST_F(RdkFile, ErrorsOfOtherFamiliesAreReported)
{
    // A negative vehicle count (right after the configuration's texts and
    // integer in the header) and a time of version 2 inside a history item.
    Bytes header = Golden("rdk_header_v7.bin");
    Bytes negative(header);
    LONG n = -1;
    std::memcpy(&negative[8 + 19], &n, 4);
    Bytes badTime = Golden("rdk_header_v1.bin");
    // The first time of the history item: after tag, version, three texts,
    // geodetic, line, history head (8) and the item's version, kind, texts.
    size_t at = 4 + 4 + 7 + 5 + 7 + 107 - 64 + 24 + 34 + 8 + 8 + 1 + 20;
    // find the version-1 time value (1, 59000)
    for (size_t i = 0; i + 8 <= badTime.size(); ++i) {
        LONG v, d;
        std::memcpy(&v, &badTime[i], 4);
        std::memcpy(&d, &badTime[i + 4], 4);
        if (v == 1 && d == 59000) {
            at = i;
            break;
        }
    }
    badTime[at] = 2;
    struct Case {
        Bytes bytes;
        std::string text;
    } cases[] = {{negative, "File x.rdk: has a bad format."},
                 {badTime, "Incompatible version found while reading Hvl archive exception: HvlTime"}};
    for (const Case& c : cases) {
        messages.clear();
        CRDK r;
        BOOL ok = TRUE;
        EXPECT_NO_THROW(ok = r.ReadAll(Put(c.bytes).c_str()));
        EXPECT_FALSE(ok);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind(c.text, 0), 0u) << messages[0];
        EXPECT_TRUE(IsEmpty(r));
    }
}

TEST_F(RdkFile, HugeCountsRefusedBeforeAllocation)
{
    // A fix block counting 0x7FFFFFFF fixes in a 200-byte file.
    Bytes b(200, 0);
    DWORD tag = 4;
    LONG n = 0x7FFFFFFF;
    std::memcpy(&b[0], &tag, 4);
    std::memcpy(&b[4], &n, 4);
    for (DWORD t : {4u, 32u, 16u, 2u, 8u}) {
        messages.clear();
        std::memcpy(&b[0], &t, 4);
        size_t countAt = t == 32 ? 8 : 4;
        Bytes c(b);
        if (t == 32) {
            LONG v = 7;
            std::memcpy(&c[4], &v, 4);
        }
        std::memcpy(&c[countAt], &n, 4);
        CRDK r;
        EXPECT_FALSE(r.ReadAll(Put(c).c_str())) << t;
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(EndsWith(messages[0], kEndOfFileLine)) << t;
    }
}

// A document of one swath system whose transducer has pings of the given
// numbers of footprints (every field varying) and source-info pairs, as Save
// writes it; ping k with nOrigins[k] beam origin offsets (none where the list
// ends), offset i of (i, 5, 0) hundredths.
void AddSurveyedTransducer(CRDK& r, const std::vector<std::pair<size_t, size_t>>& feetAndPairs,
                           const std::vector<int>& nOrigins = {})
{
    CSystem s;
    s.m_nSystem = 4;
    s.m_nType = 2; // its coverage reads each ping's outer footprints
    r.m_Systems.Add(s);
    CTransducer t;
    t.m_nSystem = 4;
    t.m_nTransducer = 1;
    for (size_t k = 0; k < feetAndPairs.size(); ++k) {
        const auto [nFeet, nPairs] = feetAndPairs[k];
        CPing p;
        p.m_dTime = 4.5e9 + static_cast<double>(k);
        p.m_nPingNumber = static_cast<DWORD>(k + 1);
        p.m_nFlags = 0x00040000;
        p.m_FootPrints.SetSize(static_cast<INT_PTR>(nFeet));
        for (size_t i = 0; i < nFeet; ++i) {
            CFootPrint& f = p.m_FootPrints[static_cast<INT_PTR>(i)];
            f.m_nBeam = static_cast<WORD>(i);
            f.m_nFlags = 0x00040000;
            f.SetOffset(3, -40.0 + static_cast<double>(i % 8000) * 0.01, static_cast<double>(k), -20.0);
            f.m_nTag = static_cast<BYTE>(i * 7 + k);
            f.m_nAux4 = static_cast<DWORD>(i * 2654435761u);
        }
        FootPrintInfo::PairList pairs(nPairs);
        for (size_t i = 0; i < nPairs; ++i)
            pairs[i] = FootPrintInfo::Pair{static_cast<WORD>(i * 3 + k), static_cast<BYTE>(i)};
        FootPrintInfo::Container info;
        info.Insert(-3, 70000, -2, 4000000000u, pairs);
        p.SetSourceInfo(info);
        for (int i = 0; i < (k < nOrigins.size() ? nOrigins[k] : 0); ++i)
            p.m_BeamOrigins.Add(CPing::sDeltaTd{static_cast<short>(i), 5, 0, 0, 0});
        p.RebuildBeamIndex();
        p.FindOuterFootPrints();
        p.UpdateFootPrintFlags();
        t.m_Pings.Add(p);
    }
    r.m_Systems[0].AddTransducer(t);
}

// Pings and source info of any size read back as saved: below, at and
// beyond a fresh block's room, and beyond the largest block; a small ping
// follows each into the blocks the large one left.
TEST_F(RdkFile, PingsOfEverySizeReadBackAsSaved)
{
    const size_t firstRoom = CRecordArena::FirstBlockSize - sizeof(RecordStorage::Block);
    ASSERT_EQ(firstRoom / sizeof(CFootPrint), 1637u) << "the footprint counts below sit around the first block";
    const std::pair<size_t, size_t> cases[] = {
        {1637, 1}, {1638, 1}, {20000, 1}, {100000, 1}, // footprints
        {4, 4000}, {4, 30000}, {4, 500000},             // pairs: in the buffer, beyond it, beyond every block
    };
    for (const auto& c : cases) {
        messages.clear();
        CRDK r;
        AddSurveyedTransducer(r, {c, {3, 2}, c, {2, 1}});
        r.m_strPath = (dir + "/s.rdk").c_str();
        ASSERT_TRUE(r.Save(FALSE));
        CRDK back;
        ASSERT_TRUE(back.ReadAll((dir + "/s.rdk").c_str())) << c.first << " " << c.second;
        EXPECT_TRUE(messages.empty());
        ASSERT_EQ(back.m_Systems.GetSize(), 1);
        ASSERT_EQ(back.m_Systems[0].m_Transducers.GetSize(), 1);
        CTransducer& read = back.m_Systems[0].m_Transducers[0];
        ASSERT_EQ(read.m_Pings.GetSize(), 4);
        EXPECT_EQ(read.m_Pings[2].m_FootPrints.GetSize(), static_cast<INT_PTR>(c.first));
        EXPECT_EQ(read.m_Pings[2].m_SourceInfo.GetItems().size(), c.second);
        EXPECT_TRUE(Store(read, 1 << 20) == Store(r.m_Systems[0].m_Transducers[0], 1 << 20))
            << c.first << " " << c.second;
    }
}

// The pages of [p, p + bytes) dropped as the kernel drops pages advised
// free when it needs memory: read again, they are zero.
void DiscardPages(const void* p, size_t bytes)
{
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const uintptr_t first = (reinterpret_cast<uintptr_t>(p) + page - 1) & ~(page - 1);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(p) + bytes) & ~(page - 1);
    if (last > first) {
        ASSERT_EQ(madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED), 0);
    }
}

// A file read again after the first document was freed is read into the
// memory that document let go, and gives back every value it holds, also
// where the kernel took back the pages of the ping array and of large
// footprint arrays in between.
TEST_F(RdkFile, ReadAgainAfterFreeingGivesBackEveryValue)
{
    // Pings enough for a ping array that is kept, some of many footprints
    // and pairs; the others of a few, every field varying.
    std::vector<std::pair<size_t, size_t>> feetAndPairs;
    for (size_t k = 0; k < 12000; ++k)
        feetAndPairs.emplace_back(k % 3000 == 7 ? 3000 : 1 + k % 6, k % 3000 == 7 ? 20000 : k % 3);
    CRDK r;
    AddSurveyedTransducer(r, feetAndPairs);
    const std::string path = dir + "/again.rdk";
    r.m_strPath = path.c_str();
    ASSERT_TRUE(r.Save(FALSE));
    const Bytes saved = Store(r.m_Systems[0].m_Transducers[0], 1 << 20);
    for (const bool discarded : {false, true}) {
        const void* pings = nullptr;
        std::vector<std::pair<const void*, size_t>> held;
        size_t keptWhileRead = 0;
        {
            CRDK first;
            ASSERT_TRUE(first.ReadAll(path.c_str()));
            CTransducer& t = first.m_Systems[0].m_Transducers[0];
            ASSERT_TRUE(Store(t, 1 << 20) == saved);
            pings = t.m_Pings.GetData();
            held.emplace_back(pings, static_cast<size_t>(t.m_Pings.GetSize()) * sizeof(CPing));
            for (INT_PTR i = 0; i < t.m_Pings.GetSize(); ++i)
                held.emplace_back(t.m_Pings[i].m_FootPrints.GetData(),
                                  static_cast<size_t>(t.m_Pings[i].m_FootPrints.GetSize()) * sizeof(CFootPrint));
            keptWhileRead = RecordStorage::KeptBytes();
        }
        ASSERT_GE(RecordStorage::KeptBytes(), keptWhileRead + held[0].second) << "the ping array is kept";
        if (discarded)
            for (const auto& [p, bytes] : held)
                DiscardPages(p, bytes);
        CRDK second;
        ASSERT_TRUE(second.ReadAll(path.c_str())) << discarded;
        EXPECT_TRUE(messages.empty());
        CTransducer& t = second.m_Systems[0].m_Transducers[0];
        EXPECT_EQ(static_cast<const void*>(t.m_Pings.GetData()), pings) << discarded;
        EXPECT_TRUE(Store(t, 1 << 20) == saved) << discarded;
    }
}

// One changed byte makes a count of the first ping claim tens of thousands
// of records that the rest of the file can still hold: the reader takes room
// for them all and then refuses the file with its message.
TEST_F(RdkFile, DamagedCountsInALargeFileAreReported)
{
    constexpr size_t kFeet = 500;
    CRDK r;
    AddSurveyedTransducer(r, std::vector<std::pair<size_t, size_t>>(60, {kFeet, 1}));
    r.m_strPath = (dir + "/d.rdk").c_str();
    ASSERT_TRUE(r.Save(FALSE));
    const Bytes saved = Contents(dir + "/d.rdk");
    // The first ping as stored: footprints last, after their count, which
    // follows the 16-byte block after the source info's single pair and its count.
    const Bytes ping = Store(r.m_Systems[0].m_Transducers[0].m_Pings[0]);
    const auto found = std::search(saved.begin(), saved.end(), ping.begin(), ping.end());
    ASSERT_NE(found, saved.end());
    const size_t feetCount = static_cast<size_t>(found - saved.begin()) + ping.size() - kFeet * 30 - 4;
    const size_t pairCount = feetCount - 16 - 3 - 4;
    ASSERT_EQ(saved[feetCount] | saved[feetCount + 1] << 8, static_cast<int>(kFeet));
    ASSERT_EQ(saved[pairCount], 1);
    struct Case {
        size_t at;
        BYTE value; // the count's second byte
        std::string text, tail; // the start and the end of the message
    } cases[] = {
        // 40,180 footprints: the next ping's head is no footprint
        {feetCount + 1, 0x9C, "Incompatible version found while reading File d.rdk: (Foot Print).", ""},
        // 29,953 source-info pairs: what follows them cannot be a ping's end
        {pairCount + 1, 0x75, "Unexpected end of file while reading ", kEndOfFileLine},
    };
    for (const Case& c : cases) {
        messages.clear();
        Bytes damaged = saved;
        damaged[c.at] = c.value;
        CRDK back;
        EXPECT_FALSE(back.ReadAll(Put(damaged, "d.rdk").c_str()));
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].rfind(c.text, 0), 0u) << messages[0];
        EXPECT_TRUE(EndsWith(messages[0], c.tail)) << messages[0];
        EXPECT_TRUE(IsEmpty(back));
    }
}

TEST_F(RdkFile, SystemsWithoutHeaderFlagStillWriteTheHeader)
{
    CRDK r;
    CSystem s;
    s.m_nSystem = 3;
    r.m_Systems.Add(s);
    r.m_strPath = (dir + "/s.rdk").c_str();
    ASSERT_FALSE(r.m_bHeaderPresent);
    ASSERT_TRUE(r.Save(FALSE));
    CRDK back;
    ASSERT_TRUE(back.ReadAll((dir + "/s.rdk").c_str()));
    ASSERT_EQ(back.m_Systems.GetSize(), 1);
    EXPECT_EQ(back.m_Systems[0].m_nSystem, 3);
}

TEST_F(RdkFile, FailedSaveKeepsOldFileAndDocument)
{
    std::string path = Put(Golden("rdk_plain.bin"));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Writes beyond 1000 bytes fail with EFBIG instead of a signal.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &lim);
        int fault = 0;
        CRDK r;
        if (!r.ReadAll(path.c_str()))
            _exit(10);
        if (r.Save(FALSE))
            fault |= 1;
        if (Contents(path) != Golden("rdk_plain.bin"))
            fault |= 2;
        if (Pings(r) != 2 || r.m_Fixes.GetSize() != 2 || r.m_Systems.GetSize() != 2 || r.m_strPath.IsEmpty())
            fault |= 4;
        if (FilesInDir() != 1)
            fault |= 8;
        if (messages.size() != 1)
            fault |= 16;
        _exit(fault);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Contents(path), Golden("rdk_plain.bin"));
    EXPECT_EQ(FilesInDir(), 1);
}

// A node record as the report built it (a position, a shift that coarsened
// the unit, then a corrected position at the other end of the range) is
// saved and read back; one set up field by field so that no reader could
// take it is refused by the save, whose message names the record, and the
// file on disk stays as it was.
TEST_F(RdkFile, SavedNodeRecordsReadBack)
{
    CRDK r;
    r.m_strPath = (dir + "/n.rdk").c_str();
    CRDKNode node;
    node.m_nNode = 3;
    CRDKNodeData d;
    d.m_dTime = 5.0e9;
    d.SetPosition(3, 500000, 6000000, 0);
    d.ShiftPosition(2e8, 2e8, 0);
    d.SetPosition(2, -2e8, -2e8, 0);
    node.AddNodeData(d);
    r.m_Nodes.Add(node);
    ASSERT_TRUE(r.Save(FALSE));
    const Bytes saved = Contents(dir + "/n.rdk");
    CRDK back;
    ASSERT_TRUE(back.ReadAll((dir + "/n.rdk").c_str()));
    EXPECT_TRUE(messages.empty());
    ASSERT_EQ(back.m_Nodes.GetSize(), 1);
    ASSERT_EQ(back.m_Nodes[0].m_Data.GetSize(), 1);
    const CRDKNodeData& read = back.m_Nodes[0].m_Data[0];
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read.m_CorrectedPosition[i], d.m_CorrectedPosition[i]);
        EXPECT_EQ(read.m_Shift[i], d.m_Shift[i]);
    }

    r.m_Nodes[0].m_Data[0].m_CorrectedPosition[0] = -2000000000;
    r.m_Nodes[0].m_Data[0].m_Shift[0] = 2000000000;
    EXPECT_FALSE(r.Save(FALSE));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "File n.rdk: (RDKNodeData) has a bad format.");
    EXPECT_EQ(Contents(dir + "/n.rdk"), saved);
    EXPECT_EQ(FilesInDir(), 1);
    ASSERT_EQ(r.m_Nodes.GetSize(), 1) << "the document is kept";
}

// Pings of 60 footprints with no beam origin offsets, one for each, or one
// spare are saved and read back, and every call that places a footprint
// from its origin works on what was read. A ping with offsets for fewer of
// its footprints is refused by the save (the old file and the document
// kept) and, in a file written byte by byte, by the read (an empty
// document), each with the message that names the record.
TEST_F(RdkFile, PingsWithFewerBeamOriginsThanFootPrintsAreRefused)
{
    const std::string path = dir + "/o.rdk";
    CRDK r;
    r.m_strPath = path.c_str();
    AddSurveyedTransducer(r, {{60, 1}, {60, 1}, {60, 1}}, {0, 60, 61});
    ASSERT_TRUE(r.Save(FALSE));
    EXPECT_TRUE(messages.empty());
    const Bytes saved = Contents(path);
    CRDK back;
    ASSERT_TRUE(back.ReadAll(path.c_str()));
    ASSERT_EQ(Pings(back), 3);
    const CTransducer& read = back.m_Systems[0].m_Transducers[0];
    for (INT_PTR k = 0; k < 3; ++k) {
        const CPing& p = read.m_Pings[k];
        double x, y, z, px, py, pz;
        p.GetCorrectedPosition(px, py, pz);
        for (INT_PTR i = 0; i < 60; ++i) {
            p.GetFootPrintCorrectedPosition(i, x, y, z);
            EXPECT_NEAR(x - px, -40.0 + static_cast<double>(i) * (k > 0 ? 0.02 : 0.01), 1e-6) << k << " " << i;
        }
        double a[6];
        EXPECT_EQ(p.GetOuterFootPrints(a[0], a[1], a[2], a[3], a[4], a[5]), 1) << k;
        EXPECT_EQ(p.m_nFirstOuter, 0) << k;
        EXPECT_EQ(p.m_nLastOuter, 59) << k;
    }
    EXPECT_TRUE(back.ComputeExtentPoints());
    IRDKCoverageReducer plain;
    std::unique_ptr<CRDKCoverageContainer> coverage(CRDKCoverage::ComputeCoverage(back, plain));
    EXPECT_EQ(coverage->GetCount(), 1);

    for (int nOrigins : {1, 59}) {
        messages.clear();
        CRDK bad;
        bad.m_strPath = path.c_str();
        AddSurveyedTransducer(bad, {{60, 1}, {60, 1}}, {60, nOrigins});
        EXPECT_FALSE(bad.Save(FALSE)) << nOrigins;
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0], "File o.rdk: (Ping) has a bad format.");
        EXPECT_EQ(Contents(path), saved);
        EXPECT_EQ(FilesInDir(), 1);
        EXPECT_EQ(Pings(bad), 2) << "the document is kept";
    }

    messages.clear();
    const Bytes damaged = Golden("rdk_fewer_origins.bin");
    const std::string damagedPath = Put(damaged);
    CRDK refused;
    EXPECT_FALSE(refused.ReadAll(damagedPath.c_str()));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "File x.rdk: (Ping) has a bad format.");
    EXPECT_TRUE(IsEmpty(refused));
    EXPECT_EQ(Contents(damagedPath), damaged);
}

TEST(RdkObject, CreatedByNameAndThroughWriteObject)
{
    CRuntimeClass* pClass = CRuntimeClass::FromName("CRDK");
    ASSERT_NE(pClass, nullptr);
    EXPECT_EQ(pClass->m_wSchema, 7u);
    std::unique_ptr<CObject> p(pClass->CreateObject());
    ASSERT_NE(p, nullptr);

    CRDK r;
    CFixData f;
    f.SetFix(4, 10.0);
    r.AddFix(f);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar.WriteObject(&r);
        ar.Close();
    }
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    std::unique_ptr<CObject> back(ar.ReadObject(RUNTIME_CLASS(CRDK)));
    ASSERT_NE(back, nullptr);
    auto* b = static_cast<CRDK*>(back.get());
    EXPECT_EQ(b->m_Fixes.GetSize(), 1);
}

} // namespace

namespace {

TEST_F(RdkFile, HeaderReplacesTheSystems)
{
    CRDK r;
    for (LONG id : {7, 8, 9}) {
        CSystem s;
        s.m_nSystem = id;
        r.m_Systems.Add(s);
    }
    ASSERT_TRUE(r.ReadAll(Put(Golden("rdk_header_v7.bin")).c_str()));
    ASSERT_EQ(r.m_Systems.GetSize(), 2);
    EXPECT_EQ(r.m_Systems[0].m_nSystem, 3);
    EXPECT_EQ(r.m_Systems[1].m_nSystem, 4);

    // A header of 0 systems: the later transducer block finds no system.
    CRDK first;
    ASSERT_TRUE(first.ReadAll(Put(Golden("rdk_plain.bin")).c_str()));
    first.m_Systems.RemoveAll();
    CRDK none;
    none = first;
    none.m_bHeaderPresent = TRUE;
    none.m_strPath = (dir + "/none.rdk").c_str();
    ASSERT_TRUE(none.Save(FALSE));
    CRDK back;
    ASSERT_TRUE(back.ReadAll((dir + "/none.rdk").c_str()));
    EXPECT_TRUE(back.m_Systems.IsEmpty());
    EXPECT_EQ(back.m_Nodes.GetSize(), 2);
    EXPECT_TRUE(messages.empty());
}

} // namespace

namespace {

void AppendBytes(Bytes& to, const Bytes& from)
{
    to.insert(to.end(), from.begin(), from.end());
}

void AppendLong(Bytes& to, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        to.push_back(static_cast<BYTE>(v >> (8 * i)));
}

TEST_F(RdkFile, OldPingsAndPointRecordsInsideAWholeFile)
{
    // Built from the golden records: the version-7 header (systems 3 and 4),
    // a transducer block of one version-4 transducer of two version-4 pings
    // (its system byte set to 3), a point-data block of one version-1 point
    // record of system 3, the end tag.
    Bytes file = Golden("rdk_header_v7.bin");
    file.resize(file.size() - 4);
    Bytes t4 = Golden("transducer_v4.bin");
    t4[1] = 3;
    AppendLong(file, 16);
    AppendLong(file, 1);
    AppendBytes(file, t4);
    AppendLong(file, 2);
    AppendLong(file, 1);
    AppendBytes(file, Golden("pointdata_v1.bin"));
    AppendLong(file, 0);
    std::string path = Put(file, "old.rdk");

    auto check = [&](CRDK& r, const char* when) {
        ASSERT_EQ(r.m_Systems.GetSize(), 2) << when;
        CSystem& s = r.m_Systems[0];
        EXPECT_TRUE(s.m_PointData.IsEmpty()) << when;
        ASSERT_EQ(s.m_Transducers.GetSize(), 2) << when;
        // The version-4 transducer: its pings are of version 4, which holds
        // the shift, the ping number and the aux block but no aux words, beam
        // origins or source info.
        const CTransducer& t = s.m_Transducers[0];
        EXPECT_EQ(t.m_nSystem, 3u) << when;
        EXPECT_EQ(t.m_nNode, 77u) << when;
        EXPECT_EQ(t.m_pSystem, &s) << when;
        ASSERT_EQ(t.m_Pings.GetSize(), 2) << when;
        for (INT_PTR i = 0; i < 2; ++i) {
            const CPing& p = t.m_Pings[i];
            EXPECT_EQ(p.m_nPingNumber, 70001u) << when;
            EXPECT_EQ(p.m_Shift[2], 10) << when;
            EXPECT_EQ(p.m_AuxBlock[0], 0x40) << when;
            EXPECT_EQ(p.m_AuxBlock[15], 0x4F) << when;
            EXPECT_TRUE(p.m_BeamOrigins.IsEmpty()) << when;
            EXPECT_EQ(p.m_wAux1, 0) << when;
            ASSERT_EQ(p.m_FootPrints.GetSize(), 2) << when;
            EXPECT_EQ(p.m_FootPrints[1].m_nBeam, 11) << when;
            EXPECT_EQ(p.GetFootPrintFlags(10) & RDKFlags::Valid, RDKFlags::Valid) << when;
        }
        // The point record became a transducer of one ping with one footprint.
        const CTransducer& fromPoints = s.m_Transducers[1];
        EXPECT_EQ(fromPoints.m_nTransducer, 44u) << when;
        ASSERT_EQ(fromPoints.m_Pings.GetSize(), 1) << when;
        const CPing& p = fromPoints.m_Pings[0];
        EXPECT_DOUBLE_EQ(p.m_dTime, 59000.0 * 86400 + 3600.5) << when;
        ASSERT_EQ(p.m_FootPrints.GetSize(), 1) << when;
        double x, y, z;
        p.GetFootPrintCorrectedPosition(0, x, y, z);
        EXPECT_NEAR(x, 2.5, 0.06) << when;
        EXPECT_NEAR(y, -2.5, 0.06) << when;
        EXPECT_NEAR(z, 0.0, 1e-9) << when;
        EXPECT_EQ(p.m_FootPrints[0].m_nFlags & 0x00030000u, 0x00030000u) << when;
    };
    CRDK r;
    ASSERT_TRUE(r.ReadAll(path.c_str()));
    check(r, "read");
    EXPECT_EQ(r.m_Systems[0].m_nType, CSystem::TypeFromPoints);

    // Written again, everything takes its current version and reads back the same.
    ASSERT_TRUE(r.Save(FALSE));
    Bytes again = Contents(path);
    EXPECT_NE(again, file);
    CRDK back;
    ASSERT_TRUE(back.ReadAll(path.c_str()));
    check(back, "written again");
    EXPECT_EQ(back.m_Systems[0].m_nType, CSystem::TypeFromPoints);
    // No point-data block is left: the written file is the header, one
    // transducer block of two version-5 transducers and the end tag.
    Bytes header = Golden("rdk_header_v7.bin");
    size_t at = header.size() - 4;
    ASSERT_GT(again.size(), at + 9);
    DWORD tagAndCount[2];
    std::memcpy(tagAndCount, &again[at], 8);
    EXPECT_EQ(tagAndCount[0], 16u);
    EXPECT_EQ(tagAndCount[1], 2u);
    EXPECT_EQ(again[at + 8], CTransducer::Version);
    EXPECT_TRUE(messages.empty());
}

// The header of version 7 as written from a document built here, field by
// field, equals the Python writer's bytes.
TEST_F(RdkFile, HeaderBuiltHereEqualsTheGoldenHeader)
{
    CRDK r;
    r.m_Configuration = GoldenFullConfiguration();
    CGeodetic& g = r.m_Geodetic;
    g.m_strName1 = "WGS 84";
    g.m_strName2 = "UTM 32";
    g.m_dParameter1 = 6378137.0;
    g.m_dParameter2 = 298.257223563;
    g.m_dUnitFactor = 0.3048;
    g.m_strUnitName = "Feet";
    g.m_nParameter = 32;
    g.m_Parameters.RemoveAll();
    for (double v : {1.0, -2.0, 0.5})
        g.m_Parameters.Add(v);
    CHistoryItem recording;
    recording.m_nKind = 1;
    recording.m_Start.SetTotalSeconds(59000.0 * 86400 + 10.0);
    recording.m_End.SetTotalSeconds(59000.0 * 86400 + 20.0);
    r.m_History.AddItem(recording);
    for (auto [name, id] : {std::pair<const char*, LONG>{"Echo", 3}, {"Side", 4}}) {
        CSystem s;
        s.m_strName = name;
        s.m_nSystem = id;
        s.m_nType = 2;
        for (size_t i = 0; i < sizeof s.m_Parameters; ++i)
            s.m_Parameters[i] = static_cast<BYTE>((i * 7) & 0xFF);
        s.m_Values.Add(1.5);
        s.m_Values.Add(-2.0);
        r.m_Systems.Add(s);
    }
    r.m_dKpMin = 1.5;
    r.m_dKpMax = 2.5;
    r.m_bHeaderPresent = TRUE;
    r.m_strPath = (dir + "/h.rdk").c_str();
    ASSERT_TRUE(r.Save(FALSE));
    EXPECT_EQ(Contents(dir + "/h.rdk"), Golden("rdk_header_v7.bin"));
    EXPECT_EQ(r.m_nFileVersion, 7u);
}

} // namespace

namespace {

template <typename K, typename V, typename A>
std::map<K, V> Entries(const CMap<K, K, V, V, A>& map)
{
    std::map<K, V> out;
    for (POSITION pos = map.GetStartPosition(); pos;) {
        K key;
        V value;
        map.GetNextAssoc(pos, key, value);
        out[key] = value;
    }
    return out;
}

} // namespace

TEST_F(RdkFile, TransducersReadHaveTheIndexesTheirPingsGive)
{
    // A read transducer joins its system with the beam table and indexes
    // its reading made; they must be those that rebuilding from its pings
    // gives: beams unordered and repeated, pings numbered by the file or
    // (all 0) by their place, two transducers of one system.
    CRDK r;
    CSystem s;
    s.m_nSystem = 3;
    r.m_Systems.Add(s);
    const std::vector<std::vector<WORD>> beams = {{4, 2, 9}, {9, 9, 1}, {}, {65535, 0}, {64, 32768, 63, 65472, 32767}};
    for (DWORD id : {1u, 2u}) {
        CTransducer t;
        t.m_nSystem = 3;
        t.m_nTransducer = id;
        for (size_t k = 0; k < beams.size(); ++k) {
            CPing p;
            p.m_dTime = 100.0 + static_cast<double>(k);
            p.m_nPingNumber = id == 1 ? static_cast<DWORD>(40 - 3 * k) : 0u;
            for (WORD b : beams[k]) {
                CFootPrint f;
                f.m_nBeam = b;
                p.m_FootPrints.Add(f);
            }
            t.m_Pings.Add(p);
        }
        r.m_Systems[0].AddTransducer(t);
    }
    r.m_strPath = (dir + "/i.rdk").c_str();
    ASSERT_TRUE(r.Save(FALSE));
    CRDK back;
    ASSERT_TRUE(back.ReadAll((dir + "/i.rdk").c_str()));
    ASSERT_EQ(back.m_Systems[0].m_Transducers.GetSize(), 2);
    for (INT_PTR i = 0; i < 2; ++i) {
        const CTransducer& read = back.m_Systems[0].m_Transducers[i];
        CTransducer rebuilt;
        rebuilt.m_Pings.Copy(read.m_Pings);
        rebuilt.RebuildIndex();
        EXPECT_EQ(read.m_BeamSet, rebuilt.m_BeamSet) << i;
        EXPECT_EQ(read.m_BeamSet, (std::set<int>{-32768, -64, -1, 0, 1, 2, 4, 9, 63, 64, 32767})) << i;
        // The table in the order of signed beam numbers, across word bounds.
        const std::vector<WORD> order = {32768, 65472, 65535, 0, 1, 2, 4, 9, 63, 64, 32767};
        ASSERT_EQ(read.m_BeamParams.GetSize(), static_cast<INT_PTR>(order.size())) << i;
        ASSERT_EQ(read.m_BeamParams.GetSize(), rebuilt.m_BeamParams.GetSize()) << i;
        for (INT_PTR k = 0; k < read.m_BeamParams.GetSize(); ++k) {
            EXPECT_EQ(read.m_BeamParams[k].nBeam, order[static_cast<size_t>(k)]);
            EXPECT_EQ(read.m_BeamParams[k].nBeam, rebuilt.m_BeamParams[k].nBeam);
            EXPECT_EQ(read.m_BeamParams[k].nFlag, 0);
        }
        EXPECT_EQ(Entries(read.m_BeamIndex), Entries(rebuilt.m_BeamIndex)) << i;
        EXPECT_EQ(Entries(read.m_PingIndex), Entries(rebuilt.m_PingIndex)) << i;
        EXPECT_EQ(read.m_Pings[3].m_nPingNumber, i == 0 ? 31u : 3u);
        EXPECT_EQ(read.m_pSystem, &back.m_Systems[0]);
    }
}

namespace {

// Pings of given flags, each but the last with a node record of its time
// and flags; the node added to the document or left out.
struct LinkedRow {
    DWORD ping;
    DWORD record;
};

void AddLinkedSurvey(CRDK& r, std::span<const LinkedRow> rows, bool bWithNode)
{
    CSystem s;
    s.m_nSystem = 3;
    r.m_Systems.Add(s);
    CTransducer t;
    t.m_nSystem = 3;
    t.m_nNode = 7;
    CRDKNode node;
    node.m_nNode = 7;
    for (size_t k = 0; k <= rows.size(); ++k) {
        CPing p;
        p.m_dTime = 100.0 + static_cast<double>(k);
        p.m_nFlags = k < rows.size() ? rows[k].ping : 0;
        for (WORD b : {3, 1, 2}) {
            CFootPrint f;
            f.m_nBeam = b;
            f.m_nFlags = b == 1 ? RDKFlags::Rejected1 : 0;
            p.m_FootPrints.Add(f);
        }
        t.m_Pings.Add(p);
        if (k < rows.size()) {
            CRDKNodeData d;
            d.m_dTime = p.m_dTime;
            d.m_nFlags = rows[k].record;
            node.AddNodeData(d);
        }
    }
    r.m_Systems[0].AddTransducer(t);
    if (bWithNode)
        r.m_Nodes.Add(node);
}

// Every ping's flags, then its footprints', and the index of the node
// record it links to (-1 for none).
std::vector<long> LinksAndFlags(const CRDK& r)
{
    std::vector<long> out;
    const CPingArray& pings = r.m_Systems[0].m_Transducers[0].m_Pings;
    const CRDKNodeData* first = r.m_Nodes.IsEmpty() ? nullptr : r.m_Nodes[0].m_Data.GetData();
    for (INT_PTR i = 0; i < pings.GetSize(); ++i) {
        out.push_back(pings[i].m_pNodeData ? static_cast<long>(pings[i].m_pNodeData - first) : -1L);
        out.push_back(static_cast<long>(pings[i].m_nFlags));
        for (const CFootPrint& f : pings[i].m_FootPrints)
            out.push_back(static_cast<long>(f.m_nFlags));
    }
    return out;
}

constexpr DWORD kTide = RDKFlags::OnlineTide, kR1 = RDKFlags::Rejected1, kR2 = RDKFlags::Rejected2;
// Records that add flags (each inherited flag, two at once), that add none
// (no flag, flags the ping has, a flag not inherited).
constexpr LinkedRow kLinkedRows[] = {{0, 0},       {0, kTide}, {0, kR1},   {0, kR2 | kTide},   {kR1, kR1},
                                     {kTide, kTide}, {kR1, kR2}, {0, 0x10}, {kR2, kR1 | kTide}};

} // namespace

// A read links each ping to the node record of its time and gives it the
// record's flags, which reach its footprints: just what linking the read
// document again gives; a ping of no record links to none.
TEST_F(RdkFile, ReadPingsTakeTheirNodeRecordsFlagsAsLinkingAgainGives)
{
    CRDK r;
    AddLinkedSurvey(r, kLinkedRows, true);
    r.m_strPath = (dir + "/l.rdk").c_str();
    ASSERT_TRUE(r.Save(FALSE));
    CRDK back;
    ASSERT_TRUE(back.ReadAll((dir + "/l.rdk").c_str()));
    ASSERT_EQ(back.m_Systems[0].m_Transducers.GetSize(), 1);
    const CPingArray& pings = back.m_Systems[0].m_Transducers[0].m_Pings;
    ASSERT_EQ(pings.GetSize(), static_cast<INT_PTR>(std::size(kLinkedRows) + 1));
    for (size_t k = 0; k < std::size(kLinkedRows); ++k) {
        const CPing& p = pings[static_cast<INT_PTR>(k)];
        const DWORD now = kLinkedRows[k].ping | (kLinkedRows[k].record & (kTide | kR1 | kR2));
        EXPECT_EQ(p.m_nFlags & (kTide | kR1 | kR2), now) << k;
        EXPECT_EQ(p.m_FootPrints[0].m_nFlags & kTide, now & kTide) << k;
        EXPECT_EQ(p.m_pNodeData, &back.m_Nodes[0].m_Data[static_cast<INT_PTR>(k)]) << k;
    }
    EXPECT_EQ(pings[static_cast<INT_PTR>(std::size(kLinkedRows))].m_pNodeData, nullptr);
    const std::vector<long> read = LinksAndFlags(back);
    back.LinkPingsToNodes();
    EXPECT_EQ(LinksAndFlags(back), read);
}

// A file whose node comes after the pings (blocks are read in the order
// the file gives) links them as one whose node comes first.
TEST_F(RdkFile, PingsReadBeforeTheirNodeAreLinkedAsAfterIt)
{
    CRDK withNode, without;
    AddLinkedSurvey(withNode, kLinkedRows, true);
    AddLinkedSurvey(without, kLinkedRows, false);
    withNode.m_strPath = (dir + "/n.rdk").c_str();
    without.m_strPath = (dir + "/p.rdk").c_str();
    ASSERT_TRUE(withNode.Save(FALSE));
    ASSERT_TRUE(without.Save(FALSE));
    // Save writes the head, the node, the pings and the end; the other file
    // the same without the node. The node moved after the pings:
    const Bytes n = Contents(dir + "/n.rdk"), p = Contents(dir + "/p.rdk");
    ASSERT_GT(n.size(), p.size());
    const size_t head = static_cast<size_t>(std::mismatch(n.begin(), n.end(), p.begin()).first - n.begin());
    const size_t node = n.size() - p.size(), end = 4;
    ASSERT_EQ(n[head], CRDK::TagNodes);
    Bytes moved(n.begin(), n.begin() + static_cast<std::ptrdiff_t>(head));
    moved.insert(moved.end(), p.begin() + static_cast<std::ptrdiff_t>(head), p.end() - end);
    moved.insert(moved.end(), n.begin() + static_cast<std::ptrdiff_t>(head), n.begin() + static_cast<std::ptrdiff_t>(head + node));
    moved.insert(moved.end(), p.end() - end, p.end());
    ASSERT_EQ(moved.size(), n.size());
    CRDK first, after;
    ASSERT_TRUE(first.ReadAll((dir + "/n.rdk").c_str()));
    ASSERT_TRUE(after.ReadAll(Put(moved, "moved.rdk").c_str()));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(LinksAndFlags(after), LinksAndFlags(first));
    EXPECT_NE(after.m_Systems[0].m_Transducers[0].m_Pings[1].m_pNodeData, nullptr);
}
