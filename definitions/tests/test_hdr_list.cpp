/*
 * Checks CHdrList as a container and in its two stored forms, a block of a shared-memory buffer
 * and a block of a database file. FillExample and ExpectExample put in and verify the same three
 * entries, so writing and reading are measured against one example. The buffer tests go through
 * HdrBuffer, and one of them starts this program again as a child that answers through a second
 * block. The database tests go through DbFile, which opens a file made from given bytes. Damaged
 * input must end a read while the entries before the damage stay.
 */
#include "corelink/IpcBuffer.h"
#include "definitions/DbFile.h"
#include "definitions/HdrList.h"
#include "definitions/HdrSubList.h"
#include "definitions/tests/db_test_support.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>

// POSIX leaves the declaration of this variable to the program that uses it.
extern char** environ;

using dbtest::Bytes;
using dbtest::ByteWriter;

namespace {

// Named kernel objects of this run live in a namespace of their own, which
// child processes inherit.
const char* const kChildRoleVar = "HDRLIST_IPC_CHILD";

void AddFloat(CHdrList& list, int32_t type, float v) { list.AddEntry(type, 4, &v); }

// A missing entry and an entry of size 0 both give an empty result, so use GetEntry where the
// difference matters. The count n starts at 1.
Bytes EntryData(const CHdrList& list, int32_t type, int n)
{
    const sHdrEntry* e = list.GetEntry(type, n);
    return e ? Bytes(e->pData, e->pData + e->nSize) : Bytes();
}

// A type without a catalogue size, so that an empty entry is accepted from a
// database file as well.
constexpr int32_t kUnsized = 83;

// The three entries of the 212-byte example: data sizes 8, 0 and 120.
void FillExample(CHdrList& list)
{
    // Each entry takes a 28-byte image plus its data: 3 * 28 + 8 + 0 + 120 = 212.
    const sHdrVersion v{700, 18};
    list.AddEntry(HDR_VERSION, 8, &v, 5);
    list.AddEntry(kUnsized, 0, nullptr);
    Bytes d(120);
    for (size_t k = 0; k < d.size(); ++k)
        d[k] = static_cast<BYTE>(k + 1);
    list.AddEntry(176, 120, d.data(), -1);
}

// The offset is the number of entries the list holds besides the three. A failed ASSERT leaves
// just this function, and the calling test goes on.
void ExpectExample(const CHdrList& list, size_t offset = 0)
{
    ASSERT_EQ(static_cast<size_t>(list.GetCount()), offset + 3);
    EXPECT_EQ(list.GetVersionNumber(), 700);
    const sHdrEntry* v = list.GetEntry(HDR_VERSION, 1);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->nFirstEvent, 5);
    EXPECT_EQ(v->nLastEvent, -1);
    // All bits set means no position in a database file; entries read from a file have a real one.
    EXPECT_EQ(v->nLinkPos, ~0u);
    const sHdrEntry* empty = list.GetEntry(kUnsized, 1);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->nSize, 0);
    const Bytes d = EntryData(list, 176, 1);
    ASSERT_EQ(d.size(), 120u);
    EXPECT_EQ(d[0], 1);
    EXPECT_EQ(d[119], 120);
}

} // namespace

