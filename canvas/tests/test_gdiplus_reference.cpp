// The GDI+ canvas against two independent painters of one scene (tests/data/scene.txt):
// plain cairo calls in device pixels, here, and librsvg's rendering of the scene's SVG
// (scene.svg and scene_rsvg.png, made by make_scene_svg.py).

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "canvas/gdiplus_subcanvas.h"
#include "canvas/tests/gdiplus_probe.h"

namespace {

using namespace gdiplus_test;
using Hvl::canvas::gdiplus;

constexpr double scene_res = 3000.0;
// The scene is 0.08 × 0.06 m at this resolution.
constexpr int scene_w = 240, scene_h = 180;

// The meaning of each number depends on the kind and is fixed only by the indices used in
// draw_on_canvas and draw_with_cairo, so a change of layout has to be made in both.
struct primitive_line {
    std::string kind;
    std::vector<double> numbers;
    std::vector<std::vector<double>> rings; // "rings": the parts after each |
};

// The file is read again on every call, and the order of its lines is the painting order. A file
// that cannot be opened gives an empty scene rather than an error; the ink count in
// SceneMatchesPlainCairo catches that.
std::vector<primitive_line> scene()
{
    std::vector<primitive_line> out;
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/scene.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        primitive_line p;
        // Without a bar, find returns npos and substr takes the whole line.
        std::string head = line.substr(0, line.find('|'));
        std::istringstream s(head);
        s >> p.kind;
        // Reading stops at the first word that is not a number, and what follows it is dropped
        // silently.
        for (double v; s >> v;)
            p.numbers.push_back(v);
        for (std::size_t bar = line.find('|'); bar != std::string::npos; bar = line.find('|', bar + 1)) {
            // For the last part the inner find returns npos, and the length becomes a huge value
            // that substr cuts to the end of the line.
            std::istringstream r(line.substr(bar + 1, line.find('|', bar + 1) - bar - 1));
            std::vector<double> ring;
            for (double v; r >> v;)
                ring.push_back(v);
            p.rings.push_back(ring);
        }
        out.push_back(p);
    }
    return out;
}

// Reads four numbers from index i without a bounds check, so the scene line must hold them.
color colour_at(const std::vector<double>& n, std::size_t i)
{
    return {float(n[i]), float(n[i + 1]), float(n[i + 2]), float(n[i + 3])};
}
// Takes pairs up to the end of the list, which is why vertices come last on a scene line. An odd
// number left over is ignored.
std::vector<vertex<double>> vertices_from(const std::vector<double>& n, std::size_t i)
{
    std::vector<vertex<double>> v;
    for (; i + 1 < n.size(); i += 2)
        v.push_back({n[i], n[i + 1]});
    return v;
}

// A 2 × 2 pixel tile with its top-left pixel in the colour.
Hvl::canvas::subcanvas_ptr tile(gdiplus& c, const color& colour)
{
    // The canvas must have the resolution scene_res for the tile to be 2 × 2 pixels, the size of
    // the cairo tile it is compared with.
    auto s = c.create_subcanvas(2.0 / scene_res, 2.0 / scene_res);
    const vertex<double> px[] = {{0, 0}, {1 / scene_res, 0}, {1 / scene_res, 1 / scene_res}, {0, 1 / scene_res}};
    s->fill_polygon(px, px + 4, colour);
    return s;
}

