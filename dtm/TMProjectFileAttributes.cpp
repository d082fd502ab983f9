// Typed attributes of records: point and line values, hyperlink and comment.
#include "dtm/TMProjectFile.h"

#include "infrastructure/Environment.h"
#include "platform/mfc/MessageBox.h"
#include "platform/win32/FileSystem.h"

#include <cmath>
#include <cstring>

namespace
{

// Finds the attribute definitions by name and moves values between engine records and the
// program's structures. Loading comes first: it fills m_definitions, indexed in the same order as
// this table, and sets m_attributesAvailable, without which the typed reads and writes return
// FALSE. Point and line values exist in two forms; reads prefer the named "TML" fields and fall
// back to the raw buffer, while writes use the named fields only. Status codes are summed over a
// group of calls and tested once at the end.
constexpr const char* DefinitionNames[] = {"Point", "Line", "PointTML", "LineTML", "Comments", "HyperLink"};

} // namespace

int CTMProjectFile::LoadAttributeDefinitions(int load)
{
    Guard guard(*this);
    // Load 0 only switches the attributes off; the definition numbers found earlier stay in place.
    if (!load) {
        m_attributesAvailable = 0;
        return 0;
    }
    const CString path = GetModulePath(true) + AttributeFileName;
    return LoadAttributeDefinitionsFrom(path);
}

int CTMProjectFile::LoadAttributeDefinitionsFrom(const char* path)
{
    Guard guard(*this);
    // The flag stays off until a usable pair of definitions has been found, so each early return
    // leaves the attributes unavailable.
    m_attributesAvailable = 0;
    if (!path || GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES) {
        m_message.Format("Could not find attribute definition file %s\nThis file should be located in the Marvo "
                         "program folder",
                         path ? path : "");
        ShowMessage(MB_OK);
        return 0;
    }
    // -1 marks a definition that the loaded file does not have, and the writers test for it.
    for (int& d : m_definitions)
        d = -1;
    m_status = TM_LoadAttribDefFile(path);
    int count = 0;
    // After a failed load count stays 0, so the loop finds nothing and the result is 0.
    if (m_status == 0)
        TM_GetNumAttribDefs(&count);
    for (int index = 0; index < count; ++index) {
        char name[16] = {};
        if (TM_AttribIndexName(index, name) != 0)
            continue;
        for (int d = 0; d < DefCount; ++d)
            if (std::strncmp(name, DefinitionNames[d], sizeof name) == 0)
                m_definitions[d] = index;
    }
    // One half of a pair is not enough, but any one complete pair is. A file with only Comments
    // and HyperLink therefore makes attributes available although the point and line definitions
    // are -1.
    auto pair = [this](Definition a, Definition b) { return m_definitions[a] != -1 && m_definitions[b] != -1; };
    m_attributesAvailable =
        pair(DefPoint, DefLine) || pair(DefPointTml, DefLineTml) || pair(DefComments, DefHyperlink) ? 1 : 0;
    return m_attributesAvailable;
}

BOOL CTMProjectFile::RecordHasAttribute(int definition, int record)
{
    Guard guard(*this);
    int flag = 0;
    // The engine's result is not kept in m_status, so asking does not disturb the caller's status.
    // If the flag is not set, the answer is no.
    TM_RecHasAttribute(definition, record, &flag);
    return flag == 1;
}

BOOL CTMProjectFile::GetPointAttributes(int record, TMPointInfo* point)
{
    Guard guard(*this);
    if (!m_attributesAvailable || !point)
        return FALSE;
    // Clears the block that starts at kp, the same block the raw read below fills. The members
    // from kp on must therefore keep the layout of TM_PointBuffer. A record with neither form
    // keeps these zeros.
    std::memset(&point->kp, 0, sizeof(TM_PointBuffer));
    const int tml = m_definitions[DefPointTml];
    if (RecordHasAttribute(tml, record)) {
        m_status = TM_GetDblAttrib(tml, "kp", record, 1, &point->kp);
        m_status += TM_GetDblAttrib(tml, "radius1", record, 1, &point->radius1);
        m_status += TM_GetDblAttrib(tml, "radius2", record, 1, &point->radius2);
        m_status += TM_GetIntAttrib(tml, "setrec", record, 1, &point->setrec);
        m_status += TM_GetDblAttrib(tml, "attr1", record, 1, &point->attr1);
        m_status += TM_GetDblAttrib(tml, "attr2", record, 1, &point->attr2);
    } else if (RecordHasAttribute(m_definitions[DefPoint], record)) {
        m_status = TM_GetAttribBuffer(m_definitions[DefPoint], record, 1, sizeof(TM_PointBuffer), &point->kp);
        point->reserved = 0;
    }
    return m_status == 0;
}

// Passes back only the values whose pointers are given. They are written even when the read fails,
// and are all zero if the attributes are not loaded.
BOOL CTMProjectFile::GetPointAttributes(int record, double* kp, double* radius1, double* radius2, int* setrec,
                                        double* attr1, double* attr2)
{
    TMPointInfo p{};
    const BOOL ok = GetPointAttributes(record, &p);
    if (kp) *kp = p.kp;
    if (radius1) *radius1 = p.radius1;
    if (radius2) *radius2 = p.radius2;
    if (setrec) *setrec = p.setrec;
    if (attr1) *attr1 = p.attr1;
    if (attr2) *attr2 = p.attr2;
    return ok;
}

