// The update step: at most one pending operator action, the core's newest
// results, the position step, and the swath-collecting state machine with
// its coverage feed; and the command that makes a line the core's active
// line.
#include "driver/core/DrvOutHelmLink.h"

#include "driver/ui/HelmLinkShared.h"
#include "driver/ui/HelmLinkView.h"
#include "infrastructure/HLog.h"
#include "platform/win32/Time.h"

#include <algorithm>
#include <cstring>

namespace
{

// Remote commands to the core.
constexpr DWORD kCommandActiveLine = 1;
constexpr DWORD kCommandPauseRecording = 4;
constexpr DWORD kCommandStopRecording = 5;

// The core's node-result buffer: block 1 the announcement of the steered
// node, block 2 the active-line record that marks a new cycle.
constexpr int kAnnouncementBlock = 1;
constexpr int kActiveLineBlock = 2;
// The size read from the announcement record; the node id is copied out of it at the offset below.
constexpr size_t kAnnouncementSize = 552;
constexpr size_t kAnnouncedNodeOffset = 32;
constexpr size_t kLineCommandRecordIdOffset = 456;

constexpr LONG kAreaIdle = 0;
constexpr LONG kAreaStart = 1;
constexpr LONG kAreaStop = 2;
constexpr double kStopAreaValue = 5.0;
constexpr double kSampleDistance = 3.0;
constexpr double kSampleSpeed = 0.5;

// Takes block numbers from 1 and checks them against the block count before the queries, which
// take them from 0. An announced count is cut to the block's capacity.
bool HoldsRecord(CIpcBuffer& buffer, int block)
{
    Hvl::MultiIPCBuffer& blocks = buffer.Buffer();
    if (block < 1 || static_cast<uint32_t>(block) > blocks.GetBlockCount())
        return false;
    const uint32_t index = static_cast<uint32_t>(block - 1);
    return std::min(blocks.GetRecordCount(index), blocks.GetCapacity(index)) >= 1;
}

SYSTEMTIME UtcNow()
{
    SYSTEMTIME now{};
    GetSystemTime(&now);
    return now;
}

} // namespace

