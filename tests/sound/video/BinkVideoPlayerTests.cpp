// The film player over synthetic films on the null video system, timed by the manual clock, its
// texture a device texture of the null graphics backend: the sound track the audio language
// chooses, the film's volume, the waits between frames, looping, holding and ending, and the
// subtitle clock.
#include "sound/video/BinkVideoPlayer.h"
#include "tests/support/sound/FilmPlayerScope.h"

#include <gtest/gtest.h>

namespace
{
constexpr double kFrameSeconds = 0.04;

class BinkVideoPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_films.Video().AddFilm("TEN.XMV", NullFilm{64, 32, 10, 1});
        ASSERT_TRUE(m_player.Initialise());
    }

    /// One game frame 1/25 s later: the texture's side, then the player's update.
    bool Tick()
    {
        m_films.Clock().AdvanceSeconds(kFrameSeconds);
        m_player.UpdateTexture();
        return m_player.Update();
    }

    uint32_t ShownPixel() const
    {
        const VideoTexture* const texture = m_player.GetTexture();
        return texture != nullptr ? FilmPlayerScope::TexturePixel(texture->GetTextureHandle(), 10, 10) : 0;
    }

    FilmPlayerScope m_films;
    BinkVideoPlayer m_player;
};

TEST_F(BinkVideoPlayerTest, TheAudioLanguageChoosesATrackTheFilmHas)
{
    for (const uint32_t tracks : {1u, 3u, 5u})
    {
        m_films.Video().AddFilm("TRACKS" + std::to_string(tracks) + ".XMV", NullFilm{64, 32, 10, tracks});
        for (int language = 0; language <= 5; ++language)
        {
            SCOPED_TRACE(testing::Message() << tracks << " tracks, audio language " << language);
            m_films.Languages().m_audio = language;
            ASSERT_TRUE(m_player.Close());
            ASSERT_TRUE(m_player.Open(("FMV\\TRACKS" + std::to_string(tracks) + ".XMV").c_str()));
            const int expected = language >= 1 && language <= 4 && language < int(tracks) ? language : 0;
            EXPECT_EQ(m_player.GetSoundTrack(), expected);
            EXPECT_EQ(m_films.Video().GetLog().m_openTrack, expected);
        }
    }
    // The case the film's own count decides: language 4 of a three-track film plays track 0.
    m_films.Languages().m_audio = 4;
    ASSERT_TRUE(m_player.Close());
    ASSERT_TRUE(m_player.Open("FMV\\TRACKS3.XMV"));
    EXPECT_EQ(m_films.Video().GetLog().m_openTrack, 0);
}

TEST_F(BinkVideoPlayerTest, AFilmWithoutSoundPlaysSilentlyAtTheGroupsVolume)
{
    m_films.Video().AddFilm("SILENT.XMV", NullFilm{64, 32, 10, 0});
    m_films.Sound().SetGroupVolume(3, 0.5f);
    m_films.Sound().SetGroupVolume(0, 0.8f);
    ASSERT_TRUE(m_player.Open("FMV\\SILENT.XMV"));
    EXPECT_EQ(m_player.GetSoundTrack(), -1);
    EXPECT_EQ(m_films.Video().GetLog().m_openTrack, -1);
    EXPECT_EQ(m_player.GetTrackVolume(), 13107);
    EXPECT_EQ(m_films.Video().GetLog().m_trackVolume, 13107);
    ASSERT_TRUE(m_player.Play(false, false));
    EXPECT_TRUE(Tick()); // the texture is made and frame 1 copied into it
    EXPECT_EQ(ShownPixel(), NullVideoSystem::FrameColour(1));
}

TEST_F(BinkVideoPlayerTest, AFrameIsDecodedOnlyWhenItsTimeHasCome)
{
    ASSERT_TRUE(m_player.Open("FMV\\TEN.XMV"));
    ASSERT_TRUE(m_player.CreateTexture());
    ASSERT_TRUE(m_player.Play(false, false));
    const int decodes = m_films.Video().GetLog().m_decodes;
    m_films.Clock().AdvanceSeconds(0.039);
    EXPECT_TRUE(m_player.Update());
    EXPECT_EQ(m_films.Video().GetLog().m_decodes, decodes);
    m_films.Clock().AdvanceSeconds(0.001);
    EXPECT_TRUE(m_player.Update());
    EXPECT_EQ(m_films.Video().GetLog().m_decodes, decodes + 1);
    EXPECT_EQ(ShownPixel(), NullVideoSystem::FrameColour(1));
}

