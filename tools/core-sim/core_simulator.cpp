/*
 * Plays the core's side of the shared-memory link to a driver process. The constructor prepares
 * the project and session, creates the link, which starts the child, and then fills the settings
 * buffer through it; commands and events afterwards pass over the same link, while result buffers
 * are made on the first publish. Settings and node results are first laid out as a plan of blocks
 * and then written under the buffer's lock. Waits for the driver's events also watch the child's
 * process handle, so a driver that has ended cuts them short. A shared flag records that no child
 * is left to reap.
 */
#include "tools/core-sim/core_simulator.h"

#include "corelink/Session.h"
#include "corelink/SettingsBufferMap.h"
#include "foundation/HVLRegistry.h"
#include "infrastructure/ProjectSettings.h"
#include "platform/win32/Kernel.h"
#include "platform/win32/Time.h"

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

namespace Hvl::core_sim {

namespace {

// Blocks the core fills although no reader here knows their contents: a
// small block without records keeps the numbering of those that follow.
constexpr DWORD kPlaceholderSize = 4;
// The header list is written without records, so this size only gives its block the smallest
// possible room, one byte.
constexpr DWORD kHeaderListRecordSize = 1;
// The computation set-ups follow this many blocks, two blocks each.
constexpr int kBlocksBeforeSetups = 36;
// Every set-up uses these same two ids, and blocks 16 and 18 carry them as well, so only the
// position tells one pair from another: the first set-up is in blocks 37 and 38, the second in 39
// and 40.
constexpr DWORD kSetupBlockId = 16;
constexpr DWORD kSetupEntriesBlockId = 18;
// The core's node-result buffer: block 1 record 1 announces the steered node
// at byte 32; block 2 holds the active-line record.
constexpr DWORD kNodeAnnouncementSize = 552;
constexpr size_t kAnnouncedNodeOffset = 32;
constexpr DWORD kActiveLineRecordSize = 464;
// The first block of a ping's group in the multibeam result buffer.
constexpr DWORD kPingBlockId = 94;

// One block to be written. The plan owns nothing: the records it points at must stay alive and in
// place until the write is done. A plan with 0 records still gets a block with room for one.
struct block_plan {
    DWORD record_size;
    DWORD records;
    const void* data; // records laid end to end; null writes nothing
};

// Releases a lock that is already held. The constructor does not lock, so create one only after
// Lock() has succeeded; every later return then unlocks.
class buffer_hold {
public:
    explicit buffer_hold(CIpcBuffer& buffer) : m_buffer(buffer) {}
    ~buffer_hold() { m_buffer.Unlock(); }
    buffer_hold(const buffer_hold&) = delete;
    buffer_hold& operator=(const buffer_hold&) = delete;

private:
    CIpcBuffer& m_buffer;
};

// Longer names are cut to kBufferNameSize - 1 bytes, so the last byte of the field is never
// overwritten by the text.
sBufferName make_name(const std::string& text)
{
    sBufferName name;
    std::memcpy(name.szName, text.data(), std::min<size_t>(text.size(), kBufferNameSize - 1));
    return name;
}

// Points straight into the vector, which must not be changed or destroyed before the write. An
// empty list gives 0 records and a null pointer.
template <class T>
block_plan records_of(const std::vector<T>& list)
{
    return {static_cast<DWORD>(sizeof(T)), static_cast<DWORD>(list.size()), list.empty() ? nullptr : list.data()};
}

// SIGTERM, SIGINT and SIGHUP blocked on this thread while it lives. A child
// started meanwhile inherits the mask: a stop signal sent before the
// driver's handler is in waits for it instead of killing the driver by its
// default action; the driver unblocks them once it handles them.
class stop_signals_held {
public:
    explicit stop_signals_held(bool hold)
    {
        if (!hold) {
            // With a null set the call changes nothing and only reads the current mask, so the
            // destructor can restore it in the same way in both cases.
            pthread_sigmask(SIG_SETMASK, nullptr, &m_before);
            return;
        }
        sigset_t stops;
        sigemptyset(&stops);
        for (const int signal : {SIGTERM, SIGINT, SIGHUP})
            sigaddset(&stops, signal);
        pthread_sigmask(SIG_BLOCK, &stops, &m_before);
    }
    // Putting back the whole earlier mask, instead of unblocking the three signals, keeps blocked
    // what the caller had blocked before.
    ~stop_signals_held() { pthread_sigmask(SIG_SETMASK, &m_before, nullptr); }
    stop_signals_held(const stop_signals_held&) = delete;
    stop_signals_held& operator=(const stop_signals_held&) = delete;

private:
    sigset_t m_before{};
};

} // namespace

// A payload filled to its last byte has no zero, so its size bounds the text instead.
std::string remote_command::text() const
{
    const void* zero = std::memchr(payload.data(), 0, payload.size());
    const size_t n = zero ? static_cast<size_t>(static_cast<const BYTE*>(zero) - payload.data()) : payload.size();
    return std::string(reinterpret_cast<const char*>(payload.data()), n);
}

core_simulator::core_simulator(simulator_settings settings) : m_settings(std::move(settings))
{
    // The project and the session are there before the driver starts.
    if (!m_settings.project_folder.empty())
        make_project();
    if (!m_settings.session_line_files.empty())
        write_session();
    {
        // The inner scope ends right after the child is started, so this thread gets its own mask
        // back before the settings are written.
        const stop_signals_held held(m_settings.hold_stop_signals);
        m_link = std::make_unique<CChildProcess>(m_settings.child, GetCurrentProcessId(), m_settings.number, 1);
    }
    // Needs the link, because the settings buffer belongs to it.
    write_settings();
    m_remote = std::make_unique<CRemoteCmd>();
    // Without a child there is nothing to wait for: the flag makes kill_child and wait_child_exit
    // return at once, so they never use process id 0.
    if (!child_started())
        m_reaped = true;
}

core_simulator::~core_simulator()
{
    kill_child();
}

// Nothing is reported on failure: folder errors land in an error code that is not looked at, and a
// settings file that cannot be opened or written ends the method before the project is registered.
void core_simulator::make_project()
{
    namespace fs = std::filesystem;
    const fs::path folder(m_settings.project_folder);
    std::error_code error;
    // Every sub-folder a project has, by its folder flag, as the suite makes
    // a new project: the driver's line files go to LineData and TEMP, its
    // logs to LogFiles.
    fs::create_directories(folder, error);
    // Tries bits 0 to 30 one at a time; a flag that has no folder gives an empty name and is
    // skipped. The name is appended to the folder as plain text, so it has to bring its own
    // separator.
    for (int bit = 0; bit < 31; ++bit) {
        const CString name = CProjectSettings::GetSubFolderName(DWORD{1} << bit);
        if (!name.IsEmpty())
            fs::create_directories(fs::path(std::string(folder.string()) + name.GetString()), error);
    }
    const fs::path file = folder / "project.kdt";
    try {
        CProjectSettings project(FALSE, 0);
        if (!project.Open(file.c_str(), 0))
            return;
        project.SerializeSettings(*project.GetArchive(), FALSE);
        project.Close();
    } catch (CException* e) {
        // These exceptions are thrown as pointers, and the handler has to free them through
        // Delete.
        e->Delete();
        return;
    }
    CHVLRegistry registry(0, 0, HKEY_CURRENT_USER, false);
    registry.SetValue(CString("ProjectSettingsFile 9"), CString(file.c_str()));
    // Set last, so an empty path tells the caller that no project was made.
    m_projectFile = file.string();
}

bool core_simulator::write_session()
{
    // The buffer is opened on the first call and kept for later ones.
    if (!m_session) {
        m_session = std::make_unique<CSessionBuffer>();
        m_session->Open(false);
    }
    // A new session for each call, so writing again replaces the lines instead of adding to those
    // of the call before.
    CSession session;
    for (const std::string& path : m_settings.session_line_files)
        session.AddProjectFile(path.c_str(), TRUE, FALSE);
    return m_session->StoreSession(session);
}

// Gives the same name each time for the same arguments, which publish relies on to open the buffer
// that the settings block names. Process id 4660 with "_RES1" gives "00001234_RES1"; a given name
// is only cut to the length limit.
std::string core_simulator::name_or_default(const std::string& name, const char* suffix) const
{
    if (!name.empty())
        return name.substr(0, kBufferNameSize - 1);
    char text[kBufferNameSize];
    std::snprintf(text, sizeof text, "%08X%s", static_cast<unsigned>(GetCurrentProcessId()), suffix);
    return text;
}

// The plan is built first and then written under a single lock, so a reader that takes the lock
// never meets a half-written set. The plan points at the locals below and at the settings, which
// therefore have to live until the last loop is done. If the lock cannot be had, nothing is
// written.
void core_simulator::write_settings()
{
    CIpcBuffer& buffer = *m_link->GetSettingsBuffer();

    sSettingsCommand command;
    sSysDef driver;
    driver.nSize = sSysDef::kSize;
    driver.byVersion = sSysDef::kVersion;
    driver.nId = 1;
    driver.SetName(m_settings.driver_name.c_str());
    driver.SetIpv4Address(m_settings.address[0], m_settings.address[1], m_settings.address[2],
                          m_settings.address[3]);
    driver.nPort = m_settings.port;
    driver.fOutputInterval = m_settings.output_interval;
    const sBufferName monitor = make_name(name_or_default(m_settings.monitor_name, "_MON"));
    const sBufferName result1 = make_name(name_or_default(m_settings.result_name1, "_RES1"));
    const sBufferName result2 = make_name(name_or_default(m_settings.result_name2, "_RES2"));
    const sBufferName node_results = make_name(m_settings.node_result_name);
    const sBufferName mbe_results = make_name(m_settings.mbe_result_name);
    const DWORD ids[2] = {m_settings.result_id1, m_settings.result_id2};
    const LONG value18 = m_settings.value18;

    // Keeps the fixed blocks from reaching into the range where the set-ups start.
    static_assert(kSettingsBlockCount <= kBlocksBeforeSetups);
    // Two set-ups, for example, make 36 + 4 = 40 blocks.
    const int block_count = kBlocksBeforeSetups + 2 * static_cast<int>(m_settings.setups.size());
    // Every block starts as a 4-byte placeholder without records; those not assigned below stay so
    // and only hold their place in the numbering.
    std::vector<block_plan> plan(static_cast<size_t>(block_count), block_plan{kPlaceholderSize, 0, nullptr});
    // Block numbers count from 1, the vector from 0.
    auto at = [&plan](int b) -> block_plan& { return plan[static_cast<size_t>(b - 1)]; };
    at(SETTINGS_BLOCK_COMMAND) = {kSettingsCommandSize, 1, &command};
    at(SETTINGS_BLOCK_DRIVER_SETTINGS) = {sSysDef::kSize, 1, &driver};
    at(SETTINGS_BLOCK_MONITOR_NAME) = {kBufferNameSize, 1, &monitor};
    at(SETTINGS_BLOCK_OBS_DEFS) = records_of(m_settings.observations);
    at(SETTINGS_BLOCK_NODE_DEFS) = records_of(m_settings.nodes);
    at(SETTINGS_BLOCK_RESULT_NAME1) = {kBufferNameSize, 1, &result1};
    at(SETTINGS_BLOCK_RESULT_NAME2) = {kBufferNameSize, 1, &result2};
    at(SETTINGS_BLOCK_RESULT_IDS) = {kResultIdSize, 2, ids};
    // A shorter record is padded with zeros to the record size.
    std::vector<BYTE> datum = m_settings.chart_datum;
    // A longer record is cut to the same size. An empty one must stay empty, since that is what
    // gives the block 0 records below.
    if (!datum.empty())
        datum.resize(kDatumSetupSize, 0);
    at(SETTINGS_BLOCK_DATUM_SETUP) = {kDatumSetupSize, datum.empty() ? 0u : 1u, datum.data()};
    at(SETTINGS_BLOCK_DRIVER_OBS_DEFS) = records_of(m_settings.driver_observations);
    at(SETTINGS_BLOCK_NODE_RESULT_NAME) = {kBufferNameSize, 1, &node_results};
    at(SETTINGS_BLOCK_MBE_RESULT_NAME) = {kBufferNameSize, 1, &mbe_results};
    at(SETTINGS_BLOCK_VALUE18) = {kValue18Size, 1, &value18};
    at(SETTINGS_BLOCK_SYS_DEFS) = records_of(m_settings.systems);
    at(SETTINGS_BLOCK_OBJ_DEFS) = records_of(m_settings.objects);
    at(SETTINGS_BLOCK_HEADER_LIST) = {kHeaderListRecordSize, 0, nullptr};
    at(SETTINGS_BLOCK_OUTPUT_ENABLED) = {kFlagByteSize, 1, &m_settings.output_enabled};
    at(SETTINGS_BLOCK_SHOW_WINDOW) = {kFlagByteSize, 1, &m_settings.show_window};
    // Indexed by block number, hence the extra element. Zero means that the block's id is its own
    // number.
    std::vector<DWORD> ids_of(static_cast<size_t>(block_count) + 1, 0);
    for (size_t k = 0; k < m_settings.setups.size(); ++k) {
        const simulator_setup& setup = m_settings.setups[k];
        // For the second set-up, k = 1, this gives 36 + 1 + 2 = 39, with its entries in block 40.
        const int b = kBlocksBeforeSetups + 1 + 2 * static_cast<int>(k);
        at(b) = {static_cast<DWORD>(sizeof(sAdjustDef)), 1, &setup.record};
        at(b + 1) = records_of(setup.entries);
        ids_of[static_cast<size_t>(b)] = kSetupBlockId;
        ids_of[static_cast<size_t>(b + 1)] = kSetupEntriesBlockId;
    }

    if (!buffer.Lock())
        return;
    buffer_hold hold(buffer);
    // The inner buffer counts blocks from 0, while the calls on the outer one count from 1; i and
    // b in the loop below are the same block in the two countings.
    Hvl::MultiIPCBuffer& blocks = buffer.Buffer();
    // Set-ups of an earlier write beyond the current ones go.
    if (static_cast<int>(blocks.GetBlockCount()) > block_count)
        buffer.RemoveBlocksFrom(block_count + 1);
    for (int b = 1; b <= block_count; ++b) {
        const block_plan& p = at(b);
        const uint32_t i = static_cast<uint32_t>(b - 1);
        // Room for at least one record, so that an empty list still gets a block of its record
        // size.
        const DWORD data_size = std::max<DWORD>(p.records, 1) * p.record_size;
        const DWORD id = ids_of[static_cast<size_t>(b)] ? ids_of[static_cast<size_t>(b)] : static_cast<DWORD>(b);
        // On the first call each round adds the next block in order. Later calls change a block
        // only when it is too small or its record size differs; a block with room to spare is kept
        // as it is, and so is its id.
        if (blocks.GetBlockCount() <= i)
            blocks.AddBlock(id, data_size, p.record_size);
        else if (blocks.GetBlockDataSize(i) < data_size || blocks.GetRecordSize(i) != p.record_size) {
            blocks.ResizeBlock(i, data_size, false);
            blocks.SetRecordSize(i, p.record_size);
        }
        const BYTE* data = static_cast<const BYTE*>(p.data);
        for (DWORD r = 0; data && r < p.records; ++r)
            buffer.WriteRecord(b, static_cast<int>(r + 1), data + static_cast<size_t>(r) * p.record_size,
                               p.record_size);
        // A kept block may still hold records of a longer earlier list, so this count is what
        // tells a reader how many are valid.
        blocks.SetRecordCount(i, p.records);
        buffer.SetBlockTimeNow(b);
    }
}

namespace {

// Writes one record into each block, making the blocks on the first call
// (and again when another writer changed them).
bool write_blocks(CIpcBuffer& buffer, const std::vector<block_plan>& blocks, const SYSTEMTIME& time)
{
    if (!buffer.Lock())
        return false;
    buffer_hold hold(buffer);
    Hvl::MultiIPCBuffer& layout = buffer.Buffer();
    // Only the number of blocks and their record sizes are compared. That is enough here, since
    // both callers plan exactly one record for each block.
    bool same = layout.GetBlockCount() == blocks.size();
    for (uint32_t i = 0; same && i < blocks.size(); ++i)
        same = layout.GetRecordSize(i) == blocks[i].record_size;
    if (!same) {
        // Removing from block 1 clears the whole buffer, so the blocks added next get the ids 1, 2
        // and so on in plan order.
        if (layout.GetBlockCount() > 0)
            buffer.RemoveBlocksFrom(1);
        for (size_t i = 0; i < blocks.size(); ++i) {
            const DWORD id = static_cast<DWORD>(i + 1);
            const DWORD size = blocks[i].record_size * std::max<DWORD>(blocks[i].records, 1);
            buffer.AddBlocks(1, &id, &size, &blocks[i].record_size);
        }
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        const int b = static_cast<int>(i + 1);
        const BYTE* data = static_cast<const BYTE*>(blocks[i].data);
        for (DWORD r = 0; r < blocks[i].records; ++r)
            buffer.WriteRecord(b, static_cast<int>(r + 1), data + static_cast<size_t>(r) * blocks[i].record_size,
                               blocks[i].record_size);
        layout.SetRecordCount(static_cast<uint32_t>(i), blocks[i].records);
        // The stamp is the time handed in, not the present one, so both buffers of a cycle carry
        // the time of the result itself.
        buffer.SetBlockTime(b, time);
    }
    return true;
}

} // namespace

// Returns false before any buffer is made when the node-result name is empty. The first result
// buffer always has a name, as an empty setting falls back to the one built from the process id.
bool core_simulator::publish(const sNodeResult& result, DWORD setup_id)
{
    if (m_settings.node_result_name.empty())
        return false;
    // Both buffers are made together on the first call and kept, so testing one pointer is enough.
    // The names are built and cut as in write_settings, so they match what the driver reads there.
    if (!m_results1) {
        const std::string name1 = name_or_default(m_settings.result_name1, "_RES1");
        m_results1 = std::make_unique<CIpcBuffer>(name1.c_str(), 1);
        m_nodeResults =
            std::make_unique<CIpcBuffer>(m_settings.node_result_name.substr(0, kBufferNameSize - 1).c_str(), 1);
    }
    const SYSTEMTIME time = result.GetField<SYSTEMTIME>(32);

    sNodeResultHeader header;
    std::memcpy(header.byCore, &time, sizeof time);
    header.nId = setup_id;
    const std::vector<block_plan> framework = {
        {static_cast<DWORD>(sizeof header), 1, &header},
        {sNodeResult::kSize, 1, &result},
    };
    // If this write fails, the node is not announced, so the driver is not pointed at a result
    // that is not there.
    if (!write_blocks(*m_results1, framework, time))
        return false;

    // Apart from the time at the start and the node id at byte 32 the record stays zero, and the
    // active-line record is zero throughout.
    std::array<BYTE, kNodeAnnouncementSize> announcement{};
    std::memcpy(announcement.data(), &time, sizeof time);
    std::memcpy(announcement.data() + kAnnouncedNodeOffset, &result.nId, sizeof result.nId);
    const std::array<BYTE, kActiveLineRecordSize> active_line{};
    const std::vector<block_plan> core = {
        {kNodeAnnouncementSize, 1, announcement.data()},
        {kActiveLineRecordSize, 1, active_line.data()},
    };
    return write_blocks(*m_nodeResults, core, time);
}

simulator_ping fan_ping(const sNodeResult& node, DWORD system_id, DWORD result_id, double half_width,
                        int beam_count)
{
    simulator_ping ping;
    ping.result_id = result_id;
    ping.system_id = system_id;
    ping.swath_node = node;
    ping.reference = node;
    ping.time = node.GetField<SYSTEMTIME>(NodeResultField::Time);
    const double x = node.GetField<double>(NodeResultField::Easting);
    const double y = node.GetField<double>(NodeResultField::Northing);
    float heading = node.GetField<float>(NodeResultField::Heading);
    // A heading of -1 counts as not given, and the course takes its place.
    if (heading == -1.0f)
        heading = node.GetField<float>(NodeResultField::Course);
    // Angles run clockwise from north, so the sine goes to easting and the cosine to northing.
    // With heading 0 the angle is 90 degrees: the beams lie along the easting, negative distances
    // to the west, which is port.
    const double across = (heading + 90.0) * 3.14159265358979323846 / 180.0; // to starboard
    // At least two beams, or the division by n - 1 below would be by zero.
    const int n = std::max(beam_count, 2);
    for (int j = 0; j < n; ++j) {
        // With a half width of 10 and 5 beams the distances are -10, -5, 0, 5 and 10.
        const double d = -half_width + 2.0 * half_width * j / (n - 1);
        sXYZData beam;
        beam.dX = x + d * std::sin(across);
        beam.dY = y + d * std::cos(across);
        beam.dZ = 25.0;
        ping.beams.push_back(beam);
    }
    return ping;
}

// Rebuilds all four blocks for each ping, because the size of the beam block follows the number of
// beams. All of it happens under one lock, so a reader that takes the lock sees a complete ping.
bool core_simulator::publish_ping(const simulator_ping& ping)
{
    if (m_settings.mbe_result_name.empty())
        return false;
    if (!m_mbeResults)
        m_mbeResults =
            std::make_unique<CIpcBuffer>(m_settings.mbe_result_name.substr(0, kBufferNameSize - 1).c_str(), 1);
    CIpcBuffer& buffer = *m_mbeResults;
    if (!buffer.Lock())
        return false;
    buffer_hold hold(buffer);
    const DWORD beams = static_cast<DWORD>(ping.beams.size());
    const DWORD words[] = {ping.result_id, beams, 0, ping.system_id};
    const DWORD ids[] = {kPingBlockId, kPingBlockId + 1, kPingBlockId + 2, kPingBlockId + 3};
    const DWORD record_sizes[] = {sizeof(DWORD), sNodeResult::kSize, sizeof(sXYZData), sNodeResult::kSize};
    // A ping without beams still gets room for one, while its record count is set to 0 below.
    const DWORD data_sizes[] = {sizeof words, sNodeResult::kSize,
                                static_cast<DWORD>(sizeof(sXYZData)) * std::max<DWORD>(beams, 1), sNodeResult::kSize};
    if (buffer.Buffer().GetBlockCount() > 0)
        buffer.RemoveBlocksFrom(1);
    buffer.AddBlocks(4, ids, data_sizes, record_sizes);
    Hvl::MultiIPCBuffer& layout = buffer.Buffer();
    for (int r = 0; r < 4; ++r)
        buffer.WriteRecord(1, r + 1, words[r]);
    // Block index 0 here is the block that WriteRecord calls 1.
    layout.SetRecordCount(0, 4);
    buffer.WriteRecord(2, 1, ping.swath_node);
    layout.SetRecordCount(1, 1);
    for (DWORD j = 0; j < beams; ++j)
        buffer.WriteRecord(3, static_cast<int>(j + 1), ping.beams[j]);
    layout.SetRecordCount(2, beams);
    buffer.WriteRecord(4, 1, ping.reference);
    layout.SetRecordCount(3, 1);
    for (int b = 1; b <= 4; ++b)
        buffer.SetBlockTime(b, ping.time);
    return true;
}

bool core_simulator::child_ended() const
{
    // A time-out of 0 makes this a look at the present state without waiting.
    return wait_child_end(0);
}

bool core_simulator::wait_while_child_lives(HANDLE event, DWORD timeout_ms) const
{
    if (!event)
        return false;
    // The process handle is signalled once the child has ended: a driver
    // that is gone answers nothing, so the wait ends with it.
    const HANDLE child = child_started() ? m_link->GetChildProcessHandle() : nullptr;
    // With no child of our own, as when a driver attaches by the prefix, only the event or the
    // time-out can end the wait.
    if (!child)
        return WaitForSingleObject(event, timeout_ms) == WAIT_OBJECT_0;
    const HANDLE both[2] = {event, child};
    // The first signalled handle is reported: an answer given just before
    // the child ended counts.
    return WaitForMultipleObjects(2, both, FALSE, timeout_ms) == WAIT_OBJECT_0;
}

bool core_simulator::send_command(DWORD code)
{
    // The code has to be in the block before the settings are announced; if it cannot be written,
    // the driver is not signalled at all.
    if (!m_link->WriteCommand(code))
        return false;
    // The link ends the wait as soon as the driver has ended.
    return m_link->SendSettings(m_settings.ack_timeout_ms);
}

bool core_simulator::wait_driver_event(int index, DWORD timeout_ms)
{
    if (!wait_while_child_lives(m_link->GetEventHandle(index), timeout_ms))
        return false;
    // Reset only after a successful wait; left set, the event could satisfy the next wait without
    // the driver having done anything new.
    m_link->ResetEvent(index);
    return true;
}

bool core_simulator::take_remote_command(remote_command& command, DWORD timeout_ms)
{
    // Cleared first, so after a false return the caller does not find an earlier command in it.
    command = remote_command{};
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        // Once the deadline has passed the remainder is negative, and cast directly it would
        // become a huge unsigned wait. Zero still allows one last look, so a time-out of 0 takes a
        // command that is already there.
        const DWORD wait = left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
        if (m_remote->GetState() != CRemoteCmd::STATE_READING && !m_remote->OpenReader()) {
            // The driver makes the buffer when it opens its sending side.
            if (wait == 0 || child_ended())
                return false;
            // The buffer may not exist yet, so opening is tried again every 10 ms, or sooner when
            // less time is left.
            Sleep(std::min<DWORD>(wait, 10));
            continue;
        }
        if (wait_while_child_lives(m_remote->GetEventHandle(), wait)) {
            CRemoteCmd::sCmdData data{};
            if (m_remote->ReadCommand(&data)) {
                command.time = data.time;
                command.code = data.nCode;
                command.value = data.nValue;
                std::memcpy(command.payload.data(), data.payload, command.payload.size());
                return true;
            }
            // Not a new command: the read reset the event; wait for the next.
        }
        // Checked only after the event, so a command sent just before the driver ended is still
        // taken.
        if (wait == 0 || child_ended())
            return false;
    }
}

