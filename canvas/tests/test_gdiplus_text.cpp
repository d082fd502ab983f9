// The GDI+ canvas's fonts, text metrics and text placement, against the font files'
// own values (tests/data/font_references.txt, made by make_font_references.py with
// fontTools).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <array>
#include <map>
#include <sstream>
#include <string>

#include "canvas/tests/gdiplus_probe.h"

namespace {

using namespace gdiplus_test;
using Hvl::canvas::font;
using Hvl::canvas::gdiplus;

// Lengths are in the font's own units; dividing by upem gives ems, and multiplying by the font
// size gives metres.
struct face_values {
    double upem = 0, win_ascent = 0, line_spacing = 0;
    std::map<std::string, double> advance;
    std::map<char, std::pair<double, double>> bearings; // left, right
};

// The table is parsed once, on the first call, and shared by the tests afterwards.
const std::map<std::string, face_values>& references()
{
    static const std::map<std::string, face_values> table = [] {
        std::map<std::string, face_values> t;
        std::ifstream in(std::string(HVL_TEST_DATA_DIR) + "/font_references.txt");
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream s(line);
            std::string key, face;
            s >> key >> face;
            // This creates an entry for whatever the second word is, even on a blank line. The
            // check for exactly three faces in MetricsFollowTheFontFiles therefore also rejects
            // stray lines.
            face_values& f = t[face];
            if (key == "upem")
                s >> f.upem;
            else if (key == "win_ascent")
                s >> f.win_ascent;
            else if (key == "line_spacing")
                s >> f.line_spacing;
            else if (key == "advance") {
                // The text may contain spaces, so after the number one separator is skipped and
                // the rest of the line is taken as it stands: "700 a b" gives the text "a b".
                double v;
                s >> v;
                s.get();
                std::string text;
                std::getline(s, text);
                f.advance[text] = v;
            } else if (key == "bearings") {
                char ch;
                double l, r;
                s >> ch >> l >> r;
                f.bearings[ch] = {l, r};
            }
        }
        return t;
    }();
    return table;
}

// Any index above 1 counts as mono.
const char* face_key(std::uint32_t family) { return family == 0 ? "sans" : family == 1 ? "serif" : "mono"; }

// Widens byte by byte, which is right for ASCII only; a multi-byte UTF-8 character would turn into
// several wrong units.
std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

constexpr double text_res = 3000.0;

std::u16string family_name(gdiplus& c, int i)
{
    // GDI+ limits a family name to 32 units including its terminator (LF_FACESIZE). The return
    // copies the name out of the local array.
    WCHAR name[32];
    Gdiplus::GdipGetFamilyName(c.resources()->families[i], name, 0);
    return name;
}

TEST(GdiplusText, DebianFacesAndTheirCorrections)
{
    bitmap<rgba_pixel> b(4, 4);
    gdiplus c(b, text_res, text_res);
    // No "Arial Unicode MS" and no "Consolas": Arial and Courier New, as Liberation.
    EXPECT_EQ(family_name(c, 0), u"Liberation Sans");
    EXPECT_EQ(family_name(c, 1), u"Liberation Serif");
    EXPECT_EQ(family_name(c, 2), u"Liberation Mono");
    const auto& m = c.resources()->metrics;
    // The comparison is exact, so the f suffixes matter: 0.84 as a double is not equal to 0.84f.
    EXPECT_EQ(m[0].ascent_factor, 0.84f);
    EXPECT_EQ(m[0].offset_y, -0.14f);
    EXPECT_EQ(m[2].ascent_factor, 1.235f);
    EXPECT_EQ(m[2].width_correction, -0.12f);
    EXPECT_EQ(m[2].offset_x, -0.07f);
    EXPECT_EQ(m[2].offset_y, -0.068f);
}

