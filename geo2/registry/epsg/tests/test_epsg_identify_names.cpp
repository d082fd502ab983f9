// Names to codes for the identification: datum name normalisation, height
// system names, CRS and unit codes from names and WKT nodes, and method
// codes from projection names.
#include "epsg_test_support.h"

#include "geo2/registry/epsg/epsg_registry.h"
#include "geo2/wkt/wkt_object.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace Hvl::geo2;
using epsg_test::shared_registry;

namespace {

// Each row checks a chain of two steps: the name is rewritten in place, then the rewritten name is
// looked up among the geodetic datum codes. A row with code 0 therefore pins the rewriting alone,
// together with the fact that its result matches no datum.
TEST(EpsgIdentifyNames, DatumNameNormalisation)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    struct datum_case {
        const char* name;
        // Compared character by character, so spacing counts: the double space in "World Geodetic
        // System  1984" and the trailing space after "NAD83 Canadian Spatial Reference System "
        // are part of the expected result. The lookup below still finds 6326 and 6140 for them.
        const char* normalised;
        epsg_code code;
    };
    // The rows pin when a rule applies. Case matters: "NAD83" expands to its full name, while
    // "nad83" only gets its year widened to "nad1983". "NAD27" expands when it stands alone, but
    // "NAD27 Michigan" stays as it is and has its own code. Prefix order matters too: "D_HD_Foo"
    // loses both prefixes, "HD_D_Foo" keeps the D.
    const datum_case cases[] = {
        {"OS GB 1936", "OSGB 1936", 6277},
        {"D_North_American_1983_HARN", "NAD83 (High Accuracy Reference Network)", 6152},
        {"NAD83", "North American Datum 1983", 6269},
        {"NAD27", "North American Datum 1927", 6267},
        {"ED50", "European Datum 1950", 6230},
        {"GDA94", "Geocentric Datum of Australia 1994", 6283},
        {"WGS84", "World Geodetic System 1984", 6326},
        {"D_WGS_1984", "World Geodetic System  1984", 6326},
        {"NAD_1983_CSRS", "NAD83 Canadian Spatial Reference System ", 6140},
        {"NAD27 Michigan", "NAD27 Michigan", 6268},
        {"nad83", "nad1983", 0},
        {"ITRF08", "International Terrestrial Reference Frame 1908", 0},
        {"D_HD_Foo", "Foo", 0},
        {"HD_D_Foo", "D Foo", 0},
        {"", "", 0},
    };
    for (const datum_case& c : cases) {
        // A copy, since the normalisation changes its argument; c.name keeps the input for the
        // failure messages.
        std::string name = c.name;
        registry.normalise_datum_name(name);
        EXPECT_EQ(name, c.normalised) << c.name;
        // Has to follow the normalisation, because the table is searched with the rewritten name
        // and not with the row's input.
        EXPECT_EQ(registry.code_by_name(registry.geodetic_datum_codes(), name), c.code) << c.name;
    }
}

// The two codes are found by separate calls and need not go together: "NN2000 height" gives CRS
// 5941 but datum 0. Zero means that the name decides nothing.
struct vertical_case {
    const char* name;
    epsg_code crs;
    epsg_code datum;
};

TEST(EpsgIdentifyNames, VerticalNames)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    // Height or depth and the unit select among CRSs that share a datum: "NAVD88 depth (ftUS)" is
    // 6358 and "NAVD88 height" 5703, both on 5103. Near misses stay without a code, such as "NAVD
    // height" without its year and "_NAP" with a leading underscore.
    const vertical_case cases[] = {
        {"EGM2008 height", 3855, 1027},
        {"EGM96 geoid", 5773, 5171},
        {"EGM84", 5798, 5203},
        // "egm" without a model year goes to the tables; "Ordnance" is not looked at.
        {"EGM geoid Ordnance", 0, 0},
        {"Ordnance Datum Newlyn (Orkney Isles)", 5740, 5138},
        {"ODN (Offshore) height", 7707, 1164},
        {"Newlyn", 5701, 5101},
        {"NAVD88 depth (ftUS)", 6358, 5103},
        {"NAVD88 height", 5703, 5103},
        {"NAVD height", 0, 0},
        {"Poolbeg height (ft(Br36))", 5754, 5152},
        {"_NAP", 0, 0},
        {"NAP height", 5709, 5109},
        // No CRS rule: the datum name in the table, then its CRS.
        {"Dansk Normal Nul", 5733, 5132},
        {"TAW", 0, 0},
        {"NZVD2016 height", 7839, 1169},
        {"", 0, 0},
        {"NN2000 height", 5941, 0},
        {"NN54 height", 5776, 0},
        // Not Norway's NN2000: no v9.6 name, so no code.
        {"Finnish N2000 height", 0, 0},
    };
    for (const vertical_case& c : cases) {
        EXPECT_EQ(registry.find_vertical_crs_by_name(c.name), c.crs) << c.name;
        EXPECT_EQ(registry.find_vertical_datum_by_name(c.name), c.datum) << c.name;
    }
}

