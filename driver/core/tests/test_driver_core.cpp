// The driver core under a core played in this process: the settings intake
// (first and later settings, bad settings), the recording commands, the exit
// command and the port rule.
#include "driver/core/DrvOutHelmLink.h"

#include "definitions/DriverDefLists.h"
#include "driver/core/tests/core_fixture.h"
#include "foundation/HVLRegistry.h"
#include "infrastructure/HLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>

using namespace driver_test;
namespace fs = std::filesystem;

namespace
{

// Base for the tests that drive the handlers directly. The order is the caller's to keep:
// MakeProject, if a project is wanted, has to run before OnSettings, because the driver's file
// paths come out empty without a current project.
class DriverCoreTest : public CoreLinkTest
{
  protected:
    // A project with its folders, registered as the current one.
    fs::path MakeProject()
    {
        const fs::path project = m_home / "Harbour.prj";
        fs::create_directories(project / "TEMP");
        fs::create_directories(project / "LineData");
        const fs::path file = project / "project.kdt";
        {
            // The inner block writes a settings file and destroys the settings object before the
            // registry names that file, so nothing reads it half written.
            CProjectSettings settings(FALSE, 0);
            EXPECT_TRUE(settings.Open(file.c_str(), 0));
            settings.SerializeSettings(*settings.GetArchive(), FALSE);
            settings.Close();
        }
        CHVLRegistry registry(0, 0, HKEY_CURRENT_USER, false);
        // This registry value makes the project the current one. A test that leaves MakeProject
        // out gets empty track and line paths.
        registry.SetValue(CString("ProjectSettingsFile 9"), CString(file.c_str()));
        return project;
    }

    // Writes the settings blocks before the driver exists and stops after OnInit, so each test
    // calls OnSettings itself and can prepare the view or a log catcher in between. The driver
    // keeps working with the view, so callers declare the view first and it is destroyed last.
    // EXPECT is used because ASSERT cannot return from a function that has a result.
    std::unique_ptr<CDrvOutHelmLink> Start(FakeView& view, const settings_spec& spec)
    {
        WriteSettings(SettingsBlocks(spec));
        auto driver = std::make_unique<CDrvOutHelmLink>(&view);
        EXPECT_TRUE(driver->OnInit());
        return driver;
    }
};

// Reduces the use map to the ids that are switched on: {31: true, 32: false} gives {31}. An id
// stored as false therefore vanishes here and has to be caught by comparing the map's size.
std::set<LONG> Keys(const std::map<LONG, bool>& use)
{
    std::set<LONG> keys;
    for (const auto& [id, on] : use)
        if (on)
            keys.insert(id);
    return keys;
}

} // namespace

