// Identification of WKT CRS: PROJ's texts without their AUTHORITY elements,
// the record's rules on small trees, and the EPSG chain helpers.
#include "epsg_test_support.h"

#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/wkt/object_builder.h"
#include "geo2/wkt/object_writer.h"
#include "geo2/wkt/tests/recording_manager.h"
#include "geo2/wkt/wkt_object.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace Hvl::geo2;
using epsg_test::shared_registry;

namespace {

// code -> text of a "code<TAB>text" file; lines starting with '#' are comments.
std::map<epsg_code, std::string> identify_texts(const std::string& path)
{
    std::map<epsg_code, std::string> texts;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const size_t tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos)
            continue;
        texts[std::stoll(line.substr(0, tab))] = line.substr(tab + 1);
    }
    EXPECT_FALSE(texts.empty()) << path;
    return texts;
}

const std::string wkt_data_dir = std::string(HVL_TEST_DATA_DIR) + "/../../../../wkt/tests/data/";

std::map<epsg_code, std::string> proj_wkt1_texts()
{
    std::map<epsg_code, std::string> texts = identify_texts(wkt_data_dir + "proj_wkt1.txt");
    for (const auto& entry : identify_texts(wkt_data_dir + "proj_wkt1_compound.txt"))
        texts.insert(entry);
    for (const auto& entry : identify_texts(epsg_test::data_dir + "/epsg_identify_wkt1.txt"))
        texts.insert(entry);
    return texts;
}

// The text's tree without any AUTHORITY element.
wkt::wkt_object stripped_tree(const std::string& text)
{
    wkt::wkt_object tree(text);
    tree.remove_all("AUTHORITY");
    return tree;
}

epsg_code most_specific(const epsg_crs_codes& codes)
{
    return codes.compound != 0 ? codes.compound : codes.projected != 0 ? codes.projected : codes.geographic;
}

// How a PROJ text comes back after its AUTHORITY elements are removed.
enum text_variant { as_written, geographic_renamed, projected_renamed, compound_renamed };

void rename_first(wkt::wkt_object& tree, const char* keyword, const char* name)
{
    if (wkt::wkt_object* node = tree.find(keyword))
        node->set_text_value(0, name);
}

// The code expected where it is not the text's own, with the reason.
struct identify_exception {
    epsg_code code;
    text_variant variant; // this variant and the later ones
    epsg_code expected;
    const char* reason;
};

const identify_exception identify_exceptions[] = {
    {4277, as_written, 0, "PROJ writes OSGB36 and Ordnance Survey of Great Britain 1936, names after v9.6"},
    {27700, as_written, 0, "PROJ writes OSGB36 and Ordnance Survey of Great Britain 1936, names after v9.6"},
    {2154, as_written, 0, "PROJ writes RGF93 v1, a name after v9.6"},
    {5514, projected_renamed, 0, "Krovak (North Orientated), 1041, is no method of the name rules (they give 9819)"},
    {32661, projected_renamed, 5041,
     "tie-break: WGS 84 / UPS North (E,N) has the same parameters and a name of equal length, found first"},
};

epsg_code expected_code(epsg_code code, text_variant variant, std::string& reason)
{
    for (const identify_exception& e : identify_exceptions)
        if (e.code == code && variant >= e.variant) {
            reason = e.reason;
            return e.expected;
        }
    reason.clear();
    return code;
}

TEST(EpsgIdentify, ProjWkt1TextsWithoutAuthorities)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    for (const auto& [code, text] : proj_wkt1_texts()) {
        const std::string kind = registry.crs_kind(code);
        for (const text_variant variant : {as_written, geographic_renamed, projected_renamed, compound_renamed}) {
            wkt::wkt_object tree = stripped_tree(text);
            if (variant == projected_renamed && tree.find("PROJCS") == nullptr)
                continue;
            if (variant == compound_renamed && tree.find("COMPD_CS") == nullptr)
                continue;
            if (variant >= geographic_renamed)
                rename_first(tree, "GEOGCS", "Renamed geographic");
            if (variant >= projected_renamed)
                rename_first(tree, "PROJCS", "Renamed projected");
            if (variant >= compound_renamed)
                rename_first(tree, "COMPD_CS", "Renamed compound");
            std::string reason;
            const epsg_code expected = expected_code(code, variant, reason);
            const std::string label = std::to_string(code) + " variant " + std::to_string(variant) + " " + reason;
            epsg_crs_codes codes;
            EXPECT_EQ(registry.identify_crs(&tree, codes), expected != 0) << label;
            EXPECT_EQ(most_specific(codes), expected == 0 && variant == projected_renamed ? codes.geographic : expected)
                << label;
            if (expected == 0)
                continue;
            EXPECT_EQ(codes.area_of_use, registry.crs_area_code(expected)) << label;
            const epsg_code projected = codes.projected;
            if (projected != 0) {
                EXPECT_EQ(codes.projection_method,
                          registry.conversion_method_table().at(registry.projection_conversion_of_crs(projected)))
                    << label;
                EXPECT_EQ(codes.horizontal_unit, 9001) << label;
            } else {
                EXPECT_EQ(codes.horizontal_unit, code == 4807 ? 9105 : 9102) << label;
            }
            if (kind == "compound") {
                EXPECT_TRUE(codes.vertical_identified) << label;
                EXPECT_EQ(codes.vertical_unit, 9001) << label;
            }
        }
    }
}

