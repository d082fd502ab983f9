/*
 * Stages a vessel crossing one survey line and reports how the driver coped with it. run_scenario
 * writes the line file, starts a listener unless an autopilot is given, starts the driver under
 * the simulator with the listener's or autopilot's port in its settings, publishes positions and
 * collects what came back in a scenario_run. The order matters: the port must be known and the
 * talker stored before the driver starts. The first failure noted in the run is kept and stops
 * further publishing, while a driver that did start is still ended and reaped. The vessel, its
 * definitions and its set-up record come from shared helpers, so that the simulated positions and
 * the driver's settings agree.
 */
#include "tools/core-sim/scenario.h"

#include "cad/attributes.h"
#include "cad/geometry.h"
#include "cad/primitives.h"
#include "cad/zmt_writer.h"
#include "foundation/HVLRegistry.h"
#include "foundation/HVLTime.h"
#include "foundation/TimeUtils.h"
#include "tools/core-sim/core_simulator.h"
#include "tools/core-sim/listener_child.h"
#include "tools/setup-record/SetupRecordBuilder.h"
#include "tools/test-support/timeout_scale.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <mutex>
#include <random>
#include <thread>

extern char** environ;

namespace Hvl::core_sim {

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The node and set-up ids tie the definitions, the vessel and the publications together:
// add_vessel_definitions offers them as result ids, demo_vessel carries them, and run_scenario
// publishes under kSetupId. Change them here only, never in one of those places.
constexpr DWORD kNodeId = 1;
constexpr DWORD kSetupId = 1;
constexpr LONG kObjectId = 1;
constexpr LONG kObservationId = 1;
constexpr LONG kPositionObservationType = 50;
constexpr uint32_t kLineRecordId = 10;
// The registry's product and group of the drivers' settings.
constexpr int kDriverProduct = 2;
constexpr int kDriversGroup = 3;
// Bounds of the waits on the children: only a fault takes them.
const auto kFirstMessageBound = hvl_test::Bound(std::chrono::seconds(60));
const DWORD kExitBoundMs = hvl_test::BoundMs(60000);
// 2024-03-07 12:00:00 UTC.
constexpr double kStartTime = 1709812800.0;
constexpr const char* kEndedDuringRun = "the driver ended during the run";

// Waits until the listener has printed more than count messages, in short
// slices, so that the wait ends soon after the driver has ended; false
// after the bound or once the driver has gone.
bool wait_messages_while_driver_lives(listener_child& listener, const core_simulator& simulator, size_t count,
                                      milliseconds bound)
{
    constexpr milliseconds kSlice(50);
    const auto end = clock_type::now() + bound;
    for (;;) {
        const auto left = std::chrono::duration_cast<milliseconds>(end - clock_type::now());
        // Past the bound the remaining time is negative, so it is clamped to 0. With 120 ms to go
        // the slices are about 50, 50 and 20 ms.
        if (listener.wait_messages_above(count, std::clamp(left, milliseconds(0), kSlice)))
            return true;
        // One last look without waiting: a message that came between the end of the slice and the
        // driver's end still counts.
        if (left <= kSlice || simulator.child_ended())
            return listener.wait_messages_above(count, milliseconds(0));
    }
}

clock_type::duration seconds_of(double seconds)
{
    return std::chrono::duration_cast<clock_type::duration>(std::chrono::duration<double>(seconds));
}

// Waits until the time comes or the driver ends, whichever is first; true
// when the driver has ended.
bool wait_until_driver_ends(const core_simulator& simulator, clock_type::time_point until)
{
    // Rounded up, so that the wait does not end before the time: 0.4 ms left waits 1 ms, not 0. A
    // time already past gives a negative count, which must become 0 before the cast to the
    // unsigned DWORD, where it would turn into a very long wait.
    const auto left = std::chrono::ceil<milliseconds>(until - clock_type::now());
    return simulator.wait_child_end(static_cast<DWORD>(std::max<milliseconds::rep>(left.count(), 0)));
}

} // namespace

// Builds the tree root, layer, polyline, single segment from the inside out. Each node is owned by
// its parent through a unique_ptr, so id and name are set before the node is moved into place; the
// whole tree goes when the function returns.
void write_line_file(const std::string& path, const scenario_line& line)
{
    const cad::attribute_code name = cad::four_cc("name");
    cad::group root;
    auto layer = std::make_unique<cad::group>();
    layer->id = 1;
    layer->string_attributes[name] = "Lines";
    auto polyline = std::make_unique<cad::line>();
    polyline->push_back(std::make_unique<cad::geom::line>(std::vector<vertex<double>>{
        {line.start_easting, line.start_northing}, {line.end_easting, line.end_northing}}));
    polyline->id = kLineRecordId;
    polyline->string_attributes[name] = line.name;
    layer->children.push_back(std::move(polyline));
    root.children.push_back(std::move(layer));
    zmt::write_zmt_file(std::u16string(path.begin(), path.end()), root);
}

