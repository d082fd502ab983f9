// The update step: the operator's actions with their preconditions, the
// commands back to the core, the line command's payload, the result intake
// and the swath-collecting state machine.
#include "driver/core/DrvOutHelmLink.h"

#include "driver/core/tests/step_fixture.h"
#include "driver/core/tests/swath_samples.h"

#include <gtest/gtest.h>

#include <string>

using namespace driver_test;

namespace
{

using Calls = std::vector<std::pair<char, int>>;

// Drives the driver the way the core and the dialog do: a result is published, an action code is
// put into the shared settings, and ReadResult runs one cycle. The tests then look at the recorded
// calls, the driver's state and the commands that a second reader picks up. The fixture keeps one
// driver and one view per test, so rows of a table share state and have to restore what they
// change.
class UpdateStepTest : public StepTest
{
  protected:
    // The base fixture comes first because Start and the view belong to it. NodeId is then set to
    // -1, so the dialog names no node; the row for action 8 sets it to a real node and puts -1
    // back.
    void SetUp() override
    {
        StepTest::SetUp();
        Start();
        view.shared.NodeId = -1;
        // One reader for the test: it takes only commands newer than its last.
        ASSERT_TRUE(m_reader.OpenReader());
    }
    // Undoes SetUp in reverse: the reader is closed before the base fixture is taken down.
    void TearDown() override
    {
        m_reader.Close();
        StepTest::TearDown();
    }
    // A new position of the node, taken as the current result.
    void NewPosition(DWORD status = 0)
    {
        // Each call moves the easting by 1.0, so a result left over from an earlier cycle cannot
        // pass for the new one. Steps of 1.0 are exact in a double, which is why the abort checks
        // can compare m_easting with plain equality.
        m_easting += 1.0;
        Publish(Located(kSettingsNode, m_easting, 100.0, 90.0f, -1.0f, status));
        driver->ReadResult();
    }
    // One cycle carrying the action code.
    void Act(LONG code)
    {
        // Nothing is published here, so the cycle works on the result taken before. An action
        // therefore has to be handled even when no new result has arrived.
        view.shared.Settings.SetAction(code);
        // -1 is neither enabled (1) nor disabled (0). A button that the cycle does not write keeps
        // -1 and makes ButtonsEnabled fail, so a 1 seen afterwards was written by this cycle.
        for (int& b : view.buttons)
            b = -1;
        // Cleared just before the cycle, so that calls holds only what this action caused and not
        // what an earlier NewPosition did.
        driver->calls.clear();
        driver->ReadResult();
    }
    bool ButtonsEnabled() const
    {
        for (int b : view.buttons)
            if (b != 1)
                return false;
        return true;
    }
    // Three points with a right-angle bend give two sections. The tests rely on that: a count of 2
    // means the track was left alone, 0 means it was removed, and section 1 is a valid active
    // section.
    CSurveyLine TrackLine()
    {
        CSurveyLine line;
        line.Initialize("/survey/lines.zmt", "Turning Track to Main", CSurveyLine::eLineRoute, 4, 3);
        line.AddPoint(0.0, 0.0, 0.0, 0.0, 0.0);
        line.AddPoint(100.0, 0.0, 0.0, 0.0, 0.0);
        line.AddPoint(100.0, 100.0, 0.0, 0.0, 0.0);
        return line;
    }
    // Takes the commands sent since the previous call. Tests with several rows call it once per
    // row, otherwise the commands of one row would be counted in the next.
    std::vector<CRemoteCmd::sCmdData> CommandsSent() { return TakeCommands(m_reader, *driver); }

    double m_easting = 0.0;
    CRemoteCmd m_reader;
};

} // namespace

