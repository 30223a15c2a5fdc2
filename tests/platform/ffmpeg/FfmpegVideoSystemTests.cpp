// Films through FFmpeg, read from the memory file system and timed by a manual clock: tiny films
// made by the MovieWriter come back with their colours, sizes, lengths and sound tracks; films the
// game cannot show are refused with their reason.
#include "platform/ffmpeg/FfmpegVideoSystem.h"
#include "platform/null/ManualHostClock.h"
#include "platform/null/MemoryHostFileSystem.h"
#include "platform/null/RecordingAudioDevice.h"
#include "tests/support/platform/TinyFilm.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// Bytes in a row of 1024 four-byte pixels. With kRows this makes a buffer for the largest frame
// that is accepted, 1024 x 512.
constexpr uint32_t kPitch = 1024 * 4;
constexpr uint32_t kRows = 512;

class FfmpegFilmTest : public ::testing::Test
{
protected:
    // The assertions leave just this helper when they fail. The calling test runs on and then
    // fails at Open.
    void AddFilm(const std::string& path, const TinyFilmSpec& spec)
    {
        std::string error;
        std::vector<uint8_t> bytes = MakeTinyFilm(spec, &error);
        ASSERT_FALSE(bytes.empty()) << error;
        ASSERT_TRUE(m_files.AddFile(path, std::move(bytes)));
    }

    /// The pixel at (x, y) of the texture-sized buffer as blue, green, red.
    void Pixel(uint32_t x, uint32_t y, uint8_t (&bgr)[3]) const
    {
        // Rows are kPitch apart whatever the film's width: pixel (32, 16) starts at 16 * 4096 + 32
        // * 4 = 65664.
        const uint8_t* const pixel = m_texture.data() + size_t(y) * kPitch + x * 4u;
        bgr[0] = pixel[0];
        bgr[1] = pixel[1];
        bgr[2] = pixel[2];
    }

    MemoryHostFileSystem m_files;
    ManualHostClock m_clock;
    // Holds pointers to the two members above, so they must be declared first: they are then built
    // before it and destroyed after it.
    FfmpegVideoSystem m_video{&m_files, &m_clock};
    // Starts as zeros, which the check for writes outside the frame relies on.
    std::vector<uint8_t> m_texture = std::vector<uint8_t>(size_t(kPitch) * kRows);
};

TEST_F(FfmpegFilmTest, EveryFrameComesBackInItsColourAndTheFilmLoops)
{
    AddFilm("/films/TINY.XMV", TinyFilmSpec{64, 32, 10, 0});
    std::unique_ptr<VideoStream> film = m_video.Open("/films/TINY.XMV", -1);
    ASSERT_NE(film, nullptr) << m_video.GetRefusal();
    VideoInfo info;
    film->GetInfo(info);
    EXPECT_EQ(info.m_width, 64u);
    EXPECT_EQ(info.m_height, 32u);
    EXPECT_EQ(info.m_frameCount, 10u);
    EXPECT_EQ(info.m_trackCount, 0u);
    // The second round begins when NextFrame steps on from frame 9, which must lead back to frame
    // 0. The clock stands still throughout, so decoding does not itself wait for a frame's time.
    for (uint32_t round = 0; round < 2; ++round)
        for (uint32_t frame = 0; frame < 10; ++frame)
        {
            SCOPED_TRACE(testing::Message() << "round " << round << " frame " << frame);
            // Asked before DecodeFrame, it already speaks of the frame about to be decoded.
            EXPECT_EQ(film->IsLastFrame(), frame == 9);
            ASSERT_TRUE(film->DecodeFrame());
            EXPECT_EQ(film->GetFrameNumber(), frame);
            ASSERT_TRUE(film->CopyToBuffer(m_texture.data(), kPitch, kRows, true));
            uint8_t expected[3];
            TinyFilmColour(frame, expected);
            // The first pixel, one in the middle and the last, so a shifted or flipped copy that
            // misses a corner shows up. The tolerance of 8 allows for small colour changes in
            // coding.
            for (const auto& [x, y] : {std::pair<uint32_t, uint32_t>{0, 0}, {32, 16}, {63, 31}})
            {
                uint8_t seen[3];
                Pixel(x, y, seen);
                for (int channel = 0; channel < 3; ++channel)
                    EXPECT_NEAR(seen[channel], expected[channel], 8)
                        << "channel " << channel << " at " << x << "," << y;
            }
            film->NextFrame();
        }
    // Nothing is written outside the frame.
    uint8_t outside[3];
    // Column 64 is the first one to the right of the 64-pixel frame.
    Pixel(64, 0, outside);
    EXPECT_EQ(outside[0] | outside[1] | outside[2], 0);
}

