// Test equipment of the driver core: buffers written the way the core writes
// them, a stand-in for the main dialog, and a fixture that plays the core's
// side of the link in this process, with its own kernel namespace, registry
// and data folders.
#pragma once

#include "corelink/ChildProcess.h"
#include "corelink/IpcBuffer.h"
#include "corelink/tests/buffer_blocks.h"
#include "corelink/NodeResult.h"
#include "corelink/RemoteCmd.h"
#include "corelink/SettingsBufferMap.h"
#include "definitions/AdjDef.h"
#include "definitions/records/DefRecords.h"
#include "driver/ui/HelmLinkShared.h"
#include "driver/ui/HelmLinkView.h"
#include "foundation/HVLTime.h"
#include "foundation/TimeUtils.h"
#include "infrastructure/HLog.h"
#include "infrastructure/ProjectSettings.h"
#include "platform/win32/tests/scoped_kernel_namespace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace driver_test
{

template <class T> std::vector<BYTE> Bytes(const T& value)
{
    const BYTE* p = reinterpret_cast<const BYTE*>(&value);
    return std::vector<BYTE>(p, p + sizeof(T));
}

// A 16-byte name record; a name of 16 characters has no terminator.
inline std::vector<BYTE> Name(const std::string& text)
{
    std::vector<BYTE> record(kBufferNameSize, 0);
    std::memcpy(record.data(), text.data(), std::min(text.size(), record.size()));
    return record;
}

using corelink_test::AppendBlocks;
using corelink_test::block;

inline void ReplaceBlocks(CIpcBuffer& buffer, const std::vector<block>& blocks)
{
    ASSERT_TRUE(buffer.Lock());
    buffer.RemoveBlocksFrom(1);
    AppendBlocks(buffer, blocks);
    buffer.Unlock();
}

// The buffer time of a number of seconds since 1970.
inline SYSTEMTIME TimeAt(double seconds)
{
    return HVLTimeToSystemTime(CHVLTime(seconds));
}

inline block HeaderBlock(DWORD setupId, double seconds)
{
    sNodeResultHeader header;
    header.nId = setupId;
    const SYSTEMTIME time = TimeAt(seconds);
    std::memcpy(header.byCore, &time, sizeof time);
    return {sizeof(sNodeResultHeader), {Bytes(header)}};
}

inline sNodeResult Result(DWORD nodeId, float heading, DWORD status = 0)
{
    sNodeResult record;
    record.nId = nodeId;
    record.nStatus = status;
    record.SetField<float>(376, heading);
    return record;
}

inline block RecordBlock(const std::vector<sNodeResult>& records)
{
    block b{sNodeResult::kSize, {}};
    for (const sNodeResult& r : records)
        b.records.push_back(Bytes(r));
    return b;
}

// The main dialog as the worker sees it: records, posted timers, and the
// project settings of the registry's current project.
class FakeView : public IHelmLinkView
{
  public:
    FakeView() : m_project(FALSE, 0) {}
    CHelmLinkShared& Shared() override { return shared; }
    void PostTimer(UINT id) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_timers.push_back(id);
    }
    IDriverWindow* DriverWindow() override { return nullptr; }
    CProjectSettings& ProjectSettings() override { return m_project; }
    void SetCaptionSection(int section, int count) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        captions.emplace_back(section, count);
    }
    void EnableActionButton(eActionButton button, bool enable) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        buttons[button] = enable ? 1 : 0;
    }

    std::vector<UINT> Timers()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_timers;
    }
    int CountTimers(UINT id)
    {
        int n = 0;
        for (UINT t : Timers())
            n += t == id;
        return n;
    }

    CHelmLinkShared shared;
    std::vector<std::pair<int, int>> captions;
    // The buttons' states: -1 never switched, 0 disabled, 1 enabled.
    int buttons[4] = {-1, -1, -1, -1};

  private:
    CProjectSettings m_project;
    std::mutex m_mutex;
    std::vector<UINT> m_timers;
};

