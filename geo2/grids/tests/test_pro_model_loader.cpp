// Models on PRO drawings: projects written through the CAD/DTM adapter and
// read by the PRO loader, the mesh compared with the engine's own linking
// of the same layer with the same limits.
#include "dtm/TMProjectFile.h"
#include "geo2/grids/drawing_loaders.h"
#include "grids_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <set>
#include <sstream>

namespace
{

using namespace gridtest;
using namespace Hvl::geo2;

using plan_corner = std::array<double, 2>;
using plan_triangle = std::array<plan_corner, 3>;

plan_triangle sorted_corners(plan_triangle t)
{
    std::sort(t.begin(), t.end());
    return t;
}

// A project whose named layer holds count random terrain points over
// 0..1000 m (heights 0..10 m), not linked; a point layer beside it.
void write_pro_model(const std::string& path, const std::string& layer_name, int count)
{
    CTMProjectFile project(path.c_str(), 0, 0, 0);
    ASSERT_EQ(project.GetStatus(), 0);
    const int layer = project.NewLayer(layer_name.c_str());
    CTMProjectFile::Guard guard(project);
    std::mt19937 random(300);
    std::uniform_real_distribution<double> coordinate(0.0, 1000.0);
    for (int k = 0; k < count; ++k) {
        const double x = coordinate(random), y = coordinate(random);
        int pt = 0, rec = 0;
        ASSERT_EQ(TM_NewPtRec(x, y, coordinate(random) / 100.0, layer, 0, 0, &pt, &rec), 0);
    }
    int lock = 0;
    ASSERT_EQ(TM_WriteProject(0, nullptr, &lock), 0);
}

// The engine's triangles of the layer linked with the limits (radians,
// metres), as sorted plan corners.
std::set<plan_triangle> engine_triangles(const std::string& path, const std::string& layer_name, double angle_rad,
                                         double distance)
{
    CTMProjectFile project(path.c_str(), 0, 0, 0);
    CTMProjectFile::Guard guard(project);
    const int layer = project.FindLayer(layer_name.c_str());
    EXPECT_EQ(CTMProjectFile::SetLinkSettings(angle_rad, distance, 1), 0);
    EXPECT_TRUE(project.LinkDtm(layer, nullptr));
    std::string dump(TM_TestDumpProject(nullptr, 0) + 1, '\0');
    TM_TestDumpProject(dump.data(), dump.size());
    std::set<plan_triangle> out;
    std::istringstream in(dump);
    std::string line;
    const std::string head = "dtm " + std::to_string(layer) + " triangle ";
    while (std::getline(in, line))
        if (line.rfind(head, 0) == 0) {
            std::istringstream s(line.substr(head.size()));
            plan_triangle t;
            for (auto& c : t) {
                int pt = 0;
                double z = 0;
                s >> pt;
                TM_GetPtXyz(pt, &c[0], &c[1], &z);
            }
            out.insert(sorted_corners(t));
        }
    return out;
}

std::set<plan_triangle> mesh_triangles(const drawing_mesh& mesh)
{
    std::set<plan_triangle> out;
    for (const auto& t : mesh.triangles) {
        plan_triangle c;
        for (int j = 0; j < 3; ++j)
            c[j] = {mesh.points.at(t[j]).x, mesh.points.at(t[j]).y};
        EXPECT_TRUE(out.insert(sorted_corners(c)).second);
    }
    return out;
}

class ProDrawingModel : public testing::Test
{
  protected:
    void SetUp() override { settings = std::make_shared<test_settings>(); }

    bool Load(const std::string& path, drawing_mesh& mesh, drawing_areas& areas)
    {
        scoped_settings scope(settings);
        pro::pro_loader loader;
        loader.set_file_name(path);
        return loader.load(mesh, areas);
    }

    scratch_folder folder{"pro_model_loader"};
    std::shared_ptr<test_settings> settings;
};

TEST_F(ProDrawingModel, GeoidLayerLoadsAsTheEnginesNetwork)
{
    const std::string path = folder.file("model.pro");
    write_pro_model(path, "GEOIDPOINTS", 300);
    drawing_mesh mesh;
    Hvl::cg::area kept;
    kept.push_back(Hvl::cg::area_ring({{1, 1}, {2, 2}}, false));
    drawing_areas areas = {kept};
    const drawing_areas before = areas;
    ASSERT_TRUE(Load(path, mesh, areas));
    EXPECT_EQ(mesh.points.size(), 300u);
    // The settings' defaults, 1010 m and 160 degrees, with the angle in radians.
    EXPECT_EQ(mesh_triangles(mesh), engine_triangles(path, "GEOIDPOINTS", 160.0 * M_PI / 180.0, 1010.0));
    EXPECT_EQ(areas, before); // PRO drawings hold no areas
}

TEST_F(ProDrawingModel, LinkSettingsPruneAsTheEngineDoes)
{
    const std::string path = folder.file("pruned.pro");
    write_pro_model(path, "GEOIDPOINTS", 300);
    const struct {
        double distance_m, angle_deg;
    } cases[] = {{150.0, 160.0}, {1010.0, 120.0}, {80.0, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance_m);
        settings->doubles["tin_link_distance_m"] = c.distance_m;
        settings->doubles["tin_link_angle_deg"] = c.angle_deg;
        drawing_mesh mesh;
        drawing_areas areas;
        ASSERT_TRUE(Load(path, mesh, areas));
        const auto want = engine_triangles(path, "GEOIDPOINTS", c.angle_deg * M_PI / 180.0, c.distance_m);
        EXPECT_EQ(mesh_triangles(mesh), want);
        EXPECT_LT(want.size(), engine_triangles(path, "GEOIDPOINTS", 0.0, 0.0).size());
    }
}

TEST_F(ProDrawingModel, FilesThatAreNoModel)
{
    write_file(folder.file("garbage.pro"), {'n', 'o', ' ', 'p', 'r', 'o'});
    write_pro_model(folder.file("other.pro"), "CONTOURS", 20);
    const std::string missing = folder.file("missing.pro");
    for (const std::string& path : {missing, folder.file("garbage.pro")}) {
        SCOPED_TRACE(path);
        drawing_mesh mesh;
        mesh.points = {{5, 5, 5}};
        drawing_areas areas = {{}};
        EXPECT_FALSE(Load(path, mesh, areas));
        EXPECT_EQ(mesh.points.size(), 1u);
        EXPECT_EQ(areas.size(), 1u);
    }
    EXPECT_FALSE(std::filesystem::exists(missing)); // the read wrote nothing
    // A drawing without the geoid layer is a model without triangles.
    drawing_mesh mesh;
    mesh.points = {{5, 5, 5}};
    drawing_areas areas;
    EXPECT_TRUE(Load(folder.file("other.pro"), mesh, areas));
    EXPECT_TRUE(mesh.points.empty());
    EXPECT_TRUE(mesh.triangles.empty());
}

} // namespace
