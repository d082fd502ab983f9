// NADCON and NTv2 PARAM_MTs and CONCAT_MT grid transformations (two
// projections around an offset grid) into grid transformations.
#include "geo2/grids/shift.h"
#include "geo2/grids/transformation_grid.h"
#include "geo2/objects/datum_ellipsoid.h"
#include "geo2/operations/geodetic_datum.h"
#include "geo2/operations/helmert_transformation.h"
#include "geo2/projections/map_projection.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/tests/builder_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using namespace Hvl::geo2;
using namespace Hvl::geo2::wkt;
using wkt_builder_test::node_of;

// The tests compare the builder's whole message with these texts joined together. The blank at the
// end of each is part of the comparison.
const char* const grid_matrix_warning = "Warning: unidentified parameter in matrix value list. ";
const char* const grid_no_helmert = "Not enough parameters for parameterized transformation. ";
const char* const grid_failed = "Construction of grid transformation failed. ";

// The PARAMETER list of a PARAM_MT text, names normalised as the builders get them.
wkt_parameter_list grid_parameters_of(const std::string& text)
{
    return read_parameters(node_of(text).children());
}

// Throws instead of returning null, so callers can use the result at once and a wrong type ends
// the test with a message. An empty pointer also ends up here, as dynamic_cast of null gives null.
// The reference is valid only while the unique_ptr keeps its object.
const transformation_grid& as_grid(const std::unique_ptr<transformation>& t)
{
    const auto* grid = dynamic_cast<const transformation_grid*>(t.get());
    if (!grid)
        throw std::runtime_error("not a grid transformation");
    return *grid;
}

// One case's result and message; true when there is a transformation to look into.
bool grid_outcome(const object_builder& builder, bool result, const std::unique_ptr<transformation>& out, bool ok,
                  const std::string& message)
{
    // These are EXPECTs so that a wrong result still shows the builder's message, which usually
    // tells why.
    EXPECT_EQ(result, ok);
    EXPECT_EQ(builder.message_text(), message);
    if (!ok) {
        // A refusal must also leave the output empty, so a caller cannot take up a half-made
        // transformation.
        EXPECT_EQ(out, nullptr);
        return false;
    }
    // When success was expected but nothing came out, false makes the caller skip its further
    // checks, which would otherwise work on an empty pointer.
    return out != nullptr;
}

// A position grid on geographic degrees as the NADCON and NTv2 lists make it.
void expect_geographic_grid(const transformation_grid& grid, int32_t variant, const char* method,
                            int32_t file_format, const char* x_file, const char* y_file)
{
    // Holds what both list builders have in common; the variant, method name, file format and file
    // names are the caller's. The value factors differ between the two methods and are checked in
    // the tests themselves.
    EXPECT_EQ(grid.variant(), variant);
    EXPECT_EQ(grid.method_name(), method);
    EXPECT_EQ(grid.coordinate_kind(), 0x0212);
    // The zero translation of a list without Helmert values is an identity: not kept.
    EXPECT_EQ(grid.helmert(), nullptr);
    ASSERT_NE(grid.shift(), nullptr);
    const shift_grid& s = *grid.shift();
    EXPECT_EQ(s.x_file(), x_file);
    EXPECT_EQ(s.y_file(), y_file);
    EXPECT_EQ(s.components(), 0x000F);
    // The grid must carry the same kind as the transformation around it. Both have another value,
    // 4116, where the grid lies between two projections.
    EXPECT_EQ(s.coordinate_kind(), 0x0212);
    EXPECT_EQ(s.file_format(), file_format);
    EXPECT_EQ(s.interpolation(), 0);
    EXPECT_EQ(grid.operation_type(), 6);
}

// x_file is the longitude file and y_file the latitude file, the reverse of their order in the
// texts. The message is a bare pointer, so the string it points into must outlive the table.
struct nadcon_case {
    const char* legend;
    const char* text;
    bool ok;
    int32_t variant;
    const char* x_file;
    const char* y_file;
    const char* message;
};

