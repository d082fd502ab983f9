// "Vessel to Swath coverage" end to end with "Only when Auto Start/Stop
// Recording": the core simulator in this process publishes positions and
// multibeam pings through real shared memory while it records along a
// straight run north, then stops. First the driver core in this process,
// attached by the prefix with the turning settings put straight into its
// dialog records and an autopilot stand-in on loopback, so that the track
// it holds can be compared; then the driver program started by the
// simulator, its settings in the registry, and the autopilot listener.
#include "driver/core/DrvOutHelmLink.h"
#include "driver/core/tests/core_fixture.h"
#include "platform/win32/tests/loopback_server.h"
#include "tools/core-sim/core_simulator.h"
#include "tools/test-support/timeout_scale.h"
#include "tools/core-sim/listener_child.h"
#include "tools/core-sim/scenario.h"
#include "tools/core-sim/vessel.h"

#include "cad/ZmtFile.h"
#include "foundation/HVLRegistry.h"
#include "foundation/HVLTime.h"
#include "foundation/TimeUtils.h"
#include "geometry/SurveyLine.h"
#include "tools/end-to-end/tests/listener_message.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Hvl::core_sim;
using hvl_test::LoopbackListener;
using hvl_test::ReadUntilClosed;

constexpr DWORD kNodeId = 1;
constexpr DWORD kSetupId = 1;
constexpr DWORD kMultibeam = 32;

// The driver core with the recording flags the core's commands would set.
class SwathDriver : public CDrvOutHelmLink
{
  public:
    using CDrvOutHelmLink::CDrvOutHelmLink;
    void SetCoreState(LONG recording, LONG paused)
    {
        m_recording = recording;
        m_paused = paused;
    }
};

simulator_settings Settings(int port, const std::string& folder)
{
    simulator_settings s;
    s.number = 61;
    s.port = port;
    s.output_interval = 0.0f;
    s.node_result_name = "E2E_NODERES";
    s.mbe_result_name = "E2E_MBE";
    add_vessel_definitions(s, "MBE head");
    sSysDef multibeam;
    multibeam.nSize = sSysDef::kSize;
    multibeam.nId = kMultibeam;
    multibeam.nSystemType = 20;
    s.systems = {multibeam};
    s.project_folder = folder;
    return s;
}

class SwathEndToEnd : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_namespace = std::make_unique<ScopedKernelNamespace>("e2eswath");
        const char* root = std::getenv("HVL_TEST_TMP");
        // A folder per test: the registry store of an earlier test's folder
        // may still be open in this process.
        static int count = 0;
        m_home = fs::path(root ? root : "/tmp") /
                 ("swath_e2e_" + std::to_string(getpid()) + "_" + std::to_string(++count));
        fs::remove_all(m_home);
        fs::create_directories(m_home);
        setenv("HVL_REGISTRY_DIR", (m_home / "registry").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_home / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_home / "data").c_str(), 1);
        setenv("HVL_COMMON_DATA", (m_home / "common").c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("Prefix");
        unsetenv("HVL_REGISTRY_DIR");
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        unsetenv("HVL_COMMON_DATA");
        m_namespace.reset();
        fs::remove_all(m_home);
    }
    std::unique_ptr<ScopedKernelNamespace> m_namespace;
    fs::path m_home;
};

// The ends of the starboard straight swath line of a run, from its pings.
struct swath_by_hand {
    double northX, northY, southX, southY;
};

