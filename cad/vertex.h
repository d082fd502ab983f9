#pragma once
// Plain 2-D and 3-D points shared by the CAD model, meshes and the geodesy code.

#include <type_traits>

namespace Hvl {

template <class T>
struct vertex {
    T x{};
    T y{};

    constexpr vertex() = default;
    constexpr vertex(T x_, T y_) : x(x_), y(y_) {}

    friend constexpr bool operator==(const vertex& a, const vertex& b) { return a.x == b.x && a.y == b.y; }
    friend constexpr bool operator!=(const vertex& a, const vertex& b) { return !(a == b); }
};

template <class T, class Z>
struct vertex3d : vertex<T> {
    Z z{};

    constexpr vertex3d() = default;
    constexpr vertex3d(T x_, T y_, Z z_) : vertex<T>(x_, y_), z(z_) {}

    friend constexpr bool operator==(const vertex3d& a, const vertex3d& b)
    {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    }
    friend constexpr bool operator!=(const vertex3d& a, const vertex3d& b) { return !(a == b); }
};

// File readers fill vertex arrays in one block, so the layout must be three packed doubles.
static_assert(sizeof(vertex<double>) == 16);
static_assert(sizeof(vertex3d<double, double>) == 24);
static_assert(std::is_trivially_copyable_v<vertex3d<double, double>>);

} // namespace Hvl
