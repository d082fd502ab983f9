// NTv2 files: the real grids of proj-data against an independent reader of
// their headers and against PROJ's hgridshift at grid nodes; generated files
// with several sub-grids; damaged headers.
#include "geo2/grids/ntv2_loader.h"
#include "grids_test_support.h"
#include "tools/test-support/reference_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

namespace {

using namespace gridtest;
using Hvl::geo2::ntv2_loader;

constexpr double kRadPerDeg = 0.017453292519943295;
constexpr uint16_t kRadians = 0x0212; // geographic, bit 9: limits and values in radians

struct ntv2_header_row {
    std::string file;
    uint32_t subgrids;
    std::string units, name, parent, source, target;
    double src_a, src_b, tgt_a, tgt_b, south, north, east_w, west_w, d_lat, d_lon;
    uint32_t nodes;
};

std::vector<ntv2_header_row> ntv2_header_rows()
{
    std::ifstream in(data_file("ntv2_headers.txt"));
    std::vector<ntv2_header_row> rows;
    ntv2_header_row r;
    while (in >> r.file >> r.subgrids >> r.units >> r.name >> r.parent >> r.source >> r.target >> r.src_a >> r.src_b >>
           r.tgt_a >> r.tgt_b >> r.south >> r.north >> r.east_w >> r.west_w >> r.d_lat >> r.d_lon >> r.nodes)
        rows.push_back(r);
    return rows;
}

TEST(Ntv2RealGrids, HeadersEqualTheIndependentReader)
{
    const auto rows = ntv2_header_rows();
    ASSERT_EQ(rows.size(), 4U);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.file);
        if (!std::filesystem::exists(proj_grid(r.file)))
            HVL_SKIP_WITHOUT_REFERENCE("proj-data grid " << proj_grid(r.file) << " is absent (apt-get install proj-data)");
        for (const uint16_t units : {uint16_t(0), kRadians}) {
            const double f = units ? kRadPerDeg : 1.0; // degrees with bit 9 clear
            ntv2_loader loader;
            loader.set_file_name(proj_grid(r.file));
            loader.set_units(units, 1.0, 0.0);
            ASSERT_TRUE(loader.read_header_and_size(16));
            EXPECT_EQ(loader.subgrid_count(), r.subgrids);
            EXPECT_EQ(loader.grid_name(), r.name);
            EXPECT_EQ(loader.data_offset(), 352U);
            EXPECT_EQ(loader.source_ellipsoid().name(), r.source);
            EXPECT_EQ(loader.target_ellipsoid().name(), r.target);
            EXPECT_DOUBLE_EQ(loader.source_ellipsoid().semi_major_axis(), r.src_a);
            EXPECT_NEAR(loader.source_ellipsoid().semi_minor_axis(), r.src_b, 1e-6);
            EXPECT_DOUBLE_EQ(loader.target_ellipsoid().semi_major_axis(), r.tgt_a);
            EXPECT_NEAR(loader.target_ellipsoid().semi_minor_axis(), r.tgt_b, 1e-6);
            // East-positive: the stored positive-west longitudes change sign.
            const double tol = 1e-12 * f;
            EXPECT_NEAR(loader.x_limits().min, -r.west_w / 3600.0 * f, tol);
            EXPECT_NEAR(loader.x_limits().max, -r.east_w / 3600.0 * f, tol);
            EXPECT_NEAR(loader.x_limits().step, r.d_lon / 3600.0 * f, tol);
            EXPECT_NEAR(loader.y_limits().min, r.south / 3600.0 * f, tol);
            EXPECT_NEAR(loader.y_limits().max, r.north / 3600.0 * f, tol);
            EXPECT_NEAR(loader.y_limits().step, r.d_lat / 3600.0 * f, tol);
            EXPECT_EQ(loader.x_limits().outside_factor, 0.0);
            EXPECT_EQ(loader.nx() * loader.ny(), r.nodes);
            loader.select_subgrid(0);
            EXPECT_EQ(loader.parent_name(), r.parent == "NONE" ? "" : r.parent);
            EXPECT_EQ(loader.data_offset(), 352U);
        }
    }
}

