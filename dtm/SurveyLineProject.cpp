/*
 * Carries survey lines between their in-memory form, the records of a project and plain arrays of
 * segments. A survey line is held as sections with a start and an end, while a SET holds points,
 * so n sections map to n + 1 points and each inner point serves two sections. Writing therefore
 * goes section by section, and the later section has the last word on a shared point. Reading goes
 * through segment records, which the same helpers turn into sections whether they come from a
 * project or from a caller's array. KPs are scaled at each crossing, metres on the line side and
 * kilometres on the other.
 */
#include "dtm/SurveyLineProject.h"

#include "cad/colour_palette.h"
#include "dtm/TMProjectFile.h"
#include "geometry/SurveyLine.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr double kKmPerMetre = 0.001;
constexpr double kMetresPerKm = 1000.0;
constexpr size_t kNameLength = 80;

// The colour of a ZMT line file is a 32-bit RGBA value and is reduced to the nearest EGA palette
// index; the colour of any other line is passed on unchanged.
int StoredColour(const CSurveyLine& line)
{
    if (!line.IsZmtLineFile())
        return line.colour;
    const Hvl::color c = Hvl::color::from_rgba32(static_cast<uint32_t>(line.colour));
    return static_cast<int>(Hvl::cad::nearest_ega_index(c));
}

// Exactly 0 stands for a straight section; a radius of either sign sets the flag.
int ArcFlag(double radius) { return radius != 0.0 ? 1 : 0; }

// The active section, the first when none is active.
const CSection* ActiveSection(const CSurveyLine& line)
{
    if (line.GetSectionCount() < 1)
        return nullptr;
    return line.GetSection(CSurveyLine::eSelActive);
}

sSectionRecord SectionFromSegment(const TMSegment& s)
{
    sSectionRecord r;
    r.startX = s.x1;
    r.startY = s.y1;
    r.startZ = s.z1;
    r.endX = s.x2;
    r.endY = s.y2;
    r.endZ = s.z2;
    r.radius = s.radius;
    // A KP of 1.25 km in the segment becomes 1250 m in the section.
    r.startKp = s.kp1 * kMetresPerKm;
    r.endKp = s.kp2 * kMetresPerKm;
    r.value1 = s.attr1;
    r.value2 = s.attr2;
    return r;
}

std::vector<sSectionRecord> SectionsFromSegments(const TMSegment* records, int count)
{
    std::vector<sSectionRecord> sections;
    // A negative count would turn into a huge size here, so callers check that it is positive
    // first.
    sections.reserve(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k)
        sections.push_back(SectionFromSegment(records[k]));
    return sections;
}

// The SET's "kpscalefactor" from the line's KPs. A SET whose factor is 0 has
// its KPs counted again from 0 by the next validation of the project, which
// would lose the KPs just written; a line whose KPs do not run keeps 0.
void StoreKpScaleFactor(CTMProjectFile& project, int set, const CSurveyLine& line)
{
    // The attributes are read, changed in one field and put back, so that the others keep their
    // stored values.
    TMLineAttr attributes{};
    if (!project.GetLineAttributes(set, &attributes))
        return;
    attributes.kpscalefactor = line.GetOverallKpScale();
    project.PutLineAttributes(set, &attributes);
}

} // namespace

const CSection* SectionAt(const CSurveyLine& line, int index)
{
    // The negative test must come before the cast below, which would turn -1 into a very large
    // index.
    if (index < 0 || index >= line.GetSectionCount())
        return nullptr;
    return &line.GetSections()[static_cast<size_t>(index)];
}

