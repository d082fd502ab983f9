#pragma once
// Test helpers of the drawing tests. The view most renderer tests use: world (0..100, 0..100), y up, drawn at 1:1000 onto a
// 0.1 m square canvas, so world (x, y) lands on canvas (0.001·x, 0.1 − 0.001·y).

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "canvas/tests/recording_canvas.h"
#include "draw2d/renderer.h"

namespace draw2d_test {

using Hvl::color;
using Hvl::vertex;
using Hvl::canvas::testing::recorded_call;
using Hvl::canvas::testing::recording_canvas;

inline const Hvl::cad::draw2d::conformal_matrix view_matrix(0.001, 0, 0, -0.001, 0, 0.1);

inline Hvl::cad::draw2d::renderer make_renderer(recording_canvas& c)
{
    return Hvl::cad::draw2d::renderer(c, view_matrix, Hvl::cad::draw2d::canvas_size{0.1, 0.1});
}

inline Hvl::cad::draw2d::line& add_line(Hvl::cad::draw2d::group& g, std::vector<vertex<double>> vertices)
{
    auto& l = g.add(std::make_unique<Hvl::cad::draw2d::line>());
    l.vertices = std::move(vertices);
    return l;
}

inline Hvl::cad::draw2d::block& add_block(Hvl::cad::draw2d::group& g, const std::string& symbol,
                                          const Hvl::cad::draw2d::conformal_matrix& placement)
{
    auto& b = g.add(std::make_unique<Hvl::cad::draw2d::block>());
    b.symbol = symbol;
    b.placement = placement;
    return b;
}

inline Hvl::cad::draw2d::icon_predefined& add_icon(Hvl::cad::draw2d::group& g, double x, double y,
                                                   std::uint32_t shape)
{
    auto& i = g.add(std::make_unique<Hvl::cad::draw2d::icon_predefined>());
    i.position = {x, y};
    i.shape = shape;
    return i;
}

inline Hvl::cad::draw2d::circle& add_circle(Hvl::cad::draw2d::group& g, double x, double y, double r)
{
    auto& c = g.add(std::make_unique<Hvl::cad::draw2d::circle>());
    c.center = {x, y};
    c.radius = r;
    return c;
}

inline vertex<double> on_canvas(double x, double y) { return view_matrix(x, y); }

// What a projection made, as the group it should be; throws for anything else or nothing.
inline const Hvl::cad::draw2d::group& as_group(const std::unique_ptr<Hvl::cad::draw2d::primitive>& made)
{
    const auto* g = dynamic_cast<const Hvl::cad::draw2d::group*>(made.get());
    if (g == nullptr)
        throw std::logic_error("no group made");
    return *g;
}

// Child i of the group as the kind it should be; throws for another kind.
template <class Kind> const Kind& child_as(const Hvl::cad::draw2d::group& g, std::size_t i)
{
    const auto* k = dynamic_cast<const Kind*>(g.children.at(i).get());
    if (k == nullptr)
        throw std::logic_error("child " + std::to_string(i) + " of another kind");
    return *k;
}

} // namespace draw2d_test
