// Survey lines: building, KP numbering, storage, the active section search and
// the queries a vessel steers by.
//
// What the line guards:
// - Reading checks the stored section count: a negative count is refused, and
//   the list grows as sections are read instead of being sized to the count
//   first, so a corrupt count cannot claim memory the data does not hold. A
//   line is committed only when it was read completely.
// - MergeSections joins a range that starts at section 0 into one section like
//   any other range, deleting none of the sections before its last one; a
//   range that reaches the last section still cuts the line there.
// - SetKpRange also brings the rising-KP flag up to date, which the KP search
//   relies on.
// - An active index set from outside the sections is not used to pick the
//   neighbourhood of a search.
// - Two candidate sections whose values differ only by rounding (below a
//   nanometre) count as equal, so that the earlier one wins the tie as meant.
// - The bearing at a position on an arc is taken at that position, whatever the
//   section search computed last.

#include "geometry/SurveyLine.h"

#include "geometry/Angles.h"
#include "geometry/NumericHelpers.h"
#include "geometry/PlaneGeometry.h"
#include "geometry/RealPolygon.h"
#include "geometry/SurveyLineSectionIndex.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// KPs are carried in metres, so this is 5 mm. UpdateKp uses it to tell a line without a KP range
// from a numbered one, and GetOverallKpScale uses it to snap a scale to exactly 1 or -1.
constexpr double kKpEqual = 0.005;       // two KPs this close are equal
constexpr double kScaleOneTol = 0.000001; // a KP scale this close to 1 counts metres
constexpr double kTieTolerance = 1e-9;    // metres; candidate values this close are equal

double Distance2D(double x0, double y0, double x1, double y1) { return Length2D(x1 - x0, y1 - y0); }

// What a section's box in the index is made from.
void IndexedGeometry(const CSection& s, double* g)
{
    // Heights, KPs and values are left out on purpose of the comparison: changing these through a
    // pointer from GetSection does not cause the index to be built again, while moving an end or
    // changing the radius does.
    g[0] = s.GetStart().x;
    g[1] = s.GetStart().y;
    g[2] = s.GetEnd().x;
    g[3] = s.GetEnd().y;
    g[4] = s.GetRadius();
}

} // namespace

