// The driver's two zmt line files: the track file that shows what the
// driver steers by, and the line file that holds the active mainline (and a
// numbered history of earlier ones) for the suite's other programs.
#include "driver/core/DrvOutHelmLink.h"

#include "cad/ZmtFile.h"
#include "driver/ui/HelmLinkShared.h"
#include "driver/ui/HelmLinkView.h"
#include "foundation/NumberText.h"
#include "infrastructure/HLog.h"
#include "platform/imports/ResourceStrings.h"

#include <cmath>
#include <filesystem>
#include <stdexcept>

namespace
{

constexpr int kTrackLayerNameId = 42885; // "AUTOPILOTTRACK"
// A cause for LogOnce, distinct from the invalid port's 0x200 so that neither message suppresses
// the other.
constexpr unsigned kCauseNoProjectFolder = 0x100;

const Hvl::color kTrackColour(1.0f, 0.647f, 0.0f, 1.0f);
const Hvl::color kPortColour(1.0f, 0.0f, 0.0f, 1.0f);
const Hvl::color kStarboardColour(0.0f, 0.5f, 0.0f, 1.0f);
const Hvl::color kCentreColour(0.0f, 0.0f, 1.0f, 1.0f);
const Hvl::color kAbortColour(0.545f, 0.0f, 0.0f, 1.0f);
const Hvl::color kActiveColour(0.5f, 0.0f, 0.5f, 1.0f);
const Hvl::color kHistoryColour(0.0f, 0.0f, 0.0f, 1.0f);

// The highest history number, for the whole process; 0 until read from the
// file or after the history was switched off.
int g_historyCounter = 0;

// Tells whether an add call returned a usable object id: both kNoId and 0 count as failure.
bool Added(std::uint32_t id)
{
    return id != CZmtFile::kNoId && id > 0;
}

// Name, info text, colour and placements of an object already in the file.
void Describe(CZmtFile& file, std::uint32_t id, const std::string& name, const std::string& info,
              const Hvl::color& colour, std::int32_t labelPlacement)
{
    // The existing description is read first and written back whole, so fields not set here keep
    // their values. When the object cannot be read, it stays as it was added.
    sCadObjectInfo description;
    if (!file.GetObjectInfo(id, description))
        return;
    description.name = name;
    description.info = info;
    description.colour = colour;
    description.lbpl = labelPlacement;
    description.icpl = 0;
    file.SetObjectInfo(id, description);
}

sCadPointInfo Point(double x, double y, const std::string& name, const std::string& icon, const Hvl::color& colour)
{
    sCadPointInfo point;
    point.x = x;
    point.y = y;
    point.name = name;
    point.icon_name = icon;
    point.colour = colour;
    return point;
}

// The layer of the name, or false (logged, reported) when the file's root
// holds another object of that name: the file is then left alone.
bool FindLayer(CZmtFile& file, const std::string& name, const Hvl::color& colour, std::uint32_t& id,
               CString& problem)
{
    try {
        id = file.GetLayer(name, colour);
        return true;
    } catch (const std::runtime_error&) {
        problem.Format("%s holds an object \"%s\" that is not a layer; the file is left unchanged",
                       file.GetPath().c_str(), name.c_str());
        HLog::Log(HLog::Error, "HelmLink: %s", problem.GetString());
        return false;
    }
}

} // namespace

bool CDrvOutHelmLink::HasProjectFolder(const CString& path)
{
    // A bare file name has an empty parent, and a file directly in a drive's root has the root as
    // its parent; both are refused like an empty path. The folder's existence on disk is not
    // checked.
    const std::filesystem::path folder = std::filesystem::path(path.GetString()).parent_path();
    if (!path.IsEmpty() && !folder.empty() && folder != folder.root_path())
        return true;
    LogOnce(kCauseNoProjectFolder, "no current project folder; the track and line files are not written");
    return false;
}

void CDrvOutHelmLink::ReportFileProblem(const CString& problem)
{
    // The problem text goes to the dialog through TurnStatus, replacing whatever text stood there.
    CSharedResults& results = m_dialog->Shared().Results;
    CSingleLock lock(&results, TRUE);
    results.TurnStatus = problem;
}

