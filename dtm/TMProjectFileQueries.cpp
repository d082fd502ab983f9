// Counting, selecting and finding records, their type texts and names, block
// inserts and text positions, and copying, reversing and deleting records.
#include "dtm/TMProjectFile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Turns an object kind into a type mask in which type t has the bit 1 << t. Kind 0 gives 2, which
// is 1 << 1 (POINT); kind 3 gives 32, which is 1 << 5 (SET). The default 1983 has bits 0 to 10 set
// except bit 6, since 2047 - 64 = 1983.
int KindMask(int kind)
{
    switch (kind) {
    case 0:
        return 2;
    case 1:
    case 2:
        return 8;
    case 3:
        return 32;
    case 4:
        return 16;
    case 5:
        return 256;
    default:
        return 1983;
    }
}

// Layer names reach the engine through a 17-byte buffer.
std::string LayerName(const char* layer)
{
    // strnlen stops at 16, so a longer name is cut and no byte past the sixteenth is read: a
    // 20-character name keeps its first 16. Null becomes an empty string.
    return layer ? std::string(layer, strnlen(layer, 16)) : std::string();
}

} // namespace

// Counts by selecting and then asking for the number of selected records. The selection is left in
// place afterwards, so a caller walking a selection of its own must not call this in between.
int CTMProjectFile::CountObjectsOnLayer(const char* layer, int kind)
{
    Guard guard(*this);
    m_status = TM_SelectByLayer(LayerName(layer).c_str(), KindMask(kind), 0, 3, 0);
    int count = 0;
    m_status = TM_SelectFlagCount(0, 0, &count);
    return count;
}

// Returns the number of selected records and, if records is given, their numbers in an array made
// with new[] that the caller must delete[]. With a null records it just selects and counts.
int CTMProjectFile::SelectObjectsInView(const char* layer, int kind, int** records)
{
    Guard guard(*this);
    if (records)
        *records = nullptr;
    // Kinds 4 and 5 have a mask of their own in KindMask, but here they fall back to 1983 like any
    // other kind outside 0 to 3.
    const int mask = kind >= 0 && kind <= 3 ? KindMask(kind) : 1983;
    m_status = TM_SelectByLayer(LayerName(layer).c_str(), mask, 0, 3, 0);
    m_status = TM_SelectByView(m_view, mask, 0, 0, 0);
    int count = 0;
    m_status = TM_SelectFlagCount(0, 0, &count);
    if (count <= 0 || !records)
        return count;
    int* array = new int[static_cast<size_t>(count)]();
    int filled = 0;
    // Both limits matter: filled < count keeps the writes inside the array, and a walk that ends
    // early leaves zeros in the rest.
    for (int record = NextSelected(1); record != 0 && filled < count; record = NextSelected(record + 1))
        array[filled++] = record;
    *records = array;
    return count;
}

// Points that belong to a SET carry its record in setrec. They are counted if includeSetPoints is
// nonzero; points with setrec 0 are counted either way.
int CTMProjectFile::CountPoints(const char* layer, int includeSetPoints, int onlyVisible)
{
    Guard guard(*this);
    if (!SelectOfType(layer, TM_POINT, onlyVisible))
        return 0;
    int count = 0;
    for (int record = NextSelected(1); record != 0; record = NextSelected(record + 1)) {
        TMPointInfo point{};
        if (GetPointAttributes(record, &point) && (point.setrec == 0 || includeSetPoints))
            ++count;
    }
    return count;
}

// The engine's layer selection takes a type as its bit in the mask.
BOOL CTMProjectFile::SelectOfType(const char* layer, int type, int onlyVisible)
{
    // A null layer selects the type on all layers, and onlyVisible then has no effect. FALSE means
    // that the named layer is hidden, so callers report 0 without walking an older selection.
    if (layer) {
        const std::string name = LayerName(layer);
        if (onlyVisible && !IsLayerVisible(FindLayer(name.c_str())))
            return FALSE;
        // For type 3 the mask is 1 << 3 = 8, the same value that KindMask gives for kinds 1 and 2.
        m_status = TM_SelectByLayer(name.c_str(), 1 << type, 0, 3, 0);
    } else {
        m_status = TM_SelectByType(type, 0, 3, 0);
    }
    return TRUE;
}

// Walks the current selection, so the caller must select first. The test is a plain function
// pointer, which means a lambda passed here cannot capture anything.
int CTMProjectFile::CountSelectedLines(bool (*test)(int segments))
{
    int count = 0;
    for (int record = NextSelected(1); record != 0; record = NextSelected(record + 1)) {
        int segments = 0;
        TMRecordInfo info{};
        // A failed read needs no check of its own: segments is then 0, and both tests in use
        // reject 0.
        GetSegmentCount(record, &info, &segments);
        if (test(segments))
            ++count;
    }
    return count;
}

