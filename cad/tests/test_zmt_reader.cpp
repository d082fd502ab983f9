// Reading zmt drawings: fixtures from the independent encoder in
// tests/data/zmt, containers, damaged streams and id renumbering.
#include "cad/zmt_reader.h"

#include "cad/file_errors.h"
#include "cad/primitives.h"
#include "foundation/unicode.h"
#include "test_zmt_bytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

namespace
{

using namespace zmt_bytes;
namespace cad = Hvl::cad;
namespace geom = Hvl::cad::geom;
using Hvl::zmt::make_tag;

// Ends in a slash so that fixture names can be appended directly.
const std::string reader_data_dir = std::string(HVL_TEST_DATA_DIR) + "/zmt/";

// Converts a UTF-8 path into the UTF-16 form taken by the group constructor and read_zmt_file.
std::u16string reader_wide(const std::string& path)
{
    return Hvl::utf8_to_utf16(path);
}

// Gives a file path inside one folder shared by all reader tests of this process. The folder is
// not emptied between tests, so each test needs its own file name or has to overwrite or remove
// what it wrote.
std::filesystem::path reader_scratch(const std::string& name)
{
    const char* root = std::getenv("HVL_TEST_TMP");
    std::filesystem::path folder =
        std::filesystem::path(root ? root : "/tmp") / ("zmt_reader_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return folder / name;
}

// Reads a whole drawing from memory; offset 0 and size 0 mean the entire stream. Errors of the
// reader pass through to the caller, which the tests of damaged streams rely on. The group
// outlives the local stream, so it must not refer back to it.
cad::group read_drawing_bytes(const std::string& bytes)
{
    std::istringstream in(bytes);
    return cad::group(in, 0, 0);
}

// Gives child i as type T. A wrong index or another kind of object throws, which fails the one
// test instead of ending the program on a null pointer. The reference is valid only as long as the
// group keeps the child.
template <class T> const T& child_as(const cad::group& g, size_t i)
{
    const auto* p = dynamic_cast<const T*>(g.children.at(i).get());
    if (!p)
        throw std::runtime_error("child of another kind");
    return *p;
}

// Does for geometry pieces what child_as does for objects. It accepts a line directly as well as
// the geometry of an area ring.
template <class T> const T& piece_as(const geom::primitive_vector& pieces, size_t i)
{
    const auto* p = dynamic_cast<const T*>(pieces.at(i).get());
    if (!p)
        throw std::runtime_error("piece of another kind");
    return *p;
}

// Colours come from bytes divided by 255, so the comparison allows the last few units of float
// rounding instead of asking for equality.
void expect_colour(const Hvl::color& c, float r, float g, float b, float a)
{
    EXPECT_FLOAT_EQ(c.r, r);
    EXPECT_FLOAT_EQ(c.g, g);
    EXPECT_FLOAT_EQ(c.b, b);
    EXPECT_FLOAT_EQ(c.a, a);
}

TEST(ZmtReader, WorkedLayoutFixture)
{
    cad::group root(reader_wide(reader_data_dir + "worked_line.zmt"));
    EXPECT_EQ(root.id, 5u);
    ASSERT_EQ(root.children.size(), 1u);
    const auto& line = child_as<cad::line>(root, 0);
    EXPECT_EQ(line.id, 9u);
    ASSERT_EQ(line.size(), 1u);
    const auto& polyline = piece_as<geom::line_3d>(line, 0);
    // These coordinates are sums of powers of two and therefore exact in binary, so the vertices
    // can be compared for equality.
    const std::vector<Hvl::vertex3d<double, double>> expected = {
        {1.0, 2.0, 3.0}, {4.5, -5.5, 6.25}, {1000000.125, 6500000.5, -12.0}};
    EXPECT_EQ(polyline.vertices, expected);
    // After reading, attribute 1500 of the root holds one more than the highest id in the drawing:
    // here 9 + 1.
    EXPECT_EQ(root.int_attributes.at(1500), 10);
}

TEST(ZmtReader, MixedFixtureObjectsAndAttributes)
{
    cad::group root(reader_wide(reader_data_dir + "mixed.zmt"));
    EXPECT_EQ(root.id, 1u);
    EXPECT_EQ(root.string_attributes.at(make_tag("name")), "root");
    ASSERT_EQ(root.children.size(), 1u);

    const auto& layer = child_as<cad::group>(root, 0);
    EXPECT_EQ(layer.id, 2u);
    EXPECT_EQ(layer.string_attributes.at(make_tag("name")), "LAYER1");
    EXPECT_EQ(layer.string_attributes.at(make_tag("wkte")), "PROJCS[\"x\"]");
    EXPECT_EQ(layer.double_attributes.at(make_tag("lwid")), 0.75);
    EXPECT_EQ(layer.int_attributes.at(make_tag("idnr")), 42); // from 'lyid'
    // An attribute chunk packs blue in its first byte.
    expect_colour(layer.colour_attributes.at(make_tag("lcol")), 1, 0, 0, 128 / 255.0f);
    // The later "FileType" entry of the list wins.
    EXPECT_EQ(layer.custom_attributes.size(), 2u);
    EXPECT_EQ(layer.custom_attributes.at("FileType"), "Lineplanning");
    EXPECT_EQ(layer.custom_attributes.at("owner"), "survey");
    ASSERT_EQ(layer.children.size(), 8u);

    const auto& line = child_as<cad::line>(layer, 0);
    EXPECT_EQ(line.id, 21u);
    // 'Colr' packs red in its first byte.
    expect_colour(line.colour_attributes.at(make_tag("lcol")), 0, 0, 1, 128 / 255.0f);
    EXPECT_EQ(line.double_attributes.at(make_tag("lwid")), 2.5);
    EXPECT_EQ(line.int_attributes.at(make_tag("hide")), 1);
    EXPECT_EQ(line.int_attributes.at(make_tag("lstx")), 7); // written as 'cplx'
    EXPECT_EQ(line.int_attributes.at(make_tag("icid")), 3); // written as 'ipre'
    EXPECT_EQ(line.int_attributes.at(make_tag("lblg")), 11);
    EXPECT_EQ(line.double_attributes.at(make_tag("fwgt")), 700.5); // an 8-byte 'fwgt'
    EXPECT_EQ(line.string_attributes.at(make_tag("name")), "route A");
    EXPECT_EQ(line.string_attributes.at(make_tag("cscl")), "scale");
    ASSERT_EQ(line.size(), 6u);

    const auto& polyline = piece_as<geom::line_3d>(line, 0);
    EXPECT_EQ(polyline.vertices.size(), 3u);
    // One value for each of the three vertices; the integer array that follows has only two.
    EXPECT_EQ(polyline.double_arrays.at(make_tag("zma1")), (std::vector<double>{0.5, 1.5, 2.5}));
    EXPECT_EQ(polyline.int_arrays.at(77), (std::vector<int32_t>{-1, 9})); // any length is accepted
    EXPECT_EQ(piece_as<geom::line>(line, 1).vertices, (std::vector<Hvl::vertex<double>>{{1, 2}, {3, 4}}));

    const auto& arc = piece_as<geom::arc>(line, 2);
    EXPECT_TRUE(arc.counter_clockwise);
    EXPECT_EQ(arc.radius, 10.0);
    // An arc chunk holds angles, centre and radius but no end points. The reader works them out
    // through sine and cosine, so they are compared with a tolerance while the radius must match
    // exactly.
    EXPECT_NEAR(arc.start.x, 100.0, 1e-12);
    EXPECT_NEAR(arc.start.y, 210.0, 1e-12);
    EXPECT_NEAR(arc.end.x, 110.0, 1e-12);
    EXPECT_NEAR(arc.end.y, 200.0, 1e-12);

    const auto& arc3 = piece_as<geom::arc_3d>(line, 3);
    EXPECT_FALSE(arc3.counter_clockwise);
    // The centre height lies midway between the heights of the ends: (4 + 8) / 2.
    EXPECT_EQ(arc3.centre_z, 6.0);
    EXPECT_EQ(arc3.start.z, 4.0);
    EXPECT_EQ(arc3.end.z, 8.0);
    EXPECT_NEAR(arc3.end.y, -2.0, 1e-12);

    const auto& ellipse = piece_as<geom::elliptical_arc>(line, 4);
    // The values of the ellipse are stored as they are, without any computation, so even 0.1 and
    // 0.2 compare equal.
    EXPECT_EQ(ellipse.start_angle, 0.1);
    EXPECT_EQ(ellipse.end_angle, 0.2);
    EXPECT_EQ(ellipse.centre_x, 5.0);
    EXPECT_EQ(ellipse.centre_y, 6.0);
    EXPECT_EQ(ellipse.semi_axis_x, 3.0);
    EXPECT_EQ(ellipse.semi_axis_y, 2.0);
    EXPECT_EQ(ellipse.rotation, 0.5);
    EXPECT_TRUE(ellipse.counter_clockwise);

    const auto& spline = piece_as<geom::spline>(line, 5);
    // The degree follows from the two counts as knots - control points - 1, here 8 - 4 - 1 = 3.
    EXPECT_EQ(spline.degree, 3u);
    EXPECT_EQ(spline.control_points.size(), 4u);
    EXPECT_EQ(spline.knots.size(), 8u);

    // 'pos2' then 'pos3', and the other order.
    const auto& icon = child_as<cad::point_3d>(layer, 1);
    EXPECT_EQ(icon.position(), (Hvl::vertex3d<double, double>{3, 4, 5}));
    expect_colour(icon.colour_attributes.at(make_tag("lcol")), 10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1);
    EXPECT_EQ(icon.double_attributes.at(make_tag("rad1")), 2.5);
    // The later position chunk replaces the whole position: a 'pos2' after a 'pos3' puts the
    // height back to 0 instead of keeping the one read before.
    EXPECT_EQ(child_as<cad::point_3d>(layer, 2).position(), (Hvl::vertex3d<double, double>{1, 2, 0}));

    const auto& label = child_as<cad::point_3d>(layer, 3);
    EXPECT_EQ(label.position(), (Hvl::vertex3d<double, double>{7, 8, 9}));
    expect_colour(label.colour_attributes.at(make_tag("fncl")), 1, 0, 0, 1);
    EXPECT_EQ(label.string_attributes.at(make_tag("text")), "label");

    const auto& cloud = child_as<cad::point_cloud>(layer, 4);
    EXPECT_EQ(cloud.int_attributes.at(1021), 1);
    EXPECT_EQ(cloud.int_attributes.at(1024), 4);
    EXPECT_EQ(cloud.double_attributes.at(make_tag("fsiz")), 2500.0); // not scaled
    EXPECT_EQ(cloud.points.size(), 2u);

    const auto& mesh = child_as<cad::triangle_mesh>(layer, 5);
    EXPECT_EQ(mesh.points.size(), 3u);
    ASSERT_EQ(mesh.triangles.size(), 1u);
    // The indices count from 0, so with three points 2 is the highest one allowed.
    EXPECT_EQ(mesh.triangles[0], (std::array<unsigned, 3>{0, 1, 2}));
    expect_colour(mesh.colour_attributes.at(make_tag("lcol")), 0, 1, 0, 1);

    const auto& area = child_as<cad::area>(layer, 6);
    EXPECT_EQ(area.double_attributes.at(make_tag("comd")), 1.25);
    EXPECT_FALSE(area.has_colour_attribute(make_tag("fcol"))); // 'fill' is not read
    ASSERT_EQ(area.rings.size(), 2u);
    EXPECT_FALSE(area.rings.front().inner);
    EXPECT_TRUE(area.rings.back().inner);
    EXPECT_EQ(piece_as<geom::line>(area.rings.back().geometry, 0).vertices.size(), 3u);

    const auto& sub = child_as<cad::group>(layer, 7);
    EXPECT_EQ(sub.string_attributes.at(make_tag("name")), "SUB");
    EXPECT_EQ(child_as<cad::line>(sub, 0).id, 22u);

    // Ids in visit order: the label keeps the first 0, later zeros follow the
    // highest id 31.
    EXPECT_EQ(label.id, 0u);
    EXPECT_EQ(cloud.id, 32u);
    EXPECT_EQ(mesh.id, 33u);
    EXPECT_EQ(area.id, 34u);
    EXPECT_EQ(sub.id, 35u);
    // The highest id after renumbering is 35, the one given to the last group, so the next free id
    // is 36.
    EXPECT_EQ(root.int_attributes.at(1500), 36);
}

TEST(ZmtReader, TopLevelGroupsMergeAndDuplicateIdsAreRenumbered)
{
    // The children of the file's top-level groups end up side by side in the single root, and no
    // id may occur twice after the merge.
    cad::group root(reader_wide(reader_data_dir + "merged.zmt"));
    ASSERT_EQ(root.children.size(), 3u);
    EXPECT_EQ(root.children[0]->id, 7u);
    EXPECT_EQ(root.children[1]->id, 8u);
    EXPECT_EQ(root.children[2]->id, 9u);
    EXPECT_EQ(root.int_attributes.at(1500), 10);

    // The count of renumbered objects.
    cad::group again;
    // The first 7 is kept and the second one gets a new id. The 0 is renumbered too, because the
    // group itself is visited first and already holds the default id 0. That makes two.
    for (uint32_t id : {7u, 7u, 0u}) {
        auto line = std::make_unique<cad::line>();
        line->id = id;
        again.children.push_back(std::move(line));
    }
    EXPECT_EQ(Hvl::zmt::renumber_duplicate_ids(again), 2u);
}

TEST(ZmtReader, SignatureOnlyFileGivesEmptyRoot)
{
    const auto path = reader_scratch("signature_only.zmt");
    // The temporary stream is destroyed at the end of the statement, so the file is complete and
    // closed before it is read.
    std::ofstream(path, std::ios::binary) << zmt_bytes::signature();
    cad::group root;
    Hvl::zmt::read_zmt_file(reader_wide(path.string()), root);
    EXPECT_TRUE(root.children.empty());
    // No id above 0 is in use, so the next free one is 1. The attribute is set even though the
    // drawing is empty.
    EXPECT_EQ(root.int_attributes.at(1500), 1);
}

TEST(ZmtReader, ContainersHoldingAStream)
{
    // Both containers wrap a drawing with the same ids as the worked line fixture, so one set of
    // checks serves for the two.
    cad::group classic(reader_wide(reader_data_dir + "container_classic.tdr"));
    cad::group extended(reader_wide(reader_data_dir + "container_big_extended.tdr"));
    for (const cad::group* root : {&classic, &extended}) {
        EXPECT_EQ(root->id, 5u);
        ASSERT_EQ(root->children.size(), 1u);
        EXPECT_EQ(root->children[0]->id, 9u);
    }
    cad::group little(reader_wide(reader_data_dir + "container_little.tdr"));
    ASSERT_EQ(little.children.size(), 1u);
    EXPECT_EQ(little.children[0]->string_attributes.at(make_tag("name")), "LAYER1");

    // A second record of another kind: nothing is read, nothing raised.
    cad::group wrong(reader_wide(reader_data_dir + "container_wrong_second.tdr"));
    EXPECT_TRUE(wrong.children.empty());
    // The absent attribute shows that reading stopped before the ids were handled; a file with a
    // bare signature does get the value 1.
    EXPECT_FALSE(wrong.int_attributes.contains(1500));
}

TEST(ZmtReader, FilesThatAreNoZmt)
{
    const auto text = reader_scratch("plain.txt");
    std::ofstream(text) << "just some text\nwithout a marker\n";
    // Plain text and a container of this kind are refused with the same error type and message.
    for (const std::string& path : {text.string(), reader_data_dir + "container_version3.tdr"}) {
        cad::group root;
        try {
            Hvl::zmt::read_zmt_file(reader_wide(path), root);
            // Reached only when the file was accepted. ADD_FAILURE records the problem without
            // leaving the loop, so the other path is still tried.
            ADD_FAILURE() << path;
        } catch (const Hvl::zmt::not_zmt_error& e) {
            EXPECT_STREQ(e.what(), "file stream does not start with a zmt header");
        }
    }
    try {
        cad::group missing(reader_wide(reader_scratch("missing.zmt").string()));
        ADD_FAILURE();
    } catch (const Hvl::file_open_error& e) {
        // The message carries the path converted back from UTF-16, so it must match the original
        // text in full.
        EXPECT_EQ(std::string(e.what()), "cannot open " + reader_scratch("missing.zmt").string());
    }
}

TEST(ZmtReader, InMemoryLimitGivesTheSameDrawing)
{
    // Top-level padding makes the two files straddle the in-memory limit.
    const std::string head =
        drawing({tag("Idnr"), le(uint32_t(3)), object("line", {tag("Idnr"), le(uint32_t(4))})});
    for (uint64_t size : {Hvl::zmt::in_memory_limit - 1, Hvl::zmt::in_memory_limit}) {
        const auto path = reader_scratch("large.zmt");
        {
            // The inner block closes the stream, so that its bytes are in the file before the file
            // is resized.
            std::ofstream out(path, std::ios::binary);
            // The padding is one unknown chunk that fills the file to exactly the wanted size. Its
            // header takes 10 bytes (tag 4, flags 2, size 4), hence the subtraction. The head has
            // 44 bytes, so the declared payload is size - 54.
            out << head << tag("abcd") << le(uint16_t(0)) << le(uint32_t(size - head.size() - 10));
        }
        // Growing the file supplies the payload as zero bytes, without building a buffer of that
        // size in memory.
        std::filesystem::resize_file(path, size);
        cad::group root(reader_wide(path.string()));
        EXPECT_EQ(root.id, 3u) << size;
        ASSERT_EQ(root.children.size(), 1u) << size;
        EXPECT_EQ(root.children[0]->id, 4u);
        // The file is large and its name is used for both sizes, so it goes at once.
        std::filesystem::remove(path);
    }
}

TEST(ZmtReader, StreamRangeConstructor)
{
    const std::string stream = drawing({object("line", {tag("Idnr"), le(uint32_t(6))})});
    // Four foreign bytes stand before the drawing and the start of another signature after it.
    // Reading must begin at the offset and stop at the end of the range, or it would take these
    // bytes for chunks.
    std::istringstream in("0123" + stream + std::string("\x81ZMT", 4));
    // The size counts from the offset and is not an end position.
    cad::group root(in, 4, stream.size());
    ASSERT_EQ(root.children.size(), 1u);
    EXPECT_EQ(root.children[0]->id, 6u);
}

TEST(ZmtReader, ReadPrimitiveKeepsTheLastObject)
{
    // Two objects lie between two loose 'hide' chunks. The icon is dropped in favour of the line
    // after it, and the returned line carries the value 1 from the last chunk, not the earlier 5.
    const std::string bytes =
        zmt_bytes::signature() +
        join({chunk(tag("hide"), le(int32_t(5))), object("icon", {tag("Idnr"), le(uint32_t(1))}),
              object("line", {tag("Idnr"), le(uint32_t(2))}), chunk(tag("hide"), le(int32_t(1)))});
    std::istringstream in(bytes);
    auto object = Hvl::zmt::read_primitive(in);
    ASSERT_TRUE(object);
    EXPECT_TRUE(cad::is_line(*object));
    EXPECT_EQ(object->id, 2u);
    EXPECT_EQ(object->int_attributes.at(make_tag("hide")), 1);

    std::istringstream empty(zmt_bytes::signature());
    // A stream without any object gives a null pointer and raises no error.
    EXPECT_FALSE(Hvl::zmt::read_primitive(empty));
}

TEST(ZmtReader, SmallEdgeCases)
{
    // A string chunk of size 0 creates the attribute, and keeps one read before.
    cad::group root =
        read_drawing_bytes(drawing({chunk(tag("text"), ""), chunk(tag("name"), "kept"), chunk(tag("name"), "")}));
    EXPECT_EQ(root.string_attributes.at(make_tag("text")), "");
    EXPECT_EQ(root.string_attributes.at(make_tag("name")), "kept");
    // A 'pcld' with flags 3 and no children carries attribute 1021.
    cad::group cloud = read_drawing_bytes(drawing({chunk(tag("pcld"), "", 3)}));
    // Flag bit 1 marks a chunk that can hold children, and bit 2 is what sets the attribute on a
    // cloud, so 3 is both together.
    EXPECT_EQ(cloud.children.at(0)->int_attributes.at(1021), 1);
    // A 4-byte 'fwgt' stays a 32-bit attribute.
    cad::group weight = read_drawing_bytes(drawing({chunk(tag("fwgt"), le(int32_t(700)))}));
    EXPECT_EQ(weight.int_attributes.at(make_tag("fwgt")), 700);
    // Numeric attribute tags.
    cad::group numeric = read_drawing_bytes(drawing({chunk(tag(1401u), le(int32_t(-3)))}));
    EXPECT_EQ(numeric.int_attributes.at(1401), -3);
}

// One damaged stream with the exact error text it must cause. The texts are compared in full, so
// rewording an error in the reader means changing the table as well.
struct damage_case {
    const char* what;
    std::string bytes;
    const char* message;
};

// Builds a spline chunk: a count and n points of three doubles, then a count and k knots. The
// degree is k - n - 1, so (3, 7) asks for degree 3 with only three points and (4, 5) gives degree
// 0, both of which are refused.
std::string spline(uint32_t n, uint32_t k, size_t cut = 0)
{
    std::string payload = le(n);
    for (uint32_t i = 0; i < n; ++i)
        payload += doubles({double(i), 0, 0});
    payload += le(k);
    for (uint32_t i = 0; i < k; ++i)
        payload += le(double(i));
    // The cut comes before the chunk header is made, so the header agrees with the shortened
    // payload and only the spline's own counts are wrong. For (4, 8) the payload has 4 + 96 + 4 +
    // 64 = 168 bytes. Cutting 8 * 8 + 4 + 1 = 69 leaves 99, one byte short of the end of the
    // points at 100, while cutting 1 damages the last knot.
    payload.resize(payload.size() - cut);
    return chunk(tag("gnur"), payload);
}

// Builds the groups from the inside out, each round wrapping the previous result in one more group
// whose flag 1 allows children.
std::string nested_groups(int depth)
{
    std::string inner;
    for (int i = 0; i < depth; ++i)
        inner = chunk(tag("grup"), inner, 1);
    return zmt_bytes::signature() + inner;
}

TEST(ZmtReader, DamagedStreamsAreRefused)
{
    // A piece with a single vertex is valid, so it can stand before or after a damaged chunk
    // without causing an error of its own.
    const std::string gl3d = chunk(tag("gl3d"), doubles({0, 0, 0}));
    // Each stream is sound up to one fault. The cut at 40 bytes falls inside the vertex, whose
    // payload starts at 28 and needs 24 bytes. The child past its parent needs 13 bytes in a group
    // of 12; more bytes follow, so only a check against the parent finds it. Sizes 25 and 13 are
    // one byte over a vertex of 24 and a triangle of 12. The 45 bytes of the arc lie between the
    // 41 of a flat arc and the 57 of a 3-D one.
    const damage_case cases[] = {
        {"no signature", std::string("\x01ZMT\r\n\x1a\n", 8), "file stream does not start with a zmt header"},
        {"chunk cut short", (zmt_bytes::signature() + group_chunk({gl3d})).substr(0, 40), "file stream ends unexpectedly"},
        {"child past its parent",
         zmt_bytes::signature() + chunk(tag("grup"), chunk(tag("name"), "abc").substr(0, 12), 1) + "bc",
         "file stream ends unexpectedly"},
        {"vertex size not whole", drawing({object("line", {chunk(tag("gl3d"), std::string(25, '\0'))})}),
         "file has an inconsistent internal structure"},
        {"triangle size not whole", drawing({object("tmsh", {chunk(tag("trgs"), std::string(13, '\0'))})}),
         "file has an inconsistent internal structure"},
        {"object without children flag", drawing({chunk(tag("line"), "")}),
         "cannot descend into non-hierarchical block"},
        {"glat after a spline",
         drawing({object("line", {spline(4, 8), chunk(tag("glat"), le(uint32_t(1)))})}),
         "zmt::read_line: missing vertex attributes"},
        {"glat before any piece",
         drawing({object("line", {chunk(tag("glat"), le(uint32_t(1))), chunk(tag("glvd"), doubles({1}))})}),
         "zmt::read_line: missing vertex attributes"},
        {"glat as last chunk", drawing({object("line", {gl3d, chunk(tag("glat"), le(uint32_t(1)))})}),
         "zmt::read_line: missing vertex attributes"},
        {"glat followed by a piece",
         drawing({object("line", {gl3d, chunk(tag("glat"), le(uint32_t(1))), gl3d})}),
         "zmt::read_line: missing vertex attributes"},
        {"array size not whole",
         drawing({object("line", {gl3d, chunk(tag("glat"), le(uint32_t(1))), chunk(tag("glvd"), "1234")})}),
         "file has an inconsistent internal structure"},
        {"spline degree too high", drawing({object("line", {spline(3, 7)})}),
         "spline does not have enough control points for the given polynomial degree"},
        {"spline degree zero", drawing({object("line", {spline(4, 5)})}), "spline degree must be positive"},
        {"spline points cut", drawing({object("line", {spline(4, 8, 8 * 8 + 4 + 1)})}),
         "read_checked_buffer: read past end of buffer"},
        {"spline knots cut", drawing({object("line", {spline(4, 8, 1)})}),
         "binary_read: array extends past the end of the input"},
        {"int attribute too short", drawing({chunk(tag("hide"), "\x01\x02")}),
         "file has an inconsistent internal structure"},
        {"double attribute too short", drawing({object("icon", {chunk(tag("rad1"), "1234")})}),
         "file has an inconsistent internal structure"},
        {"position too short", drawing({object("icon", {chunk(tag("pos3"), doubles({1, 2}))})}),
         "file has an inconsistent internal structure"},
        {"arc too short", drawing({object("line", {chunk(tag("garc"), std::string(45, '\0'))})}),
         "file has an inconsistent internal structure"},
        {"custom list too short", drawing({chunk(tag("cstm"), le(uint32_t(1)) + le(uint32_t(50)) + "key")}),
         "file has an inconsistent internal structure"},
        {"triangle index past the vertices",
         drawing({object("tmsh", {chunk(tag("vtcs"), doubles({0, 0, 0, 1, 0, 0, 0, 1, 0})),
                                  chunk(tag("trgs"), le(uint32_t(0)) + le(uint32_t(1)) + le(uint32_t(3)))})}),
         "file has an inconsistent internal structure"},
        {"area piece before a ring", drawing({object("area", {gl3d})}),
         "file has an inconsistent internal structure"},
        {"groups nested too deep", nested_groups(Hvl::zmt::max_group_depth + 2),
         "file has an inconsistent internal structure"},
    };
    for (const auto& c : cases) {
        try {
            read_drawing_bytes(c.bytes);
            // Names the accepted case and goes on, so one run reports every row that fails.
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), c.message) << c.what;
        }
    }
}