// Runs a pending action first, then looks for a new cycle, and does the coverage work last, on the
// position just processed. True means a new position was processed, whether or not a sample was
// collected.
bool CDrvOutHelmLink::ReadResult()
{
    if (!m_initialised)
        return false;
    // The dialog's stored settings (format, talker, units) come with its
    // answer to the first settings: a result read before would go out
    // without them. It stays in the buffer and is read once they are in.
    if (!m_dialog->SettingsApplied())
        return false;
    CHelmLinkShared& shared = m_dialog->Shared();

    // Taken and cleared in one hold of the lock, so that a code the dialog
    // writes while this one runs waits for the next cycle instead of being
    // cleared unseen.
    LONG code = 0;
    {
        CSingleLock lock(&shared.Settings, TRUE);
        code = shared.Settings.ActionCode;
        shared.Settings.ActionCode = 0;
    }
    // Handled before the result buffer is looked at, so an operator's action is carried out even
    // when no new result waits.
    if (code != 0) {
        CarryOutAction(code);
        EnableActionButtons();
        m_seenResults = sSeenResults(); // an action may change what the record gives
    }

    if (!m_resultBuffer)
        return false;
    // Asked before locking, so a pass without changes does not take the buffer's lock.
    if (!NewResultsMayWait())
        return false;
    if (!m_resultBuffer->Lock())
        return false;
    bool newCycle = false;
    if (m_resultBuffer->HasBlocks()) {
        if (HoldsRecord(*m_resultBuffer, kAnnouncementBlock)) {
            BYTE announcement[kAnnouncementSize] = {};
            m_resultBuffer->ReadRecord(kAnnouncementBlock, 1, announcement, sizeof announcement);
            DWORD nodeId = 0;
            // Copied byte by byte because the id lies inside a plain byte array, where a cast
            // pointer could be misaligned.
            std::memcpy(&nodeId, announcement + kAnnouncedNodeOffset, sizeof nodeId);
            if (nodeId != m_resultNodeId) {
                m_resultNodeId = nodeId;
                // With the selection at -1 the history follows the announced node; a fixed
                // selection is left alone.
                if (shared.NodeId == -1)
                    m_history.Select(static_cast<LONG>(nodeId));
            }
        }
        newCycle = HoldsRecord(*m_resultBuffer, kActiveLineBlock);
    }
    // Released before the position step, so the lock is not held while that runs.
    m_resultBuffer->Unlock();
    if (!newCycle)
        return false;

    LONG areaState = kAreaIdle;
    double areaValue = 0.0;
    // Gives back the area state and value that drive the state machine below.
    if (!ProcessNodePosition(areaState, areaValue))
        return false;
    if (shared.TurnStart != kTurnStartSwathCoverage)
        return true;

    sSwathCoverage& live = m_liveCoverage;
    switch (areaState) {
    case kAreaIdle:
        // Samples gathered outside the area are dropped while collecting goes on. A paused
        // collection keeps its samples for the resume.
        if (live.Collecting && !live.IsPaused())
            live.ClearSamples();
        break;
    case kAreaStart:
        // Repeated start states change nothing; the first one empties the samples and restarts the
        // state history.
        if (!live.Collecting) {
            live.ClearSamples();
            live.Collecting = true;
            live.Paused = false;
            m_stateHistory.clear();
            m_stateHistory.push_back(kAreaStart);
            m_dialog->EnableActionButton(ACTION_BUTTON_ABORT, true);
            m_dialog->EnableActionButton(ACTION_BUTTON_RESUME, false);
        }
        break;
    case kAreaStop:
        // A stop is ignored until the state history, restarted at the start, is full again and the
        // value has reached 5, so a stop right after the start does not end the collection.
        if (live.Collecting && m_stateHistory.full() && areaValue >= kStopAreaValue) {
            live.Collecting = false;
            live.Paused = false;
            // The settings go into the live coverage before it is copied, because
            // BuildTurningTrack works on the applied copy and must find the current ones there.
            live.CopySettings(shared.Coverage.Get());
            m_appliedCoverage = live;
            // Code 0 is neither a resume nor a calculation, so the track leads to the new swath
            // line, or to the mainline if there is none.
            BuildTurningTrack(0);
            SaveTrackFile(0);
            m_dialog->EnableActionButton(ACTION_BUTTON_ABORT, false);
            m_dialog->EnableActionButton(ACTION_BUTTON_RESUME, false);
            m_dialog->PostTimer(TIMER_TURNING_TRACK);
        }
        break;
    default:
        break;
    }

    // Comes after the switch, so the cycle that starts the collection can already give a sample
    // and the one that stops it gives none.
    if (live.Collecting && !live.Paused) {
        bool always = false;
        {
            CSingleLock lock(&shared.Advanced, TRUE);
            always = shared.Advanced.SwathTrackingAlways;
        }
        // Without the setting, swaths count only during recording; the cycle itself still
        // succeeded, hence true.
        if (!always && !IsRecording())
            return true;
        sCoverageSample sample;
        if (CollectSwathSample(sample))
            live.AddSample(sample, kSampleDistance, kSampleSpeed);
    }
    return true;
}

// Compares the change stamps of both buffers and the two selected ids with those of the last pass.
// It remembers the new values whatever the answer, so calling it twice for one change would lose
// that change.
bool CDrvOutHelmLink::NewResultsMayWait()
{
    // Stamps are read before the buffers are: a change that lands meanwhile
    // moves them again, so the next pass reads once more.
    const CHelmLinkShared& shared = m_dialog->Shared();
    CIpcBuffer* results = GetResultBuffer(1);
    sSeenResults now;
    now.nodeResults = m_resultBuffer->PeekChangeStamp();
    now.results1 = results ? results->PeekChangeStamp() : 0; // none: nothing to read there
    now.nodeId = shared.NodeId;
    now.adjId = shared.AdjId;
    // An unknown stamp proves nothing, so it counts as a change and the buffers are read.
    const bool same = now.nodeResults != CIpcBuffer::kUnknownStamp && now.results1 != CIpcBuffer::kUnknownStamp &&
                      now.nodeResults == m_seenResults.nodeResults && now.results1 == m_seenResults.results1 &&
                      now.nodeId == m_seenResults.nodeId && now.adjId == m_seenResults.adjId;
    m_seenResults = now;
    return !same;
}

