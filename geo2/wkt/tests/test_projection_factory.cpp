// The projection factory: method names and parameter lists in, class,
// variant, orientation and the constructor's values out.
#include "geo2/objects/datum_ellipsoid.h"
#include "geo2/projections/albers_equal_area.h"
#include "geo2/projections/american_polyconic.h"
#include "geo2/projections/cassini_soldner.h"
#include "geo2/projections/equidistant_cylindrical.h"
#include "geo2/projections/hotine_oblique_mercator.h"
#include "geo2/projections/lambert_azimuthal_equal_area.h"
#include "geo2/projections/lambert_conic_conformal.h"
#include "geo2/projections/mercator.h"
#include "geo2/projections/new_zealand_map_grid.h"
#include "geo2/projections/oblique_stereographic.h"
#include "geo2/projections/polar_stereographic.h"
#include "geo2/projections/tangent_plane.h"
#include "geo2/projections/transverse_mercator.h"
#include "geo2/wkt/projection_factory.h"
#include "geo2/wkt/tests/builder_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <typeinfo>

namespace
{

using namespace Hvl::geo2;
using wkt::wkt_parameter;
using wkt::wkt_parameter_list;

// Each table row is pushed through one build helper, which turns a parameter string into a list
// and calls the factory with WGS 84, degrees, metres and a plain scale unit. The object that comes
// back is compared by exact class and then by its stored numbers, with markers in the row
// switching single checks off. Tests after the table cover what its columns cannot hold: the
// vertical offset, the replaced ellipsoid, the direction of the projected axes and the choice
// between units. The last test takes the variant letter parser on its own. The tests share
// constants but no mutable state, so they run in any order.
constexpr double factory_deg = 0.017453292519943295;
// NaN compares unequal even to itself, so a skipped value has to be found with std::isnan; a test
// with == against this constant would not match.
constexpr double factory_skip = std::numeric_limits<double>::quiet_NaN();
constexpr double factory_tol_rad = 1e-14; // rounding of degrees to radians
// At the largest northing in the table, 6000000, neighbouring doubles lie about 9.3e-10 m apart,
// so this leaves room for roughly one rounding step there.
constexpr double factory_tol_m = 1e-9;

using wkt_builder_test::parameters_of;

// Returns the factory's result unchanged, null included, so each caller has to test the pointer
// before using it. The caller owns the projection.
std::unique_ptr<map_projection> factory_build(const std::string& name, const std::string& parameters)
{
    // The three units are the context for angles, lengths and scale, in that order. Degrees and
    // metres let the table rows state their numbers just as the parameter strings do. No message
    // pointer is passed, so a refusal shows here as null without its reason.
    return create_projection(datum_ellipsoid::wgs_84(), name, parameters_of(parameters),
                             unit_of_measure::degree(), unit_of_measure::meter(), unit_of_measure::unity());
}

// Degrees and metres as the constructor received them; NaN: not looked at.
struct factory_row {
    // Label for the failure trace. Several rows share a method name, for example
    // Lambert_Conformal_Conic with one and with two parallels, and this text tells them apart.
    const char* row;
    const char* name;
    const char* parameters;
    // Points to the object typeid yields, which lives until the program ends, so a static table
    // may hold its address.
    const std::type_info* type; // null: no projection
    int32_t variant;            // -1: not looked at
    int32_t orientation;        // -1: not looked at
    // The rows fill these by position. A field inserted further up would shift the numbers of
    // every row, and one appended at the end would be 0 in rows that leave it out, which is
    // compared as a real value and not skipped like NaN.
    double lon0, lat0, fe, fn, k, sp1, sp2, azimuth, grid_angle;
};

// The usual origin parameters and a second set for the centred forms.
#define FACTORY_ORIGIN "central_meridian=3;latitude_of_origin=40;false_easting=1000;false_northing=2000;"
// Has no trailing semicolon, unlike FACTORY_ORIGIN and FACTORY_CENTRE. The Michigan and tangent
// plane rows therefore open their next piece with one, since neighbouring literals are joined with
// nothing in between.
#define FACTORY_SCALE "scale_factor=0.9996"
// Starts with the separator because it follows a last parameter that has none, as in
// "central_meridian=0" FACTORY_FO.
#define FACTORY_FO ";false_easting=0;false_northing=0"
// Differs from FACTORY_ORIGIN in both coordinates, 5 and 46 against 3 and 40. A row that passes
// both sets thus shows which one the method read; the Hotine rows expect 5 and 46 although
// central_meridian=3 is also in the text.
#define FACTORY_CENTRE "longitude_of_center=5;latitude_of_center=46;azimuth=30;"
constexpr double S = factory_skip;

// The name decides first and the parameters settle what it leaves open. Plain "Mercator" becomes
// variant 1 with a scale factor, 2 with standard_parallel_1, and 3 when latitude_of_false_origin
// comes with it; "Mercator (variant C)" is 3 even without that latitude and takes 40 from
// latitude_of_origin. Plain "Lambert_Conformal_Conic" likewise gives the 1SP class for one
// parallel and the 2SP class for two. Polar_Stereographic goes by its latitude: at the pole it is
// variant 1, while -71 is read as a standard parallel and gives variant 2.
const factory_row factory_rows[] = {
    // Transverse Mercator and its spellings.
    {"T1", "Transverse_Mercator", FACTORY_ORIGIN FACTORY_SCALE, &typeid(transverse_mercator), -1, -1, 3, 40, 1000,
     2000, 0.9996, S, S, S, S},
    {"T1 test 14", "Gauss_Kruger", FACTORY_ORIGIN FACTORY_SCALE, &typeid(transverse_mercator), -1, -1, 3, 40, 1000,
     2000, 0.9996, S, S, S, S},
    {"T1 boaga", "Gauss Boaga", FACTORY_ORIGIN FACTORY_SCALE, &typeid(transverse_mercator), -1, -1, 3, 40, 1000,
     2000, 0.9996, S, S, S, S},
    {"T1 test 2", "British_National_Grid", FACTORY_ORIGIN FACTORY_SCALE, &typeid(transverse_mercator), -1, -1, 3,
     40, 1000, 2000, 0.9996, S, S, S, S},
    // Orientation 2 stores the false origin negated; the origin still maps
    // to (FE, FN), which the south test shows.
    {"T2", "Transverse_Mercator_South_Orientated", FACTORY_ORIGIN FACTORY_SCALE, &typeid(transverse_mercator_south),
     -1, 2, 3, 40, -1000, -2000, 0.9996, S, S, S, S},
    {"T2 in brackets", "Transverse Mercator (South Orientated)", FACTORY_ORIGIN FACTORY_SCALE,
     &typeid(transverse_mercator_south), -1, 2, 3, 40, -1000, -2000, 0.9996, S, S, S, S},
    {"oriented is not orientated", "Transverse Mercator South Oriented", FACTORY_ORIGIN FACTORY_SCALE,
     &typeid(transverse_mercator), -1, -1, 3, 40, 1000, 2000, 0.9996, S, S, S, S},

    // Mercator: 1SP is variant A whatever its values (PROJ's EPSG:3395).
    {"M1 world mercator", "Mercator_1SP", "central_meridian=0;scale_factor=1;false_easting=0;false_northing=0",
     &typeid(mercator), 1, -1, 0, 0, 0, 0, 1, S, S, S, S},
    {"M1", "Mercator_1SP", FACTORY_ORIGIN FACTORY_SCALE, &typeid(mercator), 1, -1, 3, 40, 1000, 2000, 0.9996, S, S,
     S, S},
    {"M1 variant a", "Mercator (variant A)", FACTORY_ORIGIN FACTORY_SCALE, &typeid(mercator), 1, -1, 3, 40, 1000,
     2000, 0.9996, S, S, S, S},
    {"M1 no hint", "Mercator", FACTORY_ORIGIN FACTORY_SCALE, &typeid(mercator), 1, -1, 3, 40, 1000, 2000, 0.9996, S,
     S, S, S},
    {"M2 2sp", "Mercator_2SP", FACTORY_ORIGIN "standard_parallel_1=41", &typeid(mercator), 2, -1, 3, 0, 1000, 2000,
     S, 41, S, S, S},
    {"M2 variant b", "Mercator (variant B)", FACTORY_ORIGIN "standard_parallel_1=41", &typeid(mercator), 2, -1, 3, 0,
     1000, 2000, S, 41, S, S, S},
    {"M2 no hint", "Mercator", FACTORY_ORIGIN "standard_parallel_1=41", &typeid(mercator), 2, -1, 3, 0, 1000, 2000,
     S, 41, S, S, S},
    {"M3 2sp", "Mercator_2SP", FACTORY_ORIGIN "standard_parallel_1=41;latitude_of_false_origin=43",
     &typeid(mercator), 3, -1, 3, 43, 1000, 2000, S, 41, S, S, S},
    {"M3 no hint", "Mercator", FACTORY_ORIGIN "standard_parallel_1=41;latitude_of_false_origin=43",
     &typeid(mercator), 3, -1, 3, 43, 1000, 2000, S, 41, S, S, S},
    {"M3 variant c, latitude of origin", "Mercator (variant C)", FACTORY_ORIGIN "standard_parallel_1=41",
     &typeid(mercator), 3, -1, 3, 40, 1000, 2000, S, 41, S, S, S},
    {"M4 pseudo", "Popular Visualisation Pseudo Mercator", FACTORY_ORIGIN FACTORY_SCALE, &typeid(pseudo_mercator),
     -1, -1, 3, 40, 1000, 2000, 0.9996, S, S, S, S},
    {"M4 web", "WGS_84_Web_Mercator", FACTORY_ORIGIN, &typeid(pseudo_mercator), -1, -1, 3, 40, 1000, 2000, 1, S, S,
     S, S},
    {"M4 auxiliary", "Mercator_Auxiliary_Sphere", FACTORY_ORIGIN, &typeid(pseudo_mercator), -1, -1, 3, 40, 1000, 2000,
     1, S, S, S, S},
    {"M4 test 15", "Google_Maps", FACTORY_ORIGIN, &typeid(pseudo_mercator), -1, -1, 3, 40, 1000, 2000, 1, S, S, S,
     S},
    {"M4 visualization", "Popular Visualization CRS", FACTORY_ORIGIN, &typeid(pseudo_mercator), -1, -1, 3, 40, 1000,
     2000, 1, S, S, S, S},

    // Hotine.
    {"H1", "Hotine_Oblique_Mercator_Azimuth_Natural_Origin", FACTORY_CENTRE FACTORY_ORIGIN "rectified_grid_angle=31",
     &typeid(hotine_oblique_mercator), 1, -1, 5, 46, 1000, 2000, 1, S, S, 30, 31},
    {"H1 grid angle from azimuth", "Hotine_Oblique_Mercator", FACTORY_CENTRE FACTORY_ORIGIN FACTORY_SCALE,
     &typeid(hotine_oblique_mercator), 1, -1, 5, 46, 1000, 2000, 0.9996, S, S, 30, 30},
    {"H2", "Hotine_Oblique_Mercator_Azimuth_Center", FACTORY_CENTRE FACTORY_ORIGIN "rectified_grid_angle=31",
     &typeid(hotine_oblique_mercator), 2, -1, 5, 46, 1000, 2000, 1, S, S, 30, 31},
    // A missing grid angle is the azimuth, as ESRI's texts of 9815 mean it
    // (taken as 0, their grids would be turned by the azimuth).
    {"H2 variant b, grid angle from azimuth", "Hotine Oblique Mercator (variant B)", FACTORY_CENTRE FACTORY_ORIGIN,
     &typeid(hotine_oblique_mercator), 2, -1, 5, 46, 1000, 2000, 1, S, S, 30, 30},
    {"H2 oblique", "Oblique_Mercator", FACTORY_CENTRE FACTORY_ORIGIN, &typeid(hotine_oblique_mercator), 2, -1, 5, 46,
     1000, 2000, 1, S, S, 30, 30},
    {"H1 ESRI", "Rectified_Skew_Orthomorphic_Natural_Origin",
     FACTORY_CENTRE FACTORY_ORIGIN FACTORY_SCALE ";xy_plane_rotation=31", &typeid(hotine_oblique_mercator), 1, -1, 5,
     46, 1000, 2000, 0.9996, S, S, 30, 31},
    {"H2 ESRI", "Rectified_Skew_Orthomorphic_Center", FACTORY_CENTRE FACTORY_ORIGIN ";xy_plane_rotation=31",
     &typeid(hotine_oblique_mercator), 2, -1, 5, 46, 1000, 2000, 1, S, S, 30, 31},
    {"H3 variant c", "Hotine Oblique Mercator (variant C)", FACTORY_CENTRE FACTORY_ORIGIN FACTORY_SCALE,
     &typeid(hotine_oblique_mercator), 3, -1, 5, 46, 1000, 2000, 0.9996, S, S, 90, 90},
    {"H3 test 8", "Swiss_Oblique_Cylindrical", FACTORY_CENTRE FACTORY_ORIGIN, &typeid(hotine_oblique_mercator), 3, -1,
     5, 46, 1000, 2000, 1, S, S, 90, 90},

    // Lambert.
    {"L1", "Lambert_Conformal_Conic_1SP", FACTORY_ORIGIN FACTORY_SCALE "standard_parallel_1=41;standard_parallel_2=42",
     &typeid(lambert_conic_conformal_1sp), 1, -1, 3, 40, 1000, 2000, 0.9996, S, S, S, S},
    {"L1 one", "Lambert Conic Conformal (One Parallel)", FACTORY_ORIGIN FACTORY_SCALE,
     &typeid(lambert_conic_conformal_1sp), 1, -1, 3, 40, 1000, 2000, 0.9996, S, S, S, S},
    {"L1 one parallel given", "Lambert_Conformal_Conic", FACTORY_ORIGIN "standard_parallel_1=41",
     &typeid(lambert_conic_conformal_1sp), 1, -1, 3, 40, 1000, 2000, 1, S, S, S, S},
    // Orientation 3 stores the false easting negated.
    {"L2", "Lambert Conic Conformal (1SP West Orientated)", FACTORY_ORIGIN FACTORY_SCALE,
     &typeid(lambert_conic_conformal_1sp_west), 1, 3, 3, 40, -1000, 2000, 0.9996, S, S, S, S},
    {"L3", "Lambert_Conformal_Conic_2SP", FACTORY_ORIGIN "standard_parallel_1=41;standard_parallel_2=42",
     &typeid(lambert_conic_conformal_2sp), 2, -1, 3, 40, 1000, 2000, 1, 41, 42, S, S},
    {"L3 two", "Lambert Conic Conformal (Two Parallels)", FACTORY_ORIGIN "standard_parallel_1=41;standard_parallel_2=42",
     &typeid(lambert_conic_conformal_2sp), 2, -1, 3, 40, 1000, 2000, 1, 41, 42, S, S},
    {"L3 both parallels given", "Lambert_Conformal_Conic",
     FACTORY_ORIGIN "standard_parallel_1=41;standard_parallel_2=42", &typeid(lambert_conic_conformal_2sp), 2, -1, 3,
     40, 1000, 2000, 1, 41, 42, S, S},
    {"L4", "Lambert_Conformal_Conic_2SP_Belgium", FACTORY_ORIGIN "standard_parallel_1=41;standard_parallel_2=42",
     &typeid(lambert_conic_conformal_2sp_belgium), -1, -1, 3, 40, 1000, 2000, 1, 41, 42, S, S},
    {"L5", "Lambert Conic Conformal (2SP Michigan)",
     FACTORY_ORIGIN FACTORY_SCALE ";standard_parallel_1=41;standard_parallel_2=42",
     &typeid(lambert_conic_conformal_2sp_michigan), -1, -1, 3, 40, 1000, 2000, 0.9996, 41, 42, S, S},
    {"lambert without a hint", "Lambert_Cylindrical", FACTORY_ORIGIN, nullptr, -1, -1, S, S, S, S, S, S, S, S, S},

    // Equal-area.
    {"A2 laea", "laea", FACTORY_ORIGIN, &typeid(lambert_azimuthal_equal_area), -1, -1, 3, 40, 1000, 2000, 1, S, S, S,
     S},
    {"A2 LAEA", "LAEA", FACTORY_ORIGIN, &typeid(lambert_azimuthal_equal_area), -1, -1, 3, 40, 1000, 2000, 1, S, S, S,
     S},
    {"A2 centre", "Lambert_Azimuthal_Equal_Area", FACTORY_ORIGIN FACTORY_CENTRE,
     &typeid(lambert_azimuthal_equal_area), -1, -1, 5, 46, 1000, 2000, 1, S, S, S, S},
    {"A1", "Albers_Conic_Equal_Area", FACTORY_ORIGIN "standard_parallel_1=41;standard_parallel_2=42",
     &typeid(albers_equal_area), -1, -1, 3, 40, 1000, 2000, 1, 41, 42, S, S},
    // PROJ's WKT1 of EPSG:3083 gives the centre, not the origin.
    {"A1 centre", "Albers_Conic_Equal_Area",
     "longitude_of_center=-100;latitude_of_center=18;standard_parallel_1=27.5;standard_parallel_2=35;"
     "false_easting=1500000;false_northing=6000000",
     &typeid(albers_equal_area), -1, -1, -100, 18, 1500000, 6000000, 1, 27.5, 35, S, S},

    // Stereographic.
    {"S1 pole", "Polar_Stereographic", "latitude_of_origin=90;central_meridian=0;scale_factor=0.994" FACTORY_FO,
     &typeid(polar_stereographic), 1, -1, 0, 90, 0, 0, 0.994, S, S, S, S},
    // PROJ's WKT1 of EPSG:3031 and 3413: the latitude of origin is the
    // standard parallel.
    {"S2 from latitude of origin", "Polar_Stereographic", "latitude_of_origin=-71;central_meridian=0" FACTORY_FO,
     &typeid(polar_stereographic), 2, -1, 0, -90, 0, 0, S, -71, S, S, S},
    {"S2 from latitude 70, variant a", "Polar Stereographic (variant A)",
     "latitude_of_origin=70;central_meridian=-45" FACTORY_FO,
     &typeid(polar_stereographic), 2, -1, -45, 90, 0, 0, S, 70, S, S, S},
    {"S1 within 1e-9 degrees of the pole", "Polar_Stereographic",
     "central_meridian=0;latitude_of_origin=-89.9999999999" FACTORY_FO,
     &typeid(polar_stereographic), 1, -1, 0, -89.9999999999, 0, 0, 1, S, S, S, S},
    {"S2 parallel", "Polar_Stereographic", FACTORY_ORIGIN "standard_parallel_1=71", &typeid(polar_stereographic), 2,
     -1, 3, 90, 1000, 2000, S, 71, S, S, S},
    {"S2 variant a with parallel", "Polar Stereographic (variant A)", FACTORY_ORIGIN "standard_parallel_1=-71",
     &typeid(polar_stereographic), 2, -1, 3, -90, 1000, 2000, S, -71, S, S, S},
    {"S2 variant b", "Polar Stereographic (variant B)", FACTORY_ORIGIN "latitude_of_standard_parallel=-72",
     &typeid(polar_stereographic), 2, -1, 3, -90, 1000, 2000, S, -72, S, S, S},
    {"S3 variant c", "Polar Stereographic (variant C)", FACTORY_ORIGIN "standard_parallel_1=-67",
     &typeid(polar_stereographic), 3, -1, 3, -90, 1000, 2000, S, -67, S, S, S},
    {"S1 north pole", "Stereographic_North_Pole", "latitude_of_origin=90;central_meridian=3" FACTORY_FO,
     &typeid(polar_stereographic), 1, -1, 3, 90, 0, 0, 1, S, S, S, S},
    {"S4 oblique", "Oblique_Stereographic", FACTORY_ORIGIN FACTORY_SCALE, &typeid(stereographic), -1, -1, 3, 40, 1000,
     2000, 0.9996, S, S, S, S},
    {"S4 double", "Double_Stereographic", FACTORY_ORIGIN FACTORY_SCALE, &typeid(stereographic), -1, -1, 3, 40, 1000,
     2000, 0.9996, S, S, S, S},

    // The others.
    {"N1", "New_Zealand_Map_Grid", FACTORY_ORIGIN, &typeid(new_zealand_map_grid), -1, -1, 3, 40, 1000, 2000, 1, S, S,
     S, S},
    // The ellipsoidal form carries the latitude of origin in its false
    // northing (test_equidistant_origin.cpp checks the numbers).
    {"E1 scale fixed", "Equidistant_Cylindrical", FACTORY_ORIGIN FACTORY_SCALE, &typeid(equidistant_cylindrical), -1,
     -1, 3, 0, 1000, S, 1, 0, S, S, S},
    {"E1 parallel", "Equidistant_Cylindrical", FACTORY_ORIGIN "standard_parallel_1=41",
     &typeid(equidistant_cylindrical), -1, -1, 3, 0, 1000, S, 1, 41, S, S, S},
    {"E1 equirectangular", "Equirectangular", FACTORY_ORIGIN, &typeid(equidistant_cylindrical), -1, -1, 3, 0, 1000,
     S, 1, 0, S, S, S},
    {"E2", "Equidistant_Cylindrical_Spherical", FACTORY_ORIGIN FACTORY_SCALE,
     &typeid(equidistant_cylindrical_spherical), -1, -1, 3, 40, 1000, 2000, 0.9996, S, S, S, S},
    {"E2 parallel", "Equidistant Cylindrical (Spherical)", FACTORY_ORIGIN "standard_parallel_1=41",
     &typeid(equidistant_cylindrical_spherical), -1, -1, 3, 40, 1000, 2000, 1, 41, S, S, S},
    {"C1", "Cassini_Soldner", FACTORY_ORIGIN FACTORY_SCALE, &typeid(cassini_soldner), -1, -1, 3, 40, 1000, 2000,
     0.9996, S, S, S, S},
    {"P1", "Polyconic", FACTORY_ORIGIN, &typeid(american_polyconic), -1, -1, 3, 40, 1000, 2000, 1, S, S, S, S},
    {"P2 EPSG's pseudo plate carree reads nothing", "Pseudo Plate Carree", FACTORY_ORIGIN FACTORY_SCALE,
     &typeid(plate_carree), -1, -1, 0, 0, 0, 0, 1, S, S, S, S},
    // ESRI's Plate_Carree is PROJ's eqc: metres on the semi-major axis' sphere.
    {"P2 ESRI's plate carree", "Plate_Carree", "central_meridian=3;false_easting=1000;false_northing=2000",
     &typeid(equidistant_cylindrical_spherical), -1, -1, 3, 0, 1000, 2000, 1, 0, S, S, S},
    {"P2 ESRI's plate carree needs its central meridian", "Plate_Carree", "false_easting=0;false_northing=0", nullptr,
     -1, -1, S, S, S, S, S, S, S, S, S},
    {"P3", "Tangent_Plane", FACTORY_ORIGIN FACTORY_SCALE ";vertical_offset=7;rectified_grid_angle=31",
     &typeid(tangent_plane), -1, -1, 3, 40, 1000, 2000, 0.9996, S, S, S, 31},
    {"krovak", "Krovak", FACTORY_CENTRE FACTORY_ORIGIN, nullptr, -1, -1, S, S, S, S, S, S, S, S, S},
    {"empty name", "", FACTORY_ORIGIN, nullptr, -1, -1, S, S, S, S, S, S, S, S, S},
};

// Compares one number unless the row leaves it open. NaN times the degree factor is still NaN, so
// callers can convert before calling and the skip still works. Without the test, EXPECT_NEAR would
// fail on each NaN, as no difference with NaN is within a tolerance.
void factory_expect_near(double expected, double actual, double tolerance, const char* what)
{
    if (!std::isnan(expected)) {
        EXPECT_NEAR(actual, expected, tolerance) << what;
    }
}

// Builds every row and checks class, variant, orientation and numbers in turn. The EXPECT checks
// let the loop go on to the next row, but a projection that is unexpectedly null ends the whole
// test at the ASSERT, leaving the later rows unchecked.
TEST(WktProjectionFactory, EveryRowAndTest)
{
    for (const auto& r : factory_rows) {
        // The trace lasts for one pass of the loop and is added to each failure in it, including
        // those raised inside factory_expect_near.
        SCOPED_TRACE(std::string(r.row) + ": " + r.name);
        const auto p = factory_build(r.name, r.parameters);
        // Has to come before the class check, which reads through r.type. The numbers of such a
        // row are placeholders and are not compared.
        if (!r.type) {
            EXPECT_EQ(p, nullptr);
            continue;
        }
        ASSERT_NE(p, nullptr);
        const map_projection& made = *p;
        // typeid on a reference to a polymorphic object gives its dynamic class, so the match is
        // exact: a class derived from the expected one would fail, which dynamic_cast would let
        // pass. Comparing the names as strings puts both into the failure text.
        EXPECT_EQ(typeid(made).name(), std::string(r.type->name()));
        if (r.variant >= 0) {
            EXPECT_EQ(p->variant(), r.variant);
        }
        // Three rows look at this: the two spellings of the south orientated Transverse Mercator
        // expect 2, and the west orientated Lambert expects 3. "South Oriented" leaves it open and
        // is told apart by its class.
        if (r.orientation >= 0) {
            EXPECT_EQ(p->axis_orientation(), r.orientation);
        }
        // Expected degrees become radians here, the unit the projection stores: 3 turns into about
        // 0.05236. The Pseudo Plate Carree row expects 0 although its text says 3.
        factory_expect_near(r.lon0 * factory_deg, p->origin().x, factory_tol_rad, "longitude of origin");
        // The expected latitude is often not the one in the text. Mercator_2SP is given
        // latitude_of_origin=40 and expects 0, because only latitude_of_false_origin moves its
        // origin. For a polar row with a standard parallel the sign picks the pole: -71 gives -90
        // and 70 gives 90.
        factory_expect_near(r.lat0 * factory_deg, p->origin().y, factory_tol_rad, "latitude of origin");
        // This is the stored value, not where the origin lands on the map. A false easting of 1000
        // is expected as -1000 in the south and west orientated rows.
        factory_expect_near(r.fe, p->false_origin().x, factory_tol_m, "false easting");
        // The south orientated rows expect -2000 here, while the west orientated Lambert row keeps
        // 2000. The two orientations differ in which offsets they negate, so one sign rule cannot
        // serve both.
        factory_expect_near(r.fn, p->false_origin().y, factory_tol_m, "false northing");
        // No unit conversion should touch this number, hence the tighter tolerance. A text without
        // scale_factor expects 1. The Equidistant_Cylindrical row expects 1 even though 0.9996 is
        // given, whereas its spherical form keeps 0.9996.
        factory_expect_near(r.k, p->scale_factor(), 1e-15, "scale factor");
        // For a polar row this may come from latitude_of_origin: -71 there is expected here as
        // -71, with the origin itself moved to -90. An equidistant cylindrical text without a
        // parallel expects 0, the equator.
        factory_expect_near(r.sp1 * factory_deg, p->standard_parallel_1(), factory_tol_rad, "standard parallel 1");
        // Filled in for the two-parallel Lambert rows and for Albers. The values 41 and 42 differ,
        // so an exchange of the two parallels would show.
        factory_expect_near(r.sp2 * factory_deg, p->standard_parallel_2(), factory_tol_rad, "standard parallel 2");
        // Variant C of Hotine and the Swiss projection expect 90 although their text carries
        // azimuth=30: the method fixes the angle and the given one is ignored.
        factory_expect_near(r.azimuth * factory_deg, p->azimuth(), factory_tol_rad, "azimuth");
        // With rectified_grid_angle=31 or ESRI's xy_plane_rotation=31 the row expects 31. Without
        // either, a Hotine row expects the azimuth that was used, so 30 for variants 1 and 2 and
        // 90 for variant 3.
        factory_expect_near(r.grid_angle * factory_deg, p->rectified_grid_angle(), factory_tol_rad,
                            "rectified grid angle");
    }
}

// Covers values for which factory_row has no column. The tangent plane row of the table passes
// vertical_offset too, but checks its other numbers.
TEST(WktProjectionFactory, TangentPlaneAndSphereValues)
{
    const auto plane = factory_build("Tangent_Plane", FACTORY_ORIGIN "vertical_offset=7");
    ASSERT_NE(plane, nullptr);
    EXPECT_DOUBLE_EQ(plane->vertical_offset(), 7.0);

    // The auxiliary sphere replaces the ellipsoid: a sphere of that radius.
    const auto on_sphere =
        factory_build("Equidistant_Cylindrical_Spherical", FACTORY_ORIGIN "radius_of_auxiliary_sphere=6371007");
    ASSERT_NE(on_sphere, nullptr);
    // Both axes are checked, since replacing just the semi-major axis would leave a flattened
    // ellipsoid of the new size.
    EXPECT_DOUBLE_EQ(on_sphere->ellipsoid().semi_major_axis(), 6371007.0);
    EXPECT_DOUBLE_EQ(on_sphere->ellipsoid().semi_minor_axis(), 6371007.0);
    const auto on_ellipsoid = factory_build("Equidistant_Cylindrical_Spherical", FACTORY_ORIGIN);
    ASSERT_NE(on_ellipsoid, nullptr);
    // The counterpart without a radius: the same method must keep the WGS 84 ellipsoid it was
    // handed. The minor axis being shorter than 6378137 shows that the flattening survived and
    // that no sphere was made from the major axis.
    EXPECT_DOUBLE_EQ(on_ellipsoid->ellipsoid().semi_major_axis(), 6378137.0);
    EXPECT_LT(on_ellipsoid->ellipsoid().semi_minor_axis(), 6378137.0);
}

// PROJ's EPSG:2053 and 22275 are Transverse_Mercator_South_Orientated: the
// origin maps to (FE, FN), x grows westwards and y southwards.
TEST(WktProjectionFactory, SouthOrientatedAxesPointWestAndSouth)
{
    const auto p = factory_build("Transverse_Mercator_South_Orientated",
                                 "latitude_of_origin=0;central_meridian=29;scale_factor=1;false_easting=1000;"
                                 "false_northing=2000");
    ASSERT_NE(p, nullptr);
    // Points go in as longitude and latitude in radians. The factory stores the false origin
    // negated for this method, so reading it back cannot show where the origin lands; projecting
    // it does, and 1000 and 2000 must come out with their signs unchanged.
    const vertex3 origin = p->apply(vertex3(29 * factory_deg, 0.0, 0.0));
    EXPECT_NEAR(origin.x, 1000.0, factory_tol_m);
    EXPECT_NEAR(origin.y, 2000.0, factory_tol_m);
    // A tenth of a degree at the equator is about 11.1 km in either direction. With x growing
    // westwards and y southwards, this point to the north-east must come out near -10100 and
    // -9100, below the bounds of -9000 and -8000. Axes to the east and north would give about
    // 12100 and 13100 instead.
    const vertex3 north_east = p->apply(vertex3(29.1 * factory_deg, 0.1 * factory_deg, 0.0));
    EXPECT_LT(north_east.x, 1000.0 - 10000.0);
    EXPECT_LT(north_east.y, 2000.0 - 10000.0);
}

// One choice of unit for a parameter whose value is the text 100. A default-built unit_of_measure
// stands for an undefined unit.
struct factory_unit_case {
    const char* legend;
    unit_of_measure own;
    unit_of_measure context;
    // In radians, the target unit of the test, unless nothing could be converted.
    double expected;
};

// Checks the order in which a unit is chosen: the parameter's own, then the context's, then none.
// It tests value_in_unit directly first, and afterwards through create_projection, where angle and
// length have different context units.
TEST(WktProjectionFactory, ValueInUnitPrefersOwnThenContextUnit)
{
    const unit_of_measure target = unit_of_measure::radian();
    // The first two results are far enough apart to show which unit was used: 100 grads are about
    // 1.5708 rad and 100 degrees about 1.7453 rad. The third case expects the raw 100 back
    // although a context built from 2.0 is passed.
    const factory_unit_case cases[] = {
        {"own unit grad over the context degree", unit_of_measure::grad(), unit_of_measure::degree(),
         100.0 * unit_of_measure::grad().factor()},
        {"context degree", unit_of_measure(), unit_of_measure::degree(), 100.0 * unit_of_measure::degree().factor()},
        {"neither defined: unconverted", unit_of_measure(), unit_of_measure(2.0), 100.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        wkt_parameter p;
        p.name = "latitude_of_origin";
        p.value = "100";
        p.unit = c.own;
        EXPECT_DOUBLE_EQ(value_in_unit(p, target, c.context), c.expected);
    }
    wkt_parameter text;
    text.value = "north";
    // Text that is no number comes back as exactly 0, so the result alone does not tell it from a
    // parameter that really says 0.
    EXPECT_EQ(value_in_unit(text, target, unit_of_measure::degree()), 0.0);

    // Through the factory: a parameter in grads, the others in the
    // context's degree; the missing scale factor is 1.
    wkt_parameter_list list = parameters_of("central_meridian=3;false_easting=1000;false_northing=0");
    // Carries its own unit while the context stays in degrees, so a single list mixes both.
    wkt_parameter lat;
    lat.name = "latitude_of_origin";
    lat.value = "50";
    lat.unit = unit_of_measure::grad();
    list.push_back(lat);
    // Lengths are in feet here, unlike in factory_build, so that a conversion to metres changes
    // the number and can be seen.
    const auto p = create_projection(datum_ellipsoid::wgs_84(), "Transverse_Mercator", list, unit_of_measure::degree(),
                                     unit_of_measure::foot(), unit_of_measure::unity());
    ASSERT_NE(p, nullptr);
    // 50 grads are 50 * 0.9 = 45 degrees. Had the context's degree been applied, the latitude
    // would be 50 degrees.
    EXPECT_NEAR(p->origin().y, 45.0 * factory_deg, factory_tol_rad);
    EXPECT_NEAR(p->origin().x, 3.0 * factory_deg, factory_tol_rad);
    // 1000 feet * 0.3048 = 304.8 m; the projection stores metres whatever the unit of the text.
    EXPECT_NEAR(p->false_origin().x, 304.8, factory_tol_m);
    EXPECT_EQ(p->scale_factor(), 1.0);
}

TEST(WktProjectionFactory, VariantLetter)
{
    // Only letters after the word "variant" count: "mercator" holds both an a and a c and still
    // expects an empty result, as does a name that ends with the word. Brackets, blanks and other
    // letters in between are passed over. In "variant xcb" the x is skipped and c wins over b
    // because it stands first, not by alphabet. The names here are in lower case.
    const std::pair<const char*, const char*> cases[] = {
        {"mercator (variant b)", "b"}, {"hotine oblique mercator (variant c)", "c"},
        {"polar stereographic variant a", "a"}, {"mercator variant", ""}, {"mercator", ""},
        {"variant xcb", "c"}, // the first of a, b, c after the word
    };
    for (const auto& [name, letter] : cases)
        EXPECT_EQ(projection_variant_letter(name), letter) << name;
}

} // namespace
