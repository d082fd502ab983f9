/*
 * Drawing and state-changing calls on the recorder each append one recorded_call through the
 * private add(), and the override then fills in the fields its operation has. Fields it does not
 * touch keep their defaults, which lets operator== compare two entries whole. Capability and
 * metric queries answer with fixed or settable values and leave no entry. Tests read calls
 * directly or through named() and ops(), and can clear it between steps. create_subcanvas hands
 * out further recorders, keeps a pointer to each in created, and is defined last because it needs
 * the complete recording_subcanvas type.
 */
#pragma once
// Test equipment: a canvas that records every call with its arguments, in order.
// Sub-canvases it creates record into their own lists. Shared by the tests of every
// library that draws on a canvas.

#include <memory>
#include <string>
#include <vector>

#include "canvas/base.h"

namespace Hvl::canvas::testing {

// One call: the operation's name and its arguments sorted by kind, in argument order.
struct recorded_call {
    std::string op;
    std::vector<vertex<double>> points;   // ranges, centres and positions
    // The index of a value depends on the operation: rotation is numbers[2] for fill_ellipse,
    // numbers[3] for draw_ellipse, where the line width comes before it, and numbers[5] for
    // draw_arc.
    std::vector<double> numbers;          // widths, heights, angles, rotations, resolution
    // The pixel kind is 0 for prgba_pixel, 1 for rgba_pixel, 2 for rgb_pixel and 3 for
    // indexed_pixel.
    std::vector<std::uint32_t> codes;     // line styles, alignment codes, pixel kind
    std::vector<color> colours;
    std::vector<ring> rings;
    // Keeps the hole flag of each ring, which the plain rings above do not carry.
    cg::area area;
    std::u16string text;
    font text_font;
    subcanvas_ptr canvas;
    conformal_matrix matrix;
    bool flag = false;
};

// Compares ring by ring in order, so the same rings in another order count as different areas. Two
// empty areas are equal.
inline bool same_area(const cg::area& x, const cg::area& y)
{
    // Must come first: the loop indexes y by the size of x.
    if (x.size() != y.size())
        return false;
    // The cast compares the vertices as plain rings, so the hole flag needs its own test; a hole
    // and an outer ring with the same vertices differ.
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i].hole != y[i].hole || static_cast<const ring&>(x[i]) != static_cast<const ring&>(y[i]))
            return false;
    return true;
}

// Every argument equal; sub-canvases by identity.
inline bool operator==(const recorded_call& x, const recorded_call& y)
{
    // Numbers are compared exactly, without a tolerance, so this suits calls whose arguments are
    // passed on untouched; after a rotation, compare with EXPECT_NEAR or EXPECT_DOUBLE_EQ instead.
    // A NaN in numbers makes an entry unequal even to itself. Image entries hold no pixels, so two
    // images of the same kind, drawn with the same position and numbers, compare equal.
    return x.op == y.op && x.points == y.points && x.numbers == y.numbers && x.codes == y.codes &&
           x.colours == y.colours && x.rings == y.rings && same_area(x.area, y.area) && x.text == y.text &&
           x.text_font == y.text_font && x.canvas == y.canvas && x.matrix == y.matrix && x.flag == y.flag;
}

class recording_subcanvas;

// Virtual inheritance leaves the construction of base to the most derived class, which
// recording_subcanvas relies on to set its resolution.
class recording_canvas : public virtual base {
public:
    recording_canvas() = default;
    explicit recording_canvas(const vertex<double>& resolution) : base(resolution) {}

    // Public so that a test can clear it after its set-up calls; clearing does not touch created,
    // smoothing or the resolution.
    std::vector<recorded_call> calls;
    bool smoothing = true;
    // Only the answer of supports_gradient_fill(); fill_polygon_gradient records its call whatever
    // the value.
    bool gradient_support = false;
    // Every sub-canvas created, in order.
    std::vector<std::shared_ptr<recording_subcanvas>> created;

    // The calls of one operation, in order.
    std::vector<recorded_call> named(const std::string& op) const
    {
        std::vector<recorded_call> out;
        for (const recorded_call& c : calls)
            if (c.op == op)
                out.push_back(c);
        return out;
    }
    std::vector<std::string> ops() const
    {
        std::vector<std::string> out;
        for (const recorded_call& c : calls)
            out.push_back(c.op);
        return out;
    }

