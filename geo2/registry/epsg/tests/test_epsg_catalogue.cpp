// The coordinate-system catalogue export and its entries.
#include "epsg_test_support.h"

#include "geo2/registry/epsg/epsg_registry.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

using namespace Hvl::geo2;

namespace {

// Checks the exported catalogue of coordinate systems byte for byte against a golden file, entry
// by entry under a naming style, and by reading back the export of the committed dataset. For the
// read-back, a helper splits the bytes into lines and reports whether each one ended in CR LF. The
// test then walks the nested dir lines, gathers names and codes, and compares the number of
// entries with a count from its own SQL statement. The last test covers exports that cannot
// succeed.
std::vector<std::string> catalogue_lines(const std::string& bytes, bool& every_line_crlf)
{
    std::vector<std::string> lines;
    // Starts true only if the text ends in CR LF, so an empty file counts as a failure; the loop
    // can only turn it to false.
    every_line_crlf = !bytes.empty() && bytes.size() >= 2 && bytes.compare(bytes.size() - 2, 2, "\r\n") == 0;
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = bytes.find('\n', start);
        // A last piece without a line feed is kept as a line, so that the caller still sees its
        // text.
        if (end == std::string::npos) {
            every_line_crlf = false;
            lines.push_back(bytes.substr(start));
            break;
        }
        // The test for an empty line comes first, because bytes[end - 1] would then belong to the
        // line before, or lie ahead of the buffer at position 0.
        if (end == start || bytes[end - 1] != '\r')
            every_line_crlf = false;
        // The carriage return is cut off only where there is one: "ab\r\n" and "ab\n" both give
        // "ab".
        lines.push_back(bytes.substr(start, end - start - (end > start && bytes[end - 1] == '\r' ? 1 : 0)));
        start = end + 1;
    }
    return lines;
}

TEST(EpsgCatalogue, GoldenFileOfAFixture)
{
    epsg_test::crs_fixture_registry fixture;
    ASSERT_TRUE(fixture.built);
    EPSG_REQUIRE_LOADED(fixture.registry);
    const std::string path = fixture.folder.file("catalogue.txt");
    ASSERT_TRUE(fixture.registry.export_crs_catalogue(path));
    // Whole files are compared, so order, tabs and line ends count as well as the entries. A
    // deliberate change of the format needs a new golden file.
    EXPECT_EQ(epsg_test::file_bytes(path), epsg_test::file_bytes(epsg_test::data_dir + "/epsg_catalogue_golden.txt"));
}

TEST(EpsgCatalogue, EntriesWithTheNamingStyle)
{
    epsg_test::crs_fixture_registry fixture;
    ASSERT_TRUE(fixture.built);
    epsg_registry& registry = fixture.registry;
    EPSG_REQUIRE_LOADED(registry);
    wkt_naming::set_style(registry, 2);
    std::vector<std::string> entries;
    // The name is marked as taken beforehand, so that 4289 runs into it while 4326 does not.
    std::set<std::string> used{"Amersfoort"};
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(registry.connection(),
                                 "SELECT * FROM epsg_coordinatereferencesystem WHERE coord_ref_sys_code IN "
                                 "(4326,4289) ORDER BY coord_ref_sys_code;",
                                 -1, &statement, nullptr),
              SQLITE_OK);
    const statement_handle rows(statement);
    registry.append_catalogue_entries(entries, rows.get(), "geographic 2D", used);
    // A name already used gets "_" and the code; the mode stays 0 (case kept).
    EXPECT_EQ(entries, (std::vector<std::string>{"GEOGCS[\"GCS_Amersfoort_4289\",AUTHORITY[\"EPSG\",\"4289\"]]",
                                                 "GEOGCS[\"GCS_WGS_84\",AUTHORITY[\"EPSG\",\"4326\"]]"}));
    // The set holds the names as they are before styling, with spaces and without the GCS_ prefix.
    // Clashes are therefore found whatever the style, and the name with its code added is taken as
    // well.
    EXPECT_EQ(used, (std::set<std::string>{"Amersfoort", "Amersfoort_4289", "WGS 84"}));
}

