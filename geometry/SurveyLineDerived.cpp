// Lines made from lines: the vertices as a polygon, the barge track (the line
// moved sideways and along itself), a copy with arcs replaced by chords and a
// copy with sections cut into pieces of limited length.
//
// What the derived lines guard:
// - BuildBargeTrack remembers what it last built per target line, not once
//   for the whole process: building two tracks of one source into two lines
//   builds both, and a cleared line is never taken as already built.
// - SplitSections gives the parts of a divided section KPs interpolated
//   between the section's own start and end KPs, not restarted from the
//   vertex before by length (which would lose the source KPs and make KP
//   jumps where divided and whole sections meet).

#include "geometry/SurveyLine.h"

#include "foundation/string_format.h"
#include "geometry/Angles.h"
#include "geometry/NumericHelpers.h"
#include "geometry/RealPolygon.h"

#include <algorithm>
#include <cmath>

void CSurveyLine::GetPolygon(CRealPolygon& polygon, bool close) const
{
    polygon.Clear();
    if (m_sections.empty())
        return;
    const sSectionPoint& first = m_sections.front().GetStart();
    polygon.Add(first.x, first.y, first.z);
    if (line_type != eLinePoint)
        for (const CSection& s : m_sections)
            polygon.Add(s.GetEnd().x, s.GetEnd().y, s.GetEnd().z);
    if (close) {
        const CRealPolygon::sRealPoint& last = polygon.GetAt(polygon.GetSize() - 1);
        if (!(last.x == first.x && last.y == first.y && last.z == first.z))
            polygon.Add(first.x, first.y, first.z);
    }
}

int32_t CSurveyLine::BuildBargeTrack(CSurveyLine* source, double a, double b, double x, double y, double v,
                                     double h)
{
    if (!source || (x == 0.0 && y == 0.0 && v <= 0.0 && h <= 0.0)) {
        Clear();
        return -1;
    }

    source->FindSection(x, y);
    const double s = source->GetActiveBearing();
    const bool with = h < 0.0 || std::fabs(NormalizeAngle180(s - h)) < 100.0;
    const bool reversed = !with;

    const sBargeRecord& r = m_bargeRecord;
    if (CString(file_name.c_str()).CompareNoCase(CString(source->file_name.c_str())) == 0 &&
        HasFlags(flags, eFlagReversed) == HasFlags(source->flags, eFlagReversed) && r.reversed == reversed &&
        r.sourceRecordNumber == source->record_number && std::fabs(r.rightOffset - a) < 0.005 &&
        std::fabs(r.forwardOffset - b) < 0.005)
        return 0;

    // The source may be this line itself: offset from a copy.
    const CSurveyLine original(*source);
    Clear();
    *this = original;
    m_bargeRecord.sourceRecordNumber = original.record_number;
    m_bargeRecord.rightOffset = a;
    m_bargeRecord.forwardOffset = b;
    m_bargeRecord.reversed = reversed;

    record_number = static_cast<int32_t>(std::trunc(std::fabs(std::sqrt(b * b + a * a))));
    line_name = Hvl::format("Bargetrack (%.0lf, %.0lf)", b, a);

    for (size_t i = 0; i < m_sections.size(); ++i) {
        m_sections[i].SetToOffsetOf(original.m_sections[i], a, b, reversed);
        if (i > 0) {
            // Keep the track connected where neighbouring offsets differ.
            const sSectionPoint& prev = m_sections[i - 1].GetEnd();
            const sSectionPoint& end = m_sections[i].GetEnd();
            m_sections[i].SetEndPoints(prev.x, prev.y, prev.z, end.x, end.y, end.z);
        }
    }
    UpdateKp();
    return 1;
}

