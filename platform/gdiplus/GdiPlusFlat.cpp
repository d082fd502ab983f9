// The GDI+ flat calls over cairo, pango and fontconfig.
#include "platform/gdiplus/GdiPlusFlat.h"

#include "platform/gdiplus/DeviceContext.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <hb.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Device contexts

struct HDC__ {
    // One reference belongs to the device context: the one cairo_create returned, or one added to
    // the caller's own cairo_t. DeleteDC gives it back.
    cairo_t* cr = nullptr;
    cairo_surface_t* surface = nullptr; // the image surface of CreateImageDC
};

namespace
{

// Guards live_dcs. The mutex is not recursive, so a function that holds it must not call known_dc.
std::mutex& dc_mutex()
{
    static std::mutex m;
    return m;
}
// The handles that may be dereferenced: both create functions add to the set and DeleteDC takes
// out. As a static inside a function it exists from the first call on, whatever the order of
// static initialisation elsewhere.
std::set<HDC__*>& live_dcs()
{
    static std::set<HDC__*> s;
    return s;
}
// Compares the pointer's value only. The lock is gone on return, so a caller that goes on to use
// the context must see to it that no other thread deletes it meanwhile.
HDC__* known_dc(HDC hdc)
{
    std::lock_guard lock(dc_mutex());
    return live_dcs().count(hdc) ? hdc : nullptr;
}

constexpr int kSurfaceLimit = 32767; // cairo's largest image side

} // namespace

HDC CreateImageDC(int width, int height)
{
    if (width <= 0 || height <= 0 || width > kSurfaceLimit || height > kSurfaceLimit)
        return nullptr;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // cairo reports a failure through an error surface, not a null pointer, so the status has to
    // be asked. An error surface takes a destroy like any other.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    // The surface's first reference stays with the device context beside the one cairo_create
    // takes, so what DeviceContextSurface returns lives until DeleteDC.
    auto* dc = new HDC__{cairo_create(s), s};
    std::lock_guard lock(dc_mutex());
    live_dcs().insert(dc);
    return dc;
}

HDC CreateCairoDC(cairo_t* cr)
{
    if (!cr)
        return nullptr;
    // The extra reference keeps the cairo context alive until DeleteDC even if the caller drops
    // its own first. The null surface is what DeviceContextSurface then reports.
    auto* dc = new HDC__{cairo_reference(cr), nullptr};
    std::lock_guard lock(dc_mutex());
    live_dcs().insert(dc);
    return dc;
}

BOOL DeleteDC(HDC hdc)
{
    {
        std::lock_guard lock(dc_mutex());
        // Erasing under the lock settles who deletes: of two calls with the same handle one finds
        // it and the other gets FALSE. A foreign or null handle is not in the set, so nothing is
        // read through it.
        if (!live_dcs().erase(hdc))
            return FALSE;
    }
    cairo_destroy(hdc->cr);
    if (hdc->surface)
        cairo_surface_destroy(hdc->surface);
    delete hdc;
    return TRUE;
}

cairo_t* DeviceContextCairo(HDC hdc)
{
    HDC__* dc = known_dc(hdc);
    return dc ? dc->cr : nullptr;
}

cairo_surface_t* DeviceContextSurface(HDC hdc)
{
    HDC__* dc = known_dc(hdc);
    return dc ? dc->surface : nullptr;
}

// ---------------------------------------------------------------------------
// Objects

namespace Gdiplus
{

// One run of straight segments. The calls that build paths take points only, so add_figures needs
// no more than moves and lines.
struct Figure {
    std::vector<PointF> points;
    // Set for a polygon or by GdipClosePathFigure. A closed last figure makes the next
    // GdipAddPathLine2 start a new one.
    bool closed = false;
};

struct GpPath {
    FillMode mode = FillModeAlternate;
    std::vector<Figure> figures;
};

// One step of a region: the first is its base (Replace), each later one is
// combined with what came before. An infinite part covers everything.
struct RegionPart {
    // Replace stands only in the first part, because the combining calls start the list afresh for
    // it. clip_to_region relies on this when it treats Replace like Intersect.
    CombineMode mode = CombineModeReplace;
    bool infinite = false;
    GpPath path;
};

struct GpRegion {
    // The list is never left empty: a new region is one infinite part, and GdipFillRegion reads
    // the front without asking.
    std::vector<RegionPart> parts{RegionPart{CombineModeReplace, true, {}}};
};

struct GpMatrix {
    // The elements m11, m12, m21, m22, dx, dy of the flat calls are xx, yx, xy, yy, x0, y0 here. A
    // matrix that cannot be inverted may be stored; it is refused when it is to become part of a
    // world transform.
    cairo_matrix_t m;
};

struct GpPen {
    // GdipCreatePen1 fills the first three members by position, so their order has to stay; the
    // later ones keep the defaults given here.
    ARGB colour = 0;
    REAL width = 1.0f;
    Unit unit = UnitWorld;
    REAL miter_limit = 10.0f;
    LineJoin join = LineJoinMiter;
    DashStyle dash = DashStyleSolid;
};

GpBrush::~GpBrush()
{
    // A texture brush owns the pixel copy made by GdipCreateTexture, and this gives it back.
    if (texture)
        cairo_surface_destroy(texture);
}

struct GpFontFamily {
    std::string name; // the fontconfig family the name matched
};

struct GpFont {
    // A copy, so the family object may be deleted while fonts made from it live on.
    GpFontFamily family;
    REAL size = 0.0f;
    INT style = FontStyleRegular;
    Unit unit = UnitPixel;
};

struct GpGraphics {
    cairo_t* cr = nullptr;
    // Read once when the graphics is made. Each drawing call sets the matrix anew from the world
    // transform, the page unit and this, so a transform already on the device context stays
    // underneath.
    cairo_matrix_t base;  // the device context's own user space
    cairo_matrix_t world; // world to page
    Unit page_unit = UnitDisplay;
    SmoothingMode smoothing = SmoothingModeNone;
    TextRenderingHint hint = TextRenderingHintSystemDefault;
    // No value means no limit beyond the device context's own clip. The points are stored after
    // the world and page transforms but before base, so a later change of transform or page unit
    // does not move the clip.
    std::optional<GpRegion> clip; // in device coordinates
    // Null when drawing on a device context. GdipDeleteGraphics uses it to give the pixels back,
    // and GdipDrawImageRect to refuse drawing an image onto itself.
    GpImage* image = nullptr;
};

namespace
{

// ----- start-up

struct shared_state {
    std::mutex mutex; // start-up count and every pango call
    int count = 0;
    // Begins at 1 because GdiplusShutdown ignores a token of 0.
    ULONG_PTR next_token = 1;
    // Made by the first start-up and released by the last shutdown. Between those it is null,
    // which the text calls answer with GdiplusNotInitialized.
    PangoFontMap* font_map = nullptr;
};
shared_state& shared()
{
    static shared_state s;
    return s;
}
// Takes the shared mutex itself, so it must not be called by code that already holds it. The text
// calls, which do hold it, look at font_map instead.
bool started()
{
    std::lock_guard lock(shared().mutex);
    return shared().count > 0;
}

// ----- checks

bool finite(REAL v) { return std::isfinite(v); }
template <class... T>
bool finite(REAL v, T... rest)
{
    return std::isfinite(v) && finite(rest...);
}
bool finite_points(const PointF* p, INT count)
{
    for (INT i = 0; i < count; ++i)
        if (!finite(p[i].X, p[i].Y))
            return false;
    return true;
}
// A world transform must stay finite and invertible: cairo's context goes
// into a lasting error state with anything else.
bool usable(const cairo_matrix_t& m)
{
    if (!std::isfinite(m.xx) || !std::isfinite(m.yx) || !std::isfinite(m.xy) || !std::isfinite(m.yy) ||
        !std::isfinite(m.x0) || !std::isfinite(m.y0))
        return false;
    // Works on a copy, as cairo inverts in place. A scale of 0 along either axis has no inverse
    // and is refused here.
    cairo_matrix_t inv = m;
    if (cairo_matrix_invert(&inv) != CAIRO_STATUS_SUCCESS)
        return false;
    // A tiny but nonzero determinant can pass the inversion and still give infinite elements, so
    // the result is tested too.
    return std::isfinite(inv.xx) && std::isfinite(inv.yy) && std::isfinite(inv.xy) && std::isfinite(inv.yx);
}

// ----- matrices

cairo_matrix_t identity()
{
    cairo_matrix_t m;
    cairo_matrix_init_identity(&m);
    return m;
}
// The order decides which transform sees the other. With a world scale of 2, prepending a
// translation by 10 moves the drawing by 20, because the scale follows it; appending moves it by
// 10.
cairo_matrix_t ordered(const cairo_matrix_t& current, const cairo_matrix_t& op, MatrixOrder order)
{
    cairo_matrix_t r;
    // cairo_matrix_multiply(r, a, b) applies a first, then b.
    if (order == MatrixOrderAppend)
        cairo_matrix_multiply(&r, &current, &op);
    else
        cairo_matrix_multiply(&r, &op, &current);
    return r;
}
// Device pixels for one page unit at 96 to the inch: 12 points give 12 * 96 / 72 = 16 pixels, and
// 25.4 millimetres give 96. No result is zero, so the page transform can be inverted.
double page_scale(Unit unit)
{
    switch (unit) {
    case UnitPoint:
        return 96.0 / 72.0;
    case UnitInch:
        return 96.0;
    case UnitDocument:
        return 96.0 / 300.0;
    case UnitMillimeter:
        return 96.0 / 25.4;
    default:
        return 1.0; // display and pixel: device pixels
    }
}
// World coordinates to the cairo user space of the device context.
cairo_matrix_t device_matrix(const GpGraphics* g)
{
    cairo_matrix_t page;
    const double s = page_scale(g->page_unit);
    cairo_matrix_init_scale(&page, s, s);
    cairo_matrix_t wp, r;
    cairo_matrix_multiply(&wp, &g->world, &page);
    cairo_matrix_multiply(&r, &wp, &g->base);
    return r;
}

// ----- colour and pixels

void set_source_argb(cairo_t* cr, ARGB c)
{
    cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                          (c >> 24) / 255.0);
}

// 0 marks a format this layer cannot read, and GdipCreateBitmapFromScan0 refuses it. A new format
// needs a case here, in read_pixels, whose default takes one byte per pixel, and in write_pixels.
int bytes_per_pixel(PixelFormat f)
{
    switch (f) {
    case PixelFormat32bppARGB:
    case PixelFormat32bppPARGB:
        return 4;
    case PixelFormat24bppRGB:
        return 3;
    case PixelFormat8bppIndexed:
        return 1;
    default:
        return 0;
    }
}

// Straight alpha to cairo's multiplied form, rounding to the nearest step: alpha 128 and channel
// 200 give (25600 + 127) / 255 = 100. Opaque pixels are returned as they are.
std::uint32_t premultiply(std::uint32_t argb)
{
    const std::uint32_t a = argb >> 24;
    if (a == 255)
        return argb;
    auto ch = [a](std::uint32_t v) { return (v * a + 127) / 255; };
    return a << 24 | ch((argb >> 16) & 0xFF) << 16 | ch((argb >> 8) & 0xFF) << 8 | ch(argb & 0xFF);
}
// The way back, channel * 255 / alpha, rounded: 128 at alpha 128 gives 255. At alpha 0 no colour
// is left to recover, so the pixel becomes 0. The limit of 255 catches input whose channel exceeds
// its alpha, such as 200 at alpha 100, which would spill into the next channel.
std::uint32_t unpremultiply(std::uint32_t p)
{
    const std::uint32_t a = p >> 24;
    if (a == 255)
        return p;
    if (a == 0)
        return 0;
    auto ch = [a](std::uint32_t v) { return std::min<std::uint32_t>(255, (v * 255 + a / 2) / a); };
    return a << 24 | ch((p >> 16) & 0xFF) << 16 | ch((p >> 8) & 0xFF) << 8 | ch(p & 0xFF);
}

// The image's pixels as premultiplied ARGB32 of cairo, read from its bytes.
void read_pixels(const GpImage* img, unsigned char* dst, int dst_stride)
{
    for (int y = 0; y < img->height; ++y) {
        // The row offset is worked out in pointer-sized arithmetic, since height times stride can
        // pass the range of int for the largest images.
        const BYTE* row = img->scan0 + static_cast<std::ptrdiff_t>(y) * img->stride;
        auto* out = reinterpret_cast<std::uint32_t*>(dst + static_cast<std::ptrdiff_t>(y) * dst_stride);
        for (int x = 0; x < img->width; ++x) {
            std::uint32_t v = 0;
            switch (img->format) {
            case PixelFormat32bppARGB:
                // memcpy because a caller's row need not start on a 4-byte boundary:
                // GdipCreateBitmapFromScan0 accepts any stride that is long enough.
                std::memcpy(&v, row + 4 * x, 4);
                v = premultiply(v);
                break;
            case PixelFormat32bppPARGB:
                std::memcpy(&v, row + 4 * x, 4);
                break;
            case PixelFormat24bppRGB: {
                const BYTE* p = row + 3 * x; // blue, green, red
                v = 0xFF000000u | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
                break;
            }
            default: { // 8bppIndexed without a palette: an opaque grey of the index's level
                const std::uint32_t i = row[x];
                v = 0xFF000000u | i << 16 | i << 8 | i;
            }
            }
            out[x] = v;
        }
    }
}

// Runs when the last graphics on an image closes and the surface was a converted copy. ARGB and
// 24-bit pixels need the alpha divided out again; the 24-bit format then drops it, so a
// half-covered red 0x80800000 is stored as plain 255 red.
void write_pixels(GpImage* img, const unsigned char* src, int src_stride)
{
    for (int y = 0; y < img->height; ++y) {
        BYTE* row = img->scan0 + static_cast<std::ptrdiff_t>(y) * img->stride;
        const auto* in = reinterpret_cast<const std::uint32_t*>(src + static_cast<std::ptrdiff_t>(y) * src_stride);
        for (int x = 0; x < img->width; ++x) {
            std::uint32_t v = in[x];
            switch (img->format) {
            case PixelFormat32bppARGB:
                v = unpremultiply(v);
                std::memcpy(row + 4 * x, &v, 4);
                break;
            case PixelFormat32bppPARGB:
                std::memcpy(row + 4 * x, &v, 4);
                break;
            case PixelFormat24bppRGB: {
                v = unpremultiply(v);
                BYTE* p = row + 3 * x;
                p[0] = v & 0xFF;
                p[1] = (v >> 8) & 0xFF;
                p[2] = (v >> 16) & 0xFF;
                break;
            }
            // Indexed images do not get here, as GdipGetImageGraphicsContext refuses them.
            default:
                break;
            }
        }
    }
}

// Premultiplied ARGB is cairo's own layout, so such bytes can serve as the surface if the start
// and the stride are multiples of 4. Drawing then lands in the image's bytes directly, and
// write_pixels is not needed at the end.
bool can_wrap(const GpImage* img)
{
    return img->format == PixelFormat32bppPARGB && img->stride % 4 == 0 &&
           reinterpret_cast<std::uintptr_t>(img->scan0) % 4 == 0;
}

// A surface holding the image's pixels now (one reference for the caller).
cairo_surface_t* image_surface(GpImage* img)
{
    // While a graphics is open the current pixels are in this surface and the image's bytes may
    // lag behind, so it comes before scan0. The flush finishes pending drawing before anyone
    // reads.
    if (img->surface) {
        cairo_surface_flush(img->surface);
        return cairo_surface_reference(img->surface);
    }
    // No copy is made: the surface points into the image's bytes, which must stay in place until
    // the last reference to the surface is gone.
    if (can_wrap(img))
        return cairo_image_surface_create_for_data(img->scan0, CAIRO_FORMAT_ARGB32, img->width, img->height,
                                                   img->stride);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, img->width, img->height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS)
        return s;
    // cairo wants a flush before its pixels are changed from outside and a dirty mark after, or it
    // may go on with what it remembered.
    cairo_surface_flush(s);
    read_pixels(img, cairo_image_surface_get_data(s), cairo_image_surface_get_stride(s));
    cairo_surface_mark_dirty(s);
    return s;
}

