// The game booted over the demo tree on SDL and OpenGL with the demo's films decoded by FFmpeg,
// the other backends null, one game tick a frame: Space skips the films and Escape the legal notice (the player's
// configuration says it was seen before), and on the title the presented picture shows the
// title's text and, behind the menu, the moving background film, whose colour at a pixel of the
// screen's corner changes between two moments.
#include "core/app/flow/GameFlowFlags.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "game/codec/ProfileLayout.h"
#include "platform/ffmpeg/FfmpegVideoSystem.h"
#include "tests/support/app/PadPlayerConfig.h"
#include "tests/support/app/PictureRunScript.h"
#include "tests/support/app/SaveMenuWalk.h"
#include "tests/support/gl/RendererPictureFixture.h"
#include "tools/content/DemoLevelData.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

namespace
{
/// Ticks on the title before the first picture, and between the two.
constexpr int kTitleSettle = 30;
constexpr int kTitleApart = 60;
constexpr uint8_t kTitleSpace = 0x39;

struct TitleSeen
{
    int m_ticksOnTitle = 0;
    PresentedFrame m_first;
    PresentedFrame m_second;
    bool m_quitPosted = false;
};
TitleSeen s_title;
std::unique_ptr<SaveMenuWalk> s_titleWalk;

class TitleCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        s_titleWalk->Update();
        if (s_title.m_quitPosted || SaveMenuWalk::Screen() != "TitleSc")
            return;
        const int tick = ++s_title.m_ticksOnTitle;
        if (tick == kTitleSettle)
            (void)ReadShownFrame(s_title.m_first);
        else if (tick == kTitleSettle + kTitleApart)
        {
            (void)ReadShownFrame(s_title.m_second);
            PostQuitOnce(s_title.m_quitPosted);
        }
    }
};


/// The screen's view inside the window (black bars beside or above and below it): left, top,
/// right, bottom.
std::array<uint32_t, 4> ViewOf(const PresentedFrame& frame)
{
    uint32_t top = 0;
    uint32_t bottom = frame.m_height;
    while (top < bottom && PixelBrightness(frame, frame.m_width / 2, top) == 0)
        ++top;
    while (bottom > top && PixelBrightness(frame, frame.m_width / 2, bottom - 1) == 0)
        --bottom;
    return {0, top, frame.m_width, bottom};
}

/// The bright pixels (the white of text) in a box of the view, in fractions of the view.
int BrightPixels(const PresentedFrame& frame, float x0, float y0, float x1, float y1)
{
    const std::array<uint32_t, 4> view = ViewOf(frame);
    const float width = float(view[2] - view[0]);
    const float height = float(view[3] - view[1]);
    int count = 0;
    for (uint32_t y = view[1] + uint32_t(y0 * height); y < view[1] + uint32_t(y1 * height); ++y)
        for (uint32_t x = view[0] + uint32_t(x0 * width); x < view[0] + uint32_t(x1 * width); ++x)
            count += PixelBrightness(frame, x, y) > 600 ? 1 : 0;
    return count;
}
} // namespace

TEST(TitlePicture, TheTitleShowsItsTextOverTheMovingBackgroundFilm)
{
    s_title = TitleSeen{};
    // Space skips the two films, Escape the notice.
    const std::string legalFilm = SaveMenuWalk::FilmScreen("TERR:FMV\\LEGAL.XMV");
    const std::string logoFilm = SaveMenuWalk::FilmScreen("FMV\\LOGO.XMV");
    s_titleWalk = std::make_unique<SaveMenuWalk>(std::vector<SaveMenuWalk::Step>{
        {legalFilm.c_str(), kTitleSpace}, {logoFilm.c_str(), kTitleSpace}, {"Legal", SaveMenuWalk::kEscape}});
    std::vector<uint8_t> config = PlayerConfigWithBindings(0, InputService::kKeyboardMouseSlot);
    config[SettingsLayout::kLegalNoticeSeen] = 1;
    ProfileFileWriter::SealUserConfig(config);
    GlScriptRun start;
    start.m_secondsPerFrame = 1.0 / 120.0;
    start.m_frameLimit = "3000";
    start.m_changeParts = [](PlatformParts& parts) { parts.m_video = std::make_unique<FfmpegVideoSystem>(); };
    start.m_changeTree = [&config](MemoryHostFileSystem& files) {
        const std::string text = DemoLevelData::LevelListText();
        ASSERT_TRUE(files.AddFile(std::string(kDemoProgramFolder) + "Cities/Levels.txt",
                                  std::vector<uint8_t>(text.begin(), text.end())));
        ASSERT_TRUE(files.AddFile(kPadRunConfig, config));
    };
    RunGlScript<TitleCountdown>(start);
    s_titleWalk.reset();

    ASSERT_TRUE(s_title.m_quitPosted) << "the title showed for " << s_title.m_ticksOnTitle << " ticks";
    ASSERT_GT(s_title.m_first.m_width, 0u);
    ASSERT_GT(s_title.m_second.m_width, 0u);
    // The title's text: white glyphs in its box, over the film's darker bands.
    EXPECT_GT(BrightPixels(s_title.m_first, 0.1f, 0.12f, 0.9f, 0.27f), 200);
    // (The top left corner holds the menu's pointer.)
    EXPECT_EQ(BrightPixels(s_title.m_first, 0.9f, 0.0f, 1.0f, 0.1f), 0) << "the top right corner shows only the film";
    // The film behind the menu: the corner's colour is a band's, not black, and it moves.
    const std::array<uint32_t, 4> view = ViewOf(s_title.m_first);
    const uint32_t x = view[2] - 72;
    const uint32_t y = view[1] + 8;
    EXPECT_GT(PixelBrightness(s_title.m_first, x, y), 60);
    bool moved = false;
    for (uint32_t dx = 0; dx < 64 && !moved; dx += 8)
        moved = PixelRgb(s_title.m_first, x + dx, y) != PixelRgb(s_title.m_second, x + dx, y);
    EXPECT_TRUE(moved) << "the film's bands drift between the two pictures";
}