// The one place that reaps the child. A false return leaves exit_code untouched.
bool core_simulator::wait_child_exit(DWORD timeout_ms, int& exit_code)
{
    // Once reaped, the process id may be given to another process, so it must not be waited for
    // again.
    if (m_reaped)
        return false;
    const pid_t pid = static_cast<pid_t>(child_pid());
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        int status = 0;
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) {
            m_reaped = true;
            // A child ended by SIGKILL, signal 9, gives 128 + 9 = 137.
            exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        }
        if (r < 0) {
            m_reaped = true; // not our child any more
            return false;
        }
        // Tested after waitpid, so even a time-out of 0 checks the child once.
        if (std::chrono::steady_clock::now() >= end)
            return false;
        // waitpid has no time-out of its own, so the child is polled every 5 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool core_simulator::wait_child_end(DWORD timeout_ms) const
{
    const HANDLE child = child_started() ? m_link->GetChildProcessHandle() : nullptr;
    // A child we have reaped has ended, though the handle's watch may not
    // have seen it yet.
    return child && (m_reaped || WaitForSingleObject(child, timeout_ms) == WAIT_OBJECT_0);
}

// Does nothing when the child is already reaped or was never started, so an explicit call followed
// by the destructor is harmless. Otherwise the child is ended and then waited for, so that no
// zombie process remains; its exit code is dropped.
void core_simulator::kill_child()
{
    if (m_reaped)
        return;
    m_link->TerminateChild();
    int exit_code = 0;
    wait_child_exit(hvl_test::BoundMs(30000), exit_code);
}

} // namespace Hvl::core_sim