namespace {

simulator_settings scenario_settings(const scenario_options& options, const std::array<BYTE, 4>& address, int port,
                                      const std::string& line_file)
{
    simulator_settings s;
    // The command line of the child: the program, then the format word as its one argument.
    s.child = {options.driver, options.format_word};
    s.driver_name = "Autopilot";
    s.address = address;
    s.port = port;
    s.output_interval = options.output_interval;
    s.node_result_name = "CORE_NODERES";

    add_vessel_definitions(s, "GNSS antenna");

    s.project_folder = (fs::path(options.folder) / "project").string();
    // Must be the file that run_scenario has already written below this same project folder.
    s.session_line_files = {line_file};
    return s;
}

// The talker into the driver's own settings key (the program's name, the
// driver's name), where the driver's dialog reads it at its first settings.
void store_talker(const scenario_options& options, const std::string& driver_name)
{
    // With no talker the key is not touched, so a value stored by an earlier run stays.
    if (options.talker.empty())
        return;
    // The key goes by the program's file name without folder and extension: "/opt/bin/apb.exe"
    // gives "apb".
    const CString program = fs::path(options.driver).stem().c_str();
    CHVLRegistry key(program, CString(driver_name.c_str()), kDriverProduct, kDriversGroup, HKEY_CURRENT_USER, false);
    key.SetValue("NMEA_Talker", CString(options.talker.c_str()));
}

} // namespace

// Replaces the node, object, observation and set-up lists rather than adding to them. The records
// refer to each other by id alone: the object and the observation name the node, and the set-up's
// entry names the observation and the node.
void add_vessel_definitions(simulator_settings& s, const char* node_name)
{
    s.result_id1 = kSetupId;
    s.result_id2 = kNodeId;
    sNodeDef node;
    node.nId = static_cast<LONG>(kNodeId);
    node.SetName(node_name);
    node.nObjId = kObjectId;
    s.nodes = {node};
    sObjDef object;
    object.nId = kObjectId;
    std::strncpy(object.szName, "Survey vessel", sizeof object.szName - 1);
    object.nRefNodeId = static_cast<LONG>(kNodeId);
    s.objects = {object};
    sObsDef observation;
    observation.nId = kObservationId;
    observation.nType = kPositionObservationType;
    observation.nFromNode = static_cast<LONG>(kNodeId);
    s.observations = {observation};
    s.driver_observations = {observation};

    simulator_setup setup;
    CAdjustDef::InitRecord(setup.record, static_cast<LONG>(kSetupId), "GNSS position");
    setup.record.nPriority = 0;
    setup.record.nLevel = 0;
    // Value-initialised, so that the fields not set below are zero.
    sAdjObsRecord entry{};
    entry.nState = kAdjStateUsed;
    entry.nObsId = kObservationId;
    entry.nFromNodeId = static_cast<LONG>(kNodeId);
    setup.entries = {entry};
    s.setups = {setup};

    const sGeodeticSetup record = demo_setup_record();
    // The settings take the record as raw bytes. assign copies them, so the local record may go
    // out of scope.
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&record);
    s.chart_datum.assign(bytes, bytes + sizeof record);
}

simulator_settings sailing_settings(const std::string& project_folder, int autopilot_port)
{
    const fs::path project(project_folder);
    // The error_code overload reports a failure without throwing, and a folder that is already
    // there is no error.
    std::error_code error;
    fs::create_directories(project / "LineData", error);
    const std::string line_file = (project / "LineData" / "demo.zmtline").string();
    write_line_file(line_file, demo_line());
    simulator_settings s;
    s.port = autopilot_port;
    s.output_interval = 0.1f;
    s.node_result_name = "CORE_NODERES";
    add_vessel_definitions(s, "GNSS antenna");
    s.project_folder = project.string();
    s.session_line_files = {line_file};
    return s;
}

scenario_line demo_line()
{
    // Runs 2000 m due north along easting 500000, the central meridian of the UTM zone. The
    // vessel's distance from the line is therefore its easting minus 500000, negative on the left.
    return {500000.0, 5760000.0, 500000.0, 5762000.0, "Demo-Line-1"};
}

