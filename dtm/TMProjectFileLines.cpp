// Lines built from SETs with the engine's polysegs: offset copies with
// their kilometre points carried over, cross lines at a kilometre point, and
// the thinning of vertices closer than a minimum length.
#include "dtm/TMProjectFile.h"

#include "geometry/Arcs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

void StoreName(TMRecordInfo& info, const std::string& name)
{
    // Clearing the whole field first removes what is left of a longer old name, since the copy
    // adds no closing zero of its own.
    std::memset(info.name, 0, sizeof info.name);
    std::memcpy(info.name, name.data(), std::min<size_t>(name.size(), 80));
}

} // namespace

// Turns a polyseg into a record with the type, layer and colour of info, and returns its number or
// 0. It takes over the polyseg and deletes it on success and failure alike, so a caller must not
// delete it again.
int CTMProjectFile::RecordFromPolyseg(int polyseg, int source, const TMRecordInfo& info)
{
    int record = 0;
    m_status = TM_PolysegToRec(polyseg, 1, 0, 1, source, 0, info.type, info.engineValue8, info.layer, info.colour,
                               info.engineValue5, &record);
    TM_DeletePolyseg(polyseg);
    return m_status == 0 ? record : 0;
}

// Gives the copy the kilometre points of its source. With equal point counts the points pair off
// by number; otherwise the offset has dropped or added vertices, and corners are matched by
// geometry. Points count from 1.
void CTMProjectFile::TransferKp(int source, int copy, double offset)
{
    const int ns = GetPointCount(source), nc = GetPointCount(copy);
    auto copyKp = [&](int from, int to) {
        TMPointInfo s{}, c{};
        // The copy's point is read in full first, so that writing it back changes nothing but the
        // kp.
        if (GetSetPoint(source, &s, from) && GetSetPoint(copy, &c, to)) {
            c.kp = s.kp;
            PutSetPoint(copy, &c, to);
        }
    };
    if (ns == nc) {
        for (int i = 1; i <= nc; ++i)
            copyKp(i, i);
        return;
    }
    // A corner of the copy takes the kp of the source vertex on its bisector.
    int i = 1;
    // Walks the inner source vertices with k while i is the copy's segment that leads to its next
    // unmatched corner. Only a match moves i on, so source vertices that lost their corner are
    // passed over.
    for (int k = 2; k <= ns - 1; ++k) {
        if (i >= nc - 1)
            break;
        TMSegment s1{}, s2{};
        if (!GetSetSegment(copy, &s1, i) || !GetSetSegment(copy, &s2, i + 1))
            continue;
        int step = 1;
        double b = VertexBisectorBearing(s1.x1, s1.y1, s1.x2, s1.y2, s2.x1, s2.y1, s2.x2, s2.y2);
        // Here -1.0 means these two segments gave no bisector, so the segment after next is tried
        // and a match then moves on by two points.
        if (b == -1.0) {
            step = 2;
            if (i + 2 >= nc || !GetSetSegment(copy, &s2, i + 2))
                break;
            b = VertexBisectorBearing(s1.x1, s1.y1, s1.x2, s1.y2, s2.x1, s2.y1, s2.x2, s2.y2);
        }
        TMPointInfo o{};
        if (!GetSetPoint(source, &o, k) || o.radiusPoint)
            continue;
        const double rad = b * M_PI / 180.0;
        const double vx = s2.x1, vy = s2.y1;
        const double px = vx + offset * std::sin(rad), py = vy + offset * std::cos(rad);
        // Divided by the offset, this is the distance of the source vertex from the bisector
        // through the copy's corner. For a bearing of 0, a corner at x 100 and a source at x 103
        // give 3, which matches; x 106 gives 6, which does not. With offset 0, e is already 0 and
        // the division is skipped.
        double e = (vy - o.y) * (px - vx) - (py - vy) * (vx - o.x);
        if (offset != 0.0)
            e /= offset;
        if (std::fabs(e) < 5.0) {
            // Stepping first makes i the number of the corner itself: segments 1 and 2 meet at
            // point 2.
            i += step;
            copyKp(k, i);
        }
    }
    copyKp(1, 1);
    copyKp(ns, nc);
}

