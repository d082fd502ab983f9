#include "driver/controls/GridAccessible.h"

LONG CGridAccessible::GetChildCount() const
{
    return m_grid ? m_grid->GetRowCount() * m_grid->GetColumnCount() : 0;
}

LONG CGridAccessible::ChildIdOf(int row, int col) const
{
    return m_grid && m_grid->IsValid(row, col) ? row * m_grid->GetColumnCount() + col + 1 : 0;
}

bool CGridAccessible::Resolve(AccChildId child, int& row, int& col) const
{
    // A negative id would index before the first cell: it is not ours.
    if (!m_grid || !child.isInteger || child.value < 0 || child.value > GetChildCount())
        return false;
    if (child.value == 0) {
        row = col = -1;
        return true;
    }
    const int k = static_cast<int>(child.value) - 1;
    row = k / m_grid->GetColumnCount();
    col = k % m_grid->GetColumnCount();
    return true;
}

CGridAccessible::Answer<CString> CGridAccessible::GetName(AccChildId child) const
{
    int row, col;
    if (!Resolve(child, row, col))
        return {};
    if (row < 0)
        return {true, "MFCGridCtrl"};
    CString name;
    name.Format("Row%dCol%d", row, col);
    return {true, name};
}

CGridAccessible::Answer<CString> CGridAccessible::GetValue(AccChildId child) const
{
    int row, col;
    if (!Resolve(child, row, col))
        return {};
    return {true, row < 0 ? CString() : m_grid->GetItemText(row, col)};
}

CGridAccessible::Answer<CString> CGridAccessible::GetDescription(AccChildId child) const
{
    int row, col;
    if (!Resolve(child, row, col))
        return {};
    return {true, row < 0 ? "HVL Grid Control" : "Grid Control Cell"};
}

CGridAccessible::Answer<LONG> CGridAccessible::GetRole(AccChildId child) const
{
    int row, col;
    if (!Resolve(child, row, col))
        return {};
    return {true, row < 0 ? ROLE_SYSTEM_TABLE : ROLE_SYSTEM_CELL};
}

CGridAccessible::Answer<DWORD> CGridAccessible::GetState(AccChildId child) const
{
    int row, col;
    if (!Resolve(child, row, col) || row < 0)
        return {};
    DWORD state = STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_SELECTABLE;
    if (m_grid->GetFocusCell() == CCellID(row, col))
        state |= STATE_SYSTEM_FOCUSED;
    if (m_grid->IsCellSelected(row, col))
        state |= STATE_SYSTEM_SELECTED;
    // The grid reports a cell read-only when editing is off or the cell is.
    const CGridCell* cell = m_grid->GetCell(row, col);
    if (!m_grid->IsEditable() || (cell && cell->IsReadOnly()))
        state |= STATE_SYSTEM_READONLY;
    return {true, state};
}

LONG CGridAccessible::GetFocus() const
{
    if (!m_grid)
        return 0;
    const CCellID focus = m_grid->GetFocusCell();
    return ChildIdOf(focus.row, focus.col);
}

CGridAccessible::Answer<AccLocation> CGridAccessible::GetLocation(AccChildId child) const
{
    int row, col;
    if (!Resolve(child, row, col))
        return {};
    RECT r;
    if (row < 0)
        m_grid->GetClientRect(&r);
    else
        m_grid->GetCellRect(row, col, &r);
    m_grid->ClientToScreen(&r);
    return {true, AccLocation{r.left, r.top, r.right - r.left, r.bottom - r.top}};
}

CGridAccessible::Answer<LONG> CGridAccessible::HitTest(POINT screen) const
{
    if (!m_grid)
        return {};
    POINT p = screen;
    m_grid->ScreenToClient(&p);
    RECT client;
    m_grid->GetClientRect(&client);
    if (p.x < client.left || p.x >= client.right || p.y < client.top || p.y >= client.bottom)
        return {};
    const CCellID id = m_grid->GetCellFromPt(p);
    return {true, ChildIdOf(id.row, id.col)};
}
