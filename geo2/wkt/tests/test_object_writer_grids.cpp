// The writer of grid transformations and of projection parameters: exact
// shapes of NTv2, NADCON and grid_shift, the OSTN CONCAT_MT, and the
// parameter rules that depend on the projection class.
#include "geo2/wkt/object_writer.h"

#include "geo2/grids/grid_model_item.h"
#include "geo2/grids/shift.h"
#include "geo2/grids/transformation_grid.h"
#include "geo2/objects/unit_of_measure.h"
#include "geo2/projections/lambert_conic_conformal.h"
#include "geo2/projections/mercator.h"
#include "geo2/projections/transverse_mercator.h"
#include "geo2/wkt/builder_helpers.h"
#include "geo2/wkt/wkt_object.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Hvl::geo2::datum_ellipsoid;
using Hvl::geo2::unit_of_measure;
using Hvl::geo2::wkt::object_writer;
using Hvl::geo2::wkt::wkt_object;

constexpr double grid_deg = 0.017453292519943295; // EPSG:9102 in radians

// The names of a node's PARAMETER children, in order.
std::vector<std::string> grid_parameter_names(const wkt_object& node)
{
    // Only direct children count, so a PARAMETER nested deeper is not listed. Order and repeats
    // are kept, which lets a test compare the whole list in one go.
    std::vector<std::string> names;
    for (const auto& c : node.children())
        if (c.keyword() == "PARAMETER")
            names.push_back(c.name());
    return names;
}

TEST(WriterGrids, Ntv2WritesOneFile)
{
    object_writer w;
    auto t = Hvl::geo2::make_ntv2_transformation("BETA2007.gsb");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(w.transformation_to_text(t.get(), false),
              "PARAM_MT[\"NTV2\",PARAMETER[\"latitude_and_longitude_difference_file\",\"BETA2007.gsb\"],"
              "AUTHORITY[\"EPSG\",\"9615\"]]");
    // The TOWGS84 form of a DATUM carries the same PARAM_MT.
    EXPECT_EQ(w.transformation_to_text(t.get(), true), w.transformation_to_text(t.get(), false));
}

TEST(WriterGrids, NadconWritesTheLatitudeFileFirst)
{
    object_writer w;
    // One base name yields both files: "conus" becomes conus.las and conus.los.
    auto t = Hvl::geo2::make_nadcon_transformation("conus");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(w.transformation_to_text(t.get(), false),
              "PARAM_MT[\"NADCON\",PARAMETER[\"latitude_difference_file\",\"conus.las\"],"
              "PARAMETER[\"longitude_difference_file\",\"conus.los\"],AUTHORITY[\"EPSG\",\"9613\"]]");
    wkt_object node;
    EXPECT_FALSE(w.write_ntv2_transformation(*t, node)); // not its format
}

TEST(WriterGrids, GridShiftShapes)
{
    object_writer w;
    Hvl::geo2::shift_projected projected;
    projected.set_x_file("east.grd");
    projected.set_y_file("north.grd");
    // Of the three factors only the -1 appears in the text, as y_factor; a factor of 1 is left
    // out.
    projected.set_value_factors(1.0, -1.0, 1.0);
    EXPECT_EQ(w.grid_shift_to_text(projected),
              "PARAM_MT[\"grid_shift\",PARAMETER[\"coordinates\",\"topocentric\"],"
              "PARAMETER[\"interpolation_method\",\"bilinear\"],PARAMETER[\"file_format\",\"eednnd\"],"
              "PARAMETER[\"y_factor\",-1],PARAMETER[\"easting_difference_file\",\"east.grd\"],"
              "PARAMETER[\"northing_difference_file\",\"north.grd\"]]");

    // With a height file alone the node names a geoid_model_file and no difference files, and the
    // untouched factors leave no trace. The file_format differs with the class of the shift:
    // lldlld here, eednnd for the projected one above.
    Hvl::geo2::shift_geographic geographic;
    geographic.set_interpolation(Hvl::geo2::interpolation::spline);
    geographic.set_height_file("geoid.gtx");
    EXPECT_EQ(w.grid_shift_to_text(geographic),
              "PARAM_MT[\"grid_shift\",PARAMETER[\"coordinates\",\"geographic\"],"
              "PARAMETER[\"interpolation_method\",\"spline\"],PARAMETER[\"file_format\",\"lldlld\"],"
              "PARAMETER[\"geoid_model_file\",\"geoid.gtx\"]]");

    struct Case {
        const char* legend;
        uint16_t kind;
        int32_t interpolation;
        bool files;
    };
    // The first three rows do name a file, so a missing file cannot be what refuses them; the last
    // row leaves it out.
    const Case refused[] = {
        {"geocentric coordinates", 0x1011, 0, true},
        {"tin interpolation", 0x0212, Hvl::geo2::interpolation::tin, true},
        {"no interpolation", 0x0212, Hvl::geo2::interpolation::none, true},
        {"no file", 0x0212, 0, false},
    };
    for (const Case& c : refused) {
        // A new shift for each row keeps the settings of one row from reaching the next.
        Hvl::geo2::shift_geographic s;
        s.set_coordinate_kind(c.kind);
        s.set_interpolation(c.interpolation);
        if (c.files)
            s.set_x_file("x.gsb");
        EXPECT_EQ(w.grid_shift_to_text(s), "") << c.legend;
    }
}