// Cuts the copy down to the part between two entries given in the source's numbering. Where the
// point counts differ, each entry is translated to a nearby point of the copy.
void CTMProjectFile::TrimCopy(int source, int copy, int first, int last)
{
    const int ns = GetPointCount(source), nc = GetPointCount(copy);
    int from = first, to = last;
    if (ns != nc) {
        auto nearest = [&](int entry) {
            TMPointInfo s{}, c{};
            if (entry < 1 || !GetSetPoint(source, &s, entry) || !GetSetPoint(copy, &c, 1))
                return entry;
            int best = entry;
            double bestDistance = std::fabs(ArcLength(s.x, s.y, c.x, c.y, 0.0));
            for (int j = 2; j <= nc - 1; ++j) {
                if (!GetSetPoint(copy, &c, j))
                    continue;
                const double d = std::fabs(ArcLength(s.x, s.y, c.x, c.y, 0.0));
                if (d <= bestDistance) {
                    bestDistance = d;
                    best = j;
                }
            }
            return best;
        };
        // An entry of -1 is passed on untranslated and then fails the tests below, so that end
        // stays uncut.
        from = first > 0 ? nearest(first) : first;
        to = last > 0 ? nearest(last) : last;
    }
    // The tail goes before the head, because deleting the head renumbers the rest. For entries 3
    // to 7 of 10, points 8 to 10 go first, then 1 and 2.
    if (to > 0 && to < nc)
        DeleteSetPoints(copy, to + 1, nc);
    if (from > 1)
        DeleteSetPoints(copy, 1, from - 1);
}

// Builds a line parallel to a SET by way of a polyseg and returns the new record, or 0 if no copy
// was made. First and last limit the copy to a part of the source; -1 for both keeps all of it.
int CTMProjectFile::CopyLine(int set, double offset, const char* prefix, int first, int last)
{
    Guard guard(*this);
    TMRecordInfo info{};
    if (!GetRecordInfo(set, &info) || info.type != TM_SET)
        return 0;
    double start = 0.0;
    int elements = 0, polyseg = 0, shifted = 0;
    m_status = TM_ComputePolysegRec(set, 0, 0.0, &start, &elements, &polyseg);
    if (m_status != 0)
        return 0;
    m_status = TM_OffsetPolyseg(polyseg, offset, &shifted);
    // The unshifted polyseg is finished with whether or not the offset worked, so it is deleted
    // before the status is tested. The shifted one passes to RecordFromPolyseg.
    TM_DeletePolyseg(polyseg);
    if (m_status != 0)
        return 0;
    const int copy = RecordFromPolyseg(shifted, set, info);
    if (copy == 0)
        return 0;
    TMRecordInfo copied{};
    if (GetRecordInfo(copy, &copied)) {
        char name[200] = {};
        const std::string p(prefix ? prefix : "");
        if (offset == 0.0)
            std::snprintf(name, sizeof name, "%s%s (COPY)", p.c_str(), info.name);
        else
            std::snprintf(name, sizeof name, "%s%s (%.0lf)", p.c_str(), info.name, offset);
        StoreName(copied, name);
        PutRecordInfo(copy, &copied);
    }
    // The radii and radius points are put in order before TransferKp, which counts points and
    // skips radius points. Trimming comes last, because TransferKp pairs the first and last points
    // of the two complete lines.
    RadiiFromRadiusPoints(copy);
    RebuildRadiusPoints(copy);
    RebuildRadiusPoints(set);
    ValidateRecords();
    TransferKp(set, copy, offset);
    if (first != -1 || last != -1)
        TrimCopy(set, copy, first, last);
    return copy;
}

