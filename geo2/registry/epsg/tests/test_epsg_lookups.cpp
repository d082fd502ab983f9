// Rows and names by code, the compound of two CRS, unit codes of names and
// factors, and the authority and renaming passes over a WKT tree.
#include "epsg_test_support.h"

#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/wkt/wkt_object.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <vector>

using namespace Hvl::geo2;
using epsg_test::shared_registry;

namespace {

// Scans the file for a line that begins with the code and a tab, and returns what follows the tab.
// A missing file or code adds a failure that does not stop the test, and the caller gets an empty
// text.
std::string lookup_proj_text(int code)
{
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/../../../../wkt/tests/data/proj_wkt1.txt");
    std::string line;
    // The tab belongs to the key, so that 2899 does not match the line of 28992.
    const std::string key = std::to_string(code) + "\t";
    while (std::getline(in, line))
        if (line.compare(0, key.size(), key) == 0)
            return line.substr(key.size());
    ADD_FAILURE() << "no PROJ text of " << code;
    return std::string();
}

TEST(EpsgLookups, RowsByCode)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    {
        // The handle owns the statement standing on its row, and the columns are read through it.
        // The braces end it before the next lookup runs.
        const statement_handle row = registry.crs_row_by_code(28992);
        ASSERT_TRUE(row);
        EXPECT_EQ(sqlite3_column_int(row.get(), 0), 28992);
        EXPECT_EQ(epsg_registry::column_text(row.get(), 1), "Amersfoort / RD New");
        // Column 6 links the projected CRS to the geographic CRS it is based on, here 4289, whose
        // name is asked for below.
        EXPECT_EQ(sqlite3_column_int(row.get(), 6), 4289);
    }
    {
        const statement_handle row = registry.datum_row_by_code(6289);
        ASSERT_TRUE(row);
        EXPECT_EQ(epsg_registry::column_text(row.get(), 1), "Amersfoort");
        EXPECT_EQ(sqlite3_column_int(row.get(), 5), 7004);
    }
    // No row gives an empty handle, which tests as false, and leaves the error text empty. The
    // name queries below answer an unknown code, and 0, with an empty text in the same way.
    EXPECT_FALSE(registry.crs_row_by_code(1));
    EXPECT_FALSE(registry.datum_row_by_code(1));
    EXPECT_EQ(registry.last_error(), "");

    EXPECT_EQ(registry.coordinate_system_name(6499), "Vertical CS. Axis: height (H). Orientation: up. UoM: m.");
    EXPECT_EQ(registry.crs_name(4289), "Amersfoort");
    EXPECT_EQ(registry.crs_name(1), "");
    EXPECT_EQ(registry.name_by_code(28992), "Amersfoort / RD New");
    EXPECT_EQ(registry.name_by_code(0), "");
    EXPECT_EQ(registry.name_by_code(1), "");
    // Both parts have to match one compound CRS. 28992 with the height system 5709 is 7415, while
    // 4326 with the same heights is no compound of the dataset and gives 0.
    EXPECT_EQ(registry.compound_crs_code(28992, 5709), 7415);
    EXPECT_EQ(registry.compound_crs_code(4326, 5709), 0);

    // The braces matter: with round brackets this line would declare a function. An empty path
    // opens no connection, so the lookup fails with SQLITE_MISUSE instead of reporting a missing
    // row.
    epsg_registry closed{std::string()};
    EXPECT_FALSE(closed.crs_row_by_code(4326));
    EXPECT_EQ(closed.last_error(), "SQLITE_MISUSE");
}

