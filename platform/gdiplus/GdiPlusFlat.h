// The GDI+ flat calls the 2D canvas draws with, over cairo and pango. Handles
// are opaque objects of this layer; every call answers a GDI+ status and
// draws nothing when it fails. Coordinates, sizes and matrix elements that
// are not finite and world transforms that cannot be inverted are refused
// with InvalidParameter before they reach cairo, which would otherwise draw
// garbage or lock its context into an error state.
//
// Choices of this layer where GDI+'s own behaviour is not pinned down:
// - the page unit UnitDisplay is the device pixel, and so is UnitPixel;
// - pens narrower than one device pixel are drawn one pixel wide; caps are
//   flat, joins beyond the miter limit are clipped at it (cairo's bevel);
// - dash patterns in pen widths: dash 3 on 1 off, dot 1 on 1 off, dash-dot
//   3 1 1 1, dash-dot-dot 3 1 1 1 1 1;
// - a path gradient's centre is the mean of its points; the colours blend
//   from the centre to each edge as a cairo mesh of one patch per edge;
// - the clip of a Graphics without a clip of its own is its whole surface;
// - an 8bppIndexed image without a palette shows each index as an opaque
//   grey of that level;
// - texts: see GdipDrawString and GdipMeasureString below.
#pragma once

#include "platform/win32/Types.h"