// Places a line across the SET at a kilometre point and returns its record, or 0 if the SET has no
// kp direction or does not reach kp. The kp comes in thousandths of the stored unit: 1250 looks
// for 1.25.
int CTMProjectFile::CreateCrossLine(int set, double kp, double left, double right, const char* prefix, int relative,
                                    double angle, int decimals)
{
    Guard guard(*this);
    TMRecordInfo info{};
    if (!GetRecordInfo(set, &info) || info.type != TM_SET)
        return 0;
    const int direction = GetKpDirection(set);
    if (direction == 0)
        return 0;
    const bool ascending = direction == 1;
    const double k = kp * 0.001;
    double total = 0.0, length = 0.0;
    TMSegment s{};
    bool found = false;
    for (int i = 1; i <= info.count; ++i) {
        if (!GetSetSegment(set, &s, i))
            continue;
        length = ArcLength(s.x1, s.y1, s.x2, s.y2, s.radius);
        total += length;
        // A segment with a radius takes up a further entry, which is skipped here so that the
        // arc's length is not added twice.
        if (s.radius != 0.0)
            ++i;
        if (ascending ? k <= s.kp2 : k >= s.kp2) {
            found = true;
            break;
        }
    }
    if (!found)
        return 0;
    // f is the share of the segment that lies before k. Rising from 1.2 to 1.3, a k of 1.25 gives
    // 0.5; if the segment is 100 long and total is 400, the station is 300 + 50 = 350. A segment
    // with equal kps keeps f at 0, its start, and avoids a division by zero.
    double f = 0.0;
    if (ascending && s.kp2 > s.kp1)
        f = (k - s.kp1) / (s.kp2 - s.kp1);
    else if (!ascending && s.kp1 > s.kp2)
        f = 1.0 - (k - s.kp2) / (s.kp1 - s.kp2);
    const double station = total - length + f * length;

    double start = 0.0;
    int out = 0, polyseg = 0;
    m_status = TM_ComputePolysegRec(set, 1, 0.0, &start, &out, &polyseg);
    if (m_status != 0)
        return 0;
    // The station was summed from the start of the line, so the polyseg has to count from 0 as
    // well.
    if (start != 0.0)
        TM_StationPolyseg(polyseg, 0.0, &out);
    double x = 0, y = 0, z = 0, sinB = 0, cosB = 1;
    int element = 0, o2 = 0;
    m_status = TM_LocateStationOnPolyseg(polyseg, station, &element, &x, &y, &z, &o2, &sinB, &cosB);
    TM_DeletePolyseg(polyseg);
    if (m_status != 0)
        return 0;
    double sn = 0, cs = 0;
    // Without relative the angle is a bearing of its own, in degrees with 0 along y and 90 along
    // x. With relative it is added to the bearing found at the station, which is used directly
    // when the angle is 0.
    if (!relative) {
        sn = std::sin(angle * M_PI / 180.0);
        cs = std::cos(angle * M_PI / 180.0);
    } else if (angle != 0.0) {
        const double theta = std::atan2(sinB, cosB) + angle * M_PI / 180.0;
        sn = std::sin(theta);
        cs = std::cos(theta);
    } else {
        sn = sinB;
        cs = cosB;
    }
    // At x 100, y 50 and bearing 90, a left of 10 and a right of 5 give a line from x 90 to x 105.
    const double ax = x - sn * left, ay = y - cs * left;
    const double bx = x + sn * right, by = y + cs * right;
    int line = 0;
    m_status = TM_NewPolyseg(&line);
    if (m_status != 0)
        return 0;
    m_status = TM_AddLine2Polyseg(line, 0, 0, ax, ay, z, bx, by, z);
    if (m_status != 0) {
        // Until RecordFromPolyseg takes the polyseg over, it has to be deleted here.
        TM_DeletePolyseg(line);
        return 0;
    }
    const int cross = RecordFromPolyseg(line, set, info);
    if (cross == 0)
        return 0;
    // The caller's decimals build the format: kept to what printf takes.
    decimals = std::clamp(decimals, 0, 15);
    char format[32] = {};
    // The format is built in two steps: 3 decimals give "%s%08.3lf", which writes 1.25 as
    // "0001.250" after the prefix.
    std::snprintf(format, sizeof format, "%%s%%08.%dlf", decimals);
    char name[200] = {};
    std::snprintf(name, sizeof name, format, prefix ? prefix : "", k);
    TMRecordInfo crossInfo{};
    if (GetRecordInfo(cross, &crossInfo)) {
        StoreName(crossInfo, name);
        PutRecordInfo(cross, &crossInfo);
    }
    ComputeKp(cross, left * -0.001, -1, -1, 0);
    return cross;
}

// Removes the vertices strictly between a reference vertex and the next
// vertex farther than the minimum from it; radius points between go too.
int CTMProjectFile::RemoveSmallSections(long set, double minimum, long first, long last)
{
    Guard guard(*this);
    const int record = static_cast<int>(set);
    TMRecordInfo info{};
    if (!GetRecordInfo(record, &info) || info.type != TM_SET)
        return 0;
    // An entry of -1 leaves that end open, so the default is the whole SET.
    const int lo = first == -1 ? 1 : static_cast<int>(first);
    const int hi = last == -1 ? info.count : static_cast<int>(last);
    if (lo == hi)
        return 0;
    std::vector<CpRange> runs;
    TMPointInfo ref{};
    int refEntry = 0, passed = 0;
    double refRadius = 0.0;
    for (int i = lo; i <= hi; ++i) {
        TMPointInfo v{};
        if (!GetSetPoint(record, &v, i) || v.radiusPoint)
            continue;
        if (refEntry == 0) {
            ref = v;
            refEntry = i;
            continue;
        }
        // The distance is taken from the reference, not from the vertex before. With a minimum of
        // 1 and vertices at 0, 0.4, 0.8 and 1.5, the two in the middle go, though 0.8 to 1.5 is
        // short as well.
        const double d = ArcLength3D(ref.x, ref.y, ref.z, v.x, v.y, v.z, refRadius);
        if (d > minimum) {
            // A run is noted only once a farther vertex closes it, so short sections at the very
            // end stay. Where no vertex was passed there is no run, and a lone radius point
            // between two kept vertices survives.
            if (passed > 0)
                runs.push_back(CpRange{refEntry + 1, i - 1});
            ref = v;
            refEntry = i;
            refRadius = v.radius1;
            passed = 0;
        } else {
            ++passed;
        }
    }
    // Deleting from the back keeps the entry numbers of the earlier runs valid.
    for (auto it = runs.rbegin(); it != runs.rend(); ++it)
        DeleteSetPoints(record, it->first, it->last);
    if (!runs.empty())
        RebuildRadiusPoints(record);
    return 1;
}
