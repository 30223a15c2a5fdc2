// The demo's films decoded by FFmpeg from the game folder in memory, timed by a manual clock, copied
// into the video texture and drawn through the whole renderer on the OpenGL device: the credits
// film letterboxed with its 360 rows in the middle three quarters, the logo film's subtitle line
// in white over its box, and the menus' background film moving between its frames 10 and 60.
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/text/StringTableManager.h"
#include "core/text/TextRenderer.h"
#include "core/time/JobQueue.h"
#include "game/flow/ExtrasMoviePlayer.h"
#include "game/menus/MenuViewTarget.h"
#include "platform/choice/PlatformChoice.h"
#include "platform/ffmpeg/FfmpegVideoSystem.h"
#include "platform/null/ManualHostClock.h"
#include "render/core/RenderModes.h"
#include "render/core/RenderView.h"
#include "render/core/Renderer.h"
#include "render/resources/SpoolableRenderResource.h"
#include "sound/video/SubtitleStream.h"
#include "tests/support/gl/GlWindowChoice.h"
#include "tests/support/gl/RendererPictureFixture.h"
#include "tools/content/DemoFilmData.h"
#include "ui/MenuBackgroundMovie.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

// A namespace of its own: the folder's tests are compiled as one unit.
namespace FilmPictures
{
constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr uint32_t kFontPixelHeight = 20;
constexpr int kTolerance = 14;
constexpr int kFramesToTwoSeconds = 50;

ManualHostClock& FilmClock()
{
    static ManualHostClock s_clock;
    return s_clock;
}

PlatformParts FilmParts()
{
    PlatformParts parts = MakeChosenParts(GlWindowChoice());
    parts.m_video = std::make_unique<FfmpegVideoSystem>(nullptr, &FilmClock());
    return parts;
}

/// Draws whatever the test hands it each frame.
class DrawHook final : public RenderViewDrawHook
{
public:
    explicit DrawHook(std::function<void(RenderView&)> draw) : m_draw(std::move(draw)) {}
    void Draw(RenderView& view, const RenderViewport& viewport, bool) override
    {
        view.SetAspect(float(viewport.m_width) / float(viewport.m_height));
        view.SetCamera(Matrix44::Identity());
        m_draw(view);
    }

private:
    std::function<void(RenderView&)> m_draw;
};

class FilmPictureTest : public RendererPictureTest
{
protected:
    FilmPictureTest() : RendererPictureTest("FilmPicture", kWidth, kHeight, FilmParts()) {}

    void SetUp() override
    {
        RendererPictureTest::SetUp();
        if (HasFatalFailure())
            return;
        std::string error;
        for (const DemoFilmData::Film& film : {DemoFilmData::kCredits, DemoFilmData::kLogo, DemoFilmData::kFrontEnd})
        {
            std::vector<uint8_t> bytes;
            ASSERT_TRUE(DemoFilmData::BuildFilm(film, bytes, error)) << error;
            m_files.Put(film.m_treePath, bytes);
        }
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(DemoFilmData::BuildLogoSubtitles(bytes, error)) << error;
        m_files.Put(DemoFilmData::kLogoSubtitleTreePath, bytes);
        ASSERT_TRUE(DemoFilmData::BuildLogoTexts(0, bytes, error)) << error;
        m_files.Put("TERRITORY/EUROPE/LOCALE/FRENCH/FMV/LOGO.TXT", bytes);
        ASSERT_TRUE(WriteAsciiFontBank(kFontPixelHeight, bytes, error)) << error;
        m_files.Put("FONTS/FONT.BNK", bytes);
        SetService<StringTableManager>(EService_StringTableManager, &m_strings);
    }

    void TearDown() override
    {
        SetService<TextRenderer>(EService_TextRenderer, nullptr);
        SetService<StringTableManager>(EService_StringTableManager, nullptr);
        RendererPictureTest::TearDown();
    }

