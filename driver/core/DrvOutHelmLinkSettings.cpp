// The settings intake: what this driver takes from the core's settings
// buffer on every "CMD_SETTINGS", after the framework has taken its part.
#include "driver/core/DrvOutHelmLink.h"

#include "corelink/SettingsBufferMap.h"
#include "definitions/AdjDefList.h"
#include "definitions/DriverDefLists.h"
#include "driver/ui/HelmLinkShared.h"
#include "driver/ui/HelmLinkView.h"
#include "infrastructure/HLog.h"
#include "infrastructure/ProjectSettings.h"
#include "platform/imports/ResourceStrings.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{

// Blocks of this driver's settings.
constexpr int kFirstSetupBlock = 37;
constexpr int kNodeIdBlock = SETTINGS_BLOCK_RESULT_IDS; // record 2: the settings node id
constexpr int kNodeIdRecord = 2;
// Project folders of the two line files.
constexpr DWORD kTempFolderFlag = 8192;
constexpr DWORD kLineDataFolderFlag = 8;
constexpr int kTrackFileNameId = 42884;
constexpr const char* kLineFileName = "autopilot.zmtline";
// System types whose systems feed the swath width.
constexpr LONG kSinglebeamEchosounder = 1;
constexpr LONG kMultibeamEchosounder = 20;
constexpr LONG kMultiTransducerEchosounder = 26;

int BlockCount(CIpcBuffer& buffer)
{
    return static_cast<int>(buffer.Buffer().GetBlockCount());
}

// The list reader refuses a block the buffer does not hold by throwing.
template <class TList> void ReadList(CIpcBuffer& settings, int block, TList& list)
{
    if (block <= BlockCount(settings))
        list.ReadFromIpcBuffer(settings, block);
}

template <size_t N> void Terminate(char (&text)[N])
{
    text[N - 1] = '\0';
}

CString JoinPath(const CString& folder, const CString& name)
{
    if (folder.IsEmpty())
        return name;
    const char last = folder[folder.GetLength() - 1];
    return last == '/' ? folder + name : folder + "/" + name;
}

} // namespace

bool CDrvOutHelmLink::OnSettings()
{
    if (!CDrvOutputUI::OnSettings()) {
        HLog::Log(HLog::Error, "HelmLink: the settings buffer cannot be locked; the settings are not taken");
        return false;
    }
    CIpcBuffer* settings = m_link->GetSettingsBuffer();
    if (!settings || !settings->Lock()) {
        HLog::Log(HLog::Error, "HelmLink: the settings buffer cannot be locked; the settings are not taken");
        return false;
    }
    CHelmLinkShared& shared = m_dialog->Shared();

    if (!m_initialised)
        TakeFirstSettings(*settings);

    // The set-ups are built apart and swapped in under the dialog's lock; the
    // old list lives on until the history has the new one.
    std::unique_ptr<CAdjDefList> oldSetups = shared.SwapSetups(ReadSetups(*settings));

    DWORD nodeId = 0;
    ReadSettingsRecord(*settings, kNodeIdBlock, kNodeIdRecord, nodeId);
    if (nodeId != m_settingsNodeId) {
        m_settingsNodeId = nodeId;
        if (shared.NodeId == -2)
            m_history.Select(static_cast<LONG>(nodeId));
    }

    if (m_initialised)
        ApplyDriverWindowVisibility(settings, m_dialog->DriverWindow());
    settings->Unlock();

    TakeSession();
    m_seenResults = sSeenResults(); // new set-ups or node: the next pass reads again

    m_history.SetLists(&shared.Setups(), &shared.Objects, &shared.Nodes);
    oldSetups.reset();

    if (m_initialised)
        return true;
    shared.SysDef = GetSettings();
    m_initialised = 1;
    m_dialog->PostTimer(TIMER_FIRST_SETTINGS);
    return true;
}

