/*
 * Converts a tree of cad primitives into draw2d primitives, passing coordinates through a
 * projection and resolving each attribute from the primitive itself or from defaults inherited
 * through its groups. The make_projection overloads fill in settings and a root style, and
 * run_projection sends a converter through the root. A converter leaves its result in an output
 * slot; for a group it starts a fresh converter per child, with a style derived from its own.
 * Areas, lines and small circles are also reported to a tandem visitor. Settings and style are
 * held by reference, so they must outlive the converter using them.
 */
#include "draw2d/make_projection.h"

#include <cmath>
#include <numbers>
#include <sstream>
#include <strings.h>

#include "cad/visitor.h"
#include "draw2d/blocks.h"
#include "draw2d/color_scale.h"
#include "draw2d/draw_helpers.h"
#include "geo2/objects/ellipsoid.h"
#include "geo2/projections/sphere.h"

namespace Hvl::cad::draw2d
{

namespace
{

using detail::double_or;
using detail::int_or;

// Keys into the attribute maps of a source primitive. Integers, doubles and strings live in
// separate maps, and a code may be looked up in more than one of them, as icar is.
constexpr attribute_code hide_attr = four_cc("hide");
constexpr attribute_code scam_attr = four_cc("scam");
constexpr attribute_code lcol_attr = four_cc("lcol");
constexpr attribute_code lwid_attr = four_cc("lwid");
constexpr attribute_code styl_attr = four_cc("styl");
constexpr attribute_code lbpl_attr = four_cc("lbpl");
constexpr attribute_code icpl_attr = four_cc("icpl");
constexpr attribute_code icnn_attr = four_cc("icnn");
constexpr attribute_code icid_attr = four_cc("icid");
constexpr attribute_code icag_attr = four_cc("icag");
constexpr attribute_code icar_attr = four_cc("icar");
constexpr attribute_code fcol_attr = four_cc("fcol");
constexpr attribute_code fsiz_attr = four_cc("fsiz");
constexpr attribute_code fncl_attr = four_cc("fncl");
constexpr attribute_code lbhd_attr = four_cc("lbhd");
constexpr attribute_code cscl_attr = four_cc("cscl");
constexpr attribute_code comd_attr = four_cc("comd");
constexpr attribute_code lbas_attr = four_cc("lbas");
constexpr attribute_code rad1_attr = four_cc("rad1");
constexpr attribute_code rad2_attr = four_cc("rad2");
constexpr attribute_code blkn_attr = four_cc("blkn");
constexpr attribute_code blks_attr = four_cc("blks");
constexpr attribute_code blka_attr = four_cc("blka");
constexpr attribute_code text_attr = four_cc("text");

// Compared with == against the end angle of an arc, so an angle rounded differently does not count
// as a full turn.
constexpr double full_turn = 6.283185307179586;

Hvl::color colour_or(const cad::primitive& p, attribute_code code, const Hvl::color& fallback)
{
    return p.get_colour_attribute(code, fallback);
}
// `icar` 2: the icon turns with the view. Read as the 32-bit attribute, or
// as the double a zmt file stores it in; 1 (fixed) without either.
bool icon_rotates_with_view(const cad::primitive& p)
{
    if (const auto it = p.int_attributes.find(icar_attr); it != p.int_attributes.end())
        return it->second == 2;
    return p.get_double_attribute(icar_attr, 1.0) == 2.0;
}

// A string that is present but empty is returned as it is; the fallback serves only a missing
// code. A primitive can therefore switch off an inherited colour scale with an empty cscl.
std::string text_or(const cad::primitive& p, attribute_code code, const std::string& fallback)
{
    const auto it = p.string_attributes.find(code);
    return it == p.string_attributes.end() ? fallback : it->second;
}

// Defaults handed down from group to group.
struct projection_style {
    // Icon placement has no default of its own, because one make_projection overload lets the
    // caller choose it. For lines the renderer reads 0 as the middle, 1 as the start and 2 as the
    // end.
    explicit projection_style(std::int32_t placement) : icon_placement(placement) {}

