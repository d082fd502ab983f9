// SET entries and segments: read, written, inserted, deleted; closing; the
// summary of a point or line.
#include "dtm/TMProjectFile.h"

#include "geometry/Angles.h"
#include "geometry/Arcs.h"
#include "platform/mfc/MessageBox.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

// Reads and edits the entries of SET records, which hold point numbers rather than coordinates; a
// negative number marks a radius point. Access runs from entry to point number, from there to the
// point's record, and then through GetPointXyz or PutPointData. Segments join neighbouring
// ordinary points and step over a radius point between them. Inserting creates the point before
// the SET refers to it, while deleting takes the entries out first and the point records
// afterwards. All of this reports through the shared m_status, which is saved around calls that
// would overwrite it.
int CTMProjectFile::GetSetPoint(int set, TMPointInfo* point, int i)
{
    Guard guard(*this);
    TMRecordInfo info{};
    const int count = GetRecordInfo(set, &info) ? info.count : -1;
    if (!point || i < 1 || i > count)
        return 0;
    int number = 0;
    m_status = TM_GetSetPoint(set, i, &number);
    if (m_status != 0)
        return 0;
    // The sign is the radius mark and the rest is the point number: -42 gives radiusPoint 1 and
    // number 42.
    const int radiusPoint = number < 0 ? 1 : 0;
    number = std::abs(number);
    int record = 0;
    m_status = TM_PtNum2PtRec(number, &record);
    if (m_status != 0)
        ReportCorruptedSet(set, info.layer, i, count);
    if (!GetPointXyz(record, point))
        return 0;
    // Set after GetPointXyz, which fills the same struct, so that the SET's own mark has the last
    // word.
    point->radiusPoint = radiusPoint;
    return 1;
}

void CTMProjectFile::ReportCorruptedSet(int set, int layer, int i, int count)
{
    // Looking up the layer name may change m_status, so the caller's error code is kept and put
    // back.
    const int status = m_status;
    m_message.Format("Corrupted SET record (%d) on layer %s detected\n"
                     "Can not find POINT (Cp %d/%d)\nSET will be removed",
                     set, GetLayerName(layer).GetString(), i, count);
    m_status = status;
    ShowMessage(MB_OK);
}

// The number keeps its sign, so a radius point comes back negative and needs std::abs before it is
// looked up.
int CTMProjectFile::GetSetPointNumber(int set, int i)
{
    Guard guard(*this);
    TMRecordInfo info{};
    const int count = GetRecordInfo(set, &info) ? info.count : -1;
    if (i < 1 || i > count)
        return -1;
    int number = 0;
    m_status = TM_GetSetPoint(set, i, &number);
    return m_status == 0 ? number : -1;
}

// Writes to the point behind entry i; the entry itself stays. The caller's struct is changed too:
// radiusPoint and setrec are set from the SET, so the stored attributes agree with it.
BOOL CTMProjectFile::PutSetPoint(int set, TMPointInfo* point, int i)
{
    Guard guard(*this);
    TMRecordInfo info{};
    const int count = GetRecordInfo(set, &info) ? info.count : -1;
    if (!point || i < 1 || i > count)
        return FALSE;
    int number = 0;
    m_status = TM_GetSetPoint(set, i, &number);
    if (m_status != 0)
        return FALSE;
    point->radiusPoint = number < 0 ? 1 : 0;
    int record = 0;
    m_status = TM_PtNum2PtRec(std::abs(number), &record);
    if (m_status != 0)
        return FALSE;
    point->setrec = set;
    return PutPointData(record, point);
}

