/*
 * Exercises the broadphase through a whole world: its creation, the life of its body entries, and
 * the pairs it finds as bodies move, rest and leave. Each body's box has endpoints in sorted
 * lists, and crossings between them change the overlap bits in the pair matrix. New bodies are
 * sorted in only at the next refresh, so tests that add bodies call Refresh or Step before they
 * read pairs. The last test compares the outcome with a direct check of every two boxes.
 */
#include "physics/collision/Broadphase.h"

#include "physics/world/BodyPool.h"
#include "physics/world/PhysicsArena.h"
#include "physics/world/PhysicsResult.h"
#include "physics/collision/StaticRegion.h"

#include "tests/physics/collision/BroadphaseTestScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace
{
TEST(BroadphaseCreation, TheWorldBlockHoldsEveryTableAndNoMore)
{
    // Zero free bytes means that the size computed for the block matches what the tables take from
    // it, so a table added to one side only shows up here. The counts include 0, for which
    // creation must still succeed.
    for (const int32_t bodies : {0, 1, 8, 80, 256})
    {
        PhysicsWorldCapacities capacities;
        capacities.m_bodies = bodies;
        ScopedPhysicsWorld world(capacities);
        ASSERT_EQ(world.GetCreateResult(), EPhysicsResult_Success) << bodies << " bodies";
        EXPECT_EQ(world->m_allocator->GetFreeBytes(), 0u) << bodies << " bodies";
        EXPECT_EQ(world->m_broadphase->m_bodies.m_capacity, bodies);
    }
}

TEST(BroadphaseCreation, MoreBodiesThanAPairNodeCanNameAreRefused)
{
    PhysicsWorldCapacities capacities;
    // One above the limit, the smallest capacity that has to fail.
    capacities.m_bodies = Broadphase::kMaxBodyCapacity + 1;
    ScopedPhysicsWorld world(capacities);
    EXPECT_EQ(world.GetCreateResult(), EPhysicsResult_Failure);
}

TEST(BroadphaseCreation, StartsWithTheInitialGridsAndEmptyTables)
{
    BroadphaseScene scene(8);
    const Broadphase& phase = scene.Phase();
    EXPECT_EQ(phase.m_normalGrid.m_originX, -1.0f);
    EXPECT_EQ(phase.m_normalGrid.m_originZ, -1.0f);
    EXPECT_EQ(phase.m_normalGrid.m_cellSize, 2.0f);
    EXPECT_EQ(phase.m_itemCount, 0);
    EXPECT_EQ(phase.m_forcedPairs.m_count, 0);
    for (int32_t slot = 0; slot < Broadphase::kBlobSlotCount; ++slot)
        EXPECT_EQ(phase.m_blobSlots.m_slots[slot], nullptr);
    for (int32_t region = 0; region < phase.m_regionCount; ++region)
        EXPECT_FALSE(phase.m_regions[region].IsPresent());
}

TEST(BroadphaseBodies, NewBodiesWaitUntilTheRefreshAndThenPairOnXAndZAlone)
{
    BroadphaseScene scene(8);
    // With half extent 0.5, a covers -0.5 to 0.5 on both axes, b covers 0.3 to 1.3 in x and 0.1 to
    // 1.1 in z, and c covers 2.5 to 3.5 in z. Only a and b meet on both axes; height plays no
    // part.
    PhysicsBody* a = scene.Add(0.0f, 0.0f, 0.0f);
    PhysicsBody* b = scene.Add(0.8f, 50.0f, 0.6f); // far above, but overlapping in x and z
    PhysicsBody* c = scene.Add(0.8f, 0.0f, 3.0f);  // overlaps a in x only
    EXPECT_EQ(scene.Pairs().GetActiveCount(), 0);
    EXPECT_TRUE(scene.Phase().m_bodies.m_resort);

    scene.Phase().Refresh();
    EXPECT_FALSE(scene.Phase().m_bodies.m_resort);
    EXPECT_TRUE(scene.HasNode(a, b));
    EXPECT_EQ(scene.Word(a, c), PairMatrix::kOverlapX);
    EXPECT_EQ(scene.Word(b, c), PairMatrix::kOverlapX);
    EXPECT_EQ(scene.Pairs().GetActiveCount(), 1);

    // The z range of c becomes 0.4 to 1.4, which meets both other boxes. Its lower endpoint passes
    // the upper end of b at 1.1 before that of a at 0.5, so the pair with a is the newest and
    // stands at the front.
    c->SetPosition({0.8f, 0.0f, 0.9f, 0.0f}); // refreshes its entry at once
    EXPECT_TRUE(scene.HasNode(a, c));
    const PairNode& front = scene.Pairs().m_nodes[scene.Pairs().m_activeHead];
    EXPECT_EQ(std::minmax<int32_t>(front.m_bodyA, front.m_bodyB),
              std::minmax(BroadphaseScene::Index(a), BroadphaseScene::Index(c)))
        << "the new pair is at the front";
}

TEST(BroadphaseBodies, TheStepMovesEndpointsWithTheBodies)
{
    BroadphaseScene scene(8);
    PhysicsBody* falling = scene.Add(0.0f, 0.0f, 0.0f);
    PhysicsBody* resting = scene.Add(5.0f, 0.0f, 0.0f);
    resting->MakeImmovable();
    falling->m_motion.m_gravity = {0.0f, 0.0f, 0.0f, 0.0f};
    // 61 m/s moves the body about 0.51 m a step. The step refreshes before it moves, so after 10
    // steps the endpoints show the position after 9, about 4.6 m, where the boxes overlap. After
    // 20 steps they show about 9.7 m, well past the other box, which ends at 5.5 m.
    falling->SetLinearVelocity({61.0f, 0.0f, 0.0f, 0.0f});
    scene.World().Step(1.0f / 120.0f);
    EXPECT_FALSE(scene.HasNode(falling, resting));
    for (int step = 0; step < 9; ++step)
        scene.World().Step(1.0f / 120.0f); // the boxes meet after 4 m
    EXPECT_TRUE(scene.HasNode(falling, resting));
    for (int step = 0; step < 10; ++step)
        scene.World().Step(1.0f / 120.0f); // and part again
    // Both bodies stay at z 0, so the z bit remains when x separates.
    EXPECT_EQ(scene.Word(falling, resting), PairMatrix::kOverlapZ);
}

TEST(BroadphaseBodies, RemovingABodyClearsItsPairsAndFreesItsEntry)
{
    BroadphaseScene scene(4);
    PhysicsBody* a = scene.Add(0.0f, 0.0f, 0.0f);
    PhysicsBody* b = scene.Add(0.5f, 0.0f, 0.0f);
    PhysicsBody* c = scene.Add(0.5f, 0.0f, 0.5f);
    scene.Phase().Refresh();
    ASSERT_EQ(scene.Pairs().GetActiveCount(), 3);
    // The entry and its index are read before the removal, since the checks below need them once
    // the body is gone.
    BodyEntry* const entryOfB = b->m_broadphaseEntry;
    const int32_t indexOfB = BroadphaseScene::Index(b);

    scene.World().RemoveBody(b);
    EXPECT_EQ(scene.Pairs().GetActiveCount(), 1);
    EXPECT_EQ(scene.Pairs().GetWord(indexOfB, BroadphaseScene::Index(a)), 0);
    EXPECT_EQ(scene.Phase().GetRegisteredCount(), 2);
    EXPECT_EQ(scene.Phase().m_bodies.m_freeHead, entryOfB);
    // An endpoint left in the list would carry an index that the next body takes over, and its
    // crossings would then be counted for the wrong body.
    for (const SweepEndpoint* e = scene.Phase().m_bodies.m_x.m_head; e != nullptr; e = e->m_next)
        EXPECT_NE(e->m_body, indexOfB);

    PhysicsBody* d = scene.Add(0.0f, 0.0f, 0.4f);
    EXPECT_EQ(d->m_broadphaseEntry, entryOfB) << "the freed entry is taken next";
    scene.Phase().Refresh();
    EXPECT_TRUE(scene.HasNode(d, a));
    EXPECT_TRUE(scene.HasNode(d, c));
}

// The node follows the states of both bodies while the overlap bits stay set throughout. No step
// or refresh runs after the first one, so each state change must update the pairs by itself.
TEST(BroadphaseBodies, RestingPairsLoseTheirNodeAndRegainItOnWaking)
{
    BroadphaseScene scene(4);
    PhysicsBody* a = scene.Add(0.0f, 0.0f, 0.0f);
    PhysicsBody* b = scene.Add(0.5f, 1.0f, 0.0f);
    scene.Phase().Refresh();
    a->PutToSleep();
    EXPECT_TRUE(scene.HasNode(a, b)) << "an awake partner keeps the pair active";
    b->PutToSleep();
    EXPECT_EQ(scene.Word(a, b), PairMatrix::kOverlapBoth);
    b->Wake();
    EXPECT_TRUE(scene.HasNode(a, b));
    b->Freeze();
    a->MakeImmovable();
    EXPECT_EQ(scene.Word(a, b), PairMatrix::kOverlapBoth) << "frozen against immovable cannot move";
    b->Unfreeze();
    EXPECT_TRUE(scene.HasNode(a, b));
}

TEST(BroadphaseBodies, ResetAllocationOrderHandsOutEntriesInArrayOrder)
{
    BroadphaseScene scene(4);
    PhysicsBody* bodies[3] = {scene.Add(0.0f, 0.0f, 0.0f), scene.Add(1.0f, 0.0f, 0.0f), scene.Add(2.0f, 0.0f, 0.0f)};
    scene.Phase().Refresh();
    // Freed entries are taken back last in, first out, so this removal order would hand out the
    // entry of bodies[1] first. ResetAllocationOrder has to rebuild the list for the loop below to
    // get entries 0, 1, 2 and 3.
    scene.World().RemoveBody(bodies[0]);
    scene.World().RemoveBody(bodies[2]);
    scene.World().RemoveBody(bodies[1]);
    scene.World().ResetAllocationOrder();
    for (int32_t index = 0; index < 4; ++index)
        EXPECT_EQ(scene.Add(5.0f * static_cast<float>(index), 0.0f, 0.0f)->m_broadphaseEntry,
                  &scene.Phase().m_bodies.m_entries[index]);
}

/// A crowd of bodies moving at random, some of them jumping: after every step each pair's word says
/// exactly whether their boxes overlap in x and z, and a pair has a node exactly when it overlaps on
/// both axes (every body here is awake with a shape, in groups that collide).
TEST(BroadphaseBodies, RandomMotionKeepsEveryPairWordExact)
{
    // Boxes 2 m wide in a 40 m square give frequent meetings and partings. The expected bits are
    // worked out from the current boxes, not from stored results, so the test holds for whatever
    // places and speeds are drawn.
    BroadphaseScene scene(40, 1.0f);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> place(-20.0f, 20.0f);
    std::uniform_real_distribution<float> speed(-30.0f, 30.0f);
    std::vector<PhysicsBody*> bodies;
    for (int i = 0; i < 40; ++i)
    {
        PhysicsBody* body = scene.Add(place(random), place(random), place(random));
        body->m_motion.m_gravity = {0.0f, 0.0f, 0.0f, 0.0f};
        body->SetLinearVelocity({speed(random), 0.0f, speed(random), 0.0f});
        bodies.push_back(body);
    }
    for (int step = 0; step < 200; ++step)
    {
        // Steps 0, 10 and so on up to 190 move bodies 0 to 19 once each. A jump carries an
        // endpoint past many others at once, which slow drifting would not test.
        if (step % 10 == 0)
            bodies[static_cast<size_t>(step / 10)]->SetPosition({place(random), 0.0f, place(random), 0.0f});
        scene.World().Step(1.0f / 120.0f);
        scene.Phase().RefreshEndpoints(); // the step refreshed before it moved the bodies
        for (size_t i = 0; i < bodies.size(); ++i)
            for (size_t j = 0; j < i; ++j)
            {
                const PhysicsBody& a = *bodies[i];
                const PhysicsBody& b = *bodies[j];
                // Ranges that just touch count as overlapping, so the comparisons must stay
                // inclusive to agree with the sweep.
                const bool x = a.m_aabbMin.x <= b.m_aabbMax.x && b.m_aabbMin.x <= a.m_aabbMax.x;
                const bool z = a.m_aabbMin.z <= b.m_aabbMax.z && b.m_aabbMin.z <= a.m_aabbMax.z;
                const uint16_t word = scene.Word(&a, &b);
                ASSERT_EQ((word & PairMatrix::kOverlapX) != 0, x) << "step " << step;
                ASSERT_EQ((word & PairMatrix::kOverlapZ) != 0, z) << "step " << step;
                // The node bits are tested apart from the overlap bits: both set without a node
                // would mean a lost pair, and a node without both a stale one.
                ASSERT_EQ((word & PairMatrix::kNodeMask) != 0, x && z) << "step " << step;
            }
    }
}
} // namespace
