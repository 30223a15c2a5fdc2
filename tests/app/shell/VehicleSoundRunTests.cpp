// The demo game run on the recording audio device with the player's car driven by the keys: a
// sound set binds to the car soon after play starts, its engine voices sit where the car was when
// their set was computed on every fifth step, and their pitch rises as the car speeds up.
#include "control/player/HumanPlayer.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "platform/null/NullParts.h"
#include "platform/null/RecordingAudioDevice.h"
#include "sound/SoundManager.h"
#include "sound/SoundVoice.h"
#include "sound/music/MusicControl.h"
#include "sound/music/MusicPlaylist.h"
#include "sound/music/MusicStreamer.h"
#include "sound/vehicle/VehicleSoundSets.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tools/content/DemoSoundData.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "world/GameWorld.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
/// One world step per frame.
constexpr double kEngineRunSecondsPerFrame = 0.04;
constexpr const char* kEngineRunFrameLimit = "900";
constexpr int32_t kEngineRunSettleSteps = 30;
constexpr int32_t kEngineRunDriveSteps = 100;
constexpr int kHistory = 8;

struct EngineRunSeen
{
    int32_t m_firstCarStep = -1;
    int32_t m_boundStep = -1;
    bool m_upHeld = false;
    bool m_done = false;
    int32_t m_driveStart = -1;
    /// The car's position at the end of each of the last steps, by step.
    Vector4 m_carAt[kHistory];
    int32_t m_carStep[kHistory] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int m_appliesChecked = 0;
    int m_positionMisses = 0;
    /// Layer 0 of set A's pitch at each apply while the up arrow is held, and whether that voice
    /// was playing on a device channel.
    std::vector<float> m_drivePitches;
    int m_withChannel = 0;
    float m_speedAtEnd = 0.0f;
    /// The music: the selection's state and the track streaming at the end of the drive.
    int m_musicStateAtEnd = -1;
    std::string m_trackAtEnd;
    bool m_streamingAtEnd = false;
};
EngineRunSeen s_engineRun;

VehicleBody* EngineRunPlayerCar()
{
    GameWorld* const world = GameWorld::Get();
    auto* const player = world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
    CharacterInterface* const driver = player != nullptr ? player->GetCharacter() : nullptr;
    return driver != nullptr ? driver->GetCurrentVehicle() : nullptr;
}

class EngineRunScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        EngineRunSeen& run = s_engineRun;
        SessionController* const session = PlaySession();
        VehicleBody* const car = EngineRunPlayerCar();
        const auto* const manager = GetService<SoundManager>(EService_SoundManager);
        const auto* const sets = GetService<VehicleSoundSets>(EService_VehicleSoundSets);
        if (session == nullptr || car == nullptr || manager == nullptr || sets == nullptr || run.m_done)
            return;
        const int32_t steps = session->GetWorldSteps();
        if (run.m_firstCarStep < 0)
            run.m_firstCarStep = steps;
        if (car->GetDynamics() == nullptr)
            return;
        car->GetDynamics()->GetPosition(run.m_carAt[steps % kHistory]);
        run.m_carStep[steps % kHistory] = steps;

        const VehicleSoundSet* const set = sets->FindSet(car);
        if (set != nullptr && set->IsBound() && run.m_boundStep < 0)
            run.m_boundStep = steps;
        if (set != nullptr && set->IsBound() && manager->GetStepCounter() == 0)
            CheckApply(*set, int(set - &sets->GetSet(0)), steps);

        if (steps >= kEngineRunSettleSteps && run.m_driveStart < 0)
            run.m_driveStart = steps;
        if (run.m_driveStart >= 0)
        {
            HoldScriptedKey(DemoKeys::kUp, run.m_upHeld, true);
            if (steps - run.m_driveStart >= kEngineRunDriveSteps)
            {
                run.m_speedAtEnd = car->GetDynamics() != nullptr ? car->GetDynamics()->GetForwardSpeed() : 0.0f;
                if (const auto* playlist = GetService<MusicPlaylist>(EService_MusicPlaylist))
                    run.m_musicStateAtEnd = playlist->GetState();
                if (auto* music = GetService<MusicControl>(EService_MusicControl))
                {
                    run.m_trackAtEnd = music->GetTrack().m_path;
                    run.m_streamingAtEnd = music->GetStreamer() != nullptr && music->GetStreamer()->IsPlaying();
                    if (music->GetStreamer() != nullptr)
                        music->GetStreamer()->WaitForFills();
                }
                HoldScriptedKey(DemoKeys::kUp, run.m_upHeld, false);
                run.m_done = true;
                GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
            }
        }
    }