bool CSurveyLine::DensifyArcs(CSurveyLine& out, double step) const
{
    const std::vector<CSection> sections = m_sections; // out may be this line
    out = *this;
    out.DeleteSections();
    step = std::clamp(step, 0.1, 45.0);

    for (size_t i = 0; i < sections.size(); ++i) {
        const CSection& s = sections[i];
        const sSectionPoint& st = s.GetStart();
        const sSectionPoint& en = s.GetEnd();
        const double v1 = st.value;
        const double v2 = en.value;
        out.AddVertex(st.x, st.y, st.z, st.kp, v1, v2);
        if (s.IsArc()) {
            const sSectionGeometry& g = s.GetGeometry();
            const double cx = g.centreX;
            const double cy = g.centreY;
            const double radius = g.radius;
            const double aS = TangentBearing(cx, cy, st.x, st.y, 0.0);
            double aE = TangentBearing(cx, cy, en.x, en.y, 0.0);
            if (aS > aE)
                aE += 360.0;
            double lo = aS;
            double hi = aE;
            if (hi - lo > 180.0)
                std::swap(lo, hi);
            if (lo > hi)
                hi += 360.0;
            const int32_t m = static_cast<int32_t>((hi - lo) / step);
            for (int32_t k = 1; k < m; ++k) {
                const int32_t j = radius > 0.0 ? k : m - k; // follow the direction of travel
                const double t = (lo + j * step) * kDegToRad;
                const double px = cx + std::fabs(radius) * std::sin(t);
                const double py = cy + std::fabs(radius) * std::cos(t);
                const double pz = InterpolateLinear(0.0, m, st.z, en.z, k, false);
                const double kp = InterpolateLinear(0.0, m, st.kp, en.kp, k, false);
                out.AddVertex(px, py, pz, kp, v1, v2);
            }
        }
        if (i + 1 == sections.size())
            out.AddVertex(en.x, en.y, en.z, en.kp, v1, v2);
    }
    return true;
}

bool CSurveyLine::SplitSections(CSurveyLine& out, double maximumLength) const
{
    if (m_sections.empty() || line_type == eLinePoint)
        return false;
    const std::vector<CSection> sections = m_sections; // out may be this line
    out = *this;
    out.DeleteSections();

    // The KP each added vertex is meant to carry: AddVertex reads a KP of 0 as
    // "continue by length", so the intended KPs are put back afterwards.
    std::vector<double> vertexKps;
    std::vector<CSection> parts;
    for (size_t i = 0; i < sections.size(); ++i) {
        const CSection& s = sections[i];
        if (!s.Split(&parts, maximumLength))
            continue;
        const bool divided = parts.size() > 1;
        const double n = static_cast<double>(parts.size());
        for (size_t k = 0; k < parts.size(); ++k) {
            const CSection& p = parts[k];
            double startKp = p.GetStartKp();
            double endKp = p.GetEndKp();
            if (divided) {
                startKp = InterpolateLinear(0.0, n, s.GetStartKp(), s.GetEndKp(), static_cast<double>(k), false);
                endKp = k + 1 == parts.size()
                            ? s.GetEndKp()
                            : InterpolateLinear(0.0, n, s.GetStartKp(), s.GetEndKp(), static_cast<double>(k + 1),
                                                false);
            }
            const sSectionPoint& ps = p.GetStart();
            out.AddVertex(ps.x, ps.y, ps.z, startKp, ps.value, p.GetEnd().value);
            vertexKps.push_back(startKp);
            if (i + 1 == sections.size() && k + 1 == parts.size()) {
                const sSectionPoint& pe = p.GetEnd();
                out.AddVertex(pe.x, pe.y, pe.z, endKp, ps.value, pe.value);
                vertexKps.push_back(endKp);
            }
        }
    }

    // A line without a single length-carrying section has no vertex pairs to mend.
    if (out.m_sections.size() + 1 == vertexKps.size()) {
        bool changed = false;
        for (size_t i = 0; i < out.m_sections.size(); ++i) {
            CSection& s = out.m_sections[i];
            if (s.GetStartKp() != vertexKps[i] || s.GetEndKp() != vertexKps[i + 1]) {
                s.SetKps(vertexKps[i], vertexKps[i + 1]);
                changed = true;
            }
        }
        if (changed)
            out.UpdateKp();
    }
    return true;
}
