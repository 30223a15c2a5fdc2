// The effects manager's pools of particle effects, without a renderer: held effects are lent into
// their holder's slot, emit where the holder puts them while shown and stop when hidden, and have
// their slot cleared when the manager ends; timed effects come back once they stop running, and
// the pools count the starts.
#include "effects/manager/StandInVisualEffects.h"
#include "core/registry/ServiceTable.h"
#include "render/core/RenderView.h"
#include "vehicles/dynamics/CarDynamics.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace
{
/// Runs `ticks` world steps, drawing after each second one as the game's frames would.
void RunManagerTicks(StandInVisualEffects& effects, int ticks)
{
    RenderView view(RenderView::kTypeMain);
    // Ticks count from 0 in each call, so 40 ticks draw 20 times, 2 ticks draw once after the
    // second, and a call for a single tick draws nothing.
    for (int tick = 0; tick < ticks; ++tick)
    {
        effects.Update();
        if (tick % 2 == 1)
            effects.Draw(view);
    }
}

// Counts puffs only in slots that are lent. A slot back in the pool adds 0 whatever it still
// holds, so read this before the effect is released.
uint32_t LiveSmoke(const StandInVisualEffects& effects)
{
    const auto& smoke = effects.GetWheelEffects().m_smoke;
    uint32_t live = 0;
    for (int32_t i = 0; i < smoke.GetCount(); ++i)
        live += smoke.IsLent(i) ? smoke.GetEffect(i).GetEffect().GetEmitter().GetLiveCount() : 0;
    return live;
}
} // namespace

TEST(StandInVisualEffectsTest, AShownTyreSmokeEmitsAtItsWheelAndAHiddenOneStops)
{
    StandInVisualEffects effects;
    TyreSmokeEffect* smoke = nullptr;
    // The holder is given only as an address, and so is its slot, through which the effect pointer
    // arrives and is later cleared.
    const int holder = 0;
    effects.AcquireTyreSmokeEffect(&holder, &smoke);
    ASSERT_NE(smoke, nullptr);
    EXPECT_EQ(effects.GetWheelEffects().m_smoke.GetLentCount(), 1);

    smoke->SetAlpha(255.0f);
    smoke->SetPosition({3.0f, 0.2f, -4.0f, 1.0f});
    smoke->EnableEmitter(true);
    RunManagerTicks(effects, 40);
    const uint32_t shown = LiveSmoke(effects);
    EXPECT_GT(shown, 5u) << "about one puff a step for 20 steps";
    // Slot 0 is the one a fresh pool lends first. The reference stays bound to that emitter, so
    // the check after hiding reads its later state.
    const auto& emitter = effects.GetWheelEffects().m_smoke.GetEffect(0).GetEffect().GetEmitter();
    EXPECT_FLOAT_EQ(emitter.m_pointA.x, 3.0f);
    EXPECT_FLOAT_EQ(emitter.m_pointA.z, -4.0f);
    EXPECT_EQ(emitter.m_startColour.m_alpha, 255);

    smoke->EnableEmitter(false);
    // Two ticks hold one draw, so the manager has both stepped and drawn since the hiding when the
    // flag is read.
    RunManagerTicks(effects, 2);
    EXPECT_FALSE(emitter.m_emitting);
    // Time for the puffs already out to expire. The effect is still lent here, so the zero below
    // comes from the puffs and not from a skipped slot.
    RunManagerTicks(effects, 200);
    EXPECT_EQ(LiveSmoke(effects), 0u) << "hidden, no new puffs; the old ones expired";

    effects.ReleaseTyreSmokeEffect(&smoke);
    EXPECT_EQ(smoke, nullptr);
    EXPECT_EQ(effects.GetWheelEffects().m_smoke.GetLentCount(), 0);
}

