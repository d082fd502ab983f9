// The mainline and the survey-area list: the session's selected line becomes
// the line the steering follows while there is no turning track, and the
// session's routes are offered to the dialog as survey areas.
#include "driver/core/DrvOutHelmLink.h"

#include "corelink/SelectedLines.h"
#include "driver/ui/HelmLinkShared.h"
#include "driver/ui/HelmLinkView.h"
#include "infrastructure/FileUtils.h"
#include "infrastructure/HLog.h"

#include <string>
#include <vector>

namespace
{

// Routes the driver offers as survey areas have fewer sections than this.
constexpr int32_t kSurveyAreaSectionLimit = 51;
// The driver's own swath tracks are never offered.
constexpr const char* kSwathTrackName = "swath_track";
// The turn modes of the driver settings.
constexpr LONG kTurnAlways = 1;
constexpr LONG kTurnWithAutoRecording = 2;
// Automatic-survey types that stop recording by distance or KP.
constexpr int kAutoSurveyDistance = 2;
constexpr int kAutoSurveyKp = 3;

bool IsSameLine(const CSurveyLine& a, const CSurveyLine& b)
{
    return a.record_number == b.record_number &&
           IsEqualNoCase(CString(a.file_name.c_str()), CString(b.file_name.c_str()));
}

sLineRef RefOf(const CSurveyLine& line)
{
    return sLineRef(line.file_name.c_str(), line.line_name.c_str(), line.record_number);
}

bool SameRefs(const std::vector<sLineRef>& a, const std::vector<sLineRef>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].RecId != b[i].RecId || !IsEqualNoCase(a[i].FileName, b[i].FileName) ||
            !IsEqualNoCase(a[i].LineName, b[i].LineName))
            return false;
    return true;
}

} // namespace

void CDrvOutHelmLink::TakeSessionMainline()
{
    CHelmLinkShared& shared = m_dialog->Shared();
    const CSurveyLine* line = CSelectedLines(m_session.m_lines, m_session.m_selection, m_session.m_autoSurvey)
                                  .GetFirstSelectedLine();
    if (!line)
        HLog::Log(HLog::Warning, "HelmLink: the session offers no selected line to follow");

    const bool same = line && IsSameLine(*line, m_mainline);
    const bool changed = !same;
    const bool reversed = same && line->HasLineFlags(CSurveyLine::eFlagReversed) !=
                                      m_mainline.HasLineFlags(CSurveyLine::eFlagReversed);
    if (changed)
        m_previousLine = m_mainline;
    if (changed || reversed) {
        m_mainline.Clear();
        if (line) {
            m_mainline = *line;
            const sLineRef ref = RefOf(m_mainline);
            CSingleLock lock(&shared.Settings, TRUE);
            shared.Settings.CurrentMainline = ref;
            // The driver's own line file holds lines it activated itself.
            if (!IsEqualNoCase(ref.FileName, m_lineFilePath))
                shared.Settings.OriginalMainline = ref;
        }
    }

    std::vector<sLineRef> candidates;
    for (INT_PTR i = 0; i < m_session.m_lines.GetSize(); ++i) {
        const CSurveyLine* l = m_session.m_lines[i];
        if (l && l->line_type == CSurveyLine::eLineRoute && l->GetSectionCount() < kSurveyAreaSectionLimit &&
            l->line_name.find(kSwathTrackName) == std::string::npos)
            candidates.push_back(RefOf(*l));
    }
    bool offerChanged = false;
    {
        CSingleLock lock(&shared.Settings, TRUE);
        if (!SameRefs(candidates, shared.Settings.SurveyAreas)) {
            shared.Settings.SurveyAreas = candidates;
            offerChanged = true;
        }
    }
    if (offerChanged)
        m_dialog->PostTimer(TIMER_SURVEY_AREAS);

    if (reversed && m_turningTrack.GetSectionCount() > 0 &&
        m_turningTrack.record_number == m_mainline.record_number &&
        m_turningTrack.file_name == m_mainline.file_name) {
        m_turningTrack.SetActiveSection(-1);
        return;
    }

    if (!changed)
        return;
    const LONG turnMode = shared.TurnMode;
    const bool autoRecordingStops =
        m_autoSurvey.StopRecording != 0 &&
        (m_autoSurvey.Type == kAutoSurveyDistance || m_autoSurvey.Type == kAutoSurveyKp);
    if (turnMode == kTurnAlways || (turnMode == kTurnWithAutoRecording && autoRecordingStops)) {
        BuildTurningTrack(0);
        SaveTrackFile(0);
    }
}