#include <cstdint>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace Gdiplus
{

using REAL = float;
using UINT16 = std::uint16_t;
using ARGB = DWORD;
using PixelFormat = INT;
using GraphicsState = UINT;

enum Status {
    Ok = 0,
    GenericError = 1,
    InvalidParameter = 2,
    OutOfMemory = 3,
    ObjectBusy = 4,
    InsufficientBuffer = 5,
    NotImplemented = 6,
    Win32Error = 7,
    WrongState = 8,
    Aborted = 9,
    FileNotFound = 10,
    ValueOverflow = 11,
    AccessDenied = 12,
    UnknownImageFormat = 13,
    FontFamilyNotFound = 14,
    FontStyleNotFound = 15,
    NotTrueTypeFont = 16,
    UnsupportedGdiplusVersion = 17,
    GdiplusNotInitialized = 18,
};
using GpStatus = Status;

enum Unit { UnitWorld = 0, UnitDisplay = 1, UnitPixel = 2, UnitPoint = 3, UnitInch = 4, UnitDocument = 5, UnitMillimeter = 6 };
using GpUnit = Unit;
enum SmoothingMode {
    SmoothingModeInvalid = -1,
    SmoothingModeDefault = 0,
    SmoothingModeHighSpeed = 1,
    SmoothingModeHighQuality = 2,
    SmoothingModeNone = 3,
    SmoothingModeAntiAlias = 4,
};
enum TextRenderingHint {
    TextRenderingHintSystemDefault = 0,
    TextRenderingHintSingleBitPerPixelGridFit = 1,
    TextRenderingHintSingleBitPerPixel = 2,
    TextRenderingHintAntiAliasGridFit = 3,
    TextRenderingHintAntiAlias = 4,
    TextRenderingHintClearTypeGridFit = 5,
};
enum LineJoin { LineJoinMiter = 0, LineJoinBevel = 1, LineJoinRound = 2, LineJoinMiterClipped = 3 };
enum DashStyle {
    DashStyleSolid = 0,
    DashStyleDash = 1,
    DashStyleDot = 2,
    DashStyleDashDot = 3,
    DashStyleDashDotDot = 4,
    DashStyleCustom = 5,
};
enum FillMode { FillModeAlternate = 0, FillModeWinding = 1 };
using GpFillMode = FillMode;
enum CombineMode {
    CombineModeReplace = 0,
    CombineModeIntersect = 1,
    CombineModeUnion = 2,
    CombineModeXor = 3,
    CombineModeExclude = 4,
    CombineModeComplement = 5,
};
enum MatrixOrder { MatrixOrderPrepend = 0, MatrixOrderAppend = 1 };
enum WrapMode { WrapModeTile = 0, WrapModeTileFlipX = 1, WrapModeTileFlipY = 2, WrapModeTileFlipXY = 3, WrapModeClamp = 4 };
using GpWrapMode = WrapMode;
enum FontStyle { FontStyleRegular = 0, FontStyleBold = 1, FontStyleItalic = 2, FontStyleBoldItalic = 3 };

inline constexpr PixelFormat PixelFormat8bppIndexed = 0x00030803;
inline constexpr PixelFormat PixelFormat24bppRGB = 0x00021808;
inline constexpr PixelFormat PixelFormat32bppARGB = 0x0026200A;
inline constexpr PixelFormat PixelFormat32bppPARGB = 0x000E200B;

struct PointF {
    REAL X = 0.0f;
    REAL Y = 0.0f;
};
using GpPointF = PointF;
struct RectF {
    REAL X = 0.0f;
    REAL Y = 0.0f;
    REAL Width = 0.0f;
    REAL Height = 0.0f;
};
using GpRectF = RectF;

struct GdiplusStartupInput {
    UINT32 GdiplusVersion = 1;
    void* DebugEventCallback = nullptr;
    BOOL SuppressBackgroundThread = FALSE;
    BOOL SuppressExternalCodecs = FALSE;
};
struct GdiplusStartupOutput {
    void* NotificationHook = nullptr;
    void* NotificationUnhook = nullptr;
};

struct GpGraphics;
struct GpPen;
struct GpPath;
struct GpRegion;
struct GpMatrix;
struct GpFontFamily;
struct GpFont;
struct GpFontCollection;
struct GpStringFormat;
struct GpImageAttributes;

// Brushes and images are handles too; their fields are this layer's own. They
// are spelt out here only so that a GpBitmap* is a GpImage* and a GpSolidFill*
// a GpBrush*, as with GDI+.
enum class BrushKind { solid, gradient, texture };

struct GpBrush {
    BrushKind kind = BrushKind::solid;
    ARGB colour = 0; // solid
    // gradient
    std::vector<PointF> points;
    PointF centre;
    ARGB centre_colour = 0xFFFFFFFF;
    std::vector<ARGB> surround;
    // texture: a copy of the image at the time the brush was made
    cairo_surface_t* texture = nullptr;
    WrapMode wrap = WrapModeTile;

    ~GpBrush();
};
struct GpSolidFill : GpBrush {};
struct GpPathGradient : GpBrush {};
struct GpTexture : GpBrush {};

struct GpImage {
    int width = 0;
    int height = 0;
    int stride = 0;
    PixelFormat format = PixelFormat32bppARGB;
    BYTE* scan0 = nullptr;      // the pixels in the format's layout
    std::vector<BYTE> own;      // this layer's memory when no scan0 was given
    cairo_surface_t* surface = nullptr; // while a Graphics draws on the image
    bool direct = false;        // the surface is scan0 itself (32bppPARGB)
    int graphics = 0;
};
struct GpBitmap : GpImage {};


// Start-up and shut-down count: the shared font map lives from the first
// start to the last shut-down.
GpStatus GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output);
void GdiplusShutdown(ULONG_PTR token);
// How many start-ups are not yet shut down (this layer's own, for tests).
int GdiplusStartupCount();

