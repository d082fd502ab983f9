/*
 * Checks how lines and areas are cut to the view and what the renderer then draws for them. The
 * clipping functions are called directly and compared with reference shapes from a text file; the
 * other tests put primitives in a group, pass a renderer through it and compare the recorded
 * canvas calls. World units are millimetres on the canvas under the view used here, while recorded
 * points and widths are in metres. The order of the calls matters: a stroke or fill comes first,
 * then the icon, then the label.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "draw2d/model.h"
#include "draw2d/renderer.h"
#include "draw2d/tests/render_fixture.h"

using namespace Hvl::cad::draw2d;
using namespace draw2d_test;

namespace {

using polyline = std::vector<vertex<double>>;

// Reads up to the end of the row, so the caller must have taken the keyword off the stream
// already. A last x without a y is dropped.
polyline pairs(std::istringstream& s)
{
    polyline out;
    double x, y;
    while (s >> x >> y)
        out.emplace_back(x, y);
    return out;
}

// A line and the pieces that must remain of it, in order along the line.
struct line_reference {
    polyline line;
    std::vector<polyline> pieces;
};

// The ring is in world units, but the area, bounds and centroid are those of the clipped shape on
// the canvas, in metres.
struct area_reference {
    polyline world;
    double area = 0;
    box bounds;
    vertex<double> centroid;
};

// tests/data/clipping.txt, made with shapely by tests/data/make_clipping.py.
void read_clipping(std::vector<line_reference>& lines, std::vector<area_reference>& areas)
{
    std::ifstream in(HVL_TEST_DATA_DIR "/clipping.txt");
    // ASSERT_TRUE leaves only this function, and the calling test runs on. The tests therefore
    // check the number of records themselves before using them.
    ASSERT_TRUE(in) << "missing clipping.txt";
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream s(text);
        std::string key;
        s >> key;
        // A "line" or "area_world" row opens a record and the rows after it fill the latest one.
        // The opening row has to come first, because back() needs an element. Rows with another
        // keyword are skipped.
        if (key == "line")
            lines.push_back({pairs(s), {}});
        else if (key == "piece")
            lines.back().pieces.push_back(pairs(s));
        else if (key == "area_world")
            areas.push_back({pairs(s), 0, {}, {}});
        else if (key == "area")
            s >> areas.back().area;
        else if (key == "bounds")
            s >> areas.back().bounds.x_min >> areas.back().bounds.y_min >> areas.back().bounds.x_max >>
                areas.back().bounds.y_max;
        else if (key == "centroid")
            s >> areas.back().centroid.x >> areas.back().centroid.y;
    }
}

void expect_polyline_near(const polyline& got, const polyline& want, double tol)
{
    // Returning here on different lengths keeps the loop from reading past the end of the shorter
    // polyline.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, tol) << i;
        EXPECT_NEAR(got[i].y, want[i].y, tol) << i;
    }
}

area& add_area(group& g, const polyline& ring)
{
    auto& a = g.add(std::make_unique<area>());
    a.emplace_back(ring, false);
    return a;
}

// Gives the line a text and an icon; where along the line they go is left to the test.
line& labelled_line(group& g, polyline vertices)
{
    auto& l = add_line(g, std::move(vertices));
    l.label().text = u"L";
    l.icon().icon_id = 1;
    return l;
}

} // namespace

TEST(clip_polyline, pieces_match_shapely)
{
    std::vector<line_reference> lines;
    std::vector<area_reference> areas;
    read_clipping(lines, areas);
    // Also catches an empty or unreadable file, with which the loop below would check nothing.
    ASSERT_EQ(lines.size(), 4u);
    const box b{0, 0, 10, 10};
    for (const line_reference& ref : lines) {
        SCOPED_TRACE(::testing::PrintToString(ref.line.size()));
        const auto pieces = clip_polyline(ref.line, b);
        ASSERT_EQ(pieces.size(), ref.pieces.size());
        for (std::size_t i = 0; i < pieces.size(); ++i)
            expect_polyline_near(pieces[i], ref.pieces[i], 1e-12);
    }
}

TEST(clip_polyline, short_and_outside_polylines)
{
    const box b{0, 0, 10, 10};
    EXPECT_TRUE(clip_polyline({}, b).empty());
    EXPECT_TRUE(clip_polyline({{5, 5}}, b).empty());
    // The bounding box of this line covers the whole clip box, yet no segment enters it, so
    // looking at the bounds alone would not do.
    EXPECT_TRUE(clip_polyline({{-5, -5}, {-1, 20}, {20, 20}}, b).empty());
    double t0, t1;
    EXPECT_FALSE(clip_segment({11, 0}, {11, 10}, b, t0, t1)); // parallel, outside
    // t0 and t1 are fractions of the segment. Here x = -10 + 30t, which is 0 at t = 1/3 and 10 at
    // t = 2/3.
    ASSERT_TRUE(clip_segment({-10, 5}, {20, 5}, b, t0, t1));
    EXPECT_DOUBLE_EQ(t0, 1.0 / 3);
    EXPECT_DOUBLE_EQ(t1, 2.0 / 3);
}

// A line leaving the view and coming back is two pieces, each with its label and icon.
TEST(renderer_lines, pieces_get_their_own_label_and_icon)
{
    recording_canvas c;
    renderer r = make_renderer(c);
    group g;
    // The line leaves through the top at x = 50 and comes back at x = 80; the stretch at y = 150
    // is lost.
    auto& l = labelled_line(g, {{20, 50}, {50, 50}, {50, 150}, {80, 150}, {80, 20}});
    l.label_placement = 0;
    l.icon_placement = 0;
    g.accept(r);
    // Each piece is finished, with its icon and label, before the next one is stroked.
    EXPECT_EQ(c.ops(), (std::vector<std::string>{"draw_polyline", "fill_ellipse", "draw_text_rotated",
                                                 "draw_polyline", "fill_ellipse", "draw_text_rotated"}));
    const auto strokes = c.named("draw_polyline");
    ASSERT_EQ(strokes.size(), 2u);
    // The cuts are expected at the edge of the renderer's own world box, so the test does not
    // repeat its value.
    const double top = r.world_box.y_max;
    expect_polyline_near(strokes[0].points, {on_canvas(20, 50), on_canvas(50, 50), on_canvas(50, top)}, 1e-12);
    expect_polyline_near(strokes[1].points, {on_canvas(80, top), on_canvas(80, 20)}, 1e-12);
}

TEST(renderer_lines, unclipped_when_the_bounds_lie_inside)
{
    recording_canvas c;
    renderer r = make_renderer(c);
    group g;
    auto& l = add_line(g, {{10, 10}, {20, 30}, {40, 20}});
    l.bounds = {10, 10, 40, 30};
    l.color = color(0, 0, 1, 1);
    l.width = 0.0005;
    l.style = 2;
    g.accept(r);
    ASSERT_EQ(c.ops(), std::vector<std::string>{"draw_polyline"});
    // The comparison is exact: every vertex must come through the transform alone, with none cut,
    // moved or dropped.
    EXPECT_EQ(c.calls[0].points, transform_points(l.vertices, view_matrix));
    EXPECT_EQ(c.calls[0].colours[0], color(0, 0, 1, 1));
    // The width passes through a float on its way to the canvas, so the expected value is rounded
    // the same way; plain 0.0005 would not be equal.
    EXPECT_EQ(c.calls[0].numbers[0], double(0.0005f));
    EXPECT_EQ(c.calls[0].codes[0], 2u);
}

TEST(renderer_lines, thinning)
{
    recording_canvas c;
    renderer r = make_renderer(c);
    group g;
    // One vertex makes no line, so there is nothing to stroke.
    add_line(g, {{50, 50}});
    add_line(g, {{50, 50}, {50.1, 50}, {50.2, 50.1}, {50, 50}}); // all within 0.3 mm, back to the start
    g.accept(r);
    EXPECT_TRUE(c.calls.empty());

    group kept;
    // (10.1, 10) is 0.1 mm from the first vertex and goes; (20, 10) is kept; (20.2, 10) is 0.2 mm
    // from that and goes. Three of the five remain.
    add_line(kept, {{10, 10}, {10.1, 10}, {20, 10}, {20.2, 10}, {20, 10.1}});
    kept.accept(r);
    ASSERT_EQ(c.ops(), std::vector<std::string>{"draw_polyline"});
    // The last vertex stays although it lies close to the one kept before it.
    expect_polyline_near(c.calls[0].points, {on_canvas(10, 10), on_canvas(20, 10), on_canvas(20, 10.1)}, 1e-15);
}

TEST(renderer_lines, midpoint_label_with_a_widened_chord)
{
    recording_canvas c;
    renderer r = make_renderer(c);
    group g;
    auto& l = add_line(g, {{10, 50}, {49.8, 50}, {50.2, 50.2}, {90, 50.2}});
    l.label().text = u"mid";
    l.label_placement = 0;
    g.accept(r);
    const auto texts = c.named("draw_text_rotated");
    ASSERT_EQ(texts.size(), 1u);
    // The middle falls in the 0.45 mm segment; its chord widens to the whole line.
    const double total = 39.8 + std::hypot(0.4, 0.2) + 39.8;
    // The whole length is about 80.047, so its half lies 0.224 into the short segment. That is t =
    // 0.5, and the label goes to (50, 50.1).
    const double t = (total / 2 - 39.8) / std::hypot(0.4, 0.2);
    expect_polyline_near(texts[0].points, {on_canvas(49.8 + 0.4 * t, 50 + 0.2 * t)}, 1e-12);
    // The text follows the widened chord, 80 mm across and 0.2 mm up, at about -0.0025 rad. The
    // short segment alone would tilt it by about -0.46 rad. The sign is negative because canvas y
    // grows downwards.
    EXPECT_FLOAT_EQ(static_cast<float>(texts[0].numbers[0]), static_cast<float>(std::atan2(-0.0002, 0.08)));

    // Running right to left the label is not upside down.
    c.calls.clear();
    group back;
    // The direction of this line is half a turn; the label has to be turned back to exactly 0.
    auto& rtl = add_line(back, {{90, 20}, {10, 20}});
    rtl.label().text = u"rtl";
    rtl.label_placement = 0;
    back.accept(r);
    ASSERT_EQ(c.named("draw_text_rotated").size(), 1u);
    EXPECT_EQ(c.named("draw_text_rotated")[0].numbers[0], 0.0);
    expect_polyline_near(c.named("draw_text_rotated")[0].points, {on_canvas(50, 20)}, 1e-15);
}

TEST(renderer_lines, end_placements_near_the_canvas_edge)
{
    struct end_case {
        const char* legend;
        double x0, x1;
        std::uint32_t label_placement, icon_placement;
        std::vector<std::string> ops;
    } const cases[] = {
        {"inside", 1, 99, 1, 2, {"draw_polyline", "fill_ellipse", "draw_text_rotated"}},
        {"ends within 0.3 mm of the edge", -0.3, 100.3, 1, 2, {"draw_polyline"}},
        {"label at the last vertex, icon at the first", 1, 99, 2, 1,
         {"draw_polyline", "fill_ellipse", "draw_text_rotated"}},
        {"icon placement 3 draws no icon", 1, 99, 1, 3, {"draw_polyline", "draw_text_rotated"}},
        {"label placement 3 draws no label", 1, 99, 3, 2, {"draw_polyline", "fill_ellipse"}},
    };
    for (const end_case& ec : cases) {
        SCOPED_TRACE(ec.legend);
        recording_canvas c;
        renderer r = make_renderer(c);
        group g;
        auto& l = labelled_line(g, {{ec.x0, 50}, {ec.x1, 50.5}});
        l.label_placement = ec.label_placement;
        l.icon_placement = ec.icon_placement;
        // A deliberate misfit: the alignment must be replaced by the one for the end of the line,
        // 9 at the first vertex and 11 at the last.
        l.label().alignment = 4;
        g.accept(r);
        ASSERT_EQ(c.ops(), ec.ops);
        // Rows with fewer calls lack the icon, the text or both, so taking the first of each below
        // would read an empty vector.
        if (ec.ops.size() < 3)
            continue;
        const vertex<double> first = on_canvas(ec.x0, 50), last = on_canvas(ec.x1, 50.5);
        const recorded_call icon = c.named("fill_ellipse")[0];
        const recorded_call text = c.named("draw_text_rotated")[0];
        EXPECT_EQ(icon.points[0], ec.icon_placement == 1 ? first : last);
        EXPECT_EQ(text.points[0], ec.label_placement == 1 ? first : last);
        EXPECT_EQ(text.codes[0], ec.label_placement == 1 ? 9u : 11u);
        // The angle is the same at both ends: 98 mm across and 0.5 mm up, negative on a canvas
        // whose y grows downwards.
        EXPECT_FLOAT_EQ(static_cast<float>(text.numbers[0]), static_cast<float>(std::atan2(-0.0005, 0.098)));
    }
}

TEST(renderer_lines, hooks_and_no_label_without_text)
{
    recording_canvas c;
    renderer r = make_renderer(c);
    r.line_color_hook = [](const color&, const primitive&) { return color(1, 1, 0, 1); };
    r.line_width_hook = [](float, const primitive&) { return 0.002f; };
    r.suppress_labels = true;
    group g;
    auto& l = labelled_line(g, {{10, 10}, {20, 20}});
    // Takes back the icon that labelled_line has set. With the labels suppressed as well, the
    // stroke is all that may remain.
    l.icon().icon_id = no_icon;
    g.accept(r);
    ASSERT_EQ(c.ops(), std::vector<std::string>{"draw_polyline"});
    EXPECT_EQ(c.calls[0].colours[0], color(1, 1, 0, 1));
    EXPECT_EQ(c.calls[0].numbers[0], double(0.002f));
}

TEST(renderer_areas, clipped_to_the_viewport_like_shapely)
{
    std::vector<line_reference> lines;
    std::vector<area_reference> areas;
    read_clipping(lines, areas);
    ASSERT_EQ(areas.size(), 3u);
    constexpr double tol = 1e-12; // canvas metres; square metres for the area
    for (const area_reference& ref : areas) {
        SCOPED_TRACE(ref.area);
        recording_canvas c;
        renderer r = make_renderer(c);
        group g;
        auto& a = add_area(g, ref.world);
        a.fill_color = color(0, 1, 0, 0.5f);
        a.line_color = color(0, 0, 1, 1);
        a.line_width = 0.0004;
        a.line_style = 1;
        a.label().text = u"A";
        a.icon().icon_id = 0;
        g.accept(r);
        ASSERT_EQ(c.ops(), (std::vector<std::string>{"fill_area", "draw_area", "fill_ellipse", "draw_text_rotated"}));
        const Hvl::cg::area& filled = c.calls[0].area;
        EXPECT_EQ(c.calls[0].colours[0], color(0, 1, 0, 0.5f));
        // The recorded area is in canvas metres, where 1 mm² is 1e-6, so the tolerance amounts to
        // a millionth of a square millimetre.
        EXPECT_NEAR(filled.total_area(), ref.area, tol);
        const box extent = box_of(filled.vertices_begin(), filled.vertices_end());
        EXPECT_NEAR(extent.x_min, ref.bounds.x_min, tol);
        EXPECT_NEAR(extent.y_min, ref.bounds.y_min, tol);
        EXPECT_NEAR(extent.x_max, ref.bounds.x_max, tol);
        EXPECT_NEAR(extent.y_max, ref.bounds.y_max, tol);
        // The outline uses the clipped shape too, so it also runs along the edges where the view
        // cuts the area.
        EXPECT_TRUE(Hvl::canvas::testing::same_area(c.calls[1].area, filled));
        EXPECT_EQ(c.calls[1].colours[0], color(0, 0, 1, 1));
        EXPECT_EQ(c.calls[1].numbers[0], double(0.0004f));
        EXPECT_EQ(c.calls[1].codes[0], 1u);
        // The anchor is taken from the clipped ring and not from the world ring, so it belongs to
        // the part in view. Icon and label must both use exactly this point.
        const vertex<double> anchor = label_anchor(filled.front());
        EXPECT_NEAR(anchor.x, ref.centroid.x, tol);
        EXPECT_NEAR(anchor.y, ref.centroid.y, tol);
        EXPECT_EQ(c.calls[2].points[0], anchor);
        EXPECT_EQ(c.calls[3].points[0], anchor);
    }
}

TEST(renderer_areas, transparent_fill_and_zero_width)
{
    recording_canvas c;
    renderer r = make_renderer(c);
    group g;
    auto& a = add_area(g, {{10, 10}, {20, 10}, {20, 20}});
    // Alpha 0 means no fill and width 0 no outline, so the area leaves no call.
    a.fill_color = color(1, 0, 0, 0);
    a.line_width = 0.0;
    g.accept(r);
    EXPECT_TRUE(c.calls.empty());

    // The same unchanged area is drawn once the hooks return an opaque colour and a real width.
    // The tests for transparency and zero width must therefore look at what the hooks return, not
    // at the stored values.
    r.fill_color_hook = [](const color&, const primitive&) { return color(1, 0, 0, 1); };
    r.line_width_hook = [](float, const primitive&) { return 0.001f; };
    g.accept(r);
    EXPECT_EQ(c.ops(), (std::vector<std::string>{"fill_area", "draw_area"}));
}

TEST(renderer_areas, label_anchor_cases)
{
    // Fewer than three vertices make no ring, and the answer is the origin whatever the vertices
    // are.
    EXPECT_EQ(label_anchor({{1, 1}, {2, 2}}), vertex<double>(0, 0));
    EXPECT_EQ(label_anchor({{1, 1}, {3, 1}, {2, 1}}), vertex<double>(2, 1)); // flat: the box centre
    EXPECT_EQ(label_anchor({{0, 0}, {1, 1}, {2, 0}, {1, 1}}), vertex<double>(0, 0)); // no area: first vertex
    // A 4 × 2 rectangle far from the origin, with its centre 2 and 1 from the corner. Doubles near
    // 2e6 are about 2e-10 apart, so 1e-9 allows only a few steps of error.
    const vertex<double> centre = label_anchor({{1e6, 2e6}, {1e6 + 4, 2e6}, {1e6 + 4, 2e6 + 2}, {1e6, 2e6 + 2}});
    EXPECT_NEAR(centre.x, 1e6 + 2, 1e-9);
    EXPECT_NEAR(centre.y, 2e6 + 1, 1e-9);
}

// An area the clipping cannot follow draws nothing of itself and the pass goes on: the
// clipping's error does not end the whole drawing.
TEST(renderer_areas, area_that_cannot_be_clipped_draws_nothing)
{
    recording_canvas c;
    renderer r = make_renderer(c);
    group g;
    // The infinite x is what makes the clipping fail. Fill, label and icon are all set, so the
    // test also shows that none of them is drawn on its own.
    auto& bad = add_area(g, {{10, 10}, {20, 10}, {20, 20}, {std::numeric_limits<double>::infinity(), 15}});
    bad.fill_color = color(1, 0, 0, 1);
    bad.label().text = u"bad";
    bad.icon().icon_id = 1;
    // Added after the bad area, so its arc appears only if the pass goes on.
    add_circle(g, 50, 50, 5);
    g.accept(r);
    EXPECT_EQ(c.ops(), std::vector<std::string>{"draw_arc"});
}
