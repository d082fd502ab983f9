// Conversions checked against PROJ: tests/data/ed50_reference.txt holds the
// values and the cct commands that made them (make_reference.sh).
#include "geo2/manager/coordinate_manager.h"
#include "geo2/manager/tests/ed50_manager_fixture.h"

#include "geo2/operations/helmert_transformation.h"
#include "geo2/projections/polar_stereographic.h"
#include "geo2/projections/transverse_mercator.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Hvl::geo2::coordinate_manager;
using Hvl::geo2::datum_ellipsoid;
using Hvl::geo2::datum_meridian;
using Hvl::geo2::geodetic_datum;
using Hvl::geo2::unit_of_measure;

// Drives a coordinate_manager holding ED50 with a UTM projection as datum 0 and WGS 84 as datum 1,
// and compares its results with reference values. A point usually enters through set_input with a
// datum and a kind word and leaves through get_output with another pair; convert and
// transform_through do both in one call. Operations are bound by prepare_operations, which has to
// run again after a datum, transformation or projection is added or changed. The manager holds its
// last input and some results, so several tests repeat or alternate points to catch values left
// over from another one.
constexpr double conversion_deg = ed50_fixture::radians_per_degree;
constexpr uint16_t geographic_degrees = 0x1212;  // degrees, ellipsoidal height in metres
constexpr uint16_t projected_metres = 0x1014;

using ed50_fixture::ed50_utm_manager;
using ed50_fixture::international_1924;
const auto& conversion_points = ed50_fixture::reference_points;

TEST(CoordinateManagerConversion, PreparedManagerBindsItsOperations)
{
    coordinate_manager m = ed50_utm_manager();
    EXPECT_TRUE(m.initialized());
    EXPECT_TRUE(m.is_prepared());
    EXPECT_NE(m.find_operation_by_code(1, 0), nullptr);
    EXPECT_NE(m.find_operation_by_code(4, 0), nullptr);
    // A name of no datum finds nothing (not the current datum's operation).
    EXPECT_EQ(m.find_operation_by_code(1, "Tokyo"), nullptr);
    // The datum is stored as ED50, so the lookup by name ignores case.
    EXPECT_NE(m.find_operation_by_code(1, "ed50"), nullptr);
}

TEST(CoordinateManagerConversion, GeographicToUtmAndBackAgreeWithProj)
{
    coordinate_manager m = ed50_utm_manager();
    for (const auto& p : conversion_points) {
        m.set_input(p.geographic, 0, geographic_degrees);
        uint16_t state = 0;
        const Hvl::geo2::vertex3 grid = m.get_output(0, projected_metres, state);
        // A usable result has a state that is not zero and has no bit set in its high byte; zero
        // alone would not mean success.
        EXPECT_TRUE(state != 0 && (state & 0xFF00) == 0);
        EXPECT_NEAR(grid.x, p.utm.x, 0.001);
        EXPECT_NEAR(grid.y, p.utm.y, 0.001);
        EXPECT_NEAR(grid.z, p.utm.z, 0.001);

        // The way back starts from the reference grid position and not from the result above, so
        // an error in the forward step cannot cancel out here.
        m.set_input(p.utm, 0, projected_metres);
        const Hvl::geo2::vertex3 back = m.get_output(0, geographic_degrees);
        // 1e-9 degree is about 0.1 mm on the ground, so this is tighter than the 1 mm allowed on
        // the grid.
        EXPECT_NEAR(back.x, p.geographic.x, 1e-9);
        EXPECT_NEAR(back.y, p.geographic.y, 1e-9);
    }
}