swath_by_hand StarboardSwathLine(const std::vector<simulator_ping>& pings, double overlapPercent)
{
    double d = 1e300;
    for (const simulator_ping& p : pings) {
        const double x = p.swath_node.GetField<double>(NodeResultField::Easting);
        const double y = p.swath_node.GetField<double>(NodeResultField::Northing);
        double heading = p.swath_node.GetField<float>(NodeResultField::Heading);
        if (heading == -1.0)
            heading = p.swath_node.GetField<float>(NodeResultField::Course);
        double outer = 0.0;
        for (const sXYZData& beam : p.beams) {
            const double dx = beam.dX - x, dy = beam.dY - y;
            // Starboard: the beam lies to the right of the heading.
            const double h = heading * M_PI / 180.0;
            if (dx * std::cos(h) - dy * std::sin(h) > 0.0)
                outer = std::max(outer, std::hypot(dx, dy));
        }
        d = std::min(d, outer);
    }
    const double offset = d + d * (100.0 - overlapPercent) / 100.0;
    const sNodeResult& first = pings.front().reference;
    const sNodeResult& last = pings.back().reference;
    const double x0 = first.GetField<double>(NodeResultField::Easting);
    const double y0 = first.GetField<double>(NodeResultField::Northing);
    const double x1 = last.GetField<double>(NodeResultField::Easting);
    const double y1 = last.GetField<double>(NodeResultField::Northing);
    // Right of the chord's direction.
    const double length = std::hypot(x1 - x0, y1 - y0);
    const double rx = (y1 - y0) / length, ry = -(x1 - x0) / length;
    return {x1 + offset * rx, y1 + offset * ry, x0 + offset * rx, y0 + offset * ry};
}

} // namespace

