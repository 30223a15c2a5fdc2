// The demo game run with the player's car driven by the keys into the lamp post 24 m west of the
// start: the wisp of smoke placed on the post's head runs while the post stands, goes out as the
// crash knocks the post loose (its bit in the region's visibility entry), and once its last
// particles have died nothing of it is left to draw, while the fountain on the plaza beside it goes on.
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "effects/particles/CityParticleEmitters.h"
#include "effects/particles/ParticleEffectFileLibrary.h"
#include "effects/particles/ParticleEffectInstance.h"
#include "tests/support/app/CityEmitters.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FirstStaticHitListener.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/PlayerCar.h"
#include "tests/support/app/SteerOnKeys.h"
#include "tools/content/DemoParticleEffectData.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/static/WorldProps.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double kSwitchRunSecondsPerFrame = 1.0 / 15.0;
constexpr const char* kSwitchRunFrames = "900";
constexpr int32_t kSwitchRunSettleSteps = 60;
/// The lamp post ahead of the start and the wisp on its head (the builder's city table).
constexpr float kSwitchRunPostX = -24.0f;
constexpr float kSwitchRunPostZ = -417.0f;
constexpr float kSwitchRunHeadY = 6.0f;
/// World steps after the hit by which the wisp's last particles (at most 2.5 s old) have died.
constexpr int32_t kSwitchRunStepsAfterHit = 480;
constexpr int32_t kSwitchRunLastStep = 2400;

struct SwitchRunSeen
{
    bool m_missing = false;
    bool m_done = false;
    int32_t m_steps = 0;
    FirstStaticHitListener m_hits;
    int32_t m_hitStep = -1;
    /// Before the hit: the wisp in the emitters' table with a live handle, its instance emitting.
    bool m_wispRunningBefore = false;
    /// The step after the hit: the wisp is in the emitters' table; its instance still emits.
    int m_wispRecordsAfterHit = -1;
    bool m_wispEmittingAfterHit = true;
    /// At the end: live instances of the wisp at the post's head, and the other placed effects.
    int m_wispInstancesAtEnd = -1;
    uint32_t m_placedAtEnd = 0;
};
SwitchRunSeen s_switchRun;

bool AtThePostsHead(const Vector4& at)
{
    return std::hypot(at.x - kSwitchRunPostX, at.y - kSwitchRunHeadY, at.z - kSwitchRunPostZ) < 0.5f;
}

/// The wisp's records in the emitters' table, and whether one holds an emitting instance.
int WispRecords(const CityParticleEmitters& emitters, bool& emitting)
{
    int found = 0;
    emitting = false;
    for (uint32_t i = 0; i < emitters.GetCount(); ++i)
    {
        const WorldEmitterRecord& record = emitters.GetRecord(i);
        if (record.m_effectId != DemoParticleEffectData::kWispId || !AtThePostsHead(record.m_matrix.m_rows[3]))
            continue;
        ++found;
        const ParticleEffectInstance* const instance = record.m_handle.m_instance;
        const ParticleEffectEmitter* const first = instance != nullptr ? instance->m_emitters.m_first : nullptr;
        emitting = emitting || (first != nullptr && first->IsEmitting());
    }
    return found;
}

/// The library's live instances of the wisp at the post's head: what its draw would draw.
int LiveWispInstances(const ParticleEffectFileLibrary& library)
{
    int live = 0;
    for (const ParticleEffectInstance* instance = library.GetLiveInstances().m_first; instance != nullptr;
         instance = instance->m_next)
        live +=
            instance->GetDefinitionId() == DemoParticleEffectData::kWispId && AtThePostsHead(instance->GetPosition())
                ? 1
                : 0;
    return live;
}

class SwitchRunScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        SessionController* const session = PlaySession();
        VehicleBody* const car = PlayersCar();
        SwitchRunSeen& run = s_switchRun;
        if (session == nullptr || car == nullptr || run.m_done)
            return;
        const auto* const library = dynamic_cast<const ParticleEffectFileLibrary*>(
            GetService<ParticleEffectLibrary>(EWorldService_ParticleEffectLibrary));
        const auto* const emitters = RunCityEmitters();
        if (library == nullptr || emitters == nullptr)
        {
            run.m_missing = true;
            return Finish();
        }
        const int32_t steps = session->GetWorldSteps();
        run.m_steps = steps;
        if (steps < kSwitchRunSettleSteps)
            return;
        if (!m_started)
        {
            // The run crashes the car into the kerb's lamp post: no traffic stands in the way.
            EmptyTheStreets();
            m_started = true;
        }
        if (auto* const props = GetService<WorldProps>(EWorldService_WorldProps))
            props->SetHitListener(&run.m_hits, 0);
        if (!run.m_hits.m_heard)
        {
            bool emitting = false;
            run.m_wispRunningBefore = WispRecords(*emitters, emitting) == 1 && emitting;
            HoldScriptedKey(DemoKeys::kUp, m_up, true);
            SteerOnKeysTowards(*car, kSwitchRunPostX, kSwitchRunPostZ, m_left, m_right);
            if (steps >= kSwitchRunLastStep)
                Finish();
            return;
        }
        if (run.m_hitStep < 0)
        {
            run.m_hitStep = steps;
            run.m_wispRecordsAfterHit = WispRecords(*emitters, run.m_wispEmittingAfterHit);
            HoldScriptedKey(DemoKeys::kUp, m_up, false);
            HoldScriptedKey(DemoKeys::kLeft, m_left, false);
            HoldScriptedKey(DemoKeys::kRight, m_right, false);
        }
        if (steps - run.m_hitStep >= kSwitchRunStepsAfterHit)
        {
            run.m_wispInstancesAtEnd = LiveWispInstances(*library);
            run.m_placedAtEnd = emitters->GetCount();
            Finish();
        }
    }

private:
    void Finish()
    {
        HoldScriptedKey(DemoKeys::kUp, m_up, false);
        HoldScriptedKey(DemoKeys::kLeft, m_left, false);
        HoldScriptedKey(DemoKeys::kRight, m_right, false);
        s_switchRun.m_done = true;
        GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
    }

    bool m_started = false;
    bool m_up = false;
    bool m_left = false;
    bool m_right = false;
};
} // namespace

TEST(SwitchedEffectRun, TheWispOnTheLampPostGoesOutWhenTheCarKnocksThePostLooseAndDrawsNoMore)
{
    s_switchRun = SwitchRunSeen{};
    LevelData::Get().Reset();
    RunGameOverDemoTree(FrameClockedParts(kSwitchRunSecondsPerFrame), kSwitchRunFrames, [] {
        RegisterService(&CreateOnHeap<SwitchRunScript, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();

    ASSERT_FALSE(s_switchRun.m_missing) << "the particle effect library and the city's emitters";
    ASSERT_TRUE(s_switchRun.m_hits.m_heard) << "the car reached the post in " << s_switchRun.m_steps << " steps";
    EXPECT_EQ(s_switchRun.m_hits.m_event.m_impact.m_continues, 0) << "knocked loose";
    EXPECT_TRUE(s_switchRun.m_wispRunningBefore) << "the wisp smoked while the post stood";
    EXPECT_EQ(s_switchRun.m_wispRecordsAfterHit, 0) << "the hit took the wisp out of the running effects at once";
    EXPECT_FALSE(s_switchRun.m_wispEmittingAfterHit);
    ASSERT_TRUE(s_switchRun.m_done) << "ran " << s_switchRun.m_steps << " steps";
    EXPECT_EQ(s_switchRun.m_wispInstancesAtEnd, 0) << "nothing of the wisp is left to draw";
    EXPECT_GE(s_switchRun.m_placedAtEnd, 1u) << "the fountain beside the post goes on";
}
