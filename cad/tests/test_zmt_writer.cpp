// Writing zmt drawings: exact bytes, the three targets, round trips through
// the reader, and the replacement of an existing file.
#include "cad/zmt_writer.h"

#include "cad/file_errors.h"
#include "cad/primitives.h"
#include "cad/zmt_container.h"
#include "cad/zmt_reader.h"
#include "foundation/unicode.h"
#include "test_zmt_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using namespace zmt_bytes;
namespace cad = Hvl::cad;
namespace geom = Hvl::cad::geom;
using Hvl::zmt::make_tag;
using Hvl::zmt::write_zmt_string;

const std::string writer_data_dir = std::string(HVL_TEST_DATA_DIR) + "/zmt/";

// The writer, like the reader, takes UTF-16 paths; the argument must be UTF-8.
std::u16string writer_wide(const std::string& path)
{
    return Hvl::utf8_to_utf16(path);
}

// Gives each test a folder of its own, emptied first. Tests that list the folder depend on this,
// since any leftover file would look like one the writer forgot to remove.
std::filesystem::path writer_scratch_folder(const std::string& name)
{
    const char* root = std::getenv("HVL_TEST_TMP");
    std::filesystem::path folder =
        std::filesystem::path(root ? root : "/tmp") / ("zmt_writer_" + std::to_string(::getpid())) / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// Reads in binary mode so that no byte is altered. A file that cannot be opened gives an empty
// string, which then fails the comparison with the expected bytes.
std::string file_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The tags of the chunks in a byte range holding chunks only.
std::vector<std::string> tags_in(const std::string& chunks)
{
    // The iterator reads from this stream, so the stream has to live as long as the iterator does.
    std::istringstream in(chunks);
    // The range starts directly at a chunk, so the iterator must be told not to expect a
    // signature.
    Hvl::zmt::file_iterator it(in, 0, chunks.size(), Hvl::zmt::file_iterator::no_signature);
    std::vector<std::string> seen;
    // The loop steps from sibling to sibling and does not enter a chunk's children, so a nested
    // group adds just its own tag.
    for (const auto end = it.end(); it != end; it.next())
        seen.push_back(Hvl::zmt::tag_text(it.header().tag));
    return seen;
}

// The payload of the root group's only child.
std::string only_child_payload(const std::string& stream)
{
    // signature (8), root header (10), child header (10)
    return stream.substr(28);
}

// Makes a line with one 3-D piece. The points are taken by value and moved on, so a caller can
// pass a braced list.
std::unique_ptr<cad::line> polyline_3d(uint32_t id, std::vector<Hvl::vertex3d<double, double>> points)
{
    auto line = std::make_unique<cad::line>();
    line->id = id;
    line->push_back(std::make_unique<geom::line_3d>(std::move(points)));
    return line;
}

TEST(ZmtWriter, EmptyRootGroup)
{
    cad::group root;
    // The root group is written with the children flag 1 even when it has none, and the id 0
    // produces no 'Idnr'. The 18 bytes are the signature (8) and one header (10).
    EXPECT_EQ(write_zmt_string(root), zmt_bytes::signature() + chunk(tag("grup"), "", 1));
    EXPECT_EQ(write_zmt_string(root).size(), 18u);
}

TEST(ZmtWriter, WorkedLayoutMatchesTheIndependentEncoder)
{
    cad::group root;
    root.id = 5;
    root.children.push_back(
        polyline_3d(9, {{1.0, 2.0, 3.0}, {4.5, -5.5, 6.25}, {1000000.125, 6500000.5, -12.0}}));
    const std::string bytes = write_zmt_string(root);
    // The fixed 54 bytes are the signature (8), three headers of 10 for group, line and piece, and
    // two 'Idnr' entries of 8. Each of the three vertices adds 24, which makes 126.
    EXPECT_EQ(bytes.size(), 54u + 24u * 3);
    EXPECT_EQ(bytes, file_bytes(writer_data_dir + "worked_line.zmt"));
    // A tag is stored as a little-endian number, so its letters stand in reverse order in the
    // file.
    EXPECT_EQ(bytes.substr(8, 4), "purg");
}

// The size is passed along because colour bytes may be zero, and a plain conversion from a
// character pointer would stop at the first zero.
std::string raw(const char* bytes, size_t size)
{
    return std::string(bytes, size);
}

TEST(ZmtWriter, ColourPackings)
{
    // (1, 0.5, 0, 1): 'Colr' has red in its first byte, the attribute chunk blue.
    cad::group root;
    auto line = std::make_unique<cad::line>();
    line->colour_attributes[make_tag("lcol")] = Hvl::color(1.0f, 0.5f, 0.0f, 1.0f);
    root.children.push_back(std::move(line));
    // The half channel becomes 0x7F: 0.5 * 255 is 127.5, and the fraction is cut off, not rounded
    // up. 'Colr' holds its four bytes straight after the tag, whereas the attribute chunk has a
    // full header.
    const std::string expected = drawing({object(
        "line", {tag("Colr"), raw("\xFF\x7F\x00\xFF", 4), chunk(tag("lcol"), raw("\x00\x7F\xFF\xFF", 4))})});
    EXPECT_EQ(write_zmt_string(root), expected);

    // An area's 'fcol' goes to 'fill' (red first) and to 'fcol' (blue first).
    cad::group with_area;
    auto area = std::make_unique<cad::area>();
    // 128 / 255 comes out as byte 0x80 again, so a value that is a whole byte step is kept.
    area->colour_attributes[make_tag("fcol")] = Hvl::color(0.0f, 0.0f, 1.0f, 128 / 255.0f);
    with_area.children.push_back(std::move(area));
    EXPECT_EQ(write_zmt_string(with_area),
              drawing({object("area", {chunk(tag("fill"), raw("\x00\x00\xFF\x80", 4)),
                                       chunk(tag("fcol"), raw("\xFF\x00\x00\x80", 4))})}));
}

TEST(ZmtWriter, GroupChunksAndCommonAttributeOrder)
{
    cad::group root;
    root.id = 3;
    auto layer = std::make_unique<cad::group>();
    layer->id = 4;
    layer->string_attributes[make_tag("name")] = "L";
    layer->int_attributes[make_tag("idnr")] = 12;
    layer->string_attributes[make_tag("wkte")] = "W";
    layer->double_attributes[make_tag("lwid")] = 1.5;
    root.children.push_back(std::move(layer));
    const std::string bytes = write_zmt_string(root);
    // The first 18 bytes are the signature and the root's header. The root's id comes before its
    // children.
    EXPECT_EQ(tags_in(bytes.substr(18)), (std::vector<std::string>{"Idnr", "grup"}));
    // Skips the root's 'Idnr' (8) and the layer's header (10) as well. Two attributes appear
    // twice: 'idnr' also as 'lyid', and 'name' also as 'layr'. The first tags belong to the group
    // itself, and the common block starts at 'Idnr'.
    EXPECT_EQ(tags_in(bytes.substr(18 + 8 + 10)),
              (std::vector<std::string>{"lyid", "layr", "wkte", "lwid", "Idnr", "idnr", "name"}));

    // A point carrying one attribute of most rows of the common block, set in
    // another order than the block's.
    cad::group points;
    auto point = std::make_unique<cad::point_3d>(Hvl::vertex3d<double, double>{1, 2, 3});
    point->id = 8;
    // The keys are added in reverse so that the check of the list further down can show they are
    // sorted.
    point->custom_attributes["b"] = "2";
    point->custom_attributes["a"] = "1";
    // This tag is no four-letter code. 1402 is 0x057A, whose lowest byte is the letter z, and
    // tag_text shows the other three bytes as spaces, hence the "   z" expected below.
    point->int_attributes[1402] = 5;
    point->double_attributes[make_tag("blks")] = 1;
    point->string_attributes[make_tag("blkn")] = "block";
    point->double_attributes[make_tag("htsd")] = 1;
    point->int_attributes[make_tag("icpl")] = 1;
    point->double_attributes[make_tag("icag")] = 1;
    point->string_attributes[make_tag("icnn")] = "icon";
    point->int_attributes[make_tag("lbpl")] = 1;
    point->double_attributes[make_tag("lbas")] = 1;
    point->int_attributes[make_tag("lblg")] = 1;
    point->double_attributes[make_tag("lbag")] = 1;
    point->colour_attributes[make_tag("fncl")] = Hvl::color();
    point->double_attributes[make_tag("fwgt")] = 400;
    point->int_attributes[make_tag("ffam")] = 1;
    point->colour_attributes[make_tag("lcol")] = Hvl::color();
    point->double_attributes[make_tag("comd")] = 1;
    point->string_attributes[make_tag("cscl")] = "c";
    point->string_attributes[make_tag("name")] = "n";
    point->int_attributes[make_tag("ital")] = 1;
    // Some attributes change their tag in the file: 'icid' is written as 'ipre', 'lstx' as 'cplx'
    // and 'cscl' as 'clsc'. The reader maps them back, so both sides have to change together.
    point->int_attributes[make_tag("icid")] = 1;
    point->int_attributes[make_tag("lstx")] = 1;
    point->int_attributes[make_tag("hide")] = 1;
    point->double_attributes[make_tag("rad2")] = 2;
    point->double_attributes[make_tag("rad1")] = 1;
    point->double_attributes[make_tag("lwid")] = 9; // not a point's attribute: not written
    point->int_attributes[make_tag("zzzz")] = 1;    // not in the block: not written
    points.children.push_back(std::move(point));
    const std::string payload = only_child_payload(write_zmt_string(points));
    EXPECT_EQ(tags_in(payload),
              (std::vector<std::string>{"pos3", "Colr", "rad1", "rad2", "Idnr", "hide", "cplx",
                                        "ipre", "ital", "name", "clsc", "comd", "lcol", "ffam",
                                        "fwgt", "fncl", "lbag", "lblg", "lbas", "lbpl", "icnn",
                                        "icag", "icpl", "htsd", "blkn", "blks", "   z", "cstm"}));
    // The custom list in byte order of its keys.
    const std::string list = payload.substr(payload.size() - 24);
    // The list is the last chunk of the point. It holds a count of 4 bytes and four texts, each
    // with a 4-byte length and one letter: 4 + 4 * 5 = 24, the number of bytes taken from the end.
    EXPECT_EQ(list, join({le(uint32_t(2)), le(uint32_t(1)), "a", le(uint32_t(1)), "1", le(uint32_t(1)), "b",
                          le(uint32_t(1)), "2"}));
}

TEST(ZmtWriter, SizesFlagsAndPieces)
{
    cad::group root;
    auto line = std::make_unique<cad::line>();
    line->double_attributes[make_tag("lwid")] = 0.25;
    auto arc = std::make_unique<geom::arc>();
    arc->counter_clockwise = true;
    line->push_back(std::move(arc));
    line->push_back(std::make_unique<geom::arc_3d>());
    root.children.push_back(std::move(line));
    auto cloud = std::make_unique<cad::point_cloud>();
    cloud->double_attributes[make_tag("fsiz")] = 0.25;
    cloud->int_attributes[1021] = 7;
    root.children.push_back(std::move(cloud));
    auto plain_cloud = std::make_unique<cad::point_cloud>();
    root.children.push_back(std::move(plain_cloud));

    const std::string bytes = write_zmt_string(root);
    std::istringstream in(bytes);
    // Starts on the root group; each call of children() goes one level down, first to the objects
    // and then to the chunks of the first object.
    Hvl::zmt::file_iterator top(in, 0, 0);
    auto objects = top.children();
    auto line_chunks = objects.children();
    EXPECT_EQ(line_chunks.header().tag, Hvl::zmt::tags::Size);
    float size = 0;
    // Reaching a chunk leaves the shared stream at the start of its payload, so the value can be
    // read straight away. Moving any iterator in between would shift that position.
    in.read(reinterpret_cast<char*>(&size), 4);
    // A line's width is stored a thousand times larger, in single precision: 0.25 becomes 250.
    EXPECT_EQ(size, 250.0f);
    line_chunks.next();
    // Five doubles and one byte for the direction: 5 * 8 + 1. The direction is the last byte,
    // which is why index 40 is checked.
    EXPECT_EQ(line_chunks.header().size, 41u); // arc
    char ccw[41];
    in.read(ccw, 41);
    EXPECT_EQ(ccw[40], 1);
    line_chunks.next();
    // The 3-D arc has two more doubles than the flat one: 7 * 8 + 1.
    EXPECT_EQ(line_chunks.header().size, 57u); // 3-D arc

    // The child iterator has moved the stream meanwhile; next() still reaches the second object
    // because it goes by its own position.
    objects.next();
    // Attribute 1021 adds flag bit 2 to the children bit 1. The plain cloud below lacks the
    // attribute and has flag 1 only.
    EXPECT_EQ(objects.header().flags, 3);
    auto cloud_chunks = objects.children();
    EXPECT_EQ(cloud_chunks.header().tag, Hvl::zmt::tags::Size);
    in.read(reinterpret_cast<char*>(&size), 4);
    // Unlike a line's width, the size of a cloud is stored unscaled under the same tag.
    EXPECT_EQ(size, 0.25f);
    objects.next();
    EXPECT_EQ(objects.header().flags, 1);
}

TEST(ZmtWriter, NonGroupRootStandsAtTheTop)
{
    // A root that is no group is written straight after the signature, without a group around it.
    auto line = polyline_3d(2, {{1, 1, 1}});
    EXPECT_EQ(write_zmt_string(*line),
              zmt_bytes::signature() +
                  object("line", {tag("Idnr"), le(uint32_t(2)), chunk(tag("gl3d"), doubles({1, 1, 1}))}));
}

// A drawing with every kind of object and piece, whose values survive the
// file exactly (colours of whole byte steps, widths exact in single precision).
cad::group rich_drawing()
{
    // The order in which pieces and objects are added matters: the round trip test reaches them by
    // index and casts them without a check.
    cad::group root;
    root.id = 1;
    root.string_attributes[make_tag("name")] = "root";
    root.custom_attributes["FileType"] = "Lineplanning";
    auto layer = std::make_unique<cad::group>();
    layer->id = 2;
    layer->string_attributes[make_tag("name")] = "LAYER";
    layer->int_attributes[make_tag("idnr")] = 77;
    layer->string_attributes[make_tag("wktp")] = "P";
    layer->double_attributes[make_tag("lwid")] = 0.1;

    auto line = polyline_3d(3, {{0, 0, 0}, {1, 2, 3}});
    line->colour_attributes[make_tag("lcol")] = Hvl::color(1.0f, 128 / 255.0f, 0.0f, 1.0f);
    line->double_attributes[make_tag("lwid")] = 0.5;
    line->int_attributes[make_tag("lstx")] = 4;
    line->int_attributes[make_tag("lblg")] = 6;
    line->double_attributes[make_tag("fwgt")] = 700.0;
    line->string_attributes[make_tag("info")] = "[{\"x\":1}]";
    // The cast is valid because polyline_3d puts a 3-D polyline first. The arrays below differ in
    // length from the two vertices, which reader and writer have to accept.
    auto& first = static_cast<geom::line_3d&>(*line->front());
    first.double_arrays[make_tag("zma1")] = {1.5, 2.5, 3.5}; // longer than the piece
    first.int_arrays[make_tag("vxmp")] = {4};
    auto flat = std::make_unique<geom::line>();
    flat->vertices = {{5, 6}, {7, 8}};
    line->push_back(std::move(flat));
    auto arc = std::make_unique<geom::arc>();
    arc->start_angle = 0.0;
    arc->end_angle = 1.0;
    arc->centre_x = 10;
    arc->centre_y = 20;
    arc->radius = 3;
    // Angles are measured from the y axis, so x takes the sine and y the cosine: angle 0 gives
    // (10, 23). The ends must agree with centre, radius and angles, since only those are in the
    // file and the reader works the ends out again.
    arc->start = {10 + 3 * std::sin(0.0), 20 + 3 * std::cos(0.0)};
    arc->end = {10 + 3 * std::sin(1.0), 20 + 3 * std::cos(1.0)};
    line->push_back(std::move(arc));
    line->push_back(std::make_unique<geom::arc_3d>(Hvl::vertex3d<double, double>{0, 0, 1},
                                                   Hvl::vertex3d<double, double>{2, 0, 3}, 1.0));
    auto ellipse = std::make_unique<geom::elliptical_arc>();
    ellipse->semi_axis_x = 4;
    ellipse->semi_axis_y = 2;
    ellipse->rotation = 0.3;
    line->push_back(std::move(ellipse));
    // Three control points and six knots fit degree 2, as 6 - 3 - 1 = 2. Other counts would give
    // another degree on reading, or be refused.
    line->push_back(std::make_unique<geom::spline>(
        std::vector<Hvl::vertex3d<double, double>>{{0, 0, 0}, {1, 1, 0}, {2, 0, 0}},
        std::vector<double>{0, 0, 0, 1, 1, 1}, 2u));
    layer->children.push_back(std::move(line));

    auto point = std::make_unique<cad::point_3d>(Hvl::vertex3d<double, double>{4, 5, 6});
    point->id = 4;
    point->string_attributes[make_tag("icnn")] = "icon_solid_circle";
    point->int_attributes[make_tag("icid")] = 7;
    point->double_attributes[make_tag("rad1")] = 2.0;
    point->colour_attributes[make_tag("lcol")] = Hvl::color(0.0f, 0.0f, 1.0f, 1.0f);
    layer->children.push_back(std::move(point));

    auto area = std::make_unique<cad::area>();
    area->id = 5;
    // These are 51, 102, 153 and 204 parts of 255, so each channel corresponds to a whole byte.
    area->colour_attributes[make_tag("fcol")] = Hvl::color(0.2f, 0.4f, 0.6f, 0.8f);
    area->double_attributes[make_tag("comd")] = 3.0;
    cad::area_edge outer;
    // The outer ring repeats its first vertex at the end while the hole below does not, so both
    // forms pass through the file.
    outer.geometry.push_back(std::make_unique<geom::line_3d>(
        std::vector<Hvl::vertex3d<double, double>>{{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 0, 0}}));
    area->rings.push_back(std::move(outer));
    cad::area_edge hole;
    hole.inner = true;
    hole.geometry.push_back(
        std::make_unique<geom::line>(std::vector<Hvl::vertex<double>>{{1, 1}, {2, 1}, {2, 2}}));
    area->rings.push_back(std::move(hole));
    layer->children.push_back(std::move(area));

    auto cloud = std::make_unique<cad::point_cloud>();
    cloud->id = 6;
    cloud->points = {{1, 2, 3}, {4, 5, 6}};
    // The attribute travels as a flag bit, and the reader sets 1 for it, so 1 is the value that
    // survives.
    cloud->int_attributes[1021] = 1;
    cloud->int_attributes[1024] = 3;
    cloud->double_attributes[make_tag("fsiz")] = 2.0;
    cloud->colour_attributes[make_tag("fncl")] = Hvl::color(1.0f, 1.0f, 1.0f, 1.0f);
    layer->children.push_back(std::move(cloud));

    auto mesh = std::make_unique<cad::triangle_mesh>();
    mesh->id = 7;
    mesh->points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // The indices must stay below the number of points, or the reader refuses the mesh.
    mesh->triangles = {{0, 1, 2}};
    layer->children.push_back(std::move(mesh));
    root.children.push_back(std::move(layer));
    return root;
}

TEST(ZmtWriter, WriterThenReaderGivesBackTheDrawing)
{
    const cad::group model = rich_drawing();
    const std::string bytes = write_zmt_string(model);
    std::istringstream in(bytes);
    cad::group back(in, 0, 0);

    // Everything the drawing holds survives, so writing it again gives the
    // same bytes; spot checks name the values that once went missing.
    EXPECT_EQ(write_zmt_string(back), bytes);
    // The static casts here and below rely on the order in which rich_drawing adds its objects:
    // the layer holds the line first, and the line's pieces 0 and 3 are the 3-D polyline and the
    // 3-D arc.
    const auto& layer = static_cast<const cad::group&>(*back.children.at(0));
    EXPECT_EQ(layer.int_attributes.at(make_tag("idnr")), 77);
    const auto& line = static_cast<const cad::line&>(*layer.children.at(0));
    EXPECT_EQ(line.int_attributes.at(make_tag("lstx")), 4);
    EXPECT_EQ(line.int_attributes.at(make_tag("lblg")), 6);
    EXPECT_EQ(line.double_attributes.at(make_tag("fwgt")), 700.0);
    EXPECT_EQ(line.double_attributes.at(make_tag("lwid")), 0.5);
    EXPECT_EQ(line.colour_attributes.at(make_tag("lcol")), Hvl::color(1.0f, 128 / 255.0f, 0.0f, 1.0f));
    const auto& first = static_cast<const geom::line_3d&>(*line.at(0));
    EXPECT_EQ(first.double_arrays.at(make_tag("zma1")), (std::vector<double>{1.5, 2.5, 3.5}));
    EXPECT_EQ(first.int_arrays.at(make_tag("vxmp")), (std::vector<int32_t>{4}));
    const auto& arc3 = static_cast<const geom::arc_3d&>(*line.at(3));
    const auto& arc3_model = static_cast<const geom::arc_3d&>(
        *static_cast<const cad::line&>(*static_cast<const cad::group&>(*model.children[0]).children[0])
             .at(3));
    EXPECT_EQ(arc3.centre_z, arc3_model.centre_z);
    // The end point is computed anew from the stored angles and may differ in the last digits. The
    // centre height has to come back exactly.
    EXPECT_NEAR(arc3.end.x, arc3_model.end.x, 1e-12);
    EXPECT_EQ(back.custom_attributes.at("FileType"), "Lineplanning");
    EXPECT_EQ(back.id, 1u);
}

TEST(ZmtWriter, DocumentedAsymmetries)
{
    // Per-vertex arrays of area rings are written but not read back; a
    // 32-bit 'fwgt' is not written; a width is kept in single precision.
    cad::group root;
    auto area = std::make_unique<cad::area>();
    cad::area_edge ring;
    auto piece = std::make_unique<geom::line_3d>(std::vector<Hvl::vertex3d<double, double>>{{0, 0, 1}});
    // On a piece of a line this same array would come back, as the round trip above shows.
    piece->double_arrays[make_tag("zma1")] = {1.0};
    ring.geometry.push_back(std::move(piece));
    area->rings.push_back(std::move(ring));
    // The type decides, not the tag: 'fwgt' held as a double is written, held as an integer it is
    // not.
    area->int_attributes[make_tag("fwgt")] = 400;
    area->double_attributes[make_tag("lwid")] = 0.1;
    root.children.push_back(std::move(area));

    const std::string bytes = write_zmt_string(root);
    EXPECT_NE(bytes.find("talg"), std::string::npos); // 'glat' is in the file
    std::istringstream in(bytes);
    cad::group back(in, 0, 0);
    const auto& read_area = static_cast<const cad::area&>(*back.children.at(0));
    const auto& read_piece = static_cast<const geom::line_3d&>(*read_area.rings.front().geometry.at(0));
    // The reader passes over the arrays of a ring piece without raising an error.
    EXPECT_TRUE(read_piece.double_arrays.empty());
    EXPECT_FALSE(read_area.int_attributes.contains(make_tag("fwgt")));
    // Repeats the conversion of a width: times 1000, down to single precision, back to double,
    // divided by 1000. Here the file holds 100.
    EXPECT_EQ(read_area.double_attributes.at(make_tag("lwid")), double(float(0.1 * 1000.0)) / 1000.0);
}

TEST(ZmtWriter, FileStreamAndStringTargetsAgree)
{
    const cad::group model = rich_drawing();
    const std::string expected = write_zmt_string(model);
    std::ostringstream stream;
    Hvl::zmt::write_zmt_stream(stream, model);
    EXPECT_EQ(stream.str(), expected);
    const auto path = writer_scratch_folder("targets") / "drawing.zmtline";
    Hvl::zmt::write_zmt_file(writer_wide(path.string()), model);
    EXPECT_EQ(file_bytes(path), expected);
    // Reading the file back and writing it once more shows that the file can be opened by path
    // too, not just that its bytes are right.
    cad::group back(writer_wide(path.string()));
    EXPECT_EQ(write_zmt_string(back), expected);
}

// Lists every name in the folder, so a temporary file left behind by a save shows up. The names
// are sorted because a directory is listed in no fixed order.
std::vector<std::string> folder_entries(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ZmtWriter, SaveReplacesTheOldFileKeepingItsMode)
{
    const auto folder = writer_scratch_folder("replace");
    const auto path = folder / "autopilot.zmtline";
    std::ofstream(path, std::ios::binary) << "old content";
    // Set explicitly, so the mode does not depend on the process's umask. It is also unlike the
    // usual 0644 of a new file, so a replacement that lost the mode would be noticed.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);

    Hvl::zmt::write_zmt_file(writer_wide(path.string()), rich_drawing());
    // The drawing is built a second time for the comparison; equal models must give equal bytes.
    EXPECT_EQ(file_bytes(path), write_zmt_string(rich_drawing()));
    struct stat state;
    ASSERT_EQ(::stat(path.c_str(), &state), 0);
    // The mask drops the bits for the kind of file and leaves the permissions.
    EXPECT_EQ(state.st_mode & 07777, 0640u);
    EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"autopilot.zmtline"});
}