// Both files are needed. The variant is 2 when both names contain "hpgn" in any case, else 1:
// "FLHPGN.LAS" with "flhpgn.los" gives 2, "conus.las" with "hpgn.los" gives 1. File names keep
// their case, while parameter names may be written with blanks or underscores. A list with no
// parameters has its own message, apart from that for a missing or empty file.
TEST(WktGridShiftTransformations, NadconLists)
{
    // A successful build still leaves messages: one warning for each of the two file parameters,
    // which are no Helmert values, and then the note that too few Helmert values were found.
    const std::string two_warnings = std::string(grid_matrix_warning) + grid_matrix_warning + grid_no_helmert;
    const nadcon_case cases[] = {
        {"HARN pair", R"(PARAM_MT["NADCON",PARAMETER["latitude_difference_file","hpgn.las"],)"
                      R"(PARAMETER["longitude_difference_file","hpgn.los"]])",
         true, 2, "hpgn.los", "hpgn.las", two_warnings.c_str()},
        {"HPGN in any case", R"(PARAM_MT["NADCON",PARAMETER["Latitude difference file","FLHPGN.LAS"],)"
                             R"(PARAMETER["Longitude difference file","flhpgn.los"]])",
         true, 2, "flhpgn.los", "FLHPGN.LAS", two_warnings.c_str()},
        {"only one of the pair is HARN", R"(PARAM_MT["NADCON",PARAMETER["latitude_difference_file","conus.las"],)"
                                         R"(PARAMETER["longitude_difference_file","hpgn.los"]])",
         true, 1, "hpgn.los", "conus.las", two_warnings.c_str()},
        {"latitude file only", R"(PARAM_MT["NADCON",PARAMETER["latitude_difference_file","conus.las"]])", false,
         0, "", "", "Empty or no files specified in NADCON shift. "},
        {"longitude file empty", R"(PARAM_MT["NADCON",PARAMETER["latitude_difference_file","conus.las"],)"
                                 R"(PARAMETER["longitude_difference_file",""]])",
         false, 0, "", "", "Empty or no files specified in NADCON shift. "},
        {"no parameters", R"(PARAM_MT["NADCON"])", false, 0, "", "", "Not enough parameters in NADCON shift. "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        object_builder builder;
        std::unique_ptr<transformation> out;
        // The build call is itself an argument, so it has run before grid_outcome starts. builder
        // and out are passed by reference, and the message and the transformation are therefore
        // read after the build, whatever the order in which the arguments are evaluated.
        if (!grid_outcome(builder, builder.build_nadcon_transformation(grid_parameters_of(c.text), out, authority()),
                          out, c.ok, c.message))
            continue;
        const transformation_grid& grid = as_grid(out);
        expect_geographic_grid(grid, c.variant, "NADCON", 8, c.x_file, c.y_file);
        const shift_grid& s = *grid.shift();
        // Seconds of arc into degrees, the longitude positive west.
        EXPECT_EQ(s.value_factors()[0], 1.0 / 3600.0);
        // With these factors a file value of 36 becomes 0.01 degree in latitude and -0.01 degree
        // in longitude. Losing the minus sign would shift positions to the wrong side.
        EXPECT_EQ(s.value_factors()[1], -1.0 / 3600.0);
        EXPECT_EQ(s.value_factors()[2], 1.0);
        EXPECT_FALSE(grid.is_parameter_set(tp_accuracy));
    }
}

// With dx, dy and dz in the list the Helmert part is kept beside the grid, and the note about too
// few parameters is gone. Three warnings remain, for the two files and the accuracy.
TEST(WktGridShiftTransformations, NadconWithHelmertValuesAndAccuracy)
{
    object_builder builder;
    std::unique_ptr<transformation> out;
    ASSERT_TRUE(builder.build_nadcon_transformation(
        grid_parameters_of(R"(PARAM_MT["NADCON",PARAMETER["dx",1.5],PARAMETER["dy",-2],PARAMETER["dz",3],)"
                           R"(PARAMETER["latitude_difference_file","conus.las"],)"
                           R"(PARAMETER["longitude_difference_file","conus.los"],)"
                           R"(PARAMETER["transformation_accuracy",0.15]])"),
        out, authority()));
    // The three grid parameters are no Helmert values; dx, dy and dz are.
    EXPECT_EQ(builder.message_text(),
              std::string(grid_matrix_warning) + grid_matrix_warning + grid_matrix_warning);
    const transformation_grid& grid = as_grid(out);
    EXPECT_EQ(grid.variant(), 1);
    EXPECT_TRUE(grid.is_parameter_set(tp_accuracy));
    EXPECT_EQ(grid.accuracy(), 0.15);
    // The cast gives null both for a missing Helmert part and for one of another type, so the one
    // assertion below covers both before the translations are read.
    const auto* helmert = dynamic_cast<const transformation_matrix*>(grid.helmert());
    ASSERT_NE(helmert, nullptr);
    EXPECT_EQ(helmert->translations()[0], 1.5);
    EXPECT_EQ(helmert->translations()[1], -2.0);
    EXPECT_EQ(helmert->translations()[2], 3.0);
}

// What the lists read is the definition the grid factories make from the
// file names, so a grid read from text computes as a registered one.
TEST(WktGridShiftTransformations, ListsMatchTheFactories)
{
    // The texts name whole files, whereas the factories get only the stem: "conus" stands for
    // conus.las and conus.los, "BETA2007" for BETA2007.gsb.
    object_builder builder;
    std::unique_ptr<transformation> nadcon;
    ASSERT_TRUE(builder.build_nadcon_transformation(
        grid_parameters_of(R"(PARAM_MT["NADCON",PARAMETER["latitude_difference_file","conus.las"],)"
                           R"(PARAMETER["longitude_difference_file","conus.los"]])"),
        nadcon, authority()));
    const auto conus = make_nadcon_transformation("conus");
    // Both comparisons are made, same_definition and operator==, so a field that only one of them
    // looks at cannot differ unnoticed.
    EXPECT_TRUE(as_grid(nadcon).shift()->same_definition(*conus->shift()));
    EXPECT_EQ(*as_grid(nadcon).shift(), *conus->shift());
    EXPECT_EQ(nadcon->variant(), conus->variant());

    std::unique_ptr<transformation> ntv2;
    ASSERT_TRUE(builder.build_ntv2_transformation(
        grid_parameters_of(R"(PARAM_MT["NTv2",PARAMETER["latitude_and_longitude_difference_file","BETA2007.gsb"]])"),
        ntv2, authority()));
    const auto beta = make_ntv2_transformation("BETA2007");
    EXPECT_TRUE(as_grid(ntv2).shift()->same_definition(*beta->shift()));
    EXPECT_EQ(*as_grid(ntv2).shift(), *beta->shift());
    EXPECT_EQ(ntv2->variant(), beta->variant());
}

// parameter is a complete PARAMETER node that is put into both lists. value is what accuracy() has
// to return, which is 0 when set is false.
struct accuracy_case {
    const char* parameter;
    bool set;
    double value;
};

// An accuracy of 0 (or one that does not parse) leaves the accuracy unset.
TEST(WktGridShiftTransformations, AccuracyOfBothListBuilders)
{
    // The parameter may be called "accuracy" or "transformation_accuracy", the latter also with a
    // capital and a blank.
    const accuracy_case cases[] = {
        {R"(PARAMETER["transformation_accuracy",0])", false, 0.0},
        {R"(PARAMETER["accuracy","none"])", false, 0.0},
        {R"(PARAMETER["accuracy",0.25])", true, 0.25},
        {R"(PARAMETER["Transformation accuracy",2])", true, 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameter);
        object_builder builder;
        std::unique_ptr<transformation> nadcon;
        // The fixed part ends in a comma and leaves PARAM_MT open; the case's parameter and the
        // closing bracket complete it.
        ASSERT_TRUE(builder.build_nadcon_transformation(
            grid_parameters_of(std::string(R"(PARAM_MT["NADCON",PARAMETER["latitude_difference_file","a.las"],)"
                                           R"(PARAMETER["longitude_difference_file","a.los"],)") +
                               c.parameter + "]"),
            nadcon, authority()));
        std::unique_ptr<transformation> ntv2;
        ASSERT_TRUE(builder.build_ntv2_transformation(
            grid_parameters_of(
                std::string(R"(PARAM_MT["NTv2",PARAMETER["latitude_and_longitude_difference_file","a.gsb"],)") +
                c.parameter + "]"),
            ntv2, authority()));
        // The accuracy is read through the base class, so one loop can check both methods. Each
        // case must give the same outcome for NADCON and NTv2.
        for (const transformation* t : {nadcon.get(), ntv2.get()}) {
            EXPECT_EQ(t->is_parameter_set(tp_accuracy), c.set);
            EXPECT_EQ(t->accuracy(), c.value);
        }
    }
}

// definition is the authority handed to the builder beside the list, such as that of an enclosing
// TRANSFORM. There is no y_file because one NTv2 file holds both shifts.
struct ntv2_case {
    const char* legend;
    const char* text;
    authority definition;
    bool ok;
    int32_t variant;
    const char* x_file;
    const char* message;
};

// The authority decides the variant: EPSG 9282 and HVL 59 both give 9282, while an empty authority
// or another code such as EPSG 9615 gives 3 without refusing the list. A latitude_difference_file
// does not count as the NTv2 file, so a list with only that one is refused like a list with no
// file.
TEST(WktGridShiftTransformations, Ntv2Lists)
{
    const char* const ntv2_file = R"(PARAM_MT["ntv2",PARAMETER["Latitude and longitude difference file",)"
                                  R"("NTv2_0.gsb"]])";
    // One warning instead of NADCON's two, since the single file parameter is the only one that is
    // no Helmert value.
    const std::string one_warning = std::string(grid_matrix_warning) + grid_no_helmert;
    const ntv2_case cases[] = {
        {"name lower-cased, blanks as underscores", ntv2_file, authority(), true, 3, "NTv2_0.gsb",
         one_warning.c_str()},
        {"inside a TRANSFORM of EPSG 9282", ntv2_file, authority("EPSG", 9282), true, 9282, "NTv2_0.gsb",
         one_warning.c_str()},
        {"the library's own NTv2 method authority", ntv2_file, authority("HVL", 59), true, 9282, "NTv2_0.gsb",
         one_warning.c_str()},
        {"another authority", ntv2_file, authority("EPSG", 9615), true, 3, "NTv2_0.gsb", one_warning.c_str()},
        {"no file", R"(PARAM_MT["ntv2",PARAMETER["accuracy",1]])", authority(), false, 0, "",
         "Empty or no file specified in NTv2 shift. "},
        {"a NADCON file is no NTv2 file", R"(PARAM_MT["ntv2",PARAMETER["latitude_difference_file","a.las"]])",
         authority(), false, 0, "", "Empty or no file specified in NTv2 shift. "},
        {"no parameters", R"(PARAM_MT["ntv2"])", authority(), false, 0, "", "Not enough parameters in NTv2 shift. "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        object_builder builder;
        std::unique_ptr<transformation> out;
        if (!grid_outcome(builder, builder.build_ntv2_transformation(grid_parameters_of(c.text), out, c.definition),
                          out, c.ok, c.message))
            continue;
        const transformation_grid& grid = as_grid(out);
        // The second file name has to be empty; a name there would mean that the shifts were
        // looked for in two files.
        expect_geographic_grid(grid, c.variant, "NTv2", 6, c.x_file, "");
        const shift_grid& s = *grid.shift();
        // Unlike the NADCON factors, these leave the values unscaled and keep the sign of the
        // longitude.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(s.value_factors()[i], 1.0);
    }
}

// The British grid as the library writes it: ETRS89 into a transverse
// Mercator on GRS 1980, the offset grid on projected coordinates, and the
// inverse of the same projection on Airy 1830.
std::string ostn_text(const std::string& projections, const std::string& grid)
{
    // Adds no commas of its own: each projection text ends in one and the grid text does not. A
    // caller that puts something after the grid has to bring the comma.
    return "CONCAT_MT[" + projections + grid + "]";
}

// The ellipsoid is given by its two semi-axes, from which the flattening must be derived. Only
// this projection has an AUTHORITY, which lets a test see that the code reaches the source
// projection.
const char* const etrs_projection =
    R"(PARAM_MT["Transverse_Mercator",PARAMETER["latitude_of_origin",49],PARAMETER["central_meridian",-2],)"
    R"(PARAMETER["scale_factor",0.9996012717],PARAMETER["false_easting",400000],)"
    R"(PARAMETER["false_northing",-100000],PARAMETER["semi_major",6378137],)"
    R"(PARAMETER["semi_minor",6356752.314140356],AUTHORITY["EPSG","19916"]],)";
// INVERSE_MT because this last step leads from projected coordinates back to geographic ones.
// Apart from the semi-axes its parameters are those of the first projection.
const char* const airy_projection =
    R"(INVERSE_MT["Transverse_Mercator",PARAMETER["latitude_of_origin",49],PARAMETER["central_meridian",-2],)"
    R"(PARAMETER["scale_factor",0.9996012717],PARAMETER["false_easting",400000],)"
    R"(PARAMETER["false_northing",-100000],PARAMETER["semi_major",6377563.396],)"
    R"(PARAMETER["semi_minor",6356256.909237285]],)";

// The AUTHORITY is 7953 whatever files are named, so a variant other than 7953 in the cases below
// shows that the file names decide it.
std::string offset_grid(const std::string& east, const std::string& north)
{
    return R"(PARAM_MT["grid_shift",PARAMETER["coordinates","topocentric"],)"
           R"(PARAMETER["easting_difference_file",")" +
           east + R"("],PARAMETER["northing_difference_file",")" + north +
           R"("],PARAMETER["file_format","eednnd"],PARAMETER["interpolation_method","bilinear"],)"
           R"(PARAMETER["transformation_accuracy",0.1],AUTHORITY["EPSG","7953"]])";
}

