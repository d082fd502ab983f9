// The mainline taken from the session's selection and the survey areas
// offered to the dialog.
#include "driver/core/DrvOutHelmLink.h"

#include "corelink/SessionBuffer.h"
#include "corelink/tests/session_line_fixtures.h"
#include "driver/core/tests/core_fixture.h"
#include "infrastructure/HLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace driver_test;

namespace
{

// Replaces building and saving the turning track with counters, so the tests can see when
// TakeSessionMainline asks for them without a track being computed or a file written. Both calls
// are expected with code 0.
class CountingDriver : public CDrvOutHelmLink
{
  public:
    using CDrvOutHelmLink::CDrvOutHelmLink;
    void BuildTurningTrack(int code) override
    {
        ++builds;
        EXPECT_EQ(code, 0);
    }
    void SaveTrackFile(int code) override
    {
        ++saves;
        EXPECT_EQ(code, 0);
    }
    int builds = 0;
    int saves = 0;
};

// A route of n sections, or a single line for n 1.
CSurveyLine Line(const char* file, const char* name, int32_t record, int sections)
{
    CSurveyLine line;
    line.Initialize(file, name, sections > 1 ? CSurveyLine::eLineRoute : CSurveyLine::eLineSingle, record, 3);
    // A line of n sections needs n + 1 points, hence the <= in the loop. Two sections give points
    // starting (0, 0), (100, 10) and (200, 0); the alternating second value keeps neighbouring
    // sections from lying in one direction.
    for (int i = 0; i <= sections; ++i)
        line.AddPoint(100.0 * i, 10.0 * (i % 2), 0.0, 0.0, 0.0);
    return line;
}

// Drives TakeSessionMainline directly on the driver's own session. Select plays the operator's
// choice, and Current and Original read what the driver then published in the shared settings.
class MainlineTest : public CoreLinkTest
{
  protected:
    void SetUp() override
    {
        CoreLinkTest::SetUp();
        m_view = std::make_unique<FakeView>();
        m_driver = std::make_unique<CountingDriver>(m_view.get());
        // Set by hand because most tests here never run OnSettings.
        // OwnLineFileKeepsTheOriginalMainline needs it to recognise the driver's own line file.
        m_driver->SetLineFilePath("/survey/Harbour.prj/LineData/autopilot.zmtline");
    }
    void TearDown() override
    {
        // The driver was given a plain pointer to the view, so it has to go first.
        m_driver.reset();
        m_view.reset();
        CoreLinkTest::TearDown();
    }

    // The session's selection becomes just this line.
    CSurveyLine* Select(const CSurveyLine& line)
    {
        CSession& session = m_driver->Session();
        session.m_selection.RemoveAll();
        // A line is known by its file name and record number. One the session already holds is
        // selected again instead of added twice, so its reversed state survives and the returned
        // pointer is the session's own line, which a test can reverse in place.
        for (INT_PTR i = 0; i < session.m_lines.GetSize(); ++i)
            if (session.m_lines[i]->record_number == line.record_number &&
                session.m_lines[i]->file_name == line.file_name) {
                session.m_lines[i]->SetLineFlags(1, true);
                sSelectedLine entry;
                entry.index = static_cast<int32_t>(i);
                std::strncpy(entry.fileName, line.file_name.c_str(), sizeof entry.fileName - 1);
                entry.recordNumber = line.record_number;
                session.m_selection.Add(entry);
                return session.m_lines[i];
            }
        // TRUE adds the line and selects it as well; the survey area test passes FALSE to add
        // lines without selecting them.
        return session.AddLine(line, TRUE);
    }
    sLineRef Current()
    {
        // The result is copied before the lock is released, so the caller holds its own copy.
        CSingleLock lock(&m_view->shared.Settings, TRUE);
        return m_view->shared.Settings.CurrentMainline;
    }
    sLineRef Original()
    {
        CSingleLock lock(&m_view->shared.Settings, TRUE);
        return m_view->shared.Settings.OriginalMainline;
    }