// Lets the process write at most a few bytes into any file, so that the save
// fails part-way as on a full disk.
class file_size_limit
{
  public:
    // The limit holds for the whole process, not for one file, so an object of this class should
    // live only around the save under test.
    explicit file_size_limit(rlim_t bytes)
    {
        // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
        // the write fail with an error instead. This must be in place before the limit is lowered.
        previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        rlimit limited = previous_;
        // Only the soft limit is lowered. An ordinary process may raise that again up to the hard
        // limit, but could not undo a lowered hard limit.
        limited.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    // Undoes the steps in reverse order: the limit goes back up before the signal can end the
    // process again.
    ~file_size_limit()
    {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        std::signal(SIGXFSZ, previous_handler_);
    }

  private:
    // The limits found at construction, needed to restore them.
    rlimit previous_{};
    void (*previous_handler_)(int) = nullptr;
};

TEST(ZmtWriter, FailedSaveKeepsTheOldFile)
{
    const auto folder = writer_scratch_folder("failed");
    const auto path = folder / "autopilot.zmtline";
    const cad::group old_model = rich_drawing();
    Hvl::zmt::write_zmt_file(writer_wide(path.string()), old_model);
    // Taken before the failing save, as the reference for the unchanged file.
    const std::string old_bytes = file_bytes(path);

    cad::group bigger = rich_drawing();
    // A thousand vertices of 24 bytes make 24000 bytes, far more than the limit of 100 allows.
    bigger.children.push_back(polyline_3d(50, std::vector<Hvl::vertex3d<double, double>>(1000, {1, 2, 3})));
    {
        // The inner block ends the limit before the checks below and before the test program
        // writes output of its own.
        file_size_limit limit(100);
        EXPECT_THROW(Hvl::zmt::write_zmt_file(writer_wide(path.string()), bigger), std::ios_base::failure);
    }
    EXPECT_EQ(file_bytes(path), old_bytes);
    // The failed save must also clear away whatever it had begun to write next to the old file.
    EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"autopilot.zmtline"});
}

