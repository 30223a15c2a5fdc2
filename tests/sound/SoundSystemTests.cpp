// The sound system's voices, channels, listener and reverb on the recording audio device.
#include "tests/sound/SoundSystemFixture.h"

#include <cmath>
#include <limits>
#include <string>

namespace
{
// Each test starts with a running system on the recording device that has already had its first,
// time-noting tick. A test changes voices, calls Tick and then reads the calls the device
// received. One Tick advances the clock by 0.04 s, more than the 1/30 s the system wants between
// runs, so each Tick counts as a run.
class SoundSystemTest : public ::testing::Test, protected SoundSystemFixture
{
protected:
    /// The volumes, in millibels, last sent to each channel buffer.
    std::vector<int> VolumesSent() const
    {
        // Takes one entry per SetVolume call in log order, whichever buffer it went to. Clear the
        // log first to see only the calls of one step.
        std::vector<int> volumes;
        for (const AudioCall& call : m_log->Filter(EAudioCall_SetVolume))
            volumes.push_back(int(call.m_arguments[0]));
        return volumes;
    }
    int LastVolumeSent() const
    {
        const std::vector<AudioCall> calls = m_log->Filter(EAudioCall_SetVolume);
        // The levels sent are zero or negative, so 1 stands for "nothing sent" and can't be
        // mistaken for a volume.
        return calls.empty() ? 1 : int(calls.back().m_arguments[0]);
    }
};

/// Reasons heard by a voice's owner.
struct ReasonLog
{
    // In the order heard. The tests meet 0 when the voice ends, 1 when it goes out of range and 2
    // when it comes into range.
    std::vector<int> m_reasons;
    // Static, so that it fits SetEndCallback, which passes the log back as `self`. The log must
    // live as long as the voice can still report to it.
    static void Hear(int reason, void* self) { static_cast<ReasonLog*>(self)->m_reasons.push_back(reason); }
};
} // namespace

TEST_F(SoundSystemTest, TheRecordingDeviceIsOpenedWithItsReverbAndBanksBecomeMasterBuffers)
{
    EXPECT_EQ(m_system->GetDeviceCount(), 1);
    EXPECT_STREQ(m_system->GetDeviceName(0), "Recording device");
    EXPECT_STREQ(m_system->GetDeviceName(1), "-");
    ASSERT_NE(m_system->GetDevice(), nullptr);
    EXPECT_TRUE(m_system->IsListenerEffectAvailable());
    // Three layouts by flag: none is mono, 0x80 is stereo and 0x02 is hard left. The texts below
    // show the channel count as second argument and the 3-D mark as fourth. The byte size doubles
    // from 4410 to 8820 for stereo.
    ASSERT_TRUE(Register(3, {TestSound{}, TestSound{.m_flags = 0x80}, TestSound{.m_flags = 0x02}}));
    const std::vector<AudioCall> masters = m_log->Filter(EAudioCall_CreateSampleBuffer);
    ASSERT_EQ(masters.size(), 3u);
    EXPECT_EQ(masters[0].ToText(), "CreateSampleBuffer(#1,1,22050,1,0,4410)") << "mono: a 3-D buffer";
    EXPECT_EQ(masters[1].ToText(), "CreateSampleBuffer(#2,2,22050,0,0,8820)") << "stereo: 2-D";
    EXPECT_EQ(masters[2].ToText(), "CreateSampleBuffer(#3,1,22050,0,1,4410)") << "hard left: 2-D on the left";
    m_system->UnregisterBank(3);
    EXPECT_EQ(m_log->m_liveBuffers, 0);
}