    Hvl::color line_color{0, 0, 0, 1};
    double line_width = 0.0003;
    std::int32_t line_style = 0;
    std::int32_t label_placement = 1;
    std::int32_t icon_placement;
    Hvl::color fill_color{0, 0, 0, 0};
    float font_size = 8.0f;
    Hvl::color font_color{0, 0, 0, 1};
    std::int32_t label_flag = 0;
    bool geodesic_circles = false;
    // -1 means that no icon is inherited; visit(cad::point_3d) tests for it.
    std::int32_t icon_id = -1;
    std::string scale_name;
};

// Shared by all converters of one run. Converting a block definition or a radius circle works on a
// changed copy, so the surrounding run keeps its values.
struct projection_settings {
    projection_function projection;
    double tolerance = 0.0;
    bool show_hidden = false;
    // Called without a null check, so every entry point must set it; those without a visitor of
    // their own use silent_tandem.
    tandem_visitor* tandem = nullptr;
    bool geographic = false;
    std::string unit;
    double radius_scale = 1.0;
    bool arcs_as_lines = false;
    // Set while a block definition is being converted. It makes enter_group ignore the hide
    // attribute and collect no further definitions.
    bool in_block = false;
};

// Display lines turn every alignment other than top centre into bottom centre.
text_attributes line_text(const cad::primitive& source, const projection_style& style)
{
    text_attributes t(source, style.font_color, style.font_size, 6);
    if (t.alignment != 1)
        t.alignment = 10;
    return t;
}

// One converter yields at most one result. The slot stays null when the primitive is hidden, or is
// an area without rings, and callers have to expect that.
class make_projection_ : public cad::visitor
{
  public:
    make_projection_(const projection_settings& settings, const projection_style& style,
                     std::unique_ptr<primitive>* slot)
        : settings_(settings), style_(style), output_slot_(slot)
    {
    }

    void visit(const cad::triangle_mesh& mesh) override
    {
        if (skipped(mesh))
            return;
        auto made = std::make_unique<triangle_mesh>();
        made->id = mesh.id;
        made->scam = double_or(mesh, scam_attr, 0.0);
        made->color = colour_or(mesh, lcol_attr, style_.line_color);
        colour_scale_for(mesh, made->color_map);
        made->points.reserve(mesh.points.size());
        for (const auto& v : mesh.points)
            made->points.push_back(settings_.projection(v));
        // Triangles are copied untouched, so the points must keep their number and order: one
        // projected point for each source point.
        made->triangles = mesh.triangles;
        *output_slot_ = std::move(made);
    }

    void visit(const cad::area& a) override
    {
        if (skipped(a) || a.rings.empty())
            return;
        auto made = std::make_unique<area>();
        static_cast<label_and_icon&>(*made) =
            label_and_icon(text_attributes(a, font_colour(a), font_size(a), 10),
                           icon_attributes(a, colour_or(a, lcol_attr, style_.line_color)));
        made->id = a.id;
        made->scam = double_or(a, scam_attr, 0.0);
        for (const auto& edge : a.rings) {
            // The ring goes into the list first, because the projection object writes straight
            // into rings().back(). That object is made anew for each ring, so it is gone before
            // the next push_back can move the rings in memory.
            made->rings().push_back(cg::area_ring({}, edge.inner));
            geom::geometry_projection pieces(settings_.projection, settings_.tolerance, made->rings().back(),
                                             nullptr, settings_.geographic);
            for (const auto& piece : edge.geometry)
                if (piece)
                    piece->accept(pieces);
        }
        made->fill_color = colour_or(a, fcol_attr, style_.fill_color);
        made->line_color = colour_or(a, lcol_attr, style_.line_color);
        made->line_width = double_or(a, lwid_attr, style_.line_width);
        made->line_style = static_cast<std::uint32_t>(int_or(a, styl_attr, style_.line_style));
        made->label_hidden = label_hidden(a);
        // Taken before the move empties the pointer. Moving a unique_ptr does not move the object,
        // so the reference stays valid when the tandem visitor is called after the slot is filled.
        area& ref = *made;
        *output_slot_ = std::move(made);
        settings_.tandem->on_area(a, ref);
    }

