// The whole projection of a zmt drawing that holds every primitive kind (cad_fixture.zmt,
// encoded by make_drawing_fixtures.py from the stream layout): the tree of display kinds
// and the fields the CAD attributes give them, styles handed down through nested groups.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "cad/ZmtFile.h"
#include "draw2d/make_projection.h"
#include "draw2d/tests/render_fixture.h"

namespace
{

namespace d2 = Hvl::cad::draw2d;

const std::string fixture_path = std::string(HVL_TEST_DATA_DIR) + "/cad_fixture.zmt";

using draw2d_test::as_group;
using draw2d_test::child_as;

Hvl::color fixture_rgb(int r, int g, int b)
{
    return Hvl::color(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
}

class CadFixture : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(file.Load(fixture_path)) << fixture_path; }
    std::unique_ptr<d2::primitive> project(bool show_hidden) const
    {
        return d2::make_projection(file.GetRoot(), {}, 0.1, show_hidden, false, "m");
    }
    CZmtFile file;
};

TEST_F(CadFixture, EveryKindBecomesItsDisplayPrimitive)
{
    const auto made = project(false);
    const d2::group& root = as_group(made);
    EXPECT_EQ(root.id, 1u);
    // Hidden layer 50 and hidden line 52 are left out; the block definition is no child.
    ASSERT_EQ(root.children.size(), 6u);

    // The definition, under its full name, in definition coordinates.
    ASSERT_EQ(root.blocks.count("%%b_buoy"), 1u);
    const d2::group& buoy = root.blocks.at("%%b_buoy");
    ASSERT_EQ(buoy.children.size(), 2u);
    EXPECT_EQ(child_as<d2::line>(buoy, 0).vertices.front(), Hvl::vertex<double>(-5, -5));
    EXPECT_EQ(child_as<d2::circle>(buoy, 1).radius, 2.5);

    // Exactly the prefix: an ordinary group, its line in the root's style.
    const auto& plain = child_as<d2::group>(root, 0);
    EXPECT_EQ(plain.id, 5u);
    const auto& plain_line = child_as<d2::line>(plain, 0);
    EXPECT_EQ(plain_line.color, fixture_rgb(0, 0, 128));
    EXPECT_EQ(plain_line.width, 0.0005);
    EXPECT_EQ(plain_line.label().font_size, 9.0f);

    // Layer "Lines": red and 0.0008 wide, font 11, handed down into a nested group.
    const auto& lines = child_as<d2::group>(root, 1);
    ASSERT_EQ(lines.children.size(), 3u);
    const auto& nested = child_as<d2::line>(child_as<d2::group>(lines, 0), 0);
    EXPECT_EQ(nested.id, 12u);
    EXPECT_EQ(nested.vertices.size(), 3u);
    EXPECT_EQ(nested.color, fixture_rgb(200, 0, 0));
    EXPECT_EQ(nested.width, 0.0008);
    EXPECT_EQ(nested.style, 0u);
    EXPECT_EQ(nested.label().font_size, 11.0f);
    EXPECT_EQ(nested.icon_placement, static_cast<std::uint32_t>(-1));
    // The valued line through the root's scale: half way from blue (0) to red (100).
    const auto& valued = child_as<d2::line>(lines, 1);
    EXPECT_NEAR(valued.color.r, 0.5f, 1e-6f);
    EXPECT_EQ(valued.color.g, 0.0f);
    EXPECT_NEAR(valued.color.b, 0.5f, 1e-6f);
    EXPECT_EQ(valued.label().color, valued.color);
    // A line of every piece kind, joined in order; its own icon placement.
    const auto& pieces = child_as<d2::line>(lines, 2);
    EXPECT_EQ(pieces.icon_placement, 3u);
    EXPECT_EQ(pieces.vertices.front(), Hvl::vertex<double>(225, 0));
    EXPECT_NEAR(pieces.vertices.back().x, 400.0, 1e-9);
    EXPECT_NEAR(pieces.vertices.back().y, -62.5, 1e-9);

    // Points: radius circles labelled "25 m" and "12.5 m", the predefined icon, the point.
    const auto& points = child_as<d2::group>(root, 2);
    ASSERT_EQ(points.children.size(), 3u);
    const auto& with_radii = child_as<d2::group>(points, 0);
    ASSERT_EQ(with_radii.children.size(), 4u);
    EXPECT_EQ(child_as<d2::line>(with_radii, 0).label().text, u"25 m");
    EXPECT_EQ(child_as<d2::line>(with_radii, 1).label().text, u"12.5 m");
    const auto& r1 = child_as<d2::line>(with_radii, 0).vertices;
    for (const auto& v : r1)
        EXPECT_NEAR(std::hypot(v.x - 25.0, v.y - 50.0), 25.0, 0.11);
    const auto& icon = child_as<d2::icon_predefined>(with_radii, 2);
    EXPECT_EQ(icon.shape, 3u);
    EXPECT_EQ(icon.position, Hvl::vertex<double>(25, 50));
    EXPECT_EQ(icon.color, fixture_rgb(0, 128, 0));
    EXPECT_EQ(icon.angle, 0.5f);
    EXPECT_TRUE(icon.rotate_with_view) << "icar 2.0, a double in the file";
    EXPECT_EQ(child_as<d2::point>(with_radii, 3).position, Hvl::vertex<double>(25, 50));
    // The block reference: turned by blka, scaled by blks, at the point.
    const auto& with_block = child_as<d2::group>(points, 1);
    ASSERT_EQ(with_block.children.size(), 2u);
    const auto& ref = child_as<d2::block>(with_block, 0);
    EXPECT_EQ(ref.symbol, "%%b_buoy");
    const Hvl::vertex<double> corner = ref.placement(Hvl::vertex<double>(5, 0));
    EXPECT_NEAR(corner.x, 100 + 10 * std::cos(0.5), 1e-9);
    EXPECT_NEAR(std::abs(corner.y - 50), 10 * std::sin(0.5), 1e-9);
    EXPECT_EQ(ref.placement(Hvl::vertex<double>(0, 0)), Hvl::vertex<double>(100, 50));
    const auto& labelled = child_as<d2::group>(points, 2);
    ASSERT_EQ(labelled.children.size(), 1u);
    EXPECT_EQ(child_as<d2::point>(labelled, 0).label().text, u"Label");

    // Areas: the one with a hole takes the layer's fill; the one without edges makes nothing.
    const auto& areas = child_as<d2::group>(root, 3);
    ASSERT_EQ(areas.children.size(), 1u);
    const auto& area = child_as<d2::area>(areas, 0);
    ASSERT_EQ(area.rings().size(), 2u);
    EXPECT_FALSE(area.rings()[0].hole);
    EXPECT_TRUE(area.rings()[1].hole);
    EXPECT_EQ(area.fill_color, fixture_rgb(230, 180, 60));

    // The cloud drawn as dots (key 1021) with 2 decimals (key 1024), 5 drawing units across.
    const auto& cloud = child_as<d2::point_cloud>(root, 4);
    EXPECT_EQ(cloud.points.size(), 3u);
    ASSERT_NE(cloud.find_attribute(1021), nullptr);
    ASSERT_NE(cloud.find_attribute(1024), nullptr);
    EXPECT_EQ(*cloud.find_attribute(1024), 2);
    EXPECT_EQ(cloud.world_size, 5.0f);
    EXPECT_EQ(cloud.point_size, 4.0f);
    EXPECT_FALSE(cloud.color_map.empty());
    const auto& mesh = child_as<d2::triangle_mesh>(root, 5);
    EXPECT_EQ(mesh.points.size(), 3u);
    EXPECT_EQ(mesh.triangles.size(), 1u);
    EXPECT_FALSE(mesh.color_map.empty());
}