TEST_F(SoundSystemTest, ABankIsRefusedWhenItsCountSlotOrDataIsOutOfBoundsAndNoMasterIsLeft)
{
    std::vector<uint8_t> image = MakeBankImage({TestSound{}, TestSound{}});
    EXPECT_FALSE(m_system->RegisterBank(-1, image.data(), uint32_t(image.size())));
    EXPECT_FALSE(m_system->RegisterBank(352, image.data(), uint32_t(image.size())));
    // One byte short cuts into the second sound after the first already has its master buffer.
    // Registration has to undo that one, so a bank is present as a whole or not at all.
    EXPECT_FALSE(m_system->RegisterBank(4, image.data(), uint32_t(image.size()) - 1)) << "second sound past the end";
    EXPECT_EQ(m_log->m_liveBuffers, 0) << "the first sound's master was released";
    EXPECT_EQ(m_system->GetBankSoundCount(4), 0);
    // Seventeen sounds are too many for one bank. Four frames each keep the image small, and its
    // size is given correctly, so the count is the reason for the refusal.
    std::vector<uint8_t> many = MakeBankImage(std::vector<TestSound>(17, TestSound{.m_frames = 4}));
    EXPECT_FALSE(m_system->RegisterBank(4, many.data(), uint32_t(many.size())));
    std::vector<uint8_t> silentRate = MakeBankImage({TestSound{.m_rate = 0}});
    EXPECT_FALSE(m_system->RegisterBank(4, silentRate.data(), uint32_t(silentRate.size())));
    // The same image and slot now succeed, which shows that the refusals above left slot 4 usable.
    EXPECT_TRUE(m_system->RegisterBank(4, image.data(), uint32_t(image.size())));
    EXPECT_EQ(m_system->GetBankSoundCount(4), 2);
}

// All 149 voices start at priority 5. Two requests of priority 6 take voices 0 and 1, which then
// hold 6 themselves. Voice 5 is stopped and refilled at priority 4, so the next request of
// priority 6 takes it although voices 2 to 4 are earlier.
TEST_F(SoundSystemTest, WithEveryVoiceBusyOnlyAHigherPriorityTakesTheLowestEarliestVoice)
{
    ASSERT_TRUE(Register(0, {TestSound{.m_priority = 5}, TestSound{.m_priority = 6}, TestSound{.m_priority = 4}}));
    std::vector<Voice*> voices;
    for (int n = 0; n < 149; ++n)
    {
        voices.push_back(m_system->AllocateVoice(0, 0));
        ASSERT_NE(voices.back(), nullptr) << n;
    }
    EXPECT_EQ(m_system->AllocateVoice(0, 0), nullptr) << "equal priority steals nothing";
    EXPECT_EQ(m_system->AllocateVoice(0, 1), voices[0]) << "the earliest of the lowest";
    EXPECT_EQ(m_system->AllocateVoice(0, 1), voices[1]);
    voices[5]->Stop();
    EXPECT_EQ(m_system->AllocateVoice(0, 2), voices[5]) << "a free voice first";
    EXPECT_EQ(m_system->AllocateVoice(0, 1), voices[5]) << "priority 4 goes before the earlier 5s";
    EXPECT_EQ(m_system->AllocateVoice(0, 3), nullptr) << "beyond the bank's count";
    EXPECT_EQ(m_system->AllocateVoice(0, -1), nullptr);
    EXPECT_EQ(m_system->AllocateVoice(-1, 0), nullptr);
    EXPECT_EQ(m_system->AllocateVoice(352, 0), nullptr);
}

TEST_F(SoundSystemTest, LoopingAndPausedVoicesAreNeverStolen)
{
    // A loop value of 0 makes a sound loop. Sound 2 has priority 9 and could take any of these
    // priority 1 voices if looping and pausing didn't protect them.
    ASSERT_TRUE(Register(0, {TestSound{.m_priority = 1, .m_loop = 0}, TestSound{.m_priority = 1},
                             TestSound{.m_priority = 9}}));
    std::vector<Voice*> voices;
    for (int n = 0; n < 149; ++n)
        voices.push_back(m_system->AllocateVoice(0, n == 0 ? 1 : 0));
    voices[0]->Start(1.0f, 1.0f);
    Tick();
    m_system->PauseAll();
    Tick();
    // The voice must really be paused here. Otherwise the refusal on the next line would say
    // nothing about paused voices.
    ASSERT_NE(voices[0]->GetFlags() & EVoiceFlags_Paused, 0u);
    EXPECT_EQ(m_system->AllocateVoice(0, 2), nullptr) << "one paused voice, the others loop";
}