TEST(EpsgIdentifyNames, HeightUnitsOfNames)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    // The metre tests come before the foot tests.
    EXPECT_EQ(registry.find_vertical_crs_by_name("NAVD88 height metre (ftus)"), 5703);
    // "ft" is also the start of "ftUS", so the two units must be told apart: the same height name
    // gives 6360 here and 8228 with plain "ft" below.
    EXPECT_EQ(registry.find_vertical_crs_by_name("NAVD88 height (ftUS)"), 6360);
    EXPECT_EQ(registry.find_vertical_crs_by_name("NAVD88 height (ft)"), 8228);
}

TEST(EpsgIdentifyNames, CrsCodesFromNames)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    // The zone is resolved against the geographic CRS passed as second argument: 31N on 4326 is
    // 32631. The next call shows that the case of the zone, the projection word and the unit makes
    // no difference.
    EXPECT_EQ(registry.utm_crs_code_by_name("31N", 4326, "UTM", "M"), 32631);
    EXPECT_EQ(registry.utm_crs_code_by_name("31n", 4326, "utm", "m"), 32631);
    // The unit suffix only for ft and ftus: v9.6 has no UTM zone in ftUS.
    EXPECT_EQ(registry.utm_crs_code_by_name("17N", 4269, "UTM", "ftUS"), 0);
    // The spelling "us-ft" does not count as a foot suffix, so the lookup goes on without one and
    // finds 26917, where "ftUS" found nothing.
    EXPECT_EQ(registry.utm_crs_code_by_name("17N", 4269, "UTM", "us-ft"), 26917);
    // Here the suffix does lead to a separate CRS: "ftUS" gives 2275, while "us-ft" adds no suffix
    // and gives 32137.
    EXPECT_EQ(registry.projected_crs_code_by_name("Texas North", 4269, "", "ftUS"), 2275);
    EXPECT_EQ(registry.projected_crs_code_by_name("Texas North", 4269, "", "us-ft"), 32137);
    // A base code that fits no zone gives 0 rather than the same zone on another datum.
    EXPECT_EQ(registry.utm_crs_code_by_name("31N", 1, "UTM", "m"), 0);
    // A UTM name given to the general projected lookup reaches the same code as the UTM call
    // above, and depends on the base CRS in the same way.
    EXPECT_EQ(registry.projected_crs_code_by_name("UTM_zone_31N", 4326, "", "m"), 32631);
    EXPECT_EQ(registry.projected_crs_code_by_name("UTM_zone_31N", 1, "", "m"), 0);

    // This lookup takes no kind or base CRS: one call serves geographic, projected and vertical
    // names alike.
    EXPECT_EQ(registry.crs_code_by_name("WGS 84"), 4326);
    EXPECT_EQ(registry.crs_code_by_name("Amersfoort / RD New"), 28992);
    EXPECT_EQ(registry.crs_code_by_name("NAP height"), 5709);
    EXPECT_EQ(registry.crs_code_by_name("no such CRS"), 0);
    EXPECT_EQ(registry.crs_code_by_name(""), 0);
}

