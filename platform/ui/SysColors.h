// The system colours and metrics of the window model: one process-wide table
// with the classic Windows defaults (the grey 3-D scheme at 96 dots per
// inch), so that a dialog looks and measures the same on every machine. The
// display backend may later fill the table from its theme; tests change an
// entry with SetSysColors and then send WM_SYSCOLORCHANGE themselves, as the
// system would broadcast it.
#pragma once

#include "platform/win32/Types.h"

// Colours are 0x00BBGGRR, red in the low byte.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b)
{
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return static_cast<BYTE>(c & 0xFF); }
constexpr BYTE GetGValue(COLORREF c) { return static_cast<BYTE>((c >> 8) & 0xFF); }
constexpr BYTE GetBValue(COLORREF c) { return static_cast<BYTE>((c >> 16) & 0xFF); }

// "No colour chosen": a cell or label with it takes its default colour.
inline constexpr COLORREF CLR_DEFAULT = 0xFF000000u;

// System colour indices.
inline constexpr int COLOR_SCROLLBAR = 0;
inline constexpr int COLOR_BACKGROUND = 1;
inline constexpr int COLOR_ACTIVECAPTION = 2;
inline constexpr int COLOR_INACTIVECAPTION = 3;
inline constexpr int COLOR_MENU = 4;
inline constexpr int COLOR_WINDOW = 5;
inline constexpr int COLOR_WINDOWFRAME = 6;
inline constexpr int COLOR_MENUTEXT = 7;
inline constexpr int COLOR_WINDOWTEXT = 8;
inline constexpr int COLOR_CAPTIONTEXT = 9;
inline constexpr int COLOR_ACTIVEBORDER = 10;
inline constexpr int COLOR_INACTIVEBORDER = 11;
inline constexpr int COLOR_APPWORKSPACE = 12;
inline constexpr int COLOR_HIGHLIGHT = 13;
inline constexpr int COLOR_HIGHLIGHTTEXT = 14;
inline constexpr int COLOR_BTNFACE = 15;
inline constexpr int COLOR_BTNSHADOW = 16;
inline constexpr int COLOR_GRAYTEXT = 17;
inline constexpr int COLOR_BTNTEXT = 18;
inline constexpr int COLOR_INACTIVECAPTIONTEXT = 19;
inline constexpr int COLOR_BTNHIGHLIGHT = 20;
inline constexpr int COLOR_3DDKSHADOW = 21;
inline constexpr int COLOR_3DLIGHT = 22;
inline constexpr int COLOR_INFOTEXT = 23;
inline constexpr int COLOR_INFOBK = 24;
inline constexpr int COLOR_HOTLIGHT = 26;
inline constexpr int COLOR_GRADIENTACTIVECAPTION = 27;
inline constexpr int COLOR_GRADIENTINACTIVECAPTION = 28;
inline constexpr int COLOR_MENUHILIGHT = 29;
inline constexpr int COLOR_MENUBAR = 30;
inline constexpr int COLOR_3DFACE = COLOR_BTNFACE;
inline constexpr int COLOR_3DSHADOW = COLOR_BTNSHADOW;
inline constexpr int COLOR_3DHIGHLIGHT = COLOR_BTNHIGHLIGHT;
inline constexpr int COLOR_INFOBACKGROUND = COLOR_INFOBK;

// The colour of the index; 0 (black) for an index outside the table.
COLORREF GetSysColor(int nIndex);
// Sets cElements colours at once; FALSE (nothing changed) when an index is
// outside the table or an array is missing.
BOOL SetSysColors(int cElements, const int* lpaElements, const COLORREF* lpaRgbValues);

// System metric indices: sizes in pixels of the parts every window shares.
// Macros, as the monitor model spells the screen's own (SM_CXSCREEN and the
// rest live there), so that either header may come first.
#define SM_CXVSCROLL 2  // width of a vertical scroll bar
#define SM_CYHSCROLL 3  // height of a horizontal scroll bar
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CYMENU 15
#define SM_CYVSCROLL 20 // height of a vertical scroll bar's arrow
#define SM_CXHSCROLL 21 // width of a horizontal scroll bar's arrow
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXFRAME 32 // sizing border
#define SM_CYFRAME 33
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CXSIZEFRAME SM_CXFRAME
#define SM_CYSIZEFRAME SM_CYFRAME
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME

namespace Hvl::ui {

// The classic metric of the index: the sizes of frames, captions, scroll
// bars and icons. The screen's own metrics are the monitor model's
// (GetSystemMetrics); 0 for an index this table does not hold.
int ClassicSystemMetric(int nIndex);
// Back to the classic colours, for tests that changed some.
void ResetSysColors();

} // namespace Hvl::ui