// Rebuilds the track layer from the state in memory: the turning track with its icons, the edges
// of the applied coverage, and the abort position. Since the layer is emptied first, whatever is
// missing in memory also disappears from the file once it is saved.
void CDrvOutHelmLink::SaveTrackFile(int code)
{
    CHelmLinkShared& shared = m_dialog->Shared();
    // Comes before the track file's own checks, because the line file has its own path and must be
    // stored even when the track file cannot be written.
    if (shared.TurnStart == kTurnStartSwathCoverage)
        StoreActiveMainline(code);

    const bool hasCoverage = m_appliedCoverage.HasCoverage();
    // These flags describe what is in memory, so they are set before the folder check and are
    // right even when no file is written.
    shared.Action.HasTurningTrack = m_turningTrack.GetSectionCount() > 0;
    shared.Action.HasSwathCoverage = hasCoverage;
    if (!HasProjectFolder(m_trackFilePath))
        return;

    CZmtFile file(m_trackFilePath.GetString());
    std::uint32_t layer = 0;
    CString problem;
    if (!FindLayer(file, HRS_GetString(kTrackLayerNameId), kTrackColour, layer, problem)) {
        ReportFileProblem(problem);
        return;
    }
    file.ClearLayer(layer);

    if (m_turningTrack.GetSectionCount() > 0) {
        // The section is dropped from a copy, as the driver goes on steering by m_turningTrack
        // itself.
        CSurveyLine copy = m_turningTrack;
        // The lead-in section leaves the file: the first one, or the last
        // one once the track was reversed.
        const int32_t n = copy.GetSectionCount();
        // A track of one or two sections is written whole. With five sections, a reversed track
        // loses index 4 and any other loses index 0, leaving four.
        if (n > 2) {
            const int32_t dropped = copy.HasLineFlags(CSurveyLine::eFlagReversed) ? n - 1 : 0;
            std::vector<sSectionRecord> records;
            for (int32_t i = 0; i < n; ++i) {
                sSectionRecord record;
                if (i != dropped && copy.GetSectionRecord(i, &record))
                    records.push_back(record);
            }
            copy.SetSections(&records);
        }
        const std::uint32_t id = file.AddSurveyLine(layer, copy);
        // A track that could not be added ends the step before Save, so the emptied layer is not
        // written out from here.
        if (!Added(id))
            return;
        // The object's name stays empty; the line's name goes into the info text instead.
        Describe(file, id, "", m_turningTrack.line_name, kTrackColour, 1);
        CString icon;
        {
            CSingleLock lock(&shared.Advanced, TRUE);
            icon = shared.Advanced.IconName;
        }
        if (!icon.IsEmpty()) {
            const std::string iconName = icon.GetString();
            // One icon at the first start and one at each section's end: four sections give five
            // points, with shared corners marked once.
            file.AddPoint(layer, Point(copy.GetSectionStartX(CSurveyLine::eSelFirst),
                                       copy.GetSectionStartY(CSurveyLine::eSelFirst), "", iconName, kTrackColour));
            for (const CSection& section : copy.GetSections())
                file.AddPoint(layer, Point(section.GetEnd().x, section.GetEnd().y, "", iconName, kTrackColour));
        }
    }

    LONG clearCoverage = 0;
    {
        CSingleLock lock(&shared.Action, TRUE);
        clearCoverage = shared.Action.ClearSwathCoverage;
    }
    // A removal that also clears the coverage draws no edges, even though the applied coverage was
    // still present when this step began. A removal without that setting keeps them.
    if (hasCoverage && !(code == ACTION_REMOVE && clearCoverage)) {
        const struct {
            int side;
            Hvl::color colour;
        } edges[] = {{sSwathCoverage::kPort, kPortColour},
                     {sSwathCoverage::kStarboard, kStarboardColour},
                     {sSwathCoverage::kCentre, kCentreColour}};
        for (const auto& edge : edges) {
            CSurveyLine line;
            m_appliedCoverage.MakeEdgeTrack(line, edge.side);
            const std::uint32_t id = file.AddSurveyLine(layer, line);
            if (Added(id))
                Describe(file, id, line.line_name, line.line_name, edge.colour, 1);
        }
    }

    // The abort marker appears only while the abort record's status is valid.
    if (IsResultValid(m_abortRecord.nStatus))
        file.AddPoint(layer, Point(m_abortRecord.GetField<double>(NodeResultField::Easting),
                                   m_abortRecord.GetField<double>(NodeResultField::Northing), "abort_location",
                                   "Stop", kAbortColour));
    file.Save();
}

