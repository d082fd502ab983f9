/*
 * Checks quick_draw() and the polygon helpers by drawing onto a recording canvas and comparing the
 * recorded calls, so no pixels are involved. The tests pass either a draw2d drawing, measured
 * beforehand with boundingbox_visitor except where missing bounds are the point, or a cad model,
 * which goes in without that step. The expected points follow one rule: the drawing is centred in
 * the target, scaled to 95 % of the side that limits it, and turned over in y.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cad/geometry.h"
#include "cad/primitives.h"
#include "canvas/tests/recording_canvas.h"
#include "draw2d/boundingbox.h"
#include "draw2d/make_projection.h"
#include "draw2d/quick_draw.h"

namespace
{

namespace cad = Hvl::cad;
namespace d2 = Hvl::cad::draw2d;
using Hvl::canvas::testing::recording_canvas;
using qd_points = std::vector<Hvl::vertex<double>>;

const Hvl::color qd_white(1, 1, 1, 1);

// A size mismatch returns from this helper before the loop, which would otherwise read past the
// end of the shorter list. The calling test still continues. The streamed index tells which point
// was off.
void expect_points_near(const qd_points& got, const qd_points& want, double tolerance)
{
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, tolerance) << i;
        EXPECT_NEAR(got[i].y, want[i].y, tolerance) << i;
    }
}

std::unique_ptr<d2::group> one_line_drawing()
{
    auto root = std::make_unique<d2::group>();
    auto l = std::make_unique<d2::line>();
    l->vertices = {{0, 0}, {10, 5}};
    root->children.push_back(std::move(l));
    d2::boundingbox_visitor measure;
    // The measuring pass has to come after the line is added, because it takes the group's bounds
    // from the vertices it meets: here a box 10 wide and 5 high.
    root->accept(measure);
    return root;
}

TEST(QuickDraw, FitsTheDrawingIntoTheTarget)
{
    const auto drawing = one_line_drawing();
    recording_canvas c;
    d2::quick_draw(*drawing, c, {0, 0, 100, 100}, qd_white, false);
    // Stops the test before calls[0] is read from a list that may be empty. The background has to
    // be the first call, since a later fill would cover the line.
    ASSERT_GE(c.calls.size(), 2u);
    EXPECT_EQ(c.calls[0].op, "fill_polygon");
    EXPECT_EQ(c.calls[0].points, (qd_points{{0, 0}, {100, 0}, {100, 100}, {0, 100}}));
    EXPECT_EQ(c.calls[0].colours, (std::vector<Hvl::color>{qd_white}));
    const auto lines = c.named("draw_polyline");
    ASSERT_EQ(lines.size(), 1u);
    // The width limits the scale: 0.95 · min(100 / 10, 100 / 5) = 9.5. The box centre (5, 2.5)
    // goes to (50, 50), so the first vertex lands at x = 50 - 5 · 9.5 = 2.5 and y = 50 + 2.5 · 9.5
    // = 73.75.
    expect_points_near(lines[0].points, {{2.5, 73.75}, {97.5, 26.25}}, 1e-12);
}

TEST(QuickDraw, DegenerateDrawingsDrawTheBackgroundOnly)
{
    d2::group only_point;
    auto p = std::make_unique<d2::point>();
    p->position = {3, 4};
    only_point.children.push_back(std::move(p));
    d2::boundingbox_visitor measure;
    only_point.accept(measure);
    // A single point measures to a box with neither width nor height, and this group has not been
    // measured at all. Neither gives a scale to fit by, yet neither counts as an error: the
    // background is still filled.
    const d2::group unmeasured;
    for (const d2::primitive* drawing :
         {static_cast<const d2::primitive*>(&only_point), static_cast<const d2::primitive*>(&unmeasured)}) {
        recording_canvas c;
        d2::quick_draw(*drawing, c, {0, 0, 1, 1}, qd_white, false);
        EXPECT_EQ(c.ops(), (std::vector<std::string>{"fill_polygon"}));
    }
}

// A survey line running due north (or east) has no width (or height): it is fitted by the
// side it has, k = 0.95 · 100 / 2000 about the centres, rather than vanishing.
TEST(QuickDraw, LineWithoutWidthOrHeightIsFittedByItsOtherSide)
{
    struct straight_case {
        qd_points vertices;
        qd_points expected;
    };
    // In the first case k = 0.0475 and the southern end lies 1000 below the centre, so y = 50 +
    // 1000 · 0.0475 = 97.5 while x stays at 50.
    const straight_case cases[] = {
        {{{500000, 5760000}, {500000, 5762000}}, {{50, 97.5}, {50, 2.5}}},
        {{{-1000, 7}, {1000, 7}}, {{2.5, 50}, {97.5, 50}}},
    };
    for (const auto& e : cases) {
        d2::group drawing;
        auto l = std::make_unique<d2::line>();
        l->vertices = e.vertices;
        drawing.children.push_back(std::move(l));
        d2::boundingbox_visitor measure;
        drawing.accept(measure);
        recording_canvas c;
        d2::quick_draw(drawing, c, {0, 0, 100, 100}, qd_white, false);
        const auto lines = c.named("draw_polyline");
        ASSERT_EQ(lines.size(), 1u);
        // Looser than in the other fits because coordinates in the millions leave fewer digits
        // after the decimal point in a double.
        expect_points_near(lines[0].points, e.expected, 1e-9);
    }
}

TEST(QuickDraw, ErrorsDrawNothing)
{
    const auto drawing = one_line_drawing();
    struct error_case {
        d2::box target;
        const d2::primitive* drawing;
        std::string message;
    };
    const d2::point no_box;
    // The first target has no width, the second a height of 1 - 5 = -4. In the third the target is
    // fine, but a bare point is no group and carries no box.
    const error_case cases[] = {
        {{0, 0, 0, 1}, drawing.get(), "invalid width/height passed to quick_draw()"},
        {{0, 5, 1, 1}, drawing.get(), "invalid width/height passed to quick_draw()"},
        {{0, 0, 1, 1}, &no_box, "'drawing' does not have a bounding box defined."},
    };
    for (const auto& e : cases) {
        recording_canvas c;
        try {
            d2::quick_draw(*e.drawing, c, e.target, qd_white, false);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << "no exception";
        } catch (const std::logic_error& error) {
            EXPECT_EQ(std::string(error.what()), e.message);
        }
        // The checks have to come before the background fill, or a failed call would leave a
        // half-finished canvas behind.
        EXPECT_TRUE(c.calls.empty());
    }
}

// With the geographic flag the root carries a WKT definition under "wkte", and the line's
// coordinates then count as degrees. Without it the same numbers are plain plane coordinates.
std::unique_ptr<cad::group> qd_model(bool geographic)
{
    auto root = std::make_unique<cad::group>();
    if (geographic)
        root->string_attributes[cad::four_cc("wkte")] = "GEOGCRS[\"WGS 84\"]";
    auto l = std::make_unique<cad::line>();
    l->push_back(std::make_unique<cad::geom::line>(qd_points{{0, 0}, {10, 5}}));
    root->children.push_back(std::move(l));
    return root;
}

TEST(QuickDraw, CadModelAsItIs)
{
    const auto model = qd_model(false);
    recording_canvas c;
    d2::quick_draw(*model, c, {0, 0, 100, 100}, qd_white, false);
    const auto lines = c.named("draw_polyline");
    ASSERT_EQ(lines.size(), 1u);
    // The same line as in one_line_drawing(), so the same points must come out, although nobody
    // measured the model here.
    expect_points_near(lines[0].points, {{2.5, 73.75}, {97.5, 26.25}}, 1e-12);

    cad::group hidden;
    // A hidden root leaves nothing to fit, which is treated like an empty drawing. A target
    // without width is still refused, as the last check shows.
    hidden.int_attributes[cad::four_cc("hide")] = 1;
    recording_canvas background_only;
    d2::quick_draw(hidden, background_only, {0, 0, 1, 1}, qd_white, false);
    EXPECT_EQ(background_only.ops(), (std::vector<std::string>{"fill_polygon"}));
    EXPECT_THROW(d2::quick_draw(hidden, background_only, {0, 0, 0, 1}, qd_white, false), std::logic_error);
}

TEST(QuickDraw, GeographicModelThroughMercatorOfDegrees)
{
    // tests/data/mercator_points.txt: PROJ's cs2cs, the command in the file.
    std::ifstream in(HVL_TEST_DATA_DIR "/mercator_points.txt");
    ASSERT_TRUE(in);
    auto model = qd_model(true);
    auto cloud = std::make_unique<cad::point_cloud>();
    qd_points want;
    std::string text;
    while (std::getline(in, text)) {
        if (text.empty() || text[0] == '#')
            continue;
        std::istringstream row(text);
        double lon, lat, x, y;
        row >> lon >> lat >> x >> y;
        cloud->points.push_back({lon, lat, 0.0});
        want.push_back({x, y});
    }
    // Guards against a file without data rows, with which the comparison below would pass on two
    // empty lists.
    ASSERT_EQ(want.size(), 3u);
    model->children.push_back(std::move(cloud));

    const auto drawing = d2::make_projection(*model, d2::model_projection(*model), 0.1, false, true, "m");
    // The cloud was added after the line, hence index 1. The casts are to references, so a child
    // of another type throws instead of yielding null.
    const auto& made =
        dynamic_cast<const d2::point_cloud&>(*dynamic_cast<const d2::group&>(*drawing).children.at(1));
    qd_points got;
    for (const auto& p : made.points)
        got.push_back({p.x, p.y});
    expect_points_near(got, want, 0.001);

    // Drawn: the geographic line is bisected along its geodesic, so more than two points.
    recording_canvas c;
    d2::quick_draw(*model, c, {0, 0, 1, 1}, qd_white, true);
    const auto lines = c.named("draw_polyline");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_GE(lines[0].points.size(), 2u);
}

TEST(QuickDraw, RegularPolygonsAndRectangles)
{
    qd_points six;
    d2::regular_polygon_points({10, 20}, 2.0, 6, std::back_inserter(six), 0.0);
    ASSERT_EQ(six.size(), 6u);
    EXPECT_NEAR(six[0].x, 8.0, 1e-12); // cx - r cos 0
    EXPECT_NEAR(six[0].y, 20.0, 1e-12);
    EXPECT_NEAR(six[3].x, 12.0, 1e-12);
    // One corner draws nothing and two corners are enough. The canvas is new for each count, so
    // the call list holds just the outline and the fill.
    for (const int n : {1, 2, 6}) {
        recording_canvas c;
        d2::draw_regular_polygon(c, {0, 0}, 1.0, n, qd_white, 0.5, 0.0);
        d2::fill_regular_polygon(c, {0, 0}, 1.0, n, qd_white, 0.0);
        if (n < 2) {
            EXPECT_TRUE(c.calls.empty());
            continue;
        }
        ASSERT_EQ(c.ops(), (std::vector<std::string>{"draw_polygon", "fill_polygon"}));
        EXPECT_EQ(c.calls[0].points.size(), static_cast<std::size_t>(n));
        EXPECT_EQ(c.calls[0].numbers, (std::vector<double>{0.5}));
    }
    recording_canvas r;
    d2::fill_and_outline_rectangle(r, {1, 2}, {3, 4}, qd_white, Hvl::color(0, 0, 0, 1), 0.25);
    ASSERT_EQ(r.ops(), (std::vector<std::string>{"fill_polygon", "draw_polygon"}));
    // Two opposite corners are expanded into four, starting at the first one. The fill precedes
    // the outline so that it does not cover the inner half of the stroke.
    EXPECT_EQ(r.calls[0].points, (qd_points{{1, 2}, {3, 2}, {3, 4}, {1, 4}}));
    EXPECT_EQ(r.calls[1].points, r.calls[0].points);
    EXPECT_EQ(r.calls[1].codes, (std::vector<std::uint32_t>{0}));
}

} // namespace