TEST_F(BinkVideoPlayerTest, LoopingHoldingAndEnding)
{
    const struct
    {
        bool m_loop;
        bool m_hold;
    } cases[] = {{true, false}, {false, true}, {false, false}};
    for (const auto& play : cases)
    {
        SCOPED_TRACE(testing::Message() << "loop " << play.m_loop << " hold " << play.m_hold);
        ASSERT_TRUE(m_player.Close());
        ASSERT_TRUE(m_player.Open("FMV\\TEN.XMV"));
        ASSERT_TRUE(m_player.Play(play.m_loop, play.m_hold));
        EXPECT_TRUE(Tick()); // the texture is made and frame 1 copied into it
        int running = 0;
        for (int update = 0; update < 30 && Tick(); ++update)
            ++running;
        if (play.m_loop)
        {
            EXPECT_EQ(running, 30);
            VideoFrameInfo info;
            ASSERT_TRUE(m_player.GetVideoInfo(info));
            EXPECT_EQ(info.m_frame, 31u % 10u); // frames 2 to 31 of the rounds
        }
        else if (play.m_hold)
        {
            EXPECT_EQ(running, 30);
            EXPECT_EQ(ShownPixel(), NullVideoSystem::FrameColour(9));
            VideoFrameInfo info;
            ASSERT_TRUE(m_player.GetVideoInfo(info));
            EXPECT_EQ(info.m_frame, 9u);
        }
        else
        {
            EXPECT_EQ(running, 7); // frames 2-8 run; frame 9 ends the film
            EXPECT_FALSE(m_player.HasTexture());
            EXPECT_EQ(GpuHandlePools::Instance().GetTexturePool().GetLiveCount(), 0);
            EXPECT_FALSE(m_player.Update());
        }
    }
}

TEST_F(BinkVideoPlayerTest, AHeldFilmDecodesNothingAfterItsLastFrame)
{
    // A stream has no frame after its last: asked again, a real one reports a frame that cannot be
    // decoded, and the held film would end refused.
    ASSERT_TRUE(m_player.Open("FMV\\TEN.XMV"));
    ASSERT_TRUE(m_player.Play(false, true));
    for (int update = 0; update < 15; ++update)
        ASSERT_TRUE(Tick()) << update;
    VideoFrameInfo info;
    ASSERT_TRUE(m_player.GetVideoInfo(info));
    ASSERT_EQ(info.m_frame, 9u) << "on its last frame";
    const int decodes = m_films.Video().GetLog().m_decodes;
    for (int update = 0; update < 15; ++update)
        EXPECT_TRUE(Tick()) << update;
    EXPECT_EQ(m_films.Video().GetLog().m_decodes, decodes);
    EXPECT_EQ(ShownPixel(), NullVideoSystem::FrameColour(9));
    EXPECT_STREQ(m_player.GetRefusal(), "");
}

TEST_F(BinkVideoPlayerTest, TheSubtitleClockFollowsTheFrames)
{
    ASSERT_TRUE(m_player.Open("FMV\\TEN.XMV"));
    m_films.Video().AddFilm("LONG.XMV", NullFilm{64, 32, 200, 1});
    ASSERT_TRUE(m_player.Close());
    ASSERT_TRUE(m_player.Open("FMV\\LONG.XMV"));
    ASSERT_TRUE(m_player.CreateTexture());
    ASSERT_TRUE(m_player.Play(false, false));
    for (int update = 0; update < 50; ++update)
        ASSERT_TRUE(Tick());
    uint32_t frame = 0;
    ASSERT_TRUE(m_player.CurrentFrame(frame));
    EXPECT_FLOAT_EQ(float(frame) * 0.04f, 2.0f);
    VideoFrameInfo info;
    ASSERT_TRUE(m_player.GetVideoInfo(info));
    EXPECT_EQ(info.m_textureWidth, 1024u);
    EXPECT_EQ(info.m_textureHeight, 512u);
    EXPECT_EQ(info.m_videoWidth, 64.0f);
    EXPECT_EQ(info.m_texture, m_player.GetTexture()->GetDrawHandle());
}

TEST_F(BinkVideoPlayerTest, FilmsThatCannotPlayEndWithoutLeavingATexture)
{
    m_films.Video().AddFilm("RESIZED.XMV", NullFilm{64, 32, 10, 1, 4});
    EXPECT_FALSE(m_player.Open("FMV\\MISSING.XMV"));
    EXPECT_FALSE(m_player.IsOpen());
    ASSERT_TRUE(m_player.Open("FMV\\RESIZED.XMV"));
    ASSERT_TRUE(m_player.CreateTexture());
    ASSERT_TRUE(m_player.Play(false, true));
    int running = 0;
    while (running < 20 && Tick())
        ++running;
    EXPECT_EQ(running, 3); // frames 1-3; frame 4 comes at another size
    EXPECT_FALSE(m_player.HasTexture());
    EXPECT_EQ(GpuHandlePools::Instance().GetTexturePool().GetLiveCount(), 0);
}
} // namespace