int CTMProjectFile::CountSingleSegmentLines(const char* layer, int onlyVisible)
{
    Guard guard(*this);
    if (!SelectSets(layer, onlyVisible))
        return 0;
    return CountSelectedLines([](int segments) { return segments == 1; });
}

int CTMProjectFile::CountPolylines(const char* layer, int onlyVisible)
{
    Guard guard(*this);
    if (!SelectSets(layer, onlyVisible))
        return 0;
    // Together with CountSingleSegmentLines this covers each line with at least one segment
    // exactly once.
    return CountSelectedLines([](int segments) { return segments >= 2; });
}

// Returns the first matching record in record order, or -1 for no match or a null name. The
// comparison is exact, including case.
int CTMProjectFile::FindSegmentByName(const char* name, const char* layer)
{
    Guard guard(*this);
    if (!name)
        return -1;
    SelectSets(layer, 0);
    for (int record = NextSelected(1); record != 0; record = NextSelected(record + 1)) {
        int segments = 0;
        TMRecordInfo info{};
        // The cheap segment test comes before the name, so names are read just for lines with a
        // single segment.
        if (GetSegmentCount(record, &info, &segments) && segments == 1 &&
            std::strcmp(GetRecordName(record), name) == 0)
            return record;
    }
    return -1;
}

// Returns the raw entry count, so a SET's radius points are included. -1 means that the record
// could not be read, as opposed to an empty one.
int CTMProjectFile::GetPointCount(int record)
{
    Guard guard(*this);
    TMRecordInfo info{};
    return GetRecordInfo(record, &info) ? info.count : -1;
}

// The tolerance is 1 % of the view port; with the view port unset only the
// exact position finds a record.
int CTMProjectFile::SearchObject(double x, double y, int* found, int mode)
{
    Guard guard(*this);
    // A view port 200 wide gives a tolerance of 2; equal limits give 0.
    const double tolX = (m_viewPort.xmax - m_viewPort.xmin) * 0.01;
    const double tolY = (m_viewPort.ymax - m_viewPort.ymin) * 0.01;
    int o1 = 0, o2 = 0, o3 = 0, o4 = 0, o5 = 0, hit = 0;
    m_status = TM_SearchObject(x, y, 0.0, tolX, tolY, 0, 0, 0, m_view, 0, 0, 0, &o1, &o2, &o3, &hit, mode, &o4, &o5);
    if (found)
        *found = hit;
    // The engine can succeed without a hit, so both the status and a positive record number are
    // needed.
    return m_status == 0 && hit > 0 ? 1 : 0;
}

// These type numbers are also the bit positions of the selection masks, unlike the kinds in
// GetObjectKindText.
CString CTMProjectFile::GetRecordTypeText(int type)
{
    switch (type) {
    case 1:
        return "POINT";
    case 3:
        return "PLINE";
    case 4:
        return "TEXT";
    case 5:
        return "SET";
    case 7:
        return "TABLE";
    case 8:
        return "ATTRIBUTE";
    case 10:
        return "BLOCK";
    default: {
        CString s;
        s.Format("Undefined Type (%d)", type);
        return s;
    }
    }
}

// The kinds are those GetObjectInfo stores: 0 for a point, 1 for a SET with one segment, 2 for
// other SETs.
CString CTMProjectFile::GetObjectKindText(int kind)
{
    switch (kind) {
    case 0:
        return "Point";
    case 1:
        return "Line";
    case 2:
        return "Route";
    default: {
        CString s;
        s.Format("Undefined Type (%d)", kind);
        return s;
    }
    }
}

// An unnamed record and a failed read both give an empty string; m_status tells them apart.
CString CTMProjectFile::GetRecordName(int record)
{
    Guard guard(*this);
    char name[81] = {};
    m_status = TM_GetRecName(record, sizeof name, name);
    return m_status == 0 ? CString(name) : CString();
}

// The buffer is sized from the text's length, so a long text is read whole.
BOOL CTMProjectFile::GetTextPosition(int record, TMPointInfo* position)
{
    Guard guard(*this);
    TMRecordInfo info{};
    if (!position || !GetRecordInfo(record, &info) || info.type != TM_TEXT)
        return FALSE;
    // std::max keeps a negative count from turning into a huge size_t. A text of 120 characters
    // gets a buffer of 122.
    std::vector<char> text(static_cast<size_t>(std::max(info.count, 0)) + 2, '\0');
    int iv[4] = {};
    double x = 0, y = 0, z = 0, dv[4] = {};
    m_status = TM_GetTextRec(record, static_cast<int>(text.size()), text.data(), &iv[0], &iv[1], &iv[2], &iv[3], &x,
                             &y, &z, &dv[0], &dv[1], &dv[2], &dv[3]);
    if (m_status != 0)
        return FALSE;
    // Just these four fields are set; the rest of position keeps what the caller had in it.
    position->record = record;
    position->x = x;
    position->y = y;
    position->z = z;
    return TRUE;
}

