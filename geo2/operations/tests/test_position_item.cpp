/*
 * Checks the value that pairs a coordinate triple with a name, a code, a kind, a tolerance and
 * state bits. The tests go from comparing two such values, through the tolerance that follows from
 * the kind and the angle conversion done in place, to the state that decides validity and the
 * printed text. Comparisons run from tables. The conversion and setter tests change one object
 * step by step, so their later lines depend on the earlier ones.
 */
#include "geo2/operations/position_item.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Hvl::geo2;

TEST(PositionItem, MatchingAndReferenceTable)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct row {
        const char* legend;
        position_item a, b;
        bool matches, same_reference;
    };
    // When both sides carry a code the codes decide, so "A" and "B" with code 3 still agree; if
    // either side has none, the names are compared. Kind 0xFFFF fits whatever the other side has.
    // same_reference leaves the kind out, so 274 against 4113 gives false for matches but true for
    // same_reference.
    const row rows[] = {
        {"codes equal, kinds equal", {"A", 3, 274}, {"B", 3, 274}, true, true},
        {"codes equal, kinds differ", {"A", 3, 274}, {"A", 3, 4113}, false, true},
        {"codes equal, wildcard kind", {"A", 3, 274}, {"B", 3, 0xFFFF}, true, true},
        {"codes differ", {"A", 3, 274}, {"A", 4, 274}, false, false},
        {"no codes, names decide", {"A", 274}, {"A", 274}, true, true},
        {"no codes, names differ", {"A", 274}, {"B", 274}, false, false},
        {"one code, names decide", {"A", 3, 274}, {"A", 274}, true, true},
        {"no codes, kinds differ", {"A", 274}, {"A", 4113}, false, true},
        {"no codes, wildcard kind", {"A", 0xFFFF}, {"A", 4113}, true, true},
        {"names are case-sensitive", {"wgs 84", 274}, {"WGS 84", 274}, false, false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(r.a.matches(r.b), r.matches) << r.legend;
        EXPECT_EQ(r.a.same_reference(r.b), r.same_reference) << r.legend;
    }

    const position_item p("A", 3, 274, {1.0, 2.0, 3.0});
    EXPECT_TRUE(p.matches(3, 274));
    EXPECT_TRUE(p.matches(3, 0xFFFF));
    // 274 and 530 are both angular kinds, radians and degrees, yet matching never converts and
    // treats them as different.
    EXPECT_FALSE(p.matches(3, 530));
    EXPECT_TRUE(p.matches(std::string("A"), 274));
    EXPECT_FALSE(p.matches(std::string("A"), 530));

    // Strictly inside the tolerance box; NaN never equals.
    const position_item m("A", 0, 4113, {10.0, 20.0, 30.0});
    struct value_row {
        vertex3 v;
        bool equal;
    };
    // The tolerance of kind 4113 is 0.0001, so 0.00005 off in x passes and 0.00015 off in z fails.
    // One component outside is enough.
    const value_row values[] = {
        {{10.0, 20.0, 30.0}, true},
        {{10.00005, 20.0, 30.0}, true},
        {{10.0, 20.0, 30.0 + 0.00015}, false},
        {{10.0, 20.0 - 0.0002, 30.0}, false},
        {{nan, 20.0, 30.0}, false},
    };
    for (const auto& v : values)
        EXPECT_EQ(m.equals_value(v.v), v.equal) << v.v.x << " " << v.v.y << " " << v.v.z;
    // A difference of exactly the tolerance is outside.
    const position_item zero("A", 0, 4113, {0.0, 0.0, 0.0});
    // Holding the value at the origin keeps the difference at exactly 0.0001; near 10.0 the
    // subtraction would round and could land on either side.
    EXPECT_FALSE(zero.equals_value({0.0001, 0.0, 0.0}));
    // The factor multiplies the tolerance: 0.00015 lies within 0.0002 but not within 0.00005.
    EXPECT_TRUE(m.equals_value_scaled({10.00015, 20.0, 30.0}, 2.0));
    EXPECT_FALSE(m.equals_value_scaled({10.00015, 20.0, 30.0}, 0.5));
    const position_item held_nan("A", 0, 4113, {nan, 0.0, 0.0});
    EXPECT_FALSE(held_nan.equals_value({nan, 0.0, 0.0}));
}