TEST(CoordinateManagerConversion, Ed50ToWgs84AgreesWithProjBothWays)
{
    coordinate_manager m = ed50_utm_manager();
    for (const auto& p : conversion_points) {
        m.set_input(p.geographic, 0, geographic_degrees);
        const Hvl::geo2::vertex3 w = m.get_output(1, geographic_degrees);
        EXPECT_NEAR(w.x, p.wgs84.x, 1e-9);
        EXPECT_NEAR(w.y, p.wgs84.y, 1e-9);
        EXPECT_NEAR(w.z, p.wgs84.z, 0.001);

        // A datum can be given by name as well as by index; "WGS 84" is the datum addressed as 1
        // above.
        m.set_input(p.wgs84, "WGS 84", geographic_degrees);
        const Hvl::geo2::vertex3 e = m.get_output(0, geographic_degrees);
        EXPECT_NEAR(e.x, p.geographic.x, 1e-9);
        EXPECT_NEAR(e.y, p.geographic.y, 1e-9);
        EXPECT_NEAR(e.z, p.geographic.z, 0.001);

        // WGS 84 straight to the ED50 grid.
        const Hvl::geo2::vertex3 g = m.get_output(0, projected_metres);
        // No new set_input is needed: the WGS 84 point is still the held input, and a second
        // get_output asks for it in another form.
        EXPECT_NEAR(g.x, p.utm.x, 0.001);
        EXPECT_NEAR(g.y, p.utm.y, 0.001);
    }
}

TEST(CoordinateManagerConversion, AddingADatumLeavesTheManagerUnprepared)
{
    coordinate_manager m = ed50_utm_manager();
    // The new datum is appended as index 2. Adding it drops the bound operations of the others
    // too, as the lookup for datum 0 below shows.
    m.add_datum(geodetic_datum("OSGB 1936", datum_ellipsoid("Airy 1830", 6377563.396, 299.3249646),
                               datum_meridian()));
    EXPECT_EQ(m.find_operation_by_code(1, 0), nullptr);
    // The transformation list still holds its operations: not "needed".
    m.prepare_if_needed();
    EXPECT_EQ(m.find_operation_by_code(1, 0), nullptr);
    // Only the explicit call binds again, and it covers the new datum 2 as well.
    m.prepare_operations();
    EXPECT_NE(m.find_operation_by_code(1, 2), nullptr);
}

TEST(CoordinateManagerConversion, KindsAndUnits)
{
    coordinate_manager m = ed50_utm_manager();
    // The foot becomes the manager's own linear unit, which the kinds with bit 0x8000 refer to;
    // the expected 3.048 for 10 depends on it.
    m.set_linear_unit(unit_of_measure::foot());
    struct kind_case {
        uint16_t asked, effective;
    };
    const kind_case kinds[] = {
        {0x0212, 0x0212}, {0x0202, 0x0212}, {0x0222, 0x0212},  // no vertical model: ellipsoidal height
        {0x100C, 0x1014},                                       // no engineering item: projected
    };
    for (const auto& k : kinds)
        EXPECT_EQ(m.effective_kind(0, k.asked), k.effective) << k.asked;
    // The internal kind drops the choice of unit: the own-unit grid kind 0x8014 becomes the metre
    // kind 0x1014, and 0x0412 becomes the radian kind 0x0112. A kind without such bits comes back
    // unchanged.
    EXPECT_EQ(coordinate_manager::internal_kind(0x8014), 0x1014);
    EXPECT_EQ(coordinate_manager::internal_kind(0x0412), 0x0112);
    EXPECT_EQ(coordinate_manager::internal_kind(0x0011), 0x0011);

    struct unit_case {
        uint16_t kind;
        Hvl::geo2::vertex3 in, internal;
    };
    // Internally angles are radians and lengths metres. In the second row 100 gon times
    // 0.015707963 gives 1.5707963, a quarter turn. In the third the angles are still degrees and
    // only the height of 10 feet becomes 3.048. The last uses the US survey foot, whose difference
    // from 0.3048 shows at the 1e-12 tolerance.
    const unit_case units[] = {
        {0x0212, {57.29577951308232, 57.29577951308232, 2.0}, {1.0, 1.0, 2.0}},
        {0x0412, {100.0, 50.0, 2.0}, {100.0 * 0.015707963267948967, 50.0 * 0.015707963267948967, 2.0}},
        {0x8212, {57.29577951308232, 0.0, 10.0}, {1.0, 0.0, 3.048}},  // own unit: only z of geographic kinds
        {0x8014, {10.0, 20.0, 30.0}, {3.048, 6.096, 9.144}},
        {0x4014, {1.0, 1.0, 1.0}, {0.304800609601219, 0.304800609601219, 0.304800609601219}},
    };
    for (const auto& u : units) {
        Hvl::geo2::vertex3 v = u.in;
        m.to_internal_units(u.kind, v);
        EXPECT_NEAR(v.x, u.internal.x, 1e-12) << u.kind;
        EXPECT_NEAR(v.y, u.internal.y, 1e-12) << u.kind;
        EXPECT_NEAR(v.z, u.internal.z, 1e-12) << u.kind;
        // Works in place on the value just converted, so this checks that the two directions undo
        // each other.
        m.from_internal_units(u.kind, v);
        EXPECT_NEAR(v.x, u.in.x, 1e-9) << u.kind;
        EXPECT_NEAR(v.z, u.in.z, 1e-9) << u.kind;
    }
}

} // namespace

