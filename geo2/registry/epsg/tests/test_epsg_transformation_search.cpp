// The transformation search on the committed dataset (the candidate rows
// of each case are in tests/data/epsg_search_candidates.txt), its ties on
// a fixture, the vertical offset, and the candidates against PROJ's list.
#include "epsg_test_support.h"

#include "geo2/registry/epsg/epsg_registry.h"
#include "tools/test-support/proj_data_settings.h"
#include "tools/test-support/proj_grid_required.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

using namespace Hvl::geo2;
using epsg_test::searching_registry;

namespace {

TEST(EpsgTransformationSearch, ChoicesOnTheDataset)
{
    epsg_registry& registry = searching_registry();
    EPSG_REQUIRE_LOADED(registry);
    struct row {
        const char* legend;
        epsg_code source;
        epsg_code area;
        int selection;
        epsg_code expected;
    };
    const epsg_code ed50_offshore = 1630;
    const row rows[] = {
        {"OSGB36 in 27700's area: 1314's 2 m against 1195's 21 m", 4277, 4390, 2, 1314},
        {"DHDN in 31467's area: 1777's 3 m against 1673's 5 m", 4314, 1625, 2, 1777},
        {"Helle 1954: the area of 1957 is 3058's", 4660, 2869, 2, 1957},
        {"OSGB36 anywhere, Helmert only", 4277, 0, 2, 1314},
        {"Wytch Farm's own area: 5622's 3 m beats 5339's 1 m", 4277, 3893, 1, 5622},
        {"OSGB36 anywhere: the 1 m NTv2 rows' grids are not installed, 1314's 2 m", 4277, 0, 1, 1314},
        {"NTF (Paris) through its Greenwich twin", 4807, 0, 0, 1193},
        {"ED50 Dutch offshore, selection 0: deprecated 1999 is no candidate", 4230, ed50_offshore, 0, 3904},
        {"ED50 Dutch offshore, selection 1", 4230, ed50_offshore, 1, 3904},
        {"ED50 Dutch offshore, selection 2", 4230, ed50_offshore, 2, 3904},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.legend);
        std::string version = "untouched";
        EXPECT_EQ(registry.find_transformation(r.source, 4326, r.area, r.selection, version), r.expected);
    }
    std::string version;
    ASSERT_EQ(registry.find_transformation(4277, 4326, 4390, 2, version), 1314);
    EXPECT_EQ(version, "UKOOA-Pet");
    // Nothing found leaves the version text alone.
    version = "kept";
    EXPECT_EQ(registry.find_transformation(4326, 4326, 0, 1, version), 0);
    EXPECT_EQ(version, "kept");
    EXPECT_EQ(registry.find_transformation(0, 0, 0, 1, version), 0);
    EXPECT_EQ(registry.last_error(), "");
    // Either way: 4326 to 4277 has no row, the reverse has.
    EXPECT_EQ(registry.find_transformation_either_way(4326, 4277, 0, 2, version), 1314);
}

TEST(EpsgTransformationSearch, PointAreaOfInterest)
{
    epsg_registry registry(epsg_test::dataset_path);
    EPSG_REQUIRE_LOADED(registry);
    // 4°E 53.5°N in the North Sea: of the areas that contain it, 1311's
    // (1 m) is the best.
    registry.set_user_defined_area(4.0, 4.0, 53.5, 53.5);
    std::string version;
    EXPECT_EQ(registry.find_transformation(4230, 4326, user_defined_area_code, 1, version), 1311);
    EXPECT_EQ(version, "UKOOA-CO");
}

// A grid transformation is a candidate only where its files are installed
// (the grid loaders' look-up): NZGD49 to NZGD2000's 0.2 m NTv2 1568 over
// the 4 m Helmert 1701 once proj-data's nzgd2kgrid0005.gsb is found.
TEST(EpsgTransformationSearch, GridsAreCandidatesWhereTheirFilesAreInstalled)
{
    HVL_REQUIRE_PROJ_GRID("nzgd2kgrid0005.gsb");
    epsg_registry registry(epsg_test::dataset_path);
    EPSG_REQUIRE_LOADED(registry);
    std::string version;
    const auto previous = install_settings_source(std::make_shared<hvl_test::proj_data_settings>());
    std::string missing;
    EXPECT_TRUE(registry.transformation_grids_installed(1568, &missing));
    EXPECT_EQ(missing, "");
    EXPECT_EQ(registry.find_transformation(4272, 4167, 3285, 1, version), 1568);
    EXPECT_TRUE(registry.transformation_grids_installed(1701)); // a Helmert names no file
    EXPECT_FALSE(registry.transformation_grids_installed(1241, &missing));
    EXPECT_EQ(missing, "conus.las, conus.los");
    // AGD84's national grid is not in proj-data: the 1 m Helmert 1669 of
    // the same accuracy as the grid 15785 is chosen.
    EXPECT_EQ(registry.find_transformation(4203, 4326, 2576, 1, version), 1669);
    install_settings_source(previous);
    EXPECT_FALSE(registry.transformation_grids_installed(1568));
    EXPECT_EQ(registry.find_transformation(4272, 4167, 3285, 1, version), 1701);
}