// Graphics. GdipCreateFromHDC takes only this layer's device contexts
// (platform/gdiplus/DeviceContext.h) and fails on any other handle.
GpStatus GdipCreateFromHDC(HDC hdc, GpGraphics** graphics);
GpStatus GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics);
GpStatus GdipDeleteGraphics(GpGraphics* graphics);
GpStatus GdipSetPageUnit(GpGraphics* graphics, GpUnit unit);
GpStatus GdipGetPageUnit(GpGraphics* graphics, GpUnit* unit);
GpStatus GdipSetSmoothingMode(GpGraphics* graphics, SmoothingMode mode);
GpStatus GdipGetSmoothingMode(GpGraphics* graphics, SmoothingMode* mode);
GpStatus GdipSetTextRenderingHint(GpGraphics* graphics, TextRenderingHint hint);
GpStatus GdipGetTextRenderingHint(GpGraphics* graphics, TextRenderingHint* hint);
GpStatus GdipSetWorldTransform(GpGraphics* graphics, GpMatrix* matrix);
GpStatus GdipGetWorldTransform(GpGraphics* graphics, GpMatrix* matrix);
GpStatus GdipResetWorldTransform(GpGraphics* graphics);
GpStatus GdipMultiplyWorldTransform(GpGraphics* graphics, const GpMatrix* matrix, MatrixOrder order);
GpStatus GdipTranslateWorldTransform(GpGraphics* graphics, REAL dx, REAL dy, MatrixOrder order);
GpStatus GdipScaleWorldTransform(GpGraphics* graphics, REAL sx, REAL sy, MatrixOrder order);
GpStatus GdipRotateWorldTransform(GpGraphics* graphics, REAL angle, MatrixOrder order);
GpStatus GdipSetClipRect(GpGraphics* graphics, REAL x, REAL y, REAL width, REAL height, CombineMode mode);
GpStatus GdipResetClip(GpGraphics* graphics);
GpStatus GdipGetClip(GpGraphics* graphics, GpRegion* region);
GpStatus GdipGraphicsClear(GpGraphics* graphics, ARGB colour);
GpStatus GdipDrawLines(GpGraphics* graphics, GpPen* pen, const GpPointF* points, INT count);
GpStatus GdipDrawPolygon(GpGraphics* graphics, GpPen* pen, const GpPointF* points, INT count);
GpStatus GdipFillPolygon(GpGraphics* graphics, GpBrush* brush, const GpPointF* points, INT count, GpFillMode mode);
GpStatus GdipDrawEllipse(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height);
GpStatus GdipFillEllipse(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height);
// Angles in degrees, clockwise from +x on the device (y down).
GpStatus GdipDrawArc(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width, REAL height, REAL start,
                     REAL sweep);
GpStatus GdipFillPie(GpGraphics* graphics, GpBrush* brush, REAL x, REAL y, REAL width, REAL height, REAL start,
                     REAL sweep);
GpStatus GdipFillPath(GpGraphics* graphics, GpBrush* brush, GpPath* path);
GpStatus GdipFillRegion(GpGraphics* graphics, GpBrush* brush, GpRegion* region);
GpStatus GdipDrawImage(GpGraphics* graphics, GpImage* image, REAL x, REAL y);
GpStatus GdipDrawImageI(GpGraphics* graphics, GpImage* image, INT x, INT y);
GpStatus GdipDrawImageRect(GpGraphics* graphics, GpImage* image, REAL x, REAL y, REAL width, REAL height);

// Pens: width in the given unit (UnitWorld: world units, UnitPixel: pixels).
GpStatus GdipCreatePen1(ARGB colour, REAL width, GpUnit unit, GpPen** pen);
GpStatus GdipDeletePen(GpPen* pen);
GpStatus GdipSetPenMiterLimit(GpPen* pen, REAL limit);
GpStatus GdipSetPenLineJoin(GpPen* pen, LineJoin join);
GpStatus GdipSetPenDashStyle(GpPen* pen, DashStyle style);
GpStatus GdipGetPenWidth(GpPen* pen, REAL* width);
GpStatus GdipGetPenColor(GpPen* pen, ARGB* colour);

// Brushes.
GpStatus GdipCreateSolidFill(ARGB colour, GpSolidFill** brush);
GpStatus GdipCreatePathGradientFromPath(const GpPath* path, GpPathGradient** brush);
GpStatus GdipSetPathGradientCenterColor(GpPathGradient* brush, ARGB colour);
GpStatus GdipGetPathGradientCenterPoint(GpPathGradient* brush, GpPointF* point);
GpStatus GdipGetPathGradientPointCount(GpPathGradient* brush, INT* count);
GpStatus GdipSetPathGradientSurroundColorsWithCount(GpPathGradient* brush, const ARGB* colours, INT* count);
// Tiles the image, one image pixel per world unit from the world origin.
GpStatus GdipCreateTexture(GpImage* image, GpWrapMode mode, GpTexture** texture);
GpStatus GdipDeleteBrush(GpBrush* brush);

