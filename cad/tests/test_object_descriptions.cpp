// Object descriptions of the drawing file class, objects as survey lines, and the mesh and
// point-cloud queries of a layer.

#include "cad/ZmtFile.h"

#include "cad/colour_palette.h"
#include "cad/visitor.h"
#include "geometry/SurveyLine.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <string>
#include <vector>

using Hvl::color;
using Hvl::cad::four_cc;
using P3 = Hvl::vertex3d<double, double>;
namespace cad = Hvl::cad;

namespace {

constexpr cad::attribute_code description_name_code = four_cc("name");
constexpr cad::attribute_code info_code = four_cc("info");

// Ownership passes to the group, but the returned reference stays good while the object remains
// there: a growing child list moves the pointers, not the objects. An empty name leaves the
// attribute out, which the default names of meshes and clouds depend on.
template <class T>
T& add(cad::group& g, std::unique_ptr<T> p, const std::string& name = std::string())
{
    if (!name.empty())
        p->string_attributes[description_name_code] = name;
    T& ref = *p;
    g.children.push_back(std::move(p));
    return ref;
}

std::unique_ptr<cad::line> line_of(std::vector<P3> vertices)
{
    auto l = std::make_unique<cad::line>();
    l->push_back(std::make_unique<cad::geom::line_3d>(std::move(vertices)));
    return l;
}

// Triangles hold indices into points and are not checked here, so a test can build a mesh with an
// index out of range.
std::unique_ptr<cad::triangle_mesh> mesh_of(std::vector<P3> points, std::vector<std::array<unsigned, 3>> triangles)
{
    auto m = std::make_unique<cad::triangle_mesh>();
    m->points = std::move(points);
    m->triangles = std::move(triangles);
    return m;
}

// A drawing with layers "A" (a point, lines, a nested group with a point) and "B"
// (a mesh and a cloud). Ids are given by the file class.
struct Drawing {
    CZmtFile file;
    std::uint32_t a = 0, b = 0, point = 0, two = 0, one = 0, three = 0, nested = 0, deep = 0, mesh = 0, cloud = 0;

    // Builds the tree first and numbers it last. The tests rely on the exact content and order of
    // the children, so an added object changes the expected counts and lists.
    Drawing()
    {
        file.Clear();
        cad::group& root = file.GetRoot();
        auto& la = add(root, std::make_unique<cad::group>(), "A");
        auto& p = add(la, std::make_unique<cad::point_3d>(P3(1, 2, 3)), "P");
        p.colour_attributes[four_cc("lcol")] = color(1, 0, 0, 1);
        p.double_attributes[four_cc("rad1")] = 25;
        p.double_attributes[four_cc("zma1")] = 4;
        p.int_attributes[four_cc("hide")] = 1;
        add(la, line_of({P3(0, 0, 0), P3(10, 0, 0)}), "two");
        // A line with a single vertex, the borderline case: it cannot be described as a line, yet
        // it can be found and has a colour.
        auto& single = add(la, line_of({P3(0, 0, 0)}), "one");
        single.colour_attributes[four_cc("lcol")] = color(0, 0, 1, 1);
        // A polyline and an arc that meet at (10, 0, 0), so that one line has pieces of both
        // kinds.
        auto& tri = add(la, line_of({P3(0, 0, 0), P3(10, 0, 0)}), "three");
        tri.push_back(std::make_unique<cad::geom::arc_3d>(P3(10, 0, 0), P3(20, 0, 0), 5.0));
        auto& inner = add(la, std::make_unique<cad::group>(), "nested");
        add(inner, std::make_unique<cad::point_3d>(P3(5, 5, 5)), "deep");
        auto& lb = add(root, std::make_unique<cad::group>(), "B");
        add(lb, mesh_of({P3(0, 0, 10), P3(10, 0, 10), P3(0, 10, 10)}, {{0, 1, 2}}));
        auto& c = add(lb, std::make_unique<cad::point_cloud>());
        c.points = {P3(1, 1, 1), P3(2, 2, 2)};
        // The ids copied below exist only after this call; before it the new objects still have id
        // 0.
        cad::assign_missing_ids(root);
        a = la.id;
        point = p.id;
        // Found by position: index 1 is the child added after "P".
        two = la.children[1]->id;
        one = single.id;
        three = tri.id;
        nested = inner.id;
        deep = inner.children[0]->id;
        b = lb.id;
        mesh = lb.children[0]->id;
        cloud = c.id;
    }
};

} // namespace

