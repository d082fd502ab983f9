// The GDI+ stand-in's own rules: transform orders, refused input, surfaces, clips.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/gdiplus/DeviceContext.h"
#include "platform/gdiplus/GdiPlusFlat.h"

namespace {

using namespace Gdiplus;

class GdiplusFlat : public ::testing::Test {
protected:
    void SetUp() override
    {
        GdiplusStartupInput input;
        ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
        ASSERT_EQ(GdipCreateBitmapFromScan0(40, 30, 0, PixelFormat32bppARGB, nullptr, &bitmap), Ok);
        ASSERT_EQ(GdipGetImageGraphicsContext(bitmap, &g), Ok);
    }
    void TearDown() override
    {
        GdipDeleteGraphics(g);
        GdipDisposeImage(bitmap);
        GdiplusShutdown(token);
    }
    std::vector<float> world()
    {
        GpMatrix* m = nullptr;
        GdipCreateMatrix(&m);
        GdipGetWorldTransform(g, m);
        REAL e[6];
        GdipGetMatrixElements(m, e);
        GdipDeleteMatrix(m);
        return {e, e + 6};
    }
    ULONG_PTR token = 0;
    GpBitmap* bitmap = nullptr;
    GpGraphics* g = nullptr;
};

TEST_F(GdiplusFlat, StartupAndShutdownCount)
{
    const int before = GdiplusStartupCount();
    ULONG_PTR t = 0;
    GdiplusStartupInput input;
    ASSERT_EQ(GdiplusStartup(&t, &input, nullptr), Ok);
    EXPECT_EQ(GdiplusStartupCount(), before + 1);
    GdiplusShutdown(t);
    EXPECT_EQ(GdiplusStartupCount(), before);
    input.GdiplusVersion = 9;
    EXPECT_EQ(GdiplusStartup(&t, &input, nullptr), UnsupportedGdiplusVersion);
}

TEST_F(GdiplusFlat, PrependActsBeforeAndAppendAfterTheTransform)
{
    ASSERT_EQ(GdipScaleWorldTransform(g, 2, 3, MatrixOrderPrepend), Ok);
    // Prepended: the translation is scaled with the rest.
    ASSERT_EQ(GdipTranslateWorldTransform(g, 1, 1, MatrixOrderPrepend), Ok);
    EXPECT_EQ(world(), (std::vector<float>{2, 0, 0, 3, 2, 3}));
    // Appended: in device units, after the scale.
    ASSERT_EQ(GdipTranslateWorldTransform(g, 1, 1, MatrixOrderAppend), Ok);
    EXPECT_EQ(world(), (std::vector<float>{2, 0, 0, 3, 3, 4}));
    ASSERT_EQ(GdipResetWorldTransform(g), Ok);
    ASSERT_EQ(GdipRotateWorldTransform(g, 90, MatrixOrderPrepend), Ok);
    const auto r = world();
    EXPECT_NEAR(r[1], 1.0f, 1e-6f); // +x turns to +y (clockwise on the device)
    EXPECT_NEAR(r[2], -1.0f, 1e-6f);
}

TEST_F(GdiplusFlat, UnusableNumbersAreRefusedAndChangeNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    ASSERT_EQ(GdipScaleWorldTransform(g, 2, 2, MatrixOrderPrepend), Ok);
    const auto kept = world();
    EXPECT_EQ(GdipScaleWorldTransform(g, 0, 1, MatrixOrderPrepend), InvalidParameter); // singular
    EXPECT_EQ(GdipTranslateWorldTransform(g, nan, 0, MatrixOrderAppend), InvalidParameter);
    EXPECT_EQ(GdipRotateWorldTransform(g, inf, MatrixOrderPrepend), InvalidParameter);
    GpMatrix* m = nullptr;
    EXPECT_EQ(GdipCreateMatrix2(1, 0, 0, nan, 0, 0, &m), InvalidParameter);
    ASSERT_EQ(GdipCreateMatrix2(1, 2, 2, 4, 0, 0, &m), Ok); // determinant 0
    EXPECT_EQ(GdipSetWorldTransform(g, m), InvalidParameter);
    EXPECT_EQ(GdipMultiplyWorldTransform(g, m, MatrixOrderAppend), InvalidParameter);
    GdipDeleteMatrix(m);
    EXPECT_EQ(world(), kept);

    GpPen* pen = nullptr;
    ASSERT_EQ(GdipCreatePen1(0xFF000000, 1, UnitWorld, &pen), Ok);
    const PointF bad[] = {{0, 0}, {nan, 1}};
    EXPECT_EQ(GdipDrawLines(g, pen, bad, 2), InvalidParameter);
    EXPECT_EQ(GdipDrawEllipse(g, pen, 0, 0, inf, 1), InvalidParameter);
    GdipDeletePen(pen);
    // The context still draws afterwards.
    EXPECT_EQ(GdipGraphicsClear(g, 0xFF00FF00), Ok);
    ARGB c = 0;
    GdipDeleteGraphics(g);
    g = nullptr;
    ASSERT_EQ(GdipBitmapGetPixel(bitmap, 3, 3, &c), Ok);
    EXPECT_EQ(c, 0xFF00FF00u);
    ASSERT_EQ(GdipGetImageGraphicsContext(bitmap, &g), Ok);
}

TEST_F(GdiplusFlat, BitmapSizesAndStrides)
{
    GpBitmap* b = nullptr;
    EXPECT_EQ(GdipCreateBitmapFromScan0(32768, 1, 0, PixelFormat32bppARGB, nullptr, &b), OutOfMemory);
    EXPECT_EQ(GdipCreateBitmapFromScan0(0, 1, 0, PixelFormat32bppARGB, nullptr, &b), InvalidParameter);
    std::vector<BYTE> bytes(3 * 7, 0);
    EXPECT_EQ(GdipCreateBitmapFromScan0(3, 3, 8, PixelFormat24bppRGB, bytes.data(), &b), InvalidParameter);
    // Any stride of at least width × bytes per pixel, not only multiples of 4.
    ASSERT_EQ(GdipCreateBitmapFromScan0(2, 3, 7, PixelFormat24bppRGB, bytes.data(), &b), Ok);
    GpGraphics* bg = nullptr;
    ASSERT_EQ(GdipGetImageGraphicsContext(b, &bg), Ok);
    GdipGraphicsClear(bg, 0xFF102030);
    GdipDeleteGraphics(bg);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(bytes[row * 7 + 3], 0x30); // blue, green, red
        EXPECT_EQ(bytes[row * 7 + 5], 0x10);
        EXPECT_EQ(bytes[row * 7 + 6], 0); // padding untouched
    }
    GdipDisposeImage(b);
}

