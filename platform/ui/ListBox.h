// CListBox: a list box of the control model: texts, each with an item data
// value, in the order they were added (or sorted with LBS_SORT). Every member
// goes through the list box messages (LB_...), so a filler that sends the
// messages itself and one that calls the members see the same box. Indexes
// count from 0; LB_ERR (-1) means "none" or failure.
#pragma once

#include "platform/mfc/String.h"
#include "platform/ui/Wnd.h"

#include <vector>

class CListBox : public CWnd
{
  public:
    CListBox();
    ~CListBox() override;

    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
    {
        return CreateEx(dwStyle, rect, pParentWnd, nID);
    }

    void ResetContent();
    // The index of the new item; LB_ERR for a null text.
    int AddString(LPCSTR lpszString);
    int GetCount() const;
    int SetItemData(int nIndex, DWORD_PTR dwItemData);
    // LB_ERR (as a value) for an index out of range.
    DWORD_PTR GetItemData(int nIndex) const;
    // An empty text for an index out of range.
    void GetText(int nIndex, CString& rString) const;

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  private:
    struct Item {
        CString text;
        DWORD_PTR data = 0;
    };
    bool ValidIndex(WPARAM index) const;

    std::vector<Item> m_items;
};
