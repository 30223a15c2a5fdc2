/*
 * Draws clears and triangles on an OpenGL device and reads the pixels back to compare them
 * exactly. The clear test covers the viewport's limits, the back buffer and the calls that must be
 * refused without effect. The culling test runs once for each GlPath, since both must remove the
 * same windings. In each test the device comes first, then a target, then the drawing, and Read
 * fetches the result.
 */
#include "tests/support/gl/GlPictureFixture.h"

namespace
{
class GlPathTest : public GlPictureTest, public testing::WithParamInterface<GlPath>
{
};

std::string PathName(const testing::TestParamInfo<GlPath>& info)
{
    return info.param.m_name;
}
} // namespace

TEST_F(GlPictureTest, ClearsFillTheViewportWithTheColourWord)
{
    MakeDevice(kNativePath);
    DeviceSurface* target = MakeTarget(32, 16);
    // An alpha other than 0xFF shows that the clear stores alpha as well as colour.
    const uint32_t background = Argb(0x80, 0xFF, 0x40, 0x20);
    ASSERT_EQ(Device().Clear(EClearFlags_Target, background, 1.0f, 0), kDeviceOk);
    // Only the viewport is cleared the second time.
    SetViewport(Viewport{8, 4, 8, 4, 0.0f, 1.0f});
    const uint32_t inner = Argb(0xFF, 0x00, 0x80, 0xFF);
    ASSERT_EQ(Device().Clear(EClearFlags_Target, inner, 1.0f, 0), kDeviceOk);

    const PresentedFrame image = Read(target);
    ASSERT_EQ(image.m_width, 32u);
    ASSERT_EQ(image.m_height, 16u);
    for (uint32_t y = 0; y < 16; ++y)
    {
        for (uint32_t x = 0; x < 32; ++x)
        {
            // The viewport starts at (8, 4) and is 8 x 4, so it covers columns 8 to 15 and rows 4
            // to 7; the far edges are outside.
            const bool inside = x >= 8 && x < 16 && y >= 4 && y < 8;
            EXPECT_PIXEL(image, x, y, RgbaOf(inside ? inner : background), 0);
        }
    }

    // The back buffer clears the same way.
    DeviceRef<DeviceSurface> backBuffer;
    ASSERT_EQ(Device().GetBackBuffer(backBuffer.Out()), kDeviceOk);
    // MakeTarget left the texture as the target, so the back buffer has to be set again. Its far
    // corner is checked below because the small viewport must no longer apply.
    UseTarget(backBuffer.Get());
    const uint32_t green = Argb(0xFF, 0x00, 0xFF, 0x00);
    ASSERT_EQ(Device().Clear(EClearFlags_Target | EClearFlags_ZBuffer | EClearFlags_Stencil, green, 1.0f, 0),
              kDeviceOk);
    const PresentedFrame back = Read(backBuffer.Get());
    ASSERT_EQ(back.m_width, kWindowEdge);
    EXPECT_PIXEL(back, 0, 0, RgbaOf(green), 0);
    EXPECT_PIXEL(back, kWindowEdge - 1, kWindowEdge - 1, RgbaOf(green), 0);

    // Clears that cannot be done clear nothing: depth without a depth buffer, no flags, a depth
    // outside 0-1.
    ASSERT_EQ(Device().SetDepthStencilSurface(nullptr), kDeviceOk);
    // Red is not used before this, so finding green afterwards proves that the refused calls
    // changed nothing, even where the colour part alone could have been done.
    const uint32_t red = Argb(0xFF, 0xFF, 0x00, 0x00);
    EXPECT_EQ(Device().Clear(EClearFlags_Target | EClearFlags_ZBuffer, red, 1.0f, 0), kDeviceInvalidCall);
    EXPECT_EQ(Device().Clear(0, red, 1.0f, 0), kDeviceInvalidCall);
    EXPECT_EQ(Device().Clear(EClearFlags_Target, red, 1.5f, 0), kDeviceInvalidCall);
    EXPECT_PIXEL(Read(backBuffer.Get()), 5, 5, RgbaOf(green), 0);
    // One column wider than the 64-pixel target. The next call is refused because its nearest
    // depth lies beyond its farthest.
    EXPECT_EQ(Device().SetViewport(Viewport{0, 0, 65, 8, 0.0f, 1.0f}), kDeviceInvalidCall);
    EXPECT_EQ(Device().SetViewport(Viewport{0, 0, 8, 8, 0.6f, 0.4f}), kDeviceInvalidCall);
}

TEST_P(GlPathTest, EachCullModeRemovesTheTriangleOfItsWinding)
{
    MakeDevice(GetParam());
    DeviceSurface* target = MakeTarget(32, 16);
    const uint32_t red = Argb(0xFF, 0xFF, 0, 0);
    const uint32_t green = Argb(0xFF, 0, 0xFF, 0);
    // Left: clockwise on the screen (right, then down-left). Right: counter-clockwise.
    const std::vector<TestVertex> triangles = {
        PixelVertex(2, 2, 0.5f, red),    PixelVertex(14, 2, 0.5f, red),   PixelVertex(2, 14, 0.5f, red),
        PixelVertex(18, 2, 0.5f, green), PixelVertex(18, 14, 0.5f, green), PixelVertex(30, 2, 0.5f, green),
    };
    struct Case
    {
        ECullMode m_cull;
        bool m_clockwiseShown;
        bool m_counterClockwiseShown;
    };
    // A mode names the winding it removes, not the one it keeps: ECullMode_CW hides the red
    // triangle and leaves the green.
    const Case cases[] = {{ECullMode_None, true, true}, {ECullMode_CW, false, true}, {ECullMode_CCW, true, false}};
    const Rgba black = RgbaOf(Argb(0xFF, 0, 0, 0));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "cull mode " << c.m_cull);
        // Without a fresh clear, a triangle from the case before would still be there and count as
        // shown.
        ASSERT_EQ(Device().Clear(EClearFlags_Target | EClearFlags_ZBuffer, Argb(0xFF, 0, 0, 0), 1.0f, 0), kDeviceOk);
        ASSERT_EQ(Draw().SetRenderState(ERenderState_CullMode, c.m_cull), kDeviceOk);
        DrawVertices(EPrimitiveType_TriangleList, triangles, 2);
        const PresentedFrame image = Read(target);
        // The left triangle covers points with x + y below 16, so (5, 5) is inside and (13, 13) is
        // not. For the right one the bound is 32, and (21, 5) gives 26.
        EXPECT_PIXEL(image, 5, 5, c.m_clockwiseShown ? RgbaOf(red) : black, 0);
        EXPECT_PIXEL(image, 21, 5, c.m_counterClockwiseShown ? RgbaOf(green) : black, 0);
        // Outside both triangles nothing is drawn.
        EXPECT_PIXEL(image, 13, 13, black, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, GlPathTest, testing::Values(kNativePath, kClipFallbackPath), PathName);