// Builds the segment that starts at entry i, which counts entries and not segments. An entry that
// holds a radius point starts none and gives FALSE.
BOOL CTMProjectFile::GetSetSegment(int set, TMSegment* segment, int i)
{
    Guard guard(*this);
    TMRecordInfo info{};
    const int count = GetRecordInfo(set, &info) ? info.count : -1;
    // The last entry starts no segment, so asking for it means the one before.
    if (i == count)
        i = count - 1;
    if (!segment || i < 1 || i > count)
        return FALSE;
    // Refuses radius points, whose numbers are negative. GetSegments depends on this to pass over
    // them.
    auto pointAt = [&](int entry, TMPointInfo& p) -> bool {
        int number = 0, record = 0;
        m_status = TM_GetSetPoint(set, entry, &number);
        if (m_status != 0 || number < 0)
            return false;
        m_status = TM_PtNum2PtRec(number, &record);
        return m_status == 0 && GetPointXyz(record, &p);
    };
    TMPointInfo start{}, end{};
    if (!pointAt(i, start))
        return FALSE;
    int next = i + 1;
    int number = 0;
    // An arc keeps its radius point between its two ends. With entries 10, -11, 12 and i = 1, next
    // moves from 2 to 3 and the segment runs from point 10 to point 12.
    if (next <= count && TM_GetSetPoint(set, next, &number) == 0 && number < 0)
        ++next;
    if (next > count || !pointAt(next, end))
        return FALSE;
    segment->record = set;
    segment->index = i;
    segment->x1 = start.x;
    segment->y1 = start.y;
    segment->z1 = start.z;
    segment->x2 = end.x;
    segment->y2 = end.y;
    segment->z2 = end.z;
    segment->kp1 = start.kp;
    segment->kp2 = end.kp;
    // Radius and attributes of a segment are stored with its start point, which is why they are
    // not taken from end.
    segment->radius = start.radius1;
    segment->attr1 = start.attr1;
    segment->attr2 = start.attr2;
    return m_status == 0;
}

// The caller owns the array and must delete[] it. Each segment's index is its entry number in the
// SET, which runs ahead of the array position once a radius point has been passed.
int CTMProjectFile::GetSegments(int set, TMSegment** segments)
{
    Guard guard(*this);
    if (segments)
        *segments = nullptr;
    TMRecordInfo info{};
    if (!GetRecordInfo(set, &info))
        return 0;
    if (info.type != TM_SET) {
        m_message.Format("Current record %s (%d) is not a SET", info.name, set);
        ShowMessage(MB_OK);
        return 0;
    }
    const int n = info.count - 1 - LineRadiusPoints(set);
    if (n <= 0 || !segments)
        return 0;
    TMSegment* array = new TMSegment[static_cast<size_t>(n)]();
    int filled = 0;
    // Tries each entry but the last and keeps the successes. With 5 entries, one of them a radius
    // point, n is 5 - 1 - 1 = 3: entries 1 to 4 are tried and the radius point is refused.
    for (int i = 1; i <= info.count - 1 && filled < n; ++i)
        if (GetSetSegment(set, &array[filled], i))
            ++filled;
    *segments = array;
    return n;
}

// Adds a point at entry i that starts as a copy of the point now there, including its position and
// description. With i outside the SET the copy is blank. The SET needs at least two entries.
BOOL CTMProjectFile::InsertSetPoint(int set, int i, int radiusPoint)
{
    Guard guard(*this);
    TMRecordInfo setInfo{};
    if (!GetRecordInfo(set, &setInfo) || setInfo.count < 2)
        return FALSE;
    TMRecordInfo info{};
    TMPointInfo point{};
    if (i >= 1 && i <= setInfo.count) {
        int number = 0;
        m_status = TM_GetSetPoint(set, i, &number);
        if (m_status != 0)
            return FALSE;
        // A new point here would come between the start of an arc and its radius point.
        if (number < 0) {
            m_message = "Can not insert a new control point just before a radius point";
            ShowMessage(MB_ICONEXCLAMATION);
            return FALSE;
        }
        int record = 0;
        m_status = TM_PtNum2PtRec(number, &record);
        if (m_status != 0)
            return FALSE;
        GetRecordInfo(record, &info);
        GetPointXyz(record, &point);
    }
    point.setrec = set;
    // The copied radius is dropped, so that the new point does not start an arc of its own.
    point.radius1 = 0.0;
    if (radiusPoint)
        std::strcpy(info.name, "RP");
    const int record = NewPoint(&info, &point);
    if (record == -1)
        return FALSE;
    int number = 0;
    m_status = TM_PtRec2PtNum(record, &number);
    if (m_status != 0)
        return FALSE;
    if (radiusPoint) {
        TM_SetRecInfo(record, 32, 0);
        // The negative number is what makes the entry a radius point for all the readers of the
        // SET.
        number = -number;
    }
    m_status = TM_SetAddPt(0, set, i, number);
    return m_status == 0;
}

