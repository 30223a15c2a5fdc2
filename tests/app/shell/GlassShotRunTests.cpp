// The demo game run with shots at the player's standing car, as the weapon code will fire them in
// the world step: the windscreen cracks with a glass puff, shatters after more shots and throws its
// shards, and a shot at a headlamp cover puffs, sparks and breaks the lamp. The effects reach the
// game's own effects manager through the vehicles' glass effects.
#include "tests/support/vehicles/ScriptedCarDrive.h"
#include "vehicles/bodies/StandardVehicle.h"
#include "vehicles/bodies/VehiclePartRecord.h"
#include "vehicles/VehicleDefinition.h"
#include "effects/manager/PooledVisualEffects.h"
#include "tests/support/effects/EffectRunTallies.h"

#include <gtest/gtest.h>

namespace
{
constexpr double kGlassShotSecondsPerFrame = 1.0 / 30.0;
constexpr const char* kGlassShotFrameLimit = "400";
/// Car-frame points of the windscreen's and the left headlamp's glass (the car faces +z).
constexpr Vector4 kGlassShotWindscreen{0.0f, 0.97f, 0.65f, 1.0f};
constexpr Vector4 kGlassShotHeadlamp{-0.6f, 0.45f, 2.23f, 1.0f};
constexpr int32_t kGlassShotWindscreenNode = 14;
constexpr int32_t kGlassShotHeadlampNode = 50;
constexpr float kGlassShotDamage = 10.0f;

/// What the game's effects manager had recorded at a moment of the run.
struct GlassShotTally
{
    int32_t m_glassPuffs = 0;
    int32_t m_sparks = 0;
    int32_t m_shardBursts = 0;
};

GlassShotTally TallyGlassShotEffects(PooledVisualEffects& effects)
{
    GlassShotTally tally;
    tally.m_glassPuffs = StartedGlassPuffs(effects);
    tally.m_sparks = StartedSparks(effects);
    tally.m_shardBursts = StartedShardBursts(effects);
    return tally;
}

/// Lets the standing car settle, then shoots its windscreen once a step until it shatters (at most
/// five shots), then its left headlamp cover once.
class GlassShotScript final : public CarDrivingScript
{
public:
    static constexpr int kFirstShotStep = 30;
    static constexpr int kMostWindscreenShots = 5;

    VehicleControlRecord Drive(VehicleBody& car, int step) override
    {
        auto* const effects =
            dynamic_cast<PooledVisualEffects*>(GetService<VisualEffectsManager>(EWorldService_VisualEffectsManager));
        auto* const vehicle = dynamic_cast<StandardVehicle*>(&car);
        if (effects == nullptr || vehicle == nullptr)
        {
            m_missing = true;
            m_done = true;
            return {};
        }
        if (step < kFirstShotStep || m_done)
            return {};
        const VehiclePartRecord* const windscreen =
            vehicle->FindPart(vehicle->FindPartOfNode(kGlassShotWindscreenNode));
        if (step == kFirstShotStep)
            m_before = TallyGlassShotEffects(*effects);
        if (m_windscreenShots == 1)
            m_afterFirstShot = TallyGlassShotEffects(*effects);
        if (m_windscreenShots < kMostWindscreenShots && (windscreen == nullptr || windscreen->m_glassLevel < 2))
        {
            Shoot(car, kGlassShotWindscreen);
            ++m_windscreenShots;
            return {};
        }
        if (!m_headlampShot)
        {
            m_shattered = windscreen != nullptr && windscreen->m_glassLevel >= 2;
            m_afterShatter = TallyGlassShotEffects(*effects);
            Shoot(car, kGlassShotHeadlamp);
            m_headlampShot = true;
            return {};
        }
        m_afterHeadlamp = TallyGlassShotEffects(*effects);
        m_headlampBroken = IsLampBroken(*vehicle, kGlassShotHeadlampNode);
        m_done = true;
        return {};
    }
    bool IsFinished() const override { return m_done; }

    bool m_missing = false;
    bool m_done = false;
    bool m_headlampShot = false;
    bool m_shattered = false;
    bool m_headlampBroken = false;
    int m_windscreenShots = 0;
    GlassShotTally m_before;
    GlassShotTally m_afterFirstShot;
    GlassShotTally m_afterShatter;
    GlassShotTally m_afterHeadlamp;

private:
    /// A shot from straight ahead of the car at a point of its frame.
    static void Shoot(VehicleBody& car, const Vector4& local)
    {
        Matrix44 matrix;
        car.GetMatrix(matrix);
        const Vector4 backward = matrix.TransformDirection(Vector4{0.0f, 0.0f, -1.0f, 0.0f});
        car.ApplyWeaponHit(matrix.TransformPoint(local), backward, kGlassShotDamage, 0, 0, 0);
    }

    static bool IsLampBroken(const StandardVehicle& vehicle, int32_t nodeId)
    {
        const VehicleDefinition* const definition = vehicle.GetDefinition();
        for (int32_t i = 0;
             definition != nullptr && i < definition->GetLightCount() && i < StandardVehicle::kLightCount; ++i)
        {
            if (definition->GetLight(i).m_nodeId == nodeId)
                return vehicle.GetSwitchedNode(i).m_broken != 0;
        }
        return false;
    }
};
} // namespace

TEST(GlassShotRun, ShotsAtTheStandingCarCrackAndShatterItsWindscreenAndBreakAHeadlampWithTheirEffects)
{
    GlassShotScript script;
    const ScriptedCarRun run = RunScriptedCarDrive(script, kGlassShotFrameLimit, kGlassShotSecondsPerFrame);
    ASSERT_FALSE(script.m_missing) << "no effects manager of the demo or no standard car";
    ASSERT_TRUE(run.m_finished) << "the shots did not all land before the frames ran out";

    // The first shot cracks the whole windscreen: one glass puff, no sparks (a window).
    EXPECT_EQ(script.m_afterFirstShot.m_glassPuffs, script.m_before.m_glassPuffs + 1);
    EXPECT_EQ(script.m_afterFirstShot.m_sparks, script.m_before.m_sparks);
    // More shots shatter it: its pane throws a shard spray.
    EXPECT_TRUE(script.m_shattered) << "after " << script.m_windscreenShots << " shots";
    EXPECT_GT(script.m_afterShatter.m_shardBursts, script.m_before.m_shardBursts);
    // The headlamp cover cracks with a glass puff and sparks, and the lamp behind it breaks.
    EXPECT_EQ(script.m_afterHeadlamp.m_glassPuffs, script.m_afterShatter.m_glassPuffs + 1);
    EXPECT_EQ(script.m_afterHeadlamp.m_sparks, script.m_afterShatter.m_sparks + 1);
    EXPECT_TRUE(script.m_headlampBroken);
}
