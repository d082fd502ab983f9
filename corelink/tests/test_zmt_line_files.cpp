/*
 * Tests reading survey lines from ZMT drawings. One fixture is built in memory from points,
 * polylines and areas grouped into layers, written to a temporary file and read back through
 * ReadZmtLineFile; the tests then look lines up by name and check their type, sections, colour and
 * position. The fixture also holds primitives that must yield no line, and layers that must or
 * must not go through the coordinate transformation. Further tests cover unreadable files and the
 * accepted extensions.
 */
#include "corelink/ZmtLineFiles.h"

#include "cad/attributes.h"
#include "cad/color.h"
#include "cad/geometry.h"
#include "cad/primitives.h"
#include "cad/zmt_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using namespace Hvl;

constexpr cad::attribute_code kName = cad::four_cc("name");

// Widens one byte to one UTF-16 unit, so the paths passed here have to be plain ASCII.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The process id keeps parallel runs apart. Calls within one run return the same directory, since
// create_directories accepts one that exists, so the tests use different file names.
std::string TempDir()
{
    const char* base = std::getenv("HVL_TEST_TMP");
    std::filesystem::path dir = std::filesystem::path(base ? base : "/tmp") /
                                ("zmt_line_files_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir.string();
}

// A null name leaves the attribute out, while "" stores an empty one. The fixture needs both, as
// the reader has to skip either kind.
template <class T> T& Named(T& p, uint32_t id, const char* name)
{
    p.id = id;
    if (name)
        p.string_attributes[kName] = name;
    return p;
}

std::unique_ptr<cad::point_3d> Point(uint32_t id, const char* name, double x, double y, double z)
{
    auto p = std::make_unique<cad::point_3d>(vertex3d<double, double>(x, y, z));
    Named(*p, id, name);
    return p;
}

std::unique_ptr<cad::line> Polyline(uint32_t id, const char* name, std::vector<vertex<double>> v)
{
    auto l = std::make_unique<cad::line>();
    Named(*l, id, name);
    l->push_back(std::make_unique<cad::geom::line>(std::move(v)));
    return l;
}

// The ring is stored as given and not closed here; the caller repeats the first vertex at the end
// to close it.
std::unique_ptr<cad::area> Area(uint32_t id, const char* name, std::vector<vertex<double>> v)
{
    auto a = std::make_unique<cad::area>();
    Named(*a, id, name);
    cad::area_edge ring;
    ring.geometry.push_back(std::make_unique<cad::geom::line>(std::move(v)));
    a->rings.push_back(std::move(ring));
    return a;
}

std::unique_ptr<cad::group> Layer(uint32_t id, const char* name, const char* crs)
{
    auto g = std::make_unique<cad::group>();
    Named(*g, id, name);
    if (crs)
        g->string_attributes[cad::four_cc("wkte")] = crs;
    return g;
}

// Two ordinary layers (one with every kind of primitive), one geographic layer,
// one whose CRS only looks geographic, and a named point outside every layer.
std::u16string WriteFixture(const std::string& fileName)
{
    cad::group root;
    root.children.push_back(Point(1, "outside", 5, 5, 0));

    auto plain = Layer(2, "plain", nullptr);
    auto point = Point(10, "P1", 1.0, 2.0, 3.0);
    point->double_attributes[cad::four_cc("rad1")] = 2.5;
    // Read back as 0xFF007FFF: alpha in the top byte, then blue 0x00, green 0x7F and red 0xFF in
    // the lowest byte.
    point->colour_attributes[cad::four_cc("lcol")] = Hvl::color(1.0f, 0.5f, 0.0f, 1.0f);
    plain->children.push_back(std::move(point));
    plain->children.push_back(Polyline(11, nullptr, {{0, 0}, {10, 0}}));
    plain->children.push_back(Polyline(12, "", {{0, 0}, {10, 0}}));
    plain->children.push_back(Polyline(13, "single", {{0, 0}, {0, 100}}));
    plain->children.push_back(Polyline(14, "route", {{0, 0}, {0, 100}, {100, 100}}));
    plain->children.push_back(Area(15, "triangle", {{0, 0}, {100, 0}, {0, 100}, {0, 0}}));
    // Two vertices enclose nothing, so this area must not turn up among the lines.
    plain->children.push_back(Area(16, "flat", {{0, 0}, {100, 0}}));
    root.children.push_back(std::move(plain));

    auto second = Layer(3, "second", nullptr);
    second->children.push_back(Point(20, "P2", 7, 8, 0));
    root.children.push_back(std::move(second));

    auto geo = Layer(4, "geo", "WGS84");
    geo->children.push_back(Point(30, "GP", 4.0, 60.0, 1.0));
    geo->children.push_back(Polyline(31, "GL", {{4.0, 60.0}, {4.5, 60.0}}));
    geo->children.push_back(Area(32, "GA", {{4.0, 60.0}, {5.0, 60.0}, {4.0, 61.0}, {4.0, 60.0}}));
    root.children.push_back(std::move(geo));

    auto lookalike = Layer(5, "lookalike", "wgs84");
    lookalike->children.push_back(Point(40, "LP", 4.0, 60.0, 0));
    root.children.push_back(std::move(lookalike));

    const std::u16string path = Wide(TempDir() + "/" + fileName);
    zmt::write_zmt_file(path, root);
    return path;
}

// Moves geographic positions far away so that any untransformed one shows.
void Shift(double& x, double& y, double& z)
{
    // For example, (4.0, 60.0, 0) becomes (504000, 60000, 0.5). Height moves too, so a test can
    // tell whether z was passed through the transformation.
    x = x * 1000.0 + 500000.0;
    y = y * 1000.0;
    z += 0.5;
}

// Returns the first match, or null. The pointer leads into the caller's vector, so that vector has
// to outlive it and stay unchanged.
const CSurveyLine* ByName(const std::vector<CSurveyLine>& lines, const std::string& name)
{
    for (const CSurveyLine& l : lines)
        if (l.line_name == name)
            return &l;
    return nullptr;
}

TEST(ZmtLineFiles, LinesByLayerFromAZmtLineFile)
{
    const std::u16string path = WriteFixture("layers.ZmtLine");
    const std::vector<CSurveyLine> lines = ReadZmtLineFile(path, Shift);

    std::vector<std::string> names;
    for (const CSurveyLine& l : lines)
        names.push_back(l.line_name);
    // The order is that of the file, layer by layer. Left out are the point outside the layers,
    // the two polylines with no name or an empty one, and the flat area; the layers' own names do
    // not appear either.
    EXPECT_EQ(names, (std::vector<std::string>{"P1", "single", "route", "triangle", "P2", "GP", "GL", "GA", "LP"}));

    for (const CSurveyLine& l : lines)
        EXPECT_EQ(l.file_name, TempDir() + "/layers.ZmtLine");

    const CSurveyLine* p1 = ByName(lines, "P1");
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1->line_type, CSurveyLine::eLinePoint);
    EXPECT_EQ(p1->record_number, 10);
    EXPECT_DOUBLE_EQ(p1->GetSectionRadius(CSurveyLine::eSelFirst), 2.5);
    EXPECT_DOUBLE_EQ(p1->GetSectionStartX(CSurveyLine::eSelFirst), 1.0);
    EXPECT_DOUBLE_EQ(p1->GetSectionStartZ(CSurveyLine::eSelFirst), 3.0);
    // 0.5 * 255 = 127.5 truncates to 127.
    EXPECT_EQ(static_cast<uint32_t>(p1->colour), 0xFF007FFFu);

    const CSurveyLine* single = ByName(lines, "single");
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(single->line_type, CSurveyLine::eLineSingle);
    EXPECT_EQ(single->record_number, 13);
    EXPECT_EQ(static_cast<uint32_t>(single->colour), 0xFF000000u); // opaque black without a colour

    // Three vertices make two sections and so a route, whereas "single" with its one section gets
    // a type of its own.
    const CSurveyLine* route = ByName(lines, "route");
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->line_type, CSurveyLine::eLineRoute);
    EXPECT_EQ(route->GetSectionCount(), 2);

    // An area becomes a route along its ring: four vertices, the last equal to the first, give
    // three sections.
    const CSurveyLine* triangle = ByName(lines, "triangle");
    ASSERT_NE(triangle, nullptr);
    EXPECT_EQ(triangle->line_type, CSurveyLine::eLineRoute);
    EXPECT_EQ(triangle->GetSectionCount(), 3);
}