    /// Starts the film and runs it for `frames` frames of 1/25 s; the picture after two frames.
    void PlayFilm(Renderer& renderer, ExtrasMoviePlayer& movie, const char* name, const char* subtitles, int frames,
                  PresentedFrame& picture)
    {
        // The subtitles are read by a job of the queue, only while the film starts: the font bank's
        // loader is left to its own waits.
        SetService<JobQueue>(EService_JobQueue, &m_jobs);
        movie.Start(name, subtitles, false, true, -1.0f, true);
        for (int run = 0; run < 100 && !m_jobs.IsIdle(); ++run)
            m_jobs.Run();
        SetService<JobQueue>(EService_JobQueue, nullptr);
        for (int step = 0; step < 4 && movie.GetStep() != ExtrasMoviePlayer::EStep_Running; ++step)
        {
            movie.Update();
            movie.Step();
        }
        ASSERT_EQ(movie.GetStep(), ExtrasMoviePlayer::EStep_Running);
        for (int frame = 0; frame < frames; ++frame)
        {
            FilmClock().AdvanceSeconds(0.04);
            movie.Update();
            ASSERT_FALSE(movie.Step());
        }
        DrawHook hook([&movie](RenderView& view) { movie.Draw(view); });
        RenderView* view = nullptr;
        ASSERT_NE(renderer.CreateBackBufferView(view, &hook), nullptr);
        renderer.RenderFrame();
        renderer.RenderFrame();
        ASSERT_TRUE(ReadPresentedFrame(picture));
        renderer.DestroyView(view);
    }

