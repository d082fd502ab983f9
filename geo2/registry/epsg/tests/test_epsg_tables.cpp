// The tables the EPSG registry loads with the dataset, checked against the
// tests' own SQL on the committed dataset, against PROJ's database for
// units, ellipsoids and prime meridians, and on the fixture for what the
// real dataset cannot show.
#include "epsg_test_support.h"

#include "geo2/registry/epsg/epsg_registry.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

using namespace Hvl::geo2;
using epsg_test::dataset_reader;
using epsg_test::shared_registry;

namespace {

// Factor 180/pi; the registry's longitudes are in radians and the reference values in degrees.
constexpr double epsg_degrees_per_radian = 57.29577951308232;

// name -> code of the last row with that identifier form, in the order the
// statement returns the rows; with a kind, only rows whose column 2 is that
// kind (the registry's own statement, so that ties fall the same way).
epsg_name_table expected_name_table(const dataset_reader& reader, const std::string& sql, const char* kind = nullptr,
                                    const char* strip = nullptr)
{
    // The callback skips a row by returning early; that ends only the call for that row, not the
    // query. A caller that gives a kind must select it as the third column.
    epsg_name_table table;
    reader.rows(sql, [&](sqlite3_stmt* s) {
        if (kind != nullptr && dataset_reader::text(s, 2) != kind)
            return;
        std::string name = dataset_reader::text(s, 1);
        // Rewrites name in place, so "WGS 84" becomes "wgs_84". A row whose name cannot be turned
        // into an identifier is left out.
        if (!make_identifier_name("", name, 2))
            return;
        // Runs after the conversion, so strip has to be in identifier form: "_geocentric" turns
        // "wgs_84_geocentric" into "wgs_84". It must not be empty, because an empty text is found
        // at every search and the loop would never end.
        if (strip != nullptr)
            for (std::size_t at = name.find(strip); at != std::string::npos; at = name.find(strip))
                name.erase(at, std::strlen(strip));
        // Assignment, not insert: a later row with the same key has to replace the earlier code.
        table[name] = sqlite3_column_int(s, 0);
    });
    return table;
}

// Fixed counts and a few known codes come first, so that a changed dataset shows up as such; then
// the sets and tables are compared whole with what the test's own queries return.
TEST(EpsgTables, CrsListMatchesTheDataset)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    dataset_reader reader;
    EPSG_REQUIRE_READER(reader);
    // 6739 rows plus the entry for code 0 with an empty name. The five sets below add up to 6715,
    // so 24 rows are of some other kind and appear in the name table only.
    EXPECT_EQ(registry.crs_name_table().size(), 6740u);
    EXPECT_EQ(registry.crs_name_table().at(0), "");
    EXPECT_EQ(registry.crs_name_table().at(28992), "Amersfoort / RD New");
    EXPECT_EQ(registry.geographic_crs_set().size(), 1002u);
    EXPECT_EQ(registry.geocentric_crs_set().size(), 189u);
    EXPECT_EQ(registry.projected_crs_set().size(), 5033u);
    EXPECT_EQ(registry.compound_crs_set().size(), 278u);
    EXPECT_EQ(registry.vertical_crs_set().size(), 213u);
    EXPECT_EQ(registry.geographic_crs_set().count(4979), 1u); // 3D: in the set, in no name table

    // The code sets and the name table row by row against the dataset.
    const auto codes_of_kind = [&reader](const std::string& condition) {
        // The condition is pasted into the WHERE clause as it stands, so it must be valid SQL with
        // its own quotes.
        epsg_code_set codes;
        reader.rows("SELECT coord_ref_sys_code FROM epsg_coordinatereferencesystem WHERE " + condition + ";",
                    [&codes](sqlite3_stmt* s) { codes.insert(sqlite3_column_int(s, 0)); });
        return codes;
    };
    const epsg_code_set two_d = codes_of_kind("coord_ref_sys_kind='geographic 2D'");
    const epsg_code_set three_d = codes_of_kind("coord_ref_sys_kind='geographic 3D'");
    EXPECT_EQ(two_d.size(), 785u);
    EXPECT_EQ(three_d.size(), 217u);
    // The registry keeps 2D and 3D codes in one set: 785 + 217 = 1002.
    epsg_code_set geographic = two_d;
    geographic.insert(three_d.begin(), three_d.end());
    EXPECT_EQ(registry.geographic_crs_set(), geographic);
    EXPECT_EQ(registry.geocentric_crs_set(), codes_of_kind("coord_ref_sys_kind='geocentric'"));
    EXPECT_EQ(registry.projected_crs_set(), codes_of_kind("coord_ref_sys_kind='projected'"));
    EXPECT_EQ(registry.compound_crs_set(), codes_of_kind("coord_ref_sys_kind='compound'"));
    EXPECT_EQ(registry.vertical_crs_set(), codes_of_kind("coord_ref_sys_kind='vertical'"));
    // Starts with code 0, which the registry's table holds although no row of the query supplies
    // it.
    std::map<epsg_code, std::string> names = {{0, ""}};
    EXPECT_EQ(reader.rows("SELECT coord_ref_sys_code,coord_ref_sys_name FROM epsg_coordinatereferencesystem;",
                          [&names](sqlite3_stmt* s) {
                              names[sqlite3_column_int(s, 0)] = dataset_reader::text(s, 1);
                          }),
              6739);
    EXPECT_EQ(registry.crs_name_table(), names);

