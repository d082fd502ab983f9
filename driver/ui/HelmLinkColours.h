// The fixed colours of the main dialog's grids (0x00BBGGRR).
#pragma once

#include "platform/ui/SysColors.h"

namespace helmlink_colours
{
inline constexpr COLORREF kWhite = RGB(255, 255, 255);
inline constexpr COLORREF kRed = RGB(255, 0, 0);
inline constexpr COLORREF kGreen = RGB(0, 128, 0);
inline constexpr COLORREF kDarkRed = RGB(128, 0, 0);
inline constexpr COLORREF kOrange = RGB(253, 131, 49);
// The title tips' background and the value cells of the settings rows.
inline constexpr COLORREF kLightGreen = RGB(230, 255, 230);
inline constexpr COLORREF kLightBlue = RGB(230, 230, 255);
inline constexpr COLORREF kLightRed = RGB(255, 230, 230);
} // namespace helmlink_colours
