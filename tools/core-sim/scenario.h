// The demo's scenario: the autopilot listener on loopback, the driver under
// the simulator with "Prefix" set and a format word as its file argument, a
// project with one survey line, and the vessel sailing across that line
// while the core publishes its results; then "CMD_EXIT". The demo and the
// end-to-end test run it; the caller sets up the registry, data folders and
// kernel namespace through the environment, which both children inherit.
#pragma once

#include "tools/core-sim/vessel.h"

#include <array>
#include <ostream>
#include <string>
#include <vector>

namespace Hvl::core_sim {

// The survey line of the scenario, grid coordinates in metres (UTM 31N,
// WGS 84), and its name.
struct scenario_line {
    double start_easting, start_northing, end_easting, end_northing;
    const char* name;
};
scenario_line demo_line();
// A zmt line file holding the line alone, as the scenario's project has it.
void write_line_file(const std::string& path, const scenario_line& line);
// The vessel of the scenario: it starts left of the line and crosses it
// about half-way through 20 s.
vessel_settings demo_vessel();
// The set-up record of the scenario (settings block 9).
sGeodeticSetup demo_setup_record();

struct simulator_settings;

// The scenario's vessel as the core defines it, into the settings: one node
// (named node_name) on one object, its position observation, the set-up of
// priority 0 that computes it (result ids 1 and 1), and the set-up record
// of demo_setup_record.
void add_vessel_definitions(simulator_settings& settings, const char* node_name);

// The settings of a driver that sails the demo's line: the project in
// project_folder with the line's file in its LineData (written here), the
// vessel's definitions, the core's node-result buffer, and a message every
// 0.1 s to the autopilot's port on loopback. The caller adds the child.
simulator_settings sailing_settings(const std::string& project_folder, int autopilot_port);

struct scenario_options {
    std::string driver;   // the driver program
    std::string listener; // the autopilot listener program
    // A real autopilot (or any TCP server) to sail to instead: its IPv4
    // address and port. Port 0: the listener on loopback takes the driver's
    // messages and prints them.
    std::array<BYTE, 4> autopilot_address = {127, 0, 0, 1};
    int autopilot_port = 0;
    std::string format_word = "NMEA_APB";
    // The talker of the driver's NMEA sentences, stored in the driver's
    // settings ("NMEA_Talker" of its registry key) before it starts: "GP",
    // which every NMEA reader takes. Empty stores none, and the driver
    // sends its own default "--". The vendor formats keep their own prefix
    // either way (TNT "$PRTNT").
    std::string talker = "GP";
    // Made if missing: the project folder and the line file go here.
    std::string folder;
    double duration = 20.0; // simulated seconds of the crossing
    double step = 0.1;      // simulated seconds between published positions
    float output_interval = 0.5f;
    // Lock-step: the next position is published only once the listener has
    // printed a message after the previous one, and the simulated time runs
    // apart from the clock, so that a run prints the same on every machine.
    bool lock_step = false;
    // The longest wait for one message in lock-step, at the test support's
    // scale: a bound on a hang.
    unsigned message_timeout_ms = 30000;
    // Lock-step latencies end at the message's arrival at the listener (its
    // CLOCK_MONOTONIC stamp) instead of at its line reaching the simulator
    // through the listener's output pipe.
    bool stamp_arrivals = false;
    // Lock-step: each position is published after a random pause of up to
    // this many microseconds, so that publications do not keep step with
    // the driver's loop (the next one would otherwise always come just after
    // the driver's pass that sent the last message).
    unsigned publish_jitter_us = 0;
    vessel_settings vessel = demo_vessel();
};

struct scenario_run {
    bool listener_started = false;
    bool driver_started = false;
    // Everything the listener printed, in order, and when each line came
    // (seconds on the steady clock since the listener started).
    std::vector<std::string> listener_lines;
    std::vector<double> line_times;
    // Lock-step: seconds from each publication to the message that followed
    // (its arrival at the listener with stamp_arrivals).
    std::vector<double> latencies;
    // Every position published, in order.
    std::vector<vessel_fix> published;
    // Sailing to an autopilot: whether the driver held a connection to it
    // at some time of the run. A run in which it never did fails: no peer
    // took the sentences.
    bool autopilot_connected = false;
    // The driver ended by itself (on CMD_EXIT, or before it: then the run
    // fails) and was reaped: its exit code, 128 + the signal's number when a
    // signal ended it. False when the simulator had to end it.
    bool driver_exited = false;
    int driver_exit_code = -1;
    std::string failure; // empty when every step worked
};

// Runs the scenario; every listener line is also written to `echo` when it
// is given, as it arrives.
scenario_run run_scenario(const scenario_options& options, std::ostream* echo);

// "HOST:PORT" of an autopilot: HOST an IPv4 address or a name that resolves
// to one, PORT 1-65535. Empty when it worked, else why not.
std::string parse_autopilot(const std::string& text, std::array<BYTE, 4>& address, int& port);

// A message line of the listener (not a connection, listening or bad-frame
// report).
bool is_message_line(const std::string& line);

} // namespace Hvl::core_sim
