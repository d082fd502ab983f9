#include "corelink/Session.h"

#include "corelink/tests/session_line_fixtures.h"
#include "infrastructure/HLog.h"
#include "platform/mfc/File.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace session_lines_test;

const CSurveyLine* Line(const CSession& s, const std::string& path, int32_t record)
{
    return s.FindLine(path.c_str(), record);
}

std::vector<int32_t> SelectedRecords(const CSession& s)
{
    std::vector<int32_t> out;
    for (INT_PTR k = 0; k < s.m_selection.GetSize(); ++k)
        out.push_back(s.m_selection[k].recordNumber);
    return out;
}

// Moves the file's modification time by the given seconds.
void ShiftModificationTime(const std::string& path, int seconds)
{
    const auto t = std::filesystem::last_write_time(path);
    std::filesystem::last_write_time(path, t + std::chrono::seconds(seconds));
}

TEST(SessionProjectFiles, AddingZmtFileAddsItsLinesSelectedAndRecordsItsTime)
{
    const std::string path = ScratchDir("add") + "/lines.zmt";
    WriteLineFile(path, FourLines());
    CSession s;

    EXPECT_EQ(s.AddProjectFile(path.c_str(), TRUE, FALSE), 4);

    ASSERT_EQ(s.m_lines.GetSize(), 4);
    EXPECT_EQ(RecordsOfFile(s, path), (std::vector<int32_t>{10, 11, 12, 13}));
    EXPECT_EQ(Line(s, path, 12)->line_type, CSurveyLine::eLineRoute);
    EXPECT_EQ(Line(s, path, 13)->line_type, CSurveyLine::eLinePoint);
    EXPECT_EQ(SelectedRecords(s), (std::vector<int32_t>{10, 11, 12, 13}));
    EXPECT_TRUE(SelectionConsistent(s));

    EXPECT_EQ(s.GetProjectFiles(), 1);
    EXPECT_TRUE(s.IsProjectFile(path.c_str()));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(s.m_projectFiles.at(path.c_str()).GetTime(), static_cast<int64_t>(st.st_mtime));
    EXPECT_FALSE(s.IsProjectFileChanged(path.c_str()));
}

TEST(SessionProjectFiles, SelectAndMarkFlagsDecideSelection)
{
    const std::string dir = ScratchDir("flags");
    struct Case {
        BOOL select, mark;
        bool selected;
    } cases[] = {{FALSE, FALSE, false}, {TRUE, FALSE, true}, {FALSE, TRUE, true}};
    for (const Case& c : cases) {
        const std::string path = dir + "/f" + std::to_string(c.select) + std::to_string(c.mark) + ".zmt";
        WriteLineFile(path, FourLines());
        CSession s;
        ASSERT_EQ(s.AddProjectFile(path.c_str(), c.select, c.mark), 4);
        EXPECT_EQ(s.m_selection.GetSize(), c.selected ? 4 : 0);
        EXPECT_EQ(Line(s, path, 10)->HasLineFlags(CSurveyLine::eFlagDefault), c.selected);
    }
}

TEST(SessionProjectFiles, MissingOrEmptyFileChangesNothing)
{
    const std::string dir = ScratchDir("missing");
    const std::string path = dir + "/lines.zmt";
    WriteLineFile(path, FourLines());
    CSession s;
    ASSERT_EQ(s.AddProjectFile(path.c_str(), TRUE, FALSE), 4);
    const CTime stored = s.m_projectFiles.at(path.c_str());

    EXPECT_EQ(s.AddProjectFile((dir + "/none.zmt").c_str(), TRUE, FALSE), 0);
    // A file left without any line keeps the session's lines of it.
    WriteLineFile(path, {});
    ShiftModificationTime(path, 5);
    EXPECT_EQ(s.AddProjectFile(path.c_str(), TRUE, FALSE), 0);

    EXPECT_EQ(RecordsOfFile(s, path).size(), 4u);
    EXPECT_EQ(s.m_selection.GetSize(), 4);
    EXPECT_EQ(s.GetProjectFiles(), 1);
    EXPECT_EQ(s.m_projectFiles.at(path.c_str()), stored);
}