TEST(GdiplusText, MetricsFollowTheFontFiles)
{
    bitmap<rgba_pixel> b(4, 4);
    gdiplus c(b, text_res, text_res);
    ASSERT_EQ(references().size(), 3u);
    for (std::uint32_t family = 0; family < 3; ++family) {
        const face_values& ref = references().at(face_key(family));
        const font f{family, 0, 10.0f};
        const double em = c.font_size(f);
        // 10 pt is 10 / 72 inch, and × 0.0254 that is 0.0035278 m.
        EXPECT_NEAR(em, 0.0035277777, 1e-9);
        // Empty text has width zero, with neither the correction nor the padding that any other
        // text gets below.
        EXPECT_EQ(c.text_width(u"", f), 0.0);
        const auto& m = c.resources()->metrics[family];
        for (const auto& [text, advance] : ref.advance) {
            // The width correction plus the measured width: the advances plus a sixth of
            // an em on each side.
            const double expected = em * m.width_correction + (advance / ref.upem + 1.0 / 3.0) * em;
            // The tolerance grows with the text, a thousandth of an em per character, to allow for
            // rounding at each glyph.
            EXPECT_NEAR(c.text_width(u16(text), f), expected, 0.001 * em * text.size()) << family << " " << text;
        }
        // The corrected ascent is the font's ascent times the family's factor. The descent checked
        // below is simply what is left of the em, not a value from the font file.
        const double ascent = ref.win_ascent / ref.upem * em * m.ascent_factor;
        EXPECT_NEAR(c.font_ascent(f), ascent, 1e-6 * em) << family;
        EXPECT_NEAR(c.font_descent(f), em - ascent, 1e-6 * em) << family;
        // The metric font is em itself in points; its height at 100 dpi.
        EXPECT_NEAR(c.font_line_spacing(f), ref.line_spacing / ref.upem * em * 100.0 / 72.0, 1e-6 * em) << family;
    }
}

// The ink box of an image: first and one past the last column and row with a pixel at
// least half covered.
struct ink_box {
    // An image without ink keeps left at 2^30 and right at -1, far from any expected position, so
    // a blank image fails the checks that use the box.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
ink_box ink(const image& img)
{
    ink_box b;
    const int w = int(img.pixels.width()), h = int(img.pixels.height());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (img.alpha(x, y) >= 128) {
                b.left = std::min(b.left, x);
                b.right = std::max(b.right, x + 1);
                b.top = std::min(b.top, y);
                b.bottom = std::max(b.bottom, y + 1);
            }
    return b;
}

TEST(GdiplusText, AlignmentByInk)
{
    // 10 pt at 40000 px/m is 141 pixels to the em.
    constexpr double r = 40000.0;
    // This is pixel (340, 300) of the 700 × 600 image, which leaves room for the text on either
    // side of the position.
    const vertex<double> pos{0.0085, 0.0075};
    // The outer letters have straight stems and stand on the baseline, so the ink's left and right
    // edges give the bearings and its bottom gives the baseline.
    const std::string text = "HEH";
    for (std::uint32_t family : {0u, 1u}) {
        const face_values& ref = references().at(face_key(family));
        const font f{family, 0, 10.0f};
        double em = 0, ascent = 0, descent = 0;
        // The canvas exists only inside the callback, so this small image serves just to carry the
        // metrics out of it.
        render(2, 2, r, [&](gdiplus& c) {
            em = c.font_size(f), ascent = c.font_ascent(f), descent = c.font_descent(f);
        });
        const double advance = ref.advance.at(text) / ref.upem * em;
        const double lsb = ref.bearings.at('H').first / ref.upem * em;
        const double rsb = ref.bearings.at('H').second / ref.upem * em;
        for (std::uint32_t code : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 14u}) {
            const image img = render(700, 600, r, [&](gdiplus& c) { c.draw_text(pos, u16(text), black, f, code); });
            const ink_box b = ink(img);
            // A code is 3 × row + column. Columns 0, 1 and 2 put the position at the left, centre
            // and right of the text; rows 0 to 3 put it at the top, middle, baseline and bottom.
            // Code 7 is column 1, row 2: centred on the baseline.
            const std::uint32_t column = code % 3;
            const std::uint32_t row = code <= 11 ? code / 3 : 0; // 14 aligns as 2
            // Steps back by none, half or all of the plain advance. The result of text_width would
            // be wrong here, as it includes padding and the correction.
            const double left = pos.x - column * advance / 2;
            double baseline = pos.y;
            if (row == 0)
                baseline = pos.y + ascent;
            else if (row == 1)
                baseline = pos.y + ascent / 2;
            else if (row == 3)
                baseline = pos.y - descent;
            // About 7 pixels at 141 to the em.
            const double tol = 0.05 * em * r; // pixels
            EXPECT_NEAR(b.left, (left + lsb) * r, tol) << family << " code " << code;
            EXPECT_NEAR(b.right, (left + advance - rsb) * r, tol) << family << " code " << code;
            EXPECT_NEAR(b.bottom, baseline * r, tol) << family << " code " << code;
        }
    }
}

