// The demo game run on the null backend with the scripted keyboard and a recording speech queue:
// the player, placed in the car as the police's offender, gets out once the air has been quiet
// long enough. The police service tells its radio of the exit, and the radio says it through the
// game's speech queue (service 104): one sample, 70, which the queue plays at once from the era's
// fifth radio bank (sample n is bank n >> 4 of the speech table, sound n & 15).
#include "ai/population/radio/PoliceRadioChatter.h"
#include "ai/pursuit/police/PoliceResponseService.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/sound/RecordingSpeechQueue.h"
#include "tools/content/DemoSoundData.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace police_radio_run
{
/// Past the radio's quiet at the level's start and the exit call's gap: it is due at once.
constexpr int32_t kExitStep = 1400;
constexpr int32_t kStepLimit = 2000;

struct RadioSeen
{
    bool m_fHeld = false;
    int32_t m_pressedAt = -1;
    bool m_playerIsOffender = false;
    uint32_t m_exitNoted = PoliceRadioChatter::kNever;
    std::vector<std::vector<int32_t>> m_started;
    std::vector<std::pair<int, int>> m_played;
    int32_t m_lastKind = -1;
    bool m_done = false;
};
RadioSeen s_radio;

class RadioRunScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        SessionController* const session = PlaySession();
        auto* const police = dynamic_cast<PoliceResponseService*>(GetService<PoliceResponse>(EWorldService_PoliceResponse));
        auto* const speech = dynamic_cast<RecordingSpeechQueue*>(GetService<SpeechQueue>(EService_SpeechQueue));
        GameWorld* const world = GameWorld::Get();
        CharacterInterface* const player = world != nullptr ? world->GetPlayerCharacter() : nullptr;
        if (session == nullptr || police == nullptr || speech == nullptr || player == nullptr || s_radio.m_done)
            return;
        const int32_t steps = session->GetWorldSteps();
        if (s_radio.m_pressedAt < 0)
        {
            if (steps < kExitStep)
                return;
            s_radio.m_playerIsOffender = police->GetPlayerRecord() == police->FindRecord(player);
            speech->Forget();
            s_radio.m_pressedAt = steps;
        }
        HoldScriptedKey(DemoKeys::kF, s_radio.m_fHeld, steps - s_radio.m_pressedAt < 8);
        s_radio.m_exitNoted = police->GetRadio().GetVehicleExitTick();
        if (!speech->GetStarted().empty() || steps > kStepLimit)
        {
            s_radio.m_started = speech->GetStarted();
            s_radio.m_played = speech->GetFirstPlayed();
            s_radio.m_lastKind = police->GetRadio().GetLastKind();
            s_radio.m_done = true;
            HoldScriptedKey(DemoKeys::kF, s_radio.m_fHeld, false);
            GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
        }
    }
};
} // namespace police_radio_run

using namespace police_radio_run;

TEST(PoliceRadioRun, ThePlayerLeavingTheCarIsSaidOverTheRadioThroughTheGamesSpeechQueue)
{
    s_radio = RadioSeen{};
    LevelData::Get().Reset();
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(1.0 / 30.0), "1200", [] {
        RegisterService(&CreateOnHeap<RadioRunScript, CountdownTimer>, EService_CountdownTimer);
        RegisterService(&CreateOnHeap<RecordingSpeechQueue, SpeechQueue>, EService_SpeechQueue);
    });
    LevelData::Get().Reset();

    ASSERT_TRUE(s_radio.m_done) << "the run reached the exit";
    EXPECT_TRUE(s_radio.m_playerIsOffender);
    EXPECT_NE(s_radio.m_exitNoted, PoliceRadioChatter::kNever) << "the police told the radio of the exit";
    ASSERT_EQ(s_radio.m_started.size(), 1u) << "one message, and nothing before it";
    EXPECT_EQ(s_radio.m_started[0], (std::vector<int32_t>{70}));
    EXPECT_EQ(s_radio.m_lastKind, ERadioKind_VehicleExit);
    ASSERT_EQ(s_radio.m_played.size(), 1u);
    EXPECT_EQ(s_radio.m_played[0], (std::pair<int, int>{DemoSoundData::kFirstRadioBank + (70 >> 4), 70 & 15}))
        << "the queue plays it from the radio's bank";
}