int WriteSurveyLineToProject(CSurveyLine* line, CTMProjectFile* project)
{
    if (!line || !project)
        return -1;
    project->SetFileName(line->file_name.c_str());
    const int colour = StoredColour(*line);
    // The buffer is zero-filled and one longer than the copy limit, so a name of 80 characters or
    // more is cut to 80 and still terminated. It must also be no smaller than info.name, because
    // the point branch copies sizeof info.name bytes out of it.
    char name[kNameLength + 1] = {};
    std::strncpy(name, line->line_name.c_str(), kNameLength);

    if (line->line_type == CSurveyLine::eLinePoint) {
        const CSection* s = ActiveSection(*line);
        if (!s)
            return -1;
        TMRecordInfo info{};
        info.layer = -1;
        info.colour = colour;
        std::memcpy(info.name, name, sizeof info.name);
        TMPointInfo point{};
        point.x = s->GetStart().x;
        point.y = s->GetStart().y;
        point.z = s->GetStart().z;
        point.radius1 = s->GetRadius();
        point.attr1 = s->GetStart().value;
        point.attr2 = s->GetEnd().value;
        point.radiusPoint = ArcFlag(s->GetRadius());
        return project->NewPoint(&info, &point);
    }
    if (line->line_type != CSurveyLine::eLineSingle && line->line_type != CSurveyLine::eLineRoute)
        return -1;

    const std::vector<CSection>& sections = line->GetSections();
    if (sections.empty())
        return -1;
    // The first start and then each end give the points: three sections make four. The starts of
    // later sections are not used, so each section is expected to begin where the one before it
    // ends.
    std::vector<double> x, y, z;
    x.push_back(sections.front().GetStart().x);
    y.push_back(sections.front().GetStart().y);
    z.push_back(sections.front().GetStart().z);
    for (const CSection& s : sections) {
        x.push_back(s.GetEnd().x);
        y.push_back(s.GetEnd().y);
        z.push_back(s.GetEnd().z);
    }
    const int set = project->NewSet(x.data(), y.data(), z.data(), static_cast<int>(x.size()), name, -1, colour);
    if (set <= 0)
        return -1;

    // NewSet received only coordinates, so values, KPs and radii follow in a second pass. Points
    // count from 1: section i owns points i + 1 and i + 2. With sections of 0 to 500 m and 500 to
    // 1200 m, point 1 gets 0, point 2 gets 0.5 twice, and point 3 gets 1.2.
    for (size_t i = 0; i < sections.size(); ++i) {
        const CSection& s = sections[i];
        const int first = static_cast<int>(i) + 1;
        TMPointInfo point{};
        if (project->GetSetPoint(set, &point, first)) {
            point.attr1 = s.GetStart().value;
            point.attr2 = s.GetEnd().value;
            point.kp = s.GetStartKp() * kKmPerMetre;
            point.radius1 = s.GetRadius();
            point.radiusPoint = ArcFlag(s.GetRadius());
            project->PutSetPoint(set, &point, first);
        }
        // Of these end writes only the one for the last point survives, since the next section
        // overwrites an inner point. The radius is left alone because it belongs to the section
        // starting at a point.
        point = TMPointInfo{};
        if (project->GetSetPoint(set, &point, first + 1)) {
            point.attr1 = s.GetStart().value;
            point.attr2 = s.GetEnd().value;
            point.kp = s.GetEndKp() * kKmPerMetre;
            project->PutSetPoint(set, &point, first + 1);
        }
    }
    StoreKpScaleFactor(*project, set, *line);
    project->UpdateSetArcAttributes();
    return set;
}

bool WriteLineKpToProject(CSurveyLine* line, CTMProjectFile* project, int n)
{
    if (!line || !project)
        return false;
    // Only the success of this call matters: it rejects a number without a record.
    TMObjectInfo object{};
    if (!project->GetObjectInfo(n, &object))
        return false;

    bool written = false;
    if (line->line_type == CSurveyLine::eLinePoint) {
        const CSection* s = ActiveSection(*line);
        TMRecordInfo info{};
        TMPointInfo point{};
        if (!s || !project->GetPoint(n, &info, &point))
            return false;
        // Position and radii are replaced in the record just read; its two values and its KP stay
        // as stored.
        point.x = s->GetStart().x;
        point.y = s->GetStart().y;
        point.z = s->GetStart().z;
        point.radius1 = s->GetRadius();
        point.radius2 = 0.0;
        written = project->PutPoint(n, &info, &point) != FALSE;
    } else if (line->line_type == CSurveyLine::eLineSingle || line->line_type == CSurveyLine::eLineRoute) {
        TMSegment* raw = nullptr;
        const int segments = project->GetSegments(n, &raw);
        // Takes over the array, so that it is released on every return below, including the one
        // for a differing count.
        std::unique_ptr<TMSegment[]> owned(raw);
        // Sections are matched to points purely by position, so with a differing count the data
        // would land on the wrong points.
        if (segments <= 0 || segments != line->GetSectionCount())
            return false;
        const std::vector<CSection>& sections = line->GetSections();
        for (size_t i = 0; i < sections.size(); ++i) {
            const CSection& s = sections[i];
            const int first = static_cast<int>(i) + 1;
            TMPointInfo point{};
            if (project->GetSetPoint(n, &point, first)) {
                point.x = s.GetStart().x;
                point.y = s.GetStart().y;
                point.z = s.GetStart().z;
                point.kp = s.GetStartKp() * kKmPerMetre;
                point.radius1 = s.GetRadius();
                point.attr1 = s.GetStart().value;
                point.radiusPoint = ArcFlag(s.GetRadius());
                // The put stands left of the || on purpose: the other way round, the first success
                // would short-circuit all later writes.
                written = project->PutSetPoint(n, &point, first) || written;
            }
            point = TMPointInfo{};
            if (project->GetSetPoint(n, &point, first + 1)) {
                point.x = s.GetEnd().x;
                point.y = s.GetEnd().y;
                point.z = s.GetEnd().z;
                point.kp = s.GetEndKp() * kKmPerMetre;
                // Here the end point takes the end value as attr1, which the next section then
                // replaces with its own start value; attr2 is not touched.
                point.attr1 = s.GetEnd().value;
                written = project->PutSetPoint(n, &point, first + 1) || written;
            }
        }
        // This has to precede ValidateRecords below, which would count the KPs again from 0 if the
        // factor were still 0.
        if (written)
            StoreKpScaleFactor(*project, n, *line);
    } else {
        return false;
    }
    if (!written)
        return false;
    project->UpdateSetArcAttributes();
    project->ValidateRecords();
    return true;
}

