// The EPSG registry's object and query layer: opening, the one-value
// queries, error records, the read-only guard, identifier names, the
// built-in alias tables and the process-wide method sets.
#include "epsg_test_support.h"

#include "geo2/registry/epsg/epsg_registry.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>

using namespace Hvl::geo2;
using epsg_test::shared_registry;

namespace {

TEST(EpsgRegistry, OpensTheCommittedDatasetReadOnlyAndLoads)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    // Opening an open registry succeeds and records no error.
    EXPECT_TRUE(registry.open());
    EXPECT_EQ(registry.last_error(), "");
    // Loading leaves the areas out, so a loaded registry does not imply loaded areas.
    EXPECT_FALSE(registry.areas_loaded());
    // SQLite answers 1 for read-only, 0 for writable and -1 for an unknown database name, so the
    // test asks for 1 and not merely for a non-zero value.
    EXPECT_EQ(sqlite3_db_readonly(registry.connection(), "main"), 1);
}

TEST(EpsgRegistry, SelectCodeAndTextGiveTheSingleRowOnly)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    // The arguments are the key column, its value, the column wanted, the table and an extra
    // condition, empty for none. This one reads the area_of_use_code of the CRS 4326.
    EXPECT_EQ(registry.select_code("coord_ref_sys_code", 4326, "area_of_use_code", "epsg_coordinatereferencesystem", ""),
              1262);
    // WGS 84 has two geocentric CRS, 4978 and the deprecated 4328: no single answer.
    EXPECT_EQ(registry.select_code("datum_code", 6326, "coord_ref_sys_code", "epsg_coordinatereferencesystem",
                                   "coord_ref_sys_kind='geocentric'"),
              0);
    // The extra condition cuts the two rows down to one, and only then is there an answer.
    EXPECT_EQ(registry.select_code("datum_code", 6326, "coord_ref_sys_code", "epsg_coordinatereferencesystem",
                                   "coord_ref_sys_kind='geocentric' AND DEPRECATED=0"),
              4978);
    std::vector<epsg_code> both = registry.select_codes("datum_code", 6326, "coord_ref_sys_code",
                                                        "epsg_coordinatereferencesystem", "coord_ref_sys_kind='geocentric'");
    // The order of the rows is not part of what select_codes promises here, so they are sorted
    // before the comparison.
    std::sort(both.begin(), both.end());
    EXPECT_EQ(both, (std::vector<epsg_code>{4328, 4978}));
    EXPECT_EQ(registry.select_text("coord_ref_sys_code", 4326, "coord_ref_sys_name", "epsg_coordinatereferencesystem", ""),
              "WGS 84");
    EXPECT_EQ(registry.select_text("datum_code", 6326, "coord_ref_sys_name", "epsg_coordinatereferencesystem",
                                   "coord_ref_sys_kind='geocentric'"),
              "");
    EXPECT_EQ(registry.select_text("coord_ref_sys_code", 0, "coord_ref_sys_name", "epsg_coordinatereferencesystem", ""),
              "");
    // Several rows, or none, give 0 or an empty text but are not errors.
    EXPECT_EQ(registry.last_error(), "");
}

TEST(EpsgRegistry, CodeZeroIssuesNoStatementWhereOtherCodesRecordTheMissingConnection)
{
    epsg_registry registry(epsg_test::dataset_path);
    EPSG_REQUIRE_LOADED(registry);
    // The first close hands back SQLite's result. A second one, with no connection left, gives 0
    // as well.
    EXPECT_EQ(registry.close(), SQLITE_OK);
    EXPECT_FALSE(registry.is_open());
    EXPECT_EQ(registry.connection(), nullptr);
    EXPECT_EQ(registry.close(), 0);

    // Code 0 is answered before the connection is needed, so even a closed registry records
    // nothing. The same query with 4326 below does reach the missing connection.
    EXPECT_EQ(registry.select_code("coord_ref_sys_code", 0, "area_of_use_code", "epsg_coordinatereferencesystem", ""), 0);
    EXPECT_EQ(registry.last_error(), "");
    // select_name_codes checks the connection itself and records nothing.
    epsg_name_table names{{"kept", 1}};
    EXPECT_FALSE(registry.select_name_codes(names, "datum_code", "datum_name", "epsg_datum", ""));
    // A refused call leaves the caller's table as it was, earlier entries included.
    EXPECT_EQ(names, (epsg_name_table{{"kept", 1}}));
    EXPECT_EQ(registry.last_error(), "");

    EXPECT_EQ(registry.select_code("coord_ref_sys_code", 4326, "area_of_use_code", "epsg_coordinatereferencesystem", ""),
              0);
    EXPECT_EQ(registry.last_error(), "SQLITE_MISUSE");
    EXPECT_TRUE(registry.select_codes("datum_code", 6326, "coord_ref_sys_code", "epsg_coordinatereferencesystem", "").empty());
    // The tables keep what they held, and load does not run again.
    EXPECT_EQ(registry.unit_table().size(), 95u);
    EXPECT_TRUE(registry.is_loaded());
    // open reconnects.
    EXPECT_TRUE(registry.open());
    // The same area that select_code could not give while the connection was closed.
    EXPECT_EQ(registry.crs_area_code(4326), 1262);
}