namespace {

// One ED50 point with its OSGB 1936 position by each of two routes. The heights differ by more
// than 700 m (15.66 against 729.63 in the first row), so a result shows beyond doubt which route
// was taken.
struct chain_point {
    Hvl::geo2::vertex3 ed50, osgb_two_steps, osgb_direct;
};

const chain_point chain_points[] = {
    {{2.5, 48.5, 0.0}, {2.50051316552, 48.49818173364, 15.65973773599}, {2.5, 48.49848591653, 729.62947064731}},
    {{3.0, 52.0, 100.0}, {3.00064467129, 51.99868057245, 104.85482549202}, {3.0, 51.99852017871, 819.44475423731}},
    {{1.2, 43.7, -25.0}, {1.20029187002, 43.69753860502, 10.48231851403}, {1.2, 43.69847568450, 718.80980046652}},
};

// Adds OSGB 1936 as datum 2 and ties it to WGS 84 only, so that ED50 can reach it through WGS 84
// alone.
void add_osgb_through_wgs84(coordinate_manager& m)
{
    m.add_datum(geodetic_datum("OSGB 1936", datum_ellipsoid("Airy 1830", 6377563.396, 299.3249646),
                               datum_meridian()));
    // The first three numbers are shifts in metres, the next three rotations in arc-seconds and
    // the seventh a scale change in parts per million, matching the three units passed after them.
    Hvl::geo2::transformation_matrix helmert(446.448, -125.157, 542.06, 0.15, 0.247, 0.842, -20.489,
                                             unit_of_measure::meter(), unit_of_measure::arcsecond(),
                                             unit_of_measure::part_per_million(), 1, 0);
    m.add_transformation_between("OSGB 1936", "WGS 84", &helmert, true);
    // Must come after both additions: until then the new datum has no bound operations.
    m.prepare_operations();
}

TEST(CoordinateManagerConversion, TwoDatumsJoinedThroughAThirdAgreeWithProj)
{
    coordinate_manager m = ed50_utm_manager();
    add_osgb_through_wgs84(m);
    for (const auto& p : chain_points) {
        // Nothing joins ED50 and OSGB 1936 directly, so the manager has to chain ED50 to WGS 84
        // and WGS 84 to OSGB 1936 by itself.
        m.set_input(p.ed50, 0, geographic_degrees);
        const Hvl::geo2::vertex3 o = m.get_output(2, geographic_degrees);
        EXPECT_NEAR(o.x, p.osgb_two_steps.x, 1e-9);
        EXPECT_NEAR(o.y, p.osgb_two_steps.y, 1e-9);
        EXPECT_NEAR(o.z, p.osgb_two_steps.z, 0.001);

        // The other direction runs the same chain backwards, with each step inverted.
        m.set_input(p.osgb_two_steps, 2, geographic_degrees);
        const Hvl::geo2::vertex3 e = m.get_output(0, geographic_degrees);
        EXPECT_NEAR(e.x, p.ed50.x, 1e-9);
        EXPECT_NEAR(e.y, p.ed50.y, 1e-9);
        EXPECT_NEAR(e.z, p.ed50.z, 0.001);
    }
}

TEST(CoordinateManagerConversion, OneStepRouteBeatsTheTwoStepOne)
{
    coordinate_manager m = ed50_utm_manager();
    add_osgb_through_wgs84(m);
    // A null transformation between geocentric ends keeps X, Y and Z and only changes the
    // ellipsoid they are read on. That is why the expected longitude stays exactly 2.5 while the
    // height rises to 729.63.
    Hvl::geo2::null_transformation direct(4113);  // geocentric ends
    m.add_transformation_between("ED50", "OSGB 1936", &direct, true);
    // Both routes exist from here on. Preparing again has to bind the direct one in place of the
    // chain found before.
    m.prepare_operations();
    for (const auto& p : chain_points) {
        m.set_input(p.ed50, 0, geographic_degrees);
        const Hvl::geo2::vertex3 o = m.get_output(2, geographic_degrees);
        EXPECT_NEAR(o.x, p.osgb_direct.x, 1e-9);
        EXPECT_NEAR(o.y, p.osgb_direct.y, 1e-9);
        EXPECT_NEAR(o.z, p.osgb_direct.z, 0.001);
    }
}

} // namespace