// A missing row is no error: the error text of an earlier call stays.
TEST(EpsgLookups, MissingRowsLeaveTheEarlierErrorText)
{
    // The test leaves an error text behind, so it uses a registry of its own; others expect the
    // shared one to have none.
    epsg_registry registry(epsg_test::dataset_path);
    EPSG_REQUIRE_LOADED(registry);
    std::vector<epsg_code> codes;
    ASSERT_FALSE(registry.codes_of_query("PRAGMA table_info(epsg_area);", codes));
    ASSERT_EQ(registry.last_error(), "SQLITE_AUTH");
    EXPECT_FALSE(registry.crs_row_by_code(1));
    EXPECT_FALSE(registry.datum_row_by_code(1));
    EXPECT_EQ(registry.last_error(), "SQLITE_AUTH");
    // A lookup that finds its row does not clear the text either, so last_error tells of the last
    // failure and not of the last call.
    EXPECT_TRUE(registry.crs_row_by_code(4326));
    EXPECT_EQ(registry.last_error(), "SQLITE_AUTH");
}

TEST(EpsgLookups, UnitCodes)
{
    // Names are matched exactly, letter case included: "metres" is 9001 but "Metres" is 0, and
    // "degrees" is known where "degree" is not.
    const std::pair<const char*, epsg_code> names[] = {
        {"metres", 9001}, {"m", 9001},        {"ft", 9002},     {"foot", 9002}, {"ftus", 9003},
        {"us survey feet", 9003}, {"deg", 9102}, {"degrees", 9102}, {"grads", 9105}, {"degree", 0},
        {"Metres", 0},    {"", 0},
    };
    for (const auto& [name, code] : names)
        EXPECT_EQ(epsg_registry::unit_code_of_common_name(name), code) << name;

    const epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    // The second argument is the node that the unit belongs to. Without one the factor is taken as
    // a length in metres, so 0.3048 is the foot, 9002.
    EXPECT_EQ(registry.unit_code_by_factor(0.3048, nullptr), 9002);
    EXPECT_EQ(registry.unit_code_by_factor(1.0, nullptr), 9001);
    // The tree's root stands above the top-level objects of the text, so child(0) is the GEOGCS
    // node itself.
    const wkt::wkt_object geogcs("GEOGCS[\"g\"]");
    ASSERT_EQ(geogcs.child_count(), 1u);
    // Under a GEOGCS the factor is an angle in radians: 0.01745... is the degree, 9102, and 0.3048
    // finds nothing. Without the node the degree's factor finds nothing in turn.
    EXPECT_EQ(registry.unit_code_by_factor(0.0174532925199433, geogcs.child(0)), 9102);
    EXPECT_EQ(registry.unit_code_by_factor(0.3048, geogcs.child(0)), 0);
    EXPECT_EQ(registry.unit_code_by_factor(0.0174532925199433, nullptr), 0);
}

TEST(EpsgLookups, AuthorityCodesAndEpsgNames)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    // PROJ's text of 28992 without its AUTHORITY elements and under old
    // names, inside a compound whose vertical part names the old GEOGCS
    // name as its model datum; the DATUM carries that name too.
    std::string text = std::regex_replace(lookup_proj_text(28992), std::regex(",AUTHORITY\\[[^\\]]*\\]"), "");
    // The pattern takes in the closing quote, so it cannot touch the longer name "Amersfoort / RD
    // New", which is replaced on its own below.
    text = std::regex_replace(text, std::regex("GEOGCS\\[\"Amersfoort\""), "GEOGCS[\"Amersfoort old\"");
    text = std::regex_replace(text, std::regex("DATUM\\[\"Amersfoort\""), "DATUM[\"Amersfoort old\"");
    text = std::regex_replace(text, std::regex("Amersfoort / RD New"), "RD");
    text = "COMPD_CS[\"mine\"," + text +
           ",VERT_CS[\"h\",PARAMETER[\"model_datum_name\",\"Amersfoort old\"]]]";
    wkt::wkt_object tree(text);
    ASSERT_EQ(tree.child_count(), 1u);
    // With no AUTHORITY left, those found further down can only come from add_authority_codes.
    ASSERT_EQ(tree.find("AUTHORITY"), nullptr);

    epsg_crs_codes codes;
    codes.projected = 28992;
    codes.geographic = 4289;
    // The codes have to be in the tree before the names are collected, because the dataset's names
    // are looked up by them. The compound and the vertical part get no code, so "mine" and "h" are
    // not in the map.
    ASSERT_TRUE(epsg_registry::add_authority_codes(&tree, codes));
    name_substitution_map names;
    ASSERT_TRUE(registry.collect_epsg_names(&tree, names));
    EXPECT_EQ(names, (name_substitution_map{{"Amersfoort old", "Amersfoort"}, {"RD", "Amersfoort / RD New"}}));
    // Renaming goes by the old text and not by the code. That is how the model_datum_name
    // parameter, which has no AUTHORITY, follows its GEOGCS, while the DATUM of the same old name
    // stays.
    ASSERT_TRUE(wkt::rename_tree(&tree, names));
    const wkt::wkt_object* projcs = tree.find("PROJCS");
    ASSERT_NE(projcs, nullptr);
    EXPECT_EQ(projcs->name(), "Amersfoort / RD New");
    EXPECT_EQ(projcs->find_child("AUTHORITY", "EPSG")->value(1), "28992");
    const wkt::wkt_object* geogcs = tree.find("GEOGCS");
    EXPECT_EQ(geogcs->name(), "Amersfoort");
    EXPECT_EQ(geogcs->find_child("AUTHORITY", "EPSG")->value(1), "4289");
    EXPECT_EQ(tree.find("DATUM")->name(), "Amersfoort old");
    EXPECT_EQ(tree.find_named("PARAMETER", "model_datum_name")->value(1), "Amersfoort");
    EXPECT_EQ(tree.find("COMPD_CS")->find_child("AUTHORITY"), nullptr); // no compound code given
}

