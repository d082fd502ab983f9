// Keeping restored window rectangles on a visible screen, over the window
// model's monitors (platform/ui/Monitor.h).
#pragma once

#include "platform/win32/Types.h"

// When the rectangle's top-left corner lies on no monitor, moves it onto the
// primary screen on each axis where it starts before 0 (to start at 0) or
// ends at or beyond the screen's width or height (to end there); its size
// never changes. Otherwise the rectangle stays as it is.
void EnsureRectOnScreen(RECT& rect);
// The same rule worked on a copy that is then written back; the placement
// form applies it to the normal-position rectangle.
void EnsureWindowRectOnScreen(RECT& rect);
void EnsureWindowRectOnScreen(WINDOWPLACEMENT& placement);

// True when some monitor contains the point.
bool IsPointOnMonitor(POINT pt);
// True and the desktop window's rectangle; false and an empty rectangle
// when it cannot be read.
bool GetDesktopRect(RECT& rect);
