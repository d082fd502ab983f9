// The navigation and settings logs: the file names, the line break before
// a run's first block, the settings block byte for byte, the exclusive hold
// on a file, a failing write, and the dialog's opening and closing in the
// current project's log folder.
#include "driver/net/TCPControl.h"
#include "driver/ui/HelmLinkDlg.h"
#include "driver/ui/HelmLinkLogFile.h"
#include "driver/ui/ResultsRows.h"
#include "driver/ui/tests/dialog_fixture.h"
#include "infrastructure/Environment.h"
#include "infrastructure/HLog.h"
#include "platform/win32/Time.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace
{

namespace fs = std::filesystem;

// A file that is missing or empty reads as an empty string. Binary mode keeps "\r\n" as two bytes,
// which the tests compare.
std::string ReadLogFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream replaces what the file held and closes it at the end of the statement, so
// the text is written out before a log opens the file. Empty text still creates the file.
void WriteFile(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

// The day of the week and the milliseconds stay 0; the expected names and headers show neither.
SYSTEMTIME Utc(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second)
{
    SYSTEMTIME t{};
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    t.wHour = hour;
    t.wMinute = minute;
    t.wSecond = second;
    return t;
}

class HelmLinkLogTest : public dialog_test::DialogTest
{
};

TEST(HelmLinkLogNameTest, DriverNameCharactersBecomeBlanks)
{
    const SYSTEMTIME day = Utc(2026, 3, 4, 23, 59, 59);
    // Each replaced character gives one blank and runs are not joined: the colon and the blank
    // behind it in "MB/APA: 1" become two blanks. The date is day first with leading zeros, so 4
    // March 2026 reads 04-03-2026.
    EXPECT_STREQ(MakeHelmLinkLogPath("/p/LogFiles", "helmlink", "MB/APA: 1", day, "NMEA").GetString(),
                 "/p/LogFiles/helmlink (MB APA  1) 04-03-2026.NMEA.log");
    EXPECT_STREQ(MakeHelmLinkLogPath("/p", "x", "a\\b?c*d&e>f<g|h\"i", Utc(2026, 12, 14, 0, 0, 0), "SETTINGS")
                     .GetString(),
                 "/p/x (a b c d e f g h i) 14-12-2026.SETTINGS.log");
}

TEST(HelmLinkLogBlockTest, TheBlockByteForByte)
{
    const SYSTEMTIME at = Utc(2026, 12, 14, 8, 5, 9);
    const std::vector<sSettingsLogRow> rows = {{"Format:", "Euro500"}, {"Node:", "[Steered Node]"}};
    // Extras left at their defaults add no lines, so the block is the header and one tabbed line
    // per row.
    sSettingsLogExtras plain;
    EXPECT_STREQ(FormatSettingsLogBlock(at, rows, plain).GetString(),
                 "--- Settings at 08:05:09 UTC --------------------------------------------------\r\n"
                 "\tFormat:\tEuro500\r\n"
                 "\tNode:\t[Steered Node]\r\n");

    // With no rows the header is still written and the coverage lines follow it. Flags read Yes or
    // No, except the smoothed bearing, which reads "Filtered mean". Each system shows its number
    // in brackets: EM 710 with 4 gives "Use EM 710 (4):".
    sSettingsLogExtras coverage;
    coverage.SmoothBearingOutput = true;
    coverage.CoverageStart = true;
    coverage.StoreActiveMainline = true;
    coverage.KeepHistory = 3;
    coverage.SwathTrackingAlways = false;
    coverage.SmoothTrackIterator = 2;
    coverage.SmoothHeadingIterator = 1;
    coverage.SectionReducer = 50;
    coverage.Systems = {{"EM 710", 4, true}, {"EM 302", 9, false}};
    EXPECT_STREQ(FormatSettingsLogBlock(at, {}, coverage).GetString(),
                 "--- Settings at 08:05:09 UTC --------------------------------------------------\r\n"
                 "\tNMEA Linebearing output:\tFiltered mean\r\n"
                 "\tUpdateActiveMainline:\tYes\r\n"
                 "\tKeepHistory:\t3\r\n"
                 "\tSwathTrackingAlways:\tNo\r\n"
                 "\tSmooth Track Iterator:\t2\r\n"
                 "\tSmooth Heading Iterator:\t1\r\n"
                 "\tSection Reducer:\t50\r\n"
                 "\tUse EM 710 (4):\tYes\r\n"
                 "\tUse EM 302 (9):\tNo\r\n");

    // A refused port leaves its line with the results grid's status; a port
    // that is taken none.
    const struct {
        // The port is a LONG so that values past 65535 stay as entered: in 16 unsigned bits 70000
        // would wrap to 4464 and look valid.
        LONG port;
        const char* line;
    } ports[] = {
        {-1, "\tTCP port:\t-1\tINVALID TCP PORT -1 (1-65535)\r\n"},
        {0, "\tTCP port:\t0\tINVALID TCP PORT 0 (1-65535)\r\n"},
        {70000, "\tTCP port:\t70000\tINVALID TCP PORT 70000 (1-65535)\r\n"},
        {99999, "\tTCP port:\t99999\tINVALID TCP PORT 99999 (1-65535)\r\n"},
        {1, ""},
        {65535, ""},
    };
    for (const auto& p : ports) {
        sSettingsLogExtras extras;
        extras.Port = p.port;
        // InvalidPortStatus supplies the text that ends a refused port's line. The ends of the
        // range, 1 and 65535, leave no line even though Port is set.
        extras.PortStatus = CTCPControl::InvalidPortStatus(p.port);
        const std::string header = "--- Settings at 08:05:09 UTC --------------------------------------------------\r\n";
        EXPECT_EQ(std::string(FormatSettingsLogBlock(at, rows, extras).GetString()),
                  header + "\tFormat:\tEuro500\r\n\tNode:\t[Steered Node]\r\n" + p.line)
            << p.port;
    }
}

TEST_F(HelmLinkLogTest, ALogThatHoldsTextGetsOneLineBreakFirst)
{
    const fs::path full = m_home / "full.log";
    const fs::path empty = m_home / "empty.log";
    const fs::path missing = m_home / "missing.log";
    WriteFile(full, "old");
    WriteFile(empty, "");
    // The three files differ in what they hold at first: "old" gets "\r\n" ahead of "$A\r\n",
    // while the empty and the new file begin with "$A" at once. The empty write adds nothing to
    // them.
    for (const fs::path& path : {full, empty, missing}) {
        CHelmLinkLogFile log;
        ASSERT_TRUE(log.Open(path.c_str())) << path;
        EXPECT_STREQ(log.GetPath().GetString(), path.c_str());
        log.Write("$A\r\n");
        log.Write("");
        log.Close();
        EXPECT_FALSE(log.IsOpen());
        EXPECT_TRUE(log.GetPath().IsEmpty());
    }
    EXPECT_EQ(ReadLogFile(full), "old\r\n$A\r\n");
    EXPECT_EQ(ReadLogFile(empty), "$A\r\n");
    EXPECT_EQ(ReadLogFile(missing), "$A\r\n");

    // Writing to a log that was never opened does nothing. Open creates a missing file but not a
    // missing folder.
    CHelmLinkLogFile closed;
    closed.Write("nothing");
    EXPECT_FALSE(closed.Open((m_home / "no-folder" / "x.log").c_str()));
}

TEST_F(HelmLinkLogTest, AFileHeldByAnotherWriterStaysClosed)
{
    const fs::path path = m_home / "held.log";
    CHelmLinkLogFile first;
    ASSERT_TRUE(first.Open(path.c_str()));
    // The hold works between two objects in one process too. A refused Open leaves the second
    // object usable, so it succeeds once the first has closed.
    CHelmLinkLogFile second;
    EXPECT_FALSE(second.Open(path.c_str()));
    EXPECT_FALSE(second.IsOpen());
    first.Close();
    EXPECT_TRUE(second.Open(path.c_str()));
}

TEST_F(HelmLinkLogTest, AFailingWriteClosesTheLogAndIsReportedOnce)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // Level and flags belong to the log facility as a whole, so the old values are kept and put
    // back for the tests that follow.
    const int level = HLog::SetLevel(2);
    const unsigned flags = HLog::SetFlags(HLog::FlagSignal);
    int reports = 0;
    auto subscription = HLog::Subscribe([&](const CHVLTime&, HLog::eSeverity, const std::string& line) {
        reports += line.find("/dev/full") != std::string::npos;
    });
    CHelmLinkLogFile log;
    // /dev/full opens like a file but fails writes with a full-disk error, so the failure comes
    // from Write and not from Open.
    ASSERT_TRUE(log.Open("/dev/full"));
    log.Write("$GPAPB\r\n");
    // The log is closed as soon as Write returns: the failure is noticed there and not left in a
    // buffer until Close. The second write then meets a closed log and reports nothing more.
    EXPECT_FALSE(log.IsOpen());
    log.Write("$GPAPB\r\n");
    subscription.Disconnect();
    HLog::SetFlags(flags);
    HLog::SetLevel(level);
    EXPECT_EQ(reports, 1);
}

TEST_F(HelmLinkLogTest, WithoutAProjectTheLogsStayClosed)
{
    // No window or user-interface thread is needed here, as OpenLogFiles is called directly on the
    // object.
    CHelmLinkDlg dlg;
    dlg.OpenLogFiles(true);
    EXPECT_FALSE(dlg.NavigationLog().IsOpen());
    EXPECT_FALSE(dlg.SettingsLog().IsOpen());
}

TEST_F(HelmLinkLogTest, TheDialogOpensBothLogsInTheProjectsLogFolderAndAppendsOnReopening)
{
    MakeProject(m_home / "project");
    CHelmLinkDlg dlg;
    dlg.Shared().SysDef.SetName("MB/APA: 1");
    SYSTEMTIME before{};
    GetSystemTime(&before);
    dlg.OpenLogFiles(true);
    SYSTEMTIME after{};
    GetSystemTime(&after);
    ASSERT_TRUE(dlg.NavigationLog().IsOpen());
    ASSERT_TRUE(dlg.SettingsLog().IsOpen());
    const CString folder = (m_home / "project" / "LogFiles").c_str();
    const CString module = GetModuleFileTitle(false);
    const CString nav = dlg.NavigationLog().GetPath();
    // Named with the day of opening (a run across midnight may see either).
    EXPECT_TRUE(nav == MakeHelmLinkLogPath(folder, module, "MB/APA: 1", before, "NMEA") ||
                nav == MakeHelmLinkLogPath(folder, module, "MB/APA: 1", after, "NMEA"))
        << nav.GetString();
    EXPECT_NE(nav.Find(" (MB APA  1) "), -1);
    const CString settings = dlg.SettingsLog().GetPath();
    EXPECT_NE(settings.Find(".SETTINGS.log"), -1);

    dlg.WriteSettingsLog(-1, -1);
    // Opening again keeps the open logs as they are.
    dlg.OpenLogFiles(true);
    EXPECT_STREQ(dlg.NavigationLog().GetPath().GetString(), nav.GetString());
    // Closing releases the exclusive hold, and the finished text is read back after it.
    dlg.OpenLogFiles(false);
    EXPECT_FALSE(dlg.NavigationLog().IsOpen());
    EXPECT_FALSE(dlg.SettingsLog().IsOpen());
    const std::string first = ReadLogFile(settings.GetString());
    ASSERT_EQ(first.rfind("--- Settings at ", 0), 0u) << first;

    // The second run appends to the same file: the first block stays byte for byte, and the 18
    // characters after it are the two of the line break and the 16 of "--- Settings at ".
    dlg.OpenLogFiles(true);
    dlg.WriteSettingsLog(-1, -1);
    dlg.OpenLogFiles(false);
    const std::string both = ReadLogFile(settings.GetString());
    EXPECT_EQ(both.substr(0, first.size()), first);
    EXPECT_EQ(both.substr(first.size(), 18), "\r\n--- Settings at ");
}

// The results grid must not say "Logging: Enabled" while nothing is logged
// (a project without a LogFiles folder, as the demo's). The row says
// enabled only while both logs are open; why they are not goes to the log
// facility.
TEST_F(HelmLinkLogTest, TheLoggingRowSaysEnabledOnlyWhileTheLogsAreOpen)
{
    // The case without a project has to come first, since MakeProject gives the later cases one
    // and the loop does not take it away again.
    const struct {
        const char* legend;
        const char* project; // none when null
        bool logFolder;
        const char* row;
        const char* reason; // the log facility's word, when one is due
    } cases[] = {
        {"no current project", nullptr, false, "Disabled", "no current project"},
        {"a project without its LogFiles folder", "bare", false, "Disabled", "cannot be opened"},
        {"a project with its folders", "full", true, "Enabled", nullptr},
    };
    const int level = HLog::SetLevel(2);
    const unsigned flags = HLog::SetFlags(HLog::FlagSignal);
    for (const auto& c : cases) {
        if (c.project) {
            MakeProject(m_home / c.project);
            if (!c.logFolder)
                fs::remove_all(m_home / c.project / "LogFiles");
        }
        std::string reasons;
        // Subscribed before the logs are opened, so the reason for a refusal is caught when it is
        // reported.
        auto subscription = HLog::Subscribe(
            [&](const CHVLTime&, HLog::eSeverity, const std::string& line) { reasons += line + "\n"; });
        CHelmLinkDlg dlg;
        {
            CSingleLock lock(&dlg.Shared().Advanced, TRUE);
            ASSERT_TRUE(dlg.Shared().Advanced.DebugLogging) << "logging is on by default";
        }
        // A cycle of a known node: the rows are shown.
        sNodeDef node;
        // The result below names the same number, 6, which is what makes its node a known one.
        node.nId = 6;
        node.SetName("CRP");
        dlg.Shared().Nodes.AddTail(new sNodeDef(node));
        {
            CSingleLock lock(&dlg.Shared().Results, TRUE);
            dlg.Shared().Results.Result.nId = 6;
        }
        // The logs are opened before the grid is filled, because the logging row shows the state
        // found at that time.
        dlg.OpenLogFiles(true);
        dlg.BuildResultsGrid();
        dlg.FillResults();
        EXPECT_STREQ(dlg.ResultsGrid().GetItemText(RESULT_ROW_LOGGING, 1).GetString(), c.row) << c.legend;
        // Disconnected while reasons still exists, since the callback writes to it by reference,
        // and before its text is checked.
        subscription.Disconnect();
        if (c.reason)
            EXPECT_NE(reasons.find(c.reason), std::string::npos) << c.legend << ": " << reasons;
        else
            EXPECT_EQ(reasons.find("HelmLink"), std::string::npos) << c.legend << ": " << reasons;
        dlg.OpenLogFiles(false);
    }
    HLog::SetFlags(flags);
    HLog::SetLevel(level);
}

} // namespace
