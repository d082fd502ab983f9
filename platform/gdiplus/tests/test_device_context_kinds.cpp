// The two kinds of device context behind HDC: GDI+ takes only its own, the
// line calls of platform/ui only theirs.
#include "platform/gdiplus/DeviceContext.h"
#include "platform/gdiplus/GdiPlusFlat.h"
#include "platform/ui/Gdi.h"

#include <gtest/gtest.h>

namespace
{

using namespace Gdiplus;

TEST(DeviceContextKinds, EachCallRefusesTheOtherKind)
{
    ULONG_PTR token = 0;
    GdiplusStartupInput input;
    ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
    HDC image = CreateImageDC(10, 10);
    HDC recording = CreateRecordingDC(RECT{0, 0, 10, 10});
    ASSERT_TRUE(image && recording);

    GpGraphics* graphics = nullptr;
    EXPECT_NE(GdipCreateFromHDC(recording, &graphics), Ok);
    EXPECT_EQ(graphics, nullptr);
    EXPECT_EQ(DeviceContextCairo(recording), nullptr);
    EXPECT_FALSE(DeleteDC(recording));

    EXPECT_FALSE(MoveToEx(image, 1, 1, nullptr));
    EXPECT_FALSE(LineTo(image, 5, 5));
    HPEN pen = CreatePen(PS_SOLID, 0, RGB(255, 0, 0));
    EXPECT_EQ(SelectObject(image, pen), nullptr);
    EXPECT_FALSE(DeleteRecordingDC(image));

    // Each on its own kind.
    EXPECT_EQ(GdipCreateFromHDC(image, &graphics), Ok);
    GdipDeleteGraphics(graphics);
    HGDIOBJ old = SelectObject(recording, pen);
    EXPECT_NE(old, nullptr);
    EXPECT_FALSE(DeleteObject(pen)); // selected
    EXPECT_TRUE(MoveToEx(recording, 1, 2, nullptr));
    EXPECT_TRUE(LineTo(recording, 3, 4));
    EXPECT_EQ(RecordedSegments(recording), (std::vector<GdiSegment>{{RGB(255, 0, 0), 1, 2, 3, 4}}));
    EXPECT_EQ(SelectObject(recording, old), pen);
    EXPECT_TRUE(DeleteObject(pen));
    EXPECT_TRUE(DeleteRecordingDC(recording));
    EXPECT_TRUE(DeleteDC(image));
    EXPECT_EQ(CreatePen(PS_SOLID, 2, 0), nullptr); // wide pens are not drawn here
    GdiplusShutdown(token);
}

} // namespace
