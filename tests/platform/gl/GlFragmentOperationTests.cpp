/*
 * Draws plain coloured rectangles and checks what the fixed per-fragment operations make of them:
 * alpha test, colour write mask, stencil, clip plane and blending. The tests run a table of cases
 * or a sequence of steps over a 16 x 8 target: clear, set render states, fill, read back. Stencil
 * values do not show in the picture, so the stencil tests draw a second time, with colour, where
 * the stencil equals a value. Render states stay as set from one case to the next, so a case sets
 * those it depends on.
 */
#include "tests/support/gl/GlPictureFixture.h"

#include <algorithm>

namespace
{
constexpr uint32_t kFragmentBlack = Argb(0xFF, 0, 0, 0);

/// A 16 x 8 target with the device's depth buffer, cleared black, depth 1, stencil 0.
class GlFragmentTest : public GlPictureTest
{
protected:
    void SetUp() override
    {
        MakeDevice(kNativePath);
        m_target = MakeTarget(16, 8);
        ClearAll(kFragmentBlack, 0);
    }
    // Depth goes back to 1 with every clear, so the fills of a case are not held up by depth from
    // the one before.
    void ClearAll(uint32_t colour, uint32_t stencil)
    {
        ASSERT_EQ(Device().Clear(EClearFlags_Target | EClearFlags_ZBuffer | EClearFlags_Stencil, colour, 1.0f, stencil),
                  kDeviceOk);
    }
    // A failed ASSERT here leaves this helper, not the test.
    void State(ERenderState state, uint32_t value) { ASSERT_EQ(Draw().SetRenderState(state, value), kDeviceOk); }

    DeviceSurface* m_target = nullptr;
};
} // namespace

TEST_F(GlFragmentTest, AlphaTestComparesTheEightBitAlphaWithTheReference)
{
    struct Case
    {
        ECompareFunc m_func;
        uint32_t m_reference;
        bool m_enabled;
        std::array<bool, 4> m_shown;   ///< for alphas 0, 100, 128, 200
    };
    const std::array<uint32_t, 4> alphas = {0, 100, 128, 200};
    // Several references equal one of the drawn alphas, which tells strict from non-strict
    // comparisons: at 128, Greater drops the 128 strip and GreaterEqual keeps it. In the last row
    // 0x100 + 128 = 384 has the low byte 128 and behaves like the first row.
    const Case cases[] = {
        {ECompareFunc_Greater, 128, true, {false, false, false, true}},
        {ECompareFunc_GreaterEqual, 128, true, {false, false, true, true}},
        {ECompareFunc_Less, 128, true, {true, true, false, false}},
        {ECompareFunc_LessEqual, 100, true, {true, true, false, false}},
        {ECompareFunc_Equal, 128, true, {false, false, true, false}},
        {ECompareFunc_NotEqual, 0, true, {false, true, true, true}},
        {ECompareFunc_Never, 0, true, {false, false, false, false}},
        // Disabled, a failing function changes nothing; the reference keeps only its low byte.
        {ECompareFunc_Never, 0, false, {true, true, true, true}},
        {ECompareFunc_Greater, 0x100 + 128, true, {false, false, false, true}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "function " << c.m_func << " reference " << c.m_reference
                                        << (c.m_enabled ? "" : " (disabled)"));
        ClearAll(kFragmentBlack, 0);
        State(ERenderState_AlphaTestEnable, c.m_enabled ? 1 : 0);
        State(ERenderState_AlphaFunc, c.m_func);
        State(ERenderState_AlphaRef, c.m_reference);
        for (uint32_t i = 0; i < alphas.size(); ++i)
            FillRect(float(i * 4), 0, float(i * 4 + 4), 8, Argb(alphas[i], 0xFF, 0xFF, 0xFF));
        const PresentedFrame image = Read(m_target);
        for (uint32_t i = 0; i < alphas.size(); ++i)
        {
            // A strip of alpha 0 that is shown is still white, so its colour tells it from the
            // cleared black.
            const Rgba expected = c.m_shown[i] ? RgbaOf(Argb(alphas[i], 0xFF, 0xFF, 0xFF)) : RgbaOf(kFragmentBlack);
            EXPECT_PIXEL(image, i * 4 + 1, 3, expected, 0) << " alpha " << alphas[i];
        }
    }
}