TEST(EpsgIdentify, ProjEsriTexts)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    struct esri_case {
        epsg_code code;
        epsg_code expected;
        epsg_code datum; // the datum the identification had to find
        const char* reason;
    };
    const esri_case cases[] = {
        // D_WGS_1984 through the normalisation, then the one geographic 2D CRS on 6326.
        {4326, 4326, 6326, ""},
        // D_European_1950 through the prefixed alias table.
        {4230, 4230, 6230, ""},
        {4269, 4269, 6269, ""},
        // GCS_Amersfoort: the prefix goes, the name is the CRS's.
        {4289, 4289, 0, ""},
        // RD_New by its Double_Stereographic parameters.
        {28992, 28992, 0, ""},
        {23031, 23031, 6230, ""},
        {32631, 32631, 6326, ""},
        // D_GGRS_1987 by ESRI's datum names, then its Transverse_Mercator parameters.
        {2100, 2100, 6121, ""},
        // Cylindrical_Equal_Area is no equidistant cylindrical: the
        // ellipsoidal equal area method, whose one CRS on WGS 84 (6933)
        // has another standard parallel.
        {54034, 0, 6326, "no CRS of Cylindrical_Equal_Area at the equator"},
    };
    const std::map<epsg_code, std::string> texts =
        identify_texts(epsg_test::data_dir + "/epsg_identify_esri.txt");
    for (const esri_case& c : cases) {
        epsg_crs_codes codes;
        ASSERT_EQ(texts.count(c.code), 1u) << c.code;
        EXPECT_EQ(registry.identify_crs_text(texts.at(c.code), codes), c.expected != 0) << c.code << c.reason;
        EXPECT_EQ(codes.geodetic_datum, c.datum) << c.code;
        if (c.expected == 0) {
            EXPECT_EQ(codes.projected, 0) << c.code;
            continue;
        }
        EXPECT_EQ(most_specific(codes), c.expected) << c.code;
        EXPECT_EQ(codes.area_of_use, registry.crs_area_code(c.expected)) << c.code;
    }
    epsg_crs_codes codes;
    registry.identify_crs_text(texts.at(54034), codes);
    EXPECT_EQ(codes.geographic, 4326);
    EXPECT_EQ(codes.projection_method, 9835);
}