TEST(HdrList, CachedValuesFollowTheLatestRecord)
{
    CHdrList list;
    // With no records present, 18 leap seconds and a factor of 1 are the defaults.
    EXPECT_EQ(list.GetLeapSeconds(), 18.0);
    EXPECT_EQ(list.GetSurveyUnitFactor(), 1.0);
    AddFloat(list, HDR_UTC_TO_GPS, 17.0f);
    EXPECT_EQ(list.GetLeapSeconds(), 17.0);
    AddFloat(list, HDR_UTC_TO_GPS, 19.0f);
    EXPECT_EQ(list.GetLeapSeconds(), 19.0);
    // Removing entry 1 moves the next one up, so the loop ends when none of the type is left. The
    // cached value stays at 19 all the same.
    while (list.RemoveEntry(HDR_UTC_TO_GPS, 1)) {
    }
    EXPECT_EQ(list.GetLeapSeconds(), 19.0);
    Bytes unit(48, 0);
    const double usft = 1200.0 / 3937.0;
    std::memcpy(unit.data() + 40, &usft, 8);
    void* data = list.AddEntry(HDR_SURVEY_UNIT, 48, unit.data());
    EXPECT_EQ(list.GetSurveyUnitFactor(), usft);
    const double metre = 1.0;
    std::memcpy(unit.data() + 40, &metre, 8);
    // Overwriting an existing entry through CopyEntryData must refresh the cached factor just as
    // adding one does.
    list.CopyEntryData(HDR_SURVEY_UNIT, data, unit.data(), 48);
    EXPECT_EQ(list.GetSurveyUnitFactor(), 1.0);

    CHdrList copy(list);
    EXPECT_EQ(copy.GetLeapSeconds(), 18.0); // no type-139 entry was left to copy
    // Different addresses with equal bytes: the copy owns its data, and a change in one list
    // doesn't show in the other.
    EXPECT_NE(copy.GetEntryData(HDR_SURVEY_UNIT, 1), data);
    EXPECT_EQ(EntryData(copy, HDR_SURVEY_UNIT, 1), EntryData(list, HDR_SURVEY_UNIT, 1));
}

TEST(HdrList, LookupsCountFromOneInListOrder)
{
    CHdrList list;
    EXPECT_EQ(list.GetEntryData(139, 1), nullptr);
    AddFloat(list, 139, 1.0f);
    list.AddEntry(24, 28, nullptr, 3);
    AddFloat(list, 272, 2.0f);
    list.AddEntry(24, 28, nullptr, 4);
    EXPECT_EQ(list.GetEntryData(139, 2), nullptr);
    // Counting starts at 1, so 0 finds nothing, just like a number past the last entry.
    EXPECT_EQ(list.GetEntryData(24, 0), nullptr);
    int32_t first = 0;
    ASSERT_NE(list.GetEntryData(24, 2, first), nullptr);
    // The overload with a third argument also hands out the first event of the entry found, here
    // that of the second type 24 entry.
    EXPECT_EQ(first, 4);
    int a = 0, b = 0, c = 0;
    // The result is the sum, 2 + 1, and the references get the count of each type.
    EXPECT_EQ(list.CountEntries(24, 139, a, b), 3);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(list.CountEntries(24, 139, 5, a, b, c), 3);
    EXPECT_EQ(c, 0);
    // A negative size is refused and nothing is added, as the count of 4 below confirms.
    EXPECT_EQ(list.AddEntry(5, -1, nullptr), nullptr);
    EXPECT_EQ(list.GetCount(), 4);
}

// Where the key lies depends on the type: at offset 4 in a dredging record and at offset 0 in a
// blob.
TEST(HdrList, RemoveEntriesByKey)
{
    CHdrList list;
    auto dredging = [&](int32_t key) {
        Bytes d(64, 0);
        std::memcpy(d.data() + 4, &key, 4);
        list.AddEntry(HDR_DREDGING, 64, d.data());
    };
    dredging(5);
    dredging(6);
    dredging(5);
    const int32_t blobKey = 9, otherKey = 8;
    Bytes blob(12, 0);
    std::memcpy(blob.data(), &blobKey, 4);
    list.AddEntry(HDR_BLOB, 12, blob.data());
    list.AddEntry(24, 28, nullptr);
    list.AddEntry(24, 28, nullptr);
    EXPECT_EQ(list.RemoveEntries(HDR_DREDGING, 5), 2);
    EXPECT_EQ(list.CountEntries(HDR_DREDGING), 1);
    EXPECT_EQ(list.RemoveEntries(HDR_BLOB, otherKey), 0);
    // For type 24 the key is not looked at, so both entries go, whatever number is passed.
    EXPECT_EQ(list.RemoveEntries(24, 12345), 2);
    EXPECT_EQ(list.CountEntries(24), 0);
}

