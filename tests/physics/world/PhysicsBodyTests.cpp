/*
 * Checks bodies as the world hands them out: how they are added, numbered, ordered, removed and
 * reused, and how the setters keep placement, velocities, motion state and bounding box in step. A
 * shared fixture supplies a world and one set of three boxes; tests add bodies through it and then
 * read the body, its pool and the broadphase. The bounding box tells states apart, since it
 * follows the enclosing shape while a body is awake and the detail shapes while it is frozen or
 * asleep. The last test works out the bounds of single shapes directly.
 */
#include "tests/physics/world/PhysicsWorldFixture.h"

#include "physics/dynamics/ArticulationApi.h"
#include "physics/world/BodyPool.h"
#include "physics/collision/Broadphase.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr float kTolerance = 1e-5f;

// Compares w as well, so the expected value must carry the right one: 0 for directions, 1 for the
// position row of a matrix.
void ExpectNear(const Vector4& actual, const Vector4& expected, float tolerance = kTolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
    EXPECT_NEAR(actual.w, expected.w, tolerance);
}

CollisionShape MakeShape(ECollisionShapeKind kind, const Vector4& dimensions, const Vector4& position)
{
    CollisionShape shape;
    // Zeroing leaves no flag set, which means enabled. The cast to void* keeps compilers from
    // warning about clearing a class type byte by byte.
    std::memset(static_cast<void*>(&shape), 0, sizeof(shape));
    shape.m_kind = kind;
    shape.m_dimensions = dimensions;
    shape.m_localMatrix = Matrix44::Identity();
    shape.m_localMatrix.m_rows[3] = {position.x, position.y, position.z, 1.0f};
    return shape;
}

/// A set of three boxes: an enclosing one and two detail boxes side by side along x.
struct ThreeBoxShapes
{
    // Works on m_shapes in place and not on a copy: disabling a shape through a body shows up in
    // the array. The array must therefore live as long as the set is in use.
    ShapeSet m_set;
    CollisionShape m_shapes[3];

    explicit ThreeBoxShapes(uint32_t flags = 0)
    {
        // Together the detail boxes span x -1.5 to 1.5 and y and z -0.5 to 0.5, clearly less than
        // the enclosing box, so a body's bounding box shows which of the two was used.
        m_shapes[0] = MakeShape(ECollisionShapeKind_Box, {2.0f, 1.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f});
        m_shapes[1] = MakeShape(ECollisionShapeKind_Box, {0.5f, 0.5f, 0.5f, 0.0f}, {-1.0f, 0.0f, 0.0f, 0.0f});
        m_shapes[2] = MakeShape(ECollisionShapeKind_Box, {0.5f, 0.25f, 0.5f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f});
        // The corner of the enclosing box lies at √(4 + 1 + 1) ≈ 2.45, just inside the radius of
        // 2.5.
        EXPECT_TRUE(m_set.Initialise(3, m_shapes, 2.5f, flags));
    }
};

class PhysicsBodyTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(m_world.Get(), nullptr); }

    // ASSERT needs a function returning void, so this can only record a failed add; a caller that
    // must not go on with a null body checks the pointer itself.
    PhysicsBody* Add(const Vector4& position, ShapeSet* set = nullptr,
                     const Quaternion& orientation = Quaternion::Identity())
    {
        PhysicsBody* body = nullptr;
        EXPECT_EQ(m_world->AddBody(set, position, orientation, body), EPhysicsResult_Success);
        return body;
    }

    std::vector<uint32_t> ActiveIds() const
    {
        std::vector<uint32_t> ids;
        for (int32_t i = 0; i < m_world->m_bodyPool->GetActiveCount(); ++i)
        {
            ids.push_back(m_world->m_bodyPool->GetActive(i)->GetId());
        }
        return ids;
    }

    // GoogleTest builds a new fixture object for each test, so the counts, free records and shape
    // flags that one test changes do not reach the next.
    ScopedPhysicsWorld m_world;
    ThreeBoxShapes m_boxes;
};

