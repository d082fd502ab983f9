/*
 * Keeps one replaceable callable for the whole process; a call made while it is empty throws
 * before the drawing is touched.
 */
#include "cad/reprojection_service.h"

#include <stdexcept>
#include <utility>

namespace Hvl::cad {

namespace {

reproject_layers_function& installed_reprojection()
{
    // Constructed on first use, so even an install during static initialisation finds it ready.
    static reproject_layers_function function;
    return function;
}

} // namespace

void set_reproject_layers(reproject_layers_function function) { installed_reprojection() = std::move(function); }

void reproject_layers(group& root, const geo2::coordinate_transform& transform)
{
    const reproject_layers_function& function = installed_reprojection();
    if (!function)
        throw std::runtime_error("reproject_layers: no coordinate transformation available");
    function(root, transform);
}

} // namespace Hvl::cad