TEST(EpsgRegistry, MissingDatasetIsNotCreatedAndAnswersNothing)
{
    epsg_test::scratch_folder folder;
    const std::string path = folder.file("EPSGGeodeticDataset.db");
    epsg_registry registry(path);
    // The constructor already tries to open the path, so the error is there before any other call.
    EXPECT_EQ(registry.last_error(), "SQLITE_CANTOPEN");
    // SQLite creates a missing file when it is opened for that; such a file would then look like a
    // dataset without tables.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(registry.is_open());
    EXPECT_FALSE(registry.is_loaded());
    EXPECT_TRUE(registry.unit_table().empty());
    EXPECT_TRUE(registry.crs_name_table().empty());
    EXPECT_EQ(registry.crs_kind(4326), "");
    EXPECT_EQ(registry.code_by_name(registry.geodetic_datum_codes(), "WGS 84"), 0);
    // Filled beforehand to show that a failed query returns 0.0 and does not touch the text.
    std::string version = "unchanged";
    EXPECT_EQ(registry.dataset_version(version), 0.0);
    EXPECT_EQ(version, "unchanged");
    // load tries again with the same path.
    registry.load();
    EXPECT_FALSE(registry.is_loaded());
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(EpsgRegistry, EmptyPathOpensNothingAndRecordsNothing)
{
    epsg_registry registry("");
    EXPECT_FALSE(registry.is_loaded());
    EXPECT_FALSE(registry.is_open());
    // An empty path is no failed attempt but none at all, hence false with no error text. The
    // first query is what records SQLITE_MISUSE.
    EXPECT_FALSE(registry.open());
    EXPECT_EQ(registry.last_error(), "");
    EXPECT_EQ(registry.select_code("coord_ref_sys_code", 4326, "area_of_use_code", "epsg_coordinatereferencesystem", ""),
              0);
    EXPECT_EQ(registry.last_error(), "SQLITE_MISUSE");
}

TEST(EpsgRegistry, ReadOnlyGuardRefusesEveryStatementThatIsNotAQuery)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    epsg_test::scratch_folder folder;
    const std::string copy = folder.file("copy.db");
    // VACUUM INTO writes a copy of the database to a new file, so the guard can be checked by its
    // effect too: the file must not exist afterwards.
    const std::string vacuum = "VACUUM INTO '" + copy + "';";
    const char* const refused[] = {
        "ATTACH DATABASE ':memory:' AS other;",
        vacuum.c_str(),
        "PRAGMA writable_schema=1;",
        "DETACH DATABASE main;",
        "DELETE FROM epsg_area;",
        "CREATE TABLE t(a);",
        "BEGIN;",
    };
    for (const char* sql : refused) {
        // Refused when prepared, or (VACUUM INTO asks for its ATTACH then) when run.
        sqlite3_stmt* statement = nullptr;
        // The statements go straight to SQLite on the registry's connection. This tests the guard
        // itself and leaves the shared registry's error text alone.
        int result = sqlite3_prepare_v2(registry.connection(), sql, -1, &statement, nullptr);
        if (result == SQLITE_OK)
            result = sqlite3_step(statement);
        EXPECT_EQ(result, SQLITE_AUTH) << sql;
        // Needed after a failed step. After a failed prepare the statement is null, which SQLite
        // accepts and ignores.
        sqlite3_finalize(statement);
    }
    EXPECT_FALSE(std::filesystem::exists(copy));
    // Only the plain functions the statements use may be called.
    for (const char* sql : {"SELECT load_extension('libm.so.6');", "SELECT randomblob(8);"}) {
        sqlite3_stmt* statement = nullptr;
        EXPECT_NE(sqlite3_prepare_v2(registry.connection(), sql, -1, &statement, nullptr), SQLITE_OK) << sql;
        // The message is matched because a failed prepare alone would not tell a refused function
        // from an unknown one.
        EXPECT_NE(std::string(sqlite3_errmsg(registry.connection())).find("not authorized to use function"),
                  std::string::npos)
            << sql;
        sqlite3_finalize(statement);
    }
    // Reading, with functions and subqueries, is allowed.
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(registry.connection(),
                                 "SELECT MAX(version_history_code) FROM epsg_versionhistory WHERE version_history_code="
                                 "(SELECT MAX(version_history_code) FROM epsg_versionhistory);",
                                 -1, &statement, nullptr),
              SQLITE_OK);
    sqlite3_finalize(statement);
    // The pragma functions are refused too (SQLite reports them as unknown tables).
    epsg_registry own(epsg_test::dataset_path);
    epsg_name_table ignored;
    // The failure is recorded in this test's own registry, as others expect the shared one's error
    // text to be empty.
    EXPECT_FALSE(own.select_name_codes(ignored, "seq", "name", "pragma_database_list", ""));
    EXPECT_EQ(own.last_error(), "SQLITE_ERROR");
    EXPECT_TRUE(ignored.empty());
}