TEST(ZmtLineFiles, GeographicLayerIsTransformedThroughout)
{
    const std::vector<CSurveyLine> lines = ReadZmtLineFile(WriteFixture("geo.zmt"), Shift);

    const CSurveyLine* gp = ByName(lines, "GP");
    ASSERT_NE(gp, nullptr);
    EXPECT_EQ(gp->line_type, CSurveyLine::eLinePoint);
    EXPECT_EQ(gp->record_number, 30);
    EXPECT_DOUBLE_EQ(gp->GetSectionStartX(CSurveyLine::eSelFirst), 504000.0);
    EXPECT_DOUBLE_EQ(gp->GetSectionStartY(CSurveyLine::eSelFirst), 60000.0);

    const CSurveyLine* gl = ByName(lines, "GL");
    ASSERT_NE(gl, nullptr);
    EXPECT_DOUBLE_EQ(gl->GetSectionStartX(CSurveyLine::eSelFirst), 504000.0);
    EXPECT_DOUBLE_EQ(gl->GetSectionEndX(CSurveyLine::eSelLast), 504500.0);
    EXPECT_DOUBLE_EQ(gl->GetSectionEndY(CSurveyLine::eSelLast), 60000.0);

    const CSurveyLine* ga = ByName(lines, "GA");
    ASSERT_NE(ga, nullptr);
    EXPECT_EQ(ga->GetSectionCount(), 3);
    EXPECT_DOUBLE_EQ(ga->GetSectionEndX(CSurveyLine::eSelFirst), 505000.0);
    // The ring's vertices carry no height, so z enters the transformation as 0 and leaves it as
    // 0.5.
    EXPECT_DOUBLE_EQ(ga->GetSectionEndZ(CSurveyLine::eSelFirst), 0.5);

    // Only the exact text "WGS84" marks a geographic layer.
    const CSurveyLine* lp = ByName(lines, "LP");
    ASSERT_NE(lp, nullptr);
    EXPECT_DOUBLE_EQ(lp->GetSectionStartX(CSurveyLine::eSelFirst), 4.0);
}

