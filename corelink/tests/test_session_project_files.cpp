/*
 * Checks how a CSession takes in, refreshes and drops the lines of zmt line files and PRO
 * drawings. The tests typically write a file to a scratch folder, hand it to AddProjectFile and
 * then compare three pieces of session state that have to agree: the lines, the selection entries
 * and the stored file times. A line is identified by its file path together with its record
 * number. AddProjectFile returns the number of lines that are new to the session, so reading a
 * known file again gives 0 even when lines were refreshed or dropped. PRO drawings are produced
 * and changed through CTMProjectFile, which must have written its file before the session reads
 * it.
 */
#include "corelink/Session.h"

#include "corelink/tests/session_line_fixtures.h"
#include "dtm/TMProjectFile.h"
#include "platform/mfc/File.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace session_lines_test;

// Both parts of the key are needed because record numbers repeat between files. The result is null
// when the session has no such line.
const CSurveyLine* Line(const CSession& s, const std::string& path, int32_t record)
{
    return s.FindLine(path.c_str(), record);
}

// Keeps the selection's own order, so a comparison also checks the sequence. The file is not part
// of the result: a list such as 11, 13, 10, 11 can hold the same record number from two files.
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
    // The session's time is compared in whole seconds, and a file rewritten at once can still fall
    // in the same second. Shifting by whole seconds makes the difference certain without waiting.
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

    // GetProjectFiles gives the number of project files, not a list.
    EXPECT_EQ(s.GetProjectFiles(), 1);
    EXPECT_TRUE(s.IsProjectFile(path.c_str()));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The stored time is the modification time in whole seconds as stat reports it, so the check
    // right after reading finds no change.
    EXPECT_EQ(s.m_projectFiles.at(path.c_str()).GetTime(), static_cast<int64_t>(st.st_mtime));
    EXPECT_FALSE(s.IsProjectFileChanged(path.c_str()));
}