TEST(EpsgRegistry, ResultCodeNames)
{
    // The numbers are written out so that a changed constant cannot hide. 1000 is no SQLite code
    // but has a name here. An extended code is not cut down to its low byte: 266 is 256 + 10, yet
    // it does not answer SQLITE_IOERR.
    const std::pair<int, const char*> cases[] = {
        {0, "SQLITE_OK"},          {1, "SQLITE_ERROR"},        {2, "SQLITE_INTERNAL"},  {3, "SQLITE_PERM"},
        {4, "SQLITE_ABORT"},       {5, "SQLITE_BUSY"},         {6, "SQLITE_LOCKED"},    {7, "SQLITE_NOMEM"},
        {8, "SQLITE_READONLY"},    {9, "SQLITE_INTERRUPT"},    {10, "SQLITE_IOERR"},    {11, "SQLITE_CORRUPT"},
        {12, "SQLITE_NOTFOUND"},   {13, "SQLITE_FULL"},        {14, "SQLITE_CANTOPEN"}, {15, "SQLITE_PROTOCOL"},
        {16, "SQLITE_EMPTY"},      {17, "SQLITE_SCHEMA"},      {18, "SQLITE_TOOBIG"},   {19, "SQLITE_CONSTRAINT"},
        {20, "SQLITE_MISMATCH"},   {21, "SQLITE_MISUSE"},      {22, "SQLITE_NOLFS"},    {23, "SQLITE_AUTH"},
        {24, "SQLITE_FORMAT"},     {25, "SQLITE_RANGE"},       {100, "SQLITE_ROW"},     {101, "SQLITE_DONE"},
        {1000, "FILE_ERROR"},      {26, "UNKNOWN_ERROR"},      {99, "UNKNOWN_ERROR"},   {-1, "UNKNOWN_ERROR"},
        {266, "UNKNOWN_ERROR"}, // SQLITE_IOERR_READ, an extended code
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(epsg_registry::result_code_name(code), name) << code;
}

TEST(EpsgRegistry, ReportErrorJoinsNameMessageAndContext)
{
    epsg_registry registry("");
    // The message comes from SQLite's allocator and is not freed here; it passes to report_error
    // with the call. Each report replaces the text before it, and a null message or empty context
    // drops out together with its separator.
    registry.report_error(14, sqlite3_mprintf("unable to open"), "the dataset");
    EXPECT_EQ(registry.last_error(), "SQLITE_CANTOPEN : unable to open : the dataset");
    registry.report_error(1, nullptr, "");
    EXPECT_EQ(registry.last_error(), "SQLITE_ERROR");
    registry.report_error(5, nullptr, "context");
    EXPECT_EQ(registry.last_error(), "SQLITE_BUSY : context");
}

TEST(EpsgRegistry, IdentifierNames)
{
    struct identifier_case {
        const char* prefix;
        const char* name;
        // As the cases show, 0 keeps the letter case, 1 gives capitals, 2 small letters and 4 a
        // capital at the start of each word, with "of" written OF.
        int mode;
        const char* expected;
    };
    // A run of blanks, hyphens, brackets, underscores or non-ASCII bytes becomes one underscore,
    // so the two bytes of an accented letter leave one. At the end of the name it is dropped, at
    // the start it stays: "(ED50)" gives "_ED50", "__a__b__" gives "_a_b" and "___" nothing. A
    // plus sign is kept, and the prefix is put in front unchanged.
    const identifier_case cases[] = {
        {"", "WGS 84", 0, "WGS_84"},
        {"", "WGS 84", 2, "wgs_84"},
        {"", "Reseau Geodesique Francais (RGF)", 2, "reseau_geodesique_francais_rgf"},
        {"", "x-axis translation", 4, "X_Axis_Translation"},
        {"", "Rate of change of X-axis rotation", 4, "Rate_OF_Change_OF_X_Axis_Rotation"},
        {"", "(ED50)", 0, "_ED50"},
        {"", "__a__b__", 0, "_a_b"},
        {"", "UTM zone 31N", 2, "utm_zone_31n"},
        {"", "UTM zone 31N", 1, "UTM_ZONE_31N"},
        {"", "Hj\xC3\xB6rsey 1955", 0, "Hj_rsey_1955"},
        {"", "NAD83(CSRS)+CGVD28", 2, "nad83_csrs_+cgvd28"},
        {"", "___", 0, ""},
        {"GCS_", "WGS 84", 0, "GCS_WGS_84"},
        {"D_", "European 1950", 4, "D_European_1950"},
    };
    for (const identifier_case& c : cases) {
        std::string name = c.name;
        // Works on the string in place, hence the copy. The result is true even for "___", whose
        // name ends up empty; only an empty input gives false.
        EXPECT_TRUE(make_identifier_name(c.prefix, name, c.mode)) << c.name;
        EXPECT_EQ(name, c.expected) << c.name << " mode " << c.mode;
        EXPECT_EQ(epsg_registry::identifier_form(c.prefix, c.name, c.mode), c.expected);
    }
    std::string empty;
    // An empty name stays empty and does not turn into the bare prefix.
    EXPECT_FALSE(make_identifier_name("GCS_", empty, 2));
    EXPECT_EQ(empty, "");
}

TEST(EpsgRegistry, AliasTablesAreBuiltInEvenWithoutDataset)
{
    // No dataset is opened, so whatever these tables hold comes from the code alone.
    epsg_registry registry("");
    EXPECT_EQ(registry.datum_alias_table().size(), 78u);
    EXPECT_EQ(registry.parameter_alias_table().size(), 19u);
    EXPECT_EQ(registry.prefixed_datum_alias_table().size(), 32u);
    // Compared as a whole set, so that a method added or taken away shows here and not just a
    // changed count.
    EXPECT_EQ(registry.unsupported_method_codes(),
              (epsg_code_set{1041, 1042, 1043, 1052, 9816, 9819, 9827, 9831, 9832, 9834, 9835, 9836, 9837, 9838}));
    const auto& datums = registry.datum_alias_table();
    EXPECT_EQ(datums.at("OS GB 1936"), "OSGB 1936");
    // Keys are looked up as spelled: another letter case is another key, and the accented letter
    // of the next key is found by its two UTF-8 bytes only.
    EXPECT_EQ(datums.count("os gb 1936"), 0u);
    EXPECT_EQ(datums.at("Hj\xC3\xB6rsey 1955"), "Hjorsey 1955");
    EXPECT_EQ(datums.count("Hj\xF6rsey 1955"), 0u); // the one-byte spelling
    EXPECT_EQ(datums.at("SIRGAS 1995"), "Sistema de Referencia Geocentrico para America del Sur 1995");
    EXPECT_EQ(registry.parameter_alias_table().at("Transformation_Reference_Epoch"), "t_trans");
    EXPECT_EQ(registry.prefixed_datum_alias_table().at("D_Mporaloko"), "M'poraloko");
}

TEST(EpsgRegistry, AliasValuesAreEpsgDatumNamesOfTheDataset)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    // Two lookups in a row: the alias "OS GB 1936" gives the EPSG name "OSGB 1936", and that name
    // gives the code 6277.
    EXPECT_EQ(registry.code_by_name(registry.geodetic_datum_codes(), registry.datum_alias_table().at("OS GB 1936")), 6277);
    EXPECT_EQ(registry.code_by_name(registry.geodetic_datum_codes(),
                                    registry.prefixed_datum_alias_table().at("D_North_American_1983")),
              6269);
    // Spellings of an earlier dataset that v9.6 does not hold; kept as built in.
    EXPECT_EQ(registry.code_by_name(registry.geodetic_datum_codes(), registry.datum_alias_table().at("Glonass PZ90")), 0);
}