TEST(PositionItem, ToleranceFollowsTheKind)
{
    struct row {
        uint16_t kind;
        double tolerance;
    };
    // The value for 274 is 0.0001 m divided by 6371000 m, and the one for 530 is the same angle in
    // degrees. Kinds without an angular tolerance of their own get 0.0001.
    const row rows[] = {
        {4113, 0.0001}, {274, 1.5696105811844188e-11}, {530, 8.993206178094346e-10},
        {0, 0.0001},    {0x1100, 0.0001},              {0x0004, 0.0001},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(tolerance_for_kind(r.kind), r.tolerance) << r.kind;
        EXPECT_EQ(position_item("x", r.kind).tolerance(), r.tolerance) << r.kind;
    }
    // Not the 0.0001 that tolerance_for_kind gives for kind 0: a default item keeps 0.0 until a
    // kind is set.
    EXPECT_EQ(position_item().tolerance(), 0.0);
    EXPECT_EQ(position_item().code(), -1);
}

TEST(PositionItem, ConvertAngleUnitBetweenDegreesAndRadians)
{
    // 57.29577951308232 degrees is one radian, so x becomes 1.0 here and 2.0 in the companion,
    // while z, a length, stays.
    position_item p("A", 0, 530, {57.29577951308232, 0.0, 10.0}, {57.29577951308232 * 2.0, 0.0, 5.0});
    EXPECT_TRUE(p.convert_angle_unit(274));
    EXPECT_EQ(p.value(), vertex3(1.0, 0.0, 10.0));
    EXPECT_EQ(p.companion(), vertex3(2.0, 0.0, 5.0));
    EXPECT_EQ(p.kind(), 274);
    // The old tolerance is divided by the same factor as the angles. The quotient is written out
    // because the comparison is exact and the constant listed for 274 might differ in the last
    // bit.
    EXPECT_EQ(p.tolerance(), 8.993206178094346e-10 / 57.29577951308232);

    EXPECT_TRUE(p.convert_angle_unit(530));
    EXPECT_EQ(p.kind(), 530);
    EXPECT_DOUBLE_EQ(p.value().x, 57.29577951308232);
    EXPECT_EQ(p.value().z, 10.0);

    // Nothing to convert: whether the unit bytes agree.
    position_item metres("A", 0, 4113, {1.0, 2.0, 3.0});
    // In hex, 4113 is 0x1011, 274 is 0x0112 and 4116 is 0x1014. The high bytes 0x10 and 0x01
    // differ, which gives false; 4113 and 4116 share 0x10, which gives true.
    EXPECT_FALSE(metres.convert_angle_unit(274));
    EXPECT_EQ(metres.value(), vertex3(1.0, 2.0, 3.0));
    EXPECT_TRUE(metres.convert_angle_unit(4116));
}

TEST(PositionItem, StateValidityAndSetters)
{
    position_item p("A", 2, 274, {1.0, 2.0, 3.0});
    EXPECT_EQ(p.state(), 15);
    EXPECT_TRUE(p.is_valid());
    p.add_state(0x0200);
    EXPECT_FALSE(p.is_valid());
    p.add_state(0x1000);
    EXPECT_FALSE(p.is_valid());
    p.invalidate();
    EXPECT_FALSE(p.is_valid());
    // Invalidating touches the state alone; the coordinates remain readable.
    EXPECT_EQ(p.value(), vertex3(1.0, 2.0, 3.0));

    // Setting a reference with a value starts afresh: the flags added above are gone and the
    // tolerance follows the new kind.
    p.set_reference("B", 7, 4113, {4.0, 5.0, 6.0});
    EXPECT_EQ(p.state(), 15);
    EXPECT_EQ(p.code(), 7);
    EXPECT_EQ(p.tolerance(), 0.0001);
    p.set_name_and_kind("C", 274);
    // Without a new value the state drops to 0, while the code 7 is kept.
    EXPECT_EQ(p.state(), 0);
    EXPECT_EQ(p.code(), 7);

    position_item q("Q", 1, 530, {9.0, 9.0, 9.0});
    // Takes over value, code, kind and state but leaves the name, unlike the plain assignment
    // below.
    p.assign_value(q);
    EXPECT_EQ(p.name(), "C");
    EXPECT_EQ(p.code(), 1);
    EXPECT_EQ(p.kind(), 530);
    EXPECT_TRUE(p.is_valid());
    p = q;
    EXPECT_EQ(p.name(), "Q");
    p.reset_reference();
    EXPECT_EQ(p.code(), -1);
    EXPECT_EQ(p.kind(), 0);
    EXPECT_EQ(p.tolerance(), 0.0);
    EXPECT_FALSE(p.is_valid());
}

TEST(PositionItem, TextHasFifteenDecimals)
{
    // The inputs are exact binary fractions, so the printed digits hold no rounding.
    EXPECT_EQ(position_item("A", 0, 4113, {1.0, 2.0, 3.0}).to_string(),
              "(1.000000000000000,2.000000000000000,3.000000000000000)");
    EXPECT_EQ(position_item("A", 0, 274, {-0.5, 0.125, -1234.5}).to_string(),
              "(-0.500000000000000,0.125000000000000,-1234.500000000000000)");
}
