/*
 * Holds one process-wide renderer and forwards each drawing call to it.
 */
#include "cad/render_service.h"

#include <utility>

namespace Hvl::cad {

namespace {

render_function& installed_renderer()
{
    // Built on first use, so a renderer can be installed even during the static initialisation of
    // other code.
    static render_function function;
    return function;
}

} // namespace

void set_render_drawing_to_dc(render_function function) { installed_renderer() = std::move(function); }

void render_drawing_to_dc(const group& root, device_context dc, const RECT& target, const render_arguments* arguments)
{
    if (const render_function& function = installed_renderer())
        function(root, dc, target, arguments);
}

} // namespace Hvl::cad