    // The kind is the third column because expected_name_table filters on column 2, counted from
    // 0.
    const std::string list =
        "SELECT coord_ref_sys_code,coord_ref_sys_name,coord_ref_sys_kind FROM epsg_coordinatereferencesystem;";
    // Only 2D rows count here, although the geographic set has the 3D codes as well.
    EXPECT_EQ(registry.geographic_crs_codes(), expected_name_table(reader, list, "geographic 2D"));
    EXPECT_EQ(registry.projected_crs_codes(), expected_name_table(reader, list, "projected"));
    EXPECT_EQ(registry.compound_crs_codes(), expected_name_table(reader, list, "compound"));
    EXPECT_EQ(registry.vertical_crs_codes(), expected_name_table(reader, list, "vertical"));
    // "WGS 84 (geocentric)" 4328 and "WGS 84" 4978 share the key wgs_84;
    // which stays is the row order's.
    epsg_name_table geocentric = expected_name_table(reader, list, "geocentric", "_geocentric");
    // Takes over the registry's choice between the two codes once it is known to be one of them.
    // The rest of the geocentric table can then still be compared exactly.
    const epsg_code wgs84 = registry.geocentric_crs_codes().at("wgs_84");
    EXPECT_TRUE(wgs84 == 4328 || wgs84 == 4978) << wgs84;
    geocentric["wgs_84"] = wgs84;
    EXPECT_EQ(registry.geocentric_crs_codes(), geocentric);
    // The key must lead to the 2D code 4326, not to the 3D code 4979, which is in the geographic
    // set too.
    EXPECT_EQ(registry.geographic_crs_codes().at("wgs_84"), 4326);
}

TEST(EpsgTables, DatumMethodAndParameterTablesMatchTheDataset)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    dataset_reader reader;
    EPSG_REQUIRE_READER(reader);
    // The datum type is already chosen in the WHERE clause, so the helper needs no kind. Geodetic
    // and vertical datums have separate tables, so equal names in the two cannot displace each
    // other.
    EXPECT_EQ(registry.geodetic_datum_codes(),
              expected_name_table(reader, "SELECT datum_code,datum_name FROM epsg_datum WHERE datum_type='geodetic';"));
    EXPECT_EQ(registry.vertical_datum_codes(),
              expected_name_table(reader, "SELECT datum_code,datum_name FROM epsg_datum WHERE datum_type='vertical';"));
    EXPECT_EQ(registry.geodetic_datum_codes().at("world_geodetic_system_1984"), 6326);
    EXPECT_EQ(registry.conversion_method_table().size(), 2428u);
    // The table leads from a conversion to its method: 16031 gives 9807, which the next checks
    // resolve to Transverse Mercator and back.
    EXPECT_EQ(registry.conversion_method_table().at(16031), 9807);
    EXPECT_EQ(registry.method_name_table().size(), 160u);
    EXPECT_EQ(registry.method_name_table().at(9807), "Transverse Mercator");
    EXPECT_EQ(registry.method_codes().at("transverse_mercator"), 9807);
    EXPECT_EQ(registry.parameter_name_table().size(), 213u);
    // Same size as the name table, since both are keyed by parameter code: one keeps the spelling
    // of the dataset, the other an identifier that keeps capitals. Note the "OF" in the identifier
    // of 8801 below.
    EXPECT_EQ(registry.parameter_identifier_table().size(), 213u);
    EXPECT_EQ(registry.parameter_name_table().at(8605), "X-axis translation");
    EXPECT_EQ(registry.parameter_identifier_table().at(8605), "X_Axis_Translation");
    EXPECT_EQ(registry.parameter_identifier_table().at(8801), "Latitude_OF_Natural_Origin");
    // Longitude rotations (method 9601) both ways.
    const int pairs = reader.count(
        "SELECT COUNT(*) FROM epsg_coordoperation WHERE coord_op_method_code=9601 AND target_crs_code<>0;");
    // Counts rows of the dataset, not entries of the registry's tables, which may be fewer because
    // a CRS can take part in more than one rotation.
    EXPECT_EQ(pairs, 37);
    EXPECT_EQ(registry.rotation_target_table().at(4807), 4275); // NTF (Paris) -> NTF
    EXPECT_EQ(registry.rotation_source_table().at(4275), 4807);
    // MGI (Ferro)'s twin is MGI (the exact rotation EPSG:3895), not MGI 1901
    // (EPSG:3913, a rotation of 1 m accuracy between two datums).
    EXPECT_EQ(registry.rotation_target_table().at(4805), 4312);
    EXPECT_EQ(registry.rotation_source_table().at(4312), 4805);
    // The 1 m rotation must leave no entry under its own target either, so a search from 3906
    // finds no twin.
    EXPECT_EQ(registry.rotation_source_table().count(3906), 0u);
}

