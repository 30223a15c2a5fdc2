// What a walking pedestrian meets on the game's real characters in a physics world: a body beside it
// is counted as a bump by those nearest the player, a fast heavy one knocks the character over and
// the pedestrian hears of it; and one coming off a piece walked at the path's own heights keeps them
// only while the ground lies well above it.
#include "characters/ProximityList.h"
#include "characters/onfoot/OnFootAnimController.h"
#include "physics/collision/BroadphaseWorldApi.h"
#include "tests/ai/population/pedestrians/PedestrianCharacterFixture.h"
#include "tests/physics/queries/RayQueryTestScene.h"
#include "tests/support/world/LevelGround.h"
#include "vehicle_use/weapons/TargetRef.h"

#include <cmath>
#include <iterator>

namespace
{
/// Where the walkers stand, ahead of the camera and on the test's ground.
constexpr float kBumpWalkerZ = -10.0f;
/// A car's body: a box 2 m across whose near face stands 0.2 m into the walker's capsule (0.4).
constexpr float kBumpCarX = 1.2f;
constexpr float kBumpCarMass = 1500.0f;

class PedestrianBumpTest : public PedestrianCharacterTest
{
protected:
    void SetUp() override
    {
        // The characters' own target references come from the proximity list.
        ServiceTable[EWorldService_ProximityList] = static_cast<ProximityListService*>(&m_proximity);
        PedestrianCharacterTest::SetUp();
        ServiceTable[EWorldService_PedestrianManager] = static_cast<PedestrianManager*>(m_pedestrians.get());
    }
    void TearDown() override
    {
        PedestrianCharacterTest::TearDown();
        ServiceTable[EWorldService_ProximityList] = nullptr;
    }

    /// A passer-by in the given level-of-detail group, drawn near (stepped by the control step)
    /// unless it is to keep its simple pose.
    Pedestrian* WalkerAt(const Vector4& at, int32_t group, bool drawnNear)
    {
        Pedestrian* const pedestrian = PedestrianCharacterTest::WalkerAt(at, kPasserBy);
        if (pedestrian == nullptr)
            return nullptr;
        Character& character = CharacterOf(*pedestrian);
        if (drawnNear)
            character.GetBody().m_levelOfDetail = 40;
        // The walking speeds the clips of a loaded level give (the fixture loads no clips).
        character.GetBody().m_onFoot.SetClipSpeeds(1.5f, 3.0f, 5.0f, 1.0f);
        pedestrian->SetGroup(group);
        return pedestrian;
    }

    /// A car's body of the shapes beside the walker at `at`, on its +x side, moving at the velocity.
    PhysicsBody* CarBeside(RayTestShapes& shapes, const Vector4& at, const Vector4& velocity)
    {
        shapes.MakeBox({1.0f, 1.0f, 1.0f, 0.0f}, 3);
        PhysicsBody* const body =
            AddRayTestBody(*m_physics.Get(), shapes.m_set, {at.x + kBumpCarX, at.y + 1.0f, at.z, 0.0f});
        EXPECT_NE(body, nullptr);
        if (body == nullptr)
            return nullptr;
        body->SetMass(kBumpCarMass);
        body->SetLinearVelocity(velocity);
        RefreshBroadphaseEndpoints(*m_physics.Get());
        return body;
    }

    ProximityList m_proximity;
};
} // namespace

TEST_F(PedestrianBumpTest, ABodyBesideAWalkerIsABumpNearThePlayerAndAFastHeavyOneKnocksItOver)
{
    struct Case
    {
        const char* m_what;
        float m_carSpeed; // towards the walker, metres a second
        int32_t m_group;
        bool m_knockedOver;
        uint8_t m_bumps;
    };
    const Case cases[] = {
        {"a parked car beside one nearest the player", 0.0f, Pedestrian::kFirstGroup, false, 3},
        {"a car at 3 m/s is too slow to knock anyone over", 3.0f, Pedestrian::kFirstGroup, false, 3},
        {"a car at 12 m/s into one nearest the player", 12.0f, Pedestrian::kFirstGroup, true, 3},
        {"a parked car beside one further off is not counted", 0.0f, Pedestrian::kMiddleGroup, false, 0},
        {"a car at 12 m/s into one further off", 12.0f, Pedestrian::kMiddleGroup, true, 0},
    };
    constexpr size_t kCount = std::size(cases);
    // Each walker with its car, 10 m from the next.
    Pedestrian* walkers[kCount] = {};
    RayTestShapes shapes[kCount];
    for (size_t i = 0; i < kCount; ++i)
    {
        const Vector4 at{10.0f * float(i), 0.0f, kBumpWalkerZ, 1.0f};
        walkers[i] = WalkerAt(at, cases[i].m_group, true);
        ASSERT_NE(walkers[i], nullptr);
        ASSERT_NE(CarBeside(shapes[i], at, Vector4{-cases[i].m_carSpeed, 0.0f, 0.0f, 0.0f}), nullptr);
    }

    m_pedestrians->Update();
    for (size_t i = 0; i < kCount; ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.m_what);
        const Pedestrian& walker = *walkers[i];
        const Character& character = CharacterOf(walker);
        const float x = 10.0f * float(i);
        EXPECT_EQ(character.GetBody().m_onFoot.GetFullBodyMode() == EFullBodyMode_KnockedOver, c.m_knockedOver);
        EXPECT_EQ((walker.GetEvents() & EPedestrianEvent_Bumped) != 0, c.m_knockedOver)
            << "the pedestrian hears of a knock-over, and only of that";
        EXPECT_EQ(walker.GetBumps(), c.m_bumps);
        if (c.m_bumps != 0)
        {
            // The push away from the car: along -x, the car standing on the walker's +x side.
            EXPECT_TRUE(walker.IsPushPending());
            EXPECT_NEAR(walker.GetPushAway().x, -1.0f, 1e-4f);
            EXPECT_NEAR(walker.GetPushAway().z, 0.0f, 1e-4f);
        }
        if (c.m_knockedOver)
        {
            const TargetRef* const target = walker.GetTarget();
            ASSERT_NE(target, nullptr);
            EXPECT_EQ(target->GetKind(), ETargetKind_Point);
            EXPECT_NEAR(target->GetPosition().x, x + kBumpCarX, 1e-4f) << "it looks to where the car was";
        }
        else
            EXPECT_LT(character.GetPositionValue().x, x) << "pushed out of the car, not through it";
    }
}