// Existing entries are overwritten where they stand and keep their events, and surplus records are
// appended. With fewer records than entries, the surplus entries are removed.
TEST(HdrList, SetEntriesKeepsEntriesInPlace)
{
    CHdrList list;
    AddFloat(list, 272, 1.0f);
    list.AddEntry(13, 72, nullptr, 7);
    AddFloat(list, 272, 2.0f);
    CHdrSubList three;
    for (BYTE v : {1, 2, 3}) {
        CHdrList source;
        source.AddEntry(13, 72, Bytes(72, v).data());
        // The sublist constructor gathers the data of the type 13 entries; its head is then copied
        // into the combined list, which gets the values 1, 2 and 3.
        CHdrSubList one(13, source, 72);
        three.AddTail(new BYTE[72]);
        std::memcpy(three.GetTail(), one.GetHead(), 72);
    }
    ASSERT_EQ(list.SetEntries(three, 13, 72), 1);
    EXPECT_EQ(list.CountEntries(13), 3);
    // Walks the raw list, because a lookup by type would not show whether the entry kept its place
    // between the two others.
    POSITION pos = list.GetHeadPosition();
    list.GetNext(pos);
    const auto* kept = static_cast<const sHdrEntry*>(list.GetNext(pos));
    EXPECT_EQ(kept->nRecId, 13); // still second in the list
    EXPECT_EQ(kept->nFirstEvent, 7);
    EXPECT_EQ(kept->pData[0], 1);
    EXPECT_EQ(EntryData(list, 13, 3), Bytes(72, 3));

    CHdrSubList single;
    single.AddTail(new BYTE[72]);
    std::memset(single.GetHead(), 9, 72);
    ASSERT_EQ(list.SetEntries(single, 13, 72), 1);
    EXPECT_EQ(list.CountEntries(13), 1);
    EXPECT_EQ(EntryData(list, 13, 1), Bytes(72, 9));
    EXPECT_EQ(list.GetEntry(13, 1)->nFirstEvent, -1); // the third, appended, entry remains

    ASSERT_EQ(list.SetEntriesEither(single, 13, 14, 72), 1); // no type 14: type 13
    EXPECT_EQ(list.CountEntries(14), 0);
}

TEST(HdrList, VersionTexts)
{
    // Texts come from number and build: 650 and 3 give 6.50.0003. In the old record {6, 20} the
    // fields are major and minor, 6 * 100 + 20 = 620, and the build of 2 is in neither field. An
    // empty list counts as current; one with entries but no version record counts as older than
    // any numbered version.
    struct Case {
        const char* legend;
        bool withEntry;
        bool withVersion;
        sHdrVersion version;
        const char* text;
        int32_t number;
        int32_t build;
    };
    const Case cases[] = {
        {"empty list", false, false, {}, "7.00.0018", 700, 18},
        {"entries without a version record", true, false, {}, "< 6.20.0000", 0, 0},
        {"old major/minor record", false, true, {6, 20}, "6.20.0002", 620, 2},
        {"current record", true, true, {700, 18}, "7.00.0018", 700, 18},
        {"record 6.50 build 3", false, true, {650, 3}, "6.50.0003", 650, 3},
    };
    for (const Case& c : cases) {
        CHdrList list;
        if (c.withEntry)
            list.AddEntry(24, 28, nullptr);
        if (c.withVersion)
            list.AddEntry(HDR_VERSION, 8, &c.version);
        EXPECT_STREQ(list.GetVersionText(), c.text) << c.legend;
        EXPECT_EQ(list.GetVersionNumber(), c.number) << c.legend;
        EXPECT_EQ(list.GetVersionBuild(), c.build) << c.legend;
    }
}

