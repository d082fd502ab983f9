// Adding records: points (one, or arrays in blocks of ten), circles, labels,
// lines, polylines, SETs from coordinates or points, segments, texts and
// images. A negative layer is the current one.
#include "dtm/TMProjectFile.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Sends arrays of points to the engine through PutPointBlock, which takes at most BlockSize of
// them, so the callers cut their input and size their arrays by this constant. The short overloads
// fill in defaults and end in one full version. SETs grow in two ways: NewSet and
// AppendPointsToSet extend one block by block in PutSetBlocks, while NewSetFromCoordinates makes
// the points first and then one SET from their numbers. m_status decides success and is checked or
// saved before a later call can cover a failure. Results differ between methods, being a record, a
// count, a flag or -1, so check each before use.
constexpr int BlockSize = 10;

bool HasName(const char* name) { return name && name[0] != '\0'; }

} // namespace

BOOL CTMProjectFile::NewPointRecord(double x, double y, double z, const char* name, int* pointNumber, int* record,
                                    double radius, int circle, int layer)
{
    Guard guard(*this);
    layer = LayerOrCurrent(layer);
    int number = 0, rec = 0;
    m_status = TM_NewPtRec(x, y, z, layer, m_view, 0, &number, &rec);
    // The numbers are handed out before the circle and the name are tried, so the caller has them
    // even if one of those fails.
    if (pointNumber)
        *pointNumber = number;
    if (record)
        *record = rec;
    // The circle is a separate polyline record whose number is dropped. If it fails, the name is
    // skipped and the result is FALSE, but the point exists.
    if (circle && m_status == 0 && radius > 0.0) {
        int ring = 0;
        m_status = TM_CreatePlineCircle(x, y, radius, m_view, layer, &ring);
    }
    if (HasName(name) && m_status == 0)
        SetRecordName(rec, name);
    return m_status == 0;
}

BOOL CTMProjectFile::NewPointRecord(double x, double y, double z, double radius, int circle, int layer)
{
    return NewPointRecord(x, y, z, nullptr, nullptr, nullptr, radius, circle, layer);
}

BOOL CTMProjectFile::NewPointRecord(double x, double y, double z, const char* name, double radius, int circle,
                                    int layer)
{
    return NewPointRecord(x, y, z, name, nullptr, nullptr, radius, circle, layer);
}

// With reuse set, the first selected point whose name matches, ignoring case, is overwritten with
// the given info and values and its record is returned. Otherwise a new point is made.
int CTMProjectFile::FindOrNewPoint(TMRecordInfo* info, TMPointInfo* point, int reuse)
{
    Guard guard(*this);
    if (!info || !point)
        return -1;
    if (reuse) {
        m_status = TM_SelectByLayer(GetLayerName(LayerOrCurrent(info->layer)), 2, 0, 3, 0);
        m_status = TM_SelectByView(m_view, 2, 0, 0, 0);
        for (int record = NextSelected(1); record != 0; record = NextSelected(record + 1))
            if (GetRecordName(record).CompareNoCase(info->name) == 0) {
                PutPoint(record, info, point);
                return record;
            }
    }
    return NewPoint(info, point);
}

// Makes one block of n points, where n must not exceed BlockSize because the names and texts have
// just that many rows. The engine's status is returned for the caller to store.
int CTMProjectFile::PutPointBlock(const double* x, const double* y, const double* z, int n, int layer, int flag3,
                                  int first, int* added, int* numbers, int* records)
{
    char names[BlockSize][16] = {};
    // The points are named by number: with first = 41 the names run from 41 to 50. All ten rows
    // are filled even when n is smaller.
    for (int k = 0; k < BlockSize; ++k)
        std::snprintf(names[k], sizeof names[k], "%d", first + k);
    const char texts[BlockSize][81] = {};
    // The call needs five more output values, which are not passed on.
    int o[5] = {};
    return TM_PutPtArray(x, y, z, names, n, layer, m_view, 0, 0, flag3, 1, 0, texts, added, numbers, records, &o[0],
                         &o[1], &o[2], &o[3], &o[4]);
}

