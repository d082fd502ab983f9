// Arcs of SETs held twice, as radius points (the centres, negative entries)
// and as signed radii on the vertices, kept in step here; and the kilometre
// points of the vertices, computed, fitted and scaled along the line.
#include "dtm/TMProjectFile.h"

#include "geometry/Angles.h"
#include "geometry/Arcs.h"
#include "geometry/PlaneGeometry.h"

#include <cmath>
#include <cstdlib>
#include <vector>

// Turns each form of a SET's arcs into the other: RebuildRadiusPoints derives the centre entries
// from radius1 of the vertices, RadiiFromRadiusPoints derives radius1 from the centres, and each
// clears its target before it starts. Moving a vertex or a SET shifts vertices only and then calls
// RebuildRadiusPoints, so there the radii are the source and the centres follow. Kilometre points
// rest on ComputeKp, which walks the vertices and adds up lengths; FitKp, ApplyKpScaleFactor and
// SetKpValues run it first and then scale or overwrite what it left. The arc and kilometre work
// needs the attributes loaded, and m_status carries the latest engine result from step to step.
BOOL CTMProjectFile::IsAttributedSet(int set, TMRecordInfo* info)
{
    TMRecordInfo local{};
    TMRecordInfo* i = info ? info : &local;
    // The caller's info is filled before the type is tested, so it can hold a record that is no
    // SET although the answer is FALSE.
    return m_attributesAvailable && GetRecordInfo(set, i) && i->type == TM_SET;
}

std::vector<int> CTMProjectFile::AllOfType(int type)
{
    std::vector<int> records;
    m_status = TM_SelectByType(type, 0, 3, 0);
    // The search resumes at record + 1, since starting at the record just found would return it
    // again; 0 ends the walk.
    for (int record = NextSelected(1); record != 0; record = NextSelected(record + 1))
        records.push_back(record);
    return records;
}

void CTMProjectFile::PutRadiusPointCount(int set, int count)
{
    TMLineAttr line{};
    // The attributes are read first because PutLineAttributes writes both fields; a fresh
    // TMLineAttr would reset the scale factor to zero.
    if (!GetLineAttributes(set, &line))
        return;
    line.radiuspoints = count;
    PutLineAttributes(set, &line);
}

void CTMProjectFile::PutKpScaleFactor(int set, double factor)
{
    TMLineAttr line{};
    if (!GetLineAttributes(set, &line))
        return;
    line.kpscalefactor = factor;
    PutLineAttributes(set, &line);
}

// Entry i is the start vertex of the segment, counted from 1. Both point records are found through
// the SET's entries, overwritten from the segment, and the centres are then derived again from the
// new radii.
BOOL CTMProjectFile::PutSetSegment(int set, const TMSegment* segment, int i)
{
    Guard guard(*this);
    TMRecordInfo info{};
    if (!segment || !GetRecordInfo(set, &info))
        return FALSE;
    const int count = info.count;
    // The last entry starts no segment, so it stands for the one before it: with 5 entries, i = 5
    // becomes 4. With a single entry i becomes 0 and is refused below.
    if (i == count)
        i = count - 1;
    if (i < 1 || i > count)
        return FALSE;
    auto recordAt = [&](int entry, int* record) -> bool {
        int number = 0;
        m_status = TM_GetSetPoint(set, entry, &number);
        // A negative number is a centre, which cannot be the end of a segment.
        if (m_status != 0 || number < 0)
            return false;
        m_status = TM_PtNum2PtRec(number, record);
        return m_status == 0;
    };
    int startRecord = 0, endRecord = 0;
    if (!recordAt(i, &startRecord))
        return FALSE;
    int next = i + 1, number = 0;
    // One centre may lie between the two vertices. With entries 5, -6, 7 and i = 1, next moves
    // from 2 to 3.
    if (next <= count && TM_GetSetPoint(set, next, &number) == 0 && number < 0)
        ++next;
    if (next > count || !recordAt(next, &endRecord))
        return FALSE;
    TMPointInfo start{}, end{};
    // Both points are read before either is written, so an unreadable end leaves the start
    // untouched.
    if (!GetPointXyz(startRecord, &start) || !GetPointXyz(endRecord, &end))
        return FALSE;
    start.x = segment->x1;
    start.y = segment->y1;
    start.z = segment->z1;
    start.kp = segment->kp1;
    start.radius1 = segment->radius;
    start.attr1 = segment->attr1;
    start.attr2 = segment->attr2;
    end.x = segment->x2;
    end.y = segment->y2;
    end.z = segment->z2;
    end.kp = segment->kp2;
    end.radius1 = segment->radius;
    if (!PutPointData(startRecord, &start) || !PutPointData(endRecord, &end))
        return FALSE;
    // The points are already stored here, so FALSE from the rebuild, as when the attributes are
    // not loaded, does not mean that nothing changed.
    return RebuildRadiusPoints(set);
}

