// Layers: names, descriptions, visibility and isolation, deletion, lists.
#include "dtm/TMProjectFile.h"

#include "platform/mfc/MessageBox.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/Messages.h"

#include <algorithm>
#include <cstring>

namespace
{

// Keeps 16 characters, which with the closing zero fill the 17-byte name buffers used here; null
// gives an empty name. Two long names that share their first 16 characters therefore become the
// same layer name.
CString CutLayerName(const char* name)
{
    CString s(name ? name : "");
    return s.GetLength() > 16 ? s.Left(16) : s;
}

// Taking the array by reference with its size makes the compiler refuse any buffer that is not 17
// bytes. The copy stops at 16, so the closing zero lands inside the array at the latest in its
// last byte.
void CopyLayerName(char (&to)[17], const CString& name)
{
    const size_t n = std::min<size_t>(static_cast<size_t>(name.GetLength()), 16);
    std::memcpy(to, name.GetString(), n);
    to[n] = '\0';
}

// Engine layer values v3 .. v11 by their position among TM_GetLayerInfo's outputs.
constexpr int PosColour1 = 3, PosColour2 = 4, PosLink = 6, PosVisible = 7, PosLocked = 8, PosMark = 10;
// Turns an engine position of 3 to 11 into an index of 0 to 8 for the nine-value arrays:
// PosVisible, 7, is found in v[4].
constexpr int At(int position)
{
    return position - 3;
}

} // namespace

// Zero stands for a failed call as well as for no layers; m_status tells them apart. Loops over
// layers run from 0 to this count less one.
int CTMProjectFile::GetLayerCount()
{
    Guard guard(*this);
    int n = 0;
    m_status = TM_NumLayers(&n);
    return m_status == 0 ? n : 0;
}

// Any negative index means the current layer, so a -1 from FindLayer must be caught before it gets
// here or it names the wrong layer. The call overwrites m_status, which matters to callers that
// still need an earlier status.
CString CTMProjectFile::GetLayerName(int index)
{
    Guard guard(*this);
    if (index < 0)
        index = m_currentLayer;
    char name[17] = {};
    m_status = TM_GetLayerName(index, name);
    return m_status == 0 ? CString(name) : CString();
}

// Compares without regard to case and returns the first match, or -1 for null or no match. Stored
// names are read through a 17-byte buffer, so a name longer than 16 characters has to be cut
// before the search.
int CTMProjectFile::FindLayer(const char* name)
{
    Guard guard(*this);
    if (!name)
        return -1;
    const int n = GetLayerCount();
    for (int i = 0; i < n; ++i)
        if (GetLayerName(i).CompareNoCase(name) == 0)
            return i;
    return -1;
}

// Returns the layer of that name if there is one and creates it otherwise, making it
// m_currentLayer either way. The name is cut before the search: a 20-character name would never
// match its stored 16 characters, and each call would ask for another layer. The engine's own
// current layer is not set here; MakeLayerCurrent does that.
int CTMProjectFile::NewLayer(const char* name)
{
    Guard guard(*this);
    const CString cut = CutLayerName(name);
    m_currentLayer = FindLayer(cut);
    if (m_currentLayer == -1)
        m_status = TM_NewLayer(m_newLayerColour1, m_newLayerColour2, 0, 1, 0, 1, 0, cut, &m_currentLayer);
    return m_currentLayer;
}

void CTMProjectFile::CreateSurveyLinesLayer()
{
    Guard guard(*this);
    NewLayer("SURVEYLINES");
    // NewLayer changes only the member, so the engine is told separately and the index is then
    // read back from it, which keeps the two in step.
    m_status = TM_SetCurrentLayer("SURVEYLINES");
    if (m_status == 0)
        m_status = TM_GetLayerIndex("SURVEYLINES", &m_currentLayer);
}

// The index is looked up only after the engine has accepted the name. Returns -1 on failure.
int CTMProjectFile::MakeLayerCurrent(const char* name)
{
    Guard guard(*this);
    m_status = TM_SetCurrentLayer(name);
    if (m_status == 0)
        m_status = TM_GetLayerIndex(name, &m_currentLayer);
    return m_status == 0 ? m_currentLayer : -1;
}