vessel_settings demo_vessel()
{
    vessel_settings v;
    v.node_id = kNodeId;
    v.setup_id = kSetupId;
    // 50 m left of the line, heading north-east across it at 5 m/s: it
    // crosses after about 11.5 s and ends some 37 m right of it.
    v.start_easting = 499950.0;
    v.start_northing = 5760500.0;
    // The easting grows by 5 x sin 60° = 4.33 m/s: 50 / 4.33 gives the 11.5 s, and 20 s give 86.6
    // - 50 = 36.6 m to the right. The northing grows by 2.5 m/s, 50 m in 20 s, so the vessel stays
    // between the line's ends.
    v.course = 60.0;
    v.speed = 5.0;
    v.convergence = 0.0f; // on the zone's central meridian
    v.start_time = kStartTime;
    return v;
}

// Used both for the driver's settings and for the simulated vessel, so that both work in the same
// projection and datum.
sGeodeticSetup demo_setup_record()
{
    CSetupRecordBuilder b;
    b.Utm(31, true);
    b.AddDatum("WGS 84", "WGS 84", 6378137.0, 298.257223563); // EPSG:7030
    b.Wgs84Slot(0);
    return b.Record();
}

namespace {

// The clock of the listener's arrival stamps.
double monotonic_seconds()
{
    // CLOCK_MONOTONIC counts from one origin for all processes of the machine, so a stamp taken in
    // the listener can be compared with one taken here.
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Whether the process holds an established TCP connection to the address
// and port: its sockets (/proc/PID/fd) among the connections of its network
// namespace (/proc/PID/net/tcp, addresses as the kernel stores them).
bool holds_connection_to(DWORD pid, const std::array<BYTE, 4>& address, int port)
{
    const std::string proc = "/proc/" + std::to_string(pid);
    std::vector<std::string> inodes;
    // A process that has gone gives an empty iteration instead of an exception, hence no sockets
    // and false.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(proc + "/fd", error)) {
        // A descriptor may be closed between the listing and the reading of its link; such an
        // entry is skipped.
        std::error_code link_error;
        const std::string target = fs::read_symlink(entry.path(), link_error).string();
        // A socket's link reads "socket:[12345]": 8 characters before the inode and one after it,
        // so of 14 characters substr(8, 5) leaves "12345".
        if (!link_error && target.rfind("socket:[", 0) == 0 && target.back() == ']')
            inodes.push_back(target.substr(8, target.size() - 9));
    }
    if (inodes.empty())
        return false;
    std::ifstream table(proc + "/net/tcp");
    std::string line;
    std::getline(table, line); // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        // The table's first ten columns in order. Only remote, state and inode are used, but the
        // others must be read to reach the inode.
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
            continue;
        const size_t colon = remote.find(':');
        if (state != "01" || colon == std::string::npos) // 01: established
            continue;
        const uint32_t raw = static_cast<uint32_t>(std::strtoul(remote.substr(0, colon).c_str(), nullptr, 16));
        BYTE bytes[4];
        std::memcpy(bytes, &raw, sizeof bytes);
        // Unlike the address, the port is printed as a plain hexadecimal number: 277E is 10110.
        const int remote_port = static_cast<int>(std::strtol(remote.substr(colon + 1).c_str(), nullptr, 16));
        // The table lists the connections of the whole network namespace. The inode is what shows
        // that this one belongs to the process.
        if (remote_port == port && std::equal(bytes, bytes + 4, address.begin()) &&
            std::find(inodes.begin(), inodes.end(), inode) != inodes.end())
            return true;
    }
    return false;
}

} // namespace

// Address and port are written only after every check has passed, so a failure leaves the caller's
// values as they were.
std::string parse_autopilot(const std::string& text, std::array<BYTE, 4>& address, int& port)
{
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size())
        return "\"" + text + "\" is not HOST:PORT";
    const std::string host = text.substr(0, colon);
    const std::string digits = text.substr(colon + 1);
    char* end = nullptr;
    const long value = std::strtol(digits.c_str(), &end, 10);
    // strtol alone would take a sign or leading blanks, so everything but digits is refused
    // separately. A number too large for a long comes back as LONG_MAX and fails the range check.
    if (*end != '\0' || digits.find_first_not_of("0123456789") != std::string::npos || value < 1 || value > 65535)
        return "the port \"" + digits + "\" is not one of 1-65535";
    addrinfo hints{};
    hints.ai_family = AF_INET; // the driver's settings hold an IPv4 address
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found)
        return "\"" + host + "\" names no IPv4 address";
    const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const uint32_t a = ntohl(in->sin_addr.s_addr);
    freeaddrinfo(found);
    address = {static_cast<BYTE>(a >> 24), static_cast<BYTE>(a >> 16), static_cast<BYTE>(a >> 8), static_cast<BYTE>(a)};
    port = static_cast<int>(value);
    return std::string();
}