BOOL CTMProjectFile::PutSetSegmentAndInfo(int set, const TMRecordInfo* info, const TMSegment* segment, int i)
{
    Guard guard(*this);
    // The record info goes in first and stays written even if the segment is then refused.
    if (!PutRecordInfo(set, info))
        return FALSE;
    return PutSetSegment(set, segment, i);
}

// Each vertex with a radius gets a centre entry between itself and the next vertex, and the number
// made is stored with the SET. Existing centres are replaced, so the call can be repeated.
BOOL CTMProjectFile::RebuildRadiusPoints(int set)
{
    Guard guard(*this);
    TMRecordInfo info{};
    if (!IsAttributedSet(set, &info))
        return FALSE;
    // With the old centres gone, entries i and i + 1 are neighbouring vertices, which the loop
    // relies on.
    DeleteRadiusPoints(set);
    // The deletion may have shortened the SET, so the count is read again.
    GetRecordInfo(set, &info);
    int made = 0;
    // From the end, so that insertions leave the entries still to visit.
    for (int i = info.count - 1; i >= 1; --i) {
        TMPointInfo a{}, b{};
        if (!GetSetPoint(set, &a, i) || !GetSetPoint(set, &b, i + 1))
            continue;
        const double r = a.radius1;
        if (r == 0.0)
            continue;
        const double chord = ArcLength(a.x, a.y, b.x, b.y, 0.0);
        const double bearing = TangentBearingRad(a.x, a.y, b.x, b.y, 0.0, true);
        // Half the chord over the radius is the sine of half the arc's angle. Beyond 1 in size no
        // circle of that radius reaches both vertices; the vertex then keeps its radius but gets
        // no centre.
        const double s = chord * 0.5 / r;
        if (s < -1.0 || s > 1.0)
            continue;
        // Bearing from the start vertex to the centre, clockwise from the y axis. For chord 6 and
        // r = 5, s is 0.6 and asin gives 36.87 degrees, so beta is the chord's bearing plus 53.13:
        // the centre lies 3 along the chord and 4 to its right. With r = -5 the same formula puts
        // it 4 to the left.
        const double beta = M_PI / 2 - std::asin(s) + bearing;
        if (!InsertSetPoint(set, i + 1, 1))
            continue;
        TMPointInfo centre{};
        // The inserted entry is read back and only its position and flag are changed before it is
        // written.
        if (GetSetPoint(set, &centre, i + 1)) {
            centre.x = a.x + std::sin(beta) * r;
            centre.y = a.y + std::cos(beta) * r;
            centre.radiusPoint = 1;
            PutSetPoint(set, &centre, i + 1);
        }
        ++made;
    }
    PutRadiusPointCount(set, made);
    return TRUE;
}

void CTMProjectFile::UpdateSetArcAttributes()
{
    Guard guard(*this);
    for (int set : AllSets())
        RebuildRadiusPoints(set);
}