// Takes one complete text through the builder and looks at each part of the result: the grid's
// files and authority, the two ellipsoids, and where both projections put their origin.
TEST(WktGridShiftTransformations, ConcatenatedOstn15)
{
    object_builder builder;
    std::unique_ptr<transformation> out;
    ASSERT_TRUE(builder.build_grid_transformation(
        node_of(ostn_text(std::string(etrs_projection) + airy_projection,
                          offset_grid("OSTN15_E.gsb", "OSTN15_N.gsb"))),
        out));
    // Unlike the NADCON and NTv2 lists, a CONCAT_MT is read without leaving any warning.
    EXPECT_EQ(builder.message_text(), "");
    const transformation_grid& grid = as_grid(out);
    EXPECT_EQ(grid.variant(), 7953);
    EXPECT_EQ(grid.method_name(), "OSTN");
    EXPECT_EQ(grid.accuracy(), 0.1);
    EXPECT_EQ(grid.get_authority().name(), "EPSG");
    EXPECT_EQ(grid.get_authority().code(), 7953);
    EXPECT_EQ(grid.helmert(), nullptr);
    ASSERT_NE(grid.shift(), nullptr);
    EXPECT_EQ(grid.shift()->x_file(), "OSTN15_E.gsb");
    EXPECT_EQ(grid.shift()->y_file(), "OSTN15_N.gsb");
    // The offsets apply to projected coordinates here, so the kind differs from the 0x0212 of the
    // geographic grids, and shift and transformation must again agree.
    EXPECT_EQ(grid.shift()->coordinate_kind(), 4116);
    EXPECT_EQ(grid.coordinate_kind(), 4116);
    EXPECT_EQ(grid.operation_type(), 6);

    // The source projection on GRS 1980, the target on Airy 1830, each with
    // the British grid's origin: the true origin maps to (400 km, -100 km).
    ASSERT_NE(grid.source_projection(), nullptr);
    ASSERT_NE(grid.target_projection(), nullptr);
    const map_projection& source = *grid.source_projection();
    const map_projection& target = *grid.target_projection();
    EXPECT_EQ(source.ellipsoid().semi_major_axis(), 6378137.0);
    // The value follows from the semi-axes: 6378137 - 6356752.314140356 = 21384.685859644, and
    // 6378137 / 21384.685859644 is about 298.2572221. The tolerance allows for the digits lost in
    // that subtraction.
    EXPECT_NEAR(source.ellipsoid().inverse_flattening(), 298.257222101, 1e-8);
    EXPECT_EQ(target.ellipsoid().semi_major_axis(), 6377563.396);
    EXPECT_NEAR(target.ellipsoid().inverse_flattening(), 299.3249646, 1e-7);
    EXPECT_EQ(source.get_authority().code(), 19916);
    constexpr double deg = 0.017453292519943295;
    constexpr double tol_m = 1e-6; // 1 µm: the origin is exact up to rounding
    // The target was written as INVERSE_MT but is kept as a forward projection, so the same apply
    // call serves for both.
    for (const map_projection* p : {&source, &target}) {
        const vertex3 origin = p->apply(vertex3(-2.0 * deg, 49.0 * deg, 0.0));
        EXPECT_NEAR(origin.x, 400000.0, tol_m);
        EXPECT_NEAR(origin.y, -100000.0, tol_m);
    }
}

