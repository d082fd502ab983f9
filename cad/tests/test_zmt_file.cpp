// The drawing file class: construction, layers, adding and deleting objects, loading and
// saving with their failure reports.

#include "cad/ZmtFile.h"

#include "cad/colour_palette.h"
#include "cad/zmt_reader.h"
#include "geometry/SurveyLine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using Hvl::color;
using Hvl::cad::four_cc;

namespace {

constexpr Hvl::cad::attribute_code file_name_code = four_cc("name");
constexpr Hvl::cad::attribute_code lcol_code = four_cc("lcol");
constexpr Hvl::cad::attribute_code icid_code = four_cc("icid");
constexpr Hvl::cad::attribute_code icnn_code = four_cc("icnn");

// A fresh folder under the test fresh_folder area.
fs::path fresh_folder(const std::string& name)
{
    static std::atomic<int> counter{0};
    const char* base = std::getenv("HVL_TEST_TMP");
    fs::path dir = fs::path(base && *base ? base : HVL_BINARY_DIR "/testtmp") /
                   ("zmt_file_" + name + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

std::string read_bytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const fs::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

// A tagged-record container: text header, then records of a 32-byte header (kind and
// payload size big-endian, the rest zero) and the payload.
std::string be32(std::uint32_t v)
{
    return {char(v >> 24), char((v >> 16) & 255), char((v >> 8) & 255), char(v & 255)};
}
std::string record(std::uint32_t kind, const std::string& payload)
{
    return be32(kind) + be32(static_cast<std::uint32_t>(payload.size())) + std::string(24, '\0') + payload;
}
std::string container(const std::string& records)
{
    return std::string("%% TDR 2.1 Binary\n%%\x0c\n") + records + record(999999999, "");
}

const std::string zmt_signature("\x81ZMT\r\n\x1a\n", 8);

sCadPointInfo point_at(double x, double y, const std::string& name, const std::string& icon)
{
    sCadPointInfo p;
    p.x = x;
    p.y = y;
    p.z = 1.5;
    p.name = name;
    p.icon_name = icon;
    p.colour = color(0.25f, 0.5f, 0.75f, 1.0f);
    p.rad1 = 3;
    p.value1 = 7;
    return p;
}

} // namespace

TEST(ZmtFile, NewDrawingHasTheSurveyLinesLayer)
{
    CZmtFile file;
    EXPECT_FALSE(file.IsLoaded());
    EXPECT_TRUE(file.GetPath().empty());
    const auto& root = file.GetRoot();
    EXPECT_EQ(1u, root.id);
    ASSERT_EQ(1u, root.children.size());
    const auto& layer = dynamic_cast<const Hvl::cad::group&>(*root.children[0]);
    EXPECT_EQ(2u, layer.id);
    EXPECT_EQ("SURVEYLINES", layer.string_attributes.at(file_name_code));
    EXPECT_EQ(color(1, 1, 0, 1), layer.colour_attributes.at(lcol_code));
    EXPECT_EQ(3, root.int_attributes.at(Hvl::cad::next_free_id_code));
    EXPECT_EQ(1u, file.GetLayerCount());
    EXPECT_TRUE(file.IsLayer(2));
    EXPECT_FALSE(file.IsLayer(1));
}

TEST(ZmtFile, Layers)
{
    CZmtFile file;
    // An existing layer keeps its id and colour.
    EXPECT_EQ(2u, file.GetLayer("SURVEYLINES", color(0, 0, 0, 1)));
    EXPECT_EQ(color(1, 1, 0, 1), file.FindLayerByName("SURVEYLINES", true)->colour_attributes.at(lcol_code));
    const std::uint32_t track = file.GetLayer("TRACK", color(0, 1, 0, 1));
    EXPECT_EQ(3u, track); // after the highest id present
    EXPECT_EQ(2u, file.GetLayerCount());

    EXPECT_NE(nullptr, file.FindLayerByName("surveylines", false));
    EXPECT_EQ(nullptr, file.FindLayerByName("surveylines", true));
    EXPECT_EQ(nullptr, file.FindLayerByName("SURVEYLINE", false));
    EXPECT_EQ(file.GetLayerById(track), file.FindLayerByName("Track", false));

    // A point named like a layer at the root level is not a layer.
    auto& stray = file.GetRoot().add_point();
    stray.string_attributes[file_name_code] = "STRAY";
    try {
        file.GetLayer("STRAY", color());
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("found cad primitive is not of the expected type", e.what());
    }
    EXPECT_EQ(nullptr, file.FindLayerByName("STRAY", true));

    std::vector<Hvl::cad::group*> layers;
    EXPECT_EQ(2u, file.GetLayers(layers));
    ASSERT_EQ(2u, layers.size());
    EXPECT_EQ(track, layers[1]->id);

    file.AddPoint(track, point_at(1, 2, "p", ""));
    EXPECT_TRUE(file.ClearLayer(track));
    EXPECT_TRUE(file.GetLayerById(track)->children.empty());
    EXPECT_TRUE(file.ClearLayerByName("track", false));
    EXPECT_FALSE(file.ClearLayer(999));
    EXPECT_FALSE(file.ClearLayerByName("none", false));
}

TEST(ZmtFile, AddPointAttributesAndIcons)
{
    CZmtFile file;
    struct Case {
        std::string icon;
        int icid; // -1: none stored
    } cases[] = {{"", 5}, {"icon_dot", 0}, {"icon_x", 6}, {"icon_backward_arrow", 8}, {"Stop", -1}, {"ICON_X", -1}};
    for (const auto& c : cases) {
        const std::uint32_t id = file.AddPoint(2, point_at(10, 20, "Caf\xE9", c.icon));
        ASSERT_NE(CZmtFile::kNoId, id);
        const auto& p = dynamic_cast<const Hvl::cad::point_3d&>(*file.FindById(id));
        EXPECT_EQ(c.icon, p.string_attributes.at(icnn_code));
        if (c.icid < 0)
            EXPECT_FALSE(p.int_attributes.contains(icid_code)) << c.icon;
        else
            EXPECT_EQ(c.icid, p.int_attributes.at(icid_code)) << c.icon;
        EXPECT_EQ("Caf\xC3\xA9", p.string_attributes.at(file_name_code)); // stored as UTF-8
        EXPECT_EQ("Caf\xC3\xA9", p.string_attributes.at(four_cc("text")));
        EXPECT_EQ(20, p.y);
        EXPECT_EQ(3, p.double_attributes.at(four_cc("rad1")));
        EXPECT_EQ(7, p.double_attributes.at(four_cc("zma1")));
    }
    EXPECT_EQ(CZmtFile::kNoId, file.AddPoint(77, point_at(0, 0, "x", "")));

    // AddPoints sets an icon number only for an empty icon name.
    EXPECT_FALSE(file.AddPoints(2, {}));
    ASSERT_TRUE(file.AddPoints(2, {point_at(0, 0, "a", "icon_x"), point_at(1, 1, "b", "")}));
    const auto& layer = *file.GetLayerById(2);
    const auto& a = *layer.children[layer.children.size() - 2];
    const auto& b = *layer.children.back();
    EXPECT_FALSE(a.int_attributes.contains(icid_code));
    EXPECT_EQ(5, b.int_attributes.at(icid_code));
    EXPECT_NE(0u, a.id);
    EXPECT_NE(a.id, b.id);
}

TEST(ZmtFile, AddSurveyLineColours)
{
    CZmtFile file;
    const std::uint32_t plain = file.GetLayer("PLAIN", color(0.1f, 0.2f, 0.3f, 1.0f));
    // A layer without colour: GetLayer gives every new layer one, so take it away again.
    const std::uint32_t bare = file.GetLayer("BARE", color());
    file.GetLayerById(bare)->colour_attributes.erase(lcol_code);

    auto line = [](const std::string& file_name, std::int32_t colour) {
        CSurveyLine l;
        l.Initialize(file_name, "L", CSurveyLine::eLineSingle, 1, colour);
        l.AddPoint(0, 0, 0, 0, 0, 0);
        l.AddPoint(10, 0, 0, 0, 0, 0);
        return l;
    };
    struct Case {
        std::uint32_t layer;
        std::string file;
        std::int32_t colour;
        bool has_colour;
        color expected;
    } cases[] = {
        {plain, "a.zmtline", static_cast<std::int32_t>(0x80FF0000u), true, color(0, 0, 1, 128.0f / 255.0f)},
        {plain, "a.zmtline", 0x000000FF, true, color(1, 0, 0, 0)},
        {plain, "a.zmtline", 0, false, color()}, // the layer's colour shows through
        {bare, "a.zmtline", 0, true, color(0, 0, 0, 1)},
        {plain, "a.lin", 4, true, Hvl::cad::ega_color(4)},                  // a palette index
        {plain, "", 99, true, color(0.1f, 0.2f, 0.3f, 1.0f)},              // no such index: the layer's
        {bare, "", 99, true, color()},                                      // ... or none at all
    };
    for (const auto& c : cases) {
        const std::uint32_t id = file.AddSurveyLine(c.layer, line(c.file, c.colour));
        ASSERT_NE(CZmtFile::kNoId, id);
        const auto& l = *file.FindById(id);
        EXPECT_EQ("L", l.string_attributes.at(file_name_code));
        EXPECT_EQ(c.has_colour, l.colour_attributes.contains(lcol_code)) << c.file << " " << c.colour;
        if (c.has_colour && l.colour_attributes.contains(lcol_code)) {
            EXPECT_EQ(c.expected, l.colour_attributes.at(lcol_code)) << c.file << " " << c.colour;
        }
    }

    const auto before = file.GetRoot().children.size();
    EXPECT_EQ(CZmtFile::kNoId, file.AddSurveyLine(999, line("", 1)));
    EXPECT_EQ(before, file.GetRoot().children.size());
}

TEST(ZmtFile, AddPolyline)
{
    CZmtFile file;
    const double x[] = {0, 10, 10}, y[] = {0, 0, 10}, z[] = {1, 2, 3};
    EXPECT_EQ(CZmtFile::kNoId, file.AddPolyline(2, x, y, z, 1, "one", color(1, 0, 0, 1)));
    const std::uint32_t id = file.AddPolyline(2, x, y, z, 3, "three", color(1, 0, 0, 1));
    ASSERT_NE(CZmtFile::kNoId, id);
    const auto& l = dynamic_cast<const Hvl::cad::line&>(*file.FindById(id));
    ASSERT_EQ(1u, l.size());
    const auto& pl = dynamic_cast<const Hvl::cad::geom::line_3d&>(*l[0]);
    ASSERT_EQ(3u, pl.vertices.size());
    EXPECT_EQ(3, pl.vertices[2].z);
    EXPECT_EQ(20, pl.double_arrays.at(four_cc("vxmp"))[2]); // KP by length
    EXPECT_EQ(Hvl::cad::ega_color(4), l.colour_attributes.at(lcol_code)); // red's nearest entry
}

TEST(ZmtFile, DeleteObjects)
{
    CZmtFile file;
    const std::uint32_t p = file.AddPoint(2, point_at(1, 1, "Marker", ""));
    const double x[] = {0, 1}, y[] = {0, 0}, z[] = {0, 0};
    const std::uint32_t l = file.AddPolyline(2, x, y, z, 2, "line", color(0, 0, 0, 1));
    EXPECT_FALSE(file.DeletePoint(2, l)); // not a point
    EXPECT_FALSE(file.DeleteLine(2, p));
    EXPECT_FALSE(file.DeleteArea(2, p));
    EXPECT_FALSE(file.DeletePoint(99, p));
    EXPECT_TRUE(file.DeleteLine(2, l));
    EXPECT_EQ(nullptr, file.FindById(l));

    EXPECT_FALSE(file.DeletePointByName(2, "marker", true));
    EXPECT_TRUE(file.DeletePointByName(2, "marker", false));
    EXPECT_EQ(nullptr, file.FindById(p));
    const std::uint32_t q = file.AddPoint(2, point_at(1, 1, "Exact", ""));
    EXPECT_TRUE(file.DeletePointByName(2, "Exact", true));
    EXPECT_EQ(nullptr, file.FindById(q));
    EXPECT_FALSE(file.DeletePointByName(2, "Exact", false));
}

TEST(ZmtFile, SaveAndLoadBack)
{
    const fs::path dir = fresh_folder("roundtrip");
    const std::string path = (dir / "track.zmtline").string();
    {
        CZmtFile file;
        const std::uint32_t layer = file.GetLayer("AUTOPILOTTRACK", color(1, 0.647f, 0, 1));
        file.AddPoint(layer, point_at(5, 6, "Stop", "Stop"));
        ASSERT_TRUE(file.SaveAs(path));
        EXPECT_EQ(path, file.GetPath());
        EXPECT_FALSE(file.IsChangedOnDisk());
        EXPECT_NE(0, file.GetStatus().m_mtime.GetTime());

        // Another program rewrites the file.
        fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(1));
        EXPECT_TRUE(file.IsChangedOnDisk());
    }
    CZmtFile again(path);
    EXPECT_TRUE(again.IsLoaded());
    const Hvl::cad::group* layer = again.FindLayerByName("AUTOPILOTTRACK", true);
    ASSERT_NE(nullptr, layer);
    ASSERT_EQ(1u, layer->children.size());
    EXPECT_EQ("Stop", layer->children[0]->string_attributes.at(icnn_code));
    EXPECT_EQ("Lineplanning", again.GetFileType()); // stored to fit the extension
    EXPECT_FALSE(fs::exists(path + ".bak"));
}

TEST(ZmtFile, MissingFileLoadsEmpty)
{
    const fs::path dir = fresh_folder("missing");
    CZmtFile file((dir / "none.zmtline").string());
    EXPECT_TRUE(file.IsLoaded());
    EXPECT_TRUE(file.GetRoot().children.empty());
    EXPECT_EQ(0, file.GetStatus().m_mtime.GetTime());
    EXPECT_FALSE(file.IsChangedOnDisk());
}

TEST(ZmtFile, SaveIntoAMissingFolderReportsTheQuotedPath)
{
    const fs::path dir = fresh_folder("nofolder");
    const std::string path = (dir / "no folder" / "a&b\"c.zmt").string();
    CZmtFile file;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(file.SaveAs(path));
    const std::string err = testing::internal::GetCapturedStderr();
    std::string expected_path = (dir / "no folder").string() + "/a&&b&\"c.zmt";
    EXPECT_EQ("Cannot open \"" + expected_path + "\"\n", err);
}

TEST(ZmtFile, FailedLoadsReportAndReturnFalse)
{
    const fs::path dir = fresh_folder("bad");
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"text.zmt", "just some text\n", "There's something fishy with your ZMT: file stream does not start with a zmt header\n"},
        {"cut.zmt", zmt_signature + std::string("puorg\x01\x00\xff\x00\x00\x00", 10),
         "There's something fishy with your ZMT: "},
        {"other.zmt", container(record(10572, "beam data")),
         "There's something fishy with your ZMT: container holds no zmt drawing\n"},
        {"second.zmt", container(record(10640, record(10641, zmt_signature))),
         "There's something fishy with your ZMT: container holds no zmt drawing\n"},
    };
    for (const auto& c : cases) {
        const fs::path p = dir / c.name;
        write_bytes(p, c.bytes);
        CZmtFile file;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(file.Load(p.string())) << c.name;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(0u, err.rfind(c.message, 0)) << c.name << ": " << err;
        EXPECT_FALSE(file.IsLoaded());
        EXPECT_EQ(p.string(), file.GetPath());
    }
}