// A folder of its own under the test tree, emptied first.
inline std::filesystem::path ScratchFolder(const std::string& name)
{
    const char* root = std::getenv("HVL_TEST_TMP");
    std::filesystem::path folder =
        std::filesystem::path(root ? root : "/tmp") / ("driver_core_" + std::to_string(getpid())) / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// The user's folders (registry, configuration, data, common data) in a
// scratch folder while the object lives; the values before it come back
// after it.
class ScopedUserFolders
{
  public:
    explicit ScopedUserFolders(const std::filesystem::path& home)
    {
        for (auto [name, sub] : kFolders) {
            const char* old = std::getenv(name);
            m_saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            setenv(name, (home / sub).c_str(), 1);
        }
    }
    ~ScopedUserFolders()
    {
        for (const auto& [name, old] : m_saved) {
            if (old)
                setenv(name, old->c_str(), 1);
            else
                unsetenv(name);
        }
    }
    ScopedUserFolders(const ScopedUserFolders&) = delete;
    ScopedUserFolders& operator=(const ScopedUserFolders&) = delete;

  private:
    static constexpr std::pair<const char*, const char*> kFolders[] = {
        {"HVL_REGISTRY_DIR", "registry"}, {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},
        {"HVL_COMMON_DATA", "common"}};
    std::vector<std::pair<const char*, std::optional<std::string>>> m_saved;
};

// Plays the core: creates the link's events and settings buffer, so that a
// driver core made in this process attaches to them through "Prefix".
class CoreLinkTest : public ::testing::Test
{
  protected:
    // The user's folders point into the scratch folder from construction to
    // destruction, so that members of derived fixtures (a view's project
    // settings open the registry) never reach the real user's folders.
    CoreLinkTest()
        : m_counter(++s_counter), m_home(ScratchFolder("home" + std::to_string(m_counter))), m_userFolders(m_home)
    {
    }
    ~CoreLinkTest() override
    {
        std::error_code error;
        std::filesystem::remove_all(m_home, error);
        std::filesystem::remove(m_home.parent_path(), error); // once the last test's folder is gone
    }
    void SetUp() override
    {
        m_namespace = std::make_unique<ScopedKernelNamespace>("drvcore");
        // Above any pid_max: the parent side starts no child.
        m_core = std::make_unique<CChildProcess>(std::vector<std::string>{}, 0x3FFFFFF0u, m_counter, 0);
        setenv("Prefix", m_core->GetPrefix().GetString(), 1);
    }
    void TearDown() override
    {
        m_core.reset();
        unsetenv("Prefix");
        m_namespace.reset();
    }

    void WriteSettings(const std::vector<block>& blocks)
    {
        ReplaceBlocks(*m_core->GetSettingsBuffer(), blocks);
    }

    inline static int s_counter = 0;
    int m_counter;
    std::filesystem::path m_home;
    ScopedUserFolders m_userFolders;
    std::unique_ptr<ScopedKernelNamespace> m_namespace;
    std::unique_ptr<CChildProcess> m_core;
};

inline constexpr LONG kSettingsNode = 21;

// What a settings buffer of the test holds; every part can be changed.
struct settings_spec {
    int blockCount = 40; // 37 and up hold set-ups
    std::string resultName = "CORE_NODERES";
    std::string mbeName;      // empty: no multibeam results
    bool nodeIdRecord = true; // block 8 record 2
    DWORD nodeId = kSettingsNode;
    DWORD datumSize = 3080;
    std::vector<BYTE> datum;          // block 9's record when given
    std::string frameworkResultName;  // block 6: the framework's first result buffer
    LONG port = -1;
    BYTE address[4] = {127, 0, 0, 1};
    std::vector<LONG> setupObservations = {201, 202}; // observation ids of the entries
};

inline sSysDef System(LONG id, LONG type)
{
    sSysDef system;
    system.nSize = sSysDef::kSize;
    system.nId = id;
    system.nSystemType = type;
    return system;
}

inline std::vector<block> SettingsBlocks(const settings_spec& spec)
{
    sSysDef driver;
    driver.nSize = sSysDef::kSize;
    driver.nPort = spec.port;
    std::memcpy(&driver.nBaudRate, spec.address, 4);
    std::strcpy(driver.szName, "Autopilot 1");

    std::vector<block> blocks;
    for (int b = 1; b <= spec.blockCount; ++b) {
        switch (b) {
        case SETTINGS_BLOCK_COMMAND:
            blocks.push_back({kSettingsCommandSize, {Bytes(sSettingsCommand())}});
            break;
        case SETTINGS_BLOCK_DRIVER_SETTINGS:
            blocks.push_back({sSysDef::kSize, {Bytes(driver)}});
            break;
        case SETTINGS_BLOCK_MONITOR_NAME:
            blocks.push_back({kBufferNameSize, {Name("CORE_MON")}});
            break;
        case SETTINGS_BLOCK_NODE_DEFS: {
            block nodes{sNodeDef::kSize, {}};
            for (LONG id : {kSettingsNode, kSettingsNode + 1}) {
                sNodeDef node;
                node.nId = id;
                nodes.records.push_back(Bytes(node));
            }
            blocks.push_back(nodes);
            break;
        }
        case SETTINGS_BLOCK_RESULT_IDS: {
            block ids{kResultIdSize, {Bytes(DWORD{0})}};
            if (spec.nodeIdRecord)
                ids.records.push_back(Bytes(spec.nodeId));
            blocks.push_back(ids);
            break;
        }
        case SETTINGS_BLOCK_DATUM_SETUP: {
            std::vector<BYTE> record = spec.datum.empty() ? std::vector<BYTE>(spec.datumSize, 0xA5) : spec.datum;
            blocks.push_back({static_cast<DWORD>(record.size()), {record}});
            break;
        }
        case SETTINGS_BLOCK_RESULT_NAME1:
            if (spec.frameworkResultName.empty())
                blocks.push_back({1, {}});
            else
                blocks.push_back({kBufferNameSize, {Name(spec.frameworkResultName)}});
            break;
        case SETTINGS_BLOCK_DRIVER_OBS_DEFS: {
            block observations{sObsDef::kSize, {}};
            for (LONG id : {201, 202, 203}) {
                sObsDef observation;
                observation.nId = id;
                observation.nFromNode = kSettingsNode;
                observations.records.push_back(Bytes(observation));
            }
            blocks.push_back(observations);
            break;
        }
        case SETTINGS_BLOCK_NODE_RESULT_NAME:
            blocks.push_back({kBufferNameSize, {Name(spec.resultName)}});
            break;
        case SETTINGS_BLOCK_MBE_RESULT_NAME:
            blocks.push_back({kBufferNameSize, {Name(spec.mbeName)}});
            break;
        case SETTINGS_BLOCK_SYS_DEFS:
            blocks.push_back({sSysDef::kSize,
                              {Bytes(System(31, 1)), Bytes(System(32, 20)), Bytes(System(33, 26)),
                               Bytes(System(34, 2)), Bytes(System(35, 21))}});
            break;
        case SETTINGS_BLOCK_OBJ_DEFS: {
            sObjDef object;
            object.nId = 1;
            blocks.push_back({sObjDef::kSize, {Bytes(object)}});
            break;
        }
        case SETTINGS_BLOCK_OUTPUT_ENABLED:
            blocks.push_back({kFlagByteSize, {{0}}});
            break;
        default:
            if (b >= 37 && b % 2 == 1) {
                sAdjustDef def{};
                def.nId = 40 + b;
                std::memset(def.szName, 'S', sizeof def.szName); // no terminator
                blocks.push_back({sizeof(sAdjustDef), {Bytes(def)}});
            } else if (b >= 38) {
                block entries{sizeof(sAdjObsRecord), {}};
                for (LONG id : spec.setupObservations) {
                    sAdjObsRecord entry{};
                    entry.nObsId = id;
                    entries.records.push_back(Bytes(entry));
                }
                blocks.push_back(entries);
            } else {
                blocks.push_back({1, {}});
            }
            break;
        }
    }
    return blocks;
}

// The commands the driver sent to the core's command buffer since the
// reader's last, each one letting the driver send its next.
template <class Driver> std::vector<CRemoteCmd::sCmdData> TakeCommands(CRemoteCmd& reader, Driver& driver)
{
    std::vector<CRemoteCmd::sCmdData> commands;
    CRemoteCmd::sCmdData command{};
    while (reader.ReadCommand(&command)) {
        commands.push_back(command);
        driver.RemoteCommands().SendNext();
    }
    return commands;
}

// Collects the log lines written meanwhile.
class LogLines
{
  public:
    LogLines() : m_level(HLog::SetLevel(2)), m_flags(HLog::SetFlags(HLog::FlagSignal))
    {
        m_subscription = HLog::Subscribe(
            [this](const CHVLTime&, HLog::eSeverity, const std::string& line) { lines.push_back(line); });
    }
    ~LogLines()
    {
        m_subscription.Disconnect();
        HLog::SetFlags(m_flags);
        HLog::SetLevel(m_level);
    }
    int Containing(const std::string& text) const
    {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
            return l.find(text) != std::string::npos;
        }));
    }
    std::vector<std::string> lines;

  private:
    int m_level;
    unsigned m_flags;
    HLog::Subscription m_subscription;
};

} // namespace driver_test