TEST_F(SoundSystemTest, ALoopingThreeDVoiceFadesWithDistanceGoesVirtualAndComesBack)
{
    ASSERT_TRUE(Register(0, {TestSound{.m_loop = 0}}));
    Vector4 position{0.0f, 0.0f, 3.0f, 1.0f};
    Voice* voice = m_system->AllocateVoice3D(0, 0);
    ASSERT_NE(voice, nullptr);
    // The voice keeps the pointer to `position` and reads it again on later ticks. The test moves
    // the sound by writing to the variable, which therefore has to outlive the voice's use of it.
    voice->Play(1.0f, 0.0006f, &position, nullptr);
    Tick();
    EXPECT_TRUE(voice->HasChannel()) << "within 5 m the whole level counts";
    position.z = 10.0f;
    // The level heard is the parameter times the distance factor. At 10 m that is 0.0031 × 0.2 =
    // 0.00062, still audible, while 0.0029 × 0.2 = 0.00058 gives up the channel.
    voice->SetParameter(0.0031f);
    Tick();
    EXPECT_TRUE(voice->HasChannel()) << "at 10 m a fifth: 0.00062";
    voice->SetParameter(0.0029f);
    Tick();
    EXPECT_FALSE(voice->HasChannel()) << "0.00058 is below hearing: virtual";
    EXPECT_FALSE(voice->IsFree()) << "a looping voice stays bound";
    position.z = 6.0f;
    Tick();
    EXPECT_TRUE(voice->HasChannel()) << "audible again";
    // The first play came from the start and the second from the return. Going virtual gives the
    // channel away, so coming back needs a new play.
    EXPECT_EQ(m_log->Filter(EAudioCall_Play).size(), 2u) << "played again on its new channel";
}

// The limit is tested at 100.5 m. A looping voice loses its channel there but stays bound and
// reports each crossing once, while a one-shot is stopped for good.
TEST_F(SoundSystemTest, BeyondOneHundredMetresOwnersHearOutOfRangeAndBackAndOneShotsStop)
{
    ASSERT_TRUE(Register(0, {TestSound{.m_loop = 0}, TestSound{.m_frames = 22050}}));
    Vector4 position{0.0f, 0.0f, 50.0f, 1.0f};
    ReasonLog heard;
    Voice* loop = m_system->AllocateVoice3D(0, 0);
    loop->SetEndCallback(&ReasonLog::Hear, &heard);
    loop->Play(1.0f, 1.0f, &position, nullptr);
    Tick();
    EXPECT_EQ(heard.m_reasons, (std::vector<int>{2})) << "a new 3-D voice is first told it is in range";
    position.z = 100.5f;
    Tick();
    EXPECT_EQ(heard.m_reasons, (std::vector<int>{2, 1}));
    EXPECT_FALSE(loop->HasChannel());
    EXPECT_FALSE(loop->IsFree());
    position.z = 60.0f;
    Tick();
    EXPECT_EQ(heard.m_reasons, (std::vector<int>{2, 1, 2}));
    EXPECT_TRUE(loop->HasChannel());

    Vector4 far{0.0f, 0.0f, 150.0f, 1.0f};
    ReasonLog oneShotHeard;
    Voice* oneShot = m_system->AllocateVoice3D(0, 1);
    oneShot->SetEndCallback(&ReasonLog::Hear, &oneShotHeard);
    oneShot->Play(1.0f, 1.0f, &far, nullptr);
    Tick();
    EXPECT_TRUE(oneShot->IsFree()) << "out of range and not looping: stopped";
    // The one-shot starts at 150 m, so it hears only the end, with no "in range" or "out of range"
    // before it.
    EXPECT_EQ(oneShotHeard.m_reasons, (std::vector<int>{0}));
    // Stop reports the end to the owner at once. No tick is needed before the last reason is read.
    loop->Stop();
    EXPECT_EQ(heard.m_reasons.back(), 0);
}