TEST(EpsgLookups, RenameTreeChangesCrsNodesAndModelDatumNamesOnly)
{
    // Nearly every name is "X", so that only the kind of node decides what changes: the two CRS
    // nodes and model_datum_name do, while DATUM, SPHEROID and the other parameter do not.
    wkt::wkt_object tree("COMPD_CS[\"X\",GEOGCS[\"X\",DATUM[\"X\",SPHEROID[\"X\",1,0]]],"
                         "VERT_CS[\"v\",PARAMETER[\"model_datum_name\",\"X\"],PARAMETER[\"other\",\"X\"]]]");
    ASSERT_TRUE(wkt::rename_tree(&tree, {{"X", "Y"}}));
    EXPECT_EQ(tree.to_wkt(false), "COMPD_CS[\"Y\",GEOGCS[\"Y\",DATUM[\"X\",SPHEROID[\"X\",1,0]]],"
                                  "VERT_CS[\"v\",PARAMETER[\"model_datum_name\",\"Y\"],PARAMETER[\"other\",\"X\"]]]");
    EXPECT_FALSE(wkt::rename_tree(nullptr, {{"X", "Y"}}));
    EXPECT_FALSE(wkt::rename_node(nullptr, {{"X", "Y"}}));
}

TEST(EpsgLookups, EnsureEpsgAuthority)
{
    struct row {
        const char* legend;
        const char* text;
        epsg_code code;
        bool result;
        const char* after;
    };
    // The result tells whether the node has a usable EPSG code afterwards, not whether one was
    // added: a kept code gives true with the text unchanged. Code "0" counts as none, yet its
    // element stays and the new one is put after it.
    const row rows[] = {
        {"an existing code is kept", "GEOGCS[\"g\",AUTHORITY[\"EPSG\",\"4258\"]]", 4326, true,
         "GEOGCS[\"g\",AUTHORITY[\"EPSG\",\"4258\"]]"},
        {"a zero code gets a second authority", "GEOGCS[\"g\",AUTHORITY[\"EPSG\",\"0\"]]", 4326, true,
         "GEOGCS[\"g\",AUTHORITY[\"EPSG\",\"0\"],AUTHORITY[\"EPSG\",\"4326\"]]"},
        {"added", "GEOGCS[\"g\"]", 4326, true, "GEOGCS[\"g\",AUTHORITY[\"EPSG\",\"4326\"]]"},
        {"code 0 adds nothing", "GEOGCS[\"g\"]", 0, false, "GEOGCS[\"g\"]"},
        {"another authority is not EPSG's", "GEOGCS[\"g\",AUTHORITY[\"ESRI\",\"1\"]]", 4326, true,
         "GEOGCS[\"g\",AUTHORITY[\"ESRI\",\"1\"],AUTHORITY[\"EPSG\",\"4326\"]]"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.legend);
        wkt::wkt_object tree(r.text);
        EXPECT_EQ(epsg_registry::ensure_epsg_authority(tree.child(0), r.code), r.result);
        EXPECT_EQ(tree.to_wkt(false), r.after);
    }
    EXPECT_FALSE(epsg_registry::ensure_epsg_authority(nullptr, 4326));

    // The first GEOGCS of the name in each top-level object gets the code;
    // an all-zero record changes nothing.
    wkt::wkt_object tree("COMPD_CS[\"c\",GEOGCS[\"g\"],PROJCS[\"p\",GEOGCS[\"g\"]]],PROJCS[\"q\",GEOGCS[\"g\"]]");
    const std::string before = tree.to_wkt(false);
    // Having nothing to add is a success for the whole record, whereas ensure_epsg_authority
    // returns false for a single code 0.
    EXPECT_TRUE(epsg_registry::add_authority_codes(&tree, epsg_crs_codes{}));
    EXPECT_EQ(tree.to_wkt(false), before);
    EXPECT_TRUE(epsg_registry::add_authority_code(&tree, "GEOGCS", 4326));
    EXPECT_EQ(tree.to_wkt(false), "COMPD_CS[\"c\",GEOGCS[\"g\",AUTHORITY[\"EPSG\",\"4326\"]],"
                                  "PROJCS[\"p\",GEOGCS[\"g\"]]],"
                                  "PROJCS[\"q\",GEOGCS[\"g\",AUTHORITY[\"EPSG\",\"4326\"]]]");
    // The tree has no VERT_CS, so there is no node to take the code.
    EXPECT_FALSE(epsg_registry::add_authority_code(&tree, "VERT_CS", 5709));
    EXPECT_FALSE(epsg_registry::add_authority_code(nullptr, "GEOGCS", 4326));
}