// A block the engine takes only in part ends the points there, with the
// number it took; a block it refuses whole gives -1.
int CTMProjectFile::NewPoints(const double* x, const double* y, const double* z, int count, int* numbers,
                              int* records, int layer)
{
    Guard guard(*this);
    if (!x || !y || !z || !numbers || !records)
        return -1;
    layer = LayerOrCurrent(layer);
    // A count of 25 goes out as blocks of 10, 10 and 5. A count of 0 makes no engine call and
    // returns 0.
    for (int done = 0; done < count; done += BlockSize) {
        const int n = count - done < BlockSize ? count - done : BlockSize;
        int first = 0;
        // Asked again for each block, because the block before has used up numbers.
        m_status = TM_FirstAvailablePt(&first);
        int added = 0;
        // Each block writes numbers and records from their start, so BlockSize entries are enough
        // for any count. After 23 points they begin with the last three, not the first; a caller
        // that needs every number must pass one block at a time.
        m_status = PutPointBlock(x + done, y + done, z + done, n, layer, 0, first, &added, numbers, records);
        // Tested before the status, so that a partly taken block gives the count made so far and
        // not -1.
        if (added != n && added > 0)
            return done + added;
        if (m_status != 0)
            return -1;
    }
    return count;
}

int CTMProjectFile::NewPoints(const double* x, const double* y, const double* z, int count, int layer)
{
    int numbers[BlockSize] = {}, records[BlockSize] = {};
    return NewPoints(x, y, z, count, numbers, records, layer);
}

// Hands back the engine's own code and leaves m_status alone, unlike the methods that return BOOL.
int CTMProjectFile::PutPointLabel(int record)
{
    Guard guard(*this);
    return TM_PutPtLabel(record, 0.1, 0.0, 0.0, 0.0, 0.0, 0, 0, 1, 107, 0, 0);
}

BOOL CTMProjectFile::NewCircle(double x, double y, double radius, int layer)
{
    Guard guard(*this);
    if (radius <= 0.0)
        return FALSE;
    int record = 0;
    m_status = TM_CreatePlineCircle(x, y, radius, m_view, LayerOrCurrent(layer), &record);
    return m_status == 0;
}

// xy holds x1, y1, x2, y2. A polyline of two points is made, and its record number is reduced to
// success or failure.
BOOL CTMProjectFile::NewLine(const double* xy, const char* name, int layer)
{
    return NewPolyline(xy, 2, name, layer) != -1;
}

BOOL CTMProjectFile::NewLine(const double* xy, int layer) { return NewLine(xy, nullptr, layer); }

BOOL CTMProjectFile::NewLine(double x1, double y1, double x2, double y2, int layer)
{
    return NewLine(x1, y1, x2, y2, nullptr, layer);
}

BOOL CTMProjectFile::NewLine(double x1, double y1, double x2, double y2, const char* name, int layer)
{
    const double xy[4] = {x1, y1, x2, y2};
    return NewLine(xy, name, layer);
}

// Only x and y of the segment go into the polyline; its heights, radius and kilometre points are
// not used. The rest of the record comes from info.
int CTMProjectFile::NewLine(const TMRecordInfo* info, const TMSegment* segment)
{
    Guard guard(*this);
    if (!info || !segment)
        return -1;
    const double xy[4] = {segment->x1, segment->y1, segment->x2, segment->y2};
    int record = 0;
    m_status = TM_NewPlineRec(info->layer, m_view, 2, xy, &record);
    if (m_status != 0)
        return -1;
    PutRecordInfo(record, info);
    return record;
}

// xy holds count pairs of x and y. Returns the record number, or -1 when xy is null or the engine
// refuses.
int CTMProjectFile::NewPolyline(const double* xy, int count, const char* name, int layer)
{
    Guard guard(*this);
    if (!xy)
        return -1;
    int record = 0;
    m_status = TM_NewPlineRec(LayerOrCurrent(layer), m_view, count, xy, &record);
    if (m_status != 0)
        return -1;
    if (HasName(name))
        SetRecordName(record, name);
    return record;
}

// The status field is left as it was when there are no points, so that a
// caller's earlier failure still shows.
int CTMProjectFile::PutSetBlocks(int set, const double* x, const double* y, const double* z, int count, int layer)
{
    for (int done = 0; done < count; done += BlockSize) {
        const int n = count - done < BlockSize ? count - done : BlockSize;
        int first = 0, added = 0, numbers[BlockSize] = {}, records[BlockSize] = {};
        m_status = TM_FirstAvailablePt(&first);
        m_status = PutPointBlock(x + done, y + done, z + done, n, layer, 1, first, &added, numbers, records);
        if (m_status != 0)
            break;
        // The first block creates the SET and the later ones are added to it point by point: 25
        // points give a SET of 10, then 10 and 5 more. A caller that passes an existing SET goes
        // straight to adding.
        if (set < 1) {
            m_status = TM_NewSetRec(layer, m_view, n, numbers, &set);
        } else {
            for (int k = 0; k < n && m_status == 0; ++k)
                m_status = TM_SetAddPt(0, set, 100000, numbers[k]);
        }
        // A SET that was not made or not extended ends the blocks before the
        // attribute writes could cover its status.
        if (m_status != 0)
            break;
        // The new points carry the SET's record in setrec, which MovePoint uses to find the arcs
        // it has to rebuild.
        if (m_attributesAvailable)
            for (int k = 0; k < n; ++k)
                PutPointAttributes(records[k], 0.0, 0.0, 0.0, set, 0.0, 0.0);
        if (m_status != 0)
            break;
    }
    // A failure gives -1 even if earlier blocks went in; the points and the SET made so far are
    // not removed.
    return m_status == 0 ? set : -1;
}