// The dataset's rgf93_ntf.gsb of RGF93 to NTF (2) is installed as proj-data's
// ntf_r93.gsb, whose header runs NTF to RGF93 (as PROJ's grid_alternatives
// maps it): the transformation is found under that name and written in the
// grid's direction, NTF first; its reverse and other grids keep their order.
TEST(EpsgTransformationSearch, AGridInstalledUnderAnotherNameRunsItsOwnWay)
{
    HVL_REQUIRE_PROJ_GRID("ntf_r93.gsb");
    epsg_registry registry(epsg_test::dataset_path);
    EPSG_REQUIRE_LOADED(registry);
    const auto previous = install_settings_source(std::make_shared<hvl_test::proj_data_settings>());
    std::string missing;
    EXPECT_TRUE(registry.transformation_grids_installed(15958, &missing)) << missing;
    std::string version;
    EXPECT_EQ(registry.find_transformation(4171, 4275, 0, 1, version), 15958);
    EXPECT_TRUE(registry.transformation_grid_backward(15958));
    EXPECT_TRUE(registry.transformation_grid_backward(-15958));
    EXPECT_FALSE(registry.transformation_grid_backward(15948));
    EXPECT_FALSE(registry.transformation_grid_backward(1193));
    const auto first_crs = [&](epsg_code code) {
        const std::string text = registry.transformation_wkt_by_code(code, 0, nullptr);
        const std::size_t at = text.find("GEOGCS[\"");
        return at == std::string::npos ? std::string() : text.substr(at + 8, text.find('"', at + 8) - at - 8);
    };
    const std::string text = registry.transformation_wkt_by_code(15958, 0, nullptr);
    EXPECT_NE(text.find("\"ntf_r93.gsb\""), std::string::npos) << text;
    EXPECT_EQ(text.find("rgf93_ntf"), std::string::npos) << text;
    EXPECT_EQ(first_crs(15958), "NTF");
    EXPECT_EQ(first_crs(-15958), "RGF93");
    EXPECT_EQ(first_crs(15948), "DHDN");
    install_settings_source(previous);
}

// The last pass takes any overlap but no transformation whose area misses
// the area of interest: Indian 1975 in UTM zone 47N's area gets Thailand's
// 1812, never the Bongkot field's 1537 (102.2-103.1 E) east of the zone.
TEST(EpsgTransformationSearch, TheAreaOfInterestMustBeMet)
{
    epsg_registry& registry = searching_registry();
    EPSG_REQUIRE_LOADED(registry);
    const epsg_code utm_47n = 2092;
    const epsg_code bongkot = 2358;
    EXPECT_EQ(registry.area_overlap_ratio(utm_47n, bongkot), 0.0);
    std::string version;
    EXPECT_EQ(registry.find_transformation(4240, 4326, utm_47n, 0, version), 1812);
    EXPECT_EQ(registry.find_transformation(4240, 4326, bongkot, 0, version), 1537);
    // Two areas that do not meet: nothing rather than a neighbour's.
    EXPECT_EQ(registry.find_transformation_for_overlap(4240, 4326, 1037, 0, version, 0.0), 0);
    EXPECT_EQ(registry.find_transformation(4240, 4326, 1037, 0, version), 0);
}

TEST(EpsgTransformationSearch, SelectionTwoNeverGivesAGridMethod)
{
    epsg_registry& registry = searching_registry();
    EPSG_REQUIRE_LOADED(registry);
    epsg_test::dataset_reader reader;
    EPSG_REQUIRE_READER(reader);
    for (const epsg_code source : {4277, 4314, 4230, 4275, 4289, 4171, 4149}) {
        std::string version;
        for (const epsg_code area : {epsg_code{0}, registry.crs_area_code(source)}) {
            const epsg_code code = registry.find_transformation(source, 4326, area, 2, version);
            const int method = reader.count("SELECT coord_op_method_code FROM epsg_coordoperation WHERE coord_op_code=" +
                                            std::to_string(code) + ";");
            if (code != 0) {
                EXPECT_EQ(helmert_method_codes().count(method), 1u) << source << " " << code;
            }
        }
    }
}