// Takes out the centre entries together with their point records and sets the stored count to 0.
// The vertices' radii stay, so RebuildRadiusPoints can make the centres again.
BOOL CTMProjectFile::DeleteRadiusPoints(int set)
{
    Guard guard(*this);
    TMRecordInfo info{};
    if (!IsAttributedSet(set, &info))
        return FALSE;
    // Going from the end keeps the positions still to visit valid, since a removal moves only the
    // later entries.
    for (int i = info.count; i >= 1; --i) {
        TMPointInfo p{};
        int number = 0;
        // An entry goes only if it is both flagged as a centre and negative in the SET; a vertex
        // fails both tests.
        if (!GetSetPoint(set, &p, i) || !p.radiusPoint || TM_GetSetPoint(set, i, &number) != 0 || number >= 0)
            continue;
        int record = 0;
        m_status = TM_PtNum2PtRec(-number, &record);
        // The entry leaves the SET before its record is deleted, so the SET does not refer to a
        // deleted point.
        m_status = TM_SetDelPt(0, set, i, i);
        if (record > 0)
            m_status = TM_DeleteRecs(record);
    }
    PutRadiusPointCount(set, 0);
    return TRUE;
}

void CTMProjectFile::DeleteAllRadiusPoints()
{
    Guard guard(*this);
    for (int set : AllSets())
        DeleteRadiusPoints(set);
}

BOOL CTMProjectFile::RadiiFromRadiusPoints(int set)
{
    Guard guard(*this);
    TMRecordInfo info{};
    if (!IsAttributedSet(set, &info))
        return FALSE;
    // Vertices with no centre after them must end at zero, so old radii are wiped before any are
    // derived.
    ClearRadii(set);
    GetRecordInfo(set, &info);
    const int n = info.count;
    int found = 0;
    // The last entry is not examined, because a centre needs a vertex on both sides.
    for (int i = 1; i < n;) {
        TMPointInfo c{};
        if (i > 1 && GetSetPoint(set, &c, i) && c.radiusPoint) {
            TMPointInfo p{}, next{};
            if (GetSetPoint(set, &p, i - 1) && GetSetPoint(set, &next, i + 1)) {
                // The radius is the distance from the start vertex to the centre, and its sign is
                // the side of the line between the two vertices on which the centre lies. Side 0
                // leaves it positive.
                double r = ArcLength(p.x, p.y, c.x, c.y, 0.0);
                const int side = SideOfLine(p.x, p.y, next.x, next.y, c.x, c.y);
                if (side != 0)
                    r *= side;
                p.radius1 = r;
                PutSetPoint(set, &p, i - 1);
                ++found;
            }
            // Steps over the centre and the vertex after it. That vertex can still start an arc:
            // with centres at 2 and 4, the second pass finds vertex 3 at i - 1.
            i += 2;
        } else {
            ++i;
        }
    }
    PutRadiusPointCount(set, found);
    return TRUE;
}

void CTMProjectFile::UpdateAllSetRadii()
{
    Guard guard(*this);
    for (int set : AllSets())
        RadiiFromRadiusPoints(set);
}

BOOL CTMProjectFile::ClearRadii(int set)
{
    Guard guard(*this);
    TMRecordInfo info{};
    if (!IsAttributedSet(set, &info))
        return FALSE;
    for (int i = 1; i <= info.count; ++i) {
        TMPointInfo p{};
        // Entries whose radius is already zero are not written again.
        if (GetSetPoint(set, &p, i) && p.radius1 != 0.0) {
            p.radius1 = 0.0;
            PutSetPoint(set, &p, i);
        }
    }
    return TRUE;
}

void CTMProjectFile::ClearAllRadii()
{
    Guard guard(*this);
    for (int set : AllSets())
        ClearRadii(set);
}