void draw_on_canvas(gdiplus& c)
{
    // A kind that is not listed draws nothing here and nothing in draw_with_cairo, so a misspelt
    // one passes unnoticed.
    for (const primitive_line& p : scene()) {
        const auto& n = p.numbers;
        if (p.kind == "polyline") {
            // The line width is number 0 and the colour numbers 1 to 4, so the vertices start at
            // 5. Shapes without a width start theirs at 4.
            const auto v = vertices_from(n, 5);
            c.draw_polyline(v.data(), v.data() + v.size(), colour_at(n, 1), n[0], 0);
        } else if (p.kind == "polygon") {
            const auto v = vertices_from(n, 4);
            c.fill_polygon(v.data(), v.data() + v.size(), colour_at(n, 0));
        } else if (p.kind == "ellipse") {
            c.fill_ellipse({n[0], n[1]}, n[2], n[3], colour_at(n, 5), n[4]);
        } else if (p.kind == "ellipse_outline") {
            // The scene stores the turn (4) before the line width (5), while the call takes the
            // turn last.
            c.draw_ellipse({n[0], n[1]}, n[2], n[3], colour_at(n, 6), n[5], 0, n[4]);
        } else if (p.kind == "arc") {
            c.draw_arc({n[0], n[1]}, n[2], n[3], n[4], n[5], colour_at(n, 7), n[6], 0, 0.0);
        } else if (p.kind == "rings") {
            std::vector<Hvl::canvas::ring> rings;
            for (const auto& r : p.rings)
                rings.push_back(vertices_from(r, 0));
            c.fill_rings(rings.data(), rings.data() + rings.size(), colour_at(n, 0));
        } else if (p.kind == "pattern") {
            const auto v = vertices_from(n, 4);
            c.fill_polygon_with_pattern(v.data(), v.data() + v.size(), tile(c, colour_at(n, 0)));
        }
    }
}

// The same scene with cairo's own calls, in device pixels.
void draw_with_cairo(cairo_t* cr)
{
    auto source = [&](const color& c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); };
    // Needs at least one vertex, as v[0] is read unchecked. The move starts a new sub-path, so
    // several calls before one fill build up a single path.
    auto path = [&](const std::vector<vertex<double>>& v, bool close) {
        cairo_move_to(cr, v[0].x * scene_res, v[0].y * scene_res);
        for (std::size_t i = 1; i < v.size(); ++i)
            cairo_line_to(cr, v[i].x * scene_res, v[i].y * scene_res);
        if (close)
            cairo_close_path(cr);
    };
    // Draws a unit circle through a transform. The scene gives full width and height, hence the
    // halves, and scaling is set last so that it applies along the ellipse's own axes before the
    // turn.
    auto ellipse_path = [&](const std::vector<double>& n) {
        cairo_save(cr);
        cairo_translate(cr, n[0] * scene_res, n[1] * scene_res);
        cairo_rotate(cr, n[4]);
        cairo_scale(cr, n[2] * scene_res / 2, n[3] * scene_res / 2);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_close_path(cr);
        // Restoring drops the transform but keeps the path, which is not part of the saved state.
        // It must happen before the stroke, or the pen would be stretched along with the circle.
        cairo_restore(cr);
    };
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
    // Cairo bevels a join when 1 / sin(angle / 2) exceeds the limit. A right angle gives 1.41 and
    // keeps its point; corners sharper than about 84 degrees are cut off.
    cairo_set_miter_limit(cr, 1.5);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    for (const primitive_line& p : scene()) {
        const auto& n = p.numbers;
        if (p.kind == "polyline") {
            path(vertices_from(n, 5), false);
            source(colour_at(n, 1));
            cairo_set_line_width(cr, n[0] * scene_res);
            cairo_stroke(cr);
        } else if (p.kind == "polygon") {
            path(vertices_from(n, 4), true);
            source(colour_at(n, 0));
            cairo_fill(cr);
        } else if (p.kind == "ellipse") {
            ellipse_path(n);
            source(colour_at(n, 5));
            cairo_fill(cr);
        } else if (p.kind == "ellipse_outline") {
            ellipse_path(n);
            source(colour_at(n, 6));
            cairo_set_line_width(cr, n[5] * scene_res);
            cairo_stroke(cr);
        } else if (p.kind == "arc") {
            cairo_new_sub_path(cr);
            // Cairo measures angles from the x axis, the scene from the top, hence the quarter
            // turn taken off. Only the width n[2] sets the radius, so the arcs in the scene have
            // to be circular.
            cairo_arc(cr, n[0] * scene_res, n[1] * scene_res, n[2] * scene_res / 2, n[4] - M_PI / 2, n[5] - M_PI / 2);
            source(colour_at(n, 7));
            cairo_set_line_width(cr, n[6] * scene_res);
            cairo_stroke(cr);
        } else if (p.kind == "rings") {
            // The rings go into one path and are filled once, so that the even-odd rule sees them
            // together and a ring inside another becomes a hole.
            for (const auto& r : p.rings)
                path(vertices_from(r, 0), true);
            source(colour_at(n, 0));
            cairo_fill(cr);
        } else if (p.kind == "pattern") {
            // A new ARGB32 surface starts out transparent, so three of the four tile pixels stay
            // clear.
            cairo_surface_t* t = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 2, 2);
            cairo_t* tc = cairo_create(t);
            const color c = colour_at(n, 0);
            cairo_set_source_rgba(tc, c.r, c.g, c.b, c.a);
            cairo_rectangle(tc, 0, 0, 1, 1);
            cairo_fill(tc);
            cairo_destroy(tc);
            cairo_pattern_t* pat = cairo_pattern_create_for_surface(t);
            cairo_pattern_set_extend(pat, CAIRO_EXTEND_REPEAT);
            // Nearest sampling keeps the tile's pixels hard-edged. The pattern has no matrix of
            // its own, so it repeats from the surface's origin, as the canvas's tiles do.
            cairo_pattern_set_filter(pat, CAIRO_FILTER_NEAREST);
            path(vertices_from(n, 4), true);
            cairo_set_source(cr, pat);
            cairo_fill(cr);
            // The context holds its own reference to the pattern, and the pattern one to the tile,
            // so both can be released here.
            cairo_pattern_destroy(pat);
            cairo_surface_destroy(t);
        }
    }
}

