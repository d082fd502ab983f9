#include "platform/ui/ListBox.h"

#include "platform/ui/Messages.h"

#include <cstring>

CListBox::CListBox() = default;

CListBox::~CListBox() = default;

void CListBox::ResetContent()
{
    SendMessage(LB_RESETCONTENT);
}

int CListBox::AddString(LPCSTR lpszString)
{
    return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszString)));
}

int CListBox::GetCount() const
{
    return static_cast<int>(const_cast<CListBox*>(this)->SendMessage(LB_GETCOUNT));
}

int CListBox::SetItemData(int nIndex, DWORD_PTR dwItemData)
{
    return static_cast<int>(
        SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(dwItemData)));
}

DWORD_PTR CListBox::GetItemData(int nIndex) const
{
    return static_cast<DWORD_PTR>(
        const_cast<CListBox*>(this)->SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(nIndex)));
}

void CListBox::GetText(int nIndex, CString& rString) const
{
    auto* self = const_cast<CListBox*>(this);
    const LRESULT n = self->SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(nIndex));
    if (n < 0) {
        rString.Empty();
        return;
    }
    std::vector<char> buffer(static_cast<size_t>(n) + 1, '\0');
    self->SendMessage(LB_GETTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(buffer.data()));
    rString = buffer.data();
}

bool CListBox::ValidIndex(WPARAM index) const
{
    const INT_PTR i = static_cast<INT_PTR>(index);
    return i >= 0 && i < static_cast<INT_PTR>(m_items.size());
}

LRESULT CListBox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const LPCSTR text = reinterpret_cast<LPCSTR>(lParam);
    switch (message) {
    case LB_RESETCONTENT:
        m_items.clear();
        return LB_OKAY;
    case LB_ADDSTRING: {
        if (!text)
            return LB_ERR;
        size_t at = m_items.size();
        if (GetStyle() & LBS_SORT) {
            const CString t(text);
            at = 0;
            while (at < m_items.size() && m_items[at].text.CompareNoCase(t) <= 0)
                ++at;
        }
        m_items.insert(m_items.begin() + static_cast<long>(at), Item{CString(text), 0});
        return static_cast<LRESULT>(at);
    }
    case LB_GETCOUNT:
        return static_cast<LRESULT>(m_items.size());
    case LB_SETITEMDATA:
        if (!ValidIndex(wParam))
            return LB_ERR;
        m_items[wParam].data = static_cast<DWORD_PTR>(lParam);
        return LB_OKAY;
    case LB_GETITEMDATA:
        if (!ValidIndex(wParam))
            return LB_ERR;
        return static_cast<LRESULT>(m_items[wParam].data);
    case LB_GETTEXTLEN:
        if (!ValidIndex(wParam))
            return LB_ERR;
        return m_items[wParam].text.GetLength();
    case LB_GETTEXT: {
        // The caller's buffer holds at least LB_GETTEXTLEN + 1 characters.
        char* buffer = reinterpret_cast<char*>(lParam);
        if (!ValidIndex(wParam) || !buffer)
            return LB_ERR;
        const CString& s = m_items[wParam].text;
        std::memcpy(buffer, s.GetString(), static_cast<size_t>(s.GetLength()) + 1);
        return s.GetLength();
    }
    default:
        return DefWindowProc(message, wParam, lParam);
    }
}
