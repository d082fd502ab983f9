// PLINE segments and control points, and the engine's quick profiles, which
// leave their result as temporary PLINE records read here and deleted.
#include "dtm/TMProjectFile.h"

#include "platform/mfc/MessageBox.h"

namespace
{

// The engine's missing elevation reads as 0.
double PlineElevation(double z) { return z == TM_MISSING_ELEVATION ? 0.0 : z; }

} // namespace

// Returns the first selected record numbered start or higher, or 0 when the search fails or finds
// none. Loops therefore begin at 1, go on with record + 1 and stop on 0. After a hit on record 7
// the next search starts at 8, so no record is seen twice. m_status is left alone.
int CTMProjectFile::NextSelected(int start)
{
    int record = 0;
    if (TM_Search4SelectRec(0, 0, start, 1, &record) != 0)
        return 0;
    return record;
}

// Takes no Guard itself; the profile methods that call it already hold one.
BOOL CTMProjectFile::RunQuickProfile(double x1, double y1, double x2, double y2, int* lines)
{
    int first = 0;
    double length = 0.0;
    *lines = 0;
    const int made = TM_QuickProfile(0, "*", x1, y1, x2, y2, &first, lines, &length);
    // A negative result is an error code with its sign turned, and zero or more is success: -5
    // gives m_status 5 and FALSE, while 0 gives m_status 0 and TRUE.
    m_status = made < 0 ? -made : 0;
    return made >= 0;
}

// The elevation comes back raw and may still be the engine's missing value. PutPlineSegment needs
// just ivalue and start from here, so the conversion is left to PlineSegmentAfter.
BOOL CTMProjectFile::ReadPlineHeader(int pline, int* ivalue, double* start, double* elevation)
{
    *ivalue = 0;
    *start = 0.0;
    *elevation = 0.0;
    m_status = TM_PlineGetHeader(pline, ivalue, start, elevation);
    return m_status == 0;
}

// Builds segment i from control points i and i + 1. The caller supplies before, the summed length
// of the earlier segments, so that a loop over a whole line need not walk it again for each
// segment.
BOOL CTMProjectFile::PlineSegmentAfter(int pline, int count, TMSegment* segment, int i, double before)
{
    if (!segment || i < 1 || i > count)
        return FALSE;
    int ivalue = 0;
    double start = 0.0, elevation = 0.0;
    if (!ReadPlineHeader(pline, &ivalue, &start, &elevation))
        return FALSE;
    elevation = PlineElevation(elevation);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    m_status = TM_PlineGetCp(pline, i, &x1, &y1);
    if (m_status != 0)
        return FALSE;
    if (i < count) {
        m_status = TM_PlineGetCp(pline, i + 1, &x2, &y2);
        if (m_status != 0)
            return FALSE;
    } else {
        // The last control point has no successor, so i == count gives a segment of no length
        // whose two ends coincide. AddPlineCp relies on this to read the last point.
        x2 = x1;
        y2 = y1;
    }
    double azimuth = 0.0, distance = 0.0;
    m_status = TM_Inverse(x1, y1, x2, y2, &azimuth, &distance);
    segment->record = pline;
    segment->index = i;
    segment->x1 = x1;
    segment->y1 = y1;
    segment->x2 = x2;
    segment->y2 = y2;
    // The header holds one elevation for the whole PLINE, so both ends share it.
    segment->z1 = segment->z2 = elevation;
    // Chainages are stored as thousandths of the length unit. With start 500, before 250 and
    // distance 100, kp1 is 0.75 and kp2 is 0.85.
    segment->kp1 = (start + before) * 0.001;
    segment->kp2 = (start + before + distance) * 0.001;
    return m_status == 0;
}

BOOL CTMProjectFile::GetPlineSegment(int pline, TMSegment* segment, int i)
{
    Guard guard(*this);
    TMRecordInfo info{};
    // A failed read gives count -1, which makes the range test below reject every i.
    const int count = GetRecordInfo(pline, &info) ? info.count : -1;
    if (i < 1 || i > count)
        return FALSE;
    // The chainage of the segments before this one.
    double before = 0.0;
    double px = 0, py = 0;
    // Walks the control points up to i and sums the distances between neighbours. With legs of 30
    // and 40, i = 3 gives before = 70; for i = 1 nothing is added.
    for (int j = 1; j <= i; ++j) {
        double x = 0, y = 0;
        m_status = TM_PlineGetCp(pline, j, &x, &y);
        if (m_status != 0)
            return FALSE;
        if (j > 1) {
            double azimuth = 0.0, distance = 0.0;
            m_status = TM_Inverse(px, py, x, y, &azimuth, &distance);
            if (m_status != 0)
                return FALSE;
            before += distance;
        }
        px = x;
        py = y;
    }
    return PlineSegmentAfter(pline, count, segment, i, before);
}