TEST_F(DriverCoreTest, FirstSettingsInitialiseTheDriver)
{
    const fs::path project = MakeProject();
    FakeView view;
    auto driver = Start(view, settings_spec{});
    ASSERT_TRUE(driver->OnSettings());

    EXPECT_EQ(driver->IsInitialised(), 1);
    // Comparing the whole vector also proves that no other timer was posted.
    EXPECT_EQ(view.Timers(), std::vector<UINT>{TIMER_FIRST_SETTINGS});
    ASSERT_NE(driver->GetNodeResultBuffer(), nullptr);
    EXPECT_EQ(driver->GetNodeResultBuffer()->GetName(), "CORE_NODERES");
    CHelmLinkShared& shared = view.shared;
    EXPECT_STREQ(shared.SysDef.szName, "Autopilot 1");
    EXPECT_EQ(shared.SysDef.nSize, sSysDef::kSize);
    EXPECT_EQ(shared.Observations.GetCount(), 3);
    EXPECT_EQ(shared.Nodes.GetCount(), 2);
    EXPECT_EQ(shared.Objects.GetCount(), 1);
    EXPECT_EQ(shared.Systems.GetCount(), 5);
    std::map<LONG, bool> use;
    shared.Settings.GetSystemUse(use);
    EXPECT_EQ(Keys(use), (std::set<LONG>{31, 32, 33}));
    // Together with the key set this shows that no further system is stored with its flag off.
    EXPECT_EQ(use.size(), 3u);
    EXPECT_EQ(std::string(driver->GetTrackFilePath()),
              (project / "TEMP" / "AutoPilotTrack.zmtline").string());
    EXPECT_EQ(std::string(driver->GetLineFilePath()), (project / "LineData" / "autopilot.zmtline").string());
    EXPECT_EQ(driver->GetSettingsNodeId(), static_cast<DWORD>(kSettingsNode));
    {
        // The set-up found below points into the shared list, so it is used only under the lock.
        // The block ends before the second settings command replaces that list.
        CSingleLock lock(&shared.SetupLock, TRUE);
        ASSERT_EQ(shared.Setups().GetCount(), 2); // blocks 37/38 and 39/40
        const CAdjustDef* setup = shared.Setups().FindById(77);
        ASSERT_NE(setup, nullptr);
        EXPECT_EQ(setup->GetEntryCount(), 2);
        // The name fills its array up to the last byte, which is left for the terminator; a longer
        // name is cut rather than run over.
        EXPECT_EQ(std::strlen(setup->GetDef().szName), sizeof setup->GetDef().szName - 1);
    }

    // A second settings command reads the set-ups again and nothing else.
    CIpcBuffer* resultBuffer = driver->GetNodeResultBuffer();
    // With 38 blocks just the pair 37/38 remains, so the two set-ups read before become one.
    settings_spec later;
    later.blockCount = 38;
    WriteSettings(SettingsBlocks(later));
    ASSERT_TRUE(driver->OnSettings());
    // The same pointer as before means the result buffer was kept, not closed and opened again.
    EXPECT_EQ(driver->GetNodeResultBuffer(), resultBuffer);
    EXPECT_EQ(view.CountTimers(TIMER_FIRST_SETTINGS), 1);
    EXPECT_EQ(shared.Observations.GetCount(), 3);
    // Declared after the driver, so the lock is released before the driver is destroyed at the end
    // of the test.
    CSingleLock lock(&shared.SetupLock, TRUE);
    EXPECT_EQ(shared.Setups().GetCount(), 1);
}

TEST_F(DriverCoreTest, SettingsCases)
{
    struct row {
        const char* legend;
        settings_spec spec;
        bool mbe; // multibeam buffer, results, Enabled and HasSwathData
        int setups;
    };
    settings_spec noMbe;
    settings_spec withMbe;
    withMbe.mbeName = "CORE_MBE";
    // A set-up takes a pair of blocks, the first being 37/38. With 37 blocks the second half is
    // missing, so no set-up is read, and the old list still has to go.
    settings_spec blocks37;
    blocks37.blockCount = 37;
    const row rows[] = {
        {"empty multibeam name", noMbe, false, 2},
        {"multibeam name", withMbe, true, 2},
        {"37 blocks", blocks37, false, 0},
    };
    for (const row& r : rows) {
        FakeView view;
        {
            // The list the 37-block case must empty.
            auto stale = std::make_unique<CAdjDefList>();
            // The stale entry is there in every row. In the rows with two set-ups a count of 2
            // instead of 3 shows that the new list replaces the old one and is not appended to it.
            stale->AddTail(new CAdjustDef(9, "Stale"));
            view.shared.SwapSetups(std::move(stale));
        }
        auto driver = Start(view, r.spec);
        ASSERT_TRUE(driver->OnSettings()) << r.legend;
        EXPECT_EQ(driver->GetMbeBuffer() != nullptr, r.mbe) << r.legend;
        EXPECT_EQ(driver->GetMbeResults() != nullptr, r.mbe) << r.legend;
        EXPECT_EQ(driver->LiveCoverage().Enabled, r.mbe) << r.legend;
        EXPECT_EQ(view.shared.HasSwathData.Get(), r.mbe) << r.legend;
        CSingleLock lock(&view.shared.SetupLock, TRUE);
        EXPECT_EQ(view.shared.Setups().GetCount(), r.setups) << r.legend;
    }
}