// Ducking falls by 0.25 a run, from 1 to 0.75 to 0.5, while the reserved voice plays. The way back
// takes twenty runs: even steps of 0.025 would stand at 0.975 after nineteen, hence the check just
// before the last one.
TEST_F(SoundSystemTest, SpeechDucksEffectsToAHalfInTwoRunsAndTheyRecoverInTwenty)
{
    ASSERT_TRUE(Register(0, {TestSound{.m_loop = 0}}));
    Voice* speech = m_system->AllocateReservedVoice(0, 0, false);
    ASSERT_NE(speech, nullptr);
    EXPECT_EQ(m_system->AllocateReservedVoice(0, 0, false), nullptr) << "voice 0 is busy";
    speech->Start(1.0f, 1.0f);
    Tick();
    EXPECT_FLOAT_EQ(m_system->GetDucking(), 0.75f);
    Tick();
    EXPECT_FLOAT_EQ(m_system->GetDucking(), 0.5f);
    speech->Stop();
    Tick(19);
    EXPECT_LT(m_system->GetDucking(), 1.0f);
    Tick();
    EXPECT_FLOAT_EQ(m_system->GetDucking(), 1.0f);
}

TEST_F(SoundSystemTest, SoundOffSilencesEveryVoiceUntilSoundOn)
{
    ASSERT_TRUE(Register(0, {TestSound{.m_flags = 0x80, .m_loop = 0}}));
    Voice* voice = m_system->AllocateAmbientVoice(0, 0);
    voice->Start(1.0f, 0.5f);
    Tick();
    // Level 0.5 becomes 2000 × log10(0.5) = -602.06, sent as -602.
    EXPECT_EQ(LastVolumeSent(), -602);
    m_system->OnEvent("sound", "off");
    Tick();
    EXPECT_EQ(LastVolumeSent(), kSilentMillibels);
    // Written in other letter case than the "off" event on purpose: event names and values must
    // match regardless of case.
    m_system->OnEvent("SOUND", "On");
    Tick();
    EXPECT_EQ(LastVolumeSent(), -602);
    // Switching the sound off and on must leave the group's own volume at full.
    EXPECT_FLOAT_EQ(m_system->GetGroupVolume(3), 1.0f);
}

struct MillibelCase
{
    const char* m_name;
    float m_level;
    int m_millibels;
};

class MillibelTest : public ::testing::TestWithParam<MillibelCase>
{
};

// Millibels are 2000 × log10(level), kept between -10000 and 0. Level 4.0 would give +1204 and
// becomes 0, and 0.000009 would give about -10092 and becomes -10000. Comparisons with NaN are
// false, so the conversion has to send it to the silent end explicitly or by the order of its
// tests.
TEST_P(MillibelTest, LevelsBecomeMillibels)
{
    EXPECT_EQ(SoundSystem::ToMillibels(GetParam().m_level), GetParam().m_millibels);
}

INSTANTIATE_TEST_SUITE_P(Levels, MillibelTest,
                         ::testing::Values(MillibelCase{"Full", 1.0f, 0}, MillibelCase{"Half", 0.5f, -602},
                                           MillibelCase{"Zero", 0.0f, -10000},
                                           MillibelCase{"NotANumber", std::numeric_limits<float>::quiet_NaN(), -10000},
                                           MillibelCase{"AboveOne", 4.0f, 0},
                                           MillibelCase{"BelowHearing", 0.000009f, -10000}),
                         [](const ::testing::TestParamInfo<MillibelCase>& entry) { return std::string(entry.param.m_name); });

TEST_F(SoundSystemTest, FrequenciesAreClampedToTheDeviceAndTooLowATonesDownTheVolume)
{
    ASSERT_TRUE(Register(0, {TestSound{.m_flags = 0x80, .m_loop = 0}}));
    Voice* voice = m_system->AllocateVoice(0, 0);
    voice->Start(0.002f, 1.0f);   // 44.1 Hz wanted, 100 is the least
    Tick();
    EXPECT_EQ(m_log->Filter(EAudioCall_SetFrequency).back().m_arguments[0], 100.0);
    // The wanted 22050 × 0.002 = 44.1 Hz is raised to 100 Hz, and the volume is scaled by the same
    // shortfall: 44.1 / 100 = 0.441.
    EXPECT_NEAR(voice->GetVolume(), 0.441f, 0.001f);
    // This asks for 22050 × 100 = 2205000 Hz, far above the device's limit of 200000.
    voice->SetPitch(100.0f);
    Tick();
    EXPECT_EQ(m_log->Filter(EAudioCall_SetFrequency).back().m_arguments[0], 200000.0);
    voice->SetPitch(std::numeric_limits<float>::quiet_NaN());
    Tick();
    EXPECT_EQ(m_log->Filter(EAudioCall_SetFrequency).back().m_arguments[0], 100.0) << "NaN counts as too low";
}