TEST(EpsgLookups, RenameToEpsgName)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    wkt::wkt_object tree("PROJCS[\"p\",GEOGCS[\"g\",AUTHORITY[\"EPSG\",\"4326\"]],AUTHORITY[\"EPSG\",\"0\"]]");
    std::string old_name;
    std::string new_name;
    // Both the node and a non-zero EPSG code in it are needed. PROJCS has only the code 0 here,
    // and VERT_CS below is not in the tree at all.
    EXPECT_FALSE(registry.rename_to_epsg_name(&tree, "PROJCS", old_name, new_name)); // code 0
    EXPECT_TRUE(registry.rename_to_epsg_name(&tree, "GEOGCS", old_name, new_name));
    EXPECT_EQ(old_name, "g");
    EXPECT_EQ(new_name, "WGS 84");
    EXPECT_FALSE(registry.rename_to_epsg_name(&tree, "VERT_CS", old_name, new_name));

    std::string method;
    // The entry put in beforehand shows that the method adds to the caller's map and never clears
    // it, neither when it fails nor when it succeeds.
    std::map<std::string, double> parameters{{"kept", 1}};
    EXPECT_FALSE(epsg_registry::projection_parameters_of_wkt(&tree, method, parameters)); // no PROJECTION
    EXPECT_EQ(parameters.size(), 1u);
    wkt::wkt_object projected(lookup_proj_text(32631));
    ASSERT_TRUE(epsg_registry::projection_parameters_of_wkt(&projected, method, parameters));
    EXPECT_EQ(method, "Transverse_Mercator");
    // 32631 is UTM zone 31 north, whose central meridian is 31 * 6 - 183 = 3 degrees.
    EXPECT_EQ(parameters.at("central_meridian"), 3.0);
    EXPECT_EQ(parameters.at("scale_factor"), 0.9996);
    EXPECT_EQ(parameters.at("kept"), 1.0);
}

} // namespace
