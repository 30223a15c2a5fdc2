// The police unit's gun and searchlight: bursts of three whose first shot needs permission, the
// pauses after a burst, the reach of a burst start, the bystander checks, the pool of one, and the
// searchlight glow (none for a target at the unit's own place).
#include "tests/ai/pursuit/police/PoliceUnitFixture.h"

#include "render/core/RenderView.h"

#include <cmath>

namespace
{
const Vector4 kAt{0.0f, 30.0f, 0.0f, 1.0f};

PoliceUnitStart Hovering(bool armed)
{
    PoliceUnitStart start;
    start.m_position = kAt;
    start.m_keepPosition = true;
    start.m_armed = armed;
    return start;
}

/// Held at its point without bobbing, so that distances stay exact.
PoliceUnitStart Still(bool armed)
{
    PoliceUnitStart start = Hovering(armed);
    start.m_grounded = true;
    return start;
}

/// A target this far from the unit, 20 m below it and the rest across.
Vector4 TargetAt(float distance)
{
    return Vector4{std::sqrt(distance * distance - 400.0f), kAt.y - 20.0f, 0.0f, 1.0f};
}

struct Burst
{
    int m_firstStep = 0;
    int m_shots = 0;
};

/// Steps the unit engaging the target; a shot that leaves two of a burst to come starts a burst.
std::vector<Burst> Fire(PoliceHelicopter& unit, CharacterInterface& target, RecordingFire& fire, int steps,
                        std::vector<int>* pauses = nullptr)
{
    std::vector<Burst> bursts;
    for (int step = 0; step < steps; ++step)
    {
        const size_t before = fire.m_shots.size();
        unit.Tick();
        unit.Engage(&target);
        unit.Update();
        if (fire.m_shots.size() == before)
            continue;
        if (unit.GetBurstLeft() == PoliceHelicopter::kBurst - 1 || bursts.empty())
            bursts.push_back({step, 0});
        ++bursts.back().m_shots;
        if (pauses != nullptr && unit.GetBurstLeft() == PoliceHelicopter::kBurst)
            pauses->push_back(unit.GetShotCooldown());
    }
    return bursts;
}
} // namespace

TEST_F(PoliceUnitFixture, BurstsOfThreeAskPermissionOnlyAtTheirFirstShotAndPauseEightToTwentyOneSteps)
{
    PoliceHelicopter& unit = Make(Hovering(false));
    StandingTarget target(TargetAt(40.0f));
    std::vector<int> pauses;
    const std::vector<Burst> bursts = Fire(unit, target, m_fire, 120 * 20, &pauses);
    ASSERT_GE(bursts.size(), 5u);
    for (size_t b = 0; b + 1 < bursts.size(); ++b)
        EXPECT_EQ(bursts[b].m_shots, 3) << "burst " << b;
    EXPECT_EQ(m_pedestrians.m_draws, int(bursts.size())) << "one permission test per burst";
    ASSERT_FALSE(pauses.empty());
    for (const int pause : pauses)
    {
        EXPECT_GE(pause, 8);
        EXPECT_LE(pause, 21);
    }
    // Every shot leaves the muzzle toward the target's aim point with the gun of the era, no
    // shooter, the extra spread, an incident at the target and a muzzle flash.
    for (const RecordingFire::Shot& shot : m_fire.m_shots)
    {
        EXPECT_EQ(shot.m_weaponType, PoliceHelicopter::kWeaponTypeNow);
        EXPECT_FALSE(shot.m_shooter);
        EXPECT_FLOAT_EQ(shot.m_spread, 0.75f);
        EXPECT_NEAR(shot.m_direction.Length3(), 2.0f, 1e-4f);
        EXPECT_GT(shot.m_direction.x, 0.0f);
        EXPECT_LT(shot.m_direction.y, 0.0f);
    }
    EXPECT_EQ(m_pedestrians.m_incidents.size(), m_fire.m_shots.size());
    EXPECT_GT(m_lists.GetCount(WorldInstanceLists::EList_Flashes), 0u);
}

TEST_F(PoliceUnitFixture, ARefusedBurstStartWaitsAPauseWhileTheRestOfABurstNeedsNoPermission)
{
    PoliceHelicopter& unit = Make(Hovering(false));
    StandingTarget target(TargetAt(40.0f));
    // Bystanders near the target and no lucky draw: no burst starts.
    m_pedestrians.m_crowded = true;
    m_pedestrians.m_float = 0.5f;
    EXPECT_TRUE(Fire(unit, target, m_fire, 600).empty());
    EXPECT_GT(m_pedestrians.m_draws, 20);
    EXPECT_LT(m_pedestrians.m_draws, 80) << "a refusal waits a pause before asking again";
    // A lucky draw (below 0.1) lets a burst start among bystanders; the bystanders stay, yet the
    // burst's other two shots follow.
    m_pedestrians.m_float = 0.05f;
    const std::vector<Burst> lucky = Fire(unit, target, m_fire, 60);
    ASSERT_FALSE(lucky.empty());
    EXPECT_EQ(lucky.front().m_shots, 3);
}

