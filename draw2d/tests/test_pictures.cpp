// Drawings made into pictures: CZmtFile::Render of the demo's line file onto an image device
// context, and zmt_to_png against librsvg's rendering of SVGs that make_drawing_fixtures.py
// computes from the drawings' coordinates (picture_fixture_rsvg.png, demo_line_rsvg.png).
#include <gtest/gtest.h>

#include <cairo.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cad/ZmtFile.h"
#include "canvas/tests/gdiplus_probe.h"
#include "draw2d/device_context.h"
#include "platform/gdiplus/DeviceContext.h"

extern char** environ;

namespace
{

namespace fs = std::filesystem;

const std::string pictures_data = HVL_TEST_DATA_DIR;

fs::path pictures_folder()
{
    const char* root = std::getenv("HVL_TEST_TMP");
    fs::path dir =
        fs::path(root != nullptr ? root : "/tmp") / ("draw2d_pictures_" + std::to_string(getpid()));
    fs::create_directories(dir);
    return dir;
}

// The program's exit code, or -1 when it did not end normally.
int run_zmt_to_png(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), ZMT_TO_PNG_PROGRAM);
    std::vector<char*> argv;
    for (std::string& a : arguments)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

void expect_like_reference(const gdiplus_test::png_comparison& cmp)
{
    ASSERT_TRUE(cmp.loaded);
    EXPECT_EQ(cmp.ink_outside_reference, 0);
    EXPECT_EQ(cmp.reference_ink_outside, 0);
    for (int k = 0; k < 4; ++k)
        EXPECT_LT(cmp.mean_difference[k], 2.0) << "channel " << k;
}

// Not the white ground.
bool inked(std::uint32_t argb)
{
    return (argb & 0xFFFFFFu) != 0xFFFFFFu;
}

using gdiplus_test::dc_pixel;

// The demo's line runs due north from (500000, 5760000) to (500000, 5762000): fitted by its
// height into 1920 × 1080 pixels it stands at x = 960 from y = 1053 up to y = 27.
TEST(Pictures, RenderOfTheDemoLineFileDrawsTheLine)
{
    CZmtFile file;
    ASSERT_TRUE(file.Load(pictures_data + "/demo.zmtline"));
    HDC dc = CreateImageDC(1920, 1080);
    ASSERT_NE(dc, nullptr);
    const Hvl::cad::render_arguments arguments{Hvl::color(1, 1, 1, 1), true};
    file.Render(dc, RECT{0, 0, 1920, 1080}, &arguments);
    for (const int y : {1050, 540, 30}) {
        EXPECT_TRUE(inked(dc_pixel(dc, 959, y)) && inked(dc_pixel(dc, 960, y))) << y;
        EXPECT_FALSE(inked(dc_pixel(dc, 955, y))) << y;
        EXPECT_FALSE(inked(dc_pixel(dc, 965, y))) << y;
    }
    EXPECT_FALSE(inked(dc_pixel(dc, 960, 1060)));
    EXPECT_FALSE(inked(dc_pixel(dc, 960, 20)));
    DeleteDC(dc);
}

TEST(Pictures, ZmtToPngMatchesTheSvgReferences)
{
    const fs::path dir = pictures_folder();
    struct picture_case {
        const char* drawing;
        const char* reference;
    };
    for (const picture_case& c : {picture_case{"demo.zmtline", "demo_line_rsvg.png"},
                                  picture_case{"picture_fixture.zmt", "picture_fixture_rsvg.png"}}) {
        SCOPED_TRACE(c.drawing);
        const std::string out = (dir / (std::string(c.drawing) + ".png")).string();
        ASSERT_EQ(run_zmt_to_png({pictures_data + "/" + c.drawing, out, "--no-labels"}), 0);
        expect_like_reference(
            gdiplus_test::compare_pictures_on_white(out, pictures_data + "/" + c.reference));
    }
    fs::remove_all(dir);
}

// The drawing of every primitive kind and the driver's turning track (lines with labels
// and icons, waypoints) onto a ground of another colour, with labels.
TEST(Pictures, ZmtToPngOfEveryKindAndOfATurningTrack)
{
    const fs::path dir = pictures_folder();
    for (const char* drawing : {"cad_fixture.zmt", "AutoPilotTrack.zmtline"}) {
        SCOPED_TRACE(drawing);
        const std::string out = (dir / (std::string(drawing) + ".png")).string();
        ASSERT_EQ(run_zmt_to_png(
                      {pictures_data + "/" + drawing, out, "--size", "800x450", "--background", "F0F0E0"}),
                  0);
        cairo_surface_t* png = cairo_image_surface_create_from_png(out.c_str());
        ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
        EXPECT_EQ(cairo_image_surface_get_width(png), 800);
        EXPECT_EQ(cairo_image_surface_get_height(png), 450);
        int ground = 0, ink = 0;
        for (const std::uint32_t v : gdiplus_test::surface_pixels(png))
            ((v & 0xFFFFFFu) == 0xF0F0E0u ? ground : ink)++;
        cairo_surface_destroy(png);
        EXPECT_GT(ground, 800 * 450 / 2);
        EXPECT_GT(ink, 1000);
    }
    fs::remove_all(dir);
}

