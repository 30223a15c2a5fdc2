// The OpenAL backend heard through a loopback device: where 3-D sounds sit around the listener,
// hard-panned 2-D sounds, volumes in millibels and the listener reverb.
#include "platform/al/AlAudioSystem.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/ListenerReverb.h"
#include "platform/audio/SoundBuffer.h"
#include "platform/host/HostSync.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Divides evenly by 4, 10 and 20, so the fractions of a second used below are whole frame counts:
// 11025, 4410 and 2205.
constexpr uint32_t kRate = 44100;

/// A 440 Hz tone of 16-bit samples.
std::vector<int16_t> Tone(uint32_t frames, int channels = 1)
{
    // Samples are interleaved, and the channels of one frame get the same value, so a stereo tone
    // is equally loud on both sides. The peak of 16000 is a little under half of full scale.
    std::vector<int16_t> samples;
    for (uint32_t n = 0; n < frames; ++n)
        for (int c = 0; c < channels; ++c)
            samples.push_back(int16_t(16000.0 * std::sin(2.0 * 3.14159265358979 * 440.0 * n / kRate)));
    return samples;
}

struct Loudness
{
    double m_left = 0.0;
    double m_right = 0.0;
};

class AlLoopbackTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without a loopback device the skip leaves SetUp early and the test body does not run, so
        // Device() is not reached with an empty m_output.
        m_output = AlLoopbackOutput::Open(kRate);
        if (m_output == nullptr)
            GTEST_SKIP() << "OpenAL offers no loopback device";
        Device().SetListenerFactors(1.0f, 1.0f, 1.0f);
        m_mono = Tone(kRate / 2);
    }
    AudioDevice& Device() { return m_output->Device(); }

    /// Mixes the frames and answers the root mean square of each side.
    Loudness Listen(int frames)
    {
        // Two floats for each frame, left before right.
        std::vector<float> mix(size_t(frames) * 2);
        // Rendering is what moves the sound forward: each call mixes the frames that follow the
        // last call's, so the tests measure time in frames and need no sleeping.
        m_output->Render(mix.data(), frames);
        Loudness loudness;
        for (int n = 0; n < frames; ++n)
        {
            loudness.m_left += double(mix[size_t(n) * 2]) * mix[size_t(n) * 2];
            loudness.m_right += double(mix[size_t(n) * 2 + 1]) * mix[size_t(n) * 2 + 1];
        }
        loudness.m_left = std::sqrt(loudness.m_left / frames);
        loudness.m_right = std::sqrt(loudness.m_right / frames);
        return loudness;
    }

    /// A mono 3-D channel playing at the game-space position, heard for a tenth of a second.
    Loudness Hear3D(float x, float y, float z)
    {
        // The master holds the samples and the duplicate is what plays. Both are released on
        // return, so a test can call this twice and compare the two positions separately.
        std::unique_ptr<SoundBuffer> master = Device().CreateSampleBuffer(
            SampleFormat{1, kRate}, ESoundBufferKind_3D, ESoundPan_None, m_mono.data(), uint32_t(m_mono.size() * 2));
        std::unique_ptr<SoundBuffer> channel = Device().DuplicateBuffer(*master);
        // The tests place their sounds 10 units away, between these two distances.
        channel->Set3DDistances(5.0f, 100.0f);
        channel->Set3DPosition(x, y, z);
        channel->Play(true);
        // Position and distances are deferred settings, so the commit has to come before the mix
        // is taken.
        Device().CommitDeferredSettings();
        return Listen(kRate / 10);
    }

    /// The listener placed by a frame's rows as the sound system sends them.
    void PlaceListener(const float (&right)[3], const float (&up)[3], const float (&forward)[3])
    {
        (void)right;
        // The right row is not sent, since up and forward already fix it: in both tests it equals
        // up × forward. Forward and up go out negated, and the tests check that a sound along the
        // right row still comes out on the right.
        Device().SetListenerPosition(0.0f, 0.0f, 0.0f);
        Device().SetListenerOrientation(-forward[0], -forward[1], -forward[2], -up[0], -up[1], -up[2]);
        Device().CommitDeferredSettings();
    }

    // Owns the device that Device() refers to. The buffers and the reverb are locals of the tests,
    // so they are gone before the fixture releases this.
    std::unique_ptr<AlLoopbackOutput> m_output;
    std::vector<int16_t> m_mono;
};
} // namespace