bool ReadSurveyLineFromProject(CTMProjectFile* project, int n, CSurveyLine* line)
{
    if (!line)
        return false;
    // Clearing comes before the project is checked, so a failed read leaves an empty line and not
    // the previous content.
    line->Clear();
    if (!project)
        return false;
    TMObjectInfo object{};
    if (!project->GetObjectInfo(n, &object))
        return false;
    // Both arrays are handed on as C strings, so a terminator is forced in case a field is filled
    // to its end.
    object.projectPath[sizeof object.projectPath - 1] = '\0';
    object.name[sizeof object.name - 1] = '\0';
    line->Initialize(object.projectPath, object.name, object.kind, object.record, object.colour);

    if (object.kind == 0) {
        TMRecordInfo info{};
        TMPointInfo point{};
        if (project->GetPoint(n, &info, &point))
            line->SetToPoint(point.x, point.y, point.z, point.attr1, point.attr2, point.radius1);
    } else if (object.kind == 1 || object.kind == 2) {
        TMSegment* raw = nullptr;
        const int count = project->GetSegments(n, &raw);
        std::unique_ptr<TMSegment[]> owned(raw);
        if (count > 0 && owned) {
            const std::vector<sSectionRecord> sections = SectionsFromSegments(owned.get(), count);
            line->SetSections(&sections);
        }
    }
    // A failed point or segment read, or a record of another kind, adds no section and so ends up
    // as false here.
    return line->GetSectionCount() > 0;
}

bool SurveyLineToRecords(const CSurveyLine* line, TMSegment* records, int count)
{
    // Everything is checked before the first record is touched, so a false result never leaves the
    // array half filled.
    if (!line || !records || count <= 0 || count > line->GetSectionCount())
        return false;
    for (int k = 0; k < count; ++k) {
        const CSection& s = line->GetSections()[static_cast<size_t>(k)];
        TMSegment& r = records[k];
        r.x1 = s.GetStart().x;
        r.y1 = s.GetStart().y;
        r.z1 = s.GetStart().z;
        r.x2 = s.GetEnd().x;
        r.y2 = s.GetEnd().y;
        r.z2 = s.GetEnd().z;
        r.kp1 = s.GetStartKp() * kKmPerMetre;
        r.kp2 = s.GetEndKp() * kKmPerMetre;
        r.radius = s.GetRadius();
        r.attr1 = s.GetStart().value;
        r.attr2 = s.GetEnd().value;
    }
    return true;
}

bool SurveyLineFromRecords(const TMSegment* records, int count, CSurveyLine* line)
{
    if (!line || !records || count <= 0)
        return false;
    line->Initialize("", "", count > 1 ? CSurveyLine::eLineRoute : CSurveyLine::eLineSingle, -1, 14);
    const std::vector<sSectionRecord> sections = SectionsFromSegments(records, count);
    line->SetSections(&sections);
    // Dropped records show up as a shortfall: three records with one of zero length give two
    // sections and false, though the line still holds those two.
    return line->GetSectionCount() == count;
}