TEST_F(UpdateStepTest, ActionsWithTheirPreconditions)
{
    // One action per row. prepare and check may be null, and an empty calls list means that the
    // action must cause no recorded call, not that the calls go unchecked.
    struct row {
        const char* legend;
        LONG code;
        DWORD status; // of the current result
        std::function<void()> prepare;
        Calls calls;
        std::function<void()> check;
    };
    // The lambdas capture this reference and the fixture, so they see the values at the time a row
    // runs. m_easting in a check is the position just published for that row.
    CHelmLinkShared& shared = view.shared;
    const std::vector<row> rows = {
        {"1: format, node selection, state history", 1, 0,
         [&] { shared.Settings.SetFormat(5); },
         {{'S', 1}},
         [&] {
             EXPECT_EQ(driver->GetOutputFormat(), 5);
             EXPECT_TRUE(driver->StateHistory().empty());
             EXPECT_TRUE(driver->History().IsSelected(kSettingsNode));
         }},
        {"2: remove the track and the applied coverage", 2, 0,
         [&] {
             driver->TurningTrack() = TrackLine();
             driver->AppliedCoverage().Collecting = true;
         },
         {{'S', 2}},
         [&] {
             EXPECT_EQ(driver->TurningTrack().GetSectionCount(), 0);
             EXPECT_FALSE(driver->AppliedCoverage().Collecting);
         }},
        {"2 with nothing asked: track and applied coverage stay", 2, 0,
         [&] {
             driver->TurningTrack() = TrackLine();
             driver->AppliedCoverage().Collecting = true;
             shared.Action.RemoveTurningTrack = 0;
             shared.Action.ClearSwathCoverage = 0;
         },
         {{'S', 2}},
         [&] {
             EXPECT_EQ(driver->TurningTrack().GetSectionCount(), 2);
             EXPECT_TRUE(driver->AppliedCoverage().Collecting);
             // Both request flags go back to 1 and the applied coverage is cleared, because later
             // rows count on the flags being set.
             shared.Action.RemoveTurningTrack = 1;
             shared.Action.ClearSwathCoverage = 1;
             driver->AppliedCoverage().Clear();
         }},
        {"2 clearing the track only", 2, 0,
         [&] {
             driver->TurningTrack() = TrackLine();
             driver->AppliedCoverage().Collecting = true;
             shared.Action.ClearSwathCoverage = 0;
         },
         {{'S', 2}},
         [&] {
             EXPECT_EQ(driver->TurningTrack().GetSectionCount(), 0);
             EXPECT_TRUE(driver->AppliedCoverage().Collecting);
             shared.Action.ClearSwathCoverage = 1;
             driver->AppliedCoverage().Clear();
         }},
        {"3: a turning track from a valid result", 3, 0, nullptr, {{'B', 3}, {'S', 3}}, nullptr},
        {"3 with status word 2: nothing", 3, 2, nullptr, {}, nullptr},
        {"4: abort location and the live coverage paused", 4, 0,
         [&] {
             driver->TurningTrack() = TrackLine();
             driver->LiveCoverage().Collecting = true;
             driver->Mainline() = TrackLine();
         },
         {{'S', 4}},
         [&] {
             EXPECT_EQ(driver->TurningTrack().GetSectionCount(), 0);
             // Aborting pauses the live coverage and does not end it; action 5 can then resume it.
             EXPECT_TRUE(driver->LiveCoverage().IsPaused());
             EXPECT_EQ(shared.Action.AbortEasting, m_easting);
             EXPECT_EQ(shared.Action.AbortNorthing, 100.0);
             EXPECT_EQ(driver->AbortRecord().GetField<double>(NodeResultField::Easting), m_easting);
             EXPECT_NEAR(driver->GetAbortLineBearing(), driver->Mainline().GetOverallBearing(), 1e-5);
         }},
        {"4 without RememberLocation: paused and cleared, no abort record", 4, 0,
         [&] {
             // The previous row stored a valid abort record and left the coverage paused. Without
             // this reset and Paused = false below, the checks could pass on those leftovers.
             driver->AbortRecord().Reset();
             driver->TurningTrack() = TrackLine();
             driver->LiveCoverage().Collecting = true;
             driver->LiveCoverage().Paused = false;
             driver->Mainline() = TrackLine();
             shared.Action.RememberLocation = 0;
         },
         {},
         [&] {
             EXPECT_EQ(driver->TurningTrack().GetSectionCount(), 0);
             EXPECT_TRUE(driver->LiveCoverage().IsPaused());
             // The abort position is written to the shared block even without RememberLocation.
             // Only the driver's own abort record and the recorded call depend on that flag.
             EXPECT_EQ(shared.Action.AbortEasting, m_easting);
             EXPECT_FALSE(CDrvOutHelmLink::IsResultValid(driver->AbortRecord().nStatus));
             shared.Action.RememberLocation = 1;
         }},
        {"4 with an invalid result: nothing", 4, 2, [&] { driver->TurningTrack() = TrackLine(); }, {},
         [&] { EXPECT_EQ(driver->TurningTrack().GetSectionCount(), 2); }},
        {"5: resume collecting while recording", 5, 0,
         [&] {
             // Action 5 needs a valid abort record. The current result has status 0 in this row,
             // so a copy of it serves as one.
             driver->AbortRecord() = driver->CurrentResult();
             driver->LiveCoverage().Collecting = driver->LiveCoverage().Paused = true;
             driver->SetCoreState(1, 0);
         },
         {{'B', 5}, {'S', 5}},
         [&] {
             EXPECT_TRUE(driver->LiveCoverage().Collecting);
             EXPECT_FALSE(driver->LiveCoverage().Paused);
             // Back to not recording, so that the cycles of the following rows do not run with the
             // core still recording.
             driver->SetCoreState(0, 0);
         }},
        {"5 while not recording: the track, collecting stays paused", 5, 0,
         [&] {
             driver->AbortRecord() = driver->CurrentResult();
             driver->LiveCoverage().Collecting = driver->LiveCoverage().Paused = true;
             driver->SetCoreState(0, 0);
         },
         {{'B', 5}, {'S', 5}},
         [&] {
             // The track is still made, but without recording the coverage stays collecting and
             // paused. Compare the row before, where the same action with recording on lifts the
             // pause.
             EXPECT_TRUE(driver->LiveCoverage().Collecting);
             EXPECT_TRUE(driver->LiveCoverage().Paused);
         }},
        {"5 without CreateTurningTrack: collecting resumes, no track", 5, 0,
         [&] {
             driver->AbortRecord() = driver->CurrentResult();
             driver->LiveCoverage().Collecting = driver->LiveCoverage().Paused = true;
             driver->SetCoreState(1, 0);
             shared.Action.CreateTurningTrack = 0;
         },
         {},
         [&] {
             EXPECT_FALSE(driver->LiveCoverage().Paused);
             driver->SetCoreState(0, 0);
             shared.Action.CreateTurningTrack = 1;
         }},
        {"5 without a valid abort record: nothing", 5, 0, [&] { driver->AbortRecord().Reset(); }, {}, nullptr},
        {"6: reverse the track", 6, 0, [&] { driver->TurningTrack() = TrackLine(); }, {{'S', 6}},
         [&] { EXPECT_TRUE(driver->TurningTrack().HasLineFlags(CSurveyLine::eFlagReversed)); }},
        {"6 without a track: nothing", 6, 0, [&] { driver->TurningTrack().Clear(); }, {}, nullptr},
        {"7: search all sections again", 7, 0,
         [&] {
             driver->TurningTrack() = TrackLine();
             // Section 1 is made active first, so the -1 in the check proves a reset. With -1 no
             // section is preferred and the search covers the whole track again.
             driver->TurningTrack().SetActiveSection(1);
         },
         {}, [&] { EXPECT_EQ(driver->TurningTrack().GetActiveSection(), -1); }},
        {"8: the node of the selection", 8, 0,
         [&] {
             driver->History().ClearSelection();
             shared.NodeId = kSettingsNode + 1;
         },
         {},
         [&] {
             EXPECT_TRUE(driver->History().IsSelected(kSettingsNode + 1));
             shared.NodeId = -1;
         }},
        {"9: the format only", 9, 0, [&] { shared.Settings.SetFormat(7); }, {},
         [&] { EXPECT_EQ(driver->GetOutputFormat(), 7); }},
        {"10: settings into the applied coverage and a new track", 10, 0,
         [&] {
             // Earlier rows leave Collecting on. While it is on, action 10 takes over the settings
             // without making a track, which is what the next row checks, so it must be off here.
             driver->LiveCoverage().Collecting = false;
             sCoverageSettings settings;
             settings.SectionReducer = 17;
             shared.Coverage.Set(settings);
         },
         {{'B', 10}, {'S', 10}},
         [&] { EXPECT_EQ(driver->AppliedCoverage().Settings.SectionReducer, 17); }},
        {"10 while collecting: the settings only", 10, 0, [&] { driver->LiveCoverage().Collecting = true; }, {},
         [&] { driver->LiveCoverage().Collecting = false; }},
        {"an unknown code is cleared too", 11, 0, nullptr, {}, nullptr},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.legend);
        NewPosition(r.status);
        // Written directly as well, so the row's status holds at the action whatever the intake
        // did with the published one. prepare follows only now, because NewPosition runs a full
        // cycle that could alter prepared state.
        driver->CurrentResult().nStatus = r.status;
        if (r.prepare)
            r.prepare();
        Act(r.code);
        EXPECT_EQ(driver->calls, r.calls);
        if (r.check)
            r.check();
        // Holds for each row, including those whose precondition fails and the unknown code 11. A
        // code left standing would run again in the next cycle.
        EXPECT_EQ(shared.Settings.ActionCode, 0);
        EXPECT_TRUE(ButtonsEnabled());
    }
}