TEST_F(PhysicsBodyTest, AddBodyMakesAnAwakeRegisteredDynamicBody)
{
    const Vector4 position{1.0f, 2.0f, 3.0f, 0.0f};
    const Quaternion turn = Quaternion::FromAxisAngle({0.0f, 1.0f, 0.0f, 0.0f}, 0.5f);
    PhysicsBody* const body = Add(position, &m_boxes.m_set, turn);
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->IsDynamic());
    EXPECT_EQ(body->GetId(), 0x6986F14Au) << "one-at-a-time hash of the position's twelve bytes";
    EXPECT_EQ(body->GetMotionState(), EMotionState_Awake);
    EXPECT_EQ(body->GetMass(), 1.0f);
    ExpectNear(body->GetInertia(), {1.0f, 1.0f, 1.0f, 0.0f});
    ExpectNear(body->m_motion.m_gravity, m_world->m_gravity);
    ExpectNear(body->GetPosition(), position);
    ExpectNear(body->GetLinearVelocity(), {0.0f, 0.0f, 0.0f, 0.0f});
    ExpectNear(body->GetAngularMomentum(), {0.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(body->GetCollisionGroup(), 0);
    EXPECT_EQ(body->GetOwnerKind(), 0);
    EXPECT_EQ(body->GetOwner(), nullptr);
    EXPECT_EQ(body->GetFlags(), 0x1EFu);
    EXPECT_EQ(body->m_link, nullptr);
    EXPECT_EQ(body->m_pool, m_world->m_bodyPool);
    ASSERT_NE(body->m_broadphaseEntry, nullptr);
    EXPECT_EQ(body->m_broadphaseEntry->m_body, body);
    // One entry means that the world's own static body is not registered from the start.
    EXPECT_EQ(m_world->m_broadphase->GetRegisteredCount(), 1);

    const Matrix44 expected = Matrix44::FromQuaternionAndPosition(turn, position);
    for (int row = 0; row < 4; ++row)
    {
        ExpectNear(body->GetTransform().m_rows[row], expected.m_rows[row]);
    }
    // Awake: the box of the enclosing first shape (2 x 1 x 1 half extents turned 0.5 rad about y).
    const float c = std::cos(0.5f);
    const float s = std::sin(0.5f);
    // With c ≈ 0.878 and s ≈ 0.479 the reach is 2c + s ≈ 2.235 along x and 2s + c ≈ 1.836 along z,
    // so the box runs from (-1.235, 1, 1.164) to (3.235, 3, 4.836).
    ExpectNear(body->m_aabbMax, {1.0f + 2.0f * c + s, 3.0f, 3.0f + 2.0f * s + c, 0.0f});
    ExpectNear(body->m_aabbMin, {1.0f - 2.0f * c - s, 1.0f, 3.0f - 2.0f * s - c, 0.0f});
}

struct ShapeSetFlagCase
{
    uint32_t m_setFlags;
    uint32_t m_bodyFlags;
};

class PhysicsBodyFlagTest : public PhysicsBodyTest, public ::testing::WithParamInterface<ShapeSetFlagCase>
{
};

TEST_P(PhysicsBodyFlagTest, TheShapeSetsFlagsClearBodyFlagBits)
{
    ThreeBoxShapes boxes(GetParam().m_setFlags);
    PhysicsBody* const body = Add({0.0f, 0.0f, 0.0f, 0.0f}, &boxes.m_set);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetFlags(), GetParam().m_bodyFlags);
}

// Set flag 1 clears body bit 0x80 and set flag 2 clears 0x02, so 0x1EF becomes 0x16F or 0x1ED, and
// 0x16D with both.
INSTANTIATE_TEST_SUITE_P(Flags, PhysicsBodyFlagTest,
                         ::testing::Values(ShapeSetFlagCase{0, 0x1EF}, ShapeSetFlagCase{1, 0x16F},
                                           ShapeSetFlagCase{2, 0x1ED}, ShapeSetFlagCase{3, 0x16D}),
                         [](const testing::TestParamInfo<ShapeSetFlagCase>& entry) {
                             return TestNames::Join("SetFlags", entry.param.m_setFlags, "BodyFlags",
                                                    entry.param.m_bodyFlags);
                         });

