// The mouse cursor's place in screen coordinates, as the window model keeps
// it: the display backend moves it as the pointer moves; without a display
// it stays where it was last set (0,0 at first), so tests place it.
#pragma once

#include "platform/win32/Types.h"

BOOL GetCursorPos(POINT* lpPoint);
BOOL SetCursorPos(int x, int y);