int CTMProjectFile::NewSet(const double* x, const double* y, const double* z, int count, const char* name, int layer,
                           int colour)
{
    Guard guard(*this);
    if (!x || !y || !z || count < 1)
        return -1;
    layer = LayerOrCurrent(layer);
    TMLayerInfo kept{};
    kept.index = layer;
    // A colour of -1 leaves the layer as it is. Otherwise the layer takes the colour while the
    // points are made and gets its kept settings back afterwards, also after a failure.
    const bool recolour = colour != -1 && GetLayerInfo(&kept);
    if (recolour) {
        TMLayerInfo coloured = kept;
        coloured.colour1 = coloured.colour2 = colour;
        SetCurrentLayer(&coloured);
    }
    const int set = PutSetBlocks(0, x, y, z, count, layer);
    // The status is saved because putting the layer back may change it, and a failed block would
    // then look like success.
    const int status = m_status;
    if (recolour)
        SetCurrentLayer(&kept);
    m_status = status;
    if (set == -1)
        return -1;
    if (HasName(name))
        SetRecordName(set, name);
    return set;
}

int CTMProjectFile::NewSet(const double* xyz, int count, const char* name, int layer, int colour)
{
    // Tested before the arrays are sized, since a negative count would turn into a huge size_t.
    if (!xyz || count < 1)
        return -1;
    std::vector<double> x(static_cast<size_t>(count)), y(x.size()), z(x.size());
    for (size_t k = 0; k < x.size(); ++k) {
        // The input holds x, y, z for each point in turn, so point 2, counted from 0, starts at
        // index 6.
        x[k] = xyz[3 * k];
        y[k] = xyz[3 * k + 1];
        z[k] = xyz[3 * k + 2];
    }
    return NewSet(x.data(), y.data(), z.data(), count, name, layer, colour);
}

// The new points go on the current layer, which need not be the SET's own. The SET must be 1 or
// more, because a smaller value makes PutSetBlocks start a new one.
int CTMProjectFile::AppendPointsToSet(int set, const double* x, const double* y, const double* z, int count)
{
    Guard guard(*this);
    if (!x || !y || !z)
        return -1;
    const int result = PutSetBlocks(set, x, y, z, count, m_currentLayer);
    return m_status == 0 ? result : -1;
}

// Returns 1 for success, 0 when the engine refuses and -1 for bad arguments. It does not return
// the SET's record, unlike NewSet.
int CTMProjectFile::NewSetFromPoints(const int* numbers, int count, const char* name, int layer)
{
    Guard guard(*this);
    if (count < 1 || !numbers)
        return -1;
    int set = 0;
    m_status = TM_NewSetRec(LayerOrCurrent(layer), m_view, count, numbers, &set);
    if (m_status != 0)
        return 0;
    if (HasName(name))
        SetRecordName(set, name);
    return m_status == 0 ? 1 : 0;
}

int CTMProjectFile::NewSetFromPoints(const int* numbers, int count, int layer)
{
    return NewSetFromPoints(numbers, count, nullptr, layer);
}

// The points are made block by block and every number made joins the SET in
// order, however many there are.
int CTMProjectFile::NewSetFromCoordinates(const double* x, const double* y, const double* z, int count,
                                          const char* name, int layer)
{
    Guard guard(*this);
    if (count < 1 || !x || !y || !z)
        return -1;
    std::vector<int> all;
    for (int done = 0; done < count; done += BlockSize) {
        const int n = count - done < BlockSize ? count - done : BlockSize;
        int numbers[BlockSize] = {}, records[BlockSize] = {};
        // One block per call, because NewPoints refills the numbers from the start for each block
        // and the earlier ones would be lost.
        const int made = NewPoints(x + done, y + done, z + done, n, numbers, records, layer);
        // Points made so far still become a SET: if the third block of 25 points is refused, the
        // SET has 20.
        if (made <= 0)
            break;
        all.insert(all.end(), numbers, numbers + made);
        if (made != n)
            break;
    }
    if (all.empty())
        return 0;
    // The result is again 1, 0 or -1 and not a record number.
    return NewSetFromPoints(all.data(), static_cast<int>(all.size()), name, layer);
}

