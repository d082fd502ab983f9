// Export texts and default texts of model descriptions, and the grid-model
// parameter sets made from them.
#include "geo2/registry/model_descriptions.h"

#include "geo2/wkt/model_info.h"
#include "registry_test_support.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>

using Hvl::geo2::grid_model_parameters;
using Hvl::geo2::make_grid_model_parameters;
using Hvl::geo2::wkt::geoid_model_info;
using Hvl::geo2::wkt::shift_model_info;
namespace predefined = Hvl::geo2::predefined;

namespace {

// Compares the texts generated for local models and for export character by character, and checks
// the parameter sets derived from parsed descriptions. The strings here are bare PARAM_MT parts;
// described_transform wraps one in a TRANSFORM with a geographic and a vertical system, ready for
// geoid_model_info to parse. They serve both as expected output and as raw material, since tests
// replace a piece of a copy to vary one field, so a change to their spelling affects both uses.
const std::string local_geoid_text =
    R"~(PARAM_MT["Geoid_Height_Model",PARAMETER["geoid_model_name","Geoid Height"],PARAMETER["geoid_model_file",""],PARAMETER["file_format","ZMT"],PARAMETER["file_type","binary"],PARAMETER["file_unit",UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["interpolation_method","tin"],PARAMETER["transformation_accuracy",0.05,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["hvl_id","900"],UNIT["meter",1,AUTHORITY["EPSG","9001"]]])~";
// Differs from the geoid text in three places: the method name, the model name and the hvl_id.
const std::string local_level_text =
    R"~(PARAM_MT["Height_Correction_Model",PARAMETER["geoid_model_name","Height Level"],PARAMETER["geoid_model_file",""],PARAMETER["file_format","ZMT"],PARAMETER["file_type","binary"],PARAMETER["file_unit",UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["interpolation_method","tin"],PARAMETER["transformation_accuracy",0.05,UNIT["meter",1,AUTHORITY["EPSG","9001"]]],PARAMETER["hvl_id","1900"],UNIT["meter",1,AUTHORITY["EPSG","9001"]]])~";

const std::string described_geogcs =
    R"~(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]]],AUTHORITY["EPSG","4326"]])~";
const std::string described_vert_cs = R"~(VERT_CS["MSL height",VERT_DATUM["MSL",2005],AUTHORITY["EPSG","5714"]])~";

// The authorities are appended as they stand, so they must bring their own leading comma; an empty
// string leaves the TRANSFORM without one.
std::string described_transform(const std::string& param_mt, const std::string& authorities)
{
    return R"~(TRANSFORM["Local model (2020)",)~" + param_mt + "," + described_geogcs + "," + described_vert_cs +
           authorities + "]";
}

} // namespace

TEST(ModelDescriptionTexts, LocalModelTemplatesByteForByte)
{
    EXPECT_EQ(predefined::geoid_model_wkt("", 900), local_geoid_text);
    EXPECT_EQ(predefined::geoid_model_wkt("", 1900), local_level_text);
    std::string harbour = local_geoid_text;
    // The searched text begins with the quoted key, 18 characters, and a comma, so offset 19 is
    // the empty pair of quotes; those 2 characters give way to the quoted file name.
    harbour.replace(harbour.find(R"("geoid_model_file","")") + 19, 2, "\"harbour.zmt\"");
    EXPECT_EQ(predefined::geoid_model_wkt("harbour.zmt", 900), harbour);
    // Ids other than 900 and 1900 have no template and give an empty text, even with a file name.
    EXPECT_EQ(predefined::geoid_model_wkt("x.zmt", 5), "");
    EXPECT_EQ(predefined::geoid_model_wkt("x.zmt", 0), "");
    // A quote in a file name cannot end the value early.
    const geoid_model_info quoted(described_transform(predefined::geoid_model_wkt(R"~(a"],PARAMETER["file_format","GTX)~", 900), ""));
    // The file name carries a file_format of GTX; reading ZMT shows that it stayed inside the
    // name's value.
    EXPECT_EQ(quoted.file_format, "ZMT");
}

