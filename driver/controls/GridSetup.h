// The set-up of the dialogs' grids: one call sets up a grid's options and
// size, one sets up a cell from a word of cell flags (which cell class it
// becomes, its look and its state), one re-applies a cell's look when its
// value changes, and one sizes the columns of a dialog's grid.
#pragma once

#include "platform/mfc/Collections.h"
#include "platform/mfc/Time.h"
#include "platform/ui/GridCtrl.h"

// Cell flags; several may be combined (SetFlags sets or clears them).
inline constexpr DWORD GCF_READONLY = 0x0001;       // read-only text on the button face
inline constexpr DWORD GCF_EDIT = 0x0002;           // editable text
inline constexpr DWORD GCF_CHECK = 0x0004;          // check box
inline constexpr DWORD GCF_COMBO = 0x0008;          // drop-down list
inline constexpr DWORD GCF_IMAGE = 0x0010;          // the text is an image number
inline constexpr DWORD GCF_BROWSE = 0x0020;         // "Browse..." button (or "..." at the right edge)
inline constexpr DWORD GCF_SCROLL = 0x0040;         // up and down buttons at the right edge
inline constexpr DWORD GCF_TIME = 0x0080;           // time picker
inline constexpr DWORD GCF_DATE = 0x0100;           // date picker
inline constexpr DWORD GCF_MASKED = 0x0200;         // masked edit
inline constexpr DWORD GCF_INFO_READONLY = 0x0400;  // read-only on the tool-tip background
inline constexpr DWORD GCF_DISABLED = 0x0800;       // grey text, read-only, controls inactive
inline constexpr DWORD GCF_CAPTION_READONLY = 0x1000; // read-only on the inactive caption
inline constexpr DWORD GCF_FIXED_INFO = 0x2000;     // a fixed column's label on the tool-tip background
inline constexpr DWORD GCF_TEXT_BUTTON = 0x4000;    // one button over the cell showing its text

// The width of the narrow "..." button: a vertical scroll bar and 1 pixel.
int NarrowBrowseButtonWidth();

// Sets up the grid: background of the button face, editing on, list mode,
// sorting on a header click, drag and drop and the kit's own title tips off,
// grid lines both ways; the tool-tip window when given; with bAdjustHeights
// the four default cells as high as a horizontal scroll bar and 1 pixel;
// then the fixed columns, columns, fixed rows and rows in this order, and
// the button data (may be null) attached.
void SetupGridCtrl(CGridCtrl* pGrid, int nCols, int nRows, CBtnDataBase* pBtnData, CWnd* pToolTip, int nFixedRows,
                   int nFixedCols, BOOL bAdjustHeights);

// Sets up the cell at the place from the flags; see the .cpp for the order.
// nItemData -1 stores no item data. The options (may be null or empty) are
// for drop-down cells. The cell, or null outside the grid.
CGridCell* SetupGridCell(CGridCtrl* pGrid, CBtnDataBase* pBtnData, int nRow, int nCol, DWORD dwFlags, LPCSTR szText,
                         UINT nExtraFormat = 0, UINT nMargin = 0, LPARAM nItemData = -1,
                         const CStringArray* pOptions = nullptr, const CDWordArray* pOptionData = nullptr,
                         BOOL bSorted = FALSE);

// Applies the look and state the flags give: text (an empty one leaves the
// old text), image, check state, date-time value (0 leaves it), colours,
// read-only state and the controls' enabled state.
void ApplyGridCellStyle(CGridCell* pCell, DWORD dwFlags, LPCSTR szText, BOOL bCheck = FALSE, CTime dateTime = CTime());

// Sizes a dialog's grid: the first column to its content over all rows,
// the other columns expanded to the grid's width; then a repaint.
void SizeGridColumns(CGridCtrl* pGrid);