// ESRI names the datum of a CRS on another prime meridian as its Greenwich
// twin's (D_MGI for MGI (Ferro)), and D_SIRGAS is SIRGAS 1995. Each text as
// PROJ writes it and with its CRS renamed, so that only the datum and the
// PRIMEM can tell.
TEST(EpsgIdentify, EsriTextsKeepThePrimeMeridianAndTheirDatum)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    struct meridian_case {
        epsg_code code;
        epsg_code greenwich_twin; // what a match that ignored the meridian gave
    };
    const meridian_case cases[] = {
        {4805, 4312}, // MGI (Ferro)
        {4809, 4215}, // Belge 1950 (Brussels)
        {4815, 4120}, // Greek (Athens)
        {4817, 4273}, // NGO 1948 (Oslo)
        {4821, 4671}, // Voirol 1879 (Paris), grads, ESRI's PRIMEM in degrees
        // Monte Mario (Rome) / Italy zone 2, deprecated in v9.6 (its
        // conversion's longitude is Greenwich's), shares its conversion with
        // 3004: the geographic CRS is found, the projected one is not.
        {26592, 3004},
        {4170, 4674}, // SIRGAS 1995, D_SIRGAS
        {4674, 0},    // SIRGAS 2000, D_SIRGAS_2000
    };
    const std::map<epsg_code, std::string> texts = identify_texts(epsg_test::data_dir + "/epsg_identify_esri.txt");
    for (const meridian_case& c : cases) {
        ASSERT_EQ(texts.count(c.code), 1u) << c.code;
        for (const bool renamed : {false, true}) {
            const std::string label = std::to_string(c.code) + (renamed ? " renamed" : " as written");
            wkt::wkt_object tree(texts.at(c.code));
            if (renamed) {
                rename_first(tree, "GEOGCS", "Renamed geographic");
                rename_first(tree, "PROJCS", "Renamed projected");
            }
            epsg_crs_codes codes;
            if (c.code == 26592) {
                EXPECT_FALSE(registry.identify_crs(&tree, codes)) << label;
                EXPECT_EQ(codes.geographic, 4806) << label;
                EXPECT_EQ(codes.projected, 0) << label;
                continue;
            }
            EXPECT_TRUE(registry.identify_crs(&tree, codes)) << label;
            EXPECT_EQ(most_specific(codes), c.code) << label;
            EXPECT_NE(codes.geographic, c.greenwich_twin) << label;
            EXPECT_EQ(codes.area_of_use, registry.crs_area_code(c.code)) << label;
        }
    }
    // A PRIMEM the dataset has no CRS of on that datum matches nothing.
    wkt::wkt_object moved(texts.at(4805));
    rename_first(moved, "GEOGCS", "Renamed geographic");
    moved.find("PRIMEM")->set_number(1, -17.5);
    epsg_crs_codes codes;
    EXPECT_FALSE(registry.identify_crs(&moved, codes));
    EXPECT_EQ(codes.geographic, 0);
}

struct tree_case {
    const char* name;
    const char* text;
    epsg_crs_codes expected;
};

epsg_crs_codes record(epsg_code geographic, epsg_code projected, epsg_code compound, epsg_code vertical,
                      epsg_code datum, epsg_code method, epsg_code horizontal_unit, epsg_code vertical_datum,
                      epsg_code vertical_unit, epsg_code area, epsg_code geocentric, bool vertical_identified,
                      bool horizontal_identified, bool valid, bool fitted)
{
    return {geographic, projected,       compound,     vertical,          datum,
            method,     horizontal_unit, vertical_datum, vertical_unit,   area,
            geocentric, vertical_identified, horizontal_identified, valid, fitted};
}

void expect_record(const epsg_crs_codes& got, const epsg_crs_codes& want, const std::string& label)
{
    EXPECT_EQ(got.geographic, want.geographic) << label;
    EXPECT_EQ(got.projected, want.projected) << label;
    EXPECT_EQ(got.compound, want.compound) << label;
    EXPECT_EQ(got.vertical, want.vertical) << label;
    EXPECT_EQ(got.geodetic_datum, want.geodetic_datum) << label;
    EXPECT_EQ(got.projection_method, want.projection_method) << label;
    EXPECT_EQ(got.horizontal_unit, want.horizontal_unit) << label;
    EXPECT_EQ(got.vertical_datum, want.vertical_datum) << label;
    EXPECT_EQ(got.vertical_unit, want.vertical_unit) << label;
    EXPECT_EQ(got.area_of_use, want.area_of_use) << label;
    EXPECT_EQ(got.geocentric, want.geocentric) << label;
    EXPECT_EQ(got.vertical_identified, want.vertical_identified) << label;
    EXPECT_EQ(got.horizontal_identified, want.horizontal_identified) << label;
    EXPECT_EQ(got.valid, want.valid) << label;
    EXPECT_EQ(got.fitted, want.fitted) << label;
}

#define WGS84_DATUM "DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563]]"
#define DEGREE_UNIT "UNIT[\"degree\",0.0174532925199433]"

