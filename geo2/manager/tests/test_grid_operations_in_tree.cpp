// Every NTv2 transformation of the dataset whose grid proj-data installs,
// moved on both routes with the grid in the data tree's Shift folder and
// with it left out (tests/data/grid_operation_reference.txt,
// make_grid_operation_reference.py): a point is moved by the operation the
// transform names, within 1 mm of cct running it, or flagged with its
// message; never handed back unmoved with status 0. Where the grid is the
// most accurate transformation between the two CRS it is the one named.
// Where neither end is taken for WGS 84 and the route joins each to it, the
// point is moved by two operations and only the move itself is checked.
#include "geo2/manager/crs_transform.h"

#include "geo2/manager/tests/crs_transform_fixture.h"
#include "geo2/manager/tests/grid_tree_settings.h"
#include "tools/test-support/reference_data.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace grid_operations_in_tree {

namespace g = Hvl::geo2;

struct grid_row {
    int64_t operation = 0;
    int source = 0, target = 0;
    std::string file;
    double lon = 0.0, lat = 0.0;
    bool best = false;
};

struct reference_file {
    std::vector<grid_row> grids;
    // (operation, source, target) -> cct's result at the grid row's point.
    std::map<std::tuple<int64_t, int, int>, std::pair<double, double>> moved;
    // (operation, source, target): joins one end to WGS 84 or ETRS89.
    std::set<std::tuple<int64_t, int, int>> through_wgs84;
};

const reference_file& reference()
{
    static const reference_file file = [] {
        reference_file f;
        for (const std::vector<std::string>& fields : mgrtest::tab_separated_lines("grid_operation_reference.txt")) {
            if (fields.size() == 7 && fields[0] == "G") {
                grid_row r;
                r.operation = std::atoll(fields[1].c_str());
                r.source = std::atoi(fields[2].c_str());
                r.target = std::atoi(fields[3].c_str());
                r.file = fields[4];
                std::istringstream(fields[5]) >> r.lon >> r.lat;
                r.best = fields[6] == "1";
                f.grids.push_back(r);
            } else if (fields.size() == 4 && fields[0] == "W") {
                f.through_wgs84.insert(
                    {std::atoll(fields[1].c_str()), std::atoi(fields[2].c_str()), std::atoi(fields[3].c_str())});
            } else if (fields.size() == 6 && fields[0] == "O") {
                double lon = 0.0, lat = 0.0;
                std::istringstream(fields[5]) >> lon >> lat;
                f.moved[{std::atoll(fields[1].c_str()), std::atoi(fields[2].c_str()), std::atoi(fields[3].c_str())}] =
                    {lon, lat};
            }
        }
        return f;
    }();
    return file;
}

class GridOperationsInTree : public mgrtest::crs_transform_fixture {};

TEST_F(GridOperationsInTree, MovedByTheOperationNamedWithTheGridAndWithout)
{
    ASSERT_GE(reference().grids.size(), 10U);
    for (const grid_row& r : reference().grids) {
        if (!hvl_test::proj_data_settings::installed(r.file)) {
            HVL_NOTE_WITHOUT_REFERENCE("proj-data grid " << r.file << " is absent: EPSG:" << r.operation
                                                         << " passed by (apt-get install proj-data)");
            continue;
        }
        for (const bool present : {true, false}) {
            mgrtest::grid_tree tree(true, present ? std::string() : r.file);
            ASSERT_EQ(tree.holds(r.file), present);
            const auto source = epsg_entry(r.source);
            const auto target = epsg_entry(r.target);
            for (int route = 0; route < 2; ++route) {
                SCOPED_TRACE("EPSG:" + std::to_string(r.operation) + " " + std::to_string(r.source) + " -> " +
                             std::to_string(r.target) + (present ? " with " : " without ") + r.file + ", " +
                             mgrtest::route_name(route));
                double x = r.lon;
                double y = r.lat;
                const auto t = mgrtest::moved_on_route(source.get(), target.get(), route, x, y);
                ASSERT_TRUE(t->valid) << t->message;
                if (t->Status() == g::CrsTransform::outside_area_status ||
                    t->Status() == g::CrsTransform::ballpark_status) {
                    EXPECT_NE(t->point_message, "");
                    continue;
                }
                ASSERT_EQ(t->Status(), 0) << t->point_message;
                // Two datums: an operation of the dataset moved the point.
                ASSERT_NE(t->point_transformation, 0);
                EXPECT_GT(mgrtest::metres_apart_in_degrees(x, y, r.lon, r.lat), 0.01);
                if (present && r.best) {
                    EXPECT_EQ(t->point_transformation, r.operation);
                }
                if (!present) {
                    EXPECT_NE(t->point_transformation, r.operation);
                }
                // Each end joined to WGS 84: two operations moved the point,
                // the source end's named.
                if (reference().through_wgs84.count({t->point_transformation, r.source, r.target}) != 0)
                    continue;
                const auto expected = reference().moved.find({t->point_transformation, r.source, r.target});
                ASSERT_NE(expected, reference().moved.end()) << "no cct row for EPSG:" << t->point_transformation;
                EXPECT_LE(mgrtest::metres_apart_in_degrees(x, y, expected->second.first, expected->second.second),
                          1e-3)
                    << "(" << x << ", " << y << "), cct EPSG:" << t->point_transformation << " ("
                    << expected->second.first << ", " << expected->second.second << ")";
            }
        }
    }
}

// The other way, with the grid in the tree: from cct's result back to the
// grid row's point by the same grid, on both routes. Its ellipsoids show
// no direction for a grid between two datums on one ellipsoid (CH1903 and
// CH1903+): only the definition's own says which way the shift runs.
TEST_F(GridOperationsInTree, MovedBackByTheGridTheOtherWay)
{
    mgrtest::grid_tree tree(true);
    int tried = 0;
    for (const grid_row& r : reference().grids) {
        const auto forward = reference().moved.find({r.operation, r.source, r.target});
        if (!r.best || !tree.holds(r.file) || forward == reference().moved.end())
            continue;
        const auto source = epsg_entry(r.target);
        const auto target = epsg_entry(r.source);
        for (int route = 0; route < 2; ++route) {
            SCOPED_TRACE("EPSG:" + std::to_string(r.operation) + " " + std::to_string(r.target) + " -> " +
                         std::to_string(r.source) + ", " + mgrtest::route_name(route));
            double x = forward->second.first;
            double y = forward->second.second;
            const auto t = mgrtest::moved_on_route(source.get(), target.get(), route, x, y);
            ASSERT_TRUE(t->valid) << t->message;
            ASSERT_EQ(t->Status(), 0) << t->point_message;
            EXPECT_EQ(t->point_transformation, r.operation);
            EXPECT_LE(mgrtest::metres_apart_in_degrees(x, y, r.lon, r.lat), 1e-3)
                << "(" << x << ", " << y << "), the grid row's point (" << r.lon << ", " << r.lat << ")";
            ++tried;
        }
    }
    if (tried == 0)
        HVL_NOTE_WITHOUT_REFERENCE("no proj-data grid of the reference is installed (apt-get install proj-data)");
}

} // namespace grid_operations_in_tree