    std::unique_ptr<FakeView> m_view;
    std::unique_ptr<CountingDriver> m_driver;
};

} // namespace

TEST_F(MainlineTest, SelectedLineBecomesTheMainline)
{
    const CSurveyLine a = Line("/survey/lines.zmt", "Line A", 3, 2);
    Select(a);
    m_driver->TakeSessionMainline();
    EXPECT_EQ(m_driver->Mainline().line_name, "Line A");
    EXPECT_EQ(m_driver->Mainline().GetSectionCount(), 2);
    // There was no mainline before the first one, so the previous line is still empty.
    EXPECT_EQ(m_driver->PreviousLine().GetSectionCount(), 0);
    EXPECT_EQ(Current().LineName, "Line A");
    EXPECT_EQ(Current().RecId, 3);
    EXPECT_EQ(Original().FileName, "/survey/lines.zmt");

    // Another line: the mainline moves to the previous line.
    Select(Line("/survey/lines.zmt", "Line B", 4, 1));
    m_driver->TakeSessionMainline();
    EXPECT_EQ(m_driver->Mainline().line_name, "Line B");
    EXPECT_EQ(m_driver->PreviousLine().line_name, "Line A");
    EXPECT_EQ(Current().RecId, 4);
}

// A reversed mainline is still the same line: its direction is taken over, but the previous line
// stays and no track is built. A turning track belonging to the same file loses its active
// section.
TEST_F(MainlineTest, SameLineReversed)
{
    CSurveyLine* selected = Select(Line("/survey/lines.zmt", "Line A", 3, 2));
    m_driver->TakeSessionMainline();
    // Line B is put in between so that the previous line differs from the mainline. If a reversal
    // wrongly moved the mainline down, the previous line would read Line A instead of Line B.
    Select(Line("/survey/other.zmt", "Line B", 8, 1));
    m_driver->TakeSessionMainline();
    selected = Select(Line("/survey/lines.zmt", "Line A", 3, 2));
    m_driver->TakeSessionMainline();
    ASSERT_EQ(m_driver->PreviousLine().line_name, "Line B");

    // A turning track on that line (its file name in another case is another file here).
    CSurveyLine& track = m_driver->TurningTrack();
    track = Line("/survey/lines.zmt", "Turning Track to Line A", 3, 2);
    track.SetActiveSection(1);
    // In turn mode 1 a changed line does build a track, so an unchanged count below is due to the
    // reversal and not to the mode.
    m_view->shared.TurnMode = 1;
    const int builds = m_driver->builds;

    selected->Reverse(false);
    m_driver->TakeSessionMainline();
    EXPECT_TRUE(m_driver->Mainline().HasLineFlags(CSurveyLine::eFlagReversed));
    EXPECT_EQ(m_driver->PreviousLine().line_name, "Line B"); // stays
    // -1 stands for no active section.
    EXPECT_EQ(track.GetActiveSection(), -1);
    EXPECT_EQ(m_driver->builds, builds); // a reversal builds no new track

    // A track on another file keeps its section; still no new track.
    track.file_name = "/survey/LINES.zmt";
    track.SetActiveSection(1);
    // The second reversal turns the line back, which is why the flag is expected to be clear
    // afterwards.
    selected->Reverse(false);
    m_driver->TakeSessionMainline();
    EXPECT_FALSE(m_driver->Mainline().HasLineFlags(CSurveyLine::eFlagReversed));
    EXPECT_EQ(track.GetActiveSection(), 1);
    EXPECT_EQ(m_driver->builds, builds);
}