// Unit names are looked up exactly as the dataset spells them, unlike CRS, datum and ellipsoid
// names, which go through the identifier form. "Metre" and "us_survey_foot" therefore have to
// miss.
TEST(EpsgTables, UnitsAreKeyedAsSpelledAndCarryTheirKind)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    EXPECT_EQ(registry.unit_table().size(), 95u);
    EXPECT_EQ(registry.unit_codes().size(), 95u);
    EXPECT_EQ(registry.unit_codes().at("metre"), 9001);
    EXPECT_EQ(registry.unit_codes().count("Metre"), 0u);
    EXPECT_EQ(registry.unit_codes().at("US survey foot"), 9003);
    EXPECT_EQ(registry.unit_codes().count("us_survey_foot"), 0u);
    // One unit for each of the four kinds: metre, degree, unity and year.
    const std::pair<epsg_code, int32_t> kinds[] = {
        {9001, unit_kind_length}, {9102, unit_kind_angle}, {9201, unit_kind_scale}, {1029, unit_kind_time}};
    for (const auto& [code, kind] : kinds)
        EXPECT_EQ(registry.unit_table().at(code).kind(), kind) << code;
    const unit_of_measure& foot = registry.unit_table().at(9003);
    EXPECT_EQ(foot.name(), "US survey foot");
    EXPECT_EQ(foot.alias(), "");
    EXPECT_EQ(foot.authority_name(), "EPSG");
    EXPECT_EQ(foot.authority_code(), 9003);
    // The US survey foot is 12/39.37 m, about 0.3048006 m. The quotient is compared within a few
    // units in the last place.
    EXPECT_DOUBLE_EQ(foot.factor(), 12.0 / 39.37);
}

// Reference values of PROJ's database; see tests/data/epsg_make_proj_reference.py.
struct epsg_proj_reference_values {
    std::map<epsg_code, std::string> unit_factors; // empty text: proj.db gives none
    // Semi-major and semi-minor axis, in metres.
    std::map<epsg_code, std::pair<double, double>> ellipsoids;
    // Longitudes in degrees, negative to the west.
    std::map<epsg_code, double> meridians;
};

// Reads tab-separated lines of kind, code and one or two values, skipping empty lines and those
// that start with '#'. A file that cannot be opened gives empty maps and no error, so each test
// must check the size of its map before the loop, which would otherwise pass without comparing
// anything.
epsg_proj_reference_values read_proj_reference()
{
    epsg_proj_reference_values reference;
    std::ifstream in(epsg_test::data_dir + "/epsg_proj_reference.tsv");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        // New strings for every line: a field that is absent stays empty and cannot take over the
        // value of the line before.
        std::string kind, code, first, second;
        std::getline(fields, kind, '\t');
        std::getline(fields, code, '\t');
        std::getline(fields, first, '\t');
        std::getline(fields, second, '\t');
        // Unit factors stay text because an empty one has a meaning of its own. The other kinds
        // are converted at once, and std::stod throws on an empty field, so an ellipsoid line
        // needs both axes. Lines of an unknown kind are passed over.
        if (kind == "unit")
            reference.unit_factors[std::stoll(code)] = first;
        else if (kind == "ellipsoid")
            reference.ellipsoids[std::stoll(code)] = {std::stod(first), std::stod(second)};
        else if (kind == "meridian")
            reference.meridians[std::stoll(code)] = std::stod(first);
    }
    return reference;
}

