#include "geo2/operations/geographic_transformation.h"
#include "transformations_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Hvl::geo2;
using Hvl::geo2::testing::read_reference;

namespace
{
constexpr double molo_deg = 57.29577951308232;

ellipsoid wgs84_plus(double da, double df)
{
    const ellipsoid w(6378137.0, 298.257223563);
    return ellipsoid(w.semi_major_axis() + da, 1.0 / (w.flattening() + df));
}
} // namespace

TEST(Molodensky, AgreesWithProj)
{
    const ellipsoid wgs(6378137.0, 298.257223563);
    const auto rows = read_reference("molodensky_reference.txt");
    ASSERT_EQ(rows.size(), 20U);
    for (const auto& row : rows) {
        const auto& v = row.values;
        const ellipsoid target = wgs84_plus(v[1], v[2]);
        const vertex3 shift(v[3], v[4], v[5]);
        std::unique_ptr<transform> t;
        if (v[0] != 0.0)
            t = std::make_unique<molodensky_abridged>(wgs, target, shift);
        else
            t = std::make_unique<molodensky>(wgs, target, shift);
        const vertex3 out = t->apply(vertex3(v[6] / molo_deg, v[7] / molo_deg, v[8]));
        // 0.1 mm; PROJ prints 1e-10 degrees.
        EXPECT_NEAR(out.x * molo_deg, v[9], 2e-9) << v[0] << " " << v[7];
        EXPECT_NEAR(out.y * molo_deg, v[10], 2e-9) << v[0] << " " << v[7];
        EXPECT_NEAR(out.z, v[11], 1e-4) << v[0] << " " << v[7];
    }
}

TEST(Molodensky, GuidanceNoteExampleAndTwoPasses)
{
    const ellipsoid wgs(6378137.0, 298.257223563);
    const ellipsoid target = wgs84_plus(251.0, 1.41927e-05);
    const vertex3 shift(84.87, 96.49, 116.95);
    const vertex3 in((2.0 + 7.0 / 60 + 46.38 / 3600) / molo_deg, (53.0 + 48.0 / 60 + 33.82 / 3600) / molo_deg,
                     73.0);
    EXPECT_NEAR(molodensky(wgs, target, shift).apply(in).z, 28.0213, 1e-4);
    const vertex3 one = molodensky_abridged(wgs, target, shift).apply(in);
    EXPECT_NEAR(one.z, 28.0908, 1e-4);
    EXPECT_NEAR(std::round(one.z * 100) / 100, 28.09, 1e-12);

    // The note's row, to its centimetres.
    int rows = 0;
    for (const auto& row : read_reference("gn72_examples.txt")) {
        const auto& v = row.values;
        if (v.size() != 10)
            continue;
        const ellipsoid to = wgs84_plus(v[7], v[8]);
        const vertex3 p(v[1] / molo_deg, v[2] / molo_deg, v[3]), d(v[4], v[5], v[6]);
        const double h =
            v[0] != 0.0 ? molodensky_abridged(wgs, to, d).apply(p).z : molodensky(wgs, to, d).apply(p).z;
        EXPECT_NEAR(h, v[9], 0.005) << v[0];
        ++rows;
    }
    EXPECT_EQ(rows, 1);

    // The second pass changes the result in second order only.
    const vertex3 two = molodensky_abridged(wgs, target, shift, true).apply(in);
    EXPECT_NE(two.y, one.y);
    EXPECT_NEAR(two.y, one.y, 1e-9);
    EXPECT_NEAR(two.x, one.x, 1e-9);
    EXPECT_NEAR(two.z, one.z, 0.01);
    const molodensky_abridged nothing(wgs, wgs, vertex3(0, 0, 0), true);
    EXPECT_TRUE(nothing.is_null_shift());
    EXPECT_EQ(nothing.apply(in), in);
}

