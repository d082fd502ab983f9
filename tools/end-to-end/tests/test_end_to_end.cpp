// The driver end to end, as the demo runs it: the core simulator in this
// process, the autopilot listener and the driver program as real processes
// on loopback. One short run per command-line format word checks what the
// autopilot receives against the positions the simulator published; the
// demo's scenario in lock-step is compared with a golden transcript and with
// the simulated vessel's geometry.
//
// Regenerate the transcript for review with
//   HVL_REGENERATE_GOLDEN=1 driver_end_to_end_tests --gtest_filter='*Golden*'
#include "tools/core-sim/scenario.h"

#include "platform/win32/tests/loopback_server.h"
#include "platform/win32/tests/scoped_kernel_namespace.h"
#include "tools/end-to-end/tests/listener_message.h"
#include "tools/test-support/timeout_scale.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <thread>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Hvl::core_sim;
using namespace end_to_end;

// A format word, what the listener calls its messages, the signed cross-track
// error a message carries (survey units, positive right of the line) and
// the message's resolution, and whether the format names the line.
struct format_case {
    const char* word;
    const char* listener_format;
    double (*cross_track)(const message&);
    double tolerance; // half a resolution step for rounded texts, a step for truncated
    bool names_line;
};

const format_case kFormats[] = {
    {"ROBTRACK", "DNRTR", [](const message& m) { return number(m, "cross_track"); }, 0.05 + 1e-9, false},
    {"EURO500", "1AO", [](const message& m) { return number(m, "cross_track_x200") / 200.0; }, 0.05 + 1e-9,
     false},
    {"ROBNAV_AP9", "RobNav-AP9", [](const message& m) { return -number(m, "cross_track_tenths_negated") / 10.0; },
     0.1 + 1e-5, false},
    {"NMEA_APA", "APA", nmea_cross_track, 0.0005 + 1e-9, true},
    {"NMEA_APB", "APB", nmea_cross_track, 0.0005 + 1e-9, true},
    {"NMEA_XTE", "XTE", nmea_cross_track, 0.0005 + 1e-9, false},
    // TNT carries the magnitude with a "-" when the autopilot is to steer right.
    {"NMEA_TNT", "TNT", [](const message& m) { return number(m, "cross_track"); }, 0.0005 + 1e-9, true},
    {"NMEA_RMB", "RMB", nmea_cross_track, 0.0005 + 1e-9, false},
};

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static int count = 0;
        const char* root = std::getenv("HVL_TEST_TMP");
        m_home = fs::path(root ? root : fs::temp_directory_path().string()) /
                 ("end_to_end_" + std::to_string(getpid()) + "_" + std::to_string(++count));
        fs::create_directories(m_home);
        setenv("HVL_REGISTRY_DIR", (m_home / "registry").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_home / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_home / "data").c_str(), 1);
        setenv("HVL_COMMON_DATA", (m_home / "common").c_str(), 1);
        unsetenv("Prefix");
    }
    void TearDown() override
    {
        unsetenv("HVL_REGISTRY_DIR");
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_HOME");
        unsetenv("HVL_COMMON_DATA");
        // Objects a child left behind when it was ended.
        const std::string prefix = "hvl." + std::to_string(getuid()) + "." + m_namespace.name() + ".";
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator("/dev/shm", ec))
            if (entry.path().filename().string().rfind(prefix, 0) == 0)
                fs::remove(entry.path(), ec);
        fs::remove_all(m_home, ec);
    }

    scenario_options Options(const char* word) const
    {
        scenario_options o;
        o.driver = HELMLINK_PROGRAM;
        o.listener = AUTOPILOT_LISTENER_PROGRAM;
        o.format_word = word;
        o.folder = (m_home / "run").string();
        return o;
    }

    ScopedKernelNamespace m_namespace{"e2e"};
    fs::path m_home;
};

