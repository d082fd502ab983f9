// Every geographic CRS of the EPSG dataset that an operation joins to WGS
// 84, and every one on a prime meridian other than Greenwich, as its EPSG
// code, as PROJ's WKT1_GDAL and as its WKT1_ESRI text, moved at the centre
// of its area of use toward EPSG:4326 and (another meridian) toward the
// Greenwich CRS of its datum in the same form, on the route the build
// chooses and over the two coordinate managers, against cs2cs
// (tests/data/geographic_wgs84_reference.txt,
// make_geographic_wgs84_reference.py): within 1 mm, or flagged as outside
// the area of use (6) or a ballpark (7) with the message saying so. Where
// the transformation taken toward WGS 84 is not PROJ's at that point, the
// table below names it. Toward WGS 84 every route names the operation that
// moved the point and is within 1 mm of cct running it
// (geographic_wgs84_operations.txt, from the same script); also with
// proj-data's grids in the data tree's Shift folder.
#include "geo2/manager/crs_transform.h"

#include "geo2/manager/tests/crs_transform_fixture.h"
#include "geo2/manager/tests/grid_tree_settings.h"
#include "tools/test-support/proj_grid_required.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace geographic_wgs84_routes {

namespace g = Hvl::geo2;

struct reference_row {
    int source = 0, target = 0;
    char form = 'C'; // C the EPSG code, G WKT1_GDAL, E WKT1_ESRI
    double x = 0.0, y = 0.0;
    double lon = 0.0, lat = 0.0;
    bool moved = false;
};

struct reference_file {
    std::map<std::pair<int, char>, std::string> texts;
    std::vector<reference_row> rows;
};

const reference_file& reference()
{
    static const reference_file file = [] {
        reference_file f;
        for (const std::vector<std::string>& fields : mgrtest::tab_separated_lines("geographic_wgs84_reference.txt")) {
            if (fields.size() == 4 && fields[0] == "T") {
                f.texts[{std::atoi(fields[1].c_str()), fields[2][0]}] = fields[3];
            } else if (fields.size() >= 6 && fields[0] == "P") {
                reference_row r;
                r.source = std::atoi(fields[1].c_str());
                r.target = std::atoi(fields[2].c_str());
                r.form = fields[3][0];
                std::istringstream(fields[4]) >> r.x >> r.y;
                r.moved = fields[5] != "-";
                if (r.moved)
                    std::istringstream(fields[5]) >> r.lon >> r.lat;
                f.rows.push_back(r);
            }
        }
        return f;
    }();
    return file;
}

// The CRS in the row's form; the target EPSG:4326 always by its code.
std::unique_ptr<g::CrsEntry> entry_of(int code, char form)
{
    if (form == 'C' || code == 4326)
        return mgrtest::entry_of_definition("EPSG:" + std::to_string(code));
    const auto text = reference().texts.find({code, form});
    return text != reference().texts.end() ? mgrtest::entry_of_definition(text->second) : nullptr;
}

// The transformation both routes take toward WGS 84 where cs2cs takes
// another, by source (0: none, the point stays). By cause:
const std::map<int, int64_t> operation_taken = {
    // PROJ's transformation is not in the v9.6 dataset: Israel 1993 (2)
    // 9676, Pampa del Castillo (2) 9259, Gulshan 303 (2) 9679.
    {4141, 1073}, {4161, 15845}, {4682, 15779},
    // WGS 84 equivalents (wgs84_equivalence, on by default), taken for WGS
    // 84 itself where PROJ applies NAD83(CSRS) (2) 1946, and POSGAR 2007
    // (2) 9264 and CR05 (2) 9752, which v9.6 lacks.
    {4617, 0}, {5340, 0}, {5365, 0},
    // PROJ's ballpark where no area of its newer dataset holds the point
    // (Camacupa 1948 offshore, Padang and Padang (Jakarta), Monte Mario
    // (Rome)); here a transformation whose v9.6 area holds it moves it.
    {4220, 8393}, {4280, 8452}, {4808, 8452}, {4806, 1660},
    // PROJ runs WGS 84 to NTF (3) (15960, the ntf_r93 grid on WGS 84)
    // backward (for NTF (Paris) as its ESRI text only); the search takes NTF
    // to WGS 84 (1), 1193, forward.
    {4275, 1193}, {4807, 1193},
    // As ESRI texts cs2cs takes another transformation than for the code
    // (Bogota 1975 (Bogota), ONGD14); the other forms are cs2cs's.
    {4802, 1125}, {7373, 7443},
};