// Puts the chosen edge line of the applied coverage alone on the ACTIVE layer, adds a numbered
// copy to HISTORY when that is kept, saves, and then asks the core to activate the ACTIVE object.
// Any failure before the save leaves the file on disk untouched.
void CDrvOutHelmLink::StoreActiveMainline(int code)
{
    CHelmLinkShared& shared = m_dialog->Shared();
    bool store = false;
    {
        CSingleLock lock(&shared.Advanced, TRUE);
        store = shared.Advanced.StoreActiveMainline;
    }
    // Nothing is stored while live coverage is still collecting, since a paused one no longer
    // changes the line, nor after an abort or a calculation with choice 1.
    if (!store || (m_liveCoverage.Collecting && !m_liveCoverage.Paused) ||
        (code == ACTION_CALCULATE && shared.Action.CalculateChoice == 1) || code == ACTION_ABORT)
        return;
    if (!HasProjectFolder(m_lineFilePath))
        return;

    CZmtFile file(m_lineFilePath.GetString());
    // Without applied coverage the line stays empty, which leads to the last branch below: the
    // ACTIVE layer is then not touched and no command is sent.
    CSurveyLine line;
    if (m_appliedCoverage.HasCoverage())
        line = m_appliedCoverage.GetCurrentEdgeLine();
    // Read once, so that the layer check and the later branch agree even if the setting changes
    // meanwhile; otherwise the history branch could run with historyLayer still 0.
    const LONG keepHistory = GetKeepHistory();
    CString problem;
    std::uint32_t activeId = 0;
    if (line.GetSectionCount() > 0) {
        std::uint32_t activeLayer = 0;
        if (!FindLayer(file, "ACTIVE", kActiveColour, activeLayer, problem)) {
            ReportFileProblem(problem);
            return;
        }
        // Both layers are checked before anything changes, so that a bad
        // history name leaves the file as it was.
        std::uint32_t historyLayer = 0;
        if (keepHistory != 0 && !FindLayer(file, "HISTORY", kHistoryColour, historyLayer, problem)) {
            ReportFileProblem(problem);
            return;
        }
        file.ClearLayer(activeLayer);
        const std::uint32_t id = file.AddSurveyLine(activeLayer, line);
        // activeId is set only when the new object can also be read back. Otherwise it stays 0 and
        // the core keeps its present line.
        if (Added(id)) {
            sCadObjectInfo description;
            if (file.GetObjectInfo(id, description)) {
                Describe(file, id, line.line_name, line.line_name, kActiveColour, 0);
                activeId = id;
            }
        }

        if (keepHistory == 0) {
            file.ClearLayerByName("HISTORY", false);
            // Back to 0 so that, once history is switched on again, the number is taken from the
            // file anew.
            g_historyCounter = 0;
        } else {
            const std::uint32_t idh = file.AddSurveyLine(historyLayer, line);
            sCadObjectInfo description;
            if (Added(idh) && file.GetObjectInfo(idh, description)) {
                // The first store continues the numbering found in the file: with swath_line_7 and
                // swath_track_12 on the layer the counter becomes 12 and the new object gets 13.
                // An empty layer starts at 1.
                if (g_historyCounter == 0) {
                    for (std::int32_t kind : {2, 1}) {
                        std::vector<sCadObjectInfo> infos;
                        file.GetObjectInfos(kind, infos);
                        for (const sCadObjectInfo& info : infos) {
                            double number = 0.0;
                            // The object just added is skipped, because digits in its own name
                            // would otherwise count as a history number. Names without a number
                            // are passed over.
                            if (info.layer_id == historyLayer && info.id != idh &&
                                ExtractFirstNumber(info.name.c_str(), number))
                                g_historyCounter = std::max(g_historyCounter, static_cast<int>(number));
                        }
                    }
                }
                ++g_historyCounter;
                CString name, info;
                // Both prefixes share one counter, so a number is not used twice across routes and
                // lines.
                name.Format("%s%d", line.line_type == CSurveyLine::eLineRoute ? "swath_track_" : "swath_line_",
                            g_historyCounter);
                // The number follows the line's name without a separator: "Edge" as number 13
                // becomes "Edge13".
                info.Format("%s%d", line.line_name.c_str(), g_historyCounter);
                Describe(file, idh, name.GetString(), info.GetString(), kHistoryColour, 1);
            }
        }
    } else if (code == ACTION_APPLY_SETTINGS && (keepHistory == 0 || keepHistory == 1)) {
        file.ClearLayerByName("HISTORY", false);
    }

    // The core is asked to activate the line only when the file holds it:
    // after a failed save the id names nothing, or another line, on disk.
    if (!file.Save()) {
        HLog::Log(HLog::Error, "HelmLink: the line file %s was not saved; the active line is not changed",
                  m_lineFilePath.GetString());
        return;
    }
    // The id is that of the ACTIVE copy, not the history one. It is 0 when no line was stored, and
    // then no command goes out.
    if (activeId != 0)
        SendLineCommand(m_lineFilePath, static_cast<LONG>(activeId));
}