// ----- paths and regions onto cairo

void add_figures(cairo_t* cr, const GpPath& path)
{
    for (const Figure& f : path.figures) {
        if (f.points.empty())
            continue;
        cairo_move_to(cr, f.points[0].X, f.points[0].Y);
        for (std::size_t i = 1; i < f.points.size(); ++i)
            cairo_line_to(cr, f.points[i].X, f.points[i].Y);
        if (f.closed)
            cairo_close_path(cr);
    }
}
cairo_fill_rule_t rule(FillMode m) { return m == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD; }

// Narrows the clip of cr (whose matrix maps region coordinates to the device)
// to the region. Union, xor and complement steps are not supported.
GpStatus clip_to_region(cairo_t* cr, const GpRegion& region)
{
    for (const RegionPart& part : region.parts) {
        // Parts are taken front to back, each one narrowing what the earlier ones left. Replace
        // needs no step of its own: it is the first part, where narrowing to the path and setting
        // the path come to the same.
        switch (part.mode) {
        case CombineModeReplace:
        case CombineModeIntersect:
            // An infinite part limits nothing, so the clip stays as it is.
            if (part.infinite)
                break;
            cairo_new_path(cr);
            add_figures(cr, part.path);
            cairo_set_fill_rule(cr, rule(part.path.mode));
            cairo_clip(cr);
            break;
        case CombineModeExclude: {
            if (part.infinite) {
                cairo_new_path(cr);
                // Excluding everything leaves nothing: clipping to an empty rectangle shuts out
                // all later drawing.
                cairo_rectangle(cr, 0, 0, 0, 0);
                cairo_clip(cr);
                break;
            }
            // The complement of an even-odd path: the path inside a rectangle
            // round everything that can be drawn, under the even-odd rule.
            // The clip extents are a box in user space round all that can
            // still be drawn.
            double x1, y1, x2, y2;
            cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
            cairo_new_path(cr);
            // Under the even-odd rule a point outside the figure is enclosed once, by the box, and
            // stays; a point inside a simple figure is enclosed twice and drops out. The extra
            // unit on each side keeps the box's own edge clear of the drawable area.
            cairo_rectangle(cr, x1 - 1, y1 - 1, (x2 - x1) + 2, (y2 - y1) + 2);
            add_figures(cr, part.path);
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_clip(cr);
            break;
        }
        default:
            return NotImplemented;
        }
    }
    cairo_new_path(cr);
    return Ok;
}