TEST(Molodensky, RoundTripAndSimpleCases)
{
    const ellipsoid intl(6378388.0, 297.0), wgs(6378137.0, 298.257223563);
    const molodensky there(intl, wgs, vertex3(-87, -98, -121));
    const auto back = there.inverse();
    const vertex3 in(5.0 / molo_deg, 52.0 / molo_deg, 100.0);
    const vertex3 out = back->apply(there.apply(in));
    EXPECT_NEAR(out.x, in.x, 2e-9);
    EXPECT_NEAR(out.y, in.y, 1e-10);
    EXPECT_NEAR(out.z, in.z, 0.01);
    EXPECT_EQ(back->tag(), make_tag("fsmo"));

    const vertex3 up = molodensky(wgs, wgs, vertex3(100, 0, 0)).apply(vertex3(0, 0, 0));
    EXPECT_NEAR(up.x, 0.0, 1e-15);
    EXPECT_NEAR(up.y, 0.0, 1e-15);
    EXPECT_NEAR(up.z, 100.0, 1e-9);
    // At a pole the forms are evaluated as written and stay finite.
    const vertex3 pole =
        molodensky(intl, wgs, vertex3(-87, -98, -121)).apply(vertex3(0.3, std::asin(1.0), 0));
    EXPECT_TRUE(std::isfinite(pole.x) && std::isfinite(pole.y) && std::isfinite(pole.z));
    const vertex3 abridged_pole =
        molodensky_abridged(intl, wgs, vertex3(-87, -98, -121)).apply(vertex3(0.3, -std::asin(1.0), 0));
    EXPECT_TRUE(std::isfinite(abridged_pole.y) && std::isfinite(abridged_pole.z));
}

TEST(GeographicDefinition, VariantsCodesAndReversal)
{
    const datum_ellipsoid intl = datum_ellipsoid::international_1924(), wgs = datum_ellipsoid::wgs_84();
    struct row {
        transformation_geographic d;
        int32_t code;
        const char* name;
        uint32_t tag;
    };
    const row table[] = {
        {transformation_geographic(1e-5, 2e-5, 0.0), 9619, "Geographic2D Offsets", make_tag("goff")},
        {transformation_geographic(1e-5, 2e-5, 5.0), 9660, "Geographic3D Offsets", make_tag("goff")},
        {transformation_geographic(intl, wgs, -87, -98, -121, false, false), 9604, "Molodensky",
         make_tag("fsmo")},
        {transformation_geographic(intl, wgs, -87, -98, -121, true, false), 9605, "Abridged Molodensky",
         make_tag("famo")},
        {transformation_geographic(intl, wgs, -87, -98, -121, true, true), 9605, "Abridged Molodensky",
         make_tag("famo")},
        {transformation_geographic(wgs, wgs, 0, 0, 0, false, false), 9604, "Molodensky", make_tag("iden")},
    };
    for (const row& c : table) {
        EXPECT_EQ(c.d.class_method_code(), c.code);
        EXPECT_EQ(c.d.method_name(), c.name);
        EXPECT_EQ(c.d.create_transform()->tag(), c.tag) << c.name;
        EXPECT_EQ(c.d.operation_type(), 7);
    }
    EXPECT_TRUE(dynamic_cast<molodensky_abridged&>(*table[4].d.create_transform()).two_pass());
    EXPECT_FALSE(dynamic_cast<molodensky_abridged&>(*table[3].d.create_transform()).two_pass());

    // The definition's zero test is a tolerance, the transform's an exact test.
    const transformation_geographic hair(1e-5, 0, 1e-17);
    EXPECT_EQ(hair.class_method_code(), 9619);
    EXPECT_EQ(hair.create_transform()->method_code(), 9660);
    EXPECT_EQ(hair.create_transform()->method_name(), "Geographic3D Offsets");

    transformation_geographic unknown(intl, wgs, 1, 2, 3, true, false);
    unknown.set_variant(8, false);
    EXPECT_EQ(unknown.class_method_code(), -1);
    EXPECT_EQ(unknown.method_name(), "unknown transformation");
    EXPECT_EQ(unknown.create_transform()->tag(), make_tag("famo"));

    transformation_geographic d(intl, wgs, -87, -98, -121, false, false);
    d.set_factor(2.0, false);
    d.reverse();
    EXPECT_EQ(d.source_ellipsoid(), wgs);
    EXPECT_EQ(d.first_offset(), 87.0);
    EXPECT_EQ(d.factor(), 0.5);
    d.reverse();
    EXPECT_EQ(d.source_ellipsoid(), intl);
    EXPECT_EQ(d.third_offset(), -121.0);
    EXPECT_EQ(d.factor(), 2.0);
}