// Paths and regions.
GpStatus GdipCreatePath(GpFillMode mode, GpPath** path);
GpStatus GdipDeletePath(GpPath* path);
GpStatus GdipAddPathLine2(GpPath* path, const GpPointF* points, INT count);
GpStatus GdipAddPathPolygon(GpPath* path, const GpPointF* points, INT count);
GpStatus GdipClosePathFigure(GpPath* path);
GpStatus GdipGetPointCount(GpPath* path, INT* count);
GpStatus GdipCreateRegion(GpRegion** region);
GpStatus GdipCreateRegionPath(GpPath* path, GpRegion** region);
GpStatus GdipDeleteRegion(GpRegion* region);
GpStatus GdipCombineRegionPath(GpRegion* region, GpPath* path, CombineMode mode);
GpStatus GdipIsInfiniteRegion(GpRegion* region, GpGraphics* graphics, BOOL* result);

// Matrices, elements in GDI+ order (m11, m12, m21, m22, dx, dy).
GpStatus GdipCreateMatrix(GpMatrix** matrix);
GpStatus GdipCreateMatrix2(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy, GpMatrix** matrix);
GpStatus GdipDeleteMatrix(GpMatrix* matrix);
GpStatus GdipGetMatrixElements(const GpMatrix* matrix, REAL* elements);
GpStatus GdipSetMatrixElements(GpMatrix* matrix, REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy);

// Images. A bitmap over a caller's scan0 keeps the caller's layout there:
// its pixels move into a cairo surface while a Graphics draws on it and back
// when that Graphics is deleted. A null scan0 gives memory of this layer.
GpStatus GdipCreateBitmapFromScan0(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0,
                                   GpBitmap** bitmap);
GpStatus GdipDisposeImage(GpImage* image);
GpStatus GdipGetImageWidth(GpImage* image, UINT* width);
GpStatus GdipGetImageHeight(GpImage* image, UINT* height);
// Straight ARGB of one pixel of this layer's own memory or a caller's bitmap.
GpStatus GdipBitmapGetPixel(GpBitmap* bitmap, INT x, INT y, ARGB* colour);

// Fonts. A family is found when fontconfig matches the name to a font of
// that family, or "Arial", "Times New Roman" and "Courier New" to the
// metric-compatible Liberation family fontconfig binds to them; fontconfig's
// fall-back to some other family is no match (FontFamilyNotFound).
GpStatus GdipCreateFontFamilyFromName(const WCHAR* name, GpFontCollection* collection, GpFontFamily** family);
GpStatus GdipDeleteFontFamily(GpFontFamily* family);
GpStatus GdipGetFamilyName(const GpFontFamily* family, WCHAR name[32], WORD language);
GpStatus GdipCreateFont(const GpFontFamily* family, REAL size, INT style, GpUnit unit, GpFont** font);
GpStatus GdipDeleteFont(GpFont* font);
GpStatus GdipGetFontSize(GpFont* font, REAL* size);
GpStatus GdipGetFontStyle(GpFont* font, INT* style);
// Design units of the font file: the cell ascent is the OS/2 table's
// usWinAscent, the em height its units per em.
GpStatus GdipGetCellAscent(const GpFontFamily* family, INT style, UINT16* ascent);
GpStatus GdipGetCellDescent(const GpFontFamily* family, INT style, UINT16* descent);
GpStatus GdipGetEmHeight(const GpFontFamily* family, INT style, UINT16* height);
// The line spacing (hhea ascender − descender + line gap) at the font's size
// in pixels at that resolution.
GpStatus GdipGetFontHeightGivenDPI(const GpFont* font, REAL dpi, REAL* height);
// The first line's baseline lies one cell ascent below the layout
// rectangle's top; the text starts one sixth of an em right of its left
// edge. Layout is unhinted, without kerning changes by hinting, and scales
// with the world transform. Only a rectangle of width and height 0 (no
// wrapping, no clipping) is supported.
GpStatus GdipDrawString(GpGraphics* graphics, const WCHAR* text, INT length, const GpFont* font,
                        const RectF* layout, const GpStringFormat* format, const GpBrush* brush);
// The box is the advance widths summed plus one sixth of an em on each side,
// by the line spacing.
GpStatus GdipMeasureString(GpGraphics* graphics, const WCHAR* text, INT length, const GpFont* font,
                           const RectF* layout, const GpStringFormat* format, RectF* box, INT* codepoints_fitted,
                           INT* lines_filled);

} // namespace Gdiplus
