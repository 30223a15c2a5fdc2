/*
 * Tests the table of pair words, one for each two bodies, and the pool of nodes that lists the
 * pairs worth colliding. A word holds an x bit, a z bit and a node number; a pair gets a node once
 * both bits are set and its states, groups and shapes allow it. Nodes move between a free list and
 * an active list, both linked through m_next. Overlap bits outlive the node, so a pair that was
 * turned away can be let in later by a wake or a refresh.
 */
#include "physics/collision/BodyPairMatrix.h"

#include "physics/world/MotionState.h"

#include "tests/physics/collision/BroadphaseTestScene.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace
{
// For a larger index a and a smaller b the word is a * (a - 1) / 2 + b. The pair (79, 78) gives
// 3081 + 78 = 3159, the last of the 80 * 79 / 2 = 3160 words. The arguments may come in either
// order.
TEST(PairMatrixLayout, WordsFormATriangleIndexedFromTheLargerIndex)
{
    EXPECT_EQ(PairMatrix::GetWordCount(80), 3160u);
    EXPECT_EQ(PairMatrix::GetWordCount(1), 0u);
    EXPECT_EQ(PairMatrix::GetWordIndex(1, 0), 0);
    EXPECT_EQ(PairMatrix::GetWordIndex(2, 0), 1);
    EXPECT_EQ(PairMatrix::GetWordIndex(0, 2), 1);
    EXPECT_EQ(PairMatrix::GetWordIndex(2, 1), 2);
    EXPECT_EQ(PairMatrix::GetWordIndex(79, 78), 3159);

    // Every pair of 80 bodies has a word of its own.
    std::vector<int> uses(PairMatrix::GetWordCount(80), 0);
    // Visits each unordered pair once. As there are as many pairs as words, a count of 1
    // everywhere proves that no two pairs share a word and no word is wasted.
    for (int32_t a = 0; a < 80; ++a)
        for (int32_t b = 0; b < a; ++b)
            ++uses[static_cast<size_t>(PairMatrix::GetWordIndex(a, b))];
    for (const int use : uses)
        EXPECT_EQ(use, 1);
}

TEST(PairMatrixLayout, TheGamesWorldHoldsAWordPerPairOfItsEightyBodies)
{
    BroadphaseScene scene(80);
    EXPECT_EQ(scene.Pairs().m_capacity, 80);
    EXPECT_EQ(PairMatrix::GetWordCount(scene.Pairs().m_capacity), 3160u);
}

using StatePairCase = std::tuple<int32_t, int32_t, bool>;

class PairActivity : public testing::TestWithParam<StatePairCase>
{
};

// In the listed cases a pair is active when either body is awake or kinematic. The one exception
// is asleep against immovable, which stays active although neither body moves. Both argument
// orders are checked because callers may pass the bodies either way round.
TEST_P(PairActivity, FollowsTheMotionStatesOfBothBodies)
{
    const auto [a, b, active] = GetParam();
    EXPECT_EQ(PairMatrix::IsActiveStatePair(a, b), active);
    EXPECT_EQ(PairMatrix::IsActiveStatePair(b, a), active);
}

INSTANTIATE_TEST_SUITE_P(StateCodes, PairActivity,
                         testing::Values(StatePairCase{EMotionState_Awake, EMotionState_Awake, true},
                                         StatePairCase{EMotionState_Awake, EMotionState_Asleep, true},
                                         StatePairCase{EMotionState_Awake, EMotionState_Static, true},
                                         StatePairCase{EMotionState_Kinematic, EMotionState_Frozen, true},
                                         StatePairCase{EMotionState_Kinematic, EMotionState_Immovable, true},
                                         StatePairCase{EMotionState_Asleep, EMotionState_Immovable, true},
                                         StatePairCase{EMotionState_Asleep, EMotionState_Asleep, false},
                                         StatePairCase{EMotionState_Asleep, EMotionState_Frozen, false},
                                         StatePairCase{EMotionState_Asleep, EMotionState_Static, false},
                                         StatePairCase{EMotionState_Frozen, EMotionState_Immovable, false},
                                         StatePairCase{EMotionState_Immovable, EMotionState_Immovable, false},
                                         StatePairCase{EMotionState_Static, EMotionState_Immovable, false}),
                         [](const testing::TestParamInfo<StatePairCase>& entry) {
                             // googletest needs a unique name for each case; the two state codes
                             // give one because no row repeats a pair of states.
                             return TestNames::Join("States", std::get<0>(entry.param), "And",
                                                    std::get<1>(entry.param));
                         });

/// Bodies far apart (their endpoints never matter here); overlap bits are set by hand.
class PairMatrixTest : public testing::Test
{
protected:
    PairMatrixTest()
    {
        for (int i = 0; i < 6; ++i)
            m_bodies[i] = m_scene.Add(100.0f * static_cast<float>(i), 0.0f, 0.0f);
    }

    // The matrix is addressed by the index of the body's broadphase entry, so the tests translate
    // their own body numbers here instead of relying on the two agreeing.
    int32_t I(int body) const { return BroadphaseScene::Index(m_bodies[body]); }
    PairMatrix& Pairs() { return m_scene.Pairs(); }
    // The x bit alone gives no node, so it is the second call that can put the pair on the active
    // list. The order of Overlap calls therefore sets the order of that list, newest first.
    void Overlap(int a, int b)
    {
        Pairs().SetOverlapX(I(a), I(b), true);
        Pairs().SetOverlapZ(I(a), I(b), true);
    }

    BroadphaseScene m_scene{8};
    PhysicsBody* m_bodies[6] = {};
};

TEST_F(PairMatrixTest, APairGetsItsNodeOnlyWhenBothAxesOverlap)
{
    PairMatrix& pairs = Pairs();
    pairs.SetOverlapX(I(0), I(1), true);
    // Comparing the whole word also shows that its node bits are still zero.
    EXPECT_EQ(m_scene.Word(m_bodies[0], m_bodies[1]), PairMatrix::kOverlapX);
    EXPECT_EQ(pairs.GetActiveCount(), 0);

    pairs.SetOverlapZ(I(0), I(1), true);
    EXPECT_EQ(pairs.GetActiveCount(), 1);
    // The list head is the number of the node just handed out, and the same number is stored in
    // the pair's word beside the two overlap bits.
    const uint16_t first = pairs.m_activeHead;
    EXPECT_EQ(m_scene.Word(m_bodies[0], m_bodies[1]), PairMatrix::kOverlapBoth | first);

    Overlap(2, 3);
    EXPECT_NE(pairs.m_activeHead, first) << "the newest pair goes to the front of the active list";
    EXPECT_EQ(pairs.m_nodes[pairs.m_activeHead].m_next, first);

    pairs.SetOverlapX(I(0), I(1), false);
    // Losing one axis gives the node back but leaves the other bit, so the pair needs only its x
    // bit again to return.
    EXPECT_EQ(m_scene.Word(m_bodies[0], m_bodies[1]), PairMatrix::kOverlapZ);
    EXPECT_EQ(pairs.GetActiveCount(), 1);
    EXPECT_EQ(pairs.m_freeHead, first) << "a removed node is the next one handed out";
}

TEST_F(PairMatrixTest, ToggleAndClearChangeTheGivenBitsOnly)
{
    PairMatrix& pairs = Pairs();
    const int32_t word = PairMatrix::GetWordIndex(I(0), I(1));
    // The word goes from 0 to both bits with a node, then to x alone when z is toggled off, then
    // to 0 when x is cleared. The node has to leave at the second step, as soon as one axis is
    // lost.
    pairs.ChangeOverlapBit(word, I(0), I(1), PairMatrix::kOverlapBoth, EOverlapChange_Toggle);
    EXPECT_TRUE(m_scene.HasNode(m_bodies[0], m_bodies[1]));
    pairs.ChangeOverlapBit(word, I(0), I(1), PairMatrix::kOverlapZ, EOverlapChange_Toggle);
    EXPECT_EQ(m_scene.Word(m_bodies[0], m_bodies[1]), PairMatrix::kOverlapX);
    pairs.ChangeOverlapBit(word, I(0), I(1), PairMatrix::kOverlapX, EOverlapChange_Clear);
    EXPECT_EQ(m_scene.Word(m_bodies[0], m_bodies[1]), 0);
    EXPECT_EQ(pairs.GetActiveCount(), 0);
}

TEST_F(PairMatrixTest, AsleepPairsKeepTheirBitsAndGetANodeAfterAWakeAndARefresh)
{
    m_bodies[0]->PutToSleep();
    m_bodies[1]->PutToSleep();
    Overlap(0, 1);
    EXPECT_EQ(m_scene.Word(m_bodies[0], m_bodies[1]), PairMatrix::kOverlapBoth);
    EXPECT_EQ(Pairs().GetActiveCount(), 0);

    // Writing the state directly skips the update that Wake brings, so the pair stays without a
    // node until RefreshBody looks at the body's pairs again.
    m_bodies[1]->m_motion.m_state = EMotionState_Awake; // woken without the broadphase hearing of it
    EXPECT_FALSE(m_scene.HasNode(m_bodies[0], m_bodies[1]));
    Pairs().RefreshBody(I(1));
    EXPECT_TRUE(m_scene.HasNode(m_bodies[0], m_bodies[1]));
}

TEST_F(PairMatrixTest, FallingAsleepDropsOnlyThePairsThatCanNoLongerMove)
{
    Overlap(0, 1);
    Overlap(0, 2);
    m_bodies[2]->MakeImmovable();
    ASSERT_EQ(Pairs().GetActiveCount(), 2);

    // Body 0 is still awake at this point, so the pair (0, 1) remains active; it is dropped only
    // when body 0 falls asleep as well.
    m_bodies[1]->PutToSleep();
    m_bodies[0]->PutToSleep(); // drops (0, 1); (0, 2) is asleep against immovable and stays
    EXPECT_EQ(m_scene.Word(m_bodies[0], m_bodies[1]), PairMatrix::kOverlapBoth);
    EXPECT_TRUE(m_scene.HasNode(m_bodies[0], m_bodies[2]));
    EXPECT_EQ(Pairs().GetActiveCount(), 1);

    m_bodies[0]->Wake();
    EXPECT_TRUE(m_scene.HasNode(m_bodies[0], m_bodies[1]));
}

TEST_F(PairMatrixTest, GroupsThatNeverCollideAndBodiesWithoutShapesNeverGetANode)
{
    // The table must forbid the groups before the bits are set. The refreshes afterwards show that
    // a second look at the pair does not let it in either.
    m_scene.World().SetGroupPair(2, 3, PhysicsWorld::kGroupPairNever);
    m_bodies[0]->SetCollisionGroup(2);
    m_bodies[1]->SetCollisionGroup(3);
    Overlap(0, 1);
    Pairs().RefreshBody(I(0));
    Pairs().RefreshBody(I(1));
    EXPECT_EQ(m_scene.Word(m_bodies[0], m_bodies[1]), PairMatrix::kOverlapBoth);

    // Takes away the shapes before the overlap is set, so the pair (2, 3) is refused for the
    // missing shape set alone.
    m_bodies[2]->m_shapeSet = nullptr;
    Overlap(2, 3);
    Pairs().RefreshBody(I(2));
    EXPECT_EQ(Pairs().GetActiveCount(), 0);

    m_bodies[4]->SetCollisionGroup(2);
    Overlap(4, 0);
    EXPECT_TRUE(m_scene.HasNode(m_bodies[4], m_bodies[0])) << "the same groups pair when the table allows it";
}

TEST_F(PairMatrixTest, ClearingABodyRemovesEveryPairOfIt)
{
    Overlap(0, 1);
    Overlap(2, 0);
    // This pair has a bit but no node. ClearBody must reset such words too, so walking the active
    // list would not be enough to find them all.
    Pairs().SetOverlapX(I(0), I(3), true);
    Overlap(4, 5);
    Pairs().ClearBody(I(0));
    EXPECT_EQ(m_scene.Word(m_bodies[0], m_bodies[1]), 0);
    EXPECT_EQ(m_scene.Word(m_bodies[0], m_bodies[2]), 0);
    EXPECT_EQ(m_scene.Word(m_bodies[0], m_bodies[3]), 0);
    EXPECT_EQ(Pairs().GetActiveCount(), 1);
    EXPECT_TRUE(m_scene.HasNode(m_bodies[4], m_bodies[5]));
}

TEST_F(PairMatrixTest, RemovingTheNodeAtTheWalkCursorMovesTheCursorOn)
{
    Overlap(0, 1);
    Overlap(2, 3);
    Overlap(4, 5); // active list: (4,5), (2,3), (0,1)
    PairMatrix& pairs = Pairs();
    pairs.BeginWalk();
    int32_t a = -1;
    int32_t b = -1;
    // The cursor already stands on the next node, (2, 3), when the first pair is returned. If that
    // node were removed without moving the cursor, the walk would follow its m_next into the free
    // list.
    ASSERT_TRUE(pairs.NextPair(a, b));
    // Sorting both sides makes the comparison independent of which body of the pair is reported
    // first.
    EXPECT_EQ(std::minmax(a, b), std::minmax(I(4), I(5)));
    pairs.SetOverlapX(I(2), I(3), false); // the node the cursor points at
    ASSERT_TRUE(pairs.NextPair(a, b));
    EXPECT_EQ(std::minmax(a, b), std::minmax(I(0), I(1)));
    EXPECT_FALSE(pairs.NextPair(a, b));
}

// 80 bodies make 3160 pairs, so 1161 of them find the pool empty. The loops fill the table in
// order of the larger body number: those up to 62 use 1953 nodes and body 63 takes the last 46,
// which leaves every pair of body 79 waiting.
TEST(PairMatrixCapacity, PairsBeyondTheNodePoolWaitWithTheirBitsSet)
{
    BroadphaseScene scene(80);
    std::vector<PhysicsBody*> bodies;
    for (int i = 0; i < 80; ++i)
        bodies.push_back(scene.Add(10.0f * static_cast<float>(i), 0.0f, 0.0f));
    PairMatrix& pairs = scene.Pairs();
    for (int a = 0; a < 80; ++a)
        for (int b = 0; b < a; ++b)
        {
            pairs.SetOverlapX(BroadphaseScene::Index(bodies[a]), BroadphaseScene::Index(bodies[b]), true);
            pairs.SetOverlapZ(BroadphaseScene::Index(bodies[a]), BroadphaseScene::Index(bodies[b]), true);
        }
    // Node 0 means "no node", so the pool of 2000 holds 1999 pairs.
    EXPECT_EQ(pairs.GetActiveCount(), PairMatrix::kNodeCount - 1);
    EXPECT_EQ(pairs.m_freeHead, PairMatrix::kNoNode);
    EXPECT_EQ(scene.Word(bodies[79], bodies[78]), PairMatrix::kOverlapBoth) << "the last pair set waits";

    // A freed node lets a waiting pair in once one of its bodies is refreshed.
    pairs.SetOverlapX(BroadphaseScene::Index(bodies[1]), BroadphaseScene::Index(bodies[0]), false);
    // Freeing a node does not by itself look for waiting pairs; the refresh does. With one node
    // free, just one of the 79 pairs of this body gets in, and the pool is full again.
    pairs.RefreshBody(BroadphaseScene::Index(bodies[79]));
    EXPECT_TRUE(scene.HasNode(bodies[79], bodies[0])) << "its first waiting pair takes the node";
    EXPECT_EQ(pairs.GetActiveCount(), PairMatrix::kNodeCount - 1);
}

// The free list starts as 1, 2, 3 and so on up to the last node, whose link is kNoNode. Number 0
// is left out because in a word it stands for having no node.
TEST(PairMatrixReset, ChainsEveryNodeButTheFirstIntoTheFreeListInOrder)
{
    BroadphaseScene scene(4);
    PairMatrix& pairs = scene.Pairs();
    EXPECT_EQ(pairs.m_freeHead, 1);
    EXPECT_EQ(pairs.m_activeHead, PairMatrix::kNoNode);
    for (int node = 1; node < PairMatrix::kNodeCount - 1; ++node)
        ASSERT_EQ(pairs.m_nodes[node].m_next, node + 1);
    EXPECT_EQ(pairs.m_nodes[PairMatrix::kNodeCount - 1].m_next, PairMatrix::kNoNode);
}
} // namespace