TEST(GeographicOperation, AppliesBothWaysAndReportsMissingTransforms)
{
    const transformation_geographic d(datum_ellipsoid::international_1924(), datum_ellipsoid::wgs_84(), -87,
                                      -98, -121, false, false);
    auto op = d.create_operation();
    EXPECT_EQ(op->type(), operation_type::transformation_geo);
    const vertex3 in(5.0 / molo_deg, 52.0 / molo_deg, 100.0);
    const position_item p("", -1, kind::geographic_radians, in);
    const vertex3 out = op->forward(p)->value();
    EXPECT_EQ(out, d.create_transform()->apply(in));
    const vertex3 back = op->backward(position_item("", -1, kind::geographic_radians, out))->value();
    EXPECT_NEAR(back.y, in.y, 1e-10);
    EXPECT_EQ(op->clone()->forward(p)->value(), out);
    EXPECT_TRUE(op->forward(position_item("", -1, kind::geocentric_metres, in))->state() &
                state::invalid_input);

    transformation_geo_operation empty(operation_type::transformation_geo, "a", "b");
    EXPECT_THROW(empty.forward(p), invalid_transformation);
    EXPECT_THROW(empty.backward(p), invalid_transformation);
}

// The offsets are held in the definition's units: the transform and the
// operation shift by their values in radians and metres.
TEST(GeographicDefinition, OffsetsFollowTheirUnits)
{
    const double pi = 3.141592653589793;
    struct row {
        unit_of_measure angular;
        unit_of_measure linear;
        double dx, dy, dz;
        vertex3 expected; // radians, metres
    };
    const row table[] = {
        {unit_of_measure::radian(), unit_of_measure::meter(), 1e-5, -2e-5, 3.0, {1e-5, -2e-5, 3.0}},
        {unit_of_measure::degree(), unit_of_measure::meter(), 0.001, -0.002, 0.0, {0.001 * pi / 180, -0.002 * pi / 180, 0.0}},
        {unit_of_measure::arcsecond(), unit_of_measure::meter(), -5.3, 2.25, 0.0,
         {-5.3 * pi / 648000, 2.25 * pi / 648000, 0.0}},
        {unit_of_measure::grad(), unit_of_measure::meter(), 0.01, 0.02, 0.0, {0.01 * pi / 200, 0.02 * pi / 200, 0.0}},
        {unit_of_measure::arcsecond(), unit_of_measure::foot(), 1.0, 1.0, 10.0,
         {pi / 648000, pi / 648000, 3.048}},
    };
    const vertex3 in(0.1, 0.9, 50.0);
    for (const row& c : table) {
        transformation_geographic d(c.dx, c.dy, c.dz);
        d.set_angular_unit(c.angular);
        d.set_linear_unit(c.linear);
        const vertex3 shifted = d.create_transform()->apply(in);
        EXPECT_NEAR(shifted.x - in.x, c.expected.x, 1e-15) << c.angular.name();
        EXPECT_NEAR(shifted.y - in.y, c.expected.y, 1e-15) << c.angular.name();
        EXPECT_NEAR(shifted.z - in.z, c.expected.z, 1e-12) << c.linear.name();
        auto op = d.create_operation();
        EXPECT_EQ(op->forward(position_item("", -1, kind::geographic_radians, in))->value(), shifted);
    }

    // The Molodensky shifts are lengths: the same shift in feet and in metres.
    const datum_ellipsoid intl = datum_ellipsoid::international_1924(), wgs = datum_ellipsoid::wgs_84();
    const transformation_geographic metres(intl, wgs, -87, -98, -121, false, false);
    transformation_geographic feet(intl, wgs, -87 / 0.3048, -98 / 0.3048, -121 / 0.3048, false, false);
    feet.set_linear_unit(unit_of_measure::foot());
    const vertex3 a = metres.create_transform()->apply(in);
    const vertex3 b = feet.create_transform()->apply(in);
    EXPECT_NEAR(a.x, b.x, 1e-15);
    EXPECT_NEAR(a.y, b.y, 1e-15);
    EXPECT_NEAR(a.z, b.z, 1e-9);
}