BOOL CTMProjectFile::GetPlineSegmentAndInfo(int pline, TMRecordInfo* info, TMSegment* segment, int i)
{
    Guard guard(*this);
    // A null info makes GetRecordInfo fail, so info is required here.
    if (!GetRecordInfo(pline, info))
        return FALSE;
    return GetPlineSegment(pline, segment, i);
}

// Hands the caller an array made with new[], to be released with delete[]. It stays null, and the
// result is 0, when the record is no PLINE or has fewer than two points. A null segments also
// returns 0, not the number of segments.
int CTMProjectFile::GetPlineSegments(int pline, TMSegment** segments)
{
    Guard guard(*this);
    if (segments)
        *segments = nullptr;
    TMRecordInfo info{};
    if (!GetRecordInfo(pline, &info))
        return 0;
    if (info.type != TM_PLINE) {
        m_message.Format("Current record %s (%d) is not a PLINE", info.name, pline);
        ShowMessage(MB_OK);
        return 0;
    }
    const int n = info.count - 1;
    if (n <= 0 || !segments)
        return 0;
    // The trailing parentheses zero the entries, so one that cannot be read still has defined
    // contents; n counts it all the same.
    TMSegment* array = new TMSegment[static_cast<size_t>(n)]();
    double before = 0.0;
    for (int i = 1; i <= n; ++i) {
        TMSegment& s = array[i - 1];
        if (PlineSegmentAfter(pline, info.count, &s, i, before))
            before += (s.kp2 - s.kp1) * 1000.0;
    }
    *segments = array;
    return n;
}

// Moves control points i and i + 1, which the neighbouring segments share, so those change shape
// too. With i == count just the last point moves.
BOOL CTMProjectFile::PutPlineSegment(int pline, const TMSegment* segment, int i)
{
    Guard guard(*this);
    TMRecordInfo info{};
    if (!segment || !GetRecordInfo(pline, &info) || i < 1 || i > info.count)
        return FALSE;
    int ivalue = 0;
    double start = 0.0, elevation = 0.0;
    if (!ReadPlineHeader(pline, &ivalue, &start, &elevation))
        return FALSE;
    // The elevation belongs to the whole line, so z1 applies to every segment and z2 is not used.
    // Start and ivalue are written back as they were read.
    m_status = TM_PlineSetHeader(pline, ivalue, start, segment->z1);
    if (m_status != 0)
        return FALSE;
    m_status = TM_PlineMoveCp(segment->x1, segment->y1, pline, i);
    if (m_status != 0)
        return FALSE;
    if (i < info.count) {
        m_status = TM_PlineMoveCp(segment->x2, segment->y2, pline, i + 1);
        if (m_status != 0)
            return FALSE;
    }
    double azimuth = 0.0, distance = 0.0;
    m_status = TM_Inverse(segment->x1, segment->y1, segment->x2, segment->y2, &azimuth, &distance);
    return m_status == 0;
}

BOOL CTMProjectFile::PutPlineSegmentAndInfo(int pline, const TMRecordInfo* info, const TMSegment* segment, int i)
{
    Guard guard(*this);
    // The description goes first; if it fails, the geometry stays untouched.
    if (!PutRecordInfo(pline, info))
        return FALSE;
    return PutPlineSegment(pline, segment, i);
}

BOOL CTMProjectFile::AddPlineCp(int pline, int i)
{
    Guard guard(*this);
    TMRecordInfo info{};
    if (!GetRecordInfo(pline, &info))
        return FALSE;
    TMSegment segment{};
    // The new point takes the position of an existing one: point i, or the last point when i lies
    // beyond the end. With 4 points and i = 5 it starts on top of point 4 until it is moved.
    GetPlineSegment(pline, &segment, i < info.count ? i : info.count);
    if (m_status != 0)
        return FALSE;
    m_status = TM_PlineAddCp(segment.x1, segment.y1, pline, i);
    return m_status == 0;
}

