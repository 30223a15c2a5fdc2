/*
 * Checks how a world is built inside a caller's block, how the world service sets one up, and how
 * a contact is passed on to the owners of both bodies. The creation and group-pair tests mostly
 * use a ScopedPhysicsWorld, the service tests use the world that Initialise makes, and the
 * notification tests need no world, just two zeroed bodies and one report. The current world is
 * static state shared between tests, so each world has to be shut down before a later test expects
 * to find none.
 */
#include "tests/physics/world/PhysicsWorldFixture.h"

#include "physics/world/BodyPool.h"
#include "physics/world/ContactReport.h"
#include "physics/collision/Broadphase.h"
#include "physics/world/PhysicsArena.h"
#include "physics/world/PhysicsWorldService.h"

#include "core/registry/ServiceRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
TEST(PhysicsWorldCreate, BuildsTheWorldRecordWithItsDefaults)
{
    // This gravity differs from the fixture's default in y and z, so the checks below show that
    // the argument itself reaches the world and its static body.
    const Vector4 gravity{0.0f, -9.5f, 0.5f, 0.0f};
    ScopedPhysicsWorld world({}, gravity);
    ASSERT_EQ(world.GetCreateResult(), EPhysicsResult_Success);
    ASSERT_NE(world.Get(), nullptr);
    EXPECT_EQ(PhysicsWorld::GetCurrent(), world.Get());

    EXPECT_TRUE(world->m_gravity.NearlyEqual(gravity));
    EXPECT_EQ(world->m_totalTime, 0.0f);
    EXPECT_EQ(world->m_fixedStep, ScopedPhysicsWorld::kFixedStep);
    EXPECT_EQ(world->m_passThroughSurface, -1);
    EXPECT_EQ(world->GetContactDecisionCallback(), nullptr);
    EXPECT_EQ(world->GetContactCallback(), nullptr);
    EXPECT_EQ(world->GetGroundCallback(), nullptr);
    EXPECT_EQ(world->GetSurfaceMaterialCallback(), nullptr);
    EXPECT_NE(world->m_allocator, nullptr);
    EXPECT_NE(world->m_bodyPool, nullptr);
    EXPECT_NE(world->m_broadphase, nullptr);
    EXPECT_NE(world->m_articulations, nullptr);
    EXPECT_NE(world->m_matrixCache, nullptr);

    const PhysicsBody& ground = world->m_staticBody;
    EXPECT_FALSE(ground.IsDynamic());
    EXPECT_EQ(ground.GetId(), 0xFFFFFFFFu);
    EXPECT_EQ(ground.GetMotionState(), EMotionState_Static);
    EXPECT_EQ(ground.GetShapeSet(), nullptr);
    EXPECT_TRUE(ground.m_motion.m_gravity.NearlyEqual(gravity));

    // Both orders of each pair are read, so the default of 2 is checked on either side of the
    // diagonal.
    for (int32_t a = 0; a < PhysicsWorld::kGroupCount; ++a)
    {
        for (int32_t b = 0; b < PhysicsWorld::kGroupCount; ++b)
        {
            ASSERT_EQ(world->GetGroupPair(a, b), 2) << a << ", " << b;
        }
    }
}