TEST(ObjectDescriptions, ByClass)
{
    Drawing d;
    // The expected types are 0 for a point, 1 for a line of straight pieces, 2 for a line with an
    // arc, 3 for a mesh, 4 for a group and 6 for a point cloud; -1 goes with a failed description.
    // For a group, count is the number of direct children: "A" has five, and "deep" inside
    // "nested" is not among them. For "three" it is two vertices plus one arc.
    struct Case {
        std::uint32_t id;
        bool result;
        std::int32_t type, count;
        std::uint32_t layer;
        std::string name;
    } cases[] = {
        {d.point, true, 0, 1, d.a, "P"},
        {d.two, true, 1, 2, d.a, "two"},
        {d.one, false, -1, 0, 0, "one"}, // one vertex is no line
        {d.three, true, 2, 3, d.a, "three"}, // an arc counts once
        {d.nested, true, 4, 1, d.nested, "nested"},
        {d.deep, true, 0, 1, d.a, "deep"}, // the layer is the root child on the way
        {d.mesh, true, 3, 1, d.b, "triangle mesh"},
        {d.cloud, true, 6, 1, d.b, "point cloud"},
        {d.a, true, 4, 5, d.a, "A"},
    };
    for (const auto& c : cases) {
        // A fresh description for each case, so that no field can pass on a value left by the one
        // before.
        sCadObjectInfo info;
        EXPECT_EQ(c.result, d.file.GetObjectInfo(c.id, info)) << c.name;
        EXPECT_EQ(c.id, info.id);
        EXPECT_EQ(c.type, info.object_type) << c.name;
        EXPECT_EQ(c.count, info.count) << c.name;
        EXPECT_EQ(c.layer, info.layer_id) << c.name;
        EXPECT_EQ(c.name, info.name);
    }
    sCadObjectInfo info;
    ASSERT_TRUE(d.file.GetObjectInfo(d.point, info));
    EXPECT_EQ(color(1, 0, 0, 1), info.colour);
    // Visibility is the reverse of the stored 'hide', which the fixture sets to 1 for this point.
    EXPECT_FALSE(info.visible);
    EXPECT_EQ(4, info.value1);
    // The point stores neither attribute, and -1 reports that.
    EXPECT_EQ(-1, info.lbpl);
    EXPECT_EQ(-1, info.icpl);

    ASSERT_FALSE(d.file.GetObjectInfo(d.one, info));
    EXPECT_EQ(color(0, 0, 1, 1), info.colour); // filled although false

    sCadObjectInfo groups;
    ASSERT_TRUE(d.file.GetObjectInfo(d.b, groups));
    // Set for "B", which has a mesh among its children, and clear for "A", which has none.
    EXPECT_TRUE(groups.has_mesh);
    ASSERT_TRUE(d.file.GetObjectInfo(d.a, groups));
    EXPECT_FALSE(groups.has_mesh);

    // An unknown id leaves the output as it was, whereas the one-vertex line above also returns
    // false but fills it. A false result alone does not tell the two apart.
    sCadObjectInfo untouched;
    untouched.name = "keep";
    EXPECT_FALSE(d.file.GetObjectInfo(9999, untouched));
    EXPECT_EQ("keep", untouched.name);
    EXPECT_EQ(0u, untouched.id);
}