TEST_F(FfmpegFilmTest, FramesWaitForTheirTimeOnTheClock)
{
    AddFilm("/films/TINY.XMV", TinyFilmSpec{64, 32, 10, 0});
    std::unique_ptr<VideoStream> film = m_video.Open("/films/TINY.XMV", -1);
    ASSERT_NE(film, nullptr);
    EXPECT_FALSE(film->IsWaiting()); // the clock starts with the first frame
    ASSERT_TRUE(film->DecodeFrame());
    film->NextFrame();
    // A frame lasts 40 ms here: at 39 ms the second is still to come, and one millisecond later it
    // is due.
    m_clock.AdvanceSeconds(0.039);
    EXPECT_TRUE(film->IsWaiting());
    m_clock.AdvanceSeconds(0.001);
    EXPECT_FALSE(film->IsWaiting());
    film->Pause(true);
    m_clock.AdvanceSeconds(1.0);
    ASSERT_TRUE(film->DecodeFrame());
    film->NextFrame();
    EXPECT_TRUE(film->IsWaiting()); // a paused film's clock stands
    film->Pause(false);
    // The clock stood at 40 ms during the pause, so 40 ms more reaches the third frame's time at
    // 80 ms. Had the paused second counted, the wait above would have been over already.
    m_clock.AdvanceSeconds(0.04);
    EXPECT_FALSE(film->IsWaiting());
}

TEST_F(FfmpegFilmTest, SoundTracksAreCountedAndTheChosenOnePlaysItsSound)
{
    AddFilm("/films/TWO.XMV", TinyFilmSpec{64, 32, 25, 2, 22050, 2});
    EXPECT_EQ(m_video.CountSoundTracks("/films/TWO.XMV"), 2);
    auto log = std::make_shared<AudioCallLog>();
    RecordingAudioDevice device(log);
    m_video.SetSoundOutput(&device);
    // Tracks count from 0, so 1 is the second of the two and 2, tried below, is past the end.
    std::unique_ptr<VideoStream> film = m_video.Open("/films/TWO.XMV", 1);
    ASSERT_NE(film, nullptr) << m_video.GetRefusal();
    VideoInfo info;
    film->GetInfo(info);
    ASSERT_EQ(info.m_trackCount, 2u);
    EXPECT_EQ(info.m_tracks[1].m_rate, 22050u);
    EXPECT_EQ(info.m_tracks[1].m_channels, 2u);
    EXPECT_EQ(m_video.Open("/films/TWO.XMV", 2), nullptr);
    // Set before the first frame is decoded, the volume must still reach the sound stream.
    film->SetTrackVolume(VideoStream::kFullVolume / 2);
    ASSERT_TRUE(film->DecodeFrame());
    const std::shared_ptr<RecordedStream> stream = log->LastStream();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->m_format.m_rate, 22050u);
    EXPECT_EQ(stream->m_format.m_channels, 2);
    // The tone is in the buffer: some samples far from silence.
    int loud = 0;
    // Samples are 16-bit with the low byte first, and the cast restores the sign: bytes 00 F0 give
    // -4096, which counts as loud.
    for (size_t byte = 0; byte + 1 < stream->m_data.size(); byte += 2)
        loud += std::abs(int16_t(stream->m_data[byte] | (stream->m_data[byte + 1] << 8))) > 4000;
    EXPECT_GT(loud, 1000);
    EXPECT_EQ(log->Count(EAudioCall_Play), 1u);
    ASSERT_GE(log->Count(EAudioCall_SetVolume), 1u);
    // The device takes hundredths of a decibel: 2000 * log10(0.5) is about -602.
    EXPECT_NEAR(log->Filter(EAudioCall_SetVolume).back().m_arguments[0], -602.0, 1.0); // half volume
}

TEST_F(FfmpegFilmTest, FilesTheGameCannotShowAreRefusedWithTheirReason)
{
    AddFilm("/films/LARGE.XMV", TinyFilmSpec{1280, 720, 2, 0});
    // Width alone is too large here. The frame has far fewer pixels than 1024 x 512, so each side
    // must be checked by itself.
    AddFilm("/films/WIDE.XMV", TinyFilmSpec{1040, 64, 2, 0});
    AddFilm("/films/WHOLE.XMV", TinyFilmSpec{64, 32, 50, 1});
    // Made from the same values as WHOLE.XMV, which opens at the end of the test; the missing half
    // is thus what gets this one refused.
    std::vector<uint8_t> whole = MakeTinyFilm(TinyFilmSpec{64, 32, 50, 1});
    whole.resize(whole.size() / 2);
    ASSERT_TRUE(m_files.AddFile("/films/CUT.XMV", whole));
    ASSERT_TRUE(m_files.AddFile("/films/TEXT.XMV", std::vector<uint8_t>(4000, 'x')));
    ASSERT_TRUE(m_files.AddFile("/films/EMPTY.XMV", {}));
    const struct
    {
        const char* m_path;
        const char* m_reason;
    } cases[] = {
        {"/films/LARGE.XMV", "a frame larger than 1024 x 512"},
        {"/films/WIDE.XMV", "a frame larger than 1024 x 512"},
        {"/films/CUT.XMV", "cut short"},
        {"/films/TEXT.XMV", "no film"},
        {"/films/EMPTY.XMV", "no film"},
        {"/films/MISSING.XMV", "cannot be opened"},
    };
    for (const auto& refused : cases)
    {
        SCOPED_TRACE(refused.m_path);
        EXPECT_EQ(m_video.Open(refused.m_path, -1), nullptr);
        EXPECT_STREQ(m_video.GetRefusal(), refused.m_reason);
        // -1 marks a file that is no usable film, apart from 0 for a film without sound.
        EXPECT_EQ(m_video.CountSoundTracks(refused.m_path), -1);
    }
    EXPECT_NE(m_video.Open("/films/WHOLE.XMV", 0), nullptr);
}
} // namespace