TEST(EpsgTables, UnitFactorsAgreeWithProj)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    const epsg_proj_reference_values reference = read_proj_reference();
    ASSERT_EQ(reference.unit_factors.size(), 95u) << "epsg_proj_reference.tsv";
    // The counters make sure that the branches below are taken as often as expected. With 80
    // ordinary and 4 tiny factors out of 95, 11 units are left without a factor.
    int with_factor = 0;
    int tiny = 0;
    for (const auto& [code, factor] : reference.unit_factors) {
        // Must stop the test here, since at() would throw on a missing code.
        ASSERT_EQ(registry.unit_table().count(code), 1u) << code;
        const double ours = registry.unit_table().at(code).factor();
        // The empty text has to be sorted out first, because the next branch would throw when
        // converting it.
        if (factor.empty()) {
            // Sexagesimal units have no factor in either: a missing factor_c gives 1.0.
            EXPECT_EQ(ours, 1.0) << code;
        } else if (std::stod(factor) <= unit_zero) {
            // Four per-second rates (ppb, mas, ppm and arc-seconds per year)
            // lie below the unit zero, which a unit of measure holds as 1.0.
            ++tiny;
            EXPECT_EQ(ours, 1.0) << code;
        } else {
            ++with_factor;
            // The tolerance is relative, since the factors differ widely in size. For 0.3048 it is
            // about 3e-16, a few units in the last place.
            EXPECT_NEAR(ours, std::stod(factor), std::fabs(std::stod(factor)) * 1e-15) << code; // last bits of b/c
        }
    }
    EXPECT_EQ(with_factor, 80);
    EXPECT_EQ(tiny, 4);
}

TEST(EpsgTables, EllipsoidAxesAgreeWithProj)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    const epsg_proj_reference_values reference = read_proj_reference();
    // Together with the equal table size on the next line and the lookup of each code in the loop,
    // this shows that the registry has the same ellipsoids as the reference, none missing and none
    // extra.
    ASSERT_EQ(reference.ellipsoids.size(), 55u);
    EXPECT_EQ(registry.ellipsoid_table().size(), 55u);
    constexpr double tol_m = 1e-6; // 1 micrometre: the b of a and 1/f computed in two ways
    for (const auto& [code, axes] : reference.ellipsoids) {
        ASSERT_EQ(registry.ellipsoid_table().count(code), 1u) << code;
        const datum_ellipsoid& e = registry.ellipsoid_table().at(code);
        EXPECT_NEAR(e.semi_major_axis(), axes.first, tol_m) << code;
        EXPECT_NEAR(e.semi_minor_axis(), axes.second, tol_m) << code;
        EXPECT_EQ(e.authority_name(), "EPSG");
        EXPECT_EQ(e.authority_code(), code);
    }
    // Clarke's feet and German legal metres converted; Clarke 1866 from its axes (NULL 1/f).
    EXPECT_NEAR(registry.ellipsoid_table().at(7007).semi_major_axis(), 6378293.645208759, tol_m);
    EXPECT_NEAR(registry.ellipsoid_table().at(7046).semi_major_axis(), 6377483.865280419, tol_m);
    // From the axes, 1/f is a / (a - b): 6378206.4 / 21622.6 gives about 294.9787.
    EXPECT_NEAR(registry.ellipsoid_table().at(7008).inverse_flattening(), 294.978698213898, 1e-9);
    EXPECT_EQ(registry.ellipsoid_table().at(7030).name(), "WGS 84");
    EXPECT_EQ(registry.ellipsoid_codes().at("wgs_84"), 7030);
}

