#pragma once
// Reprojection of drawings, as the drawing file class asks for it. The coordinate manager
// sits above this library and installs the real work with set_reproject_layers when it
// starts; until one is installed, a reprojection request fails loudly rather than leaving
// the drawing silently in its old coordinates.

#include <functional>

namespace Hvl::geo2 {
class coordinate_transform;
}

namespace Hvl::cad {

class group;

// Reprojects the drawing in place: every layer (root child that is a group) whose CRS
// attribute 'wkte' is exactly "WGS84" gets a copy of the transform applied; every other
// layer keeps its coordinates.
using reproject_layers_function = std::function<void(group& root, const geo2::coordinate_transform& transform)>;

// Installs the function (an empty one removes it). Call once at start-up, before drawings
// are loaded on other threads.
void set_reproject_layers(reproject_layers_function function);

// The installed function; std::runtime_error
// "reproject_layers: no coordinate transformation available" without one.
void reproject_layers(group& root, const geo2::coordinate_transform& transform);

} // namespace Hvl::cad
