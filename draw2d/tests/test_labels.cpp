/*
 * Follows labels and icons from the attributes of a CAD object to the calls made on a canvas. The
 * first tests build text_attributes and icon_attributes from four-letter keys and check defaults
 * and precedence. The later ones fill a group, send a renderer through it and read the calls that
 * the recording canvas kept. Tests with custom icons share one table of known icons and the
 * registry's cache, so they start with register_test_providers, which empties both.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <stdexcept>

#include "cad/primitives.h"
#include "draw2d/model.h"
#include "draw2d/renderer.h"
#include "draw2d/tests/render_fixture.h"

using Hvl::cad::four_cc;
using namespace Hvl::cad::draw2d;
using namespace draw2d_test;

namespace {

constexpr float pi_f = std::numbers::pi_v<float>;

// The icons the test provider knows, and how often it was asked.
struct test_icons {
    // A name that is not in here gets an empty answer from the second provider.
    std::map<std::string, Hvl::canvas::subcanvas_ptr> known;
    int asked = 0;
};

// The providers stay registered after a test ends and capture nothing, so they reach the table
// through this function. The local static gives them and the tests the same object.
test_icons& provided()
{
    static test_icons icons;
    return icons;
}

// Providers are never removed, so the tests register theirs once: one that fails for
// "thrown" (and answers nothing else), then one that answers from the table.
void register_test_providers()
{
    // The initialiser of a local static runs once per process, however many tests call this
    // function. Registering again would add a second pair of providers.
    static const bool registered = [] {
        register_icon_provider([](const std::string& name, Hvl::canvas::base&) -> Hvl::canvas::subcanvas_ptr {
            // This provider has to be registered before the one with the table: the test that
            // looks up "thrown" needs the failure to come first and an answer after it.
            if (name == "thrown")
                throw std::runtime_error("provider failed");
            return nullptr;
        });
        register_icon_provider([](const std::string& name, Hvl::canvas::base&) -> Hvl::canvas::subcanvas_ptr {
            // Counts the lookups that get as far as this provider. One answered from the cache
            // does not raise it, which is how the caching is observed.
            ++provided().asked;
            const auto it = provided().known.find(name);
            return it == provided().known.end() ? nullptr : it->second;
        });
        return true;
    }();
    (void)registered;
    // The cache has to go together with the table. An answer kept from an earlier test would
    // otherwise hide what the next test puts in the table, and the count would be off as well.
    clear_icon_cache();
    provided().known.clear();
    provided().asked = 0;
}

// A custom icon 4 × 2 mm whose anchor lies 1 mm from its left and 0.5 mm from its top.
Hvl::canvas::subcanvas_ptr flag_icon(recording_canvas& c)
{
    Hvl::canvas::subcanvas_ptr icon = c.create_subcanvas(0.004, 0.002);
    icon->origin = {0.001, 0.0005};
    return icon;
}

// The group owns the new point, so the returned reference must not be used after the group is
// gone. Callers use it to change single fields; what they leave alone keeps the model's defaults.
point& add_point(group& g, double x, double y, const std::u16string& text)
{
    auto& p = g.add(std::make_unique<point>());
    p.position = {x, y};
    p.label().text = text;
    return p;
}

// An object at the origin to which the tests add the attributes they need.
Hvl::cad::point_3d cad_object() { return Hvl::cad::point_3d(Hvl::vertex3d<double, double>(0, 0, 0)); }

} // namespace

TEST(label_builder, attributes_and_defaults)
{
    Hvl::cad::point_3d plain = cad_object();
    // The arguments after the object are the fallback colour, font size and alignment. With no
    // attributes set they must come back unchanged, while the remaining fields get fixed defaults.
    const text_attributes none(plain, color(0.1f, 0.2f, 0.3f, 1), 12.0f, 4);
    EXPECT_TRUE(none.text.empty());
    EXPECT_EQ(none.color, color(0.1f, 0.2f, 0.3f, 1));
    EXPECT_EQ(none.font_size, 12.0f);
    EXPECT_EQ(none.alignment, 4u);
    EXPECT_EQ(none.angle, 0.0f);
    EXPECT_FALSE(none.angle_absolute);
    EXPECT_EQ(none.offset_x, 0.0);
    EXPECT_FALSE(none.label_hidden);

    Hvl::cad::point_3d full = cad_object();
    // C3 A9 is the UTF-8 form of U+00E9, so two bytes in the attribute become one UTF-16 unit in
    // the label.
    full.string_attributes.insert_or_assign(four_cc("text"), std::string("Wrak \xC3\xA9"));
    full.colour_attributes.insert_or_assign(four_cc("fncl"), color(1, 0, 0, 1));
    full.double_attributes.insert_or_assign(four_cc("fsiz"), 7.5);
    full.int_attributes.insert_or_assign(four_cc("ffam"), 2);
    full.int_attributes.insert_or_assign(four_cc("fwgt"), 1);
    full.int_attributes.insert_or_assign(four_cc("fsla"), 1);
    // Zero is a real value here: it must replace the fallback alignment 4 and not be taken for a
    // missing attribute.
    full.int_attributes.insert_or_assign(four_cc("lbal"), 0);
    // Only the x offset is given, so offset_y has to stay 0. There is no icid on this object, so
    // the shift that makes room for an icon does not apply.
    full.double_attributes.insert_or_assign(four_cc("lpox"), 0.002);
    full.double_attributes.insert_or_assign(four_cc("lbas"), 3.5);
    // Using 5 instead of 1 shows that hiding does not depend on the value being exactly 1.
    full.int_attributes.insert_or_assign(four_cc("lbhd"), 5);
    full.double_attributes.insert_or_assign(four_cc("lbar"), 0.25);
    const text_attributes t(full, color(), 10.0f, 4);
    EXPECT_EQ(t.text, u"Wrak \u00E9");
    EXPECT_EQ(t.color, color(1, 0, 0, 1));
    EXPECT_EQ(t.font_size, 7.5f);
    EXPECT_EQ(t.font_family, 2u);
    EXPECT_EQ(t.font_style, 3u); // bold + 2 × italic
    EXPECT_EQ(t.alignment, 0u);
    EXPECT_EQ(t.offset_x, 0.002);
    EXPECT_EQ(t.offset_y, 0.0);
    EXPECT_EQ(t.absolute_height, 3.5);
    EXPECT_TRUE(t.label_hidden);
    EXPECT_EQ(t.angle, 0.25f);
    EXPECT_FALSE(t.angle_absolute);
}

TEST(label_builder, rule_cases)
{
    // One row of the table: set puts attributes on a bare object, check looks at the label built
    // from it, and legend names the row when a check fails.
    struct builder_case {
        const char* legend;
        std::function<void(Hvl::cad::point_3d&)> set;
        std::function<void(const text_attributes&)> check;
    };
    const builder_case cases[] = {
        {"icid without lpox or lpoy moves the label off the icon",
         [](auto& o) { o.int_attributes.insert_or_assign(four_cc("icid"), 3); },
         [](const text_attributes& t) {
             // 0.8 mm to the right and 0.8 mm up, since y grows downwards on the canvas.
             EXPECT_EQ(t.offset_x, 0.0008);
             EXPECT_EQ(t.offset_y, -0.0008);
         }},
        {"icid with lpoy keeps the given offsets",
         [](auto& o) {
             o.int_attributes.insert_or_assign(four_cc("icid"), 3);
             // One of the two offsets is enough to switch the automatic shift off, so offset_x is
             // 0 here and not 0.0008.
             o.double_attributes.insert_or_assign(four_cc("lpoy"), 0.001);
         },
         [](const text_attributes& t) {
             EXPECT_EQ(t.offset_x, 0.0);
             EXPECT_EQ(t.offset_y, 0.001);
         }},
        {"lbag wins over lbar and is absolute",
         [](auto& o) {
             o.double_attributes.insert_or_assign(four_cc("lbag"), 0.75);
             o.double_attributes.insert_or_assign(four_cc("lbar"), 0.25);
         },
         [](const text_attributes& t) {
             EXPECT_EQ(t.angle, 0.75f);
             EXPECT_TRUE(t.angle_absolute);
         }},
        {"keep upright turns -2.0 over",
         [](auto& o) {
             o.double_attributes.insert_or_assign(four_cc("lbar"), -2.0);
             o.int_attributes.insert_or_assign(four_cc("lblg"), 1);
         },
         [](const text_attributes& t) {
             EXPECT_TRUE(t.keep_upright);
             // -2.0 lies beyond a quarter turn (about 1.571), so half a turn is added and the
             // angle becomes about 1.142. The sum is written in float because the comparison is
             // exact.
             EXPECT_EQ(t.angle, -2.0f + pi_f);
         }},
        {"keep upright turns 2.0 over",
         [](auto& o) {
             // The mirror case: 2.0 loses half a turn and ends at about -1.142. The next row keeps
             // 1.0 because it is within a quarter turn already.
             o.double_attributes.insert_or_assign(four_cc("lbar"), 2.0);
             o.int_attributes.insert_or_assign(four_cc("lblg"), 1);
         },
         [](const text_attributes& t) { EXPECT_EQ(t.angle, 2.0f - pi_f); }},
        {"keep upright leaves 1.0",
         [](auto& o) {
             o.double_attributes.insert_or_assign(four_cc("lbar"), 1.0);
             o.int_attributes.insert_or_assign(four_cc("lblg"), 1);
         },
         [](const text_attributes& t) { EXPECT_EQ(t.angle, 1.0f); }},
        {"lblg other than 1 keeps 2.0",
         [](auto& o) {
             o.double_attributes.insert_or_assign(four_cc("lbar"), 2.0);
             o.int_attributes.insert_or_assign(four_cc("lblg"), 2);
         },
         [](const text_attributes& t) {
             EXPECT_FALSE(t.keep_upright);
             EXPECT_EQ(t.angle, 2.0f);
         }},
        {"malformed UTF-8 gives ???",
         [](auto& o) { o.string_attributes.insert_or_assign(four_cc("text"), std::string("ab\xFF")); },
         [](const text_attributes& t) { EXPECT_EQ(t.text, u"???"); }},
        {"a cut-off sequence gives ???",
         [](auto& o) { o.string_attributes.insert_or_assign(four_cc("text"), std::string("\xC3")); },
         [](const text_attributes& t) { EXPECT_EQ(t.text, u"???"); }},
    };
    for (const builder_case& bc : cases) {
        SCOPED_TRACE(bc.legend);
        // Each row needs a fresh object, or the attributes of earlier rows would still be set.
        Hvl::cad::point_3d o = cad_object();
        bc.set(o);
        bc.check(text_attributes(o, color(), 10.0f, 1));
    }
}

TEST(icon_builder, rule_cases)
{
    Hvl::cad::point_3d plain = cad_object();
    plain.colour_attributes.insert_or_assign(four_cc("lcol"), color(1, 0, 0, 1)); // read only with icid
    const icon_attributes none(plain, color(0, 1, 0, 1));
    EXPECT_EQ(none.icon_id, no_icon);
    // The green fallback is not used without icid; the colour stays all zero, alpha included.
    EXPECT_EQ(none.color, color(0, 0, 0, 0));
    EXPECT_TRUE(none.name.empty());
    EXPECT_FALSE(none.label_beside_icon);

    Hvl::cad::point_3d o = cad_object();
    o.int_attributes.insert_or_assign(four_cc("icid"), 5);
    o.string_attributes.insert_or_assign(four_cc("icnn"), std::string("beacon"));
    o.double_attributes.insert_or_assign(four_cc("ipox"), 0.001);
    o.double_attributes.insert_or_assign(four_cc("ipoy"), -0.002);
    o.int_attributes.insert_or_assign(four_cc("ital"), 0); // present, whatever its value
    o.double_attributes.insert_or_assign(four_cc("icar"), 0.5);
    const icon_attributes i(o, color(0, 1, 0, 1));
    EXPECT_EQ(i.icon_id, 5u);
    EXPECT_EQ(i.color, color(0, 1, 0, 1)); // icid without lcol: the default
    EXPECT_EQ(i.name, "beacon");
    EXPECT_EQ(i.offset_x, 0.001);
    EXPECT_EQ(i.offset_y, -0.002);
    EXPECT_TRUE(i.label_beside_icon);
    EXPECT_EQ(i.angle, 0.5f);
    EXPECT_FALSE(i.angle_absolute);

    // The object keeps its earlier attributes, so icar 0.5 is still present when icag is added.
    // The angle 1.5 therefore shows that icag wins, and the red that lcol wins over the fallback.
    o.colour_attributes.insert_or_assign(four_cc("lcol"), color(1, 0, 0, 1));
    o.double_attributes.insert_or_assign(four_cc("icag"), 1.5);
    const icon_attributes absolute(o, color());
    EXPECT_EQ(absolute.color, color(1, 0, 0, 1));
    EXPECT_EQ(absolute.angle, 1.5f);
    EXPECT_TRUE(absolute.angle_absolute);

    // The same key has two meanings, by the table it is stored in: as a double, icar is the angle
    // itself (0.5 above); as an integer it is a mode, of which 1 and 2 make the angle absolute.
    for (const std::int32_t mode : {0, 1, 2, 3}) {
        Hvl::cad::point_3d m = cad_object();
        m.int_attributes.insert_or_assign(four_cc("icar"), mode);
        EXPECT_EQ(icon_attributes(m, color()).angle_absolute, mode == 1 || mode == 2) << mode;
    }
}

TEST(text_labels, font_from_absolute_height)
{
    recording_canvas c;
    renderer r = make_renderer(c); // scale 0.001: 1 world unit is 1 mm
    group g;
    add_point(g, 50, 50, u"small").label().absolute_height = 0.5; // 0.5 mm: not drawn
    // No font size is set here: it has to come from the height, 2 world units or 2 mm on this
    // canvas.
    add_point(g, 50, 50, u"tall").label().absolute_height = 2.0;
    auto& sized = add_point(g, 50, 50, u"sized");
    sized.label().font_size = 9.0f;
    sized.label().font_family = 1;
    sized.label().font_style = 2;
    sized.label().alignment = 7;
    g.accept(r);
    const auto texts = c.named("draw_text_rotated");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, u"tall");
    // 0.002 m divided by the length of a typographic point, 1/72 inch or 0.00035277778 m, is about
    // 5.67 points.
    EXPECT_FLOAT_EQ(texts[0].text_font.size, static_cast<float>(0.002 / 0.00035277778));
    EXPECT_EQ(texts[1].text, u"sized");
    // The braces hold family, style and size in that order.
    EXPECT_EQ(texts[1].text_font, (Hvl::canvas::font{1, 2, 9.0f}));
    EXPECT_EQ(texts[1].codes, std::vector<std::uint32_t>{7});
    EXPECT_EQ(texts[1].points[0], on_canvas(50, 50));
}

TEST(text_labels, suppressed_hidden_and_empty)
{
    recording_canvas c;
    renderer r = make_renderer(c);
    group g;
    // Each of the three points differs in one respect, so the single text that is expected can
    // only be "shown".
    add_point(g, 50, 50, u"");
    add_point(g, 50, 50, u"hidden").label().label_hidden = true;
    add_point(g, 50, 50, u"shown");
    g.accept(r);
    ASSERT_EQ(c.named("draw_text_rotated").size(), 1u);

    // The recording grows over passes, so it is emptied before the same group is drawn again.
    // These points have no icon, so with labels suppressed nothing at all may be recorded.
    c.calls.clear();
    r.suppress_labels = true;
    g.accept(r);
    EXPECT_TRUE(c.calls.empty());
}

TEST(text_labels, offset_colour_and_angle_turn_with_the_view)
{
    recording_canvas c;
    const double a = std::numbers::pi / 2;
    // Turned a quarter: world x runs down the canvas.
    const conformal_matrix turned(0, 0.001, 0.001, 0, 0.05, 0.05);
    renderer r(c, turned, canvas_size{0.1, 0.1});
    // The expectations below are built on this rotation, so the test stops here if it is wrong.
    ASSERT_NEAR(r.view_rotation, a, 1e-12);
    // The hook keeps the red it is given and sets the rest. The result (0.5, 1, 0, 1) shows that
    // it was handed the label's own colour.
    r.text_color_hook = [](const color& own, const primitive&) { return color(own.r, 1, 0, 1); };
    group g;
    auto& p = add_point(g, 0, 0, u"N");
    // 2 mm along x becomes 2 mm down the canvas after the quarter turn, so y goes from 0.05 to
    // 0.052 and x stays.
    p.label().offset_x = 0.002;
    p.label().angle = 0.25f;
    p.label().angle_absolute = true;
    p.label().color = color(0.5f, 0, 0, 1);
    auto& relative = add_point(g, 0, 0, u"R");
    relative.label().angle = 0.25f;
    g.accept(r);
    const auto texts = c.named("draw_text_rotated");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_NEAR(texts[0].points[0].x, 0.05, 1e-12);
    EXPECT_NEAR(texts[0].points[0].y, 0.052, 1e-12); // the offset turned with the view
    // An absolute angle is fixed to the world, so the view rotation is added: pi / 2 + 0.25, about
    // 1.821. The relative label below keeps 0.25 on the canvas however the view is turned.
    EXPECT_FLOAT_EQ(static_cast<float>(texts[0].numbers[0]), static_cast<float>(a) + 0.25f);
    EXPECT_EQ(texts[0].colours[0], color(0.5f, 1, 0, 1));
    EXPECT_FLOAT_EQ(static_cast<float>(texts[1].numbers[0]), 0.25f);
}

// Where a label beside a custom icon goes, by its alignment: the icon reaches 1 mm left
// of the anchor and 3 mm right, 0.5 mm above and 1.5 mm below; the gap is 1 mm.
TEST(custom_icons, label_moves_beside_the_icon)
{
    register_test_providers();
    recording_canvas c;
    provided().known["flag"] = flag_icon(c);
    // The shift is the icon's reach on that side plus the gap. Alignments 0, 3, 6 and 9 go right
    // by 3 + 1 = 4 mm; 2, 5, 8 and 11 go left by 1 + 1 = 2 mm; 1 goes down by 1.5 + 1 = 2.5 mm and
    // 10 up by 0.5 + 1 = 1.5 mm. 4 and 7 stay centred on the anchor, and 12 stays although it is a
    // multiple of three.
    struct move_case {
        std::uint32_t alignment;
        double dx, dy;
    } const cases[] = {
        {0, 0.004, 0},  {3, 0.004, 0},  {6, 0.004, 0},  {9, 0.004, 0},  {1, 0, 0.0025},
        {2, -0.002, 0}, {5, -0.002, 0}, {8, -0.002, 0}, {11, -0.002, 0}, {10, 0, -0.0015},
        {4, 0, 0},      {7, 0, 0},      {12, 0, 0},
    };
    const vertex<double> anchor = on_canvas(50, 50);
    for (const move_case& mc : cases) {
        SCOPED_TRACE(mc.alignment);
        c.calls.clear();
        renderer r = make_renderer(c);
        group g;
        auto& p = add_point(g, 50, 50, u"L");
        p.label().alignment = mc.alignment;
        p.icon().name = "flag";
        p.icon().label_beside_icon = true;
        g.accept(r);
        // The checks below index the calls by position, so the test must stop if the icon does not
        // come first and the text second.
        ASSERT_EQ(c.ops(), (std::vector<std::string>{"draw_canvas", "draw_text_rotated"}));
        // The icon itself remains on the anchor; only the label gives way.
        EXPECT_EQ(c.calls[0].points[0], anchor);
        EXPECT_EQ(c.calls[0].canvas, provided().known["flag"]);
        EXPECT_EQ(c.calls[0].matrix, conformal_matrix());
        EXPECT_NEAR(c.calls[1].points[0].x, anchor.x + mc.dx, 1e-15);
        EXPECT_NEAR(c.calls[1].points[0].y, anchor.y + mc.dy, 1e-15);
    }

    // Without label_beside_icon the label stays on the anchor.
    c.calls.clear();
    renderer r = make_renderer(c);
    group g;
    auto& p = add_point(g, 50, 50, u"L");
    p.icon().name = "flag";
    g.accept(r);
    EXPECT_EQ(c.named("draw_text_rotated")[0].points[0], anchor);
}

TEST(custom_icons, unknown_name_suppresses_the_predefined_shape)
{
    register_test_providers();
    recording_canvas c;
    renderer r = make_renderer(c);
    group g;
    // With an empty text no label is drawn, so the recording holds icon calls only.
    auto& p = add_point(g, 50, 50, u"");
    // Both points ask for predefined icon 1, but this one also has a name that no provider knows.
    // Only the other may be drawn, which the position (60, 60) confirms.
    p.icon().name = "nobody";
    p.icon().icon_id = 1;
    auto& shown = add_point(g, 60, 60, u"");
    shown.icon().icon_id = 1;
    g.accept(r);
    ASSERT_EQ(c.ops(), std::vector<std::string>{"fill_ellipse"});
    EXPECT_EQ(c.calls[0].points[0], on_canvas(60, 60));
    EXPECT_EQ(c.calls[0].colours[0], color(0, 0, 0, 1)); // alpha 0: opaque black

    // A known custom icon draws first, then its predefined shape.
    provided().known["flag"] = flag_icon(c);
    c.calls.clear();
    // A different name is used because the empty answer for "nobody" is in the cache by now. The
    // first two calls belong to this point, the last ellipse to the other one.
    p.icon().name = "flag";
    g.accept(r);
    EXPECT_EQ(c.ops(), (std::vector<std::string>{"draw_canvas", "fill_ellipse", "fill_ellipse"}));
}

TEST(custom_icons, registry_caches_every_answer)
{
    register_test_providers();
    recording_canvas c;
    EXPECT_EQ(find_icon("nobody", c), nullptr);
    EXPECT_EQ(find_icon("nobody", c), nullptr);
    EXPECT_EQ(provided().asked, 1); // the empty answer is cached too
    provided().known["nobody"] = flag_icon(c);
    // The table knows the name now, yet the cached empty answer is still returned until the cache
    // is cleared.
    EXPECT_EQ(find_icon("nobody", c), nullptr);
    clear_icon_cache();
    EXPECT_EQ(find_icon("nobody", c), provided().known["nobody"]);
    // Four lookups, but only the first one and the one after clearing reached the provider.
    EXPECT_EQ(provided().asked, 2);

    // A provider that throws is passed over; the next one answers.
    provided().known["thrown"] = flag_icon(c);
    // This name has not been looked up since the cache was cleared, so the providers are really
    // asked.
    EXPECT_EQ(find_icon("thrown", c), provided().known["thrown"]);
}

TEST(custom_icons, chevrons_for_labelled_primitives)
{
    register_test_providers();
    recording_canvas c;
    renderer r = make_renderer(c);
    group g;
    add_point(g, 50, 50, u"").icon().icon_id = 7;
    add_point(g, 50, 50, u"").icon().icon_id = 8;
    g.accept(r);
    ASSERT_EQ(c.ops(), (std::vector<std::string>{"draw_polyline", "draw_polyline"}));
    const vertex<double> a = on_canvas(50, 50);
    // The tip sits on the anchor and the arms run 3.6 mm back and 0.6 × 3.6 = 2.16 mm up and down.
    // Icon 7 opens to the left and icon 8 is its mirror image.
    EXPECT_EQ(c.calls[0].points,
              (std::vector<vertex<double>>{{a.x - 0.0036, a.y + 0.00216}, a, {a.x - 0.0036, a.y - 0.00216}}));
    EXPECT_EQ(c.calls[1].points,
              (std::vector<vertex<double>>{{a.x + 0.0036, a.y + 0.00216}, a, {a.x + 0.0036, a.y - 0.00216}}));
    EXPECT_EQ(c.calls[0].numbers, std::vector<double>{0.0003});
}

TEST(custom_icons, predefined_icon_turns_by_the_passed_angle)
{
    register_test_providers();
    recording_canvas c;
    const double a = 0.5;
    // A scale of 0.001 with the axes turned by 0.5 rad, so the view rotation is known beforehand.
    const conformal_matrix turned(0.001 * std::cos(a), 0.001 * std::sin(a), -0.001 * std::sin(a),
                                  0.001 * std::cos(a), 0.05, 0.05);
    renderer r(c, turned, canvas_size{0.1, 0.1});
    group g;
    auto& p = add_point(g, 0, 0, u"");
    p.icon().icon_id = 2;
    p.label().angle_absolute = true; // the point passes the view rotation
    g.accept(r);
    ASSERT_EQ(c.ops(), std::vector<std::string>{"draw_ellipse"});
    // The icon has no angle of its own, so the 0.5 comes from the view. The tolerance leaves room
    // for an angle held as float.
    EXPECT_NEAR(c.calls[0].numbers[3], a, 1e-7);
}

// The icon primitive of visit_icon: its own angle, no label.
TEST(custom_icons, visit_icon_draws_the_icon_alone)
{
    register_test_providers();
    recording_canvas c;
    provided().known["flag"] = flag_icon(c);
    renderer r = make_renderer(c);
    group g;
    auto& i = g.add(std::make_unique<icon>());
    i.position = {50, 50};
    i.name = "flag";
    i.icon_id = 2;
    i.angle = 0.4f;
    auto& outside = g.add(std::make_unique<icon>());
    // x = 150 lies outside the view, so this icon must leave no trace. The hidden one below lies
    // inside it and is dropped for its flag alone.
    outside.position = {150, 50};
    outside.icon_id = 2;
    auto& hidden = g.add(std::make_unique<icon>());
    hidden.position = {50, 50};
    hidden.icon_id = 2;
    hidden.hidden = true;
    c.calls.clear();
    g.accept(r);
    ASSERT_EQ(c.ops(), (std::vector<std::string>{"draw_canvas", "draw_ellipse"}));
    EXPECT_EQ(c.calls[0].points[0], on_canvas(50, 50));
    // The angle is a float, and 0.4f differs from 0.4 by about 6e-9, hence the tolerance.
    EXPECT_NEAR(c.calls[1].numbers[3], 0.4, 1e-7);
}