TEST_F(SwathEndToEnd, StopBuildsTheTurningTrackToTheSwathLine)
{
    LoopbackListener autopilot;
    const fs::path project = m_home / "project";
    core_simulator simulator(Settings(autopilot.Port(), project.string()));
    setenv("Prefix", simulator.prefix().GetString(), 1);

    driver_test::FakeView view;
    view.shared.TurnStart = 2; // "Vessel to Swath coverage"
    view.shared.TurnMode = 2;  // "Only when Auto Start/Stop Recording"
    view.shared.TurnMinRadius = 30.0;
    view.shared.NodeId = -1;
    view.shared.AdjId = static_cast<LONG>(kSetupId);
    {
        CSingleLock lock(&view.shared.Advanced, TRUE);
        view.shared.Advanced.SwathTrackingAlways = false;
    }
    sCoverageSettings coverage;
    coverage.TurnMoveDirection = 0; // the next line to starboard
    coverage.TurnOverlapPercentage = 50;
    view.shared.Coverage.Set(coverage);
    SwathDriver driver(&view);
    ASSERT_TRUE(driver.OnInit());
    ASSERT_TRUE(driver.OnSettings());
    ASSERT_EQ(driver.IsInitialised(), 1);
    ASSERT_TRUE(driver.LiveCoverage().Enabled);
    driver.SetOutputFormat(FORMAT_NMEA_APB);
    ASSERT_NE(driver.GetTrackFilePath().Find("TEMP"), -1) << driver.GetTrackFilePath().GetString();

    vessel_settings v;
    v.node_id = kNodeId;
    v.setup_id = kSetupId;
    v.start_easting = 500000.0;
    v.start_northing = 5760000.0;
    v.course = 0.0;
    v.speed = 5.0;
    v.start_time = 1.7e9;
    vessel ship(v, demo_setup_record());

    // Recording along 600 m, a ping every second; then stopped and drifting on.
    driver.SetCoreState(1, 0);
    double t = 0.0;
    DWORD ping = 0;
    std::vector<simulator_ping> pings;
    for (; t < 120.0; t += 1.0) {
        const vessel_fix fix = ship.at(t);
        ASSERT_TRUE(simulator.publish(fix.record, kSetupId));
        pings.push_back(fan_ping(fix.record, kMultibeam, ++ping, 40.0, 21));
        ASSERT_TRUE(simulator.publish_ping(pings.back()));
        driver.ReadResult();
        driver.Output();
    }
    EXPECT_TRUE(driver.LiveCoverage().Collecting)
        << "area state " << view.shared.Results.AreaState << " status " << driver.CurrentResult().nStatus
        << " easting " << driver.CurrentResult().GetField<double>(NodeResultField::Easting) << " node "
        << driver.GetResultNodeId() << " recording " << driver.IsRecording();
    EXPECT_GT(driver.LiveCoverage().Samples.size(), 100u);
    driver.SetCoreState(0, 0);
    for (int cycle = 0; cycle < 14 && driver.TurningTrack().GetSectionCount() == 0; ++cycle, t += 1.0) {
        const vessel_fix fix = ship.at(t);
        ASSERT_TRUE(simulator.publish(fix.record, kSetupId));
        driver.ReadResult();
    }
    ASSERT_FALSE(driver.LiveCoverage().Collecting);
    ASSERT_GT(driver.TurningTrack().GetSectionCount(), 0);
    EXPECT_EQ(driver.TurningTrack().line_name, "Turning Track to autopilot_swath_line");

    // The swath line from the pings sent, by hand: every ping was a sample
    // (5 m apart, more than 3), the straight line lies to starboard of the
    // chord from the first to the last ping's position by the smallest
    // starboard half-width d (outermost starboard beam from the node) plus
    // d (100 - 50) / 100, and runs back south. The track enters it at its
    // north end and follows it to its south end.
    const swath_by_hand swath = StarboardSwathLine(pings, coverage.TurnOverlapPercentage);
    const CSurveyLine& track = driver.TurningTrack();
    const double southX = track.GetSectionEndX(CSurveyLine::eSelLast);
    const double southY = track.GetSectionEndY(CSurveyLine::eSelLast);
    EXPECT_NEAR(southX, swath.southX, 1e-6);
    EXPECT_NEAR(southY, swath.southY, 1e-6);
    bool entered = false;
    for (const CSection& section : track.GetSections())
        entered = entered || (std::fabs(section.GetEnd().x - swath.northX) < 1e-6 &&
                              std::fabs(section.GetEnd().y - swath.northY) < 1e-6);
    EXPECT_TRUE(entered) << "the track does not pass the swath line's north end (" << swath.northX << ", "
                         << swath.northY << ")";

    // Both files, and the core asked to activate the line file's line.
    EXPECT_TRUE(fs::exists(driver.GetTrackFilePath().GetString()));
    EXPECT_TRUE(fs::exists(driver.GetLineFilePath().GetString()));
    remote_command command;
    ASSERT_TRUE(simulator.take_remote_command(command, hvl_test::BoundMs(60000)));
    EXPECT_EQ(command.code, 1u);
    EXPECT_EQ(command.text(), driver.GetLineFilePath().GetString());

    // The autopilot now steers by the turning track.
    const int connection = autopilot.Accept(static_cast<int>(hvl_test::BoundMs(60000)));
    ASSERT_GE(connection, 0);
    for (int cycle = 0; cycle < 5; ++cycle, t += 1.0) {
        const vessel_fix fix = ship.at(t);
        ASSERT_TRUE(simulator.publish(fix.record, kSetupId));
        driver.ReadResult();
        driver.Output();
    }
    driver.Connection().Reset();
    const std::string sent = ReadUntilClosed(connection, static_cast<int>(hvl_test::BoundMs(60000)));
    ::close(connection);
    const size_t last = sent.rfind("APB,") == std::string::npos ? std::string::npos : sent.rfind("APB,") - 3;
    ASSERT_NE(last, std::string::npos) << sent;
    ASSERT_EQ(sent[last], '$') << sent;
    const std::string apb = sent.substr(last, sent.find('\n', last) - last);
    EXPECT_NE(apb.find("Turning Track to autopilot_swath_line"), std::string::npos) << apb;
    // The cross-track error (metres here) is the vessel's against the
    // turning track at the last position published.
    const double xte = std::atof(apb.substr(apb.find(',', apb.find(',', 7) + 1) + 1).c_str());
    const vessel_fix lastFix = ship.at(t - 1.0);
    const double expected =
        std::fabs(driver.TurningTrack().GetCrossTrackAt(lastFix.easting, lastFix.northing, -1.0));
    EXPECT_GT(expected, 0.5); // the vessel has gone on north past the turn's start
    EXPECT_NEAR(xte, expected, 0.002) << apb;
}

namespace {

// The driver program under the simulator, its turning settings in this
// test's registry under the driver's key, as the main dialog loads them.
class SwathProgramEndToEnd : public SwathEndToEnd
{
  protected:
    void TearDown() override
    {
        // Objects a child left behind when it was ended.
        const std::string prefix = "hvl." + std::to_string(getuid()) + "." + m_namespace->name() + ".";
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator("/dev/shm", ec))
            if (entry.path().filename().string().rfind(prefix, 0) == 0)
                fs::remove(entry.path(), ec);
        SwathEndToEnd::TearDown();
    }

