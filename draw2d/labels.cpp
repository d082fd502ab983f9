// Labels and icons: their attributes from a CAD object, and how the renderer draws them.

#include <cmath>
#include <numbers>
#include <unordered_map>

#include "cad/primitives.h"
#include "canvas/adapters.h"
#include "draw2d/draw_helpers.h"
#include "draw2d/renderer.h"
#include "foundation/unicode.h"

namespace Hvl::cad::draw2d {

namespace {

using detail::double_or;
using detail::int_or;

constexpr attribute_code text_code = four_cc("text");
constexpr float pi_f = std::numbers::pi_v<float>;

const Hvl::color opaque_black(0, 0, 0, 1);

// The cache also holds null for names that no provider could answer.
struct icon_registry {
    std::vector<icon_provider> providers;
    std::unordered_map<std::string, canvas::subcanvas_ptr> cache;
};

// A function-local static exists from its first use, so providers may be registered during the
// start-up of other source files.
icon_registry& registry()
{
    static icon_registry instance;
    return instance;
}

bool has_double(const cad::primitive& p, attribute_code code) { return p.double_attributes.contains(code); }

} // namespace

// Missing attributes fall back to the given defaults or to zero. A missing text stays empty, and
// draw_text_label then draws nothing.
text_attributes::text_attributes(const cad::primitive& source, const Hvl::color& default_color, float default_size,
                                 std::uint32_t default_alignment)
{
    if (const auto it = source.string_attributes.find(text_code); it != source.string_attributes.end()) {
        try {
            text = Hvl::utf8_to_ucs2(it->second);
        } catch (const std::exception&) {
            // Text that cannot be converted gets a visible placeholder, so one bad string does not
            // stop the whole drawing.
            text = u"???";
        }
    }
    if (has_double(source, four_cc("lbag"))) {
        // lbag takes precedence over lbar; the flag records which of the two gave the angle.
        angle = static_cast<float>(double_or(source, four_cc("lbag"), 0.0));
        angle_absolute = true;
    } else {
        angle = static_cast<float>(double_or(source, four_cc("lbar"), 0.0));
        angle_absolute = false;
    }
    color = source.get_colour_attribute(four_cc("fncl"), default_color);
    font_size = has_double(source, four_cc("fsiz")) ? static_cast<float>(double_or(source, four_cc("fsiz"), 0.0))
                                                    : default_size;
    font_family = static_cast<std::uint32_t>(int_or(source, four_cc("ffam"), 0));
    // Unsigned, so that values from a file wrap instead of overflowing.
    font_style = static_cast<std::uint32_t>(int_or(source, four_cc("fwgt"), 0)) +
                 2u * static_cast<std::uint32_t>(int_or(source, four_cc("fsla"), 0));
    alignment = source.int_attributes.contains(four_cc("lbal"))
                    ? static_cast<std::uint32_t>(int_or(source, four_cc("lbal"), 0))
                    : default_alignment;
    offset_x = double_or(source, four_cc("lpox"), 0.0);
    offset_y = double_or(source, four_cc("lpoy"), 0.0);
    keep_upright = int_or(source, four_cc("lblg"), 0) == 1;
    absolute_height = double_or(source, four_cc("lbas"), 0.0);
    label_hidden = int_or(source, four_cc("lbhd"), 0) != 0;

    // Turns text by half a turn when it would read upside down: 3π/4 becomes -π/4. The checks run
    // in sequence, so -π/2 goes to π/2 and back again, and both vertical directions end at -π/2.
    // Only the label's own angle is considered, not the one added when drawing.
    if (keep_upright) {
        if (angle >= -3 * pi_f / 2 && angle <= -pi_f / 2)
            angle += pi_f;
        if (angle >= pi_f / 2 && angle <= 3 * pi_f / 2)
            angle -= pi_f;
    }
    // A label beside a predefined icon stands off its corner unless placed explicitly.
    if (source.int_attributes.contains(four_cc("icid")) && !has_double(source, four_cc("lpox")) &&
        !has_double(source, four_cc("lpoy"))) {
        offset_x += 0.0008;
        offset_y -= 0.0008;
    }
}

icon_attributes::icon_attributes(const cad::primitive& source, const Hvl::color& default_color)
{
    if (const auto it = source.string_attributes.find(four_cc("icnn")); it != source.string_attributes.end())
        name = it->second;
    if (has_double(source, four_cc("icag"))) {
        angle = static_cast<float>(double_or(source, four_cc("icag"), 0.0));
        angle_absolute = true;
    } else {
        angle = static_cast<float>(double_or(source, four_cc("icar"), 0.0));
        angle_absolute = false;
    }
    // icar is read a second time as an integer, where 1 or 2 marks the angle as absolute even
    // without icag.
    const std::int32_t relative_mode = int_or(source, four_cc("icar"), 0);
    if (relative_mode == 1 || relative_mode == 2)
        angle_absolute = true;
    offset_x = double_or(source, four_cc("ipox"), 0.0);
    offset_y = double_or(source, four_cc("ipoy"), 0.0);
    label_beside_icon = source.int_attributes.contains(four_cc("ital"));
    if (source.int_attributes.contains(four_cc("icid"))) {
        icon_id = static_cast<std::uint32_t>(int_or(source, four_cc("icid"), 0));
        color = source.get_colour_attribute(four_cc("lcol"), default_color);
    } else {
        // Without icid there is no predefined shape, and draw_icon tests for this value before
        // drawing one.
        icon_id = no_icon;
        color = Hvl::color(0, 0, 0, 0);
    }
}

void register_icon_provider(icon_provider provider) { registry().providers.push_back(std::move(provider)); }

// Also makes names that were not found earlier be looked up again, which is needed for a newly
// registered provider to answer them.
void clear_icon_cache() { registry().cache.clear(); }

// Providers are asked in the order of registration and the first non-null canvas wins. The result
// is cached under the name alone, whichever surface was passed.
canvas::subcanvas_ptr find_icon(const std::string& name, canvas::base& surface)
{
    icon_registry& r = registry();
    if (const auto it = r.cache.find(name); it != r.cache.end())
        return it->second;
    canvas::subcanvas_ptr found;
    for (const icon_provider& provider : r.providers) {
        try {
            found = provider(name, surface);
        } catch (...) {
            continue; // a provider that fails does not keep the others from answering
        }
        if (found)
            break;
    }
    r.cache[name] = found;
    return found;
}

void renderer::draw_text_label(const vertex<double>& anchor, const primitive& owner, const text_attributes& text,
                               float angle)
{
    if (suppress_labels || text.label_hidden || text.text.empty())
        return;
    const double r = view_rotation;
    // The offset is turned with the view so that the label keeps its place relative to the
    // drawing: at a rotation of π/2, an offset of (0.001, 0) becomes (0, 0.001).
    const vertex<double> position(anchor.x + text.offset_x * std::cos(r) - text.offset_y * std::sin(r),
                                  anchor.y + text.offset_x * std::sin(r) + text.offset_y * std::cos(r));
    const Hvl::color colour = text_color_hook ? text_color_hook(text.color, owner) : text.color;
    // The angles are added whatever angle_absolute says, so the caller has to pass an angle that
    // suits it.
    const float text_angle = angle + text.angle;
    canvas::font f{text.font_family, text.font_style, text.font_size};
    if (text.absolute_height > 0.0) {
        // A positive absolute height replaces the font size and follows the drawing scale. A
        // scaled height of 0.0035277778 gives size 10, and one of 0.0005 or less is not drawn.
        const double height = scale * text.absolute_height; // canvas metres
        if (height / 0.001 <= 0.5)
            return; // too small to read
        f.size = static_cast<float>(height / 0.00035277778);
    }
    canvas->draw_text_rotated(position, text_angle, text.text, colour, f, text.alignment);
}

void renderer::draw_label(const vertex<double>& anchor, const primitive& owner, const icon_attributes& icon,
                          const text_attributes& text, float angle)
{
    if (suppress_labels)
        return;
    vertex<double> position = anchor;
    if (!icon.name.empty() && icon.label_beside_icon) {
        if (const canvas::subcanvas_ptr custom = find_icon(icon.name, *canvas)) {
            const double W = custom->extent.width, H = custom->extent.height;
            const double X = custom->origin.x, Y = custom->origin.y;
            // Moves the label past the icon's edge on the side its alignment selects, measured
            // from the icon's origin. With W = 0.01 and X = 0.004, alignment 0 moves it by 0.006
            // plus the gap in +x and alignment 2 by 0.004 plus the gap in -x. Alignments 4 and 7
            // stay on the anchor.
            switch (text.alignment) {
            case 0:
            case 3:
            case 6:
            case 9:
                position.x += (W - X) + label_gap;
                break;
            case 1:
                position.y += (H - Y) + label_gap;
                break;
            case 2:
            case 5:
            case 8:
            case 11:
                position.x -= X + label_gap;
                break;
            case 10:
                position.y -= Y + label_gap;
                break;
            default:
                break;
            }
        }
    }
    draw_text_label(position, owner, text, angle);
}

// An object may have both kinds of icon; the custom canvas is drawn first and the predefined shape
// over it. The angle is used for the predefined shape only.
void renderer::draw_icon(const vertex<double>& anchor, const icon_attributes& icon, double angle)
{
    if (!icon.name.empty()) {
        const canvas::subcanvas_ptr custom = find_icon(icon.name, *canvas);
        if (!custom)
            return; // an unknown custom icon hides its predefined shape as well
        canvas->draw_canvas(anchor, custom, conformal_matrix());
    }
    if (icon.icon_id != no_icon)
        draw_predefined_icon(anchor, icon, static_cast<float>(angle));
}

void renderer::draw_predefined_icon(const vertex<double>& anchor, const icon_attributes& icon, float angle)
{
    // A fully transparent colour counts as not set and is replaced by black, so the shape stays
    // visible.
    const Hvl::color colour = icon.color.a > 0.0f ? icon.color : opaque_black;
    constexpr double width = 0.0003;
    canvas::rotate_adapter turned(*canvas, anchor, angle);
    const bool straight = static_cast<double>(icon.angle) + static_cast<double>(angle) + view_rotation == 0.0;
    draw_icon_shape(straight ? *canvas : turned, anchor, icon.icon_id, colour, colour, width, true);
}

} // namespace Hvl::cad::draw2d