// The selector is the object type of the description. The one-vertex line "one" has type -1 and so
// turns up in none of these lists.
TEST(ObjectDescriptions, Lists)
{
    Drawing d;
    auto names = [&](std::int32_t selector) {
        std::vector<sCadObjectInfo> infos;
        const std::uint32_t n = d.file.GetObjectInfos(selector, infos);
        EXPECT_EQ(n, infos.size());
        std::vector<std::string> out;
        for (const auto& i : infos)
            out.push_back(i.name);
        return out;
    };
    // The walk goes depth first: "nested", inside "A", comes before "B".
    EXPECT_EQ((std::vector<std::string>{"A", "nested", "B"}), names(4)); // the unnamed root is not listed
    EXPECT_EQ((std::vector<std::string>{"P", "deep"}), names(0));
    EXPECT_EQ((std::vector<std::string>{"two"}), names(1));
    EXPECT_EQ((std::vector<std::string>{"three"}), names(2));
    EXPECT_EQ((std::vector<std::string>{"triangle mesh"}), names(3));
    // The type is accepted, but the drawing holds no such object.
    EXPECT_EQ((std::vector<std::string>{}), names(5));
    EXPECT_EQ((std::vector<std::string>{"point cloud"}), names(6));
    // Starts with three entries to show that an unknown selector empties the list instead of
    // leaving old content behind.
    std::vector<sCadObjectInfo> infos(3);
    EXPECT_EQ(0u, d.file.GetObjectInfos(7, infos));
    EXPECT_TRUE(infos.empty());
    EXPECT_EQ(0u, d.file.GetObjectInfos(-1, infos));
}

TEST(ObjectDescriptions, AnnotationInfoText)
{
    Drawing d;
    // The reference stays valid through the loop, because the cases change only attributes and
    // never the tree.
    cad::primitive& p = *d.file.FindById(d.point);
    const std::string two = R"({"Annotations": [{"ID": 1, "Name": "N1", "Description": "D1"},
                                                {"ID": 2, "Name": "N2", "Description": "D2"}]})";
    const std::string one = R"({"Annotations": [{"ID": 1, "Name": "N1", "Description": "D1"}]})";
    // In an annotation drawing, several entries are joined as "name: description" with " | "
    // between them, a single entry shows its description alone, and text that does not parse gives
    // an empty string. Any other file type passes the stored text through unchanged.
    struct Case {
        std::string file_type, stored, expected;
    } cases[] = {
        {"Annotation", two, "N1: D1 | N2: D2"},
        {"Annotation", one, "D1"},
        {"Annotation", "plain words", ""},
        {"Background", two, two},
        {"annotation", one, one}, // the type name is compared exactly
    };
    for (const auto& c : cases) {
        d.file.GetRoot().custom_attributes["FileType"] = c.file_type;
        p.string_attributes[info_code] = c.stored;
        sCadObjectInfo info;
        ASSERT_TRUE(d.file.GetObjectInfo(d.point, info));
        EXPECT_EQ(c.expected, info.info) << c.file_type;
        sCadPointInfo point; // a point's own description reads 'info' as it is
        ASSERT_TRUE(d.file.GetPointInfo(d.point, point));
        EXPECT_EQ(c.stored, point.info);
    }
}

TEST(ObjectDescriptions, SetObjectInfo)
{
    Drawing d;
    sCadObjectInfo info;
    ASSERT_TRUE(d.file.GetObjectInfo(d.two, info));
    // The byte FC is u-umlaut in cp1252 and has to be stored as the UTF-8 pair C3 BC.
    info.name = "M\xFC"
                "ller"; // cp1252
    info.hyperlink = "http://x";
    info.colour = color(0.5f, 0, 0.5f, 1);
    info.visible = true;
    info.icpl = 45;
    info.lbpl = 1;
    ASSERT_TRUE(d.file.SetObjectInfo(d.two, info));
    // Refers to the live object, so the checks after the second write see the new values without
    // another lookup.
    const cad::primitive& p = *d.file.FindById(d.two);
    EXPECT_EQ(45, p.int_attributes.at(four_cc("icpl")));
    // The test never sets this attribute itself; it is written together with 'icpl'.
    EXPECT_EQ(7, p.int_attributes.at(four_cc("icid")));
    EXPECT_EQ(1, p.int_attributes.at(four_cc("lbpl")));
    EXPECT_EQ(0, p.int_attributes.at(four_cc("hide")));
    EXPECT_EQ("M\xC3\xBCller", p.string_attributes.at(description_name_code));
    // The name is stored twice, under 'name' and under 'text', and the two must agree.
    EXPECT_EQ("M\xC3\xBCller", p.string_attributes.at(four_cc("text")));

    // -1 leaves the stored values alone.
    sCadObjectInfo again;
    ASSERT_TRUE(d.file.GetObjectInfo(d.two, again));
    EXPECT_EQ(45, again.icpl);
    // The read has just returned 45, so the fields must be set to -1 by hand to test that a write
    // skips them.
    again.icpl = -1;
    again.lbpl = -1;
    again.visible = false;
    ASSERT_TRUE(d.file.SetObjectInfo(d.two, again));
    EXPECT_EQ(45, p.int_attributes.at(four_cc("icpl")));
    EXPECT_EQ(1, p.int_attributes.at(four_cc("lbpl")));
    EXPECT_EQ(1, p.int_attributes.at(four_cc("hide")));
    // A description read out of the drawing and written back keeps its non-ASCII texts:
    // UTF-8 is not converted from the 8-bit code page a second time.
    EXPECT_EQ("M\xC3\xBCller", p.string_attributes.at(description_name_code));

    EXPECT_FALSE(d.file.SetObjectInfo(9999, again));
}