// The dialog's values are in the shared data before the first settings arrive, and opening the
// multibeam part copies them into the live coverage. The applied coverage still reads 50 while the
// live one reads 70, so the two hold separate settings.
TEST_F(DriverCoreTest, MultibeamTakesTheDialogsCoverageSettings)
{
    FakeView view;
    sCoverageSettings coverage;
    coverage.SectionReducer = 70;
    coverage.MoveToStarboard = false;
    view.shared.Coverage.Set(coverage);
    settings_spec spec;
    // The name is needed here: without it the live coverage is not enabled, as SettingsCases
    // shows.
    spec.mbeName = "CORE_MBE";
    auto driver = Start(view, spec);
    ASSERT_TRUE(driver->OnSettings());
    EXPECT_EQ(driver->LiveCoverage().Settings.SectionReducer, 70);
    EXPECT_FALSE(driver->LiveCoverage().Settings.MoveToStarboard);
    EXPECT_EQ(driver->AppliedCoverage().Settings.SectionReducer, 50);
}

// A node selection of -2 means the node named by the settings, so the history selection moves
// along when that node changes. With -1 it does not move.
TEST_F(DriverCoreTest, ChangedSettingsNodeIsFollowedForSetupNode)
{
    struct row {
        LONG nodeSelection;
        bool followed;
    };
    for (const row r : {row{-2, true}, row{-1, false}}) {
        FakeView view;
        view.shared.NodeId = r.nodeSelection;
        settings_spec spec;
        auto driver = Start(view, spec);
        ASSERT_TRUE(driver->OnSettings());
        // The same spec is written again with just the node id raised by one, so nothing else can
        // cause the change in selection.
        spec.nodeId = kSettingsNode + 1;
        WriteSettings(SettingsBlocks(spec));
        ASSERT_TRUE(driver->OnSettings());
        // The new node id is taken in both rows; the selection alone depends on the row.
        EXPECT_EQ(driver->GetSettingsNodeId(), static_cast<DWORD>(kSettingsNode + 1));
        EXPECT_EQ(driver->History().IsSelected(kSettingsNode + 1), r.followed) << r.nodeSelection;
    }
}

TEST_F(DriverCoreTest, PortRuleAndHostText)
{
    FakeView view;
    settings_spec spec;
    auto driver = Start(view, spec);
    EXPECT_EQ(driver->ResetPort(), 0); // a port outside 1-65535: refused, no attempt

    sSysDef settings;
    const BYTE address[4] = {192, 168, 1, 20};
    // The host address travels as four raw bytes inside nBaudRate. Copying them keeps their order
    // in memory, and FormatHost prints them in that order. Read as a little-endian number the same
    // bytes would be 0x1401A8C0, so arithmetic on the value would depend on the machine.
    std::memcpy(&settings.nBaudRate, address, 4);
    EXPECT_EQ(CDrvOutHelmLink::FormatHost(settings), "192.168.1.20");
}