// Where the two CRS have no transformation of their own, the one between
// other CRS of their datums, and the CRS it runs between: GDA2020 and
// ITRF2014 only meet through their geocentric CRS (projinfo -s EPSG:7843
// -t EPSG:7912 names "Inverse of ITRF2014 to GDA2020 (1)"). A pair with a
// transformation of its own keeps it.
TEST(EpsgTransformationSearch, BetweenOtherCrsOfTheTwoDatums)
{
    epsg_registry& registry = searching_registry();
    EPSG_REQUIRE_LOADED(registry);
    std::string version;
    epsg_code from = 0;
    epsg_code to = 0;
    EXPECT_EQ(registry.find_transformation_between_datums(7912, 7843, 0, 0, version, from, to), 8049);
    EXPECT_EQ(from, 7789);
    EXPECT_EQ(to, 7842);
    EXPECT_EQ(registry.find_transformation_between_datums(7843, 7912, 0, 0, version, from, to), 0);
    EXPECT_EQ(from, 7843);
    EXPECT_EQ(to, 7912);
    EXPECT_EQ(registry.find_transformation_between_datums(4277, 4326, 4390, 2, version, from, to), 1314);
    EXPECT_EQ(from, 4277);
    EXPECT_EQ(to, 4326);
    // Its text names the CRS it is asked for, on the same datums; the
    // reverse swaps them.
    const std::string text = registry.transformation_wkt_between(8049, 7912, 7843);
    EXPECT_NE(text.find("time_dependent"), std::string::npos) << text;
    EXPECT_NE(text.find("AUTHORITY[\"EPSG\",\"7912\"]"), std::string::npos) << text;
    EXPECT_LT(text.find("AUTHORITY[\"EPSG\",\"7912\"]"), text.find("AUTHORITY[\"EPSG\",\"7843\"]"));
    EXPECT_EQ(text.find("AUTHORITY[\"EPSG\",\"7789\"]"), std::string::npos) << text;
    const std::string reverse = registry.transformation_wkt_between(-8049, 7843, 7912);
    EXPECT_LT(reverse.find("AUTHORITY[\"EPSG\",\"7843\"]"), reverse.find("AUTHORITY[\"EPSG\",\"7912\"]"));
    // The writers go back to the rows' own CRS.
    EXPECT_NE(registry.transformation_wkt_by_code(8049, 0, nullptr).find("AUTHORITY[\"EPSG\",\"7789\"]"),
              std::string::npos);
}

// The dataset's concatenated operations, either way: Kertau (RSO) to WGS 84
// (1), EPSG:8659, is Kertau (RSO) to Kertau 1968 (1) then Kertau 1968 to
// WGS 84 (1) (projinfo -s EPSG:4326 -t EPSG:3168 --spatial-test intersects
// runs it in reverse); an area it does not meet finds none.
TEST(EpsgTransformationSearch, ConcatenatedOperationsEitherWay)
{
    epsg_registry& registry = searching_registry();
    EPSG_REQUIRE_LOADED(registry);
    std::vector<epsg_code> steps;
    EXPECT_EQ(registry.find_concatenated_operation(4751, 4326, 0, steps), 8659);
    EXPECT_EQ(steps, (std::vector<epsg_code>{15896, 1158}));
    EXPECT_EQ(registry.find_concatenated_operation(4326, 4751, 0, steps), 8659);
    EXPECT_EQ(steps, (std::vector<epsg_code>{-1158, -15896}));
    const epsg_code france = 1096;
    EXPECT_EQ(registry.find_concatenated_operation(4751, 4326, france, steps), 0);
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(registry.find_concatenated_operation(4751, 4751, 0, steps), 0);
    epsg_code area = 0;
    std::string name;
    ASSERT_TRUE(registry.operation_area_and_name(8659, area, name));
    EXPECT_EQ(area, 1309);
    EXPECT_EQ(name, "Kertau (RSO) to WGS 84 (1)");
    EXPECT_FALSE(registry.operation_area_and_name(999999, area, name));
}