// Compares only the two end entries: 1 for rising, -1 for falling, and 0 when they are equal or
// cannot be read.
int CTMProjectFile::GetKpDirection(int set)
{
    Guard guard(*this);
    TMRecordInfo info{};
    TMPointInfo first{}, last{};
    if (!GetRecordInfo(set, &info) || !GetSetPoint(set, &first, 1) || !GetSetPoint(set, &last, info.count))
        return 0;
    return last.kp > first.kp ? 1 : last.kp < first.kp ? -1 : 0;
}

int CTMProjectFile::GetRadiusPointCount(int set)
{
    Guard guard(*this);
    TMLineAttr line{};
    return GetLineAttributes(set, &line) ? line.radiuspoints : 0;
}

double CTMProjectFile::GetKpScaleFactor(int set)
{
    Guard guard(*this);
    TMLineAttr line{};
    // Zero means no factor, whether none is stored or the attributes could not be read.
    return GetLineAttributes(set, &line) ? line.kpscalefactor : 0.0;
}

// Gives each vertex from first to last the kilometre point of the vertex before it plus the length
// between them, the first one getting startKp. -1 for first or last means that end of the SET.
BOOL CTMProjectFile::ComputeKp(int set, double startKp, int first, int last, int use3D)
{
    Guard guard(*this);
    TMRecordInfo info{};
    if (!IsAttributedSet(set, &info))
        return FALSE;
    if (first == -1)
        first = 1;
    if (last == -1)
        last = info.count;
    if (first == last)
        return FALSE;
    bool started = false;
    TMPointInfo u{};
    double kp = startKp;
    for (int i = first; i <= last; ++i) {
        TMPointInfo v{};
        // Centres lie off the line and must not add to the length.
        if (!GetSetPoint(set, &v, i) || v.radiusPoint)
            continue;
        if (started) {
            double azimuth = 0.0, d = 0.0;
            m_status = TM_Inverse(u.x, u.y, v.x, v.y, &azimuth, &d);
            const double r = u.radius1;
            if (r != 0.0) {
                const double s = d * 0.5 / r;
                // Turns the chord into arc length using the radius at the start vertex: chord 6
                // and radius 5 give 2 * 0.6435 * 5 = 6.435. A negative radius gives the same, as
                // the two signs cancel. If the radius is too small for the chord, the chord itself
                // is used.
                if (s >= -1.0 && s <= 1.0)
                    d = 2.0 * std::asin(s) * r;
            }
            if (use3D)
                d = Length2D(d, v.z - u.z);
            // The factor 0.001 turns metres into kilometres.
            kp = u.kp + d * 0.001;
        }
        v.kp = kp;
        PutSetPoint(set, &v, i);
        u = v;
        started = true;
    }
    // The values are now true lengths, hence factor 1. If the kilometre point ended where it
    // began, no length was found and 0 is stored.
    PutKpScaleFactor(set, kp == startKp ? 0.0 : 1.0);
    return TRUE;
}

// Measures the line from zero and then maps the lengths linearly onto startKp to endKp. With 10
// and 12.1 over a length of 2.0 the factor is 1.05, and a vertex at 1.0 gets 11.05.
BOOL CTMProjectFile::FitKp(int set, double startKp, double endKp, int first, int last, int use3D)
{
    Guard guard(*this);
    if (!ComputeKp(set, 0.0, first, last, use3D))
        return FALSE;
    TMRecordInfo info{};
    GetRecordInfo(set, &info);
    const int lo = first == -1 ? 1 : first;
    const int hi = last == -1 ? info.count : last;
    TMPointInfo end{};
    GetSetPoint(set, &end, hi);
    // ComputeKp started at 0, so the value at the end entry is the whole length in kilometres.
    // Without a length no factor can be formed.
    const double length = end.kp;
    if (length == 0.0)
        return FALSE;
    const double d = endKp - startKp;
    double f = 0.0;
    // Lengths that agree within 5e-6 km, which is 5 mm, count as unscaled; f stays 0 and is chosen
    // below.
    if (std::fabs(std::fabs(d) - std::fabs(length)) > 5e-6)
        f = d / length;
    if (f == 0.0) {
        // Equal start and end values ask for no particular length. If both are 0, all values
        // become 0; otherwise the true lengths run on from startKp.
        if (d == 0.0)
            f = startKp == 0.0 ? 0.0 : 1.0;
        else
            f = (d < 0) != (length < 0) ? -1.0 : 1.0;
    }
    if (lo == hi)
        return FALSE;
    for (int i = lo; i <= hi; ++i) {
        TMPointInfo p{};
        if (!GetSetPoint(set, &p, i))
            continue;
        p.kp = f * p.kp + startKp;
        PutSetPoint(set, &p, i);
    }
    // Replaces the factor that ComputeKp stored.
    PutKpScaleFactor(set, f);
    return TRUE;
}

