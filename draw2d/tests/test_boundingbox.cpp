/*
 * Runs boundingbox_visitor over small display models and checks the bounds it writes into
 * primitives, groups and block definitions. The bounds of children are merged upwards into the
 * enclosing group, while a definition contributes only through the blocks that place it. Two kinds
 * of "nothing" are kept apart: an all-zero box counts as unset while merging, and empty_box is the
 * extent of geometry that has no points. The last test covers envelope_of, which works without a
 * visitor pass.
 */
#include <gtest/gtest.h>

#include <memory>

#include "draw2d/boundingbox.h"
#include "draw2d/model.h"
#include "draw2d/tests/render_fixture.h"

using Hvl::vertex;
using namespace Hvl::cad::draw2d;
using draw2d_test::add_block;
using draw2d_test::add_line;

namespace {

void measure(group& root)
{
    // A fresh visitor for each call keeps definitions cached from one model from resolving blocks
    // in the next. The stack has to end empty, which shows that every group entered was also left.
    boundingbox_visitor v;
    root.accept(v);
    EXPECT_TRUE(v.stack.empty());
}

} // namespace

TEST(boundingbox_visitor, kinds_and_nested_groups)
{
    group root;
    add_line(root, {{1, 2}, {3, -1}});
    auto& inner = root.add(std::make_unique<group>());
    auto& c = inner.add(std::make_unique<circle>());
    c.center = {10, 10};
    c.radius = 2;
    auto& a = inner.add(std::make_unique<area>());
    a.emplace_back(std::vector<vertex<double>>{{9, 9}, {14, 9}, {14, 11}}, false);
    // The hole reaches down to y 8.5, below the outer ring's 9, so the area's bounds start at 8.5:
    // holes are measured like outer rings.
    a.emplace_back(std::vector<vertex<double>>{{10, 8.5}, {11, 9.5}, {10.5, 10}}, true);
    auto& cloud = root.add(std::make_unique<point_cloud>());
    cloud.points = {{-4, 0, 1.5f}, {0, 5, 2.0f}};
    auto& mesh = root.add(std::make_unique<triangle_mesh>());
    mesh.points = {{2, 2, 0}, {3, 7, 0}, {1, 3, 0}};
    mesh.triangles = {{0, 1, 2}};
    measure(root);

    EXPECT_EQ(root.children[0]->bounding_box(), (box{1, -1, 3, 2}));
    EXPECT_EQ(c.bounds, (box{8, 8, 12, 12}));
    EXPECT_EQ(a.bounds, (box{9, 8.5, 14, 11}));
    EXPECT_EQ(inner.bounds, (box{8, 8, 14, 12})); // only its own content
    EXPECT_EQ(cloud.bounds, (box{-4, 0, 0, 5}));
    EXPECT_EQ(mesh.bounds, (box{1, 2, 3, 7}));
    // The left edge comes from the cloud (-4), the bottom from the line (-1), the right from the
    // area (14) and the top from the circle (12).
    EXPECT_EQ(root.bounds, (box{-4, -1, 14, 12}));
}

TEST(boundingbox_visitor, empty_geometry_keeps_its_bounds)
{
    group root;
    auto& empty_line = add_line(root, {});
    // Bounds set beforehand show that a line without vertices is left as it was and not reset.
    empty_line.bounds = {1, 1, 2, 2};
    auto& empty_area = root.add(std::make_unique<area>());
    empty_area.emplace_back(); // a first ring without vertices
    auto& mesh = root.add(std::make_unique<triangle_mesh>());
    measure(root);
    EXPECT_EQ(empty_line.bounds, (box{1, 1, 2, 2}));
    EXPECT_EQ(empty_area.bounds, box{});
    EXPECT_EQ(mesh.bounds, empty_box);
    // Neither the preset bounds of the empty line nor the mesh's empty_box may reach the root.
    EXPECT_EQ(root.bounds, box{});
}

TEST(boundingbox_visitor, icons_add_nothing)
{
    group root;
    auto& only_icon = root.add(std::make_unique<group>());
    only_icon.add(std::make_unique<icon_predefined>()).position = {50, 50};
    add_line(root, {{1, 1}, {2, 2}});
    measure(root);
    // The icon's position (50, 50) is not measured, so its group stays all zero. Merging that box
    // as a real one would pull the root's lower corner from (1, 1) to (0, 0).
    EXPECT_EQ(only_icon.bounds, box{});
    EXPECT_EQ(root.bounds, (box{1, 1, 2, 2}));
}

