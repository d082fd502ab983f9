// The core simulator: plays the suite's core process towards one driver. It
// creates the link of a prefix (the six named events and the settings
// buffer), fills the settings buffer with the driver's settings record, the
// names of the result and monitor buffers and the definition records, starts
// the driver with "Prefix" in its environment, hands it commands through
// settings block 1 and takes the commands the driver sends back through
// "REMOTE_CMDBUF".
#pragma once

#include "corelink/ChildProcess.h"
#include "corelink/IpcBuffer.h"
#include "corelink/NodeResult.h"
#include "corelink/RemoteCmd.h"
#include "corelink/SessionBuffer.h"
#include "definitions/AdjDef.h"
#include "definitions/records/DefRecords.h"
#include "platform/win32/Types.h"
#include "tools/test-support/timeout_scale.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Hvl::core_sim {

// One computation set-up as the core hands it over: its settings record
// (block 37 + 2k) and its observation entries (block 38 + 2k), the entries
// carrying the observation id and the two node ids in their id fields.
struct simulator_setup {
    sAdjustDef record{};
    std::vector<sAdjObsRecord> entries;
};

struct simulator_settings {
    // The driver program and its arguments (first the program). Empty: no
    // child is started and a driver may attach by the prefix on its own.
    std::vector<std::string> child;
    // The number in the prefix "%08X_%04d" (our process id, this number).
    int number = 1;
    // Whether the driver starts with SIGTERM, SIGINT and SIGHUP blocked, so
    // that one sent before its handler is in waits for it; false plays a
    // core that does not.
    bool hold_stop_signals = true;
    // How long a command waits for the driver's acknowledgement: a bound on
    // a hang, at the test support's scale.
    DWORD ack_timeout_ms = hvl_test::BoundMs(60000);

    // The driver settings record (settings block 2).
    std::string driver_name = "Autopilot";
    std::array<BYTE, 4> address = {127, 0, 0, 1};
    LONG port = -1;
    float output_interval = 1.0f;

    // Buffer names (at most 15 characters); empty gives names made from our
    // process id.
    std::string monitor_name;
    std::string result_name1;
    std::string result_name2;
    // Names of the core's node-result buffer (block 14) and multibeam result
    // buffer (block 17); empty leaves the block's name empty.
    std::string node_result_name;
    std::string mbe_result_name;
    // Block 8: record 2 is also the node id the settings give a driver.
    DWORD result_id1 = 0;
    DWORD result_id2 = 0;
    LONG value18 = 0;
    BYTE output_enabled = 1;
    BYTE show_window = 1;

    // Definition records: blocks 4 (observations), 5 (nodes), 13 (the
    // driver's own observations), 19 (systems) and 20 (objects).
    std::vector<sObsDef> observations;
    std::vector<sNodeDef> nodes;
    std::vector<sObsDef> driver_observations;
    std::vector<sSysDef> systems;
    std::vector<sObjDef> objects;

    // Computation set-ups, in pairs of blocks after the first 36.
    std::vector<simulator_setup> setups;
    // A project made in this folder (its settings file and every project
    // sub-folder of the folder flags: "LineData", "LogFiles", "TEMP" ...)
    // and registered as the current one under
    // "ProjectSettingsFile 9"; empty: none.
    std::string project_folder;
    // The geodetic set-up record of settings block 9 (3080 bytes); empty: the
    // block holds no record.
    std::vector<BYTE> chart_datum;
    // zmt line files whose lines, all selected, make the session written to
    // "CTRL_SESSION_BUFFER"; a missing file gives no line. Empty: no session.
    std::vector<std::string> session_line_files;
};

// One multibeam ping as the core publishes it: a group of four blocks in the
// multibeam result buffer (block 17's name).
struct simulator_ping {
    DWORD result_id = 1;
    DWORD system_id = 0;
    sNodeResult swath_node; // the node of a single-head system
    std::vector<sXYZData> beams;
    sNodeResult reference; // the ping's reference result (a multi-transducer system's geometry)
    SYSTEMTIME time{};     // the ping time, the beams' block time
};