// Deletes entries first to last with their point records, and radius points whose arc loses an
// end. A last below first, such as -1, means the single entry first. SETs with fewer than three
// entries are refused.
BOOL CTMProjectFile::DeleteSetPoints(int set, int first, int last)
{
    Guard guard(*this);
    TMRecordInfo info{};
    if (!GetRecordInfo(set, &info))
        return FALSE;
    const int count = info.count;
    if (count < 3 || first < 1 || first > count || last > count)
        return FALSE;
    last = std::max(first, last);

    std::vector<int> doomed;
    int radiusPoints = 0;
    // Notes the point's record while the entry can still be looked up, and returns the signed
    // number so that the caller can spot radius points.
    auto queue = [&](int entry) -> int {
        int number = 0, record = 0;
        if (TM_GetSetPoint(set, entry, &number) == 0 && TM_PtNum2PtRec(std::abs(number), &record) == 0)
            doomed.push_back(record);
        return number;
    };
    auto isRadiusPoint = [&](int entry) {
        int number = 0;
        return TM_GetSetPoint(set, entry, &number) == 0 && number < 0;
    };
    for (int entry = first; entry <= last; ++entry) {
        if (queue(entry) < 0) {
            // The arc that this radius point belonged to becomes straight.
            TMPointInfo before{};
            // For entry 1 there is nothing before it; GetSetPoint then rejects index 0 and the
            // step is skipped.
            if (GetSetPoint(set, &before, entry - 1)) {
                before.radius1 = 0.0;
                PutSetPoint(set, &before, entry - 1);
            }
            ++radiusPoints;
        }
    }
    // A radius point just before the range belongs to an arc that ends at the first deleted point,
    // so it goes as well.
    if (first > 2 && isRadiusPoint(first - 1)) {
        --first;
        queue(first);
        ++radiusPoints;
    }
    // A radius point just after the range belongs to an arc that starts at the last deleted point.
    // With entries 10, 12, -13, 14, deleting entry 2 takes entry 3 along and leaves 10, 14.
    if (last < count - 1 && isRadiusPoint(last + 1)) {
        ++last;
        queue(last);
        ++radiusPoints;
    }
    m_status = TM_SetDelPt(0, set, first, last);
    if (m_status != 0)
        return FALSE;
    for (int record : doomed)
        m_status += TM_DeleteRecs(record);
    const int status = m_status;
    TMLineAttr line{};
    if (radiusPoints > 0 && GetLineAttributes(set, &line)) {
        // The stored number must follow the entries, since the segment counts subtract it.
        line.radiuspoints -= radiusPoints;
        PutLineAttributes(set, &line);
    }
    m_status = status;
    return m_status == 0;
}

// Tests the computed geometry first. With checkPoints the first and last entries must also be the
// same point number, not just two points at the same place.
BOOL CTMProjectFile::IsSetClosed(int record, int checkPoints)
{
    Guard guard(*this);
    double start = 0.0;
    int elements = 0, polyseg = 0, flag = 0;
    m_status = TM_ComputePolysegRec(record, 0, 0.0, &start, &elements, &polyseg);
    if (m_status != 0)
        return FALSE;
    TM_IsPolysegClosed(polyseg, &flag);
    // Released before the result is looked at, so no return path leaves the temporary polyseg
    // behind.
    TM_DeletePolyseg(polyseg);
    if (flag != 1)
        return FALSE;
    if (!checkPoints)
        return TRUE;
    TMRecordInfo info{};
    if (!GetRecordInfo(record, &info))
        return FALSE;
    int firstNumber = 0, lastNumber = 0;
    return TM_GetSetPoint(record, 1, &firstNumber) == 0 && TM_GetSetPoint(record, info.count, &lastNumber) == 0 &&
           firstNumber == lastNumber;
}