TEST(EpsgCatalogue, CommittedDatasetReadBack)
{
    epsg_registry registry(epsg_test::dataset_path);
    EPSG_REQUIRE_LOADED(registry);
    epsg_test::scratch_folder folder;
    const std::string path = folder.file("catalogue.txt");
    ASSERT_TRUE(registry.export_crs_catalogue(path));
    bool crlf = false;
    const std::vector<std::string> lines = catalogue_lines(epsg_test::file_bytes(path), crlf);
    EXPECT_TRUE(crlf);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "<Hollowmire Coordinate System File Version - Version 2.0>");
    // Group 2 is the name and group 3 the code. Two leading tabs are required, so an entry at the
    // wrong depth falls through to the last branch and fails.
    const std::regex entry_form("\t\t(GEOGCS|PROJCS|VERT_CS|COMPD_CS)\\[\"([^\"]*)\",AUTHORITY\\[\"EPSG\",\"(\\d+)\"\\]\\]");
    std::vector<std::string> kinds;
    std::set<std::string> regions_of_kind;
    std::set<std::string> names;
    std::set<epsg_code> codes;
    int entries = 0;
    std::string previous_region;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        std::smatch match;
        if (line.compare(0, 5, "<dir=") == 0) {
            kinds.push_back(line);
            // Regions are unique and sorted within one kind only; the same region may return under
            // the next kind.
            regions_of_kind.clear();
            previous_region.clear();
        } else if (line.compare(0, 6, "\t<dir=") == 0) {
            // Seven characters precede the region and two follow it: a line of 13 characters for
            // "Asia" leaves 4.
            const std::string region = line.substr(7, line.size() - 9); // \t<dir="region">
            EXPECT_TRUE(regions_of_kind.insert(region).second) << line;
            // The empty string sorts before a region name, so the first region of a kind passes.
            EXPECT_LT(previous_region, region) << "regions in byte order";
            previous_region = region;
        } else if (std::regex_match(line, match, entry_form)) {
            ++entries;
            // Names and codes must be unique over the whole file, not just within a region.
            EXPECT_TRUE(names.insert(match[2]).second) << line;
            EXPECT_TRUE(codes.insert(std::stoll(match[3])).second) << line;
        } else {
            EXPECT_TRUE(line == "\t</dir>" || line == "</dir>") << line;
        }
    }
    EXPECT_EQ(kinds, (std::vector<std::string>{"<dir=\"Geographic Coordinate Systems\">",
                                               "<dir=\"Projected Coordinate Systems\">",
                                               "<dir=\"Compound Coordinate Systems\">",
                                               "<dir=\"Vertical Coordinate Systems\">",
                                               "<dir=\"Geographic 3D Coordinate Systems\">"}));
    // The rows the export admits, counted by the test's own statement.
    epsg_test::dataset_reader reader;
    EPSG_REQUIRE_READER(reader);
    std::string unsupported;
    for (const epsg_code method : registry.unsupported_method_codes())
        unsupported += (unsupported.empty() ? "" : ",") + std::to_string(method);
    // The inner join drops systems whose area is missing, while the left join keeps those without
    // a conversion. Their method is NULL, and NULL NOT IN (...) would drop the row, hence the
    // coalesce to 0.
    const int expected = reader.count(
        "SELECT count(*) FROM epsg_coordinatereferencesystem c JOIN epsg_area a ON a.area_code=c.area_of_use_code "
        "LEFT JOIN epsg_coordoperation o ON o.coord_op_code=c.projection_conv_code AND o.coord_op_type='conversion' "
        "WHERE c.coord_ref_sys_code<32767 AND c.deprecated=0 AND c.coord_ref_sys_code<>0 AND "
        "c.coord_ref_sys_kind IN ('geographic 2D','projected','compound','vertical','geographic 3D') AND "
        "(c.coord_ref_sys_kind<>'geographic 3D' OR c.source_geogcrs_code<>0) AND "
        "coalesce(o.coord_op_method_code,0) NOT IN (" +
        unsupported + ");");
    EXPECT_EQ(entries, expected);
    // Guards against both counts being equal only because both are far too small.
    EXPECT_GT(entries, 4000);
    // The geographic 3D entry of WGS 84 names itself.
    EXPECT_EQ(codes.count(4979), 1u);
    EXPECT_NE(epsg_test::file_bytes(path).find("GEOGCS[\"WGS_84_3D\",AUTHORITY[\"EPSG\",\"4979\"]]"),
              std::string::npos);
}

TEST(EpsgCatalogue, FailuresGiveFalse)
{
    epsg_test::scratch_folder folder;
    epsg_registry closed{std::string()};
    const std::string path = folder.file("closed.txt");
    EXPECT_FALSE(closed.export_crs_catalogue(path));
    // The export has to fail before it creates the file, so that no empty catalogue is left
    // behind.
    EXPECT_FALSE(std::filesystem::exists(path));

    epsg_test::crs_fixture_registry fixture;
    ASSERT_TRUE(fixture.built);
    EPSG_REQUIRE_LOADED(fixture.registry);
    // The parent folder does not exist and the export does not create it.
    EXPECT_FALSE(fixture.registry.export_crs_catalogue(folder.file("no such folder/catalogue.txt")));
    EXPECT_EQ(fixture.registry.last_error(), "FILE_ERROR");
}

} // namespace
