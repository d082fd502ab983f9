// Paints the lines a recording device context kept (platform/ui/Gdi.h) with
// cairo into a PNG file without a display.
#pragma once

#include "platform/ui/Gdi.h"

#include <string>
#include <vector>

namespace Hvl::gtk
{

// Each segment one pixel wide in its colour over the background, in the
// pixels of a width x height image; a segment of length 0 paints its pixel.
// false when the size is not positive or the file could not be written.
bool RenderSegmentsToPng(const std::vector<GdiSegment>& segments, int width, int height, COLORREF background,
                         const std::string& path);

} // namespace Hvl::gtk