// Damage to one item must not fail the whole command: OnSettings returns true in each case and
// just the damaged item falls back. Each case has its own block, so its driver and view are gone
// before the next settings are written.
TEST_F(DriverCoreTest, BadSettings)
{
    // A name of 16 characters without a terminator is cut to 15.
    {
        FakeView view;
        settings_spec spec;
        // Sixteen characters leave no room for a terminator, so the last one, P, is lost.
        spec.resultName = "ABCDEFGHIJKLMNOP";
        auto driver = Start(view, spec);
        ASSERT_TRUE(driver->OnSettings());
        ASSERT_NE(driver->GetNodeResultBuffer(), nullptr);
        EXPECT_EQ(driver->GetNodeResultBuffer()->GetName(), "ABCDEFGHIJKLMNO");
    }
    // A chart-datum record shorter than 3080 bytes is zero-filled.
    {
        FakeView view;
        settings_spec spec;
        spec.datumSize = 100;
        auto driver = Start(view, spec);
        ASSERT_TRUE(driver->OnSettings());
        const auto& record = driver->GetChartDatumRecord();
        EXPECT_EQ(record[0], 0xA5);
        // Index 99 is the last byte the short record carries and index 100 the first that is
        // filled with zero, so both sides of the edge are checked.
        EXPECT_EQ(record[99], 0xA5);
        EXPECT_TRUE(std::all_of(record.begin() + 100, record.end(), [](BYTE b) { return b == 0; }));
    }
    // An entry naming an unknown observation refers to none.
    {
        FakeView view;
        settings_spec spec;
        spec.blockCount = 38;
        // Observation 201 is among those the settings define and 999 is not.
        spec.setupObservations = {201, 999};
        auto driver = Start(view, spec);
        ASSERT_TRUE(driver->OnSettings());
        CSingleLock lock(&view.shared.SetupLock, TRUE);
        ASSERT_EQ(view.shared.Setups().GetCount(), 1);
        const CPtrList& entries = view.shared.Setups().GetAt(0)->GetEntries();
        // The unknown entry stays in the list with a null observation instead of being dropped, so
        // code walking the entries has to expect null.
        ASSERT_EQ(entries.GetCount(), 2);
        POSITION pos = entries.GetHeadPosition();
        // CPtrList holds untyped pointers, so the cast has to name the type that was stored.
        // GetNext returns the current entry and moves pos on, which makes the reading order the
        // order of the settings.
        const auto* known = static_cast<const sAdjObsEntry*>(entries.GetNext(pos));
        const auto* unknown = static_cast<const sAdjObsEntry*>(entries.GetNext(pos));
        ASSERT_NE(known->pObs, nullptr);
        EXPECT_EQ(known->pObs->nId, 201);
        EXPECT_EQ(unknown->pObs, nullptr);
        EXPECT_FALSE(view.shared.Setups().GetAt(0)->UsesNode(999, TRUE));
    }
    // No block 8 record 2: the node id reads 0.
    {
        FakeView view;
        settings_spec spec;
        spec.nodeIdRecord = false;
        auto driver = Start(view, spec);
        ASSERT_TRUE(driver->OnSettings());
        EXPECT_EQ(driver->GetSettingsNodeId(), 0u);
    }
    // No result-buffer name: no buffer, and one log line naming it.
    {
        FakeView view;
        settings_spec spec;
        spec.resultName = "";
        auto driver = Start(view, spec);
        // Created after Start, so that the count covers OnSettings and not the driver's
        // initialisation.
        LogLines log;
        ASSERT_TRUE(driver->OnSettings());
        EXPECT_EQ(driver->GetNodeResultBuffer(), nullptr);
        EXPECT_EQ(log.Containing("node-result buffer"), 1);
    }
}

TEST_F(DriverCoreTest, SettingsBufferWithoutBlocks)
{
    FakeView view;
    // No settings were written and OnInit is not called, so the driver meets a buffer without
    // blocks. It must stay uninitialised and post no timer, since the first-settings timer would
    // announce settings that never came.
    CDrvOutHelmLink driver(&view);
    LogLines log;
    EXPECT_FALSE(driver.OnSettings());
    EXPECT_EQ(driver.IsInitialised(), 0);
    EXPECT_TRUE(view.Timers().empty());
    EXPECT_EQ(log.Containing("settings buffer"), 1);
}

TEST_F(DriverCoreTest, RecordingStateAndExit)
{
    FakeView view;
    auto driver = Start(view, settings_spec{});
    // Takes the lock for the one read and releases it on return, so it is not held while the
    // driver's commands run. The states are 0 stopped, 1 recording and 2 paused.
    const auto state = [&] {
        CSingleLock lock(&view.shared.Action, TRUE);
        return view.shared.Action.RecordingState;
    };
    EXPECT_TRUE(driver->OnRecord());
    EXPECT_EQ(state(), 1);
    // The qualified call bypasses the driver's own IsRecording and asks the base class, so both
    // answers are checked.
    EXPECT_EQ(driver->CDrvBase::IsRecording(), 1);
    EXPECT_TRUE(driver->IsRecording());
    EXPECT_TRUE(driver->OnPause());
    EXPECT_EQ(state(), 2);
    EXPECT_FALSE(driver->IsRecording());
    EXPECT_TRUE(driver->OnStop());
    EXPECT_EQ(state(), 0);

    // Recording while the live coverage is paused resumes collecting first.
    driver->LiveCoverage().Collecting = true;
    // Coverage counts as paused when Collecting and Paused are both set. Recording then clears
    // Paused and leaves Collecting on.
    driver->LiveCoverage().Paused = true;
    EXPECT_TRUE(driver->OnRecord());
    EXPECT_TRUE(driver->LiveCoverage().Collecting);
    EXPECT_FALSE(driver->LiveCoverage().Paused);
    // Paused alone is no paused coverage: nothing to resume.
    driver->LiveCoverage().Collecting = false;
    driver->LiveCoverage().Paused = true;
    EXPECT_TRUE(driver->OnRecord());
    EXPECT_FALSE(driver->LiveCoverage().Collecting);

    driver->OnExit();
    // The settings command never ran here, so the exit timer is the only one in the list.
    EXPECT_EQ(view.Timers(), std::vector<UINT>{TIMER_EXIT});
    EXPECT_EQ(driver->GetMonitorBuffer(), nullptr);
}