// Offered are routes of 2 to 50 sections whose name does not contain swath_track in lower case. Of
// the five lines, 51 sections is too many, the third has the excluded name and the last is a
// single line, which leaves two.
TEST_F(MainlineTest, SurveyAreaCandidates)
{
    CSession& session = m_driver->Session();
    session.AddLine(Line("/survey/a.zmt", "Area 50", 1, 50), FALSE);
    session.AddLine(Line("/survey/a.zmt", "Area 51", 2, 51), FALSE);
    session.AddLine(Line("/survey/a.zmt", "old swath_track_3", 3, 5), FALSE);
    session.AddLine(Line("/survey/a.zmt", "SWATH_TRACK 4", 4, 5), FALSE);
    session.AddLine(Line("/survey/a.zmt", "Single", 5, 1), FALSE);
    // Makes sure the line really has 51 sections; otherwise its absence from the offer would prove
    // nothing about the limit.
    ASSERT_EQ(session.m_lines[1]->GetSectionCount(), 51);

    m_driver->TakeSessionMainline();
    std::vector<sLineRef> areas;
    m_view->shared.Settings.GetSurveyAreas(areas);
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0].LineName, "Area 50");
    EXPECT_EQ(areas[1].LineName, "SWATH_TRACK 4"); // the exclusion is case-sensitive

    // An unchanged offer posts the timer only once.
    m_driver->TakeSessionMainline();
    EXPECT_EQ(m_view->CountTimers(TIMER_SURVEY_AREAS), 1);
    // A new candidate changes the offer, so the timer is posted a second time.
    session.AddLine(Line("/survey/b.zmt", "Area B", 1, 3), FALSE);
    m_driver->TakeSessionMainline();
    EXPECT_EQ(m_view->CountTimers(TIMER_SURVEY_AREAS), 2);
}

TEST_F(MainlineTest, OwnLineFileKeepsTheOriginalMainline)
{
    Select(Line("/survey/lines.zmt", "Operator line", 3, 2));
    m_driver->TakeSessionMainline();
    // The path differs from the driver's line file in case alone and must still count as that
    // file. The current mainline then follows the selection, while the original keeps the
    // operator's line, so the driver's own output never replaces it.
    Select(Line("/SURVEY/Harbour.prj/LINEDATA/Autopilot.ZMTLINE", "ACTIVE", 1, 2));
    m_driver->TakeSessionMainline();
    EXPECT_EQ(Current().LineName, "ACTIVE");
    EXPECT_EQ(Original().LineName, "Operator line");
    EXPECT_EQ(Original().RecId, 3);
}

TEST_F(MainlineTest, NoSelectedLine)
{
    Select(Line("/survey/lines.zmt", "Line A", 3, 2));
    m_driver->TakeSessionMainline();
    m_driver->Session().m_selection.RemoveAll();

    // Level and flags belong to the whole process, so the old values are kept and put back for the
    // tests that follow.
    const int level = HLog::SetLevel(2);
    const unsigned flags = HLog::SetFlags(HLog::FlagSignal);
    int logged = 0;
    auto subscription = HLog::Subscribe([&](const CHVLTime&, HLog::eSeverity, const std::string& line) {
        logged += line.find("no selected line") != std::string::npos;
    });
    m_driver->TakeSessionMainline();
    // The subscriber writes to a local counter by reference, so it is disconnected before that
    // counter goes out of scope.
    subscription.Disconnect();
    HLog::SetFlags(flags);
    HLog::SetLevel(level);

    EXPECT_EQ(logged, 1);
    // Losing the selection empties the mainline and moves the old one to the previous line, as a
    // change of line would.
    EXPECT_EQ(m_driver->Mainline().GetSectionCount(), 0);
    EXPECT_EQ(m_driver->Mainline().record_number, 0);
    EXPECT_EQ(m_driver->PreviousLine().line_name, "Line A");
    EXPECT_EQ(Current().LineName, "Line A"); // keeps its value
    EXPECT_EQ(Current().RecId, 3);
}