// The upper limit is applied first and the lower one last, so that an empty project, where the
// count less one is -1, still gives 0. With five layers, 9 becomes 4 and -3 becomes 0.
int CTMProjectFile::ClampLayer(int index)
{
    return std::max(0, std::min(GetLayerCount() - 1, index));
}

BOOL CTMProjectFile::SetCurrentLayerIndex(int index)
{
    Guard guard(*this);
    // The engine takes its current layer by name, so the index is translated first; the status
    // GetLayerName leaves is replaced by that of this call.
    m_status = TM_SetCurrentLayer(GetLayerName(index));
    if (m_status != 0)
        return FALSE;
    m_currentLayer = ClampLayer(index);
    return TRUE;
}

// Moves only m_currentLayer and does not tell the engine, unlike SetCurrentLayerIndex. An index
// out of range is pulled in rather than refused, and the result is 0 in every case.
int CTMProjectFile::SelectLayerIndex(int index)
{
    Guard guard(*this);
    m_currentLayer = ClampLayer(index);
    return 0;
}

// Besides choosing the layer it empties both DTM layer maps, whose entries are keyed to layer
// numbers that may no longer hold.
void CTMProjectFile::ResetLayers(int index)
{
    Guard guard(*this);
    SelectLayerIndex(index);
    m_dtmLayers.clear();
    m_nonDtmLayers.clear();
}

BOOL CTMProjectFile::RenameLayer(int index, const char* name)
{
    Guard guard(*this);
    m_status = TM_SetLayerName(index, CutLayerName(name));
    return m_status == 0;
}