TEST(ZmtLineFiles, WithoutTransformationPositionsStayAsRead)
{
    // Without a transformation argument the geographic layer is still read, and its degrees come
    // through unchanged.
    const std::vector<CSurveyLine> lines = ReadZmtLineFile(WriteFixture("plain.zmtarea"));
    const CSurveyLine* gl = ByName(lines, "GL");
    ASSERT_NE(gl, nullptr);
    EXPECT_DOUBLE_EQ(gl->GetSectionEndX(CSurveyLine::eSelLast), 4.5);
    ASSERT_NE(ByName(lines, "GP"), nullptr);
}

TEST(ZmtLineFiles, UnreadableFileGivesNoLines)
{
    EXPECT_TRUE(ReadZmtLineFile(Wide(TempDir() + "/missing.zmt")).empty());
    const std::string junk = TempDir() + "/junk.zmt";
    {
        FILE* f = std::fopen(junk.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("not a drawing at all", f);
        // Closed before the read, so that the buffered text is really in the file.
        std::fclose(f);
    }
    EXPECT_TRUE(ReadZmtLineFile(Wide(junk)).empty());
}

// The extension is compared without regard to case and must match as a whole, so ".zmtx" fails.
// Only the part after the last dot counts in "a.zmt.bak", and a dot in a directory name does not
// count.
TEST(ZmtLineFiles, ZmtFamilyExtensions)
{
    struct Case {
        const char16_t* path;
        bool expected;
    } cases[] = {
        {u"a.zmt", true},          {u"a.ZMT", true},       {u"dir/a.zmtline", true}, {u"a.ZmtLine", true},
        {u"a.zmtarea", true},      {u"a.zmtback", true},   {u"a.txt", false},        {u"a", false},
        {u"dir.zmt/a", false},     {u"a.zmtx", false},     {u"a.zmt.bak", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsZmtLineFilePath(c.path), c.expected) << std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path));
}

} // namespace