TEST(ZmtFile, ContainerWithADrawingLoads)
{
    const fs::path dir = fresh_folder("container");
    CZmtFile source;
    source.AddPoint(2, point_at(3, 4, "inside", ""));
    ASSERT_TRUE(source.SaveAs((dir / "plain.zmt").string()));
    const fs::path p = dir / "wrapped.zmt";
    write_bytes(p, container(record(10640, record(1600, read_bytes(dir / "plain.zmt")))));
    CZmtFile file;
    ASSERT_TRUE(file.Load(p.string()));
    sCadPointInfo info;
    EXPECT_TRUE(file.GetPointInfoByName(2, "inside", true, info));
}

// A save after a load that failed (here a container whose first records are not the
// drawing's) keeps the old file under a backup name: saving over it would destroy what the
// driver could not read.
TEST(ZmtFile, SaveAfterAFailedLoadKeepsTheOldFile)
{
    const fs::path dir = fresh_folder("keep");
    const fs::path p = dir / "AutoPilotTrack.zmtline";
    const std::string old_bytes = container(record(10572, "beam data that must survive"));
    write_bytes(p, old_bytes);
    write_bytes(dir / "AutoPilotTrack.zmtline.bak", "an older backup"); // not to be touched

    testing::internal::CaptureStderr();
    CZmtFile file(p.string());
    EXPECT_EQ("There's something fishy with your ZMT: container holds no zmt drawing\n",
              testing::internal::GetCapturedStderr());
    ASSERT_FALSE(file.IsLoaded());
    file.GetLayer("AUTOPILOTTRACK", color(1, 0, 0, 1));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(file.Save());
    const std::string err = testing::internal::GetCapturedStderr();

    const fs::path backup = dir / "AutoPilotTrack.zmtline.bak2";
    EXPECT_EQ("Moved unreadable file \"" + p.string() + "\" aside to \"" + backup.string() + "\"\n", err);
    EXPECT_EQ(old_bytes, read_bytes(backup));
    EXPECT_EQ("an older backup", read_bytes(dir / "AutoPilotTrack.zmtline.bak"));

    // The new file is a drawing, and the driver is not blocked: the next round loads it.
    CZmtFile next(p.string());
    EXPECT_TRUE(next.IsLoaded());
    EXPECT_NE(nullptr, next.FindLayerByName("AUTOPILOTTRACK", true));

    // A second save of the same object moves nothing more aside.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(file.Save());
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_FALSE(fs::exists(dir / "AutoPilotTrack.zmtline.bak3"));
}

TEST(ZmtFile, SaveAfterACorruptLoadKeepsTheOldFile)
{
    const fs::path dir = fresh_folder("corrupt");
    const fs::path p = dir / "line.zmtline";
    const std::string old_bytes = zmt_signature + std::string("puorg\x01\x00\xff\x00\x00\x00", 10);
    write_bytes(p, old_bytes);
    CZmtFile file;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(file.Load(p.string()));
    EXPECT_TRUE(file.Save());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(old_bytes, read_bytes(dir / "line.zmtline.bak"));
    EXPECT_TRUE(CZmtFile(p.string()).IsLoaded());
}

TEST(ZmtFile, SaveToAnotherPathAfterAFailedLoadMovesNothing)
{
    const fs::path dir = fresh_folder("other");
    const fs::path p = dir / "bad.zmt";
    write_bytes(p, "not a drawing");
    CZmtFile file;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(file.Load(p.string()));
    EXPECT_TRUE(file.SaveAs((dir / "new.zmt").string()));
    testing::internal::GetCapturedStderr();
    EXPECT_EQ("not a drawing", read_bytes(p));
    EXPECT_FALSE(fs::exists(dir / "new.zmt.bak"));
}