// A transform with an EPSG code loses its HVL authority on export, while one without a code keeps
// it, as it has no other identifier.
TEST(ModelDescriptionTexts, ExportDropsTheMakersAuthorityOfEpsgModels)
{
    const std::string hvl = R"~(,AUTHORITY["HVL","77"])~";
    const std::string local = described_transform(local_geoid_text, hvl);
    const geoid_model_info uncoded(local);
    // The HVL authority does not count as a transformation code, so 77 is not taken up here.
    ASSERT_EQ(uncoded.transform_code, 0);
    EXPECT_EQ(predefined::model_wkt_for_export(uncoded), local);

    // The same content spread over indented lines. The expected export is the one-line form, so
    // the white space between elements has to go, while the spaces inside quoted names stay.
    const std::string coded_text = "TRANSFORM[\"Local model (2020)\",\n  " + local_geoid_text + ",\n  " + described_geogcs +
                                   ",\n  " + described_vert_cs + R"~(,AUTHORITY["EPSG","5000"])~" + hvl + "]";
    const geoid_model_info coded(coded_text);
    ASSERT_EQ(coded.transform_code, 5000);
    EXPECT_EQ(predefined::model_wkt_for_export(coded),
              described_transform(local_geoid_text, R"~(,AUTHORITY["EPSG","5000"])~"));

    // The TRANSFORM is left open on purpose: each case below adds its authorities and then the
    // closing bracket.
    const std::string shift = R"~(TRANSFORM["DHDN to ETRS89 (8)",GEOGCS["DHDN"],PARAM_MT["NTV2",PARAMETER["latitude_and_longitude_difference_file","BETA2007.gsb"]],GEOGCS["ETRS89",AUTHORITY["EPSG","4258"]])~";
    const shift_model_info shift_uncoded(shift + hvl + "]");
    // The EPSG authority of the target system, 4258, belongs to a nested element and must not make
    // the transform itself count as coded.
    EXPECT_EQ(predefined::shift_model_wkt_for_export(shift_uncoded), shift + hvl + "]");
    const shift_model_info shift_coded(shift + R"~(,AUTHORITY["EPSG","15948"])~" + hvl + "]");
    EXPECT_EQ(predefined::shift_model_wkt_for_export(shift_coded), shift + R"~(,AUTHORITY["EPSG","15948"]])~");
}

TEST(ModelParameters, IdZeroGivesTheDefaultSet)
{
    geoid_model_info g(described_transform(local_geoid_text, ""));
    // Overwrites the id 900 read from the text. The other fields stay filled, so the comparison
    // shows that id 0 alone is enough to discard them.
    g.id = Hvl::uint128(0, 0);
    const grid_model_parameters expected(grid_model_parameters::without_model_id);
    const grid_model_parameters made = make_grid_model_parameters(g);
    EXPECT_EQ(made.parameters_as_text(), expected.parameters_as_text());
    // The default set reports -1 as its id, not the 0 of the description.
    EXPECT_EQ(made.hvl_id(), -1);
    EXPECT_TRUE(made.name().empty());
    // A shift description with nothing but a name gives the same default set, and the name is not
    // taken over.
    shift_model_info s;
    s.name = "x";
    EXPECT_EQ(make_grid_model_parameters(s).parameters_as_text(), expected.parameters_as_text());
}

TEST(ModelParameters, LocalGeoidDescription)
{
    geoid_model_info g(described_transform(local_geoid_text, ""));
    g.definition_file = "C:/models/geoid/egm.wkt";
    // The transform has no authority here, so the id comes from the hvl_id parameter inside
    // PARAM_MT.
    ASSERT_EQ(g.id, Hvl::uint128(900));
    const grid_model_parameters p = make_grid_model_parameters(g);
    EXPECT_EQ(p.hvl_id(), 900);
    // Without an EPSG transformation code, the authority falls back to HVL with the model's own id
    // as its code.
    EXPECT_EQ(p.authority_name(), "HVL");
    EXPECT_EQ(p.authority_code(), 900);
    EXPECT_EQ(p.name(), "Geoid Height");
    EXPECT_EQ(p.model_kind(), Hvl::geo2::model_kind::geoid_height);
    EXPECT_EQ(p.file_format(), Hvl::geo2::grid_format::zmt);
    EXPECT_EQ(p.shift_kind(), Hvl::geo2::shift_kind::tin_shift);
    EXPECT_EQ(p.interpolation(), Hvl::geo2::interpolation::tin);
    EXPECT_EQ(p.file_unit(), Hvl::geo2::file_unit::metres);
    EXPECT_EQ(p.vertical_unit().factor(), 1.0);
    EXPECT_EQ(p.vertical_unit().name(), "meter");
    EXPECT_DOUBLE_EQ(p.transformation_accuracy(), 0.05);
    // The folder is that of the definition file, with the file name and last separator cut off;
    // the empty model file adds nothing to it.
    EXPECT_EQ(p.model_folder(), "C:/models/geoid");
    EXPECT_EQ(p.model_file(), "");
    EXPECT_EQ(p.source_ellipsoid().name(), "WGS 84");
    // Texts 10 and 11 hold the names of the geographic and the vertical system. The ellipsoid
    // checked above has the same name, "WGS 84", but comes from SPHEROID.
    EXPECT_EQ(p.parameter_text(Hvl::geo2::gm_text_10), "WGS 84");
    EXPECT_EQ(p.parameter_text(Hvl::geo2::gm_text_11), "MSL height");
    EXPECT_FALSE(p.is_parameter_set(Hvl::geo2::gm_text_12));
    EXPECT_FALSE(p.is_parameter_set(Hvl::geo2::gm_data_mask));
    // No area name: the default whole-world area stays.
    EXPECT_EQ(p.area().name(), grid_model_parameters().area().name());
}

