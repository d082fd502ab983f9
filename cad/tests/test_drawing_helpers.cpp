// Drawing helpers: lines and area rings as survey lines, child names, loose primitives.

#include "cad/drawing_helpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace Hvl::cad;
using V2 = Hvl::vertex<double>;

namespace {

constexpr attribute_code name_code = four_cc("name");

std::unique_ptr<geom::line> polyline(std::vector<V2> v) { return std::make_unique<geom::line>(std::move(v)); }

// Callers pass each corner once, without repeating the first, so closing the ring is left to the
// conversion under test.
area_edge ring(std::vector<V2> v, bool inner)
{
    area_edge e;
    e.geometry.push_back(polyline(std::move(v)));
    e.inner = inner;
    return e;
}

// With nullopt the attribute is not created at all, which is a different state from an empty name
// that is stored.
std::unique_ptr<primitive> named(std::unique_ptr<primitive> p, std::optional<std::string> name)
{
    if (name)
        p->string_attributes[name_code] = *name;
    return p;
}

std::vector<std::string> names(const group& g)
{
    std::vector<std::string> out;
    for (const auto& c : g.children) {
        auto it = c->string_attributes.find(name_code);
        // The marker keeps a missing name distinguishable from an empty one in the comparisons.
        out.push_back(it == c->string_attributes.end() ? "<none>" : it->second);
    }
    return out;
}

} // namespace

// Three vertices make two sections, and the way back joins these into a single polyline that holds
// the shared corner once.
TEST(DrawingHelpers, LineToSurveyLineAndBack)
{
    line l;
    l.push_back(polyline({{0, 0}, {10, 0}, {10, 10}}));
    CSurveyLine s = survey_line_from_line(l);
    ASSERT_EQ(2, s.GetSectionCount()); // open: no section back to the start
    EXPECT_EQ(CSurveyLine::eLineRoute, s.line_type);
    EXPECT_TRUE(s.line_name.empty());

    const line again = line_from_survey_line(s);
    ASSERT_EQ(1u, again.size());
    // The 2-D input returns as a 3-D polyline; for any other piece type the reference cast would
    // throw and fail the test.
    EXPECT_EQ(3u, dynamic_cast<const geom::line_3d&>(*again[0]).vertices.size());

    EXPECT_EQ(0, survey_line_from_line(line()).GetSectionCount());
}

// Closing adds a section to each ring, so four corners give four sections and three give three.
// Inner rings share one name, which is not made unique.
TEST(DrawingHelpers, AreaRingsBecomeClosedNamedLines)
{
    area a;
    a.rings.push_back(ring({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, false));
    a.rings.push_back(ring({{10, 10}, {20, 10}, {20, 20}}, true));
    a.rings.push_back(ring({{50, 50}, {60, 50}, {60, 60}}, true));
    const auto lines = survey_lines_from_area(a);
    ASSERT_EQ(3u, lines.size());
    EXPECT_EQ("outer edge", lines[0].line_name);
    EXPECT_EQ("inner edge", lines[1].line_name);
    EXPECT_EQ("inner edge", lines[2].line_name);
    EXPECT_EQ(4, lines[0].GetSectionCount()); // closed
    EXPECT_EQ(3, lines[2].GetSectionCount());
    // The third ring starts at x = 50, which shows that the lines keep the order of the rings.
    EXPECT_EQ(50, lines[2].GetSections()[0].GetRecord().startX);
    // The conversion leaves these fields at their defaults for the caller to fill in.
    for (const auto& l : lines) {
        EXPECT_TRUE(l.file_name.empty());
        EXPECT_EQ(0, l.record_number);
        EXPECT_EQ(0, l.colour);
    }
}

TEST(DrawingHelpers, ChildNamesBecomeUnique)
{
    using N = std::optional<std::string>;
    // The first holder of a name keeps it and later ones get a numbered suffix. A missing name
    // counts as empty, so the second nameless child becomes "_1" while the first still has no
    // attribute. In the last case, the suffix is added to the full name: the second "a_1" becomes
    // "a_1_1".
    struct Case {
        std::vector<N> before;
        std::vector<std::string> after;
    } cases[] = {
        {{"a", "a", "b", "a"}, {"a", "a_1", "b", "a_2"}},
        {{std::nullopt, std::nullopt}, {"<none>", "_1"}},
        {{"", ""}, {"", "_1"}},
        // A child already called "a_1" further on keeps that name to itself: the
        // renamed second "a" takes the next free one.
        {{"a", "a", "a_1"}, {"a", "a_2", "a_1"}},
        {{"a", "a", "a_1", "a_1"}, {"a", "a_2", "a_1", "a_1_1"}},
    };
    for (const auto& c : cases) {
        group g;
        for (const auto& n : c.before)
            g.children.push_back(named(std::make_unique<point_3d>(), n));
        make_child_names_unique(g);
        EXPECT_EQ(c.after, names(g));
    }
}

// Root children that are not groups are loose. They move in their old order into a new layer
// placed after the existing ones.
TEST(DrawingHelpers, LoosePrimitivesMoveToARecoveryLayer)
{
    group g;
    g.children.push_back(named(std::make_unique<group>(), "L"));
    auto p = std::make_unique<point_3d>(Hvl::vertex3d<double, double>(1, 2, 3));
    p->id = 17;
    g.children.push_back(named(std::move(p), "P"));
    g.children.push_back(named(std::make_unique<line>(), "Q"));

    move_loose_primitives_to_layer(g);
    ASSERT_EQ((std::vector<std::string>{"L", "Recovery Layer"}), names(g));
    const auto& recovery = dynamic_cast<const group&>(*g.children[1]);
    ASSERT_EQ((std::vector<std::string>{"P", "Q"}), names(recovery));
    // Id and coordinates survive, so references by id still find the object after the move.
    EXPECT_EQ(17u, recovery.children[0]->id);
    EXPECT_EQ(3, dynamic_cast<const point_3d&>(*recovery.children[0]).z);
    EXPECT_TRUE(is_line(*recovery.children[1]));

    // With nothing loose, an empty recovery layer is added all the same: one child becomes two.
    group layers_only;
    layers_only.children.push_back(named(std::make_unique<group>(), "L"));
    move_loose_primitives_to_layer(layers_only);
    ASSERT_EQ(2u, layers_only.children.size());
    EXPECT_TRUE(dynamic_cast<const group&>(*layers_only.children[1]).children.empty());
}
