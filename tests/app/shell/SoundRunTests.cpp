// The game run with its sounds: the start-up opens the bank file and the menus hold their bank, a
// level start takes the resident banks (the vehicles' and the tutorial boxes' among them), its era's
// bank and the bank its streamed vehicle carries, a level switch swaps the era's bank, a speech bank
// asked for in play streams in from the audio package with its subtitles, and at the end every sound
// service is gone and every device buffer made was released.
#include "app/GameMain.h"
#include "core/app/flow/CompositeGameState.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "core/text/StringTableManager.h"
#include "core/time/PerfTimer.h"
#include "ui/hud/SubtitlePlayer.h"
#include "world/seams/LoadingScreen.h"
#include "platform/audio/AudioSystem.h"
#include "platform/BackendMakers.h"
#include "platform/PlatformBackends.h"
#include "platform/null/RecordingAudioDevice.h"
#include "sound/SoundBank.h"
#include "sound/video/SubtitleStream.h"
#include "sound/SoundManager.h"
#include "sound/SoundSystem.h"
#include "sound/game/CharacterSoundBank.h"
#include "tests/support/ServiceRegistryScope.h"
#include "tests/support/app/DemoTreeInMemory.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/GameMainFixture.h"
#include "tests/support/app/GameRunSeeds.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tools/content/DemoSoundData.h"
#include "world/Spooling/SoundBankStreamer.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
/// What the run heard: the banks registered in each play, and whether the manager had run.
struct SoundSeen
{
    std::vector<int> m_firstPlayBanks;
    std::vector<int> m_secondPlayBanks;
    bool m_managerInitialised = false;
    bool m_posted = false;
    bool m_secondPlay = false;
    int m_secondPlayTicks = 0;
    bool m_quitPosted = false;
};
SoundSeen s_heard;

/// Game ticks of the second level's play the run listens to before it ends.
constexpr int kSecondPlayTicks = 60;

std::vector<int> RegisteredBanks()
{
    std::vector<int> banks;
    const SoundSystem* const system = GetService<SoundSystem>(EService_SoundSystem);
    for (int slot = 0; system != nullptr && slot < SoundSystem::kBankSlots; ++slot)
        if (system->GetBankSoundCount(slot) > 0)
            banks.push_back(slot);
    return banks;
}

/// The banks in play but the passers-by's voices, which come and go with the people in the street.
std::vector<int> RegisteredBanksBesideVoices()
{
    std::vector<int> banks = RegisteredBanks();
    std::erase_if(banks, [](int slot) { return slot >= CharacterSoundBank::kFirstVoiceSlot; });
    return banks;
}

bool InPlay()
{
    const CompositeGameState* const root = GetCompositeState(EService_InGameRootState);
    return root != nullptr && root->GetCurrentStateId() == EService_PlayState;
}

/// Watches each game tick; in play the first time it notes the banks and posts "levelswitch_1"; in
/// the second level's play it notes them each tick and ends the run after a while.
class ListeningCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        const SoundManager* const manager = GetService<SoundManager>(EService_SoundManager);
        if (!InPlay() || manager == nullptr || !manager->IsInitialised())
            return;
        s_heard.m_managerInitialised = true;
        if (!s_heard.m_posted)
        {
            s_heard.m_firstPlayBanks = RegisteredBanksBesideVoices();
            s_heard.m_posted = true;
            GetService<EventDispatcher>(EService_EventDispatcher)->Post("levelswitch_1");
        }
        else if (LevelData::Get().GetCurrentIndex() == 1)
        {
            s_heard.m_secondPlay = true;
            s_heard.m_secondPlayBanks = RegisteredBanksBesideVoices();
            if (++s_heard.m_secondPlayTicks >= kSecondPlayTicks)
                PostQuitOnce(s_heard.m_quitPosted);
        }
    }
};

/// What the speech run saw of the audio package's speech bank asked for in play.
struct SpeechSeen
{
    bool m_accepted = false;
    bool m_arrived = false;
    std::vector<int> m_banks;
    bool m_subtitles = false;
    std::u16string m_line;
    /// After "start_subs": the subtitle player playing, and the texts its stream drew on screen.
    bool m_playing = false;
    uint32_t m_drawn = 0;
    uint32_t m_lastDrawn = ~0u;
    bool m_quitPosted = false;
};
SpeechSeen s_speech;

