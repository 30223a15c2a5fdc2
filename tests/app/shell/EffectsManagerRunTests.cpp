// The demo game run at night with the player's car driven by the keys: steer from the start into the
// lamp post at the inner kerb hard enough to knock it loose, then on west along the ring road
// towards the signalled crossing, a handbrake slide, then on at full throttle. Every step the effects manager's pools balance and
// keep the effects made at the start; near the start the sprites lay light pools and tree shadows
// and the signal lamps show the crossing's two signals; at the end every holder has given its
// effects back before the manager goes.
#include "control/player/HumanPlayer.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "effects/manager/PooledVisualEffects.h"
#include "tests/support/effects/EffectRunTallies.h"
#include "effects/world/ProjectedSprites.h"
#include "effects/world/SignalLampSquares.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FirstStaticHitListener.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/SteerOnKeys.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/static/WorldInstanceLists.h"
#include "world/static/WorldProps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kEffectsRunSecondsPerFrame = 1.0 / 15.0;
constexpr const char* kEffectsRunFrames = "1200";
constexpr int32_t kEffectsRunSettleSteps = 60;
constexpr float kEffectsRunSlideSpeed = 15.0f;
constexpr int32_t kEffectsRunSlideSteps = 120;
/// The slide starts this far west: the crossing's signals at x -110 and -90 lie within 60 m.
constexpr float kEffectsRunSlideX = -45.0f;
constexpr int32_t kEffectsRunLastStep = 1500;
/// The lamp post at the inner kerb ahead of the start (the builder's city table), and the ring
/// road's centre line on the south side, which the car takes again after the crash.
constexpr float kEffectsRunPostX = -24.0f;
constexpr float kEffectsRunKerbZ = -417.0f;
constexpr float kEffectsRunRoadZ = -424.0f;
/// The steps the car backs off the post after the crash before driving on.
constexpr int32_t kEffectsRunReverseSteps = 30;

struct EffectsRunSeen
{
    bool m_missing = false;
    int32_t m_steps = 0;
    int32_t m_unbalanced = 0;
    int32_t m_madeChanged = 0;
    int32_t m_mostHeld = 0;
    uint32_t m_mostPools = 0;
    uint32_t m_mostTrees = 0;
    uint32_t m_signalVertices = 0;
    bool m_managerEnded = false;
    int32_t m_heldAtEnd = -1;
    /// The first hit on a static instance, the step it came and the most loose pieces seen.
    FirstStaticHitListener m_hits;
    int32_t m_hitStep = -1;
    int32_t m_slideStep = -1;
    uint32_t m_loosePieces = 0;
    int32_t m_sparksBeforeHit = -1;
    int32_t m_sparksAfterHit = -1;
};
EffectsRunSeen s_effectsRun;

/// Made count, used and free of every pool, in one list.
struct EffectsRunPoolTally
{
    int32_t m_made[15];
    int32_t m_used[15];
    int32_t m_free[15];
};

template <typename Pool>
void NoteEffectsRunPool(const Pool& pool, EffectsRunPoolTally& tally, int32_t i)
{
    tally.m_made[i] = pool.GetMadeCount();
    tally.m_used[i] = pool.GetUsedCount();
    tally.m_free[i] = pool.GetFreeCount();
}

EffectsRunPoolTally TallyEffectsRunPools(const PooledVisualEffects& e)
{
    EffectsRunPoolTally t{};
    NoteEffectsRunPool(e.GetSparks(), t, 0);
    NoteEffectsRunPool(e.GetLooseSurfaces(), t, 1);
    NoteEffectsRunPool(e.GetWheelSprays(), t, 2);
    NoteEffectsRunPool(e.GetBodies(), t, 3);
    NoteEffectsRunPool(e.GetExhausts(), t, 4);
    NoteEffectsRunPool(e.GetTyreSmokes(), t, 5);
    NoteEffectsRunPool(e.GetSplashes(), t, 6);
    NoteEffectsRunPool(e.GetBulletImpacts(), t, 7);
    NoteEffectsRunPool(e.GetExplosions(), t, 8);
    NoteEffectsRunPool(e.GetCrashDebris(), t, 9);
    NoteEffectsRunPool(e.GetCrashDust(), t, 10);
    NoteEffectsRunPool(e.GetDetachedParts(), t, 11);
    NoteEffectsRunPool(e.GetWaterGlitters(), t, 12);
    NoteEffectsRunPool(e.GetCharacterContacts(), t, 13);
    NoteEffectsRunPool(e.GetSkidStrips(), t, 14);
    return t;
}