// Through AddProjectFile, either flag alone is enough to select all four new lines and set their
// default flag. With neither flag the lines are added but stay unselected.
TEST(SessionProjectFiles, SelectAndMarkFlagsDecideSelection)
{
    const std::string dir = ScratchDir("flags");
    struct Case {
        BOOL select, mark;
        bool selected;
    } cases[] = {{FALSE, FALSE, false}, {TRUE, FALSE, true}, {FALSE, TRUE, true}};
    for (const Case& c : cases) {
        // The flag values make the file name, for example f10.zmt for select without mark, so each
        // case reads a file of its own.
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
    // Copied before the second reading so that the end of the test can tell whether the stored
    // time was touched.
    const CTime stored = s.m_projectFiles.at(path.c_str());

    EXPECT_EQ(s.AddProjectFile((dir + "/none.zmt").c_str(), TRUE, FALSE), 0);
    // A file left without any line keeps the session's lines of it.
    WriteLineFile(path, {});
    // Without the shift the file's time could equal the stored one, and finding the stored time
    // unchanged would prove nothing.
    ShiftModificationTime(path, 5);
    EXPECT_EQ(s.AddProjectFile(path.c_str(), TRUE, FALSE), 0);

    EXPECT_EQ(RecordsOfFile(s, path).size(), 4u);
    EXPECT_EQ(s.m_selection.GetSize(), 4);
    EXPECT_EQ(s.GetProjectFiles(), 1);
    EXPECT_EQ(s.m_projectFiles.at(path.c_str()), stored);
}

// Reading a known file again replaces the session's picture of that file only: vanished records
// go, remaining ones are refreshed, and lines of other files stay.
TEST(SessionProjectFiles, ReadingAgainDropsDeletedLineAndItsSelectionEntry)
{
    const std::string dir = ScratchDir("stale");
    const std::string path = dir + "/lines.zmt";
    const std::string other = dir + "/other.zmt";
    WriteLineFile(path, FourLines());
    // Records 10 and 11 are used here as well, so dropping record 10 of the first file by number
    // alone would also hit this file.
    WriteLineFile(other, {{10, "O1", {{0, 0}, {10, 0}}}, {11, "O2", {{0, 10}, {10, 10}}}});
    CSession s;
    ASSERT_EQ(s.AddProjectFile(path.c_str(), TRUE, FALSE), 4);
    ASSERT_EQ(s.AddProjectFile(other.c_str(), TRUE, FALSE), 2);

    // Records 10 and 12 disappear from the first file; 11 gets a new name.
    WriteLineFile(path, {{11, "L2 renamed", {{100, 0}, {100, 100}}}, {13, "P1", {{50, 50}}}});
    // The result is 0 because 11 and 13 were known already. The time is not shifted first, as
    // AddProjectFile has to read the file whether or not its time changed.
    EXPECT_EQ(s.AddProjectFile(path.c_str(), TRUE, FALSE), 0);

    EXPECT_EQ(RecordsOfFile(s, path), (std::vector<int32_t>{11, 13}));
    EXPECT_EQ(RecordsOfFile(s, other), (std::vector<int32_t>{10, 11}));
    EXPECT_EQ(Line(s, path, 11)->line_name, "L2 renamed");
    // Before, the selection was 10, 11, 12, 13 of the first file, then 10, 11 of the other. Taking
    // out the first file's 10 and 12 leaves the rest in their old order.
    EXPECT_EQ(SelectedRecords(s), (std::vector<int32_t>{11, 13, 10, 11}));
    EXPECT_TRUE(SelectionConsistent(s));
}

TEST(SessionProjectFiles, RefreshedLineKeepsSelectionAndReversal)
{
    const std::string path = ScratchDir("refresh") + "/lines.zmt";
    WriteLineFile(path, FourLines());
    CSession s;
    // Both flags are off, so record 10, selected by hand below, is the only selected line.
    ASSERT_EQ(s.AddProjectFile(path.c_str(), FALSE, FALSE), 4);
    CSurveyLine* l1 = s.FindLine(path.c_str(), 10);
    // The temporary CSelectedLines works on the session's own lines and selection, so the entry it
    // makes outlasts it.
    ASSERT_TRUE(CSelectedLines(s.m_lines, s.m_selection, s.m_autoSurvey).SelectLineByKey(10, path.c_str(), FALSE));
    l1->Reverse(false);
    ASSERT_TRUE(l1->HasLineFlags(CSurveyLine::eFlagReversed));

    // Read with the select flag: the refreshed lines keep their own flags.
    EXPECT_EQ(s.AddProjectFile(path.c_str(), TRUE, FALSE), 0);

    const CSurveyLine* again = s.FindLine(path.c_str(), 10);
    // The refresh updates the existing object, so a pointer taken before the reading still names
    // the same line.
    ASSERT_EQ(again, l1);
    EXPECT_TRUE(again->HasLineFlags(CSurveyLine::eFlagDefault));
    EXPECT_TRUE(again->HasLineFlags(CSurveyLine::eFlagReversed));
    // The file still holds the line unreversed. The refresh therefore has to turn the newly read
    // sections too, not just carry the flag over.
    EXPECT_DOUBLE_EQ(again->GetSectionStartY(CSurveyLine::eSelFirst), 100.0); // still running south
    // The select flag applies to newly added lines. Record 11 was known and unselected, and it
    // stays so.
    EXPECT_FALSE(s.FindLine(path.c_str(), 11)->HasLineFlags(CSurveyLine::eFlagDefault));
    EXPECT_EQ(SelectedRecords(s), (std::vector<int32_t>{10}));
}

TEST(SessionProjectFiles, EveryZmtExtensionInAnyCaseIsRead)
{
    const std::string dir = ScratchDir("ext");
    for (const char* name : {"a.zmt", "b.ZMT", "c.Zmt", "d.zmtline", "e.ZMTLINE"}) {
        const std::string path = dir + "/" + name;
        WriteLineFile(path, FourLines());
        // A new session for each name, so the expected count is 4 every time.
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
    // Every slash becomes a backslash. The session has to turn the path back before it can open
    // the file here.
    std::replace(windows.begin(), windows.end(), '/', '\\');
    CSession s;

    EXPECT_EQ(s.AddProjectFile(windows.c_str(), FALSE, FALSE), 4);
    // The line and the stored file time both carry the native path, so later lookups with either
    // form have one entry to meet.
    EXPECT_EQ(s.m_lines[0]->file_name, path);
    EXPECT_EQ(s.m_projectFiles.count(path.c_str()), 1u);
}

TEST(SessionProjectFiles, ProDrawingThatCannotBeOpenedLosesNothing)
{
    const std::string dir = ScratchDir("pro");
    const std::string zmt = dir + "/lines.zmt";
    const std::string pro = dir + "/drawing.pro";
    WriteLineFile(zmt, FourLines());
    // The temporary stream is destroyed at the end of the statement, which closes the file before
    // the session tries to read it.
    std::ofstream(pro) << "not a drawing the engine can read";
    CSession s;
    ASSERT_EQ(s.AddProjectFile(zmt.c_str(), TRUE, FALSE), 4);
    // A line of that drawing already in the session (from the core's stream).
    CSurveyLine proLine(pro, "PL", CSurveyLine::eLineSingle, 5, 0);
    proLine.SetToSection(0, 0, 0, 10, 0, 0, 0, 10, 0, 0, 0);
    // Selected on adding, which makes five lines and five selection entries together with the four
    // from the zmt file.
    s.AddLine(proLine, TRUE);

    std::vector<std::string> logged;
    {
        CapturedLog log;
        // Both ways in are tried: the general call that goes by the file's kind, and the one for
        // drawings. Each reports no new lines.
        EXPECT_EQ(s.AddProjectFile(pro.c_str(), TRUE, FALSE), 0);
        EXPECT_EQ(s.AddProFile(pro.c_str(), TRUE, FALSE), 0);
        // Copied out because the captured lines go away with the log object at the end of the
        // block.
        logged = log.lines;
    }

    EXPECT_EQ(s.m_lines.GetSize(), 5);
    EXPECT_NE(s.FindLine(pro.c_str(), 5), nullptr);
    EXPECT_EQ(s.m_selection.GetSize(), 5);
    EXPECT_TRUE(SelectionConsistent(s));
    // Only the zmt file counts. A drawing that could not be opened is not recorded as a project
    // file.
    EXPECT_EQ(s.GetProjectFiles(), 1);
    // This has to stop the test on failure, since front() on an empty vector is undefined.
    ASSERT_FALSE(logged.empty());
    EXPECT_NE(logged.front().find("drawing.pro"), std::string::npos);
}

// A PRO drawing made through the adapter: two SETs, a free point, a PLINE, a
// SET whose segments all have zero length, and a named SET point.
struct ProDrawingRecords {
    // Record numbers as the adapter hands them out, with which the tests find the session's lines
    // again.
    int route = 0, single = 0, point = 0, pline = 0, flat = 0;
};

// Writes the drawing and returns its record numbers. Of its contents the session is expected to
// take R1, S1 and P1; the polyline, the zero-length SET and the named point inside R1 must not
// become lines.
ProDrawingRecords WriteProDrawing(const std::string& path, const char* routeName = "R1")
{
    ProDrawingRecords r;
    CTMProjectFile pf(path.c_str(), 1, 0, 0);
    EXPECT_EQ(pf.GetStatus(), 0);
    const double rx[] = {0, 100, 100}, ry[] = {0, 0, 50}, rz[] = {-1, -2, -3};
    r.route = pf.NewSet(rx, ry, rz, 3, routeName, -1, 3);
    // The drawing counts KPs in thousands of the session's unit: 1.1 here is read back as 1100.
    const double kps[] = {1.0, 1.1, 1.15};
    // Set points are numbered from 1 and the array from 0. Point 2 thus gets KP 1.1 and the values
    // 20 and 21.
    for (int i = 1; i <= 3; ++i) {
        TMPointInfo p{};
        EXPECT_GT(pf.GetSetPoint(r.route, &p, i), 0);
        p.kp = kps[i - 1];
        p.attr1 = 10.0 * i;
        p.attr2 = 10.0 * i + 1.0;
        EXPECT_TRUE(pf.PutSetPoint(r.route, &p, i));
    }
    // A SET without a KP scale factor has its KPs counted again on writing.
    TMLineAttr kpScale{};
    kpScale.kpscalefactor = 1.0;
    EXPECT_TRUE(pf.PutLineAttributes(r.route, &kpScale));
    TMPointInfo first{};
    // The point is fetched only for its record number. Giving a name to a point that belongs to a
    // SET must not make it pass for a free point.
    pf.GetSetPoint(r.route, &first, 1);
    pf.SetRecordName(first.record, "SETPOINT");
    const double sx[] = {0, 0}, sy[] = {0, 40}, sz[] = {0, 0};
    r.single = pf.NewSet(sx, sy, sz, 2, "S1", -1, 5);
    TMRecordInfo info{};
    info.layer = -1;
    info.colour = 2;
    std::strcpy(info.name, "P1");
    TMPointInfo point{};
    point.x = 7.0;
    point.y = 8.0;
    point.z = 9.0;
    point.radius1 = 3.0;
    point.attr1 = 1.5;
    point.attr2 = 2.5;
    r.point = pf.NewPoint(&info, &point);
    // Coordinates come in x, y pairs, so the count of 2 passed below means points, not array
    // elements.
    const double pxy[] = {0, 0, 10, 10};
    r.pline = pf.NewPolyline(pxy, 2, "PL1", -1);
    // Both points are (5, 5, 0), which makes the only segment zero long.
    const double fx[] = {5, 5}, fy[] = {5, 5}, fz[] = {0, 0};
    r.flat = pf.NewSet(fx, fy, fz, 2, "FLAT", -1, 1);
    // The callers open the same path with another object, so everything has to be on disk before
    // this one goes away.
    EXPECT_TRUE(pf.WriteProject(nullptr, 0, 0));
    return r;
}

// Matches the path without regard to case and sorts the names, so the comparison does not depend
// on the order in which records were read.
std::vector<std::string> LineNamesOfFile(const CSession& s, const std::string& path)
{
    std::vector<std::string> names;
    for (INT_PTR i = 0; i < s.m_lines.GetSize(); ++i)
        if (CString(s.m_lines[i]->file_name.c_str()).CompareNoCase(path.c_str()) == 0)
            names.push_back(s.m_lines[i]->line_name);
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SessionProjectFiles, ProDrawingGivesItsSetsAndFreePoints)
{
    const std::string pro = ScratchDir("pro_read") + "/drawing.pro";
    const ProDrawingRecords r = WriteProDrawing(pro);
    CSession s;
    EXPECT_EQ(s.AddProjectFile(pro.c_str(), TRUE, FALSE), 3);
    EXPECT_EQ(LineNamesOfFile(s, pro), (std::vector<std::string>{"P1", "R1", "S1"}));

    const CSurveyLine* route = Line(s, pro, r.route);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->line_type, CSurveyLine::eLineRoute);
    EXPECT_EQ(route->colour, 3);
    // Three set points make two sections. The second runs from point 2 to point 3, hence KP 1100
    // to 1150, a start depth of -2 and an end Y of 50.
    ASSERT_EQ(route->GetSectionCount(), 2);
    const CSection& second = route->GetSections()[1];
    EXPECT_NEAR(second.GetStartKp(), 1100.0, 1e-9);
    EXPECT_NEAR(second.GetEndKp(), 1150.0, 1e-9);
    EXPECT_EQ(second.GetStart().z, -2.0);
    EXPECT_EQ(second.GetEnd().y, 50.0);
    // The two section values are those the segment records carry.
    TMSegment* raw = nullptr;
    {
        CTMProjectFile pf(pro.c_str(), 1, 0, 0);
        ASSERT_EQ(pf.GetSegments(r.route, &raw), 2);
    }
    // The caller owns the array that GetSegments allocated, and it remains usable after the
    // project object is gone. Element 1 belongs to the second section.
    std::unique_ptr<TMSegment[]> segments(raw);
    EXPECT_EQ(second.GetStart().value, segments[1].attr1);
    EXPECT_EQ(second.GetEnd().value, segments[1].attr2);

    const CSurveyLine* single = Line(s, pro, r.single);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->line_type, CSurveyLine::eLineSingle);

    const CSurveyLine* point = Line(s, pro, r.point);
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->line_type, CSurveyLine::eLinePoint);
    EXPECT_EQ(point->GetSectionStartX(CSurveyLine::eSelFirst), 7.0);
    EXPECT_EQ(point->GetSectionValue1(CSurveyLine::eSelFirst), 1.5);
    EXPECT_EQ(point->GetSectionValue2(CSurveyLine::eSelFirst), 2.5);
    EXPECT_EQ(point->GetSectionRadius(CSurveyLine::eSelFirst), 3.0);

    EXPECT_EQ(SelectedRecords(s).size(), 3u);
    EXPECT_TRUE(SelectionConsistent(s));
    EXPECT_EQ(s.GetProjectFiles(), 1);

    // Marked but not selected: no selection entry is made.
    CSession marked;
    // In contrast to AddProjectFile on a zmt file, marking alone leaves the selection empty here.
    // The session is new, so all three lines count as added.
    EXPECT_EQ(marked.AddProFile(pro.c_str(), FALSE, TRUE), 3);
    EXPECT_EQ(marked.m_selection.GetSize(), 0);
}

