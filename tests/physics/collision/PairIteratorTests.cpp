#include "physics/collision/PairIterator.h"

#include "physics/collision/Broadphase.h"
#include "physics/collision/BroadphaseWorldApi.h"
#include "physics/world/PhysicsResult.h"

#include "tests/physics/collision/BroadphaseTestScene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
/// What one collision pass yielded, in order: "s" a static item (with its first body's name), "p" a pair
/// of the pair matrix, "f" a forced pair.
class PairPassScene : public BroadphaseRegionScene
{
public:
    PairPassScene()
    {
        // A normal region (cached per body) and a single-cell region (queried each sub-step), each with one
        // item under body A.
        const uint32_t cached = AddInstance(10.0f, 0.0f, 10.0f);
        const uint32_t direct = AddInstance(10.5f, 0.0f, 10.0f);
        StaticRegionWriter normal = StaticRegionWriter::Normal(32.0f, 4, 16.0f, 16.0f);
        normal.AddItem(RegionItem(cached, 10.0f, 10.0f));
        StaticRegionWriter single = StaticRegionWriter::SingleCell(32.0f, 0.0f, 0.0f);
        single.AddItem(RegionItem(direct, 10.5f, 10.0f));
        EXPECT_EQ(Attach(normal), EPhysicsResult_Success);
        EXPECT_EQ(Attach(single), EPhysicsResult_Success);

        m_a = Add(10.0f, 0.0f, 10.0f);
        m_b = Add(10.5f, 0.0f, 10.0f);
        m_c = Add(-30.0f, 0.0f, -30.0f);
        for (PhysicsBody* body : {m_a, m_b, m_c})
            body->m_motion.m_gravity = {0.0f, 0.0f, 0.0f, 0.0f};
    }

    /// The tags of one whole pass.
    std::string Pass()
    {
        std::string tags;
        for (PairItem* item = Phase().FirstPair(); item != nullptr; item = Phase().NextPair())
            tags += Tag(*item);
        return tags;
    }

    std::string Tag(const PairItem& item) const
    {
        if (item.IsStaticItem())
            return std::string("s") + Name(item.m_first);
        const std::string first = Name(item.m_first);
        const std::string second = Name(static_cast<const PhysicsBody*>(item.m_second));
        if (IsForced(item))
            return "f" + first + second;
        return "p" + std::min(first, second) + std::max(first, second); // a matrix pair has no order
    }

    bool IsForced(const PairItem& item) const
    {
        const ForcedPairList& forced = Phase().m_forcedPairs;
        return &item >= forced.m_items && &item < forced.m_items + ForcedPairList::kCapacity;
    }

    std::string Name(const PhysicsBody* body) const
    {
        return body == m_a ? "A" : body == m_b ? "B" : body == m_c ? "C" : "?";
    }

    PhysicsBody* m_a;
    PhysicsBody* m_b;
    PhysicsBody* m_c;
};

TEST(PairIterator, APassYieldsDirectItemsThenCachedItemsThenBodyPairsThenForcedPairs)
{
    PairPassScene scene;
    scene.Phase().Refresh();
    EXPECT_EQ(AddForcedPair(scene.World(), scene.m_c, scene.m_a), EPhysicsResult_Success);
    // A's and B's boxes meet both items, C's neither; every body queries the single-cell region
    // directly and keeps the normal region's item in its cache. Entries run newest first (C, B, A).
    EXPECT_EQ(scene.Pass(), "sBsA" "sBsA" "pAB" "fCA");
    EXPECT_EQ(scene.Phase().m_iteration.m_state, EPairIterationState_Idle);
    EXPECT_EQ(scene.Phase().NextPair(), nullptr);
}