TEST(ObjectDescriptions, PointInfo)
{
    Drawing d;
    sCadPointInfo info;
    // A marker value: "deep" stores no 'lbpl', and this query then keeps the caller's number,
    // unlike GetObjectInfo, which reports -1.
    info.lbpl = 33;
    EXPECT_FALSE(d.file.GetPointInfo(d.two, info));
    ASSERT_TRUE(d.file.GetPointInfo(d.deep, info));
    EXPECT_EQ(5, info.z);
    // The point sits in "nested", but the layer reported is the root child above it.
    EXPECT_EQ(d.a, info.layer_id);
    EXPECT_EQ(33, info.lbpl); // kept

    // The flag asks for an exact match of case: "p" finds "P" with false and nothing with true.
    ASSERT_TRUE(d.file.GetPointInfoByName(d.a, "p", false, info));
    EXPECT_EQ(d.point, info.id);
    EXPECT_EQ(25, info.rad1);
    EXPECT_FALSE(d.file.GetPointInfoByName(d.a, "p", true, info));
    EXPECT_FALSE(d.file.GetPointInfoByName(d.a, "two", true, info)); // not a point

    // Only these two fields are changed by hand; the rest of the record comes from the queries
    // above.
    info.x = 100;
    info.rad2 = 9;
    ASSERT_TRUE(d.file.SetPointInfo(d.point, info));
    const auto& p = dynamic_cast<const cad::point_3d&>(*d.file.FindById(d.point));
    EXPECT_EQ(100, p.x);
    EXPECT_EQ(9, p.double_attributes.at(four_cc("rad2")));
    EXPECT_FALSE(d.file.SetPointInfo(d.two, info));
}

