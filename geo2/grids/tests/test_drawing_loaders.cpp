// Models from drawings: zmt files written with the zmt writer, PRO drawings
// as groups made in memory (PRO projects on disk: test_pro_model_loader.cpp),
// and the element search with its visitors.
#include "cad/zmt_writer.h"
#include "geo2/grids/drawing_loaders.h"
#include "geo2/grids/loader_registry.h"
#include "grids_test_support.h"

#include <gtest/gtest.h>

namespace
{

using namespace gridtest;
using namespace Hvl::geo2;
namespace cad = Hvl::cad;

constexpr cad::attribute_code kName = cad::four_cc("name");

std::unique_ptr<cad::group> named_group(const std::string& name)
{
    auto g = std::make_unique<cad::group>();
    g->string_attributes[kName] = name;
    return g;
}

std::unique_ptr<cad::triangle_mesh> mesh_of(double z)
{
    auto m = std::make_unique<cad::triangle_mesh>();
    m->points = {{0, 0, z}, {10, 0, z}, {0, 10, z}};
    m->triangles = {{0, 1, 2}};
    return m;
}

std::unique_ptr<cad::area> square_area(double size, bool with_arc = false)
{
    auto a = std::make_unique<cad::area>();
    cad::area_edge outer;
    outer.geometry.push_back(std::make_unique<cad::geom::line>(
        std::vector<Hvl::vertex<double>>{{0, 0}, {size, 0}, {size, size}}));
    outer.geometry.push_back(std::make_unique<cad::geom::line>(std::vector<Hvl::vertex<double>>{{size, size}, {0, size}}));
    if (with_arc)
        outer.geometry.push_back(std::make_unique<cad::geom::arc>());
    a->rings.push_back(std::move(outer));
    cad::area_edge hole;
    hole.inner = true;
    hole.geometry.push_back(std::make_unique<cad::geom::line>(std::vector<Hvl::vertex<double>>{{1, 1}, {2, 1}, {2, 2}}));
    a->rings.push_back(std::move(hole));
    return a;
}

// A drawing with the geoid layer (two meshes) and, when asked, the area
// layer (a square with a hole, then an area whose ring holds an arc).
cad::group model_drawing(bool with_geoid, bool with_areas)
{
    cad::group root;
    root.children.push_back(named_group("OTHER"));
    if (with_geoid) {
        auto points = named_group("GEOIDPOINTS");
        points->children.push_back(mesh_of(1.0));
        points->children.push_back(mesh_of(2.0));
        root.children.push_back(std::move(points));
    }
    if (with_areas) {
        auto areas = named_group("GEOIDAREA");
        areas->children.push_back(square_area(10.0));
        areas->children.push_back(square_area(5.0, true));
        root.children.push_back(std::move(areas));
    }
    return root;
}

std::string write_drawing(const scratch_folder& folder, const std::string& name, const cad::group& drawing)
{
    const std::string bytes = Hvl::zmt::write_zmt_string(drawing);
    const std::string path = folder.file(name);
    write_file(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    return path;
}

drawing_areas sentinel_areas()
{
    Hvl::cg::area a;
    a.push_back(Hvl::cg::area_ring({{7, 7}}, false));
    return {a};
}

TEST(ZmtModelLoader, FirstMeshAndEveryAreaOfTheLayers)
{
    scratch_folder folder("zmt_model");
    zmt::zmt_loader loader;
    loader.set_file_name(write_drawing(folder, "model.zmtvom", model_drawing(true, true)));
    drawing_mesh mesh;
    drawing_areas areas;
    ASSERT_TRUE(loader.load(mesh, areas));
    EXPECT_TRUE(loader.loaded());
    ASSERT_EQ(mesh.points.size(), 3U);
    EXPECT_EQ(mesh.points[0].z, 1.0);
    EXPECT_EQ(mesh.triangles, (std::vector<std::array<unsigned, 3>>{{0, 1, 2}}));
    ASSERT_EQ(areas.size(), 2U);
    ASSERT_EQ(areas[0].size(), 2U);
    // Polylines appended as they stand: the shared end point stays twice.
    EXPECT_EQ(areas[0][0], (std::vector<Hvl::vertex<double>>{{0, 0}, {10, 0}, {10, 10}, {10, 10}, {0, 10}}));
    EXPECT_FALSE(areas[0][0].hole);
    EXPECT_TRUE(areas[0][1].hole);
    EXPECT_TRUE(areas[1].empty()); // a ring with an arc
}

TEST(ZmtModelLoader, MissingLayersAndFiles)
{
    scratch_folder folder("zmt_missing");
    struct missing_case {
        const char* what;
        bool geoid, areas, write;
        bool result;
        bool areas_kept;
    };
    for (const auto& k : std::vector<missing_case>{{"no area layer", true, false, true, true, true},
                                                   {"no geoid layer", false, true, true, false, true},
                                                   {"no file", true, true, false, false, true}}) {
        SCOPED_TRACE(k.what);
        zmt::zmt_loader loader;
        loader.set_file_name(k.write ? write_drawing(folder, "m.zmtvom", model_drawing(k.geoid, k.areas))
                                     : folder.file("none.zmtvom"));
        drawing_mesh mesh;
        mesh.points = {{5, 5, 5}};
        drawing_areas areas = sentinel_areas();
        EXPECT_EQ(loader.load(mesh, areas), k.result);
        EXPECT_EQ(loader.loaded(), k.result);
        EXPECT_EQ(mesh.points.size(), k.result ? 3U : 1U);
        EXPECT_EQ(areas == sentinel_areas(), k.areas_kept);
    }
    // Not a drawing at all.
    const std::string junk = folder.file("junk.zmtvom");
    write_file(junk, {1, 2, 3, 4, 5, 6, 7, 8});
    zmt::zmt_loader loader;
    loader.set_file_name(junk);
    drawing_mesh mesh;
    drawing_areas areas;
    EXPECT_FALSE(loader.load(mesh, areas));
}

TEST(ModelGeometry, FirstNamedElementAndItsFirstMesh)
{
    cad::group root = model_drawing(true, true);
    auto second = named_group("GEOIDPOINTS");
    second->children.push_back(mesh_of(9.0));
    root.children.push_back(std::move(second));
    drawing_mesh mesh;
    ASSERT_TRUE(collect_mesh(mesh, root, "GEOIDPOINTS"));
    EXPECT_EQ(mesh.points[0].z, 1.0);
    EXPECT_FALSE(collect_mesh(mesh, root, "OTHER"));
    EXPECT_EQ(mesh.points[0].z, 1.0);
    try {
        collect_mesh(mesh, root, "geoidpoints");
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "no group element named 'geoidpoints' found");
    }
    drawing_areas areas = sentinel_areas();
    collect_areas(areas, root, "OTHER");
    EXPECT_EQ(areas, sentinel_areas());
    collect_areas(areas, root, "GEOIDAREA");
    EXPECT_EQ(areas.size(), 2U);
}

TEST(ProModelLoader, GroupsInMemoryTheLastEnteredWins)
{
    cad::group root;
    auto outer = named_group("GEOIDPOINTS");
    outer->children.push_back(mesh_of(1.0));
    auto deeper = named_group("LEVEL");
    auto inner = named_group("GEOIDPOINTS");
    inner->children.push_back(mesh_of(2.0));
    inner->children.push_back(mesh_of(3.0));
    deeper->children.push_back(std::move(inner));
    outer->children.push_back(std::move(deeper));
    root.children.push_back(std::move(outer));
    auto bounds = named_group("GEOIDAREA");
    bounds->children.push_back(square_area(10.0));
    bounds->children.push_back(square_area(4.0));
    root.children.push_back(std::move(bounds));

    pro::pro_loader loader;
    drawing_mesh mesh;
    drawing_areas areas = sentinel_areas();
    ASSERT_TRUE(loader.load_group(root, mesh, areas));
    ASSERT_EQ(mesh.points.size(), 3U);
    EXPECT_EQ(mesh.points[0].z, 3.0); // the inner group's last mesh
    ASSERT_EQ(areas.size(), 2U);      // appended: the last area
    EXPECT_EQ(areas[1][0][1].x, 4.0);

    cad::group bare;
    mesh.points = {{1, 1, 1}};
    EXPECT_TRUE(loader.load_group(bare, mesh, areas));
    EXPECT_TRUE(mesh.points.empty());
    EXPECT_EQ(areas.size(), 2U);
}

TEST(DrawingLoaders, RegisterUnderTheirFormatNames)
{
    zmt::zmt_loader().register_loader();
    pro::pro_loader().register_loader();
    const tin_loader* z = loader_registry::instance().find_tin_loader("zmt");
    const tin_loader* p = loader_registry::instance().find_tin_loader("pro");
    ASSERT_NE(z, nullptr);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(dynamic_cast<const zmt::zmt_loader*>(z), nullptr);
    std::unique_ptr<tin_loader> copy(p->clone());
    EXPECT_NE(dynamic_cast<pro::pro_loader*>(copy.get()), nullptr);
    // Back to the built-in formats alone, as other tests expect them.
    loader_registry::instance().register_builtin_grid_loaders();
}

} // namespace
