// The accessible object of a grid: what a screen reader learns of the grid
// and its cells, as model data (there is no accessibility service behind
// it). Child ids: 0 is the grid, k = row x columns + column + 1 a cell. An
// id is handled here when it is an integer from 0 to rows x columns; any
// other goes to the framework's default (the answer's handled is false).
#pragma once

#include "platform/ui/GridCtrl.h"

// Accessible roles and states (the values screen readers know).
inline constexpr LONG ROLE_SYSTEM_CELL = 0x1D;
inline constexpr LONG ROLE_SYSTEM_TABLE = 0x18;
inline constexpr DWORD STATE_SYSTEM_SELECTED = 0x00000002;
inline constexpr DWORD STATE_SYSTEM_FOCUSED = 0x00000004;
inline constexpr DWORD STATE_SYSTEM_READONLY = 0x00000040;
inline constexpr DWORD STATE_SYSTEM_FOCUSABLE = 0x00100000;
inline constexpr DWORD STATE_SYSTEM_SELECTABLE = 0x00200000;

// Where an element is on the screen.
struct AccLocation {
    LONG left;
    LONG top;
    LONG width;
    LONG height;
};

// A child id as a client passes it: an integer, or something else.
struct AccChildId {
    bool isInteger = true;
    long long value = 0;
};

class CGridAccessible
{
  public:
    template <class T>
    struct Answer {
        bool handled = false; // false: the framework's default answers
        T value{};
    };

    explicit CGridAccessible(const CGridCtrl& grid) : m_grid(&grid) {}

    LONG GetChildCount() const;
    // Cells are simple elements: never a child object.
    bool HasChildObject(AccChildId) const { return false; }
    Answer<CString> GetName(AccChildId child) const;
    // The cell's text; none (empty) for the grid.
    Answer<CString> GetValue(AccChildId child) const;
    Answer<CString> GetDescription(AccChildId child) const;
    Answer<LONG> GetRole(AccChildId child) const;
    Answer<DWORD> GetState(AccChildId child) const;
    // The focus cell's id, 0 when there is none.
    LONG GetFocus() const;
    // Left, top, width and height on the screen.
    Answer<AccLocation> GetLocation(AccChildId child) const;
    // The id of the cell under the screen point, 0 when none; not handled
    // outside the client area.
    Answer<LONG> HitTest(POINT screen) const;
    // The grid is being destroyed: the object answers nothing from then on.
    void Disconnect() { m_grid = nullptr; }
    bool IsConnected() const { return m_grid != nullptr; }

    LONG ChildIdOf(int row, int col) const;

  private:
    // The cell of the id: row and column, or -1, -1 for the grid itself.
    bool Resolve(AccChildId child, int& row, int& col) const;

    const CGridCtrl* m_grid;
};