TEST_F(GlFragmentTest, ColourWriteMaskKeepsTheChannelsItLeavesOut)
{
    const uint32_t background = Argb(0x40, 0x10, 0x20, 0x30);
    const uint32_t drawn = Argb(0xC0, 0xF0, 0xE0, 0xD0);
    struct Case
    {
        uint32_t m_mask;
        Rgba m_expected;
    };
    // Expected values are in the order red, green, blue, alpha, while Argb takes alpha first. The
    // background and the drawn colour differ in each channel, so a kept channel cannot pass for a
    // written one.
    const Case cases[] = {
        {EColourWrite_All, {0xF0, 0xE0, 0xD0, 0xC0}},
        {0xFFFFFFFFu, {0xF0, 0xE0, 0xD0, 0xC0}},
        {EColourWrite_Red | EColourWrite_Green | EColourWrite_Blue, {0xF0, 0xE0, 0xD0, 0x40}},
        {EColourWrite_Alpha, {0x10, 0x20, 0x30, 0xC0}},
        {EColourWrite_Red | EColourWrite_Blue, {0xF0, 0x20, 0xD0, 0x40}},
        {0, {0x10, 0x20, 0x30, 0x40}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mask " << c.m_mask);
        State(ERenderState_ColourWriteEnable, EColourWrite_All);
        // The clear writes every channel whatever the mask.
        State(ERenderState_ColourWriteEnable, c.m_mask);
        ClearAll(background, 0);
        FillRect(4, 2, 12, 6, drawn);
        const PresentedFrame image = Read(m_target);
        EXPECT_PIXEL(image, 8, 4, c.m_expected, 0);
        // Outside the filled rectangle, this pixel shows the clear, which was made with the mask
        // already set.
        EXPECT_PIXEL(image, 1, 1, RgbaOf(background), 0);
    }
}

TEST_F(GlFragmentTest, StencilMasksAndWrappingCounts)
{
    const uint32_t white = Argb(0xFF, 0xFF, 0xFF, 0xFF);
    // Mark the left half with 1 without drawing colour, then draw everywhere stencil equals 1.
    State(ERenderState_StencilEnable, 1);
    State(ERenderState_ColourWriteEnable, 0);
    State(ERenderState_StencilFunc, ECompareFunc_Always);
    State(ERenderState_StencilRef, 1);
    State(ERenderState_StencilPass, EStencilOp_Replace);
    FillRect(0, 0, 8, 8, white);
    State(ERenderState_ColourWriteEnable, EColourWrite_All);
    State(ERenderState_StencilFunc, ECompareFunc_Equal);
    State(ERenderState_StencilPass, EStencilOp_Keep);
    FillRect(0, 0, 16, 8, white);
    PresentedFrame image = Read(m_target);
    EXPECT_PIXEL(image, 3, 4, RgbaOf(white), 0);
    EXPECT_PIXEL(image, 12, 4, RgbaOf(kFragmentBlack), 0);

    // Incr and Decr wrap (255 + 1 = 0, 0 - 1 = 255); the saturating ones stop at the ends.
    struct Case
    {
        EStencilOp m_op;
        uint32_t m_start;
        uint32_t m_result;
    };
    // Values are 8 bits wide: Invert takes 0x0F to 0xF0, and Incr from 254 gives 255, the plain
    // step beside the wrapping one.
    const Case cases[] = {
        {EStencilOp_Incr, 255, 0},      {EStencilOp_Decr, 0, 255},       {EStencilOp_IncrSat, 255, 255},
        {EStencilOp_DecrSat, 0, 0},     {EStencilOp_Invert, 0x0F, 0xF0}, {EStencilOp_Zero, 77, 0},
        {EStencilOp_Incr, 254, 255},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "op " << c.m_op << " from " << c.m_start);
        ClearAll(kFragmentBlack, c.m_start);
        State(ERenderState_ColourWriteEnable, 0);
        State(ERenderState_StencilFunc, ECompareFunc_Always);
        State(ERenderState_StencilPass, c.m_op);
        FillRect(0, 0, 16, 8, white);
        // Show where the stencil now holds the result.
        State(ERenderState_ColourWriteEnable, EColourWrite_All);
        State(ERenderState_StencilFunc, ECompareFunc_Equal);
        // The fill covers the whole target, so a pixel that stays black means that the operation
        // left some value other than the expected one.
        State(ERenderState_StencilRef, c.m_result);
        State(ERenderState_StencilPass, EStencilOp_Keep);
        FillRect(0, 0, 16, 8, white);
        image = Read(m_target);
        EXPECT_PIXEL(image, 8, 4, RgbaOf(white), 0);
    }

    // The depth test decides between the pass and depth-fail operations.
    ClearAll(kFragmentBlack, 0);
    State(ERenderState_ColourWriteEnable, 0);
    State(ERenderState_StencilFunc, ECompareFunc_Always);
    State(ERenderState_StencilPass, EStencilOp_Keep);
    State(ERenderState_StencilZFail, EStencilOp_Incr);
    FillRect(0, 0, 8, 8, white, 0.2f);    // writes depth 0.2 on the left
    // On the left 0.6 lies behind the stored 0.2, so Incr takes the stencil from 0 to 1; on the
    // right the depth is still 1, the fill passes and Keep leaves 0.
    FillRect(0, 0, 16, 8, white, 0.6f);   // fails the depth test on the left only
    State(ERenderState_ColourWriteEnable, EColourWrite_All);
    // With the depth test on, the next fill could fail on the left against the stored 0.2 and hide
    // the result.
    State(ERenderState_ZEnable, EZBuffer_Off);
    State(ERenderState_StencilFunc, ECompareFunc_Equal);
    State(ERenderState_StencilRef, 1);
    State(ERenderState_StencilZFail, EStencilOp_Keep);
    FillRect(0, 0, 16, 8, white);
    image = Read(m_target);
    EXPECT_PIXEL(image, 3, 4, RgbaOf(white), 0);
    EXPECT_PIXEL(image, 12, 4, RgbaOf(kFragmentBlack), 0);
}

