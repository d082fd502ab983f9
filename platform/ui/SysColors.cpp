#include "platform/ui/SysColors.h"

#include <array>
#include <atomic>

namespace {

// The classic scheme, by index; 25 is unused by the system and stays black.
constexpr std::array<COLORREF, 31> kClassicColors = {
    RGB(212, 208, 200), // scroll bar
    RGB(58, 110, 165),  // desktop
    RGB(10, 36, 106),   // active caption
    RGB(128, 128, 128), // inactive caption
    RGB(212, 208, 200), // menu
    RGB(255, 255, 255), // window
    RGB(0, 0, 0),       // window frame
    RGB(0, 0, 0),       // menu text
    RGB(0, 0, 0),       // window text
    RGB(255, 255, 255), // caption text
    RGB(212, 208, 200), // active border
    RGB(212, 208, 200), // inactive border
    RGB(128, 128, 128), // application work space
    RGB(10, 36, 106),   // highlight
    RGB(255, 255, 255), // highlight text
    RGB(212, 208, 200), // button face
    RGB(128, 128, 128), // button shadow
    RGB(128, 128, 128), // grey text
    RGB(0, 0, 0),       // button text
    RGB(212, 208, 200), // inactive caption text
    RGB(255, 255, 255), // button highlight
    RGB(64, 64, 64),    // 3-D dark shadow
    RGB(212, 208, 200), // 3-D light
    RGB(0, 0, 0),       // tool-tip text
    RGB(255, 255, 225), // tool-tip background
    RGB(0, 0, 0),       // (unused)
    RGB(0, 0, 128),     // hot-tracked item
    RGB(166, 202, 240), // gradient of the active caption
    RGB(192, 192, 192), // gradient of the inactive caption
    RGB(10, 36, 106),   // menu highlight
    RGB(212, 208, 200), // menu bar
};

// Read by any thread, changed by tests: one word each, no lock needed.
struct ColorTable {
    ColorTable()
    {
        for (size_t i = 0; i < kClassicColors.size(); ++i)
            colors[i].store(kClassicColors[i]);
    }
    std::array<std::atomic<COLORREF>, kClassicColors.size()> colors;
};

std::array<std::atomic<COLORREF>, kClassicColors.size()>& SysColorTable()
{
    static ColorTable table;
    return table.colors;
}

bool InTable(int index)
{
    return index >= 0 && static_cast<size_t>(index) < kClassicColors.size();
}

} // namespace

COLORREF GetSysColor(int nIndex)
{
    return InTable(nIndex) ? SysColorTable()[static_cast<size_t>(nIndex)].load(std::memory_order_relaxed) : 0;
}

BOOL SetSysColors(int cElements, const int* lpaElements, const COLORREF* lpaRgbValues)
{
    if (cElements < 0 || (cElements > 0 && (!lpaElements || !lpaRgbValues)))
        return FALSE;
    for (int i = 0; i < cElements; ++i)
        if (!InTable(lpaElements[i]))
            return FALSE;
    for (int i = 0; i < cElements; ++i)
        SysColorTable()[static_cast<size_t>(lpaElements[i])].store(lpaRgbValues[i] & 0x00FFFFFFu);
    return TRUE;
}

namespace Hvl::ui {

int ClassicSystemMetric(int nIndex)
{
    switch (nIndex) {
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL: return 16;
    case SM_CYCAPTION: return 18;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYMENU: return 19;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    default: return 0;
    }
}

void ResetSysColors()
{
    for (size_t i = 0; i < kClassicColors.size(); ++i)
        SysColorTable()[i].store(kClassicColors[i]);
}

} // namespace Hvl::ui
