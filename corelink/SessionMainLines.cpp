// Main lines of the survey session: slot 0 follows the current line, slots 1
// to 9 name further lines by file and record number, each optionally shifted
// sideways by a wing-line offset; and the polygons of the session's routes
// that the automatic survey's area rules use.
//
// The wing line is the CAD/DTM engine's offset copy of the line: the line is
// written to a scratch project that has no file of its own, copied there with
// the offset as sideways distance (positive to the right of the direction of
// travel) and read back. What the copy gives:
// - name "%s%s (%.0lf)" of the line name, an empty prefix and the offset; the
//   source's file name, the scratch copy's record number and, for a line of a
//   zmt line file, the palette index of its colour;
// - straight sections moved along their normals and joined at the corners,
//   arcs keeping their centres with the radius changed;
// - the KPs of the source; the section values are not carried over;
// - an arc tighter than the offset gives no copy: the slot keeps the unshifted
//   line and the log says why.

#include "corelink/Session.h"

#include "dtm/SurveyLineProject.h"
#include "dtm/TMProjectFile.h"
#include "infrastructure/FileUtils.h"
#include "infrastructure/HLog.h"
#include "platform/mfc/Exceptions.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kWingLinePrefix = "";
constexpr int32_t kMaxAreaSections = 50;
// Angle step (degrees) of the chords that stand for arcs in area polygons.
constexpr double kAreaArcStepDeg = 1.0;

// The slot's file name as a terminated text.
CString SlotFileName(const CSession::sAddMainLine& slot)
{
    char name[sizeof slot.fileName];
    std::memcpy(name, slot.fileName, sizeof name);
    name[sizeof name - 1] = '\0';
    return CString(name);
}

// The wing line of a slot into geometry; false, geometry untouched, when the
// engine gives no copy.
bool BuildWingLine(const CSurveyLine& line, double offset, CSurveyLine& geometry)
{
    CTMProjectFile project(nullptr, 1, 0, 0);
    CSurveyLine source(line);
    const int record = WriteSurveyLineToProject(&source, &project);
    const int copy = record > 0 ? project.CopyLine(record, offset, kWingLinePrefix, -1, -1) : 0;
    CSurveyLine wing;
    if (copy <= 0 || !ReadSurveyLineFromProject(&project, copy, &wing)) {
        HLog::Log(HLog::Error,
                  "Cannot offset the line \"%s\" by %.1f: no parallel line at that distance (an arc of it may be "
                  "tighter than the offset; engine status %d)",
                  line.line_name.c_str(), offset, project.GetStatus());
        return false;
    }
    geometry = wing;
    return true;
}

} // namespace

void CSession::UpdateMainLines()
{
    sAddMainLine current;
    if (const CSurveyLine* line = Selection().GetFirstSelectedLine()) {
        current.lineType = line->line_type;
        std::strncpy(current.fileName, line->file_name.c_str(), sizeof(current.fileName) - 1);
        current.recordNumber = line->record_number;
        const char* label = line->line_type == CSurveyLine::eLinePoint    ? "Current Point"
                            : line->line_type == CSurveyLine::eLineSingle ? "Current Line"
                            : line->line_type == CSurveyLine::eLineRoute  ? "Current Route"
                                                                          : "";
        std::strncpy(current.label, label, sizeof(current.label) - 1);
    } else {
        std::strncpy(current.label, "Current Point", sizeof(current.label) - 1);
    }
    if (m_mainLines.GetSize() > 0) {
        m_mainLines[0] = current;
        m_stateFlags &= ~static_cast<uint32_t>(eWingLineOffsetInUse);
    }

    for (INT_PTR i = 1; i < m_mainLines.GetSize(); ++i) {
        sAddMainLine slot = m_mainLines[i];
        slot.fileName[sizeof(slot.fileName) - 1] = '\0';
        slot.label[sizeof(slot.label) - 1] = '\0';
        const CSurveyLine* line = FindLine(slot.fileName, slot.recordNumber);
        if (line) {
            slot.lineType = line->line_type;
        } else {
            slot.recordNumber = 0;
            slot.fileName[0] = '\0';
        }
        m_mainLines[i] = slot;
        if (i >= m_mainLineGeometry.GetSize())
            continue;
        CSurveyLine& geometry = m_mainLineGeometry[i];
        geometry.Clear();
        if (!line)
            continue;
        geometry = *line;
        const double offset = slot.wingLineOffset;
        if (slot.offsetInUse != 0 && slot.lineType != CSurveyLine::eLinePoint && offset != 0.0 &&
            std::fabs(offset) <= static_cast<double>(MaxWingLineOffset))
            BuildWingLine(*line, offset, geometry);
        if (slot.lineType != CSurveyLine::eLinePoint && slot.offsetInUse > 0)
            m_stateFlags |= eWingLineOffsetInUse;
    }
}

CSurveyLine* CSession::GetSteeringMainLine()
{
    if (m_mainLines.GetSize() < 2 || m_mainLineGeometry.GetSize() < 2)
        AfxThrowInvalidArgException();
    CSurveyLine* line = &m_mainLineGeometry[1];
    if (line->GetSectionCount() < 1 || line->line_type == CSurveyLine::eLinePoint)
        line = Selection().GetFirstSelectedLine();
    if (line)
        line->SetLineFlags(CSurveyLine::eFlagSearchAll, true);
    return line;
}

int CSession::CountResolvedMainLines() const
{
    if (m_mainLines.GetSize() < kMainLineCount)
        AfxThrowInvalidArgException();
    int count = 0;
    for (INT_PTR i = 1; i < kMainLineCount; ++i) {
        const sAddMainLine& slot = m_mainLines[i];
        if (slot.recordNumber != 0 && FindLine(SlotFileName(slot), slot.recordNumber))
            ++count;
    }
    return count;
}

INT_PTR CSession::UpdateAreaRulePolygons()
{
    CAreaRuleList& rules = m_autoSurvey.AreaRules;
    rules.Locations.clear();
    for (sAreaRule& rule : rules.Rules)
        rule.Where.Polygon.Clear();

    for (INT_PTR i = 0; i < m_lines.GetSize(); ++i) {
        const CSurveyLine* line = m_lines[i];
        if (!line || line->line_type != CSurveyLine::eLineRoute || line->GetSectionCount() > kMaxAreaSections)
            continue;
        // The driver's own swath track is no area.
        const CString leaf = GetFileNameFromPath(CString(line->file_name.c_str()));
        if (leaf.CompareNoCase("autopilot.zmtline") == 0 && line->line_name.find("swath_track") != std::string::npos)
            continue;

        sAreaLocation location;
        location.File = line->file_name.c_str();
        location.Line = line->line_name.c_str();
        location.Id = line->record_number;
        CSurveyLine chords;
        line->DensifyArcs(chords, kAreaArcStepDeg);
        chords.GetPolygon(location.Polygon, false);

        for (sAreaRule& rule : rules.Rules)
            if (rule.Where.Id == location.Id && rule.Where.File.CompareNoCase(location.File) == 0 &&
                rule.Where.Line.CompareNoCase(location.Line) == 0)
                rule.Where.Polygon = location.Polygon;
        rules.Locations.push_back(location);
    }
    return m_lines.GetSize();
}
