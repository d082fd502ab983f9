// Records and single points: descriptions read and written, points created,
// records linked to lines.
#include "dtm/TMProjectFile.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// Copies at most capacity - 1 characters and always terminates, so capacity must be at least 1.
// With 81, a source of 100 characters is cut to 80.
void CopyName(char* to, const char* from, size_t capacity)
{
    const size_t n = strnlen(from, capacity - 1);
    std::memcpy(to, from, n);
    to[n] = '\0';
}

// Holds all that TM_GetTextRec returns, in its order, so that PutRecordInfo can hand the values
// back unchanged when just the text is edited. The first three doubles are x, y and z.
struct TextRecord {
    std::vector<char> text;
    int iv[4] = {};
    double dv[7] = {};
};

// The whole text and its position and style values.
int ReadTextRecord(int record, int length, TextRecord& t)
{
    // A negative length counts as 0, and two spare zero bytes are added: length 10 gives a buffer
    // of 12.
    t.text.assign(static_cast<size_t>(std::max(length, 0)) + 2, '\0');
    return TM_GetTextRec(record, static_cast<int>(t.text.size()), t.text.data(), &t.iv[0], &t.iv[1], &t.iv[2],
                         &t.iv[3], &t.dv[0], &t.dv[1], &t.dv[2], &t.dv[3], &t.dv[4], &t.dv[5], &t.dv[6]);
}

} // namespace

// Fills the description, taking the name from a place that depends on the type: the text itself
// for TEXT, the insert for BLOCK, the record name otherwise. FALSE can also mean that just the
// name or an attribute failed, with the basic fields already filled in.
BOOL CTMProjectFile::GetRecordInfo(int record, TMRecordInfo* info)
{
    Guard guard(*this);
    if (!info)
        return FALSE;
    m_status = TM_GetRecInfo(record, &info->type, &info->layer, &info->colour, &info->engineValue5,
                             &info->linkRecord, &info->engineValue7, &info->engineValue8, &info->status,
                             &info->count);
    if (m_status != 0)
        return FALSE;
    info->record = record;
    if (info->type == TM_TEXT) {
        TextRecord t;
        m_status = ReadTextRecord(record, info->count, t);
        // The name holds just the start of a long text, while count still gives the full length.
        // PutRecordInfo has to allow for that.
        CopyName(info->name, t.text.data(), sizeof info->name);
    } else if (info->type == TM_BLOCK) {
        m_status = TM_GetRecInfo(record, &info->type, &info->layer, &info->colour, &info->engineValue5,
                                 &info->linkRecord, &info->engineValue7, &info->engineValue8, &info->status,
                                 &info->count);
        if (info->type == TM_BLOCK) {
            char block[60] = {};
            int values[5] = {};
            double x = 0, y = 0, z = 0, d[6] = {};
            m_status = TM_GetBlockInsert(record, block, values, &x, &y, &z, d);
            CopyName(info->name, block, sizeof info->name);
        }
    } else {
        char name[81] = {};
        m_status = TM_GetRecName(record, sizeof name, name);
        // A failed read leaves an empty name rather than old contents, and m_status keeps the
        // error.
        CopyName(info->name, m_status == 0 ? name : "", sizeof info->name);
    }
    // Without attributes, hyperlink and comment1 are not touched, so callers should pass a zeroed
    // struct.
    if (m_attributesAvailable) {
        info->hyperlink[0] = '\0';
        info->comment1[0] = '\0';
        // The hyperlink read's status stands for the name read's.
        if (RecordHasAttribute(m_definitions[DefHyperlink], record))
            m_status = TM_GetStringAttrib(m_definitions[DefHyperlink], "hyperlink", record, 1, 256, info->hyperlink);
        if (RecordHasAttribute(m_definitions[DefComments], record))
            m_status += TM_GetStringAttrib(m_definitions[DefComments], "comment1", record, 1, 256, info->comment1);
    }
    return m_status == 0;
}

// A radius point takes up an entry in a SET without starting a segment, so segment counts subtract
// this number.
int CTMProjectFile::LineRadiusPoints(int record)
{
    // The radius points count only where the line attributes can be read;
    // the status of the record read stands.
    const int status = m_status;
    TMLineAttr line{};
    const BOOL ok = GetLineAttributes(record, &line);
    m_status = status;
    return ok ? line.radiuspoints : 0;
}