TEST_F(UpdateStepTest, OnlyTheLastCodeRunsAndACodeWrittenMeanwhileWaits)
{
    NewPosition();
    view.shared.Settings.SetAction(9);
    view.shared.Settings.SetFormat(4);
    // The slot holds one code, so 3 overwrites 9 before any cycle has read it. The format 4
    // written above stays unread, and GetOutputFormat still gives 0.
    Act(3); // replaces the untaken 9
    EXPECT_EQ(driver->calls, (Calls{{'B', 3}, {'S', 3}}));
    EXPECT_EQ(driver->GetOutputFormat(), 0);

    // The dialog writes a code while the turning track is being built.
    driver->onBuild = [&] { view.shared.Settings.SetAction(9); };
    // The 9 arrives in the middle of the cycle that handles 3. If that cycle reset the code to 0
    // after building, the 9 would be lost; it must still be there when the cycle ends.
    Act(3);
    driver->onBuild = nullptr;
    EXPECT_EQ(view.shared.Settings.ActionCode, 9);
    // A second cycle without a new result takes the waiting 9, and only now does the format become
    // 4.
    driver->ReadResult();
    EXPECT_EQ(view.shared.Settings.ActionCode, 0);
    EXPECT_EQ(driver->GetOutputFormat(), 4);
}