// A short run per format: 4 s of results every 50 ms, output every 0.2 s,
// the vessel starting 6 m left of the line and crossing it after 1.4 s.
TEST_F(EndToEndTest, EachFormatReachesTheAutopilotAsTheVesselCrossesTheLine)
{
    constexpr double kDuration = 4.0;
    constexpr float kInterval = 0.2f;
    const scenario_line line = demo_line();
    for (const format_case& f : kFormats) {
        SCOPED_TRACE(f.word);
        scenario_options options = Options(f.word);
        options.duration = kDuration;
        options.step = 0.05;
        options.output_interval = kInterval;
        options.vessel.start_easting = line.start_easting - 6.0;
        const scenario_run run = run_scenario(options, nullptr);
        ASSERT_TRUE(run.listener_started);
        ASSERT_TRUE(run.driver_started);
        EXPECT_TRUE(run.failure.empty()) << run.failure;
        EXPECT_TRUE(run.driver_exited);
        EXPECT_EQ(run.driver_exit_code, 0);

        std::vector<double> offsets;
        for (const vessel_fix& fix : run.published)
            offsets.push_back(signed_offset(line.start_easting, line.start_northing, line.end_easting,
                                            line.end_northing, fix.easting, fix.northing));
        size_t messages = 0, next = 0;
        bool left = false, right = false;
        for (const std::string& text : run.listener_lines) {
            EXPECT_EQ(text.find("bad frame"), std::string::npos) << text;
            if (!is_message_line(text))
                continue;
            ++messages;
            message m = parse_line(text);
            EXPECT_EQ(m.format, f.listener_format) << text;
            // Euro500 has no checksum; every other format's holds.
            EXPECT_EQ(m.fields["checksum"], std::string(f.listener_format) == "1AO" ? "none" : "ok") << text;
            if (f.names_line) {
                EXPECT_EQ(m.fields["destination_id"], line.name) << text;
            }
            // The cross-track error of one of the published positions, in order.
            const double xte = f.cross_track(std::as_const(m));
            ASSERT_FALSE(std::isnan(xte)) << text;
            size_t k = next;
            while (k < offsets.size() && std::fabs(offsets[k] - xte) > f.tolerance)
                ++k;
            EXPECT_LT(k, offsets.size()) << "no published position at " << xte << " after position " << next
                                         << ": " << text;
            if (k < offsets.size())
                next = k;
            left |= xte < -f.tolerance;
            right |= xte > f.tolerance;
        }
        const double expected = kDuration / kInterval;
        EXPECT_GE(static_cast<double>(messages), 0.5 * expected);
        EXPECT_LE(static_cast<double>(messages), 1.5 * expected);
        EXPECT_TRUE(left) << "no message while the vessel was left of the line";
        EXPECT_TRUE(right) << "no message while the vessel was right of the line";
    }
}

// The demo's scenario in lock-step: a message per published position, the
// times and the listener's port filtered out.
std::string filtered(const std::string& line)
{
    static const std::string listening = "listening on 127.0.0.1:";
    if (line.rfind(listening, 0) == 0)
        return listening + "PORT";
    std::string out;
    std::istringstream tokens(line);
    std::string token;
    while (tokens >> token) {
        for (const char* name : {"utc_time=", "date="})
            if (token.rfind(name, 0) == 0)
                token = std::string(name) + "*";
        out += (out.empty() ? "" : " ") + token;
    }
    return out;
}