TEST(ObjectDescriptions, ObjectsAsSurveyLines)
{
    Drawing d;
    CSurveyLine line;
    sCadPointInfo point;
    // The last argument is optional and receives the point's description along with the line, as
    // the call further down without it shows.
    ASSERT_TRUE(d.file.GetPointAsSurveyLine(d.point, line, &point));
    EXPECT_EQ(CSurveyLine::eLinePoint, line.line_type);
    EXPECT_EQ("P", line.line_name);
    // Ids are unsigned and record numbers signed, hence the cast before comparing.
    EXPECT_EQ(static_cast<std::int32_t>(d.point), line.record_number);
    EXPECT_EQ(4, line.colour); // red's nearest EGA entry
    // A point becomes a point line whose radius is its 'rad1', 25 in the fixture.
    EXPECT_EQ(25, line.GetSections()[0].GetRadius());
    EXPECT_EQ(1, point.x);
    EXPECT_FALSE(d.file.GetPointAsSurveyLine(d.two, line));

    sCadObjectInfo info;
    ASSERT_TRUE(d.file.GetLineAsSurveyLine(d.three, line, &info));
    // The polyline's end and the arc's start are one point, so the three points 0, 10 and 20 along
    // x give two sections: a straight one and then the arc.
    EXPECT_EQ(2, line.GetSectionCount());
    EXPECT_EQ(5.0, line.GetSections()[1].GetRadius());
    EXPECT_EQ("three", line.line_name);
    EXPECT_EQ(static_cast<std::int32_t>(d.three), line.record_number);
    EXPECT_EQ("three", info.name);
    EXPECT_TRUE(d.file.GetLineAsSurveyLine(d.one, line)); // true although its description is not
    EXPECT_FALSE(d.file.GetLineAsSurveyLine(d.point, line));

    auto area = std::make_unique<cad::area>();
    for (bool inner : {false, true}) {
        cad::area_edge ring;
        ring.inner = inner;
        // The outer ring has sides of 10 and the inner one sides of 2, both starting at the
        // origin.
        const double s = inner ? 2 : 10;
        ring.geometry.push_back(std::make_unique<cad::geom::line>(
            std::vector<Hvl::vertex<double>>{{0, 0}, {s, 0}, {s, s}}));
        area->rings.push_back(std::move(ring));
    }
    area->colour_attributes[four_cc("lcol")] = color(1, 1, 1, 1);
    cad::area& ar = add(*d.file.GetLayerById(d.a), std::move(area), "zone");
    // The area was added after the fixture had numbered its objects, so it needs an id before
    // ar.id can be used in a query.
    cad::assign_missing_ids(d.file.GetRoot());
    std::vector<CSurveyLine> rings;
    ASSERT_TRUE(d.file.GetAreaAsSurveyLines(ar.id, rings, &info));
    ASSERT_EQ(2u, rings.size());
    EXPECT_EQ("outer edge", rings[0].line_name);
    EXPECT_EQ("inner edge", rings[1].line_name);
    // Three corners give three sections because the ring is closed.
    EXPECT_EQ(3, rings[0].GetSectionCount());
    // White maps to palette entry 15. Both rings take the colour and the record number of the area
    // they belong to.
    EXPECT_EQ(15, rings[1].colour);
    EXPECT_EQ(static_cast<std::int32_t>(ar.id), rings[1].record_number);
    EXPECT_FALSE(d.file.GetAreaAsSurveyLines(d.point, rings));
}

TEST(ObjectDescriptions, MeshHeights)
{
    Drawing d;
    double z = -1;
    // The triangle covers x + y <= 10 in the first quadrant, so (2, 3) lies inside, and the mesh
    // is flat at 10.
    EXPECT_TRUE(d.file.GetMeshHeight(d.mesh, 2, 3, z));
    EXPECT_EQ(10, z);
    // 0.5 outside the mesh but inside the widened box: searched, no triangle near enough.
    EXPECT_FALSE(d.file.GetMeshHeight(d.mesh, 10.5, 10.5, z));
    EXPECT_FALSE(d.file.GetMeshHeight(d.mesh, 50, 50, z));
    // An object that is not a mesh gives false, just like a position outside one.
    EXPECT_FALSE(d.file.GetMeshHeight(d.point, 2, 3, z));

    // A sloped triangle: z = x here.
    cad::group& lb = *d.file.GetLayerById(d.b);
    // The plane through these corners rises with x only, so (4, 1) must give 4; a height taken
    // from the nearest vertex would not pass.
    auto& slope = add(lb, mesh_of({P3(0, 0, 0), P3(10, 0, 10), P3(0, 10, 0)}, {{0, 1, 2}}));
    // A mesh whose triangle names a vertex it lacks gives no height, and no crash.
    auto& broken = add(lb, mesh_of({P3(0, 0, 0), P3(10, 0, 0)}, {{0, 1, 7}}));
    cad::assign_missing_ids(d.file.GetRoot());
    EXPECT_TRUE(d.file.GetMeshHeight(slope.id, 4, 1, z));
    // The height is interpolated, so rounding is allowed for here, unlike in the flat case.
    EXPECT_NEAR(4.0, z, 1e-12);
    EXPECT_FALSE(d.file.GetMeshHeight(broken.id, 1, 0.5, z));
    // Removes the broken mesh, which was added last, so that the merged query sees just the flat
    // and the sloped one. The reference to it is dangling from here on.
    lb.children.pop_back();

    // Merged layer mesh: the first triangle found wins, the flat one at 10.
    EXPECT_TRUE(d.file.GetLayerMeshHeight(d.b, 4, 1, z));
    // The sloped mesh also covers (4, 1) and would give 4, so the result depends on the order of
    // the children.
    EXPECT_EQ(10, z);
    EXPECT_FALSE(d.file.GetLayerMeshHeight(d.a, 4, 1, z)); // no mesh there
}