// Compares longitudes in degrees with the reference, with one meridian treated apart because the
// two sources hold different values for it.
TEST(EpsgTables, PrimeMeridiansAgreeWithProjExceptMadrid)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    const epsg_proj_reference_values reference = read_proj_reference();
    ASSERT_EQ(reference.meridians.size(), 14u);
    EXPECT_EQ(registry.prime_meridian_table().size(), 14u);
    constexpr double tol_deg = 1e-10; // far below the 0.1 mas of the packed values' last digit
    for (const auto& [code, degrees] : reference.meridians) {
        ASSERT_EQ(registry.prime_meridian_table().count(code), 1u) << code;
        // The registry has already unpacked the dataset's value and holds radians, so only the
        // change to degrees is left.
        const double ours = registry.prime_meridian_table().at(code).longitude() * epsg_degrees_per_radian;
        if (code == 8905) {
            // EPSG corrected Madrid after v9.6: -3.411658 became -3.411455 (packed DMS).
            EXPECT_NEAR(ours, -(3 + 41 / 60.0 + 16.58 / 3600), tol_deg);
            // The two values are 16.58 and 14.55 seconds past 3 deg 41 min. The gap of 2.03
            // seconds is about 5.6e-4 degrees, well above this limit. If the dataset and the
            // reference came to agree, this check would fail and show that the special case is no
            // longer needed.
            EXPECT_GT(std::fabs(ours - degrees), 1e-4);
        } else {
            EXPECT_NEAR(ours, degrees, tol_deg) << code;
        }
    }
    const datum_meridian& paris = registry.prime_meridian_table().at(8903);
    // 2.5969213 grads times 0.9 is 2.33722917 degrees; the tolerance covers the rounding of that
    // last digit.
    EXPECT_NEAR(paris.longitude() * epsg_degrees_per_radian, 2.33722917, 5e-9); // 2.5969213 grads
    EXPECT_EQ(paris.name(), "Paris");
    EXPECT_EQ(paris.authority_code(), 8903);
    // Names are stored in identifier form with their case.
    EXPECT_EQ(registry.prime_meridian_table().at(8914).name(), "Paris_RGS");
    // The lookup key is in lower case, although the stored name keeps its capitals.
    EXPECT_EQ(registry.prime_meridian_codes().at("paris_rgs"), 8914);
}

TEST(EpsgTables, EllipsoidAndMeridianByCodeOrName)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    // Starts from an ellipsoid that none of the lookups asks for, so that a successful call is
    // seen to overwrite it.
    datum_ellipsoid ellipsoid = datum_ellipsoid::airy_1830();
    // Code 0 means a search by name, and the name may be given as the dataset spells it. With a
    // nonzero code the name plays no part, as the 7019 case shows.
    EXPECT_TRUE(registry.ellipsoid_by_code(0, "WGS 84", ellipsoid));
    EXPECT_EQ(ellipsoid.authority_code(), 7030);
    EXPECT_DOUBLE_EQ(ellipsoid.inverse_flattening(), 298.257223563);
    EXPECT_TRUE(registry.ellipsoid_by_code(7019, "ignored", ellipsoid));
    EXPECT_EQ(ellipsoid.name(), "GRS 1980");
    // A failed lookup must leave the caller's object as it was, both for an unknown name and for
    // an unknown code.
    datum_ellipsoid untouched = datum_ellipsoid::airy_1830();
    EXPECT_FALSE(registry.ellipsoid_by_code(0, "no such", untouched));
    EXPECT_FALSE(registry.ellipsoid_by_code(7999, "", untouched));
    EXPECT_EQ(untouched.name(), datum_ellipsoid::airy_1830().name());
    EXPECT_EQ(untouched.semi_major_axis(), datum_ellipsoid::airy_1830().semi_major_axis());

    datum_meridian meridian;
    EXPECT_TRUE(registry.prime_meridian_by_code(0, "Paris RGS", meridian));
    EXPECT_EQ(meridian.authority_code(), 8914);
    EXPECT_FALSE(registry.prime_meridian_by_code(0, "no such", meridian));
    // Still the meridian found before: the failed search has not reset it.
    EXPECT_EQ(meridian.authority_code(), 8914);
}

// Differs from the ellipsoid and meridian lookups: a miss here does write to the caller's unit.
// Its authority becomes EPSG with code 0, while name and factor stay.
TEST(EpsgTables, UnitByCodeCopiesOrOnlyMarksTheAuthority)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    // A unit with a name and factor of its own, so that what the failed lookup keeps can be told
    // from what it changes.
    unit_of_measure unit = unit_of_measure::foot();
    EXPECT_FALSE(registry.unit_by_code(9999999, unit));
    EXPECT_EQ(unit.name(), unit_of_measure::foot().name());
    EXPECT_EQ(unit.factor(), unit_of_measure::foot().factor());
    EXPECT_EQ(unit.authority_name(), "EPSG");
    EXPECT_EQ(unit.authority_code(), 0);

    EXPECT_TRUE(registry.unit_by_code(9105, unit));
    EXPECT_EQ(unit.name(), "grad");
    EXPECT_EQ(unit.authority_code(), 9105);
    // The 15 digits of pi matter. The comparison allows four units in the last place, and pi at
    // full precision would lie right at that limit.
    EXPECT_DOUBLE_EQ(unit.factor(), 3.14159265358979 / 200);
    EXPECT_EQ(unit.kind(), unit_kind_angle);
}