TEST(StandInVisualEffectsTest, TheEndingManagerClearsTheHoldersSlots)
{
    auto effects = std::make_unique<StandInVisualEffects>();
    VehicleBodyEffect* body = nullptr;
    ExhaustEffect* exhaust = nullptr;
    const int holder = 0;
    effects->AcquireVehicleBodyEffect(&holder, &body);
    effects->AcquireExhaustEffect(&holder, &exhaust);
    ASSERT_NE(body, nullptr);
    ASSERT_NE(exhaust, nullptr);
    // Ending the manager while both slots are in scope lets the test see the nulls written through
    // their addresses.
    effects.reset();
    EXPECT_EQ(body, nullptr);
    EXPECT_EQ(exhaust, nullptr);
}

TEST(StandInVisualEffectsTest, ThreeBodyEffectsAndNoFourth)
{
    StandInVisualEffects effects;
    VehicleBodyEffect* bodies[4] = {};
    // All four hold zero, but their addresses differ, so each request names a holder of its own.
    const int holders[4] = {};
    for (int i = 0; i < 4; ++i)
        effects.AcquireVehicleBodyEffect(&holders[i], &bodies[i]);
    EXPECT_NE(bodies[2], nullptr);
    EXPECT_EQ(bodies[3], nullptr);
    EXPECT_EQ(effects.GetBodyEffectsInUse(), 3);
}

TEST(StandInVisualEffectsTest, TimedEffectsComeBackOnceTheyStopAndTheirStartsAreCounted)
{
    StandInVisualEffects effects;
    SparksEffect* const sparks = effects.AcquireSparksEffect();
    ASSERT_NE(sparks, nullptr);
    // This second effect is not kept and never started; it counts as in use until the next update
    // finds it not running.
    EXPECT_NE(effects.AcquireSparksEffect(), sparks) << "an effect out is not handed out again";
    EXPECT_EQ(effects.GetSparks().CountInUse(), 2);
    sparks->StartScaled(0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    // Starts are counted, not loans: two effects are out and one was started. The number stays
    // after the effect has come back.
    EXPECT_EQ(effects.GetSparks().CountStarted(), 1);

    RunManagerTicks(effects, 1);
    EXPECT_EQ(effects.GetSparks().CountInUse(), 1) << "the one never started came back";
    RunManagerTicks(effects, 40);
    EXPECT_EQ(effects.GetSparks().CountInUse(), 0) << "done after 30 ticks";
    EXPECT_EQ(effects.GetSparks().CountStarted(), 1);

    // Puffs on glass are counted apart.
    BulletImpactEffect* const puff = effects.AcquireBulletImpactEffect();
    ASSERT_NE(puff, nullptr);
    puff->SetSurfaceType(BulletImpactEffect::kSurfaceGlass);
    ASSERT_TRUE(puff->Start(0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f));
    BulletImpactEffect* const dust = effects.AcquireBulletImpactEffect();
    ASSERT_NE(dust, nullptr);
    dust->SetSurfaceType(0);
    ASSERT_TRUE(dust->Start(0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f));
    RunManagerTicks(effects, 1);
    EXPECT_EQ(effects.GetBulletImpacts().CountStarted(), 2);
    // The plain count includes the glass one: two starts in all, one of them on glass.
    EXPECT_EQ(effects.GetBulletImpacts().CountStarted(true), 1);
}

TEST(StandInVisualEffectsTest, ASinkingCarSplashesThroughTheCarsSeam)
{
    StandInVisualEffects effects;
    void* const previous = std::exchange(ServiceTable[VisualEffectsManager::kServiceNumber], &effects);
    ASSERT_NE(GetCarDynamicsSeams().m_sinkBurst, nullptr);
    // The seam takes a point and no manager, so the burst reaches `effects` by way of the table
    // entry set above.
    GetCarDynamicsSeams().m_sinkBurst({5.0f, 0.0f, 5.0f, 1.0f});
    // The entry goes back before the test ends, since `effects` is a local and the table outlives
    // it.
    ServiceTable[VisualEffectsManager::kServiceNumber] = previous;
    EXPECT_EQ(effects.GetSplashes().CountStarted(), 1);
}