// Choice 0 asks for a stop (code 5), choice 1 for a pause (code 4). A stop goes out while
// recording or paused, a pause only while recording, and neither when the core is already stopped
// or no change is asked.
TEST_F(UpdateStepTest, AbortSendsTheControllerCommand)
{
    struct row {
        const char* legend;
        LONG recording, paused, choice, change;
        std::vector<std::pair<DWORD, DWORD>> commands; // code, value
    } rows[] = {
        {"recording, stop", 1, 0, 0, 1, {{5, 0}}},
        {"recording, pause", 1, 0, 1, 1, {{4, 0}}},
        {"paused, stop", 0, 1, 0, 1, {{5, 0}}},
        {"paused, pause: nothing", 0, 1, 1, 1, {}},
        {"stopped: nothing", 0, 0, 0, 1, {}},
        {"no status change asked", 1, 0, 0, 0, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.legend);
        NewPosition();
        driver->SetCoreState(r.recording, r.paused);
        view.shared.Action.ControllerStatusChoice = r.choice;
        view.shared.Action.ChangeControllerStatus = r.change;
        Act(4);
        std::vector<std::pair<DWORD, DWORD>> sent;
        for (const auto& c : CommandsSent())
            sent.emplace_back(c.nCode, c.nValue);
        // Comparing whole lists also catches a command sent twice, or one sent in a row that
        // expects none.
        EXPECT_EQ(sent, r.commands);
        // The abort itself takes place in each row, even where no command goes to the controller.
        EXPECT_EQ(view.shared.Action.AbortEasting, m_easting);
    }
}