int32_t EffectsRunHeldCount(const PooledVisualEffects& e)
{
    return e.GetLooseSurfaces().GetUsedCount() + e.GetWheelSprays().GetUsedCount() + e.GetBodies().GetUsedCount() +
           e.GetExhausts().GetUsedCount() + e.GetTyreSmokes().GetUsedCount() + e.GetSkidStrips().GetUsedCount() +
           e.GetWaterGlitters().GetUsedCount();
}

/// The game's manager, which notes at its end how many effects are still held.
class EffectsRunEndWatch final : public PooledVisualEffects
{
public:
    ~EffectsRunEndWatch() override
    {
        s_effectsRun.m_managerEnded = true;
        s_effectsRun.m_heldAtEnd = EffectsRunHeldCount(*this);
    }
};

uint32_t EffectsRunLoosePieces()
{
    auto* const lists = GetService<WorldInstanceLists>(EWorldService_WorldInstanceLists);
    uint32_t loose = 0;
    if (lists != nullptr)
        for (WorldInstance& piece : lists->GetPieces())
            loose += piece.m_body != nullptr ? 1 : 0;
    return loose;
}

VehicleBody* EffectsRunPlayerCar()
{
    GameWorld* const world = GameWorld::Get();
    auto* const player = world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
    CharacterInterface* const driver = player != nullptr ? player->GetCharacter() : nullptr;
    return driver != nullptr ? driver->GetCurrentVehicle() : nullptr;
}

class EffectsRunScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        SessionController* const session = PlaySession();
        VehicleBody* const car = EffectsRunPlayerCar();
        if (session == nullptr || car == nullptr || car->GetDynamics() == nullptr || m_done)
            return;
        auto* const effects =
            dynamic_cast<PooledVisualEffects*>(GetService<VisualEffectsManager>(EWorldService_VisualEffectsManager));
        const auto* const sprites =
            dynamic_cast<const ProjectedSprites*>(GetService<LampAndTreeSprites>(EWorldService_LampAndTreeSprites));
        const auto* const lamps =
            dynamic_cast<const SignalLampSquares*>(GetService<TrafficLightLamps>(EWorldService_TrafficLightLamps));
        EffectsRunSeen& run = s_effectsRun;
        if (effects == nullptr || sprites == nullptr || lamps == nullptr)
        {
            run.m_missing = true;
            Finish();
            return;
        }
        const int32_t steps = session->GetWorldSteps();
        run.m_steps = steps;
        const EffectsRunPoolTally tally = TallyEffectsRunPools(*effects);
        if (!m_haveStart)
        {
            // The run crashes the car into the kerb's lamp post: no traffic stands in the way.
            EmptyTheStreets();
            m_start = tally;
            m_haveStart = true;
        }
        for (int32_t i = 0; i < 15; ++i)
        {
            run.m_unbalanced += tally.m_used[i] + tally.m_free[i] != tally.m_made[i] ? 1 : 0;
            run.m_madeChanged += tally.m_made[i] != m_start.m_made[i] ? 1 : 0;
        }
        run.m_mostHeld = std::max(run.m_mostHeld, EffectsRunHeldCount(*effects));
        run.m_mostPools = std::max(run.m_mostPools, sprites->GetCount(ProjectedSprites::EBuffer_Pools));
        run.m_mostTrees = std::max(run.m_mostTrees, sprites->GetCount(ProjectedSprites::EBuffer_Trees));
        run.m_signalVertices = std::max(run.m_signalVertices, lamps->GetCount());

        const float speed = car->GetDynamics()->GetForwardSpeed();
        if (steps < kEffectsRunSettleSteps)
            return;
        if (auto* const props = GetService<WorldProps>(EWorldService_WorldProps))
            props->SetHitListener(&run.m_hits, 0);
        run.m_loosePieces = std::max(run.m_loosePieces, EffectsRunLoosePieces());
        if (!run.m_hits.m_heard)
        {
            // Into the lamp post at full throttle, steered at it.
            run.m_sparksBeforeHit = StartedSparks(*effects);
            HoldScriptedKey(DemoKeys::kUp, m_up, true);
            SteerAt(*car, kEffectsRunPostX, kEffectsRunKerbZ);
            return;
        }
        if (run.m_hitStep < 0)
            run.m_hitStep = steps;
        run.m_sparksAfterHit = std::max(run.m_sparksAfterHit, StartedSparks(*effects));
        if (steps - run.m_hitStep < kEffectsRunReverseSteps)
        {
            // Back off the post.
            HoldScriptedKey(DemoKeys::kUp, m_up, false);
            HoldScriptedKey(DemoKeys::kDown, m_down, true);
            HoldScriptedKey(DemoKeys::kRight, m_right, false);
            HoldScriptedKey(DemoKeys::kLeft, m_left, false);
            return;
        }
        HoldScriptedKey(DemoKeys::kDown, m_down, false);
        if (m_slideStart < 0)
        {
            HoldScriptedKey(DemoKeys::kUp, m_up, true);
            // West along the ring road's south side until the crossing's signals are near.
            SteerAt(*car, PlacedEntityWorld::Game().GetCameraPosition().x - 30.0f, kEffectsRunRoadZ);
            if (speed > kEffectsRunSlideSpeed && PlacedEntityWorld::Game().GetCameraPosition().x < kEffectsRunSlideX)
                m_slideStart = run.m_slideStep = steps;
        }
        else if (steps - m_slideStart < kEffectsRunSlideSteps)
        {
            HoldScriptedKey(DemoKeys::kLeft, m_left, false);
            HoldScriptedKey(DemoKeys::kUp, m_up, false);
            HoldScriptedKey(DemoKeys::kHandbrake, m_handbrake, true);
            HoldScriptedKey(DemoKeys::kRight, m_right, true);
        }
        else
        {
            HoldScriptedKey(DemoKeys::kHandbrake, m_handbrake, false);
            HoldScriptedKey(DemoKeys::kRight, m_right, false);
            HoldScriptedKey(DemoKeys::kUp, m_up, true);
        }
        if (steps >= kEffectsRunLastStep)
            Finish();
    }