namespace {

TEST(CoordinateManagerConversion, RenamingAPreparedManagerPreparesItAgain)
{
    coordinate_manager m = ed50_utm_manager();
    // The manager was prepared before the rename, and the test calls no prepare_operations
    // afterwards: the rename has to leave it ready by itself.
    ASSERT_EQ(m.rename_datum("WGS 84", "WGS 1984"), 1);
    EXPECT_TRUE(m.is_prepared());
    // The new name and the index must lead to the very same operation object, so no binding under
    // the old name is left in use.
    EXPECT_EQ(m.find_operation_by_code(1, "WGS 1984"), m.find_operation_by_code(1, 1));
    const auto& p = conversion_points[0];
    m.set_input(p.geographic, 0, geographic_degrees);
    const Hvl::geo2::vertex3 w = m.get_output(1, geographic_degrees);
    EXPECT_NEAR(w.x, p.wgs84.x, 1e-9);
    EXPECT_NEAR(w.y, p.wgs84.y, 1e-9);
}

TEST(CoordinateManagerConversion, PositionToANameOfNoDatumDoesNothing)
{
    coordinate_manager m = ed50_utm_manager();
    Hvl::geo2::position_item position("", 0, 0x0112, Hvl::geo2::vertex3(0.05, 0.85, 0.0));
    // State 1 counts as valid, so the position is not left alone for being invalid; only the
    // unknown datum name can be the reason.
    position.set_state(1);
    m.position_to(position, "Tokyo", 0x1014);
    // Kind and value are both checked, since a position with the new kind but the old numbers
    // would pass radians off as metres.
    EXPECT_EQ(position.kind(), 0x0112);
    EXPECT_EQ(position.value().x, 0.05);
    EXPECT_EQ(m.find_operation(1, 0x0112, "Tokyo"), nullptr);
    EXPECT_EQ(m.find_operation_by_end(0x0112, "Tokyo"), nullptr);
}

} // namespace