    void visit(const cad::line& l) override
    {
        if (skipped(l))
            return;
        // A line made of one small full circle becomes a circle primitive instead of a string of
        // vertices. Setting arcs_as_lines turns this off.
        if (!settings_.arcs_as_lines && l.size() == 1 && l.front()) {
            // The radius is in the units of the source coordinates, so geographic data needs a far
            // smaller limit.
            const double limit = settings_.geographic ? 0.005 : 1000.0;
            const auto small_full_circle = [&](const auto* arc) {
                // Angles must be exactly 0 and full_turn. An arc from -pi to pi is the same circle
                // but fails this test and is projected as a line.
                if (arc && arc->start_angle == 0.0 && arc->end_angle == full_turn && arc->radius < limit) {
                    make_circle(l, arc->centre_x, arc->centre_y, arc->radius);
                    return true;
                }
                return false;
            };
            if (small_full_circle(dynamic_cast<const geom::arc*>(l.front().get())) ||
                small_full_circle(dynamic_cast<const geom::arc_3d*>(l.front().get())))
                return;
        }
        auto made = std::make_unique<line>();
        static_cast<label_and_icon&>(*made) = label_and_icon(
            line_text(l, with_fonts(l)), icon_attributes(l, colour_or(l, lcol_attr, style_.line_color)));
        made->id = l.id;
        made->scam = double_or(l, scam_attr, 0.0);
        {
            // The pieces' per-vertex values are not carried: a new line's map is empty.
            geom::geometry_projection pieces(settings_.projection, settings_.tolerance, made->vertices,
                                             nullptr, settings_.geographic);
            for (const auto& piece : l)
                if (piece)
                    piece->accept(pieces);
        }
        made->color = colour_or(l, lcol_attr, style_.line_color);
        made->width = double_or(l, lwid_attr, style_.line_width);
        made->style = static_cast<std::uint32_t>(int_or(l, styl_attr, style_.line_style));
        // A comd value is looked up in the colour scale, and the result replaces the lcol colour
        // for the stroke and the font colour for the label. Without a scale name, own or
        // inherited, the value has no effect.
        if (l.double_attributes.contains(comd_attr)) {
            const std::string name = text_or(l, cscl_attr, style_.scale_name);
            if (!name.empty()) {
                const Hvl::color c =
                    scale_named(name).query(static_cast<float>(l.double_attributes.at(comd_attr)));
                made->color = c;
                made->label().color = c;
            }
        }
        made->label_placement = static_cast<std::uint32_t>(int_or(l, lbpl_attr, style_.label_placement));
        // An inherited placement alone shows no icon: the line itself must carry icpl or icnn.
        // With icnn only, under a group whose icpl is 0, the icon goes to the middle; with
        // neither, the value is 4294967295, which the renderer draws nothing for.
        made->icon_placement =
            (l.int_attributes.contains(icpl_attr) || l.string_attributes.contains(icnn_attr))
                ? static_cast<std::uint32_t>(int_or(l, icpl_attr, style_.icon_placement))
                : static_cast<std::uint32_t>(-1);
        made->label_hidden = label_hidden(l);
        line& ref = *made;
        *output_slot_ = std::move(made);
        settings_.tandem->on_line(l, ref);
    }

