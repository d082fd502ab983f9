/*
 * Turns the pings of each transducer into swath outlines. ComputeCoverage cuts the pings into runs
 * with FindTimeGap, has BuildOutlineRange join the two outer edges of each run, and stores what
 * the reducer makes of the outline under the system's number and a part number. The pings must be
 * in time order for the runs to make sense.
 */
#include "datafiles/RDKCoverage.h"

#include "geometry/PlaneGeometry.h"

#include <algorithm>
#include <memory>

namespace {

// The two edges of the pings [first, last): first-outer and last-outer points.
void BuildEdges(const CTransducer& t, INT_PTR first, INT_PTR last, CRealPolygon& firstEdge, CRealPolygon& lastEdge)
{
    for (INT_PTR i = first; i < last; ++i) {
        const CPing& p = t.m_Pings[i];
        double x1, y1, z1, x2, y2, z2;
        if (!p.GetOuterFootPrints(x1, y1, z1, x2, y2, z2))
            continue;
        if (p.m_nFirstOuter == p.m_nLastOuter && p.m_pNodeData) {
            // One footprint: widen it 0.1 m to either side across the heading.
            double h = p.m_pNodeData->m_fHeading;
            PolarToPoint(x1, y1, 0.1, h + 90.0, &x2, &y2);
            // This starts from the point just moved, so it goes back 0.2 m to end 0.1 m on the
            // other side of the footprint.
            PolarToPoint(x2, y2, 0.2, h - 90.0, &x1, &y1);
        }
        firstEdge.Add(x1, y1, 0.0);
        lastEdge.Add(x2, y2, 0.0);
    }
}

} // namespace

INT_PTR CRDKCoverage::FindTimeGap(INT_PTR start, const CTransducer& t)
{
    INT_PTR n = t.m_Pings.GetSize();
    if (start < 0 || start >= n)
        AfxThrowInvalidArgException();
    for (INT_PTR i = start + 1; i < n; ++i)
        if (t.m_Pings[i].m_dTime - t.m_Pings[i - 1].m_dTime > 10.0)
            return i;
    return n;
}

void CRDKCoverage::BuildOutlineRange(CRealPolygon& out, const CTransducer& t, INT_PTR first, INT_PTR last)
{
    out.Clear();
    if (last == 0)
        last = t.m_Pings.GetSize();
    last = std::min(last, t.m_Pings.GetSize());
    CRealPolygon firstEdge, lastEdge;
    BuildEdges(t, std::max<INT_PTR>(first, 0), last, firstEdge, lastEdge);
    firstEdge.Append(lastEdge, true);
    // Repeating the first point closes the outline; an outline without length has nothing to
    // close.
    if (firstEdge.GetLength() > 0.0)
        firstEdge.Add(firstEdge.GetAt(0).x, firstEdge.GetAt(0).y, 0.0);
    out.Append(firstEdge, false);
}

void CRDKCoverage::BuildOutline(CRealPolygon& out, const CTransducer& t)
{
    CRealPolygon lastEdge;
    out.Clear();
    BuildEdges(t, 0, t.m_Pings.GetSize(), out, lastEdge);
    out.Append(lastEdge, true);
}

CRDKCoverageContainer* CRDKCoverage::ComputeCoverage(const CRDK& file, IRDKCoverageReducer& reducer)
{
    auto result = std::make_unique<CRDKCoverageContainer>();
    for (int s = 0; const CSystem* sys = file.GetSystem(s); ++s) {
        // With transducer ids 1 and 2 the running number starts at 3. If transducer 1 has three
        // runs they become parts 1, 3 and 4, and a second run of transducer 2 becomes part 5.
        int running = 0;
        for (INT_PTR i = 0; i < sys->m_Transducers.GetSize(); ++i)
            running = std::max(running, static_cast<int>(sys->m_Transducers[i].m_nTransducer) + 1);
        for (INT_PTR i = 0; i < sys->m_Transducers.GetSize(); ++i) {
            const CTransducer& t = sys->m_Transducers[i];
            INT_PTR n = t.m_Pings.GetSize();
            for (INT_PTR start = 0; start < n;) {
                INT_PTR end = FindTimeGap(start, t);
                CRealPolygon outline, reduced;
                LONG type = sys->m_nType;
                // Systems of other types still pass through the reducer and get an entry, from an
                // empty outline.
                if (type == 1 || type == 2 || type == 3 || type == 7)
                    BuildOutlineRange(outline, t, start, end);
                reducer.Reduce(outline, reduced);
                int part = start == 0 ? static_cast<int>(t.m_nTransducer) : running++;
                result->SetCoverage(sys->m_nSystem, part, reduced);
                start = end;
            }
        }
    }
    return result.release();
}