TEST(SessionProjectFiles, ReadingAProDrawingAgainFollowsItsRecords)
{
    const std::string pro = ScratchDir("pro_again") + "/drawing.pro";
    const ProDrawingRecords r = WriteProDrawing(pro);
    CSession s;
    ASSERT_EQ(s.AddProjectFile(pro.c_str(), TRUE, FALSE), 3);
    CSurveyLine* route = s.FindLine(pro.c_str(), r.route);
    ASSERT_NE(route, nullptr);
    route->Reverse(false);
    ASSERT_TRUE(route->HasLineFlags(CSurveyLine::eFlagReversed));

    {
        // A separate project object changes the drawing on disk. The block ends before the session
        // reads again, so the two never have the file open together.
        CTMProjectFile pf(pro.c_str(), 1, 0, 0);
        ASSERT_TRUE(pf.SetRecordName(r.route, "R1 renamed"));
        ASSERT_TRUE(pf.DeleteRecord(r.single));
        ASSERT_TRUE(pf.WriteProject(nullptr, 0, 0));
    }
    // R1 and P1 are refreshed and S1 is dropped, so nothing counts as new.
    EXPECT_EQ(s.AddProjectFile(pro.c_str(), TRUE, FALSE), 0);
    EXPECT_EQ(LineNamesOfFile(s, pro), (std::vector<std::string>{"P1", "R1 renamed"}));
    EXPECT_EQ(s.FindLine(pro.c_str(), r.single), nullptr);
    route = s.FindLine(pro.c_str(), r.route);
    ASSERT_NE(route, nullptr);
    EXPECT_TRUE(route->HasLineFlags(CSurveyLine::eFlagDefault));
    EXPECT_TRUE(route->HasLineFlags(CSurveyLine::eFlagReversed));
    EXPECT_EQ(SelectedRecords(s).size(), 2u);
    EXPECT_TRUE(SelectionConsistent(s));
}