// Values of the built-in tables that are no geodetic datum name of v9.6 (it
// spells them otherwise, or Christmas Island's is an engineering datum): the
// texts are kept and find no code.
TEST(EpsgRegistry, AliasValuesUnknownToTheDatasetFindNothing)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    // The flag picks the table: true for the one whose keys begin with D_, false for the plain
    // aliases.
    const struct {
        bool prefixed;
        const char* key;
        const char* value;
    } kept[] = {
        {false, "Glonass PZ90", "Parametrop Zemp 1990"},
        {false, "Czech. S-JTSK", "System Jednotne Trigonometricke Site Katastralni"},
        {true, "D_S_JTSK", "System Jednotne Trigonometricke Site Katastralni"},
        {false, "Romania 1933", "Dealul Piscului 1933"},
        {false, "Azores Sao Braz", "Azores Oriental 1940"},
        {false, "St.Helena DOS 71/4", "St. Helena 1971"},
        {false, "Christmas Island", "Christmas Island Datum 1985"},
    };
    for (const auto& k : kept) {
        SCOPED_TRACE(k.key);
        const auto& table = k.prefixed ? registry.prefixed_datum_alias_table() : registry.datum_alias_table();
        // Stops the test on a missing key, where at() on the next line would throw.
        ASSERT_EQ(table.count(k.key), 1u);
        EXPECT_EQ(table.at(k.key), k.value);
        EXPECT_EQ(registry.code_by_name(registry.geodetic_datum_codes(), k.value), 0);
    }
    // What v9.6 calls them.
    for (const char* name : {"Parametry Zemli 1990", "System of the Unified Trigonometrical Cadastral Network",
                             "Dealul Piscului 1930", "Azores Oriental Islands 1940"})
        EXPECT_NE(registry.code_by_name(registry.geodetic_datum_codes(), name), 0) << name;
}