TEST(EpsgIdentify, RecordRulesOnSmallTrees)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    epsg_crs_codes codes;
    codes.valid = true;
    codes.geographic = 1;
    EXPECT_FALSE(registry.identify_crs(nullptr, codes));
    expect_record(codes, epsg_crs_codes(), "null tree");
    const wkt::wkt_object empty_root;
    EXPECT_FALSE(registry.identify_crs(&empty_root, codes));
    expect_record(codes, epsg_crs_codes(), "empty root");
    EXPECT_FALSE(registry.identify_crs_text("GEOGCS[\"WGS 84\"", codes));
    expect_record(codes, epsg_crs_codes(), "failed parse");

    const tree_case cases[] = {
        {"GEOGCS with authority", "GEOGCS[\"x\"," WGS84_DATUM "," DEGREE_UNIT ",AUTHORITY[\"EPSG\",\"4326\"]]",
         record(4326, 0, 0, 0, 0, 0, 9102, 0, 0, 1262, 4978, false, true, true, false)},
        {"GEOGCS by name", "GEOGCS[\"WGS 84\"," WGS84_DATUM "," DEGREE_UNIT "]",
         record(4326, 0, 0, 0, 0, 0, 9102, 0, 0, 1262, 4978, false, true, true, false)},
        {"GEOGCS by datum code",
         "GEOGCS[\"unknown\",DATUM[\"x\",AUTHORITY[\"EPSG\",\"6289\"]]," DEGREE_UNIT "]",
         record(4289, 0, 0, 0, 6289, 0, 9102, 0, 0, 1275, 0, false, true, true, false)},
        // 4289 states its angles in degrees: a text in grads is another CRS.
        {"GEOGCS by datum code in another unit",
         "GEOGCS[\"unknown\",DATUM[\"x\",AUTHORITY[\"EPSG\",\"6289\"]],UNIT[\"grad\",0.015707963267949]]",
         record(0, 0, 0, 0, 6289, 0, 9105, 0, 0, 0, 0, false, false, false, false)},
        // Datum 1036 has two current geographic 2D CRS, RGM04 and RGM04
        // (lon-lat): the stated axes choose, a text stating none is read
        // latitude first, axes neither has give no guess.
        {"GEOGCS on a datum of two axis orders", "GEOGCS[\"unknown\",DATUM[\"x\",AUTHORITY[\"EPSG\",\"1036\"]]]",
         record(4470, 0, 0, 0, 1036, 0, 9102, 0, 0, 1159, 4468, false, true, true, false)},
        {"GEOGCS on a datum of two axis orders, longitude first",
         "GEOGCS[\"unknown\",DATUM[\"x\",AUTHORITY[\"EPSG\",\"1036\"]],AXIS[\"Lon\",EAST],AXIS[\"Lat\",NORTH]]",
         record(7039, 0, 0, 0, 1036, 0, 9102, 0, 0, 1159, 4468, false, true, true, false)},
        {"GEOGCS on a datum of two axis orders, latitude first",
         "GEOGCS[\"unknown\",DATUM[\"x\",AUTHORITY[\"EPSG\",\"1036\"]],AXIS[\"Lat\",NORTH],AXIS[\"Lon\",EAST]]",
         record(4470, 0, 0, 0, 1036, 0, 9102, 0, 0, 1159, 4468, false, true, true, false)},
        {"GEOGCS on a datum of two axis orders, axes of neither",
         "GEOGCS[\"unknown\",DATUM[\"x\",AUTHORITY[\"EPSG\",\"1036\"]],AXIS[\"Lat\",SOUTH],AXIS[\"Lon\",EAST]]",
         record(0, 0, 0, 0, 1036, 0, 0, 0, 0, 0, 0, false, false, false, false)},
        {"GEOCCS by name", "GEOCCS[\"WGS 84\"," WGS84_DATUM ",UNIT[\"metre\",1]]",
         record(4979, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4978, false, false, false, false)},
        // The GEOCCS replaces the geographic CRS of the GEOGCS found first.
        {"GEOCCS after GEOGCS",
         "FITTED_CS[\"f\",GEOGCS[\"WGS 84\"," WGS84_DATUM "],GEOCCS[\"g\",AUTHORITY[\"EPSG\",\"4936\"]]]",
         record(4937, 0, 0, 0, 0, 0, 0, 0, 0, 1298, 4936, false, true, false, true)},
        {"PROJCS with authority",
         "PROJCS[\"x\",GEOGCS[\"WGS 84\"," WGS84_DATUM "],PROJECTION[\"unknown\"],UNIT[\"metre\",1],"
         "AUTHORITY[\"EPSG\",\"32631\"]]",
         record(4326, 32631, 0, 0, 0, 9807, 9001, 0, 0, 2060, 4978, false, true, true, false)},
        {"PROJCS without PROJECTION", "PROJCS[\"x\",GEOGCS[\"WGS 84\"," WGS84_DATUM "],UNIT[\"metre\",1]]",
         record(4326, 0, 0, 0, 0, 0, 9001, 0, 0, 0, 4978, false, false, false, false)},
        {"PROJCS known by parameters, keys in any written form",
         "PROJCS[\"x\",GEOGCS[\"WGS 84\"," WGS84_DATUM "," DEGREE_UNIT "],PROJECTION[\"Transverse_Mercator\"],"
         "PARAMETER[\"Latitude of origin\",0],PARAMETER[\"CENTRAL_MERIDIAN\",3],PARAMETER[\"scale_factor\",0.9996],"
         "PARAMETER[\"False Easting\",500000],PARAMETER[\"false_northing\",0],UNIT[\"metre\",1]]",
         record(4326, 32631, 0, 0, 0, 9807, 9001, 0, 0, 2060, 4978, false, true, true, false)},
        {"COMPD_CS with authority",
         "COMPD_CS[\"x\",PROJCS[\"p\",GEOGCS[\"g\"]],VERT_CS[\"v\"],AUTHORITY[\"EPSG\",\"7415\"]]",
         record(4289, 28992, 7415, 5709, 0, 0, 9001, 0, 9001, 1275, 0, true, true, true, false)},
        {"FITTED_CS", "FITTED_CS[\"f\",PARAM_MT[\"Affine\"],GEOGCS[\"WGS 84\"," WGS84_DATUM "," DEGREE_UNIT "]]",
         record(4326, 0, 0, 0, 0, 0, 9102, 0, 0, 1262, 4978, false, true, false, true)},
        {"lone VERT_CS", "VERT_CS[\"NAP height\",VERT_DATUM[\"Normaal Amsterdams Peil\",2005],UNIT[\"metre\",1]]",
         record(0, 0, 0, 0, 0, 0, 0, 0, 9001, 0, 0, false, false, false, false)},
        // v9.6 has no compound of WGS 84 and EGM96 height: the parts only.
        {"COMPD_CS whose parts have no EPSG compound",
         "COMPD_CS[\"x\",GEOGCS[\"WGS 84\"," WGS84_DATUM "],VERT_CS[\"some height\",VERT_DATUM[\"EGM96 geoid\",2005],"
         "UNIT[\"metre\",1],AXIS[\"Up\",UP]]]",
         record(4326, 0, 0, 5773, 0, 0, 9102, 5171, 9001, 0, 4978, true, true, false, false)},
    };
    for (const tree_case& c : cases) {
        EXPECT_EQ(registry.identify_crs_text(c.text, codes), c.expected.valid) << c.name;
        expect_record(codes, c.expected, c.name);
    }
}