TEST_F(SoundSystemTest, TicksCloserThanAThirtiethAreSkippedTheListenerMovesEverySecondRunAndCommitsEveryRun)
{
    Matrix44 camera = Matrix44::Identity();
    // Rows 1 and 2 are swapped against the identity, so mixing up front and top would change the
    // text. Negating the zeros gives minus zero, which the log prints as -0.
    camera.m_rows[1] = {0.0f, 0.0f, 1.0f, 0.0f};
    camera.m_rows[2] = {0.0f, 1.0f, 0.0f, 0.0f};
    camera.m_rows[3] = {7.0f, 8.0f, 9.0f, 1.0f};
    m_system->SetListener(&camera, nullptr);
    // Drops the calls made while the fixture started, so the counts below cover only this test's
    // runs.
    m_log->Clear();
    m_platform.Clock().AdvanceSeconds(0.02);
    m_system->Fire();
    EXPECT_EQ(m_log->Count(EAudioCall_Commit), 0u) << "less than 1/30 s since the last run";
    Tick(4);
    EXPECT_EQ(m_log->Count(EAudioCall_Commit), 4u);
    const std::vector<AudioCall> places = m_log->Filter(EAudioCall_ListenerPosition);
    // Four runs give four commits but only two listener positions, since the listener is sent
    // every second run.
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].ToText(), "ListenerPosition(7,8,9)");
    EXPECT_EQ(m_log->Filter(EAudioCall_ListenerOrientation)[0].ToText(), "ListenerOrientation(-0,-1,-0,-0,-0,-1)")
        << "front is the negated third row, top the negated second";
}

TEST_F(SoundSystemTest, UnchangedValuesAreNotSentAgain)
{
    ASSERT_TRUE(Register(0, {TestSound{.m_flags = 0x04, .m_loop = 0}}));
    Voice* voice = m_system->AllocateVoice(0, 0);
    voice->Start(1.0f, 0.5f);
    Tick();
    EXPECT_EQ(m_log->Filter(EAudioCall_SetPan).back().m_arguments[0], 10000.0) << "hard right";
    m_log->Clear();
    // Sets the same level and pitch as before. The tick must compare them with what was last sent
    // and stay silent.
    voice->SetParameter(0.5f);
    voice->SetPitch(1.0f);
    Tick();
    EXPECT_EQ(m_log->Count(EAudioCall_SetVolume), 0u);
    EXPECT_EQ(m_log->Count(EAudioCall_SetFrequency), 0u);
    voice->SetParameter(0.25f);
    Tick();
    // Only the one changed level goes out: 2000 × log10(0.25) = -1204.1, sent as -1204.
    EXPECT_EQ(VolumesSent(), (std::vector<int>{-1204}));
}

TEST_F(SoundSystemTest, TheReverbTakesPresetsAtALevelAndSwitchesOffWithMinusOne)
{
    const std::vector<AudioCall> first = m_log->Filter(EAudioCall_SetReverb);
    ASSERT_EQ(first.size(), 1u) << "preset 0 at full level when the device opens";
    EXPECT_EQ(first[0].ToText(), "SetReverb(2,-1000,0,0.4)");
    m_log->Clear();
    EXPECT_TRUE(m_system->SetEnvironment(3, 0.5f));
    // The call reports success although nothing reaches the device, because 0.5005 differs from
    // 0.5 by only 0.0005. That is why three calls leave two log entries.
    EXPECT_TRUE(m_system->SetEnvironment(3, 0.5005f)) << "within 0.001: not sent again";
    EXPECT_TRUE(m_system->SetEnvironment(-1, 0.0f));
    const std::vector<AudioCall> sent = m_log->Filter(EAudioCall_SetReverb);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].m_arguments[0], 14.0) << "the alley";
    // The third argument is the reverb level in millibels, so half gives -602 and off gives the
    // silent -10000.
    EXPECT_EQ(sent[0].m_arguments[2], -602.0);
    EXPECT_EQ(sent[1].m_arguments[0], 2.0) << "off: the room row without reverb";
    EXPECT_EQ(sent[1].m_arguments[2], -10000.0);
    EXPECT_FALSE(m_system->SetEnvironment(16, 1.0f));
}