TEST(EpsgTransformationSearch, TiesAndUnknownAccuracyOnAFixture)
{
    epsg_test::crs_fixture_registry fixture;
    ASSERT_TRUE(fixture.built);
    epsg_registry& registry = fixture.registry;
    EPSG_REQUIRE_LOADED(registry);
    std::string version;
    // Two rows of 2 m: the first row wins, with its version.
    EXPECT_EQ(registry.find_transformation(31008, 4326, 0, 0, version), 31201);
    EXPECT_EQ(version, "Syn-A");
    // No accuracy ranks as 999 m, behind 500 m.
    EXPECT_EQ(registry.find_transformation(31009, 4326, 0, 0, version), 31204);
    EXPECT_EQ(version, "Syn-500");
    // The four Amersfoort rows of 1 m in 28992's area: the first, 1112.
    EXPECT_EQ(registry.find_transformation(4289, 4326, 1275, 2, version), 1112);
    // The ranked candidates, the choice first: equal scores in row order, no
    // accuracy (a row before the 500 m one) last.
    const auto ranked = [&registry](epsg_code source) {
        std::vector<epsg_code> codes;
        for (const auto& c : registry.transformation_candidates(source, 4326, 0, 0, 0.0))
            codes.push_back(c.code);
        return codes;
    };
    EXPECT_EQ(ranked(31008), (std::vector<epsg_code>{31201, 31202}));
    EXPECT_EQ(ranked(31009), (std::vector<epsg_code>{31204, 31203}));
}

TEST(EpsgTransformationSearch, VerticalOffset)
{
    epsg_registry& registry = searching_registry();
    EPSG_REQUIRE_LOADED(registry);
    epsg_code code = 0;
    double offset = 0.0;
    ASSERT_TRUE(registry.vertical_offset_between(4440, 5767, code, offset));
    EXPECT_EQ(code, 4441);
    EXPECT_DOUBLE_EQ(offset, 0.06);
    code = 0;
    ASSERT_TRUE(registry.vertical_offset_between(5767, 4440, code, offset));
    EXPECT_EQ(code, -4441);
    EXPECT_DOUBLE_EQ(offset, -0.06);
    code = 0;
    offset = 7.0;
    EXPECT_FALSE(registry.vertical_offset_between(5709, 4440, code, offset));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(offset, 7.0);
    epsg_registry closed{std::string()};
    EXPECT_FALSE(closed.vertical_offset_between(4440, 5767, code, offset));
}

// Every candidate our search considers in a box (overlap above 0, an
// accepted method, not deprecated) that PROJ's database holds at all is
// among PROJ's operations for that box.
TEST(EpsgTransformationSearch, CandidatesInABoxAreAmongProjs)
{
    epsg_registry registry(epsg_test::dataset_path);
    EPSG_REQUIRE_LOADED(registry);
    epsg_test::dataset_reader reader;
    EPSG_REQUIRE_READER(reader);
    std::ifstream in(epsg_test::data_dir + "/epsg_proj_operations.txt");
    std::map<std::pair<epsg_code, epsg_code>, std::set<epsg_code>> everywhere;
    std::string line;
    int boxes = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        epsg_code source = 0;
        epsg_code target = 0;
        std::string box;
        fields >> source >> target >> box;
        std::set<epsg_code> listed;
        for (epsg_code code = 0; fields >> code;)
            listed.insert(code);
        if (box == "all") {
            everywhere[{source, target}] = listed;
            continue;
        }
        ++boxes;
        double w = 0, s = 0, e = 0, n = 0;
        ASSERT_EQ(std::sscanf(box.c_str(), "%lf,%lf,%lf,%lf", &w, &s, &e, &n), 4) << box;
        registry.set_user_defined_area(w, e, s, n);
        const std::set<epsg_code>& known = everywhere.at({source, target});
        int considered = 0;
        reader.rows("SELECT coord_op_code,area_of_use_code,coord_op_method_code,deprecated FROM epsg_coordoperation "
                    "WHERE coord_op_type='transformation' AND source_crs_code=" +
                        std::to_string(source) + " AND target_crs_code=" + std::to_string(target) + ";",
                    [&](sqlite3_stmt* row) {
                        const epsg_code code = sqlite3_column_int(row, 0);
                        if (sqlite3_column_int(row, 3) != 0 ||
                            accepted_method_codes().count(sqlite3_column_int(row, 2)) == 0 ||
                            !(registry.area_overlap_ratio(user_defined_area_code, sqlite3_column_int(row, 1)) > 0.0) ||
                            known.count(code) == 0)
                            return;
                        ++considered;
                        EXPECT_EQ(listed.count(code), 1u) << source << " " << box << ": " << code;
                    });
        EXPECT_GT(considered, 0) << box;
        // And the choice, where PROJ knows it, is one of them.
        std::string version;
        const epsg_code chosen = registry.find_transformation_for_overlap(source, target, user_defined_area_code, 1,
                                                                          version, 0.0);
        EXPECT_NE(chosen, 0) << box;
        if (known.count(chosen) != 0) {
            EXPECT_EQ(listed.count(chosen), 1u) << box << ": " << chosen;
        }
    }
    EXPECT_EQ(boxes, 3);
}

} // namespace