TEST(GdiplusText, MonospaceFollowsTheArithmetic)
{
    // Courier New's corrections do not bring its ink onto the rule; its drawing origin
    // is worked out from the measured width and ascent, and the stand-in sets
    // the baseline one cell ascent below it and the text a sixth of an em right of it.
    constexpr double r = 40000.0;
    const vertex<double> pos{0.0085, 0.0075};
    const face_values& ref = references().at("mono");
    const font f{2, 0, 10.0f};
    // These four codes cover each row once and all three columns: (0, 0), (1, 1), (2, 2) and (1,
    // 3) as column and row.
    for (std::uint32_t code : {0u, 4u, 8u, 10u}) {
        double em = 0, width = 0, ascent = 0, descent = 0;
        const image img = render(700, 600, r, [&](gdiplus& c) {
            em = c.font_size(f), width = c.text_width(u"HEH", f), ascent = c.font_ascent(f), descent = c.font_descent(f);
            c.draw_text(pos, u"HEH", black, f, code);
        });
        // The x and y offsets of the mono family, the same values that
        // DebianFacesAndTheirCorrections expects of metrics[2]; the two places have to change
        // together.
        const auto& m = std::array<float, 2>{-0.07f, -0.068f};
        // Unlike AlignmentByInk, this steps back by the measured width, correction and padding
        // included, because the drawing origin is computed from it.
        const double x = pos.x - (code % 3) * width / 2;
        const double y = code / 3 == 1 ? pos.y - ascent / 2 : code / 3 == 2 ? pos.y - ascent
                       : code / 3 == 3 ? pos.y - (ascent + descent) : pos.y;
        const double left = em * m[0] + x + em / 6 + ref.bearings.at('H').first / ref.upem * em;
        // Uses the font's plain ascent. The value from font_ascent carries the factor 1.235 and
        // enters only through y.
        const double baseline = em * m[1] + y + ref.win_ascent / ref.upem * em;
        const ink_box b = ink(img);
        EXPECT_NEAR(b.left, left * r, 0.01 * em * r + 1) << code;
        EXPECT_NEAR(b.bottom, baseline * r, 0.01 * em * r + 1) << code;
    }
}

TEST(GdiplusText, FailedMeasureLeavesTheCorrection)
{
    // A sub-canvas without pixels has no Graphics: measuring fails, the width is the
    // correction term alone.
    bitmap<rgba_pixel> b(4, 4);
    gdiplus c(b, text_res, text_res);
    auto empty = c.create_subcanvas(0.0, 0.0);
    const font f{0, 0, 10.0f};
    // The expected width is negative, about -0.00123 m. Empty text gives zero instead, so the two
    // cases can be told apart.
    EXPECT_NEAR(empty->text_width(u"HEH", f), c.font_size(f) * -0.35f, 1e-9);
}

TEST(GdiplusText, RotatedTextRunsDownward)
{
    constexpr double r = 20000.0;
    const vertex<double> pos{0.01, 0.005};
    // An em is about 71 pixels here, and the position is pixel (200, 100).
    const image img = render(400, 800, r, [&](gdiplus& c) {
        c.draw_text_rotated(pos, 3.14159265358979 / 2, u"HEHEH", black, font{0, 0, 10.0f}, 6);
    });
    const ink_box b = ink(img);
    // Code 6 (left, baseline): turned a quarter clockwise, the text runs down from the
    // position.
    EXPECT_GT(b.bottom - b.top, 3 * (b.right - b.left));
    // The slack is 12 pixels, a tenth of an em (7) plus 5, which leaves room for the left bearing
    // of the first letter.
    EXPECT_NEAR(b.top, pos.y * r, 0.1 * 0.0035 * r + 5);
    EXPECT_GT(b.bottom, pos.y * r + 200); // about 240 pixels of text
}