TEST(ObjectDescriptions, LayerMeshesAndClouds)
{
    Drawing d;
    cad::group& lb = *d.file.GetLayerById(d.b);
    // A square of four points and two triangles, so that the merge has to renumber more than one
    // triangle.
    add(lb, mesh_of({P3(0, 0, 0), P3(1, 0, 0), P3(0, 1, 0), P3(1, 1, 0)}, {{0, 1, 2}, {1, 3, 2}}));
    cad::assign_missing_ids(d.file.GetRoot());

    std::uint32_t id = 0;
    ASSERT_TRUE(d.file.FindMeshInLayer(d.b, id));
    // With two meshes in the layer, the first child of that kind is the one reported.
    EXPECT_EQ(d.mesh, id);
    // The 99 must be gone afterwards: the result is two ids, not three.
    std::vector<std::uint32_t> ids{99};
    ASSERT_TRUE(d.file.GetMeshesInLayer(d.b, ids));
    EXPECT_EQ(2u, ids.size());
    EXPECT_FALSE(d.file.GetMeshesInLayer(d.a, ids));
    // A failed query also clears the list, so no ids of another layer remain in it.
    EXPECT_TRUE(ids.empty());
    EXPECT_FALSE(d.file.FindMeshInLayer(d.nested, id)); // a nested group is no layer of meshes

    cad::triangle_mesh merged;
    ASSERT_TRUE(d.file.GetLayerMesh(d.b, merged, false));
    // The counts add up: 3 + 4 points and 1 + 2 triangles.
    ASSERT_EQ(7u, merged.points.size());
    ASSERT_EQ(3u, merged.triangles.size());
    // Indices of the second mesh shift by the three points before it: {0, 1, 2} becomes {3, 4, 5},
    // and {1, 3, 2} becomes {4, 6, 5}.
    EXPECT_EQ((std::array<unsigned, 3>{3, 4, 5}), merged.triangles[1]);
    EXPECT_EQ((std::array<unsigned, 3>{4, 6, 5}), merged.triangles[2]);
    // The merged mesh is not an object of the drawing, so it takes over no id from its sources.
    EXPECT_EQ(0u, merged.id);
    cad::triangle_mesh first;
    // With true as the last argument only the first mesh is taken, so three points come back
    // instead of seven.
    ASSERT_TRUE(d.file.GetLayerMesh(d.b, first, true));
    EXPECT_EQ(3u, first.points.size());
    EXPECT_FALSE(d.file.GetLayerMesh(d.a, first, true));

    ASSERT_TRUE(d.file.FindPointCloudInLayer(d.b, id));
    EXPECT_EQ(d.cloud, id);
    EXPECT_FALSE(d.file.FindPointCloudInLayer(d.a, id));
    std::vector<P3> points;
    ASSERT_TRUE(d.file.GetPointCloudPoints(d.cloud, points));
    EXPECT_EQ((std::vector<P3>{P3(1, 1, 1), P3(2, 2, 2)}), points);
    EXPECT_FALSE(d.file.GetPointCloudPoints(d.two, points));
    // The size query has no separate failure result: an object that is not a cloud gives 0.
    EXPECT_EQ(2u, d.file.GetPointCloudSize(d.cloud));
    EXPECT_EQ(0u, d.file.GetPointCloudSize(d.two));
}

TEST(ObjectDescriptions, FileType)
{
    Drawing d;
    // The fixture sets no type, so this is what a cleared drawing reports.
    EXPECT_EQ("Background", d.file.GetFileType());
    d.file.GetRoot().custom_attributes["FileType"] = "Bathymetry";
    EXPECT_EQ("Bathymetry", d.file.GetFileType());
}