BOOL CTMProjectFile::ApplyKpScaleFactor(int set, double factor)
{
    Guard guard(*this);
    // Factor 0 asks for the stored one. If there is none, plain lengths from 0 are computed.
    if (factor == 0.0) {
        TMLineAttr line{};
        if (!GetLineAttributes(set, &line) || line.kpscalefactor == 0.0)
            return ComputeKp(set, 0.0, -1, -1, 0);
        factor = line.kpscalefactor;
    }
    TMPointInfo first{};
    GetSetPoint(set, &first, 1);
    // The start value must be read before ComputeKp overwrites it.
    const double k0 = first.kp;
    if (factor == 1.0)
        return ComputeKp(set, k0, -1, -1, 0);
    if (!ComputeKp(set, 0.0, -1, -1, 0))
        return FALSE;
    TMRecordInfo info{};
    GetRecordInfo(set, &info);
    for (int i = 1; i <= info.count; ++i) {
        TMPointInfo p{};
        if (!GetSetPoint(set, &p, i))
            continue;
        // With a start of 10 and factor -1, a vertex 0.5 km along gets 9.5.
        p.kp = p.kp * factor + k0;
        PutSetPoint(set, &p, i);
    }
    PutKpScaleFactor(set, factor);
    return TRUE;
}

BOOL CTMProjectFile::SetKpValues(int set, const double* kp, int n, int first, int last)
{
    Guard guard(*this);
    TMRecordInfo info{};
    if (!kp || n < 1 || !IsAttributedSet(set, &info))
        return FALSE;
    // The fit comes first because it stores the scale factor and gives each vertex a value. The
    // loop then overwrites vertices in order, and any beyond the n given values keep the fitted
    // ones.
    FitKp(set, kp[0], kp[n - 1], first, last, 0);
    GetRecordInfo(set, &info);
    const int lo = first == -1 ? 1 : first;
    const int hi = last == -1 ? info.count : last;
    if (lo == hi)
        return FALSE;
    if (lo > hi)
        return TRUE;
    int used = 0;
    for (int i = lo; i <= hi && used < n; ++i) {
        TMPointInfo p{};
        // A centre uses up no value, so kp holds one number per vertex.
        if (!GetSetPoint(set, &p, i) || p.radiusPoint)
            continue;
        p.kp = kp[used++];
        PutSetPoint(set, &p, i);
    }
    return TRUE;
}

// The sign gives only the direction, so -1 is unscaled like 1, while 1.05 is scaled. Zero means no
// factor.
BOOL CTMProjectFile::IsKpScaled(double factor) { return factor != 0.0 && std::fabs(std::fabs(factor) - 1.0) > 1e-6; }

// Wanted 2.1 against computed 2.0 gives 1.05; lengths equal within the tolerance give 1 or -1 by
// their signs, and a zero length gives 0.
double CTMProjectFile::KpScaleFromLengths(double wanted, double computed)
{
    if (wanted == 0.0 || computed == 0.0)
        return 0.0;
    if (std::fabs(std::fabs(wanted) - std::fabs(computed)) > 5e-6)
        return wanted / computed;
    return (wanted < 0) != (computed < 0) ? -1.0 : 1.0;
}

