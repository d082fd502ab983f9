// Backup definition: archive versions 1 to 3 against independent streams,
// the registry form with its legacy values, the transfer queue and the
// transfer check over real folders.
#include "corelink/Backup.h"

#include "foundation/HVLRegistry.h"
#include "infrastructure/SysInfo.h"
#include "platform/mfc/Archive.h"

#include "corelink/tests/session_defs_support.h"
#include "tools/test-support/unprivileged.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using session_defs_test::Bytes;
using session_defs_test::FileBytes;
using session_defs_test::Golden;
using session_defs_test::Store;

// The stream gets a made-up path whose last component, backup.ses, comes back in the text of the
// bad-schema exception.
void Load(CBackup& def, Bytes bytes)
{
    session_defs_test::Load(def, std::move(bytes), "/survey/backup.ses");
}


namespace fs = std::filesystem;

std::string FreshDir(const char* tag)
{
    static std::atomic<int> counter{0};
    const char* base = std::getenv("HVL_TEST_TMP");
    fs::path dir = fs::path(base && *base ? base : "/tmp") /
                   (std::string(tag) + "_" + std::to_string(getpid()) + "_" + std::to_string(counter.fetch_add(1)));
    // A directory of the same name can remain from an earlier run, because process ids are reused.
    // Leftover files would change the result of the transfer checks, so it is emptied first.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

void WriteFile(const std::string& path, size_t size)
{
    // The stream is a temporary that closes at the end of this statement, so the file has its full
    // size before the next check looks at it.
    std::ofstream(path, std::ios::binary) << std::string(size, 'x');
}

TEST(BackupTest, Defaults)
{
    CBackup def;
    EXPECT_EQ(def.Version, 3);
    EXPECT_EQ(def.BackupMethod, 0);
    EXPECT_EQ(def.BackupVerbose, 1);
    EXPECT_EQ(def.BackupFlag, 1u);
    EXPECT_EQ(def.BackupType, 1);
    EXPECT_TRUE(def.BackupFolder.IsEmpty());
    EXPECT_TRUE(def.FolderMap.empty());
    EXPECT_STREQ(def.GetRuntimeClass()->m_lpszClassName, "CBackup");
}

TEST(BackupTest, CurrentVersionReadsAndWritesBackByteExact)
{
    const Bytes golden = Golden("backup_v3.bin");
    CBackup def;
    Load(def, golden);
    EXPECT_EQ(def.BackupMethod, 2);
    EXPECT_EQ(def.BackupType, 1);
    EXPECT_EQ(def.BackupVerbose, 0);
    EXPECT_STREQ(def.BackupFolder, "/data/legacy");
    EXPECT_EQ(def.BackupFlag, 0x13u);
    EXPECT_STREQ(def.GetFolder(1), "/data/db");
    // GetFolder gives an empty text both for a kind without an entry and for an entry with an
    // empty folder. Only the count on the map tells the two apart.
    EXPECT_STREQ(def.GetFolder(3), "");
    EXPECT_EQ(def.FolderMap.count(3), 1u); // an empty folder is stored as well
    EXPECT_STREQ(def.GetFolder(5), "/data/xtf");
    EXPECT_EQ(Store(def), golden);
}

TEST(BackupTest, OlderVersionsReadAndWriteBackAsCurrent)
{
    // The last two columns are what loading must derive from the old layout. The two version 2
    // streams each end up with one folder and a flag of 8 or 1, while version 1 yields flag 1 and
    // no folder.
    struct Case {
        const char* stream;
        int version;
        uint32_t flag;
        size_t folders;
    };
    for (const Case& c : {Case{"backup_v2_log", 2, 8, 1}, Case{"backup_v2_db", 2, 1, 1}, Case{"backup_v1", 1, 1, 0}}) {
        CBackup def;
        Load(def, Golden(std::string(c.stream) + ".bin"));
        EXPECT_EQ(def.Version, c.version) << c.stream;
        EXPECT_EQ(def.BackupFlag, c.flag) << c.stream;
        EXPECT_EQ(def.FolderMap.size(), c.folders) << c.stream;
        EXPECT_EQ(Store(def), Golden(std::string(c.stream) + "_as_current.bin")) << c.stream;
        // Version still held the number of the stream before Store. Writing sets it to the current
        // one, so this check has to come after the line above.
        EXPECT_EQ(def.Version, 3);
    }
    // Version 2 with type 8 makes the legacy folder the generic-log folder.
    CBackup log;
    Load(log, Golden("backup_v2_log.bin"));
    EXPECT_STREQ(log.GetFolder(CBackup::KindGenericLog), "/data/logs");
    EXPECT_STREQ(log.GetFolder(CBackup::KindDatabase), "");
    // Version 1 fills no folder although it carries one.
    CBackup old;
    Load(old, Golden("backup_v1.bin"));
    EXPECT_STREQ(old.BackupFolder, "/data/old");
    EXPECT_TRUE(old.FolderMap.empty());
}

TEST(BackupTest, UnsupportedVersionsRaiseBadSchema)
{
    // With its first byte cleared, the version 1 stream claims version 0, so the loop covers both
    // sides of the supported range.
    Bytes zero = Golden("backup_v1.bin");
    zero[0] = 0;
    for (const Bytes& bytes : {Golden("backup_v4.bin"), zero}) {
        CBackup def;
        try {
            Load(def, bytes);
            ADD_FAILURE() << "no exception";
        } catch (CArchiveException* e) {
            EXPECT_EQ(e->m_cause, CArchiveException::badSchema);
            EXPECT_STREQ(e->m_strFileName, "File backup.ses: (CBackup class)");
            e->Delete();
        }
    }
}

TEST(BackupTest, QueueAndPendingFilesAreNeitherStoredNorLostOnCopy)
{
    CBackup def;
    def.TransferQueue.push_back({"/a/one.db", 1});
    def.TransferQueue.push_back({"/a/two.xtf", 5});
    def.PendingFiles.Add("first");
    def.PendingFiles.Add("second");
    def.SetFolder(2, "/dtm");

    CBackup copy;
    copy = def;
    EXPECT_EQ(copy.TransferQueue.size(), 2u);
    EXPECT_STREQ(copy.GetFolder(2), "/dtm");

    CBackup plain;
    plain.SetFolder(2, "/dtm");
    // The second object has the same folder but no queue and no pending files. Equal bytes show
    // that neither list reaches the archive.
    EXPECT_EQ(Store(def), Store(plain));

    sTransferItem item = copy.PopTransferItem();
    EXPECT_STREQ(item.Path, "/a/one.db");
    EXPECT_EQ(item.Kind, 1);
    EXPECT_EQ(copy.PopTransferItem().Kind, 5);
    // The third pop finds the queue empty and returns an item with an empty path and kind 0. That
    // is how a caller notices the end; no error is raised.
    item = copy.PopTransferItem();
    EXPECT_TRUE(item.Path.IsEmpty());
    EXPECT_EQ(item.Kind, 0);
    // The pops above emptied the copy only, so the queue of the original has to keep both items.
    EXPECT_EQ(def.TransferQueue.size(), 2u); // deep copy

    EXPECT_STREQ(copy.PopPendingFile(), "first");
    EXPECT_STREQ(copy.PopPendingFile(), "second");
    // As with the queue, an empty text marks the end of the list, and the names come out in the
    // order they were added.
    EXPECT_STREQ(copy.PopPendingFile(), "");

    copy.SetDefaults();
    EXPECT_TRUE(copy.FolderMap.empty());
    EXPECT_TRUE(copy.PendingFiles.IsEmpty());
}

TEST(BackupTest, Texts)
{
    CBackup def;
    EXPECT_STREQ(def.GetMethodName(), "[None]");
    EXPECT_STREQ(def.GetMethodName(1), "Create Copy after EOL");
    EXPECT_STREQ(def.GetMethodName(2), "Move after EOL");
    EXPECT_STREQ(CBackup::GetTransferErrorText(0), "");
    // The numbers here are positions and not the codes from CheckTransfer, which are powers of
    // two. Text 3 belongs to code 4 and text 7 to code 64, so code 8 must not be passed in
    // directly: text 8 is empty.
    EXPECT_STREQ(CBackup::GetTransferErrorText(3), "Can not perform transfer to the same folder");
    EXPECT_STREQ(CBackup::GetTransferErrorText(7),
                 "The storage db file already exist in the selected transfer folder");
    EXPECT_STREQ(CBackup::GetTransferErrorText(8), "");

    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // The log name follows the UTC date, so near midnight it can differ from the local day. The
    // year is cut to two digits: 2024 becomes 24.
    gmtime_r(&now, &utc);
    char expected[64];
    std::snprintf(expected, sizeof(expected), "backuplog-%02d%02d%02d.txt", utc.tm_year + 1900 - 2000,
                  utc.tm_mon + 1, utc.tm_mday);
    EXPECT_STREQ(CBackup::GetLogFileName(), expected);
}

TEST(BackupTransferCheckTest, ResultCodes)
{
    const std::string root = FreshDir("backupcheck");
    const std::string source = root + "/source";
    const std::string target = root + "/target";
    fs::create_directories(source);
    fs::create_directories(target);
    const std::string file = source + "/survey.db";
    WriteFile(file, 1000);

    // An empty target and one that does not exist give the same code 2. The source exists here, so
    // nothing else can cause the result.
    EXPECT_EQ(CBackup::CheckTransfer("", file.c_str()), 2);
    EXPECT_EQ(CBackup::CheckTransfer((root + "/missing").c_str(), file.c_str()), 2);
    // The same pair for the source: an empty path and a missing file both give 8, this time with a
    // valid target.
    EXPECT_EQ(CBackup::CheckTransfer(target.c_str(), ""), 8);
    EXPECT_EQ(CBackup::CheckTransfer(target.c_str(), (source + "/none.db").c_str()), 8);
    EXPECT_EQ(CBackup::CheckTransfer(target.c_str(), file.c_str()), 0);
    EXPECT_EQ(CBackup::CheckTransfer((target + "/").c_str(), file.c_str()), 0);
    WriteFile(target + "/survey.db", 10);
    // The file in the target has 10 bytes and the source 1000. The name alone makes the conflict;
    // size and content do not matter.
    EXPECT_EQ(CBackup::CheckTransfer(target.c_str(), file.c_str()), 64);
    EXPECT_EQ(CBackup::CheckTransfer((target + "/").c_str(), file.c_str()), 64);
}

TEST(BackupTransferCheckTest, SameFolderHoweverSpelt)
{
    const std::string root = FreshDir("backupsame");
    const std::string source = root + "/source";
    // The subfolder has to exist, since the path that goes through it and back up by two dots is
    // resolved on the real file system.
    fs::create_directories(source + "/sub");
    const std::string file = source + "/survey.db";
    WriteFile(file, 100);
    // Gives the source folder a second name that has no text in common with its last component, so
    // comparing path texts cannot recognise it. The file also exists under every spelling, yet the
    // expected code is 4 and not 64: the same folder is reported ahead of the existing file.
    fs::create_directory_symlink(source, root + "/link");

    // A trailing separator, a detour or a link must not pass for another
    // folder: the transfer would rename the source onto itself.
    for (const std::string& folder : {source, source + "/", source + "/sub/..", root + "/link"})
        EXPECT_EQ(CBackup::CheckTransfer(folder.c_str(), file.c_str()), 4) << folder;
}

TEST(BackupTransferCheckTest, FileLargerThanTheFreeSpace)
{
    const std::string root = FreshDir("backupspace");
    const std::string source = root + "/source";
    const std::string target = root + "/target";
    fs::create_directories(source);
    fs::create_directories(target);
    const double free = CSysInfo::GetFreeDiskSpace(target.c_str());
    ASSERT_GT(free, 0.0);
    // A sparse file takes no room itself but reports its full size.
    const std::string file = source + "/huge.db";
    const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // Dividing by 1.05 puts the size between the two limits. For 105 GB free the file has 100 GB:
    // it would fit as it is, but with the reserve of a tenth it needs 110 GB. That leaves about
    // five percent on either side for free space that changes meanwhile.
    const off_t size = static_cast<off_t>(free / 1.05);
    const bool sized = ::ftruncate(fd, size) == 0;
    ::close(fd);
    // A file system can refuse a file of this length, which says nothing about the check itself,
    // so the test is skipped and not failed.
    if (!sized)
        GTEST_SKIP() << "no sparse file of that size here";
    // size x 1.1 exceeds the free space, size alone does not.
    EXPECT_EQ(CBackup::CheckTransfer(target.c_str(), file.c_str()), 32);
}

TEST(BackupTransferCheckTest, ReadOnlyFolder)
{
    // Root writes into read-only folders: the check runs as a throw-away
    // user that owns the folder.
    const std::string root = FreshDir("backupro");
    const std::string target = root + "/target";
    fs::create_directories(target);
    const std::string file = root + "/survey.db";
    WriteFile(file, 10);
    ASSERT_TRUE(hvl_test::GiveToThrowAwayUser(target.c_str()));
    // Read and enter rights stay, so the folder can still be found and listed. Only the write
    // right is missing, which isolates code 16 from the code for a missing folder.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_exec);
    HVL_EXPECT_UNPRIVILEGED(CBackup::CheckTransfer(target.c_str(), file.c_str()) == 16);
    fs::permissions(target, fs::perms::owner_all);
}

class BackupRegistryTest : public ::testing::Test {
protected:
    // Each test starts with an empty registry directory of its own, so values missing from it
    // really are missing and not left from another test.
    void SetUp() override { setenv("HVL_REGISTRY_DIR", FreshDir("backupreg").c_str(), 1); }
};

TEST_F(BackupRegistryTest, WriteThenReadWithValueTypes)
{
    CHVLRegistry parent("Sessions", "Survey A", 1, 1, HKEY_CURRENT_USER, false);
    CBackup def;
    def.BackupMethod = 2;
    def.BackupVerbose = 0;
    // 0x1F sets the five lowest bits, a value different from the default 1, so a flag that is not
    // read back is noticed.
    def.BackupFlag = 0x1F;
    def.BackupType = 8;          // legacy: never written
    def.BackupFolder = "/legacy"; // legacy: never written
    def.SetFolder(1, "/db");
    def.SetFolder(5, "/xtf");
    def.WriteRegistry(parent);

    CHVLRegistry raw(parent.GetSectionName(), "Backup", 1, 1, HKEY_CURRENT_USER, false);
    struct Expected {
        const char* name;
        DWORD type;
        DWORD size;
    };
    // Only folders 1 and 5 were set, yet all five values must exist. An empty folder is stored as
    // a string of size 1, the terminating zero alone, while /db takes 4 bytes and /xtf takes 5.
    for (const Expected& e :
         {Expected{"BackupMethod", REG_BINARY, 4}, Expected{"BackupVerbose", REG_DWORD, 4},
          Expected{"BackupFlag", REG_BINARY, 4}, Expected{"BackupFolderDb", REG_SZ, 4},
          Expected{"BackupFolderDtm", REG_SZ, 1}, Expected{"BackupFolderResult", REG_SZ, 1},
          Expected{"BackupFolderGenericLog", REG_SZ, 1}, Expected{"BackupFolderXtf", REG_SZ, 5}}) {
        DWORD type = 0, size = 64;
        BYTE data[64];
        ASSERT_TRUE(raw.QueryRawValue(e.name, &type, data, &size)) << e.name;
        EXPECT_EQ(type, e.type) << e.name;
        EXPECT_EQ(size, e.size) << e.name;
    }
    DWORD type = 0, size = 64;
    BYTE data[64];
    EXPECT_FALSE(raw.QueryRawValue("BackupType", &type, data, &size));
    EXPECT_FALSE(raw.QueryRawValue("BackupFolder", &type, data, &size));

    CBackup back;
    EXPECT_EQ(back.ReadRegistry(parent), 1);
    EXPECT_EQ(back.BackupMethod, 2);
    EXPECT_EQ(back.BackupVerbose, 0);
    EXPECT_EQ(back.BackupFlag, 0x1Fu);
    // The 8 set above was not written, so reading leaves the default of 1.
    EXPECT_EQ(back.BackupType, 1);
    EXPECT_STREQ(back.GetFolder(1), "/db");
    EXPECT_STREQ(back.GetFolder(5), "/xtf");
    EXPECT_STREQ(back.GetFolder(2), "");
    // All five folder values are present in the registry, so reading creates an entry for each,
    // including the three empty ones.
    EXPECT_EQ(back.FolderMap.size(), 5u);
}

TEST_F(BackupRegistryTest, LegacyValuesAndTheStoredFlag)
{
    CHVLRegistry parent("Sessions", "Legacy", 1, 1, HKEY_CURRENT_USER, false);
    {
        // Writes only the two legacy values, as no flag and no folder for a kind may exist for the
        // conversion to apply. The block closes the key before it is read.
        CHVLRegistry reg(parent.GetSectionName(), "Backup", 1, 1, HKEY_CURRENT_USER, false);
        reg.SetValue("BackupType", static_cast<long>(8));
        reg.SetValue("BackupFolder", CString("/legacy/logs"));
    }
    CBackup def;
    def.ReadRegistry(parent);
    // As a version-2 stream: flag 8 and the generic-log folder.
    EXPECT_EQ(def.BackupType, 8);
    // No flag is stored yet, so it is derived from the legacy type.
    EXPECT_EQ(def.BackupFlag, 8u);
    EXPECT_STREQ(def.GetFolder(CBackup::KindGenericLog), "/legacy/logs");
    EXPECT_STREQ(def.GetFolder(CBackup::KindDatabase), "");

    {
        CHVLRegistry reg(parent.GetSectionName(), "Backup", 1, 1, HKEY_CURRENT_USER, false);
        // The legacy values stay in the key beside the new ones. The second read therefore meets
        // both forms and has to choose between them.
        reg.SetValue("BackupFlag", static_cast<unsigned long>(2));
        reg.SetValue("BackupFolderGenericLog", CString("/new/logs"));
    }
    def.ReadRegistry(parent);
    EXPECT_EQ(def.BackupFlag, 2u);                                     // the stored flag wins
    EXPECT_STREQ(def.GetFolder(CBackup::KindGenericLog), "/new/logs"); // and the kind's own folder
}

} // namespace
