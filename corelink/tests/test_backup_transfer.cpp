// The backup transfer run in temporary folders: the day's log, renames of
// existing targets, the answers to the overwrite question (through the
// message-box hook), and moves whose copy or deletion fails (through the
// file-call hook, since such failures cannot be made for root with real
// files).
#include "corelink/Backup.h"

#include "platform/mfc/MessageBox.h"
#include "platform/win32/Error.h"
#include "platform/win32/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cctype>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs CBackup's transfer against real files in a per-process temporary folder and checks what
// lands in the target folders and in the day's log. SetUp builds the folders and a copy-mode
// backup with only the database kind enabled. A test then writes files, queues them and calls Run,
// and Messages turns the log into lines that can be compared exactly because time stamps are
// masked. The overwrite answers and the failing file calls come from process-wide hooks, which
// TearDown clears. LogSeparatorPending is shared by the whole process too, so SetUp sets it again
// for each test.
class BackupTransferTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // An empty variable counts as unset. The process id keeps test processes running at the
        // same time apart, and the remove_all below clears what an earlier process with the same
        // id may have left.
        const char* base = std::getenv("HVL_TEST_TMP");
        m_dir = fs::path(base && *base ? base : "/tmp") / ("backup_transfer_" + std::to_string(getpid()));
        fs::remove_all(m_dir);
        for (const char* sub : {"src", "db", "xtf", "logs"})
            fs::create_directories(m_dir / sub);
        m_backup.BackupMethod = CBackup::MethodCopy;
        m_backup.BackupVerbose = 0;
        // Kind k is enabled by bit k-1. The Xtf kind gets a folder below but no bit, so a test can
        // show that a queued file of a disabled kind is left alone.
        m_backup.BackupFlag = 1u << (CBackup::KindDatabase - 1);
        m_backup.SetFolder(CBackup::KindDatabase, P("db").c_str());
        m_backup.SetFolder(CBackup::KindXtf, P("xtf").c_str());
        // While this is true, the next run writes the separator line after the header. Tests that
        // count log lines from the top set it to false first.
        CBackup::LogSeparatorPending = true;
    }
    void TearDown() override
    {
        // The hooks the tests install capture their local variables by reference, so they must be
        // gone before another test can trigger them.
        HvlSetMessageBoxHook(nullptr);
        HvlSetFileCallHook(nullptr);
        fs::remove_all(m_dir);
    }

    std::string P(const std::string& name) const { return (m_dir / name).string(); }
    void Write(const std::string& name, const std::string& text) const { std::ofstream(P(name)) << text; }
    std::string Read(const std::string& name) const
    {
        // Binary mode keeps any carriage return visible to the line-end check. A missing file
        // reads as an empty string, so existence has to be checked separately where it matters.
        std::ifstream in(P(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void Queue(const std::string& name, int kind = CBackup::KindDatabase)
    {
        m_backup.TransferQueue.push_back({P(name).c_str(), kind});
    }
    std::string LogPath() const { return P("logs/" + std::string(CBackup::GetLogFileName())); }
    std::vector<std::string> LogLines() const
    {
        std::ifstream in(LogPath(), std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    // The log's lines with their time stamps (the short date and the clock
    // time) written as "<T>"; the stamps met go to m_stamps.
    std::vector<std::string> Messages()
    {
        std::vector<std::string> out;
        m_stamps.clear();
        for (std::string line : LogLines()) {
            const size_t space = line.find(' ');
            // A stamp is a date starting with a digit, a space, then hh:mm:ss. With an 8-character
            // date, space is 8, colons must stand at 11 and 14, and the first 17 characters become
            // "<T>". The length test comes before the indexing so that short lines are not read
            // past their end, and the cast is needed because isdigit is undefined for negative
            // char values.
            const bool dated = !line.empty() && std::isdigit(static_cast<unsigned char>(line[0])) &&
                               space != std::string::npos && line.size() >= space + 9 && line[space + 3] == ':' &&
                               line[space + 6] == ':';
            if (dated) {
                // Being a set, it collapses equal stamps, so its size is the number of different
                // times met in the log.
                m_stamps.insert(line.substr(0, space + 9));
                line.replace(0, space + 9, "<T>");
            }
            out.push_back(line);
        }
        return out;
    }
    void Run()
    {
        ::testing::internal::CaptureStderr();
        m_backup.RunTransfer(P("logs").c_str());
        ::testing::internal::GetCapturedStderr();
    }
    std::string Result(const char* status, const char* method, const std::string& file, const char* to = "db")
    {
        // Builds the whole expected result line, with the stamp already masked as Messages does
        // it. The line names the source and target folders, with the file name given apart.
        return "<T> " + std::string(status) + " transfer: " + method + " from \"" + P("src") + "\" to \"" + P(to) +
               "\" file \"" + file + "\"";
    }

    fs::path m_dir;
    CBackup m_backup;
    std::set<std::string> m_stamps;
};

const std::string kHeader =
    "This backup log file tracks the results of all automatic data transfers. Time in UTC.";
const std::string kSeparator =
    "-------------------------------------------------------------------------------------";

} // namespace

TEST_F(BackupTransferTest, NothingQueuedOrNoMethodWritesNothing)
{
    Run();
    EXPECT_FALSE(fs::exists(LogPath()));
    Write("src/a.db", "A");
    Queue("src/a.db");
    // The file exists and its kind is enabled, so the method alone is what stops the transfer
    // here.
    m_backup.BackupMethod = CBackup::MethodNone;
    Run();
    EXPECT_FALSE(fs::exists(LogPath()));
    EXPECT_FALSE(fs::exists(P("db/a.db")));
}

TEST_F(BackupTransferTest, DayLogWithHeaderSeparatorOneStampAndAppendedRuns)
{
    Write("src/a.db", "A");
    Write("src/b.db", "B");
    Write("src/c.xtf", "C");
    Queue("src/a.db");
    Queue("src/c.xtf", CBackup::KindXtf); // its bit is not set: untouched, no line
    Queue("src/b.db");
    Run();
    EXPECT_EQ(Read("db/a.db"), "A");
    EXPECT_EQ(Read("db/b.db"), "B");
    EXPECT_FALSE(fs::exists(P("xtf/c.xtf")));
    EXPECT_TRUE(fs::exists(P("src/c.xtf")));
    const std::string name = fs::path(LogPath()).filename().string();
    // Only the length is compared, which keeps the check independent of the day.
    EXPECT_EQ(name.size(), std::string("backuplog-YYMMDD.txt").size());
    EXPECT_EQ(Messages(), (std::vector<std::string>{kHeader, kSeparator, Result("Successful", "Copied", "a.db"),
                                                    Result("Successful", "Copied", "b.db")}));
    EXPECT_EQ(m_stamps.size(), 1u); // one time stamp for every line of the run
    EXPECT_EQ(Read("logs/" + name).find('\r'), std::string::npos); // text mode: LF line ends

    // A second run of the process appends, without a new separator.
    Queue("src/a.db");
    // The first run emptied the queue, so this one handles a.db alone: four old lines plus a
    // rename line and a result line make six. The rename happens because the first run left a.db
    // in the target folder.
    Run();
    const auto lines = Messages();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[4], "<T> Original File \"a.db\" has been renamed to \"a (old1).db\" in folder \"" + P("db") + "\"");
    EXPECT_EQ(lines[5], Result("Successful", "Copied", "a.db"));
}

TEST_F(BackupTransferTest, ExistingTargetsAreKeptAsOldOneThenOldTwo)
{
    Write("src/a.db", "new");
    Write("db/a.db", "first");
    Queue("src/a.db");
    Run();
    EXPECT_EQ(Read("db/a (old1).db"), "first");
    EXPECT_EQ(Read("db/a.db"), "new");
    Write("src/a.db", "newer");
    Queue("src/a.db");
    Run();
    // The name "(old1)" is taken by now, so the second run must move on to "(old2)" rather than
    // replace the oldest copy.
    EXPECT_EQ(Read("db/a (old1).db"), "first");
    EXPECT_EQ(Read("db/a (old2).db"), "new");
    EXPECT_EQ(Read("db/a.db"), "newer");
}

TEST_F(BackupTransferTest, EachAnswerToTheOverwriteQuestion)
{
    // With a nonzero value the transfer asks before touching an existing target; with 0 it renames
    // without asking.
    m_backup.BackupVerbose = 1;
    struct Case
    {
        int answer;
        const char* line;       // the answer's line, "" for none
        const char* target;     // the target's content afterwards
        const char* old;        // the "(old1)" file's content, "" for none
        bool result;            // a transfer-result line follows
    };
    const Case cases[] = {
        {IDYES, " User selected Yes: File \"a.db\" has been overwritten", "new", "", true},
        {IDNO, " User selected No: Original File \"a.db\" has been renamed to \"a (old1).db\" in folder \"",
         "new", "old", true},
        {IDCANCEL, " User selected Cancel: File \"a.db\" was not backed up", "old", "", false},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh target folder and a fresh log, since the checks below index
        // lines from the top of the log. Removing a log that does not exist yet is no error.
        fs::remove_all(P("db"));
        fs::create_directories(P("db"));
        fs::remove(LogPath());
        Write("src/a.db", "new");
        Write("db/a.db", "old");
        std::vector<UINT> types;
        HvlSetMessageBoxHook([&](HWND, LPCSTR, LPCSTR caption, UINT type) {
            EXPECT_STREQ(caption, "Backup - Automatic Data Transfer");
            types.push_back(type);
            return c.answer;
        });
        CBackup::LogSeparatorPending = false;
        Queue("src/a.db");
        Run();
        // Comparing the whole vector also proves that the question came exactly once.
        // MB_DEFBUTTON2 makes No the default, the answer that keeps the old file.
        EXPECT_EQ(types, (std::vector<UINT>{MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2}));
        EXPECT_EQ(Read("db/a.db"), c.target);
        EXPECT_EQ(fs::exists(P("db/a (old1).db")) ? Read("db/a (old1).db") : "", c.old);
        const auto lines = Messages();
        // Header, the question (five lines as it stands), the answer's line.
        ASSERT_GE(lines.size(), 7u) << c.answer;
        EXPECT_EQ(lines[1], "The file \"a.db\" already exist in the selected transfer folder");
        EXPECT_EQ(lines[2], "");
        EXPECT_EQ(lines[5], "Select Cancel to skip backing up this file");
        // rfind with position 0 is a prefix test; the No line goes on with the folder path, which
        // the table leaves out.
        EXPECT_EQ(lines[6].rfind("<T>" + std::string(c.line), 0), 0u) << lines[6];
        EXPECT_EQ(lines.size(), c.result ? 8u : 7u) << c.answer;
    }
}

TEST_F(BackupTransferTest, MoveDeletesTheSourceOnlyAfterAnEqualCopy)
{
    m_backup.BackupMethod = CBackup::MethodMove;
    Write("src/a.db", "moved");
    Queue("src/a.db");
    Run();
    EXPECT_EQ(Read("db/a.db"), "moved");
    EXPECT_FALSE(fs::exists(P("src/a.db")));
    EXPECT_EQ(Messages().back(), Result("Successful", "Moved", "a.db"));
}

TEST_F(BackupTransferTest, MoveWhoseCopyDiffersInSizeFails)
{
    m_backup.BackupMethod = CBackup::MethodMove;
    Write("src/a.db", "the whole file");
    // The hook sees other file calls as well, so it filters by name. HVL_FILE_CALL_PROCEED lets
    // the real call run, while another value replaces it and becomes its outcome.
    HvlSetFileCallHook([&](const char* call, LPCSTR, LPCSTR to) -> DWORD {
        if (std::string(call) != "CopyFileA")
            return HVL_FILE_CALL_PROCEED;
        std::ofstream(to) << "short"; // a copy that reports success but is cut
        return ERROR_SUCCESS;
    });
    Queue("src/a.db");
    Run();
    // The source has 14 bytes and the copy 5. As the copy call reported success, only the size
    // comparison can keep the source from being deleted.
    EXPECT_TRUE(fs::exists(P("src/a.db")));
    EXPECT_EQ(Messages().back(), Result("FAILED", "Moved", "a.db"));
}

TEST_F(BackupTransferTest, MoveWhoseDeletionFailsSaysFailed)
{
    m_backup.BackupMethod = CBackup::MethodMove;
    m_backup.BackupVerbose = 1;
    Write("src/a.db", "A");
    HvlSetFileCallHook([&](const char* call, LPCSTR, LPCSTR) -> DWORD {
        // The copy is real and complete, so the deletion is the only step that fails; the target
        // stays in place beside the source.
        return std::string(call) == "DeleteFileA" ? ERROR_SHARING_VIOLATION : HVL_FILE_CALL_PROCEED;
    });
    std::vector<UINT> types;
    HvlSetMessageBoxHook([&](HWND, LPCSTR, LPCSTR, UINT type) {
        types.push_back(type);
        return 0;
    });
    Queue("src/a.db");
    Run();
    EXPECT_EQ(Read("db/a.db"), "A");
    EXPECT_TRUE(fs::exists(P("src/a.db")));
    const auto lines = Messages();
    // Guards the unsigned size() - 3 below against wrapping round on a short log.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "<T> Deleting a.db failed");
    EXPECT_EQ(lines.back(), Result("FAILED", "Moved", "a.db"));
    EXPECT_EQ(types, (std::vector<UINT>{MB_OK | MB_ICONWARNING}));
}

TEST_F(BackupTransferTest, FailedCheckAndKindZero)
{
    m_backup.BackupVerbose = 1;
    int boxes = 0;
    HvlSetMessageBoxHook([&](HWND, LPCSTR, LPCSTR, UINT type) {
        EXPECT_EQ(type, MB_OK | MB_ICONERROR);
        ++boxes;
        return 0;
    });
    Queue("src/missing.db"); // the file cannot be read
    // Kind 0 acts as an end mark: the run takes this entry off the queue and stops, so its path is
    // not used.
    m_backup.TransferQueue.push_back({"/x/rest.db", 0});
    Queue("src/later.db");
    Run();
    // later.db does not exist either, so a run that went past the end mark would show a second box
    // and write more lines.
    EXPECT_EQ(boxes, 1);
    const auto lines = Messages();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2].rfind("<T> BACKUP ERROR: ", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3], Result("FAILED", "Copied", "missing.db"));
    EXPECT_EQ(m_backup.TransferQueue.size(), 1u); // kind 0 ended the run; the rest stays queued
}

