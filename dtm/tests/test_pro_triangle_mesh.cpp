// The DTM mesh of a PRO layer rebuilt from the engine's link graph, against
// the engine's own triangle list (the project dump, as sorted point-number
// triples).
#include "dtm/pro_triangle_mesh.h"

#include "dtm_test_support.h"
#include "geo2/operations/transform.h"

#include <array>
#include <random>
#include <set>
#include <sstream>

namespace
{

using Hvl::cad::group;
using Hvl::cad::triangle_mesh;
using mesh_triple = std::array<int, 3>;

class ProTriangleMesh : public dtm_test::ProjectFixture
{
  protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        project = Open(Path("mesh.pro"));
    }
    void TearDown() override
    {
        project.reset();
        ProjectFixture::TearDown();
    }

    triangle_mesh* Read(int start, std::vector<int>& skip, int layerIndex = 0)
    {
        CTMProjectFile::Guard guard(*project);
        return Hvl::cad::pro::read_triangle_mesh(*project, layerIndex, start, layer, "L", Hvl::color(1, 0, 0, 1),
                                                 Hvl::geo2::identity(), skip);
    }
    // The engine's triangles of the layer, sorted triples.
    std::set<mesh_triple> EngineTriangles(int layerIndex)
    {
        CTMProjectFile::Guard guard(*project);
        std::string text(TM_TestDumpProject(nullptr, 0) + 1, '\0');
        TM_TestDumpProject(text.data(), text.size());
        std::set<mesh_triple> out;
        std::istringstream in(text);
        std::string line;
        const std::string head = "dtm " + std::to_string(layerIndex) + " triangle ";
        while (std::getline(in, line))
            if (line.rfind(head, 0) == 0) {
                mesh_triple t;
                std::istringstream s(line.substr(head.size()));
                s >> t[0] >> t[1] >> t[2];
                out.insert(t);
            }
        return out;
    }
    // The mesh's triangles as sorted point-number triples; its vertices are
    // the points in ascending number.
    static std::set<mesh_triple> MeshTriangles(const triangle_mesh& mesh, const std::vector<int>& numbers)
    {
        std::set<mesh_triple> out;
        for (const auto& t : mesh.triangles) {
            mesh_triple p = {numbers.at(t[0]), numbers.at(t[1]), numbers.at(t[2])};
            std::sort(p.begin(), p.end());
            EXPECT_TRUE(out.insert(p).second) << "triangle found twice";
        }
        return out;
    }
    static std::vector<int> Corners(const std::set<mesh_triple>& triangles)
    {
        std::set<int> numbers;
        for (const auto& t : triangles)
            numbers.insert(t.begin(), t.end());
        return {numbers.begin(), numbers.end()};
    }
    int Start()
    {
        CTMProjectFile::Guard guard(*project);
        int start = 0, handle = 0, triangles = 0, flag = 0;
        EXPECT_EQ(TM_CheckDtm(0, &start, &handle, &triangles, &flag), 0);
        EXPECT_EQ(flag, 1);
        return start;
    }

    std::unique_ptr<CTMProjectFile> project;
    group layer;
};

TEST_F(ProTriangleMesh, InnerPointGivesItsFourTrianglesInDirectionOrder)
{
    // p first (smallest number); a, b, c, d by ascending direction from p.
    int p = 0, a = 0, b = 0, c = 0, d = 0;
    AddPoint(*project, 0, 0, 1, 0, &p);
    AddPoint(*project, 0, -1, 2, 0, &a); // -pi/2
    AddPoint(*project, 1, 0, 3, 0, &b);  // 0
    AddPoint(*project, 0, 1, 4, 0, &c);  // pi/2
    AddPoint(*project, -1, 0, 5, 0, &d); // pi
    // Every link given twice: each counts once.
    const std::vector<int> pairs = {p, a, p, b, p, c, p, d, a, b, b, c, c, d, d, a,
                                    a, p, b, p, c, p, d, p, b, a, c, b, d, c, a, d};
    {
        CTMProjectFile::Guard guard(*project);
        ASSERT_EQ(TM_TestSetDtmLinks(0, static_cast<int>(pairs.size() / 2), pairs.data()), 0);
    }
    std::vector<int> skip;
    const triangle_mesh* mesh = Read(p, skip);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->points.size(), 5u);
    EXPECT_EQ(mesh->points[2], (Hvl::vertex3d<double, double>(1, 0, 3)));
    const std::vector<std::array<unsigned, 3>> want = {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}};
    EXPECT_EQ(mesh->triangles, want);
    EXPECT_EQ(mesh->string_attributes.at(Hvl::cad::four_cc("name")), "L");
    EXPECT_EQ(mesh->string_attributes.at(Hvl::cad::four_cc("text")), "L");
    EXPECT_EQ(mesh->colour_attributes.at(Hvl::cad::four_cc("lcol")), Hvl::color(1, 0, 0, 1));
    // None of the five points has a name: all are skipped as records.
    EXPECT_EQ(skip.size(), 5u);
}