CString CTMProjectFile::GetBlockName(const TMRecordInfo* info)
{
    Guard guard(*this);
    // Trusts the type and record already in info, so it must have been filled by an earlier read.
    if (!info || info->type != TM_BLOCK)
        return CString();
    char name[60] = {};
    int values[5] = {};
    double x = 0, y = 0, z = 0, d[6] = {};
    m_status = TM_GetBlockInsert(info->record, name, values, &x, &y, &z, d);
    // Ends the name within the buffer before it is read as a string, even if all 60 bytes were
    // filled.
    name[59] = '\0';
    return m_status == 0 ? CString(name) : CString();
}

BOOL CTMProjectFile::GetBlockInfo(int record, TMRecordInfo* info, TMPointInfo* position)
{
    Guard guard(*this);
    if (!info)
        return FALSE;
    // Reads straight into info, so its fields are overwritten even when the record turns out not
    // to be a BLOCK and the result is FALSE.
    m_status = TM_GetRecInfo(record, &info->type, &info->layer, &info->colour, &info->engineValue5, &info->linkRecord,
                             &info->engineValue7, &info->engineValue8, &info->status, &info->count);
    if (m_status != 0 || info->type != TM_BLOCK)
        return FALSE;
    char name[60] = {};
    int values[5] = {};
    double x = 0, y = 0, z = 0, d[6] = {};
    m_status = TM_GetBlockInsert(record, name, values, &x, &y, &z, d);
    if (m_status != 0)
        return FALSE;
    name[59] = '\0';
    info->record = record;
    std::memset(info->name, 0, sizeof info->name);
    std::strncpy(info->name, name, 80);
    if (position) {
        *position = TMPointInfo{};
        position->record = record;
        position->x = x;
        position->y = y;
        position->z = z;
    }
    return TRUE;
}

// Reads the insert behind info->record first, also when creating. That insert is the template for
// values and d, and for the position when none is passed; name, layer and colour come from info.
BOOL CTMProjectFile::PutBlockInsert(const TMRecordInfo* info, int create, const TMPointInfo* position)
{
    Guard guard(*this);
    if (!info || info->type != TM_BLOCK)
        return FALSE;
    char name[60] = {};
    int values[5] = {};
    double x = 0, y = 0, z = 0, d[6] = {};
    m_status = TM_GetBlockInsert(info->record, name, values, &x, &y, &z, d);
    if (m_status != 0)
        return FALSE;
    std::memset(name, 0, sizeof name);
    // At most 59 characters go into the cleared 60-byte buffer, so the last byte stays zero and
    // ends the name.
    std::memcpy(name, info->name, strnlen(info->name, 59));
    values[1] = 1;
    if (position) {
        x = position->x;
        y = position->y;
        z = position->z;
    }
    if (create) {
        int added = 0;
        m_status = TM_NewBlockInsert(info->engineValue8, name, info->layer, info->colour, values, x, y, z, d, &added);
    } else {
        m_status = TM_ModifyBlockInsert(info->record, name, values, x, y, z, d);
    }
    return m_status == 0;
}

BOOL CTMProjectFile::DeleteRecord(int record)
{
    Guard guard(*this);
    m_status = TM_DeleteRecs(record);
    return m_status == 0;
}

int CTMProjectFile::CopyRecord(int record)
{
    Guard guard(*this);
    int copy = -1;
    m_status = TM_CopyRec(record, &copy);
    return m_status == 0 ? copy : -1;
}

BOOL CTMProjectFile::ReverseLine(int record)
{
    Guard guard(*this);
    TMRecordInfo info{};
    // A record with fewer than two points has nothing to reverse: the status of the successful
    // read stands and the result is TRUE. A failed read returns FALSE through the same m_status.
    if (GetRecordInfo(record, &info) && info.count > 1)
        m_status = TM_PlineReverse(record, 1, info.count);
    return m_status == 0;
}

// Finds the temporary lines by walking all records from the highest number down, taking PLINEs
// with status bit 128 set. Deleting a record on the way cannot shift the lower numbers still to be
// visited. Several lines are joined in descending record order.
BOOL CTMProjectFile::QuickProfile(TMProfile* profile)
{
    Guard guard(*this);
    if (!profile)
        return FALSE;
    int lines = 0;
    if (!RunQuickProfile(profile->x1, profile->y1, profile->x2, profile->y2, &lines))
        return FALSE;
    int objects = 0;
    TM_GetObjectCount(&objects);
    int taken = 0;
    for (int record = objects; record >= 1 && taken < lines; --record) {
        TMRecordInfo info{};
        if (!GetRecordInfo(record, &info) || info.type != TM_PLINE || (info.status & 128) == 0)
            continue;
        FillProfile(record, profile, taken == 0);
        m_status = TM_DeleteRecs(record);
        ++taken;
    }
    return m_status == 0;
}
