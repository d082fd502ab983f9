// The PRO drawing reader on projects written through the adapter.
#include "dtm/pro_reader.h"

#include "cad/colour_palette.h"
#include "dtm_test_support.h"
#include "geo2/operations/transform.h"

#include <cmath>
#include <fstream>
#include <sstream>

namespace
{

using Hvl::cad::four_cc;
using Hvl::cad::group;
namespace geom = Hvl::cad::geom;
using reader_vertex = Hvl::vertex3d<double, double>;

// The tests write small projects to disk, read them back through the reader, and compare the
// resulting tree of groups, lines, meshes and points, and the log. A test opens a project, fills
// it, and calls Save and then Convert. Save has to come first, because Convert gets only a path
// and sees what is in the file. LayerOf, Text and TriangleMeshes pick the tree apart. Logged
// searches only the log of the fixture's own reader, so tests that make a second reader look at
// that one's log directly.
class ProReader : public dtm_test::ProjectFixture
{
  protected:
    // Writes the project and closes it.
    void Save(std::unique_ptr<CTMProjectFile>& project)
    {
        // If the write fails, ASSERT leaves Save before the reset: the project stays open and the
        // calling test runs on.
        ASSERT_EQ(Write(*project), 0);
        project.reset();
    }
    // An empty names list keeps all layers, and the identity transform leaves coordinates as they
    // were written. A read error does not come out as an exception but shows as an empty group and
    // a log entry.
    group Convert(const std::string& file, const std::vector<std::string>& names = {})
    {
        group target;
        reader.convert(file, target, Hvl::geo2::identity(), names);
        return target;
    }
    // A layer that is not there, or a child that is no group, throws here instead of giving a bad
    // reference.
    static const group& LayerOf(const group& g, size_t i) { return dynamic_cast<const group&>(*g.children.at(i)); }
    static std::string Text(const Hvl::cad::primitive& p, const char (&code)[5])
    {
        auto it = p.string_attributes.find(four_cc(code));
        return it == p.string_attributes.end() ? std::string("<none>") : it->second;
    }
    // Counts direct children only; meshes in deeper groups are not seen.
    static int TriangleMeshes(const group& layer)
    {
        int n = 0;
        for (const auto& c : layer.children)
            n += Hvl::cad::is_triangle_mesh(*c);
        return n;
    }
    bool Logged(const std::string& text) const { return reader.log_text.find(text) != std::string::npos; }