BOOL CTMProjectFile::PutPointAttributes(int record, const TMPointInfo* point)
{
    if (!point)
        return FALSE;
    return PutPointAttributes(record, point->kp, point->radius1, point->radius2, point->setrec, point->attr1,
                              point->attr2);
}

// Writes all six values together. To change one, read the point's attributes first, as the others
// would otherwise be overwritten.
BOOL CTMProjectFile::PutPointAttributes(int record, double kp, double radius1, double radius2, int setrec,
                                        double attr1, double attr2)
{
    Guard guard(*this);
    const int tml = m_definitions[DefPointTml];
    // The flag alone is not enough, since another pair of definitions may have set it.
    if (!m_attributesAvailable || tml == -1)
        return FALSE;
    // The older "Point" buffer is only ever read: writes go to the named form.
    m_status = TM_PutDblAttrib(tml, "kp", record, 1, kp);
    m_status += TM_PutDblAttrib(tml, "radius1", record, 1, radius1);
    m_status += TM_PutDblAttrib(tml, "radius2", record, 1, radius2);
    m_status += TM_PutIntAttrib(tml, "setrec", record, 1, setrec);
    m_status += TM_PutDblAttrib(tml, "attr1", record, 1, attr1);
    m_status += TM_PutDblAttrib(tml, "attr2", record, 1, attr2);
    return m_status == 0;
}

int CTMProjectFile::KpScaled(double kpscalefactor)
{
    if (kpscalefactor == 0.0)
        return 0;
    // The same rule as IsKpScaled: 1.0000005 and -1 give 0, while 1.05 gives 1.
    return std::fabs(std::fabs(kpscalefactor) - 1.0) > 1e-6 ? 1 : 0;
}

BOOL CTMProjectFile::GetLineAttributes(int record, TMLineAttr* line)
{
    Guard guard(*this);
    if (!m_attributesAvailable || !line)
        return FALSE;
    *line = TMLineAttr{};
    const int tml = m_definitions[DefLineTml];
    if (RecordHasAttribute(tml, record)) {
        m_status = TM_GetDblAttrib(tml, "kpscalefactor", record, 1, &line->kpscalefactor);
        m_status += TM_GetIntAttrib(tml, "radiuspoints", record, 1, &line->radiuspoints);
    } else if (RecordHasAttribute(m_definitions[DefLine], record)) {
        // The raw buffer is copied over the start of the structure, so TMLineAttr must begin with
        // the layout of TM_LineBuffer.
        m_status = TM_GetAttribBuffer(m_definitions[DefLine], record, 1, sizeof(TM_LineBuffer), line);
        line->reserved1 = line->reserved2 = 0;
    }
    // kpScaled is worked out from the factor on each read and is not written by PutLineAttributes,
    // so setting it by hand does not last.
    line->kpScaled = KpScaled(line->kpscalefactor);
    return m_status == 0;
}

BOOL CTMProjectFile::PutLineAttributes(int record, const TMLineAttr* line)
{
    Guard guard(*this);
    const int tml = m_definitions[DefLineTml];
    if (!m_attributesAvailable || tml == -1 || !line)
        return FALSE;
    m_status = TM_PutDblAttrib(tml, "kpscalefactor", record, 1, line->kpscalefactor);
    m_status += TM_PutIntAttrib(tml, "radiuspoints", record, 1, line->radiuspoints);
    return m_status == 0;
}

// The caller's text must have room for 512 characters: the hyperlink fills the first 256 and the
// comment starts at offset 256.
BOOL CTMProjectFile::GetHyperlinkAndComment(int record, char* text)
{
    Guard guard(*this);
    if (!m_attributesAvailable || !text)
        return FALSE;
    // Clearing both halves first makes a missing attribute read as an empty string.
    std::memset(text, 0, 512);
    if (RecordHasAttribute(m_definitions[DefHyperlink], record))
        m_status = TM_GetStringAttrib(m_definitions[DefHyperlink], "hyperlink", record, 1, 256, text);
    if (RecordHasAttribute(m_definitions[DefComments], record))
        m_status += TM_GetStringAttrib(m_definitions[DefComments], "comment1", record, 1, 256, text + 256);
    return m_status == 0;
}

// Takes the same two halves that GetHyperlinkAndComment fills, so text must reach past offset 256
// even when there is no comment.
BOOL CTMProjectFile::PutHyperlinkAndComment(int record, const char* text)
{
    Guard guard(*this);
    const int link = m_definitions[DefHyperlink];
    const int comments = m_definitions[DefComments];
    if (!m_attributesAvailable || !text || (link == -1 && comments == -1))
        return FALSE;
    // An empty link is written only over an existing one, to clear it; a record without a link
    // gets no empty attribute.
    if (link != -1 && (text[0] != '\0' || RecordHasAttribute(link, record)))
        m_status = TM_PutStringAttrib(link, "hyperlink", record, 1, 256, text);
    if (comments != -1) {
        const char* comment = text + 256;
        // The same rule for the comment. The early return still reports how the hyperlink write
        // went.
        if (comment[0] == '\0' && !RecordHasAttribute(comments, record))
            return m_status == 0;
        m_status += TM_PutStringAttrib(comments, "comment1", record, 1, 256, comment);
    }
    return m_status == 0;
}
