/*
 * Checks the CAD data model from the bottom up: four-character codes, colour packing, attribute
 * maps, the primitives that own children or geometry, and the helpers that search or visit
 * children. Most tests build small objects on the stack, change them through public members and
 * compare the result with exact values. A group owns its children and a line its pieces through
 * unique_ptr, so several tests keep a raw pointer or reference before ownership moves and later
 * compare addresses to tell sharing from copying. Colour and spline tests run from tables whose
 * legend or message is printed with a failure.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>

#include "cad/primitives.h"
#include "cad/visitor.h"

using namespace Hvl;
using namespace Hvl::cad;

namespace {

// Being constexpr, this also requires four_cc to work at compile time. The tests use it as the key
// for names in string_attributes.
constexpr attribute_code primitive_name_code = four_cc("name");

// Bytes of a packed value as they lie in a little-endian file.
std::array<unsigned, 4> bytes_of(std::uint32_t v) { return {v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, v >> 24}; }

// Inverse of bytes_of: b0 is the byte that comes first in a little-endian file and ends up lowest.
// For example, 00 00 FF 80 gives 0x80FF0000.
std::uint32_t from_bytes(unsigned b0, unsigned b1, unsigned b2, unsigned b3)
{
    return b0 | b1 << 8 | b2 << 16 | std::uint32_t(b3) << 24;
}

} // namespace

// With 'n' (0x6E) in the top byte, comparing codes as numbers orders them alphabetically. The
// sorted-key test further down depends on that.
TEST(FourCc, FirstCharacterIsMostSignificant)
{
    EXPECT_EQ(four_cc("name"), 0x6E616D65u);
    EXPECT_EQ(four_cc("grup"), 0x67727570u);
}

// --- colours ---

struct PackCase {
    // Printed with a failing check, since both packings of all the cases run through one loop.
    const char* legend;
    color c;
    std::uint32_t rgba; // red in the low byte
    std::uint32_t bgra; // blue in the low byte
};

TEST(Colour, PacksInBothByteOrders)
{
    // First case: 0.5 * 255 = 127.5 is cut to 0x7F, so from the low byte up the rgba value holds
    // FF 7F 00 FF, which reads 0xFF007FFF as a number. The bgra value swaps only the red and blue
    // bytes and reads 0xFFFF7F00. Out-of-range and NaN channels have to be settled before the
    // conversion to an integer, because C++ leaves that conversion undefined for them.
    const PackCase cases[] = {
        {"0.5 truncates to 127", {1.0f, 0.5f, 0.0f, 1.0f}, 0xFF007FFFu, 0xFFFF7F00u},
        {"all zero", {0, 0, 0, 0}, 0x00000000u, 0x00000000u},
        {"blue, half alpha", {0.0f, 0.0f, 1.0f, 128.0f / 255.0f}, 0x80FF0000u, 0x800000FFu},
        {"above 1 saturates", {1.5f, 0.0f, 0.0f, 1.0f}, 0xFF0000FFu, 0xFFFF0000u},
        {"below 0 saturates", {-0.1f, 0.0f, 0.0f, 1.0f}, 0xFF000000u, 0xFF000000u},
        {"NaN gives 0", {std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.0f, 1.0f}, 0xFF00FF00u, 0xFF00FF00u},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(k.c.to_rgba32(), k.rgba) << k.legend;
        EXPECT_EQ(k.c.to_bgra32(), k.bgra) << k.legend;
    }
}

TEST(Colour, FileBytesOfTheTwoPackings)
{
    // Red 1, green 0.5, blue 0, alpha 1: "00 7F FF FF" as an attribute value, "FF 7F 00 FF" as 'Colr'.
    const color c(1.0f, 0.5f, 0.0f, 1.0f);
    EXPECT_EQ(bytes_of(c.to_bgra32()), (std::array<unsigned, 4>{0x00, 0x7F, 0xFF, 0xFF}));
    EXPECT_EQ(bytes_of(c.to_rgba32()), (std::array<unsigned, 4>{0xFF, 0x7F, 0x00, 0xFF}));
}

TEST(Colour, UnpacksTheSameBytesDifferently)
{
    // The value is 0x80FF0000. Its third byte, FF, is blue in rgba order and red in bgra order,
    // while alpha 0x80 stays in the top byte for both.
    const std::uint32_t v = from_bytes(0x00, 0x00, 0xFF, 0x80);
    const color p1 = color::from_rgba32(v);
    EXPECT_EQ(p1, color(0.0f, 0.0f, 1.0f, static_cast<float>(128 / 255.0)));
    const color p2 = color::from_bgra32(v);
    EXPECT_EQ(p2, color(1.0f, 0.0f, 0.0f, static_cast<float>(128 / 255.0)));
}

// Packing truncates, so a channel unpacked to a float slightly below b / 255 would come back as b
// - 1. The loop proves that this happens for no byte value.
TEST(Colour, EveryByteSurvivesARoundTrip)
{
    // A colour read from a file and written again must not drift by one step.
    for (std::uint32_t b = 0; b < 256; ++b) {
        // Each of the four expressions is a permutation of 0..255 (multiplying by 7 is one because
        // 7 is odd), so every channel meets every byte value within 256 rounds. For b = 37 the
        // bytes are 37, 218, 3 and 127.
        const std::uint32_t v = from_bytes(b, 255 - b, (b * 7) & 0xFF, b ^ 0x5A);
        EXPECT_EQ(color::from_rgba32(v).to_rgba32(), v) << b;
        EXPECT_EQ(color::from_bgra32(v).to_bgra32(), v) << b;
    }
}

// --- attribute maps ---

TEST(Attributes, MissingCodeReturnsTheCallersDefaultObject)
{
    point_3d p;
    const std::int32_t fallback_int = -7;
    const double fallback_double = 2.5;
    const color fallback_colour(0.1f, 0.2f, 0.3f, 0.4f);
    // The addresses are compared, not the values: for a missing code the getter returns a
    // reference to the very object passed in. A caller that binds the result must therefore keep
    // the default alive, and a temporary would leave the reference dangling.
    EXPECT_EQ(&p.get_int_attribute(four_cc("hide"), fallback_int), &fallback_int);
    EXPECT_EQ(&p.get_double_attribute(four_cc("rad1"), fallback_double), &fallback_double);
    EXPECT_EQ(&p.get_colour_attribute(four_cc("lcol"), fallback_colour), &fallback_colour);

    p.int_attributes[four_cc("hide")] = 1;
    p.double_attributes[four_cc("rad1")] = 4.0;
    p.colour_attributes[four_cc("lcol")] = color(1, 0, 0, 1);
    EXPECT_EQ(p.get_int_attribute(four_cc("hide"), fallback_int), 1);
    // Once the code is present the result must no longer refer to the default, even if the two
    // values happened to be equal.
    EXPECT_NE(&p.get_int_attribute(four_cc("hide"), fallback_int), &fallback_int);
    EXPECT_EQ(p.get_double_attribute(four_cc("rad1"), fallback_double), 4.0);
    EXPECT_EQ(p.get_colour_attribute(four_cc("lcol"), fallback_colour), color(1, 0, 0, 1));
    EXPECT_TRUE(p.has_colour_attribute(four_cc("lcol")));
    EXPECT_FALSE(p.has_colour_attribute(four_cc("fcol")));
}

// The comparison folds no case and trims no blanks, and a missing attribute differs from one that
// holds an empty text.
TEST(Attributes, AttributeEqualsIsExactAndNeedsTheCode)
{
    group g;
    EXPECT_FALSE(g.attribute_equals(primitive_name_code, "")); // absent, even against the empty text
    g.string_attributes[primitive_name_code] = "Layer";
    EXPECT_TRUE(g.attribute_equals(primitive_name_code, "Layer"));
    EXPECT_FALSE(g.attribute_equals(primitive_name_code, "LAYER"));
    EXPECT_FALSE(g.attribute_equals(primitive_name_code, "Layer "));
    EXPECT_FALSE(g.attribute_equals(four_cc("text"), "Layer"));
}

TEST(Attributes, WritingInsertsZeroThenAssignsAndKeepsKeysSorted)
{
    point_3d p;
    p.int_attributes[four_cc("zzzz")] = 3;
    // A code may also be a plain small number. 1500 is far below 0x61616161, the code of "aaaa",
    // so it has to come first in the sorted list.
    p.int_attributes[1500] = 9;
    p.int_attributes[four_cc("aaaa")] = 1;
    EXPECT_EQ(p.int_attributes[four_cc("new!")], 0); // inserted as zero
    p.int_attributes[four_cc("aaaa")] = 2;           // assigned, not duplicated
    // The bare subscript is the write under test: it inserts an empty string under the key, just
    // as the int map inserts 0.
    p.string_attributes[primitive_name_code];
    EXPECT_TRUE(p.string_attributes.contains(primitive_name_code));
    EXPECT_EQ(p.string_attributes.at(primitive_name_code), "");

    std::vector<attribute_code> keys;
    for (const auto& [k, v] : p.int_attributes)
        keys.push_back(k);
    // "new!" is listed because merely reading it through operator[] above inserted it. "aaaa"
    // appears once although it was written twice.
    EXPECT_EQ(keys, (std::vector<attribute_code>{1500, four_cc("aaaa"), four_cc("new!"), four_cc("zzzz")}));
    EXPECT_EQ(p.int_attributes.at(four_cc("aaaa")), 2);

    // For an existing key the returned iterator points to the updated element and the flag is
    // false.
    auto [it, inserted] = p.int_attributes.insert_or_assign(four_cc("aaaa"), 5);
    EXPECT_FALSE(inserted);
    EXPECT_EQ(it->second, 5);
    EXPECT_EQ(p.int_attributes.erase(four_cc("zzzz")), 1u);
    // Erasing a missing key is no error and reports 0 removed elements, whereas at() on that key
    // throws.
    EXPECT_EQ(p.int_attributes.erase(four_cc("zzzz")), 0u);
    EXPECT_THROW(p.int_attributes.at(four_cc("zzzz")), std::out_of_range);
}

TEST(Attributes, CustomKeysSortByUnsignedBytes)
{
    group g;
    g.custom_attributes["b"] = "2";
    // This is a UTF-8 key whose first byte is 0xC3, or 195. Compared as signed char it would be
    // -61 and sort before "FileType"; compared as unsigned it comes last.
    g.custom_attributes["\xC3\xA9"] = "e-acute";
    g.custom_attributes["a"] = "1";
    g.custom_attributes["FileType"] = "Lineplanning";
    std::vector<std::string> keys;
    for (const auto& kv : g.custom_attributes)
        keys.push_back(kv.first);
    EXPECT_EQ(keys, (std::vector<std::string>{"FileType", "a", "b", "\xC3\xA9"}));
}

// --- primitives ---

TEST(Primitives, KindsAndKindTests)
{
    group g;
    point_3d p;
    line l;
    area a;
    point_cloud pc;
    triangle_mesh m;
    // One row per kind, with the expected answer of each kind test. A group answers false to all
    // five; each other kind answers true to exactly one.
    struct Row {
        const primitive* object;
        int kind;
        bool point, line, area, cloud, mesh;
    };
    const Row rows[] = {
        {&g, 1, false, false, false, false, false},  {&p, 2, true, false, false, false, false},
        {&l, 3, false, true, false, false, false},   {&a, 4, false, false, true, false, false},
        {&pc, 5, false, false, false, true, false},  {&m, 6, false, false, false, false, true},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.object->kind(), r.kind);
        EXPECT_EQ(is_point_3d(*r.object), r.point) << r.kind;
        EXPECT_EQ(is_line(*r.object), r.line) << r.kind;
        EXPECT_EQ(is_area(*r.object), r.area) << r.kind;
        EXPECT_EQ(is_point_cloud(*r.object), r.cloud) << r.kind;
        EXPECT_EQ(is_triangle_mesh(*r.object), r.mesh) << r.kind;
    }
}

// The subclass reports kind 42 and is still accepted as a line, so the is_ functions look at the
// C++ type. Code that switches on kind() and code that calls is_line can therefore disagree for
// derived types.
TEST(Primitives, KindTestsFollowTheDynamicTypeNotKind)
{
    struct odd_line : line {
        int kind() const override { return 42; }
    };
    odd_line l;
    EXPECT_TRUE(is_line(l));
    EXPECT_EQ(l.kind(), 42);
}

TEST(Primitives, AddPointAppendsAFreshPoint)
{
    group g;
    g.string_attributes[primitive_name_code] = "layer";
    // The reference stays valid across the next add_point because children holds pointers: growing
    // the vector moves the pointers, not the points.
    point_3d& origin = g.add_point();
    point_3d& p = g.add_point(vertex3d<double, double>(1, 2, 3));
    ASSERT_EQ(g.children.size(), 2u);
    EXPECT_EQ(g.children[0].get(), &origin);
    EXPECT_EQ(g.children[1].get(), &p);
    EXPECT_EQ(origin.position(), (vertex3d<double, double>(0, 0, 0)));
    EXPECT_EQ(p.position(), (vertex3d<double, double>(1, 2, 3)));
    // The new point takes nothing from its parent: the id is 0 and the group's name is not passed
    // down.
    EXPECT_EQ(p.id, 0u);
    EXPECT_TRUE(p.string_attributes.empty());
    EXPECT_TRUE(p.int_attributes.empty());
}

TEST(Primitives, AddChildrenOfEveryKindInOrder)
{
    group g;
    group& layer = g.add_group();
    line& l = g.add_line();
    triangle_mesh& mesh = g.add_triangle_mesh();
    ASSERT_EQ(g.children.size(), 3u);
    EXPECT_EQ(g.children[0].get(), &layer);
    EXPECT_EQ(g.children[1].get(), &l);
    EXPECT_EQ(g.children[2].get(), &mesh);
    EXPECT_TRUE(layer.children.empty());
    EXPECT_TRUE(l.empty());
    EXPECT_EQ(mesh.id, 0u);
    mesh.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // add_triangle returns the index of the triangle it appended, counting from 0. The corner
    // order is stored as given, so 2, 1, 0 keeps its reversed winding.
    EXPECT_EQ(mesh.add_triangle(0, 1, 2), 0u);
    EXPECT_EQ(mesh.add_triangle(2, 1, 0), 1u);
    ASSERT_EQ(mesh.triangles.size(), 2u);
    EXPECT_EQ(mesh.triangles[1], (std::array<unsigned, 3>{2, 1, 0}));
}

// Builds root > layer > (line, area), with ids 1 to 4, so the clone has to recurse through two
// levels of children and on into the geometry of both leaves.
TEST(Primitives, CloneOfAGroupTreeSharesNothing)
{
    group root;
    root.id = 1;
    root.string_attributes[primitive_name_code] = "root";
    auto layer = std::make_unique<group>();
    layer->id = 2;
    layer->string_attributes[primitive_name_code] = "layer";
    auto ln = std::make_unique<line>();
    ln->id = 3;
    ln->push_back(std::make_unique<geom::line_3d>(std::vector<vertex3d<double, double>>{{0, 0, 0}, {1, 1, 1}}));
    // Taken before ln is moved into the layer. The line itself never moves in memory, so the
    // pointer stays good as long as root owns the tree.
    line* source_line = ln.get();
    layer->children.push_back(std::move(ln));
    auto ar = std::make_unique<area>();
    ar->id = 4;
    ar->rings.push_back({});
    ar->rings.back().geometry.push_back(std::make_unique<geom::arc>());
    ar->rings.back().inner = true;
    layer->children.push_back(std::move(ar));
    root.children.push_back(std::move(layer));

    auto copy_ptr = root.clone();
    // clone returns a pointer to the base type. The reference casts throw std::bad_cast if a node
    // was copied as another type, which fails the test.
    auto& copy = dynamic_cast<group&>(*copy_ptr);
    auto& copy_layer = dynamic_cast<group&>(*copy.children.at(0));
    auto& copy_line = dynamic_cast<line&>(*copy_layer.children.at(0));
    auto& copy_area = dynamic_cast<area&>(*copy_layer.children.at(1));

    EXPECT_EQ(copy.id, 1u);
    EXPECT_EQ(copy_layer.id, 2u);
    EXPECT_EQ(copy_line.id, 3u);
    EXPECT_EQ(copy_area.id, 4u);
    EXPECT_NE(&copy_line, source_line);
    ASSERT_EQ(copy_line.size(), 1u);
    EXPECT_NE(copy_line[0].get(), (*source_line)[0].get());
    EXPECT_TRUE(copy_area.rings.front().inner);
    ASSERT_EQ(copy_area.rings.front().geometry.size(), 1u);
    EXPECT_TRUE(geom::is_arc(*copy_area.rings.front().geometry[0]));

    // Different addresses do not rule out shared contents, so the copy is changed and the source
    // must still show the old name and the old coordinate.
    copy_layer.string_attributes[primitive_name_code] = "changed";
    dynamic_cast<geom::line_3d&>(*copy_line[0]).vertices[0].x = 99;
    EXPECT_TRUE(root.children[0]->attribute_equals(primitive_name_code, "layer"));
    EXPECT_EQ(dynamic_cast<geom::line_3d&>(*(*source_line)[0]).vertices[0].x, 0.0);
}

TEST(Primitives, CopyAssignmentOfAGroupIsDeep)
{
    group a;
    a.add_point(vertex3d<double, double>(1, 1, 1)).id = 5;
    group b;
    // b starts with a child of its own, so a size of 1 after the assignment shows that the old
    // child was replaced and not added to.
    b.add_point();
    b = a;
    ASSERT_EQ(b.children.size(), 1u);
    EXPECT_NE(b.children[0].get(), a.children[0].get());
    EXPECT_EQ(b.children[0]->id, 5u);
}

TEST(Primitives, MoveKeepsTheIdAndTakesTheMaps)
{
    // Only the target is checked; the test promises nothing about the contents of p after the
    // move.
    point_3d p;
    p.id = 12;
    p.string_attributes[primitive_name_code] = "x";
    point_3d q(std::move(p));
    EXPECT_EQ(q.id, 12u);
    EXPECT_TRUE(q.attribute_equals(primitive_name_code, "x"));
}

// --- has_closed_part ---

TEST(Line, HasClosedPart)
{
    using V2 = vertex<double>;
    using V3 = vertex3d<double, double>;
    // The unique_ptr makes a Case move-only, which is why the table grows by push_back: an
    // initializer list would have to copy its elements.
    struct Case {
        const char* legend;
        std::unique_ptr<geom::primitive> piece;
        bool closed;
    };
    std::vector<Case> cases;
    cases.push_back({"2-D ends equal", std::make_unique<geom::line>(std::vector<V2>{{0, 0}, {1, 0}, {0, 0}}), true});
    // Together with the next case this brackets the closing tolerance: ends 5e-5 apart count as
    // equal, ends 2e-4 apart do not.
    cases.push_back({"2-D ends 5e-5 apart", std::make_unique<geom::line>(std::vector<V2>{{0, 0}, {1, 1}, {5e-5, 0}}), true});
    cases.push_back({"2-D ends 2e-4 apart", std::make_unique<geom::line>(std::vector<V2>{{0, 0}, {1, 1}, {2e-4, 0}}), false});
    // First and last are the same vertex here, so the distance is 0 and the piece counts as
    // closed. With no vertex there is nothing to compare, and the answer is false.
    cases.push_back({"single vertex", std::make_unique<geom::line>(std::vector<V2>{{3, 4}}), true});
    cases.push_back({"no vertex", std::make_unique<geom::line>(), false});
    cases.push_back({"3-D ends differ in z only", std::make_unique<geom::line_3d>(std::vector<V3>{{0, 0, 0}, {1, 1, 0}, {0, 0, 1}}), false});
    cases.push_back({"3-D ends 5e-5 apart in z", std::make_unique<geom::line_3d>(std::vector<V3>{{0, 0, 0}, {1, 1, 0}, {0, 0, 5e-5}}), true});
    {
        // The ends of this arc coincide, yet only polylines are considered, so callers that want
        // full circles must test for them separately.
        auto full = std::make_unique<geom::arc>();
        full->end_angle = 2 * std::numbers::pi;
        full->radius = 1;
        cases.push_back({"full-circle arc never counts", std::move(full), false});
    }
    cases.push_back({"spline never counts", std::make_unique<geom::spline>(), false});

    for (auto& k : cases) {
        line l;
        // The piece moves into the line, so each case can be used only once; the legend stays
        // behind for the message.
        l.push_back(std::move(k.piece));
        EXPECT_EQ(l.has_closed_part(), k.closed) << k.legend;
    }
    EXPECT_FALSE(line().has_closed_part());

    line mixed; // one closed piece among open ones is enough
    mixed.push_back(std::make_unique<geom::line>(std::vector<V2>{{0, 0}, {1, 0}}));
    mixed.push_back(std::make_unique<geom::line_3d>(std::vector<V3>{{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}));
    EXPECT_TRUE(mixed.has_closed_part());
}

// --- arc_3d from start, end and signed radius ---

namespace {

// Angles are bearings; compare them as directions.
void expect_bearing(double actual, double expected, const char* legend)
{
    EXPECT_NEAR(std::sin(actual), std::sin(expected), 1e-12) << legend;
    // Both functions are needed: the sine alone cannot tell an angle from pi minus it, nor the
    // cosine an angle from its negative. Angles a full turn apart, such as -3pi/4 and 5pi/4, pass
    // as equal.
    EXPECT_NEAR(std::cos(actual), std::cos(expected), 1e-12) << legend;
}

// Bearings run clockwise from the +y axis, so x takes the sine and y the cosine: angle 0 lies at
// (0, r) from the centre, pi/2 at (r, 0).
void expect_on_arc(const geom::arc_3d& a, const vertex3d<double, double>& p, double angle, const char* legend)
{
    EXPECT_NEAR(a.centre_x + a.radius * std::sin(angle), p.x, 1e-12) << legend;
    EXPECT_NEAR(a.centre_y + a.radius * std::cos(angle), p.y, 1e-12) << legend;
}

} // namespace

TEST(Arc3d, FromStartEndAndSignedRadius)
{
    constexpr double pi = std::numbers::pi;
    const double s2 = std::sqrt(2.0);
    struct Case {
        const char* legend;
        vertex3d<double, double> s, e;
        double r;
        double cx, cy, cz;
        bool ccw;
        double start_angle, end_angle;
    };
    // In the quarter cases the half chord is 1 and the radius sqrt(2), so the centre lies sqrt(2 -
    // 1) = 1 away from the chord's midpoint (1, 0). A positive radius puts it to the right of
    // travel, at (1, -1), and a negative one to the left, at (1, 1). The centre height is the mean
    // of the end heights, for example (0 + 10) / 2 = 5.
    const Case cases[] = {
        {"half circle, r = 1", {0, 0, 0}, {2, 0, 10}, 1.0, 1, 0, 5, false, -pi / 2, pi / 2},
        {"half circle, r = -1", {0, 0, 0}, {2, 0, 10}, -1.0, 1, 0, 5, true, -pi / 2, pi / 2},
        {"quarter, centre right of chord", {0, 0, 0}, {2, 0, 0}, s2, 1, -1, 0, false, -pi / 4, pi / 4},
        {"quarter, centre left of chord", {0, 0, 0}, {2, 0, 0}, -s2, 1, 1, 0, true, -3 * pi / 4, 3 * pi / 4},
        {"radius below half chord clamps", {0, 0, 0}, {10, 0, 4}, 2.0, 2, 0, 2, false, -pi / 2, pi / 2},
    };
    for (const auto& k : cases) {
        const geom::arc_3d a(k.s, k.e, k.r);
        // The sign of the radius survives only in counter_clockwise; the stored radius is
        // positive.
        EXPECT_EQ(a.radius, std::fabs(k.r)) << k.legend;
        EXPECT_EQ(a.counter_clockwise, k.ccw) << k.legend;
        EXPECT_NEAR(a.centre_x, k.cx, 1e-12) << k.legend;
        EXPECT_NEAR(a.centre_y, k.cy, 1e-12) << k.legend;
        EXPECT_EQ(a.centre_z, k.cz) << k.legend;
        EXPECT_EQ(a.start, k.s) << k.legend;
        EXPECT_EQ(a.end, k.e) << k.legend;
        expect_bearing(a.start_angle, k.start_angle, k.legend);
        expect_bearing(a.end_angle, k.end_angle, k.legend);
        // expect_bearing ignores full turns, so the range of the stored start angle, -pi/2 to
        // 3pi/2, is checked separately. The bearing -3pi/4 must therefore be stored as 5pi/4.
        EXPECT_GE(a.start_angle, -pi / 2 - 1e-12) << k.legend;
        EXPECT_LE(a.start_angle, 3 * pi / 2 + 1e-12) << k.legend;
        expect_on_arc(a, k.s, a.start_angle, k.legend);
        // In the clamped case radius 2 cannot span a half chord of 5. The centre sits at (2, 0),
        // so the end angle leads to (4, 0) and not to the end (10, 0). The legend text selects
        // this exception, so rewording it changes what is checked.
        if (std::string(k.legend).find("clamps") == std::string::npos)
            expect_on_arc(a, k.e, a.end_angle, k.legend);
        EXPECT_TRUE(a.int_arrays.empty() && a.double_arrays.empty()) << k.legend;
    }
}

// --- geometry pieces ---

TEST(Geometry, ArcKindTestsAndClones)
{
    geom::arc a;
    geom::arc_3d a3;
    geom::line l;
    EXPECT_TRUE(geom::is_arc(a));
    // An arc_3d does not count as an arc, so code that handles both has to ask both questions.
    EXPECT_FALSE(geom::is_arc(a3));
    EXPECT_TRUE(geom::is_arc_3d(a3));
    EXPECT_FALSE(geom::is_arc_3d(l));

    geom::elliptical_arc e;
    e.semi_axis_x = 3;
    e.start = {1, 2};
    // The arrays belong to the attribute part of a piece; a clone that copied only the geometric
    // fields would lose them.
    e.double_arrays[four_cc("zma1")] = {1.0, 2.0};
    auto copy = e.clone();
    auto& ec = dynamic_cast<geom::elliptical_arc&>(*copy);
    EXPECT_EQ(ec.semi_axis_x, 3);
    EXPECT_EQ(ec.start, (vertex<double>(1, 2)));
    EXPECT_EQ(ec.double_arrays.at(four_cc("zma1")), (std::vector<double>{1.0, 2.0}));
}

TEST(Geometry, SplineInvariants)
{
    using V3 = vertex3d<double, double>;
    const std::vector<V3> four(4);
    // A valid spline has control points + degree + 1 knots, here 4 + 3 + 1 = 8.
    const geom::spline cubic(four, std::vector<double>(8), 3);
    EXPECT_EQ(cubic.degree, 3u);
    EXPECT_EQ(cubic.control_points.size(), 4u);

    struct Case {
        std::size_t points, knots;
        std::uint32_t degree;
        const char* message;
    };
    // Each row breaks one rule only, so the message identifies the check that fired. Row one has a
    // fitting knot count (4 + 0 + 1 = 5) but degree 0; row two fits too (3 + 3 + 1 = 7) but has
    // fewer than degree + 1 = 4 points; row three has 7 knots where 8 are needed.
    const Case bad[] = {
        {4, 5, 0, "spline degree must be positive"},
        {3, 7, 3, "spline does not have enough control points for the given polynomial degree"},
        {4, 7, 3, "spline knot count does not fit its control points and degree"},
    };
    for (const auto& k : bad) {
        try {
            geom::spline s(std::vector<V3>(k.points), std::vector<double>(k.knots), k.degree);
            ADD_FAILURE() << k.message;
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), k.message);
        }
    }
}

// --- helpers over children ---

TEST(Helpers, FindChildByAttribute)
{
    group root;
    root.add_point().string_attributes[primitive_name_code] = "A";
    auto layer = std::make_unique<group>();
    layer->string_attributes[primitive_name_code] = "B";
    group* b = layer.get();
    root.children.push_back(std::move(layer));
    root.add_point().string_attributes[primitive_name_code] = "B"; // a later namesake

    // The search returns the first match in child order, so the group is found and not the point
    // added after it. No match gives end(), as the lower-case "b" shows.
    auto it = find_child_by_attribute(root.children, primitive_name_code, "B");
    ASSERT_NE(it, root.children.end());
    EXPECT_EQ(it->get(), b);
    EXPECT_EQ(find_child_by_attribute(root.children, primitive_name_code, "b"), root.children.end());
    EXPECT_EQ(find_child_by_attribute(root.children, four_cc("text"), "A"), root.children.end());

    // A const container must work as well and yield an iterator comparable with its own begin().
    const group& croot = root;
    EXPECT_EQ(find_child_by_attribute(croot.children, primitive_name_code, "A"), croot.children.begin());
}

TEST(Helpers, AnyChildStopsAtTheFirstMatch)
{
    group root;
    root.add_point();
    root.children.push_back(std::make_unique<line>());
    root.add_point();
    int calls = 0;
    EXPECT_TRUE(any_child(root.children, [&](const primitive& p) {
        ++calls;
        return is_line(p);
    }));
    // The first point is rejected, the line matches, and the last point is never asked.
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(any_child(root.children, [](const primitive& p) { return is_area(p); }));
    // Without children the answer is false even though the predicate accepts everything.
    EXPECT_FALSE(any_child(group().children, [](const primitive&) { return true; }));
}

TEST(Helpers, AcceptAllVisitsInOrder)
{
    group root;
    root.add_point().id = 1;
    root.children.push_back(std::make_unique<line>());
    root.children.back()->id = 2;
    root.add_point().id = 3;
    std::vector<std::uint32_t> seen;
    function_call_visitor v([&](const primitive& p) { seen.push_back(p.id); });
    accept_all(root.children, v);
    // Only the children are visited: the root's own id, 0, does not show up.
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{1, 2, 3}));
}