TEST(EpsgIdentify, RenamingPassAfterIdentification)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    const std::string text = proj_wkt1_texts().at(28992);
    const wkt::wkt_object original(text);
    wkt::wkt_object tree = stripped_tree(text);
    epsg_crs_codes codes;
    ASSERT_TRUE(registry.identify_crs(&tree, codes));
    epsg_registry::add_authority_codes(&tree, codes);
    name_substitution_map names;
    registry.collect_epsg_names(&tree, names);
    wkt::rename_tree(&tree, names);
    EXPECT_EQ(wkt::authority_code(tree.find("GEOGCS")), wkt::authority_code(original.find("GEOGCS")));
    EXPECT_EQ(wkt::authority_code(tree.find("PROJCS")), wkt::authority_code(original.find("PROJCS")));
    EXPECT_EQ(wkt::authority_code(tree.find("PROJCS")), 28992);
    EXPECT_EQ(tree.find("PROJCS")->name(), "Amersfoort / RD New");
    // Apart from the codes the passes add, the definition is the one given.
    wkt::wkt_object without_codes = tree;
    without_codes.remove_all("AUTHORITY");
    EXPECT_TRUE(without_codes.is_equal(stripped_tree(text), true));

    // And the builder makes of it the definition it makes of PROJ's own text:
    // both written back in the full form give the same text, but for the
    // codes of the components, which the passes leave to the GEOGCS and PROJCS.
    const auto written = [](const wkt::wkt_object& root) {
        wkt_test::recording_manager manager;
        wkt::object_builder builder;
        EXPECT_TRUE(builder.build_coordinate_manager(root, manager, true)) << builder.message_text();
        wkt::object_writer writer;
        writer.metadata.timestamp = "2024-03-05T14:07:09";
        wkt::wkt_object node;
        EXPECT_TRUE(writer.write_coordinate_manager(manager, node, false));
        return node;
    };
    const auto without_authorities = [](wkt::wkt_object node) {
        node.remove_all("AUTHORITY");
        return node.to_wkt(false);
    };
    const wkt::wkt_object from_proj = written(original);
    const wkt::wkt_object from_passes = written(tree);
    EXPECT_EQ(wkt::authority_code(from_passes.find("PROJCS")), 28992);
    EXPECT_EQ(wkt::authority_code(from_passes.find("GEOGCS")), 4289);
    EXPECT_FALSE(without_authorities(from_proj).empty());
    EXPECT_EQ(without_authorities(from_passes), without_authorities(from_proj));
}