TEST(SessionProjectFiles, LinesRoundTripThroughAProject)
{
    const std::string dir = ScratchDir("pro_round");
    CTMProjectFile pf((dir + "/scratch.pro").c_str(), 1, 0, 0);
    CSurveyLine line("/data/lines.zmt", "RT", CSurveyLine::eLineSingle, 4, 0);
    // The section is 50 long (30 by 40), in agreement with its KP range of 500 to 550.
    line.SetToSection(0, 0, -1, 30, 40, -2, 500, 550, 0, 1.25, 2.5);
    CSession s;
    const int record = s.WriteLineToProject(&line, &pf);
    ASSERT_GT(record, 0);
    CSurveyLine back;
    ASSERT_TRUE(s.ReadLineFromProject(&pf, record, &back));
    EXPECT_EQ(back.file_name, "/data/lines.zmt");
    EXPECT_EQ(back.line_name, "RT");
    // The line keeps its original file path, but its record number becomes that of the project
    // record in place of its own 4.
    EXPECT_EQ(back.record_number, record);
    ASSERT_EQ(back.GetSectionCount(), 1);
    EXPECT_EQ(back.GetSectionEndX(CSurveyLine::eSelFirst), 30.0);
    EXPECT_NEAR(back.GetSectionStartKp(CSurveyLine::eSelFirst), 500.0, 1e-9);
    EXPECT_NEAR(back.GetSectionEndKp(CSurveyLine::eSelFirst), 550.0, 1e-9);
    EXPECT_EQ(back.GetSectionValue1(CSurveyLine::eSelFirst), 1.25);
    EXPECT_EQ(back.GetSectionValue2(CSurveyLine::eSelFirst), 2.5);
    // A record number that the project does not have makes the reading fail.
    EXPECT_FALSE(s.ReadLineFromProject(&pf, 9999, &back));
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
    // Nothing was touched since reading, so there is nothing to reload and the result is FALSE.
    EXPECT_FALSE(s.ReloadChangedProjectFiles(FALSE, FALSE));

    // Record 10 stays, 11 to 13 vanish and 20 is new, so one reload has to refresh, drop and add.
    WriteLineFile(a, {{10, "L1", {{0, 0}, {0, 100}}}, {20, "new", {{0, 0}, {1, 1}}}});
    ShiftModificationTime(a, 10);
    EXPECT_TRUE(s.IsProjectFileChanged(a.c_str()));
    EXPECT_FALSE(s.IsProjectFileChanged(b.c_str()));
    // A path that was never read has no stored time and is not reported as changed.
    EXPECT_FALSE(s.IsProjectFileChanged((dir + "/unknown.zmt").c_str()));

    EXPECT_TRUE(s.ReloadChangedProjectFiles(FALSE, FALSE));
    EXPECT_EQ(RecordsOfFile(s, a), (std::vector<int32_t>{10, 20}));
    EXPECT_FALSE(s.IsProjectFileChanged(a.c_str()));
    EXPECT_FALSE(s.ReloadChangedProjectFiles(FALSE, FALSE));
    // The second argument forces a reload even though no time differs.
    EXPECT_TRUE(s.ReloadChangedProjectFiles(FALSE, TRUE));
    // Two lines of the first file and one of the second; the forced reload made no duplicates.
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
    // The last 8 characters are exactly "gone.zmt", so only the file name changes its case.
    upper.replace(upper.size() - 8, 8, "GONE.ZMT");
    s.RemoveProjectFile(upper.c_str());
    EXPECT_TRUE(RecordsOfFile(s, gone).empty());
    EXPECT_EQ(SelectedRecords(s), (std::vector<int32_t>{10, 11, 12, 13}));
    EXPECT_TRUE(SelectionConsistent(s));
    EXPECT_FALSE(s.IsProjectFile(gone.c_str()));
    // The kept file is reloaded, which gives TRUE, but a forced reload must not bring the removed
    // file back.
    EXPECT_TRUE(s.ReloadChangedProjectFiles(FALSE, TRUE));
    EXPECT_TRUE(RecordsOfFile(s, gone).empty());

    // These paths were never read, yet removing them still puts them on the list. With gone.zmt
    // and the repeated f10 that makes 13 removals, of which the newest ten remain: f10 twice, then
    // f9 down to f2.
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
    // The kept file goes to the front and pushes f2 off the end, so the count stays at ten. Called
    // without an array, GetMruList gives just the count.
    ASSERT_EQ(s.GetMruList(), 10);
    ASSERT_EQ(s.AddProjectFile(kept.c_str(), FALSE, FALSE), 4);
    s.GetMruList(&mru);
    // The array still held ten entries from before; nine now shows that its contents are replaced,
    // not added to. The entry pushed off earlier does not return.
    EXPECT_EQ(mru.GetSize(), 9);
    EXPECT_STREQ(mru[0], "/x/f10.zmt");
}