TEST(PairIterator, ForcedPairsLiveForOnePassAndThoseAddedDuringItComeAtItsEnd)
{
    PairPassScene scene;
    ASSERT_EQ(AddForcedPair(scene.World(), scene.m_a, scene.m_c), EPhysicsResult_Success);
    scene.World().Step(1.0f / 120.0f); // the step's refresh clears it before any pass
    EXPECT_EQ(scene.Phase().m_forcedPairs.m_count, 0);

    scene.Phase().Refresh();
    std::string tags;
    for (PairItem* item = scene.Phase().FirstPair(); item != nullptr; item = scene.Phase().NextPair())
    {
        if (tags.empty())
            AddForcedPair(scene.World(), scene.m_b, scene.m_c); // as a decision hook would
        tags += scene.Tag(*item);
    }
    EXPECT_EQ(tags.substr(tags.size() - 3), "fBC");
    scene.Phase().Refresh();
    EXPECT_EQ(scene.Pass().find('f'), std::string::npos);
}

TEST(PairIterator, TheEleventhForcedPairIsRefused)
{
    PairPassScene scene;
    scene.Phase().Refresh();
    for (int i = 0; i < ForcedPairList::kCapacity; ++i)
        ASSERT_EQ(AddForcedPair(scene.World(), scene.m_a, scene.m_c), EPhysicsResult_Success);
    EXPECT_EQ(AddForcedPair(scene.World(), scene.m_b, scene.m_c), EPhysicsResult_Failure);
    const std::string tags = scene.Pass();
    EXPECT_EQ(tags.find("fBC"), std::string::npos);
    std::string tenPairs;
    for (int i = 0; i < ForcedPairList::kCapacity; ++i)
        tenPairs += "fAC";
    EXPECT_EQ(tags.substr(tags.find('f')), tenPairs);
}

TEST(PairIterator, RemovingABodyTakesItsForcedPairsWithIt)
{
    PairPassScene scene;
    scene.Phase().Refresh();
    AddForcedPair(scene.World(), scene.m_a, scene.m_c);
    AddForcedPair(scene.World(), scene.m_b, scene.m_a);
    AddForcedPair(scene.World(), scene.m_c, scene.m_b);
    scene.World().RemoveBody(scene.m_c);
    ASSERT_EQ(scene.Phase().m_forcedPairs.m_count, 1);
    EXPECT_EQ(scene.Tag(scene.Phase().m_forcedPairs.m_items[0]), "fBA");
}

TEST(PairIterator, ACachedItemWithASkipCounterIsPassedOverThatManyPasses)
{
    PairPassScene scene;
    scene.World().RemoveBody(scene.m_b);
    scene.Phase().Refresh();
    PairItem* cached = nullptr;
    for (PairItem* item = scene.Phase().FirstPair(); item != nullptr; item = scene.Phase().NextPair())
    {
        if (item->IsStaticItem() && item->m_first == scene.m_a && scene.Phase().m_iteration.m_state ==
                                                                      EPairIterationState_EntryCaches)
            cached = item;
    }
    ASSERT_NE(cached, nullptr);
    cached->m_skipCounter = 2; // as the collision pass sets it for a slow body short of the item

    std::vector<std::string> passes;
    for (int pass = 0; pass < 3; ++pass)
    {
        scene.Phase().Refresh(); // A does not move: its cache level, and the counter in it, stay
        passes.push_back(scene.Pass());
    }
    EXPECT_EQ(passes[0], "sA");
    EXPECT_EQ(passes[1], "sA");
    EXPECT_EQ(passes[2], "sAsA");
    EXPECT_EQ(cached->m_skipCounter, 0);
}

TEST(PairIterator, RemovingTheBodyWhoseCacheIsBeingWalkedMovesTheWalkOn)
{
    PairPassScene scene;
    scene.Phase().Refresh();
    std::string tags;
    for (PairItem* item = scene.Phase().FirstPair(); item != nullptr; item = scene.Phase().NextPair())
    {
        tags += scene.Tag(*item);
        if (scene.Phase().m_iteration.m_state == EPairIterationState_EntryCaches && item->m_first == scene.m_b)
            scene.World().RemoveBody(scene.m_b);
    }
    EXPECT_EQ(tags, "sBsA" "sBsA");
}
} // namespace