    void set_resolution(double x, double y) override
    {
        // The base keeps the value that resolution() reports, and create_subcanvas reads it from
        // there; without this step only the log would change. The resolution given to the
        // constructor leaves no entry.
        base::set_resolution(x, y);
        add("set_resolution").numbers = {x, y};
    }
    subcanvas_ptr create_subcanvas(double width, double height) override;
    bool first_capability() const override { return true; }
    bool supports_gradient_fill() const override { return gradient_support; }
    bool third_capability() const override { return true; }
    bool fourth_capability() const override { return true; }
    bool fifth_capability() const override { return true; }
    void begin_draw() override { add("begin_draw"); }
    void end_draw() override { add("end_draw"); }
    void set_smoothing(bool on) override
    {
        smoothing = on;
        add("set_smoothing").flag = on;
    }
    void fill_clip_with_pattern(subcanvas_ptr pattern) override { add("fill_clip_with_pattern").canvas = pattern; }
    void clear(const color& colour) override { add("clear").colours = {colour}; }
    void draw_canvas(const vertex<double>& position, subcanvas_ptr source, const conformal_matrix& matrix) override
    {
        recorded_call& c = add("draw_canvas");
        c.points = {position};
        c.canvas = source;
        c.matrix = matrix;
    }
    // The points are copied from the half-open range [first, last), so the caller's array need not
    // outlive the call. An empty range gives an entry without points.
    void draw_polyline(const vertex<double>* first, const vertex<double>* last, const color& colour, double width,
                       std::uint32_t style) override
    {
        stroke("draw_polyline", first, last, colour, width, style);
    }
    // Recorded like a polyline: the closing edge is not added to the points, and only op tells the
    // two apart.
    void draw_polygon(const vertex<double>* first, const vertex<double>* last, const color& colour, double width,
                      std::uint32_t style) override
    {
        stroke("draw_polygon", first, last, colour, width, style);
    }
    void fill_polygon(const vertex<double>* first, const vertex<double>* last, const color& colour) override
    {
        recorded_call& c = add("fill_polygon");
        c.points.assign(first, last);
        c.colours = {colour};
    }
    void fill_polygon_with_pattern(const vertex<double>* first, const vertex<double>* last,
                                   subcanvas_ptr pattern) override
    {
        recorded_call& c = add("fill_polygon_with_pattern");
        c.points.assign(first, last);
        c.canvas = pattern;
    }
    void fill_polygon_gradient(const vertex<double>* first, const vertex<double>* last,
                               const std::vector<color>& colours) override
    {
        recorded_call& c = add("fill_polygon_gradient");
        c.points.assign(first, last);
        c.colours = colours;
    }
    void draw_ellipse(const vertex<double>& centre, double width, double height, const color& colour,
                      double line_width, std::uint32_t style, double rotation) override
    {
        recorded_call& c = add("draw_ellipse");
        c.points = {centre};
        c.numbers = {width, height, line_width, rotation};
        c.colours = {colour};
        c.codes = {style};
    }
    void fill_ellipse(const vertex<double>& centre, double width, double height, const color& colour,
                      double rotation) override
    {
        recorded_call& c = add("fill_ellipse");
        c.points = {centre};
        c.numbers = {width, height, rotation};
        c.colours = {colour};
    }
    void fill_ellipse_with_pattern(const vertex<double>& centre, double width, double height, subcanvas_ptr pattern,
                                   double rotation) override
    {
        recorded_call& c = add("fill_ellipse_with_pattern");
        c.points = {centre};
        c.numbers = {width, height, rotation};
        c.canvas = pattern;
    }
    void draw_arc(const vertex<double>& centre, double width, double height, double start_angle, double end_angle,
                  const color& colour, double line_width, std::uint32_t style, double rotation) override
    {
        recorded_call& c = add("draw_arc");
        c.points = {centre};
        c.numbers = {width, height, start_angle, end_angle, line_width, rotation};
        c.colours = {colour};
        c.codes = {style};
    }
    void fill_pie(const vertex<double>& centre, double width, double height, double start_angle, double end_angle,
                  const color& colour, double rotation) override
    {
        recorded_call& c = add("fill_pie");
        c.points = {centre};
        c.numbers = {width, height, start_angle, end_angle, rotation};
        c.colours = {colour};
    }
    void draw_area(const cg::area& area, const color& colour, double line_width, std::uint32_t style) override
    {
        recorded_call& c = add("draw_area");
        c.area = area;
        c.colours = {colour};
        c.numbers = {line_width};
        c.codes = {style};
    }
    void fill_rings(const ring* first, const ring* last, const color& colour) override
    {
        recorded_call& c = add("fill_rings");
        c.rings.assign(first, last);
        c.colours = {colour};
    }
    void fill_area(const cg::area& area, const color& colour) override
    {
        recorded_call& c = add("fill_area");
        c.area = area;
        c.colours = {colour};
    }
    void fill_rings_with_pattern(const ring* first, const ring* last, subcanvas_ptr pattern) override
    {
        recorded_call& c = add("fill_rings_with_pattern");
        c.rings.assign(first, last);
        c.canvas = pattern;
    }
    void fill_area_with_pattern(const cg::area& area, subcanvas_ptr pattern) override
    {
        recorded_call& c = add("fill_area_with_pattern");
        c.area = area;
        c.canvas = pattern;
    }
    void draw_text(const vertex<double>& position, const std::u16string& text, const color& colour, const font& f,
                   std::uint32_t alignment) override
    {
        recorded_call& c = add("draw_text");
        c.points = {position};
        c.text = text;
        c.colours = {colour};
        c.text_font = f;
        c.codes = {alignment};
    }
    void draw_text_rotated(const vertex<double>& position, double angle, const std::u16string& text,
                           const color& colour, const font& f, std::uint32_t alignment) override
    {
        recorded_call& c = add("draw_text_rotated");
        c.points = {position};
        c.numbers = {angle};
        c.text = text;
        c.colours = {colour};
        c.text_font = f;
        c.codes = {alignment};
    }
    // Fixed metrics, so that forwarding can be told from the defaults.
    double text_width(const std::u16string& text, const font&) override { return 0.001 * double(text.size()); }
    double font_ascent(const font&) override { return 0.002; }
    double font_descent(const font&) override { return 0.0005; }
    double font_size(const font&) override { return 0.003; }
    double font_line_spacing(const font&) override { return 0.004; }
    // The bitmap itself is not logged, only its pixel type as the last argument of image(); the
    // four overloads differ in nothing else.
    void draw_image_rotated(const vertex<double>& p, double w, double h, double a,
                            const bitmap_i<prgba_pixel>&) override
    {
        image("draw_image_rotated", p, {w, h, a}, 0);
    }
    void draw_image_rotated(const vertex<double>& p, double w, double h, double a,
                            const bitmap_i<rgba_pixel>&) override
    {
        image("draw_image_rotated", p, {w, h, a}, 1);
    }
    void draw_image_rotated(const vertex<double>& p, double w, double h, double a,
                            const bitmap_i<rgb_pixel>&) override
    {
        image("draw_image_rotated", p, {w, h, a}, 2);
    }
    void draw_image_rotated(const vertex<double>& p, double w, double h, double a,
                            const bitmap_i<indexed_pixel>&) override
    {
        image("draw_image_rotated", p, {w, h, a}, 3);
    }
    void draw_image(const vertex<double>& p, const bitmap_i<prgba_pixel>&) override { image("draw_image", p, {}, 0); }
    void draw_image(const vertex<double>& p, const bitmap_i<rgba_pixel>&) override { image("draw_image", p, {}, 1); }
    void draw_image(const vertex<double>& p, const bitmap_i<rgb_pixel>&) override { image("draw_image", p, {}, 2); }
    void draw_image(const vertex<double>& p, const bitmap_i<indexed_pixel>&) override { image("draw_image", p, {}, 3); }

private:
    // Returns a reference into calls, valid only until the next entry is added or the list is
    // cleared; callers fill it in at once and do not keep it.
    recorded_call& add(const std::string& op)
    {
        // A fresh default entry, so fields the operation does not set compare equal between two
        // recorders.
        calls.push_back({});
        calls.back().op = op;
        return calls.back();
    }
    void stroke(const char* op, const vertex<double>* first, const vertex<double>* last, const color& colour,
                double width, std::uint32_t style)
    {
        recorded_call& c = add(op);
        c.points.assign(first, last);
        c.colours = {colour};
        c.numbers = {width};
        c.codes = {style};
    }
    void image(const char* op, const vertex<double>& p, std::vector<double> numbers, std::uint32_t kind)
    {
        recorded_call& c = add(op);
        c.points = {p};
        c.numbers = std::move(numbers);
        c.codes = {kind};
    }
};

// A sub-canvas that records like its parent; its extent is given, its origin may be set.
class recording_subcanvas : public subcanvas, public recording_canvas {
public:
    // As base is a virtual base, this constructor has to initialise it itself: any base
    // initialiser in recording_canvas is ignored for a sub-canvas. Without base(resolution) the
    // sub-canvas would start at the default resolution instead of its parent's.
    recording_subcanvas(double width, double height, const vertex<double>& resolution)
        : base(resolution), subcanvas(width, height)
    {
    }
};

inline subcanvas_ptr recording_canvas::create_subcanvas(double width, double height)
{
    auto sub = std::make_shared<recording_subcanvas>(width, height, resolution());
    // Shares ownership, so a test can look at the sub-canvas after the code under test has dropped
    // its pointer.
    created.push_back(sub);
    // The entry holds only the size; the new canvas itself is found in created, at the same
    // position among the create_subcanvas entries as long as calls has not been cleared.
    add("create_subcanvas").numbers = {width, height};
    return sub;
}

} // namespace Hvl::canvas::testing