/// In play, asks the speech bank streamer for the audio package's bank until it accepts, waits for
/// the bank to arrive and plays its sample's subtitles; the run ends once the line was drawn.
class SpeechCountdown final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        if (s_speech.m_arrived)
        {
            WatchSubtitles();
            return;
        }
        if (!InPlay() || ServiceTable[EWorldService_SoundBankStreamer] == nullptr)
            return;
        auto* const streamer = GetService<SoundBankStreamer>(EWorldService_SoundBankStreamer);
        constexpr int kBank = DemoSoundData::kSpeechBankSlot;
        if (!s_speech.m_accepted)
        {
            s_speech.m_accepted = streamer->RequestBank(kBank);
            return;
        }
        const SoundBankStreamer::SampleSetSlot& slot = streamer->Slot(SoundBankStreamer::kStreamedSlot);
        if (slot.m_bank != kBank || !slot.m_ready)
            return;
        s_speech.m_arrived = true;
        s_speech.m_banks = RegisteredBanksBesideVoices();
        s_speech.m_subtitles = streamer->PlayBankSample(kBank, DemoSoundData::kSpeechSample);
        const SubtitlePlayer* const subtitles = GetService<SubtitlePlayer>(EService_SubtitlePlayer);
        const StringTableManager* const texts = GetService<StringTableManager>(EService_StringTableManager);
        if (subtitles != nullptr && texts != nullptr && subtitles->IsLoaded())
            s_speech.m_line = texts->GetString(subtitles->GetTextTable(), DemoSoundData::kSpeechLineId);
        // What a mission's scripted speech posts once the streamer took the sample.
        if (s_speech.m_subtitles)
            GetService<EventDispatcher>(EService_EventDispatcher)->Post("start_subs");
    }

private:
    static void WatchSubtitles()
    {
        const SubtitlePlayer* const subtitles = GetService<SubtitlePlayer>(EService_SubtitlePlayer);
        if (subtitles == nullptr || subtitles->GetStream() == nullptr)
            return;
        s_speech.m_playing = s_speech.m_playing || subtitles->IsPlaying();
        s_speech.m_drawn = subtitles->GetStream()->GetDrawnCount();
        if (s_speech.m_drawn > 0)
            s_speech.m_lastDrawn = subtitles->GetStream()->GetLastDrawnString();
        if (s_speech.m_playing && s_speech.m_drawn > 0)
            PostQuitOnce(s_speech.m_quitPosted);
    }
};

constexpr int kSoundServices[] = {28, 29, 95, 96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106};

/// Runs the game on the null platform, its clock a fixed step a frame, with the given audio system
/// and a countdown that watches it and ends the run within a generous frame bound.
template <typename Countdown = ListeningCountdown>
void RunGame(std::unique_ptr<AudioSystem> audio)
{
    s_heard = SoundSeen{};
    LevelData::Get().Reset();
    PlatformParts parts = FrameClockedParts(1.0 / 60.0);
    parts.m_audio = std::move(audio);
    PlatformBackends platform(std::move(parts));
    std::string error;
    ASSERT_TRUE(PutDemoTreeInMemory(static_cast<MemoryHostFileSystem&>(platform.GetFileSystem()), TAMSOL_DATA_SRC_DIR,
                                    error))
        << error;
    PlatformBackends* const previous = InstallPlatform(&platform);
    PerfTimer::QueryFrequency();
    {
        ServiceRegistryScope registry;
        RegisterService(&CreateOnHeap<Countdown, CountdownTimer>, EService_CountdownTimer);
        FrameLimitVariable frameLimit(kRunQuitFrameBound);
        EnvironmentVariable screenshot("TAMSOL_SCREENSHOT", nullptr);
        const GameRunSeeds seeds;
        EXPECT_EQ(GameMain(), 0);
    }
    InstallPlatform(previous);
    PerfTimer::QueryFrequency();
    LevelData::Get().Reset();
}