TEST_F(GlFragmentTest, ClipPlaneZeroKeepsWhatLiesOnItsPositiveSide)
{
    const uint32_t white = Argb(0xFF, 0xFF, 0xFF, 0xFF);
    // (0, 0, 1, -0.5): keeps z >= 0.5 w, as the reflection passes set it.
    ASSERT_EQ(Device().SetClipPlane(0, ClipPlane{0.0f, 0.0f, 1.0f, -0.5f}), kDeviceOk);
    EXPECT_EQ(Device().SetClipPlane(1, ClipPlane{}), kDeviceInvalidCall);
    for (const bool enabled : {true, false})
    {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        ClearAll(kFragmentBlack, 0);
        State(ERenderState_ClipPlaneEnable, enabled ? 1 : 0);
        // The plane stays set in both rounds; the enable state alone changes. With w = 1 a depth
        // of 0.3 gives 0.3 - 0.5 = -0.2 and is cut, while 0.7 gives 0.2 and stays.
        FillRect(0, 0, 8, 8, white, 0.3f);
        FillRect(8, 0, 16, 8, white, 0.7f);
        const PresentedFrame image = Read(m_target);
        EXPECT_PIXEL(image, 3, 4, RgbaOf(enabled ? kFragmentBlack : white), 0);
        EXPECT_PIXEL(image, 12, 4, RgbaOf(white), 0);
    }
}

TEST_F(GlFragmentTest, BlendingMixesByItsFactorsAndEquation)
{
    // Over a background of (100, 200, 40) with alpha 64, a source of (200, 100, 240) alpha 128.
    const uint32_t background = Argb(64, 100, 200, 40);
    const uint32_t source = Argb(128, 200, 100, 240);
    const double a = 128.0 / 255.0;
    const double destAlpha = 64.0 / 255.0;
    // Clamps first, then adds 0.5 so that the cast rounds to nearest instead of cutting off. For
    // red in the alpha case: 200 x 0.502 + 100 x 0.498 = 150.2, which gives 150.
    auto mix = [](double s, double sf, double d, double df)
    { return uint8_t(std::clamp(s * sf + d * df, 0.0, 255.0) + 0.5); };
    struct Case
    {
        const char* m_name;
        EBlend m_source;
        EBlend m_destination;
        EBlendOp m_op;
        Rgba m_expected;
    };
    // One and One reach 300 in red and clamp to 255, while alpha gives 128 + 64 = 192. The reverse
    // subtraction takes source from destination: red 100 - 200 clamps to 0, green 200 - 100 is
    // 100.
    const Case cases[] = {
        {"alpha",
         EBlend_SrcAlpha,
         EBlend_InvSrcAlpha,
         EBlendOp_Add,
         {mix(200, a, 100, 1 - a), mix(100, a, 200, 1 - a), mix(240, a, 40, 1 - a), mix(128, a, 64, 1 - a)}},
        {"additive", EBlend_One, EBlend_One, EBlendOp_Add, {255, 255, 255, 192}},
        {"reverse subtract", EBlend_One, EBlend_One, EBlendOp_RevSubtract, {0, 100, 0, 0}},
        {"destination alpha",
         EBlend_DestAlpha,
         EBlend_Zero,
         EBlendOp_Add,
         {mix(200, destAlpha, 0, 0), mix(100, destAlpha, 0, 0), mix(240, destAlpha, 0, 0), mix(128, destAlpha, 0, 0)}},
        {"destination colour",
         EBlend_DestColour,
         EBlend_Zero,
         EBlendOp_Add,
         {mix(200, 100 / 255.0, 0, 0), mix(100, 200 / 255.0, 0, 0), mix(240, 40 / 255.0, 0, 0),
          mix(128, 64 / 255.0, 0, 0)}},
    };
    State(ERenderState_AlphaBlendEnable, 1);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.m_name);
        // Blending reads the target, so each case needs the background put back.
        ClearAll(background, 0);
        State(ERenderState_SrcBlend, c.m_source);
        State(ERenderState_DestBlend, c.m_destination);
        State(ERenderState_BlendOp, c.m_op);
        FillRect(0, 0, 16, 8, source);
        EXPECT_PIXEL(Read(m_target), 8, 4, c.m_expected, 1);
    }
}