TEST_F(SoundSystemTest, TheFrameworkPauseHoldsStartedChannelsAndResumesThem)
{
    ASSERT_TRUE(Register(0, {TestSound{.m_flags = 0x80, .m_loop = 0}}));
    Voice* voice = m_system->AllocateVoice(0, 0);
    voice->Start(1.0f, 1.0f);
    Tick();
    m_log->Clear();
    m_system->OnEvent("framework_pause", "");
    // The channel is stopped inside the event itself, without waiting for a tick, and the matching
    // play on resume is immediate too.
    EXPECT_EQ(m_log->Count(EAudioCall_Stop), 1u);
    voice->SetParameter(0.5f);
    Tick();
    EXPECT_EQ(m_log->Count(EAudioCall_SetVolume), 0u) << "skipped while held";
    m_system->OnEvent("framework_unpause", "");
    EXPECT_EQ(m_log->Count(EAudioCall_Play), 1u);
    Tick();
    // The level set during the pause isn't lost. It goes out with the first tick after the resume.
    EXPECT_EQ(m_log->Count(EAudioCall_SetVolume), 1u);
}

TEST_F(SoundSystemTest, PauseAllSparesSoundsThatIgnorePausesAndResumeAllBringsTheOthersBack)
{
    // 0x90 is 0x80 plus 0x10, so the two sounds differ only in the 0x10 bit, which exempts a sound
    // from PauseAll.
    ASSERT_TRUE(Register(0, {TestSound{.m_flags = 0x80, .m_loop = 0}, TestSound{.m_flags = 0x90, .m_loop = 0}}));
    Voice* paused = m_system->AllocateVoice(0, 0);
    Voice* kept = m_system->AllocateVoice(0, 1);
    paused->Start(1.0f, 1.0f);
    kept->Start(1.0f, 1.0f);
    Tick();
    m_system->PauseAll();
    Tick();
    EXPECT_NE(paused->GetFlags() & EVoiceFlags_Paused, 0u);
    EXPECT_EQ(kept->GetFlags() & EVoiceFlags_Paused, 0u);
    m_system->ResumeAll();
    Tick();
    EXPECT_EQ(paused->GetFlags() & EVoiceFlags_Paused, 0u);
}

TEST_F(SoundSystemTest, ChangeSoundSwapsOnlyALoopingVoicesSampleWithinItsBank)
{
    ASSERT_TRUE(Register(0, {TestSound{.m_loop = 0}, TestSound{.m_loop = 0}, TestSound{}}));
    Voice* voice = m_system->AllocateVoice(0, 0);
    voice->Start(1.0f, 1.0f);
    Tick();
    // -1 is the one negative number accepted here; -2 is refused like an index past the end.
    EXPECT_TRUE(voice->ChangeSound(-1));
    EXPECT_FALSE(voice->ChangeSound(3)) << "past the bank's count";
    EXPECT_FALSE(voice->ChangeSound(-2));
    EXPECT_TRUE(voice->ChangeSound(1));
    EXPECT_EQ(voice->GetSound(), 1);
    Tick();
    // The voice holds a channel again after the swap, so changing the sound doesn't end it.
    EXPECT_TRUE(voice->HasChannel());
    Voice* oneShot = m_system->AllocateVoice(0, 2);
    EXPECT_FALSE(oneShot->ChangeSound(0)) << "not looping";
}