TEST_F(PoliceUnitFixture, ATargetAtSixtyMetresIsNeverEngagedEvenByAnArmedUnit)
{
    struct Case
    {
        float m_distance;
        bool m_armed;
        bool m_fires;
    };
    // The bound is squared 3500 (59.16 m).
    const Case cases[] = {{60.0f, true, false},
                          {59.17f, true, false},
                          {100.0f, true, false},
                          {59.15f, true, true},
                          {59.15f, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.m_distance << " m, armed " << c.m_armed);
        DestroyPoliceUnit(m_unit);
        m_fire.m_shots.clear();
        PoliceHelicopter& unit = Make(Still(c.m_armed));
        StandingTarget target(TargetAt(c.m_distance));
        EXPECT_EQ(unit.CanTarget(&target), c.m_fires);
        Fire(unit, target, m_fire, 1200);
        EXPECT_EQ(!m_fire.m_shots.empty(), c.m_fires);
    }
}

TEST_F(PoliceUnitFixture, PermissionNeedsALivingTargetAndNoOfficerOrBystanderBesideIt)
{
    PoliceHelicopter& unit = Make(Hovering(false));
    StandingTarget target(TargetAt(30.0f));
    EXPECT_FALSE(unit.CanTarget(nullptr));
    EXPECT_TRUE(unit.CanTarget(&target));
    m_pedestrians.m_crowded = true;
    EXPECT_FALSE(unit.CanTarget(&target));
    m_pedestrians.m_float = 0.0999f;
    EXPECT_TRUE(unit.CanTarget(&target)) << "one chance in ten among bystanders";
    target.m_dead = true;
    EXPECT_FALSE(unit.CanTarget(&target));
    // A dead target is still lit, but not fired at.
    unit.Tick();
    unit.Engage(&target);
    EXPECT_TRUE(unit.IsEngaging());
    EXPECT_TRUE(m_fire.m_shots.empty());
    // The mission may forbid fire: then the unit does not even track its target.
    target.m_dead = false;
    unit.SetFireEnabled(false);
    unit.Engage(&target);
    EXPECT_FALSE(unit.IsEngaging());
}

TEST_F(PoliceUnitFixture, TheSearchlightShinesOnAnEngagedTargetWithinReachButNeverWithoutADirection)
{
    RenderView view(0);
    struct Case
    {
        Vector4 m_target;
        int m_era;
        bool m_glows;
    };
    const Case cases[] = {{TargetAt(50.0f), LevelList::kEraNow, true},
                          {TargetAt(50.0f), LevelList::kEraThen, true},
                          {TargetAt(83.6f), LevelList::kEraNow, true},
                          {TargetAt(83.7f), LevelList::kEraNow, false},
                          {kAt, LevelList::kEraNow, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "target (" << c.m_target.x << ", " << c.m_target.y << ") era " << c.m_era);
        m_levels.m_era = c.m_era;
        DestroyPoliceUnit(m_unit);
        m_visuals.m_glows.m_glows.clear();
        PoliceHelicopter& unit = Make(Hovering(false));
        StandingTarget target(c.m_target);
        unit.Engage(&target);
        unit.EmitLight(view);
        ASSERT_EQ(m_visuals.m_glows.m_glows.size(), c.m_glows ? 1u : 0u);
        EXPECT_FALSE(unit.IsEngaging()) << "the light takes the engagement";
        unit.EmitLight(view);
        EXPECT_EQ(m_visuals.m_glows.m_glows.size(), c.m_glows ? 1u : 0u) << "once per engaged step";
        if (!c.m_glows)
            continue;
        const RecordingGlows::Glow& glow = m_visuals.m_glows.m_glows.front();
        EXPECT_NEAR(glow.m_direction.Length3(), 1.0f, 1e-5f);
        EXPECT_FLOAT_EQ(glow.m_size, 3.5f);
        const Vector4 lamp = PoliceHelicopterOffsets::ForEra(c.m_era == LevelList::kEraNow).m_lamp;
        EXPECT_NEAR(glow.m_position.y, kAt.y + lamp.y, 1e-4f);
        EXPECT_FLOAT_EQ(glow.m_colour.x, c.m_era == LevelList::kEraNow ? 0.8f : 1.0f);
        EXPECT_FLOAT_EQ(glow.m_colour.z, c.m_era == LevelList::kEraNow ? 1.0f : 0.8f);
        EXPECT_FLOAT_EQ(glow.m_colour.w, 1.0f);
    }
}

TEST_F(PoliceUnitFixture, PoolNineteenHoldsOneUnit)
{
    Make(Hovering(false));
    EXPECT_EQ(CreatePoliceUnit(), nullptr);
    DestroyPoliceUnit(m_unit);
    m_unit = CreatePoliceUnit();
    EXPECT_NE(m_unit, nullptr);
}