// Every drawing call runs inside one of these: the graphics' clip and world
// transform and smoothing on the device context, all undone at the end.
class drawing {
public:
    explicit drawing(GpGraphics* g) : g_(g)
    {
        cairo_save(g->cr);
        // A path left on the device context would otherwise become part of this call's shape.
        cairo_new_path(g->cr);
        if (g->clip) {
            // The stored clip lacks only base, so it is applied under base alone. cairo fixes a
            // clip on the device when it is set, and the matrix set next for the figures does not
            // move it.
            cairo_set_matrix(g->cr, &g->base);
            clip_to_region(g->cr, *g->clip);
        }
        const cairo_matrix_t m = device_matrix(g);
        cairo_set_matrix(g->cr, &m);
        // Only these two modes give soft edges; with the others each pixel is either painted or
        // not.
        const bool smooth = g->smoothing == SmoothingModeAntiAlias || g->smoothing == SmoothingModeHighQuality;
        cairo_set_antialias(g->cr, smooth ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    }
    ~drawing() { cairo_restore(g_->cr); }
    drawing(const drawing&) = delete;
    drawing& operator=(const drawing&) = delete;
    cairo_t* cr() const { return g_->cr; }

private:
    GpGraphics* g_;
};

// Call it after the drawing's matrix is set: line width and dashes are in the user units of that
// matrix.
void apply_pen(cairo_t* cr, const GpPen* pen, Unit page_unit)
{
    set_source_argb(cr, pen->colour);
    double w = pen->width;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // The mean scale from world to device, as the root of the area factor: a scale of 2 by 8 gives
    // 4.
    const double det_root = std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx));
    // A width in page units becomes pixels and is divided by the scale, which the stroke
    // multiplies in again. A 1 mm pen is 3.78 pixels, so under a scale of 2 its width is set to
    // 1.89. A world-unit pen skips this and grows with the transform; a display-unit pen follows
    // the page unit.
    if (pen->unit != UnitWorld && det_root > 0)
        w = w * page_scale(pen->unit == UnitDisplay ? page_unit : pen->unit) / det_root;
    // A pen narrower than a device pixel is drawn one pixel wide.
    if (w * det_root < 1.0 && det_root > 0)
        w = 1.0 / det_root;
    cairo_set_line_width(cr, w);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    switch (pen->join) {
    case LineJoinBevel:
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
        break;
    case LineJoinRound:
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        break;
    default: // miter; beyond the limit cairo bevels
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
        cairo_set_miter_limit(cr, pen->miter_limit);
    }
    // Lengths in pen widths, on and off by turns. cairo wants user units, so they are multiplied
    // by the width below: a dashed pen 2 wide draws 6 and skips 2.
    static const double dash[] = {3, 1};
    static const double dot[] = {1, 1};
    static const double dash_dot[] = {3, 1, 1, 1};
    static const double dash_dot_dot[] = {3, 1, 1, 1, 1, 1};
    const double* pattern = nullptr;
    int n = 0;
    switch (pen->dash) {
    case DashStyleDash:
        pattern = dash, n = 2;
        break;
    case DashStyleDot:
        pattern = dot, n = 2;
        break;
    case DashStyleDashDot:
        pattern = dash_dot, n = 4;
        break;
    case DashStyleDashDotDot:
        pattern = dash_dot_dot, n = 6;
        break;
    default:
        break;
    }
    if (n) {
        // Room for the longest pattern, dash-dot-dot; a longer one needs a larger array.
        double scaled[6];
        for (int i = 0; i < n; ++i)
            scaled[i] = pattern[i] * w;
        cairo_set_dash(cr, scaled, n, 0.0);
    } else {
        // Clears a dash the device context may already carry, which would otherwise show in a
        // solid pen.
        cairo_set_dash(cr, nullptr, 0, 0.0);
    }
}

// The brush as cairo's source; the matrix of cr maps world units.
void apply_brush(cairo_t* cr, const GpBrush* brush)
{
    switch (brush->kind) {
    case BrushKind::solid:
        set_source_argb(cr, brush->colour);
        break;
    case BrushKind::gradient: {
        // One patch for each edge of the outline: the triangle of the centre and the edge's two
        // ends, with the centre again as fourth corner. The colour runs from the centre colour to
        // those of the ends. The modulo joins the last point to the first, so with 4 points i = 3
        // pairs points 3 and 0. Outside the patches nothing is painted.
        cairo_pattern_t* mesh = cairo_pattern_create_mesh();
        const std::size_t n = brush->points.size();
        auto colour = [&](unsigned corner, ARGB c) {
            cairo_mesh_pattern_set_corner_color_rgba(mesh, corner, ((c >> 16) & 0xFF) / 255.0,
                                                     ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                                                     (c >> 24) / 255.0);
        };
        for (std::size_t i = 0; i < n; ++i) {
            const PointF& p = brush->points[i];
            const PointF& q = brush->points[(i + 1) % n];
            // With fewer colours than points the last one is repeated: 2 colours on 4 points give
            // the second to points 1, 2 and 3. back() needs at least one entry, which the creating
            // call and the setter keep up.
            const ARGB cp = i < brush->surround.size() ? brush->surround[i] : brush->surround.back();
            const std::size_t j = (i + 1) % n;
            const ARGB cq = j < brush->surround.size() ? brush->surround[j] : brush->surround.back();
            cairo_mesh_pattern_begin_patch(mesh);
            cairo_mesh_pattern_move_to(mesh, brush->centre.X, brush->centre.Y);
            cairo_mesh_pattern_line_to(mesh, p.X, p.Y);
            cairo_mesh_pattern_line_to(mesh, q.X, q.Y);
            cairo_mesh_pattern_line_to(mesh, brush->centre.X, brush->centre.Y);
            colour(0, brush->centre_colour);
            colour(1, cp);
            colour(2, cq);
            colour(3, brush->centre_colour);
            cairo_mesh_pattern_end_patch(mesh);
        }
        // cr takes its own reference to the pattern, so this function's can go at once.
        cairo_set_source(cr, mesh);
        cairo_pattern_destroy(mesh);
        break;
    }
    case BrushKind::texture: {
        cairo_pattern_t* p = cairo_pattern_create_for_surface(brush->texture);
        cairo_pattern_set_extend(p, brush->wrap == WrapModeClamp ? CAIRO_EXTEND_NONE : CAIRO_EXTEND_REPEAT);
        cairo_pattern_set_filter(p, CAIRO_FILTER_NEAREST);
        // The pattern is tied to the matrix in force at this call: the texture starts at the
        // user-space origin, one texel to a unit, whatever figure is filled.
        cairo_set_source(cr, p);
        cairo_pattern_destroy(p);
        break;
    }
    }
}

// Reads the first point without looking at count, so callers must have checked that there is at
// least one.
void add_polygon(cairo_t* cr, const PointF* p, INT count, bool close)
{
    cairo_move_to(cr, p[0].X, p[0].Y);
    for (INT i = 1; i < count; ++i)
        cairo_line_to(cr, p[i].X, p[i].Y);
    if (close)
        cairo_close_path(cr);
}

// The arc of the ellipse in the rectangle, from start sweeping by sweep
// degrees clockwise on the device (GDI+ angles are on the ellipse as drawn).
void add_arc(cairo_t* cr, REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep, bool pie)
{
    const double cx = x + w / 2.0, cy = y + h / 2.0;
    const double rx = w / 2.0, ry = h / 2.0;
    // Used for the flat case only: one step for every 2 degrees, so 180 for a full turn, and at
    // least 8.
    const int steps = std::max(8, static_cast<int>(std::ceil(std::fabs(sweep) / 2.0)));
    auto at = [&](double deg) {
        // GDI+ takes the angle as the direction from the centre, on the ellipse
        const double t = deg * M_PI / 180.0;
        const double ct = std::cos(t), st = std::sin(t);
        double px = rx * ct, py = ry * st;
        if (rx > 0 && ry > 0) {
            const double k = 1.0 / std::sqrt((ct * ct) / (rx * rx) + (st * st) / (ry * ry));
            px = k * ct;
            py = k * st;
        }
        return std::pair<double, double>(cx + px, cy + py);
    };
    if (rx > 0 && ry > 0) {
        // As cairo's own arc on the unit circle scaled to the ellipse: the direction
        // angles become the circle's parameters.
        auto param = [&](double deg) {
            const double t = deg * M_PI / 180.0;
            // The point at parameter p is (rx cos p, ry sin p), so the parameter for a direction t
            // has the tangent rx sin t / (ry cos t). With rx 2 and ry 1, 45 degrees becomes
            // atan2(2, 1), about 63.4 degrees.
            return std::atan2(rx * std::sin(t), ry * std::cos(t));
        };
        const double t0 = param(start);
        // atan2 stays within half a turn either way, so the difference can come out with the wrong
        // sign and is shifted by a turn to follow the sweep. From 0 by 270 degrees, the end is -90
        // and the difference -90 becomes 270. A full turn is set outright, because its two ends
        // have the same parameter.
        double delta = param(start + sweep) - t0;
        if (std::fabs(sweep) >= 360.0)
            delta = sweep > 0 ? 2 * M_PI : -2 * M_PI;
        else if (sweep > 0 && delta < 0)
            delta += 2 * M_PI;
        else if (sweep < 0 && delta > 0)
            delta -= 2 * M_PI;
        // The unit circle is scaled to the ellipse only while the path is built. The matrix is
        // restored before the stroke, so the pen is not stretched with it; the path's points are
        // already transformed.
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        // cairo_arc draws a line from the current point to the arc's start. For a pie that is the
        // wanted edge from the centre; for a bare arc the new sub-path takes the current point
        // away.
        if (pie)
            cairo_move_to(cr, 0, 0);
        else
            cairo_new_sub_path(cr);
        // cairo_arc raises the end angle by whole turns until it is past the start, so a negative
        // sweep needs the other call to run backwards.
        if (delta >= 0)
            cairo_arc(cr, 0, 0, 1, t0, t0 + delta);
        else
            cairo_arc_negative(cr, 0, 0, 1, t0, t0 + delta);
        if (pie)
            cairo_close_path(cr);
        cairo_restore(cr);
        return;
    }
    // A flat ellipse: its points along the axis.
    if (pie)
        cairo_move_to(cr, cx, cy);
    // With a radius of 0 the points move along the other axis only, so the arc becomes a line that
    // may run back over itself.
    for (int i = 0; i <= steps; ++i) {
        const auto [px, py] = at(start + sweep * i / steps);
        if (i == 0 && !pie)
            cairo_move_to(cr, px, py);
        else
            cairo_line_to(cr, px, py);
    }
    if (pie)
        cairo_close_path(cr);
}

void add_ellipse(cairo_t* cr, REAL x, REAL y, REAL w, REAL h)
{
    cairo_save(cr);
    cairo_translate(cr, x + w / 2.0, y + h / 2.0);
    // A scale of 0 would put cairo's context into an error state, so a flat ellipse goes another
    // way, as a line between opposite corners of its rectangle.
    if (w != 0 && h != 0) {
        cairo_scale(cr, w / 2.0, h / 2.0);
        cairo_new_sub_path(cr);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_close_path(cr);
    } else { // a flat ellipse is its axis, there and back
        cairo_move_to(cr, -w / 2.0, -h / 2.0);
        cairo_line_to(cr, w / 2.0, h / 2.0);
        cairo_close_path(cr);
    }
    cairo_restore(cr);
}

