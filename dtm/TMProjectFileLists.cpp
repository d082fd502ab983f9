// The object lists of dialogs: combo boxes, list boxes and list controls
// filled with a project's records.
#include "dtm/TMProjectFile.h"

#include "platform/ui/ListCtrl.h"
#include "platform/ui/Messages.h"
#include "platform/ui/Wnd.h"

namespace
{

CString KindText(int kind)
{
    return CTMProjectFile::GetObjectKindText(kind == -1 ? 2 : kind);
}

CString Placeholder(int kind)
{
    return " No " + KindText(kind) + " found";
}

} // namespace

// Runs through the records from 1, filters them by kind and hands number and text to take. Kind 0
// takes free points, 1 SETs of one segment, 2 SETs of two or more; a kind without a case takes
// every record. For -1 and -3 the result also depends on walk.
void CTMProjectFile::WalkObjects(int kind, int includeUnnamed, Walk walk,
                                 const std::function<void(int record, const CString& text)>& take)
{
    Guard guard(*this);
    for (int record = 1; record <= GetObjectCount(); ++record) {
        TMRecordInfo info{};
        GetRecordInfo(record, &info);
        // GetRecordInfo reports through m_status; an unreadable record is passed over and the walk
        // goes on.
        if (m_status != 0)
            continue;
        int segments = 0;
        if (info.type == TM_SET && (kind == 1 || kind == 2 || kind == -3))
            GetSegmentCount(record, nullptr, &segments);
        bool taken = true;
        switch (kind) {
        case 0: {
            TMPointInfo point{};
            if (info.type == TM_POINT)
                GetPointXyz(record, &point);
            // A point with a setrec other than 0 is left out.
            taken = info.type == TM_POINT && point.setrec == 0;
            break;
        }
        case 1:
            taken = info.type == TM_SET && segments == 1;
            break;
        case 2:
            taken = info.type == TM_SET && segments >= 2;
            break;
        case -1:
            // A list control shows records of every type for this kind, the other walks only SETs.
            taken = walk == Walk::ListControl || info.type == TM_SET;
            break;
        case -3:
            // Only Collect narrows this kind to closed SETs; the other two walks take every
            // record. The closing test stands last, so it runs only for SETs with enough segments.
            taken = walk != Walk::Collect || (info.type == TM_SET && segments >= 2 && IsSetClosed(record, 0));
            break;
        default:
            break;
        }
        if (!taken)
            continue;
        CString text = info.name;
        if (text.IsEmpty()) {
            if (!includeUnnamed)
                continue;
            // The record number keeps unnamed entries apart: record 12 on layer ROAD reads "noname
            // (layer=ROAD) (rec=  12)".
            text.Format("noname (layer=%s) (rec=%4d)", GetLayerName(info.layer).GetString(), record);
        }
        take(record, text);
    }
}

// Fills parallel arrays, names[k] belonging to records[k], and returns their common length.
int CTMProjectFile::CollectObjects(CStringArray& names, CDWordArray& records, int kind, int includeUnnamed)
{
    names.RemoveAll();
    records.RemoveAll();
    WalkObjects(kind, includeUnnamed, Walk::Collect, [&](int record, const CString& text) {
        names.Add(text);
        records.Add(static_cast<DWORD>(record));
    });
    return static_cast<int>(names.GetSize());
}

int CTMProjectFile::FillComboBox(CWnd* box, int kind, int includeUnnamed)
{
    if (!box)
        return 0;
    box->SendMessage(CB_RESETCONTENT);
    CStringArray names;
    CDWordArray records;
    // Collect is the walk used here, so for kind -3 a combo box holds closed SETs while
    // FillListBox shows all records.
    CollectObjects(names, records, kind, includeUnnamed);
    for (INT_PTR k = 0; k < names.GetSize(); ++k) {
        const LRESULT index = box->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(names[k].GetString()));
        box->SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(records[k]));
    }
    const int n = static_cast<int>(box->SendMessage(CB_GETCOUNT));
    // n was counted before the placeholder is added, so a box showing only that text is disabled
    // and 0 is returned. The placeholder gets no record as item data.
    if (n == 0) {
        const CString text = Placeholder(kind);
        const LRESULT index = box->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.GetString()));
        box->SendMessage(CB_SETCURSEL, static_cast<WPARAM>(index));
    }
    box->EnableWindow(n >= 1);
    return n;
}

int CTMProjectFile::FillListBox(CWnd* box, int kind, int includeUnnamed)
{
    if (!box)
        return 0;
    // Drawing stays off until the placeholder and the enabled state are settled too, so the list
    // is repainted once at the end.
    box->SendMessage(WM_SETREDRAW, 0);
    box->SendMessage(LB_RESETCONTENT);
    WalkObjects(kind, includeUnnamed, Walk::ListBox, [&](int record, const CString& text) {
        const LRESULT index = box->SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.GetString()));
        box->SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(record));
    });
    const int n = static_cast<int>(box->SendMessage(LB_GETCOUNT));
    if (n == 0) {
        const CString text = Placeholder(kind);
        box->SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.GetString()));
    }
    box->EnableWindow(n >= 1);
    box->SendMessage(WM_SETREDRAW, 1);
    return n;
}

int CTMProjectFile::FillListCtrl(CListCtrl* list, int kind, int showLayer, int includeUnnamed)
{
    if (!list)
        return 0;
    RECT client{};
    list->GetClientRect(&client);
    const int w = static_cast<int>(client.right - client.left);
    list->SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(LVS_EX_FULLROWSELECT));
    // Column 1 goes first: deleting column 0 would move it to position 0, and the second call
    // would miss it.
    list->DeleteColumn(1);
    list->DeleteColumn(0);
    // For a client width of 400 the columns are 240 and 140 with the layer shown, and a single one
    // of 480 without.
    const int h = showLayer ? w / 2 : w;
    list->InsertColumn(0, KindText(kind), LVCFMT_LEFT, static_cast<int>(h * 1.2));
    if (showLayer)
        list->InsertColumn(1, "Layer", LVCFMT_LEFT, static_cast<int>(h * 0.7));
    list->SendMessage(LVM_DELETEALLITEMS);
    int index = 0;
    WalkObjects(kind, includeUnnamed, Walk::ListControl, [&](int record, const CString& text) {
        // The returned position is used from here on, since a sorting list may not insert at the
        // one asked for.
        const int item = list->InsertItem(index++, text);
        list->SetItemData(item, static_cast<DWORD_PTR>(record));
        if (showLayer) {
            // The walk passes on only number and text, so the record is read again for its layer.
            TMRecordInfo info{};
            GetRecordInfo(record, &info);
            list->SetItemText(item, 1, GetLayerName(info.layer));
        }
    });
    const int n = static_cast<int>(list->SendMessage(LVM_GETITEMCOUNT));
    // An empty list control gets no placeholder row; it is only disabled.
    list->EnableWindow(n >= 1);
    return n;
}