TEST(Ntv2RealGrids, NodeValuesEqualHgridshift)
{
    std::ifstream in(data_file("grid_node_references.txt"));
    std::string file;
    uint32_t row, column;
    double lon, lat, east, north;
    std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> grids;
    std::map<std::string, uint32_t> widths;
    int compared = 0;
    while (in >> file >> row >> column >> lon >> lat >> east >> north) {
        if (file.find(".gsb") == std::string::npos)
            continue;
        SCOPED_TRACE(file + " " + std::to_string(row) + " " + std::to_string(column));
        if (!std::filesystem::exists(proj_grid(file)))
            HVL_SKIP_WITHOUT_REFERENCE("proj-data grid " << proj_grid(file) << " is absent (apt-get install proj-data)");
        if (!grids.count(file)) {
            ntv2_loader loader;
            loader.set_file_name(proj_grid(file));
            loader.set_units(kRadians, 1.0, 0.0);
            ASSERT_TRUE(loader.read_header_and_size(16));
            ASSERT_TRUE(loader.load_all(grids[file].first, grids[file].second));
            widths[file] = loader.nx();
            EXPECT_NEAR(loader.x_limits().min + column * loader.x_limits().step, lon * kRadPerDeg, 1e-12);
        }
        const auto& [x, y] = grids[file];
        const std::size_t k = std::size_t(row) * widths[file] + column;
        ASSERT_LT(k, x.size());
        // PROJ holds the shifts as float32 radians; 1e-11 rad is 0.06 mm.
        constexpr double tol_rad = 1e-11;
        EXPECT_NEAR(x[k], -east * kRadPerDeg, tol_rad);
        EXPECT_NEAR(y[k], -north * kRadPerDeg, tol_rad);
        ++compared;
    }
    EXPECT_EQ(compared, 19);
}

// Three sub-grids of 100, 50 and 4 nodes; the second and third are children.
std::vector<ntv2_subgrid> three_subgrids()
{
    return {{"PARENT", "NONE", 0, 9 * 60, 0, 9 * 60, 60, 60},
            {" CHILD", "PARENT", 0, 4 * 30, 0, 9 * 30, 30, 30},
            {"CHILD2", "  CHILD ", 0, 60, 0, 60, 60, 60}};
}

TEST(Ntv2Subgrids, SelectionMovesLimitsNamesAndOffset)
{
    scratch_folder dir("ntv2_sub");
    write_file(dir.file("three.gsb"), make_ntv2(three_subgrids()));
    ntv2_loader loader;
    loader.set_file_name(dir.file("three.gsb"));
    ASSERT_TRUE(loader.read_header_and_size());
    EXPECT_EQ(loader.subgrid_count(), 3U);
    EXPECT_EQ(loader.nx(), 10U);
    EXPECT_EQ(loader.ny(), 10U);

    loader.select_subgrid(2);
    EXPECT_EQ(loader.data_offset(), 3104U); // 176 + 176 + 1600 + 176 + 800 + 176
    EXPECT_EQ(loader.grid_name(), "CHILD2");
    EXPECT_EQ(loader.parent_name(), "CHILD");

    loader.select_subgrid(1);
    ASSERT_TRUE(loader.read_header_and_size(16));
    EXPECT_EQ(loader.grid_name(), "CHILD");
    EXPECT_EQ(loader.parent_name(), "PARENT");
    EXPECT_EQ(loader.data_offset(), 176U + 176U + 1600U + 176U);
    ASSERT_EQ(loader.nx(), 10U);
    ASSERT_EQ(loader.ny(), 5U);
    EXPECT_DOUBLE_EQ(loader.x_limits().min, -270.0 / 3600.0);
    EXPECT_DOUBLE_EQ(loader.y_limits().max, 120.0 / 3600.0);

    // Delivered west to east: the west node is the last of a file row.
    std::vector<double> x, y;
    ASSERT_TRUE(loader.load_all(x, y));
    ASSERT_EQ(x.size(), 50U);
    const int r = 3, k = 2, c = 9 - k;
    EXPECT_DOUBLE_EQ(y[r * 10 + k], -(100.0 * r + c) / 3600.0);
    EXPECT_DOUBLE_EQ(x[r * 10 + k], -(r + 0.5 * c) / 3600.0);

    // Out of range: nothing changes.
    loader.select_subgrid(3);
    loader.select_subgrid(0xFFFFFFFFU);
    EXPECT_EQ(loader.grid_name(), "CHILD");
}

