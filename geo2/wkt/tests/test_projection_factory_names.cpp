// The projection factory's parameter names (WKT1, EPSG, ESRI), the
// parameters each method needs, and the methods it refuses.
#include "geo2/objects/datum_ellipsoid.h"
#include "geo2/projections/map_projection.h"
#include "geo2/wkt/projection_factory.h"
#include "geo2/wkt/tests/builder_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace
{

using namespace Hvl::geo2;
using wkt::wkt_parameter;
using wkt::wkt_parameter_list;

// Runs the factory on parameter lists in several naming styles, on lists with one entry missing or
// unusable, and on method names it must turn down. One helper parses the list, calls the factory
// and passes back both the projection and its message. The two are checked together: a projection
// comes with an empty message, and a null result comes with a sentence saying why. Since some
// checks compare that sentence in full, a change of wording in the factory has to be made here as
// well.
constexpr double fn_deg = 0.017453292519943295;

using wkt_builder_test::parameters_of;

// Like the factory, returns null on refusal; the reason is written to message, which the caller
// declares first and can print when a check fails. Angles are read in degrees and lengths in
// metres unless a parameter has its own unit.
std::unique_ptr<map_projection> fn_build(const std::string& name, const std::string& parameters,
                                         std::string& message)
{
    return create_projection(datum_ellipsoid::wgs_84(), name, parameters_of(parameters), unit_of_measure::degree(),
                             unit_of_measure::meter(), unit_of_measure::unity(), &message);
}

// Each row spells every parameter of one method under its EPSG or ESRI
// names; the values land where the WKT1 names put them.
struct fn_names_row {
    const char* legend;
    const char* method;
    const char* parameters;
    // Angles are in degrees and offsets in metres, as in the parameter text; the test converts the
    // angles when it compares. The order is longitude before latitude, and rows are filled by
    // position.
    double lon0, lat0, fe, fn, k, sp1, sp2, azimuth, grid_angle; // NaN: not looked at
};

constexpr double N = std::numeric_limits<double>::quiet_NaN();

// The numbers within a row differ where an exchange would otherwise go unseen: the Hotine row has
// azimuth 53.3158 and grid angle 53.1301, about 0.003 rad apart against a tolerance of 1e-9. The
// polar rows name no latitude of origin and expect -90, taken from the sign of the standard
// parallel, -67 or -71.
const fn_names_row fn_names_rows[] = {
    {"EPSG natural origin (9807)", "Transverse Mercator",
     "latitude_of_natural_origin=49;longitude_of_natural_origin=-2;scale_factor_at_natural_origin=0.9996012717;"
     "false_easting=400000;false_northing=-100000",
     -2, 49, 400000, -100000, 0.9996012717, N, N, N, N},
    {"EPSG false origin (9802)", "Lambert Conic Conformal (2SP)",
     "latitude_of_false_origin=46.5;longitude_of_false_origin=3;latitude_of_1st_standard_parallel=49;"
     "latitude_of_2nd_standard_parallel=44;easting_at_false_origin=700000;northing_at_false_origin=6600000",
     3, 46.5, 700000, 6600000, N, 49, 44, N, N},
    {"EPSG projection centre (9815)", "Hotine Oblique Mercator (variant B)",
     "latitude_of_projection_centre=4;longitude_of_projection_centre=115;azimuth_of_initial_line=53.3158;"
     "angle_from_rectified_to_skew_grid=53.1301;scale_factor_on_initial_line=0.99984;"
     "easting_at_projection_centre=590476.87;northing_at_projection_centre=442857.65",
     115, 4, 590476.87, 442857.65, 0.99984, N, N, 53.3158, 53.1301},
    {"EPSG polar C (9830)", "Polar Stereographic (variant C)",
     "latitude_of_standard_parallel=-67;longitude_of_origin=140;easting_at_false_origin=300000;"
     "northing_at_false_origin=200000",
     140, -90, 300000, 200000, N, -67, N, N, N},
    {"EPSG Mercator B (9805)", "Mercator (variant B)",
     "latitude_of_1st_standard_parallel=42;longitude_of_natural_origin=51;false_easting=0;false_northing=0", 51, N,
     0, 0, N, 42, N, N, N},
    {"ESRI NZMG", "New_Zealand_Map_Grid",
     "false_easting=2510000;false_northing=6023150;longitude_of_origin=173;latitude_of_origin=-41", 173, -41,
     2510000, 6023150, N, N, N, N, N},
    {"ESRI south pole", "Stereographic_South_Pole",
     "false_easting=0;false_northing=0;central_meridian=0;standard_parallel_1=-71", 0, -90, 0, 0, N, -71, N, N, N},
    {"ESRI Hotine centre", "Hotine_Oblique_Mercator_Azimuth_Center",
     "false_easting=600000;false_northing=200000;scale_factor=1;azimuth=90;longitude_of_center=7.5;"
     "latitude_of_center=47",
     7.5, 47, 600000, 200000, 1, N, N, 90, N},
};

// The scale turns the row's number into the stored unit, fn_deg for angles and 1 for the rest. The
// tolerance is relative for large numbers and absolute for small ones: 6600000 m may be off by
// 0.0066 m, while an angle of 49 degrees, 0.855 rad, or an expected 0 may be off by 1e-9.
void fn_expect(double expected, double actual, double scale, const char* what)
{
    if (!std::isnan(expected)) {
        EXPECT_NEAR(actual, expected * scale, 1e-9 * std::max(1.0, std::fabs(expected * scale))) << what;
    }
}

TEST(WktProjectionFactoryNames, EpsgAndEsriNamesAreRead)
{
    for (const auto& r : fn_names_rows) {
        SCOPED_TRACE(r.legend);
        std::string message;
        const auto p = fn_build(r.method, r.parameters, message);
        // Prints the factory's reason on failure and ends the test there, since the checks below
        // read through the pointer.
        ASSERT_NE(p, nullptr) << message;
        // Success must leave no text behind, or a caller that looks at the message would take a
        // good projection for a refusal.
        EXPECT_EQ(message, "");
        fn_expect(r.lon0, p->origin().x, fn_deg, "longitude of origin");
        fn_expect(r.lat0, p->origin().y, fn_deg, "latitude of origin");
        fn_expect(r.fe, p->false_origin().x, 1.0, "false easting");
        fn_expect(r.fn, p->false_origin().y, 1.0, "false northing");
        fn_expect(r.k, p->scale_factor(), 1.0, "scale factor");
        fn_expect(r.sp1, p->standard_parallel_1(), fn_deg, "standard parallel 1");
        fn_expect(r.sp2, p->standard_parallel_2(), fn_deg, "standard parallel 2");
        fn_expect(r.azimuth, p->azimuth(), fn_deg, "azimuth");
        fn_expect(r.grid_angle, p->rectified_grid_angle(), fn_deg, "rectified grid angle");
    }
}

// The WKT1 name wins over another spelling of the same parameter.
TEST(WktProjectionFactoryNames, TheWkt1NameComesFirst)
{
    std::string message;
    // The EPSG name stands first in the list with 9 and the WKT1 name second with 3. A lookup that
    // took the first match in the list would give 9, so a result of 3 shows that the order of
    // names decides, not the position.
    const auto p = fn_build("Transverse_Mercator",
                            "longitude_of_natural_origin=9;central_meridian=3;latitude_of_origin=0;"
                            "false_easting=0;false_northing=0",
                            message);
    ASSERT_NE(p, nullptr) << message;
    EXPECT_NEAR(p->origin().x, 3 * fn_deg, 1e-15);
}

// A needed parameter missing names method and parameter.
TEST(WktProjectionFactoryNames, NeededParametersAndTheirMessages)
{
    // The missing name is the spelling the message must use, which depends on the method: Albers
    // reports latitude_of_center, Oblique_Stereographic latitude_of_origin. Mercator_2SP keeps
    // asking for its parallel and does not fall back to the 1SP form. A polar text with neither a
    // latitude nor a parallel is told to give standard_parallel_1. Pseudo_Plate_Carree reads
    // nothing and is built from an empty list.
    const struct {
        const char* method;
        const char* parameters;
        const char* missing; // null: built
    } cases[] = {
        {"Transverse_Mercator", "central_meridian=3;latitude_of_origin=0;false_easting=0;false_northing=0", nullptr},
        {"Transverse_Mercator", "latitude_of_origin=0;false_easting=0;false_northing=0", "central_meridian"},
        {"Transverse_Mercator", "central_meridian=3;latitude_of_origin=0;false_easting=0", "false_northing"},
        // The scale factor alone has a default: PROJ writes none for Cassini.
        {"Cassini_Soldner", "central_meridian=3;latitude_of_origin=0;false_easting=0;false_northing=0", nullptr},
        // EPSG 9804 and 1024 fix the latitude of origin at the equator.
        {"Mercator_1SP", "central_meridian=0;false_easting=0;false_northing=0", nullptr},
        {"Mercator_2SP", "central_meridian=0;false_easting=0;false_northing=0;latitude_of_false_origin=3",
         "standard_parallel_1"},
        {"Lambert_Conformal_Conic_2SP",
         "central_meridian=3;latitude_of_origin=46.5;standard_parallel_1=49;false_easting=0;false_northing=0",
         "standard_parallel_2"},
        {"Albers_Conic_Equal_Area",
         "longitude_of_center=3;standard_parallel_1=49;standard_parallel_2=44;false_easting=0;false_northing=0",
         "latitude_of_center"},
        {"Hotine_Oblique_Mercator",
         "longitude_of_center=3;latitude_of_center=4;false_easting=0;false_northing=0;scale_factor=1", "azimuth"},
        {"Polar_Stereographic", "central_meridian=0;false_easting=0;false_northing=0", "standard_parallel_1"},
        {"Oblique_Stereographic", "central_meridian=5;false_easting=0;false_northing=0", "latitude_of_origin"},
        {"Lambert_Azimuthal_Equal_Area", "central_meridian=10;latitude_of_origin=52;false_easting=0",
         "false_northing"},
        {"Equidistant_Cylindrical", "standard_parallel_1=0;false_easting=0;false_northing=0", "central_meridian"},
        {"Pseudo_Plate_Carree", "", nullptr},
        {"Plate_Carree", "false_easting=0;false_northing=0", "central_meridian"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + ": " + c.parameters);
        std::string message;
        const auto p = fn_build(c.method, c.parameters, message);
        // Built cases leave the loop body here, because c.missing is null for them and must not
        // reach the string concatenation below.
        if (!c.missing) {
            EXPECT_NE(p, nullptr) << message;
            EXPECT_EQ(message, "");
            continue;
        }
        EXPECT_EQ(p, nullptr);
        // The whole sentence is compared, with the method spelled as it was passed in and with the
        // trailing blank. For the Hotine case it reads "Projection method Hotine_Oblique_Mercator
        // needs the parameter azimuth. ".
        EXPECT_EQ(message, "Projection method " + std::string(c.method) + " needs the parameter " + c.missing + ". ");
    }
}

// A scale factor of 0 or below, or no number, is refused by every method
// that reads one (PROJ: "Invalid value for k/k_0: it should be > 0"), never
// taken for 1.
TEST(WktProjectionFactoryNames, ScaleFactorsOfZeroOrBelowAreRefused)
{
    // Ends with a semicolon so that the scale factor can be appended directly.
    const char* const origin = "central_meridian=9;latitude_of_origin=45;false_easting=500000;false_northing=0;";
    // Hotine needs a centre and an azimuth in place of the origin. Without them it would be
    // refused for a missing parameter and the scale check would not be reached.
    const char* const centre = "longitude_of_center=9;latitude_of_center=45;azimuth=30;false_easting=0;"
                               "false_northing=0;";
    const struct {
        const char* method;
        const char* place;
    } methods[] = {
        {"Transverse_Mercator", origin},    {"Oblique_Stereographic", origin}, {"Lambert_Conformal_Conic_1SP", origin},
        {"Mercator_1SP", origin},           {"Cassini_Soldner", origin},       {"Polyconic", origin},
        {"Lambert_Azimuthal_Equal_Area", origin}, {"Hotine_Oblique_Mercator", centre},
    };
    // Eight methods with three bad values each. The text "nan" needs care in the factory's check:
    // NaN is neither above nor below 0, so a test for k <= 0 would let it through, while requiring
    // k > 0 turns it down.
    for (const auto& m : methods)
        for (const char* k : {"0", "-0.9996", "nan"}) {
            SCOPED_TRACE(std::string(m.method) + " k=" + k);
            std::string message;
            const auto p = fn_build(m.method, std::string(m.place) + "scale_factor=" + k, message);
            EXPECT_EQ(p, nullptr);
            // Looks for a part of the message, which leaves the words around it free. The build
            // with 0.9996 that follows shows that the scale factor alone caused the refusal, as
            // the rest of the text is the same.
            EXPECT_NE(message.find("the scale factor is not a positive number"), std::string::npos) << message;
            // The same definition of scale 0.9996 is a projection.
            EXPECT_NE(fn_build(m.method, std::string(m.place) + "scale_factor=0.9996", message), nullptr) << message;
        }
}

// Names the keyword tests would take for a supported
// method, and names no test accepts, are refused alike.
TEST(WktProjectionFactoryNames, UnsupportedMethodsAreRefused)
{
    // Many of these contain words that select a supported method, such as "Oblique Mercator" or
    // "Stereographic", so a factory that matched on those words alone would build the wrong
    // projection. Some come with underscores and with blanks, as both spellings must be refused.
    const char* const names[] = {
        "Laborde_Oblique_Mercator",
        "Laborde Oblique Mercator",
        "Lambert_Conic_Near-Conformal",
        "Lambert Conic Near-Conformal",
        "Transverse_Mercator_Zoned_Grid_System",
        "Hyperbolic Cassini-Soldner",
        "Hotine_Oblique_Mercator_Two_Point_Natural_Origin",
        "Space_Oblique_Mercator",
        "Gall_Stereographic",
        "Stereographic",
        "Krovak",
        "Lambert_Cylindrical_Equal_Area",
        "",
    };
    // Holds origin, centre, scale, azimuth and both parallels, so that no refusal in this test can
    // be blamed on a missing parameter. Origin and centre agree on 3 and 40, so they do not
    // contradict each other.
    const std::string all = "central_meridian=3;latitude_of_origin=40;false_easting=0;false_northing=0;"
                            "scale_factor=1;longitude_of_center=3;latitude_of_center=40;azimuth=20;"
                            "standard_parallel_1=41;standard_parallel_2=42";
    for (const char* name : names) {
        SCOPED_TRACE(name);
        std::string message;
        EXPECT_EQ(fn_build(name, all, message), nullptr);
        // The name is echoed as given. For the empty name that leaves two blanks in a row,
        // "Projection method  is not supported. ".
        EXPECT_EQ(message, "Projection method " + std::string(name) + " is not supported. ");
    }
    // Supported methods whose names resemble those above are built.
    for (const char* name : {"Oblique_Stereographic", "Double_Stereographic", "Stereographic_North_Pole",
                             "Hotine_Oblique_Mercator_Azimuth_Center", "Transverse_Mercator", "Cassini_Soldner"}) {
        SCOPED_TRACE(name);
        std::string message;
        // The same parameter list is accepted here, which shows that the refusals above came from
        // the names.
        EXPECT_NE(fn_build(name, all, message), nullptr) << message;
    }
}

} // namespace