    // A point becomes a group, because it can need several primitives. They are added in a fixed
    // order: radius circles, predefined icon, block reference, and last the point itself, which is
    // there in every case.
    void visit(const cad::point_3d& p) override
    {
        if (skipped(p))
            return;
        auto made = std::make_unique<group>();
        made->id = p.id;
        made->scam = double_or(p, scam_attr, 0.0);

        // Style for the radius circles only, merging the point's attributes with the inherited
        // ones. Its geodesic_circles stays false; radius_circle reads that flag from style_
        // instead.
        projection_style point_style(2);
        point_style.line_color = colour_or(p, lcol_attr, style_.line_color);
        point_style.line_width = double_or(p, lwid_attr, style_.line_width);
        point_style.fill_color = colour_or(p, fcol_attr, style_.fill_color);
        point_style.font_size = font_size(p);
        point_style.font_color = font_colour(p);
        point_style.label_flag = int_or(p, lbhd_attr, style_.label_flag) == 1 ? 1 : 0;
        point_style.icon_id = int_or(p, icid_attr, style_.icon_id);

        // Each radius present adds its own circle, so a point can have none, one or two.
        for (const attribute_code code : {rad1_attr, rad2_attr})
            if (const auto it = p.double_attributes.find(code); it != p.double_attributes.end())
                made->children.push_back(radius_circle(p, it->second, point_style));

        const vertex3d<double, double> at = settings_.projection(p.position());
        const Hvl::color line_colour = colour_or(p, lcol_attr, style_.line_color);
        // Own icid or an inherited icon id is enough. An own value wins over the inherited one.
        if (p.int_attributes.contains(icid_attr) || style_.icon_id != -1) {
            auto icon = std::make_unique<icon_predefined>();
            icon->position = {at.x, at.y};
            icon->id = p.id;
            icon->shape = static_cast<std::uint32_t>(int_or(p, icid_attr, style_.icon_id));
            icon->color = line_colour;
            icon->angle = static_cast<float>(double_or(p, icag_attr, 0.0));
            icon->rotate_with_view = icon_rotates_with_view(p);
            made->children.push_back(std::move(icon));
        }
        if (const auto it = p.string_attributes.find(blkn_attr); it != p.string_attributes.end()) {
            auto ref = std::make_unique<block>();
            static_cast<label_and_icon&>(*ref) = label_and_icon(
                text_attributes(p, font_colour(p), font_size(p), 6), icon_attributes(p, line_colour));
            ref->symbol = it->second;
            ref->line_color = line_colour;
            ref->fill_color = colour_or(p, fcol_attr, style_.fill_color);
            ref->line_width = double_or(p, lwid_attr, style_.line_width);
            ref->id = p.id;
            const double k = double_or(p, blks_attr, 1.0), angle = double_or(p, blka_attr, 0.0);
            // Placed where the point is drawn: at its projected position.
            ref->placement = conformal_matrix(k * std::cos(angle), -k * std::sin(angle), k * std::sin(angle),
                                              k * std::cos(angle), at.x, at.y);
            made->children.push_back(std::move(ref));
        }
        auto shown = std::make_unique<point>();
        static_cast<label_and_icon&>(*shown) = label_and_icon(
            text_attributes(p, font_colour(p), font_size(p), 6), icon_attributes(p, line_colour));
        shown->position = {at.x, at.y};
        shown->id = p.id;
        shown->scam = double_or(p, scam_attr, 0.0);
        made->children.push_back(std::move(shown));
        *output_slot_ = std::move(made);
    }

    void visit(const cad::point_cloud& cloud) override
    {
        if (skipped(cloud))
            return;
        auto made = std::make_unique<point_cloud>();
        made->id = cloud.id;
        made->scam = double_or(cloud, scam_attr, 0.0);
        // Integer attributes are copied whole, whether or not the conversion knows their codes.
        for (const auto& [code, value] : cloud.int_attributes)
            made->attributes.emplace_back(code, value);
        // Clouds have no text here: the font colour and font size serve as the point colour and
        // point size.
        made->color = font_colour(cloud);
        made->point_size = font_size(cloud);
        made->world_size = static_cast<float>(double_or(cloud, lbas_attr, 0.0));
        colour_scale_for(cloud, made->color_map);
        made->points.reserve(cloud.points.size());
        for (const auto& v : cloud.points) {
            const vertex3d<double, double> q = settings_.projection(v);
            // Only z is narrowed to float. Projected x and y can run into the millions, where a
            // float would lose the decimals.
            made->points.push_back(vertex3d<double, float>(q.x, q.y, static_cast<float>(q.z)));
        }
        *output_slot_ = std::move(made);
    }