TEST(EpsgIdentifyNames, CodesOfWktNodes)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    // The parsed object is a root that holds the GEOGCS as its child, which is why first_child()
    // is passed below. Both nodes carry the number 4326, so only the authority name can make the
    // results differ.
    const wkt::wkt_object epsg_node("GEOGCS[\"x\",AUTHORITY[\"EPSG\",\"4326\"]]");
    const wkt::wkt_object other_node("GEOGCS[\"x\",AUTHORITY[\"ESRI\",\"4326\"]]");
    EXPECT_EQ(wkt::authority_code(epsg_node.first_child()), 4326);
    EXPECT_EQ(wkt::authority_code(other_node.first_child()), 0);
    EXPECT_EQ(wkt::authority_code(nullptr), 0);

    struct unit_case {
        const char* text;
        epsg_code code;
    };
    // An EPSG authority outranks the factor: "Foo" with 0.3048 is 9002, but 9003 once the
    // authority says so. The node may be the UNIT itself or a CRS that contains one. A GEOGCS
    // without a UNIT gives 0; no default angle unit is assumed.
    const unit_case cases[] = {
        {"UNIT[\"meters\",1]", 9001},
        {"UNIT[\"metre\",1]", 9001},
        {"UNIT[\"Foo\",0.3048]", 9002},
        {"UNIT[\"Foo\",0.3048,AUTHORITY[\"EPSG\",\"9003\"]]", 9003},
        {"UNIT[\"US survey foot\",0.304800609601219]", 9003},
        {"UNIT[\"Foo\",0.123]", 0},
        {"PROJCS[\"p\",UNIT[\"ft\",0.3048]]", 9002},
        // A GEOGCS restricts the factor search to angles.
        {"GEOGCS[\"g\",UNIT[\"Foo\",0.0174532925199433]]", 9102},
        {"GEOGCS[\"g\",UNIT[\"Foo\",1]]", 9101},
        {"GEOGCS[\"g\"]", 0},
    };
    for (const unit_case& c : cases) {
        const wkt::wkt_object tree(c.text);
        EXPECT_EQ(registry.unit_code_of_wkt(tree.first_child()), c.code) << c.text;
    }
    EXPECT_EQ(registry.unit_code_of_wkt(nullptr), 0);
}

TEST(EpsgIdentifyNames, MethodCodesOfProjectionNames)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    // at() throws if the key is missing, which fails the test here instead of comparing a zero
    // later on.
    const epsg_code new_zealand = registry.method_codes().at("new_zealand_map_grid");
    struct method_case {
        const char* name;
        // Vectors compare in order, so the sequence of the candidates is checked as well as their
        // set: "Mercator" must give 9805 before 9804 and 1044. An empty list means that the name
        // selects no method.
        std::vector<epsg_code> codes;
    };
    // A qualified name must win over the shorter name it contains: "Lambert_Conformal_Conic" gives
    // four candidates, its "_2SP" form only 9802 and "_2SP_Belgium" only 9803. Fragments such as
    // "Gauss" or "Lambert_Conic" give none. Case and underscores do not matter, as the Polar
    // Stereographic rows show.
    const method_case cases[] = {
        {"Transverse_Mercator", {9807, 9824}},
        {"Transverse Mercator (South Orientated)", {9808}},
        // A list holds only methods that are one projection where their
        // parameters compare equal.
        {"Mercator_1SP", {9804}},
        {"Mercator Variant C", {1044}},
        {"Mercator_2SP", {9805}},
        {"Mercator", {9805, 9804, 1044}},
        {"Mercator_Auxiliary_Sphere", {1024, 1026}},
        {"Oblique_Mercator", {9815}},
        {"Oblique Mercator", {9815}},
        {"Hotine_Oblique_Mercator", {9812}},
        {"Hotine_Oblique_Mercator_Azimuth_Natural_Origin", {9812}},
        {"Hotine_Oblique_Mercator_Azimuth_Center", {9815}},
        {"Laborde_Oblique_Mercator", {9813}},
        {"Rectified_Skew_Orthomorphic_Natural_Origin", {9812}},
        {"Rectified_Skew_Orthomorphic_Center", {9815}},
        {"Lambert_Conformal_Conic_2SP_Belgium", {9803}},
        {"Lambert_Conformal_Conic_2SP", {9802}},
        {"Lambert_Conformal_Conic_1SP", {9801}},
        {"Lambert_Conformal_Conic_1SP_West", {9826}},
        {"Lambert_Conformal_Conic", {9801, 9802, 9803, 1051}},
        {"Lambert_Conic_Near_Conformal", {9817}},
        {"Lambert_Azimuthal_Equal_Area", {9820, 1027}},
        {"Lambert_Conic", {}},
        {"Polar_Stereographic", {9810, 9829, 9830}},
        {"POLAR STEREOGRAPHIC", {9810, 9829, 9830}},
        {"Polar Stereographic Variant B", {9829}},
        {"Polar Stereographic Variant C", {9830}},
        {"Double_Stereographic", {9809}},
        {"Cassini_Soldner", {9806}},
        {"Equidistant_Cylindrical", {1028, 9842}},
        {"Equidistant_Cylindrical_Spherical", {1029, 9823}},
        {"Cylindrical_Equal_Area", {9835}},
        {"Lambert Cylindrical Equal Area Spherical", {9834}},
        {"Behrmann", {9835}},
        {"Gauss_Kruger", {9807, 9824}},
        {"Gauss_Boaga", {9807, 9824}},
        {"Gauss", {}},
        {"New_Zealand_Map_Grid", {9811}},
        {"New Zealand Map Grid (local)", {9811}},
        {"Albers_Conic_Equal_Area", {9822}},
        {"", {}},
    };
    EXPECT_EQ(new_zealand, 9811);
    for (const method_case& c : cases)
        EXPECT_EQ(registry.method_codes_of_projection_name(c.name), c.codes) << c.name;
}

