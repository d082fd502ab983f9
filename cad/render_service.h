#pragma once
// Rendering of drawings onto a drawing surface, as the drawing file class asks for it. The
// 2-D drawing library sits above this library and installs the real renderer with
// set_render_drawing_to_dc; until one is installed, rendering draws nothing.

#include <functional>

#include "platform/win32/Types.h"

namespace Hvl::cad {

class group;

// The drawing surface handle of the 2-D drawing library, passed through untouched.
using device_context = void*;
// The further drawing arguments; their meaning belongs to the 2-D drawing library.
struct render_arguments;

// Renders the drawing into an RGBA bitmap of the rectangle's size and draws that bitmap on
// the device context.
using render_function =
    std::function<void(const group& root, device_context dc, const RECT& target, const render_arguments* arguments)>;

// Installs the renderer (an empty one removes it). Call once at start-up.
void set_render_drawing_to_dc(render_function function);

void render_drawing_to_dc(const group& root, device_context dc, const RECT& target, const render_arguments* arguments);

} // namespace Hvl::cad