TEST_F(PedestrianBumpTest, ABumpedWalkerCountsDownOnceThePushIsTaken)
{
    const Vector4 at{0.0f, 0.0f, kBumpWalkerZ, 1.0f};
    Pedestrian* const walker = WalkerAt(at, Pedestrian::kFirstGroup, true);
    RayTestShapes shape;
    PhysicsBody* const car = CarBeside(shape, at, Vector4{0.0f, 0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(walker != nullptr && car != nullptr);
    m_pedestrians->Update();
    ASSERT_EQ(walker->GetBumps(), 3);
    // The car goes. What the character's own step met after that probe still counts on the next
    // update; from then on the count runs down by one an update and the push is taken.
    m_physics.Get()->RemoveBody(car);
    RefreshBroadphaseEndpoints(*m_physics.Get());
    m_pedestrians->Update();
    const int32_t counted = walker->GetBumps();
    ASSERT_GE(counted, 2);
    m_pedestrians->Update();
    EXPECT_EQ(walker->GetBumps(), counted - 1);
    EXPECT_FALSE(walker->IsPushPending());
    for (int32_t update = 1; update < counted; ++update)
        m_pedestrians->Update();
    EXPECT_EQ(walker->GetBumps(), 0);
}

TEST_F(PedestrianBumpTest, OffAPieceWalkedAtThePathsHeightsTheGoalKeepsThemOnlyWhileTheGroundLiesWellAbove)
{
    const LevelGround ground(0.5f);
    // Far off and in their simple pose: put at their goals each update, their heights easing toward
    // the ground under the goal; they think on every 8th update. One stands 0.5 below the ground,
    // the other 0.2 below it.
    Pedestrian* const deep = WalkerAt(Vector4{0.0f, 0.0f, kBumpWalkerZ, 1.0f}, Pedestrian::kFarGroup, false);
    Pedestrian* const shallow = WalkerAt(Vector4{10.0f, 0.3f, kBumpWalkerZ, 1.0f}, Pedestrian::kFarGroup, false);
    ASSERT_TRUE(deep != nullptr && shallow != nullptr);
    // Both came off a piece walked at the path's heights onto a path shape, which has none.
    deep->SetSectionHeight(true);
    shallow->SetSectionHeight(true);
    for (int update = 0; update < 6; ++update)
        m_pedestrians->Update();
    ASSERT_TRUE(deep->GetSectionHeight() && shallow->GetSectionHeight()) << "between thinks nothing changes it";
    const float deepBefore = CharacterOf(*deep).GetPositionValue().y;
    const float shallowBefore = CharacterOf(*shallow).GetPositionValue().y;
    m_pedestrians->Update();
    const float deepRise = CharacterOf(*deep).GetPositionValue().y - deepBefore;
    const float shallowRise = CharacterOf(*shallow).GetPositionValue().y - shallowBefore;
    // Placing alone closes a thirtieth of the gap to the ground; easing the goal first closes more.
    EXPECT_TRUE(deep->GetSectionHeight()) << "more than 0.3 below the ground the path's heights hold";
    EXPECT_NEAR(deepRise, (ground.GetHeight() - deepBefore) / 30.0f, 1e-5f);
    EXPECT_FALSE(shallow->GetSectionHeight()) << "within 0.3 of the ground they give way";
    EXPECT_GT(shallowRise, (ground.GetHeight() - shallowBefore) / 30.0f * 1.5f);
}