TEST(SessionProjectFiles, ReadingAgainDropsDeletedLineAndItsSelectionEntry)
{
    const std::string dir = ScratchDir("stale");
    const std::string path = dir + "/lines.zmt";
    const std::string other = dir + "/other.zmt";
    WriteLineFile(path, FourLines());
    WriteLineFile(other, {{10, "O1", {{0, 0}, {10, 0}}}, {11, "O2", {{0, 10}, {10, 10}}}});
    CSession s;
    ASSERT_EQ(s.AddProjectFile(path.c_str(), TRUE, FALSE), 4);
    ASSERT_EQ(s.AddProjectFile(other.c_str(), TRUE, FALSE), 2);

    // Records 10 and 12 disappear from the first file; 11 gets a new name.
    WriteLineFile(path, {{11, "L2 renamed", {{100, 0}, {100, 100}}}, {13, "P1", {{50, 50}}}});
    EXPECT_EQ(s.AddProjectFile(path.c_str(), TRUE, FALSE), 0);

    EXPECT_EQ(RecordsOfFile(s, path), (std::vector<int32_t>{11, 13}));
    EXPECT_EQ(RecordsOfFile(s, other), (std::vector<int32_t>{10, 11}));
    EXPECT_EQ(Line(s, path, 11)->line_name, "L2 renamed");
    EXPECT_EQ(SelectedRecords(s), (std::vector<int32_t>{11, 13, 10, 11}));
    EXPECT_TRUE(SelectionConsistent(s));
}

TEST(SessionProjectFiles, RefreshedLineKeepsSelectionAndReversal)
{
    const std::string path = ScratchDir("refresh") + "/lines.zmt";
    WriteLineFile(path, FourLines());
    CSession s;
    ASSERT_EQ(s.AddProjectFile(path.c_str(), FALSE, FALSE), 4);
    CSurveyLine* l1 = s.FindLine(path.c_str(), 10);
    ASSERT_TRUE(CSelectedLines(s.m_lines, s.m_selection, s.m_autoSurvey).SelectLineByKey(10, path.c_str(), FALSE));
    l1->Reverse(false);
    ASSERT_TRUE(l1->HasLineFlags(CSurveyLine::eFlagReversed));

    // Read with the select flag: the refreshed lines keep their own flags.
    EXPECT_EQ(s.AddProjectFile(path.c_str(), TRUE, FALSE), 0);

    const CSurveyLine* again = s.FindLine(path.c_str(), 10);
    ASSERT_EQ(again, l1);
    EXPECT_TRUE(again->HasLineFlags(CSurveyLine::eFlagDefault));
    EXPECT_TRUE(again->HasLineFlags(CSurveyLine::eFlagReversed));
    EXPECT_DOUBLE_EQ(again->GetSectionStartY(CSurveyLine::eSelFirst), 100.0); // still running south
    EXPECT_FALSE(s.FindLine(path.c_str(), 11)->HasLineFlags(CSurveyLine::eFlagDefault));
    EXPECT_EQ(SelectedRecords(s), (std::vector<int32_t>{10}));
}

TEST(SessionProjectFiles, EveryZmtExtensionInAnyCaseIsRead)
{
    const std::string dir = ScratchDir("ext");
    for (const char* name : {"a.zmt", "b.ZMT", "c.Zmt", "d.zmtline", "e.ZMTLINE"}) {
        const std::string path = dir + "/" + name;
        WriteLineFile(path, FourLines());
        CSession s;
        EXPECT_EQ(s.AddProjectFile(path.c_str(), FALSE, FALSE), 4) << name;
        EXPECT_TRUE(s.IsProjectFile(path.c_str())) << name;
    }
}

TEST(SessionProjectFiles, WindowsFormPathIsReadUnderItsNativeForm)
{
    const std::string path = ScratchDir("winpath") + "/lines.zmt";
    WriteLineFile(path, FourLines());
    std::string windows = path;
    std::replace(windows.begin(), windows.end(), '/', '\\');
    CSession s;

    EXPECT_EQ(s.AddProjectFile(windows.c_str(), FALSE, FALSE), 4);
    EXPECT_EQ(s.m_lines[0]->file_name, path);
    EXPECT_EQ(s.m_projectFiles.count(path.c_str()), 1u);
}