// A point at (0, 0) leaves the box all zero, so the next primitive replaces it.
TEST(boundingbox_visitor, point_at_origin_first)
{
    group root;
    root.add(std::make_unique<point>()).position = {0, 0};
    add_line(root, {{5, 5}, {6, 7}});
    measure(root);
    EXPECT_EQ(root.bounds, (box{5, 5, 6, 7}));

    // Away from the origin a box of zero size is merged like any other, so both points count.
    group points_only;
    points_only.add(std::make_unique<point>()).position = {3, 4};
    points_only.add(std::make_unique<point>()).position = {-1, 8};
    measure(points_only);
    EXPECT_EQ(points_only.bounds, (box{-1, 4, 3, 8}));
}

TEST(boundingbox_visitor, block_placed_by_its_matrix)
{
    group root;
    add_line(root.blocks["square"], {{0, 0}, {1, 1}});
    auto& placed = add_block(root, "square", conformal_matrix(2, 0, 0, 2, 10, 10));
    auto& unknown = add_block(root, "nowhere", conformal_matrix());
    unknown.bounds = {7, 7, 8, 8};
    measure(root);
    EXPECT_EQ(root.blocks.at("square").bounds, (box{0, 0, 1, 1}));
    EXPECT_EQ(placed.bounds, (box{10, 10, 12, 12}));
    EXPECT_EQ(unknown.bounds, (box{7, 7, 8, 8})); // never registered: unchanged, extends nothing
    // Scale 2 and offset 10 take the corners (0, 0) and (1, 1) to (10, 10) and (12, 12). The
    // definition's own box at 0..1 is not merged into the group that registers it.
    EXPECT_EQ(root.bounds, (box{10, 10, 12, 12}));

    // A rotated placement: the box of the four mapped corners.
    group turned;
    add_line(turned.blocks["s"], {{0, 0}, {2, 1}});
    // Maps (x, y) to (-y, x): corner (2, 0) goes to (0, 2) and (0, 1) to (-1, 0), so width and
    // height change places.
    auto& quarter = add_block(turned, "s", conformal_matrix(0, 1, -1, 0, 0, 0));
    measure(turned);
    EXPECT_EQ(quarter.bounds, (box{-1, 0, 0, 2}));
}

// A definition with nothing measurable adds no corners: mapping those of empty_box would
// give the block and every enclosing group bounds of ±1.7976931348623157e308.
TEST(boundingbox_visitor, empty_definition_extends_nothing)
{
    group root;
    root.blocks["hollow"].add(std::make_unique<icon_predefined>());
    auto& hollow = add_block(root, "hollow", conformal_matrix());
    add_line(root, {{1, 1}, {2, 3}});
    measure(root);
    EXPECT_EQ(root.blocks.at("hollow").bounds, empty_box); // the envelope over nothing
    EXPECT_EQ(hollow.bounds, box{});
    EXPECT_EQ(root.bounds, (box{1, 1, 2, 3}));
}

// The definition cache outlives the group that registered it.
TEST(boundingbox_visitor, definition_found_after_its_group_was_left)
{
    group root;
    auto& defining = root.add(std::make_unique<group>());
    add_line(defining.blocks["mark"], {{-1, -1}, {1, 1}});
    // Visited after the defining group was left; the shift by 100 turns x -1..1 into 99..101.
    auto& later = add_block(root, "mark", conformal_matrix(1, 0, 0, 1, 100, 0));
    // A nested group redefines the name; a block after it takes the newer definition.
    auto& redefining = root.add(std::make_unique<group>());
    add_line(redefining.blocks["mark"], {{0, 0}, {3, 3}});
    auto& latest = add_block(root, "mark", conformal_matrix());
    measure(root);
    EXPECT_EQ(later.bounds, (box{99, -1, 101, 1}));
    EXPECT_EQ(latest.bounds, (box{0, 0, 3, 3}));
}

TEST(boundingbox_visitor, envelope_walks_nested_groups)
{
    group definition;
    auto& nested = definition.add(std::make_unique<group>());
    nested.add(std::make_unique<point>()).position = {0, 0};
    add_line(nested, {{2, 3}, {4, 1}});
    // No visitor has run, so the extent has to come from the geometry and not from stored bounds.
    // The point at the origin counts here, unlike in the visitor's merge: without it the box would
    // start at (2, 1).
    EXPECT_EQ(envelope_of(definition), (box{0, 0, 4, 3}));
    EXPECT_EQ(envelope_of(group()), empty_box);
}
