/*
 * Steps a small physics world and checks how a duration is cut into sub-steps and what a sub-step
 * does to bodies and to a pending blast. Each test that steps builds its own ScopedPhysicsWorld,
 * so no state passes from one test to the next. Bodies enter through AddBodyAt, are put into a
 * state such as frozen or asleep, and are read back after Step. The expected heights follow from a
 * downward gravity of 10, which makes a fall from rest -5 t².
 */
#include "physics/world/WorldStep.h"

#include "physics/world/BodyPool.h"
#include "physics/world/PhysicsWorld.h"

#include "tests/physics/world/PhysicsWorldFixture.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

namespace
{
constexpr float kWorldStep = ScopedPhysicsWorld::kFixedStep;

PhysicsBody* AddBodyAt(PhysicsWorld& world, float x, float y, float z)
{
    PhysicsBody* body = nullptr;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
    // stand in a function that returns a pointer.
    EXPECT_EQ(world.AddBody(nullptr, Vector4(x, y, z, 0.0f), Quaternion::Identity(), body), 2);
    return body;
}
} // namespace

struct SubStepCase
{
    float m_dt;
    int32_t m_subSteps;
    float m_timeAdvanced;
};

class WorldSubSteps : public testing::TestWithParam<SubStepCase>
{
};

TEST_P(WorldSubSteps, CutTheDurationIntoNearlyFixedSteps)
{
    const SubStepCase& c = GetParam();
    // The counts fit rounding to the nearest whole step: 0.005 * 120 is 0.6 and gives one, 0.004 *
    // 120 is 0.48 and gives none, and 1/30 gives four.
    EXPECT_EQ(CountSubSteps(c.m_dt, kWorldStep), c.m_subSteps);

    ScopedPhysicsWorld world;
    PhysicsBody* body = AddBodyAt(*world.Get(), 0.0f, 0.0f, 0.0f);
    world->Step(c.m_dt);
    // The clock moves by the duration itself, not by the count times the fixed step: 0.005 runs as
    // one shorter step, while 0.004 is dropped whole.
    EXPECT_FLOAT_EQ(world->m_totalTime, c.m_timeAdvanced);
    // Whatever the count, the exact linear update ends on the parabola of the time advanced.
    EXPECT_NEAR(body->GetPosition().y, -5.0f * c.m_timeAdvanced * c.m_timeAdvanced, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Durations, WorldSubSteps,
                         testing::Values(SubStepCase{kWorldStep, 1, kWorldStep}, SubStepCase{0.005f, 1, 0.005f},
                                         SubStepCase{0.004f, 0, 0.0f}, SubStepCase{1.0f / 30.0f, 4, 1.0f / 30.0f},
                                         SubStepCase{0.0f, 0, 0.0f}, SubStepCase{-1.0f, 0, 0.0f}),
                         [](const testing::TestParamInfo<SubStepCase>& entry) {
                             return TestNames::Join("Dt", entry.param.m_dt, "SubSteps", entry.param.m_subSteps,
                                                    "TimeAdvanced", entry.param.m_timeAdvanced);
                         });

TEST(WorldStep, RefusesStepsItCannotCount)
{
    EXPECT_EQ(CountSubSteps(1.0f, 0.0f), 0);
    // 1e30 seconds would need about 1.2e32 steps, far beyond int32_t, so the answer is zero
    // instead of an overflowed count.
    EXPECT_EQ(CountSubSteps(1e30f, kWorldStep), 0);
    EXPECT_EQ(CountSubSteps(1.0f, kWorldStep), 120);
}

TEST(WorldStep, FreeFallFromRestIsMinusFiveTSquared)
{
    ScopedPhysicsWorld world;
    PhysicsBody* body = AddBodyAt(*world.Get(), 3.0f, 0.0f, -2.0f);
    for (int step = 0; step < 120; ++step)
        world->Step(kWorldStep);
    // 120 steps make one second, hence -5. The tolerance is wider than for a single Step call
    // because rounding adds up.
    EXPECT_NEAR(body->GetPosition().y, -5.0f, 2e-4f);
    EXPECT_FLOAT_EQ(body->GetPosition().x, 3.0f);
    // The transform follows the motion state.
    EXPECT_FLOAT_EQ(body->GetTransform().m_rows[3].y, body->GetPosition().y);
    EXPECT_EQ(body->GetTransform().m_rows[3].w, 1.0f);
}

TEST(WorldStep, FrozenAndImmovableBodiesKeepTheirTransformAndBox)
{
    ScopedPhysicsWorld world;
    PhysicsBody* frozen = AddBodyAt(*world.Get(), 0.0f, 5.0f, 0.0f);
    PhysicsBody* immovable = AddBodyAt(*world.Get(), 2.0f, 5.0f, 0.0f);
    frozen->Freeze();
    immovable->MakeImmovable();
    const Matrix44 frozenTransform = frozen->GetTransform();
    const Vector4 frozenBoxMin = frozen->m_aabbMin;
    // Changed behind the body's back: the step must not pick it up.
    frozen->m_motion.m_position = Vector4(9.0f, 9.0f, 9.0f, 0.0f);
    // Integrating this velocity would carry x away from 9, so the last check on the position shows
    // that the step neither moves nor restores the motion state.
    frozen->m_motion.m_linearVelocity = Vector4(1.0f, 0.0f, 0.0f, 0.0f);
    for (int step = 0; step < 10; ++step)
        world->Step(kWorldStep);
    EXPECT_EQ(frozen->GetTransform().m_rows[3].y, frozenTransform.m_rows[3].y);
    EXPECT_EQ(frozen->m_aabbMin.x, frozenBoxMin.x);
    EXPECT_EQ(frozen->m_motion.m_position.x, 9.0f);
    EXPECT_EQ(immovable->GetPosition().y, 5.0f);
}

TEST(WorldStep, AnAsleepBodyWokenByItsPartnerWaitsOneSubStep)
{
    ScopedPhysicsWorld world;
    PhysicsBody* partner = AddBodyAt(*world.Get(), 0.0f, 0.0f, 0.0f);
    PhysicsBody* resting = AddBodyAt(*world.Get(), 0.0f, 1.0f, 0.0f);
    partner->PutToSleep();
    resting->PutToSleep();
    // The resting body names its partner; the test sets no link back. Waking must therefore be
    // found from the sleeper's own record.
    resting->m_motion.m_restingRecord.m_partners[0] = &partner->m_motion;

    world->Step(kWorldStep);
    EXPECT_EQ(resting->GetMotionState(), EMotionState_Asleep);

    partner->Wake();
    world->Step(kWorldStep);
    EXPECT_EQ(resting->GetMotionState(), EMotionState_Awake);
    EXPECT_EQ(resting->GetPosition().y, 1.0f); // woken, not yet integrated
    EXPECT_EQ(resting->GetTransform().m_rows[3].y, 1.0f);

    world->Step(kWorldStep);
    EXPECT_LT(resting->GetPosition().y, 1.0f);
}

TEST(WorldStep, APendingBlastLastsOneSubStep)
{
    ScopedPhysicsWorld world;
    world->SetPendingBlast(Vector4(0.0f, 0.0f, 0.0f, 0.0f), 10.0f, 5.0f);
    world->Step(kWorldStep);
    // Both fields hold -1 once the sub-step has used the blast, so a second step would find none.
    EXPECT_EQ(world->m_bodyPool->m_pendingBlast.m_radius, -1.0f);
    EXPECT_EQ(world->m_bodyPool->m_pendingBlast.m_strength, -1.0f);
}
