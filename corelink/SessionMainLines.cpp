// Main lines of the survey session: slot 0 follows the current line, slots 1
// to 9 name further lines by file and record number, each optionally shifted
// sideways by a wing-line offset; and the polygons of the session's routes
// that the automatic survey's area rules use.
//
// The wing line. The suite built it by copying the line inside the CAD/DTM
// engine. Without that engine the line is offset here, section by section,
// with the sections' own offset operation:
// - the offset is a signed sideways distance in line units, positive to the
//   right (starboard) of the direction of travel, the sign of the line's
//   cross-track distances;
// - a straight section moves along its normal; an arc keeps its centre and
//   changes its radius (smaller on the side of its centre);
// - where two straight sections of a route meet at a corner, their offset
//   sections are joined at the intersection of the two offset lines;
// - heights, KPs and section values stay those of the source line, and so do
//   its file name and record number; the name becomes "%s%s (%.0lf)" of the
//   line name, an empty suffix and the offset;
// - an arc whose centre side the offset would reach or cross has no parallel:
//   the slot then keeps the unshifted line, as when the engine's copy failed,
//   and the log says why.
// Lines of PRO drawings (any line not of a zmt line file) still need the
// engine: they are refused the same way.

#include "corelink/Session.h"

#include "corelink/ZmtLineFiles.h"
#include "foundation/string_format.h"
#include "infrastructure/CodePageConversion.h"
#include "infrastructure/FileUtils.h"
#include "infrastructure/HLog.h"
#include "platform/mfc/Exceptions.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kWingLineSuffix = "";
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

// Joins two straight offset sections at the intersection of their lines,
// when that keeps both running in their own direction.
void JoinAtCorner(sSectionRecord& a, sSectionRecord& b)
{
    if (a.radius != 0.0 || b.radius != 0.0)
        return;
    const double d1x = a.endX - a.startX, d1y = a.endY - a.startY;
    const double d2x = b.endX - b.startX, d2y = b.endY - b.startY;
    const double denom = d1x * d2y - d1y * d2x;
    const double scale = std::hypot(d1x, d1y) * std::hypot(d2x, d2y);
    if (scale == 0.0 || std::fabs(denom) <= 1e-12 * scale)
        return; // parallel: nothing to join, or the ends already meet
    const double wx = b.startX - a.startX, wy = b.startY - a.startY;
    const double t = (wx * d2y - wy * d2x) / denom;
    const double u = (wx * d1y - wy * d1x) / denom;
    if (t <= 0.0 || u >= 1.0)
        return;
    const double px = a.startX + t * d1x, py = a.startY + t * d1y;
    a.endX = b.startX = px;
    a.endY = b.startY = py;
}

// The line offset sideways (positive to the right); false, out untouched,
// when an arc has no parallel at that distance.
bool OffsetLine(const CSurveyLine& source, double offset, CSurveyLine& out)
{
    std::vector<sSectionRecord> records;
    for (const CSection& s : source.GetSections()) {
        if (s.IsArc()) {
            // Clockwise arcs have their centre to the right.
            const double towardsCentre = s.GetRadius() > 0.0 ? offset : -offset;
            if (towardsCentre >= std::fabs(s.GetRadius()))
                return false;
        }
        CSection moved(s);
        moved.SetToOffsetOf(s, offset, 0.0, false);
        sSectionRecord r = moved.GetRecord();
        r.startZ = s.GetStart().z;
        r.endZ = s.GetEnd().z;
        records.push_back(r);
    }
    for (size_t i = 1; i < records.size(); ++i)
        JoinAtCorner(records[i - 1], records[i]);

    CSurveyLine line(source);
    line.SetSections(&records);
    if (line.GetSectionCount() < 1)
        return false;
    const std::vector<CSection>& from = source.GetSections();
    if (CSection* first = line.GetSection(CSurveyLine::eSelFirst))
        first->SetStartExtended(from.front().IsStartExtended());
    if (CSection* last = line.GetSection(CSurveyLine::eSelLast))
        last->SetEndExtended(from.back().IsEndExtended());
    line.line_name = Hvl::format("%s%s (%.0lf)", source.line_name.c_str(), kWingLineSuffix, offset);
    out = line;
    return true;
}

// The wing line of a slot into geometry; false, geometry untouched, when it
// cannot be built.
bool BuildWingLine(const CSurveyLine& line, double offset, CSurveyLine& geometry)
{
    if (!IsZmtLineFilePath(AnsiToWide(line.file_name.c_str()))) {
        HLog::Log(HLog::Error,
                  "Cannot offset the line \"%s\" of \"%s\": only lines of zmt line files can be offset without "
                  "the CAD/DTM engine",
                  line.line_name.c_str(), line.file_name.c_str());
        return false;
    }
    if (!OffsetLine(line, offset, geometry)) {
        HLog::Log(HLog::Error, "Cannot offset the line \"%s\" by %.1f: an arc of it is tighter than the offset",
                  line.line_name.c_str(), offset);
        return false;
    }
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
