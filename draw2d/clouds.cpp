// Point clouds as dots or soundings, and triangle meshes.

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "draw2d/renderer.h"
#include "draw2d/draw_helpers.h"
#include "foundation/unicode.h"

namespace Hvl::cad::draw2d {

namespace {

using detail::squared_distance;

constexpr std::uint32_t dots_key = 1021;     // present: dots instead of soundings
constexpr std::uint32_t decimals_key = 1024; // decimals of the soundings

vertex<double> plus(const vertex<double>& p, const vertex<double>& d) { return {p.x + d.x, p.y + d.y}; }

} // namespace

sounding_text FormatSounding(double value, std::int32_t decimals, std::uint32_t sign_mode)
{
    if (decimals > 4 || decimals < 0)
        throw std::runtime_error("invalid number of decimals given for formatting sounding");
    const double f = decimals == 2 ? 100.0 : std::pow(10.0, decimals);
    sounding_text t;
    // The small subtraction keeps noise from lifting a value a whole step: 1.2000001 with 1
    // decimal would otherwise reach ceil as 12.000001 and come out as 1.3 instead of 1.2.
    t.value = std::ceil((value - 0.00001) * f) / f;
    // Digits are taken through 64-bit integers, exact only below 2^53.
    if (!std::isfinite(value) || !(std::fabs(t.value * f) < 9007199254740992.0))
        throw sounding_value_error();
    t.underline = t.value > 0.0 && sign_mode == 2;
    if (decimals >= 1) {
        // The remainder drops the whole part: 12.05 with 2 decimals scales to 1205, leaves 5, and
        // is padded below to "05". Rounding first matters because value times factor may fall just
        // short of the integer.
        const long long scaled = std::llround(std::fabs(t.value * f)) % static_cast<long long>(f);
        t.fraction_text = std::to_string(scaled);
        if (t.fraction_text.size() < static_cast<std::size_t>(decimals))
            t.fraction_text.insert(0, static_cast<std::size_t>(decimals) - t.fraction_text.size(), '0');
    }
    std::string sign;
    if (sign_mode == 0)
        sign = t.value < 0.0 ? "-" : "";
    else if (sign_mode == 1)
        sign = t.value >= 0.0 ? '+' : '-';
    // The sign comes from the rounded value, not from the whole part, which loses it: -0.3
    // truncates to zero yet still gives "-0" in mode 0.
    t.integer_text = sign + std::to_string(std::llabs(static_cast<long long>(std::trunc(t.value))));
    return t;
}

void renderer::visit(const point_cloud& c)
{
    if (c.hidden)
        return;
    // The font sizes below divide by practically the same factor, so without a world size the text
    // keeps the cloud's point size whatever the view's scale.
    double h = static_cast<double>(c.point_size * 0.00035277777f);
    if (c.world_size > 0.0f)
        h = c.world_size * scale;
    const bool dots = c.find_attribute(dots_key) != nullptr;
    const std::int32_t* decimals_value = c.find_attribute(decimals_key);
    const std::int32_t decimals = decimals_value ? *decimals_value : static_cast<std::int32_t>(sounding_decimals);

    const double a = sounding_angle;
    // Turns an offset by the sounding angle, so whole part, fraction and underline keep their
    // places relative to each other in slanted text. At 90 degrees (0.07 h, 0) becomes (0, 0.07
    // h).
    const auto turn = [a](double u, double v) {
        return vertex<double>(u * std::cos(a) - v * std::sin(a), u * std::sin(a) + v * std::cos(a));
    };
    const vertex<double> whole_offset = turn(-0.025 * h, 0.0);
    const vertex<double> fraction_offset = turn(0.07 * h, 0.0);
    const vertex<double> underline_offset = turn(-0.08 * h, 0.015 * h);
    const canvas::font whole_font{0, 0, static_cast<float>(h / 0.00035277778)};
    const canvas::font fraction_font{0, 0, static_cast<float>(0.8 * h / 0.00035277778)};

    // Both start far off the canvas so that the first visible point passes the distance tests.
    vertex<double> last_drawn(-9999999.0, -9999999.0);
    vertex<double> last_label(-999999.0, -99999999.0);
    // The square of twice min_spacing, compared with squared distances to spare a root. Each point
    // is measured against the last accepted one only, so the thinning depends on the order of the
    // cloud.
    const double min_distance2 = 4 * min_spacing * min_spacing;
    for (const auto& point : c.points) {
        const vertex<double> world(point.x, point.y);
        if (!strictly_inside(world))
            continue;
        const vertex<double> p = matrix(world);
        if (squared_distance(p, last_drawn) < min_distance2)
            continue;
        const Hvl::color colour = c.color_map.empty() ? c.color : c.color_map.query(point.z);
        last_drawn = p;
        if (dots) {
            canvas->fill_ellipse(p, 0.0006, 0.0006, colour, 0.0);
            continue;
        }
        if (squared_distance(p, last_label) < 2.5e-05)
            continue; // labels keep 5 mm apart
        canvas->fill_ellipse(p, h / 10, h / 10, colour, 0.0);
        // Set before the height is formatted, so a point that loses its figure still holds off
        // labels near it.
        last_label = p;
        sounding_text t;
        try {
            t = FormatSounding(point.z, decimals, sounding_sign_mode);
        } catch (const sounding_value_error&) {
            continue; // a bad height in the cloud keeps its dot and loses its figure
        }
        canvas->draw_text_rotated(plus(p, whole_offset), a, Hvl::utf8_to_ucs2(t.integer_text), colour, whole_font,
                                  8);
        canvas->draw_text_rotated(plus(p, fraction_offset), a, Hvl::utf8_to_ucs2(t.fraction_text), colour,
                                  fraction_font, 3);
        if (t.underline)
            canvas->draw_text_rotated(plus(p, underline_offset), a, u"_", colour, whole_font, 8);
    }
}

// Draws vertices as thinned dots when triangles are switched off or the mesh has none; otherwise
// each triangle is culled in world coordinates, mapped, and then drawn by gradient, polygon or
// plain fill.
void renderer::visit(const triangle_mesh& m)
{
    if (m.hidden)
        return;
    const double min_distance2 = 4 * min_spacing * min_spacing;
    if (!mesh_as_triangles || m.triangles.empty()) {
        vertex<double> last_drawn(-9999999.0, -9999999.0);
        for (const auto& v : m.points) {
            const vertex<double> world(v.x, v.y);
            if (!strictly_inside(world))
                continue;
            const vertex<double> p = matrix(world);
            if (squared_distance(p, last_drawn) >= min_distance2) {
                canvas->fill_ellipse(p, 0.0006, 0.0006, m.color, 0.0);
                last_drawn = p;
            }
        }
        return;
    }
    // Without gradient support on the canvas the colour map is ignored and m.color serves for
    // every triangle.
    const bool graded = !m.color_map.empty() && canvas->supports_gradient_fill();
    // Smoothed edges of adjoining triangles would let the background show through along the seams.
    // Smoothing is switched on again after the loop, whatever it was before.
    canvas->set_smoothing(false);
    for (std::size_t t = 0; t < m.triangles.size(); ++t) {
        const auto corners3 = m.triangle_vertices(t);
        // The box test keeps a triangle that spans the view with all its corners outside; the
        // corner test in the other branch drops it.
        if (mesh_cull_by_box) {
            const box b = box_of(corners3.begin(), corners3.end());
            if (!(b.x_min < world_box.x_max && world_box.x_min < b.x_max && b.y_min < world_box.y_max &&
                  world_box.y_min < b.y_max))
                continue;
        } else if (!strictly_inside(corners3[0]) && !strictly_inside(corners3[1]) && !strictly_inside(corners3[2])) {
            continue;
        }
        const vertex<double> p[3] = {matrix(corners3[0]), matrix(corners3[1]), matrix(corners3[2])};
        if (graded) {
            // One colour per corner, in the same order as p.
            const std::vector<Hvl::color> colours = {m.color_map.query(static_cast<float>(corners3[0].z)),
                                                     m.color_map.query(static_cast<float>(corners3[1].z)),
                                                     m.color_map.query(static_cast<float>(corners3[2].z))};
            canvas->fill_polygon_gradient(p, p + 3, colours);
            continue;
        }
        // Size is judged after mapping, so it follows the zoom. With min_spacing 0.001 the limit
        // is 4e-6: a box of 0.004 by 0.002 goes to draw_polygon, one of 0.001 by 0.001 to
        // fill_polygon.
        const box mapped = box_of(p, p + 3);
        if ((mapped.x_max - mapped.x_min) * (mapped.y_max - mapped.y_min) >= min_distance2)
            canvas->draw_polygon(p, p + 3, m.color, 0.0003f, 0);
        else
            canvas->fill_polygon(p, p + 3, m.color);
    }
    canvas->set_smoothing(true);
}

} // namespace Hvl::cad::draw2d