TEST(EpsgRegistry, ProcessWideMethodSetsAreBuiltOnce)
{
    const epsg_code_set& parametric = parametric_method_codes();
    const epsg_code_set& accepted = accepted_method_codes();
    EXPECT_EQ(parametric.size(), 19u);
    EXPECT_EQ(accepted.size(), 22u);
    EXPECT_EQ(parametric, (epsg_code_set{1031, 1032, 1033, 1034, 1053, 1054, 1056, 1057, 1061, 1063, 1065, 1066, 9603,
                                         9604, 9606, 9607, 9619, 9620, 9636}));
    // These three work with grid files and are not in the parametric set; together with its 19
    // codes they would make the 22 counted above.
    for (const epsg_code code : {9613, 9614, 9615})
        EXPECT_EQ(accepted.count(code), 1u) << code;
    EXPECT_EQ(helmert_method_codes().size(), 9u);
    // Constructing registries changes neither set.
    { epsg_registry a(""), b(""); }
    // The same address means that each call returns the one set and not a fresh copy, so the
    // references taken at the start still show its present size.
    EXPECT_EQ(&parametric_method_codes(), &parametric);
    EXPECT_EQ(parametric.size(), 19u);
    EXPECT_EQ(accepted.size(), 22u);
}

TEST(EpsgRegistry, CodesByNameStripPrefixes)
{
    epsg_registry& registry = shared_registry();
    EPSG_REQUIRE_LOADED(registry);
    // A small table made by hand, with keys in the small-letter identifier form, so that the
    // answers depend on how the name is treated and not on the dataset.
    const epsg_name_table table{{"wgs_1984", 1}, {"wgs_84", 2}, {"hg", 3}, {"x", 4}, {"d", 5}, {"gcs", 6}};
    // Prefixes come off one after the other: "D_GCS_X" loses D_ and GCS_ and finds "x". One that
    // would leave nothing stays, so "D_" is looked up as "d" and gives 5. Blanks become
    // underscores first, so "WGS 84" finds "wgs_84".
    const std::pair<const char*, epsg_code> cases[] = {
        {"D_WGS_1984", 1}, {"HG_WGS_84", 2}, {"HP_WGS 84", 2}, {"HG_", 3}, {"GCS_WGS_1984", 1},
        {"D_GCS_X", 4},    {"D_", 5},        {"GCS_", 6},       {"WGS 84", 2}, {"", 0}, {"no such", 0},
    };
    for (const auto& [name, code] : cases)
        EXPECT_EQ(registry.code_by_name(table, name), code) << name;
    EXPECT_EQ(registry.code_by_name(registry.geodetic_datum_codes(), "D_WGS_1984"), 0); // v9.6 says "World Geodetic System 1984"
    EXPECT_EQ(registry.code_by_name(registry.geographic_crs_codes(), "GCS_WGS_84"), 4326);

    // Even with a table from the caller, the lookup answers 0 unless the registry has an open
    // connection.
    epsg_registry unopened("");
    EXPECT_EQ(unopened.code_by_name(table, "WGS 84"), 0);
    epsg_registry closed(epsg_test::dataset_path);
    closed.close();
    EXPECT_EQ(closed.code_by_name(closed.geographic_crs_codes(), "WGS 84"), 0);
    // The closed registry still holds its names, so the 0 above comes from the missing connection
    // and not from an empty table.
    EXPECT_FALSE(closed.geographic_crs_codes().empty());
}