void ExpectBanksOfBothLevelsAndNothingLeft()
{
    EXPECT_TRUE(s_heard.m_quitPosted) << "the run ended by its frame bound: the switch posted " << s_heard.m_posted
                                      << ", " << s_heard.m_secondPlayTicks << " ticks of the second play";
    EXPECT_TRUE(s_heard.m_managerInitialised);
    EXPECT_EQ(s_heard.m_firstPlayBanks, (std::vector<int>{0, 1, 3, 4, 7, 8, 9, 10, 11, 12, 20, 180}))
        << "the menus', resident, the present era, the vehicles', the radio's six speech banks, vehicle 11's "
           "bank 20 through the SSBK and the tutorial boxes' resident bank";
    EXPECT_TRUE(s_heard.m_secondPlay);
    EXPECT_EQ(s_heard.m_secondPlayBanks, (std::vector<int>{0, 1, 2, 4, 7, 8, 9, 10, 11, 12, 180}))
        << "level 1 is of the earlier era";
    for (int service : kSoundServices)
        EXPECT_EQ(ServiceTable[service], nullptr) << service;
}
} // namespace

TEST(SoundRun, LevelStartsTakeTheirErasBanksOnTheRecordingDeviceAndTheEndReleasesEveryBuffer)
{
    auto log = std::make_shared<AudioCallLog>();
    RunGame(std::make_unique<NullAudioSystem>(log));
    ExpectBanksOfBothLevelsAndNothingLeft();
    EXPECT_EQ(log->Count(EAudioCall_CreateDevice), 1u);
    EXPECT_GT(log->Count(EAudioCall_CreateSampleBuffer), 0u);
    EXPECT_EQ(log->m_liveBuffers, 0) << "every buffer made was released";
    EXPECT_EQ(log->Count(EAudioCall_ReleaseDevice), 1u);
}

TEST(SoundRun, WithoutAnOutputDeviceTheSameBanksComeAndGo)
{
    RunGame(std::make_unique<NullAudioSystem>());
    ExpectBanksOfBothLevelsAndNothingLeft();
}

TEST(SoundRun, OpenAlsNullOutputHearsTheSameBanks)
{
    EnvironmentVariable drivers("ALSOFT_DRIVERS", "null");
    RunGame(MakeAlAudioSystem());
    ExpectBanksOfBothLevelsAndNothingLeft();
}

TEST(SoundRun, ASpeechBankAskedForInPlayStreamsInFromTheAudioPackageWithItsSubtitles)
{
    s_speech = SpeechSeen{};
    auto log = std::make_shared<AudioCallLog>();
    RunGame<SpeechCountdown>(std::make_unique<NullAudioSystem>(log));
    EXPECT_TRUE(s_speech.m_quitPosted) << "the run ended by its frame bound: the bank asked for " << s_speech.m_accepted
                                       << ", arrived " << s_speech.m_arrived << ", the line drawn " << s_speech.m_drawn
                                       << " times";
    EXPECT_TRUE(s_speech.m_accepted);
    ASSERT_TRUE(s_speech.m_arrived) << "the bank came through the spooler into the streamed slot";
    EXPECT_EQ(s_speech.m_banks, (std::vector<int>{0, 1, 3, 4, 7, 8, 9, 10, 11, 12, 20, DemoSoundData::kSpeechBankSlot,
                                                DemoSoundData::kTutorialBank}));
    EXPECT_TRUE(s_speech.m_subtitles);
    EXPECT_EQ(s_speech.m_line, u"Control: the car is yours. Drive safely.");
    EXPECT_TRUE(s_speech.m_playing) << "\"start_subs\" plays the speech's subtitles";
    EXPECT_GT(s_speech.m_drawn, 0u) << "the HUD view drew the speech's line";
    EXPECT_EQ(s_speech.m_lastDrawn, DemoSoundData::kSpeechLineId);
    EXPECT_EQ(ServiceTable[EWorldService_SoundBankStreamer], nullptr);
    for (int service : kSoundServices)
        EXPECT_EQ(ServiceTable[service], nullptr) << service;
    EXPECT_EQ(log->m_liveBuffers, 0) << "every buffer made was released";
}