TEST(WriterGrids, OtherGridWithoutProjectionsIsItsGridShift)
{
    object_writer w;
    Hvl::geo2::shift_geographic s;
    s.set_x_file("dlon.lld");
    s.set_y_file("dlat.lld");
    // The shift is declared before the transformation that is given its address, so it outlives
    // it. The null argument is the projection that the OSTN case below has and this one lacks.
    const Hvl::geo2::transformation_grid t(0, &s, nullptr);
    wkt_object transform;
    transform.set_keyword("TRANSFORM");
    // The method goes into a node of its own and is added to TRANSFORM once the write has
    // succeeded, so a refusal cannot leave an incomplete child behind.
    wkt_object method;
    ASSERT_TRUE(w.write_transformation(&t, false, method));
    transform.add_child(method);
    ASSERT_EQ(transform.child_count(), 1u);
    EXPECT_EQ(transform.child(0)->name(), "grid_shift");

    // Without a file the grid shift has no text, and the transformation around it then has none
    // either.
    Hvl::geo2::shift_geographic without_files;
    const Hvl::geo2::transformation_grid empty(0, &without_files, nullptr);
    EXPECT_EQ(w.transformation_to_text(&empty, false), "");
}

TEST(WriterGrids, OstnConcatenationBetweenTwoProjections)
{
    // Angles go in as radians, longitude before latitude: the central meridian is 2 degrees west
    // and the origin lies at 49 degrees north.
    const Hvl::geo2::transverse_mercator national_grid(datum_ellipsoid(), {-2.0 * grid_deg, 49.0 * grid_deg},
                                                       {400000.0, -100000.0}, 0.9996012717);
    auto t = Hvl::geo2::make_ostn15_transformation(&national_grid);
    ASSERT_NE(t, nullptr);
    object_writer w;
    wkt_object node;
    ASSERT_TRUE(w.write_transformation(t.get(), false, node));
    ASSERT_EQ(node.keyword(), "CONCAT_MT");
    // The children stand in the order in which they are applied: the source projection leads to
    // plane coordinates, the grid shifts those, and the inverse of the target projection leads
    // back to geographic ones. Exchanging two of them would describe another operation.
    ASSERT_EQ(node.child_count(), 3u);
    const wkt_object& source = *node.child(0);
    const wkt_object& grid = *node.child(1);
    const wkt_object& target = *node.child(2);
    EXPECT_EQ(source.keyword(), "PARAM_MT");
    EXPECT_NE(Hvl::geo2::wkt::to_upper(source.name()).find("MERCATOR"), std::string::npos) << source.name();
    // The two axes of the ellipsoid are listed as parameters because a transform of this kind has
    // no DATUM to take them from. The vectors are compared whole, so the order of the names is
    // checked as well.
    const std::vector<std::string> projection_parameters = {"latitude_of_origin", "central_meridian", "false_easting",
                                                            "false_northing",     "scale_factor",     "semi_major",
                                                            "semi_minor"};
    EXPECT_EQ(grid_parameter_names(source), projection_parameters);
    EXPECT_EQ(grid.name(), "grid_shift");
    EXPECT_NE(grid.to_wkt(false).find("\"easting_difference_file\""), std::string::npos) << grid.to_wkt(false);
    EXPECT_EQ(target.keyword(), "INVERSE_MT");
    EXPECT_FALSE(target.name().empty());
    EXPECT_EQ(grid_parameter_names(target), projection_parameters);
    // The target's ellipsoid is Airy 1830, not the source's GRS 1980.
    EXPECT_NE(source.find_child("PARAMETER", "semi_major")->to_wkt(false),
              target.find_child("PARAMETER", "semi_major")->to_wkt(false));
}