TEST_F(BackupTransferTest, FailedRenameSkipsTheFile)
{
    Write("src/a.db", "new");
    Write("db/a.db", "old");
    HvlSetFileCallHook([&](const char* call, LPCSTR, LPCSTR) -> DWORD {
        // Only the rename is refused. BackupVerbose is still 0 from SetUp, so no question comes
        // before it.
        return std::string(call) == "MoveFileA" ? ERROR_ACCESS_DENIED : HVL_FILE_CALL_PROCEED;
    });
    CBackup::LogSeparatorPending = false;
    Queue("src/a.db");
    Run();
    // The new file must not be copied over a target that could not be set aside, or the old
    // content would be lost.
    EXPECT_EQ(Read("db/a.db"), "old");
    const auto lines = Messages();
    // Header, the rename line (written before the rename), its failure with
    // the system's text, the skipped file; no transfer-result line.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], "<T> Original File \"a.db\" has been renamed to \"a (old1).db\" in folder \"" + P("db") + "\"");
    EXPECT_EQ(lines[2], "<T> Renaming the existing file a.db failed");
    EXPECT_EQ(lines[3].rfind(" Access is denied", 0), 0u) << lines[3];
    EXPECT_EQ(lines[4], "<T> File \"a.db\" was not backed up");
}