    Hvl::cad::pro::reader reader;
};

// A project file that fails its check value is refused, and the log names it.
TEST_F(ProReader, ACorruptedProjectIsRefusedAndTheLogSaysSo)
{
    {
        auto made = Open(Path("damaged.pro"));
        AddPoint(*made, 1, 2, 3);
        Save(made);
    }
    std::fstream file(Path("damaged.pro"), std::ios::in | std::ios::out | std::ios::binary);
    // One bit of the byte at offset 40 is flipped, so the new value always differs from the old.
    // Reading moves the file position on, so the write has to seek back to 40, and a file stream
    // also needs a seek between reading and writing.
    file.seekg(40);
    const char byte = static_cast<char>(file.get() ^ 0x08);
    file.seekp(40);
    file.put(byte);
    // Closing flushes the changed byte to disk before the reader opens the file.
    file.close();
    const group target = Convert(Path("damaged.pro"));
    EXPECT_TRUE(target.children.empty());
    EXPECT_TRUE(Logged("CTMProjectFile " + Path("damaged.pro") + " cannot be read"));
    EXPECT_TRUE(Logged("Corrupted project file " + Path("damaged.pro") + "  Its check value")) << reader.log_text;
}

TEST_F(ProReader, MissingFileIsRefusedAndNothingIsWritten)
{
    // The second pass has a Template.pro in the folder. It must make no difference: the file asked
    // for is still refused and not created.
    for (const bool withTemplate : {false, true}) {
        SCOPED_TRACE(withTemplate);
        if (withTemplate) {
            auto made = Open(Path("Template.pro"));
            Save(made);
        }
        // Listed after the template is saved, so that the comparison shows only files the
        // conversion itself adds or removes.
        const auto before = Files();
        const std::string missing = Path("missing.pro");
        const group target = Convert(missing);
        EXPECT_TRUE(target.children.empty());
        EXPECT_TRUE(Logged("Error reading file " + missing + " error " + missing + " cannot be read")) << reader.log_text;
        EXPECT_TRUE(Logged("CTMProjectFile " + missing + " cannot be read"));
        // convert takes the error into its log and still runs to its closing message, where read
        // lets the exception out.
        EXPECT_TRUE(Logged("Conversion finished"));
        EXPECT_EQ(Files(), before);
    }
    // read throws the same error.
    group target;
    EXPECT_THROW(
        {
            try {
                reader.read(Path("missing.pro"), target, Hvl::geo2::identity());
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(std::string(e.what()), Path("missing.pro") + " cannot be read");
                // Thrown again for the EXPECT_THROW around it; if it stopped here, the check would
                // see no exception.
                throw;
            }
        },
        std::runtime_error);
    // A folder and a file that is no project fail alike.
    std::ofstream(Path("garbage.pro")) << "no project at all";
    EXPECT_THROW(reader.read(Path("garbage.pro"), target, Hvl::geo2::identity()), std::runtime_error);
    EXPECT_THROW(reader.read(dir, target, Hvl::geo2::identity()), std::runtime_error);
}

TEST_F(ProReader, LayerGroupsWithoutDtmAndTheirIds)
{
    auto project = Open(Path("layers.pro"));
    // The name ends in the single byte C4, character 196. In UTF-8 that takes two bytes: C3 for
    // its top bits and 84 for the lower six.
    const int other = project->NewLayer("ZWEIT\xC4");
    project->SetLayerColours(other, 20);
    AddPoint(*project, 1, 2, 3, other); // unnamed, no DTM: a point of its own
    Save(project);
    const group g = Convert(Path("layers.pro"));
    // The layer a new project already has, and the one added.
    ASSERT_EQ(g.children.size(), 2u);
    const group& second = LayerOf(g, 1);
    EXPECT_EQ(second.int_attributes.at(four_cc("idnr")), 1);
    EXPECT_EQ(Text(second, "name"), "ZWEIT\xC3\x84"); // Latin-1 to UTF-8
    EXPECT_EQ(second.colour_attributes.at(four_cc("lcol")), Hvl::cad::ega_color(4)); // 20 modulo 16
    EXPECT_EQ(TriangleMeshes(second), 0);
    ASSERT_EQ(second.children.size(), 1u);
    EXPECT_TRUE(Hvl::cad::is_point_3d(*second.children[0]));
    EXPECT_TRUE(Logged("Number of layers 2\n"));
    // The log gives the stored colour 20, while the attribute above holds the reduced colour 4.
    EXPECT_TRUE(Logged("name: 'ZWEIT\xC3\x84', color: 20 [not linked]\n")) << reader.log_text;
    EXPECT_TRUE(Logged("Conversion finished"));
    // Ids from 1 in visit order, the root included.
    EXPECT_EQ(g.id, 1u);
    EXPECT_EQ(LayerOf(g, 0).id, 2u);
    // The root takes 1 and the two layers 2 and 3, so the point is 4.
    EXPECT_EQ(second.children[0]->id, 4u);

    // The layer-name list keeps only the named layer groups, after the
    // UTF-8 conversion.
    Hvl::cad::pro::reader filtered;
    group only;
    filtered.convert(Path("layers.pro"), only, Hvl::geo2::identity(), {"ZWEIT\xC3\x84"});
    ASSERT_EQ(only.children.size(), 1u);
    EXPECT_EQ(Text(*only.children[0], "name"), "ZWEIT\xC3\x84");
    group none;
    // The Latin-1 spelling matches no layer, because names are compared after their conversion. A
    // list without a match leaves the target empty and does not fall back to all layers.
    filtered.convert(Path("layers.pro"), none, Hvl::geo2::identity(), {"ZWEIT\xC4"});
    EXPECT_TRUE(none.children.empty());
}

TEST_F(ProReader, NegativeLayerColourKeepsTheReadGoing)
{
    auto project = Open(Path("colour.pro"));
    project->SetLayerColours(0, -3);
    const int next = project->NewLayer("NEXT");
    AddPoint(*project, 5, 5, 5, next);
    Save(project);
    const group g = Convert(Path("colour.pro"));
    ASSERT_EQ(g.children.size(), 2u);
    // The negative colour becomes black, and the layer after it is still read with its point.
    EXPECT_EQ(LayerOf(g, 0).colour_attributes.at(four_cc("lcol")), Hvl::color(0, 0, 0, 1));
    EXPECT_EQ(LayerOf(g, 1).children.size(), 1u);
    EXPECT_FALSE(Logged("Error reading"));
}

TEST_F(ProReader, PlineStraightRunsJoinIntoOnePiece)
{
    auto project = Open(Path("pline.pro"));
    const double xy[] = {0, 0, 10, 0, 10, 10};
    ASSERT_GT(project->NewPolyline(xy, 3, "PL", 0), 0);
    // A line whose one segment lies at x = y = 0 leaves no line.
    const double zero[] = {0, 0, 0, 0};
    // The project accepts the line and gives it a record number; it is the reader that drops it,
    // which leaves one child in the layer below.
    ASSERT_GT(project->NewPolyline(zero, 2, "NULL", 0), 0);
    Save(project);
    const group g = Convert(Path("pline.pro"));
    const group& layer = LayerOf(g, 0);
    ASSERT_EQ(layer.children.size(), 1u);
    const auto& l = dynamic_cast<const Hvl::cad::line&>(*layer.children[0]);
    EXPECT_EQ(Text(l, "name"), "PL");
    // The two straight segments share one piece, with the corner (10, 0) held once: three vertices
    // and three chainages, not four.
    ASSERT_EQ(l.size(), 1u);
    const auto& piece = dynamic_cast<const geom::line_3d&>(*l[0]);
    ASSERT_EQ(piece.vertices.size(), 3u);
    EXPECT_EQ(piece.vertices[0].x, 0.0);
    EXPECT_EQ(piece.vertices[1].x, 10.0);
    EXPECT_EQ(piece.vertices[2].y, 10.0);
    EXPECT_EQ(piece.double_arrays.at(four_cc("vxmp")).size(), 3u);
}

TEST_F(ProReader, SetArcHoldsTheEndsOfItsStraightNeighbours)
{
    auto project = Open(Path("set.pro"));
    // A-B straight, B-C an arc of radius 10, C-D straight.
    const int set = SetLine(*project, {{0, 0, 0.0}, {10, 0, 0.010, 10.0}, {20, 0, 0.030}, {30, 0, 0.040}}, 0, "S");
    for (int k = 1; k <= 4; ++k) {
        TMPointInfo p = EntryOf(*project, set, k);
        // Values k and -k mark each point, so the checks below can tell which point a vertex came
        // from.
        p.attr1 = k;
        p.attr2 = -k;
        ASSERT_TRUE(project->PutSetPoint(set, &p, k));
    }
    // The arc also as its radius point, from which opening a project
    // derives the radii again.
    ASSERT_TRUE(project->RebuildRadiusPoints(set));
    // One arc, so one radius point.
    ASSERT_EQ(project->GetRadiusPointCount(set), 1);
    ASSERT_TRUE(project->RadiiFromRadiusPoints(set));
    TMRecordInfo info{};
    // The record info is read first because PutRecordInfo takes the whole structure; only the
    // colour and the comment are to change.
    ASSERT_TRUE(project->GetRecordInfo(set, &info));
    info.colour = 16; // no record colour
    std::snprintf(info.comment1, sizeof info.comment1, "a comment");
    ASSERT_TRUE(project->PutRecordInfo(set, &info));
    Save(project);

    const group g = Convert(Path("set.pro"));
    const group& layer = LayerOf(g, 0);
    ASSERT_EQ(layer.children.size(), 1u) << "SET points are no points";
    const auto& l = dynamic_cast<const Hvl::cad::line&>(*layer.children[0]);
    EXPECT_EQ(Text(l, "info"), "a comment");
    EXPECT_FALSE(l.colour_attributes.contains(four_cc("lcol")));
    EXPECT_FALSE(l.colour_attributes.contains(four_cc("fncl")));
    // Straight, arc, straight. The arc holds B and C itself, so the straight pieces keep only A
    // and D, and the four points appear once each: 1 + 2 + 1.
    ASSERT_EQ(l.size(), 3u);
    const auto& first = dynamic_cast<const geom::line_3d&>(*l[0]);
    ASSERT_TRUE(geom::is_arc_3d(*l[1]));
    const auto& arc = dynamic_cast<const geom::arc_3d&>(*l[1]);
    const auto& last = dynamic_cast<const geom::line_3d&>(*l[2]);
    ASSERT_EQ(first.vertices.size(), 1u);
    EXPECT_EQ(first.vertices[0], (reader_vertex(0, 0, 0)));
    EXPECT_EQ(arc.start, (reader_vertex(10, 0, 0)));
    EXPECT_EQ(arc.end, (reader_vertex(20, 0, 0)));
    EXPECT_NEAR(arc.radius, 10.0, 1e-9); // derived again from the radius point
    ASSERT_EQ(last.vertices.size(), 1u);
    EXPECT_EQ(last.vertices[0], (reader_vertex(30, 0, 0)));
    // kp x 1000 and the attributes of each vertex.
    EXPECT_EQ(first.double_arrays.at(four_cc("vxmp")), (std::vector<double>{0.0}));
    EXPECT_EQ(first.double_arrays.at(four_cc("zma1")), (std::vector<double>{1.0}));
    EXPECT_NEAR(arc.double_arrays.at(four_cc("vxmp"))[0], 10.0, 1e-9);
    EXPECT_NEAR(arc.double_arrays.at(four_cc("vxmp"))[1], 30.0, 1e-9);
    EXPECT_EQ(arc.double_arrays.at(four_cc("zma1")), (std::vector<double>{2.0, 3.0}));
    EXPECT_EQ(arc.double_arrays.at(four_cc("zma2")), (std::vector<double>{-2.0, -3.0}));
    EXPECT_EQ(last.double_arrays.at(four_cc("zma2")), (std::vector<double>{-4.0}));
}

TEST_F(ProReader, DtmPointsAreVerticesAndNamedOnesAlsoPoints)
{
    auto project = Open(Path("dtm.pro"));
    int named = 0;
    const int namedRecord = AddPoint(*project, 0, 0, 1, 0, &named);
    ASSERT_TRUE(project->SetRecordName(namedRecord, "NAMED"));
    AddPoint(*project, 10, 0, 2);
    AddPoint(*project, 0, 10, 3);
    AddPoint(*project, 10, 10, 4);
    TMRecordInfo info{};
    ASSERT_TRUE(project->GetRecordInfo(namedRecord, &info));
    // With colour 0 the point comes out without an lcol attribute, as checked below.
    info.colour = 0;
    ASSERT_TRUE(project->PutRecordInfo(namedRecord, &info));
    // Linked after all four points are in, so that the saved layer already has its DTM and the log
    // says [linked].
    ASSERT_TRUE(project->LinkDtm(0, nullptr));
    Save(project);

    const group g = Convert(Path("dtm.pro"));
    const group& layer = LayerOf(g, 0);
    // The mesh comes first, then the one named point. The three unnamed points appear only as
    // vertices of the mesh.
    ASSERT_EQ(layer.children.size(), 2u);
    const auto& mesh = dynamic_cast<const Hvl::cad::triangle_mesh&>(*layer.children[0]);
    EXPECT_EQ(mesh.points.size(), 4u);
    EXPECT_EQ(mesh.triangles.size(), 2u);
    const auto& point = dynamic_cast<const Hvl::cad::point_3d&>(*layer.children[1]);
    EXPECT_EQ(Text(point, "name"), "NAMED");
    // idnr is the record number, and icid the point number, 1 for the first point added.
    EXPECT_EQ(point.int_attributes.at(four_cc("idnr")), namedRecord);
    EXPECT_EQ(point.int_attributes.at(four_cc("icid")), 1);
    EXPECT_EQ(point.double_attributes.at(four_cc("lpox")), 0.0015);
    EXPECT_FALSE(point.colour_attributes.contains(four_cc("lcol")));
    EXPECT_TRUE(Logged("[linked]\nRead trianglemesh. Triangles: 2\n")) << reader.log_text;
}

TEST_F(ProReader, UnlinkedLayerIsLinkedWithTheReadersLimits)
{
    auto project = Open(Path("link.pro"));
    // A square and a far point: with a 50 m link distance the far point's
    // long hull triangles go.
    AddPoint(*project, 0, 0, 0);
    AddPoint(*project, 10, 0, 0);
    AddPoint(*project, 0, 10, 0);
    AddPoint(*project, 10, 10, 0);
    // About 290 m from the nearest corner of the square, well over the 50 m limit, while the
    // square's diagonal is only about 14 m.
    AddPoint(*project, 300, 5, 0);
    Save(project);
    reader.link_distance = 50.0;
    reader.link_angle = 160.0;
    const group g = Convert(Path("link.pro"));
    const group& layer = LayerOf(g, 0);
    ASSERT_EQ(TriangleMeshes(layer), 1);
    const auto& mesh = dynamic_cast<const Hvl::cad::triangle_mesh&>(*layer.children[0]);
    EXPECT_EQ(mesh.triangles.size(), 2u);
    // Five points were added, but the far one has no triangle left and so is no vertex.
    EXPECT_EQ(mesh.points.size(), 4u);
    EXPECT_TRUE(Logged("Linking layer using distance 50.000000 angle 160.000000\n")) << reader.log_text;
    // The engine holds the angle in radians.
    auto reopened = Open(Path("link.pro"));
    double angle = 0, distance = 0;
    {
        CTMProjectFile::Guard guard(*reopened);
        ASSERT_EQ(CTMProjectFile::GetLinkSettings(&angle, &distance), 0);
        // The order is distance, then angle in degrees, the reverse of GetLinkSettings. 90 degrees
        // reads back as pi / 2.
        EXPECT_EQ(Hvl::cad::pro::reader::set_link_settings(0.0, 90.0), 0);
        double angle2 = 0, distance2 = 0;
        CTMProjectFile::GetLinkSettings(&angle2, &distance2);
        EXPECT_NEAR(angle2, M_PI / 2, 1e-15);
        EXPECT_EQ(distance2, distance); // 0 keeps the distance
    }
}

TEST_F(ProReader, LayerFilterLogFileAndLayersOnly)
{
    auto project = Open(Path("filter.pro"));
    const int second = project->NewLayer("SECOND");
    AddPoint(*project, 1, 1, 1, 0);
    AddPoint(*project, 2, 2, 2, second);
    Save(project);

    // Every layer gets its group; only the accepted layers' records are read.
    reader.layer_filter = [second](int layer) { return layer == second; };
    reader.log_to_file = true;
    const group g = Convert(Path("filter.pro"));
    ASSERT_EQ(g.children.size(), 2u);
    EXPECT_TRUE(LayerOf(g, 0).children.empty());
    EXPECT_EQ(LayerOf(g, 1).children.size(), 1u);
    // Closed first, so that text still in the stream's buffer is in the file when it is read.
    reader.log_file.close();
    // The log lies beside the project under the same name, with .log in place of .pro.
    std::ifstream file(Path("filter.log"));
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str().rfind("Converting PRO file to cad::group " + Path("filter.pro") + "\nCTMProjectFile ctor\n", 0),
              0u)
        << text.str();
    EXPECT_NE(text.str().find("Number of layers 2\n"), std::string::npos);