private:
    /// Step 0 of the five has just sent the voices: the set was computed on step 1 + index / 2 of
    /// the cycle, four to one steps before, from the state the car's update left the step before
    /// (the sounds run ahead of the vehicles in a step).
    static void CheckApply(const VehicleSoundSet& set, int index, int32_t steps)
    {
        EngineRunSeen& run = s_engineRun;
        const int32_t stateOf = steps - 5 + index / 2;
        const int slot = stateOf % kHistory;
        if (stateOf < 0 || run.m_carStep[slot] != stateOf || set.GetLayerCountA() == 0)
            return;
        ++run.m_appliesChecked;
        const Vector4& car = run.m_carAt[slot];
        for (int layer = 0; layer < set.GetLayerCountA(); ++layer)
        {
            const Vector4& voice = set.GetLayerA(layer).GetPosition();
            if (voice.x != car.x || voice.y != car.y || voice.z != car.z)
                ++run.m_positionMisses;
        }
        if (run.m_driveStart >= 0 && steps > run.m_driveStart)
        {
            const VehicleVoice& layer0 = set.GetLayerA(0);
            run.m_drivePitches.push_back(layer0.GetPitch());
            if (layer0.GetVoice() != nullptr && layer0.GetVoice()->HasChannel())
                ++run.m_withChannel;
        }
    }
};
} // namespace

TEST(VehicleSoundRun, ASetBindsToThePlayersCarAndItsEngineFollowsTheCarAndRisesWithTheRevs)
{
    s_engineRun = EngineRunSeen{};
    LevelData::Get().Reset();
    auto log = std::make_shared<AudioCallLog>();
    PlatformParts parts = MakeNullParts();
    parts.m_audio = std::make_unique<NullAudioSystem>(log);
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(std::move(parts), kEngineRunSecondsPerFrame), kEngineRunFrameLimit,
                        [] { RegisterService(&CreateOnHeap<EngineRunScript, CountdownTimer>, EService_CountdownTimer); });
    LevelData::Get().Reset();

    const EngineRunSeen& run = s_engineRun;
    ASSERT_TRUE(run.m_done) << "the drive ended; first step with the car " << run.m_firstCarStep;
    ASSERT_GE(run.m_boundStep, 0) << "a set bound to the player's car";
    EXPECT_LE(run.m_boundStep - run.m_firstCarStep, 16) << "within 16 steps";
    EXPECT_GE(run.m_appliesChecked, kEngineRunDriveSteps / 5 - 2);
    EXPECT_EQ(run.m_positionMisses, 0) << "the engine voices sit where the car was";
    ASSERT_GE(run.m_drivePitches.size(), 10u);
    const float first = run.m_drivePitches.front();
    const float highest = *std::max_element(run.m_drivePitches.begin(), run.m_drivePitches.end());
    EXPECT_GT(highest, first * 1.5f) << "the revs rise under the up arrow";
    EXPECT_GT(run.m_drivePitches[3], first) << "from the first passes on";
    EXPECT_GT(run.m_withChannel, 0) << "the layer played on a device channel";
    EXPECT_GT(run.m_speedAtEnd, 5.0f);

    EXPECT_EQ(run.m_musicStateAtEnd, MusicPlaylist::EState_InVehicle) << "music for driving";
    EXPECT_EQ(run.m_trackAtEnd, "MUSIC\\49.XA");
    EXPECT_TRUE(run.m_streamingAtEnd);
    const std::shared_ptr<RecordedStream> stream = log->LastStream();
    ASSERT_NE(stream, nullptr);
    const std::vector<AudioCall> made = log->Filter(EAudioCall_CreateStreamBuffer);
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(made.back().m_arguments[0], 2.0);
    EXPECT_EQ(made.back().m_arguments[1], 22050.0);
    size_t loud = 0;
    for (size_t n = 0; n + 1 < stream->m_data.size(); n += 2)
        loud += std::abs(int16_t(stream->m_data[n] | (stream->m_data[n + 1] << 8))) > 1000 ? 1 : 0;
    EXPECT_GT(loud, stream->m_data.size() / 8) << "the four quarters hold the decoded chords";
}