namespace {

TEST(CoordinateManagerConversion, ConvergenceAndScaleAreTheProjectionsOwn)
{
    coordinate_manager m = ed50_utm_manager();
    // The same projection as the manager's, built on its own: central meridian 3 degrees, false
    // easting 500000 and scale 0.9996, which is UTM zone 31.
    Hvl::geo2::transverse_mercator tm(international_1924(), {3.0 * conversion_deg, 0.0}, {500000.0, 0.0}, 0.9996);
    for (const auto& p : conversion_points) {
        // The projection is asked directly in radians, while the manager gets the grid position
        // and has to find the geographic one first.
        const Hvl::geo2::vertex3 rad(p.geographic.x * conversion_deg, p.geographic.y * conversion_deg, 0.0);
        EXPECT_NEAR(m.convergence(p.utm, projected_metres), tm.convergence(rad), 1e-12);
        const auto k = m.scale_factors(p.utm, projected_metres);
        EXPECT_NEAR(k.first, tm.point_scale_factor(rad).first, 1e-12);
        EXPECT_NEAR(k.second, tm.point_scale_factor(rad).second, 1e-12);
    }
    // The very input again gives the held value; a point 50 m away, its own.
    const double first = m.convergence(conversion_points[0].utm, projected_metres);
    EXPECT_EQ(m.convergence(conversion_points[0].utm, projected_metres), first);
    Hvl::geo2::vertex3 near = conversion_points[0].utm;
    near.x += 50.0;
    const Hvl::geo2::vertex3 near_rad = tm.inverse()->apply(near);
    EXPECT_NEAR(m.convergence(near, projected_metres), tm.convergence(near_rad), 1e-12);
    // 50 m is a small step but still changes the convergence. Answering with the held value of a
    // nearby point would fail here.
    EXPECT_NE(m.convergence(near, projected_metres), first);
    EXPECT_NEAR(m.scale_factors(near, projected_metres).first, tm.point_scale_factor(near_rad).first, 1e-12);

    // UPS North (EPSG:5041): 50 m east of the pole, then 50 m grid north of
    // it, a quarter and a half turn of convergence, each a point's own.
    coordinate_manager ups;
    ups.add_and_select_datum(
        geodetic_datum("WGS 84", datum_ellipsoid("WGS 84", 6378137.0, 298.257223563), datum_meridian()));
    // Centred on the pole itself with scale 0.994 and both false coordinates at 2000000, so that
    // grid position is the pole.
    const Hvl::geo2::polar_stereographic pole(datum_ellipsoid("WGS 84", 6378137.0, 298.257223563),
                                              {0.0, 90.0 * conversion_deg}, {2000000.0, 2000000.0}, 0.994);
    ups.set_map_projection(pole);
    ups.prepare_operations();
    const double quarter_turn = 90.0 * conversion_deg;
    struct pole_case {
        Hvl::geo2::vertex3 grid;
        double convergence;
    };
    // The third case repeats the first after a different point came between, so a value held from
    // the second would show. Near the pole 50 m turns the convergence from +90 to -180 degrees,
    // which makes any reuse obvious.
    for (const pole_case& c : {pole_case{{2000050.0, 2000000.0, 0.0}, quarter_turn},
                               pole_case{{2000000.0, 2000050.0, 0.0}, -2.0 * quarter_turn},
                               pole_case{{2000050.0, 2000000.0, 0.0}, quarter_turn}}) {
        EXPECT_NEAR(ups.convergence(c.grid, projected_metres), c.convergence, 1e-9) << c.grid.x << " " << c.grid.y;
        const auto k = ups.scale_factors(c.grid, projected_metres);
        EXPECT_NEAR(k.first, pole.point_scale_factor(pole.inverse()->apply(c.grid)).first, 1e-12);
    }

    coordinate_manager geographic;
    geographic.add_and_select_datum(geodetic_datum("ED50", international_1924(), datum_meridian()));
    geographic.prepare_operations();
    // Geographic coordinates have no grid, so the convergence is exactly 0 and both scale factors
    // exactly 1.
    EXPECT_EQ(geographic.convergence({2.0, 50.0, 0.0}, geographic_degrees), 0.0);
    EXPECT_EQ(geographic.scale_factors({2.0, 50.0, 0.0}, geographic_degrees), std::make_pair(1.0, 1.0));
}

} // namespace

namespace {

// tests/data/geodesics.txt (make_geodesics.sh, GeodSolve on International 1924).
TEST(CoordinateManagerConversion, GeodesicsAgreeWithGeodSolve)
{
    coordinate_manager m = ed50_utm_manager();
    // The ends are given on the grid, but the result is the length on the ellipsoid in metres and
    // the azimuth in radians, not grid distance and bearing.
    const auto ab = m.geodesic_inverse(conversion_points[0].utm, conversion_points[1].utm, projected_metres);
    EXPECT_NEAR(ab.first, 390959.680334, 1e-4);
    EXPECT_NEAR(ab.second, 5.04227098294 * conversion_deg, 1e-9);
    const auto ca = m.geodesic_inverse(conversion_points[2].geographic, conversion_points[0].geographic,
                                       geographic_degrees);
    EXPECT_NEAR(ca.first, 542917.165695, 1e-4);
    EXPECT_NEAR(ca.second, 10.20448774089 * conversion_deg, 1e-9);

    // Starts from a grid position, yet the end point comes back as longitude and latitude in
    // radians, whatever the kind of the input.
    const Hvl::geo2::vertex3 end =
        m.geodesic_direct(conversion_points[0].utm, projected_metres, 100000.0, 30.0 * conversion_deg);
    EXPECT_NEAR(end.x, 3.18709345842 * conversion_deg, 1e-9);
    EXPECT_NEAR(end.y, 49.27669238774 * conversion_deg, 1e-9);

    coordinate_manager empty;
    // Without a datum there is no ellipsoid to measure on. The answer is NaN and not 0, because 0
    // would be a valid distance between coinciding points.
    EXPECT_TRUE(std::isnan(empty.geodesic_inverse_geographic({0.0, 0.0, 0.0}, {0.1, 0.1, 0.0}).first));
    EXPECT_TRUE(std::isnan(empty.geodesic_direct({0.0, 0.0, 0.0}, 1.0, 0.0).x));
}

} // namespace

