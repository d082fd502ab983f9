// PRO drawings reach another coordinate reference through the PRO reader's
// transform: a drawing in WGS 84 degrees read with the coordinate manager's
// WGS 84 to UTM zone 31N transform, against PROJ's cs2cs
// (data/pro_utm_reference.txt, made by data/make_pro_utm_reference.sh).
#include "dtm/TMProjectFile.h"
#include "dtm/pro_reader.h"
#include "geo2/manager/coordinate_transform.h"
#include "geo2/projections/transverse_mercator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace cad = Hvl::cad;
using Hvl::geo2::vertex3;

// Vertices keep the order of the file, because the test pairs them with the drawing by index. If
// the file cannot be opened the result is empty, and the size check in the test stops there.
std::vector<vertex3> pro_utm_reference()
{
    std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/pro_utm_reference.txt");
    std::vector<vertex3> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        vertex3 v;
        std::istringstream(line) >> v.x >> v.y >> v.z;
        out.push_back(v);
    }
    return out;
}

// The datum is added before it is selected by name, and the projection is set before the
// operations are prepared. Only then does the transform receive the manager.
Hvl::geo2::coordinate_transform wgs84_to_utm31()
{
    using namespace Hvl::geo2;
    const datum_ellipsoid wgs84("WGS 84", 6378137.0, 298.257223563); // EPSG:7030
    coordinate_manager m;
    m.add_datum(geodetic_datum("WGS 84", wgs84, datum_meridian()));
    m.select_datum("WGS 84");
    // The central meridian is given in radians, 3 degrees being about 0.05236, although the
    // transform itself takes its input in degrees.
    transverse_mercator tm(wgs84, {3.0 * 0.017453292519943295, 0.0}, {500000.0, 0.0}, 0.9996); // EPSG:16031
    m.set_map_projection(&tm, true);
    m.prepare_operations();
    coordinate_transform t;
    t.add_manager_and_use(m);
    // Both ends name the same datum, so only the projection changes the coordinates. EXPECT is
    // used because ASSERT cannot return from a function that has a result.
    EXPECT_TRUE(t.set_ends("WGS 84", 0x8212, "WGS 84", 0x802C)); // degrees to grid metres
    return t;
}

class ProReprojection : public testing::Test {
protected:
    void SetUp() override
    {
        const char* base = std::getenv("HVL_TEST_TMP");
        // The process id keeps test programs running at the same time out of each other's folder.
        folder = std::filesystem::path(base ? base : "/tmp") / ("pro_reprojection_" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        path = (folder / "wgs84.pro").string();
        CTMProjectFile project(path.c_str(), 0, 0, 0);
        ASSERT_EQ(project.GetStatus(), 0);
        const int dtm = project.NewLayer("GEOIDPOINTS");
        // The TM_ calls below take no project argument. The guard is held across them and released
        // before the project, as locals are destroyed in reverse order.
        CTMProjectFile::Guard guard(project);
        int pt = 0, rec = 0;
        ASSERT_EQ(TM_NewPtRec(2.5, 48.5, 10.0, 0, 0, 0, &pt, &rec), 0);
        // Two x, y pairs, so the count passed on is 2 vertices, not 4 numbers.
        const double xy[] = {2.9, 51.9, 3.1, 52.1};
        ASSERT_GT(project.NewPolyline(xy, 2, "PL", 0), 0);
        // Corners of a 0.1 degree square, each with its own height, so that a mix-up in vertex
        // order also shows in z.
        const double dtm_points[4][3] = {{1.2, 43.7, 5}, {1.3, 43.7, 6}, {1.2, 43.8, 7}, {1.3, 43.8, 8}};
        for (const auto& p : dtm_points)
            ASSERT_EQ(TM_NewPtRec(p[0], p[1], p[2], dtm, 0, 0, &pt, &rec), 0);
        ASSERT_TRUE(project.LinkDtm(dtm, nullptr));
        int lock = 0;
        // The reader is given only the path, so the drawing must be on disk before SetUp ends.
        ASSERT_EQ(TM_WriteProject(0, nullptr, &lock), 0);
    }
    // GoogleTest runs this even when an ASSERT in SetUp fails, so a half-written folder is removed
    // too.
    void TearDown() override { std::filesystem::remove_all(folder); }

    // The point, the PLINE's vertices and the mesh vertices, in that order.
    static std::vector<vertex3> drawn(const cad::group& g)
    {
        std::vector<vertex3> out;
        // Casting to a reference throws std::bad_cast on another type, so an unexpected tree fails
        // the test instead of being misread.
        const auto& points = dynamic_cast<const cad::group&>(*g.children.at(0));
        const auto& mesh_layer = dynamic_cast<const cad::group&>(*g.children.at(1));
        EXPECT_EQ(points.children.size(), 2u);
        out.push_back(dynamic_cast<const cad::point_3d&>(*points.children.at(0)).position());
        const auto& line = dynamic_cast<const cad::line&>(*points.children.at(1));
        for (const auto& v : dynamic_cast<const cad::geom::line_3d&>(*line.at(0)).vertices)
            out.push_back(v);
        for (const auto& v : dynamic_cast<const cad::triangle_mesh&>(*mesh_layer.children.at(0)).points)
            out.push_back(v);
        return out;
    }

    std::filesystem::path folder;
    std::string path;
};

TEST_F(ProReprojection, ReaderTransformMovesEveryCoordinate)
{
    const std::vector<vertex3> want = pro_utm_reference();
    // One point, two line vertices and four mesh corners make seven, at indices 0, 1 to 2 and 3 to
    // 6.
    ASSERT_EQ(want.size(), 7u);
    const Hvl::geo2::coordinate_transform to_utm = wgs84_to_utm31();
    cad::pro::reader reader;
    cad::group g;
    reader.convert(path, g, to_utm, {});
    const std::vector<vertex3> got = drawn(g);
    // Must stop the test on a mismatch, since the loop indexes both lists up to the reference's
    // size.
    ASSERT_EQ(got.size(), want.size());
    constexpr double tol_m = 0.001; // 1 mm
    for (size_t k = 0; k < want.size(); ++k) {
        EXPECT_NEAR(got[k].x, want[k].x, tol_m) << k;
        EXPECT_NEAR(got[k].y, want[k].y, tol_m) << k;
        EXPECT_NEAR(got[k].z, want[k].z, tol_m) << k;
    }

    // The identity keeps the degrees.
    cad::pro::reader same;
    cad::group h;
    same.convert(path, h, Hvl::geo2::identity(), {});
    const std::vector<vertex3> kept = drawn(h);
    ASSERT_EQ(kept.size(), 7u);
    // Exact equality shows that the file and reader leave the coordinates unrounded. Index 2 is
    // the line's second vertex and index 6 the last mesh corner.
    EXPECT_EQ(kept[0], vertex3(2.5, 48.5, 10.0));
    EXPECT_EQ(kept[2].x, 3.1);
    EXPECT_EQ(kept[6], vertex3(1.3, 43.8, 8.0));
}

} // namespace