// With --annotate the demo's line (2000 m due north) gets its name, its two ends with their
// coordinates and a 500 m scale bar under it: the bar's ink is a quarter of the line's.
TEST(Pictures, ZmtToPngAnnotatesTheNamedLineWithItsEndsAndAScale)
{
    const fs::path dir = pictures_folder();
    const std::string out = (dir / "annotated.png").string();
    ASSERT_EQ(run_zmt_to_png({pictures_data + "/demo.zmtline", out, "--annotate"}), 0);
    cairo_surface_t* png = cairo_image_surface_create_from_png(out.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    const int w = cairo_image_surface_get_width(png), h = cairo_image_surface_get_height(png);
    const std::vector<std::uint32_t> pixels = gdiplus_test::surface_pixels(png);
    cairo_surface_destroy(png);
    const auto ink = [&](int x, int y) { return inked(pixels[static_cast<std::size_t>(y) * w + x]); };
    // The line: the column inked through the middle row, followed up and down to its ends
    // (the bar below starts at the line's foot, a gap away).
    int line_x = -1, line_top = 0, line_bottom = 0;
    for (int x = 0; x < w && line_x < 0; ++x)
        if (ink(x, h / 2))
            line_x = x;
    ASSERT_GE(line_x, 0);
    line_top = line_bottom = h / 2;
    while (line_top > 0 && ink(line_x, line_top - 1))
        --line_top;
    while (line_bottom + 1 < h && ink(line_x, line_bottom + 1))
        ++line_bottom;
    ASSERT_GE(line_x, 0);
    // The bar: the longest row of ink below the line's start.
    int bar = 0;
    for (int y = line_bottom + 10; y < h; ++y) {
        int run = 0;
        for (int x = 0; x < w; ++x) {
            run = ink(x, y) ? run + 1 : 0;
            bar = std::max(bar, run);
        }
    }
    const double line_pixels = line_bottom - line_top;
    EXPECT_NEAR(bar / line_pixels, 500.0 / 2000.0, 0.01) << bar << " of " << line_pixels;
    // Labels: ink right of both ends (their coordinates) and left of the line (its name).
    const auto ink_in = [&](int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, h); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, w); ++x)
                n += ink(x, y) ? 1 : 0;
        return n;
    };
    EXPECT_GT(ink_in(line_x + 3, line_x + 150, line_top - 20, line_top + 5), 50);
    EXPECT_GT(ink_in(line_x + 3, line_x + 150, line_bottom - 20, line_bottom + 5), 50);
    EXPECT_GT(ink_in(line_x - 25, line_x - 3, line_top, line_bottom), 50);
    // A drawing without a named line has nothing to annotate.
    EXPECT_EQ(run_zmt_to_png({pictures_data + "/picture_fixture.zmt", (dir / "none.png").string(), "--annotate"}), 1);
    fs::remove_all(dir);
}

TEST(Pictures, ZmtToPngRefusesBadArgumentsAndFiles)
{
    const fs::path dir = pictures_folder();
    const std::string drawing = pictures_data + "/picture_fixture.zmt";
    const std::string out = (dir / "refused.png").string();
    const std::vector<std::vector<std::string>> refused = {
        {},
        {drawing},
        {drawing, out, "--size"},
        {drawing, out, "--size", "0x100"},
        {drawing, out, "--size", "100x-1"},
        {drawing, out, "--size", "100x100x"},
        {drawing, out, "--size", "40000x10"},
        {drawing, out, "--background", "12345"},
        {drawing, out, "--background", "12345G"},
        {drawing, out, "--background", "0x1234"},
        {drawing, out, "--labels"},
        {drawing, out, "extra"},
        {pictures_data + "/missing.zmt", out},
        {pictures_data, out},
        {pictures_data + "/make_drawing_fixtures.py", out},
        {drawing, (dir / "no" / "such" / "folder.png").string()},
    };
    for (const auto& arguments : refused) {
        std::string shown;
        for (const auto& a : arguments)
            shown += a + " ";
        EXPECT_GT(run_zmt_to_png(arguments), 0) << shown;
    }
    EXPECT_FALSE(fs::exists(out));
    fs::remove_all(dir);
}

} // namespace