TEST(WriterProjections, ParametersByClass)
{
    const datum_ellipsoid wgs84;
    struct Case {
        const char* legend;
        // The unique_ptr makes a Case movable but not copyable. This is why the vector is filled
        // by push_back of temporaries; an initializer list would have to copy its elements.
        std::unique_ptr<Hvl::geo2::map_projection> p;
        std::string parameters;
    };
    std::vector<Case> cases;
    // Whatever sign the class keeps for a south orientated grid, the text has to show the false
    // easting 1000 and the false northing 2000 just as the constructor got them.
    cases.push_back({"TM south: false origin written negated",
                     std::make_unique<Hvl::geo2::transverse_mercator_south>(
                         wgs84, Hvl::geo2::plane_pair{25.0 * grid_deg, 0.0}, Hvl::geo2::plane_pair{1000.0, 2000.0},
                         1.0),
                     "PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\",25],"
                     "PARAMETER[\"false_easting\",1000],PARAMETER[\"false_northing\",2000],"
                     "PARAMETER[\"scale_factor\",1]"});
    // A scale of 1 is left out here, although the south orientated grid above writes its own scale
    // of 1: the rule depends on the class and not on the value alone.
    cases.push_back({"LCC 2SP at scale 1: no scale_factor",
                     std::make_unique<Hvl::geo2::lambert_conic_conformal_2sp>(
                         wgs84, Hvl::geo2::plane_pair{4.5 * grid_deg, 90.0 * grid_deg},
                         Hvl::geo2::plane_pair{150000.0, 5400000.0}, 1.0, 49.5 * grid_deg, 51.5 * grid_deg),
                     "PARAMETER[\"latitude_of_origin\",90],PARAMETER[\"central_meridian\",4.5],"
                     "PARAMETER[\"false_easting\",150000],PARAMETER[\"false_northing\",5400000],"
                     "PARAMETER[\"standard_parallel_1\",49.5],PARAMETER[\"standard_parallel_2\",51.5]"});
    cases.push_back({"Mercator A: scale, no standard parallel",
                     std::make_unique<Hvl::geo2::mercator>(wgs84, Hvl::geo2::plane_pair{110.0 * grid_deg, 0.0},
                                                           Hvl::geo2::plane_pair{3900000.0, 900000.0}, 0.997),
                     "PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\",110],"
                     "PARAMETER[\"false_easting\",3900000],PARAMETER[\"false_northing\",900000],"
                     "PARAMETER[\"scale_factor\",0.997]"});
    // This constructor takes the central meridian and the standard parallel as two separate
    // angles. The text then has neither latitude_of_origin nor scale_factor, the two entries that
    // the form with a scale writes.
    cases.push_back({"Mercator B: standard parallel, no scale",
                     std::make_unique<Hvl::geo2::mercator>(wgs84, 51.0 * grid_deg, 42.0 * grid_deg,
                                                           Hvl::geo2::plane_pair{0.0, 0.0}),
                     "PARAMETER[\"central_meridian\",51],PARAMETER[\"false_easting\",0],"
                     "PARAMETER[\"false_northing\",0],PARAMETER[\"standard_parallel_1\",42]"});
    object_writer w;
    for (const Case& c : cases) {
        // With the header switched off the node receives nothing but PARAMETER children and has no
        // keyword, so its text is the bare list.
        wkt_object node;
        ASSERT_TRUE(w.write_projection(*c.p, node, false)) << c.legend;
        EXPECT_EQ(node.to_wkt(false), c.parameters) << c.legend;
    }
}

TEST(WriterProjections, CentralMeridianInTheProjectionsAngleUnit)
{
    Hvl::geo2::transverse_mercator tm(datum_ellipsoid(), {3.0 * grid_deg, 0.0}, {500000.0, 0.0}, 0.9996);
    object_writer w(1);
    wkt_object parent;
    ASSERT_TRUE(w.write_projection_parameter(tm, Hvl::geo2::pp_longitude_of_origin, 3.0 * grid_deg, parent));
    EXPECT_EQ(parent.to_wkt(false),
              "PARAMETER[\"central_meridian\",3,UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9102\"]]]");
    // The argument stays in radians and the unit of the projection alone changes the number: 3
    // degrees are 3 / 0.9 = 3.333333333333 grads. Searching with rfind at position 0 tests just
    // the start of the text, so the rest of the UNIT is left open.
    tm.set_angular_unit(unit_of_measure::grad());
    wkt_object in_grads;
    ASSERT_TRUE(w.write_projection_parameter(tm, Hvl::geo2::pp_longitude_of_origin, 3.0 * grid_deg, in_grads));
    EXPECT_EQ(in_grads.to_wkt(false).rfind("PARAMETER[\"central_meridian\",3.333333333333,UNIT[\"grad\"", 0), 0u)
        << in_grads.to_wkt(false);
    wkt_object none;
    // The ellipsoid has no PARAMETER of its own in this call: the result is false and the parent
    // stays without children.
    EXPECT_FALSE(w.write_projection_parameter(tm, Hvl::geo2::pp_ellipsoid, 0.0, none));
    EXPECT_EQ(none.child_count(), 0u);
}

TEST(WriterProjections, HeaderNamesTheMethod)
{
    const Hvl::geo2::transverse_mercator tm(datum_ellipsoid(), {3.0 * grid_deg, 0.0}, {500000.0, 0.0}, 0.9996);
    for (int32_t mode : {0, 1}) {
        object_writer w(mode);
        const std::string text = w.projection_to_text(tm, true);
        // Mode 1 adds PROJECTION_NAME next to PROJECTION and does not replace it. The second
        // search has the bracket straight after the keyword, so PROJECTION_NAME cannot satisfy it.
        EXPECT_EQ(text.find("PROJECTION_NAME") != std::string::npos, mode == 1) << text;
        EXPECT_NE(text.find("PROJECTION[\"Transverse Mercator\",AUTHORITY[\"EPSG\",\"9807\"]]"), std::string::npos)
            << text;
    }
}

} // namespace