    // Converts the children itself, since each needs the style built here, and so returns false to
    // keep the traversal from entering them again. A hidden group returns before that, which drops
    // its whole subtree even where the children are not hidden.
    bool enter_group(const cad::group& g) override
    {
        // A block definition is converted even when marked hidden, because references still need
        // its content. Leaves inside it are still checked for themselves.
        if (!settings_.in_block && skipped(g))
            return false;
        auto made = std::make_unique<group>();
        made->id = g.id;
        made->scam = double_or(g, scam_attr, 0.0);

        // Each field is the group's own attribute, or else what the group inherited. The 2 given
        // here is overwritten a few lines down.
        projection_style child_style(2);
        child_style.line_color = colour_or(g, lcol_attr, style_.line_color);
        child_style.line_width = double_or(g, lwid_attr, style_.line_width);
        child_style.line_style = int_or(g, styl_attr, style_.line_style);
        child_style.label_placement = int_or(g, lbpl_attr, style_.label_placement);
        child_style.icon_placement = int_or(g, icpl_attr, style_.icon_placement);
        child_style.fill_color = colour_or(g, fcol_attr, style_.fill_color);
        child_style.font_size = font_size(g);
        child_style.font_color = font_colour(g);
        child_style.scale_name = text_or(g, cscl_attr, style_.scale_name);
        child_style.label_flag = int_or(g, lbhd_attr, style_.label_flag);
        child_style.icon_id = int_or(g, icid_attr, style_.icon_id);
        // Not an attribute: it must be copied by hand, or radius circles below the first group
        // would fall back to plain arcs.
        child_style.geodesic_circles = style_.geodesic_circles;

        // Definitions are converted ahead of the other children and stored by name instead of
        // being added as children. The same name twice keeps the later content.
        if (!settings_.in_block) {
            projection_settings block_settings = settings_;
            // A definition keeps its own coordinates, so it gets the identity projection and plain
            // units. Projecting it here as well would apply the projection to shapes that the
            // reference's matrix then moves again.
            block_settings.projection = [](const vertex3d<double, double>& v) { return v; };
            block_settings.geographic = false;
            block_settings.radius_scale = 1.0;
            block_settings.in_block = true;
            for (const auto& child : g.children) {
                if (!child || !is_block_definition(*child))
                    continue;
                std::unique_ptr<primitive> result;
                make_projection_ definition(block_settings, child_style, &result);
                child->accept(definition);
                // Only a group has children to take over. A null result makes the cast null too,
                // and then no entry is made.
                if (auto* yielded = dynamic_cast<group*>(result.get()))
                    made->blocks[name_of(*child)].children = std::move(yielded->children);
            }
        }
        for (const auto& child : g.children) {
            // This also applies inside a definition, where the loop above does not run, so
            // definitions nested in definitions are left out.
            if (!child || is_block_definition(*child))
                continue;
            std::unique_ptr<primitive> result;
            make_projection_ converter(settings_, child_style, &result);
            child->accept(converter);
            // Hidden children and areas without rings leave the slot null, and no null entry may
            // reach the list.
            if (result)
                made->children.push_back(std::move(result));
        }
        *output_slot_ = std::move(made);
        return false;
    }

    void leave_group(const cad::group&) override {}

  private:
    // The hide attribute is read from the primitive alone and is not part of the inherited style.
    bool skipped(const cad::primitive& p) const
    {
        return int_or(p, hide_attr, 0) != 0 && !settings_.show_hidden;
    }
    float font_size(const cad::primitive& p) const
    {
        return static_cast<float>(double_or(p, fsiz_attr, style_.font_size));
    }
    Hvl::color font_colour(const cad::primitive& p) const
    {
        return colour_or(p, fncl_attr, style_.font_color);
    }
    // line_text takes its fonts from a style, so the primitive's own font attributes have to be
    // merged into a copy first.
    projection_style with_fonts(const cad::primitive& p) const
    {
        projection_style s = style_;
        s.font_size = font_size(p);
        s.font_color = font_colour(p);
        return s;
    }
    bool label_hidden(const cad::primitive& p) const
    {
        // An own lbhd hides the label only when it is exactly 1, while any inherited flag other
        // than 0 counts as 1.
        return int_or(p, lbhd_attr, style_.label_flag != 0 ? 1 : 0) == 1;
    }