// Strokes the path the caller has built and needs the caller's drawing object still alive, as that
// holds the matrix and clip.
GpStatus stroke(GpGraphics* g, GpPen* pen)
{
    apply_pen(g->cr, pen, g->page_unit);
    cairo_stroke(g->cr);
    return Ok;
}

// ----- text

// UTF-16 to UTF-8; lone surrogates become U+FFFD.
std::string utf8(const WCHAR* text, INT length)
{
    std::string out;
    // A negative length means the text ends at a zero. Otherwise length counts UTF-16 units and
    // zeros inside are passed on.
    if (length < 0) {
        length = 0;
        while (text[length])
            ++length;
    }
    for (INT i = 0; i < length; ++i) {
        char32_t c = text[i];
        // Both halves must lie within length. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600, and the extra step of i passes over the second half.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool equal_ci(const std::string& a, const std::string& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

// The metric-compatible families fontconfig's metric aliases bind.
const char* metric_alias(const std::string& name)
{
    if (equal_ci(name, "Arial"))
        return "Liberation Sans";
    if (equal_ci(name, "Times New Roman"))
        return "Liberation Serif";
    if (equal_ci(name, "Courier New"))
        return "Liberation Mono";
    return nullptr;
}

struct face_metrics {
    // Design units in one em. The other members are in the same units, so callers multiply by the
    // font size and divide by this.
    unsigned upem = 0;
    int win_ascent = 0;
    int win_descent = 0;
    int line_spacing = 0;
};

std::optional<face_metrics> read_metrics(const std::string& family, INT style);

// The metrics of the font file fontconfig picks for the family and style, read once
// per process (every text operation asks for them).
std::optional<face_metrics> metrics_of(const std::string& family, INT style)
{
    static std::mutex mutex;
    static std::map<std::pair<std::string, INT>, std::optional<face_metrics>> cache;
    // Bold and italic faces have files and metrics of their own, so the style is part of the key.
    const auto key = std::make_pair(family, style);
    {
        std::lock_guard lock(mutex);
        if (const auto it = cache.find(key); it != cache.end())
            return it->second;
    }
    // The file is read with the lock released, so lookups of other fonts need not wait. Two
    // threads may read the same face at once; emplace then keeps the first entry. A failed read is
    // stored too and is not tried again.
    const auto m = read_metrics(family, style);
    std::lock_guard lock(mutex);
    cache.emplace(key, m);
    return m;
}

std::optional<face_metrics> read_metrics(const std::string& family, INT style)
{
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, (style & FontStyleBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, (style & FontStyleItalic) ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Both substitutions have to come before FcFontMatch, which works on a completed pattern.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    // The nearest face is returned, not necessarily one of the family asked for. The family names
    // that reach this point were checked against a match by GdipCreateFontFamilyFromName.
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    if (!match)
        return std::nullopt;
    // Points into the match pattern, which is therefore destroyed only after the file has been
    // opened.
    FcChar8* file = nullptr;
    int index = 0;
    std::optional<face_metrics> out;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        // Picks the face within a collection file; without an entry the index stays 0, the first
        // face.
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        hb_blob_t* blob = hb_blob_create_from_file(reinterpret_cast<const char*>(file));
        hb_face_t* face = hb_face_create(blob, index);
        hb_font_t* font = hb_font_create(face); // scale = units per em
        face_metrics m;
        m.upem = hb_face_get_upem(face);
        hb_position_t asc = 0, desc = 0, hasc = 0, hdesc = 0, gap = 0;
        hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_HORIZONTAL_CLIPPING_ASCENT, &asc);
        hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_HORIZONTAL_CLIPPING_DESCENT, &desc);
        hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &hasc);
        hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &hdesc);
        hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_HORIZONTAL_LINE_GAP, &gap);
        m.win_ascent = asc;
        m.win_descent = desc;
        // The descender lies below the baseline and is negative, so subtracting it adds its depth:
        // 1800, -400 and a gap of 100 give 2300.
        m.line_spacing = hasc - hdesc + gap;
        hb_font_destroy(font);
        hb_face_destroy(face);
        hb_blob_destroy(blob);
        if (m.upem > 0)
            out = m;
    }
    FcPatternDestroy(match);
    return out;
}

// Texts are laid out at this size in pixels and scaled to the font's size:
// unhinted, the layout scales linearly, and pango's integer sizes stay exact.
constexpr double kLayoutSize = 1024.0;

// A point size is taken at 96 to the inch, so 12 points are 16 pixels.
double font_pixels(const GpFont* font)
{
    return font->unit == UnitPoint ? font->size * 96.0 / 72.0 : font->size;
}

// Needs the shared mutex held and font_map present, and the caller releases the result. Hinting
// and rounding are switched off because the layout is made at 1024 pixels and scaled: anything
// rounded at that size would be scaled along with it.
PangoContext* text_context(TextRenderingHint hint)
{
    PangoContext* ctx = pango_font_map_create_context(shared().font_map);
    cairo_font_options_t* opts = cairo_font_options_create();
    cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(opts, hint == TextRenderingHintSingleBitPerPixel ||
                                                   hint == TextRenderingHintSingleBitPerPixelGridFit
                                               ? CAIRO_ANTIALIAS_NONE
                                               : CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(ctx, opts);
    cairo_font_options_destroy(opts);
    pango_context_set_round_glyph_positions(ctx, FALSE);
    return ctx;
}

// The caller owns the layout and must hold the shared mutex. The result does not depend on the
// font's size; the caller applies that as a scale of em / 1024.
PangoLayout* text_layout(PangoContext* ctx, const GpFont* font, const std::string& text)
{
    PangoLayout* layout = pango_layout_new(ctx);
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, font->family.name.c_str());
    pango_font_description_set_weight(desc, (font->style & FontStyleBold) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, (font->style & FontStyleItalic) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // An absolute size is in pixels times PANGO_SCALE, not points, so no screen resolution enters.
    pango_font_description_set_absolute_size(desc, kLayoutSize * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    // GDI+ sets each glyph at its advance: no kerning, no ligatures.
    PangoAttrList* attrs = pango_attr_list_new();
    // The list takes over the attribute, and the layout keeps its own reference to the list.
    pango_attr_list_insert(attrs, pango_attr_font_features_new("kern 0, liga 0, clig 0"));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    return layout;
}

} // namespace

// ---------------------------------------------------------------------------
// Start-up

GpStatus GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output)
{
    if (!token || !input)
        return InvalidParameter;
    if (input->GdiplusVersion < 1 || input->GdiplusVersion > 3)
        return UnsupportedGdiplusVersion;
    if (output)
        *output = GdiplusStartupOutput{};
    std::lock_guard lock(shared().mutex);
    // Only the first start-up makes the font map; later ones just count, and each needs its own
    // shutdown before the map goes.
    if (shared().count++ == 0)
        shared().font_map = pango_cairo_font_map_new();
    *token = shared().next_token++;
    return Ok;
}

void GdiplusShutdown(ULONG_PTR token)
{
    if (token == 0)
        return;
    std::lock_guard lock(shared().mutex);
    if (shared().count == 0)
        return;
    // The map is released at the last shutdown under the same mutex the text calls hold, so it
    // cannot vanish during one of them.
    if (--shared().count == 0) {
        g_object_unref(shared().font_map);
        shared().font_map = nullptr;
    }
}

int GdiplusStartupCount()
{
    std::lock_guard lock(shared().mutex);
    return shared().count;
}

// ---------------------------------------------------------------------------
// Graphics

GpStatus GdipCreateFromHDC(HDC hdc, GpGraphics** graphics)
{
    if (!graphics)
        return InvalidParameter;
    *graphics = nullptr;
    if (!started())
        return GdiplusNotInitialized;
    cairo_t* cr = DeviceContextCairo(hdc);
    if (!cr)
        return InvalidParameter;
    auto* g = new GpGraphics;
    // The graphics holds its own reference, so the cairo context outlives a DeleteDC that comes
    // before GdipDeleteGraphics.
    g->cr = cairo_reference(cr);
    cairo_get_matrix(cr, &g->base);
    g->world = identity();
    *graphics = g;
    return Ok;
}

GpStatus GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics)
{
    if (!graphics)
        return InvalidParameter;
    *graphics = nullptr;
    if (!image)
        return InvalidParameter;
    if (!started())
        return GdiplusNotInitialized;
    if (image->format == PixelFormat8bppIndexed)
        return OutOfMemory; // GDI+ draws on no indexed image
    // The first graphics on an image makes the surface; further ones draw on the same one, so they
    // see each other's output. It stays with the image until the last of them is deleted.
    if (!image->surface) {
        cairo_surface_t* s = image_surface(image);
        if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(s);
            return OutOfMemory;
        }
        image->surface = s;
        // Remembers whether the surface is the image's bytes or a converted copy, which decides at
        // the end whether anything is written back.
        image->direct = can_wrap(image);
    }
    // Counts the open graphics on the image. GdipDisposeImage answers ObjectBusy until this is
    // back at 0.
    ++image->graphics;
    auto* g = new GpGraphics;
    g->cr = cairo_create(image->surface);
    g->base = identity();
    g->world = identity();
    g->image = image;
    *graphics = g;
    return Ok;
}

GpStatus GdipDeleteGraphics(GpGraphics* g)
{
    if (!g)
        return InvalidParameter;
    cairo_destroy(g->cr);
    if (GpImage* img = g->image) {
        // The surface is shared, so it is written back and dropped only with the last graphics.
        // Until then the caller's bytes may not show the drawing.
        if (--img->graphics == 0) {
            // The caller's bytes take the drawing back in their own layout.
            cairo_surface_flush(img->surface);
            if (!img->direct)
                write_pixels(img, cairo_image_surface_get_data(img->surface),
                             cairo_image_surface_get_stride(img->surface));
            cairo_surface_destroy(img->surface);
            img->surface = nullptr;
            img->direct = false;
        }
    }
    delete g;
    return Ok;
}