// Fills v in the engine's order, to be read through At(). The two doubles are dropped, which is
// why WriteLayerValues does its own reading: it has to hand them back unchanged.
BOOL CTMProjectFile::ReadLayerValues(int index, int v[9])
{
    double d1 = 0, d2 = 0;
    m_status = TM_GetLayerInfo(index, &d1, &d2, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
    return m_status == 0;
}

// Every write passes the values read for what it does not set, and clears the mark.
BOOL CTMProjectFile::WriteLayerValues(int index, const int* colour1, const int* colour2, const int* link,
                                      const int* visible, const int* locked)
{
    double d1 = 0, d2 = 0;
    int v[9] = {};
    m_status = TM_GetLayerInfo(index, &d1, &d2, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]);
    if (m_status != 0)
        return FALSE;
    // A null pointer keeps the value just read. Flags are brought to 0 or 1 because the readers
    // test for exactly 1: a visible of 5 stored as it came would read as hidden.
    if (colour1) v[At(PosColour1)] = *colour1;
    if (colour2) v[At(PosColour2)] = *colour2;
    if (link) v[At(PosLink)] = *link ? 1 : 0;
    if (visible) v[At(PosVisible)] = *visible ? 1 : 0;
    if (locked) v[At(PosLocked)] = *locked ? 1 : 0;
    // Even a plain change of colour thus makes IsLayerMarked return FALSE afterwards.
    v[At(PosMark)] = 0;
    m_status = TM_SetLayerInfo(index, d1, d2, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
    return m_status == 0;
}

// The caller sets info->index and the rest is filled in. It is more than a read of values:
// counting the objects runs a selection in the engine, so use ReadLayerValues where one flag is
// enough.
BOOL CTMProjectFile::GetLayerInfo(TMLayerInfo* info)
{
    Guard guard(*this);
    if (!info)
        return FALSE;
    int v[9] = {};
    if (!ReadLayerValues(info->index, v))
        return FALSE;
    info->colour1 = v[At(PosColour1)];
    info->colour2 = v[At(PosColour2)];
    info->visible = v[At(PosVisible)] == 1;
    info->locked = v[At(PosLocked)] == 1;
    int on = 0, layer = -1;
    info->isolated = TM_GetLayerIsolate(&on, &layer) == 0 && on == 1 && layer == info->index;
    info->current = m_currentLayer == info->index;
    int start = 0, handle = 0, triangles = 0, flag = 0;
    // The result is not checked; flag starts at 0, so a call that does not set it reads as no DTM.
    TM_CheckDtm(info->index, &start, &handle, &triangles, &flag);
    info->dtm = flag == 1;
    const CString name = GetLayerName(info->index);
    CopyLayerName(info->name, name);
    int count = 0;
    // The selection goes by name, not index, so the name has to be read before this point.
    TM_SelectByLayer(name, 1983, 0, 3, 0);
    TM_SelectFlagCount(0, 0, &count);
    info->objectCount = count;
    return TRUE;
}

// Spreads the structure's fields over separate outputs, any of which may be null. On FALSE none of
// them has been written.
BOOL CTMProjectFile::GetLayerInfo(int index, int* colour1, int* colour2, int* visible, int* locked, int* isolated,
                                  int* current, int* dtm)
{
    Guard guard(*this);
    TMLayerInfo info{};
    info.index = index;
    if (!GetLayerInfo(&info))
        return FALSE;
    if (colour1) *colour1 = info.colour1;
    if (colour2) *colour2 = info.colour2;
    if (visible) *visible = info.visible;
    if (locked) *locked = info.locked;
    if (isolated) *isolated = info.isolated;
    if (current) *current = info.current;
    if (dtm) *dtm = info.dtm;
    return TRUE;
}

// Writes a whole layer description back. The rename comes first, because making the layer current
// goes by the name read afterwards. Isolated and current only switch on: 0 in either leaves the
// engine's state as it is, and ClearLayerIsolation is the way to end isolation.
BOOL CTMProjectFile::SetCurrentLayer(const TMLayerInfo* info)
{
    Guard guard(*this);
    if (!info)
        return FALSE;
    m_status = TM_SetLayerName(info->index, CutLayerName(info->name));
    if (m_status != 0)
        return FALSE;
    WriteLayerValues(info->index, &info->colour1, &info->colour2, nullptr, &info->visible, &info->locked);
    if (info->isolated)
        m_status = TM_SetLayerIsolate(1, info->index);
    if (info->current) {
        const CString name = GetLayerName(info->index);
        m_status = TM_SetCurrentLayer(name);
        if (m_status == 0)
            m_status = TM_GetLayerIndex(name, &m_currentLayer);
    }
    return m_status == 0;
}

// Does the same as SetCurrentLayer without a rename; here too, 0 for isolate or makeCurrent
// changes nothing.
BOOL CTMProjectFile::SetLayerInfo(int index, int colour1, int colour2, int visible, int locked, int isolate,
                                  int makeCurrent)
{
    Guard guard(*this);
    WriteLayerValues(index, &colour1, &colour2, nullptr, &visible, &locked);
    if (isolate)
        m_status = TM_SetLayerIsolate(1, index);
    if (makeCurrent) {
        const CString name = GetLayerName(index);
        m_status = TM_SetCurrentLayer(name);
        if (m_status == 0)
            m_status = TM_GetLayerIndex(name, &m_currentLayer);
    }
    return m_status == 0;
}

int CTMProjectFile::GetLayerColour(int index)
{
    Guard guard(*this);
    // The zeroed structure is the fallback: if the layer can not be read, the result is colour 0.
    TMLayerInfo info{};
    info.index = index;
    GetLayerInfo(&info);
    return info.colour1;
}

void CTMProjectFile::SetLayerColours(int index, int colour1, int colour2)
{
    Guard guard(*this);
    TMLayerInfo info{};
    info.index = index;
    if (!GetLayerInfo(&info))
        return;
    info.colour1 = colour1;
    // A second colour of -1 means the same as the first: 7 and -1 set both to 7.
    info.colour2 = colour2 == -1 ? colour1 : colour2;
    SetCurrentLayer(&info);
}

// The layer's own flag is tested first, then isolation, which hides every other layer. With layer
// 2 isolated, a visible layer 5 gives FALSE; layer 2 itself gives TRUE only if its own flag is on.
BOOL CTMProjectFile::IsLayerVisible(int index)
{
    Guard guard(*this);
    int v[9] = {};
    if (!ReadLayerValues(index, v) || v[At(PosVisible)] != 1)
        return FALSE;
    int on = 0, layer = -1;
    if (TM_GetLayerIsolate(&on, &layer) == 0 && on == 1 && layer != -1)
        return layer == index;
    return TRUE;
}

// Changes one field by reading the full description and writing it all back. The member pointer
// picks the field, so visibility and locking share one path. SetCurrentLayer also rewrites the
// name and clears the mark as it does so.
void CTMProjectFile::ChangeLayerField(int index, int TMLayerInfo::*field, int value)
{
    Guard guard(*this);
    TMLayerInfo info{};
    info.index = index;
    if (!GetLayerInfo(&info))
        return;
    info.*field = value;
    SetCurrentLayer(&info);
}

void CTMProjectFile::SetLayerVisible(int index, int visible)
{
    ChangeLayerField(index, &TMLayerInfo::visible, visible);
}

BOOL CTMProjectFile::IsLayerLocked(int index)
{
    Guard guard(*this);
    int v[9] = {};
    return ReadLayerValues(index, v) && v[At(PosLocked)] == 1;
}

void CTMProjectFile::SetLayerLocked(int index, int locked)
{
    ChangeLayerField(index, &TMLayerInfo::locked, locked);
}

BOOL CTMProjectFile::IsLayerMarked(int index)
{
    Guard guard(*this);
    int v[9] = {};
    return ReadLayerValues(index, v) && v[At(PosMark)] == 1;
}

BOOL CTMProjectFile::IsLayerLinked(int index)
{
    Guard guard(*this);
    int v[9] = {};
    return ReadLayerValues(index, v) && v[At(PosLink)] == 1;
}

// Returns -1 both when no layer is isolated and when the engine call fails; m_status shows which.
int CTMProjectFile::GetIsolatedLayer()
{
    Guard guard(*this);
    int on = 0, layer = -1;
    m_status = TM_GetLayerIsolate(&on, &layer);
    return m_status == 0 && on == 1 ? layer : -1;
}

// Returns the engine's status, so 0 is success here, the reverse of the BOOL methods around it.
int CTMProjectFile::ClearLayerIsolation()
{
    Guard guard(*this);
    m_status = TM_SetLayerIsolate(0, m_currentLayer);
    return m_status;
}

// Takes effect on layers NewLayer creates from now on; existing ones keep their colours.
// NewProjectForDrawing sets both back to 14.
void CTMProjectFile::SetNewLayerColours(int colour1, int colour2)
{
    Guard guard(*this);
    m_newLayerColour1 = colour1;
    m_newLayerColour2 = colour2;
}

void CTMProjectFile::GetNewLayerColours(int* colour1, int* colour2) const
{
    Guard guard(*this);
    if (colour1) *colour1 = m_newLayerColour1;
    if (colour2) *colour2 = m_newLayerColour2;
}

// Empties the layer and then removes it; layer 0 is only emptied. Index -1 is refused at once,
// since GetLayerName would take it for the current layer. If the user cancels, the result is TRUE
// with nothing deleted, so TRUE alone does not prove a deletion.
BOOL CTMProjectFile::DeleteLayer(int index, int ask)
{
    Guard guard(*this);
    if (index == -1)
        return FALSE;
    if (ask) {
        if (index == 0)
            m_message = "All objects on Layer 0 will be deleted\n(The layer itself can not be deleted)";
        else
            m_message.Format("Layer %s will be deleted, inclusive all objects", GetLayerName(index).GetString());
        if (ShowMessage(MB_OKCANCEL | MB_ICONWARNING) == IDCANCEL)
            return TRUE;
    }
    for (int kind = 0; kind <= 4; ++kind)
        m_status = TM_DeleteObjectsOnLayer(kind, index);
    if (index > 0) {
        m_status = TM_DeleteLayer(index);
        // The later layers move down by one: the DTM maps name old numbers.
        if (m_status == 0) {
            m_dtmLayers.clear();
            m_nonDtmLayers.clear();
        }
    }
    if (ask && m_status != 0) {
        // GetLayerName sets m_status itself, so the status of the failed deletion is kept aside
        // and put back for the message box and the result.
        const int status = m_status;
        m_message.Format("Could not delete layer %s", GetLayerName(index).GetString());
        m_status = status;
        ShowMessage(MB_ICONWARNING);
    }
    return m_status == 0;
}

BOOL CTMProjectFile::DeleteLayer(const char* name, int ask)
{
    Guard guard(*this);
    // An unknown name arrives as -1, which the other overload refuses.
    return DeleteLayer(FindLayer(name), ask);
}

int CTMProjectFile::FillLayerComboBox(CComboBox* box, int skipLayer0)
{
    Guard guard(*this);
    if (!box)
        return 0;
    box->SendMessage(CB_RESETCONTENT);
    const int n = GetLayerCount();
    for (int i = skipLayer0 ? 1 : 0; i < n; ++i) {
        char name[17] = {};
        TM_GetLayerName(i, name);
        const LRESULT at = box->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        // The layer index travels as item data because a sorted box puts the text at another
        // position than i; the returned position has to be used for it.
        box->SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
    }
    return static_cast<int>(box->SendMessage(CB_GETCOUNT));
}

int CTMProjectFile::FillLayerListBox(CListBox* box, int skipLayer0)
{
    Guard guard(*this);
    if (!box)
        return 0;
    // Drawing is off while the list is rebuilt and has to be switched on again before the method
    // returns.
    box->SendMessage(WM_SETREDRAW, FALSE);
    box->SendMessage(LB_RESETCONTENT);
    const int n = GetLayerCount();
    for (int i = skipLayer0 ? 1 : 0; i < n; ++i) {
        char name[17] = {};
        TM_GetLayerName(i, name);
        CString text(name);
        int start = 0, handle = 0, triangles = 0, flag = 0;
        // The suffix becomes part of the item's text, so a caller should take the layer from the
        // item data and not look it up by this text.
        if (TM_CheckDtm(i, &start, &handle, &triangles, &flag) == 0 && flag == 1)
            text += " (linked)";
        const LRESULT at = box->SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.GetString()));
        box->SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(at), static_cast<LPARAM>(i));
    }
    box->SendMessage(WM_SETREDRAW, TRUE);
    return static_cast<int>(box->SendMessage(LB_GETCOUNT));
}

