// Line values of the map projection, held values forgotten, a position's
// output, and the grid files a definition names.
#include "geo2/manager/coordinate_manager.h"
#include "geo2/manager/tests/ed50_manager_fixture.h"

#include "geo2/grids/shift.h"
#include "geo2/grids/transformation_grid.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Hvl::geo2::coordinate_manager;
using Hvl::geo2::vertex3;

// The manager must pass a line's convergence and scale factor straight from its projection, so the
// results are compared for exact equality. That works only while the projection built here has the
// same ellipsoid, origin and scale as the fixture's.
TEST(CoordinateManagerValues, LineValuesAreTheProjectionsOwn)
{
    coordinate_manager m = ed50_fixture::ed50_utm_manager();
    const double deg = ed50_fixture::radians_per_degree;
    Hvl::geo2::transverse_mercator tm(ed50_fixture::international_1924(), {3.0 * deg, 0.0}, {500000.0, 0.0},
                                      0.9996);
    const vertex3 a(2.5 * deg, 48.5 * deg, 0.0);
    const vertex3 b(3.4 * deg, 49.1 * deg, 0.0);
    EXPECT_EQ(m.line_convergence(a, b), tm.line_convergence(a, b));
    EXPECT_EQ(m.line_scale_factor(a, b), tm.line_scale_factor(a, b));
    // Rules out a pass by fallback, since 1.0 is what a manager without a projection returns
    // below.
    EXPECT_NE(m.line_scale_factor(a, b), 1.0);

    // With a datum but no map projection the manager answers with neutral values, convergence 0
    // and scale 1, instead of failing.
    coordinate_manager plain;
    plain.add_and_select_datum(Hvl::geo2::geodetic_datum("ED50", ed50_fixture::international_1924(),
                                                         Hvl::geo2::datum_meridian()));
    EXPECT_EQ(plain.line_convergence(a, b), 0.0);
    EXPECT_EQ(plain.line_scale_factor(a, b), 1.0);
}

TEST(CoordinateManagerValues, ResetValuesForgetsTheHeldPositions)
{
    coordinate_manager m = ed50_fixture::ed50_utm_manager();
    const auto& p = ed50_fixture::reference_points[0];
    m.set_input(p.geographic, 0, 0x1212);
    // The returned vertex is dropped. The call is made so that the manager holds an output
    // position, without which the checks after the reset would prove nothing.
    m.get_output(0, 0x1014);
    ASSERT_TRUE(m.output_position().is_valid());
    m.reset_values();
    EXPECT_FALSE(m.input_position().is_valid());
    EXPECT_FALSE(m.output_position().is_valid());
    // Converting again gives the same answer.
    m.set_input(p.geographic, 0, 0x1212);
    // The reset drops positions but keeps the datums and the projection, so the same manager
    // converts again without being set up anew.
    const vertex3 g = m.get_output(0, 0x1014);
    EXPECT_NEAR(g.x, p.utm.x, 0.001);
    EXPECT_NEAR(g.y, p.utm.y, 0.001);
}

TEST(CoordinateManagerValues, OutputIntoAPosition)
{
    coordinate_manager m = ed50_fixture::ed50_utm_manager();
    const auto& p = ed50_fixture::reference_points[1];
    m.set_input(p.geographic, 0, 0x1212);
    // The item names the datum and format wanted, and get_output fills in its value and marks it
    // valid.
    Hvl::geo2::position_item out("WGS 84", -1, 0x1212);  // by name
    m.get_output(out);
    EXPECT_TRUE(out.is_valid());
    EXPECT_NEAR(out.value().x, p.wgs84.x, 1e-9);
    EXPECT_NEAR(out.value().y, p.wgs84.y, 1e-9);
    EXPECT_NEAR(out.value().z, p.wgs84.z, 0.001);

    // And back from a position given by name.
    m.set_input(Hvl::geo2::position_item("WGS 84", -1, 0x1212, p.wgs84));
    uint16_t state = 0;
    const vertex3 grid = m.get_output("ED50", 0x1014, state);
    // The state starts at 0, so a call that leaves it untouched fails here. Only low-byte bits may
    // be set: 0x0001 would pass, 0x0100 would not.
    EXPECT_TRUE(state != 0 && (state & 0xFF00) == 0);
    EXPECT_NEAR(grid.x, p.utm.x, 0.001);
    EXPECT_NEAR(grid.y, p.utm.y, 0.001);
}

TEST(CoordinateManagerValues, CachedProjectionValues)
{
    coordinate_manager m = ed50_fixture::ed50_utm_manager();
    // NaN means nothing has been calculated yet. It needs isnan, because NaN never compares equal,
    // even to itself.
    EXPECT_TRUE(std::isnan(m.cached_convergence()));
    const auto& p = ed50_fixture::reference_points[0];
    const double c = m.convergence(p.utm, 0x1014);
    EXPECT_EQ(m.cached_convergence(), c);
    const auto k = m.scale_factors(p.utm, 0x1014);
    EXPECT_EQ(m.cached_scale_factors(), k);
    m.reset_values();
    EXPECT_TRUE(std::isnan(m.cached_convergence()));
    // The reference datum is part of the set-up and survives the reset that cleared the cached
    // values.
    EXPECT_EQ(m.reference_datum_name(false), "WGS 84");
}

TEST(CoordinateManagerValues, GridFilesOfGridTransformationsAreRecorded)
{
    coordinate_manager m;
    m.add_and_select_datum(Hvl::geo2::geodetic_datum("ED50", ed50_fixture::international_1924(),
                                                     Hvl::geo2::datum_meridian()));
    m.add_datum(Hvl::geo2::geodetic_datum(
        "NTF", Hvl::geo2::datum_ellipsoid("Clarke 1880 (IGN)", 6378249.2, 293.4660212936269),
        Hvl::geo2::datum_meridian()));
    // Declared before the grid that takes its address, so it outlives that grid.
    Hvl::geo2::shift_grid shift;
    shift.set_x_file("ed50_lat.gsb");
    shift.set_y_file("ed50_lon.gsb");
    Hvl::geo2::transformation_grid grid(0, &shift, nullptr);
    ASSERT_GE(m.add_transformation_between("NTF", "ED50", &grid, true), 0);
    m.prepare_operations();
    const auto& entries = m.grid_files().entries();
    ASSERT_EQ(entries.size(), 2u);
    // Searches within the recorded name, so a folder in front of the file name does no harm. Kind
    // 1 is the x file and kind 2 the y file.
    EXPECT_EQ(m.grid_files().name_of_kind(1).find("ed50_lat.gsb") != std::string::npos, true);
    EXPECT_EQ(m.grid_files().name_of_kind(2).find("ed50_lon.gsb") != std::string::npos, true);
    // A file that cannot be found stays listed and adds one error, hence two entries and two
    // errors.
    EXPECT_EQ(m.grid_files().error_count(), 2u);  // neither file exists here
}

} // namespace
