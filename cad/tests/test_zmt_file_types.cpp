// zmt file types: extensions, filters, stored type names and detection.
#include "cad/zmt_file_types.h"

#include "cad/zmt_reader.h"
#include "cad/zmt_writer.h"
#include "foundation/unicode.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

namespace
{

namespace cad = Hvl::cad;
namespace geom = Hvl::cad::geom;
using namespace Hvl::zmt;

// The zmt functions take UTF-16 paths, so each path string passes through here first; the argument
// must be UTF-8.
std::u16string wide(const std::string& path)
{
    return Hvl::utf8_to_utf16(path);
}

// Gives a test its own empty folder. The process id in the path keeps test programs running at the
// same time apart, and HVL_TEST_TMP replaces /tmp as the base when it is set.
std::filesystem::path scratch_folder(const std::string& name)
{
    const char* root = std::getenv("HVL_TEST_TMP");
    std::filesystem::path folder =
        std::filesystem::path(root ? root : "/tmp") / ("zmt_types_" + std::to_string(::getpid())) / name;
    // Files left by an earlier run under the same process id would upset tests that check which
    // files exist. Removing a folder that is not there is no error.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

TEST(ZmtFileTypes, ExtensionsAndDescriptions)
{
    struct row {
        uint32_t type;
        const char* extension;
        const char* description;
    };
    // Each single bit from 1 to 128 has an extension and a description of its own. A mixture such
    // as 3 (1 | 2), the value 0 and bits above 128 all fall back to the general pair "zmt" and
    // "ZMT".
    const row rows[] = {
        {1, "zmtline", "Line Planning"},
        {2, "zmtback", "Background"},
        {4, "zmtdes", "Design Model"},
        {8, "zmtanno", "Annotation"},
        {16, "zmtvom", "Vertical Model"},
        {32, "zmthom", "Shift Model"},
        {64, "zmtarea", "Area"},
        {128, "zmtcont", "Contour or Sounding"},
        {3, "zmt", "ZMT"},
        {0, "zmt", "ZMT"},
        {256, "zmt", "ZMT"},
        {4096, "zmt", "ZMT"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(file_extension(r.type), r.extension) << r.type;
        EXPECT_EQ(file_description(r.type), r.description) << r.type;
    }
}

TEST(ZmtFileTypes, TypeOfPath)
{
    struct row {
        const char* path;
        uint32_t type;
    };
    // The extension is compared without regard to case, and only the last one of the file name
    // counts: "a.zmtline.bak" and a dot in a folder name give no type. The general "zmt" maps to
    // 4096 just as an unknown extension does.
    const row rows[] = {
        {"/p/LineData/autopilot.zmtline", 1},
        {"/p/a.ZMTLINE", 1},
        {"/p/a.ZmtDes", 4},
        {"/p/a.zmtcont", 128},
        {"/p/a.zmt", 4096},
        {"/p/a.txt", 4096},
        {"/p/noext", 4096},
        {"/p.zmtline/noext", 4096},
        {"/p/a.zmtline.bak", 4096},
    };
    for (const auto& r : rows)
        EXPECT_EQ(file_type_of_path(wide(r.path)), r.type) << r.path;
}

TEST(ZmtFileTypes, FilterTexts)
{
    // The single filters are fragments: they start with a space so that a description can go in
    // front, and end with one bar. The complete filters add a closing bar, which gives the double
    // bar at the end. Mask 3 joins the fragments for 1 and 2 in rising bit order before that
    // closing bar, and mask 0 leaves the closing bar alone.
    EXPECT_EQ(type_filter(1), " (*.zmtline)|*.zmtline|");
    EXPECT_EQ(extension_filter("abc"), " (*.abc)|*.abc|");
    EXPECT_EQ(file_filter_for(8, "Notes"), "Notes (*.zmtanno)|*.zmtanno||");
    EXPECT_EQ(file_filter(1), "Line Planning Files (*.zmtline)|*.zmtline||");
    EXPECT_EQ(file_filter(3),
              "Line Planning Files (*.zmtline)|*.zmtline|Background Files (*.zmtback)|*.zmtback||");
    EXPECT_EQ(file_filter(4096), "ZMT Files (*.zmt)|*.zmt||");
    EXPECT_EQ(file_filter(0), "|");
}

TEST(ZmtFileTypes, NamesOfTypeBits)
{
    EXPECT_EQ(file_type_name(0), "Unknown");
    EXPECT_EQ(file_type_name(256), "Unknown");
    // With several bits set the lowest one names the type: 6 is 2 | 4 and gives the name of 2, and
    // 16 | 128 below gives the name of 16.
    EXPECT_EQ(file_type_name(6), "Background");
    EXPECT_EQ(file_type_name(1), "Lineplanning");
    EXPECT_EQ(file_type_name(16 | 128), "Vertical_correction_model");
    // Looking up a name ignores case but needs the whole name, so "Design" is not taken for
    // "Design_model". An unmatched or empty name gives 4096, not 0.
    EXPECT_EQ(file_type_from_name("DESIGN_MODEL"), 4u);
    EXPECT_EQ(file_type_from_name("Design"), 4096u);
    EXPECT_EQ(file_type_from_name("Horizontal_correction_model"), 32u);
    EXPECT_EQ(file_type_from_name(""), 4096u);
}

TEST(ZmtFileTypes, StoredTypeAndSetting)
{
    cad::group root;
    EXPECT_EQ(stored_file_type(root), 2u);
    EXPECT_TRUE(set_file_type(root, 2)); // the absent value differs
    EXPECT_EQ(root.custom_attributes.at("FileType"), "Background");

    // Type 1 already matches this spelling, so the call reports no change, yet it still replaces
    // the text with the usual spelling.
    root.custom_attributes["FileType"] = "LINEPLANNING";
    EXPECT_FALSE(set_file_type(root, 1));
    EXPECT_EQ(root.custom_attributes.at("FileType"), "Lineplanning");
    EXPECT_TRUE(set_file_type(root, 3 << 2)); // lowest bit 4
    EXPECT_EQ(stored_file_type(root), 4u);
}

// Builds a named group for the caller to move into a parent's children. The name is kept under the
// tag "name", which is what find_child_by_name compares.
std::unique_ptr<cad::group> layer(const std::string& name)
{
    auto g = std::make_unique<cad::group>();
    g->string_attributes[make_tag("name")] = name;
    return g;
}

// The first and last vertices are equal, which closes the polyline, and every height is 0.
std::unique_ptr<cad::line> closed_3d_line()
{
    auto l = std::make_unique<cad::line>();
    l->push_back(std::make_unique<geom::line_3d>(
        std::vector<Hvl::vertex3d<double, double>>{{0, 0, 0}, {1, 0, 0}, {0, 0, 0}}));
    return l;
}

// One row of the detection table. A group owns its children through unique pointers and cannot be
// copied out of a table, so each row holds a function that builds its drawing on demand.
struct detection_case {
    const char* what;
    std::function<cad::group()> make;
    // The single type expected from detect_file_type.
    uint32_t first;
    // All types expected from detect_file_types, as a bit mask.
    uint32_t mask;
};

TEST(ZmtFileTypes, Detection)
{
    // The single answer need not be the lowest bit of the mask: an empty drawing gives 67 (64 | 2
    // | 1), but 64 is chosen. The last row shows that the two functions can also part ways, with 2
    // as the single type while the mask is 4096.
    const detection_case cases[] = {
        {"empty", [] { return cad::group(); }, 64, 67},
        {"empty design model",
         [] {
             cad::group g;
             // Compared with the empty drawing, the stored name takes bit 2 out of the mask: 67
             // becomes 65.
             g.custom_attributes["FileType"] = "Design_model";
             return g;
         },
         64, 65},
        {"annotation",
         [] {
             cad::group g;
             // Here the stored name adds a bit instead: 67 | 8 is 75, and 8 becomes the first
             // choice.
             g.custom_attributes["FileType"] = "Annotation";
             return g;
         },
         8, 75},
        {"empty contour layer",
         [] {
             cad::group g;
             // The layer's name is enough without any content: it adds 128 to the 67 of an empty
             // drawing, giving 195.
             g.children.push_back(layer("CONTOURS"));
             return g;
         },
         128, 195},
        {"lines with a closed 3-D polyline",
         [] {
             cad::group g;
             auto l = layer("L");
             l->children.push_back(closed_3d_line());
             l->children.push_back(std::make_unique<cad::line>());
             g.children.push_back(std::move(l));
             return g;
         },
         1, 7},
        {"areas, one with a raised ring",
         [] {
             cad::group g;
             auto a = std::make_unique<cad::area>();
             cad::area_edge ring;
             // The second vertex lies at height 0.5, so the ring is not flat.
             ring.geometry.push_back(std::make_unique<geom::line_3d>(
                 std::vector<Hvl::vertex3d<double, double>>{{0, 0, 0}, {1, 0, 0.5}}));
             a->rings.push_back(std::move(ring));
             g.children.push_back(std::move(a));
             return g;
         },
         64, 70},
        {"geoid points with a mesh",
         [] {
             cad::group g;
             auto l = layer("GEOIDPOINTS");
             l->children.push_back(std::make_unique<cad::triangle_mesh>());
             g.children.push_back(std::move(l));
             g.custom_attributes["FileType"] = "Vertical_correction_model";
             return g;
         },
         16, 20},
        {"geoid points that are no group",
         [] {
             cad::group g;
             auto p = std::make_unique<cad::point_3d>();
             // The name alone does not count: on a point instead of a group it brings no bit 16,
             // and the mask stays at 3.
             p->string_attributes[make_tag("name")] = "GEOIDPOINTS";
             g.children.push_back(std::move(p));
             return g;
         },
         1, 3},
        {"a point cloud",
         [] {
             cad::group g;
             g.children.push_back(std::make_unique<cad::point_cloud>());
             return g;
         },
         2, 2},
        {"nothing left after a stored design model",
         [] {
             cad::group g;
             g.children.push_back(std::make_unique<cad::point_cloud>());
             g.custom_attributes["FileType"] = "Design_model";
             return g;
         },
         2, 4096},
    };
    for (const auto& c : cases) {
        const cad::group g = c.make();
        EXPECT_EQ(detect_file_type(g), c.first) << c.what;
        EXPECT_EQ(detect_file_types(g), c.mask) << c.what;
    }
    // An empty drawing must not pass as a horizontal correction model, and its mask of 67
    // accordingly lacks bit 32.
    EXPECT_FALSE(is_horizontal_correction_model(cad::group()));
}

TEST(ZmtFileTypes, SecondaryTests)
{
    // The area sits one level down inside the layer, so has_area has to descend into groups to
    // find it.
    cad::group g;
    auto l = layer("L");
    l->children.push_back(std::make_unique<cad::area>());
    g.children.push_back(std::move(l));
    EXPECT_TRUE(has_area(g));
    EXPECT_FALSE(has_line_or_point(g));
    EXPECT_FALSE(has_triangle_mesh(g));
    EXPECT_TRUE(cad::find_child_by_name(g, "L") != g.children.end());
    // Unlike type names, child names are compared with case. A failed search gives the end
    // iterator.
    EXPECT_TRUE(cad::find_child_by_name(g, "l") == g.children.end());
}

TEST(ZmtFileTypes, FileOperations)
{
    const auto folder = scratch_folder("files");
    const auto back = folder / "track.zmtback";
    cad::group root;
    root.children.push_back(closed_3d_line());
    write_zmt_file(wide(back.string()), root);

    // The stored type is absent (Background) and matches the extension.
    EXPECT_EQ(stored_file_type(wide(back.string())), 2u);
    EXPECT_TRUE(has_consistent_file_type(wide(back.string())));
    // Detection looks at the drawing's content, so it answers 1 although both the extension and
    // the stored type say 2.
    EXPECT_EQ(detect_file_type(wide(back.string())), 1u);
    EXPECT_EQ(detect_file_types(wide(back.string())), 7u);

    // Setting the same type writes nothing; the file keeps its time stamp.
    set_file_type(wide(back.string()), 2);
    // The stamp is taken after a first call, because that call still had to write: an absent
    // stored type counts as different from 2. Only the second call finds nothing to change.
    const auto stamp = std::filesystem::last_write_time(back);
    const auto bytes = std::filesystem::file_size(back);
    EXPECT_FALSE(set_file_type(wide(back.string()), 2));
    EXPECT_EQ(std::filesystem::last_write_time(back), stamp);
    EXPECT_EQ(std::filesystem::file_size(back), bytes);

    // The call stores the new type, moves the file to the matching extension and returns the new
    // path. The old path is gone afterwards, so what follows must use the returned one.
    const std::u16string line_path = change_file_type(wide(back.string()), 1);
    EXPECT_EQ(line_path, wide((folder / "track.zmtline").string()));
    EXPECT_FALSE(std::filesystem::exists(back));
    EXPECT_EQ(stored_file_type(line_path), 1u);
    EXPECT_TRUE(has_consistent_file_type(line_path));

    // A mixed mask stores its lowest bit but takes the general extension.
    const std::u16string mixed = change_file_type(line_path, 3);
    EXPECT_EQ(mixed, wide((folder / "track.zmt").string()));
    EXPECT_EQ(stored_file_type(mixed), 1u);
    // The extension "zmt" stands for 4096 while the file stores 1, so the two disagree.
    EXPECT_FALSE(has_consistent_file_type(mixed));
}

} // namespace