void CDrvOutHelmLink::TakeFirstSettings(CIpcBuffer& settings)
{
    CHelmLinkShared& shared = m_dialog->Shared();

    CString name;
    // An empty name would open a buffer without a name: no result buffer then.
    if (ReadBufferName(settings, SETTINGS_BLOCK_NODE_RESULT_NAME, name) && !name.IsEmpty())
        m_resultBuffer = std::make_unique<CIpcBuffer>(name.GetString(), 0);
    else
        HLog::Log(HLog::Error, "HelmLink: the settings name no node-result buffer (block %d)",
                  SETTINGS_BLOCK_NODE_RESULT_NAME);

    ReadList(settings, SETTINGS_BLOCK_DRIVER_OBS_DEFS, shared.Observations);
    ReadList(settings, SETTINGS_BLOCK_NODE_DEFS, shared.Nodes);
    ReadList(settings, SETTINGS_BLOCK_OBJ_DEFS, shared.Objects);
    ReadList(settings, SETTINGS_BLOCK_SYS_DEFS, shared.Systems);

    // Zero-filled when the core's record is shorter.
    ReadSettingsRecord(settings, SETTINGS_BLOCK_DATUM_SETUP, 1, m_chartDatumRecord.data(),
                       m_chartDatumRecord.size());
    CreateChartDatum();

    std::map<LONG, bool> systemUse;
    CSysDefList& systems = m_frameworkLists->Systems();
    for (POSITION pos = systems.GetHeadPosition(); pos;) {
        const sSysDef* system = systems.GetNextRecord(pos);
        if (system->nSystemType == kSinglebeamEchosounder || system->nSystemType == kMultibeamEchosounder ||
            system->nSystemType == kMultiTransducerEchosounder)
            systemUse[system->nId] = true;
    }
    {
        CSingleLock lock(&shared.Settings, TRUE);
        shared.Settings.SystemUse = systemUse;
    }

    if (ReadBufferName(settings, SETTINGS_BLOCK_MBE_RESULT_NAME, name) && !name.IsEmpty()) {
        m_mbeBuffer = std::make_unique<CIpcBuffer>(name.GetString(), 0);
        m_mbeResults = std::make_unique<CMbeResult>();
        m_liveCoverage.CopySettings(shared.Coverage.Get());
        m_liveCoverage.Enabled = true;
        shared.HasSwathData = true;
    }

    const CString trackName = HRS_GetString(kTrackFileNameId); // "AutoPilotTrack.zmtline"
    CProjectSettings& project = m_dialog->ProjectSettings();
    // Without a current project the folders would be made from an empty
    // project folder, at the file system's root: no line file paths then.
    m_trackFilePath.Empty();
    m_lineFilePath.Empty();
    if (!project.GetProjectFolder().IsEmpty()) {
        m_trackFilePath = JoinPath(project.GetFolder(kTempFolderFlag, FALSE), trackName);
        m_lineFilePath = JoinPath(project.GetFolder(kLineDataFolderFlag, FALSE), kLineFileName);
    }

    m_remote.Open();
}

std::unique_ptr<CAdjDefList> CDrvOutHelmLink::ReadSetups(CIpcBuffer& settings)
{
    auto setups = std::make_unique<CAdjDefList>();
    const int blocks = BlockCount(settings);
    if (blocks < kFirstSetupBlock + 1)
        return setups;
    const CObsDefList& observations = m_dialog->Shared().Observations;
    const int count = (blocks - (kFirstSetupBlock - 1)) / 2;
    for (int k = 0; k < count; ++k) {
        const int recordBlock = kFirstSetupBlock + 2 * k;
        const int entryBlock = recordBlock + 1;
        auto setup = std::make_unique<CAdjustDef>();
        settings.ReadRecord(recordBlock, 1, setup->GetDef());
        Terminate(setup->GetDef().szName);
        Terminate(setup->GetDef().szText);
        const uint32_t index = static_cast<uint32_t>(entryBlock - 1);
        const int records = entryBlock <= blocks
                                ? static_cast<int>(std::min(settings.Buffer().GetRecordCount(index),
                                                            settings.Buffer().GetCapacity(index)))
                                : 0;
        for (int r = 1; r <= records; ++r) {
            auto entry = std::make_unique<sAdjObsEntry>();
            ReadSettingsRecord(settings, entryBlock, r, entry->rec);
            // The entry arrives with an observation id; an unknown id refers to none.
            entry->pObs = const_cast<sObsDef*>(observations.FindById(entry->rec.nObsId));
            if (setup->AddObservation(entry.get()))
                entry.release();
        }
        setups->AddTail(setup.release());
    }
    return setups;
}

void CDrvOutHelmLink::TakeSession()
{
    if (!m_sessionBuffer.IsOpen())
        m_sessionBuffer.Open(true);
    bool changed = false;
    if (!m_sessionBuffer.LoadSession(m_session, &changed) || !changed)
        return;
    m_autoSurvey = m_session.m_autoSurvey;
    CActionSettings& action = m_dialog->Shared().Action;
    {
        CSingleLock lock(&action, TRUE);
        action.AutoRecordingRules = m_autoSurvey.StartRecording != 0 ? 1 : 0;
    }
    TakeSessionMainline();
}