TEST_F(GlFragmentTest, StencilWritesOfTheValueTheBufferHoldsKeepWhatEachPixelHolds)
{
    const uint32_t white = Argb(0xFF, 0xFF, 0xFF, 0xFF);
    // Leaves its own function, reference and Keep behind, so a caller must set the stencil states
    // again before the next draw that is to write.
    const auto showWhereStencilIs = [&](uint32_t value) {
        State(ERenderState_ColourWriteEnable, EColourWrite_All);
        State(ERenderState_StencilFunc, ECompareFunc_Equal);
        State(ERenderState_StencilRef, value);
        State(ERenderState_StencilPass, EStencilOp_Keep);
        FillRect(0, 0, 16, 8, white);
    };
    State(ERenderState_StencilEnable, 1);
    // Cleared to 3 everywhere, a draw replacing with 3 draws its colour and leaves 3.
    ClearAll(kFragmentBlack, 3);
    State(ERenderState_StencilFunc, ECompareFunc_Always);
    State(ERenderState_StencilRef, 3);
    State(ERenderState_StencilPass, EStencilOp_Replace);
    // The stencil write changes no value, but the colour must still be drawn.
    FillRect(0, 0, 8, 8, Argb(0xFF, 0x80, 0x80, 0x80));
    PresentedFrame image = Read(m_target);
    EXPECT_PIXEL(image, 3, 4, RgbaOf(Argb(0xFF, 0x80, 0x80, 0x80)), 0);
    ClearAll(kFragmentBlack, 3);
    showWhereStencilIs(3);
    image = Read(m_target);
    EXPECT_PIXEL(image, 12, 4, RgbaOf(white), 0);

    // A clear of the left half to 5 leaves the buffer holding two values: replacing with 5 then
    // writes 5 over the right half.
    ClearAll(kFragmentBlack, 3);
    // The clear stays inside the viewport, so the small one limits it to the left; the full one
    // must be back before the next fill.
    ASSERT_EQ(Device().SetViewport(Viewport{0, 0, 8, 8, 0.0f, 1.0f}), kDeviceOk);
    ASSERT_EQ(Device().Clear(EClearFlags_Stencil, 0, 1.0f, 5), kDeviceOk);
    ASSERT_EQ(Device().SetViewport(Viewport{0, 0, 16, 8, 0.0f, 1.0f}), kDeviceOk);
    State(ERenderState_ColourWriteEnable, 0);
    State(ERenderState_StencilFunc, ECompareFunc_Always);
    State(ERenderState_StencilRef, 5);
    State(ERenderState_StencilPass, EStencilOp_Replace);
    FillRect(0, 0, 16, 8, white);
    // Drawn where the stencil is not 5: nowhere.
    State(ERenderState_ColourWriteEnable, EColourWrite_All);
    State(ERenderState_StencilFunc, ECompareFunc_NotEqual);
    State(ERenderState_StencilPass, EStencilOp_Keep);
    // The reference is still 5. Had the replace been skipped because the last clear was to 5, the
    // right half would still hold 3 and turn white at pixel 12.
    FillRect(0, 0, 16, 8, white);
    image = Read(m_target);
    EXPECT_PIXEL(image, 3, 4, RgbaOf(kFragmentBlack), 0);
    EXPECT_PIXEL(image, 12, 4, RgbaOf(kFragmentBlack), 0);

    // A draw that writes another value leaves the buffer's value unknown from then on.
    ClearAll(kFragmentBlack, 0);
    State(ERenderState_ColourWriteEnable, 0);
    State(ERenderState_StencilFunc, ECompareFunc_Always);
    State(ERenderState_StencilRef, 1);
    State(ERenderState_StencilPass, EStencilOp_Replace);
    FillRect(0, 0, 8, 8, white);
    State(ERenderState_StencilRef, 0);
    // Writes 0, the value of the last clear, over pixels that now hold 1, so it must not be taken
    // for a write without effect. The stencil ends as 0 on pixels 0-3, 1 on 4-7 and 0 from 8 on.
    FillRect(0, 0, 4, 8, white);
    showWhereStencilIs(1);
    image = Read(m_target);
    EXPECT_PIXEL(image, 2, 4, RgbaOf(kFragmentBlack), 0);
    EXPECT_PIXEL(image, 6, 4, RgbaOf(white), 0);
    EXPECT_PIXEL(image, 12, 4, RgbaOf(kFragmentBlack), 0);
}