TEST_F(GdiplusFlat, IndexedImagesShowGreyLevels)
{
    std::vector<BYTE> index{0, 100, 200, 255};
    GpBitmap* b = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromScan0(4, 1, 4, PixelFormat8bppIndexed, index.data(), &b), Ok);
    GpGraphics* none = nullptr;
    EXPECT_NE(GdipGetImageGraphicsContext(b, &none), Ok); // nothing draws on an indexed image
    ARGB c = 0;
    ASSERT_EQ(GdipBitmapGetPixel(b, 1, 0, &c), Ok);
    EXPECT_EQ(c, 0xFF646464u);
    GdipDisposeImage(b);
}

TEST_F(GdiplusFlat, ClipWithoutAClipIsTheWholeSurface)
{
    ASSERT_EQ(GdipScaleWorldTransform(g, 2, 2, MatrixOrderPrepend), Ok);
    GpRegion* r = nullptr;
    GdipCreateRegion(&r);
    ASSERT_EQ(GdipGetClip(g, r), Ok);
    BOOL infinite = TRUE;
    GdipIsInfiniteRegion(r, g, &infinite);
    EXPECT_FALSE(infinite);
    GpSolidFill* brush = nullptr;
    GdipCreateSolidFill(0xFFFF0000, &brush);
    ASSERT_EQ(GdipFillRegion(g, brush, r), Ok); // in world units, back onto the same pixels
    // A clip set: only its inside is filled.
    ASSERT_EQ(GdipResetWorldTransform(g), Ok);
    GdipGraphicsClear(g, 0);
    ASSERT_EQ(GdipSetClipRect(g, 10, 10, 5, 5, CombineModeReplace), Ok);
    ASSERT_EQ(GdipGetClip(g, r), Ok);
    GdipResetClip(g);
    ASSERT_EQ(GdipFillRegion(g, brush, r), Ok);
    GdipDeleteBrush(brush);
    GdipDeleteRegion(r);
    GdipDeleteGraphics(g);
    g = nullptr;
    ARGB in = 0, out = 0;
    GdipBitmapGetPixel(bitmap, 12, 12, &in);
    GdipBitmapGetPixel(bitmap, 20, 20, &out);
    EXPECT_EQ(in, 0xFFFF0000u);
    EXPECT_EQ(out, 0u);
    ASSERT_EQ(GdipGetImageGraphicsContext(bitmap, &g), Ok);
}

TEST_F(GdiplusFlat, OnlyItsOwnDeviceContexts)
{
    GpGraphics* other = nullptr;
    int not_a_dc = 0;
    EXPECT_EQ(GdipCreateFromHDC(reinterpret_cast<HDC>(&not_a_dc), &other), InvalidParameter);
    EXPECT_EQ(GdipCreateFromHDC(nullptr, &other), InvalidParameter);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(CreateImageDC(40000, 10), nullptr);
    HDC dc = CreateImageDC(10, 10);
    ASSERT_EQ(GdipCreateFromHDC(dc, &other), Ok);
    GdipDeleteGraphics(other);
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(DeleteDC(dc));
}

TEST_F(GdiplusFlat, FontFamiliesMatchByNameOrMetricAlias)
{
    struct row {
        const char16_t* name;
        GpStatus status;
        const char16_t* family;
    };
    const row rows[] = {
        {u"Arial", Ok, u"Liberation Sans"},
        {u"Times New Roman", Ok, u"Liberation Serif"},
        {u"Courier New", Ok, u"Liberation Mono"},
        {u"DejaVu Sans", Ok, u"DejaVu Sans"},
        {u"No Such Face 12345", FontFamilyNotFound, nullptr},
    };
    for (const row& r : rows) {
        GpFontFamily* f = nullptr;
        EXPECT_EQ(GdipCreateFontFamilyFromName(r.name, nullptr, &f), r.status);
        if (!f)
            continue;
        WCHAR name[32];
        GdipGetFamilyName(f, name, 0);
        EXPECT_EQ(std::u16string(name), std::u16string(r.family));
        GdipDeleteFontFamily(f);
    }
}

} // namespace