TEST(HdrList, SetCurrentVersionAndSetVersion)
{
    CHdrList list;
    const sHdrVersion old{650, 3};
    list.AddEntry(HDR_VERSION, 8, &old);
    // With 0 an existing version record is left alone; with 1 it is brought up to date. The result
    // is 1 just when something was written.
    EXPECT_EQ(list.SetCurrentVersion(0), 0);
    EXPECT_EQ(list.GetVersionNumber(), 650);
    EXPECT_EQ(list.SetCurrentVersion(1), 1);
    EXPECT_STREQ(list.GetVersionText(), "7.00.0018");
    EXPECT_EQ(list.SetCurrentVersion(1), 0);
    EXPECT_EQ(list.SetVersion(700, 18), 0);
    EXPECT_EQ(list.SetVersion(701, 2), 1);
    // A new version overwrites the record in place, so there is still one.
    EXPECT_EQ(list.CountEntries(HDR_VERSION), 1);

    CHdrList fresh;
    // Without a version record even 0 adds one.
    EXPECT_EQ(fresh.SetCurrentVersion(0), 1);
    EXPECT_EQ(fresh.CountEntries(HDR_VERSION), 1);
}

TEST(HdrList, CheckIntegrityWritesOneLinePerFaultyEntry)
{
    const std::string dir = dbtest::TempDir();
    CHdrList sound;
    sound.AddEntry(24, 28, nullptr);
    EXPECT_EQ(sound.CheckIntegrity((dir + "/sound.txt").c_str()), 1);
    EXPECT_TRUE(std::filesystem::exists(dir + "/sound.txt"));
    // The report file is created for a sound list as well, but stays empty.
    EXPECT_EQ(std::filesystem::file_size(dir + "/sound.txt"), 0u);

    CHdrList faulty;
    faulty.AddEntry(24, 28, nullptr);
    // Two faults, a type of 0 and a size of 0; the sound entry before them must not produce a
    // line.
    faulty.AddEntry(0, 4, nullptr);
    faulty.AddEntry(25, 0, nullptr);
    EXPECT_EQ(faulty.CheckIntegrity((dir + "/faulty.txt").c_str()), 0);
    std::ifstream in(dir + "/faulty.txt");
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line))
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(lines[0].rfind("pHdrEntry ", 0), 0u);
    EXPECT_NE(lines[0].find(" Size 4 RecId 0 "), std::string::npos);
    EXPECT_NE(lines[1].find(" Size 0 RecId 25 "), std::string::npos);
    EXPECT_EQ(faulty.CheckIntegrity((dir + "/no/such/folder/x.txt").c_str()), 0);
}

// ---- Settings buffer ----

namespace {

// A buffer with blocks 1 and 2 for header lists, locked for writing.
struct HdrBuffer {
    std::string name;
    std::unique_ptr<CIpcBuffer> writer;

    // The constructor returns with the lock still held. Tests fill the blocks under it and call
    // Unlock themselves, before another process needs the buffer.
    explicit HdrBuffer(const std::string& n) : name(n), writer(std::make_unique<CIpcBuffer>(n.c_str(), 1))
    {
        EXPECT_TRUE(writer->Lock());
        const DWORD ids[] = {23, 24}, sizes[] = {4, 4}, records[] = {1, 1};
        writer->AddBlocks(2, ids, sizes, records);
    }
};

// The process id keeps parallel runs apart and the counter keeps the buffers of one run apart. The
// x between them stops pairs such as 12 and 3 or 1 and 23 from giving the same name.
std::string UniqueBufferName(const char* stem)
{
    static int counter = 0;
    return std::string(stem) + std::to_string(getpid()) + "x" + std::to_string(++counter);
}

} // namespace

