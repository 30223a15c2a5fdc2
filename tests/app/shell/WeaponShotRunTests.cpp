// The demo game run with shots through the game's weapon fire, as a mission fires them in the world
// step: a rifle round from 5 m ahead and 2 m above the windscreen of the player's standing car cracks its windscreen and leaves
// a tracer, and a shotgun blast at the nearest lamp post sets it loose as a dynamic prop.
#include "core/registry/ServiceTable.h"
#include "effects/manager/PooledVisualEffects.h"
#include "tests/support/effects/EffectRunTallies.h"
#include "effects/marks/BulletTracers.h"
#include "tests/support/vehicles/ScriptedCarDrive.h"
#include "vehicle_use/weapons/Weapon.h"
#include "vehicle_use/weapons/WeaponDefinitions.h"
#include "vehicles/bodies/StandardVehicle.h"
#include "vehicles/bodies/VehiclePartRecord.h"
#include "world/WorldServiceIds.h"
#include "world/static/PortalVisibility.h"
#include "world/static/VisibilitySet.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr double kWeaponShotSecondsPerFrame = 1.0 / 30.0;
// At 1/30 s a frame this is 10 s of game time, within which the script must reach its last step.
constexpr const char* kWeaponShotFrameLimit = "300";
/// The windscreen's node and a point of its glass in the car's frame (the car faces +z).
constexpr int32_t kWeaponShotWindscreenNode = 14;
constexpr Vector4 kWeaponShotWindscreen{0.0f, 0.97f, 0.65f, 1.0f};
constexpr float kWeaponShotRifleDistance = 5.0f;
constexpr float kWeaponShotLampSearch = 80.0f;
constexpr float kWeaponShotLampDistance = 3.0f;

// Counts the tracer slots in use at this moment. The script compares two counts taken within one
// step, so tracers already in flight cancel out.
int32_t FlyingTracers(const BulletTracers& tracers)
{
    int32_t count = 0;
    for (int32_t i = 0; i < BulletTracers::kCount; ++i)
        count += tracers.GetTracer(i).m_active ? 1 : 0;
    return count;
}

/// The nearest prop instance still in place.
class NearestLampFinder final : public StaticInstanceVisitor
{
public:
    // Skips whatever is not a prop and props already activated, then keeps the closest by squared
    // distance, which orders instances as the distance itself would without a square root. The
    // comparison is strict, so of two equally near props the first one visited stays.
    bool Visit(const VisibilitySet& set, uint32_t placement, float distanceSquared, float) override
    {
        if (set.IsPropIndex(placement) && !set.IsActivated(placement) && distanceSquared < m_bestSquared)
        {
            m_set = &set;
            m_index = placement;
            m_bestSquared = distanceSquared;
        }
        return true;
    }
    // Stays null until a prop is accepted. The index below means something only together with a
    // set.
    const VisibilitySet* m_set = nullptr;
    uint32_t m_index = 0;
    // Far above any squared distance within the search radius (80 m squared is 6400), so the first
    // standing prop replaces it.
    float m_bestSquared = 1.0e30f;
};

// Works by step number: the rifle at step 30, its marks read at 31, the shotgun at 32, the lamp
// post read at 40. Each path of Drive returns a default control record, so the script asks nothing
// of the car while it is shot at. The results stay in the public fields for the test to check
// after the run.
class WeaponShotScript final : public CarDrivingScript
{
public:
    static constexpr int kRifleStep = 30;
    // After step 31, where the rifle's glass puffs are counted, so nothing the shotgun hits can
    // add to that count.
    static constexpr int kShotgunStep = 32;
    static constexpr int kLastStep = 40;

    VehicleControlRecord Drive(VehicleBody& car, int step) override
    {
        auto* const weapons = GetService<WeaponFire>(EWorldService_WeaponFire);
        auto* const definitions = GetService<WeaponDefinitions>(EWorldService_WeaponDefinitions);
        auto* const effects = GetService<VisualEffectsManager>(EWorldService_VisualEffectsManager);
        auto* const vehicle = dynamic_cast<StandardVehicle*>(&car);
        // Setting both flags ends the run on the first step without the services, and the test's
        // first assertion then names the cause instead of a run out of frames.
        if (weapons == nullptr || definitions == nullptr || effects == nullptr || effects->GetTracers() == nullptr ||
            vehicle == nullptr)
        {
            m_missing = true;
            m_done = true;
            return {};
        }
        // Looked up afresh on each step and may be null. Both crack readings are then false, and
        // the test fails at the reading after the shot.
        const VehiclePartRecord* const windscreen =
            vehicle->FindPart(vehicle->FindPartOfNode(kWeaponShotWindscreenNode));
        if (step == kRifleStep)
        {
            // These three readings have to come before FireShot, as the test compares the later
            // ones with them.
            m_glassBefore = GlassPuffs(*effects);
            m_crackedBefore = windscreen != nullptr && windscreen->m_weaponDamage > 0.0f;
            m_tracersBefore = FlyingTracers(*effects->GetTracers());
            Matrix44 matrix;
            car.GetMatrix(matrix);
            // Both points are made in the car's frame and then moved to the world, so the shot
            // holds for any place and heading of the car. In the car's frame the muzzle is (0,
            // 2.97, 5.65) and the target (0, 0.97, 0.65). The difference (0, -2, -5) has length
            // 5.39, which gives the unit direction (0, -0.37, -0.93): back and down onto the
            // glass.
            const Vector4 target = matrix.TransformPoint(kWeaponShotWindscreen);
            const Vector4 ahead =
                matrix.TransformPoint(kWeaponShotWindscreen.Add3(Vector4{0.0f, 2.0f, kWeaponShotRifleDistance, 0.0f}));
            Vector4 direction = target.Subtract(ahead);
            // A direction carries w 0 and a position w 1, which is why the origin is rebuilt with
            // w 1 for the call below.
            direction.w = 0.0f;
            direction = direction.Scale3(1.0f / direction.Length3());
            const Weapon rifle(definitions->GetDefinition(4), 0, 30, false, 0);
            weapons->FireShot(Vector4{ahead.x, ahead.y, ahead.z, 1.0f}, direction, rifle, nullptr, 0.0f, 0);
            // Counted right after the shot in the same step, before a tracer has had a step to run
            // out.
            m_tracersAfter = FlyingTracers(*effects->GetTracers());
        }
        // Puffs and damage are read one step after the shot, and before the shotgun fires.
        if (step == kRifleStep + 1)
        {
            m_glassAfter = GlassPuffs(*effects);
            m_crackedAfter = windscreen != nullptr && windscreen->m_weaponDamage > 0.0f;
        }
        if (step == kShotgunStep)
            ShootNearestLamp(car, *weapons, *definitions);
        if (step == kLastStep)
        {
            // Asks about the very placement that was shot at. Without a lamp post this stays
            // false.
            m_lampLoose = m_lamp != nullptr && m_lamp->IsActivated(m_lampIndex);
            m_done = true;
        }
        return {};
    }
    bool IsFinished() const override { return m_done; }