TEST(ZmtReader, NestingUpToTheLimitIsRead)
{
    // The root's own group and max_group_depth - 1 levels below it.
    cad::group root = read_drawing_bytes(nested_groups(Hvl::zmt::max_group_depth));
    // Counts the levels below the root by following the first child down. A child of another kind
    // would make child_as throw instead of ending the count early.
    int depth = 0;
    const cad::group* g = &root;
    while (!g->children.empty()) {
        g = &child_as<cad::group>(*g, 0);
        ++depth;
    }
    EXPECT_EQ(depth, Hvl::zmt::max_group_depth - 1);
}

TEST(ZmtReader, ObjectsReadBeforeAnErrorStayInTheRoot)
{
    const auto path = reader_scratch("partly_damaged.zmt");
    std::ofstream(path, std::ios::binary) << drawing(
        {object("line", {tag("Idnr"), le(uint32_t(4))}), object("line", {chunk(tag("gl3d"), "x")})});
    // The root is made before reading. A constructor that throws would leave no object to look at,
    // whereas read_zmt_file fills the one it is given.
    cad::group root;
    EXPECT_THROW(Hvl::zmt::read_zmt_file(reader_wide(path.string()), root), Hvl::zmt::structure_error);
    // The damaged line is there as well: an object is attached to its parent before its chunks are
    // read. Its 'gl3d' holds one byte, which is no whole vertex.
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0]->id, 4u);

    // A mesh refused for its indices stays without triangles.
    std::ofstream(path, std::ios::binary) << drawing(
        {object("tmsh", {chunk(tag("vtcs"), doubles({0, 0, 0})),
                         chunk(tag("trgs"), le(uint32_t(0)) + le(uint32_t(0)) + le(uint32_t(1)))})});
    cad::group with_mesh;
    EXPECT_THROW(Hvl::zmt::read_zmt_file(reader_wide(path.string()), with_mesh), Hvl::zmt::structure_error);
    ASSERT_EQ(with_mesh.children.size(), 1u);
    const auto& mesh = child_as<cad::triangle_mesh>(with_mesh, 0);
    // The only vertex has index 0, so the index 1 in the triangle is refused. The points read
    // before the error stay.
    EXPECT_EQ(mesh.points.size(), 1u);
    EXPECT_TRUE(mesh.triangles.empty());
}

} // namespace