TEST_F(AlLoopbackTest, AThreeDSoundAlongTheListenersFirstRowIsHeardOnTheRight)
{
    PlaceListener({1, 0, 0}, {0, 1, 0}, {0, 0, 1});
    const Loudness right = Hear3D(10.0f, 0.0f, 0.0f);
    // A ratio of two rather than silence on the far side, since a positioned sound may still reach
    // both ears.
    EXPECT_GE(right.m_right, 2.0 * right.m_left) << right.m_left << " " << right.m_right;
    const Loudness left = Hear3D(-10.0f, 0.0f, 0.0f);
    EXPECT_GE(left.m_left, 2.0 * left.m_right) << left.m_left << " " << left.m_right;
}

TEST_F(AlLoopbackTest, TurningTheListenerNinetyDegreesTurnsWhereSoundsAreHeard)
{
    // Turned about the vertical: the first row now points along -z.
    PlaceListener({0, 0, -1}, {0, 1, 0}, {1, 0, 0});
    const Loudness right = Hear3D(0.0f, 0.0f, -10.0f);
    EXPECT_GE(right.m_right, 2.0 * right.m_left) << right.m_left << " " << right.m_right;
    const Loudness left = Hear3D(0.0f, 0.0f, 10.0f);
    EXPECT_GE(left.m_left, 2.0 * left.m_right) << left.m_left << " " << left.m_right;
}

TEST_F(AlLoopbackTest, AHardLeftSoundIsHeardOnTheLeftOnlyAndMinus602MillibelsHalvesIt)
{
    std::unique_ptr<SoundBuffer> master = Device().CreateSampleBuffer(
        SampleFormat{1, kRate}, ESoundBufferKind_2D, ESoundPan_Left, m_mono.data(), uint32_t(m_mono.size() * 2));
    std::unique_ptr<SoundBuffer> channel = Device().DuplicateBuffer(*master);
    channel->SetVolume(0);
    channel->Play(true);
    Device().CommitDeferredSettings();
    const Loudness full = Listen(kRate / 10);
    // Shows that something was heard at all, so that the ratio at the end has a real divisor.
    EXPECT_GT(full.m_left, 0.05);
    EXPECT_LT(full.m_right, 0.01 * full.m_left);
    // -602 millibels are -6.02 dB, and 10^(-6.02 / 20) is 0.500.
    channel->SetVolume(-602);
    Device().CommitDeferredSettings();
    (void)Listen(kRate / 20);   // the gain change settles
    const Loudness half = Listen(kRate / 10);
    EXPECT_NEAR(half.m_left / full.m_left, 0.5, 0.025);
}

TEST_F(AlLoopbackTest, TheReverbLeavesATailAfterTheSoundEndsAndPresetOffLeavesNone)
{
    std::unique_ptr<ListenerReverb> reverb = Device().CreateListenerReverb();
    if (reverb == nullptr)
        GTEST_SKIP() << "no effects on this device";
    EXPECT_TRUE(reverb->QuerySupport(ListenerReverb::kAllParameters).m_set);
    const auto tailAfterShortSound = [this] {
        std::vector<int16_t> burst = Tone(kRate / 20);
        std::unique_ptr<SoundBuffer> master = Device().CreateSampleBuffer(
            SampleFormat{1, kRate}, ESoundBufferKind_3D, ESoundPan_None, burst.data(), uint32_t(burst.size() * 2));
        std::unique_ptr<SoundBuffer> channel = Device().DuplicateBuffer(*master);
        channel->Set3DPosition(0.0f, 0.0f, 6.0f);
        // Played once, not looped: a looping burst would still sound while the tail is measured.
        channel->Play(false);
        Device().CommitDeferredSettings();
        (void)Listen(kRate / 20 + kRate / 10);   // the sound and its early reflections
        // The burst lasts 50 ms and the first 150 ms are thrown away, so this hears the stretch
        // from 150 to 250 ms, where reverb alone can sound.
        const Loudness tail = Listen(kRate / 10);
        return tail.m_left + tail.m_right;
    };
    EaxListenerProperties hall;
    hall.m_environmentSize = 20.0f;
    hall.m_decayTime = 3.0f;
    hall.m_reverb = 0;
    reverb->SetListenerProperties(hall);
    const double withReverb = tailAfterShortSound();
    // Copied from the hall so that the two runs differ in the reverb level and nothing else.
    EaxListenerProperties off = hall;
    off.m_reverb = kSilentMillibels;
    reverb->SetListenerProperties(off);
    (void)Listen(kRate);   // the hall dies away
    const double without = tailAfterShortSound();
    EXPECT_GT(withReverb, 0.001);
    // Judged against the first run, so the test does not depend on how loud this device makes its
    // reverb.
    EXPECT_LT(without, 0.1 * withReverb);
}