// text and message are strings that own their content, since many cases join them from temporaries
// that a bare pointer would not outlive.
struct concat_case {
    const char* legend;
    std::string text;
    bool ok;
    int32_t variant;
    std::string message;
};

// A transformation needs two usable projections and a grid, all directly inside the CONCAT_MT. The
// file names, compared in any case, give the variant: the OSTN15 pair 7953, the OSTN02 pair 7952,
// and a mixed or unknown pair 0, which is still built.
TEST(WktGridShiftTransformations, ConcatenatedCases)
{
    // The order matters: the first projection becomes the source and the second the target.
    const std::string both = std::string(etrs_projection) + airy_projection;
    // There is no blank at the end, so when the general failure follows, the two sentences stand
    // directly against each other in the expected message.
    const std::string failed_grid = "Grid shift was present, but could not be created.";
    // The refused projections cover axes that are missing, not numeric, in the wrong order, or not
    // finite: 1e300 in a unit of 1e300 overflows a double to infinity. One bad projection refuses
    // the whole text, even when the other one and the grid are good.
    const concat_case cases[] = {
        {"OSTN02", ostn_text(both, offset_grid("OSTN02_E.gsb", "ostn02_n.gsb")), true, 7952, ""},
        {"one OSTN15 file only", ostn_text(both, offset_grid("OSTN15_E.gsb", "OSTN02_N.gsb")), true, 0, ""},
        {"other grids", ostn_text(both, offset_grid("east.grd", "north.grd")), true, 0, ""},
        {"one projection only", ostn_text(etrs_projection, offset_grid("OSTN15_E.gsb", "OSTN15_N.gsb")), false, 0,
         grid_failed},
        {"no grid", "CONCAT_MT[" + both + R"(PARAM_MT["Affine"]])", false, 0, grid_failed},
        {"a grid that is not built",
         ostn_text(both, R"(PARAM_MT["grid_shift",PARAMETER["coordinates","projected"],)"
                         R"(PARAMETER["easting_difference_file","OSTN15_E.gsb"]])"),
         false, 0, failed_grid + grid_failed},
        {"a projection without parameters",
         "CONCAT_MT[" + std::string(etrs_projection) + R"(PARAM_MT["Transverse_Mercator"],)" +
             offset_grid("OSTN15_E.gsb", "OSTN15_N.gsb") + "]",
         false, 0, grid_failed},
        // No ellipsoid to project on: the projection is not made (a zero
        // semi-major axis would give only NaN coordinates later).
        {"a projection without semi-axes",
         "CONCAT_MT[" + std::string(etrs_projection) +
             R"(PARAM_MT["Transverse_Mercator",PARAMETER["central_meridian",-2]],)" +
             offset_grid("OSTN15_E.gsb", "OSTN15_N.gsb") + "]",
         false, 0, grid_failed},
        {"a semi-minor axis above the semi-major",
         "CONCAT_MT[" + std::string(etrs_projection) +
             R"(PARAM_MT["Transverse_Mercator",PARAMETER["semi_major",1],PARAMETER["semi_minor",2]],)" +
             offset_grid("OSTN15_E.gsb", "OSTN15_N.gsb") + "]",
         false, 0, grid_failed},
        {"a third projection is not used",
         ostn_text(both + airy_projection, offset_grid("OSTN15_E.gsb", "OSTN15_N.gsb")), true, 7953, ""},
        {"not a CONCAT_MT", std::string(R"(PARAM_MT["grid_shift"])"), false, 0, grid_failed},
        {"a nested CONCAT_MT is not looked into",
         "CONCAT_MT[" + ostn_text(both, offset_grid("OSTN15_E.gsb", "OSTN15_N.gsb")) + "]", false, 0, grid_failed},
        {"text where the semi-major axis belongs",
         "CONCAT_MT[" + std::string(etrs_projection) +
             R"(PARAM_MT["Transverse_Mercator",PARAMETER["semi_major","Airy"],PARAMETER["semi_minor",6356256.9]],)" +
             offset_grid("OSTN15_E.gsb", "OSTN15_N.gsb") + "]",
         false, 0, grid_failed},
        {"an infinite semi-major axis",
         "CONCAT_MT[" + std::string(etrs_projection) +
             R"(PARAM_MT["Transverse_Mercator",PARAMETER["semi_major",1e300,UNIT["x",1e300]],)"
             R"(PARAMETER["semi_minor",6356256.9]],)" +
             offset_grid("OSTN15_E.gsb", "OSTN15_N.gsb") + "]",
         false, 0, grid_failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        object_builder builder;
        std::unique_ptr<transformation> out;
        if (!grid_outcome(builder, builder.build_grid_transformation(node_of(c.text), out), out, c.ok, c.message))
            continue;
        const transformation_grid& grid = as_grid(out);
        EXPECT_EQ(grid.variant(), c.variant);
        ASSERT_NE(grid.target_projection(), nullptr);
        // The Airy axis shows that the second projection became the target; with the two exchanged
        // it would be 6378137.
        EXPECT_EQ(grid.target_projection()->ellipsoid().semi_major_axis(), 6377563.396);
    }
}

// The projections' semi-axes and the CONCAT_MT's own UNIT: a grid written
// in feet takes its false origin in feet and the axes in their own unit.
TEST(WktGridShiftTransformations, ConcatenatedUnits)
{
    // The axes bring their own UNIT, so 6378.137 km becomes 6378137 m. If the foot of the
    // CONCAT_MT were applied to them, the axis would be about 1944 m.
    const std::string feet_projection =
        R"(PARAM_MT["Transverse_Mercator",PARAMETER["central_meridian",-2],PARAMETER["latitude_of_origin",49],)"
        R"(PARAMETER["false_easting",1000],PARAMETER["false_northing",0],PARAMETER["semi_major",6378.137,UNIT["kilometre",1000]],)"
        R"(PARAMETER["semi_minor",6356.752314140356,UNIT["kilometre",1000]]],)";
    object_builder builder;
    std::unique_ptr<transformation> out;
    // The grid stands between the projections here and the UNIT comes last, yet it must apply to
    // projections read before it. The extra comma is needed because offset_grid ends without one.
    ASSERT_TRUE(builder.build_grid_transformation(
        node_of("CONCAT_MT[" + feet_projection + offset_grid("a", "b") + "," + feet_projection +
                R"(UNIT["foot",0.3048]])"),
        out))
        << builder.message_text();
    const transformation_grid& grid = as_grid(out);
    ASSERT_NE(grid.source_projection(), nullptr);
    EXPECT_NEAR(grid.source_projection()->ellipsoid().semi_major_axis(), 6378137.0, 1e-9);
    // The false easting has no unit of its own and takes the foot: 1000 * 0.3048 = 304.8 m.
    EXPECT_NEAR(grid.source_projection()->false_origin().x, 1000.0 * 0.3048, 1e-9);
}

// A DATUM whose shift to WGS 84 is a CONCAT_MT hands the grid transformation out.
TEST(WktGridShiftTransformations, DatumWithConcatenatedGrid)
{
    object_builder builder;
    geodetic_datum datum;
    std::unique_ptr<transformation> to_wgs84;
    // The transformation comes out through its own argument beside the datum, and its variant is
    // that of the same CONCAT_MT read alone.
    ASSERT_TRUE(builder.build_datum(
        node_of(R"(DATUM["OSGB_1936",SPHEROID["Airy 1830",6377563.396,299.3249646],)" +
                ostn_text(std::string(etrs_projection) + airy_projection,
                          offset_grid("OSTN15_E.gsb", "OSTN15_N.gsb")) +
                "]"),
        datum, to_wgs84));
    EXPECT_EQ(as_grid(to_wgs84).variant(), 7953);

    // A later TOWGS84 takes the place of the grid transformation (released).
    ASSERT_TRUE(builder.build_datum(
        node_of(R"(DATUM["OSGB_1936",)" +
                ostn_text(std::string(etrs_projection) + airy_projection,
                          offset_grid("OSTN15_E.gsb", "OSTN15_N.gsb")) +
                R"(,TOWGS84[446.448,-125.157,542.06,0.15,0.247,0.842,-20.489]])"),
        datum, to_wgs84));
    // The cast gives null if a grid transformation is still held, so it proves the replacement
    // before the first of the seven TOWGS84 values is compared.
    const auto* matrix = dynamic_cast<const transformation_matrix*>(to_wgs84.get());
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(matrix->translations()[0], 446.448);
}

} // namespace