TEST(ZmtWriter, SaveIntoAMissingFolder)
{
    // The writer does not create folders, so the save fails at opening. The error names the path
    // the caller asked for.
    const auto path = writer_scratch_folder("missing") / "no such folder" / "x.zmtline";
    try {
        Hvl::zmt::write_zmt_file(writer_wide(path.string()), cad::group());
        ADD_FAILURE();
    } catch (const Hvl::file_open_error& e) {
        EXPECT_EQ(std::string(e.what()), "cannot open " + path.string());
    }
}

// Accepts a few bytes, then fails every write.
class failing_buffer : public std::streambuf
{
  public:
    explicit failing_buffer(size_t room) : room_(room) {}

  protected:
    // Takes a block whole or not at all. A return of 0 makes the output stream set its bad bit.
    // The refusal leaves room_ as it was, so it is the bad bit that keeps later, smaller blocks
    // away.
    std::streamsize xsputn(const char*, std::streamsize size) override
    {
        if (size_t(size) > room_)
            return 0;
        room_ -= size_t(size);
        return size;
    }
    // The buffer has no area of its own, so a single character comes here and is refused whatever
    // room is left.
    int_type overflow(int_type) override { return traits_type::eof(); }

  private:
    size_t room_;
};

TEST(ZmtWriter, StreamTargetFailures)
{
    // A stream that is already bad on entry is refused with an exception, before anything is
    // written.
    std::ostringstream failed;
    failed.setstate(std::ios::badbit);
    try {
        Hvl::zmt::write_zmt_stream(failed, cad::group());
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "cannot open stream for writing");
    }

    // 20 bytes leave room for the signature and the root's header (18) but not for the drawing, so
    // the failure comes in the middle of writing.
    failing_buffer buffer(20);
    std::ostream injected(&buffer);
    // A failure on the way raises nothing here: it shows only in the state of the stream, which
    // the caller has to check.
    Hvl::zmt::write_zmt_stream(injected, rich_drawing());
    EXPECT_TRUE(injected.bad());

    // On Linux this device opens normally and fails every write as a full disk would. Where it
    // cannot be opened, this part is skipped.
    std::ofstream full("/dev/full", std::ios::binary);
    if (full.is_open()) {
        Hvl::zmt::write_zmt_stream(full, rich_drawing());
        // The file stream may still hold bytes in its buffer, so the error is certain to show only
        // after a flush.
        full.flush();
        EXPECT_TRUE(full.bad());
    }
}

} // namespace