TEST(PhysicsWorldCreate, SetsUpTheQueryProbeAndItsCylinder)
{
    ScopedPhysicsWorld world;
    ASSERT_NE(world.Get(), nullptr);
    const ShapeSet& set = world->m_cylinderShapeSet;
    EXPECT_EQ(set.GetCount(), 1u);
    // A cylinder of radius 1 and half height 1 reaches sqrt(2), about 1.414, from its centre, so a
    // bound of 1.5 encloses it.
    EXPECT_EQ(set.GetBoundRadius(), 1.5f);
    ASSERT_EQ(set.GetShape(0), &world->m_cylinderShape);
    const CollisionShape& cylinder = world->m_cylinderShape;
    EXPECT_EQ(cylinder.GetKind(), ECollisionShapeKind_Cylinder);
    EXPECT_EQ(cylinder.GetRadius(), 1.0f);
    EXPECT_EQ(cylinder.GetHalfHeight(), 1.0f);
    EXPECT_EQ(cylinder.GetSurface(), 0);
    EXPECT_TRUE(cylinder.IsEnabled());

    const PhysicsBody& probe = world->m_probe;
    EXPECT_EQ(probe.GetShapeSet(), &world->m_cylinderShapeSet);
    EXPECT_EQ(probe.GetCollisionGroup(), 1);
    EXPECT_TRUE(probe.GetTransform().m_rows[0].NearlyEqual({1.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(probe.GetTransform().m_rows[3].NearlyEqual({0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_TRUE(probe.m_aabbMin.IsZero());
    EXPECT_TRUE(probe.m_aabbMax.IsZero());
}

TEST(PhysicsWorldCreate, ABlockOfTheComputedSizeIsEnoughAndASmallerOneIsRefused)
{
    const PhysicsWorldCapacities capacities;
    const size_t size = capacities.GetMemorySize();
    EXPECT_EQ(size % PhysicsArena::kAlignment, 0u);

    PhysicsWorldBlock block(size);
    PhysicsWorld* world = nullptr;
    const Vector4 gravity{0.0f, -10.0f, 0.0f, 0.0f};
    ASSERT_EQ(PhysicsWorld::Create(block.Data(), size, capacities.m_bodies, capacities.m_staticRegions, gravity,
                                   0.01f, world, capacities.m_articulations, capacities.m_linksPerArticulation,
                                   capacities.m_childrenPerLink),
              EPhysicsResult_Success);
    // Zero free bytes ties GetMemorySize to Create byte for byte: too large a sum would leave a
    // remainder here, and too small a one would already have failed the creation above. A change
    // to what Create carves needs the same change in the size computation.
    EXPECT_EQ(world->m_allocator->GetFreeBytes(), 0u) << "the size computation adds up exactly what is carved";
    PhysicsWorld::Shutdown(world);

    // Starting from a non-null value shows that Create itself writes null when it fails. The
    // pointer is compared but never followed.
    PhysicsWorld* small = reinterpret_cast<PhysicsWorld*>(1);
    // Shutdown leaves the block with its owner, so the same memory can be offered again. One byte
    // less than the computed size is enough for a refusal.
    EXPECT_EQ(PhysicsWorld::Create(block.Data(), size - 1, capacities.m_bodies, capacities.m_staticRegions, gravity,
                                   0.01f, small, capacities.m_articulations, capacities.m_linksPerArticulation,
                                   capacities.m_childrenPerLink),
              EPhysicsResult_Failure);
    EXPECT_EQ(small, nullptr);
    EXPECT_EQ(PhysicsWorld::GetCurrent(), nullptr);

    PhysicsWorld* misaligned = reinterpret_cast<PhysicsWorld*>(1);
    // The block starts on a 16-byte boundary, so an address 8 bytes in does not. The size drops by
    // 8 as well, to stay within the allocation.
    EXPECT_EQ(PhysicsWorld::Create(block.Data() + 8, size - 8, capacities.m_bodies, capacities.m_staticRegions,
                                   gravity, 0.01f, misaligned, capacities.m_articulations,
                                   capacities.m_linksPerArticulation, capacities.m_childrenPerLink),
              EPhysicsResult_Failure);
    EXPECT_EQ(misaligned, nullptr);
}

TEST(PhysicsWorldCreate, ShutdownForgetsTheCurrentWorldAndItsMatrixCache)
{
    int item = 0;
    {
        // The inner scope ends the world's life before the checks below, which need to run without
        // one.
        ScopedPhysicsWorld world;
        ASSERT_NE(world.Get(), nullptr);
        EXPECT_NE(PhysicsWorld::GetCachedItemMatrix(&item), nullptr);
    }
    EXPECT_EQ(PhysicsWorld::GetCurrent(), nullptr);
    EXPECT_EQ(PhysicsWorld::GetCachedItemMatrix(&item), nullptr);
    // Without a world these two calls have nothing to act on. They return no value to compare, so
    // getting past them is the check.
    PhysicsWorld::ResetMatrixCacheValidity();
    PhysicsWorld::ClearMatrixCache();
}

TEST(PhysicsWorldGroupPairs, SetGroupPairWritesBothHalvesAndKeepsTheLowByte)
{
    ScopedPhysicsWorld world;
    ASSERT_NE(world.Get(), nullptr);
    world->SetGroupPair(3, 5, 0);
    EXPECT_EQ(world->GetGroupPair(3, 5), 0);
    EXPECT_EQ(world->GetGroupPair(5, 3), 0);
    // 258 is 0x102, so keeping the low byte stores 2. On the diagonal both halves are the same
    // entry.
    world->SetGroupPair(9, 9, 258);
    EXPECT_EQ(world->GetGroupPair(9, 9), 2);
    // Written with the larger group first and read the other way round, so the mirrored entry is
    // made whichever order the caller uses.
    world->SetGroupPair(15, 0, 7);
    EXPECT_EQ(world->GetGroupPair(0, 15), 7);
    EXPECT_EQ(world->GetGroupPair(3, 4), 2) << "other pairs are untouched";
}

/// The game's group-pair table for groups 0-7, row by row.
constexpr int32_t kGameTable[8][8] = {
    {0, 2, 2, 2, 0, 2, 2, 2}, {2, 2, 2, 2, 2, 2, 2, 2}, {2, 2, 0, 0, 0, 0, 0, 2}, {2, 2, 0, 0, 0, 0, 0, 2},
    {0, 2, 0, 0, 0, 2, 0, 2}, {2, 2, 0, 0, 2, 2, 0, 2}, {2, 2, 0, 0, 0, 0, 2, 2}, {2, 2, 2, 2, 2, 2, 2, 2},
};

// Each test gets its own service from the registry and starts after Initialise. The unique_ptr
// destroys the service when the test ends, and the current world goes with it, so the next SetUp
// begins without one.
class PhysicsWorldServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_service.reset(CreateService<PhysicsWorldService>(kPhysicsWorldServiceNumber));
        ASSERT_NE(m_service, nullptr) << "service 35 registers itself";
        EXPECT_EQ(m_service->GetWorld(), nullptr) << "no world before Initialise";
        m_service->Initialise(1.0f / 120.0f);
        // A fatal failure in SetUp keeps the test body from running, so the tests can dereference
        // GetWorld() without checking it again.
        ASSERT_NE(m_service->GetWorld(), nullptr);
    }

    std::unique_ptr<PhysicsWorldService> m_service;
};

TEST_F(PhysicsWorldServiceTest, InitialiseMakesTheGamesWorld)
{
    PhysicsWorld& world = *m_service->GetWorld();
    EXPECT_EQ(PhysicsWorld::GetCurrent(), &world);
    EXPECT_TRUE(world.m_gravity.NearlyEqual({0.0f, -10.0f, 0.0f, 0.0f}));
    EXPECT_EQ(world.m_fixedStep, 1.0f / 120.0f);
    EXPECT_EQ(world.m_bodyPool->m_capacity, 80);
    EXPECT_EQ(world.m_broadphase->m_regionCount, 9);
    EXPECT_EQ(world.m_passThroughSurface, 17);
    EXPECT_EQ(world.GetSurfaceMaterialCallback(), &SurfaceMaterialCallback);
    EXPECT_EQ(world.GetContactCallback(), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(world.m_allocator) % 16, 0u);
}

TEST_F(PhysicsWorldServiceTest, InitialiseFillsTheGamesGroupPairTable)
{
    const PhysicsWorld& world = *m_service->GetWorld();
    for (int32_t a = 0; a < PhysicsWorld::kGroupCount; ++a)
    {
        for (int32_t b = 0; b < PhysicsWorld::kGroupCount; ++b)
        {
            // The table covers groups 0 to 7, and a pair with either group at 8 or above keeps the
            // default. So [3][4] expects 0 from the table, while [3][8] expects 2.
            const int32_t expected = a < 8 && b < 8 ? kGameTable[a][b] : 2;
            EXPECT_EQ(world.GetGroupPair(a, b), expected) << "[" << a << "][" << b << "]";
        }
    }
}

TEST_F(PhysicsWorldServiceTest, EveryStepIsOneFixedStepWhateverTheArgument)
{
    PhysicsWorld& world = *m_service->GetWorld();
    PhysicsBody* body = nullptr;
    // The null shape set leaves the body with nothing to collide with, so the height check at the
    // end sees free fall alone.
    ASSERT_EQ(world.AddBody(nullptr, {0.0f, 100.0f, 0.0f, 0.0f}, Quaternion::Identity(), body), EPhysicsResult_Success);
    // A zero, a long and a negative time each advance the clock by the same 1/120 s.
    m_service->Step(0.0f);
    EXPECT_FLOAT_EQ(world.m_totalTime, 1.0f / 120.0f);
    m_service->Step(0.25f);
    EXPECT_FLOAT_EQ(world.m_totalTime, 2.0f / 120.0f);
    m_service->Step(-1.0f);
    EXPECT_FLOAT_EQ(world.m_totalTime, 3.0f / 120.0f);
    // Three sub-steps of free fall from rest: y = 100 - 5 t^2.
    const float t = 3.0f / 120.0f;
    // With t = 0.025 the expected drop is 0.003125. Moving the body by the already updated
    // velocity would drop it 10 * 6 / 14400, about 0.00417, which is outside the tolerance of
    // 0.0001, so this also pins how position is integrated.
    EXPECT_NEAR(body->GetPosition().y, 100.0f - 5.0f * t * t, 1e-4f);
}

TEST_F(PhysicsWorldServiceTest, DestroyingTheServiceLeavesNoCurrentWorld)
{
    m_service.reset();
    EXPECT_EQ(PhysicsWorld::GetCurrent(), nullptr);
}

/// Records every call a listener receives, with the report's A half as it was during the call.
struct RecordingOwner final : PhysicsBodyOwner, ContactListener
{
    // The report's values are copied rather than referenced, because the report is back in its
    // first form once the notification returns.
    struct Call
    {
        PhysicsBody* m_self;
        PhysicsBody* m_other;
        int32_t m_surfaceA;
        int32_t m_shapeIndexA;
        float m_leverAx;
    };

    // The owner acts as its own listener. Clearing m_listening turns it into an owner that has no
    // listener, without taking it off its body.
    ContactListener* GetContactListener() override { return m_listening ? this : nullptr; }
    void OnContact(PhysicsBody* self, PhysicsBody* other, ContactReport& report, const Vector4&) override
    {
        m_calls.push_back({self, other, report.m_a.m_surface, report.m_a.m_shapeIndex, report.m_a.m_lever.x});
        (*m_log)++;
        m_order = *m_log;
    }

    bool m_listening = true;
    std::vector<Call> m_calls;
    // Counter shared by both owners; the fixture owns it and must set this pointer before the
    // first contact, since OnContact increments through it.
    int* m_log = nullptr;
    // The shared counter's value after this owner's latest call. When A hears before B in one
    // notification, A holds 1 and B holds 2.
    int m_order = 0;
};

// Supplies two bodies without owners and one report whose halves differ in surface, shape index
// and lever, so a listener that is handed the wrong half is noticed.
class NotifyContactOwnersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The bodies serve as bare records outside a pool, and the zero bytes leave them without
        // an owner until a test sets one. The cast to void* avoids the compiler's warning about
        // memset on a class type.
        std::memset(static_cast<void*>(&m_bodyA), 0, sizeof(m_bodyA));
        std::memset(static_cast<void*>(&m_bodyB), 0, sizeof(m_bodyB));
        std::memset(static_cast<void*>(&m_report), 0, sizeof(m_report));
        m_report.m_a.m_surface = 4;
        m_report.m_a.m_shapeIndex = 1;
        m_report.m_a.m_lever = {1.0f, 0.0f, 0.0f, 0.0f};
        m_report.m_b.m_surface = 11;
        m_report.m_b.m_shapeIndex = 3;
        m_report.m_b.m_lever = {-2.0f, 0.0f, 0.0f, 0.0f};
        m_report.m_relativeVelocity = {5.0f, 6.0f, 7.0f, 0.0f};
        m_report.m_separating = 1;
        m_ownerA.m_log = &m_log;
        m_ownerB.m_log = &m_log;
    }

    // Called after a notification. B's owner sees the halves exchanged, so comparing both halves
    // with the values from SetUp proves that the caller's report was put back.
    void ExpectReportUnchanged() const
    {
        EXPECT_EQ(m_report.m_a.m_surface, 4);
        EXPECT_EQ(m_report.m_a.m_shapeIndex, 1);
        EXPECT_EQ(m_report.m_a.m_lever.x, 1.0f);
        EXPECT_EQ(m_report.m_b.m_surface, 11);
        EXPECT_EQ(m_report.m_b.m_shapeIndex, 3);
        EXPECT_EQ(m_report.m_b.m_lever.x, -2.0f);
        EXPECT_TRUE(m_report.m_relativeVelocity.NearlyEqual({5.0f, 6.0f, 7.0f, 0.0f}));
        EXPECT_EQ(m_report.m_separating, 1);
    }

    PhysicsBody m_bodyA;
    PhysicsBody m_bodyB;
    ContactReport m_report;
    RecordingOwner m_ownerA;
    RecordingOwner m_ownerB;
    int m_log = 0;
    const Vector4 m_impulse{0.0f, 1.0f, 0.0f, 0.0f};
};

TEST_F(NotifyContactOwnersTest, AnOwnerlessAOnlyTellsBWithItsOwnHalfFirst)
{
    m_bodyB.SetOwner(&m_ownerB);
    NotifyContactOwners(&m_bodyA, &m_bodyB, m_report, m_impulse);
    ASSERT_EQ(m_ownerB.m_calls.size(), 1u);
    const RecordingOwner::Call& call = m_ownerB.m_calls[0];
    EXPECT_EQ(call.m_self, &m_bodyB);
    EXPECT_EQ(call.m_other, &m_bodyA);
    // B's half arrives in the place of the A half: 11, 3 and -2 are the values SetUp wrote to m_b.
    EXPECT_EQ(call.m_surfaceA, 11);
    EXPECT_EQ(call.m_shapeIndexA, 3);
    EXPECT_EQ(call.m_leverAx, -2.0f);
    ExpectReportUnchanged();
}

TEST_F(NotifyContactOwnersTest, BothOwnersHearInOrderEachWithItsOwnHalf)
{
    m_bodyA.SetOwner(&m_ownerA);
    m_bodyB.SetOwner(&m_ownerB);
    NotifyContactOwners(&m_bodyA, &m_bodyB, m_report, m_impulse);
    ASSERT_EQ(m_ownerA.m_calls.size(), 1u);
    ASSERT_EQ(m_ownerB.m_calls.size(), 1u);
    EXPECT_LT(m_ownerA.m_order, m_ownerB.m_order);
    EXPECT_EQ(m_ownerA.m_calls[0].m_self, &m_bodyA);
    EXPECT_EQ(m_ownerA.m_calls[0].m_surfaceA, 4);
    // If the halves were not exchanged between the two calls, B's owner would read A's surface, 4,
    // here.
    EXPECT_EQ(m_ownerB.m_calls[0].m_surfaceA, 11);
    ExpectReportUnchanged();
}

TEST_F(NotifyContactOwnersTest, AMissingBOrAnOwnerWithoutListenerIsPassedOver)
{
    m_bodyA.SetOwner(&m_ownerA);
    // A null second body does not stop A's owner from hearing of the contact; it is simply told of
    // a null other body.
    NotifyContactOwners(&m_bodyA, nullptr, m_report, m_impulse);
    ASSERT_EQ(m_ownerA.m_calls.size(), 1u);
    EXPECT_EQ(m_ownerA.m_calls[0].m_other, nullptr);

    m_ownerA.m_listening = false;
    m_bodyB.SetOwner(&m_ownerB);
    NotifyContactOwners(&m_bodyA, &m_bodyB, m_report, m_impulse);
    // A's count stays at the one call from the first part, while B's owner, still listening,
    // receives its first. A silent A therefore does not cut B off.
    EXPECT_EQ(m_ownerA.m_calls.size(), 1u);
    EXPECT_EQ(m_ownerB.m_calls.size(), 1u);
    ExpectReportUnchanged();
}
} // namespace