// Of the plain values 0 and 1 are valid and 2 is not. Bit 28 makes even 2 valid: the shift binds
// before the OR, giving 0x10000002. Bit 27 alone, 0x08000000, is not valid.
TEST_F(DriverCoreTest, ResultValidity)
{
    struct row {
        DWORD status;
        bool valid;
    };
    for (const row r :
         {row{0, true}, row{1, true}, row{2, false}, row{1u << 28 | 2, true}, row{1u << 27, false}})
        EXPECT_EQ(CDrvOutHelmLink::IsResultValid(r.status), r.valid) << r.status;
}

TEST_F(DriverCoreTest, LoopAnswersEveryCommandAndEndsOnExit)
{
    settings_spec good;
    settings_spec bad; // every item the driver needs is missing or damaged
    bad.resultName = "";
    bad.datumSize = 10;
    bad.nodeIdRecord = false;
    bad.setupObservations = {999};
    for (const settings_spec& spec : {good, bad}) {
        FakeView view;
        WriteSettings(SettingsBlocks(spec));
        auto driver = std::make_unique<CDrvOutHelmLink>(&view);
        // The thread uses the driver through a reference, so it has to be joined before the driver
        // goes out of scope.
        std::thread worker([&driver] { driver->Run(); });
        // Plays the core's side of one command: write the code, then wait for the driver's answer.
        // If the write fails, the wait is skipped and the command counts as failed.
        const auto send = [&](DWORD code) {
            return m_core->WriteCommand(code) && m_core->SendSettings(5000);
        };
        // Initialisation comes first because Start is not used here. Settings are sent twice to
        // pass through both the first and the later intake, and the exit comes last because the
        // join below waits for the loop to end.
        for (DWORD code : {CChildProcess::CMD_INIT, CChildProcess::CMD_SETTINGS, CChildProcess::CMD_SETTINGS,
                           CChildProcess::CMD_RECORD, CChildProcess::CMD_PAUSE, CChildProcess::CMD_RESET,
                           CChildProcess::CMD_SPLIT, CChildProcess::CMD_STOP, CChildProcess::CMD_EXIT})
            EXPECT_TRUE(send(code)) << code << (spec.resultName.empty() ? " bad" : " good");
        worker.join(); // the loop ends after the exit command
        // Two settings commands still give one first-settings timer.
        EXPECT_EQ(view.Timers(), (std::vector<UINT>{TIMER_FIRST_SETTINGS, TIMER_EXIT}));
        CSingleLock lock(&view.shared.Action, TRUE);
        EXPECT_EQ(view.shared.Action.RecordingState, 0);
    }
}

// Without a current project no path may be made from the empty project
// folder: that would look for "/TEMP/AutoPilotTrack.zmtline" at the file
// system's root and load a file there.
TEST_F(DriverCoreTest, WithoutAProjectNoPathIsMadeAndNoFileWritten)
{
    FakeView view;
    settings_spec spec;
    auto driver = Start(view, spec);
    ASSERT_TRUE(driver->OnSettings());
    EXPECT_EQ(std::string(driver->GetTrackFilePath()), "") << "no path under \"/\"";
    EXPECT_EQ(std::string(driver->GetLineFilePath()), "");
    // Such files may already exist on the machine, so the test compares the state before and after
    // the save instead of demanding that they are absent.
    const bool trackThere = fs::exists("/TEMP/AutoPilotTrack.zmtline");
    const bool lineThere = fs::exists("/LineData/autopilot.zmtline");
    view.shared.TurnStart = 2;
    driver->SaveTrackFile(0);
    EXPECT_EQ(fs::exists("/TEMP/AutoPilotTrack.zmtline"), trackThere);
    EXPECT_EQ(fs::exists("/LineData/autopilot.zmtline"), lineThere);
}