TEST(HdrListIpc, WritesTheExampleAs212Bytes)
{
    HdrBuffer b(UniqueBufferName("HLw"));
    CHdrList list;
    FillExample(list);
    ASSERT_EQ(list.WriteToIpcBuffer(*b.writer, 1), 1);
    // The list functions number blocks from 1 and the buffer below them from 0, so block 1 is
    // index 0 here.
    Hvl::MultiIPCBuffer& shared = b.writer->Buffer();
    EXPECT_EQ(shared.GetBlockDataSize(0), 212u);
    EXPECT_EQ(shared.GetRecordCount(0), 3u);
    const BYTE* data = shared.GetBlockData(0);
    // First image: slot, type 151, size 8, first event 5, last -1, link -1, flags 0.
    const Bytes image = ByteWriter().i32(0).i32(151).i32(8).i32(5).i32(-1).i32(-1).i32(0).bytes;
    EXPECT_EQ(Bytes(data, data + 28), image);
    EXPECT_EQ(data[28], 0xBC); // 700 little-endian
    // An image starts with an unused 4-byte slot, then the type. The second one begins at 28 + 8 =
    // 36, so its type is at 40.
    EXPECT_EQ(data[28 + 8 + 4], kUnsized); // second image's type
    EXPECT_EQ(data[28 + 8 + 28 + 4], 176); // third image's type, right after the empty entry

    CHdrList back;
    ASSERT_EQ(back.ReadFromIpcBuffer(*b.writer, 1), 1);
    ExpectExample(back);
    ASSERT_EQ(back.ReadFromIpcBuffer(*b.writer, 1), 1); // appends
    // Reading does not clear the list: 3 + 3 entries.
    EXPECT_EQ(back.GetCount(), 6);

    CHdrList empty;
    ASSERT_EQ(empty.WriteToIpcBuffer(*b.writer, 2), 1);
    // An empty list is a successful write that leaves a record count of 0.
    EXPECT_EQ(shared.GetRecordCount(1), 0u);
    b.writer->Unlock();
}

// Sizes in the block come from the core: a negative size, or an entry image
// cut off by the block's end, was used unchecked.
TEST(HdrListIpc, DamagedBlocksEndTheRead)
{
    // The read still returns 1 in each case and keeps the entries before the damage. The size of
    // -28 is the nastiest: added to the 28 bytes of the image it gives 0, so a reader that trusted
    // it would stay on the same entry.
    struct Case {
        const char* legend;
        Bytes block;
        uint32_t count;
        int entries;
    };
    // One complete entry of 28 + 4 bytes, put in front of each damaged one so that the tests can
    // see it survive.
    const Bytes good = ByteWriter().i32(0).i32(139).i32(4).i32(-1).i32(-1).i32(-1).i32(0).f32(16.0f).bytes;
    const Case cases[] = {
        {"negative size", ByteWriter().raw(good).i32(0).i32(24).i32(-28).fill(16).fill(8).bytes, 2, 1},
        {"image cut off by the block's end", ByteWriter().raw(good).i32(0).i32(24).i32(0).bytes, 2, 1},
        {"data past the block", ByteWriter().raw(good).i32(0).i32(24).i32(100).fill(16).fill(8).bytes, 2, 1},
        {"count larger than the entries", ByteWriter().raw(good).bytes, 1000000, 1},
        {"sound block", ByteWriter().raw(good).raw(good).bytes, 2, 2},
    };
    for (const Case& c : cases) {
        HdrBuffer b(UniqueBufferName("HLd"));
        Hvl::MultiIPCBuffer& shared = b.writer->Buffer();
        // The block gets exactly the size of the case, and the address is asked for after that,
        // since a resize can move the data.
        shared.ResizeBlock(0, static_cast<uint32_t>(c.block.size()), true);
        std::memcpy(shared.GetBlockData(0), c.block.data(), c.block.size());
        shared.SetRecordCount(0, c.count);
        CHdrList list;
        EXPECT_EQ(list.ReadFromIpcBuffer(*b.writer, 1), 1) << c.legend;
        EXPECT_EQ(list.GetCount(), c.entries) << c.legend;
        EXPECT_EQ(list.GetLeapSeconds(), 16.0) << c.legend;
        b.writer->Unlock();
    }
}