// Turns the order of the entries round. With keepPointKp each point keeps its own kilometre point;
// without it, each position along the SET keeps the value it had.
BOOL CTMProjectFile::ReverseSet(int set, int keepPointKp)
{
    Guard guard(*this);
    TMRecordInfo info{};
    if (!GetRecordInfo(set, &info) || info.count < 2)
        return m_status == 0;
    m_status = TM_SetReverseElems(0, set, 1, info.count);
    if (m_status != 0)
        return FALSE;
    if (keepPointKp) {
        TMLineAttr line{};
        if (GetLineAttributes(set, &line)) {
            // The values stay with their points and now run the other way along the SET, so the
            // factor changes sign.
            line.kpscalefactor *= -1.0;
            PutLineAttributes(set, &line);
        }
    }
    // The radii move to the other end of each arc, with the sign turned.
    std::vector<double> kps;
    std::vector<int> entries;
    double previous = 0.0;
    // Walking back from the end visits the vertices in their old order. If A carried 50 for the
    // arc from A to B, A gets the negated previous radius, zero, and B gets -50 for the arc from B
    // to A.
    for (int i = info.count; i >= 1; --i) {
        TMPointInfo p{};
        if (!GetSetPoint(set, &p, i) || p.radiusPoint)
            continue;
        const double old = p.radius1;
        p.radius1 = -previous;
        previous = old;
        kps.push_back(p.kp);
        entries.push_back(i);
        PutSetPoint(set, &p, i);
    }
    if (!keepPointKp) {
        size_t k = 0;
        // kps is in the old order and entries descends, so reading entries backwards gives the
        // first position the old first value. Values 0, 1, 3 read 0, 1, 3 again.
        for (auto it = entries.rbegin(); it != entries.rend(); ++it, ++k) {
            TMPointInfo p{};
            if (!GetSetPoint(set, &p, *it))
                continue;
            p.kp = kps[k];
            PutSetPoint(set, &p, *it);
        }
    }
    return m_status == 0;
}

BOOL CTMProjectFile::MoveSet(int set, double dx, double dy)
{
    Guard guard(*this);
    if (dx == 0.0 && dy == 0.0)
        return TRUE;
    TMRecordInfo info{};
    if (!GetRecordInfo(set, &info) || info.type != TM_SET)
        return FALSE;
    for (int i = 1; i <= info.count; ++i) {
        TMPointInfo p{};
        // Centres are left where they are; the rebuild below makes them again from the moved
        // vertices and their radii.
        if (!GetSetPoint(set, &p, i) || p.radiusPoint)
            continue;
        p.x += dx;
        p.y += dy;
        PutSetPoint(set, &p, i);
    }
    if (m_dtmLayers.count(info.layer))
        EnsureDtmLinked(info.layer);
    RebuildRadiusPoints(set);
    return m_status == 0;
}

BOOL CTMProjectFile::MovePoint(int pointRecord, double dx, double dy)
{
    Guard guard(*this);
    if (dx == 0.0 && dy == 0.0)
        return TRUE;
    TMPointInfo p{};
    if (!GetPointXyz(pointRecord, &p))
        return FALSE;
    p.x += dx;
    p.y += dy;
    if (!PutPointData(pointRecord, &p))
        return FALSE;
    TMRecordInfo setInfo{};
    // setrec names the SET the point belongs to. Its centres depend on both ends of each arc, so
    // moving one vertex calls for a rebuild.
    if (p.setrec > 0 && GetRecordInfo(p.setrec, &setInfo) && setInfo.type == TM_SET) {
        if (IsDtmLayerLinked(setInfo.layer))
            EnsureDtmLinked(setInfo.layer);
        RebuildRadiusPoints(p.setrec);
        return m_status == 0;
    }
    return TRUE;
}