// The families of a fontconfig configuration of the test's own, checked in a process of
// its own: the parent writes the configuration and runs this program again.
TEST(GdiplusTextChild, FamiliesUnderOwnConfiguration)
{
    // OwnFontConfigurations sets this variable for the processes it starts. In an ordinary run it
    // is absent and the test is skipped.
    const char* mode = std::getenv("HVL_FONT_CHILD");
    if (!mode)
        GTEST_SKIP() << "run by GdiplusText.OwnFontConfigurations";
    bitmap<rgba_pixel> b(4, 4);
    if (std::string(mode) == "no_serif") {
        // The constructor itself must throw when a family cannot be found. Reaching FAIL means
        // that it accepted the incomplete set.
        try {
            gdiplus c(b, text_res, text_res);
            FAIL() << "constructed without a serif face";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "canvas::gdiplus: missing system fonts");
        }
        return;
    }
    gdiplus c(b, text_res, text_res);
    // With this face present the sans family takes other corrections than Liberation Sans does:
    // ascent factor 0.72 instead of 0.84, vertical offset -0.32 instead of -0.14.
    EXPECT_EQ(family_name(c, 0), u"Arial Unicode MS");
    const auto& m = c.resources()->metrics[0];
    EXPECT_EQ(m.ascent_factor, 0.72f);
    EXPECT_EQ(m.width_correction, -0.35f);
    EXPECT_EQ(m.offset_x, -0.17f);
    EXPECT_EQ(m.offset_y, -0.32f);
}

TEST(GdiplusText, OwnFontConfigurations)
{
    namespace fs = std::filesystem;
    const char* tmp = std::getenv("HVL_TEST_TMP");
    const fs::path dir = fs::path(tmp ? tmp : fs::temp_directory_path().string()) / "gdiplus_fonts";
    // Clears fonts, caches and logs of an earlier run, so that a stale cache cannot decide the
    // result. Two runs sharing one temporary directory would delete each other's files.
    fs::remove_all(dir);
    fs::create_directories(dir / "faces");
    // The test needs the Liberation 2 fonts at Debian's path and stops at the check below without
    // them.
    const fs::path liberation = "/usr/share/fonts/truetype/liberation2";
    ASSERT_TRUE(fs::exists(liberation / "LiberationSans-Regular.ttf"));
    // Only the sans and mono faces are copied; this directory is the set without a serif.
    fs::copy_file(liberation / "LiberationSans-Regular.ttf", dir / "faces/LiberationSans-Regular.ttf");
    fs::copy_file(liberation / "LiberationMono-Regular.ttf", dir / "faces/LiberationMono-Regular.ttf");
    // Each configuration gets its own cache directory. Fontconfig stores the outcome of scan rules
    // there, so with a shared one the family name added for unicode.conf could turn up elsewhere.
    // The included alias file lets names such as Arial resolve to the Liberation faces.
    auto write_conf = [&](const std::string& name, const std::string& fonts, const std::string& extra) {
        std::ofstream out(dir / name);
        out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
            << "  <dir>" << fonts << "</dir>\n  <cachedir>" << (dir / ("cache_" + name)).string() << "</cachedir>\n"
            << extra << "  <include ignore_missing=\"yes\">/usr/share/fontconfig/conf.avail/30-metric-aliases.conf</include>\n"
            << "</fontconfig>\n";
    };
    // Liberation Sans also answers to "Arial Unicode MS".
    write_conf("unicode.conf", liberation.string(),
               "  <match target=\"scan\"><test name=\"family\"><string>Liberation Sans</string></test>\n"
               "    <edit name=\"family\" mode=\"append\"><string>Arial Unicode MS</string></edit></match>\n");
    write_conf("no_serif.conf", (dir / "faces").string(), "");
    // On Linux this link names the running program, whatever directory or name it was started
    // with.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    // A new process is needed because fontconfig loads its configuration once per process. The
    // filter keeps the child to the GdiplusTextChild tests; without it the child would run this
    // test too and start further children.
    auto run = [&](const std::string& conf, const std::string& mode) {
        const std::string command = "FONTCONFIG_FILE='" + (dir / conf).string() + "' HVL_FONT_CHILD=" + mode +
                                    " '" + self + "' --gtest_filter=GdiplusTextChild.* > '" +
                                    (dir / (mode + ".log")).string() + "' 2>&1";
        // Zero means that the child ran and its tests passed. A skipped test also exits with zero,
        // so the mode has to reach the child through HVL_FONT_CHILD.
        return std::system(command.c_str());
    };
    EXPECT_EQ(run("unicode.conf", "unicode"), 0) << (dir / "unicode.log");
    EXPECT_EQ(run("no_serif.conf", "no_serif"), 0) << (dir / "no_serif.log");
}

} // namespace
