// CComboBox: a combo box of the control model: a list of texts, each with an
// item data value, and at most one selected item. With the CBS_SORT style,
// AddString keeps the list in order ignoring case; InsertString puts the
// text where it is told in either case. Text comparisons ignore case as the
// platform's combo boxes do (cp1252 letters folded).
//
// Every member goes through the combo box messages (CB_...), so a filler
// that sends the messages itself and one that calls the members see the same
// box. Indexes count from 0; CB_ERR (-1) means "none" or failure.
#pragma once

#include "platform/mfc/String.h"
#include "platform/ui/Wnd.h"

#include <vector>

class CComboBox : public CWnd
{
  public:
    CComboBox();
    ~CComboBox() override;

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CreateEx(dwStyle, rect, pParentWnd, nID);
    }

    // Empties the list and the selection.
    void ResetContent();
    // The index of the new item; CB_ERR for a null text.
    int AddString(LPCSTR lpszString);
    // Before the item at nIndex, or at the end for -1; CB_ERR for a null
    // text or an index beyond the count.
    int InsertString(int nIndex, LPCSTR lpszString);
    // The count left; CB_ERR for an index out of range.
    int DeleteString(UINT nIndex);
    int GetCount() const;

    // CB_ERR for an index out of range.
    int SetItemData(int nIndex, DWORD_PTR dwItemData);
    // CB_ERR (as a value) for an index out of range.
    DWORD_PTR GetItemData(int nIndex) const;
    int SetItemDataPtr(int nIndex, void* pData);
    // (void*)-1 for an index out of range, as GetItemData gives CB_ERR.
    void* GetItemDataPtr(int nIndex) const;

    // -1 clears the selection. The index selected; CB_ERR when the index is
    // -1 or out of range, the selection then cleared.
    int SetCurSel(int nSelect);
    int GetCurSel() const;

    // An empty text for an index out of range.
    void GetLBText(int nIndex, CString& rString) const;
    // CB_ERR for an index out of range.
    int GetLBTextLen(int nIndex) const;

    // Searches begin after nStartAfter (-1: at the first item), wrap round
    // the end and ignore case. FindString matches the beginning of the item
    // text, FindStringExact the whole text. CB_ERR when none matches.
    int FindString(int nStartAfter, LPCSTR lpszString) const;
    int FindStringExact(int nIndexStart, LPCSTR lpszFind) const;
    // Selects the first item found as FindString finds it; CB_ERR, with the
    // selection unchanged, when none matches.
    int SelectString(int nStartAfter, LPCSTR lpszString);

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    struct Item {
        CString text;
        DWORD_PTR data = 0;
    };

    bool ValidIndex(WPARAM index) const;
    int Insert(int index, LPCSTR text);
    int Delete(WPARAM index);
    int Select(WPARAM index);
    int Find(WPARAM startAfter, LPCSTR text, bool exact) const;
    int SortedPosition(const CString& text) const;

    std::vector<Item> m_items;
    int m_curSel = CB_ERR;
};