BOOL CTMProjectFile::DeletePlineCp(int pline, int i)
{
    Guard guard(*this);
    TMRecordInfo info{};
    // A line keeps at least two control points, so deleting from a two-point line is refused.
    if (!GetRecordInfo(pline, &info) || info.count <= 2 || i < 1 || i > info.count)
        return FALSE;
    m_status = TM_PlineDeleteCp(pline, i);
    return m_status == 0;
}

// Appends the control points' coordinate pairs to the profile in line order. A nonzero clear
// empties it first; callers set it for the first line and join the others behind. If a point
// fails, those already added stay.
BOOL CTMProjectFile::FillProfile(int pline, TMProfile* profile, int clear)
{
    Guard guard(*this);
    TMRecordInfo info{};
    if (!profile || !GetRecordInfo(pline, &info) || info.count < 1)
        return FALSE;
    if (clear)
        profile->points.RemoveAll();
    for (int j = 1; j <= info.count; ++j) {
        sProfileAttr a{pline, j, 0.0, 0.0};
        m_status = TM_PlineGetCp(pline, j, &a.value1, &a.value2);
        if (m_status != 0)
            return FALSE;
        profile->points.Add(a);
    }
    return TRUE;
}

// Finds the result lines by selecting PLINEs and taking those with a negative status. No lines
// counts as success and leaves the profile's points as they were.
BOOL CTMProjectFile::QuickProfileBySelection(TMProfile* profile)
{
    Guard guard(*this);
    if (!profile)
        return FALSE;
    int lines = 0;
    if (!RunQuickProfile(profile->x1, profile->y1, profile->x2, profile->y2, &lines))
        return FALSE;
    if (lines == 0)
        return TRUE;
    TM_SelectByType(TM_PLINE, 0, 3, 0);
    int visited = 0;
    // The search goes on from record + 1 after a delete, so the walk counts on later records
    // keeping their numbers. Skipped records do not count towards lines.
    for (int record = NextSelected(1); record != 0 && visited < lines; record = NextSelected(record + 1)) {
        TMRecordInfo info{};
        if (!GetRecordInfo(record, &info) || info.status >= 0)
            continue;
        FillProfile(record, profile, visited == 0);
        TM_DeleteRecs(record);
        ++visited;
    }
    // Reads of skipped records may have left an error in m_status, which must not outlive a
    // successful run.
    m_status = 0;
    return TRUE;
}

// Differs from QuickProfileBySelection in two results: no lines gives FALSE, and otherwise the
// result tells whether the last visited record could be read.
BOOL CTMProjectFile::QuickProfileByStatus(TMProfile* profile)
{
    Guard guard(*this);
    if (!profile)
        return FALSE;
    TM_ChangeRecStatus(3, 0, 0);
    int lines = 0;
    if (!RunQuickProfile(profile->x1, profile->y1, profile->x2, profile->y2, &lines) || lines == 0)
        return FALSE;
    m_status = TM_ChangeRecStatus(7, 0, 0);
    BOOL last = FALSE;
    int visited = 0;
    for (int record = NextSelected(1); record != 0 && visited < lines; record = NextSelected(record + 1)) {
        TMRecordInfo info{};
        last = FALSE;
        if (GetRecordInfo(record, &info) && info.count >= 1)
            last = FillProfile(record, profile, visited == 0);
        // Deleted even if it could not be read, so that no temporary line stays behind.
        TM_DeleteRecs(record);
        ++visited;
    }
    return last;
}

// Makes one profile per selected record instead of joining them. The caller owns the returned
// pointers and must delete them.
std::vector<TMProfile*> CTMProjectFile::QuickProfiles(double x1, double y1, double x2, double y2)
{
    Guard guard(*this);
    std::vector<TMProfile*> profiles;
    TM_ChangeRecStatus(3, 0, 0);
    int lines = 0;
    if (!RunQuickProfile(x1, y1, x2, y2, &lines) || lines == 0)
        return profiles;
    m_status = TM_ChangeRecStatus(7, 0, 0);
    bool firstVisit = true;
    for (int record = NextSelected(1); record != 0; record = NextSelected(record + 1)) {
        auto* profile = new TMProfile();
        profile->x1 = x1;
        profile->y1 = y1;
        profile->x2 = x2;
        profile->y2 = y2;
        if (FillProfile(record, profile, firstVisit)) {
            profiles.push_back(profile);
            TM_DeleteRecs(record);
        } else {
            delete profile;
        }
        firstVisit = false;
    }
    return profiles;
}