    // Keeps the last parsed scale, with names compared regardless of case. The returned reference
    // is valid until a call with another name replaces the cache, so callers copy from it at once.
    // Each child has its own converter and thus starts with an empty cache.
    const color_map_type& scale_named(const std::string& text)
    {
        // The sizes are compared as well because strcasecmp stops at a null character. An empty
        // cached name means that nothing has been parsed yet.
        if (text.size() != scale_cache_name_.size() ||
            strcasecmp(text.c_str(), scale_cache_name_.c_str()) != 0 || scale_cache_name_.empty()) {
            scale_cache_ = parse_color_scale(text);
            scale_cache_name_ = text;
        }
        return scale_cache_;
    }
    // Without a scale name, own or inherited, the target is left as it was constructed.
    void colour_scale_for(const cad::primitive& p, color_map_type& target)
    {
        const std::string text = text_or(p, cscl_attr, style_.scale_name);
        if (!text.empty())
            target = scale_named(text);
    }

    void make_circle(const cad::line& l, double cx, double cy, double radius)
    {
        auto made = std::make_unique<circle>();
        static_cast<label_and_icon&>(*made) = label_and_icon(
            line_text(l, with_fonts(l)), icon_attributes(l, colour_or(l, lcol_attr, style_.line_color)));
        made->color = colour_or(l, lcol_attr, style_.line_color);
        made->id = l.id;
        made->scam = double_or(l, scam_attr, 0.0);
        made->width = double_or(l, lwid_attr, style_.line_width);
        // Only the centre is projected, with z taken as 0.
        const vertex3d<double, double> c = settings_.projection(vertex3d<double, double>(cx, cy, 0.0));
        made->center = {c.x, c.y};
        made->radius = radius;
        made->label_hidden = label_hidden(l);
        made->bounds = {c.x - radius, c.y - radius, c.x + radius, c.y + radius};
        circle& ref = *made;
        *output_slot_ = std::move(made);
        settings_.tandem->on_circle(l, ref);
    }

    // Builds a labelled ring around a point, either along the ellipsoid or as an arc in source
    // coordinates. The label shows the radius as given, with the unit behind it: 5 and "km" give
    // "5 km", at the stream's default of six significant digits.
    std::unique_ptr<primitive> radius_circle(const cad::point_3d& p, double radius,
                                             const projection_style& point_style)
    {
        std::ostringstream label;
        label << radius << ' ' << settings_.unit;
        // Carries only the label text, so every other attribute falls back to point_style. It dies
        // with this call, so a tandem visitor must not keep a reference to it.
        cad::line temporary;
        temporary.string_attributes[text_attr] = label.str();
        if (style_.geodesic_circles) {
            auto made = std::make_unique<line>();
            static_cast<label_and_icon&>(*made) = label_and_icon(
                line_text(temporary, point_style), icon_attributes(temporary, point_style.line_color));
            made->id = p.id;
            made->color = point_style.line_color;
            made->width = point_style.line_width;
            // The ellipsoid is given in metres, so radius_scale has to turn the radius into
            // metres. A radius of 5 in kilometres needs a scale of 1000, for a distance of 5000.
            const double d = radius * settings_.radius_scale;
            constexpr double degree = std::numbers::pi / 180.0;
            static const geo2::ellipsoid wgs84(6378137.0, 298.257223563);
            // The point's coordinates must be degrees, longitude in x and latitude in y; they
            // become radians here and degrees again before the projection.
            const geo2::vertex3 centre(p.x * degree, p.y * degree, 0.0);
            // The step is 1/128 of a full turn, with the azimuth running from -pi up to pi.
            for (double a = -std::numbers::pi; a < std::numbers::pi; a += 0.04908738521234052) {
                const geo2::vertex3 q = geo2::geodesic_direct(wgs84, centre, d, a);
                const vertex3d<double, double> shown = settings_.projection(
                    vertex3d<double, double>(q.x * 57.29577951308232, q.y * 57.29577951308232, 0.0));
                made->vertices.push_back({shown.x, shown.y});
            }
            // Closes the ring with an exact copy of the first vertex, which rounding in the summed
            // angle would not give.
            made->vertices.push_back(made->vertices.front());
            return made;
        }
        auto arc = std::make_unique<geom::arc>();
        arc->centre_x = p.x;
        arc->centre_y = p.y;
        arc->radius = radius;
        // This span does not match the 0 to full_turn test in visit(cad::line), so the ring is
        // projected piece by piece as a line, whatever its radius.
        arc->start_angle = -std::numbers::pi;
        arc->end_angle = std::numbers::pi;
        temporary.push_back(std::move(arc));
        projection_settings circle_settings = settings_;
        circle_settings.radius_scale = 1.0;
        circle_settings.arcs_as_lines = false;
        circle_settings.in_block = false;
        std::unique_ptr<primitive> result;
        // The nested converter gets point_style as its inherited style, which is how the point's
        // colours, width and fonts reach the ring.
        make_projection_ circles(circle_settings, point_style, &result);
        temporary.accept(circles);
        return result;
    }