GpStatus GdipSetPageUnit(GpGraphics* g, GpUnit unit)
{
    // The world unit is refused: the page unit says how lengths after the world transform become
    // pixels, and world gives no such measure.
    if (!g || unit < UnitWorld || unit > UnitMillimeter || unit == UnitWorld)
        return InvalidParameter;
    g->page_unit = unit;
    return Ok;
}
GpStatus GdipGetPageUnit(GpGraphics* g, GpUnit* unit)
{
    if (!g || !unit)
        return InvalidParameter;
    *unit = g->page_unit;
    return Ok;
}
GpStatus GdipSetSmoothingMode(GpGraphics* g, SmoothingMode mode)
{
    if (!g || mode < SmoothingModeDefault || mode > SmoothingModeAntiAlias)
        return InvalidParameter;
    g->smoothing = mode;
    return Ok;
}
GpStatus GdipGetSmoothingMode(GpGraphics* g, SmoothingMode* mode)
{
    if (!g || !mode)
        return InvalidParameter;
    *mode = g->smoothing;
    return Ok;
}
GpStatus GdipSetTextRenderingHint(GpGraphics* g, TextRenderingHint hint)
{
    if (!g || hint < TextRenderingHintSystemDefault || hint > TextRenderingHintClearTypeGridFit)
        return InvalidParameter;
    g->hint = hint;
    return Ok;
}
GpStatus GdipGetTextRenderingHint(GpGraphics* g, TextRenderingHint* hint)
{
    if (!g || !hint)
        return InvalidParameter;
    *hint = g->hint;
    return Ok;
}

GpStatus GdipSetWorldTransform(GpGraphics* g, GpMatrix* matrix)
{
    // A matrix object may hold anything finite, so invertibility is checked here, before the
    // matrix can reach cairo. On failure the old transform stays.
    if (!g || !matrix || !usable(matrix->m))
        return InvalidParameter;
    g->world = matrix->m;
    return Ok;
}
GpStatus GdipGetWorldTransform(GpGraphics* g, GpMatrix* matrix)
{
    if (!g || !matrix)
        return InvalidParameter;
    matrix->m = g->world;
    return Ok;
}
GpStatus GdipResetWorldTransform(GpGraphics* g)
{
    if (!g)
        return InvalidParameter;
    g->world = identity();
    return Ok;
}

namespace
{
GpStatus combine_world(GpGraphics* g, const cairo_matrix_t& op, MatrixOrder order)
{
    if (!g || (order != MatrixOrderPrepend && order != MatrixOrderAppend))
        return InvalidParameter;
    // The result is worked out aside and stored only if it is usable. The product is tested as
    // well as the operation, because two invertible matrices can still overflow or shrink to
    // nothing when multiplied.
    const cairo_matrix_t r = ordered(g->world, op, order);
    if (!usable(op) || !usable(r))
        return InvalidParameter;
    g->world = r;
    return Ok;
}
} // namespace

GpStatus GdipMultiplyWorldTransform(GpGraphics* g, const GpMatrix* matrix, MatrixOrder order)
{
    if (!matrix)
        return InvalidParameter;
    return combine_world(g, matrix->m, order);
}
GpStatus GdipTranslateWorldTransform(GpGraphics* g, REAL dx, REAL dy, MatrixOrder order)
{
    if (!finite(dx, dy))
        return InvalidParameter;
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, dx, dy);
    return combine_world(g, m, order);
}
GpStatus GdipScaleWorldTransform(GpGraphics* g, REAL sx, REAL sy, MatrixOrder order)
{
    // A factor of 0 passes this test but is refused in combine_world, since it cannot be inverted.
    if (!finite(sx, sy))
        return InvalidParameter;
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, sx, sy);
    return combine_world(g, m, order);
}
GpStatus GdipRotateWorldTransform(GpGraphics* g, REAL angle, MatrixOrder order)
{
    if (!finite(angle))
        return InvalidParameter;
    cairo_matrix_t m;
    // Degrees, clockwise on a y-down device.
    cairo_matrix_init_rotate(&m, angle * M_PI / 180.0);
    return combine_world(g, m, order);
}

GpStatus GdipSetClipRect(GpGraphics* g, REAL x, REAL y, REAL width, REAL height, CombineMode mode)
{
    if (!g || !finite(x, y, width, height))
        return InvalidParameter;
    if (mode != CombineModeReplace && mode != CombineModeIntersect && mode != CombineModeExclude)
        return NotImplemented;
    const cairo_matrix_t m = device_matrix(g);
    cairo_matrix_t to_device;
    cairo_matrix_t base_inv = g->base;
    cairo_matrix_invert(&base_inv);
    // device_matrix ends with base, and multiplying by its inverse takes that off again. What
    // remains is world and page, the space in which clips are stored.
    cairo_matrix_multiply(&to_device, &m, &base_inv); // world to the device context's own space
    Figure f;
    f.closed = true;
    const double xs[] = {x, x + width, x + width, x};
    const double ys[] = {y, y, y + height, y + height};
    // All four corners are transformed, because under a rotation the rectangle becomes a slanted
    // shape that a position and a size could not describe.
    for (int i = 0; i < 4; ++i) {
        double px = xs[i], py = ys[i];
        cairo_matrix_transform_point(&to_device, &px, &py);
        f.points.push_back({static_cast<REAL>(px), static_cast<REAL>(py)});
    }
    RegionPart part{mode, false, {}};
    part.path.figures.push_back(f);
    // Without a clip there is nothing to combine with, so an infinite base goes in first: a first
    // intersect then leaves the rectangle, and a first exclude leaves everything but the
    // rectangle.
    if (mode == CombineModeReplace || !g->clip) {
        GpRegion r;
        r.parts.clear();
        if (mode != CombineModeReplace)
            r.parts.push_back(RegionPart{CombineModeReplace, true, {}});
        r.parts.push_back(part);
        g->clip = r;
    } else {
        g->clip->parts.push_back(part);
    }
    return Ok;
}

GpStatus GdipResetClip(GpGraphics* g)
{
    if (!g)
        return InvalidParameter;
    g->clip.reset();
    return Ok;
}

GpStatus GdipGetClip(GpGraphics* g, GpRegion* region)
{
    if (!g || !region)
        return InvalidParameter;
    // Device to world: the inverse of the world and page transforms.
    cairo_matrix_t wp, page;
    const double s = page_scale(g->page_unit);
    cairo_matrix_init_scale(&page, s, s);
    cairo_matrix_multiply(&wp, &g->world, &page);
    // The inverse exists because the calls that set the world transform refuse one without it, and
    // the page scale is never 0.
    cairo_matrix_invert(&wp);
    if (!g->clip) {
        // No clip of its own: the whole surface the context can draw on.
        cairo_save(g->cr);
        cairo_set_matrix(g->cr, &g->base);
        double x1, y1, x2, y2;
        // Under base alone the extents come out in the space a stored clip uses, so the same
        // inverse serves both branches.
        cairo_clip_extents(g->cr, &x1, &y1, &x2, &y2);
        cairo_restore(g->cr);
        Figure f;
        f.closed = true;
        const double xs[] = {x1, x2, x2, x1};
        const double ys[] = {y1, y1, y2, y2};
        for (int i = 0; i < 4; ++i) {
            double px = xs[i], py = ys[i];
            cairo_matrix_transform_point(&wp, &px, &py);
            f.points.push_back({static_cast<REAL>(px), static_cast<REAL>(py)});
        }
        region->parts.assign(1, RegionPart{CombineModeReplace, false, {}});
        region->parts[0].path.figures.push_back(f);
        return Ok;
    }
    *region = *g->clip;
    // The copy is changed, not the graphics' own clip. An infinite part has no figures and passes
    // through as it is.
    for (RegionPart& part : region->parts)
        for (Figure& f : part.path.figures)
            for (PointF& p : f.points) {
                double px = p.X, py = p.Y;
                cairo_matrix_transform_point(&wp, &px, &py);
                p = {static_cast<REAL>(px), static_cast<REAL>(py)};
            }
    return Ok;
}

GpStatus GdipGraphicsClear(GpGraphics* g, ARGB colour)
{
    if (!g)
        return InvalidParameter;
    drawing d(g);
    // Replaces the pixels, alpha included; cairo's default operator would blend a translucent
    // colour over the old picture. The clip still limits the area.
    cairo_set_operator(d.cr(), CAIRO_OPERATOR_SOURCE);
    set_source_argb(d.cr(), colour);
    cairo_paint(d.cr());
    return Ok;
}

GpStatus GdipDrawLines(GpGraphics* g, GpPen* pen, const GpPointF* points, INT count)
{
    if (!g || !pen || !points || count < 2 || !finite_points(points, count))
        return InvalidParameter;
    drawing d(g);
    add_polygon(d.cr(), points, count, false);
    return stroke(g, pen);
}

// Differs from GdipDrawLines only in closing the path, which also gives a join instead of two ends
// at the first point.
GpStatus GdipDrawPolygon(GpGraphics* g, GpPen* pen, const GpPointF* points, INT count)
{
    if (!g || !pen || !points || count < 2 || !finite_points(points, count))
        return InvalidParameter;
    drawing d(g);
    add_polygon(d.cr(), points, count, true);
    return stroke(g, pen);
}

GpStatus GdipFillPolygon(GpGraphics* g, GpBrush* brush, const GpPointF* points, INT count, GpFillMode mode)
{
    if (!g || !brush || !points || count < 1 || !finite_points(points, count))
        return InvalidParameter;
    drawing d(g);
    add_polygon(d.cr(), points, count, true);
    cairo_set_fill_rule(d.cr(), rule(mode));
    apply_brush(d.cr(), brush);
    cairo_fill(d.cr());
    return Ok;
}

GpStatus GdipDrawEllipse(GpGraphics* g, GpPen* pen, REAL x, REAL y, REAL width, REAL height)
{
    if (!g || !pen || !finite(x, y, width, height))
        return InvalidParameter;
    drawing d(g);
    add_ellipse(d.cr(), x, y, width, height);
    return stroke(g, pen);
}

GpStatus GdipFillEllipse(GpGraphics* g, GpBrush* brush, REAL x, REAL y, REAL width, REAL height)
{
    if (!g || !brush || !finite(x, y, width, height))
        return InvalidParameter;
    drawing d(g);
    add_ellipse(d.cr(), x, y, width, height);
    apply_brush(d.cr(), brush);
    cairo_fill(d.cr());
    return Ok;
}

