// The device contexts of this layer: an HDC is a handle to one of these
// objects, each holding a cairo context, over an image surface of its own or
// over any cairo context a caller hands in.
#pragma once

#include "platform/win32/Types.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

// A device context on a new ARGB32 image surface of width × height pixels,
// transparent black; null when the size is not positive or beyond cairo's
// 32767 pixels a side.
HDC CreateImageDC(int width, int height);
// A device context drawing with the caller's cairo context (one reference
// is taken); null for a null context.
HDC CreateCairoDC(cairo_t* cr);
// Deletes a device context of this layer; FALSE for any other handle.
BOOL DeleteDC(HDC hdc);
// The cairo context of a device context of this layer, or null for any other
// handle (the handle is looked up, never dereferenced).
cairo_t* DeviceContextCairo(HDC hdc);
// The image surface of CreateImageDC, or null.
cairo_surface_t* DeviceContextSurface(HDC hdc);