// cct's result at the row's point of each transformation of the dataset
// between the source and WGS 84 (or ETRS89), by source and operation.
const std::map<std::pair<int, int64_t>, std::pair<double, double>>& operation_results()
{
    static const auto results = [] {
        std::map<std::pair<int, int64_t>, std::pair<double, double>> out;
        std::ifstream in(mgrtest::data_path("geographic_wgs84_operations.txt"));
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string tag;
            int source = 0;
            int64_t operation = 0;
            double lon = 0.0, lat = 0.0, moved_lon = 0.0, moved_lat = 0.0;
            if (fields >> tag >> source >> operation >> lon >> lat >> moved_lon >> moved_lat && tag == "O")
                out[{source, operation}] = {moved_lon, moved_lat};
        }
        return out;
    }();
    return results;
}

class GeographicWgs84Routes : public mgrtest::crs_transform_fixture {
protected:
    // The rows of one form, each on both routes: within 1 mm of cs2cs, or
    // of cct running the operation taken where the table names one, or
    // flagged.
    void check_form(char form)
    {
        int moved = 0;
        int flagged = 0;
        for (const reference_row& r : reference().rows) {
            if (r.form != form || !r.moved)
                continue;
            SCOPED_TRACE(std::to_string(r.source) + " -> " + std::to_string(r.target) + " as " + form);
            const auto source = entry_of(r.source, form);
            const auto target = entry_of(r.target, form);
            ASSERT_TRUE(source && source->ok) << (source ? source->message : "no text");
            ASSERT_TRUE(target && target->ok) << (target ? target->message : "no text");
            const auto taken = r.target == 4326 ? operation_taken.find(r.source) : operation_taken.end();
            double on_route[2][2] = {};
            int status_on[2] = {-1, -2};
            for (int route = 0; route < 2; ++route) {
                SCOPED_TRACE(mgrtest::route_name(route));
                double x = r.x;
                double y = r.y;
                const auto t = mgrtest::moved_on_route(source.get(), target.get(), route, x, y);
                ASSERT_TRUE(t->valid) << t->message;
                const int status = t->Status();
                status_on[route] = status;
                on_route[route][0] = x;
                on_route[route][1] = y;
                if (status == g::CrsTransform::outside_area_status || status == g::CrsTransform::ballpark_status) {
                    EXPECT_NE(t->point_message, "");
                    ++flagged;
                    continue;
                }
                ASSERT_EQ(status, 0) << t->point_message;
                ++moved;
                // Toward WGS 84 the operation named is the one that moved the
                // point: cct running it gives the point, where cs2cs takes
                // the same one or another (the table above, or a grid of
                // proj-data the tree does not hold).
                const int64_t named = t->point_transformation;
                if (taken != operation_taken.end()) {
                    EXPECT_EQ(named, taken->second);
                }
                std::pair<double, double> expected{r.lon, r.lat};
                const char* by = "cs2cs";
                if (taken != operation_taken.end() && taken->second == 0) {
                    // Taken for WGS 84 itself: the point stays (degrees on
                    // Greenwich, as these sources give them).
                    EXPECT_EQ(named, 0);
                    expected = {r.x, r.y};
                    by = "the point as given";
                } else if (r.target == 4326 && named != 0) {
                    const auto result = operation_results().find({r.source, named});
                    ASSERT_NE(result, operation_results().end()) << "no cct row for EPSG:" << named;
                    expected = result->second;
                    by = "cct";
                }
                EXPECT_LE(mgrtest::metres_apart_in_degrees(x, y, expected.first, expected.second), 1e-3)
                    << "(" << x << ", " << y << "), " << by << " EPSG:" << named << " (" << expected.first << ", "
                    << expected.second << ")";
            }
            // Flagged alike or not at all, the two routes put the point in
            // one place (a ballpark's zero shift too).
            if (status_on[0] == status_on[1]) {
                EXPECT_LE(mgrtest::metres_apart_in_degrees(on_route[0][0], on_route[0][1], on_route[1][0],
                                                           on_route[1][1]),
                          1e-3);
            }
        }
        // Most rows move, unflagged.
        EXPECT_GT(moved, 4 * flagged);
        EXPECT_GE(moved + flagged, 2 * 380);
    }
};