GpStatus GdipDrawArc(GpGraphics* g, GpPen* pen, REAL x, REAL y, REAL width, REAL height, REAL start, REAL sweep)
{
    if (!g || !pen || !finite(x, y, width, height, start, sweep))
        return InvalidParameter;
    drawing d(g);
    // A sweep beyond a full turn is cut to one, which add_arc draws as the whole ellipse: 400
    // becomes 360.
    add_arc(d.cr(), x, y, width, height, start, std::clamp(sweep, -360.0f, 360.0f), false);
    return stroke(g, pen);
}

GpStatus GdipFillPie(GpGraphics* g, GpBrush* brush, REAL x, REAL y, REAL width, REAL height, REAL start,
                     REAL sweep)
{
    if (!g || !brush || !finite(x, y, width, height, start, sweep))
        return InvalidParameter;
    drawing d(g);
    add_arc(d.cr(), x, y, width, height, start, std::clamp(sweep, -360.0f, 360.0f), true);
    apply_brush(d.cr(), brush);
    cairo_fill(d.cr());
    return Ok;
}

GpStatus GdipFillPath(GpGraphics* g, GpBrush* brush, GpPath* path)
{
    if (!g || !brush || !path)
        return InvalidParameter;
    drawing d(g);
    add_figures(d.cr(), *path);
    cairo_set_fill_rule(d.cr(), rule(path->mode));
    apply_brush(d.cr(), brush);
    cairo_fill(d.cr());
    return Ok;
}

GpStatus GdipFillRegion(GpGraphics* g, GpBrush* brush, GpRegion* region)
{
    if (!g || !brush || !region)
        return InvalidParameter;
    drawing d(g);
    cairo_t* cr = d.cr();
    const RegionPart& first = region->parts.front();
    // True for a path as base with only path cuts after it, and also for a lone path, as all_of
    // holds for an empty range. Other regions, such as one with an infinite base, are clipped to
    // and painted.
    const bool shaped = !first.infinite && std::all_of(region->parts.begin() + 1, region->parts.end(), [](const RegionPart& p) {
        return !p.infinite && (p.mode == CombineModeExclude || p.mode == CombineModeIntersect);
    });
    if (!shaped) {
        const GpStatus s = clip_to_region(cr, *region);
        if (s != Ok)
            return s;
        apply_brush(cr, brush);
        cairo_paint(cr);
        return Ok;
    }
    // A path with cuts (the ring and area fills): the cuts clip within the path's
    // pixel box and the path itself is filled, one rasterisation fewer than clipping
    // to it and painting.
    add_figures(cr, first.path);
    double x1, y1, x2, y2;
    cairo_fill_extents(cr, &x1, &y1, &x2, &y2);
    cairo_new_path(cr);
    // The box of its four corners on the device, in whole pixels.
    double cx[] = {x1, x2, x2, x1}, cy[] = {y1, y1, y2, y2};
    for (int i = 0; i < 4; ++i)
        cairo_user_to_device(cr, &cx[i], &cy[i]);
    const double l = std::floor(*std::min_element(cx, cx + 4)), r = std::ceil(*std::max_element(cx, cx + 4));
    const double t = std::floor(*std::min_element(cy, cy + 4)), b = std::ceil(*std::max_element(cy, cy + 4));
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    cairo_identity_matrix(cr);
    // Under the identity matrix these numbers are device pixels. One more pixel on each side keeps
    // soft edges whole. The world matrix comes back afterwards, since the figures are in world
    // units.
    cairo_rectangle(cr, l - 1, t - 1, r - l + 2, b - t + 2);
    cairo_clip(cr);
    cairo_set_matrix(cr, &m);
    // An exclusion removes what is inside its path and can be erased from a mask. An intersection
    // removes what is outside, so a region holding one goes the clipping way further down.
    const bool only_exclusions = std::all_of(region->parts.begin() + 1, region->parts.end(),
                                             [](const RegionPart& p) { return p.mode == CombineModeExclude; });
    if (only_exclusions) {
        // The coverage as a mask of the box: the path, less each cut.
        cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
        add_figures(cr, first.path);
        cairo_set_fill_rule(cr, rule(first.path.mode));
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        cairo_fill(cr);
        // Clearing with a fill touches only the inside of the figure, so cuts may overlap: a pixel
        // erased twice is simply empty.
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        for (auto p = region->parts.begin() + 1; p != region->parts.end(); ++p) {
            add_figures(cr, p->path);
            cairo_set_fill_rule(cr, rule(p->path.mode));
            cairo_fill(cr);
        }
        // Popping the group also brings back the operator from before it, so the brush is painted
        // through the mask normally and not with the clearing operator.
        cairo_pattern_t* mask = cairo_pop_group(cr);
        apply_brush(cr, brush);
        cairo_mask(cr, mask);
        cairo_pattern_destroy(mask);
        return Ok;
    }
    // The cuts alone, behind an infinite base, so that the first part is still a base;
    // clip_to_region passes over it. The path itself is then filled within that clip.
    GpRegion cuts;
    cuts.parts.assign(region->parts.begin() + 1, region->parts.end());
    cuts.parts.insert(cuts.parts.begin(), RegionPart{CombineModeReplace, true, {}});
    const GpStatus s = clip_to_region(cr, cuts);
    if (s != Ok)
        return s;
    add_figures(cr, first.path);
    cairo_set_fill_rule(cr, rule(first.path.mode));
    apply_brush(cr, brush);
    cairo_fill(cr);
    return Ok;
}

GpStatus GdipDrawImageRect(GpGraphics* g, GpImage* image, REAL x, REAL y, REAL width, REAL height)
{
    if (!g || !image || !finite(x, y, width, height))
        return InvalidParameter;
    if (image == g->image)
        return ObjectBusy; // an image cannot be drawn onto itself
    // Nothing to draw, and a scale of 0 must not reach cairo.
    if (width == 0 || height == 0)
        return Ok;
    // Fetched before the drawing starts, so a failure leaves the target untouched.
    cairo_surface_t* s = image_surface(image);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return OutOfMemory;
    }
    {
        drawing d(g);
        cairo_t* cr = d.cr();
        cairo_translate(cr, x, y);
        // A 100 pixel image drawn 50 wide gets a scale of 0.5. A negative width or height makes
        // the scale negative, so the image is mirrored about x or y.
        cairo_scale(cr, width / image->width, height / image->height);
        cairo_set_source_surface(cr, s, 0, 0);
        // Pad: the image's edge pixels stay whole where scaling samples past them.
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_rectangle(cr, 0, 0, image->width, image->height);
        cairo_fill(cr);
    }
    // Comes after the inner block, whose end has restored cr and with it the source that was set
    // there.
    cairo_surface_destroy(s);
    return Ok;
}

// At the image's size in pixels, one pixel per world unit.
GpStatus GdipDrawImage(GpGraphics* g, GpImage* image, REAL x, REAL y)
{
    if (!image)
        return InvalidParameter;
    return GdipDrawImageRect(g, image, x, y, static_cast<REAL>(image->width), static_cast<REAL>(image->height));
}

GpStatus GdipDrawImageI(GpGraphics* g, GpImage* image, INT x, INT y)
{
    return GdipDrawImage(g, image, static_cast<REAL>(x), static_cast<REAL>(y));
}

// ---------------------------------------------------------------------------
// Pens

GpStatus GdipCreatePen1(ARGB colour, REAL width, GpUnit unit, GpPen** pen)
{
    if (!pen)
        return InvalidParameter;
    *pen = nullptr;
    if (!finite(width) || width < 0 || unit < UnitWorld || unit > UnitMillimeter)
        return InvalidParameter;
    *pen = new GpPen{colour, width, unit};
    return Ok;
}
GpStatus GdipDeletePen(GpPen* pen)
{
    if (!pen)
        return InvalidParameter;
    delete pen;
    return Ok;
}
GpStatus GdipSetPenMiterLimit(GpPen* pen, REAL limit)
{
    if (!pen || !finite(limit))
        return InvalidParameter;
    // The miter length is never less than the line width, so a smaller limit is raised to 1.
    pen->miter_limit = std::max(1.0f, limit);
    return Ok;
}
GpStatus GdipSetPenLineJoin(GpPen* pen, LineJoin join)
{
    if (!pen || join < LineJoinMiter || join > LineJoinMiterClipped)
        return InvalidParameter;
    pen->join = join;
    return Ok;
}
GpStatus GdipSetPenDashStyle(GpPen* pen, DashStyle style)
{
    if (!pen || style < DashStyleSolid || style > DashStyleCustom)
        return InvalidParameter;
    // No custom pattern is kept with the pen, so that style is stored, and drawn, as solid.
    pen->dash = style == DashStyleCustom ? DashStyleSolid : style;
    return Ok;
}
GpStatus GdipGetPenWidth(GpPen* pen, REAL* width)
{
    if (!pen || !width)
        return InvalidParameter;
    *width = pen->width;
    return Ok;
}
GpStatus GdipGetPenColor(GpPen* pen, ARGB* colour)
{
    if (!pen || !colour)
        return InvalidParameter;
    *colour = pen->colour;
    return Ok;
}

// ---------------------------------------------------------------------------
// Brushes

GpStatus GdipCreateSolidFill(ARGB colour, GpSolidFill** brush)
{
    if (!brush)
        return InvalidParameter;
    *brush = new GpSolidFill;
    (*brush)->colour = colour;
    return Ok;
}