TEST_F(MainlineTest, AutomaticTurningTrackByTurnMode)
{
    struct row {
        LONG turnMode;
        int stopRecording;
        int type;
        int builds;
    };
    // Mode 0 builds nothing and mode 1 builds even with StopRecording and Type at 0. Mode 2 builds
    // when StopRecording is set and Type is 2 or 3: {2, 1, 3} gives one build, {2, 0, 2} and {2,
    // 1, 5} give none.
    const row rows[] = {
        {0, 1, 2, 0}, {1, 0, 0, 1}, {2, 1, 2, 1}, {2, 1, 3, 1}, {2, 1, 1, 0}, {2, 0, 2, 0}, {2, 1, 5, 0},
    };
    int record = 1;
    for (const row& r : rows) {
        m_view->shared.TurnMode = r.turnMode;
        m_driver->AutoSurvey().StopRecording = r.stopRecording;
        m_driver->AutoSurvey().Type = r.type;
        // The counters run on through all rows, so each row is judged by the difference from its
        // own start.
        const int builds = m_driver->builds;
        const int saves = m_driver->saves;
        Select(Line("/survey/lines.zmt", "Line", record++, 2)); // a changed line every time
        m_driver->TakeSessionMainline();
        EXPECT_EQ(m_driver->builds - builds, r.builds) << r.turnMode << " " << r.type;
        // Each track built is also saved, so both counters share one expected value.
        EXPECT_EQ(m_driver->saves - saves, r.builds) << r.turnMode << " " << r.type;
        // The same line again changes nothing and builds nothing.
        m_driver->TakeSessionMainline();
        EXPECT_EQ(m_driver->builds - builds, r.builds) << r.turnMode << " " << r.type;
    }
}

TEST_F(MainlineTest, SessionWhoseLineFileIsMissing)
{
    const std::string path = (m_home / "planned.zmt").string();
    WriteSettings(SettingsBlocks(settings_spec{}));
    CSessionBuffer core;
    core.Open(false);

    // The core's session names the line, but the file is not there.
    {
        CSession session;
        // The missing file yields no lines. The selection is therefore entered by hand below,
        // which gives a session that names a line it cannot supply.
        EXPECT_EQ(session.AddProjectFile(path.c_str(), TRUE, FALSE), 0);
        sSelectedLine entry;
        std::strncpy(entry.fileName, path.c_str(), sizeof entry.fileName - 1);
        entry.recordNumber = 1;
        session.m_selection.Add(entry);
        ASSERT_TRUE(core.StoreSession(session));
    }
    LogLines log;
    ASSERT_TRUE(m_driver->OnSettings());
    EXPECT_EQ(log.Containing("no selected line"), 1);
    EXPECT_EQ(m_driver->Mainline().GetSectionCount(), 0);
    // No mainline was taken earlier, so there is no older value to keep, unlike in NoSelectedLine.
    EXPECT_FALSE(Current().HasLine());
    EXPECT_EQ(m_view->CountTimers(TIMER_SURVEY_AREAS), 0);
    EXPECT_EQ(m_driver->builds, 0);

    // A later session with the file present is taken up.
    session_lines_test::WriteLineFile(path, {{1, "Planned 1", {{0.0, 0.0}, {100.0, 0.0}, {200.0, 50.0}}}});
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // a newer block time
    {
        CSession session;
        // This time the file yields a line and nothing is added to the selection by hand: the call
        // itself selects what it loads.
        ASSERT_GT(session.AddProjectFile(path.c_str(), TRUE, FALSE), 0);
        ASSERT_TRUE(core.StoreSession(session));
    }
    ASSERT_TRUE(m_driver->OnSettings());
    EXPECT_EQ(m_driver->Mainline().line_name, "Planned 1");
    EXPECT_EQ(Current().LineName, "Planned 1");
    // Three points make two sections, so the planned line is also a survey area candidate and the
    // first offer is posted.
    EXPECT_EQ(m_view->CountTimers(TIMER_SURVEY_AREAS), 1);
}