int CTMProjectFile::NewSetFromCoordinates(const double* x, const double* y, const double* z, int count, int layer)
{
    return NewSetFromCoordinates(x, y, z, count, nullptr, layer);
}

// Makes a SET of two vertices from the segment and writes its record number into info.
int CTMProjectFile::AddSegment(TMRecordInfo* info, const TMSegment* segment)
{
    Guard guard(*this);
    if (!info || !segment)
        return -1;
    const double x[2] = {segment->x1, segment->x2};
    const double y[2] = {segment->y1, segment->y2};
    const double z[2] = {segment->z1, segment->z2};
    const int set = NewSet(x, y, z, 2, info->name, info->layer, info->colour);
    if (set == -1)
        return -1;
    m_status = TM_SetRecInfo(set, 1, info->colour);
    info->record = set;
    TMPointInfo p{};
    // The radius belongs to the vertex where the arc starts, so only the first one gets it, along
    // with both attr values.
    if (GetSetPoint(set, &p, 1)) {
        p.kp = segment->kp1;
        p.radius1 = segment->radius;
        p.attr1 = segment->attr1;
        p.attr2 = segment->attr2;
        PutSetPoint(set, &p, 1);
    }
    if (GetSetPoint(set, &p, 2)) {
        p.kp = segment->kp2;
        PutSetPoint(set, &p, 2);
    }
    // Must follow the radius, because the fit measures the arc and not the chord. It computes both
    // kilometre points again and stores the scale factor.
    FitKp(set, segment->kp1, segment->kp2, -1, -1, 0);
    return m_status == 0 ? set : -1;
}

int CTMProjectFile::AppendPointToSet(int set, const TMRecordInfo* info, TMSegment* segment)
{
    Guard guard(*this);
    if (!info || !segment)
        return -1;
    TMRecordInfo setInfo{};
    // n is the position the new point would take. At 2 or less the SET was unreadable or had fewer
    // than two entries, and 0 is returned with nothing made.
    const int n = GetRecordInfo(set, &setInfo) ? setInfo.count + 1 : 0;
    if (n <= 2)
        return 0;
    segment->index = n;
    TMRecordInfo pointInfo{};
    pointInfo.layer = info->layer;
    pointInfo.colour = info->colour;
    TMPointInfo point{};
    point.kp = segment->kp2;
    point.setrec = set;
    const int record = NewPoint(&pointInfo, &point);
    if (record == -1)
        return -1;
    int number = 0;
    // SETs refer to points by number, not by record, so the new record is translated before it is
    // added.
    m_status = TM_PtRec2PtNum(record, &number);
    if (m_status == 0)
        m_status = TM_SetAddPt(0, set, n, number);
    return m_status == 0 ? set : -1;
}

BOOL CTMProjectFile::NewText(double x, double y, double z, const char* text, int layer)
{
    Guard guard(*this);
    // Null and empty text are refused before the length is taken.
    if (!HasName(text))
        return FALSE;
    m_status = TM_NewTextRec(x, y, z, 3.0, 0.0, 1.0, 0.0, 2, LayerOrCurrent(layer), 15, m_view, 0, 0, 2, 0,
                             static_cast<int>(std::strlen(text)), text);
    return m_status == 0;
}

BOOL CTMProjectFile::NewImage(const char* file, double a, double b, double c, double d)
{
    Guard guard(*this);
    char name[256] = {};
    // At most 255 characters are copied into a zeroed buffer, so a long path is cut but still ends
    // in a zero. A null file gives an empty name.
    if (file)
        std::strncpy(name, file, sizeof name - 1);
    int index = 0;
    // The engine takes the four values in the order a, c, d, b.
    m_status = TM_NewImage(a, c, d, b, 1, m_view, name, &index);
    return m_status == 0;
}

// Names are added to whatever the array already holds. The result is the number of images the
// engine reports.
int CTMProjectFile::GetImages(CStringArray& names)
{
    Guard guard(*this);
    int count = 0;
    m_status = TM_NumImages(&count);
    // Images are counted from 0, unlike the entries of a SET, which start at 1.
    for (int i = 0; i < count; ++i) {
        double d[4] = {};
        int v[2] = {};
        char name[256] = {};
        m_status = TM_GetImageInfo(i, d, v, name);
        // Ends the name even if the engine fills the whole buffer.
        name[255] = '\0';
        names.Add(name);
    }
    return count;
}