    Hvl::cad::pro::reader layers;
    // Here the filter drops a layer altogether: one group of two remains, where convert keeps an
    // empty group for a refused layer. Layer 0 has a point, but read_layers brings no records.
    layers.layer_filter = [](int layer) { return layer == 0; };
    group only;
    layers.read_layers(Path("filter.pro"), only);
    ASSERT_EQ(only.children.size(), 1u);
    EXPECT_TRUE(dynamic_cast<const group&>(*only.children[0]).children.empty());
    EXPECT_EQ(only.id, 1u);
    EXPECT_NE(layers.log_stream.str().find("Reading layers finished"), std::string::npos);
    group none;
    layers.read_layers(Path("none.pro"), none);
    // As with convert, a file that cannot be read gives an empty target and a log entry, not an
    // exception.
    EXPECT_TRUE(none.children.empty());
    EXPECT_NE(layers.log_stream.str().find("Error reading layers from file " + Path("none.pro") + " error "),
              std::string::npos);
}

TEST_F(ProReader, LogFileThatCannotBeOpenedIsGivenUp)
{
    auto project = Open(Path("nolog.pro"));
    AddPoint(*project, 1, 1, 1, 0);
    Save(project);
    std::filesystem::create_directories(Path("nolog.log")); // no file can open there
    reader.log_to_file = true;
    const group g = Convert(Path("nolog.pro"));
    // The reader clears the flag itself and carries on. The log text in memory is still complete
    // enough to show the layers and the end of the conversion.
    EXPECT_FALSE(reader.log_to_file);
    ASSERT_EQ(g.children.size(), 1u);
    EXPECT_EQ(LayerOf(g, 0).children.size(), 1u);
    EXPECT_TRUE(Logged("Number of layers 1\n"));
    EXPECT_TRUE(Logged("Conversion finished"));
    EXPECT_FALSE(Logged("Error reading"));
}

} // namespace