TEST(Ntv2Header, UnitTextEllipsoidAndNames)
{
    scratch_folder dir("ntv2_units");
    auto bytes = make_ntv2({{"ONE", "NONE", 0, 3600, 0, 3600, 3600, 3600}});
    const char minutes[] = "MINUTES ";
    std::copy(minutes, minutes + 8, bytes.begin() + 56);
    write_file(dir.file("minutes.gsb"), bytes);
    ntv2_loader loader;
    loader.set_file_name(dir.file("minutes.gsb"));
    ASSERT_TRUE(loader.read_header());
    EXPECT_EQ(loader.axis_scale(0), -1.0);
    EXPECT_EQ(loader.axis_scale(1), 1.0);
    EXPECT_EQ(loader.x_limits().max, 0.0);
    EXPECT_EQ(loader.y_limits().max, 3600.0);
    EXPECT_NEAR(loader.source_ellipsoid().inverse_flattening(), 294.9786982, 5e-8);
    EXPECT_EQ(loader.source_ellipsoid().name(), "NAD27");
}

TEST(Ntv2Header, SecondsWestLongitudeBecomesDegreesEast)
{
    scratch_folder dir("ntv2_west");
    write_file(dir.file("w.gsb"), make_ntv2({{"W", "NONE", 0, 3600, 504000, 511200, 3600, 3600}}));
    ntv2_loader loader;
    loader.set_file_name(dir.file("w.gsb"));
    ASSERT_TRUE(loader.read_header());
    EXPECT_DOUBLE_EQ(loader.x_limits().min, -142.0);
    EXPECT_DOUBLE_EQ(loader.x_limits().max, -140.0);
}

// Damaged files: each is refused (header unread, no sub-grids) and nothing is
// read beyond the file (the sanitizer build shows it).
TEST(Ntv2Header, DamagedFilesAreRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const ntv2_subgrid good{"G", "NONE", 0, 3600, 0, 7200, 3600, 3600};
    struct damage {
        const char* legend;
        std::vector<uint8_t> bytes;
    };
    auto with = [&](ntv2_subgrid s, int32_t count = -1) { return make_ntv2({s}, count); };
    auto cut = [](std::vector<uint8_t> b, std::size_t n) {
        b.resize(n);
        return b;
    };
    ntv2_subgrid zero_step = good, negative_step = good, nan_step = good, reversed = good, wrong_nodes = good,
                 huge = good, nan_limit = good;
    zero_step.d_lat = 0.0;
    zero_step.nodes = 6;
    negative_step.d_lon = -3600.0;
    negative_step.nodes = 6;
    nan_step.d_lat = nan;
    nan_step.nodes = 6;
    reversed.north = -3600;
    reversed.nodes = 6;
    wrong_nodes.nodes = 5;
    huge.north = 3600.0 * 4e9;
    huge.nodes = 6;
    nan_limit.west = nan;
    nan_limit.nodes = 6;
    const damage cases[] = {
        {"overview cut short", cut(with(good), 100)},
        {"first sub-grid header cut short", cut(with(good), 200)},
        {"records cut short", cut(with(good), with(good).size() - 16)},
        {"sub-grid count 0", with(good, 0)},
        {"negative sub-grid count", with(good, -1000)},
        {"more sub-grids than the file holds", with(good, 1000000)},
        {"two sub-grids announced, one present", with(good, 2)},
        {"zero step", with(zero_step)},
        {"negative step", with(negative_step)},
        {"NaN step", with(nan_step)},
        {"NaN limit", with(nan_limit)},
        {"north below south", with(reversed)},
        {"node count differs from columns x rows", with(wrong_nodes)},
        {"huge row count", with(huge)},
    };
    scratch_folder dir("ntv2_bad");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        write_file(dir.file("bad.gsb"), c.bytes);
        ntv2_loader loader;
        loader.set_file_name(dir.file("bad.gsb"));
        EXPECT_FALSE(loader.read_header_and_size(16));
        EXPECT_FALSE(loader.header_read());
        EXPECT_EQ(loader.subgrid_count(), 0U);
        loader.select_subgrid(0);
        std::vector<double> x, y;
        EXPECT_FALSE(loader.load_all(x, y));
        EXPECT_FALSE(loader.load_around(0, 0, x, y));
    }
}

} // namespace