namespace {

TEST(CoordinateManagerConversion, HeightOffsetOfAFixedVerticalOffset)
{
    coordinate_manager m = ed50_utm_manager();
    EXPECT_EQ(m.height_offset({2.5, 48.5, 10.0}, "ED50", geographic_degrees, false), 0.0);  // no vertical record
    Hvl::geo2::vertical_datum v("MSL");
    v.set_model_reference_name("ED50");
    // A constant 1.5 m in place of a geoid model: height above the vertical datum is ellipsoidal
    // height minus 1.5.
    v.set_fixed_offset_model(1.5, "ED50", 0);
    ASSERT_NE(m.add_vertical_datum_record(v), nullptr);
    // The vertical record takes part only once the operations are prepared again.
    m.prepare_operations();
    const double ellipsoidal = m.height_offset({2.5, 48.5, 10.0}, "ED50", geographic_degrees, false);
    EXPECT_NEAR(ellipsoidal, 1.5, 1e-9);  // h 10 is H 8.5
    constexpr uint16_t model_height = 0x1222;
    const double plain = m.height_offset({2.5, 48.5, 10.0}, "ED50", model_height, false);
    // The last argument turns the sign: the plain -1.5 for a model height becomes +1.5, the same
    // sign as for an ellipsoidal height.
    const double signed_offset = m.height_offset({2.5, 48.5, 10.0}, "ED50", model_height, true);
    EXPECT_NEAR(plain, -1.5, 1e-9);  // H 10 is h 11.5
    EXPECT_EQ(signed_offset, -plain);
    // The vertical record refers to ED50, so WGS 84 has no offset, and asking for one gives 0 and
    // no error.
    EXPECT_EQ(m.height_offset({2.5, 48.5, 10.0}, "WGS 84", model_height, true), 0.0);
}

} // namespace