    JobQueue m_jobs;
    StringTableManager m_strings;
};

TEST_F(FilmPictureTest, TheCreditsFilmFillsTheMiddleRowsBetweenBlackBands)
{
    Renderer renderer;
    ASSERT_TRUE(CreateDevice(renderer));
    ExtrasMoviePlayer movie;
    PresentedFrame picture;
    PlayFilm(renderer, movie, DemoFilmData::kCredits.m_gamePath, "", kFramesToTwoSeconds, picture);
    if (HasFatalFailure())
        return;
    const std::array<int, 3> ground = {DemoFilmData::kCreditsGround[2], DemoFilmData::kCreditsGround[1],
                                       DemoFilmData::kCreditsGround[0]};
    // A 360-row frame over 480: an eighth of the screen black above and below.
    const auto band = uint32_t(kHeight / 8);
    for (const uint32_t x : {4u, 60u, 300u})
    {
        SCOPED_TRACE(x);
        EXPECT_TRUE(PixelNear(picture, x, 2, {0, 0, 0}, kTolerance));
        EXPECT_TRUE(PixelNear(picture, x, band - 3, {0, 0, 0}, kTolerance));
        EXPECT_TRUE(PixelNear(picture, x, band + 3, ground, kTolerance));
        EXPECT_TRUE(PixelNear(picture, x, kHeight / 2, ground, kTolerance));
        EXPECT_TRUE(PixelNear(picture, x, kHeight - band - 4, ground, kTolerance));
        EXPECT_TRUE(PixelNear(picture, x, kHeight - band + 3, {0, 0, 0}, kTolerance));
        EXPECT_TRUE(PixelNear(picture, x, kHeight - 2, {0, 0, 0}, kTolerance));
    }
    // The scrolling names are there: bright pixels in the middle.
    int bright = 0;
    for (uint32_t y = band; y < kHeight - band; ++y)
        for (uint32_t x = 100; x < 220; ++x)
            bright += PixelBrightness(picture, x, y) > 500;
    EXPECT_GT(bright, 30);
}

TEST_F(FilmPictureTest, TheLogoFilmShowsItsSubtitleLineInWhiteInItsBox)
{
    Renderer renderer;
    ASSERT_TRUE(CreateDevice(renderer));
    SpoolableRenderResource* pages = nullptr;
    ASSERT_NE(renderer.CreateDefaultRenderResource(pages), nullptr);
    TextRenderer text;
    text.SetPageResource(0, pages);
    ASSERT_TRUE(text.AcquireFontBankAndWait("FONTS\\FONT.BNK"));
    SetService<TextRenderer>(EService_TextRenderer, &text);
    // However the test ends, the font's pages go at once, as the menus' tests let them go.
    struct FontRelease
    {
        Renderer& m_renderer;
        TextRenderer& m_text;
        ~FontRelease()
        {
            EXPECT_TRUE(m_renderer.SetRenderMode(ERenderMode_ImmediateUnload));
            EXPECT_TRUE(m_text.Shutdown());
            SetService<TextRenderer>(EService_TextRenderer, nullptr);
        }
    } release{renderer, text};
    ExtrasMoviePlayer movie;
    PresentedFrame picture;
    PlayFilm(renderer, movie, DemoFilmData::kLogo.m_gamePath, DemoFilmData::kLogoSubtitlePath, kFramesToTwoSeconds,
             picture);
    if (HasFatalFailure())
        return;
    ASSERT_NE(movie.GetSubtitles(), nullptr);
    EXPECT_GE(movie.GetSubtitles()->GetDrawnCount(), 1u);
    // The line's row, from its top at 0.075 of the screen; its text centred within 0.075-0.925.
    const auto top = uint32_t(0.075f * kHeight);
    int whiteInside = 0;
    int whiteOutside = 0;
    for (uint32_t y = top; y < top + kFontPixelHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
        {
            const std::array<int, 3> rgb = PixelRgb(picture, x, y);
            const bool white = rgb[0] > 200 && rgb[1] > 200 && rgb[2] > 200;
            (x >= kWidth / 5 && x < kWidth * 4 / 5 ? whiteInside : whiteOutside) += white;
        }
    EXPECT_GT(whiteInside, 40) << "the line's letters";
    EXPECT_EQ(whiteOutside, 0);
    // Its box darkens what lies behind it; beside the box the letterbox band is plain black.
    EXPECT_TRUE(PixelNear(picture, 2, top + 4, {0, 0, 0}, kTolerance));
}

TEST_F(FilmPictureTest, TheMenusBackgroundFilmMovesBetweenItsFrames)
{
    Renderer renderer;
    ASSERT_TRUE(CreateDevice(renderer));
    MenuBackgroundMovie background;
    background.Initialise();
    ASSERT_TRUE(background.SetMovie(DemoFilmData::kFrontEnd.m_gamePath));
    for (int step = 0; step < 4 && background.State() != MenuBackgroundMovie::EState_Playing; ++step)
        background.Step();
    ASSERT_EQ(background.State(), MenuBackgroundMovie::EState_Playing);
    DrawHook hook([&background](RenderView& view) {
        MenuMovieFrame frame;
        if (!background.GetFrame(frame) || frame.m_textureWidth == 0)
            return;
        MenuViewTarget target(view, nullptr, nullptr);
        target.DrawMovie(frame, MenuRect{0.0f, 0.0f, 1.0f, 1.0f},
                         MenuUv{0.0f, 0.0f, float(frame.m_videoWidth) / float(frame.m_textureWidth),
                                float(frame.m_videoHeight) / float(frame.m_textureHeight)});
    });
    RenderView* view = nullptr;
    ASSERT_NE(renderer.CreateBackBufferView(view, &hook), nullptr);
    // The film's pixel (250, 130) lies well inside one of its diagonal bands at both frames.
    const uint32_t x = 250 * kWidth / DemoFilmData::kWidth;
    const uint32_t y = 130 * kHeight / DemoFilmData::kHeight;
    const auto bandAt = [](uint32_t frame) {
        static const std::array<int, 3> kBands[] = {
            {20, 40, 60}, {30, 60, 90}, {150, 90, 40}, {30, 50, 70}, {40, 80, 110}};
        return kBands[((250 + 130 + frame * DemoFilmData::kFrontEndDrift) / 48) % 5];
    };
    std::array<int, 3> seen[2];
    int shot = 0;
    for (uint32_t frame = 1; frame <= 60; ++frame)
    {
        FilmClock().AdvanceSeconds(0.04);
        background.Step();
        ASSERT_EQ(background.State(), MenuBackgroundMovie::EState_Playing);
        if (frame != 10 && frame != 60)
            continue;
        renderer.RenderFrame();
        renderer.RenderFrame();
        PresentedFrame picture;
        ASSERT_TRUE(ReadPresentedFrame(picture));
        EXPECT_TRUE(PixelNear(picture, x, y, bandAt(frame), kTolerance)) << "frame " << frame;
        seen[shot++] = PixelRgb(picture, x, y);
    }
    EXPECT_NE(seen[0], seen[1]);
    renderer.DestroyView(view);
    background.Stop();
    while (!background.Stop())
    {
    }
}
} // namespace FilmPictures