// The demo sailed to an autopilot of its own choosing: a plain TCP server
// that only takes what comes, no listener of ours. Each message is an APB
// sentence of the talker GP naming the line, its checksum right. With
// HVL_DELIVERED_FILE set the bytes received go to that file, for the check
// with another NMEA parser (tests/python/delivered_pynmea2_check.py).
// Runs the scenario towards a plain TCP server on loopback instead of our
// listener; the bytes the server received.
std::string SailToPlainServer(scenario_options& options, scenario_run& run)
{
    hvl_test::LoopbackListener autopilot;
    options.listener.clear();
    options.autopilot_address = {127, 0, 0, 1};
    options.autopilot_port = autopilot.Port();
    std::string received;
    std::thread server([&] {
        const int connection = autopilot.Accept(static_cast<int>(hvl_test::BoundMs(60000)));
        if (connection < 0)
            return;
        received = hvl_test::ReadUntilClosed(connection, static_cast<int>(hvl_test::BoundMs(120000)));
        ::close(connection);
    });
    run = run_scenario(options, nullptr);
    server.join();
    return received;
}

TEST_F(EndToEndTest, TheDemoScenarioSailsToAGivenAutopilot)
{
    scenario_options options = Options("NMEA_APB");
    options.duration = 5.0;
    options.output_interval = 0.5f;
    scenario_run run;
    const std::string received = SailToPlainServer(options, run);
    EXPECT_EQ(run.failure, "");
    EXPECT_TRUE(run.autopilot_connected);
    EXPECT_FALSE(run.listener_started);
    EXPECT_TRUE(run.listener_lines.empty());
    EXPECT_TRUE(run.driver_exited);
    EXPECT_EQ(run.driver_exit_code, 0);
    if (const char* file = std::getenv("HVL_DELIVERED_FILE"))
        std::ofstream(file, std::ios::binary) << received;
    size_t sentences = 0;
    std::istringstream lines(received);
    for (std::string line; std::getline(lines, line);) {
        ASSERT_GE(line.size(), 8u) << line;
        ASSERT_EQ(line.substr(0, 7), "$GPAPB,") << line;
        ASSERT_EQ(line.back(), '\r') << line;
        const size_t star = line.rfind('*');
        ASSERT_NE(star, std::string::npos) << line;
        unsigned char sum = 0;
        for (size_t k = 1; k < star; ++k)
            sum ^= static_cast<unsigned char>(line[k]);
        char expected[3];
        std::snprintf(expected, sizeof expected, "%02X", sum);
        EXPECT_EQ(line.substr(star + 1, 2), expected) << line;
        EXPECT_NE(line.find(",Demo-Line-1,"), std::string::npos) << line;
        ++sentences;
    }
    EXPECT_GE(sentences, 1u) << received;
}

// The scenario stores the talker GP for every format: the vendor formats
// keep the prefix their autopilots read, the NMEA sentences carry the
// talker. Every message on the wire starts with its format's prefix.
TEST_F(EndToEndTest, EachVendorFormatKeepsItsOwnPrefixOnTheWire)
{
    const struct {
        const char* word;
        std::string prefix;
    } kPrefixes[] = {
        {"ROBTRACK", "$DNRTR,"}, {"EURO500", "$1AO"},     {"ROBNAV_AP9", "\x02"},
        {"NMEA_TNT", "$PRTNT,X,"}, {"NMEA_XTE", "$GPXTE,"}, {"NMEA_RMB", "$GPRMB,"},
    };
    for (const auto& f : kPrefixes) {
        SCOPED_TRACE(f.word);
        scenario_options options = Options(f.word);
        ASSERT_EQ(options.talker, "GP");
        options.duration = 2.0;
        options.output_interval = 0.5f;
        scenario_run run;
        const std::string received = SailToPlainServer(options, run);
        EXPECT_EQ(run.failure, "");
        size_t messages = 0;
        std::istringstream lines(received);
        for (std::string line; std::getline(lines, line); ++messages) {
            EXPECT_EQ(line.substr(0, f.prefix.size()), f.prefix) << line;
            EXPECT_EQ(line.back(), '\r') << line;
        }
        EXPECT_GE(messages, 1u) << received;
    }
}