TEST(GdiplusReference, SceneMatchesPlainCairo)
{
    const image canvas = render(scene_w, scene_h, scene_res, draw_on_canvas);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, scene_w, scene_h);
    cairo_t* cr = cairo_create(s);
    draw_with_cairo(cr);
    cairo_destroy(cr);
    // Compared premultiplied, because the plain colour of a nearly transparent pixel is mostly
    // rounding error. The pixels must be taken out before the surface is destroyed.
    const auto a = premultiplied(canvas), b = surface_pixels(s);
    cairo_surface_destroy(s);
    ASSERT_EQ(a.size(), b.size());
    int worst = 0, inked = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The top byte is alpha. The count guards against two blank images agreeing.
        inked += (a[i] >> 24) != 0;
        for (int k = 0; k < 4; ++k) {
            const int d = std::abs(channel(a[i], k) - channel(b[i], k));
            if (d > 2)
                ADD_FAILURE() << "pixel " << i % scene_w << "," << i / scene_w << " channel " << k << ": " << std::hex << a[i] << " vs " << b[i];
            worst = std::max(worst, d);
        }
    }
    EXPECT_GT(inked, 3000);
    EXPECT_LE(worst, 2); // levels of any channel, premultiplied
}

TEST(GdiplusReference, SceneMatchesLibrsvg)
{
    const image canvas = render(scene_w, scene_h, scene_res, draw_on_canvas);
    const png_comparison c = compare_with_png(canvas, std::string(HVL_TEST_DATA_DIR) + "/scene_rsvg.png");
    // Stops here if the PNG could not be read, as the figures below would mean nothing.
    ASSERT_TRUE(c.loaded);
    EXPECT_EQ(c.ink_outside_reference, 0);
    EXPECT_EQ(c.reference_ink_outside, 0);
    // A mean leaves room for single edge pixels to differ by more, since librsvg may smooth edges
    // differently; the two ink counts above still hold the outlines together.
    for (int k = 0; k < 4; ++k)
        EXPECT_LT(c.mean_difference[k], 2.0) << "channel " << k;
}

} // namespace
