#include "tests/support/gl/GlPictureFixture.h"

namespace
{
class GlConventionTest : public GlPictureTest, public testing::WithParamInterface<GlPath>
{
protected:
    void State(ERenderState state, uint32_t value) { ASSERT_EQ(Draw().SetRenderState(state, value), kDeviceOk); }
};

/// A texel colour no other texel of the test pictures shares.
uint32_t TexelColour(uint32_t x, uint32_t y)
{
    return Argb(0xFF - y * 8, x * 7, y * 15, 0xFF - x * 5);
}
} // namespace

TEST_P(GlConventionTest, AFullTargetQuadWithTheHalfPixelCorrectionMapsTexelsOntoPixelsExactly)
{
    MakeDevice(GetParam());
    constexpr uint32_t kWidth = 32;
    constexpr uint32_t kHeight = 16;
    std::vector<uint32_t> texels;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            texels.push_back(TexelColour(x, y));
    DeviceTexture* texture = MakeArgbTexture(kWidth, kHeight, texels);
    ASSERT_NE(texture, nullptr);
    DeviceSurface* target = MakeTarget(kWidth, kHeight);
    ASSERT_EQ(Device().Clear(EClearFlags_Target | EClearFlags_ZBuffer, 0, 1.0f, 0), kDeviceOk);
    ASSERT_EQ(Device().UseTestProgram(EGlTestProgram_Texture2D), kDeviceOk);
    ASSERT_EQ(Draw().SetTexture(0, texture), kDeviceOk);

    // The game's screen quad: corners at -1, +1 moved by (-1/W, +1/H) for Direct3D's pixel
    // centres, texture coordinates 0 to 1, sampled with the nearest texel (the default).
    const float dx = 1.0f / kWidth;
    const float dy = 1.0f / kHeight;
    const uint32_t white = Argb(0xFF, 0xFF, 0xFF, 0xFF);
    const std::vector<TestVertex> quad = {
        {-1.0f - dx, 1.0f + dy, 0.5f, 1.0f, white, 0.0f, 0.0f, 0.0f},
        {1.0f - dx, 1.0f + dy, 0.5f, 1.0f, white, 1.0f, 0.0f, 0.0f},
        {-1.0f - dx, -1.0f + dy, 0.5f, 1.0f, white, 0.0f, 1.0f, 0.0f},
        {1.0f - dx, -1.0f + dy, 0.5f, 1.0f, white, 1.0f, 1.0f, 0.0f},
    };
    DrawVertices(EPrimitiveType_TriangleStrip, quad, 2);

    // Every pixel is its texel; the first row read back is the texture's first row (the top).
    const PresentedFrame image = Read(target);
    int mismatches = 0;
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            if (Pixel(image, x, y) != RgbaOf(TexelColour(x, y)) && ++mismatches <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << Text(Pixel(image, x, y)) << ", expected "
                              << Text(RgbaOf(TexelColour(x, y)));
    EXPECT_EQ(mismatches, 0);
}

TEST_P(GlConventionTest, DepthRunsFromZeroToOneAndRowsFromTheTop)
{
    MakeDevice(GetParam());
    DeviceSurface* target = MakeTarget(32, 16);
    const uint32_t red = Argb(0xFF, 0xFF, 0, 0);
    const uint32_t green = Argb(0xFF, 0, 0xFF, 0);
    const uint32_t blue = Argb(0xFF, 0, 0, 0xFF);
    // Depth 0.5 everywhere: 0.4 is nearer, 0.6 farther, in Direct3D's window depth (= z / w).
    ASSERT_EQ(Device().Clear(EClearFlags_Target | EClearFlags_ZBuffer, 0, 0.5f, 0), kDeviceOk);
    State(ERenderState_ZFunc, ECompareFunc_Less);
    FillRect(0, 0, 8, 8, red, 0.4f);
    FillRect(8, 0, 16, 8, red, 0.6f);
    // Clip space keeps 0 <= z <= w: below 0 and beyond 1 are gone whatever the depth test.
    State(ERenderState_ZFunc, ECompareFunc_Always);
    FillRect(16, 0, 24, 8, green, -0.25f);
    FillRect(24, 0, 32, 8, green, 0.05f);
    FillRect(16, 8, 24, 16, blue, 1.1f);
    FillRect(24, 8, 32, 16, blue, 0.95f);
    // A rectangle in the top rows (Direct3D's y grows downward) lands in the first rows read.
    FillRect(0, 8, 4, 10, green, 0.3f);

    const PresentedFrame image = Read(target);
    const Rgba none = RgbaOf(0);
    EXPECT_PIXEL(image, 4, 4, RgbaOf(red), 0) << " nearer than the cleared depth";
    EXPECT_PIXEL(image, 12, 4, none, 0) << " farther than the cleared depth";
    EXPECT_PIXEL(image, 20, 4, none, 0) << " in front of the near plane";
    EXPECT_PIXEL(image, 28, 4, RgbaOf(green), 0) << " just behind the near plane";
    EXPECT_PIXEL(image, 20, 12, none, 0) << " beyond the far plane";
    EXPECT_PIXEL(image, 28, 12, RgbaOf(blue), 0) << " just before the far plane";
    EXPECT_PIXEL(image, 2, 8, RgbaOf(green), 0);
    EXPECT_PIXEL(image, 2, 9, RgbaOf(green), 0);
    EXPECT_PIXEL(image, 2, 7, RgbaOf(red), 0);
    EXPECT_PIXEL(image, 2, 10, none, 0);

    // The viewport's depth range scales window depth: z 0.5 in [0.2, 0.6] is 0.4.
    ASSERT_EQ(Device().Clear(EClearFlags_Target | EClearFlags_ZBuffer, 0, 0.45f, 0), kDeviceOk);
    SetViewport(Viewport{0, 0, 32, 16, 0.2f, 0.6f});
    State(ERenderState_ZFunc, ECompareFunc_Less);
    FillRect(0, 0, 32, 16, red, 0.5f);
    SetViewport(Viewport{0, 0, 32, 16, 0.3f, 0.7f});
    FillRect(0, 0, 32, 16, green, 0.5f);   // window depth 0.5: farther than 0.45
    const PresentedFrame ranged = Read(target);
    EXPECT_PIXEL(ranged, 16, 8, RgbaOf(red), 0);
}

INSTANTIATE_TEST_SUITE_P(Paths, GlConventionTest, testing::Values(kNativePath, kClipFallbackPath),
                         [](const testing::TestParamInfo<GlPath>& entry) { return std::string(entry.param.m_name); });