// Fills two parallel arrays: names[k] belongs to indices[k]. With layer 0 skipped, names[0] is
// layer 1, so a position in the list must not be used as a layer index.
int CTMProjectFile::GetLayerNames(CStringArray& names, CDWordArray& indices, int skipLayer0)
{
    Guard guard(*this);
    names.RemoveAll();
    indices.RemoveAll();
    const int n = GetLayerCount();
    for (int i = skipLayer0 ? 1 : 0; i < n; ++i) {
        char name[17] = {};
        TM_GetLayerName(i, name);
        names.Add(name);
        indices.Add(static_cast<DWORD>(i));
    }
    return static_cast<int>(names.GetSize());
}

// Switching the link on also sets one value of the engine's link settings; switching it off
// changes the layer alone and leaves those settings.
BOOL CTMProjectFile::SetLayerLinkSettings(int index, int link)
{
    Guard guard(*this);
    if (!WriteLayerValues(index, nullptr, nullptr, &link, nullptr, nullptr))
        return FALSE;
    if (link) {
        double d[3] = {};
        int i[10] = {};
        char s[4][256] = {};
        // The settings are read first so that all but i[3] go back unchanged; after a failed read
        // nothing is written, or the zeroed arrays would replace them.
        m_status = TM_GetLinkSettings(d, i, s);
        i[3] = 1;
        if (m_status == 0)
            m_status = TM_SetLinkSettings(d, i, s);
    }
    return m_status == 0;
}