// -1 follows the node the core announces, -2 takes the node from the settings, and another value
// is itself the node id.
LONG CDrvOutHelmLink::SelectedHistoryNode() const
{
    const LONG selection = m_dialog->Shared().NodeId;
    if (selection == -1)
        return static_cast<LONG>(m_resultNodeId);
    if (selection == -2)
        return static_cast<LONG>(m_settingsNodeId);
    return selection;
}

// ReadResult calls this after every action, so a button the action left disabled is enabled again.
void CDrvOutHelmLink::EnableActionButtons()
{
    for (eActionButton button :
         {ACTION_BUTTON_REMOVE, ACTION_BUTTON_CALCULATE, ACTION_BUTTON_ABORT, ACTION_BUTTON_RESUME})
        m_dialog->EnableActionButton(button, true);
}

// Called from ReadResult with the code already cleared. The record's validity and the presence of
// a track are taken once, before the action changes anything; an unknown code does nothing.
void CDrvOutHelmLink::CarryOutAction(LONG code)
{
    CHelmLinkShared& shared = m_dialog->Shared();
    CActionSettings& action = shared.Action;
    const bool valid = IsResultValid(m_resultRecord.nStatus);
    const bool hasTrack = m_turningTrack.GetSectionCount() > 0;

    switch (code) {
    case ACTION_APPLY_SETTINGS:
        SaveTrackFile(code);
        m_outputFormat = shared.Settings.GetFormat();
        m_history.Select(SelectedHistoryNode());
        m_stateHistory.clear();
        TakeSessionMainline();
        break;
    case ACTION_REMOVE: {
        // The choices are copied under the lock and used after it, so it is not held while files
        // are written or commands sent.
        LONG removeTrack = 0, clearCoverage = 0, restoreMainline = 0;
        {
            CSingleLock lock(&action, TRUE);
            removeTrack = action.RemoveTurningTrack;
            clearCoverage = action.ClearSwathCoverage;
            restoreMainline = action.RestoreMainline;
        }
        if (removeTrack)
            m_turningTrack.Clear();
        if (clearCoverage)
            m_appliedCoverage.Clear();
        SaveTrackFile(code);
        if (restoreMainline) {
            sLineRef original;
            {
                CSingleLock lock(&shared.Settings, TRUE);
                original = shared.Settings.OriginalMainline;
            }
            SendLineCommand(original.FileName, original.RecId);
        }
        break;
    }
    case ACTION_CALCULATE:
        // A track needs the vessel's position, so without a valid record the request is dropped
        // and the present track stays.
        if (valid) {
            BuildTurningTrack(code);
            SaveTrackFile(code);
        }
        break;
    case ACTION_ABORT: {
        if (!valid)
            break;
        LONG changeStatus = 0, choice = 0, remember = 0;
        {
            CSingleLock lock(&action, TRUE);
            changeStatus = action.ChangeControllerStatus;
            choice = action.ControllerStatusChoice;
            remember = action.RememberLocation;
        }
        const bool paused = CDrvBase::IsPaused() != 0;
        // The core is sent a command only when there is recording to stop or pause: choice 0 stops
        // it, also from a pause, and choice 1 pauses it unless that has already happened.
        if (changeStatus && (CDrvBase::IsRecording() || paused)) {
            const SYSTEMTIME now = UtcNow();
            bool queued = false;
            if (choice == 0)
                queued = m_remote.QueueCommandValue(kCommandStopRecording, now, 0);
            else if (choice == 1 && !paused)
                queued = m_remote.QueueCommandValue(kCommandPauseRecording, now, 0);
            if (queued)
                m_remote.SendNext();
        }
        // Collecting stays set, so a running collection is marked as paused and its samples
        // survive for the resume; without one nothing is paused.
        m_liveCoverage.Paused = m_liveCoverage.Collecting;
        m_turningTrack.Clear();
        {
            // The position is stored on each abort, but the record and the line bearing only when
            // the location is to be remembered. Resume depends on that record.
            CSingleLock lock(&action, TRUE);
            action.AbortEasting = m_resultRecord.GetField<double>(NodeResultField::Easting);
            action.AbortNorthing = m_resultRecord.GetField<double>(NodeResultField::Northing);
        }
        if (remember) {
            m_abortRecord = m_resultRecord;
            m_abortLineBearing = static_cast<float>(m_mainline.GetOverallBearing());
            SaveTrackFile(code);
        }
        break;
    }
    case ACTION_RESUME: {
        // Needs both a current position and a remembered abort; without either nothing is resumed.
        if (!valid || !IsResultValid(m_abortRecord.nStatus))
            break;
        LONG createTrack = 0;
        {
            CSingleLock lock(&action, TRUE);
            createTrack = action.CreateTurningTrack;
        }
        if (createTrack) {
            BuildTurningTrack(code);
            SaveTrackFile(code);
        }
        // Independent of the new track: a paused collection goes on as soon as recording runs,
        // with the samples it already has.
        if (IsRecording() && m_liveCoverage.IsPaused()) {
            m_liveCoverage.Collecting = true;
            m_liveCoverage.Paused = false;
        }
        break;
    }
    case ACTION_REVERSE:
        if (hasTrack) {
            m_turningTrack.Reverse(false);
            SaveTrackFile(code);
        }
        break;
    case ACTION_RESET_OFFSETS:
        // The next position search runs over all sections.
        if (hasTrack)
            m_turningTrack.SetActiveSection(-1);
        break;
    case ACTION_SELECT_NODE:
        m_history.Select(SelectedHistoryNode());
        break;
    case ACTION_FORMAT:
        m_outputFormat = shared.Settings.GetFormat();
        break;
    case ACTION_COVERAGE_SETTINGS:
        m_appliedCoverage.CopySettings(shared.Coverage.Get());
        // A collection in progress is left undisturbed; it takes the settings over itself when it
        // stops. Otherwise the track is rebuilt at once with the new ones.
        if (!m_liveCoverage.Collecting && valid) {
            BuildTurningTrack(code);
            SaveTrackFile(code);
        }
        break;
    default:
        break;
    }
}