TEST(SessionProjectFiles, ProDrawingIsRefusedAndLosesNothing)
{
    const std::string dir = ScratchDir("pro");
    const std::string zmt = dir + "/lines.zmt";
    const std::string pro = dir + "/drawing.pro";
    WriteLineFile(zmt, FourLines());
    std::ofstream(pro) << "not a drawing this build can read";
    CSession s;
    ASSERT_EQ(s.AddProjectFile(zmt.c_str(), TRUE, FALSE), 4);
    // A line of that drawing already in the session (from the core's stream).
    CSurveyLine proLine(pro, "PL", CSurveyLine::eLineSingle, 5, 0);
    proLine.SetToSection(0, 0, 0, 10, 0, 0, 0, 10, 0, 0, 0);
    s.AddLine(proLine, TRUE);

    std::vector<std::string> logged;
    const int level = HLog::SetLevel(1);
    const unsigned flags = HLog::SetFlags(HLog::FlagSignal);
    auto subscription = HLog::Subscribe(
        [&](const CHVLTime&, HLog::eSeverity, const std::string& line) { logged.push_back(line); });

    EXPECT_EQ(s.AddProjectFile(pro.c_str(), TRUE, FALSE), 0);
    EXPECT_EQ(s.AddProFile(pro.c_str(), TRUE, FALSE), 0);

    subscription.Disconnect();
    HLog::SetFlags(flags);
    HLog::SetLevel(level);

    EXPECT_EQ(s.m_lines.GetSize(), 5);
    EXPECT_NE(s.FindLine(pro.c_str(), 5), nullptr);
    EXPECT_EQ(s.m_selection.GetSize(), 5);
    EXPECT_TRUE(SelectionConsistent(s));
    EXPECT_EQ(s.GetProjectFiles(), 1);
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(logged.front().find("drawing.pro"), std::string::npos);
}

TEST(SessionProjectFiles, ChangedModificationTimeIsFoundAndReloaded)
{
    const std::string dir = ScratchDir("mtime");
    const std::string a = dir + "/a.zmt";
    const std::string b = dir + "/b.zmt";
    WriteLineFile(a, FourLines());
    WriteLineFile(b, {{1, "B1", {{0, 0}, {5, 5}}}});
    CSession s;
    ASSERT_EQ(s.AddProjectFile(a.c_str(), FALSE, FALSE), 4);
    ASSERT_EQ(s.AddProjectFile(b.c_str(), FALSE, FALSE), 1);
    EXPECT_FALSE(s.ReloadChangedProjectFiles(FALSE, FALSE));

    WriteLineFile(a, {{10, "L1", {{0, 0}, {0, 100}}}, {20, "new", {{0, 0}, {1, 1}}}});
    ShiftModificationTime(a, 10);
    EXPECT_TRUE(s.IsProjectFileChanged(a.c_str()));
    EXPECT_FALSE(s.IsProjectFileChanged(b.c_str()));
    EXPECT_FALSE(s.IsProjectFileChanged((dir + "/unknown.zmt").c_str()));

    EXPECT_TRUE(s.ReloadChangedProjectFiles(FALSE, FALSE));
    EXPECT_EQ(RecordsOfFile(s, a), (std::vector<int32_t>{10, 20}));
    EXPECT_FALSE(s.IsProjectFileChanged(a.c_str()));
    EXPECT_FALSE(s.ReloadChangedProjectFiles(FALSE, FALSE));
    EXPECT_TRUE(s.ReloadChangedProjectFiles(FALSE, TRUE));
    EXPECT_EQ(s.m_lines.GetSize(), 3);
}