// An autopilot that never answers (nothing listens at its port): the run
// fails, saying that no peer took the sentences, while the driver still
// ends cleanly on the exit command.
TEST_F(EndToEndTest, TheDemoToAnAutopilotThatNeverAnswersFailsSayingNoPeerTookTheSentences)
{
    scenario_options options = Options("NMEA_APB");
    options.listener.clear();
    options.autopilot_address = {127, 0, 0, 1};
    options.autopilot_port = hvl_test::UnusedPort();
    options.duration = 2.0;
    options.output_interval = 0.5f;
    const scenario_run run = run_scenario(options, nullptr);
    EXPECT_FALSE(run.autopilot_connected);
    EXPECT_EQ(run.failure, "no peer took the sentences: nothing at 127.0.0.1:" + std::to_string(options.autopilot_port) +
                               " accepted the driver's connection during the run");
    EXPECT_TRUE(run.driver_exited);
    EXPECT_EQ(run.driver_exit_code, 0);
}

TEST_F(EndToEndTest, TheDemoScenarioInLockStepMatchesTheGoldenTranscript)
{
    scenario_options options = Options("NMEA_APB");
    options.lock_step = true;
    options.step = 1.0;
    options.output_interval = 0.2f;
    const scenario_run run = run_scenario(options, nullptr);
    EXPECT_TRUE(run.failure.empty()) << run.failure;
    EXPECT_TRUE(run.driver_exited);
    EXPECT_EQ(run.driver_exit_code, 0);

    // Each message against the simulated vessel, apart from the golden text:
    // the cross-track error of its position on the line, and the bearings
    // made true by the position's grid convergence (the line's own bearing,
    // and the bearing from the position to the line's end).
    const scenario_line line = demo_line();
    const double lineBearing =
        std::atan2(line.end_easting - line.start_easting, line.end_northing - line.start_northing) * 180.0 / M_PI;
    auto true_bearing = [](double grid, float convergence) {
        double b = std::fmod(grid + convergence + 720.0, 360.0);
        return b >= 359.95 ? b - 360.0 : b; // printed as 0.0 from 359.95 on
    };
    constexpr double kTenth = 0.05 + 1e-9; // half the last printed decimal
    size_t messages = 0;
    for (const std::string& text : run.listener_lines) {
        if (!is_message_line(text))
            continue;
        ASSERT_LT(messages, run.published.size()) << "more messages than positions: " << text;
        const vessel_fix& fix = run.published[messages++];
        const message m = parse_line(text);
        const double offset = signed_offset(line.start_easting, line.start_northing, line.end_easting,
                                            line.end_northing, fix.easting, fix.northing);
        EXPECT_NEAR(nmea_cross_track(m), offset, 0.0005 + 1e-9) << text;
        const float convergence = fix.record.GetField<float>(NodeResultField::Convergence);
        EXPECT_NEAR(number(m, "bearing_origin_to_destination"), true_bearing(lineBearing, convergence), kTenth)
            << text;
        const double toEnd =
            std::atan2(line.end_easting - fix.easting, line.end_northing - fix.northing) * 180.0 / M_PI;
        EXPECT_NEAR(number(m, "bearing_present_to_destination"), true_bearing(toEnd, convergence), kTenth) << text;
        EXPECT_EQ(m.fields.at("heading_to_steer"), m.fields.at("bearing_present_to_destination")) << text;
    }
    EXPECT_EQ(messages, run.published.size()) << "a message per published position";

    std::string transcript;
    for (const std::string& line : run.listener_lines)
        transcript += filtered(line) + "\n";
    const fs::path golden = fs::path(END_TO_END_DATA) / "demo_transcript.txt";
    if (std::getenv("HVL_REGENERATE_GOLDEN")) {
        std::ofstream(golden) << transcript;
        GTEST_SKIP() << "wrote " << golden;
    }
    std::ifstream in(golden);
    ASSERT_TRUE(in) << golden << " is missing; regenerate it with HVL_REGENERATE_GOLDEN=1";
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(transcript, expected);
}

} // namespace