// Removes end points lying less than 0.01 from the first point in 3D, one per round, and then lets
// the engine close the SET. The result comes from a fresh test, not from the engine's status.
BOOL CTMProjectFile::CloseRecord(int set)
{
    Guard guard(*this);
    for (;;) {
        TMRecordInfo info{};
        if (!GetRecordInfo(set, &info) || info.count < 2)
            break;
        TMPointInfo first{}, last{};
        if (!GetSetPoint(set, &first, 1) || !GetSetPoint(set, &last, info.count))
            break;
        if (ArcLength3D(first.x, first.y, first.z, last.x, last.y, last.z, 0.0) >= 0.01)
            break;
        DeleteSetPoints(set, info.count, -1);
        TMRecordInfo after{};
        // An unchanged count means that the delete was refused, as with fewer than three entries;
        // without this test the loop would not end.
        if (!GetRecordInfo(set, &after) || after.count == info.count)
            break;
    }
    m_status = TM_CloseRec(set);
    return IsSetClosed(set, 1);
}

// Fills the common fields first, then the geometry of a POINT or SET. Any other type, PLINE
// included, returns 0 with just the common fields set.
int CTMProjectFile::GetObjectInfo(int record, TMObjectInfo* info)
{
    Guard guard(*this);
    if (!info)
        return 0;
    TMRecordInfo rec{};
    if (!GetRecordInfo(record, &rec))
        return 0;
    int segments = 0;
    if (rec.type == TM_SET)
        segments = rec.count - 1 - LineRadiusPoints(record);
    else if (rec.type == TM_PLINE)
        segments = rec.count - 1;
    if (m_status != 0)
        return 0;
    const size_t pathLength = std::min(m_projectPath.size(), sizeof info->projectPath - 1);
    std::memcpy(info->projectPath, m_projectPath.data(), pathLength);
    info->projectPath[pathLength] = '\0';
    std::memcpy(info->name, rec.name, sizeof info->name);
    info->name[80] = '\0';
    info->record = record;
    info->count = rec.count;
    info->colour = rec.colour;
    info->kind = 0;
    info->reserved = 0;
    if (rec.type == TM_POINT) {
        TMPointInfo p{};
        const BOOL ok = GetPointXyz(record, &p);
        // A point has no extent, so both ends get the same position and chainage.
        info->x1 = info->x2 = p.x;
        info->y1 = info->y2 = p.y;
        info->kp1 = info->kp2 = p.kp;
        info->radius = p.radius1;
        info->attr1 = p.attr1;
        info->attr2 = p.attr2;
        info->segmentIndex = -1;
        return ok;
    }
    if (rec.type == TM_SET) {
        TMSegment s{};
        // A SET is represented by its first segment alone; segmentIndex 0 stands for it, though
        // GetSetSegment counts from 1.
        const BOOL ok = GetSetSegment(record, &s, 1);
        info->x1 = s.x1;
        info->y1 = s.y1;
        info->x2 = s.x2;
        info->y2 = s.y2;
        info->kp1 = s.kp1;
        info->kp2 = s.kp2;
        info->radius = s.radius;
        info->attr1 = s.attr1;
        info->attr2 = s.attr2;
        info->kind = segments == 1 ? 1 : 2;
        info->segmentIndex = 0;
        return ok;
    }
    return 0;
}

void CTMProjectFile::GetSegmentLengthAndBearing(const TMSegment* segment, double* length, double* bearing,
                                                int use3D, int useRadius)
{
    if (!segment)
        return;
    if (length)
        *length = GetSegmentLength(segment, use3D, useRadius);
    if (bearing)
        *bearing = TangentBearing(segment->x1, segment->y1, segment->x2, segment->y2, 0.0, true);
}

// The segment must not be null, as it is read without a test. With useRadius off, radius 0 is
// passed, as CloseRecord does for a plain distance.
double CTMProjectFile::GetSegmentLength(const TMSegment* segment, int use3D, int useRadius)
{
    const double r = useRadius ? segment->radius : 0.0;
    if (use3D)
        return ArcLength3D(segment->x1, segment->y1, segment->z1, segment->x2, segment->y2, segment->z2, r);
    return ArcLength(segment->x1, segment->y1, segment->x2, segment->y2, r);
}

double CTMProjectFile::GetSegmentBearing(const TMSegment* segment, int useRadius)
{
    const double r = useRadius ? segment->radius : 0.0;
    return TangentBearing(segment->x1, segment->y1, segment->x2, segment->y2, r, true);
}