TEST(SessionProjectFiles, RemovingFilesFillsMruNewestFirstAtMostTen)
{
    const std::string dir = ScratchDir("mru");
    const std::string kept = dir + "/kept.zmt";
    const std::string gone = dir + "/gone.zmt";
    WriteLineFile(kept, FourLines());
    WriteLineFile(gone, {{10, "G1", {{0, 0}, {0, 10}}}, {11, "G2", {{1, 0}, {1, 10}}}});
    CSession s;
    ASSERT_EQ(s.AddProjectFile(kept.c_str(), TRUE, FALSE), 4);
    ASSERT_EQ(s.AddProjectFile(gone.c_str(), TRUE, FALSE), 2);

    // Another spelling of the path names the same file.
    std::string upper = gone;
    upper.replace(upper.size() - 8, 8, "GONE.ZMT");
    s.RemoveProjectFile(upper.c_str());
    EXPECT_TRUE(RecordsOfFile(s, gone).empty());
    EXPECT_EQ(SelectedRecords(s), (std::vector<int32_t>{10, 11, 12, 13}));
    EXPECT_TRUE(SelectionConsistent(s));
    EXPECT_FALSE(s.IsProjectFile(gone.c_str()));
    EXPECT_TRUE(s.ReloadChangedProjectFiles(FALSE, TRUE));
    EXPECT_TRUE(RecordsOfFile(s, gone).empty());

    for (int i = 0; i < 11; ++i)
        s.RemoveProjectFile(("/x/f" + std::to_string(i) + ".zmt").c_str());
    s.RemoveProjectFile("/x/f10.zmt");
    CStringArray mru;
    ASSERT_EQ(s.GetMruList(&mru), 10);
    EXPECT_STREQ(mru[0], "/x/f10.zmt");
    EXPECT_STREQ(mru[1], "/x/f10.zmt"); // the same path twice is listed twice
    EXPECT_STREQ(mru[2], "/x/f9.zmt");
    EXPECT_STREQ(mru[9], "/x/f2.zmt");

    // Reading a removed file again takes it off the list.
    s.RemoveProjectFile(kept.c_str());
    ASSERT_EQ(s.GetMruList(), 10);
    ASSERT_EQ(s.AddProjectFile(kept.c_str(), FALSE, FALSE), 4);
    s.GetMruList(&mru);
    EXPECT_EQ(mru.GetSize(), 9);
    EXPECT_STREQ(mru[0], "/x/f10.zmt");
}

TEST(SessionProjectFiles, SingleLinesFindUpdateAndPriority)
{
    CSession s;
    CSurveyLine a("/d/a.zmt", "A", CSurveyLine::eLineSingle, 1, 0);
    a.SetToSection(0, 0, 0, 0, 10, 0, 0, 10, 0, 0, 0);
    s.AddLine(a, TRUE);

    EXPECT_EQ(s.FindLine("/D/A.ZMT", 1), s.m_lines[0]);
    EXPECT_EQ(s.FindLine("/d/a.zmt", 0), nullptr);
    EXPECT_EQ(s.FindLine("", 1), nullptr);
    EXPECT_EQ(s.FindLineByNames("/D/a.zmt", "a"), s.m_lines[0]);
    EXPECT_EQ(s.FindLineByNames("/d/a.zmt", ""), nullptr);

    CSurveyLine b = a;
    b.record_number = 2;
    b.line_name = "B";
    EXPECT_FALSE(s.UpdateLine(b));
    s.AddLineWithPriority(b, -1);
    EXPECT_FALSE(s.FindLine("/d/a.zmt", 2)->HasLineFlags(CSurveyLine::eFlagDefault));
    EXPECT_EQ(SelectedRecords(s), (std::vector<int32_t>{1}));

    CSurveyLine c = a;
    c.record_number = 3;
    s.AddLineWithPriority(c, 2);
    EXPECT_EQ(SelectedRecords(s), (std::vector<int32_t>{1, 3}));

    CSurveyLine d = a;
    d.record_number = 4;
    s.AddLineWithPriority(d, 0);
    EXPECT_EQ(SelectedRecords(s), (std::vector<int32_t>{4, 1, 3}));

    // Refreshing an existing line at position 0 brings it to the front.
    c.line_name = "C new";
    s.AddLineWithPriority(c, 0);
    EXPECT_EQ(SelectedRecords(s), (std::vector<int32_t>{3, 4, 1}));
    EXPECT_EQ(s.FindLine("/d/a.zmt", 3)->line_name, "C new");
    EXPECT_EQ(s.m_lines.GetSize(), 4);
    EXPECT_TRUE(SelectionConsistent(s));
}

} // namespace