// The boundary is 260 characters: "/" plus 258 letters is 259 and is sent whole, "/" plus 259
// letters is 260 and is refused rather than shortened. A line is also refused while recording or
// paused, with an empty path or with record id 0.
TEST_F(UpdateStepTest, LineCommandPayload)
{
    const std::string path = "/survey/Harbour.prj/LineData/lines.zmtline";
    struct row {
        const char* legend;
        std::string path;
        LONG recordId;
        LONG recording, paused;
        bool sent;
    } rows[] = {
        {"a line", path, 7, 0, 0, true},
        {"259 characters", "/" + std::string(258, 'p'), 3, 0, 0, true},
        {"260 characters would be cut", "/" + std::string(259, 'p'), 3, 0, 0, false},
        {"while recording", path, 7, 1, 0, false},
        {"while paused", path, 7, 0, 1, false},
        {"empty path", "", 7, 0, 0, false},
        {"record id 0", path, 0, 0, 0, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.legend);
        driver->SetCoreState(r.recording, r.paused);
        // Created anew for each row, so that the count below covers this row's log lines only.
        LogLines log;
        // Through action 2 with RestoreMainline.
        {
            // CSingleLock with TRUE locks at once, and the inner block releases it before Act runs
            // the cycle. Path and record id are thus written together under one lock.
            CSingleLock lock(&view.shared.Settings, TRUE);
            view.shared.Settings.OriginalMainline.FileName = r.path.c_str();
            view.shared.Settings.OriginalMainline.RecId = r.recordId;
        }
        view.shared.Action.RestoreMainline = 1;
        Act(2);
        const auto commands = CommandsSent();
        // An assertion, not an expectation: commands[0] is read below and must exist.
        ASSERT_EQ(commands.size(), r.sent ? 1u : 0u);
        // Only the overlong path is reported with this text. The other refusals must not log it,
        // so the expected count is 0 for them.
        EXPECT_EQ(log.Containing("is not made the active line"), r.path.size() >= 260 ? 1 : 0);
        if (!r.sent)
            continue;
        EXPECT_EQ(commands[0].nCode, 1u);
        // Starts as 464 zero bytes, with the path from byte 0 and the four-byte record id at byte
        // 456. Comparing the full block also requires zeros behind the path and after the id, so
        // leftover bytes would fail the test.
        std::vector<BYTE> expected(464, 0);
        std::memcpy(expected.data(), r.path.data(), r.path.size());
        const DWORD id = static_cast<DWORD>(r.recordId);
        std::memcpy(expected.data() + 456, &id, sizeof id);
        EXPECT_EQ(std::vector<BYTE>(commands[0].payload, commands[0].payload + 464), expected);
    }
}

TEST_F(UpdateStepTest, IntakeNeedsTheActiveLineRecord)
{
    // Block 1 alone: the announced node changes, nothing is taken.
    Publish(Located(kSettingsNode, 10.0, 10.0), kSettingsNode + 1, false);
    // False means that no result was taken, yet the announced node and the selection have already
    // moved. The easting of 0.0 below, not the published 10.0, shows that the result itself was
    // left out.
    EXPECT_FALSE(driver->ReadResult());
    EXPECT_EQ(driver->GetResultNodeId(), static_cast<DWORD>(kSettingsNode + 1));
    EXPECT_TRUE(driver->History().IsSelected(kSettingsNode + 1));
    EXPECT_EQ(driver->CurrentResult().GetField<double>(NodeResultField::Easting), 0.0);
    // With block 2 the steered node's result is taken.
    Publish(Located(kSettingsNode, 10.0, 10.0), kSettingsNode, true);
    EXPECT_TRUE(driver->ReadResult());
    EXPECT_EQ(driver->CurrentResult().GetField<double>(NodeResultField::Easting), 10.0);
    // Not initialised: nothing, the action waits.
    FakeView other;
    // This driver is built without the fixture's Start, so it is not initialised. It must leave
    // the code 9 in place and not clear it unhandled.
    StepDriver fresh(&other);
    other.shared.Settings.SetAction(9);
    EXPECT_FALSE(fresh.ReadResult());
    EXPECT_EQ(other.shared.Settings.ActionCode, 9);
}