bool is_message_line(const std::string& line)
{
    // rfind with position 0 matches only at the start of the line. A line must also carry a
    // checksum field, so other output of the listener is not taken for a message.
    return !line.empty() && line.rfind("listening on", 0) != 0 && line.rfind("connection ", 0) != 0 &&
           line.rfind("bad frame", 0) != 0 && line.find(" checksum=") != std::string::npos;
}

scenario_run run_scenario(const scenario_options& options, std::ostream* echo)
{
    scenario_run run;
    std::error_code error;
    fs::create_directories(fs::path(options.folder) / "project" / "LineData", error);
    const std::string line_file = (fs::path(options.folder) / "project" / "LineData" / "demo.zmtline").string();
    const scenario_line line = demo_line();
    write_line_file(line_file, line);

    if (options.autopilot_port != 0 && options.lock_step) {
        run.failure = "lock-step needs the listener: a real autopilot reports nothing back";
        return run;
    }
    // With a real autopilot there is no listener of our own.
    std::unique_ptr<listener_child> own;
    if (options.autopilot_port == 0)
        own = std::make_unique<listener_child>(options.listener, echo, options.stamp_arrivals);
    run.listener_started = own && own->started();
    // The listener comes up before the driver because its port goes into the driver's settings.
    // Port 0 stands for failure here.
    const int port = options.autopilot_port != 0 ? options.autopilot_port : run.listener_started ? own->wait_port() : 0;
    if (port == 0) {
        run.failure = "the listener did not start";
        return run;
    }
    const std::array<BYTE, 4> loopback = {127, 0, 0, 1};

    simulator_settings settings = scenario_settings(options, own ? loopback : options.autopilot_address, port, line_file);
    // Before the simulator is constructed, since that starts the driver, and before settings is
    // moved from.
    store_talker(options, settings.driver_name);
    core_simulator simulator(std::move(settings));
    run.driver_started = simulator.child_started();
    if (!run.driver_started) {
        run.failure = "the driver did not start";
        return run;
    }
    // CMD_SETTINGS is sent only once CMD_INIT is acknowledged. A failure does not return here:
    // both publishing branches are skipped, and the end of the function still ends and reaps the
    // driver.
    if (!simulator.send_command(CChildProcess::CMD_INIT) || !simulator.send_command(CChildProcess::CMD_SETTINGS))
        run.failure = simulator.child_ended() ? "the driver ended before it acknowledged its settings"
                                              : "the driver did not acknowledge its settings";
    // Every wait below ends with the driver: nothing comes from a driver
    // that has gone.
    const auto driver_ended = [&] {
        // Asking also records the failure, unless an earlier one is there. That is why some calls
        // below ignore the result.
        if (!simulator.child_ended())
            return false;
        if (run.failure.empty())
            run.failure = kEndedDuringRun;
        return true;
    };

    const vessel boat(options.vessel, demo_setup_record());
    // Rounded to the nearest count, as the quotient may fall just short: 0.3 / 0.1 is slightly
    // below 3 and would be cut to 2. The defaults give 200 steps, hence 201 positions with the one
    // at 0.
    const int steps = static_cast<int>(options.duration / options.step + 0.5);
    if (run.failure.empty() && options.lock_step) {
        // Never null here: lock-step with an autopilot was refused above, and without one the
        // listener was made and has started.
        listener_child& listener = *own;
        // Until the driver has taken its settings and the line it sends
        // nothing: the first position goes out with new times until the
        // first message comes.
        vessel_fix first = boat.at(0.0);
        const auto end = clock_type::now() + kFirstMessageBound;
        for (int k = 0; clock_type::now() < end; ++k) {
            // The trial times begin 60 s before the scenario's start and grow by 1 s a try. At 1.5
            // s a try, an unscaled bound of 60 s allows about 40, so they stay earlier than the
            // times of the crossing.
            const SYSTEMTIME time = HVLTimeToSystemTime(CHVLTime(options.vessel.start_time - 60.0 + k));
            first.record.SetField(NodeResultField::Time, time);
            simulator.publish(first.record, kSetupId);
            if (wait_messages_while_driver_lives(listener, simulator, 0, milliseconds(1500)) || driver_ended())
                break;
        }
        // However many tries it took, position 0 is recorded once, with the time of its last try,
        // and without a latency. In a run without failure, latencies[k - 1] therefore belongs to
        // published[k].
        if (run.failure.empty() && listener.messages() == 0)
            run.failure = "no message came for the first position";
        else if (run.failure.empty())
            run.published.push_back(first);
        std::mt19937 jitter(12345u); // the same pauses in every run
        std::uniform_int_distribution<unsigned> pause(0, options.publish_jitter_us);
        for (int k = 1; run.failure.empty() && k <= steps; ++k) {
            // Read before publishing, or a quick message would already be counted and the wait
            // would look for one more. The same number later picks the message's arrival stamp.
            const size_t before = listener.messages();
            const vessel_fix fix = boat.at(k * options.step);
            // Before the clocks are read, so that the pause is not part of the latency.
            if (options.publish_jitter_us > 0)
                std::this_thread::sleep_for(std::chrono::microseconds(pause(jitter)));
            const auto published = clock_type::now();
            // A second reading on the clock of the listener's stamps. Both readings come before
            // the publication, so its own duration counts in the latency.
            const double published_monotonic = monotonic_seconds();
            simulator.publish(fix.record, kSetupId);
            run.published.push_back(fix);
            if (!wait_messages_while_driver_lives(listener, simulator, before,
                                                  milliseconds(hvl_test::BoundMs(options.message_timeout_ms)))) {
                // Either the driver has gone, which the call records, or it still runs and the
                // message is overdue.
                if (!driver_ended())
                    run.failure = "no message came for position " + std::to_string(k);
            } else if (options.stamp_arrivals) {
                const double arrived = listener.message_arrival(before);
                // A negative arrival means that there is no stamp; subtracting from it would give
                // a meaningless latency.
                if (arrived < 0.0)
                    run.failure = "the listener gave no arrival stamp for position " + std::to_string(k);
                else
                    run.latencies.push_back(arrived - published_monotonic);
            } else {
                run.latencies.push_back(std::chrono::duration<double>(clock_type::now() - published).count());
            }
        }
    } else if (run.failure.empty()) {
        // Positions are due at fixed times after this start, not a step after the previous one, so
        // small delays do not add up: with a step of 0.1 s, position 50 is due at 5.0 s.
        const auto start = clock_type::now();
        for (int k = 0; k <= steps && !driver_ended(); ++k) {
            if (wait_until_driver_ends(simulator, start + seconds_of(k * options.step))) {
                driver_ended();
                break;
            }
            const vessel_fix fix = boat.at(k * options.step);
            simulator.publish(fix.record, kSetupId);
            run.published.push_back(fix);
            // Looked up after each publication until it is found once. A connection that is lost
            // later still counts.
            if (!own && !run.autopilot_connected)
                run.autopilot_connected =
                    holds_connection_to(simulator.child_pid(), options.autopilot_address, options.autopilot_port);
        }
        // The last position's message may still be on its way; none comes
        // from a driver that has ended meanwhile.
        const auto last_message = clock_type::now() + seconds_of(options.output_interval) + milliseconds(100);
        if (run.failure.empty() && wait_until_driver_ends(simulator, last_message))
            driver_ended();
        // A last look, for a connection made only during the closing wait.
        if (!own && !run.autopilot_connected)
            run.autopilot_connected =
                holds_connection_to(simulator.child_pid(), options.autopilot_address, options.autopilot_port);
    }

    // A driver that has ended, before CMD_EXIT (which fails the run) or in
    // its wait, is reaped at once, so that its exit code is known.
    if (driver_ended() || simulator.send_command(CChildProcess::CMD_EXIT) || simulator.child_ended())
        run.driver_exited = simulator.wait_child_exit(kExitBoundMs, run.driver_exit_code);
    // Reached when CMD_EXIT went unacknowledged by a driver still running, or when the driver did
    // not end within kExitBoundMs. An earlier failure keeps its text, as it is nearer to the
    // cause.
    if (!run.driver_exited) {
        simulator.kill_child();
        if (run.failure.empty())
            run.failure = "the driver did not end on CMD_EXIT";
    }
    // Reported only when nothing else failed, since a driver that stopped early may have had no
    // chance to connect.
    if (!own && run.failure.empty() && !run.autopilot_connected) {
        const auto& a = options.autopilot_address;
        run.failure = "no peer took the sentences: nothing at " + std::to_string(a[0]) + "." + std::to_string(a[1]) +
                      "." + std::to_string(a[2]) + "." + std::to_string(a[3]) + ":" +
                      std::to_string(options.autopilot_port) + " accepted the driver's connection during the run";
    }
    if (own) {
        // The listener prints "connection closed" once the driver is gone.
        std::this_thread::sleep_for(milliseconds(100));
        // Stopped before its lines and times are copied, so that both are taken after the
        // listener's work is over.
        own->stop();
        run.listener_lines = own->lines();
        run.line_times = own->times();
    }
    return run;
}

} // namespace Hvl::core_sim