TEST_F(ProTriangleMesh, StartPointWithoutLinksGivesNoMesh)
{
    for (int k = 0; k < 3; ++k)
        AddPoint(*project, k, k * k, 0);
    int lonely = 0;
    const int other = project->NewLayer("OTHER");
    AddPoint(*project, 50, 50, 0, other, &lonely); // outside the DTM
    {
        CTMProjectFile::Guard guard(*project);
        int handle = 0;
        ASSERT_EQ(TM_DtmLink(0, &handle), 0);
    }
    std::vector<int> skip;
    EXPECT_EQ(Read(lonely, skip, other), nullptr);
    EXPECT_TRUE(layer.children.empty());
    EXPECT_TRUE(skip.empty());
}

// Hull points give no triangle across the outside: the rebuilt mesh is the
// engine's triangle list exactly, unpruned and pruned at the hull.
TEST_F(ProTriangleMesh, RebuiltMeshEqualsTheEnginesTriangles)
{
    std::mt19937 random(78);
    std::uniform_real_distribution<double> coordinate(0.0, 1000.0);
    for (int k = 0; k < 500; ++k)
        AddPoint(*project, coordinate(random), coordinate(random), coordinate(random) / 100.0);
    for (const double distance : {0.0, 120.0}) {
        SCOPED_TRACE(distance);
        {
            CTMProjectFile::Guard guard(*project);
            ASSERT_EQ(CTMProjectFile::SetLinkSettings(distance > 0 ? 2.6 : 0.0, distance, 1), 0);
            int handle = 0;
            ASSERT_EQ(TM_DtmLink(0, &handle), 0);
        }
        const std::set<mesh_triple> engine = EngineTriangles(0);
        ASSERT_GT(engine.size(), 500u);
        layer.children.clear();
        std::vector<int> skip;
        const triangle_mesh* mesh = Read(Start(), skip);
        ASSERT_NE(mesh, nullptr);
        const std::vector<int> numbers = Corners(engine);
        ASSERT_EQ(mesh->points.size(), numbers.size());
        EXPECT_EQ(MeshTriangles(*mesh, numbers), engine);
    }
}

TEST_F(ProTriangleMesh, IslandsOfAPrunedDtmAreAllRead)
{
    // Two squares 1 km apart: a 50 m link distance prunes every triangle
    // between them, leaving two islands of two triangles each.
    for (const double x0 : {0.0, 1000.0})
        for (const auto& [dx, dy] : {std::pair{0.0, 0.0}, {20.0, 0.0}, {0.0, 20.0}, {20.0, 21.0}})
            AddPoint(*project, x0 + dx, dy, x0 / 100.0);
    {
        CTMProjectFile::Guard guard(*project);
        ASSERT_EQ(CTMProjectFile::SetLinkSettings(0.0, 50.0, 1), 0);
        int handle = 0;
        ASSERT_EQ(TM_DtmLink(0, &handle), 0);
    }
    const std::set<mesh_triple> engine = EngineTriangles(0);
    ASSERT_EQ(engine.size(), 4u);
    std::vector<int> skip;
    const triangle_mesh* mesh = Read(Start(), skip);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(MeshTriangles(*mesh, Corners(engine)), engine);
}

TEST_F(ProTriangleMesh, SparsePointNumbersBuildWithoutATableOverTheirSpan)
{
    // Names that are free point numbers become the points' numbers.
    const double x[4] = {0, 10, 0, 10}, y[4] = {0, 0, 10, 10}, z[4] = {1, 2, 3, 4};
    const char names[4][16] = {"1", "2000000000", "1000", "1999999999"};
    {
        CTMProjectFile::Guard guard(*project);
        int added = 0, numbers[4] = {}, records[4] = {};
        ASSERT_EQ(TM_PutPtArray(x, y, z, names, 4, 0, 0, 0, 0, 0, 0, 0, nullptr, &added, numbers, records, nullptr,
                                nullptr, nullptr, nullptr, nullptr),
                  0);
        ASSERT_EQ(numbers[1], 2000000000);
        const int pairs[] = {1, 2000000000, 2000000000, 1999999999, 1999999999, 1000, 1000, 1, 1, 1999999999};
        ASSERT_EQ(TM_TestSetDtmLinks(0, 5, pairs), 0);
    }
    std::vector<int> skip;
    const triangle_mesh* mesh = Read(1, skip);
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->points.size(), 4u);
    EXPECT_EQ(mesh->points[3].x, 10.0); // 2,000,000,000 is the last vertex
    EXPECT_EQ(MeshTriangles(*mesh, {1, 1000, 1999999999, 2000000000}), EngineTriangles(0));
    EXPECT_EQ(mesh->triangles.size(), 2u);
    EXPECT_TRUE(skip.empty()); // every point is named
}

} // namespace