TEST_F(AlLoopbackTest, AStreamPlaysItsPartsAtTheirOwnLevelAndSignalsEachPartPlayed)
{
    // Four parts of a quarter second of stereo: the first loud, the others at half its level.
    constexpr uint32_t kPartFrames = kRate / 4;
    // Two channels of 16 bits make 4 bytes a frame, so a part is 44100 bytes.
    constexpr uint32_t kPartBytes = kPartFrames * 4;
    // Manual reset keeps an event set once it is signalled, even if that happens before the test
    // waits. The events are declared before the stream, which receives pointers to them, and so
    // outlive it.
    SignalEvent events[4] = {SignalEvent(ESignalReset_Manual), SignalEvent(ESignalReset_Manual),
                             SignalEvent(ESignalReset_Manual), SignalEvent(ESignalReset_Manual)};
    SignalEvent* const eventList[4] = {&events[0], &events[1], &events[2], &events[3]};
    // The last byte of each part: 44099, 88199 and so on.
    const uint32_t offsets[4] = {kPartBytes - 1, 2 * kPartBytes - 1, 3 * kPartBytes - 1, 4 * kPartBytes - 1};
    std::unique_ptr<SoundBuffer> stream =
        Device().CreateStreamBuffer(SampleFormat{2, kRate}, 4 * kPartBytes, offsets, eventList);
    ASSERT_NE(stream, nullptr);
    // A quarter second holds exactly 110 periods of 440 Hz, so each part begins where the wave of
    // the one before ends.
    const std::vector<int16_t> loud = Tone(kPartFrames, 2);
    std::vector<int16_t> quiet = loud;
    for (int16_t& sample : quiet)
        sample = int16_t(sample / 2);
    // The level expected from the samples themselves, scaled by 32768 to match the float mix.
    double dataRms = 0.0;
    for (const int16_t sample : loud)
        dataRms += (sample / 32768.0) * (sample / 32768.0);
    dataRms = std::sqrt(dataRms / double(loud.size()));
    for (uint32_t part = 0; part < 4; ++part)
    {
        SoundBufferRegion region;
        ASSERT_TRUE(stream->Lock(part * kPartBytes, kPartBytes, region));
        // The whole part must come as one stretch, because the copy below fills the first region
        // and no second one.
        ASSERT_EQ(region.m_firstBytes, kPartBytes);
        std::memcpy(region.m_first, (part == 0 ? loud : quiet).data(), kPartBytes);
        stream->Unlock(region);
    }
    stream->SetVolume(0);
    stream->Play(true);
    // Exactly one part is mixed, so the loud part ends here and the next reading holds only quiet
    // samples.
    const Loudness first = Listen(int(kPartFrames));
    EXPECT_NEAR(first.m_left / dataRms, 1.0, 0.1) << first.m_left << " " << dataRms;
    EXPECT_NEAR(first.m_right / dataRms, 1.0, 0.1);
    const Loudness second = Listen(int(kPartFrames));
    EXPECT_NEAR(second.m_left / first.m_left, 0.5, 0.05);
    // The pump notices the first part played within its few milliseconds.
    EXPECT_TRUE(events[0].Wait(5000));
    // Two of the four parts have been mixed, so the last one cannot have been played yet.
    EXPECT_FALSE(events[3].IsSet());
}