TEST_F(SoundSystemTest, StoppingAndReselectingReleaseVoicesAndMastersBeforeTheDevice)
{
    ASSERT_TRUE(Register(0, {TestSound{.m_flags = 0x80, .m_loop = 0}}));
    m_system->AllocateVoice(0, 0)->Start(1.0f, 1.0f);
    Tick();
    // Two buffers are alive: the bank's master and the channel the voice plays on.
    EXPECT_EQ(m_log->m_liveBuffers, 2);
    EXPECT_FALSE(m_system->SelectDevice(-2, 44100, true, 64));
    EXPECT_FALSE(m_system->SelectDevice(1, 44100, true, 64));
    EXPECT_TRUE(m_system->SelectDevice(0, 22050, true, 200));
    // The request for 200 channels is cut to 128.
    EXPECT_EQ(m_system->GetChannelCount(), 128);
    const std::vector<AudioCall>& calls = m_log->m_calls;
    size_t released = 0;
    for (const AudioCall& call : calls)
    {
        if (call.m_call == EAudioCall_ReleaseBuffer)
            ++released;
        // Stops at the first device release, so only buffers released before it are counted. A
        // buffer released after its device would be missing from the count.
        if (call.m_call == EAudioCall_ReleaseDevice)
            break;
    }
    EXPECT_EQ(released, 2u) << "the channel and the master went before the device";
    // No master exists on the new device. Selecting a device doesn't register banks again, so
    // their owner has to do it.
    EXPECT_EQ(m_log->m_liveBuffers, 0);
    m_system->Stop();
    // One release comes from the reselection and one from Stop.
    EXPECT_EQ(m_log->Count(EAudioCall_ReleaseDevice), 2u);
}

// Without a device no buffer can report its end, so it must follow from the clock: 22050 frames at
// 22050 Hz last one second. After 24 ticks 0.96 s have passed and the voice lives; after 26 ticks
// it is 1.04 s and the voice is free.
TEST(DevicelessSoundSystemTest, AOneSecondOneShotEndsAfterOneSecondHoweverOftenItIsAsked)
{
    // This fixture has no call log. `m_log` is null, so the test may look only at the voice.
    SoundSystemFixture sounds(false);
    EXPECT_EQ(sounds.m_system->GetDevice(), nullptr);
    ASSERT_TRUE(sounds.Register(0, {TestSound{.m_frames = 22050, .m_rate = 22050, .m_flags = 0x80}}));
    Voice* voice = sounds.m_system->AllocateVoice(0, 0);
    ASSERT_NE(voice, nullptr);
    voice->Start(1.0f, 1.0f);
    sounds.Tick(24);   // 0.96 s after play, asked 23 times
    EXPECT_FALSE(voice->IsFree());
    sounds.Tick(2);
    EXPECT_TRUE(voice->IsFree());
}

TEST_F(SoundSystemTest, TheLogCountsThePlaysOfOneBanksSoundThroughItsMasterAndNoOthers)
{
    ASSERT_TRUE(Register(0, {TestSound{.m_flags = 0x80, .m_loop = 0}, TestSound{.m_flags = 0x80, .m_loop = 0}}));
    const SoundBuffer* const master = m_system->GetSoundMaster(0, 1);
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(m_system->GetSoundMaster(0, 2), nullptr) << "the bank holds two sounds";
    EXPECT_EQ(m_system->GetSoundMaster(1, 0), nullptr) << "no bank in slot 1";
    const uint32_t id = RecordedBufferId(*master);
    m_system->AllocateVoice(0, 0)->Start(1.0f, 1.0f);
    Tick();
    // Marks the log's end before the second play, so a later count can leave out everything logged
    // up to here.
    const size_t from = m_log->m_calls.size();
    EXPECT_EQ(m_log->CountPlaysOf(id), 0u) << "sound 0 played, not sound 1";
    m_system->AllocateVoice(0, 1)->Start(1.0f, 1.0f);
    Tick();
    // A play happens on a channel buffer, yet it is counted for the master that the channel was
    // made from.
    EXPECT_EQ(m_log->CountPlaysOf(id), 1u);
    EXPECT_EQ(m_log->CountPlaysOf(id, from), 1u);
    EXPECT_EQ(m_log->CountPlaysOf(id, m_log->m_calls.size()), 0u) << "none after the log's end";
}