// A SET with 6 entries, one of them a radius point, has 6 - 1 - 1 = 4 segments; a PLINE with 6
// points has 5. Other types give 0. Both info and segments may be null.
BOOL CTMProjectFile::GetSegmentCount(int record, TMRecordInfo* info, int* segments)
{
    Guard guard(*this);
    TMRecordInfo local{};
    if (!info)
        info = &local;
    if (segments)
        *segments = 0;
    if (!GetRecordInfo(record, info))
        return FALSE;
    int n = 0;
    if (info->type == TM_SET)
        n = info->count - 1 - LineRadiusPoints(record);
    else if (info->type == TM_PLINE)
        n = info->count - 1;
    if (segments)
        *segments = n;
    return m_status == 0;
}

// Coordinates are kept by point number but attributes by record, hence the conversion first.
BOOL CTMProjectFile::GetPointXyz(int pointRecord, TMPointInfo* point)
{
    Guard guard(*this);
    if (!point)
        return FALSE;
    int number = 0;
    m_status = TM_PtRec2PtNum(pointRecord, &number);
    if (m_status != 0)
        return FALSE;
    point->record = pointRecord;
    m_status = TM_GetPtXyz(number, &point->x, &point->y, &point->z);
    if (m_status != 0)
        return FALSE;
    GetPointAttributes(pointRecord, point);
    return m_status == 0;
}

BOOL CTMProjectFile::GetPoint(int record, TMRecordInfo* info, TMPointInfo* point)
{
    Guard guard(*this);
    if (!GetRecordInfo(record, info))
        return FALSE;
    return GetPointXyz(record, point);
}

// Takes a point number, not a record. The result is the SET's record, or -1 when the point is
// unknown or belongs to none.
int CTMProjectFile::GetSetOfPoint(int pointNumber)
{
    Guard guard(*this);
    int record = 0;
    m_status = TM_PtNum2PtRec(pointNumber, &record);
    if (m_status != 0)
        return -1;
    // Zeroed, so that a read that stops early leaves setrec 0 and ends in -1.
    TMPointInfo point{};
    GetPointXyz(record, &point);
    return point.setrec < 1 ? -1 : point.setrec;
}

BOOL CTMProjectFile::PutRecordInfo(int record, const TMRecordInfo* info)
{
    Guard guard(*this);
    if (!info)
        return FALSE;
    if (info->type == TM_TEXT) {
        // The description holds only the text's first 80 characters: an
        // unchanged description keeps the whole stored text.
        int type = 0, layer = 0, colour = 0, v5 = 0, link = 0, v7 = 0, v8 = 0, status = 0, length = 0;
        // The stored length has to be read afresh, because the whole text is needed and the
        // caller's info may be out of date.
        m_status = TM_GetRecInfo(record, &type, &layer, &colour, &v5, &link, &v7, &v8, &status, &length);
        TextRecord t;
        if (m_status == 0)
            m_status = ReadTextRecord(record, length, t);
        if (m_status == 0) {
            const std::string stored(t.text.data());
            const std::string name(info->name, strnlen(info->name, sizeof info->name));
            // If 120 characters are stored and the name equals the first 80, all 120 are written
            // back. Any edit to the name replaces the whole text with it.
            const std::string& text = stored.substr(0, 80) == name ? stored : name;
            m_status = TM_ModifyTextRec(record, static_cast<int>(text.size()), text.c_str(), t.iv[0], t.iv[1],
                                        t.iv[2], t.iv[3], t.dv[0], t.dv[1], t.dv[2], t.dv[3], t.dv[4], t.dv[5],
                                        t.dv[6]);
        }
    } else {
        SetRecordName(record, info->name);
    }
    m_status = TM_SetRecInfo(record, 1, info->colour);
    m_status = TM_SetRecInfo(record, 1024, info->layer);
    // Bit 128 is the one status bit written back: a status of 131 is passed on as 128.
    m_status = TM_SetRecInfo(record, 128, info->status & 128);
    const int link = m_definitions[DefHyperlink];
    const int comments = m_definitions[DefComments];
    // -1 stands for an attribute definition that does not exist, so such an attribute is skipped.
    if (m_attributesAvailable && (link != -1 || comments != -1)) {
        // An empty hyperlink is written just where the record already has the attribute. This lets
        // a user clear a link without attaching empty attributes to records that never had one;
        // the comment below follows the same rule.
        if (link != -1 && (info->hyperlink[0] != '\0' || RecordHasAttribute(link, record)))
            m_status = TM_PutStringAttrib(link, "hyperlink", record, 1, 256, info->hyperlink);
        if (comments != -1 && (info->comment1[0] != '\0' || RecordHasAttribute(comments, record)))
            m_status += TM_PutStringAttrib(comments, "comment1", record, 1, 256, info->comment1);
    }
    return m_status == 0;
}