// A ping of beam_count beams (at least 2) spread evenly across the node's
// heading from half_width to port to half_width to starboard, at the node
// result's time and position; the node is also the reference.
simulator_ping fan_ping(const sNodeResult& node, DWORD system_id, DWORD result_id, double half_width,
                        int beam_count);

// One command the driver sent back.
struct remote_command {
    SYSTEMTIME time{};
    DWORD code = 0;
    DWORD value = 0;
    std::array<BYTE, CRemoteCmd::kPayloadSize> payload{};
    // The payload's leading text, up to its first zero.
    std::string text() const;
};

class core_simulator {
public:
    // Creates the link, fills the settings buffer and starts the child.
    explicit core_simulator(simulator_settings settings);
    // Ends a child that still runs and reaps it.
    ~core_simulator();
    core_simulator(const core_simulator&) = delete;
    core_simulator& operator=(const core_simulator&) = delete;

    const CString& prefix() const { return m_link->GetPrefix(); }
    const simulator_settings& settings() const { return m_settings; }
    CChildProcess& link() { return *m_link; }
    bool child_started() const { return m_link->GetChildProcessId() != 0; }
    DWORD child_pid() const { return m_link->GetChildProcessId(); }

    // Writes every settings block again from the settings.
    void write_settings();

    // Writes the code into block 1, sets NEW_SETTINGS and waits for
    // SETTINGS_READ up to the acknowledgement time-out; false at once when
    // the child has ended or ends meanwhile, since no answer can come then.
    bool send_command(DWORD code);
    // Whether the child this simulator started has ended (false without one).
    bool child_ended() const;

    // Waits up to timeout_ms for an event the driver sets and resets it;
    // false at once when the child has ended or ends meanwhile.
    bool wait_driver_event(int index, DWORD timeout_ms);

    // Takes the next command the driver sent back, waiting up to timeout_ms
    // or until the child has ended; the command buffer is opened once the
    // driver has made it.
    bool take_remote_command(remote_command& command, DWORD timeout_ms);

    // The child's exit: true with its exit code (128 + signal when a signal
    // ended it) when it ended within timeout_ms.
    bool wait_child_exit(DWORD timeout_ms, int& exit_code);
    // Waits up to timeout_ms for the child to end, without reaping it; true
    // once it has ended, false after the time (and at once without a child).
    bool wait_child_end(DWORD timeout_ms) const;
    // Kills a child that still runs and reaps it.
    void kill_child();
    // The path of the project's settings file; empty without a project.
    const std::string& project_settings_file() const { return m_projectFile; }
    // Writes the session of the line files (again); false when it could not
    // be stored.
    bool write_session();

    // One cycle of the core's results, with the record's own time: first the
    // framework's first result buffer (block 6's name: a header naming the
    // set-up, then the node's record), then the core's node-result buffer
    // (block 14's name: block 1 the 552-byte record announcing the steered
    // node, block 2 the active-line record), so that a driver that sees the
    // second finds the first complete. False when a buffer is not named or
    // cannot be locked.
    bool publish(const sNodeResult& result, DWORD setup_id);
    // The ping as the multibeam buffer's only group (ids 94 to 97; records:
    // result id, beam count, 0, system id; the swath node; the beams; the
    // reference). False without a multibeam buffer name or its lock.
    bool publish_ping(const simulator_ping& ping);

private:
    std::string name_or_default(const std::string& name, const char* suffix) const;
    // Waits for the event up to timeout_ms; false on the time-out and when
    // the child has ended first.
    bool wait_while_child_lives(HANDLE event, DWORD timeout_ms) const;

    simulator_settings m_settings;
    std::unique_ptr<CChildProcess> m_link;
    void make_project();

    std::unique_ptr<CRemoteCmd> m_remote;
    std::unique_ptr<CIpcBuffer> m_results1;
    std::unique_ptr<CIpcBuffer> m_nodeResults;
    std::unique_ptr<CIpcBuffer> m_mbeResults;
    std::unique_ptr<CSessionBuffer> m_session;
    std::string m_projectFile;
    bool m_reaped = false;
};

} // namespace Hvl::core_sim