TEST_F(GeographicWgs84Routes, ByEpsgCode) { check_form('C'); }

TEST_F(GeographicWgs84Routes, AsWkt1Gdal) { check_form('G'); }

TEST_F(GeographicWgs84Routes, AsWkt1Esri) { check_form('E'); }

// The same with the data tree's Shift folder as a user fills it: proj-data's
// grids copied in beside the shipped ones (CHENYX06_etrs.gsb, which the
// dataset names CHENyx06_ETRS.gsb, among them).
class GeographicWgs84RoutesInTree : public GeographicWgs84Routes {
protected:
    void SetUp() override
    {
        GeographicWgs84Routes::SetUp();
        for (const char* grid : {"CHENYX06_etrs.gsb", "CHENYX06a.gsb", "BETA2007.gsb", "nzgd2kgrid0005.gsb",
                                 "ntf_r93.gsb"})
            HVL_REQUIRE_PROJ_GRID(grid);
        tree_ = std::make_unique<mgrtest::grid_tree>(true);
    }
    void TearDown() override
    {
        tree_.reset();
        GeographicWgs84Routes::TearDown();
    }
    std::unique_ptr<mgrtest::grid_tree> tree_;
};

TEST_F(GeographicWgs84RoutesInTree, ByEpsgCode) { check_form('C'); }

TEST_F(GeographicWgs84RoutesInTree, AsWkt1Gdal) { check_form('G'); }

TEST_F(GeographicWgs84RoutesInTree, AsWkt1Esri) { check_form('E'); }

// NAD83(CSRS) is taken for WGS 84 on both routes while the equivalence is
// on; with it off the managers apply the dataset's transformation, 1946,
// as cs2cs does.
TEST_F(GeographicWgs84Routes, WithoutTheEquivalenceNad83CsrsIsShifted)
{
    int rows = 0;
    for (const reference_row& r : reference().rows) {
        if (r.source != 4617 || r.target != 4326 || !r.moved)
            continue;
        SCOPED_TRACE(r.form);
        const auto source = entry_of(r.source, r.form);
        const auto target = entry_of(r.target, r.form);
        g::CrsTransform t(mgrtest::guarded_registry(), nullptr, source.get(), target.get());
        t.wgs84_equivalence = false;
        mgrtest::over_managers(t);
        ASSERT_TRUE(t.valid) << t.message;
        double x = r.x;
        double y = r.y;
        t.Transform2D(x, y);
        EXPECT_EQ(t.Status(), 0) << t.point_message;
        EXPECT_LE(mgrtest::metres_apart_in_degrees(x, y, r.lon, r.lat), 1e-3)
            << "(" << x << ", " << y << "), cs2cs (" << r.lon << ", " << r.lat << ")";
        // 1.27 m from where the equivalence leaves it.
        EXPECT_GT(mgrtest::metres_apart_in_degrees(x, y, r.x, r.y), 1.0);
        ++rows;
    }
    EXPECT_EQ(rows, 3);
}

} // namespace geographic_wgs84_routes