TEST(ModelParameters, GeoidFieldRules)
{
    // Method names are compared exactly.
    std::string lower = local_geoid_text;
    lower.replace(lower.find("Geoid_Height_Model"), 18, "geoid_height_model");
    const geoid_model_info other_case(described_transform(lower, ""));
    // A method name in another case is not rejected: the model falls back to the general geoid
    // kind instead of geoid_height.
    EXPECT_EQ(make_grid_model_parameters(other_case).model_kind(),
              Hvl::geo2::model_kind::geoid);
    std::string level = local_level_text;
    const geoid_model_info level_model(described_transform(level, R"~(,AUTHORITY["EPSG","5001"])~"));
    const grid_model_parameters lp = make_grid_model_parameters(level_model);
    EXPECT_EQ(lp.model_kind(), Hvl::geo2::model_kind::height_correction);
    // With an EPSG code present, name and code both come from it, and the hvl_id of 1900 no longer
    // shows in the authority.
    EXPECT_EQ(lp.authority_name(), "EPSG");
    EXPECT_EQ(lp.authority_code(), 5001);

    // No SPHEROID and no name: no ellipsoid at all.
    const geoid_model_info bare(R"~(TRANSFORM["x",)~" + local_geoid_text + R"~(,GEOGCS[""],)~" + described_vert_cs + "]");
    const grid_model_parameters bp = make_grid_model_parameters(bare);
    EXPECT_FALSE(bp.is_parameter_set(Hvl::geo2::gm_ellipsoid));
    EXPECT_FALSE(bp.is_parameter_set(Hvl::geo2::gm_source_ellipsoid));
    // The empty system name is treated as missing and leaves its text parameter unset, not set to
    // an empty string.
    EXPECT_FALSE(bp.is_parameter_set(Hvl::geo2::gm_text_10));

    // An area name gives the whole world under that name.
    std::string named = local_geoid_text;
    // The first match is the model name, because the method name is spelled with underscores. The
    // area is the part in brackets: "Harbour (North Sea)" gives "North Sea".
    named.replace(named.find("Geoid Height"), 12, "Harbour (North Sea)");
    const geoid_model_info area_model(described_transform(named, ""));
    ASSERT_EQ(area_model.area_name, "North Sea");
    const grid_model_parameters ap = make_grid_model_parameters(area_model);
    EXPECT_EQ(ap.area().name(), "North Sea");
    // The area limits are in radians: longitude from -pi to pi, latitude from -pi/2 to pi/2.
    EXPECT_DOUBLE_EQ(ap.area().west().value(), -std::numbers::pi);
    EXPECT_DOUBLE_EQ(ap.area().east().value(), std::numbers::pi);
    EXPECT_DOUBLE_EQ(ap.area().south().value(), -std::numbers::pi / 2);
    EXPECT_DOUBLE_EQ(ap.area().north().value(), std::numbers::pi / 2);
}

TEST(ModelParameters, ShiftDescription)
{
    // Two authorities at different depths: the one inside PARAM_MT (9615) names the method, the
    // one at the end of the TRANSFORM (3001) gives the model its id. The target system has no
    // SPHEROID.
    shift_model_info s(R"~(TRANSFORM["DHDN to ETRS89 (8)",GEOGCS["DHDN",DATUM["D",SPHEROID["Bessel 1841",6377397.155,299.1528128]]],PARAM_MT["NTV2",PARAMETER["latitude_and_longitude_difference_file","BETA2007.gsb"],PARAMETER["transformation_accuracy",1],AUTHORITY["EPSG","9615"]],GEOGCS["ETRS89"],AUTHORITY["HVL","3001"]])~");
    s.definition_file = "/data/Shift/beta.wkt";
    // Guards the lookup by name checked further down, which would prove nothing if the text had
    // supplied a target ellipsoid.
    ASSERT_TRUE(s.target_ellipsoid.is_undefined());
    const grid_model_parameters p = make_grid_model_parameters(s);
    EXPECT_EQ(p.hvl_id(), 3001);
    EXPECT_EQ(p.authority_name(), "HVL"); // no transformation code
    EXPECT_EQ(p.method_authority().code(), 9615);
    EXPECT_EQ(p.model_kind(), Hvl::geo2::model_kind::grid_shift);
    EXPECT_EQ(p.model_file(), "BETA2007.gsb");
    EXPECT_EQ(p.model_folder(), "/data/Shift");
    EXPECT_DOUBLE_EQ(p.transformation_accuracy(), 1.0);
    EXPECT_EQ(p.source_ellipsoid().name(), "Bessel 1841");
    // An undefined target ellipsoid is looked up by the target system's name.
    EXPECT_TRUE(p.is_parameter_set(Hvl::geo2::gm_target_ellipsoid));
    // For a shift, texts 10 and 11 hold the names of the source and the target system.
    EXPECT_EQ(p.parameter_text(Hvl::geo2::gm_text_10), "DHDN");
    EXPECT_EQ(p.parameter_text(Hvl::geo2::gm_text_11), "ETRS89");
    EXPECT_FALSE(p.is_parameter_set(Hvl::geo2::gm_data_mask));
}
