// Render commands carried out on the OpenGL device through the renderer's own frame: a view's
// draw hook makes the commands, the render queue translates, sorts and executes them with the
// packed post-process effects, and the list's targets are read back afterwards.
#include "platform/gl/GlGraphicsDevice.h"
#include "render/passes/PostProcessCommands.h"
#include "render/queue/RenderCommand.h"
#include "render/device/RenderDevice.h"
#include "render/queue/RenderQueue.h"
#include "render/core/RenderView.h"
#include "render/core/Renderer.h"
#include "tests/support/gl/RendererPictureFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>

namespace
{
constexpr int kCommandWindowEdge = 128;
/// Where the commands run in the view's draw order (a bin the view's last range executes).
constexpr uint32_t kCommandBin = 60;
/// The commands the test's frame makes: four target switches, two clears, two passes, two copies.
constexpr uint32_t kCommandCount = 10;
/// Component values read back may be one step off the exact product.
constexpr int kTolerance = 1;

using Rgb = std::array<int, 3>;

/// Makes the frame's commands in the test's bin when the view draws, through `m_make`.
class CommandHook final : public CommandListHook
{
public:
    std::function<bool(PostProcessCommands&)> m_make;

protected:
    bool Make(PostProcessCommands& commands) override
    {
        commands.StartBin(kCommandBin);
        return m_make && m_make(commands);
    }
};

/// A colour-only clear to the given colour.
void ClearColour(PostProcessCommands& commands, uint32_t colour)
{
    if (ClearCommand* const clear = commands.AddClear(true, false, false))
        clear->m_colour = colour;
}

/// A copy of the rectangle [x0, x1) x [y0, y1) of the back buffer (fractions) into a target.
void CopyRect(PostProcessCommands& commands, uint32_t destination, float x0, float y0, float x1, float y1)
{
    if (CopyCommand* const copy = commands.EmitCopyViewTo(destination))
    {
        copy->m_sourceRect[0] = x0;
        copy->m_sourceRect[1] = y0;
        copy->m_sourceRect[2] = x1;
        copy->m_sourceRect[3] = y1;
    }
}

class RenderCommandPictureTest : public RendererPictureTest
{
protected:
    RenderCommandPictureTest() : RendererPictureTest("RenderCommandPicture", kCommandWindowEdge, kCommandWindowEdge) {}

    /// Every pixel of the columns [x0, x1) is the colour (within the tolerance); the first miss is reported.
    static void ExpectColumns(const PresentedFrame& image, uint32_t x0, uint32_t x1, const Rgb& colour,
                              const char* what)
    {
        for (uint32_t y = 0; y < image.m_height; ++y)
            for (uint32_t x = x0; x < x1; ++x)
            {
                const Rgb pixel = PixelRgb(image, x, y);
                for (int c = 0; c < 3; ++c)
                {
                    if (std::abs(pixel[c] - colour[c]) > kTolerance)
                    {
                        ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") is " << pixel[0] << ","
                                      << pixel[1] << "," << pixel[2] << ", expected " << colour[0] << ","
                                      << colour[1] << "," << colour[2];
                        return;
                    }
                }
            }
    }
};
} // namespace

TEST_F(RenderCommandPictureTest, PassesFromFilledTargetsAndCopiesGiveTheExpectedPixels)
{
    Renderer renderer;
    ASSERT_TRUE(CreateDevice(renderer));
    for (uint32_t id : {8u, 9u, 11u, 12u})
        ASSERT_NE(RenderQueue::Instance().GetCommandList().GetTarget(id), kNoHandle) << "target " << id;

    // Target 8 is filled with one colour; target 9 is cleared to another, then its left half takes a
    // pass that reads target 8 scaled by the colour multiplier. The two halves of target 9 are then
    // copied into targets 11 (64 x 64) and 12 (32 x 32).
    constexpr uint32_t kSourceColour = 0xFF204080u;
    constexpr uint32_t kClearColour = 0xFFC0A060u;
    const Rgb cleared{0xC0, 0xA0, 0x60};
    const Rgb passed{0x10, 0x40, 0x20};   // (0x20, 0x40, 0x80) x (0.5, 1, 0.25)
    CommandHook hook;
    hook.m_make = [&](PostProcessCommands& commands) {
        commands.EmitSetTarget(8, 0);
        ClearColour(commands, kSourceColour);
        commands.EmitSetTarget(9, 0);
        ClearColour(commands, kClearColour);
        if (PassCommand* const pass = commands.AddPass(8))
        {
            pass->m_objectMatrix.m_rows[0] = {0.5f, 0.0f, 0.0f, 0.0f};   // x from [-1, 1] to [-1, 0]
            pass->m_objectMatrix.m_rows[3] = {-0.5f, 0.0f, 0.0f, 1.0f};
            pass->m_colourMultiplier = {0.5f, 1.0f, 0.25f, 1.0f};
        }
        CopyRect(commands, 11, 0.0f, 0.0f, 0.5f, 1.0f);
        CopyRect(commands, 12, 0.5f, 0.0f, 1.0f, 1.0f);
        // Target 13 sums the two copies and two constant textures, each through its modulation.
        commands.EmitSetTarget(13, 0);
        if (FourTapPass* const taps = commands.AddFourTapPass(11))
        {
            taps->m_sources[1] = 12;
            taps->m_sources[2] = 5;
            taps->m_sources[3] = 4;
            taps->m_colourModulations[0] = {0.5f, 0.5f, 0.5f, 0.5f};
            taps->m_colourModulations[1] = {0.25f, 0.25f, 0.25f, 0.25f};
            taps->m_colourModulations[2] = {0.0f, 0.0f, 0.0f, 0.0f};
            taps->m_colourModulations[3] = {1.0f, 1.0f, 1.0f, 0.0f};
        }
        commands.EmitSetTarget(1, 2);
        return commands.GetCount() == kCommandCount;
    };
    RenderView* view = nullptr;
    ASSERT_NE(renderer.CreateBackBufferView(view, &hook), nullptr);
    ASSERT_NE(RenderQueue::Instance().GetEffectSlot(EEffectType_PostProcessSingleTransform), nullptr);
    ASSERT_TRUE(EnsureDynamicRings());
    renderer.RenderFrame();
    ASSERT_TRUE(hook.m_made);
    EXPECT_EQ(hook.m_appended, hook.m_count);

    const PresentedFrame half = ReadTarget(9);
    ASSERT_EQ(half.m_width, 128u);
    ASSERT_EQ(half.m_height, 128u);
    ExpectColumns(half, 0, 63, passed, "target 9, left");
    ExpectColumns(half, 65, 128, cleared, "target 9, right");
    const PresentedFrame left = ReadTarget(11);
    ASSERT_EQ(left.m_width, 64u);
    ExpectColumns(left, 0, 64, passed, "target 11");
    const PresentedFrame right = ReadTarget(12);
    ASSERT_EQ(right.m_width, 32u);
    ExpectColumns(right, 0, 32, cleared, "target 12");
    const PresentedFrame sum = ReadTarget(13);
    ASSERT_EQ(sum.m_width, 16u);
    ExpectColumns(sum, 0, 16, Rgb{0x10 / 2 + 0xC0 / 4, 0x40 / 2 + 0xA0 / 4, 0x20 / 2 + 0x60 / 4}, "target 13");
    EXPECT_EQ(static_cast<GlGraphicsDevice*>(GetRenderDevice().GetDevice())->DrainGlErrors(), 0u);

    renderer.DestroyView(view);
}