TEST(EpsgTables, AngularAndLinearUnitListsInIdentifierNameOrder)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    // The entry 1 must be gone afterwards: a successful call replaces the list and does not append
    // to it.
    std::vector<epsg_code> angular{1};
    ASSERT_TRUE(registry.angular_unit_codes(angular));
    // arc_minute, arc_second, degree, gon, grad, radian
    EXPECT_EQ(angular, (std::vector<epsg_code>{9103, 9104, 9102, 9106, 9105, 9101}));

    dataset_reader reader;
    EPSG_REQUIRE_READER(reader);
    // Code 9001 is the metre, so this picks the units defined by it with codes from 9001 to 9099.
    // Metre-based units outside that range are not expected in the list.
    const epsg_name_table names = expected_name_table(
        reader, "SELECT uom_code,unit_of_meas_name FROM epsg_unitofmeasure WHERE target_uom_code=9001 AND "
                "uom_code>9000 AND uom_code<9100;");
    std::vector<epsg_code> expected;
    // Walking the table gives the codes in the order of their identifier names, the order the list
    // must have, so the comparison below covers order as well as content.
    for (const auto& [name, code] : names)
        expected.push_back(code);
    std::vector<epsg_code> linear;
    ASSERT_TRUE(registry.linear_unit_codes(linear));
    EXPECT_EQ(linear.size(), 42u);
    EXPECT_EQ(linear, expected);

    // A registry without a dataset gives false and must leave the caller's list untouched, here
    // the single 7.
    epsg_registry closed("");
    std::vector<epsg_code> kept{7};
    EXPECT_FALSE(closed.linear_unit_codes(kept));
    EXPECT_EQ(kept, (std::vector<epsg_code>{7}));
}

TEST(EpsgTables, FixtureShowsTiesSpheresPackedMeridiansAndMissingDivisors)
{
    epsg_test::fixture_registry fixture;
    // Stops the test if the fixture could not be built, since nothing below would have data to
    // check.
    ASSERT_TRUE(fixture.built);
    epsg_registry& registry = fixture.registry;
    EPSG_REQUIRE_LOADED(registry);
    // Two rows with one identifier form: the later one stays.
    EXPECT_EQ(registry.ellipsoid_codes().at("synthetic_sphere"), 97002);
    // The same rule for CRS names: of the rows that share this key, the code 99202 is the one that
    // stays.
    EXPECT_EQ(registry.geographic_crs_codes().at("synthetic_crs"), 99202);
    // Calls the general name query directly, with the columns and the table given by the caller.
    // The result has three keys, because 97001 and 97002 share synthetic_sphere and the later row
    // replaced the earlier.
    epsg_name_table names;
    EXPECT_TRUE(registry.select_name_codes(names, "ellipsoid_code", "ellipsoid_name", "epsg_ellipsoid", ""));
    EXPECT_EQ(names, (epsg_name_table{{"grs_1980", 7019}, {"synthetic_sphere", 97002}, {"wgs_84", 7030}}));
    // NULL inverse flattening and equal axes: a sphere.
    const datum_ellipsoid& sphere = registry.ellipsoid_table().at(97001);
    // 97001 lost its name key to 97002 but is still found by code: ties cost an entry in the name
    // table only.
    EXPECT_TRUE(sphere.is_sphere());
    EXPECT_EQ(sphere.semi_major_axis(), 6371000.0);
    EXPECT_EQ(sphere.semi_minor_axis(), 6371000.0);
    // 2.2014025 packed DMS is Paris, 2 deg 20 min 14.025 s.
    EXPECT_NEAR(registry.prime_meridian_table().at(98001).longitude() * epsg_degrees_per_radian, 2.33722917, 5e-9);
    // factor_c 0: the factor is 1.0, not 2/0.
    EXPECT_EQ(registry.unit_table().at(99001).factor(), 1.0);
    // The unit with the zero divisor counts among the eight; it is loaded with factor 1.0, not
    // left out.
    EXPECT_EQ(registry.unit_table().size(), 8u);
}

} // namespace