GpStatus GdipCreatePathGradientFromPath(const GpPath* path, GpPathGradient** brush)
{
    if (!brush)
        return InvalidParameter;
    *brush = nullptr;
    if (!path || path->figures.empty() || path->figures[0].points.size() < 2)
        return InvalidParameter;
    auto* b = new GpPathGradient;
    b->kind = BrushKind::gradient;
    // Copies the points of the first figure, so the path may be deleted afterwards; later figures
    // do not enter the gradient.
    b->points = path->figures[0].points;
    double sx = 0, sy = 0;
    for (const PointF& p : b->points)
        sx += p.X, sy += p.Y;
    // The centre is the mean of the points: (0,0), (4,0), (4,4), (0,4) give (2,2). Points crowded
    // on one side pull it that way.
    b->centre = {static_cast<REAL>(sx / b->points.size()), static_cast<REAL>(sy / b->points.size())};
    // One white entry to begin with, so that apply_brush finds a last colour even if the setter is
    // not called.
    b->surround.assign(1, 0xFFFFFFFF);
    *brush = b;
    return Ok;
}
GpStatus GdipSetPathGradientCenterColor(GpPathGradient* brush, ARGB colour)
{
    if (!brush)
        return InvalidParameter;
    brush->centre_colour = colour;
    return Ok;
}
GpStatus GdipGetPathGradientCenterPoint(GpPathGradient* brush, GpPointF* point)
{
    if (!brush || !point)
        return InvalidParameter;
    *point = brush->centre;
    return Ok;
}
GpStatus GdipGetPathGradientPointCount(GpPathGradient* brush, INT* count)
{
    if (!brush || !count)
        return InvalidParameter;
    *count = static_cast<INT>(brush->points.size());
    return Ok;
}
GpStatus GdipSetPathGradientSurroundColorsWithCount(GpPathGradient* brush, const ARGB* colours, INT* count)
{
    if (!brush || !colours || !count || *count < 1 || *count > static_cast<INT>(brush->points.size()))
        return InvalidParameter;
    brush->surround.assign(colours, colours + *count);
    return Ok;
}

GpStatus GdipCreateTexture(GpImage* image, GpWrapMode mode, GpTexture** texture)
{
    if (!texture)
        return InvalidParameter;
    *texture = nullptr;
    if (!image || mode < WrapModeTile || mode > WrapModeClamp)
        return InvalidParameter;
    // The brush gets a copy of the pixels, because this surface may be the image's own or point
    // into its bytes. Later drawing on the image, or its disposal, then does not reach the brush.
    cairo_surface_t* src = image_surface(image);
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image->width, image->height);
    // Both surfaces are made before either is tested, so one branch can release both whichever
    // failed.
    if (cairo_surface_status(src) != CAIRO_STATUS_SUCCESS || cairo_surface_status(copy) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(src);
        cairo_surface_destroy(copy);
        return OutOfMemory;
    }
    cairo_t* cr = cairo_create(copy);
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(src);
    auto* t = new GpTexture;
    t->kind = BrushKind::texture;
    t->texture = copy;
    t->wrap = mode;
    *texture = t;
    return Ok;
}

GpStatus GdipDeleteBrush(GpBrush* brush)
{
    if (!brush)
        return InvalidParameter;
    delete brush;
    return Ok;
}

// ---------------------------------------------------------------------------
// Paths and regions

GpStatus GdipCreatePath(GpFillMode mode, GpPath** path)
{
    if (!path)
        return InvalidParameter;
    *path = new GpPath{mode, {}};
    return Ok;
}
GpStatus GdipDeletePath(GpPath* path)
{
    if (!path)
        return InvalidParameter;
    delete path;
    return Ok;
}
GpStatus GdipAddPathLine2(GpPath* path, const GpPointF* points, INT count)
{
    if (!path || !points || count < 1 || !finite_points(points, count))
        return InvalidParameter;
    // Points continue the last figure while it is open, so two calls in a row are joined by a
    // line. After a closed figure, or on an empty path, a new figure begins.
    if (path->figures.empty() || path->figures.back().closed)
        path->figures.emplace_back();
    path->figures.back().points.insert(path->figures.back().points.end(), points, points + count);
    return Ok;
}
GpStatus GdipAddPathPolygon(GpPath* path, const GpPointF* points, INT count)
{
    if (!path || !points || count < 3 || !finite_points(points, count))
        return InvalidParameter;
    path->figures.push_back(Figure{std::vector<PointF>(points, points + count), true});
    return Ok;
}
GpStatus GdipClosePathFigure(GpPath* path)
{
    if (!path)
        return InvalidParameter;
    // Closing an empty path, or a figure already closed, changes nothing and still returns Ok.
    if (!path->figures.empty())
        path->figures.back().closed = true;
    return Ok;
}
GpStatus GdipGetPointCount(GpPath* path, INT* count)
{
    if (!path || !count)
        return InvalidParameter;
    INT n = 0;
    for (const Figure& f : path->figures)
        n += static_cast<INT>(f.points.size());
    *count = n;
    return Ok;
}
GpStatus GdipCreateRegion(GpRegion** region)
{
    if (!region)
        return InvalidParameter;
    *region = new GpRegion;
    return Ok;
}
GpStatus GdipCreateRegionPath(GpPath* path, GpRegion** region)
{
    if (!region)
        return InvalidParameter;
    *region = nullptr;
    if (!path)
        return InvalidParameter;
    auto* r = new GpRegion;
    // Takes the place of the infinite part a new region starts with. The path is copied, so the
    // caller may change or delete it.
    r->parts[0] = RegionPart{CombineModeReplace, false, *path};
    *region = r;
    return Ok;
}
GpStatus GdipDeleteRegion(GpRegion* region)
{
    if (!region)
        return InvalidParameter;
    delete region;
    return Ok;
}
GpStatus GdipCombineRegionPath(GpRegion* region, GpPath* path, CombineMode mode)
{
    if (!region || !path)
        return InvalidParameter;
    if (mode != CombineModeReplace && mode != CombineModeIntersect && mode != CombineModeExclude)
        return NotImplemented;
    // Replace throws away the earlier steps; the others are appended and later applied in the
    // order of the calls. Nothing is worked out here, so the cost comes when the region is used.
    if (mode == CombineModeReplace)
        region->parts.assign(1, RegionPart{CombineModeReplace, false, *path});
    else
        region->parts.push_back(RegionPart{mode, false, *path});
    return Ok;
}
// Only a lone infinite part counts: an infinite base with a cut after it gives FALSE. The graphics
// has to be given but does not affect the answer.
GpStatus GdipIsInfiniteRegion(GpRegion* region, GpGraphics* g, BOOL* result)
{
    if (!region || !g || !result)
        return InvalidParameter;
    *result = region->parts.size() == 1 && region->parts[0].infinite;
    return Ok;
}

// ---------------------------------------------------------------------------
// Matrices

GpStatus GdipCreateMatrix(GpMatrix** matrix)
{
    if (!matrix)
        return InvalidParameter;
    *matrix = new GpMatrix{identity()};
    return Ok;
}
GpStatus GdipCreateMatrix2(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy, GpMatrix** matrix)
{
    if (!matrix)
        return InvalidParameter;
    *matrix = nullptr;
    if (!finite(m11, m12, m21, m22, dx, dy))
        return InvalidParameter;
    auto* m = new GpMatrix;
    cairo_matrix_init(&m->m, m11, m12, m21, m22, dx, dy);
    *matrix = m;
    return Ok;
}
GpStatus GdipDeleteMatrix(GpMatrix* matrix)
{
    if (!matrix)
        return InvalidParameter;
    delete matrix;
    return Ok;
}
GpStatus GdipGetMatrixElements(const GpMatrix* matrix, REAL* e)
{
    if (!matrix || !e)
        return InvalidParameter;
    const cairo_matrix_t& m = matrix->m;
    e[0] = static_cast<REAL>(m.xx);
    e[1] = static_cast<REAL>(m.yx);
    e[2] = static_cast<REAL>(m.xy);
    e[3] = static_cast<REAL>(m.yy);
    e[4] = static_cast<REAL>(m.x0);
    e[5] = static_cast<REAL>(m.y0);
    return Ok;
}
GpStatus GdipSetMatrixElements(GpMatrix* matrix, REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy)
{
    if (!matrix || !finite(m11, m12, m21, m22, dx, dy))
        return InvalidParameter;
    cairo_matrix_init(&matrix->m, m11, m12, m21, m22, dx, dy);
    return Ok;
}

// ---------------------------------------------------------------------------
// Images

GpStatus GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0,
                                   GpBitmap** bitmap)
{
    if (!bitmap)
        return InvalidParameter;
    *bitmap = nullptr;
    const int bpp = bytes_per_pixel(format);
    if (bpp == 0 || width <= 0 || height <= 0)
        return InvalidParameter;
    if (width > kSurfaceLimit || height > kSurfaceLimit)
        return OutOfMemory;
    auto* b = new GpBitmap;
    b->width = width;
    b->height = height;
    b->format = format;
    if (scan0) {
        // The product is taken in 64 bits. A stride shorter than a row is refused, which also
        // rules out a negative one.
        if (static_cast<std::int64_t>(stride) < static_cast<std::int64_t>(width) * bpp) {
            delete b;
            return InvalidParameter;
        }
        // The caller's memory is used in place, not copied, so it has to outlive the image;
        // drawing is put back into it.
        b->scan0 = scan0;
        b->stride = stride;
    } else {
        // Rows are rounded up to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and get
        // 16.
        b->stride = (width * bpp + 3) / 4 * 4;
        try {
            // Zero bytes make a new image transparent black, or black in the formats without
            // alpha.
            b->own.assign(static_cast<std::size_t>(b->stride) * height, 0);
        } catch (const std::bad_alloc&) {
            delete b;
            return OutOfMemory;
        }
        b->scan0 = b->own.data();
    }
    *bitmap = b;
    return Ok;
}

