// The game run over the demo tree on SDL and OpenGL, the other backends null, one game tick a frame:
// the player's keys open the pause menu, its "Options" and the audio page; each Right on the
// music volume's row lights the volume bar 5 % of its width further, as the picture shows.
#include "core/app/views/ViewportFractions.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "game/session/SessionController.h"
#include "render/device/RenderDevice.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/MenuPicture.h"
#include "tests/support/app/PictureRunScript.h"
#include "tests/support/gl/RendererPictureFixture.h"
#include "ui/MenuManager.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

// A namespace of its own: the test programs are built as one unit with the other picture runs.
namespace AudioOptionsPicture
{
constexpr double kSecondsPerFrame = 1.0 / 120.0;
constexpr uint8_t kEscape = 1;
constexpr uint8_t kReturn = 28;
constexpr int kPictureCount = 4;

constexpr int kNoPicture = kNoMenuPicture;
/// Escape pauses; Down four times reaches "Options", Return opens them; Down five times reaches
/// "Audio", Return opens it, Down goes to the music volume (picture 0); Right three times
/// (pictures 1-3).
constexpr MenuKeyStep kScript[] = {
    {10, kEscape, kNoPicture},         {20, DemoKeys::kDown, kNoPicture},
    {8, DemoKeys::kDown, kNoPicture},  {8, DemoKeys::kDown, kNoPicture},
    {8, DemoKeys::kDown, kNoPicture},  {10, kReturn, kNoPicture},
    {20, DemoKeys::kDown, kNoPicture}, {8, DemoKeys::kDown, kNoPicture},
    {8, DemoKeys::kDown, kNoPicture},  {8, DemoKeys::kDown, kNoPicture},
    {8, DemoKeys::kDown, kNoPicture},  {10, kReturn, kNoPicture},
    {30, DemoKeys::kDown, kNoPicture}, {12, 0, 0},
    {4, DemoKeys::kRight, kNoPicture}, {12, 0, 1},
    {4, DemoKeys::kRight, kNoPicture}, {12, 0, 2},
    {4, DemoKeys::kRight, kNoPicture}, {12, 0, 3},
};

/// The music volume's bar (data-src/GUI/Options.menu): its row's group at (0.1, 0.19), the bar's
/// first cell 0.42 right and 0.012 down of it, twenty cells of 0.0163 with one design pixel between.
constexpr float kBarLeft = 0.1f + 0.42f;
constexpr float kBarMiddle = 0.19f + 0.012f + 0.015f;
constexpr float kBarWidth = 20.0f * 0.0163f + 19.0f / 640.0f;
/// The lit cells' colour (picture 3).
constexpr std::array<int, 3> kLit = {0x30, 0xC0, 0x60};
constexpr int kTolerance = 24;

using PictureSeen = MenuPictureSeen;
struct AudioRun : MenuKeyRun
{
    std::array<PictureSeen, kPictureCount> m_pictures;
};
AudioRun s_run;

void TakePicture(int index)
{
    TakeMenuPicture(s_run.m_pictures[size_t(index)]);
}

class ScriptingCountdown final : public MenuKeyScript
{
public:
    ScriptingCountdown() : MenuKeyScript(s_run, kScript) {}

private:
    void Act(int picture) override { TakePicture(picture); }
};

/// The bar's lit length as a fraction of its width: from its left end to the last lit column on
/// the line through its middle.
float LitFraction(const PictureSeen& seen)
{
    const PresentedFrame& frame = seen.m_frame;
    const uint32_t y = uint32_t((seen.m_top + kBarMiddle * seen.m_height) * float(frame.m_height));
    const uint32_t x0 = uint32_t(kBarLeft * float(frame.m_width));
    const uint32_t x1 = uint32_t((kBarLeft + kBarWidth) * float(frame.m_width));
    uint32_t last = x0;
    for (uint32_t x = x0; x < x1 && x < frame.m_width; ++x)
    {
        const std::array<int, 3> rgb = PixelRgb(frame, x, y);
        bool lit = true;
        for (int c = 0; c < 3; ++c)
            lit = lit && std::abs(rgb[size_t(c)] - kLit[size_t(c)]) <= kTolerance;
        if (lit)
            last = x + 1;
    }
    return float(last - x0) / float(x1 - x0);
}

void RunAndCheck()
{
    s_run = AudioRun{};
    RunGlScript<ScriptingCountdown>(kSecondsPerFrame, "900");

    ASSERT_TRUE(s_run.m_quitPosted) << "the script ran to its end (step " << s_run.m_step << ")";
    float previous = -1.0f;
    for (int picture = 0; picture < kPictureCount; ++picture)
    {
        const PictureSeen& seen = s_run.m_pictures[size_t(picture)];
        ASSERT_TRUE(seen.m_taken) << "picture " << picture << " was not presented";
        EXPECT_EQ(seen.m_screen, "Audio") << "picture " << picture;
        const float lit = LitFraction(seen);
        if (picture == 0)
            EXPECT_NEAR(lit, 0.7f, 0.012f) << "the default music volume, 70";
        else
            EXPECT_NEAR(lit - previous, 0.05f, 0.012f) << "Right press " << picture << " lit " << lit;
        previous = lit;
    }
    LevelData::Get().Reset();
}
} // namespace AudioOptionsPicture

TEST(AudioOptionsPicture, EachRightOnTheMusicVolumeLightsFivePerCentMoreOfItsBar)
{
    AudioOptionsPicture::RunAndCheck();
}