namespace {

TEST(CoordinateManagerConversion, ThroughAnEndPair)
{
    coordinate_manager m = ed50_utm_manager();
    Hvl::geo2::end_pair pair;
    // Each kind is split in two. The unit bits stay aside for converting values on entry and exit
    // (0x8004 gives 0x8000), and the rest is completed to the internal kind of the operation
    // (0x1014).
    ASSERT_TRUE(m.set_end_pair("ED50", 0x8004, "WGS 84", 0x0202, pair));
    EXPECT_EQ(pair.first_units, 0x8000);
    EXPECT_EQ(pair.second_units, 0x0200);
    EXPECT_EQ(pair.first.kind(), 0x1014);
    EXPECT_EQ(pair.second.kind(), 0x0112);
    for (const auto& p : conversion_points) {
        bool ok = false;
        // No datum or kind is passed with the point: the pair carries them, so it has to be set
        // first and fit the input.
        const Hvl::geo2::vertex3 w = m.transform_through(p.utm, pair, ok);
        EXPECT_TRUE(ok);
        EXPECT_NEAR(w.x, p.wgs84.x, 1e-9);
        EXPECT_NEAR(w.y, p.wgs84.y, 1e-9);
        EXPECT_NEAR(w.z, p.wgs84.z, 0.001);
    }
    // A datum no transformation reaches: the zero vertex and a failure,
    // not the input handed back as converted.
    m.add_datum(geodetic_datum("Tokyo", datum_ellipsoid("Bessel 1841", 6377397.155, 299.1528128), datum_meridian()));
    m.prepare_operations();
    // Setting the pair succeeds although no route joins the two datums; the failure appears only
    // when a point is sent through.
    ASSERT_TRUE(m.set_end_pair("ED50", 0x1212, "Tokyo", 0x1212, pair));
    // Starts as true so that the false below must have been written by the call.
    bool ok = true;
    const Hvl::geo2::vertex3 none = m.transform_through(conversion_points[0].geographic, pair, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(none.x, 0.0);
    EXPECT_EQ(none.y, 0.0);
    EXPECT_EQ(none.z, 0.0);
}

} // namespace

namespace {

// convert() runs a conversion it has seen as the steps that conversion
// took. Its values are checked against PROJ, against set_input and
// get_output on the same manager between its points, and after the
// projection changed: ED50 / UTM zone 30N from
// tests/data/route_change_reference.txt (make_route_change_reference.sh).
TEST(CoordinateManagerConversion, ConvertFollowsTheManagerBetweenPoints)
{
    coordinate_manager m = ed50_utm_manager();
    // The reference points on zone 30, whose central meridian lies 6 degrees west of zone 31's. A
    // step left over from the old projection would miss these by hundreds of kilometres.
    const Hvl::geo2::vertex3 zone_30[] = {
        {906238.249717, 5386605.672020, 0.0},
        {911740.400614, 5778173.889553, 100.0},
        {838453.002373, 4847219.796479, -25.0},
    };
    // The same rule as in the earlier tests: not zero, and nothing in the high byte.
    const auto valid = [](uint16_t state) { return state != 0 && (state & 0xFF00) == 0; };
    // Twice over the points: the second pass runs what the first compiled.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& p : conversion_points) {
            uint16_t state = 0;
            const Hvl::geo2::vertex3 grid = m.convert(p.wgs84, 1, geographic_degrees, 0, projected_metres, state);
            EXPECT_TRUE(valid(state));
            EXPECT_NEAR(grid.x, p.utm.x, 0.001);
            EXPECT_NEAR(grid.y, p.utm.y, 0.001);
            const Hvl::geo2::vertex3 back = m.convert(p.utm, 0, projected_metres, 1, geographic_degrees, state);
            EXPECT_TRUE(valid(state));
            EXPECT_NEAR(back.x, p.wgs84.x, 1e-9);
            EXPECT_NEAR(back.y, p.wgs84.y, 1e-9);
            // The reference height belongs to the geographic point, while the input here is the
            // grid point. If their heights differ, the expected WGS 84 height moves by the same
            // amount; if they are equal, the term drops out.
            EXPECT_NEAR(back.z, p.wgs84.z - p.geographic.z + p.utm.z, 0.001);

            // The operations' held values are another point's: set_input
            // must not take them for this one.
            m.set_input(p.wgs84, 1, geographic_degrees);
            const Hvl::geo2::vertex3 again = m.get_output(0, projected_metres, state);
            EXPECT_TRUE(valid(state));
            // Exact equality, not a tolerance: the compiled steps and the single operations have
            // to do the same arithmetic to the last bit.
            EXPECT_EQ(again.x, grid.x);
            EXPECT_EQ(again.y, grid.y);
            EXPECT_EQ(again.z, grid.z);
        }

    // A point that is no position goes the operations' way and is refused;
    // the next point is converted again.
    uint16_t state = 0;
    // A latitude that is not a number. The refusal is reported twice, as the invalid_input bit in
    // the state and as a text in refusal().
    m.convert({2.5, std::nan(""), 0.0}, 1, geographic_degrees, 0, projected_metres, state);
    EXPECT_TRUE(state & Hvl::geo2::state::invalid_input);
    EXPECT_FALSE(m.refusal().empty());
    // One refused point must not spoil the next: the state is clear again and the result is right.
    const Hvl::geo2::vertex3 after = m.convert(conversion_points[0].wgs84, 1, geographic_degrees, 0, projected_metres, state);
    EXPECT_TRUE(valid(state));
    EXPECT_NEAR(after.x, conversion_points[0].utm.x, 0.001);

    // Another projection between points: the compiled steps go with it.
    m.set_utm_zone(30, true);
    // The new zone takes effect for the following points only after the operations have been
    // prepared again.
    m.prepare_operations();
    // Two passes again: the first has to compile new steps for zone 30, the second to run them.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < std::size(conversion_points); ++i) {
            const Hvl::geo2::vertex3 grid =
                m.convert(conversion_points[i].wgs84, 1, geographic_degrees, 0, projected_metres, state);
            EXPECT_TRUE(valid(state));
            EXPECT_NEAR(grid.x, zone_30[i].x, 0.001) << i;
            EXPECT_NEAR(grid.y, zone_30[i].y, 0.001) << i;
        }
}

} // namespace