TEST(EpsgIdentifyNames, ProjectionParametersByCode)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    // The projection name "Anything" says nothing about the method, so 9807 can only come from the
    // AUTHORITY node. The scale factor is left out on purpose for the count below.
    const wkt::wkt_object tree("PROJCS[\"x\",GEOGCS[\"g\"],PROJECTION[\"Anything\",AUTHORITY[\"EPSG\",\"9807\"]],"
                               "PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\",3],"
                               "PARAMETER[\"false_easting\",500000]]");
    epsg_code method = 0;
    std::map<epsg_code, double> parameters;
    EXPECT_TRUE(registry.projection_parameters_by_code(&tree, method, parameters));
    EXPECT_EQ(method, 9807);
    // Three parameters in, three out: the absent scale factor is not filled in with a default.
    // This check has to precede the reads below, since operator[] on a map inserts a zero for a
    // missing key and would change the size.
    EXPECT_EQ(parameters.size(), 3u);
    EXPECT_DOUBLE_EQ(parameters[8802], 3.0);
    EXPECT_DOUBLE_EQ(parameters[8806], 500000.0);

    // The name has no authority code to fall back on and matches no method, as its empty row in
    // the method table shows, so the call must fail.
    const wkt::wkt_object unknown("PROJCS[\"x\",PROJECTION[\"Lambert_Conic\"]]");
    EXPECT_FALSE(registry.projection_parameters_by_code(&unknown, method, parameters));
    const wkt::wkt_object no_projection("PROJCS[\"x\"]");
    EXPECT_FALSE(registry.projection_parameters_by_code(&no_projection, method, parameters));
    EXPECT_FALSE(registry.projection_parameters_by_code(nullptr, method, parameters));
}

// Every vertical name of the committed dataset finds its own code, unless a
// rule of the lists decides it otherwise (listed with the rule).
TEST(EpsgIdentifyNames, EveryDatasetVerticalName)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    // Names and expected codes are read from the dataset by SQL, apart from the registry's own
    // lookups, so the two can be compared.
    const epsg_test::dataset_reader reader;
    EPSG_REQUIRE_READER(reader);
    // The key is the datum's own code, the value the code its name leads to: for 1213 the loop
    // below expects 5116. Datums not listed here must return their own code.
    const std::map<epsg_code, epsg_code> datum_exceptions = {
        {1213, 5116}, // Helsinki 1943: rule 17, "helsinki", is N60's datum
    };
    // There is no exception list for CRSs: each vertical CRS name must return its own code. The
    // callback reads columns by position, so the order in the SELECT is code, then name.
    int crs_count = reader.rows("SELECT coord_ref_sys_code,coord_ref_sys_name FROM epsg_coordinatereferencesystem "
                                "WHERE coord_ref_sys_kind='vertical';",
                                [&](sqlite3_stmt* row) {
                                    const std::string name = epsg_test::dataset_reader::text(row, 1);
                                    EXPECT_EQ(registry.find_vertical_crs_by_name(name), sqlite3_column_int(row, 0))
                                        << name;
                                });
    int datum_count = reader.rows(
        "SELECT datum_code,datum_name FROM epsg_datum WHERE datum_type='vertical';", [&](sqlite3_stmt* row) {
            const epsg_code code = sqlite3_column_int(row, 0);
            const std::string name = epsg_test::dataset_reader::text(row, 1);
            const auto exception = datum_exceptions.find(code);
            EXPECT_EQ(registry.find_vertical_datum_by_name(name),
                      exception != datum_exceptions.end() ? exception->second : code)
                << name;
        });
    // The expectations sit inside the callbacks, so a query that returned no rows would pass
    // without testing anything; these lower bounds prevent that.
    EXPECT_GT(crs_count, 100);
    EXPECT_GT(datum_count, 100);
}

} // namespace