TEST(EpsgIdentify, ChainHelpers)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    epsg_registry::crs_chain_list chain;
    EXPECT_EQ(registry.geocentric_crs_of(4326, "geographic 2D", chain), 4978);
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(chain[0], std::make_pair(epsg_code{4326}, epsg_code{4978}));
    chain.clear();
    EXPECT_EQ(registry.geocentric_crs_of(4979, "geographic 3D", chain), 4978);
    EXPECT_EQ(registry.geocentric_crs_of(4978, "geocentric", chain), 4978);
    EXPECT_TRUE(chain.empty());
    EXPECT_EQ(registry.geocentric_crs_of(32631, "projected", chain), 4978);
    EXPECT_EQ(registry.geocentric_crs_of(7415, "compound", chain), 0); // Amersfoort has no 3D CRS in v9.6
    EXPECT_EQ(registry.geocentric_crs_of(4326, "vertical", chain), 0);
    // A longitude-first CRS stands on its latitude-first twin, one step more.
    chain.clear();
    EXPECT_EQ(registry.geocentric_crs_of(7039, "geographic 2D", chain), 4468);
    ASSERT_EQ(chain.size(), 1u);
    EXPECT_EQ(chain[0], std::make_pair(epsg_code{7039}, epsg_code{4468}));
    chain.clear();
    EXPECT_EQ(registry.geographic_3d_crs_of(4978, "geocentric", chain), 4979);
    EXPECT_EQ(registry.geographic_3d_crs_of(4979, "geographic 3D", chain), 4979);
    EXPECT_EQ(registry.geographic_3d_crs_of(4326, "geographic 2D", chain), 4979);
    EXPECT_EQ(chain.size(), 1u);
    EXPECT_EQ(registry.geographic_3d_crs_of(4326, "projected", chain), 0);

    // 5819 and 5820 (topocentric examples) also name 4979 and 4978 as their source.
    EXPECT_EQ(registry.base_geographic_crs(4979, "geographic 3D"), 4326);
    EXPECT_EQ(registry.base_geographic_crs(4978, "geocentric"), 4326);
    EXPECT_EQ(registry.base_geographic_crs(4326, "geographic 2D"), 4326);
    EXPECT_EQ(registry.base_geographic_crs(32631, "projected"), 0);

    EXPECT_EQ(registry.datum_code_of_crs(4326), 6326);
    EXPECT_EQ(registry.datum_code_of_crs(32631), 6326);
    EXPECT_EQ(registry.datum_code_of_crs(7415), 6289);
    EXPECT_EQ(registry.datum_code_of_crs(1), 0);
    EXPECT_EQ(registry.projection_conversion_of_crs(28992), 19914);
    EXPECT_EQ(registry.projection_conversion_of_crs(1), 0);
    EXPECT_EQ(registry.geographic_crs_of_datum(6289), 4289);
    EXPECT_EQ(registry.prime_meridian_code_by_name("Paris"), 8903);
    EXPECT_EQ(registry.ellipsoid_code_by_name("WGS 84"), 7030);
    EXPECT_EQ(registry.ellipsoid_code_by_name("no such"), 0);
    EXPECT_EQ(wkt::axis_direction_of(wkt::wkt_object("VERT_CS[\"v\",AXIS[\"Up\",up]]").first_child()), "UP");
    EXPECT_EQ(wkt::axis_direction_of(nullptr), "");
    EXPECT_FALSE(is_non_grid_method(9615));
    EXPECT_TRUE(is_non_grid_method(9603));
}

TEST(EpsgIdentify, GeocentricTransformationPath)
{
    epsg_registry& registry = epsg_test::searching_registry();
    EPSG_REQUIRE_LOADED(registry);
    std::vector<epsg_code> path;
    epsg_registry::crs_chain_list chain;
    registry.geocentric_transformation_path(path, 4919, 5332, 0, chain);
    ASSERT_EQ(path.size(), 2u);
    EXPECT_EQ(path[0], 6300); // the one transformation between ITRF2000 and ITRF2008
    EXPECT_EQ(path[1], 7666);
    ASSERT_FALSE(chain.empty());
    EXPECT_EQ(chain.back(), std::make_pair(epsg_code{7664}, epsg_code{4326}));
    registry.geocentric_transformation_path(path, 4326, 4258, 0, chain);
    EXPECT_TRUE(path.empty());
}