// The child side: reads block 1 (the example), checks it, and writes it with
// one more entry into block 2. Runs only when started by the test below.
TEST(HdrListIpcChild, Run)
{
    // In an ordinary run the variable is not set, so this test skips itself.
    const char* name = std::getenv(kChildRoleVar);
    if (!name)
        GTEST_SKIP() << "runs as the child of HdrListIpc.CrossesProcesses";
    {
        CIpcBuffer reader(name, 0);
        ASSERT_TRUE(reader.Lock());
        CHdrList list;
        ASSERT_EQ(list.ReadFromIpcBuffer(reader, 1), 1);
        // Released before a second object locks the same buffer for writing.
        reader.Unlock();
        ExpectExample(list);
        CIpcBuffer writer(name, 1);
        ASSERT_TRUE(writer.Lock());
        AddFloat(list, HDR_UTC_TO_GPS, 37.0f);
        ASSERT_EQ(list.WriteToIpcBuffer(writer, 2), 1);
        writer.Unlock();
    }
}

TEST(HdrListIpc, CrossesProcesses)
{
    HdrBuffer b(UniqueBufferName("HLx"));
    CHdrList list;
    FillExample(list);
    ASSERT_EQ(list.WriteToIpcBuffer(*b.writer, 1), 1);
    // Block 2 already has the size the child's list needs: a resize there
    // would make a new segment that ends with the child, before this side
    // has mapped it.
    b.writer->Buffer().ResizeBlock(1, 212 + 28 + 4, true);
    // The child locks the buffer itself, so this side has to let go before starting it. The writer
    // object stays alive to keep the buffer in existence.
    b.writer->Unlock();

    std::vector<std::string> env;
    // Copies the environment without any earlier value of the variable, since a duplicate name
    // would leave open which value the child sees.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, kChildRoleVar, std::strlen(kChildRoleVar)) != 0)
            env.emplace_back(*e);
    env.push_back(std::string(kChildRoleVar) + "=" + b.name);
    std::vector<char*> envp;
    // These pointers lead into the strings of env, which must not be changed until the child is
    // started.
    for (auto& s : env)
        envp.push_back(s.data());
    // posix_spawn finds the end of both arrays by a null pointer.
    envp.push_back(nullptr);
    // The link leads to the running program, so the child is the same test binary, limited to the
    // one test by the filter.
    std::string exe = "/proc/self/exe", filter = "--gtest_filter=HdrListIpcChild.Run";
    std::vector<char*> argv{exe.data(), filter.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    int status = 0;
    pid_t done = 0;
    for (int k = 0; k < 3000 && done == 0; ++k) { // at most 30 s
        // WNOHANG gives 0 while the child runs, its id once it has ended and -1 on an error. The
        // error also ends the loop and is caught by the comparison with pid.
        done = waitpid(pid, &status, WNOHANG);
        if (done == 0)
            usleep(10000);
    }
    if (done == 0) {
        kill(pid, SIGKILL);
        // After the kill a blocking wait collects the child, so no zombie process is left.
        waitpid(pid, &status, 0);
        FAIL() << "the child did not finish";
    }
    ASSERT_EQ(done, pid);
    // The exit status has a meaning only after a normal exit, not after a signal.
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the child failed its checks";

    // A child that skipped its test would also exit with 0, so it is the content of block 2 that
    // proves it did the work.
    CIpcBuffer reader(b.name.c_str(), 0);
    ASSERT_TRUE(reader.Lock());
    EXPECT_EQ(reader.Buffer().GetBlockDataSize(1), 212u + 28 + 4);
    CHdrList back;
    ASSERT_EQ(back.ReadFromIpcBuffer(reader, 2), 1);
    reader.Unlock();
    ExpectExample(back, 1);
    EXPECT_EQ(back.GetLeapSeconds(), 37.0);
}

// ---- Database form ----

namespace {

// Puts the given bytes into a file and leaves it open for reading and writing. Tests that append
// must move to the end first.
struct DbFile {
    std::string path;
    CDbFile file;
    explicit DbFile(const Bytes& bytes)
    {
        path = dbtest::TempDir() + "/hdr.db";
        dbtest::WriteFile(path, bytes);
        EXPECT_TRUE(file.Open(path.c_str(), CFile::modeReadWrite));
    }
};

// A current-layout entry.
ByteWriter& Entry33(ByteWriter& w, int32_t size, uint8_t flags, int32_t type, uint8_t fill, int32_t link)
{
    // A damaged case passes a negative size, which as a size_t would ask for an enormous fill. The
    // size is written as given, but no data follows it. A sound entry takes size + 13 bytes.
    return w.i32(size).u8(flags).i32(type).fill(static_cast<size_t>(std::max(size, 0)), fill).i32(link);
}

} // namespace

TEST(HdrListDb, WriteAndReadBackKeepLinksAndLinkPositions)
{
    for (int reset : {0, 1}) {
        // The leading count already says 2, because WriteToFile appends its block and does not
        // touch the count. Block 7 is needed for the links to survive reading.
        DbFile db(ByteWriter().i32(2).block(7, Bytes(8, 0)).bytes);
        db.file.SeekToEnd();
        CHdrList list;
        FillExample(list);
        list.GetEntry(kUnsized, 1)->nFlags = 3;
        ASSERT_EQ(list.WriteToFile(db.file, reset), 1);
        // With reset set, the links are cleared in the list in memory too, not just in the file.
        EXPECT_EQ(list.GetEntry(HDR_VERSION, 1)->nFirstEvent, reset ? -1 : 5);

        CHdrList back;
        ASSERT_EQ(back.ReadFromFile(db.file, 0, 0), 1);
        ASSERT_EQ(back.GetCount(), 3);
        EXPECT_EQ(back.GetEntry(HDR_VERSION, 1)->nFirstEvent, reset ? -1 : 5);
        EXPECT_EQ(back.GetEntry(kUnsized, 1)->nFlags, 3);
        EXPECT_EQ(EntryData(back, 176, 1), EntryData(list, 176, 1));
        for (POSITION pos = back.GetHeadPosition(); pos;) {
            const auto* e = static_cast<const sHdrEntry*>(back.GetNext(pos));
            // The position kept for each entry must be that of its link in the file, so that the
            // link can be changed there later without rewriting the block.
            db.file.Seek(e->nLinkPos, CFile::begin);
            int32_t link = 0;
            ASSERT_TRUE(db.file.ReadExact(link));
            EXPECT_EQ(link, e->nFirstEvent);
            EXPECT_EQ(e->nLastEvent, -1);
        }
    }
}

TEST(HdrListDb, ReaderCases)
{
    struct Case {
        const char* legend;
        Bytes file;
        int result;
        int entries;
    };
    // Collects entries in a writer of their own, so that the block length can be taken from the
    // finished bytes.
    auto block33 = [](std::function<void(ByteWriter&)> entries) {
        ByteWriter e;
        entries(e);
        return e.bytes;
    };
    const Bytes v8 = block33([](ByteWriter& w) { Entry33(w, 8, 0, 151, 1, 4); });
    // Type 151 has a known size of 8, so the second entry, with 12 bytes, fails the read, while
    // the first stays in the list.
    const Bytes v12 = block33([](ByteWriter& w) { Entry33(w, 8, 0, 151, 1, 4); Entry33(w, 12, 0, 151, 1, 4); });
    const Bytes unknown20 = block33([](ByteWriter& w) { Entry33(w, 20, 0, 0, 7, 4); });
    // The old layout has no size field: type, data, first and last event. The reader must know the
    // size from the type, which is why type 0 fails there but passes in block 33.
    const Bytes oldEntries = ByteWriter().i32(139).f32(17.0f).i32(8).i32(9).bytes;
    // When an entry is cut short by its block, another block follows, so the bytes exist in the
    // file but must not be borrowed. Fewer bytes than a size field, as in the three-byte block,
    // count as the end and not as an error.
    const Case cases[] = {
        {"no header block", ByteWriter().i32(1).block(35, Bytes(4)).bytes, 0, 0},
        {"block 33 wins over block 1",
         ByteWriter().i32(3).block(7, {}).block(1, oldEntries).block(33, v8).bytes, 1, 1},
        {"old layout alone", ByteWriter().i32(2).block(7, {}).block(1, oldEntries).bytes, 1, 1},
        {"old layout, type without a size", ByteWriter().i32(1).block(1, ByteWriter().i32(0).i32(1).bytes).bytes, 0, 0},
        {"known type with a foreign size", ByteWriter().i32(1).block(33, v12).bytes, 0, 1},
        {"unknown type keeps its size", ByteWriter().i32(1).block(33, unknown20).bytes, 1, 1},
        {"empty block", ByteWriter().i32(1).block(33, {}).bytes, 1, 0},
        {"three-byte block", ByteWriter().i32(1).block(33, Bytes(3, 0xFF)).bytes, 1, 0},
        {"entry cut short by the block", ByteWriter().i32(2).block(33, Bytes(v8.begin(), v8.end() - 2)).block(35, Bytes(8)).bytes, 0, 0},
        {"entry cut short by the file", ByteWriter().i32(1).i32(33).i32(1000).raw(Bytes(v8.begin(), v8.end() - 6)).bytes, 0, 0},
        {"negative size", ByteWriter().i32(1).block(33, block33([](ByteWriter& w) { Entry33(w, -5, 0, 0, 0, 0); })).bytes, 0, 0},
        {"huge size of an unknown type",
         ByteWriter().i32(1).block(33, ByteWriter().i32(0x7FFFFFF0).u8(0).i32(0).fill(8).bytes).bytes, 0, 0},
    };
    for (const Case& c : cases) {
        DbFile db(c.file);
        CHdrList list;
        EXPECT_EQ(list.ReadFromFile(db.file, 1, 0), c.result) << c.legend;
        EXPECT_EQ(list.GetCount(), c.entries) << c.legend;
    }
}

TEST(HdrListDb, OldLayoutAndMissingEventsBlock)
{
    {
        const Bytes old = ByteWriter().i32(139).f32(17.0f).i32(8).i32(9).bytes;
        DbFile db(ByteWriter().i32(2).block(7, {}).block(1, old).bytes);
        CHdrList list;
        ASSERT_EQ(list.ReadFromFile(db.file, 0, 0), 1);
        const sHdrEntry* e = list.GetEntry(139, 1);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->nSize, 4);
        EXPECT_EQ(e->nFirstEvent, 8);
        EXPECT_EQ(e->nLastEvent, 9);
        EXPECT_EQ(e->nFlags, 0);
        // Count 4, two block headers of 8 each, then 4 for the type and 4 for the data: the first
        // link is at offset 28.
        EXPECT_EQ(e->nLinkPos, 4u + 8 + 8 + 4 + 4);
        EXPECT_EQ(list.GetLeapSeconds(), 17.0);
    }
    {
        ByteWriter e;
        Entry33(e, 8, 0, 151, 1, 44);
        // There is no block 7 here, so the link 44 has no events to point to and must be dropped.
        DbFile db(ByteWriter().i32(1).block(33, e.bytes).bytes);
        CHdrList list;
        ASSERT_EQ(list.ReadFromFile(db.file, 0, 0), 1);
        EXPECT_EQ(list.GetEntry(151, 1)->nFirstEvent, -1); // no events block: no links
    }
}

TEST(HdrListDb, EmptyListWritesAnEmptyBlock)
{
    DbFile db(ByteWriter().i32(1).bytes);
    db.file.SeekToEnd();
    CHdrList list;
    ASSERT_EQ(list.WriteToFile(db.file, 0), 1);
    // The file is read back while db.file is still open, so the write must have reached it by
    // then. An empty list gives block id 33 with length 0, after the count that was already there.
    EXPECT_EQ(dbtest::ReadFile(db.path), ByteWriter().i32(1).i32(33).i32(0).bytes);
}