    const projection_settings& settings_;
    const projection_style& style_;
    std::unique_ptr<primitive>* output_slot_;
    std::string scale_cache_name_;
    color_map_type scale_cache_;
};

// A shared visitor that stands in when the caller has none, so the visit methods can report
// without a null check. Being a static, it outlives every run.
tandem_visitor& silent_tandem()
{
    static tandem_visitor silent;
    return silent;
}

// Fills in the identity when no projection was given, which is why settings is not const: calling
// an empty function object would throw. Returns null when the root is hidden or yields nothing.
std::unique_ptr<primitive> run_projection(const cad::primitive& root, projection_settings& settings,
                                          const projection_style& style)
{
    if (!settings.projection)
        settings.projection = [](const vertex3d<double, double>& v) { return v; };
    std::unique_ptr<primitive> result;
    make_projection_ converter(settings, style, &result);
    root.accept(converter);
    return result;
}

} // namespace

// Without a tandem visitor and with the choice to include hidden primitives. Icons default to the
// end of a line, and radius circles are arcs in source coordinates.
std::unique_ptr<primitive> make_projection(const cad::primitive& root, projection_function projection,
                                           double tolerance, bool show_hidden, bool geographic,
                                           const std::string& unit)
{
    projection_settings s;
    s.projection = std::move(projection);
    s.tolerance = tolerance;
    s.show_hidden = show_hidden;
    s.tandem = &silent_tandem();
    s.geographic = geographic;
    s.unit = unit;
    return run_projection(root, s, projection_style(2));
}

// Reports each area, line and circle to the caller's visitor, which must live until the call
// returns. Hidden primitives are left out, since show_hidden keeps its default of false.
std::unique_ptr<primitive> make_projection(const cad::primitive& root, projection_function projection,
                                           double tolerance, tandem_visitor& tandem, bool geographic,
                                           const std::string& unit, bool arcs_as_lines)
{
    projection_settings s;
    s.projection = std::move(projection);
    s.tolerance = tolerance;
    s.tandem = &tandem;
    s.geographic = geographic;
    s.unit = unit;
    s.arcs_as_lines = arcs_as_lines;
    return run_projection(root, s, projection_style(2));
}

// The one overload that draws radius circles as geodesics, which is why it also takes
// radius_scale. The points must then be in degrees. The icon placement given here applies until a
// group or line sets its own icpl.
std::unique_ptr<primitive> make_projection(const cad::primitive& root, projection_function projection,
                                           double tolerance, std::int32_t icon_placement, bool show_hidden,
                                           bool geographic, const std::string& unit, double radius_scale)
{
    projection_settings s;
    s.projection = std::move(projection);
    s.tolerance = tolerance;
    s.show_hidden = show_hidden;
    s.tandem = &silent_tandem();
    s.geographic = geographic;
    s.unit = unit;
    s.radius_scale = radius_scale;
    projection_style style(icon_placement);
    style.geodesic_circles = true;
    return run_projection(root, s, style);
}

} // namespace Hvl::cad::draw2d