// Collecting begins with the first recording cycle and ends some cycles after recording stops. The
// first row has 1 state from the start and needs 9 stopped cycles to reach 10; the second has 1 +
// 9 = 10 before the stop, so the area value alone decides, on the second stopped cycle.
TEST_F(UpdateStepTest, CollectingStartsAndStops)
{
    view.shared.TurnMode = 2;
    view.shared.TurnStart = 2;
    struct row {
        const char* legend;
        int recordingCycles; // after the start
        int stopCycle;       // the stopped cycle that ends collecting
    } rows[] = {
        {"state history full only after 9 stopped cycles", 0, 9},
        {"area value 4.0 is not enough, 5.0 is", 9, 2},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.legend);
        driver->SetCoreState(1, 0);
        NewPosition();
        ASSERT_TRUE(driver->LiveCoverage().Collecting);
        EXPECT_FALSE(driver->LiveCoverage().Paused);
        EXPECT_EQ(view.buttons[ACTION_BUTTON_ABORT], 1);
        EXPECT_EQ(view.buttons[ACTION_BUTTON_RESUME], 0);
        // In the second row this also shows that the states gathered in the first are gone; the
        // history begins again with the new start.
        EXPECT_EQ(driver->StateHistory().size(), 1u);
        for (int i = 0; i < r.recordingCycles; ++i)
            NewPosition();
        driver->SetCoreState(0, 0);
        driver->calls.clear();
        // The view's count runs on across rows, so the check at the end compares with this value
        // plus one.
        const int timers = view.CountTimers(TIMER_TURNING_TRACK);
        // Runs one cycle fewer than stopCycle: 8 for the first row, 1 for the second. Collecting
        // must survive them without any recorded call; the NewPosition after the loop is the one
        // that ends it.
        for (int i = 1; i < r.stopCycle; ++i) {
            NewPosition();
            EXPECT_TRUE(driver->LiveCoverage().Collecting) << "stopped cycle " << i;
        }
        EXPECT_TRUE(driver->calls.empty());
        NewPosition();
        EXPECT_FALSE(driver->LiveCoverage().Collecting);
        EXPECT_FALSE(driver->AppliedCoverage().Collecting);
        // The code is 0 because the end of collecting, not an operator action, caused these calls.
        EXPECT_EQ(driver->calls, (Calls{{'B', 0}, {'S', 0}}));
        EXPECT_EQ(view.buttons[ACTION_BUTTON_ABORT], 0);
        EXPECT_EQ(view.buttons[ACTION_BUTTON_RESUME], 0);
        EXPECT_EQ(view.CountTimers(TIMER_TURNING_TRACK), timers + 1);
    }
}

// Area state 0 while collecting unpaused empties the live samples; a paused
// coverage, or one not collecting, keeps them.
TEST_F(UpdateStepTest, IdleCyclesClearTheLiveSamples)
{
    view.shared.TurnMode = 0; // the area state stays 0
    view.shared.TurnStart = 2;
    struct row {
        const char* legend;
        bool collecting, paused;
        size_t left;
    } rows[] = {
        {"collecting: cleared", true, false, 0},
        {"paused: kept", true, true, 1},
        {"not collecting: kept", false, false, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.legend);
        sSwathCoverage& live = driver->LiveCoverage();
        live.ClearSamples();
        // The sample has to be stored, otherwise the "cleared" row would find 0 samples without
        // anything having been cleared.
        ASSERT_TRUE(live.AddSample(SampleAt(0, 0, 0, 5, 5), 3.0, 0.5));
        live.Collecting = r.collecting;
        live.Paused = r.paused;
        NewPosition();
        // Confirms the condition the rows depend on: the cycle really ran with area state 0.
        EXPECT_EQ(view.shared.Results.AreaState, 0);
        EXPECT_EQ(live.Samples.size(), r.left);
        // Emptying the samples does not end collecting; the flag stays as the row set it.
        EXPECT_EQ(live.Collecting, r.collecting);
    }
}