TEST_F(CadFixture, HiddenObjectsShownOnRequest)
{
    const auto made = project(true);
    const d2::group& root = as_group(made);
    ASSERT_EQ(root.children.size(), 8u);
    const auto& hidden_layer = child_as<d2::group>(root, 6);
    EXPECT_EQ(hidden_layer.id, 50u);
    ASSERT_EQ(hidden_layer.children.size(), 3u);
    EXPECT_EQ(child_as<d2::line>(hidden_layer, 0).style, 2u);
    // Full circles: below 1000 a circle, at 1000 a line.
    const auto& small = child_as<d2::circle>(hidden_layer, 1);
    EXPECT_EQ(small.radius, 999.9);
    EXPECT_EQ(small.center, Hvl::vertex<double>(175, 125));
    EXPECT_EQ(small.width, 0.0005);
    const auto& large = child_as<d2::line>(hidden_layer, 2);
    EXPECT_GT(large.vertices.size(), 100u);
    EXPECT_EQ(large.style, 2u);
    EXPECT_EQ(child_as<d2::line>(root, 7).id, 52u);
    // The definition stays a definition, not a child, when hidden objects are shown.
    EXPECT_EQ(root.blocks.count("%%b_buoy"), 1u);

    auto& model = file.GetRoot();
    model.int_attributes[Hvl::cad::four_cc("hide")] = 1;
    EXPECT_EQ(project(false), nullptr);
    EXPECT_NE(project(true), nullptr);
}

} // namespace