TEST(EpsgRegistry, SpacelessNamesAreAddedWithoutReplacingKeys)
{
    // "a b" without its blank would be "ab", which is there already and keeps its 2. "plain" has
    // no blank and adds nothing.
    epsg_name_table table{{"north american 1983", 6269}, {"a b", 1}, {"ab", 2}, {"plain", 3}};
    epsg_registry::add_spaceless_names(table);
    EXPECT_EQ(table, (epsg_name_table{{"north american 1983", 6269},
                                      {"northamerican1983", 6269},
                                      {"a b", 1},
                                      {"ab", 2},
                                      {"plain", 3}}));
}

} // namespace

namespace {

// Kept statements belong to one connection: closing and opening again must
// neither reuse a finalised statement nor lose the answers. A read scope
// holds the file's shared lock (a writer on another connection cannot
// commit) and lets go of it at its end, after which a write is read.
TEST(EpsgRegistry, KeptStatementsOutliveReconnectsAndReadScopesHoldOneTransaction)
{
    // The test writes to its dataset, so it needs the fixture's own file and not the committed
    // one.
    epsg_test::fixture_registry fixture;
    ASSERT_TRUE(fixture.built);
    epsg_registry& registry = fixture.registry;
    EPSG_REQUIRE_LOADED(registry);
    // Each call asks the same query with only the code changed, so a statement kept from the first
    // call would serve the later ones.
    const auto area_name = [&registry](epsg_code code) {
        return registry.select_text("area_code", code, "area_name", "epsg_area", "");
    };
    // Writes through a second connection and returns SQLite's result, which tells a commit from a
    // lock conflict. The connection is closed in either case, so a refused attempt leaves no lock
    // behind.
    const auto add_area = [&fixture]() {
        sqlite3* writer = nullptr;
        int result = sqlite3_open_v2(fixture.path.c_str(), &writer, SQLITE_OPEN_READWRITE, nullptr);
        if (result == SQLITE_OK)
            result = sqlite3_exec(writer,
                                  "INSERT INTO epsg_area (area_code,area_name,area_of_use,area_south_bound_lat,"
                                  "area_north_bound_lat,area_west_bound_lon,area_east_bound_lon,data_source,"
                                  "revision_date,deprecated) VALUES (99999,'Added later','',1,2,3,4,'test',"
                                  "'2020-01-01',0);",
                                  nullptr, nullptr, nullptr);
        sqlite3_close(writer);
        return result;
    };

    EXPECT_EQ(area_name(1262), "World");
    EXPECT_EQ(registry.close(), SQLITE_OK);
    // The statement kept from the first query went with its connection; the answer is empty with
    // SQLITE_MISUSE and not a use of the finished statement.
    EXPECT_EQ(area_name(1262), "");
    EXPECT_EQ(registry.last_error(), "SQLITE_MISUSE");
    ASSERT_TRUE(registry.open());
    EXPECT_EQ(area_name(1262), "World");

    {
        const epsg_registry::read_scope outer(registry);
        {
            // Scopes nest. The end of the inner one must not let go of the lock, which the refused
            // write after it shows while the outer one still lives.
            const epsg_registry::read_scope inner(registry);
            EXPECT_EQ(area_name(1262), "World");
        }
        // The writer sets no busy timeout, so SQLite gives up at once instead of waiting for the
        // reader in this same thread.
        EXPECT_EQ(add_area(), SQLITE_BUSY);
        EXPECT_EQ(area_name(99999), "");
    }
    EXPECT_EQ(add_area(), SQLITE_OK);
    // The query that found nothing inside the scope now sees the new row, so the earlier empty
    // answer was not remembered.
    EXPECT_EQ(area_name(99999), "Added later");
    EXPECT_EQ(area_name(1262), "World");
}


// The tables the registry's statements name: every dataset table that a
// string literal of the folder's sources mentions.
std::set<std::string> tables_the_sources_read()
{
    std::set<std::string> dataset_tables;
    epsg_test::dataset_reader reader;
    // The table names come from the dataset itself and serve below to sort out words that only
    // look like tables.
    reader.rows("SELECT name FROM sqlite_master WHERE type='table';",
                [&](sqlite3_stmt* row) { dataset_tables.insert(epsg_test::dataset_reader::text(row, 0)); });
    std::set<std::string> named;
    const std::regex literal("\"[^\"\\n]*\"");
    const std::regex table("epsg_[a-z]+");
    // The iterator does not go into subfolders, so only the .cpp files lying directly in the
    // folder are read.
    for (const auto& entry : std::filesystem::directory_iterator(epsg_test::data_dir + "/../..")) {
        if (entry.path().extension() != ".cpp")
            continue;
        const std::string source = epsg_test::file_bytes(entry.path().string());
        for (auto it = std::sregex_iterator(source.begin(), source.end(), literal); it != std::sregex_iterator();
             ++it) {
            const std::string text = it->str();
            // One literal can name several tables, as a JOIN does. The pattern also matches words
            // like epsg_registry in an include path, which the dataset's own list keeps out.
            for (auto t = std::sregex_iterator(text.begin(), text.end(), table); t != std::sregex_iterator(); ++t)
                if (dataset_tables.count(t->str()) != 0)
                    named.insert(t->str());
        }
    }
    return named;
}

// A dataset lacking one of those tables, or holding it empty, is named by
// missing_table whichever table it is.
TEST(EpsgRegistry, MissingTableNamesEveryTableReadWhenAbsentOrEmpty)
{
    const std::set<std::string> tables = tables_the_sources_read();
    // A wrong folder or a pattern that finds nothing would leave the set empty, and the loop below
    // would pass without checking a table.
    ASSERT_GE(tables.size(), 15u);
    EXPECT_EQ(tables.count("epsg_coordoperationpath"), 1u);
    epsg_test::scratch_folder folder;
    const std::string path = folder.file("EPSGGeodeticDataset.db");
    std::filesystem::copy_file(epsg_test::dataset_path, path);
    // The copy takes over the permissions of the original, which may be read-only, while the
    // writer needs to change it.
    std::filesystem::permissions(path, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    // Stays open while the writer alters the file, so missing_table has to look at the present
    // state each time and not at what was loaded.
    epsg_registry registry(path);
    ASSERT_TRUE(registry.is_loaded()) << registry.last_error();
    EXPECT_EQ(registry.missing_table(), "");
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &writer, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const auto run = [&](const std::string& sql) {
        char* message = nullptr;
        const int result = sqlite3_exec(writer, sql.c_str(), nullptr, nullptr, &message);
        // A failed step adds a failure with SQLite's message and lets the loop go on. The message
        // is null on success, which sqlite3_free accepts.
        EXPECT_EQ(result, SQLITE_OK) << sql << ": " << (message != nullptr ? message : "");
        sqlite3_free(message);
    };
    for (const std::string& table : tables) {
        // The real table steps aside under another name, and WHERE 0 copies its columns but no
        // rows, so the table exists and is empty.
        run("ALTER TABLE " + table + " RENAME TO kept_rows; CREATE TABLE " + table +
            " AS SELECT * FROM kept_rows WHERE 0;");
        EXPECT_EQ(registry.missing_table(), table) << "empty";
        run("DROP TABLE " + table + ";");
        EXPECT_EQ(registry.missing_table(), table) << "absent";
        // Each round has to put the table back: the next one needs the name kept_rows free, and a
        // table still missing could be reported in place of the one under test.
        run("ALTER TABLE kept_rows RENAME TO " + table + ";");
        EXPECT_EQ(registry.missing_table(), "") << table;
    }
    sqlite3_close(writer);
}

} // namespace