private:
    void SteerAt(const VehicleBody& car, float x, float z) { SteerOnKeysTowards(car, x, z, m_left, m_right); }

    void Finish()
    {
        HoldScriptedKey(DemoKeys::kLeft, m_left, false);
        HoldScriptedKey(DemoKeys::kDown, m_down, false);
        HoldScriptedKey(DemoKeys::kUp, m_up, false);
        HoldScriptedKey(DemoKeys::kHandbrake, m_handbrake, false);
        HoldScriptedKey(DemoKeys::kRight, m_right, false);
        m_done = true;
        GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
    }

    EffectsRunPoolTally m_start{};
    bool m_haveStart = false;
    int32_t m_slideStart = -1;
    bool m_up = false;
    bool m_handbrake = false;
    bool m_right = false;
    bool m_left = false;
    bool m_down = false;
    bool m_done = false;
};
} // namespace

TEST(EffectsManagerRun, AtNightThePoolsBalanceTheSpritesAndSignalsShowAndEveryEffectIsGivenBack)
{
    s_effectsRun = EffectsRunSeen{};
    LevelData::Get().Reset();
    EnvironmentVariable hour("TAMSOL_HOUR", "23");
    RunGameOverDemoTree(FrameClockedParts(kEffectsRunSecondsPerFrame), kEffectsRunFrames, [] {
        RegisterService(&CreateOnHeap<EffectsRunScript, CountdownTimer>, EService_CountdownTimer);
        RegisterService(&CreateOnHeap<EffectsRunEndWatch, VisualEffectsManager>, EWorldService_VisualEffectsManager);
    });
    LevelData::Get().Reset();

    ASSERT_FALSE(s_effectsRun.m_missing) << "the effects manager, the sprites and the signal lamps";
    EXPECT_EQ(s_effectsRun.m_unbalanced, 0) << "used + free = made in every pool at every step";
    EXPECT_EQ(s_effectsRun.m_madeChanged, 0) << "nothing made after the start";
    ASSERT_TRUE(s_effectsRun.m_hits.m_heard) << "the car reached the lamp post";
    const PropImpact& impact = s_effectsRun.m_hits.m_event.m_impact;
    EXPECT_EQ(impact.m_result, uint32_t(EPropHitResult_Moved));
    EXPECT_EQ(impact.m_continues, 0) << "knocked loose";
    EXPECT_GE(s_effectsRun.m_loosePieces, 1u) << "the post, loose";
    EXPECT_GT(s_effectsRun.m_sparksAfterHit, s_effectsRun.m_sparksBeforeHit) << "the crash threw sparks";
    EXPECT_GT(s_effectsRun.m_slideStep, s_effectsRun.m_hitStep + kEffectsRunReverseSteps)
        << "the slide came after the crash";
    EXPECT_GT(s_effectsRun.m_steps, s_effectsRun.m_slideStep + kEffectsRunSlideSteps) << "and ran its course";
    EXPECT_GT(s_effectsRun.m_mostHeld, 2) << "the slide held wheel effects";
    EXPECT_GT(s_effectsRun.m_mostPools, 0u) << "light pools under the lamps near the start";
    EXPECT_GT(s_effectsRun.m_mostTrees, 0u) << "tree shadows near the start";
    EXPECT_EQ(s_effectsRun.m_signalVertices, 8u) << "the crossing's two signals, four corners each";
    EXPECT_TRUE(s_effectsRun.m_managerEnded);
    EXPECT_EQ(s_effectsRun.m_heldAtEnd, 0) << "every holder gave its effects back before the manager went";
}
