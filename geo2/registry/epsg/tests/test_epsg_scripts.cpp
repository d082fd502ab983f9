// The SQL script runner and the rebuild of the dataset from two scripts.
#include "epsg_test_support.h"

#include "geo2/registry/epsg/epsg_registry.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>

using namespace Hvl::geo2;
using epsg_test::file_bytes;
using epsg_test::scratch_folder;

namespace {

// A connection to a new database in the scratch folder with table t(a).
struct script_database {
    // The destructor body closes db before any member is destroyed, so the connection has let go
    // of scripts.db by the time the folder object ends.
    scratch_folder folder;
    sqlite3* db = nullptr;
    // Lends only its script runner and its error record here; the statements run on the db handed
    // to run_sql_script, not on a dataset of the registry's own.
    epsg_registry registry{""};

    script_database()
    {
        sqlite3_open_v2(folder.file("scripts.db").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_exec(db, "CREATE TABLE t(a TEXT);", nullptr, nullptr, nullptr);
    }
    ~script_database() { sqlite3_close(db); }

    // Writes the text to script.sql and passes the runner's result on: 0 when the script ran,
    // otherwise a nonzero code.
    int run(const std::string& script) { return registry.run_sql_script(db, folder.write("script.sql", script).c_str()); }
    // Reads the rows back in rowid order, which here is the order of insertion. Each text is
    // copied into a std::string at once because SQLite's pointer is valid only until the next
    // step. Column a must not be NULL, as a std::string cannot be built from a null pointer.
    std::vector<std::string> values() const
    {
        std::vector<std::string> out;
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT a FROM t ORDER BY rowid;", -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW)
            out.push_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
        return out;
    }
};

TEST(EpsgScripts, StatementsSpanLinesAndAreNormalised)
{
    struct runner_case {
        const char* legend;
        const char* script;
        const char* stored;
    };
    // The expected texts fix how lines are joined: indentation goes and one space stands for each
    // line end. In the white-space case the line between x and y is reduced to nothing but still
    // brings its own joining space, hence two spaces in "x  y". Spaces within a line are not
    // collapsed.
    const runner_case cases[] = {
        {"three lines joined by single spaces", "INSERT INTO t\n  VALUES ('first\n   second');\n", "first second"},
        {"tab becomes a space", "INSERT INTO t VALUES ('a\tb');\n", "a b"},
        {"spaces inside a line stay", "INSERT INTO t VALUES ('a  b');\n", "a  b"},
        {"a white-space line adds one space", "INSERT INTO t VALUES ('x\n \t \ny');\n", "x  y"},
        {"carriage returns go with the line end", "INSERT INTO t VALUES ('p\r\nq');\r\n", "p q"},
        {"Colombia region corrected", "INSERT INTO t VALUES ('Colombia region');\n", "Colombia - region"},
        {"a ';' inside a line ends nothing", "INSERT INTO t VALUES ('a; b\nc');\n", "a; b c"},
    };
    for (const runner_case& c : cases) {
        // A new database for each case, so that the single-element comparison below also proves
        // that exactly one row was inserted.
        script_database database;
        EXPECT_EQ(database.run(c.script), 0) << c.legend << ": " << database.registry.last_error();
        EXPECT_EQ(database.values(), std::vector<std::string>{c.stored}) << c.legend;
    }
}

TEST(EpsgScripts, NothingCompleteGivesOneWithoutARecord)
{
    // Nothing to run, only white space, and a statement that never gets its ';'. The last must be
    // dropped, not executed, which the empty table shows.
    for (const char* script : {"", "   \n\t\n", "INSERT INTO t VALUES ('no end')\n"}) {
        script_database database;
        // Puts a known error in place first (5 is SQLITE_BUSY). The result 1 has the same value as
        // SQLITE_ERROR, so only the unchanged text shows that the runner recorded nothing.
        database.registry.report_error(5, nullptr, "before");
        EXPECT_EQ(database.run(script), 1);
        EXPECT_EQ(database.registry.last_error(), "SQLITE_BUSY : before");
        EXPECT_TRUE(database.values().empty());
    }
}

TEST(EpsgScripts, UnreadableFileIsAFileError)
{
    script_database database;
    // The result is 1 as for a script without a complete statement; the recorded FILE_ERROR is
    // what tells the two apart. A null path also gives 1.
    EXPECT_EQ(database.registry.run_sql_script(database.db, database.folder.file("missing.sql").c_str()), 1);
    EXPECT_EQ(database.registry.last_error(), "FILE_ERROR");
    EXPECT_EQ(database.registry.run_sql_script(database.db, nullptr), 1);
}

TEST(EpsgScripts, FirstFailingStatementStopsTheScript)
{
    script_database database;
    // The first insert works, the second names a table that does not exist, and the third would
    // work if it were reached. Finding just "before" shows both that the script stopped and that
    // the earlier row was kept.
    EXPECT_EQ(database.run("INSERT INTO t VALUES ('before');\nINSERT INTO missing VALUES (1);\n"
                           "INSERT INTO t VALUES ('after');\n"),
              SQLITE_ERROR);
    EXPECT_EQ(database.registry.last_error(), "SQLITE_ERROR : no such table: missing");
    EXPECT_EQ(database.values(), std::vector<std::string>{"before"}); // no transaction of its own
}

TEST(EpsgScripts, RebuildBuildsTheFixtureAndStaysClosed)
{
    scratch_folder folder;
    const std::string path = folder.file("EPSGGeodeticDataset.db");
    epsg_registry builder(path);
    // There is no file at the path yet, so opening fails, but the object can still be used to
    // build the dataset.
    EXPECT_EQ(builder.last_error(), "SQLITE_CANTOPEN");
    ASSERT_TRUE(builder.run_sql_scripts(epsg_test::data_dir + "/epsg_fixture_schema.sql",
                                        epsg_test::data_dir + "/epsg_fixture_data.sql"));
    EXPECT_FALSE(builder.is_open());
    EXPECT_TRUE(builder.unit_table().empty()); // not reloaded
    // The side file with the suffix .building must be gone after a successful rebuild.
    EXPECT_FALSE(std::filesystem::exists(path + ".building"));

    // The builder stays closed, so a second registry on the same path is needed to load and check
    // the result.
    epsg_registry fixture(path);
    EPSG_REQUIRE_LOADED(fixture);
    EXPECT_EQ(fixture.crs_name_table().size(), 7u); // six rows and code 0
    EXPECT_EQ(fixture.crs_kind(4326), "geographic 2D");
    EXPECT_EQ(fixture.unit_codes().at("synthetic zero divisor"), 99001);
    // Texts with line feeds came through whole.
    epsg_test::dataset_reader fixture_rows(path);
    // Without a path the reader opens the real dataset, whose remarks for 4326 serve as the
    // reference for the fixture's copy.
    epsg_test::dataset_reader real_rows;
    EPSG_REQUIRE_READER(real_rows);
    const std::string remarks = "SELECT remarks FROM epsg_coordinatereferencesystem WHERE coord_ref_sys_code=4326;";
    std::string expected, built;
    real_rows.rows(remarks, [&](sqlite3_stmt* s) { expected = epsg_test::dataset_reader::text(s, 0); });
    fixture_rows.rows(remarks, [&](sqlite3_stmt* s) { built = epsg_test::dataset_reader::text(s, 0); });
    EXPECT_EQ(built, expected);
}

// A rebuild must not lose the dataset: the old one stays until the scripts
// have run, and a failing data script gives false.
TEST(EpsgScripts, FailingScriptLeavesTheOldDatasetByteForByte)
{
    scratch_folder folder;
    const std::string path = folder.file("EPSGGeodeticDataset.db");
    ASSERT_TRUE(epsg_test::build_fixture(path));
    const std::string before = file_bytes(path);
    // With an empty snapshot the byte comparisons below would say nothing about a kept dataset.
    ASSERT_FALSE(before.empty());
    const std::string good = folder.write("good.sql", "CREATE TABLE epsg_x(a INTEGER);\n");
    // Creates a table before it fails, so the rebuild is broken off after it has already written
    // something.
    const std::string bad = folder.write("bad.sql", "CREATE TABLE epsg_y(a INTEGER);\nINSERT INTO nowhere VALUES (1);\n");
    // The failure falls on the first script, then on the second, first through a bad statement and
    // then through a missing file. The empty script fails too, because the runner gives 1 when it
    // finds no complete statement.
    const std::pair<std::string, std::string> failing[] = {
        {bad, good}, {good, bad}, {folder.file("missing.sql"), good}, {good, folder.file("missing.sql")},
        {good, folder.write("empty.sql", "")},
    };
    for (const auto& [first, second] : failing) {
        // Each pass needs a new registry, since the failed rebuild leaves the previous one closed.
        epsg_registry registry(path);
        EXPECT_TRUE(registry.is_open());
        EXPECT_FALSE(registry.run_sql_scripts(first, second)) << first << " then " << second;
        EXPECT_FALSE(registry.is_open());
        EXPECT_EQ(file_bytes(path), before) << first << " then " << second;
        EXPECT_FALSE(std::filesystem::exists(path + ".building"));
    }
    // A dataset that did not exist is not created by a failing rebuild.
    const std::string absent = folder.file("absent.db");
    // This one object first fails to rebuild and then succeeds, so a failure must not leave it
    // unable to try again.
    epsg_registry registry(absent);
    EXPECT_FALSE(registry.run_sql_scripts(good, bad));
    EXPECT_FALSE(std::filesystem::exists(absent));
    EXPECT_EQ(registry.last_error(), "SQLITE_ERROR : no such table: nowhere");
    // Both scripts good: replaced.
    EXPECT_TRUE(registry.run_sql_scripts(good, folder.write("more.sql", "INSERT INTO epsg_x VALUES (1);\n")));
    EXPECT_TRUE(std::filesystem::exists(absent));
}

} // namespace