    bool m_missing = false;
    bool m_done = false;
    /// Glass puffs the game's effects had started, and whether the windscreen had been hit.
    int32_t m_glassBefore = -1;
    // Both counts start at -1, which no real count can be, so a reading that was never taken
    // shows.
    int32_t m_glassAfter = -1;
    bool m_crackedBefore = false;
    bool m_crackedAfter = false;
    int32_t m_tracersBefore = 0;
    int32_t m_tracersAfter = 0;
    // Borrowed from the world and read only while the game runs. After the run the test compares
    // the pointer with null and does not follow it.
    const VisibilitySet* m_lamp = nullptr;
    uint32_t m_lampIndex = 0;
    bool m_lampLoose = false;

private:
    // Gives -1 when the effects manager is not the pooled one. Two such readings would be equal,
    // so the test first asserts that the count before the shot is at least 0.
    static int32_t GlassPuffs(VisualEffectsManager& effects)
    {
        auto* const standIn = dynamic_cast<PooledVisualEffects*>(&effects);
        return standIn != nullptr ? StartedGlassPuffs(*standIn) : -1;
    }

    // Returns without a shot when there is no portal service or no standing prop in range. m_lamp
    // is then still null, which the test reports.
    void ShootNearestLamp(VehicleBody& car, WeaponFire& weapons, const WeaponDefinitions& definitions)
    {
        const auto* const portals = GetService<PortalVisibility>(EWorldService_PortalVisibility);
        if (portals == nullptr)
            return;
        Vector4 position;
        car.GetPosition(position);
        NearestLampFinder finder;
        portals->VisitInstancesInSphere(position, kWeaponShotLampSearch, finder);
        if (finder.m_set == nullptr)
            return;
        // Remembered before the shot: once the post is activated, the finder would pass over it
        // and a new search would give another one.
        m_lamp = finder.m_set;
        m_lampIndex = finder.m_index;
        // A post at (10, 0, 4) is shot at from (13, 1, 4) along -x, which is level and already of
        // unit length.
        const Vector4 lamp = finder.m_set->GetBlock().GetPlacement(finder.m_index).GetPosition();
        // From a little way along x, a metre up, straight at the post.
        const Vector4 origin{lamp.x + kWeaponShotLampDistance, lamp.y + 1.0f, lamp.z, 1.0f};
        const Weapon shotgun(definitions.GetDefinition(5), 0, 8, false, 0);
        weapons.FireShot(origin, Vector4{-1.0f, 0.0f, 0.0f, 0.0f}, shotgun, nullptr, 0.0f, 0);
    }
};
} // namespace

TEST(WeaponShotRun, ARifleRoundCracksTheStandingCarsWindscreenAndAShotgunBlastSetsALampPostLoose)
{
    WeaponShotScript script;
    const ScriptedCarRun run = RunScriptedCarDrive(script, kWeaponShotFrameLimit, kWeaponShotSecondsPerFrame);
    ASSERT_FALSE(script.m_missing) << "no weapon fire, definitions, tracers or standard car in the demo game";
    ASSERT_TRUE(run.m_finished) << "the shots did not all land before the frames ran out";

    EXPECT_FALSE(script.m_crackedBefore) << "the windscreen was whole";
    EXPECT_TRUE(script.m_crackedAfter) << "one rifle round cracks it";
    ASSERT_GE(script.m_glassBefore, 0) << "the demo game's effects manager";
    EXPECT_EQ(script.m_glassAfter, script.m_glassBefore + 1) << "with one glass puff";
    EXPECT_EQ(script.m_tracersAfter, script.m_tracersBefore + 1) << "the round leaves a tracer";
    ASSERT_NE(script.m_lamp, nullptr) << "a lamp post stands near the car";
    EXPECT_TRUE(script.m_lampLoose) << "the shotgun blast sets it loose as a dynamic prop";
}