TEST(SessionProjectFiles, SingleLinesFindUpdateAndPriority)
{
    CSession s;
    CSurveyLine a("/d/a.zmt", "A", CSurveyLine::eLineSingle, 1, 0);
    a.SetToSection(0, 0, 0, 0, 10, 0, 0, 10, 0, 0, 0);
    s.AddLine(a, TRUE);

    // Paths are compared without regard to case, and in the search by names the line name is too.
    // Record 0, an empty path or an empty name finds nothing.
    EXPECT_EQ(s.FindLine("/D/A.ZMT", 1), s.m_lines[0]);
    EXPECT_EQ(s.FindLine("/d/a.zmt", 0), nullptr);
    EXPECT_EQ(s.FindLine("", 1), nullptr);
    EXPECT_EQ(s.FindLineByNames("/D/a.zmt", "a"), s.m_lines[0]);
    EXPECT_EQ(s.FindLineByNames("/d/a.zmt", ""), nullptr);

    CSurveyLine b = a;
    b.record_number = 2;
    b.line_name = "B";
    // Record 2 is not in the session yet, so there is no line to update.
    EXPECT_FALSE(s.UpdateLine(b));
    // A negative position adds the line without selecting it.
    s.AddLineWithPriority(b, -1);
    EXPECT_FALSE(s.FindLine("/d/a.zmt", 2)->HasLineFlags(CSurveyLine::eFlagDefault));
    EXPECT_EQ(SelectedRecords(s), (std::vector<int32_t>{1}));

    CSurveyLine c = a;
    c.record_number = 3;
    // Position 2 lies beyond the single entry in the selection, so the line goes to the end.
    s.AddLineWithPriority(c, 2);
    EXPECT_EQ(SelectedRecords(s), (std::vector<int32_t>{1, 3}));

    CSurveyLine d = a;
    d.record_number = 4;
    s.AddLineWithPriority(d, 0);
    EXPECT_EQ(SelectedRecords(s), (std::vector<int32_t>{4, 1, 3}));

    // Refreshing an existing line at position 0 brings it to the front.
    c.line_name = "C new";
    // Record 3 is already selected, last in 4, 1, 3. It is moved, not entered twice, and its data
    // is refreshed in the same call.
    s.AddLineWithPriority(c, 0);
    EXPECT_EQ(SelectedRecords(s), (std::vector<int32_t>{3, 4, 1}));
    EXPECT_EQ(s.FindLine("/d/a.zmt", 3)->line_name, "C new");
    EXPECT_EQ(s.m_lines.GetSize(), 4);
    EXPECT_TRUE(SelectionConsistent(s));
}

} // namespace
