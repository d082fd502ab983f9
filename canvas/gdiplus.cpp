/*
 * Draws the canvas operations through the flat GDI+ functions. An opened canvas holds a Graphics
 * and a resource record with the font families, a point buffer and saved_transform, the world
 * transform from before the millimetre scale. Solid shapes and text are converted from metres to
 * millimetres and drawn under that scale. Patterns, sub-canvases and images start from
 * saved_transform instead and bring the earlier world back when done. A default-constructed canvas
 * has no Graphics and needs attach_image before it can draw.
 */
#include "canvas/gdiplus.h"

#include <cmath>
#include <stdexcept>

#include "canvas/gdiplus_subcanvas.h"

namespace Hvl::canvas {

using namespace Gdiplus;

namespace {

constexpr double degrees_per_radian = 57.29577951308232;

// GDI+ is started once per process before the first canvas and shut down at exit.
struct gdiplus_module {
    ULONG_PTR token = 0;
    gdiplus_module()
    {
        // The null third argument is allowed because the input does not suppress the GDI+
        // background thread; only then would an output structure be needed.
        GdiplusStartupInput input;
        input.GdiplusVersion = 1;
        GdiplusStartup(&token, &input, nullptr);
    }
    ~gdiplus_module() { GdiplusShutdown(token); }
};
// Built during static initialisation. C++ fixes no order between source files, so a canvas with
// static storage elsewhere cannot count on GDI+ being started before it.
const gdiplus_module module_startup;

DashStyle dash_of(std::uint32_t style)
{
    // The codes are mapped by name, not cast, and an unknown code falls to solid. make_pen relies
    // on that to skip the dash call.
    switch (style) {
    case line_style::dash:
        return DashStyleDash;
    case line_style::dot:
        return DashStyleDot;
    case line_style::dash_dot:
        return DashStyleDashDot;
    case line_style::dash_dot_dot:
        return DashStyleDashDotDot;
    default:
        return DashStyleSolid;
    }
}

INT font_style_of(std::uint32_t style)
{
    // Codes 1 to 3 equal the GDI+ values for bold, italic and bold italic, so the cast is enough;
    // changing the code table would break it.
    return style >= 1 && style <= 3 ? static_cast<INT>(style) : FontStyleRegular;
}

// em in metres, in single precision.
float em_of(const font& f) { return f.size * 0.00035277777f; }

// A GDI+ object deleted at the end of the scope.
template <class T, GpStatus (*Delete)(T*)>
struct owned {
    // Filled through &x.p by the creating call. It must still be null at that moment, because an
    // object already held here would be overwritten without being deleted.
    T* p = nullptr;
    owned() = default;
    owned(const owned&) = delete;
    owned& operator=(const owned&) = delete;
    ~owned()
    {
        if (p)
            Delete(p);
    }
};
using owned_pen = owned<GpPen, GdipDeletePen>;
using owned_brush = owned<GpBrush, GdipDeleteBrush>;
using owned_path = owned<GpPath, GdipDeletePath>;
using owned_region = owned<GpRegion, GdipDeleteRegion>;
using owned_matrix = owned<GpMatrix, GdipDeleteMatrix>;
using owned_font = owned<GpFont, GdipDeleteFont>;
// Bitmaps are disposed of as images in the flat API; this adapter gives that call the parameter
// type that owned expects.
GpStatus dispose_bitmap(GpBitmap* b) { return GdipDisposeImage(b); }
using owned_bitmap = owned<GpBitmap, dispose_bitmap>;

// The status goes back to the caller, because a free function has no Graphics to check it with.
// The caller owns the brush, which stays null if creation fails.
GpBrush* solid_brush(const color& colour, GpStatus& status)
{
    GpSolidFill* b = nullptr;
    status = GdipCreateSolidFill(to_argb(colour), &b);
    return b;
}

} // namespace

// The value must carry alpha in its high byte: GDI+ reads it that way, and make_pen masks and
// replaces those top eight bits.
ARGB to_argb(const color& c) { return c.to_bgra32(); }

// ---------------------------------------------------------------------------
// Resource record

gdiplus_resources::gdiplus_resources()
{
    // Receives its value later, in setup_graphics.
    GdipCreateMatrix(&saved_transform);
    GdipCreateFontFamilyFromName(u"Arial Unicode MS", nullptr, &families[0]);
    GdipCreateFontFamilyFromName(u"Times New Roman", nullptr, &families[1]);
    GdipCreateFontFamilyFromName(u"Consolas", nullptr, &families[2]);
    // These values belong to one particular face: text_width, draw_text and font_ascent multiply
    // them by the em or the ascent. Changing a family means changing its row as well.
    metrics[0] = {0.72f, -0.35f, -0.17f, -0.32f};
    metrics[1] = {0.8f, -0.35f, -0.15f, -0.2f};
    metrics[2] = {1.32f, -0.125f, -0.15f, -0.2f};
    // A slot that is still null means the face was not found. The fallback replaces the family and
    // its metrics together, as the first face's corrections would misplace the second.
    if (!families[0]) {
        GdipCreateFontFamilyFromName(u"Arial", nullptr, &families[0]);
        metrics[0] = {0.84f, -0.35f, -0.17f, -0.14f};
    }
    if (!families[2]) {
        GdipCreateFontFamilyFromName(u"Courier New", nullptr, &families[2]);
        metrics[2] = {1.235f, -0.12f, -0.07f, -0.068f};
    }
    // The second family has no fallback, so its absence alone ends here. A constructor that throws
    // never gets its destructor run, so what was created so far is freed by hand.
    if (!families[0] || !families[1] || !families[2]) {
        for (GpFontFamily* f : families)
            if (f)
                GdipDeleteFontFamily(f);
        GdipDeleteMatrix(saved_transform);
        throw std::runtime_error("canvas::gdiplus: missing system fonts");
    }
}

gdiplus_resources::~gdiplus_resources()
{
    // A Graphics on owned_bitmap must be gone before this runs; release() keeps that order by
    // resetting the record last.
    GdipDeleteMatrix(saved_transform);
    if (owned_bitmap)
        GdipDisposeImage(owned_bitmap);
    for (GpFontFamily* f : families)
        if (f)
            GdipDeleteFontFamily(f);
}

namespace {
// The caller's pixels wrapped, not copied; they are only read.
template <class P>
GpBitmap* wrap(const bitmap_i<P>& image, PixelFormat format, gdiplus_graphics& g)
{
    // No data when the image has no pixels: the bitmap is refused and nothing drawn.
    const bool any = std::uint64_t(image.width()) * image.height() != 0;
    GpBitmap* b = nullptr;
    // The row length comes from the image, so a type with padded rows can report its own. GDI+
    // keeps using this memory, so the pixels must stay in place until the wrapper is disposed of.
    g.check(GdipCreateBitmapFromScan0(static_cast<INT>(image.width()), static_cast<INT>(image.height()),
                                      static_cast<INT>(image.bytes_per_row()), format,
                                      any ? reinterpret_cast<BYTE*>(const_cast<P*>(image.pixels())) : nullptr, &b));
    // Owned by the caller, which must dispose of it.
    return b;
}
} // namespace

// ---------------------------------------------------------------------------
// Construction

gdiplus::gdiplus() = default;

gdiplus::gdiplus(HDC dc, double resolution_x, double resolution_y) : base({resolution_x, resolution_y})
{
    // The record comes first: if fonts are missing it throws before a Graphics exists that would
    // need deleting.
    resources_ = std::make_unique<gdiplus_resources>();
    own_graphics_ = std::make_unique<gdiplus_graphics>();
    graphics_ = own_graphics_.get();
    graphics_->check(GdipCreateFromHDC(dc, &graphics_->native));
    setup_graphics();
}

// Draws on a Graphics that belongs to the caller and must outlive this canvas. With owns_graphics
// false, release() does not delete it but puts its world transform back; page unit, smoothing and
// text hint stay as set here.
gdiplus::gdiplus(gdiplus_graphics& graphics, double resolution_x, double resolution_y)
    : base({resolution_x, resolution_y})
{
    resources_ = std::make_unique<gdiplus_resources>();
    resources_->owns_graphics = false;
    graphics_ = &graphics;
    setup_graphics();
}

gdiplus::gdiplus(GpImage* image, double resolution_x, double resolution_y) : base({resolution_x, resolution_y})
{
    open_on_image(image);
}

gdiplus::gdiplus(bitmap_i<rgba_pixel>& bitmap, double resolution_x, double resolution_y)
    : base({resolution_x, resolution_y})
{
    // The pixel format has to describe the memory layout of the bitmap's pixel type, as GDI+ sees
    // only raw bytes.
    open_on_pixels(bitmap, PixelFormat32bppARGB);
}

gdiplus::gdiplus(bitmap_i<rgb_pixel>& bitmap, double resolution_x, double resolution_y)
    : base({resolution_x, resolution_y})
{
    open_on_pixels(bitmap, PixelFormat24bppRGB);
}

gdiplus::~gdiplus() { release(); }

void gdiplus::open_on_image(GpImage* image)
{
    // Built before the old state is released: if the fonts are missing this throws, and the canvas
    // keeps its present target.
    auto resources = std::make_unique<gdiplus_resources>();
    release();
    resources_ = std::move(resources);
    own_graphics_ = std::make_unique<gdiplus_graphics>();
    graphics_ = own_graphics_.get();
    // The image is not taken over. It must live until release() has deleted this Graphics.
    graphics_->check(GdipGetImageGraphicsContext(image, &graphics_->native));
    setup_graphics();
}

// Moves the canvas to another image. The resolution is kept, while clip, smoothing and transforms
// start afresh because a new Graphics is made.
void gdiplus::attach_image(GpImage* image) { open_on_image(image); }

// A bitmap over the caller's pixels, kept as owned_bitmap, with an owned Graphics on it.
template <class P>
void gdiplus::open_on_pixels(bitmap_i<P>& bitmap, PixelFormat format)
{
    // There is no release() here, since only constructors call this and nothing is open yet.
    resources_ = std::make_unique<gdiplus_resources>();
    own_graphics_ = std::make_unique<gdiplus_graphics>();
    graphics_ = own_graphics_.get();
    // Drawing writes straight into the caller's pixels, so that bitmap must outlive the canvas and
    // its pixel storage must not be reallocated meanwhile.
    resources_->owned_bitmap = wrap(bitmap, format, *graphics_);
    graphics_->check(GdipGetImageGraphicsContext(resources_->owned_bitmap, &graphics_->native));
    setup_graphics();
}

// The Graphics goes first, then the record with the bitmap it drew on.
void gdiplus::release()
{
    // A second call finds graphics_ null and does nothing. That matters for a sub-canvas, whose
    // destructor releases early and is followed by ~gdiplus, which releases again.
    if (graphics_ && resources_) {
        if (resources_->owns_graphics) {
            if (graphics_->native)
                GdipDeleteGraphics(graphics_->native);
            graphics_->native = nullptr;
        } else {
            // A borrowed Graphics goes back with the transform stored in saved_transform, which
            // removes the millimetre scale.
            graphics_->check(GdipSetWorldTransform(graphics_->native, resources_->saved_transform));
        }
    }
    graphics_ = nullptr;
    own_graphics_.reset();
    resources_.reset();
}

void gdiplus::setup_graphics()
{
    GpGraphics* g = graphics_->native;
    // Taken before the scale below, so saved_transform is the world in which the pattern and image
    // operations count device pixels.
    graphics_->check(GdipGetWorldTransform(g, resources_->saved_transform));
    graphics_->check(GdipSetPageUnit(g, UnitDisplay));
    graphics_->check(GdipSetSmoothingMode(g, SmoothingModeAntiAlias));
    graphics_->check(GdipSetTextRenderingHint(g, TextRenderingHintAntiAlias));
    // One world unit becomes one millimetre. At 3930 pixels per metre the factor is 3.93, so x =
    // 0.01 m is passed as 10 and lands 39.3 pixels from the origin.
    graphics_->check(GdipScaleWorldTransform(g, static_cast<REAL>(resolution_.x / 1000.0),
                                             static_cast<REAL>(resolution_.y / 1000.0), MatrixOrderPrepend));
}

void gdiplus::translate_origin(const vertex<double>& offset)
{
    GpGraphics* g = graphics_->native;
    // Prepended, so the offset is measured in the world's own millimetres and goes through the
    // existing scale: 0.01 m is passed as 10.
    graphics_->check(GdipTranslateWorldTransform(g, static_cast<REAL>(offset.x * 1000.0),
                                                 static_cast<REAL>(offset.y * 1000.0), MatrixOrderPrepend));
    graphics_->check(GdipGetWorldTransform(g, resources_->saved_transform));
}

void gdiplus::set_clip_rect(double x, double y, double width, double height)
{
    // Replaces an earlier clip instead of narrowing it. The rectangle is placed by the world
    // transform in force now; later transform changes do not move it.
    graphics_->check(GdipSetClipRect(graphics_->native, static_cast<REAL>(x * 1000.0), static_cast<REAL>(y * 1000.0),
                                     static_cast<REAL>(width * 1000.0), static_cast<REAL>(height * 1000.0),
                                     CombineModeReplace));
}

// ---------------------------------------------------------------------------
// Helpers

template <class F>
const PointF* gdiplus::convert(const vertex<double>* first, const vertex<double>* last, std::vector<PointF>& temporary,
                               F map)
{
    const std::size_t n = static_cast<std::size_t>(last - first);
    PointF* out = resources_->point_buffer.data();
    // Short ranges use the record's shared buffer, longer ones the caller's vector. The result
    // therefore holds only until the next conversion on this canvas, and the vector must outlive
    // its use.
    if (n > point_buffer_size) {
        temporary.resize(n);
        out = temporary.data();
    }
    for (std::size_t i = 0; i < n; ++i)
        out[i] = map(first[i]);
    return out;
}

const PointF* gdiplus::to_world(const vertex<double>* first, const vertex<double>* last,
                                std::vector<PointF>& temporary)
{
    // For drawing under the millimetre scale: (0.05, 0.02) m becomes (50, 20).
    return convert(first, last, temporary, [](const vertex<double>& v) {
        return PointF{static_cast<REAL>(v.x * 1000.0), static_cast<REAL>(v.y * 1000.0)};
    });
}

const PointF* gdiplus::to_device(const vertex<double>* first, const vertex<double>* last,
                                 std::vector<PointF>& temporary)
{
    // For drawing under saved_transform, where the resolution must be applied here: at 3930 pixels
    // per metre, 0.05 m becomes 196.5. The product is taken in single precision.
    const float rx = static_cast<float>(resolution_.x), ry = static_cast<float>(resolution_.y);
    return convert(first, last, temporary, [rx, ry](const vertex<double>& v) {
        return PointF{static_cast<float>(v.x) * rx, static_cast<float>(v.y) * ry};
    });
}

// The pen of a colour, a full line width in metres and a line style. Lines thinner
// than a pixel fade in proportion to their width.
GpPen* gdiplus::make_pen(const color& colour, double width, std::uint32_t style)
{
    ARGB argb = to_argb(colour);
    const float one_pixel = 1.0f / static_cast<float>(resolution_.x);
    // Written as a negated comparison so that a NaN width also takes this branch. At 3930 pixels
    // per metre a pixel is about 0.000254 m; a width of 0.0001 m keeps 0.393 of the colour's
    // alpha, and width 0 keeps none.
    if (!(width >= one_pixel)) {
        const float alpha = static_cast<float>(colour.a * width * resolution_.x);
        // Only the alpha byte is replaced; red, green and blue stay as converted.
        argb = (argb & 0x00FFFFFFu) | ARGB(color::channel_byte(alpha)) << 24;
    }
    GpPen* pen = nullptr;
    // UnitWorld makes the width follow the world scale like the points, hence millimetres. GDI+
    // draws thinner pens about one pixel wide, which is why the fading is done through alpha.
    graphics_->check(GdipCreatePen1(argb, static_cast<REAL>(width * 1000.0), UnitWorld, &pen));
    // The limit is the ratio of mitre length to pen width. With the clipped mitre join, a 90
    // degree corner (ratio 1.41) stays pointed, while a 60 degree corner (ratio 2) is bevelled.
    graphics_->check(GdipSetPenMiterLimit(pen, 1.5f));
    if (dash_of(style) != DashStyleSolid)
        graphics_->check(GdipSetPenDashStyle(pen, dash_of(style)));
    // The caller owns the pen; the callers here put it in an owned_pen at once.
    return pen;
}

void gdiplus::add_ring_polygon(GpPath* path, const vertex<double>* first, const vertex<double>* last, bool device)
{
    std::vector<PointF> temporary;
    // The path copies the points, so the shared buffer is free again for the next ring.
    const PointF* p = device ? to_device(first, last, temporary) : to_world(first, last, temporary);
    graphics_->check(GdipAddPathPolygon(path, p, static_cast<INT>(last - first)));
}

void gdiplus::fill_rings_with(const ring* first, const ring* last, GpBrush* brush, bool device)
{
    // The first ring is the outline and the rest are holes. The callers make sure that there is a
    // first ring and that it is not empty.
    owned_path outer;
    graphics_->check(GdipCreatePath(FillModeAlternate, &outer.p));
    add_ring_polygon(outer.p, first->data(), first->data() + first->size(), device);
    owned_region region;
    graphics_->check(GdipCreateRegionPath(outer.p, &region.p));
    // Each hole is cut out on its own: two overlapping holes both stay holes.
    for (const ring* r = first + 1; r < last; ++r) {
        // GDI+ needs at least three points for a polygon; a shorter hole has no area and is passed
        // over.
        if (r->size() < 3)
            continue;
        owned_path hole;
        graphics_->check(GdipCreatePath(FillModeAlternate, &hole.p));
        add_ring_polygon(hole.p, r->data(), r->data() + r->size(), device);
        graphics_->check(GdipCombineRegionPath(region.p, hole.p, CombineModeExclude));
    }
    // The region holds plain coordinates and is placed by the world transform in force now, so
    // device must match it: false under the millimetre scale, true after to_saved_transform().
    graphics_->check(GdipFillRegion(graphics_->native, brush, region.p));
}

// Switches the world to device pixels. Unless the caller keeps its own copy of the transform,
// restore_millimetres() has to follow, or later shapes come out at the wrong scale.
void gdiplus::to_saved_transform()
{
    graphics_->check(GdipSetWorldTransform(graphics_->native, resources_->saved_transform));
}

void gdiplus::restore_millimetres()
{
    // Starts again from saved_transform, so turns and shifts added meanwhile are dropped. For the
    // same reason an operation ending here would also cancel the turn of a surrounding
    // rotated_about().
    to_saved_transform();
    graphics_->check(GdipScaleWorldTransform(graphics_->native, static_cast<REAL>(resolution_.x / 1000.0),
                                             static_cast<REAL>(resolution_.y / 1000.0), MatrixOrderPrepend));
}

// ---------------------------------------------------------------------------
// Vector drawing

void gdiplus::set_smoothing(bool on)
{
    // Concerns lines and filled shapes only; draw_text sets its own rendering hint.
    graphics_->check(GdipSetSmoothingMode(graphics_->native, on ? SmoothingModeAntiAlias : SmoothingModeHighSpeed));
}

void gdiplus::clear(const color& colour) { graphics_->check(GdipGraphicsClear(graphics_->native, to_argb(colour))); }

namespace {
using stroke_call = GpStatus (*)(GpGraphics*, GpPen*, const GpPointF*, INT);
} // namespace

// The range stroked by the call with the canvas's pen and mitre join.
void gdiplus::stroke_range(const vertex<double>* first, const vertex<double>* last, const color& colour,
                           double width, std::uint32_t style, stroke_call call)
{
    // Leaves before a pen is made, as an empty range has nothing to stroke.
    if (first == last)
        return;
    owned_pen pen;
    pen.p = make_pen(colour, width, style);
    graphics_->check(GdipSetPenLineJoin(pen.p, LineJoinMiterClipped));
    std::vector<PointF> temporary;
    const PointF* p = to_world(first, last, temporary);
    // GdipDrawLines and GdipDrawPolygon share this signature, so the function passed in alone
    // decides whether the figure is closed.
    graphics_->check(call(graphics_->native, pen.p, p, static_cast<INT>(last - first)));
}

void gdiplus::draw_polyline(const vertex<double>* first, const vertex<double>* last, const color& colour, double width,
                            std::uint32_t style)
{
    // The line stays open: the last vertex is not joined to the first.
    stroke_range(first, last, colour, width, style, GdipDrawLines);
}

void gdiplus::draw_polygon(const vertex<double>* first, const vertex<double>* last, const color& colour, double width,
                           std::uint32_t style)
{
    // GDI+ adds the edge from the last vertex back to the first, so the caller need not repeat the
    // first one.
    stroke_range(first, last, colour, width, style, GdipDrawPolygon);
}

void gdiplus::fill_polygon(const vertex<double>* first, const vertex<double>* last, const color& colour)
{
    if (first == last)
        return;
    GpStatus s;
    owned_brush brush;
    brush.p = solid_brush(colour, s);
    graphics_->check(s);
    std::vector<PointF> temporary;
    const PointF* p = to_world(first, last, temporary);
    // Even-odd filling: where an outline crosses itself, parts enclosed twice stay empty.
    graphics_->check(
        GdipFillPolygon(graphics_->native, brush.p, p, static_cast<INT>(last - first), FillModeAlternate));
}

void gdiplus::fill_polygon_gradient(const vertex<double>* first, const vertex<double>* last,
                                    const std::vector<color>& colours)
{
    if (last - first != 3 || colours.size() != 3)
        return; // three vertices and three colours, nothing else
    const color& c0 = colours[0];
    const color& c1 = colours[1];
    const color& c2 = colours[2];
    // Channels run from 0 to 1, so 0.008 is just over two steps of 255: a difference of 2/255
    // (0.0078) counts as equal, 3/255 does not.
    auto near = [](float a, float b) { return std::fabs(a - b) < 0.008f; };
    // Neighbouring colours are compared, first with second and second with third. When all are
    // near, a plain fill in the first colour replaces the gradient.
    if (near(c0.r, c1.r) && near(c0.g, c1.g) && near(c0.b, c1.b) && near(c1.r, c2.r) && near(c1.g, c2.g) &&
        near(c1.b, c2.b)) {
        fill_polygon(first, last, c0);
        return;
    }
    double x0 = first[0].x, x1 = first[0].x, y0 = first[0].y, y1 = first[0].y;
    for (int i = 1; i < 3; ++i) {
        x0 = std::min(x0, first[i].x), x1 = std::max(x1, first[i].x);
        y0 = std::min(y0, first[i].y), y1 = std::max(y1, first[i].y);
    }
    // The bounding box is measured in square metres, so the limit is 0.3 square millimetres. A box
    // of 0.5 by 0.5 mm (2.5e-7) is filled flat; one of 1 by 1 mm (1e-6) gets the gradient.
    if ((x1 - x0) * (y1 - y0) < 3e-7) {
        fill_polygon(first, last, c0);
        return;
    }
    // The triangle and its colours live in this call's own storage: canvases on
    // different threads do not share them.
    PointF points[3];
    // The order matches points, so that each corner gets its own colour.
    ARGB argb[3];
    float sum_r = 0, sum_g = 0, sum_b = 0, sum_a = 0;
    for (int i = 0; i < 3; ++i) {
        points[i] = {static_cast<REAL>(first[i].x * 1000.0), static_cast<REAL>(first[i].y * 1000.0)};
        argb[i] = to_argb(colours[i]);
        sum_r += colours[i].r, sum_g += colours[i].g, sum_b += colours[i].b, sum_a += colours[i].a;
    }
    owned_path path;
    graphics_->check(GdipCreatePath(FillModeAlternate, &path.p));
    graphics_->check(GdipAddPathLine2(path.p, points, 3));
    GpPathGradient* gradient = nullptr;
    graphics_->check(GdipCreatePathGradientFromPath(path.p, &gradient));
    owned_brush brush;
    // Handed over straight after creation, so the gradient is deleted with the scope like other
    // brushes.
    brush.p = gradient;
    // The middle gets the mean of the three corners, from which GDI+ blends outwards to the corner
    // colours.
    const color centre(sum_r * 0.333f, sum_g * 0.333f, sum_b * 0.333f, sum_a * 0.333f);
    graphics_->check(GdipSetPathGradientCenterColor(gradient, to_argb(centre)));
    INT count = 0;
    graphics_->check(GdipGetPathGradientPointCount(gradient, &count));
    // GDI+ refuses more surround colours than the path has points, hence the count first.
    if (count >= 3) {
        INT n = 3;
        graphics_->check(GdipSetPathGradientSurroundColorsWithCount(gradient, argb, &n));
    }
    graphics_->check(GdipFillPath(graphics_->native, brush.p, path.p));
}

// Runs the drawing with the world turned by rotation (radians) about the centre (metres),
// then sets the world transform back.
template <class F>
void gdiplus::rotated_about(const vertex<double>& centre, double rotation, F draw)
{
    GpGraphics* g = graphics_->native;
    // The copy is local and not kept in saved_transform, so calls can nest and each puts back the
    // world it found.
    owned_matrix kept;
    graphics_->check(GdipCreateMatrix(&kept.p));
    graphics_->check(GdipGetWorldTransform(g, kept.p));
    // Both steps are prepended, so a drawn point is turned first and shifted second. The callback
    // must therefore draw around (0, 0), not around the centre.
    graphics_->check(GdipTranslateWorldTransform(g, static_cast<REAL>(centre.x * 1000.0),
                                                 static_cast<REAL>(centre.y * 1000.0), MatrixOrderPrepend));
    graphics_->check(
        GdipRotateWorldTransform(g, static_cast<REAL>(rotation * degrees_per_radian), MatrixOrderPrepend));
    draw();
    graphics_->check(GdipSetWorldTransform(g, kept.p));
}

namespace {
// The ellipse's rectangle in world millimetres: about the centre, or about the origin
// when the world is turned about the centre.
RectF ellipse_rect(const vertex<double>& centre, double width, double height, bool turned)
{
    // A centre of (0.05, 0.02) with size 0.02 by 0.01 gives a rectangle at (40, 15) of 20 by 10;
    // turned, the same size starts at (-10, -5).
    const double x = turned ? -width / 2 : centre.x - width / 2;
    const double y = turned ? -height / 2 : centre.y - height / 2;
    return {static_cast<REAL>(x * 1000.0), static_cast<REAL>(y * 1000.0), static_cast<REAL>(width * 1000.0),
            static_cast<REAL>(height * 1000.0)};
}
} // namespace

void gdiplus::draw_ellipse(const vertex<double>& centre, double width, double height, const color& colour,
                           double line_width, std::uint32_t style, double rotation)
{
    owned_pen pen;
    pen.p = make_pen(colour, line_width, style);
    auto draw = [&](bool turned) {
        const RectF r = ellipse_rect(centre, width, height, turned);
        graphics_->check(GdipDrawEllipse(graphics_->native, pen.p, r.X, r.Y, r.Width, r.Height));
    };
    // Without a turn the transform is left alone, which saves the matrix calls; the rectangle then
    // carries the centre itself.
    if (rotation == 0.0)
        draw(false);
    else
        rotated_about(centre, rotation, [&] { draw(true); });
}

void gdiplus::fill_ellipse(const vertex<double>& centre, double width, double height, const color& colour,
                           double rotation)
{
    // An ellipse without extent fills nothing, so no brush is made for it.
    if (width <= 0 || height <= 0)
        return;
    GpStatus s;
    owned_brush brush;
    brush.p = solid_brush(colour, s);
    graphics_->check(s);
    auto fill = [&](bool turned) {
        const RectF r = ellipse_rect(centre, width, height, turned);
        graphics_->check(GdipFillEllipse(graphics_->native, brush.p, r.X, r.Y, r.Width, r.Height));
    };
    // The same choice as in draw_ellipse: the centre sits either in the rectangle or in the
    // transform, never in both.
    if (rotation == 0.0)
        fill(false);
    else
        rotated_about(centre, rotation, [&] { fill(true); });
}

void gdiplus::draw_arc(const vertex<double>& centre, double width, double height, double start_angle,
                       double end_angle, const color& colour, double line_width, std::uint32_t style, double)
{
    owned_pen pen;
    pen.p = make_pen(colour, line_width, style);
    // Canvas angles start at up, GDI+ angles at the x axis, both clockwise, hence the 90 degrees
    // taken off. GDI+ wants a sweep, not an end: 0 to pi/2 becomes start -90 and sweep 90, from
    // the top to the right. An end below the start gives a negative sweep, which runs
    // anticlockwise.
    graphics_->check(GdipDrawArc(graphics_->native, pen.p, static_cast<REAL>((centre.x - width / 2) * 1000.0),
                                 static_cast<REAL>((centre.y - height / 2) * 1000.0),
                                 static_cast<REAL>(width * 1000.0), static_cast<REAL>(height * 1000.0),
                                 static_cast<REAL>(start_angle * degrees_per_radian - 90.0),
                                 static_cast<REAL>((end_angle - start_angle) * degrees_per_radian)));
}

void gdiplus::fill_pie(const vertex<double>& centre, double width, double height, double start_angle,
                       double end_angle, const color& colour, double rotation)
{
    // Equal angles stand for the full turn. Their sweep would be 0 and fill nothing, so the whole
    // ellipse is filled instead.
    if (start_angle == end_angle) {
        fill_ellipse(centre, width, height, colour, rotation);
        return;
    }
    GpStatus s;
    owned_brush brush;
    brush.p = solid_brush(colour, s);
    graphics_->check(s);
    // Start and sweep are converted as in draw_arc; the fill also takes in the two straight edges
    // to the centre.
    graphics_->check(GdipFillPie(graphics_->native, brush.p, static_cast<REAL>((centre.x - width / 2) * 1000.0),
                                 static_cast<REAL>((centre.y - height / 2) * 1000.0),
                                 static_cast<REAL>(width * 1000.0), static_cast<REAL>(height * 1000.0),
                                 static_cast<REAL>(start_angle * degrees_per_radian - 90.0),
                                 static_cast<REAL>((end_angle - start_angle) * degrees_per_radian)));
}

void gdiplus::draw_area(const cg::area& area, const color& colour, double line_width, std::uint32_t style)
{
    owned_pen pen;
    pen.p = make_pen(colour, line_width, style);
    graphics_->check(GdipSetPenLineJoin(pen.p, LineJoinMiterClipped));
    // Outlines and holes are stroked alike, each ring closed on its own, with one pen for all of
    // them.
    for (const cg::area_ring& r : area) {
        std::vector<PointF> temporary;
        const PointF* p = to_world(r.data(), r.data() + r.size(), temporary);
        graphics_->check(GdipDrawPolygon(graphics_->native, pen.p, p, static_cast<INT>(r.size())));
    }
}

void gdiplus::fill_rings(const ring* first, const ring* last, const color& colour)
{
    // Without an outline there is nothing to cut holes from, so the other rings are not looked at.
    if (first == last || first->empty())
        return;
    GpStatus s;
    owned_brush brush;
    brush.p = solid_brush(colour, s);
    graphics_->check(s);
    fill_rings_with(first, last, brush.p, false);
}

void gdiplus::fill_area(const cg::area& area, const color& colour)
{
    owned_path outer, holes;
    graphics_->check(GdipCreatePath(FillModeAlternate, &outer.p));
    graphics_->check(GdipCreatePath(FillModeAlternate, &holes.p));
    // Sorted by the hole flag, so the rings may come in any order and there may be several
    // outlines, unlike fill_rings, where position decides.
    for (const cg::area_ring& r : area)
        add_ring_polygon(r.hole ? holes.p : outer.p, r.data(), r.data() + r.size(), false);
    owned_region region;
    // The region is made only after the loop, when the outer path holds all outlines.
    graphics_->check(GdipCreateRegionPath(outer.p, &region.p));
    // The holes are cut out as one even-odd path: where two overlap, their common
    // part is filled again.
    graphics_->check(GdipCombineRegionPath(region.p, holes.p, CombineModeExclude));
    GpStatus st;
    owned_brush brush;
    brush.p = solid_brush(colour, st);
    graphics_->check(st);
    graphics_->check(GdipFillRegion(graphics_->native, brush.p, region.p));
}

// ---------------------------------------------------------------------------
// Text

GpFont* gdiplus::make_font(const font& f, bool for_drawing)
{
    if (f.family > 2)
        return nullptr; // outside the code table
    const float em = em_of(f);
    GpFont* out = nullptr;
    // For drawing, the size is the em in millimetres, taken as world units and scaled with the
    // shapes: 10 pt gives about 3.53. For metrics it is the em in metres, so values derived from
    // it are metres at once.
    graphics_->check(GdipCreateFont(resources_->families[f.family], for_drawing ? em * 1000.0f : em,
                                    font_style_of(f.style), for_drawing ? UnitPixel : UnitPoint, &out));
    return out;
}

void gdiplus::draw_text(const vertex<double>& position, const std::u16string& text, const color& colour,
                        const font& f, std::uint32_t alignment)
{
    // Tested before the family is used as an index into the three metrics.
    if (text.empty() || f.family > 2)
        return;
    const float em = em_of(f);
    GpStatus s;
    owned_brush brush;
    brush.p = solid_brush(colour, s);
    graphics_->check(s);
    owned_font drawing_font;
    drawing_font.p = make_font(f, true);
    double x = position.x;
    // The column is the code modulo 3 for codes of every size; the row is found separately below.
    switch (alignment % 3) {
    case 1:
        x = position.x - text_width(text, f) / 2;
        break;
    case 2:
        x = position.x - text_width(text, f);
        break;
    default:
        break;
    }
    double y = position.y;
    // Rows move the top of the text up from the position: by half the ascent, by the ascent, or by
    // ascent plus descent, which is the em. Codes 0 to 2 and those above 11 leave the top at the
    // position.
    if (alignment >= 3 && alignment <= 5)
        y = position.y - font_ascent(f) / 2;
    else if (alignment >= 6 && alignment <= 8)
        y = position.y - font_ascent(f);
    else if (alignment >= 9 && alignment <= 11)
        y = position.y - (font_ascent(f) + font_descent(f));
    const text_metrics& m = resources_->metrics[f.family];
    // A layout of size 0 sets neither wrapping width nor clipping, so only its corner counts. The
    // offsets grow with the em and are added after alignment.
    const RectF layout{static_cast<REAL>((em * m.offset_x + x) * 1000.0), static_cast<REAL>((em * m.offset_y + y) * 1000.0),
                       0.0f, 0.0f};
    graphics_->check(GdipSetTextRenderingHint(graphics_->native, TextRenderingHintAntiAlias));
    graphics_->check(GdipDrawString(graphics_->native, text.data(), static_cast<INT>(text.size()), drawing_font.p,
                                    &layout, nullptr, brush.p));
}

void gdiplus::draw_text_rotated(const vertex<double>& position, double angle, const std::u16string& text,
                                const color& colour, const font& f, std::uint32_t alignment)
{
    if (text.empty())
        return;
    // The position becomes the origin of the turned world, so the text is aligned and turned about
    // its anchor and not about its own middle.
    rotated_about(position, angle, [&] {
        graphics_->check(GdipSetTextRenderingHint(graphics_->native, TextRenderingHintAntiAlias));
        draw_text({0.0, 0.0}, text, colour, f, alignment);
    });
}

double gdiplus::text_width(const std::u16string& text, const font& f)
{
    if (text.empty() || f.family > 2)
        return 0.0;
    const float em = em_of(f);
    owned_font measuring;
    // The same font as draw_text uses; a different size or unit here would put centred and
    // right-aligned text out of place.
    measuring.p = make_font(f, true);
    const RectF layout{};
    RectF box{};
    graphics_->check(GdipMeasureString(graphics_->native, text.data(), static_cast<INT>(text.size()), measuring.p,
                                       &layout, nullptr, &box, nullptr, nullptr));
    // The box comes back in world units, millimetres, hence the division by 1000. The correction
    // is a share of the em and is the same for short and long texts.
    return em * resources_->metrics[f.family].width_correction + box.Width / 1000.0;
}

double gdiplus::font_ascent(const font& f)
{
    if (f.family > 2)
        return 0.0;
    owned_font metric;
    // Made with the em in metres, so the size read back below is in metres too.
    metric.p = make_font(f, false);
    REAL s = 0.0f;
    INT style = 0;
    graphics_->check(GdipGetFontSize(metric.p, &s));
    // Read back from the font, since ascent and em height are looked up for a family and a style.
    graphics_->check(GdipGetFontStyle(metric.p, &style));
    UINT16 ascent = 0, em_height = 0;
    graphics_->check(GdipGetCellAscent(resources_->families[f.family], style, &ascent));
    graphics_->check(GdipGetEmHeight(resources_->families[f.family], style, &em_height));
    if (em_height == 0)
        return 0.0;
    // Ascent and em height are in the font's design units, so their ratio scales the size: 1024 of
    // 2048 at a size of 0.004 m gives 0.002 m, before the face's own factor.
    return static_cast<float>(ascent * s / em_height * resources_->metrics[f.family].ascent_factor);
}

double gdiplus::font_descent(const font& f)
{
    // Defined as what the ascent leaves of the em, not read from the font. The two thus add up to
    // the em, on which the bottom alignment in draw_text depends.
    return static_cast<float>(em_of(f) - static_cast<float>(font_ascent(f)));
}

// 10 pt gives about 0.00353 m.
double gdiplus::font_size(const font& f) { return em_of(f); }

double gdiplus::font_line_spacing(const font& f)
{
    owned_font metric;
    metric.p = make_font(f, false);
    REAL height = 0.0f;
    graphics_->check(GdipGetFontHeightGivenDPI(metric.p, 100.0f, &height));
    return height;
}

// ---------------------------------------------------------------------------
// Sub-canvases, patterns and images: all in device pixels under saved_transform.

subcanvas_ptr gdiplus::create_subcanvas(double width, double height)
{
    // The sub-canvas takes over this canvas's resolution but has its own pixels and Graphics.
    return std::make_shared<gdiplus_subcanvas>(*this, width, height);
}

GpTexture* gdiplus::texture_of(const subcanvas_ptr& pattern)
{
    // Gives null for an empty pointer and for a sub-canvas of another kind; the texture call then
    // gets no image and its status goes to check().
    auto* source = dynamic_cast<gdiplus_subcanvas*>(pattern.get());
    GpTexture* texture = nullptr;
    // Tiling repeats the pattern in both directions. The caller owns the texture.
    graphics_->check(GdipCreateTexture(source ? source->bitmap() : nullptr, WrapModeTile, &texture));
    return texture;
}

void gdiplus::draw_canvas(const vertex<double>& position, subcanvas_ptr source, const conformal_matrix& m)
{
    auto* s = dynamic_cast<gdiplus_subcanvas*>(source.get());
    if (!s)
        return; // not a sub-canvas of this kind: outside the contract
    GpGraphics* g = graphics_->native;
    const vertex<double> sr = s->resolution();
    // Source pixels to canvas pixels: a source of 7860 pixels per metre on a canvas of 3930 gives
    // 0.5.
    const double kx = resolution_.x / sr.x, ky = resolution_.y / sr.y;
    owned_matrix kept;
    graphics_->check(GdipCreateMatrix(&kept.p));
    // The whole world is kept and not rebuilt with restore_millimetres(), so a turn already in
    // force survives this call.
    graphics_->check(GdipGetWorldTransform(g, kept.p));
    to_saved_transform();
    // This step and those below are appended, so a source pixel goes through them as written:
    // origin to zero, matrix with resolution ratio, then the move to the position. Prepending
    // would reverse that.
    graphics_->check(GdipTranslateWorldTransform(g, static_cast<REAL>(-sr.x * s->origin.x),
                                                 static_cast<REAL>(-sr.y * s->origin.y), MatrixOrderAppend));
    owned_matrix placement;
    // The ratios multiply the columns for x and y, so pixels are rescaled before the matrix acts.
    // Its e and f go in unscaled, as device pixels.
    graphics_->check(GdipCreateMatrix2(static_cast<REAL>(m.a * kx), static_cast<REAL>(m.b * kx),
                                       static_cast<REAL>(m.c * ky), static_cast<REAL>(m.d * ky),
                                       static_cast<REAL>(m.e), static_cast<REAL>(m.f), &placement.p));
    graphics_->check(GdipMultiplyWorldTransform(g, placement.p, MatrixOrderAppend));
    graphics_->check(GdipTranslateWorldTransform(g, static_cast<REAL>(resolution_.x * position.x),
                                                 static_cast<REAL>(resolution_.y * position.y), MatrixOrderAppend));
    graphics_->check(GdipDrawImageI(g, s->bitmap(), 0, 0));
    graphics_->check(GdipSetWorldTransform(g, kept.p));
}

void gdiplus::fill_clip_with_pattern(subcanvas_ptr pattern)
{
    owned_brush brush;
    brush.p = texture_of(pattern);
    // A texture is scaled with the world: under the millimetre scale of 3.93, one pattern pixel
    // would cover 3.93 device pixels.
    to_saved_transform();
    owned_region clip;
    graphics_->check(GdipCreateRegion(&clip.p));
    // GDI+ reports the clip in the coordinates of the current world, so it is read after the
    // switch to device pixels; the fill below then covers the same area.
    graphics_->check(GdipGetClip(graphics_->native, clip.p));
    graphics_->check(GdipFillRegion(graphics_->native, brush.p, clip.p));
    restore_millimetres();
}

void gdiplus::fill_polygon_with_pattern(const vertex<double>* first, const vertex<double>* last,
                                        subcanvas_ptr pattern)
{
    owned_brush brush;
    brush.p = texture_of(pattern);
    to_saved_transform();
    // An empty range skips only the fill; the millimetre world is still restored below.
    if (first != last) {
        std::vector<PointF> temporary;
        const PointF* p = to_device(first, last, temporary);
        graphics_->check(
            GdipFillPolygon(graphics_->native, brush.p, p, static_cast<INT>(last - first), FillModeAlternate));
    }
    restore_millimetres();
}

void gdiplus::fill_rings_with_pattern(const ring* first, const ring* last, subcanvas_ptr pattern)
{
    if (first == last || first->empty())
        return;
    owned_brush brush;
    brush.p = texture_of(pattern);
    to_saved_transform();
    // The last argument asks for device pixels, to agree with the transform just set.
    fill_rings_with(first, last, brush.p, true);
    restore_millimetres();
}

void gdiplus::fill_ellipse_with_pattern(const vertex<double>& c, double w, double h, subcanvas_ptr pattern,
                                        double rotation)
{
    owned_brush brush;
    brush.p = texture_of(pattern);
    GpGraphics* g = graphics_->native;
    to_saved_transform();
    // Sizes and centre are turned into pixels here, because saved_transform has no millimetre
    // scale.
    const double W = w * resolution_.x, H = h * resolution_.y;
    const double cx = c.x * resolution_.x, cy = c.y * resolution_.y;
    if (rotation == 0.0) {
        graphics_->check(GdipFillEllipse(g, brush.p, static_cast<REAL>(cx - W / 2), static_cast<REAL>(cy - H / 2),
                                         static_cast<REAL>(W), static_cast<REAL>(H)));
    } else {
        // As in rotated_about, the ellipse is then drawn around the origin. The tiles turn with
        // it, since the brush follows the world transform too.
        graphics_->check(
            GdipTranslateWorldTransform(g, static_cast<REAL>(cx), static_cast<REAL>(cy), MatrixOrderPrepend));
        graphics_->check(
            GdipRotateWorldTransform(g, static_cast<REAL>(rotation * degrees_per_radian), MatrixOrderPrepend));
        graphics_->check(GdipFillEllipse(g, brush.p, static_cast<REAL>(-W / 2), static_cast<REAL>(-H / 2),
                                         static_cast<REAL>(W), static_cast<REAL>(H)));
        to_saved_transform();
    }
    restore_millimetres();
}

void gdiplus::fill_area_with_pattern(const cg::area&, subcanvas_ptr pattern)
{
    pattern.reset(); // the handle is released; nothing is drawn
}


template <class P>
void gdiplus::image_at(const vertex<double>& p, const bitmap_i<P>& image, PixelFormat format)
{
    owned_bitmap wrapper;
    // The wrapper lives for this call only, and so does the need for the caller's pixels to stay
    // put.
    wrapper.p = wrap(image, format, *graphics_);
    GpGraphics* g = graphics_->native;
    to_saved_transform();
    const double ix = image.resolution_x, iy = image.resolution_y;
    // Both resolutions must be set; with just one, the image counts as having none.
    if (ix != 0 && iy != 0) {
        // One world unit becomes one image pixel, so the position is given in image pixels. With
        // 7860 on a canvas of 3930 the scale is 0.5: x = 0.1 m is passed as 786 and lands at 393.
        graphics_->check(GdipScaleWorldTransform(g, static_cast<REAL>(resolution_.x / ix),
                                                 static_cast<REAL>(resolution_.y / iy), MatrixOrderPrepend));
        graphics_->check(GdipDrawImage(g, wrapper.p, static_cast<REAL>(p.x * ix), static_cast<REAL>(p.y * iy)));
        to_saved_transform();
    } else {
        // No resolution of its own: its natural pixel size at the device pixel of p.
        graphics_->check(GdipDrawImage(g, wrapper.p, static_cast<REAL>(p.x * resolution_.x / 1000.0),
                                       static_cast<REAL>(p.y * resolution_.y / 1000.0)));
    }
    restore_millimetres();
}

template <class P>
void gdiplus::image_rotated(const vertex<double>& p, double w, double h, double angle, const bitmap_i<P>& image,
                            PixelFormat format)
{
    owned_bitmap wrapper;
    wrapper.p = wrap(image, format, *graphics_);
    GpGraphics* g = graphics_->native;
    to_saved_transform();
    // One world unit is now a metre, so position, width and height go in unconverted.
    graphics_->check(GdipScaleWorldTransform(g, static_cast<REAL>(resolution_.x), static_cast<REAL>(resolution_.y),
                                             MatrixOrderPrepend));
    graphics_->check(
        GdipTranslateWorldTransform(g, static_cast<REAL>(p.x), static_cast<REAL>(p.y), MatrixOrderPrepend));
    // Prepended last and so applied first: the image turns about its own top-left corner, which
    // then moves to p. The corner is the pivot, not the middle.
    graphics_->check(GdipRotateWorldTransform(g, static_cast<REAL>(angle * degrees_per_radian), MatrixOrderPrepend));
    graphics_->check(GdipDrawImageRect(g, wrapper.p, 0.0f, 0.0f, static_cast<REAL>(w), static_cast<REAL>(h)));
    restore_millimetres();
}

void gdiplus::draw_image_rotated(const vertex<double>& p, double w, double h, double a,
                                 const bitmap_i<prgba_pixel>& image)
{
    // Here and in the overloads below, the format must match the layout of the pixel type. This
    // one is the premultiplied kind; with the plain ARGB format, half-transparent pixels would
    // come out too dark.
    image_rotated(p, w, h, a, image, PixelFormat32bppPARGB);
}
void gdiplus::draw_image_rotated(const vertex<double>& p, double w, double h, double a,
                                 const bitmap_i<rgba_pixel>& image)
{
    image_rotated(p, w, h, a, image, PixelFormat32bppARGB);
}
void gdiplus::draw_image_rotated(const vertex<double>& p, double w, double h, double a,
                                 const bitmap_i<rgb_pixel>& image)
{
    // The GDI+ 24-bit format stores blue first, which agrees with the member order of rgb_pixel.
    image_rotated(p, w, h, a, image, PixelFormat24bppRGB);
}
void gdiplus::draw_image_rotated(const vertex<double>& p, double w, double h, double a,
                                 const bitmap_i<indexed_pixel>& image)
{
    image_rotated(p, w, h, a, image, PixelFormat8bppIndexed);
}
void gdiplus::draw_image(const vertex<double>& p, const bitmap_i<prgba_pixel>& image)
{
    // These overloads draw upright and unscaled by the caller; the image's own resolution, if set,
    // enters in image_at.
    image_at(p, image, PixelFormat32bppPARGB);
}
void gdiplus::draw_image(const vertex<double>& p, const bitmap_i<rgba_pixel>& image)
{
    image_at(p, image, PixelFormat32bppARGB);
}
void gdiplus::draw_image(const vertex<double>& p, const bitmap_i<rgb_pixel>& image)
{
    image_at(p, image, PixelFormat24bppRGB);
}
void gdiplus::draw_image(const vertex<double>& p, const bitmap_i<indexed_pixel>& image)
{
    image_at(p, image, PixelFormat8bppIndexed);
}

// ---------------------------------------------------------------------------
// Sub-canvas

namespace {
// Pixels of a side: trunc(size × resolution), or 0 for a size that is not finite, not
// positive in pixels or beyond the surface limit (no bitmap then).
INT side_pixels(double size, double resolution)
{
    // Part of a pixel is dropped: 0.01 m at 3930 gives 39.3 and so 39.
    const double px = std::trunc(size * resolution);
    // Tested before the cast, because converting a NaN or an out-of-range double to an integer is
    // undefined.
    if (!std::isfinite(px) || px < 1.0 || px > 32767.0)
        return 0;
    return static_cast<INT>(px);
}
} // namespace

gdiplus_subcanvas::gdiplus_subcanvas(const gdiplus& parent, double width, double height)
    : base(parent.resolution()), subcanvas(width, height)
{
    // resolution_ already holds the parent's value. As base is a virtual base, the most derived
    // class initialises it, which is why the constructor names base itself.
    const INT w = side_pixels(width, resolution_.x);
    const INT h = side_pixels(height, resolution_.y);
    // With no memory passed in, GDI+ allocates the pixels and works out the row length from the 0.
    if (w > 0 && h > 0)
        GdipCreateBitmapFromScan0(w, h, 0, PixelFormat32bppARGB, nullptr, &bitmap_);
    // Has to follow the creation of the bitmap, on which the Graphics is opened.
    open_on_image(bitmap_);
}

gdiplus_subcanvas::~gdiplus_subcanvas()
{
    // The Graphics must go before its bitmap. Left to ~gdiplus, it would be deleted only after the
    // bitmap had been disposed of below.
    release();
    if (bitmap_)
        GdipDisposeImage(bitmap_);
}

} // namespace Hvl::canvas
