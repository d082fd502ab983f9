/*
 * Checks the draw2d model on its own, without a conversion: colour lookup in interpolate_map, the
 * state of freshly constructed primitives, box corners, and copying and visiting of groups. The
 * group tests build a small tree with `add`, which returns a reference to the stored child. They
 * then either change a clone and look at the source again, or let a visitor write down the order
 * of its calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "draw2d/model.h"
#include "draw2d/visitor.h"

using Hvl::color;
using Hvl::vertex;
using namespace Hvl::cad::draw2d;

namespace {

using ramp = Hvl::interpolate_map<float, color>;

// Channels are compared one by one with a few units of float rounding allowed, since interpolated
// colours need not be bit-exact.
void expect_colour(const color& got, const color& want)
{
    EXPECT_FLOAT_EQ(got.r, want.r);
    EXPECT_FLOAT_EQ(got.g, want.g);
    EXPECT_FLOAT_EQ(got.b, want.b);
    EXPECT_FLOAT_EQ(got.a, want.a);
}

// Records the order of operations it is called with.
class tracing_visitor : public visitor {
public:
    using visitor::visit;
    explicit tracing_visitor(bool descend_) : descend(descend_) {}
    void visit(const line&) override { trace.push_back("line"); }
    void visit(const point&) override { trace.push_back("point"); }
    void visit(const circle&) override { trace.push_back("circle"); }
    // The returned value decides whether `accept` goes into the group. The entry is written first,
    // so a refused group still shows up in the trace.
    bool enter_group(const group&) override
    {
        trace.push_back("enter");
        return descend;
    }
    void leave_group(const group&) override { trace.push_back("leave"); }
    bool descend;
    std::vector<std::string> trace;
};

} // namespace

// Keys outside the range take the nearest end's colour. At 5, halfway from 0 to 10, the colour
// channels are mixed to 0.5, but alpha is not: a mix of 1 and 0.5 would give 0.75.
TEST(interpolate_map, queries)
{
    const color black(0, 0, 0, 1), white_half(1, 1, 1, 0.5f);
    const ramp two{{0.0f, black}, {10.0f, white_half}};
    struct {
        float key;
        color want;
    } const cases[] = {
        {-5.0f, black},
        {0.0f, black},
        {5.0f, color(0.5f, 0.5f, 0.5f, 0.5f)}, // alpha is the upper entry's
        {10.0f, white_half},
        {20.0f, white_half},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        expect_colour(two.query(c.key), c.want);
    }

    // With a single entry there is nothing to mix, so keys below, on and above it give the same
    // colour.
    const ramp one{{3.0f, color(0.2f, 0.4f, 0.6f, 1)}};
    for (float k : {-100.0f, 3.0f, 1e6f})
        expect_colour(one.query(k), color(0.2f, 0.4f, 0.6f, 1));

    // A key on an inner entry gives that entry's colour.
    const ramp three{{0.0f, black}, {1.0f, color(0.3f, 0.7f, 0.1f, 1)}, {2.0f, color(1, 1, 1, 1)}};
    expect_colour(three.query(1.0f), color(0.3f, 0.7f, 0.1f, 1));
}

TEST(interpolate_map, empty_map_throws)
{
    const ramp none;
    try {
        (void)none.query(1.0f);
        // Reached only if the query returns; FAIL then ends the test.
        FAIL() << "no exception";
    } catch (const ramp::empty_error& e) {
        EXPECT_STREQ(e.what(), "cannot query empty interpolate_map");
    }
    // Callers may also catch the error as a std::runtime_error, so that base class has to stay.
    EXPECT_THROW((void)none.query(0.0f), std::runtime_error);
}

TEST(draw2d_model, bounding_box_of_fresh_kinds)
{
    EXPECT_EQ(point().bounding_box(), empty_box);
    EXPECT_EQ(icon_predefined().bounding_box(), empty_box);
    EXPECT_EQ(triangle_mesh().bounding_box(), empty_box);
    EXPECT_EQ(line().bounding_box(), box{});
    EXPECT_EQ(group().bounding_box(), box{});
    // The minimum is the largest double and the maximum the lowest, so the box is inside out and
    // the first finite point merged into it by min and max replaces both.
    EXPECT_EQ(empty_box.x_min, 1.7976931348623157e308);
    EXPECT_EQ(empty_box.x_max, -1.7976931348623157e308);
}

// Pins the values a primitive has before anything sets them. A fresh line has icon placement 2,
// whereas make_projection writes -1 when the source asks for no icon.
TEST(draw2d_model, construction_values)
{
    const line l;
    EXPECT_EQ(l.width, 0.0003);
    EXPECT_EQ(l.label_placement, 1u);
    EXPECT_EQ(l.icon_placement, 2u);
    EXPECT_EQ(l.icon().icon_id, no_icon);
    EXPECT_FALSE(l.hidden);
    EXPECT_EQ(l.scam, 0.0);
    const point_cloud c;
    EXPECT_EQ(c.point_size, 8.0f);
    EXPECT_EQ(c.world_size, 0.0f);
    EXPECT_EQ(c.color, color(0, 0, 0, 1));
    EXPECT_EQ(area().fill_color, color(0, 0, 0, 0));
}

TEST(draw2d_model, corners_order)
{
    // The order starts at the minimum corner and changes x first: (1, 2), (3, 2), (3, 5), (1, 5).
    // The second overload writes the same four into the caller's array, which needs room for them,
    // and returns the position after the last.
    const box b{1, 2, 3, 5};
    const std::vector<vertex<double>> want = {{1, 2}, {3, 2}, {3, 5}, {1, 5}};
    EXPECT_EQ(corners(b), want);
    vertex<double> out[4];
    EXPECT_EQ(corners(b, out), out + 4);
    EXPECT_EQ(std::vector<vertex<double>>(out, out + 4), want);
}

TEST(draw2d_model, group_clone_is_deep_and_keeps_order)
{
    group source;
    auto& first = source.add(std::make_unique<line>());
    first.vertices = {{0, 0}, {1, 1}};
    first.text = u"first";
    auto& second = source.add(std::make_unique<point>());
    second.position = {5, 6};
    auto inner = std::make_unique<group>();
    inner->add(std::make_unique<circle>()).radius = 2;
    source.add(std::move(inner));
    source.blocks["buoy"].add(std::make_unique<point>()).position = {1, 1};
    source.bounds = {0, 0, 6, 6};

    const std::unique_ptr<primitive> copy_ptr = source.clone();
    // `clone` returns the base type; the reference cast throws if the copy is not a group.
    group& copy = dynamic_cast<group&>(*copy_ptr);
    ASSERT_EQ(copy.children.size(), 3u);
    ASSERT_NE(dynamic_cast<line*>(copy.children[0].get()), nullptr);
    ASSERT_NE(dynamic_cast<point*>(copy.children[1].get()), nullptr);
    ASSERT_NE(dynamic_cast<group*>(copy.children[2].get()), nullptr);
    EXPECT_EQ(copy.bounds, source.bounds);

    // Changes to the copy stay in the copy.
    dynamic_cast<line&>(*copy.children[0]).vertices[0] = {9, 9};
    dynamic_cast<line&>(*copy.children[0]).text = u"changed";
    dynamic_cast<circle&>(*dynamic_cast<group&>(*copy.children[2]).children[0]).radius = 7;
    dynamic_cast<point&>(*copy.blocks.at("buoy").children[0]).position = {3, 3};
    // Indexing with a new name inserts an empty block, so this gives the copy a second one while
    // the source must still count 1.
    copy.blocks["other"];
    EXPECT_EQ(first.vertices[0], vertex<double>(0, 0));
    EXPECT_EQ(first.text, u"first");
    EXPECT_EQ(dynamic_cast<circle&>(*dynamic_cast<group&>(*source.children[2]).children[0]).radius, 2);
    EXPECT_EQ(dynamic_cast<point&>(*source.blocks.at("buoy").children[0]).position, vertex<double>(1, 1));
    EXPECT_EQ(source.blocks.size(), 1u);
}

TEST(draw2d_model, group_accept_walks_children_in_order)
{
    group g;
    g.add(std::make_unique<line>());
    g.add(std::make_unique<group>()).add(std::make_unique<circle>());
    g.add(std::make_unique<point>());
    tracing_visitor all(true);
    g.accept(all);
    // The inner group's enter and leave enclose its circle and come before the point, so the walk
    // goes depth first.
    EXPECT_EQ(all.trace, (std::vector<std::string>{"enter", "line", "enter", "circle", "leave", "point", "leave"}));

    tracing_visitor none(false);
    g.accept(none);
    // A refused group gets neither its children visited nor a matching leave, so a visitor must
    // not count on the two being paired.
    EXPECT_EQ(none.trace, std::vector<std::string>{"enter"});
}
