// The GDI drawing calls of the line drawings (solid pens, moves and lines)
// on this layer's device contexts: a recording device context keeps every
// line drawn with its pen colour, and the display backend paints such a
// recording (platform/gtk). An HDC of this layer is a handle the calls look
// up, never dereference: the device contexts of platform/gdiplus share the
// HDC type, and a call handed one of them (or any unknown handle) draws
// nothing and fails; GDI+ likewise refuses ours.
#pragma once

#include "platform/ui/SysColors.h"
#include "platform/win32/Types.h"

#include <vector>

struct HPEN__;
using HPEN = HPEN__*;
using HGDIOBJ = void*;

inline constexpr int PS_SOLID = 0;

// A line drawn: from (x1, y1) to (x2, y2) in the pen's colour.
struct GdiSegment {
    COLORREF colour;
    int x1, y1, x2, y2;
    bool operator==(const GdiSegment&) const = default;
};

// A recording device context over the paint rectangle, with a black solid
// pen of width 0 selected and the position 0, 0.
HDC CreateRecordingDC(const RECT& paint);
// FALSE for a handle that is not a recording device context of this layer.
BOOL DeleteRecordingDC(HDC hdc);
// The lines drawn so far (empty for another handle).
std::vector<GdiSegment> RecordedSegments(HDC hdc);
// The paint rectangle the device context was made over.
BOOL GetRecordingRect(HDC hdc, RECT* rect);

// Solid pens of width 0 (one pixel) only: null for any other style or width.
HPEN CreatePen(int style, int width, COLORREF colour);
// Selects a pen of this layer into a device context of this layer and
// returns the pen it replaces; null (and nothing changes) otherwise.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
// Deletes a pen that no device context holds; FALSE for a selected pen or
// an unknown object.
BOOL DeleteObject(HGDIOBJ object);
// The position moves; the previous one into old when given.
BOOL MoveToEx(HDC hdc, int x, int y, POINT* old);
// A line from the position to (x, y) in the selected pen's colour, which
// becomes the position.
BOOL LineTo(HDC hdc, int x, int y);
