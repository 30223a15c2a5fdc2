/*
 * Checks the pass that turns broadphase pairs into contacts. SkipCounterFor is tested alone on how
 * long a distant pair may be left out, and CollidePairs on which pairs it lets through to the
 * response, by group mode, surface and articulation. The group tests put counting functions in
 * place of the resolve step and the decision hook, and judge the pass by how often each was
 * called.
 */
#include "physics/collision/CollisionPass.h"

#include "physics/dynamics/ArticulationLink.h"
#include "physics/collision/Broadphase.h"
#include "physics/collision/ContactGeneration.h"
#include "physics/collision/PairItem.h"
#include "tests/support/physics/CollisionTestBodies.h"
#include "tests/physics/world/PhysicsWorldFixture.h"

#include <gtest/gtest.h>

namespace
{
constexpr float kFixedStep = 1.0f / 120.0f;

struct SkipCase
{
    const char* m_name;
    float m_speed;
    // Free space along x between the faces of the two boxes.
    float m_gap;
    uint16_t m_kind;
    uint16_t m_expected;
};

class CollisionPassSkipTests : public ::testing::TestWithParam<SkipCase>
{
};
} // namespace

TEST_P(CollisionPassSkipTests, SkipCounterFollowsGapAndSpeed)
{
    const SkipCase& param = GetParam();
    TestShapeSet set;
    set.Add(ECollisionShapeKind_Box, {0.5f, 0.5f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, 0);
    PhysicsBody a;
    PhysicsBody b;
    PlaceTestBody(a, &set.m_set, {0.0f, 0.0f, 0.0f, 0.0f});
    // Each box reaches 0.5 from its centre, so centres 1 + gap apart leave exactly the gap. The z
    // offset of 0.5 still overlaps and adds no distance.
    PlaceTestBody(b, &set.m_set, {1.0f + param.m_gap, 0.0f, 0.5f, 0.0f}, false);
    a.m_motion.m_linearVelocity = {param.m_speed, 0.0f, 0.0f, 0.0f};
    PairItem item{};
    item.m_kind = param.m_kind;
    EXPECT_EQ(SkipCounterFor(item, a, b, kFixedStep), param.m_expected);
    // The gap is the same seen from the other side.
    PlaceTestBody(b, &set.m_set, {-1.0f - param.m_gap, 0.0f, 0.0f, 0.0f}, false);
    // The body now moves away from the other one and the answer stays the same: the speed counts,
    // not its direction.
    EXPECT_EQ(SkipCounterFor(item, a, b, kFixedStep), param.m_expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CollisionPassSkipTests,
    ::testing::Values(SkipCase{"SlowBodyTwelveMetresAway", 20.0f, 12.0f, EPairItemKind_StaticItem, 24},
                      SkipCase{"FastBody", 61.0f, 12.0f, EPairItemKind_StaticItem, 0},
                      SkipCase{"BodyPair", 20.0f, 12.0f, EPairItemKind_BodyPair, 0},
                      SkipCase{"GapShorterThanOneSubStep", 1.0f, 0.4f, EPairItemKind_StaticItem, 0},
                      SkipCase{"HugeGapStaysCountable", 1.0f, 1.0e7f, EPairItemKind_StaticItem, 65535}),
    [](const ::testing::TestParamInfo<SkipCase>& entry) { return std::string(entry.param.m_name); });

namespace
{
// The hooks are plain functions with no place for state, so the counts are globals that SetUp sets
// back to zero.
int g_decisionCalls = 0;
int g_decisionsWithReport = 0;
int g_resolveCalls = 0;

int32_t CountingDecision(PhysicsBody*, PhysicsBody*, ContactReport* report)
{
    ++g_decisionCalls;
    g_decisionsWithReport += report != nullptr ? 1 : 0;
    return 0;
}

int32_t CountingResolve(ContactPair&, const ContactResponseInput&)
{
    ++g_resolveCalls;
    return kContactStepContact;
}

/// Two overlapping boxes in a world, in groups 2 and 3.
class CollisionPassGroupTests : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_decisionCalls = 0;
        g_decisionsWithReport = 0;
        g_resolveCalls = 0;
        // The resolve function is not tied to a world and would outlast this test; TearDown puts
        // it back, even when an assertion in SetUp fails.
        SetContactResolveFunction(CountingResolve);
        ASSERT_NE(m_world.Get(), nullptr);
        m_set.Add(ECollisionShapeKind_Box, {0.5f, 0.5f, 0.5f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, 0);
        ASSERT_EQ(m_world->AddBody(&m_set.m_set, {0.0f, 0.0f, 0.0f, 0.0f}, Quaternion::Identity(), m_a), 2);
        // Centres 0.9 apart with half sizes of 0.5 overlap by 0.1.
        ASSERT_EQ(m_world->AddBody(&m_set.m_set, {0.0f, 0.9f, 0.0f, 0.0f}, Quaternion::Identity(), m_b), 2);
        m_a->SetCollisionGroup(2);
        m_b->SetCollisionGroup(3);
        m_world->SetContactDecisionCallback(CountingDecision);
        m_world->SetSurfaceMaterialCallback(SurfaceMaterialCallback);
    }
    void TearDown() override { SetContactResolveFunction(nullptr); }

    void RunPass()
    {
        // The bodies were only just added, so the broadphase is refreshed before the pass reads
        // its pairs.
        m_world->m_broadphase->Refresh();
        CollidePairs(*m_world.Get(), *m_world->m_broadphase);
    }

    ScopedPhysicsWorld m_world;
    TestShapeSet m_set;
    PhysicsBody* m_a = nullptr;
    PhysicsBody* m_b = nullptr;
};
} // namespace

TEST_F(CollisionPassGroupTests, RespondPairReachesTheResponse)
{
    m_world->SetGroupPair(2, 3, PhysicsWorld::kGroupPairRespond);
    RunPass();
    EXPECT_EQ(g_resolveCalls, 1);
    EXPECT_EQ(g_decisionCalls, 0);
}

TEST_F(CollisionPassGroupTests, NeverPairIsNotTested)
{
    m_world->SetGroupPair(2, 3, PhysicsWorld::kGroupPairNever);
    RunPass();
    EXPECT_EQ(g_resolveCalls, 0);
    EXPECT_EQ(g_decisionCalls, 0);
}

TEST_F(CollisionPassGroupTests, OtherModeOnlyTellsTheDecisionHookWithoutAReport)
{
    m_world->SetGroupPair(2, 3, 1);
    RunPass();
    EXPECT_EQ(g_resolveCalls, 0);
    EXPECT_EQ(g_decisionCalls, 1);
    EXPECT_EQ(g_decisionsWithReport, 0);
}

TEST_F(CollisionPassGroupTests, PassThroughSurfaceIsIgnored)
{
    m_world->SetGroupPair(2, 3, PhysicsWorld::kGroupPairRespond);
    // Both bodies share one set whose box has surface 0, so this number matches either side.
    m_world->SetPassThroughSurface(0);
    RunPass();
    EXPECT_EQ(g_resolveCalls, 0);
}

TEST_F(CollisionPassGroupTests, LinksOfOneArticulationNeverCollide)
{
    m_world->SetGroupPair(2, 3, PhysicsWorld::kGroupPairRespond);
    // Bare link records are enough: only their articulation is compared.
    auto* const linkA = new ArticulationLink{};
    auto* const linkB = new ArticulationLink{};
    Articulation* const shared = reinterpret_cast<Articulation*>(linkA);
    linkA->m_articulation = shared;
    linkB->m_articulation = shared;
    // Refreshed while the bodies have no links yet, so only CollidePairs meets the bare records.
    m_world->m_broadphase->Refresh();
    m_a->m_link = linkA;
    m_b->m_link = linkB;
    CollidePairs(*m_world.Get(), *m_world->m_broadphase);
    EXPECT_EQ(g_resolveCalls, 0);
    // With different articulations the same pair collides, which proves that the shared one caused
    // the zero above.
    linkB->m_articulation = reinterpret_cast<Articulation*>(linkB);
    CollidePairs(*m_world.Get(), *m_world->m_broadphase);
    EXPECT_EQ(g_resolveCalls, 1);
    // The world outlives this test body, so the bodies must let go of the links before they are
    // deleted.
    m_a->m_link = nullptr;
    m_b->m_link = nullptr;
    delete linkA;
    delete linkB;
}