GpStatus GdipDisposeImage(GpImage* image)
{
    if (!image)
        return InvalidParameter;
    // An open graphics points at the image and may draw straight into its bytes, so it has to be
    // deleted first.
    if (image->graphics > 0)
        return ObjectBusy;
    delete image;
    return Ok;
}
GpStatus GdipGetImageWidth(GpImage* image, UINT* width)
{
    if (!image || !width)
        return InvalidParameter;
    *width = static_cast<UINT>(image->width);
    return Ok;
}
GpStatus GdipGetImageHeight(GpImage* image, UINT* height)
{
    if (!image || !height)
        return InvalidParameter;
    *height = static_cast<UINT>(image->height);
    return Ok;
}
GpStatus GdipBitmapGetPixel(GpBitmap* bitmap, INT x, INT y, ARGB* colour)
{
    if (!bitmap || !colour || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height)
        return InvalidParameter;
    std::uint32_t v = 0;
    // With a graphics open the image's bytes may be out of date, so the pixel is taken from the
    // surface, after a flush.
    if (bitmap->surface) {
        cairo_surface_flush(bitmap->surface);
        const unsigned char* d = cairo_image_surface_get_data(bitmap->surface);
        std::memcpy(&v, d + static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(bitmap->surface) + 4 * x,
                    4);
    } else {
        // A view of one pixel: a copy of the image's description whose scan0 is moved to the pixel
        // asked for. read_pixels then handles the format, and v comes out premultiplied as in the
        // other branch.
        GpImage one = *bitmap;
        one.own.clear();
        one.scan0 = bitmap->scan0 + static_cast<std::ptrdiff_t>(y) * bitmap->stride + x * bytes_per_pixel(bitmap->format);
        one.width = 1;
        one.height = 1;
        read_pixels(&one, reinterpret_cast<unsigned char*>(&v), 4);
    }
    *colour = unpremultiply(v);
    return Ok;
}

// ---------------------------------------------------------------------------
// Fonts and text

GpStatus GdipCreateFontFamilyFromName(const WCHAR* name, GpFontCollection* collection, GpFontFamily** family)
{
    if (!family)
        return InvalidParameter;
    *family = nullptr;
    if (!name || collection)
        return InvalidParameter;
    if (!started())
        return GdiplusNotInitialized;
    const std::string wanted = utf8(name, -1);
    const char* alias = metric_alias(wanted);
    FcPattern* pat = FcPatternCreate();
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(wanted.c_str()));
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    std::string found;
    if (match) {
        FcChar8* fam = nullptr;
        for (int i = 0; found.empty() && FcPatternGetString(match, FC_FAMILY, i, &fam) == FcResultMatch; ++i) {
            const std::string f = reinterpret_cast<const char*>(fam);
            if (equal_ci(f, wanted) || (alias && equal_ci(f, alias)))
                found = f;
        }
        FcPatternDestroy(match);
    }
    if (found.empty())
        return FontFamilyNotFound;
    *family = new GpFontFamily{found};
    return Ok;
}
GpStatus GdipDeleteFontFamily(GpFontFamily* family)
{
    if (!family)
        return InvalidParameter;
    delete family;
    return Ok;
}
GpStatus GdipGetFamilyName(const GpFontFamily* family, WCHAR name[32], WORD)
{
    if (!family || !name)
        return InvalidParameter;
    std::size_t i = 0;
    // Stops after 31 characters, which leaves room for the zero in the 32 the caller provides.
    for (; i < 31 && i < family->name.size(); ++i)
        name[i] = static_cast<unsigned char>(family->name[i]);
    name[i] = 0;
    return Ok;
}
// Only the bold and italic bits of the style are kept, the two that choose a face; the metric and
// layout functions look at no others.
GpStatus GdipCreateFont(const GpFontFamily* family, REAL size, INT style, GpUnit unit, GpFont** font)
{
    if (!font)
        return InvalidParameter;
    *font = nullptr;
    if (!family || !finite(size) || size <= 0 || unit == UnitDisplay || unit < UnitWorld || unit > UnitMillimeter)
        return InvalidParameter;
    *font = new GpFont{*family, size, style & 3, unit};
    return Ok;
}
GpStatus GdipDeleteFont(GpFont* font)
{
    if (!font)
        return InvalidParameter;
    delete font;
    return Ok;
}
GpStatus GdipGetFontSize(GpFont* font, REAL* size)
{
    if (!font || !size)
        return InvalidParameter;
    *size = font->size;
    return Ok;
}
GpStatus GdipGetFontStyle(GpFont* font, INT* style)
{
    if (!font || !style)
        return InvalidParameter;
    *style = font->style;
    return Ok;
}

namespace
{
// One design-unit value of the family's font file for the style.
template <class F>
GpStatus family_metric(const GpFontFamily* family, INT style, UINT16* out, F pick)
{
    // The result is in design units, so it means something only beside GdipGetEmHeight for the
    // same family and style.
    if (!family || !out)
        return InvalidParameter;
    const auto m = metrics_of(family->name, style);
    if (!m)
        return FontStyleNotFound;
    *out = static_cast<UINT16>(pick(*m));
    return Ok;
}
} // namespace

GpStatus GdipGetCellAscent(const GpFontFamily* family, INT style, UINT16* ascent)
{
    return family_metric(family, style, ascent, [](const face_metrics& m) { return m.win_ascent; });
}
GpStatus GdipGetCellDescent(const GpFontFamily* family, INT style, UINT16* descent)
{
    return family_metric(family, style, descent, [](const face_metrics& m) { return m.win_descent; });
}
GpStatus GdipGetEmHeight(const GpFontFamily* family, INT style, UINT16* height)
{
    return family_metric(family, style, height, [](const face_metrics& m) { return m.upem; });
}
GpStatus GdipGetFontHeightGivenDPI(const GpFont* font, REAL dpi, REAL* height)
{
    if (!font || !height || !finite(dpi))
        return InvalidParameter;
    const auto m = metrics_of(font->family.name, font->style);
    if (!m)
        return FontStyleNotFound;
    // The size in pixels at that resolution.
    double px = font->size;
    // Physical units depend on dpi and the rest pass through as pixels. 12 points at 300 dpi are
    // 50 pixels; with a line spacing of 2300 in an em of 2000 the height is 57.5.
    switch (font->unit) {
    case UnitPoint:
        px = font->size * dpi / 72.0;
        break;
    case UnitInch:
        px = font->size * dpi;
        break;
    case UnitDocument:
        px = font->size * dpi / 300.0;
        break;
    case UnitMillimeter:
        px = font->size * dpi / 25.4;
        break;
    default:
        break;
    }
    *height = static_cast<REAL>(m->line_spacing * px / m->upem);
    return Ok;
}

GpStatus GdipDrawString(GpGraphics* g, const WCHAR* text, INT length, const GpFont* font, const RectF* layout,
                        const GpStringFormat* format, const GpBrush* brush)
{
    if (!g || !text || !font || !layout || !brush || format || !finite(layout->X, layout->Y))
        return InvalidParameter;
    // The rectangle serves as an origin only: wrapping or clipping to a size is not offered.
    if (layout->Width != 0 || layout->Height != 0)
        return NotImplemented;
    const std::string s = utf8(text, length);
    if (s.empty())
        return Ok;
    // Asked for before the shared lock is taken, as it may read a font file and has a mutex of its
    // own.
    const auto m = metrics_of(font->family.name, font->style);
    if (!m)
        return FontStyleNotFound;
    const double em = font_pixels(font);
    std::lock_guard lock(shared().mutex);
    if (!shared().font_map)
        return GdiplusNotInitialized;
    // Declared after the lock, so cr is restored before the mutex is released.
    drawing d(g);
    cairo_t* cr = d.cr();
    // Moves the origin to the start of the baseline: a sixth of an em in from the left and the
    // ascent down from the top. For 24 pixels and an ascent of 1800 in an em of 2000 that is 4 to
    // the right and 21.6 down.
    cairo_translate(cr, layout->X + em / 6.0, layout->Y + em * m->win_ascent / m->upem);
    cairo_scale(cr, em / kLayoutSize, em / kLayoutSize);
    PangoContext* ctx = text_context(g->hint);
    // Has to follow the translation and scale, as it hands the current matrix of cr to pango.
    pango_cairo_update_context(cr, ctx);
    PangoLayout* pl = text_layout(ctx, font, s);
    const double baseline = pango_layout_get_baseline(pl) / static_cast<double>(PANGO_SCALE);
    // pango draws a layout with its top left corner at the current point. Starting above the
    // origin by pango's own baseline puts the text's baseline exactly on it, so the font's ascent
    // used above sets the height.
    cairo_move_to(cr, 0, -baseline);
    apply_brush(cr, brush);
    pango_cairo_show_layout(cr, pl);
    g_object_unref(pl);
    g_object_unref(ctx);
    return Ok;
}

GpStatus GdipMeasureString(GpGraphics* g, const WCHAR* text, INT length, const GpFont* font, const RectF* layout,
                           const GpStringFormat* format, RectF* box, INT* codepoints_fitted, INT* lines_filled)
{
    if (!g || !text || !font || !layout || !box || format)
        return InvalidParameter;
    const std::string s = utf8(text, length);
    *box = RectF{layout->X, layout->Y, 0, 0};
    // The outputs are set before the checks that follow, so an empty text or a failure leaves a
    // box of no size at the origin and counts of 0.
    if (codepoints_fitted)
        *codepoints_fitted = 0;
    if (lines_filled)
        *lines_filled = 0;
    if (s.empty())
        return Ok;
    const auto m = metrics_of(font->family.name, font->style);
    if (!m)
        return FontStyleNotFound;
    const double em = font_pixels(font);
    std::lock_guard lock(shared().mutex);
    if (!shared().font_map)
        return GdiplusNotInitialized;
    PangoContext* ctx = text_context(g->hint);
    PangoLayout* pl = text_layout(ctx, font, s);
    PangoRectangle logical;
    pango_layout_get_extents(pl, nullptr, &logical);
    g_object_unref(pl);
    g_object_unref(ctx);
    // From pango units to layout pixels, then to the font's size: 2048 layout pixels at an em of
    // 24 are 2048 * 24 / 1024 = 48.
    const double width = logical.width / static_cast<double>(PANGO_SCALE) * em / kLayoutSize;
    // A third of an em is the margin of a sixth on both sides; GdipDrawString starts the text
    // after the left one. The 48 above becomes 56 for an em of 24.
    box->Width = static_cast<REAL>(width + em / 3.0);
    box->Height = static_cast<REAL>(em * m->line_spacing / m->upem);
    if (codepoints_fitted)
        *codepoints_fitted = length < 0 ? static_cast<INT>(s.size()) : length;
    if (lines_filled)
        *lines_filled = 1;
    return Ok;
}

} // namespace Gdiplus