// A line type outside the three cases leaves both labels as the caller passed them. The short form
// makes a difference for a point line alone, where it drops the degree sign.
void GetChainageLabelsForType(int32_t lineType, CString* firstLabel, CString* secondLabel, bool shortForm)
{
    switch (lineType) {
    case CSurveyLine::eLinePoint:
        *firstLabel = "DtP";
        *secondLabel = shortForm ? "BtP" : "BtP (\xB0)";
        break;
    case CSurveyLine::eLineSingle:
        *firstLabel = "MP";
        *secondLabel = "DX";
        break;
    case CSurveyLine::eLineRoute:
        *firstLabel = "KP";
        *secondLabel = "DX";
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Construction and naming

CSurveyLine::CSurveyLine() { Clear(); }

CSurveyLine::CSurveyLine(const Hvl::SurveyLineProperties& properties) : Hvl::SurveyLineProperties(properties) {}

CSurveyLine::CSurveyLine(const std::string& fileName, const std::string& lineName, int32_t lineType,
                         int32_t recordNumber, int32_t colour)
{
    Initialize(fileName, lineName, lineType, recordNumber, colour);
}

// The last record of the list is not used, and it is removed from the caller's own vector, so the
// caller gets the list back one shorter. A list of one record therefore gives an empty line.
CSurveyLine::CSurveyLine(std::vector<sSectionRecord>* records)
{
    Clear();
    if (!records || records->empty())
        return;
    records->pop_back();
    if (!records->empty())
        SetSections(records);
}

CSurveyLine::~CSurveyLine() { Clear(); }

// Puts every property back to its default, including names, colour and search distance. The line
// type becomes eLineSingle although there are no sections; it is worked out from the sections at
// the next RebuildFinish.
void CSurveyLine::Clear()
{
    version = kVersion;
    file_name.clear();
    line_name.clear();
    line_type = eLineSingle;
    record_number = 0;
    colour = 0;
    m_sections.clear();
    m_handedOut.clear();
    m_tooManyHandedOut = false;
    SectionsChanged();
    // With -1 here FindSection cannot take its shortcut, so the zeroed last position below is not
    // mistaken for a real query made at (0, 0).
    m_activeSection = -1;
    m_lastX = m_lastY = 0.0;
    flags = eFlagDefault | eFlagKpRising | eFlagSearchAll;
    m_fullSearchOnMiss = false;
    search_distance = 10.0;
    m_bargeRecord = sBargeRecord();
}

// Unlike Clear, this keeps the names, line type, record number, colour and search distance, but
// the flags go back to their defaults.
void CSurveyLine::ResetSections()
{
    m_sections.clear();
    m_handedOut.clear();
    m_tooManyHandedOut = false;
    SectionsChanged();
    m_activeSection = -1;
    m_lastX = m_lastY = 0.0;
    flags = eFlagDefault | eFlagKpRising | eFlagSearchAll;
}

// The mildest of the three resets: flags and the last query position stay. The old position does
// no harm, because an active section of -1 forces a new search.
void CSurveyLine::DeleteSections()
{
    m_sections.clear();
    m_handedOut.clear();
    m_tooManyHandedOut = false;
    SectionsChanged();
    m_activeSection = -1;
}

void CSurveyLine::Initialize(const std::string& fileName, const std::string& lineName, int32_t lineType,
                             int32_t recordNumber, int32_t colourValue)
{
    // Clear has to come first, as it would wipe the values set below. The line type given here
    // holds until sections are built, when UpdateLineType replaces it by what the sections show.
    Clear();
    file_name = fileName;
    line_name = lineName;
    line_type = lineType;
    record_number = recordNumber;
    colour = colourValue;
    m_activeSection = -1;
}

void CSurveyLine::SetAttributes(const std::string& fileName, const std::string& lineName, int32_t recordNumber,
                                int32_t colourValue)
{
    file_name = fileName;
    line_name = lineName;
    record_number = recordNumber;
    colour = colourValue;
    // This has side effects beyond the names: the line type and KP flags are worked out again, and
    // the active section is dropped, or set to 0 for a line of one section.
    RebuildFinish();
}

bool CSurveyLine::HasLineFlags(uint32_t mask) const { return HasFlags(flags, mask); }

void CSurveyLine::SetLineFlags(uint32_t mask, bool on) { SetFlags(&flags, mask, on); }

// To be called after every change to the set of sections. UpdateKp does more than its name says:
// it also discards the index and length sums, marks the outer sections as extended and resets the
// active section.
void CSurveyLine::RebuildFinish()
{
    UpdateLineType();
    UpdateKp();
}

// ---------------------------------------------------------------------------
// Building

void CSurveyLine::SetSections(const std::vector<sSectionRecord>* records)
{
    // A null or empty list leaves the present line as it is; it does not empty it.
    if (!records || records->empty())
        return;
    m_sections.clear();
    m_sections.reserve(records->size());
    for (const sSectionRecord& r : *records) {
        CSection s(r, false, false);
        // Records of zero length are skipped, since a section without length has no direction to
        // build gates from. If all are skipped, the line ends up empty.
        if (s.GetLength() > 0.0)
            m_sections.push_back(s);
    }
    m_sections.shrink_to_fit();
    RebuildFinish();
}

// A point is kept as one section whose start and end coincide, with KPs 0 and 1. The difference of
// 1 is above kKpEqual, so UpdateKp does not number it again by its zero length, and the rising
// flag comes out set. RebuildFinish then makes section 0 the active one.
void CSurveyLine::SetToPoint(double x, double y, double z, double value1, double value2, double radius)
{
    m_sections.clear();
    m_sections.emplace_back(x, y, z, x, y, z, 0.0, 1.0, radius, value1, value2, false, false);
    m_activeSection = -1;
    RebuildFinish();
}

void CSurveyLine::SetToPoint(double x, double y, double z, double value1, double value2)
{
    SetToPoint(x, y, z, value1, value2, 0.0);
}

void CSurveyLine::SetToSection(double startX, double startY, double startZ, double endX, double endY,
                               double endZ, double startKp, double endKp, double radius, double value1,
                               double value2)
{
    m_sections.clear();
    CSection s(startX, startY, startZ, endX, endY, endZ, startKp, endKp, radius, value1, value2, false, false);
    // Equal end points leave the line empty. Equal KPs are allowed: UpdateKp then numbers the
    // section by its length from startKp.
    if (s.GetLength() > 0.0)
        m_sections.push_back(s);
    RebuildFinish();
}

// Builds a line vertex by vertex. The first vertex makes a point line, the second turns that point
// into a real section, and later ones append a straight section from the last end. A kp of 0 means
// that none is given, and the numbering then goes on at the last section's scale. A vertex on the
// same spot as the one before is still added, as a section of zero length.
void CSurveyLine::AddVertex(double x, double y, double z, double kp, double value1, double value2)
{
    if (m_sections.empty()) {
        line_type = eLinePoint;
        m_sections.emplace_back(x, y, z, x, y, z, 0.0, 1.0, 0.0, value1, value2, false, false);
        RebuildFinish();
        // Both KPs are shifted, so that a point given KP 500 runs from 500 to 501 and keeps its
        // range of 1. This comes after the rebuild and moves no geometry, so nothing needs to be
        // worked out again.
        if (kp != 0.0) {
            CSection& s = m_sections.front();
            s.SetKps(s.GetStartKp() + kp, s.GetEndKp() + kp);
        }
        return;
    }

    CSection& last = m_sections.back();
    const double scale = last.GetKpScale();
    // The present last section will soon be an inner one, and only the outer ends of the line may
    // claim positions beyond them. UpdateKp marks the new last section as extended.
    last.SetEndExtended(false);
    const bool pointLine = m_sections.size() == 1 && last.GetLength() == 0.0;
    // Taken as a copy, because push_back below may move the sections and leave the reference to
    // the last one dangling. For a point line the start is used, as the end carries the artificial
    // KP that lies 1 higher.
    const sSectionPoint from = pointLine ? last.GetStart() : last.GetEnd();

    CSection s(from.x, from.y, from.z, x, y, z, from.kp, 0.0, 0.0, value1, value2, false, false);
    // With the last section ending at KP 500 and a new section of 100 m, a scale of 1 gives an end
    // KP of 600 and a scale of -1 gives 400.
    const double endKp = kp != 0.0 ? kp : from.kp + scale * s.GetLength();
    s.SetKps(from.kp, endKp);
    if (pointLine)
        m_sections.front() = s;
    else
        m_sections.push_back(s);
    RebuildFinish();
}

void CSurveyLine::AddPoint(double x, double y, double z, double value1, double value2)
{
    AddVertex(x, y, z, 0.0, value1, value2);
}

// When appending, the polygon's first vertex is joined to the present end by a straight section.
// No KPs are passed, so they run on by length. Each vertex causes a complete rebuild of the line's
// state.
void CSurveyLine::SetFromPolygon(const CRealPolygon& polygon, bool append)
{
    if (!append)
        DeleteSections();
    for (int32_t i = 0; i < polygon.GetSize(); ++i) {
        const CRealPolygon::sRealPoint& p = polygon.GetAt(i);
        AddVertex(p.x, p.y, p.z, 0.0, 0.0, 0.0);
    }
}

// Adds a straight section beyond a line of exactly one section; any other line is left alone. The
// new section keeps the height of the old end.
void CSurveyLine::ExtendSingleSection(double distance)
{
    if (m_sections.size() != 1)
        return;
    const CSection& s = m_sections.front();
    const sPointAgainstSection& cached = s.GetPointResult();
    double bearing = s.GetGeometry().chordBearing;
    // An arc has a bearing of its own at each point, so the one from the last query is taken where
    // there is one. A result with all coordinates zero counts as no query yet, and the chord
    // bearing is used.
    if (s.IsArc() && !(cached.x == 0.0 && cached.y == 0.0 && cached.z == 0.0))
        bearing = cached.sectionBearing;
    const sSectionPoint end = s.GetEnd();
    // Both values are read before AddVertex runs, since that may move the section which s refers
    // to.
    const double v1 = s.GetStart().value;
    const double v2 = s.GetEnd().value;
    double x = 0.0, y = 0.0;
    PolarToPoint(end.x, end.y, distance, bearing, &x, &y);
    AddVertex(x, y, end.z, 0.0, v1, v2);
}

// Replaces a single section by one running north, centred on the old start. A point at (100, 200)
// with length 10 becomes (100, 195) to (100, 205). The old KPs and values are kept, and a length
// of 0 leaves the line empty.
void CSurveyLine::ExpandPointToSection(double length)
{
    if (m_sections.size() != 1)
        return;
    // A copy, not a reference: the section is destroyed by the clear below while its start, KPs
    // and values are still needed.
    const CSection old = m_sections.front();
    const sSectionPoint& s = old.GetStart();
    m_sections.clear();
    CSection expanded(s.x, s.y - length / 2.0, s.z, s.x, s.y + length / 2.0, s.z, old.GetStartKp(),
                      old.GetEndKp(), 0.0, old.GetStart().value, old.GetEnd().value, false, false);
    if (expanded.GetLength() > 0.0)
        m_sections.push_back(expanded);
    RebuildFinish();
}

// ---------------------------------------------------------------------------
// Changing the whole line

void CSurveyLine::Reverse(bool keepActive)
{
    // A point has no direction to turn, so neither the section nor the reversed flag changes.
    if (line_type == eLinePoint)
        return;
    const int32_t oldActive = m_activeSection;
    const size_t n = m_sections.size();
    // Works from both ends towards the middle. With 5 sections the pairs are 0 and 4, then 1 and
    // 3, and section 2 is turned in place. Rounding the half up is what includes that middle
    // section; with 4 sections there are just the two pairs.
    for (size_t i = 0; i < (n + 1) / 2; ++i) {
        const size_t j = n - 1 - i;
        if (i == j) {
            m_sections[i].Reverse();
        } else {
            std::swap(m_sections[i], m_sections[j]);
            m_sections[i].Reverse();
            m_sections[j].Reverse();
        }
    }
    UpdateKp();
    // This must follow UpdateKp, which has just overwritten the active index. Of 5 sections,
    // active section 1 becomes section 3, the same stretch of the line as before, so the
    // remembered query position still fits it.
    if (keepActive && oldActive != -1)
        m_activeSection = std::max(static_cast<int32_t>(n) - 1 - oldActive, 0);
    // Toggled, not set, so reversing twice clears it. GetPositionAtChainage reads it to change the
    // sign of the offset.
    flags ^= eFlagReversed;
}

bool CSurveyLine::MergeSections(int32_t first, int32_t count, bool shiftKps)
{
    const int32_t n = GetSectionCount();
    if (first < 0 || first > n - 1 || count < 1)
        return false;
    const int32_t f = first;
    // The last section of the range, cut off at the end of the line. With 10 sections, first 2 and
    // count 3 give 4, while count 100 gives 9. The sum is taken in 64 bits because a large count
    // would overflow 32.
    const int32_t e = std::max(f, static_cast<int32_t>(std::min<int64_t>(int64_t(f) + count, n)) - 1);
    const int32_t last = n - 1;

    if (f == last || e == last) {
        // The range reaches the end: the line is cut before section f.
        m_sections.erase(m_sections.begin() + f, m_sections.end());
    } else {
        // Sections f to e become one straight section from f's start to e's end.
        const sSectionPoint start = m_sections[f].GetStart();
        // Copied before the erase, which shifts later sections down. Afterwards the slot f holds
        // what was section e, and that slot is overwritten with the merged section. A count of 1
        // erases nothing and just straightens the section.
        const CSection old = m_sections[e];
        m_sections.erase(m_sections.begin() + f, m_sections.begin() + e);
        CSection& merged = m_sections[f];
        merged.Set(start.x, start.y, start.z, old.GetEnd().x, old.GetEnd().y, old.GetEnd().z, start.kp,
                   old.GetEndKp(), 0.0);
        // The straight join is usually shorter than the sections it replaces. Take two sections of
        // 100 m at a right angle with KPs 0 to 200 and scale 1: the join measures 141.42 m, so its
        // end KP becomes 141.42 and later sections move by -58.58. Without shiftKps the end stays
        // at 200 and the join gets another scale instead.
        if (shiftKps) {
            const double newEnd = merged.GetStartKp() + merged.GetLength() * old.GetKpScale();
            merged.SetKps(merged.GetStartKp(), newEnd);
            const double shift = newEnd - old.GetEndKp();
            for (size_t i = static_cast<size_t>(f) + 1; i < m_sections.size(); ++i)
                m_sections[i].SetKps(m_sections[i].GetStartKp() + shift, m_sections[i].GetEndKp() + shift);
        }
    }
    m_sections.shrink_to_fit();
    RebuildFinish();
    return true;
}

// ---------------------------------------------------------------------------
// KPs

void CSurveyLine::UpdateLineType()
{
    // The type follows from the sections alone: two or more make a route, one with length a single
    // line, and one without length, or none at all, a point.
    const size_t n = m_sections.size();
    if (n >= 2)
        line_type = eLineRoute;
    else if (n == 1)
        line_type = m_sections.front().GetLength() != 0.0 ? eLineSingle : eLinePoint;
    else
        line_type = eLinePoint;
}

void CSurveyLine::UpdateKp()
{
    // Every rebuild of the sections ends here.
    SectionsChanged();
    // For an empty line the flags and the active index stay as they are, so the rising flag still
    // tells the direction for sections added later.
    if (m_sections.empty())
        return;
    const double firstKp = m_sections.front().GetStartKp();
    const double lastKp = m_sections.back().GetEndKp();
    if (std::fabs(firstKp - lastKp) < kKpEqual) {
        // No KP range: number the line by length from its first KP.
        const double d = HasLineFlags(eFlagKpRising) ? 1.0 : -1.0;
        double running = firstKp;
        for (CSection& s : m_sections) {
            const double end = running + d * s.GetLength();
            s.SetKps(running, end);
            running = end;
        }
        SetKpScaleFlags(d);
    } else {
        // A scale of 0 asks SetKpScaleFlags to work out the scale of the whole line itself.
        SetKpScaleFlags(0.0);
    }
    // Must come after the numbering above, as that may have changed the end KP. GetPositionAtKp
    // picks its search order by this flag.
    SetLineFlags(eFlagKpRising, m_sections.back().GetEndKp() >= m_sections.front().GetStartKp());
    // The two outer ends accept positions that lie before or beyond the line. FindSectionInAll
    // uses the index only while both marks are set.
    m_sections.front().SetStartExtended(true);
    m_sections.back().SetEndExtended(true);
    // A lone section is active without any search. With several, the old index may mean another
    // section after a rebuild, so it is dropped.
    m_activeSection = m_sections.size() == 1 ? 0 : -1;
}

// Spreads the KPs evenly over the length. For a line of 200 m from KP 1000 to 1400 the factor is
// 2, so a first section of 50 m runs from 1000 to 1100. The geometry does not change, so the
// index, length sums and active section stay valid. An empty line or one without length is left
// unchanged.
void CSurveyLine::SetKpRange(double startKp, double endKp)
{
    const double total = GetTotalLength();
    if (!(total > 0.0))
        return;
    const double s = (endKp - startKp) / total;
    double running = startKp;
    for (CSection& sec : m_sections) {
        const double end = running + sec.GetLength() * s;
        sec.SetKps(running, end);
        running = end;
    }
    SetKpScaleFlags(s);
    SetLineFlags(eFlagKpRising, m_sections.back().GetEndKp() >= m_sections.front().GetStartKp());
}

// Numbers the line at one KP metre per metre from startKp, in the direction the rising flag
// already has; the flag itself therefore needs no update.
void CSurveyLine::AssignKpFrom(double startKp)
{
    const double d = HasLineFlags(eFlagKpRising) ? 1.0 : -1.0;
    double running = startKp;
    for (CSection& s : m_sections) {
        const double end = running + s.GetLength() * d;
        s.SetKps(running, end);
        running = end;
    }
    SetKpScaleFlags(d);
}

double CSurveyLine::GetOverallKpScale() const
{
    const double total = GetTotalLength();
    if (!(total > 0.0))
        return 0.0;
    const double d = m_sections.back().GetEndKp() - m_sections.front().GetStartKp();
    // Rounding in the stored KPs should not make a line in metres look scaled. A range of 1000.003
    // over 1000 m would give 1.000003, which misses kScaleOneTol; here it is within 5 mm and gives
    // exactly 1.
    if (std::fabs(std::fabs(d) - total) < kKpEqual)
        return d < 0.0 ? -1.0 : 1.0;
    return d / total;
}

// Sets either the "one" or the "other" flag. A scale of 1 or -1 overrides the keep flag and clears
// it, whereas with another scale a set keep flag leaves all three flags as they are.
void CSurveyLine::SetKpScaleFlags(double scale)
{
    if (scale == 0.0)
        scale = GetOverallKpScale();
    if (std::fabs(std::fabs(scale) - 1.0) < kScaleOneTol) {
        SetLineFlags(eFlagKpScaleOne, true);
        SetLineFlags(eFlagKpScaleOther, false);
        SetLineFlags(eFlagKpScaleKeep, false);
    } else if (!HasLineFlags(eFlagKpScaleKeep)) {
        SetLineFlags(eFlagKpScaleOne, false);
        SetLineFlags(eFlagKpScaleOther, true);
        SetLineFlags(eFlagKpScaleKeep, false);
    }
}

// ---------------------------------------------------------------------------
// Comparison and storage

bool CSurveyLine::operator==(const CSurveyLine& o) const
{
    // Compares what describes the line and leaves out the search state, so two lines queried at
    // different positions can be equal. Equals below also compares the active section and the last
    // position.
    return version == o.version && file_name == o.file_name && line_name == o.line_name &&
           record_number == o.record_number && line_type == o.line_type && colour == o.colour &&
           flags == o.flags && search_distance == o.search_distance && m_sections == o.m_sections;
}

bool CSurveyLine::Equals(const CSurveyLine& o, bool ignoreSections) const
{
    if (this == &o)
        return true;
    if (!(version == o.version && file_name == o.file_name && line_name == o.line_name &&
          record_number == o.record_number && line_type == o.line_type && colour == o.colour &&
          flags == o.flags && search_distance == o.search_distance &&
          m_sections.size() == o.m_sections.size() && m_lastX == o.m_lastX && m_lastY == o.m_lastY &&
          m_activeSection == o.m_activeSection))
        return false;
    // Even when the sections are ignored, their number has already been compared above.
    return ignoreSections || m_sections == o.m_sections;
}

void CSurveyLine::serialize_to(Hvl::IArchive& ar) const
{
    // The current version is written, not the one the line was read with, so the search distance
    // at the end is part of what is stored. The order here must match serialize_from.
    ar << int32_t(kVersion);
    Hvl::write_string(ar, file_name);
    Hvl::write_string(ar, line_name);
    ar << int32_t(line_type) << int32_t(record_number) << int32_t(colour) << static_cast<int32_t>(flags);
    ar << static_cast<int32_t>(m_sections.size());
    for (const CSection& s : m_sections)
        s.serialize_to(ar);
    ar << search_distance;
}

void CSurveyLine::serialize_from(Hvl::IArchive& ar)
{
    int32_t v = 0;
    ar >> v;
    version = v;
    // The two versions accepted differ in their last field: version 5 ends with the search
    // distance and version 4 does not have it.
    if (v != 4 && v != 5)
        ar.raise_error(7, "Survey line");

    std::string fileName, lineName;
    int32_t type = 0, record = 0, colourValue = 0, flagWord = 0, count = 0;
    Hvl::read_string(ar, fileName);
    Hvl::read_string(ar, lineName);
    ar >> type >> record >> colourValue >> flagWord >> count;
    if (count < 0)
        ar.raise_error(7, "Survey line");
    // A byte block knows what it holds: a count its bytes cannot carry is
    // refused before anything is read or allocated.
    if (const auto* block = dynamic_cast<const Hvl::ByteVectorArchive*>(&ar);
        block && uint64_t(count) * CSection::kBlobSize > block->remaining())
        ar.raise_error(7, "Survey line");

    // Elsewhere grow while reading: the count is only believed as far as the data go.
    std::vector<CSection> sections;
    // At most 1024 places are reserved ahead, whatever the count says. Larger lines grow as their
    // sections arrive.
    sections.reserve(static_cast<size_t>(std::min(count, 1024)));
    for (int32_t i = 0; i < count; ++i) {
        CSection s;
        s.serialize_from(ar);
        sections.push_back(s);
    }
    // Starts from the distance this line has now, which is what remains when a version 4 line is
    // read.
    double searchDistance = search_distance;
    if (v == 5)
        ar >> searchDistance;

    file_name = std::move(fileName);
    line_name = std::move(lineName);
    line_type = type;
    record_number = record;
    colour = colourValue;
    flags = static_cast<uint32_t>(flagWord);
    m_sections = std::move(sections);
    search_distance = searchDistance;
    // UpdateKp is called without UpdateLineType, so the stored line type is kept as read. The
    // index and length sums of the former sections are dropped here, too.
    UpdateKp();
}

// ---------------------------------------------------------------------------
// The section a position is on: joint gates and the remembered section

int32_t CSurveyLine::GetSectionIndex(int32_t selector) const
{
    const int32_t n = GetSectionCount();
    // A selector other than first or active means the last section. An index out of range, such as
    // an active section of -1, falls back to 0. An empty line also gives 0, so callers must check
    // for sections before using the result.
    int32_t i = selector == eSelFirst ? 0 : selector == eSelActive ? m_activeSection : n - 1;
    if (i < 0 || i > n - 1)
        i = 0;
    return i;
}

// Finds the section a position belongs to and makes it the active one. It looks around the active
// section first where the flags allow it, then at the whole line, and finally takes the nearer
// end, so -1 comes back for an empty line alone. Nearly all queries by position start here.
int32_t CSurveyLine::FindSection(double x, double y)
{
    // Several queries are usually made for one position. This shortcut lets them share a single
    // search, and keeps the section chosen by GetPositionAtKp for the position it returned.
    if (x == m_lastX && y == m_lastY && m_activeSection != -1)
        return m_activeSection;
    // Stored before searching, because FindSectionInRange and FindSectionInAll take the position
    // from these members.
    m_lastX = x;
    m_lastY = y;
    const int32_t n = GetSectionCount();
    if (n == 0) {
        m_activeSection = -1;
        return -1;
    }
    if (n == 1) {
        m_activeSection = 0;
        return 0;
    }

    const int32_t a = m_activeSection;
    bool searchAll = true;
    if (a >= 0 && a < n && !HasLineFlags(eFlagSearchAll)) {
        // The window grows both ways until the summed length passes search_distance, counting the
        // active section in full each time. With sections of 4 m, a distance of 10 and active
        // section 5, the sums are 4, 8, 12, so the window is sections 3 to 7. The section that
        // passes the limit is included, and one longer than the distance stands alone.
        int32_t lo = a;
        double sum = 0.0;
        for (;; --lo) {
            if (lo < 0)
                break;
            sum += m_sections[lo].GetLength();
            if (sum > search_distance)
                break;
        }
        lo = std::max(lo, 0);
        int32_t hi = a;
        sum = 0.0;
        for (; hi < n; ++hi) {
            sum += m_sections[hi].GetLength();
            if (sum > search_distance)
                break;
        }
        // Turned into an exclusive end. The loop may have run to n, hence the limit first.
        hi = std::min(hi, n - 1) + 1;

        const int32_t r = FindSectionInRange(lo, hi);
        if (r != -1) {
            m_activeSection = r;
            return r;
        }
        // After a miss near the first or last section, the whole line is searched only if the
        // position lies on the inner side of that section: past the end of the first one, or
        // before the start of the last. From a section in between, a miss leads to the full
        // search.
        if (!m_fullSearchOnMiss) {
            if (a == 0)
                searchAll = m_sections[0].GetAlongTrackDistance(x, y, 0.0) > m_sections[0].GetLength();
            else if (a == n - 1)
                searchAll = m_sections[n - 1].GetAlongTrackDistance(x, y, 0.0) < 0.0;
        }
    }

    if (searchAll) {
        const int32_t r = FindSectionInAll();
        if (r != -1) {
            m_activeSection = r;
            return r;
        }
    }

    // No gate pair claims the position: the nearer end of the line.
    const sSectionPoint& s = m_sections.front().GetStart();
    const sSectionPoint& e = m_sections.back().GetEnd();
    const double d0 = Distance2D(x, y, s.x, s.y);
    const double d1 = Distance2D(x, y, e.x, e.y);
    // On equal distances the start of the line wins.
    m_activeSection = d1 >= d0 ? 0 : n - 1;
    return m_activeSection;
}

// Tells on which side of a gate a position lies. A gate is a line through (gx, gy), and its second
// point is kept so that the trigonometry is not repeated for every query. Each section has three
// slots: 3i for its start, 3i + 1 for the joint with the next and 3i + 2 for its end.
template <class Gate>
int CSurveyLine::GateSide(size_t slot, double gx, double gy, double a, double b, Gate gate, double x, double y) const
{
    sGatePoint* kept;
    if (slot < m_gatePoints.size()) {
        kept = &m_gatePoints[slot];
    } else {
        if (m_cachedGates.empty())
            m_cachedGates.resize(kCachedGates);
        sCachedGate& c = m_cachedGates[slot % kCachedGates];
        // Many slots share one entry here, as the slot is taken modulo kCachedGates. An entry last
        // used by another slot must be marked unset before it is used.
        if (c.slot != slot) {
            c.slot = slot;
            c.point.set = false;
        }
        kept = &c.point;
    }
    sGatePoint& g = *kept;
    // The kept point is checked against the geometry it was made from. This is why nothing has to
    // clear the gates when sections move or are replaced: a gate that no longer fits is simply
    // made again.
    if (!(g.set && g.x == gx && g.y == gy && g.a == a && g.b == b)) {
        g = {gx, gy, a, b, 0.0, 0.0, true};
        // The second point lies 1 m along the gate's bearing. The callable runs only here, so the
        // joint bearing is worked out just when it is needed.
        PolarToPoint(gx, gy, 1.0, gate(), &g.x1, &g.y1);
    }
    return SideOfLine(gx, gy, g.x1, g.y1, x, y);
}

bool CSurveyLine::IndexServes() const
{
    // The last term rules out an index that was tried and came back empty. One not built yet
    // counts as serving the line, which keeps FindSectionInRange from reserving gates for every
    // section of a long line.
    return m_indexedSearch && !m_tooManyHandedOut && GetSectionCount() >= CSurveyLineSectionIndex::kMinSections &&
           !(m_indexBuilt && !m_index);
}

// Side of the position against a gate: +1 behind it, -1 ahead of it in the
// direction of the line. The gates of every section are kept where the plain
// scan serves the line (sized by the caller), else those of the sections
// examined last.
int CSurveyLine::StartGateSide(int32_t i, double x, double y) const
{
    const CSection& s = m_sections[i];
    const double a = s.GetGeometry().startBearing;
    // The gate stands at right angles to the line. One bearing decides it, so the second key is a
    // plain 0.
    return GateSide(3 * i, s.GetStart().x, s.GetStart().y, a, 0.0, [a] { return a + 90.0; }, x, y);
}

int CSurveyLine::EndGateSide(int32_t i, double x, double y) const
{
    const CSection& s = m_sections[i];
    const double a = s.GetGeometry().endBearing;
    return GateSide(3 * i + 2, s.GetEnd().x, s.GetEnd().y, a, 0.0, [a] { return a + 90.0; }, x, y);
}

// One gate is shared by two neighbours, as the end of section i and the start of section i + 1, so
// both judge a position by the same line. It depends on both bearings, hence two keys. Section i
// must not be the last.
int CSurveyLine::JointGateSide(int32_t i, double x, double y) const
{
    const CSection& s = m_sections[i];
    const CSection& next = m_sections[i + 1];
    return GateSide(3 * i + 1, s.GetEnd().x, s.GetEnd().y, s.GetGeometry().endBearing,
                    next.GetGeometry().startBearing, [&] { return s.GetJointGateBearing(next); }, x, y);
}

bool CSurveyLine::CandidateValue(int32_t i, int s0, int s1, double x, double y, double* value)
{
    CSection& sec = m_sections[i];
    // A side of 0, exactly on a gate, counts as inside. A position on a joint is thus a candidate
    // for both neighbours, and the tie rule of the scan chooses between them.
    const bool inside = s0 <= 0 && s1 >= 0;
    // Behind the start gate or past the end gate a section competes only where it is extended, and
    // then with its distance to that end instead of its cross-track distance.
    const bool before = sec.IsStartExtended() && s0 > 0;
    const bool beyond = sec.IsEndExtended() && s1 < 0;
    if (inside)
        *value = std::fabs(sec.GetCrossTrackDistance(x, y, 0.0));
    else if (before)
        *value = sec.GetDistanceToStart(x, y);
    else if (beyond)
        *value = sec.GetDistanceToEnd(x, y);
    else
        return false;
    return true;
}

// Uses the same gates as FindSectionInRange does over the whole line: the first start and last end
// have their own, all others are joints. The two must stay in step, or the indexed search and the
// scan could pick different sections.
bool CSurveyLine::CandidateInAll(int32_t i, double x, double y, double* value)
{
    const int32_t n = GetSectionCount();
    const int s0 = i == 0 ? StartGateSide(0, x, y) : JointGateSide(i - 1, x, y);
    const int s1 = i < n - 1 ? JointGateSide(i, x, y) : EndGateSide(i, x, y);
    return CandidateValue(i, s0, s1, x, y, value);
}

// Scans sections first to end - 1 for the candidate with the smallest value and returns -1 if
// there is none. The position comes from the last one stored by FindSection.
int32_t CSurveyLine::FindSectionInRange(int32_t first, int32_t end)
{
    first = std::max(first, 0);
    end = std::min(end, GetSectionCount());
    if (first >= end)
        return -1;
    const double x = m_lastX, y = m_lastY;
    // Gives every gate of the line its own slot, so this scan does not push its own entries out.
    // It is skipped where the index does the work, to save the memory.
    if (!IndexServes() && m_gatePoints.size() < 3 * m_sections.size())
        m_gatePoints.resize(3 * m_sections.size());

    int32_t best = -1;
    double bestValue = DBL_MAX;
    int s0 = StartGateSide(first, x, y);
    for (int32_t i = first; i < end; ++i) {
        // The last section of the window is closed by its own end gate even when another section
        // follows. A position beyond it then gives no candidate, which is how FindSection learns
        // that it must look further.
        const int s1 = i < end - 1 ? JointGateSide(i, x, y) : EndGateSide(i, x, y);
        double value = 0.0;
        // Equal values, up to rounding, leave the earlier section in front.
        if (CandidateValue(i, s0, s1, x, y, &value) && value < bestValue - kTieTolerance) {
            best = i;
            bestValue = value;
        }
        // The gate that ends one section starts the next, so each joint is examined once.
        s0 = s1;
    }
    return best;
}

// The scan over all sections keeps the first candidate whose value lies more
// than the tie tolerance below the best so far. Its result depends only on
// the candidates with values up to c, for any c above which no candidate lies
// within the tolerance: before the first of them every earlier best lies
// more than the tolerance above, so it takes over, and none above c can
// follow it. The index gathers every candidate up to a bound V (from a first
// candidate near the position) plus a slack, finds such a c among them, and
// replays the scan's rule over those up to c in section order. The sections
// around the result are examined as the scan examines them, so that their
// caches (an arc's bearing at the last query, which the driver's filtered
// bearing reads) are the scan's.
int32_t CSurveyLine::FindSectionInAll()
{
    const int32_t n = GetSectionCount();
    const double x = m_lastX, y = m_lastY;
    const CSurveyLineSectionIndex* index = SectionIndex();
    // Without both ends extended (not after a rebuild) the scan may find no
    // candidate at all; that case is left to it.
    if (!index || !std::isfinite(x) || !std::isfinite(y) || !m_sections.front().IsStartExtended() ||
        !m_sections.back().IsEndExtended())
        return FindSectionInRange(0, n);

    // The lists are members so that their memory is reused from one query to the next.
    std::vector<int32_t>& examine = m_examine;
    auto lowest = [&] {
        double v = std::numeric_limits<double>::infinity();
        for (const int32_t i : examine) {
            double value = 0.0;
            if (CandidateInAll(i, x, y, &value) && value < v)
                v = value;
        }
        return v;
    };
    // A first bound: the sections around the last active one and those
    // without a box, else the sections of the nearest boxes.
    examine.clear();
    // An active index of -1 stops the loop before its first pass, and one beyond the sections adds
    // nothing.
    const int32_t a = m_activeSection;
    for (int32_t i = std::max(a - 1, 0); a >= 0 && i <= std::min(a + 1, n - 1); ++i)
        examine.push_back(i);
    examine.insert(examine.end(), index->Unboxed().begin(), index->Unboxed().end());
    double bound = lowest();
    // The 2 nearest boxes are tried first and 16 if these give no candidate, for the nearest box
    // may belong to a section whose gates do not admit the position. If that fails as well, the
    // plain scan decides.
    for (const unsigned nearest : {2u, 16u}) {
        if (std::isfinite(bound))
            break;
        examine.clear();
        index->Nearest(x, y, nearest, examine);
        bound = lowest();
    }
    if (!std::isfinite(bound))
        return FindSectionInRange(0, n);

    std::vector<std::pair<double, int32_t>>& found = m_candidates;
    double cut = 0.0;
    // The slack grows from 1e-6 through about 0.001 and 1.05 to 1074 m and so on. The first round
    // is normally enough; further rounds are needed only when values crowd together right up to
    // the limit.
    for (double slack = 1e-6;; slack *= 1024.0) {
        const double limit = bound + slack;
        examine.clear();
        index->Query(x, y, limit, examine);
        examine.insert(examine.end(), index->Unboxed().begin(), index->Unboxed().end());
        std::sort(examine.begin(), examine.end());
        // A section can come both from the query and from the list of those without a box, or be
        // listed twice, and must be counted once.
        examine.erase(std::unique(examine.begin(), examine.end()), examine.end());
        found.clear();
        for (const int32_t i : examine) {
            double value = 0.0;
            if (CandidateInAll(i, x, y, &value) && value <= limit)
                found.emplace_back(value, i);
        }
        if (found.empty()) // not reached: the first bound's candidate is among them
            return FindSectionInRange(0, n);
        std::sort(found.begin(), found.end());
        size_t j = 0;
        // Walks up from the lowest value while neighbours lie within the tolerance. Values of 3,
        // 3.0000000005 and 7 stop at the second, since 7 is far above it, so the cut is
        // 3.0000000005.
        while (j + 1 < found.size() && found[j + 1].first <= found[j].first + kTieTolerance)
            ++j;
        cut = found[j].first;
        // A gap is proved only if the tolerance above the cut still lies below the limit.
        // Otherwise a candidate just outside the limit, not gathered yet, might continue the
        // chain.
        if (cut + kTieTolerance < limit || !std::isfinite(limit))
            break;
    }

    int32_t best = -1;
    double bestValue = DBL_MAX;
    // Back into section order, because the rule depends on it: of the two values near 3 in the
    // example, the section that comes first on the line wins, even if its value is the slightly
    // larger one.
    std::sort(found.begin(), found.end(), [](const auto& l, const auto& r) { return l.second < r.second; });
    for (const auto& [value, i] : found)
        if (value <= cut && value < bestValue - kTieTolerance) {
            best = i;
            bestValue = value;
        }
    // The caches of the sections around the result, as far as the driver's
    // filtered bearing reads them (three either side).
    constexpr int32_t kAround = 3;
    for (int32_t i = std::max(best - kAround, 0); i <= std::min(best + kAround, n - 1); ++i) {
        double value = 0.0;
        CandidateInAll(i, x, y, &value);
    }
    return best;
}

// Gives the index, building it on first use after a change, or null where the plain scan must
// serve. The pointer holds only until the sections change again.
const CSurveyLineSectionIndex* CSurveyLine::SectionIndex()
{
    const int32_t n = GetSectionCount();
    if (!m_indexedSearch || m_tooManyHandedOut || n < CSurveyLineSectionIndex::kMinSections)
        return nullptr;
    if (HandedOutChanged())
        SectionsChanged();
    if (!m_indexBuilt) {
        m_index = CSurveyLineSectionIndex::Build(m_sections);
        // Set even when Build returns nothing, so that a line it cannot serve is not tried again
        // at every query.
        m_indexBuilt = true;
    }
    return m_index.get();
}

// Only marks things as outdated; the index and the sums are built again when next asked for. This
// keeps vertex by vertex building cheap. The gates need no mention, as GateSide checks them
// itself.
void CSurveyLine::SectionsChanged()
{
    m_index.reset();
    m_indexBuilt = false;
    m_lengthSumsBuilt = false;
}

// Tells whether a section given out for writing has been moved since the last check. Each change
// is reported once, because the snapshot is renewed here, so a caller that gets true must call
// SectionsChanged.
bool CSurveyLine::HandedOutChanged()
{
    const auto n = static_cast<int32_t>(m_sections.size());
    bool changed = std::erase_if(m_handedOut, [n](const sHandedOut& h) { return h.index >= n; }) > 0;
    for (sHandedOut& h : m_handedOut) {
        double now[5];
        IndexedGeometry(m_sections[static_cast<size_t>(h.index)], now);
        // Compared byte by byte, so a NaN that stays the same does not look like a change every
        // time, as it would with a comparison of values.
        if (std::memcmp(now, h.geometry, sizeof now) != 0) {
            std::memcpy(h.geometry, now, sizeof now);
            changed = true;
        }
    }
    return changed;
}

void CSurveyLine::NoteSectionHandedOut(const CSection* section)
{
    // The pointer must lead into m_sections. The index is stored instead of the pointer, which
    // would not survive the sections being moved in memory.
    const auto i = static_cast<int32_t>(section - m_sections.data());
    for (const sHandedOut& h : m_handedOut)
        if (h.index == i)
            return;
    // Beyond a few, the search scans them all until the next rebuild.
    constexpr size_t kMostHandedOut = 32;
    if (m_handedOut.size() >= kMostHandedOut) {
        // From here on both the index and the length sums are given up for this line. Clear,
        // ResetSections and DeleteSections take this back; RebuildFinish does not.
        m_tooManyHandedOut = true;
        return;
    }
    sHandedOut h;
    h.index = i;
    IndexedGeometry(*section, h.geometry);
    m_handedOut.push_back(h);
}

// Asking for the size has a cost: it builds the index and the length sums if they are not there
// yet.
size_t CSurveyLine::GetSectionIndexBytes()
{
    const CSurveyLineSectionIndex* index = SectionIndex();
    if (!index)
        return 0;
    size_t bytes = index->GetBytes();
    if (LengthSums())
        bytes += sizeof(double) * (m_lengths.capacity() + m_lengthBefore.capacity() + m_lengthAfter.capacity()) +
                 m_lengthAfterKnown.capacity() / 8;
    return bytes;
}

// Lets a route that searches only its neighbourhood recover when the vessel has strayed. If the
// section found lies further away than largestOffset, the active index is dropped, and the next
// FindSection then searches the whole line.
void CSurveyLine::ValidateActiveSection(double x, double y, double largestOffset)
{
    if (line_type != eLineRoute || HasLineFlags(eFlagSearchAll))
        return;
    const int32_t r = FindSection(x, y);
    if (r != -1 && std::fabs(m_sections[r].GetCrossTrackDistance(x, y, 0.0)) > largestOffset)
        m_activeSection = -1;
}

// ---------------------------------------------------------------------------
// Values of a selected section

const CSection* CSurveyLine::Selected(int32_t selector) const
{
    if (m_sections.empty())
        return nullptr;
    return &m_sections[GetSectionIndex(selector)];
}

// The caller may change the section through this pointer, so it is noted and its geometry checked
// before the index or length sums are used again. The pointer becomes invalid once sections are
// added or removed. The const version needs no such note.
CSection* CSurveyLine::GetSection(int32_t selector)
{
    if (selector == eSelLine || m_sections.empty())
        return nullptr;
    CSection* section = &m_sections[GetSectionIndex(selector)];
    NoteSectionHandedOut(section);
    return section;
}

const CSection* CSurveyLine::GetSection(int32_t selector) const
{
    if (selector == eSelLine || m_sections.empty())
        return nullptr;
    return &m_sections[GetSectionIndex(selector)];
}

double CSurveyLine::GetLength(int32_t selector) const
{
    if (selector == eSelLine)
        return GetTotalLength();
    const CSection* s = Selected(selector);
    return s ? s->GetLength() : 0.0;
}

double CSurveyLine::Get3DLength(int32_t selector) const
{
    if (selector == eSelLine)
        return GetTotal3DLength();
    const CSection* s = Selected(selector);
    return s ? s->GetGeometry().length3D : 0.0;
}

double CSurveyLine::GetKpScale(int32_t selector) const
{
    if (selector == eSelLine)
        return GetOverallKpScale();
    const CSection* s = Selected(selector);
    return s ? s->GetKpScale() : 0.0;
}

// Generates the plain getters below. Each evaluates its expression on the selected section s and
// returns 0 for an empty line.
#define HVL_SELECTED_VALUE(name, expr)                                                                          \
    double CSurveyLine::name(int32_t selector) const                                                           \
    {                                                                                                          \
        const CSection* s = Selected(selector);                                                                \
        return s ? (expr) : 0.0;                                                                               \
    }

HVL_SELECTED_VALUE(GetSectionStartBearing, s->GetGeometry().startBearing)
HVL_SELECTED_VALUE(GetSectionEndBearing, s->GetGeometry().endBearing)
HVL_SELECTED_VALUE(GetSectionStartX, s->GetStart().x)
HVL_SELECTED_VALUE(GetSectionStartY, s->GetStart().y)
HVL_SELECTED_VALUE(GetSectionStartZ, s->GetStart().z)
HVL_SELECTED_VALUE(GetSectionEndX, s->GetEnd().x)
HVL_SELECTED_VALUE(GetSectionEndY, s->GetEnd().y)
HVL_SELECTED_VALUE(GetSectionEndZ, s->GetEnd().z)
HVL_SELECTED_VALUE(GetSectionStartKp, s->GetStartKp())
HVL_SELECTED_VALUE(GetSectionEndKp, s->GetEndKp())
HVL_SELECTED_VALUE(GetSectionStartKm, s->GetStartKp() * 0.001)
HVL_SELECTED_VALUE(GetSectionEndKm, s->GetEndKp() * 0.001)
HVL_SELECTED_VALUE(GetSectionValue1, s->GetStart().value)
HVL_SELECTED_VALUE(GetSectionValue2, s->GetEnd().value)
HVL_SELECTED_VALUE(GetSectionRadius, s->GetRadius())
#undef HVL_SELECTED_VALUE

bool CSurveyLine::IsArc(int32_t selector) const
{
    const CSection* s = Selected(selector);
    return s && s->IsArc();
}

// ---------------------------------------------------------------------------
// Values of the section at a position

CSection* CSurveyLine::ActiveSectionAt(double x, double y)
{
    if (FindSection(x, y) == -1)
        return nullptr;
    const int32_t a = m_activeSection;
    // The guard keeps the access within the sections should the active index not fit them.
    return &m_sections[a >= 0 && a < GetSectionCount() ? a : 0];
}

// The variant for outside callers, which notes the section as handed out. The queries in this
// class use ActiveSectionAt instead; otherwise they would soon fill the list and switch the index
// off.
CSection* CSurveyLine::GetSectionAt(double x, double y)
{
    CSection* section = ActiveSectionAt(x, y);
    if (section)
        NoteSectionHandedOut(section);
    return section;
}

// The same for getters by position. These are not const, because the search moves the active
// section.
#define HVL_SECTION_VALUE_AT(name, expr)                                                                        \
    double CSurveyLine::name(double x, double y)                                                               \
    {                                                                                                          \
        const CSection* s = ActiveSectionAt(x, y);                                                             \
        return s ? (expr) : 0.0;                                                                               \
    }

HVL_SECTION_VALUE_AT(GetSectionLengthAt, s->GetLength())
HVL_SECTION_VALUE_AT(GetSection3DLengthAt, s->GetGeometry().length3D)
HVL_SECTION_VALUE_AT(GetSectionStartBearingAt, s->GetGeometry().startBearing)
HVL_SECTION_VALUE_AT(GetSectionEndBearingAt, s->GetGeometry().endBearing)
HVL_SECTION_VALUE_AT(GetSectionStartXAt, s->GetStart().x)
HVL_SECTION_VALUE_AT(GetSectionStartYAt, s->GetStart().y)
HVL_SECTION_VALUE_AT(GetSectionStartZAt, s->GetStart().z)
HVL_SECTION_VALUE_AT(GetSectionEndXAt, s->GetEnd().x)
HVL_SECTION_VALUE_AT(GetSectionEndYAt, s->GetEnd().y)
HVL_SECTION_VALUE_AT(GetSectionEndZAt, s->GetEnd().z)
HVL_SECTION_VALUE_AT(GetSectionStartKpAt, s->GetStartKp())
HVL_SECTION_VALUE_AT(GetSectionEndKpAt, s->GetEndKp())
HVL_SECTION_VALUE_AT(GetSectionStartKmAt, s->GetStartKp() * 0.001)
HVL_SECTION_VALUE_AT(GetSectionEndKmAt, s->GetEndKp() * 0.001)
#undef HVL_SECTION_VALUE_AT

bool CSurveyLine::IsArcAt(double x, double y)
{
    const CSection* s = ActiveSectionAt(x, y);
    return s && s->IsArc();
}

// ---------------------------------------------------------------------------
// Whole line

double CSurveyLine::GetTotalLength() const
{
    double sum = 0.0;
    for (const CSection& s : m_sections)
        sum += s.GetLength();
    return sum;
}

double CSurveyLine::GetTotal3DLength() const
{
    double sum = 0.0;
    for (const CSection& s : m_sections)
        sum += s.GetGeometry().length3D;
    return sum;
}

// The bearing of the straight line from the first start to the last end, whatever bends lie
// between.
double CSurveyLine::GetOverallBearing() const
{
    if (m_sections.empty())
        return 0.0;
    const sSectionPoint& s = m_sections.front().GetStart();
    const sSectionPoint& e = m_sections.back().GetEnd();
    return BearingFromDelta(e.x - s.x, e.y - s.y);
}

// Straight-line distance to the first point, not the length along the line; GetDistanceAlongAt
// gives that.
double CSurveyLine::GetDistanceToStart(double x, double y) const
{
    if (m_sections.empty())
        return 0.0;
    const sSectionPoint& s = m_sections.front().GetStart();
    return Distance2D(x, y, s.x, s.y);
}

double CSurveyLine::GetDistanceToEnd(double x, double y) const
{
    if (m_sections.empty())
        return 0.0;
    const sSectionPoint& e = m_sections.back().GetEnd();
    return Distance2D(x, y, e.x, e.y);
}

double CSurveyLine::GetBearingToStart(double x, double y) const
{
    if (m_sections.empty())
        return 0.0;
    const sSectionPoint& s = m_sections.front().GetStart();
    return BearingFromDelta(s.x - x, s.y - y);
}

double CSurveyLine::GetBearingToEnd(double x, double y) const
{
    if (m_sections.empty())
        return 0.0;
    const sSectionPoint& e = m_sections.back().GetEnd();
    return BearingFromDelta(e.x - x, e.y - y);
}

// ---------------------------------------------------------------------------
// Through the active section

const CSection* CSurveyLine::ActiveSection() const
{
    // Does not search: it is null until a query or rebuild has set an active section that exists.
    if (m_activeSection < 0 || m_activeSection >= GetSectionCount())
        return nullptr;
    return &m_sections[m_activeSection];
}

double CSurveyLine::GetActiveBearing() const
{
    const CSection* s = ActiveSection();
    if (!s)
        return 0.0;
    const sPointAgainstSection& p = s->GetPointResult();
    // For an arc this is the bearing at the last position examined, with the chord as a substitute
    // before the first query. Callers who need it at a given position go through ActiveBearingAt.
    if (s->IsArc() && !(p.x == 0.0 && p.y == 0.0 && p.z == 0.0))
        return p.sectionBearing;
    return s->GetGeometry().chordBearing;
}

double CSurveyLine::GetActiveBearingInKpDirection() const
{
    double b = GetActiveBearing();
    // On a line with falling KPs the direction of rising KP is opposite to the line, so a bearing
    // of 270 becomes 450 and, normalized, 90.
    if (!HasLineFlags(eFlagKpRising))
        b += 180.0;
    return NormalizeAngle360(b);
}

double CSurveyLine::ActiveBearingAt(double x, double y)
{
    CSection* s = ActiveSectionAt(x, y);
    // FindSection may return at once for a known position without touching the section, so an
    // arc's result is refreshed here before it is read.
    if (s && s->IsArc())
        s->UpdatePointResult(x, y, 0.0, 0.0);
    return GetActiveBearing();
}

double CSurveyLine::GetBearingAt(double x, double y) { return ActiveBearingAt(x, y); }

double CSurveyLine::GetBearingInKpDirectionAt(double x, double y)
{
    // Called for its effect: it selects the section and refreshes the arc result that the next
    // line reads.
    ActiveBearingAt(x, y);
    return GetActiveBearingInKpDirection();
}

double CSurveyLine::GetCrossTrackAt(double x, double y, double heading)
{
    CSection* s = ActiveSectionAt(x, y);
    return s ? s->GetCrossTrackDistance(x, y, heading) : 0.0;
}

// Prepares sums of section lengths for long lines, so that distances along the line need no loop
// per query. False tells the caller to add up the lengths itself.
bool CSurveyLine::LengthSums()
{
    const size_t n = m_sections.size();
    if (m_tooManyHandedOut || n < static_cast<size_t>(CSurveyLineSectionIndex::kMinSections))
        return false;
    if (HandedOutChanged())
        SectionsChanged();
    if (!m_lengthSumsBuilt) {
        m_lengths.resize(n);
        // One entry more than there are sections: lengths 10, 20 and 30 give 0, 10, 30 and 60, the
        // last being the total that LengthOfAll reads.
        m_lengthBefore.resize(n + 1);
        double sum = 0.0;
        for (size_t i = 0; i < n; ++i) {
            m_lengths[i] = m_sections[i].GetLength();
            m_lengthBefore[i] = sum;
            sum += m_lengths[i];
        }
        m_lengthBefore[n] = sum;
        m_lengthAfter.assign(n, 0.0);
        // The sums after a section are filled in later, in blocks of 8; 17 sections need 3 blocks.
        m_lengthAfterKnown.assign((n + 7) / 8, false);
        m_lengthSumsBuilt = true;
    }
    return true;
}

double CSurveyLine::LengthBefore(int32_t index)
{
    if (LengthSums())
        return m_lengthBefore[static_cast<size_t>(index)];
    double sum = 0.0;
    for (int32_t i = 0; i < index; ++i)
        sum += m_sections[i].GetLength();
    return sum;
}

// The result is not taken as the total minus the length before, since that would round differently
// from adding up the sections that follow, and the answer would then depend on whether the sums
// are in use.
double CSurveyLine::LengthAfter(int32_t index)
{
    if (!LengthSums()) {
        double sum = 0.0;
        for (int32_t i = index + 1; i < GetSectionCount(); ++i)
            sum += m_sections[i].GetLength();
        return sum;
    }
    const size_t n = m_sections.size();
    const size_t block = static_cast<size_t>(index) / 8;
    if (!m_lengthAfterKnown[block]) {
        // Eight sums side by side, each in the plain loop's order: they
        // cost about what one costs.
        const size_t first = block * 8;
        double sum[8] = {};
        size_t i = first + 1;
        // Within the block, a length counts only for sections that come before it. For index 10
        // the block starts at 8, so its sum is the one at j = 2 and begins with section 11.
        for (; i < n && i < first + 8; ++i)
            for (size_t j = 0; j < 8; ++j)
                if (i > first + j)
                    sum[j] += m_lengths[i];
        for (; i < n; ++i)
            for (size_t j = 0; j < 8; ++j)
                sum[j] += m_lengths[i];
        // The last block may reach past the end of the line, and those sums are dropped.
        for (size_t j = 0; j < 8 && first + j < n; ++j)
            m_lengthAfter[first + j] = sum[j];
        m_lengthAfterKnown[block] = true;
    }
    return m_lengthAfter[static_cast<size_t>(index)];
}

double CSurveyLine::LengthOfAll()
{
    return LengthSums() ? m_lengthBefore.back() : GetTotalLength();
}

double CSurveyLine::GetDistanceAlongAt(double x, double y, double heading)
{
    CSection* s = ActiveSectionAt(x, y);
    if (!s)
        return 0.0;
    // The distance within the section plus all sections before it: 20 m into the second section of
    // a line with lengths 100 and 50 gives 120. Before the start the result can be negative, which
    // GetSpeedComponentsAt relies on.
    return s->GetAlongTrackDistance(x, y, heading) + LengthBefore(static_cast<int32_t>(s - m_sections.data()));
}

double CSurveyLine::GetDistanceToGoAt(double x, double y, double heading)
{
    CSection* s = ActiveSectionAt(x, y);
    if (!s)
        return 0.0;
    return s->GetDistanceToGo(x, y, heading) + LengthAfter(static_cast<int32_t>(s - m_sections.data()));
}

double CSurveyLine::GetKpDistanceAt(double x, double y)
{
    CSection* s = ActiveSectionAt(x, y);
    if (!s)
        return 0.0;
    if (line_type == eLineRoute) {
        // Turns a KP difference into metres along the line. On a falling line from KP 1000, a
        // position at 900 with scale -1 gives (900 - 1000) / -1 = 100. A scale of 0 is replaced by
        // 1 to avoid dividing by it.
        const double scale = s->GetKpScale() == 0.0 ? 1.0 : s->GetKpScale();
        return (s->GetKpAt(x, y) - m_sections.front().GetStartKp()) / scale;
    }
    return GetDistanceAlongAt(x, y, 0.0);
}

double CSurveyLine::GetRemainingLengthAt(double x, double y)
{
    if (FindSection(x, y) == -1)
        return 0.0;
    // A route measures by KP, in the same way as GetKpDistanceAt, so that the distance done and
    // the distance left add up to the whole length.
    if (line_type == eLineRoute)
        return LengthOfAll() - GetKpDistanceAt(x, y);
    return GetDistanceToGoAt(x, y, 0.0);
}

double CSurveyLine::GetDistanceToSectionStartAt(double x, double y)
{
    CSection* s = ActiveSectionAt(x, y);
    return s ? s->GetDistanceToStart(x, y) : 0.0;
}

double CSurveyLine::GetDistanceToSectionEndAt(double x, double y)
{
    CSection* s = ActiveSectionAt(x, y);
    return s ? s->GetDistanceToEnd(x, y) : 0.0;
}

double CSurveyLine::GetBearingToWaypointAt(double x, double y)
{
    CSection* s = ActiveSectionAt(x, y);
    return s ? s->GetBearingToWaypoint(x, y) : 0.0;
}

double CSurveyLine::GetKpAt(double x, double y)
{
    CSection* s = ActiveSectionAt(x, y);
    return s ? s->GetKpAt(x, y) : 0.0;
}

double CSurveyLine::GetKpCrossTrackAt(double x, double y)
{
    CSection* s = ActiveSectionAt(x, y);
    return s ? s->GetKpCrossTrackDistance(x, y) : 0.0;
}

double CSurveyLine::GetHeightDifferenceAt(double x, double y, double z)
{
    CSection* s = ActiveSectionAt(x, y);
    return s ? s->GetHeightDifference(x, y, z) : 0.0;
}

int32_t CSurveyLine::GetSideCodeAt(double x, double y)
{
    CSection* s = ActiveSectionAt(x, y);
    return s ? s->GetSideCode(x, y) : 0;
}

// ---------------------------------------------------------------------------
// Positions on the line

bool CSurveyLine::GetPositionAtKp(double kp, double offset, double* x, double* y, double* z)
{
    const int32_t n = GetSectionCount();
    if (n == 0)
        return false;
    int32_t found = 0;
    if (n > 1) {
        // KPs outside the line go to the first or last section. The active section is tried before
        // the search, so a KP that falls on a joint stays with the section already in use.
        const double firstKp = m_sections.front().GetStartKp();
        const double lastKp = m_sections.back().GetEndKp();
        const int32_t a = m_activeSection;
        const bool activeValid = a >= 0 && a < n;
        // The search halves the list and needs KPs that rise from section to section. With end KPs
        // 100, 200 and 300, KP 150 gives section 1, and KP 100 gives section 0, the first whose
        // end reaches it.
        if (HasLineFlags(eFlagKpRising)) {
            if (kp <= firstKp)
                found = 0;
            else if (kp >= lastKp)
                found = n - 1;
            else if (activeValid && m_sections[a].GetStartKp() <= kp && kp <= m_sections[a].GetEndKp())
                found = a;
            else
                found = static_cast<int32_t>(
                    std::partition_point(m_sections.begin(), m_sections.end(),
                                         [kp](const CSection& s) { return s.GetEndKp() < kp; }) -
                    m_sections.begin());
        } else {
            // The same with all comparisons turned round, for a line whose KPs fall.
            if (kp >= firstKp)
                found = 0;
            else if (kp <= lastKp)
                found = n - 1;
            else if (activeValid && m_sections[a].GetEndKp() <= kp && kp <= m_sections[a].GetStartKp())
                found = a;
            else
                found = static_cast<int32_t>(
                    std::partition_point(m_sections.begin(), m_sections.end(),
                                         [kp](const CSection& s) { return s.GetEndKp() > kp; }) -
                    m_sections.begin());
        }
        found = std::min(found, n - 1);
    }
    m_activeSection = found;
    double px = 0.0, py = 0.0, pz = 0.0;
    m_sections[found].GetPositionAtKp(kp, offset, &px, &py, &pz);
    *x = px;
    *y = py;
    if (z)
        *z = pz;
    // Together with the active section set above, this makes the next query at the returned
    // position use the section the KP was found in, even if a large offset brings it nearer to
    // another.
    m_lastX = px;
    m_lastY = py;
    return true;
}

// Measures in three dimensions and returns that distance. Only a route has more than one section
// to compare, and on equal distances the earlier one stays. The active section is not moved. With
// no sections the result is 0 and the outputs are untouched.
double CSurveyLine::GetClosestPoint(double x, double y, double z, double* outX, double* outY, double* outZ)
{
    if (m_sections.empty())
        return 0.0;
    size_t best = 0;
    double d = m_sections[0].GetDistance3D(x, y, z);
    if (line_type == eLineRoute) {
        for (size_t i = 1; i < m_sections.size(); ++i) {
            const double di = m_sections[i].GetDistance3D(x, y, z);
            if (di < d) {
                d = di;
                best = i;
            }
        }
    }
    m_sections[best].GetClosestPoint(x, y, z, outX, outY, outZ);
    return d;
}

// Splits the speed into parts along and across the line and estimates the time to a target chosen
// by mode: 0 for the end of the line ahead, 1 for the next section end or line end, 2 for the
// start of the line. False, with nothing written, when the line is empty.
bool CSurveyLine::GetSpeedComponentsAt(double x, double y, double speed, double course, double* alongSpeed,
                                       double* crossSpeed, double* timeToGo, int32_t mode)
{
    if (FindSection(x, y) == -1)
        return false;

    if (line_type == eLinePoint) {
        const sSectionPoint& p = m_sections.front().GetStart();
        // For a point the reference direction is the bearing towards it, so a positive along speed
        // means closing in. At 2 m/s and 60 degrees off, the along speed is 1 m/s, and 100 m take
        // 100 s. Moving away or barely closing gives a time of 0.
        const double a = (course - BearingFromDelta(p.x - x, p.y - y)) * kDegToRad;
        const double along = speed * std::cos(a);
        *alongSpeed = along;
        *crossSpeed = speed * std::sin(a);
        *timeToGo = along > 0.05 ? Distance2D(x, y, p.x, p.y) / along : 0.0;
        return true;
    }

    const double a = (course - ActiveBearingAt(x, y)) * kDegToRad;
    const double along = speed * std::cos(a);
    *alongSpeed = along;
    *crossSpeed = speed * std::sin(a);
    *timeToGo = 0.0;
    // Below this speed the time would grow without bounds, so it stays 0.
    if (std::fabs(along) <= 0.05)
        return true;

    const bool before = GetDistanceAlongAt(x, y, 0.0) < 0.0;
    const bool beyond = !before && GetDistanceToGoAt(x, y, 0.0) < 0.0;
    const bool on = !before && !beyond;
    const bool forward = along > 0.05;
    const bool backward = along < -0.05;
    const double toStart = GetDistanceToStart(x, y);

    // Stays 0, and so does the time, where the vessel moves away from the target, such as before
    // the start while heading backwards.
    double d = 0.0;
    switch (mode) {
    case 0:
        // From before the start, the way to the line's end is the way to its start plus the whole
        // line.
        if (before && forward)
            d = toStart + LengthOfAll();
        else if (on && forward)
            d = line_type == eLineRoute ? LengthOfAll() - GetKpDistanceAt(x, y) : GetDistanceToGoAt(x, y, 0.0);
        else if (on && backward)
            d = GetKpDistanceAt(x, y);
        else if (beyond && backward)
            d = toStart;
        break;
    case 1:
        // Outside the line the target is the nearer line end; on it, the end of the current
        // section that the vessel is heading for.
        if (before && forward)
            d = toStart;
        else if (on && forward)
            d = GetDistanceToSectionEndAt(x, y);
        else if (on && backward)
            d = GetDistanceToSectionStartAt(x, y);
        else if (beyond && backward)
            d = GetDistanceToEnd(x, y);
        break;
    case 2:
        // No case for moving forward on the line, as the start is then behind the vessel. The
        // division below takes the absolute value because the along speed is negative when going
        // backwards: 300 m at -1.5 m/s gives 200 s.
        if (before && forward)
            d = toStart;
        else if (on && backward)
            d = GetKpDistanceAt(x, y);
        else if (beyond && backward)
            d = toStart;
        break;
    default:
        break;
    }
    *timeToGo = std::fabs(d / along);
    return true;
}

// ---------------------------------------------------------------------------
// Chainage

int32_t CSurveyLine::GetChainageAt(double x, double y, double* first, double* second)
{
    // The meaning of the pair depends on the line type: distance and bearing to a point, KP in
    // metres and cross-track distance for a single line, KP in kilometres and cross-track distance
    // for a route. The returned type tells the caller which one applies.
    switch (line_type) {
    case eLinePoint:
        *first = GetDistanceToStart(x, y);
        *second = GetBearingToStart(x, y);
        break;
    case eLineSingle:
        *first = GetKpAt(x, y);
        *second = GetCrossTrackAt(x, y, 0.0);
        break;
    case eLineRoute:
        *first = GetKpAt(x, y) / 1000.0;
        *second = GetCrossTrackAt(x, y, 0.0);
        break;
    default:
        break;
    }
    return line_type;
}

int32_t CSurveyLine::GetChainageWithLabelsAt(double x, double y, double* first, double* second,
                                             CString* firstLabel, CString* secondLabel)
{
    const int32_t type = GetChainageAt(x, y, first, second);
    GetChainageLabelsForType(type, firstLabel, secondLabel, false);
    return type;
}

void CSurveyLine::GetChainageLabels(CString* firstLabel, CString* secondLabel) const
{
    GetChainageLabelsForType(line_type, firstLabel, secondLabel, false);
}

// The way back from a chainage pair to a position, with the same units per line type as
// GetChainageAt. A KP query on a single line or route also changes the active section.
int32_t CSurveyLine::GetPositionAtChainage(double first, double second, double* x, double* y)
{
    switch (line_type) {
    case eLinePoint: {
        const double px = m_sections.empty() ? 0.0 : m_sections.front().GetStart().x;
        const double py = m_sections.empty() ? 0.0 : m_sections.front().GetStart().y;
        // The bearing is the one from the position to the point, so it is turned round to go
        // outwards. For a point at (0, 0), distance 100 and bearing 90, the angle is -90 and the
        // position is (-100, 0), from where the point bears 90.
        const double a = (second - 180.0) * kDegToRad;
        *x = px + std::sin(a) * first;
        *y = py + std::cos(a) * first;
        break;
    }
    case eLineSingle:
    case eLineRoute: {
        const double kp = line_type == eLineRoute ? first * 1000.0 : first;
        // Reversing the line swaps its sides, so the sign is changed to let an offset entered for
        // the original direction lead to the same side.
        const double offset = HasLineFlags(eFlagReversed) ? -second : second;
        if (!GetPositionAtKp(kp, offset, x, y, nullptr)) {
            *x = 0.0;
            *y = 0.0;
        }
        break;
    }
    default:
        break;
    }
    return line_type;
}

// ---------------------------------------------------------------------------
// Section data by index

bool CSurveyLine::GetSectionRecord(int32_t index, sSectionRecord* record) const
{
    if (index < 0 || index >= GetSectionCount())
        return false;
    *record = m_sections[index].GetRecord();
    return true;
}

// Each output pointer may be null when that value is not wanted. The KPs are in metres.
bool CSurveyLine::GetSectionData(int32_t index, double* startXyz, double* endXyz, double* startKp, double* endKp,
                                 double* value1, double* value2) const
{
    if (index < 0 || index >= GetSectionCount())
        return false;
    const CSection& s = m_sections[index];
    if (startXyz) {
        startXyz[0] = s.GetStart().x;
        startXyz[1] = s.GetStart().y;
        startXyz[2] = s.GetStart().z;
    }
    if (endXyz) {
        endXyz[0] = s.GetEnd().x;
        endXyz[1] = s.GetEnd().y;
        endXyz[2] = s.GetEnd().z;
    }
    if (startKp)
        *startKp = s.GetStartKp();
    if (endKp)
        *endKp = s.GetEndKp();
    if (value1)
        *value1 = s.GetStart().value;
    if (value2)
        *value2 = s.GetEnd().value;
    return true;
}

// The position is the middle of the straight line between the ends, which for an arc does not lie
// on the curve. The two values are those of the ends, not a mean.
bool CSurveyLine::GetSectionMidpoint(int32_t index, double* midXyz, double* meanKp, double* value1,
                                     double* value2) const
{
    if (index < 0 || index >= GetSectionCount())
        return false;
    const CSection& s = m_sections[index];
    if (midXyz) {
        midXyz[0] = (s.GetStart().x + s.GetEnd().x) / 2.0;
        midXyz[1] = (s.GetStart().y + s.GetEnd().y) / 2.0;
        midXyz[2] = (s.GetStart().z + s.GetEnd().z) / 2.0;
    }
    if (meanKp)
        *meanKp = (s.GetStartKp() + s.GetEndKp()) / 2.0;
    if (value1)
        *value1 = s.GetStart().value;
    if (value2)
        *value2 = s.GetEnd().value;
    return true;
}

bool CSurveyLine::IsZmtLineFile() const
{
    if (file_name.empty())
        return false;
    const size_t dot = file_name.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string ext = file_name.substr(dot);
    // The cast matters: tolower is undefined for negative values, which a plain char can have for
    // letters outside ASCII.
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Tests only how the extension begins, so ".zmt", ".ZMT" and a longer one such as ".zmt2" all
    // match.
    return ext.rfind(".zmt", 0) == 0;
}