// Does nothing without a path or a positive record id, or while the core is recording or paused,
// so the active line does not change under a recording.
void CDrvOutHelmLink::SendLineCommand(const CString& path, LONG recordId)
{
    if (path.IsEmpty() || recordId <= 0 || CDrvBase::IsRecording() || CDrvBase::IsPaused())
        return;
    const size_t length = static_cast<size_t>(path.GetLength());
    // A cut path may name another file: such a line is not sent at all.
    if (length > kLineCommandMaxPath) {
        HLog::Log(HLog::Error, "HelmLink: the path of line %ld has %zu characters, more than the %zu the core "
                               "takes; the line is not made the active line",
                  static_cast<long>(recordId), length, kLineCommandMaxPath);
        return;
    }
    // Zeroed first, so the bytes behind a short path hold no leftovers.
    BYTE payload[kLineCommandPayloadSize] = {};
    std::memcpy(payload, path.GetString(), length);
    const DWORD id = static_cast<DWORD>(recordId);
    // The id has a fixed place behind the path's room, whatever the length of the path.
    std::memcpy(payload + kLineCommandRecordIdOffset, &id, sizeof id);
    // SendNext follows only if the command was accepted into the queue.
    if (m_remote.QueueCommand(kCommandActiveLine, UtcNow(), payload, sizeof payload))
        m_remote.SendNext();
}