TEST(EpsgIdentify, RotationParameterName)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    for (const auto& [angle, expected] : {std::pair<double, epsg_code>{90.0, 21781}, {45.0, 0}}) {
        wkt::wkt_object tree = stripped_tree(proj_wkt1_texts().at(21781));
        rename_first(tree, "PROJCS", "Renamed projected");
        wkt::wkt_object* rotation = tree.find_named("PARAMETER", "rectified_grid_angle");
        ASSERT_NE(rotation, nullptr);
        rotation->set_text_value(0, "xy_plane_rotation");
        rotation->set_number(1, angle);
        epsg_crs_codes codes;
        registry.identify_crs(&tree, codes);
        EXPECT_EQ(codes.projected, expected) << angle;
    }
}

// The candidates' comparison trees are kept per angular unit: 27572 in
// grads, the same CRS written in degrees (46.8 degrees are 52 grads), and
// the grads again, on a registry of its own; then after the connection
// closed and opened again.
TEST(EpsgIdentify, KeptCandidateTreesPerAngularUnit)
{
    epsg_registry registry(epsg_test::dataset_path);
    EPSG_REQUIRE_LOADED(registry);
    const std::string grads = proj_wkt1_texts().at(27572);
    std::string degrees = grads;
    const auto replace = [&degrees](const std::string& from, const std::string& to) {
        const size_t at = degrees.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        degrees.replace(at, from.size(), to);
    };
    replace("UNIT[\"grad\",0.0157079632679489", "UNIT[\"degree\",0.0174532925199433");
    replace("PARAMETER[\"latitude_of_origin\",52]", "PARAMETER[\"latitude_of_origin\",46.8]");
    const auto identified = [&registry](const std::string& text) {
        wkt::wkt_object tree = stripped_tree(text);
        rename_first(tree, "PROJCS", "Renamed projected");
        epsg_crs_codes codes;
        registry.identify_crs(&tree, codes);
        return codes.projected;
    };
    EXPECT_EQ(identified(grads), 27572);
    EXPECT_EQ(identified(degrees), 27572);
    EXPECT_EQ(identified(grads), 27572);
    replace("PARAMETER[\"latitude_of_origin\",46.8]", "PARAMETER[\"latitude_of_origin\",52]");
    EXPECT_EQ(identified(degrees), 0); // 52 degrees is another latitude
    registry.close();
    ASSERT_TRUE(registry.open());
    EXPECT_EQ(identified(grads), 27572);
}