TEST_F(PhysicsBodyTest, IdsHashThePositionAndOrderTheActiveList)
{
    PhysicsBody* const origin = Add({0.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(origin->GetId(), 0u) << "the hash of twelve zero bytes";
    PhysicsBody* const far = Add({-5.5f, 100.25f, -7.0f, 0.0f});
    EXPECT_EQ(far->GetId(), 0x67FD0D76u);
    // -0.0 equals 0.0 as a number but has its sign bit set, so two bodies at the same place can
    // get different ids.
    PhysicsBody* const negativeZero = Add({-0.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(negativeZero->GetId(), 0x4E9B7916u) << "bytes, not values, are hashed";
    PhysicsBody* const first = Add({1.0f, 2.0f, 3.0f, 0.0f});
    PhysicsBody* const second = Add({1.0f, 2.0f, 3.0f, 0.0f});
    EXPECT_EQ(first->GetId(), second->GetId());

    const std::vector<uint32_t> ids = ActiveIds();
    // Although added third, 0x4E9B7916 stands second: the list is sorted by ascending id, and
    // adding a body can shift those behind it. An index into the list is therefore no lasting
    // handle to a body.
    EXPECT_EQ(ids, (std::vector<uint32_t>{0u, 0x4E9B7916u, 0x67FD0D76u, 0x6986F14Au, 0x6986F14Au}));
    const BodyPool& pool = *m_world->m_bodyPool;
    EXPECT_EQ(pool.GetActive(3), first) << "equal ids keep their insertion order";
    EXPECT_EQ(pool.GetActive(4), second);
}

TEST_F(PhysicsBodyTest, AFullPoolRefusesAndLeavesTheOtherBodiesAlone)
{
    std::vector<PhysicsBody*> bodies;
    for (int32_t i = 0; i < m_world->m_bodyPool->m_capacity; ++i)
    {
        EXPECT_EQ(m_world->HasFreeBody(), EPhysicsResult_Success);
        bodies.push_back(Add({static_cast<float>(i), 0.0f, 0.0f, 0.0f}));
    }
    EXPECT_EQ(m_world->HasFreeBody(), EPhysicsResult_Failure);
    const std::vector<uint32_t> before = ActiveIds();

    PhysicsBody* refused = reinterpret_cast<PhysicsBody*>(1);
    EXPECT_EQ(m_world->AddBody(nullptr, {9.0f, 9.0f, 9.0f, 0.0f}, Quaternion::Identity(), refused),
              EPhysicsResult_Failure);
    EXPECT_EQ(refused, nullptr);
    EXPECT_EQ(ActiveIds(), before);
    // No entry was left behind for the refused body.
    EXPECT_EQ(m_world->m_broadphase->GetRegisteredCount(), m_world->m_bodyPool->m_capacity);
    ExpectNear(bodies.back()->GetPosition(), {static_cast<float>(bodies.size() - 1), 0.0f, 0.0f, 0.0f});
}

TEST_F(PhysicsBodyTest, BodiesComeFromTheFreeStackAndRemovedOnesGoBackOnTop)
{
    PhysicsBody* const records = m_world->m_bodyPool->m_bodies;
    PhysicsBody* const a = Add({1.0f, 0.0f, 0.0f, 0.0f});
    PhysicsBody* const b = Add({2.0f, 0.0f, 0.0f, 0.0f});
    PhysicsBody* const c = Add({3.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(a, &records[0]);
    EXPECT_EQ(b, &records[1]);
    EXPECT_EQ(c, &records[2]);

    m_world->RemoveBody(b);
    // The record stays in the pool's array, so it can still be read after removal. Its next use is
    // for another body, as the end of the test shows, so a pointer kept beyond that names the
    // wrong body.
    EXPECT_EQ(b->m_broadphaseEntry, nullptr);
    EXPECT_EQ(m_world->m_bodyPool->GetActiveCount(), 2);
    EXPECT_EQ(m_world->m_broadphase->GetRegisteredCount(), 2);
    m_world->RemoveBody(nullptr);
    EXPECT_EQ(m_world->m_bodyPool->GetActiveCount(), 2);

    EXPECT_EQ(Add({4.0f, 0.0f, 0.0f, 0.0f}), b) << "the record removed last is handed out next";
}

TEST_F(PhysicsBodyTest, ResetAllocationOrderHandsOutFreeBodiesByAddress)
{
    PhysicsBody* bodies[4];
    for (int i = 0; i < 4; ++i)
    {
        bodies[i] = Add({static_cast<float>(i), 0.0f, 0.0f, 0.0f});
    }
    // After removal in the order 0, 2, 1, 3 the stack alone would hand out 3, 1, 2, 0. The reset
    // must put the free records back into address order.
    m_world->RemoveBody(bodies[0]);
    m_world->RemoveBody(bodies[2]);
    m_world->RemoveBody(bodies[1]);
    m_world->RemoveBody(bodies[3]);
    m_world->ResetAllocationOrder();
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(Add({0.0f, static_cast<float>(i), 0.0f, 0.0f}), &m_world->m_bodyPool->m_bodies[i]);
    }
}

TEST_F(PhysicsBodyTest, RemovingTheStaticBodyOnlyUnregistersIt)
{
    PhysicsBody& ground = m_world->m_staticBody;
    ASSERT_EQ(m_world->m_broadphase->AddBody(&ground), EPhysicsResult_Success);
    m_world->RemoveBody(&ground);
    EXPECT_EQ(ground.m_broadphaseEntry, nullptr);
    EXPECT_EQ(m_world->m_broadphase->GetRegisteredCount(), 0);
    // The static body is a member of the world and not a pool record. Were it pushed on the free
    // stack, the pool could later hand it out as an ordinary body.
    EXPECT_EQ(m_world->m_bodyPool->m_freeCount, m_world->m_bodyPool->m_capacity);
}

TEST_F(PhysicsBodyTest, TheStaticBodyTurnsButNeverMoves)
{
    PhysicsBody& ground = m_world->m_staticBody;
    // Written straight into the transform because SetPosition leaves the static body where it is,
    // as the next check shows.
    ground.m_transform.m_rows[3] = {5.0f, 6.0f, 7.0f, 1.0f};
    ground.SetPosition({1.0f, 1.0f, 1.0f, 0.0f});
    // The w of 1 is that of the transform's position row, whereas a dynamic body answers its
    // position with w 0.
    ExpectNear(ground.GetPosition(), {5.0f, 6.0f, 7.0f, 1.0f});

    const Quaternion turn = Quaternion::FromAxisAngle({0.0f, 0.0f, 1.0f, 0.0f}, 1.5707964f);
    ground.SetOrientation(turn);
    // The rows are the turned body axes: a quarter turn about z takes x to +y and y to -x, while
    // row 3 is kept.
    ExpectNear(ground.GetTransform().m_rows[0], {0.0f, 1.0f, 0.0f, 0.0f});
    ExpectNear(ground.GetTransform().m_rows[1], {-1.0f, 0.0f, 0.0f, 0.0f});
    ExpectNear(ground.GetPosition(), {5.0f, 6.0f, 7.0f, 1.0f});
    EXPECT_EQ(ground.GetMotionState(), EMotionState_Static);

    ground.Wake();
    EXPECT_EQ(ground.GetMotionState(), EMotionState_Static);
}

TEST_F(PhysicsBodyTest, PlacementSettersMoveTheTransformAndBoxAndWake)
{
    PhysicsBody* const body = Add({0.0f, 0.0f, 0.0f, 0.0f}, &m_boxes.m_set);
    // Put to sleep first, here and before SetOrientation, because a body that was awake already
    // would not show that the setter wakes it.
    body->PutToSleep();
    body->SetPosition({10.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(body->GetMotionState(), EMotionState_Awake);
    ExpectNear(body->GetTransform().m_rows[3], {10.0f, 0.0f, 0.0f, 1.0f});
    // The enclosing box around x 10. The detail box of the sleeping state would run from 8.5 to
    // 11.5, so the bounds must be worked out for the awake state.
    ExpectNear(body->m_aabbMin, {8.0f, -1.0f, -1.0f, 0.0f});
    ExpectNear(body->m_aabbMax, {12.0f, 1.0f, 1.0f, 0.0f});

    // A quaternion of length 2 is stored normalised.
    const Quaternion quarter = Quaternion::FromAxisAngle({0.0f, 1.0f, 0.0f, 0.0f}, 1.5707964f);
    body->PutToSleep();
    body->SetOrientation(Quaternion(quarter.Scale(2.0f)));
    EXPECT_EQ(body->GetMotionState(), EMotionState_Awake);
    EXPECT_NEAR(body->GetOrientation().Length4(), 1.0f, kTolerance);
    ExpectNear(body->GetTransform().m_rows[3], {10.0f, 0.0f, 0.0f, 1.0f});
    // The quarter turn about y swaps the reach along x and z: 2 and 1 become 1 and 2.
    ExpectNear(body->m_aabbMin, {9.0f, -1.0f, -2.0f, 0.0f});
    ExpectNear(body->m_aabbMax, {11.0f, 1.0f, 2.0f, 0.0f});

    body->SetPositionAndOrientation({0.0f, 5.0f, 0.0f, 0.0f}, Quaternion::Identity());
    ExpectNear(body->GetPosition(), {0.0f, 5.0f, 0.0f, 0.0f});
    ExpectNear(body->GetRotationMatrix().m_rows[0], {1.0f, 0.0f, 0.0f, 0.0f});
    ExpectNear(body->m_aabbMax, {2.0f, 6.0f, 1.0f, 0.0f});
}

TEST_F(PhysicsBodyTest, VelocitySettersWakeAnAsleepBody)
{
    PhysicsBody* const body = Add({0.0f, 0.0f, 0.0f, 0.0f}, &m_boxes.m_set);
    body->PutToSleep();
    body->SetLinearVelocity({1.0f, 2.0f, 3.0f, 0.0f});
    EXPECT_EQ(body->GetMotionState(), EMotionState_Awake);

    body->PutToSleep();
    body->SetAngularMomentum({0.0f, 4.0f, 0.0f, 0.0f});
    EXPECT_EQ(body->GetMotionState(), EMotionState_Awake);
    ExpectNear(body->GetAngularVelocity(), {0.0f, 4.0f, 0.0f, 0.0f});
    // Spin = 1/2 (w, 0) x q with q the identity.
    ExpectNear(body->m_motion.m_spin, {0.0f, 2.0f, 0.0f, 0.0f});
}

TEST_F(PhysicsBodyTest, AngularVelocityAndMomentumFollowTheInertiaAndOrientation)
{
    const Quaternion tilt = Quaternion::FromAxisAngle({1.0f, 1.0f, 0.0f, 0.0f}, 0.7f);
    PhysicsBody* const body = Add({0.0f, 0.0f, 0.0f, 0.0f}, nullptr, tilt);
    // Three different moments, so that a mix-up of axes changes the result.
    body->SetInertia({2.0f, 5.0f, 10.0f, 0.0f});
    EXPECT_NEAR(body->GetOrientation().Length4(), 1.0f, kTolerance);

    // Momentum along a body axis turns at 1/I about that axis.
    const Vector4 axisY = body->GetRotationMatrix().m_rows[1];
    body->SetAngularMomentum(axisY.Scale3(5.0f));
    ExpectNear(body->GetAngularVelocity(), axisY);

    const Vector4 omega{0.3f, -1.2f, 2.0f, 0.0f};
    body->SetAngularVelocity(omega);
    ExpectNear(body->GetAngularVelocity(), omega, 1e-4f);
    // The momentum is I omega expressed through the body axes.
    Vector4 expected{0.0f, 0.0f, 0.0f, 0.0f};
    const float moments[3] = {2.0f, 5.0f, 10.0f};
    for (int axis = 0; axis < 3; ++axis)
    {
        const Vector4& a = body->GetRotationMatrix().m_rows[axis];
        expected = expected.Add3(a.Scale3(moments[axis] * a.Dot3(omega)));
    }
    ExpectNear(body->GetAngularMomentum(), expected, 1e-4f);
}

TEST_F(PhysicsBodyTest, PointVelocityAddsTheTurningOfTheOffset)
{
    PhysicsBody* const body = Add({0.0f, 0.0f, 0.0f, 0.0f});
    body->SetLinearVelocity({1.0f, 0.0f, 0.0f, 0.0f});
    body->SetAngularVelocity({0.0f, 0.0f, 2.0f, 0.0f});
    // The turning adds omega x r, here (0, 0, 2) x (0, 1, 0) = (-2, 0, 0), and with the linear (1,
    // 0, 0) that makes (-1, 0, 0).
    ExpectNear(body->GetPointVelocity({0.0f, 1.0f, 0.0f, 0.0f}), {-1.0f, 0.0f, 0.0f, 0.0f});
}

// An operation and what it must leave behind. The pointer to member lets the table hold the
// operations themselves, but only those that take no arguments and return nothing.
struct StateChangeCase
{
    const char* m_name;
    void (PhysicsBody::*m_operation)();
    int32_t m_state;
    bool m_fixedFlag;
    bool m_stopsMotion;
    // True for the box of the detail shapes, false for that of the enclosing shape.
    bool m_detailBox;
};

class PhysicsBodyStateTest : public PhysicsBodyTest, public ::testing::WithParamInterface<StateChangeCase>
{
};

TEST_P(PhysicsBodyStateTest, SetsTheStateFlagMotionAndBox)
{
    const StateChangeCase& change = GetParam();
    PhysicsBody* const body = Add({0.0f, 0.0f, 0.0f, 0.0f}, &m_boxes.m_set);
    // Given some motion first, so that stopping it can be seen.
    body->SetLinearVelocity({1.0f, 0.0f, 0.0f, 0.0f});
    body->SetAngularMomentum({0.0f, 1.0f, 0.0f, 0.0f});
    (body->*change.m_operation)();
    EXPECT_EQ(body->GetMotionState(), change.m_state);
    EXPECT_EQ((body->GetFlags() & EBodyFlag_Fixed) != 0, change.m_fixedFlag);
    if (change.m_stopsMotion)
    {
        ExpectNear(body->GetLinearVelocity(), {0.0f, 0.0f, 0.0f, 0.0f});
        ExpectNear(body->GetAngularMomentum(), {0.0f, 0.0f, 0.0f, 0.0f});
        ExpectNear(body->GetAngularVelocity(), {0.0f, 0.0f, 0.0f, 0.0f});
    }
    else
    {
        ExpectNear(body->GetLinearVelocity(), {1.0f, 0.0f, 0.0f, 0.0f});
    }
    if (change.m_detailBox)
    {
        // The two detail boxes only: x from -1.5 to 1.5, y to 0.5.
        ExpectNear(body->m_aabbMin, {-1.5f, -0.5f, -0.5f, 0.0f});
        ExpectNear(body->m_aabbMax, {1.5f, 0.5f, 0.5f, 0.0f});
    }
    else
    {
        ExpectNear(body->m_aabbMin, {-2.0f, -1.0f, -1.0f, 0.0f});
        ExpectNear(body->m_aabbMax, {2.0f, 1.0f, 1.0f, 0.0f});
    }
}

// Freezing and sleeping both stop the body and shrink its box, but only freezing sets the fixed
// flag. MakeImmovable sets that flag too, yet keeps the linear velocity and the large box, so the
// flag alone does not tell whether a body was stopped.
INSTANTIATE_TEST_SUITE_P(
    Operations, PhysicsBodyStateTest,
    ::testing::Values(StateChangeCase{"Freeze", &PhysicsBody::Freeze, EMotionState_Frozen, true, true, true},
                      StateChangeCase{"PutToSleep", &PhysicsBody::PutToSleep, EMotionState_Asleep, false, true, true},
                      StateChangeCase{"MakeImmovable", &PhysicsBody::MakeImmovable, EMotionState_Immovable, true,
                                      false, false},
                      StateChangeCase{"SetKinematic", &PhysicsBody::SetKinematic, EMotionState_Kinematic, false,
                                      false, false},
                      StateChangeCase{"Unfreeze", &PhysicsBody::Unfreeze, EMotionState_Awake, false, false, false}),
    [](const ::testing::TestParamInfo<StateChangeCase>& entry) { return std::string(entry.param.m_name); });

TEST_F(PhysicsBodyTest, UnfreezeAndWakeBringBodiesBack)
{
    PhysicsBody* const body = Add({0.0f, 0.0f, 0.0f, 0.0f}, &m_boxes.m_set);
    body->Freeze();
    body->Wake();
    EXPECT_EQ(body->GetMotionState(), EMotionState_Frozen) << "only an asleep body wakes";
    // Frozen and asleep have separate ways back: Wake handles only sleep, and Unfreeze also drops
    // the fixed flag.
    body->Unfreeze();
    EXPECT_EQ(body->GetMotionState(), EMotionState_Awake);
    EXPECT_EQ(body->GetFlags() & EBodyFlag_Fixed, 0u);

    body->PutToSleep();
    // Made-up counts, written after falling asleep so that only Wake can clear them.
    body->m_motion.m_restingRecord.m_directionCount = 2;
    body->m_motion.m_restingRecord.m_unsupportedCount = 7;
    body->Wake();
    EXPECT_EQ(body->GetMotionState(), EMotionState_Awake);
    EXPECT_EQ(body->m_motion.m_restingRecord.m_directionCount, 0) << "a woken body forgets its supports";
    EXPECT_EQ(body->m_motion.m_restingRecord.m_unsupportedCount, 0);
}

TEST_F(PhysicsBodyTest, ABodyWithoutShapesHasNoRadiusAndAPointBoxAtRest)
{
    PhysicsBody* const body = Add({3.0f, 4.0f, 5.0f, 0.0f});
    EXPECT_EQ(body->GetBoundingRadius(), 0.0f);
    ExpectNear(body->m_aabbMin, {3.0f, 4.0f, 5.0f, 0.0f});
    ExpectNear(body->m_aabbMax, {3.0f, 4.0f, 5.0f, 0.0f});
    body->Freeze();
    ExpectNear(body->m_aabbMin, {3.0f, 4.0f, 5.0f, 0.0f});
    ExpectNear(body->m_aabbMax, {3.0f, 4.0f, 5.0f, 0.0f});
    // Without a set there is no shape to look up, so the query answers false and the switch after
    // it must simply return.
    EXPECT_FALSE(body->IsShapeEnabled(0));
    body->EnableShape(0, false);

    // Attaching a set updates the radius and the box at once. From (3, 4, 5) the detail reach of
    // (1.5, 0.5, 0.5) gives (4.5, 4.5, 5.5); the enclosing shape would have given (5, 5, 6).
    body->SetShapeSet(&m_boxes.m_set);
    EXPECT_EQ(body->GetBoundingRadius(), 2.5f);
    // Frozen: the box of the detail shapes.
    ExpectNear(body->m_aabbMax, {4.5f, 4.5f, 5.5f, 0.0f});
}

TEST_F(PhysicsBodyTest, EnableShapeSwitchesOnlyShapesTheSetHas)
{
    PhysicsBody* const body = Add({0.0f, 0.0f, 0.0f, 0.0f}, &m_boxes.m_set);
    EXPECT_TRUE(body->IsShapeEnabled(2));
    body->EnableShape(2, false);
    EXPECT_FALSE(body->IsShapeEnabled(2));
    // The flag is stored in the shape itself, so bodies that share a set also share the change.
    EXPECT_EQ(m_boxes.m_shapes[2].m_flags, CollisionShape::kFlagDisabled);
    EXPECT_TRUE(body->IsShapeEnabled(1));
    body->EnableShape(2, true);
    EXPECT_TRUE(body->IsShapeEnabled(2));

    // 3 is one past the last index and -1 lies below the first; both are ignored and read as not
    // enabled.
    body->EnableShape(3, false);
    body->EnableShape(-1, false);
    EXPECT_FALSE(body->IsShapeEnabled(3));
    EXPECT_FALSE(body->IsShapeEnabled(-1));
}

TEST_F(PhysicsBodyTest, AJointedLinkIsPosedByItsArticulationAndReportsWorldVelocities)
{
    const Quaternion quarter = Quaternion::FromAxisAngle({0.0f, 0.0f, 1.0f, 0.0f}, 1.5707964f);
    PhysicsBody* const root = Add({0.0f, 0.0f, 0.0f, 0.0f}, &m_boxes.m_set, quarter);
    PhysicsBody* const door = Add({0.0f, 2.0f, 0.0f, 0.0f}, &m_boxes.m_set, quarter);
    Articulation* articulation = nullptr;
    ASSERT_EQ(CreateArticulation(*m_world.Get(), root, articulation), EPhysicsResult_Success);
    const Vector4 up{0.0f, 1.0f, 0.0f, 0.0f};
    const Vector4 across{1.0f, 0.0f, 0.0f, 0.0f};
    const Vector4 origin{0.0f, 1.0f, 0.0f, 0.0f};
    ASSERT_EQ(AddArticulationLink(door, origin, up, across, root, {0.0f, -1.0f, 0.0f, 0.0f}, up, across, 1),
              EPhysicsResult_Success);
    ASSERT_TRUE(door->IsJointedLink());
    ASSERT_FALSE(root->IsJointedLink()) << "a free root keeps world velocities";

    const Matrix44 pose = door->GetTransform();
    // The pose of a jointed link is not the caller's to set, so both setters must leave it as it
    // was.
    door->SetPosition({50.0f, 50.0f, 50.0f, 0.0f});
    door->SetOrientation(Quaternion::Identity());
    for (int row = 0; row < 4; ++row)
    {
        ExpectNear(door->GetTransform().m_rows[row], pose.m_rows[row]);
    }

    // Velocities of a jointed link are kept in its own axes.
    const Vector4 ownX = door->GetRotationMatrix().m_rows[0];
    ASSERT_GT(std::fabs(ownX.x - 1.0f), 0.5f) << "the link must be turned for this test";
    // Written directly into the motion state, since the point is how the getters turn own axes
    // into world axes: (1, 0, 0) must come out as the link's x axis.
    door->m_motion.m_linearVelocity = {1.0f, 0.0f, 0.0f, 0.0f};
    door->m_motion.m_angularVelocity = {0.0f, 0.0f, 0.0f, 0.0f};
    ExpectNear(door->GetLinearVelocity(), ownX);
    Vector4 copy;
    door->CopyLinearVelocity(copy);
    ExpectNear(copy, ownX);
    ExpectNear(door->GetPointVelocity({0.0f, 3.0f, 0.0f, 0.0f}), ownX);

    // Waking one asleep link wakes the whole articulation.
    root->m_motion.m_state = EMotionState_Asleep;
    door->m_motion.m_state = EMotionState_Asleep;
    // Only the door is told to wake; both states were set by hand to show that the root follows.
    door->Wake();
    EXPECT_EQ(door->GetMotionState(), EMotionState_Awake);
    EXPECT_EQ(root->GetMotionState(), EMotionState_Awake);
}

TEST(PhysicsBodyBounds, ACylinderLyingAlongXReachesItsHalfHeightAlongX)
{
    CollisionShape cylinder = MakeShape(ECollisionShapeKind_Cylinder, {1.0f, 2.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f});
    // Local y (the cylinder's axis) turned onto world x.
    cylinder.m_localMatrix.m_rows[0] = {0.0f, -1.0f, 0.0f, 0.0f};
    cylinder.m_localMatrix.m_rows[1] = {1.0f, 0.0f, 0.0f, 0.0f};
    // Starts inside out, with the minimum above the maximum, so that the first shape replaces both
    // corners.
    Vector4 boxMin{kBoundsStart, kBoundsStart, kBoundsStart, 0.0f};
    Vector4 boxMax{-kBoundsStart, -kBoundsStart, -kBoundsStart, 0.0f};
    Matrix44 body = Matrix44::Identity();
    body.m_rows[3] = {10.0f, 0.0f, 0.0f, 1.0f};
    ShapeBounds(cylinder, body, boxMin, boxMax);
    ExpectNear(boxMax, {12.0f, 1.0f, 1.0f, 0.0f});
    ExpectNear(boxMin, {8.0f, -1.0f, -1.0f, 0.0f});

    const CollisionShape sphere = MakeShape(ECollisionShapeKind_Sphere, {3.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 5.0f, 0.0f, 0.0f});
    // Grows the same box without resetting it. The sphere at (10, 5, 0) spans y 2 to 8, so the
    // lower y of -1 is still the cylinder's.
    ShapeBounds(sphere, body, boxMin, boxMax);
    ExpectNear(boxMax, {13.0f, 8.0f, 3.0f, 0.0f});
    ExpectNear(boxMin, {7.0f, -1.0f, -3.0f, 0.0f});
}
} // namespace