BOOL CTMProjectFile::SetRecordName(int record, const char* name)
{
    Guard guard(*this);
    CString text(name ? name : "");
    // Trimmed before the cut, so leading blanks do not use up the 80 characters. A null name is
    // stored as an empty one.
    text.Trim();
    if (text.GetLength() > 80)
        text = text.Left(80);
    m_status = TM_PutRecName(record, text.GetLength(), text);
    return m_status == 0;
}

// The counterpart of GetPointXyz: coordinates go by point number and attributes by record. The
// point must already exist.
BOOL CTMProjectFile::PutPointData(int pointRecord, const TMPointInfo* point)
{
    Guard guard(*this);
    if (!point)
        return FALSE;
    int number = 0;
    m_status = TM_PtRec2PtNum(pointRecord, &number);
    if (m_status != 0)
        return FALSE;
    m_status = TM_PutPtXyz(number, point->x, point->y, point->z);
    if (m_status != 0)
        return FALSE;
    char name[81] = {};
    m_status = TM_GetRecName(pointRecord, sizeof name, name);
    PutPointAttributes(pointRecord, point);
    return m_status == 0;
}

BOOL CTMProjectFile::PutPoint(int record, const TMRecordInfo* info, const TMPointInfo* point)
{
    Guard guard(*this);
    // If the description cannot be written, the coordinates and attributes stay as they were.
    if (!PutRecordInfo(record, info))
        return FALSE;
    return PutPointData(record, point);
}

// Returns the new point's record, or -1. The caller's info is changed as well: it receives the
// record number and, if its layer was negative, the current layer.
int CTMProjectFile::NewPoint(TMRecordInfo* info, TMPointInfo* point)
{
    Guard guard(*this);
    if (!info || !point)
        return -1;
    if (info->layer < 0)
        info->layer = m_currentLayer;
    int number = 0, record = 0;
    m_status = TM_NewPtRec(point->x, point->y, point->z, info->layer, m_view, 0, &number, &record);
    if (m_status == 0 && info->name[0] != '\0')
        SetRecordName(record, info->name);
    // Also catches a failed naming: the result is then -1 although the point record has been
    // created.
    if (m_status != 0)
        return -1;
    info->record = record;
    // The engine call above took just position and layer, so colour, status bit, hyperlink and
    // comment follow here, once the record exists.
    PutRecordInfo(record, info);
    PutPointAttributes(record, point);
    return record;
}

// Links every readable record on fromLayer to one line on lineLayer. A negative lineRecord takes
// the first PLINE or SET found there; otherwise that very record must be on the layer. TRUE means
// that the line was found, even if no record was there to link.
BOOL CTMProjectFile::LinkRecordsToLine(int fromLayer, int lineLayer, int lineRecord)
{
    Guard guard(*this);
    // The layers must differ, or the line would be among the records linked to it.
    if (fromLayer < 0 || lineLayer < 0 || fromLayer == lineLayer)
        return FALSE;
    int line = -1;
    for (int record = 1; record <= GetObjectCount() && line == -1; ++record) {
        TMRecordInfo info{};
        if (!GetRecordInfo(record, &info))
            continue;
        if ((info.type == TM_PLINE || info.type == TM_SET) && info.layer == lineLayer &&
            (lineRecord < 0 || record == lineRecord))
            line = record;
    }
    if (line == -1)
        return FALSE;
    for (int record = 1; record <= GetObjectCount(); ++record) {
        TMRecordInfo info{};
        if (GetRecordInfo(record, &info) && info.layer == fromLayer) {
            info.linkRecord = line;
            m_status = TM_SetRecInfo(record, 8, line);
        }
    }
    return TRUE;
}

// Needs an info that a read has filled, since info->record picks the record to change. It takes no
// Guard and reports the engine's answer without storing it in m_status.
BOOL CTMProjectFile::SetLinkedRecord(TMRecordInfo* info, int* link)
{
    if (!info || !link)
        return FALSE;
    info->linkRecord = *link;
    return TM_SetRecInfo(info->record, 8, *link) == 0;
}