// The committed dataset with a few synthetic rows: a geocentric CRS known
// only by that name, projected CRS sharing the parameters of three UTM
// zones, a compound CRS on the Greenwich twin of NTF (Paris), and a
// compound CRS whose horizontal part is geographic, and a geographic and a
// vertical CRS of one name.
class patched_dataset {
public:
    patched_dataset()
    {
        std::filesystem::copy_file(epsg_test::dataset_path, path);
        sqlite3* db = nullptr;
        if (sqlite3_open(path.c_str(), &db) == SQLITE_OK) {
            const std::string columns =
                "INSERT INTO epsg_coordinatereferencesystem (coord_ref_sys_code,coord_ref_sys_name,"
                "area_of_use_code,coord_ref_sys_kind,coord_sys_code,datum_code,source_geogcrs_code,"
                "projection_conv_code,cmpd_horizcrs_code,cmpd_vertcrs_code,crs_scope,data_source,revision_date,"
                "show_crs,deprecated) VALUES ";
            const char* rows[] = {
                "(30001,'Synthetic earth-centred',1262,'geocentric',6500,6326,NULL,NULL,NULL,NULL,'t','t','2019-01-01',1,0)",
                "(30002,'Synthetic 3D',1262,'geographic 3D',6423,6326,30001,NULL,NULL,NULL,'t','t','2019-01-01',1,0)",
                // Zone 31: a shorter non-UTM name before the UTM one.
                "(30003,'Synthetic 31 north',2060,'projected',4400,NULL,4326,16031,NULL,NULL,'t','t','2019-01-01',1,0)",
                // Zone 32: a longer UTM name before the shorter one.
                "(30004,'WGS 84 / UTM zone 32N, long name',2062,'projected',4400,NULL,4326,16032,NULL,NULL,'t','t',"
                "'2019-01-01',1,0)",
                // Zone 33: a UTM name of equal length before the other.
                "(30005,'WGS 84 / UTM zone 33X',2064,'projected',4400,NULL,4326,16033,NULL,NULL,'t','t','2019-01-01',"
                "1,0)",
                "(30006,'Synthetic NTF + NGF-IGN78 height',1326,'compound',NULL,NULL,NULL,NULL,4275,5721,'t','t',"
                "'2019-01-01',1,0)",
                "(30007,'Synthetic WGS 84 + EGM96 height',1262,'compound',NULL,NULL,NULL,NULL,4326,5773,'t','t',"
                "'2019-01-01',1,0)",
                // One name for a geographic and a vertical CRS.
                "(30008,'Synthetic shared name',1262,'vertical',6499,5171,NULL,NULL,NULL,NULL,'t','t','2019-01-01',1,0)",
                "(30009,'Synthetic shared name',1262,'geographic 2D',6422,6326,NULL,NULL,NULL,NULL,'t','t','2019-01-01',"
                "1,0)",
            };
            for (const char* row : rows)
                if (sqlite3_exec(db, (columns + row + ";").c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
                    ADD_FAILURE() << sqlite3_errmsg(db);
        }
        sqlite3_close(db);
    }
    epsg_test::scratch_folder folder;
    std::string path = folder.file("EPSGGeodeticDataset.db");
};

TEST(EpsgIdentify, SyntheticRows)
{
    const patched_dataset dataset;
    epsg_registry registry(dataset.path);
    EPSG_REQUIRE_LOADED(registry);
    epsg_crs_codes codes;

    EXPECT_TRUE(registry.identify_crs_text("GEOGCS[\"Synthetic earth-centred\"," WGS84_DATUM "]", codes));
    EXPECT_EQ(codes.geocentric, 30001);
    EXPECT_EQ(codes.geographic, 30002);

    // The tie-break among projected CRS of equal parameters.
    const std::map<epsg_code, std::string> texts = proj_wkt1_texts();
    const std::string utm31 = texts.at(32631);
    for (const auto& [zone, expected] : {std::pair<int, epsg_code>{31, 32631}, {32, 32632}, {33, 30005}}) {
        std::string text = utm31;
        const std::string meridian = "PARAMETER[\"central_meridian\",3]";
        const size_t at = text.find(meridian);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, meridian.size(), "PARAMETER[\"central_meridian\"," + std::to_string((zone - 31) * 6 + 3) + "]");
        wkt::wkt_object tree = stripped_tree(text);
        rename_first(tree, "PROJCS", "Renamed projected");
        EXPECT_TRUE(registry.identify_crs(&tree, codes)) << zone;
        EXPECT_EQ(codes.projected, expected) << zone;
    }

    // NTF (Paris) with NGF-IGN78: only its Greenwich twin NTF has a
    // compound, which is no match for a text on the Paris meridian; without
    // a PRIMEM the twin's compound is taken.
    const std::string paris = texts.at(4807);
    const std::string height = ",VERT_CS[\"NGF-IGN78 height\",VERT_DATUM[\"Nivellement General de la France - "
                               "IGN78\",2005],UNIT[\"metre\",1],AXIS[\"Gravity-related height\",UP]]]";
    wkt::wkt_object tree = stripped_tree("COMPD_CS[\"x\"," + paris + height);
    EXPECT_FALSE(registry.identify_crs(&tree, codes));
    EXPECT_EQ(codes.geographic, 4807);
    EXPECT_EQ(codes.vertical, 5721);
    EXPECT_EQ(codes.compound, 0);
    tree = stripped_tree("COMPD_CS[\"x\"," + paris + height);
    tree.find("GEOGCS")->remove_all("PRIMEM");
    EXPECT_TRUE(registry.identify_crs(&tree, codes));
    EXPECT_EQ(codes.geographic, 4807);
    EXPECT_EQ(codes.compound, 30006);

    EXPECT_EQ(registry.crs_code_by_name("Synthetic shared name"), 30009);

    epsg_registry::crs_chain_list chain;
    EXPECT_EQ(registry.geocentric_crs_of(30007, "compound", chain), 0);
    EXPECT_TRUE(chain.empty());
}

} // namespace