    static void PutDriverSettings(const char* driver)
    {
        // The program's application name, product 2 (drivers), group 3.
        CHVLRegistry key("helmlink", driver, 2, 3, HKEY_CURRENT_USER, false);
        key.SetValue("Turn - Start", 2); // "Vessel to Swath coverage"
        key.SetValue("Turn - Mode", 2);  // "Only when Auto Start/Stop Recording"
        key.SetValue("Turn - MinRadius", 30.0);
        key.SetValue("Turn - MoveDirection", 0); // the next line to starboard
        key.SetValue("Turn - OverlapPercentage", 50);
        key.SetValue("Advanced - SwathTrackingAlways", 0); // samples only while recording
        key.SetValue("6_AdjId", static_cast<int>(kSetupId));
        key.SetValue("7_NodeId", -1); // the node the core announces
    }
};

std::string FindTrackFile(const fs::path& project)
{
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(project, ec))
        if (entry.path().filename() == "AutoPilotTrack.zmtline")
            return entry.path().string();
    return {};
}

} // namespace

TEST_F(SwathProgramEndToEnd, TheDriverProgramSteersTheTurningTrackAfterTheRecordingStops)
{
    using namespace std::chrono_literals;
    constexpr const char* kDriver = "Autopilot";
    constexpr const char* kTrackName = "Turning Track to autopilot_swath_line";
    PutDriverSettings(kDriver);

    listener_child listener(AUTOPILOT_LISTENER_PROGRAM, nullptr);
    ASSERT_TRUE(listener.started());
    const int port = listener.wait_port();
    ASSERT_NE(port, 0);

    const fs::path project = m_home / "project";
    // A session line along the run, so that the driver answers every new
    // position with a message: the test waits for it instead of for time.
    fs::create_directories(project / "LineData");
    const std::string lineFile = (project / "LineData" / "run.zmtline").string();
    write_line_file(lineFile, {500000.0, 5760000.0, 500000.0, 5761000.0, "Run"});
    simulator_settings settings = Settings(port, project.string());
    settings.child = {HELMLINK_PROGRAM, "NMEA_APB"};
    settings.driver_name = kDriver;
    settings.output_interval = 0.03f;
    settings.session_line_files = {lineFile};
    core_simulator simulator(settings);
    ASSERT_TRUE(simulator.child_started());
    ASSERT_TRUE(simulator.send_command(CChildProcess::CMD_INIT));
    ASSERT_TRUE(simulator.send_command(CChildProcess::CMD_SETTINGS));

    vessel_settings v;
    v.node_id = kNodeId;
    v.setup_id = kSetupId;
    v.start_easting = 500000.0;
    v.start_northing = 5760000.0;
    v.course = 0.0;
    v.speed = 5.0;
    v.start_time = 1.7e9;
    const vessel ship(v, demo_setup_record());

    // Until the main dialog has loaded the registry settings and the driver
    // its line it sends nothing: the first position goes out with new times
    // until the first message comes.
    {
        vessel_fix first = ship.at(0.0);
        bool answered = false;
        const auto end = std::chrono::steady_clock::now() + hvl_test::Bound(60s);
        for (int k = 0; !answered && std::chrono::steady_clock::now() < end; ++k) {
            first.record.SetField(NodeResultField::Time, HVLTimeToSystemTime(CHVLTime(v.start_time - 60.0 + k)));
            ASSERT_TRUE(simulator.publish(first.record, kSetupId));
            answered = listener.wait_messages_above(0, 1500ms);
        }
        ASSERT_TRUE(answered) << "no message for the first position";
    }
    // A simulated second per position; each one published (its ping first,
    // so that the cycle that takes the position finds it) and answered.
    double t = 1.0;
    DWORD ping = 0;
    std::vector<simulator_ping> pings;
    const auto publish = [&](bool withPing) {
        const vessel_fix fix = ship.at(t);
        t += 1.0;
        const size_t before = listener.messages();
        bool ok = true;
        if (withPing) {
            pings.push_back(fan_ping(fix.record, kMultibeam, ++ping, 40.0, 21));
            ok = simulator.publish_ping(pings.back());
        }
        ok = simulator.publish(fix.record, kSetupId) && ok;
        return ok && listener.wait_messages_above(before, hvl_test::Bound(60s));
    };
    // Recording along 250 m, then stopped and sailing on.
    ASSERT_TRUE(simulator.send_command(CChildProcess::CMD_RECORD));
    for (int k = 0; k < 50; ++k)
        ASSERT_TRUE(publish(true)) << "position " << k << " while recording";
    ASSERT_TRUE(simulator.send_command(CChildProcess::CMD_STOP));
    remote_command command;
    bool activated = false;
    for (int k = 0; k < 40 && !activated; ++k) {
        ASSERT_TRUE(publish(false));
        activated = simulator.take_remote_command(command, 0);
    }
    ASSERT_TRUE(activated) << "no activate-line command after the recording stopped";
    EXPECT_EQ(command.code, 1u);
    EXPECT_EQ(fs::path(command.text()).filename(), "autopilot.zmtline") << command.text();
    EXPECT_TRUE(fs::exists(command.text())) << command.text();

    // The autopilot now steers by the turning track; each position answered.
    vessel_fix last{};
    for (int k = 0; k < 6; ++k) {
        last = ship.at(t);
        ASSERT_TRUE(publish(false));
    }
    ASSERT_TRUE(simulator.send_command(CChildProcess::CMD_EXIT));
    int exitCode = -1;
    EXPECT_TRUE(simulator.wait_child_exit(hvl_test::BoundMs(60000), exitCode));
    EXPECT_EQ(exitCode, 0);
    listener.stop();

    std::vector<end_to_end::message> steering;
    for (const std::string& line : listener.lines())
        if (is_message_line(line) && line.find(kTrackName) != std::string::npos)
            steering.push_back(end_to_end::parse_line(line));
    ASSERT_FALSE(steering.empty()) << "no sentence names the turning track";
    const end_to_end::message& m = steering.back();
    EXPECT_EQ(m.format, "APB");
    EXPECT_EQ(m.fields.at("checksum"), "ok");
    EXPECT_EQ(m.fields.at("destination_id"), kTrackName);

    // The cross-track error against the track the driver wrote, at the last
    // position published.
    const std::string trackPath = FindTrackFile(project);
    ASSERT_FALSE(trackPath.empty());
    CZmtFile track(trackPath);
    ASSERT_TRUE(track.IsLoaded());
    Hvl::cad::group* layer = track.FindLayerByName("AUTOPILOTTRACK", true);
    ASSERT_NE(layer, nullptr);
    ASSERT_FALSE(layer->children.empty());
    CSurveyLine written;
    ASSERT_TRUE(track.GetLineAsSurveyLine(layer->children.front()->id, written));
    const double expected = std::fabs(written.GetCrossTrackAt(last.easting, last.northing, -1.0));
    EXPECT_GT(expected, 0.5); // the vessel has gone on north past the turn's start
    EXPECT_NEAR(std::fabs(end_to_end::nmea_cross_track(m)), expected, 0.002) << trackPath;

    // The written track ends on the swath line worked out from the pings sent
    // while recording (each one a sample), entered at its north end.
    const swath_by_hand swath = StarboardSwathLine(pings, 50.0);
    EXPECT_NEAR(written.GetSectionEndX(CSurveyLine::eSelLast), swath.southX, 1e-3);
    EXPECT_NEAR(written.GetSectionEndY(CSurveyLine::eSelLast), swath.southY, 1e-3);
    bool entered = false;
    for (const CSection& section : written.GetSections())
        entered = entered || (std::fabs(section.GetEnd().x - swath.northX) < 1e-3 &&
                              std::fabs(section.GetEnd().y - swath.northY) < 1e-3);
    EXPECT_TRUE(entered) << "the track does not pass the swath line's north end (" << swath.northX << ", "
                         << swath.northY << ")";
}
