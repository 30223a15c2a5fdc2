// The character's movement: the player's push-out from other characters, the character in the way,
// the swept settle's sub-step count, the facing, the upright reset and the settles refusing a step
// that both passes had to push, lifting a character wedged against a box it stands over.
#include "characters/CharacterWorldProbe.h"
#include "physics/collision/BroadphaseWorldApi.h"
#include "physics/dynamics/ArticulationLink.h"
#include "physics/world/PhysicsBody.h"
#include "tests/characters/entity/CharacterWorldFixture.h"
#include "tests/physics/queries/RayQueryTestScene.h"
#include "tests/support/vehicles/LeastVehicleBody.h"
#include "vehicles/bodies/VehicleEntityOwner.h"
#include "world/WorldServiceIds.h"
#include "world/static/WorldProps.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// One move of a player standing at the origin: where the other character is, the step wanted and
// the step that must be left of it.
struct PushCase
{
    const char* m_name;
    Vector4 m_other;
    Vector4 m_displacement;
    Vector4 m_expected;
};

class PushOutTest : public CharacterWorldTest, public ::testing::WithParamInterface<PushCase>
{
};

/// A vehicle that is a 4 by 4 box at the origin, the owner of the box's body.
class LowBox final : public LeastVehicleBody, public VehicleEntityOwner
{
public:
    // With the width and length of 4, this describes a footprint from -2 to 2 on x and z, the same
    // ground that the slab of the fixture covers.
    void GetPosition(Vector4& out) const override { out = Vector4{0.0f, 0.0f, 0.0f, 1.0f}; }
    float GetWidth() const override { return 4.0f; }
    float GetLength() const override { return 4.0f; }
    ContactListener* GetContactListener() override { return nullptr; }
    // The interface wants a pointer to a non-const body from a const method. The cast is well
    // defined because the fixture's box is not itself a const object.
    VehicleBody* GetVehicleBody() const override { return const_cast<LowBox*>(this); }
};

/// A slab 0.45 to 0.6 above flat ground, as heavy as a car (the probes keep a heavy body's
/// contacts), whose owner the case chooses: the low box's when it is a vehicle's box.
class LowBoxTest : public CharacterWorldTest
{
protected:
    void SetUp() override
    {
        CharacterWorldTest::SetUp();
        RayTestGround::Install(*m_physics.Get(), 0.0f);
        // These are half sizes. Around a centre at height 0.525, the 0.075 each way gives the span
        // from 0.45 to 0.6.
        m_slab.MakeBox({2.0f, 0.075f, 2.0f, 0.0f}, 3);
        m_body = AddRayTestBody(*m_physics.Get(), m_slab.m_set, {0.0f, 0.525f, 0.0f, 0.0f});
        ASSERT_NE(m_body, nullptr);
        // Has to follow the adding of the body, so that the broadphase holds the slab's bounds
        // where it now lies.
        RefreshBroadphaseEndpoints(*m_physics.Get());
        m_body->SetMass(1500.0f);
        // The link from the box to its body. The way back, from the body to the box, is the owner,
        // which each test sets or leaves out for itself.
        m_box.m_activeBody = m_body;
    }
    void TearDown() override
    {
        // The box is a member of this fixture, so the body must not keep it as owner while the
        // base takes the world down. The body is null when the setup stopped early.
        if (m_body != nullptr)
            m_body->SetOwner(nullptr);
        CharacterWorldTest::TearDown();
    }
    RayTestShapes m_slab;
    PhysicsBody* m_body = nullptr;
    LowBox m_box;
};

/// The props service with one prop in use: the record the box body's owner names.
class OnePropInUse final : public WorldProps
{
public:
    // The address of the record is what counts. A body belongs to a prop when its owner value
    // equals the address given out here, and every index but 0 counts as empty.
    const void* GetPropSlot(int32_t index) const override { return index == 0 ? &m_prop : nullptr; }
    Prop m_prop;
};
} // namespace

TEST_P(PushOutTest, ThePlayersMoveLosesThePartThatRunsIntoAnotherCharacter)
{
    const PushCase& c = GetParam();
    Character* const player = OnFoot(0, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, kPlayerType);
    ASSERT_NE(OnFoot(5, c.m_other), nullptr);
    const Vector4 moved = player->PushOutOfCharacters(c.m_displacement);
    EXPECT_NEAR(moved.x, c.m_expected.x, 1e-6f) << c.m_name;
    EXPECT_NEAR(moved.y, c.m_expected.y, 1e-6f) << c.m_name;
    EXPECT_NEAR(moved.z, c.m_expected.z, 1e-6f) << c.m_name;
}

// The other character lies along x, so only the x part of a step can be lost. Slanting at it,
// (0.1, 0, 0.1) keeps its z of 0.1, and the fall of -0.2 also stays whole. The last three rows
// show when nothing is cut: a step of only 0.002, a distance of 1.2 and a height difference of
// 1.8.
INSTANTIATE_TEST_SUITE_P(
    Character, PushOutTest,
    ::testing::Values(
        PushCase{"straight at it", {0.8f, 0.0f, 0.0f, 1.0f}, {0.1f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}},
        PushCase{"slanting at it", {0.8f, 0.0f, 0.0f, 1.0f}, {0.1f, 0.0f, 0.1f, 0.0f}, {0.0f, 0.0f, 0.1f, 0.0f}},
        PushCase{"away from it", {0.8f, 0.0f, 0.0f, 1.0f}, {-0.1f, 0.0f, 0.0f, 0.0f}, {-0.1f, 0.0f, 0.0f, 0.0f}},
        PushCase{"falling at it", {0.8f, 0.0f, 0.0f, 1.0f}, {0.1f, -0.2f, 0.0f, 0.0f}, {0.0f, -0.2f, 0.0f, 0.0f}},
        PushCase{"too short to push", {0.8f, 0.0f, 0.0f, 1.0f}, {0.002f, 0.0f, 0.0f, 0.0f}, {0.002f, 0.0f, 0.0f, 0.0f}},
        PushCase{"beyond one", {1.2f, 0.0f, 0.0f, 1.0f}, {0.1f, 0.0f, 0.0f, 0.0f}, {0.1f, 0.0f, 0.0f, 0.0f}},
        PushCase{"1.8 above", {0.8f, 1.8f, 0.0f, 1.0f}, {0.1f, 0.0f, 0.0f, 0.0f}, {0.1f, 0.0f, 0.0f, 0.0f}}));

TEST_F(CharacterWorldTest, ADeadOrHighCharacterIsNotInTheWay)
{
    Character* const player = OnFoot(0, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, kPlayerType);
    // This one and the dead one share the x and z of the point asked about. Distance cannot rule
    // them out, so only the height of 1.8 and the health of 0 can.
    Character* const above = OnFoot(5, {0.3f, 1.8f, 0.0f, 1.0f});
    Character* const dead = OnFoot(5, {0.3f, 0.0f, 0.0f, 1.0f});
    dead->SetHealth(0.0f);
    EXPECT_EQ(player->FindCharacterInWay({0.3f, 0.0f, 0.0f, 1.0f}, 0.1f), nullptr);
    Character* const standing = OnFoot(5, {0.5f, 0.0f, 0.0f, 1.0f});
    // The standing character is 0.2 from the point: 0.04 - 0.52 = -0.48, which is below the reach
    // of 0.1. With the reach of -0.5 used next, the same -0.48 is too much.
    EXPECT_EQ(player->FindCharacterInWay({0.3f, 0.0f, 0.0f, 1.0f}, 0.1f), standing);
    // Squared distance 0.04 less 0.52 against the reach.
    EXPECT_EQ(player->FindCharacterInWay({0.3f, 0.0f, 0.0f, 1.0f}, -0.5f), nullptr);
    // The one who asks leaves itself out and finds the player, whose squared distance is 0.09,
    // although the standing character is nearer at 0.04. The result is therefore not the nearest
    // one.
    EXPECT_EQ(above->FindCharacterInWay({0.3f, 0.0f, 0.0f, 1.0f}, 0.1f), player);
}

TEST(CharacterMovement, TheSweptSettleTakesAtLeastFiveSubSteps)
{
    EXPECT_EQ(Character::SweptStepCount({0.0f, 0.0f, 0.0f, 0.0f}), 5);
    EXPECT_EQ(Character::SweptStepCount({0.1f, 0.0f, 0.0f, 0.0f}), 5);
    EXPECT_EQ(Character::SweptStepCount({0.0f, -2.0f, 0.0f, 0.0f}), 5);
    // The counts fit one sub-step for each 0.4 of length, rounded to the nearest: 3 / 0.4 = 7.5
    // gives 8, and 4.1 / 0.4 = 10.25 gives 10. Below that range the count is held at 5, which is
    // what 2 / 0.4 comes to.
    EXPECT_EQ(Character::SweptStepCount({3.0f, 0.0f, 0.0f, 0.0f}), 8);
    EXPECT_EQ(Character::SweptStepCount({0.0f, 0.0f, 4.1f, 0.0f}), 10);
    // A jump of a kilometre sweeps in as many probes as 12.8 m, not 2,500.
    EXPECT_EQ(Character::SweptStepCount({1000.0f, 0.0f, 0.0f, 0.0f}), 32);
    EXPECT_EQ(Character::SweptStepCount({0.0f, 12.0f, 0.0f, 0.0f}), 30);
    // An endless step has to meet the cap of 32 while it is still a float, because converting
    // infinity to an integer is undefined.
    EXPECT_EQ(Character::SweptStepCount({0.0f, 0.0f, INFINITY, 0.0f}), 32);
}

TEST(CharacterMovement, ContactsOnOneBodyNeedAtLeastOneBody)
{
    PhysicsBody bodies[3]{};
    PhysicsBody* const a = &bodies[0];
    PhysicsBody* const b = &bodies[1];
    // The middle contact has no body. It is passed over and does not spoil the agreement of the
    // other two.
    ProbeContact contacts[3] = {{{}, {}, a, nullptr}, {{}, {}, nullptr, nullptr}, {{}, {}, a, nullptr}};
    EXPECT_TRUE(Character::AllContactsOnOneBody(contacts, 3));
    contacts[1].m_body = b;
    EXPECT_FALSE(Character::AllContactsOnOneBody(contacts, 3));
    // A body jointed to the first counts as the same body, either way round.
    ArticulationLink link{};
    // The link hangs on the jointed body and names the first body as its parent, so the relation
    // is recorded on one side only.
    link.m_parent = a;
    PhysicsBody* const jointed = &bodies[2];
    jointed->m_link = &link;
    contacts[1].m_body = jointed;
    EXPECT_TRUE(Character::AllContactsOnOneBody(contacts, 3));
    // Now the child comes first. The match must be found through the first contact's own link,
    // where before it was found through the link of a later one.
    contacts[0].m_body = jointed;
    contacts[1].m_body = a;
    contacts[2].m_body = jointed;
    EXPECT_TRUE(Character::AllContactsOnOneBody(contacts, 3));
    // No two contacts disagree here, but without a body there is nothing they could all be on, so
    // the answer is false.
    ProbeContact bare[2] = {{{}, {}, nullptr, nullptr}, {{}, {}, nullptr, nullptr}};
    EXPECT_FALSE(Character::AllContactsOnOneBody(bare, 2));
}

TEST_F(CharacterWorldTest, SetFacingKeepsThePositionAndIgnoresAVerticalDirection)
{
    Character* const character = OnFoot(5, {1.0f, 2.0f, 3.0f, 1.0f});
    // The height is dropped and the rest normalized: (3, 5, 0) becomes (1, 0, 0) as the forward
    // row 2. With up (0, 1, 0), the side row 0 is up × forward = (0, 0, -1).
    character->SetFacing({3.0f, 5.0f, 0.0f, 0.0f});
    const Matrix44& m = character->GetBody().m_worldMatrix;
    EXPECT_NEAR(m.m_rows[2].x, 1.0f, 1e-6f);
    EXPECT_NEAR(m.m_rows[2].y, 0.0f, 1e-6f);
    EXPECT_NEAR(m.m_rows[1].y, 1.0f, 1e-6f);
    EXPECT_NEAR(m.m_rows[0].z, -1.0f, 1e-6f);
    EXPECT_EQ(m.m_rows[3].x, 1.0f);
    EXPECT_EQ(m.m_rows[3].z, 3.0f);
    // Nothing is left of this direction once its height is dropped, and normalizing it would
    // divide by zero. The earlier facing has to stay, and the finite check would catch a NaN in
    // the rows.
    character->SetFacing({0.0f, -1.0f, 0.0f, 0.0f});
    EXPECT_NEAR(character->GetBody().m_worldMatrix.m_rows[2].x, 1.0f, 1e-6f);
    EXPECT_TRUE(std::isfinite(character->GetBody().m_worldMatrix.m_rows[0].x));
}

TEST_F(CharacterWorldTest, ResetUprightTurnsTheCharacterBackToItsHeadingAndDetachesIt)
{
    Character* const character = OnFoot(5, {1.0f, 2.0f, 3.0f, 1.0f});
    character->SetFacing({0.0f, 0.0f, -1.0f, 0.0f});
    // A reference, so the checks after the reset read the changed matrix.
    Matrix44& m = character->GetBody().m_worldMatrix;
    // Tips the up row by hand. Its length is still 1, as 0.64 + 0.36 = 1, but the character now
    // leans.
    m.m_rows[1] = Vector4{0.0f, 0.8f, 0.6f, 0.0f};
    // Read before the reset, as it is the value the new forward row must match.
    const float heading = character->GetHeading();
    const VehicleBody* car = Spawn({10.0f, 0.0f, 0.0f, 1.0f});
    character->GetBody().m_attachedVehicle = car;
    character->ResetUpright();
    EXPECT_EQ(character->GetBody().m_attachedVehicle, nullptr);
    EXPECT_NEAR(m.m_rows[1].y, 1.0f, 1e-6f);
    // The forward row is rebuilt from the angle, with its sine on x and its cosine on z. Facing
    // -z, that comes to about 0 and -1. The wider tolerance leaves room for going through the
    // angle.
    EXPECT_NEAR(m.m_rows[2].x, std::sin(heading), 1e-3f);
    EXPECT_NEAR(m.m_rows[2].z, std::cos(heading), 1e-3f);
    EXPECT_EQ(m.m_rows[3].y, 2.0f);
}

TEST_F(CharacterWorldTest, TheSettleRefusesAStepThatBothPassesHadToPush)
{
    RayTestGround::Install(*m_physics.Get(), 0.0f);
    RayTestShapes slab;
    slab.MakeBox({2.0f, 0.075f, 2.0f, 0.0f}, 3);
    // The body is left without an owner on purpose: it blocks like any other, but there is no box
    // to be lifted onto.
    ASSERT_NE(AddRayTestBody(*m_physics.Get(), slab.m_set, {0.0f, 0.525f, 0.0f, 0.0f}), nullptr);
    RefreshBroadphaseEndpoints(*m_physics.Get());
    Character* const player = OnFoot(0, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, kPlayerType);
    // The settle takes the step to be the way from the previous matrix to the current one, so
    // writing both positions makes a move of 0.1 without running a frame. Start and end both lie
    // under the slab, which reaches to 2.
    player->GetBody().m_previousMatrix.m_rows[3] = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    player->GetBody().m_worldMatrix.m_rows[3] = Vector4{0.1f, 0.0f, 0.0f, 1.0f};
    player->SettlePlayer();
    EXPECT_EQ(player->GetBody().m_worldMatrix.m_rows[3].x, 0.0f);
    EXPECT_EQ(player->GetBody().m_worldMatrix.m_rows[3].y, 0.0f) << "a body no box owns lifts nobody";

    // In the open the step stands.
    Character* const other = OnFoot(5, {5.0f, 0.0f, 0.0f, 1.0f});
    // Three units beyond the slab's edge, where nothing pushes, so the same step of 0.1 is kept
    // exactly.
    other->GetBody().m_previousMatrix.m_rows[3] = Vector4{5.0f, 0.0f, 0.0f, 1.0f};
    other->GetBody().m_worldMatrix.m_rows[3] = Vector4{5.1f, 0.0f, 0.0f, 1.0f};
    other->SettlePlayer();
    EXPECT_EQ(other->GetBody().m_worldMatrix.m_rows[3].x, 5.1f);
}

TEST_F(LowBoxTest, APlayerWedgedAgainstABoxItStandsOverIsLiftedOntoIt)
{
    // The owner is the only thing that differs from the unowned slab of the settle test above,
    // apart from the mass, and it is what turns a refused step into a lift.
    m_body->SetOwner(&m_box);
    Character* const player = OnFoot(0, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, kPlayerType);
    player->GetBody().m_previousMatrix.m_rows[3] = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    player->GetBody().m_worldMatrix.m_rows[3] = Vector4{0.1f, 0.0f, 0.0f, 1.0f};
    player->SettlePlayer();
    const Vector4& at = player->GetBody().m_worldMatrix.m_rows[3];
    EXPECT_EQ(at.x, 0.0f) << "the step is refused";
    // The top of the slab is at 0.6, so a single settle raises the player by half of that height.
    EXPECT_NEAR(at.y, 0.3f, 1e-6f) << "and the player rises onto the box";
}

TEST_F(LowBoxTest, AnotherCharacterWedgedAgainstABoxItStandsOverIsLiftedOntoIt)
{
    struct Case
    {
        const char* m_name;
        bool m_owned;
        float m_rise;
    };
    const Case cases[] = {{"a vehicle's box", true, 0.3f}, {"a body no box owns", false, 0.0f}};
    for (const Case& c : cases)
    {
        // The same slab serves both rounds and only its owner changes, so a different rise can
        // come from nothing else.
        m_body->SetOwner(c.m_owned ? &m_box : nullptr);
        Character* const person = OnFoot(5, {0.0f, 0.0f, 0.0f, 1.0f});
        person->GetBody().m_previousMatrix.m_rows[3] = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
        person->GetBody().m_worldMatrix.m_rows[3] = Vector4{0.1f, 0.0f, 0.0f, 1.0f};
        person->SettleOther();
        const Vector4& at = person->GetBody().m_worldMatrix.m_rows[3];
        EXPECT_EQ(at.x, 0.0f) << c.m_name << ": the step is refused";
        EXPECT_NEAR(at.y, c.m_rise, 1e-6f) << c.m_name;
        // The next round puts a character on the same spot, where one left standing would be in
        // its way.
        m_manager->RemoveCharacter(person);
    }
}

TEST_F(CharacterWorldTest, APlayerWedgedAgainstAPropsBoxItStandsOverIsLiftedOntoItAndOnlyThen)
{
    RayTestGround::Install(*m_physics.Get(), 0.0f);
    RayTestShapes crate;
    crate.MakeBox({2.0f, 0.075f, 2.0f, 0.0f}, 3);
    PhysicsBody* const body = AddRayTestBody(*m_physics.Get(), crate.m_set, {0.0f, 0.525f, 0.0f, 0.0f});
    ASSERT_NE(body, nullptr);
    RefreshBroadphaseEndpoints(*m_physics.Get());
    body->SetMass(80.0f);
    OnePropInUse props;
    // The table takes pointers to unrelated classes. The cast makes sure that the address stored
    // is that of the WorldProps part, which is what a reader of this entry expects.
    ServiceTable[EWorldService_WorldProps] = static_cast<WorldProps*>(&props);
    struct Case
    {
        const char* m_name;
        intptr_t m_owner;
        Vector4 m_from;
        Vector4 m_to;
        float m_rise;
    };
    // The first row meets both conditions and each later row breaks one. In the second the owner
    // is not zero but is the address of the service, not of a prop's record. In the third the prop
    // is right, but the player moves from 2.2 to 2.1, outside the edge at 2, and so does not stand
    // over the box.
    const Case cases[] = {
        {"a prop's box the player stands over",
         reinterpret_cast<intptr_t>(&props.m_prop),
         {0.0f, 0.0f, 0.0f, 1.0f},
         {0.1f, 0.0f, 0.0f, 1.0f},
         0.3f},
        {"a body that is no prop's",
         reinterpret_cast<intptr_t>(&props),
         {0.0f, 0.0f, 0.0f, 1.0f},
         {0.1f, 0.0f, 0.0f, 1.0f},
         0.0f},
        {"a prop's box beside the player",
         reinterpret_cast<intptr_t>(&props.m_prop),
         {2.2f, 0.0f, 0.0f, 1.0f},
         {2.1f, 0.0f, 0.0f, 1.0f},
         0.0f},
    };
    for (const Case& c : cases)
    {
        body->SetOwnerKind(c.m_owner);
        Character* const player = OnFoot(0, c.m_from, 1.0f, kPlayerType);
        player->GetBody().m_previousMatrix.m_rows[3] = c.m_from;
        player->GetBody().m_worldMatrix.m_rows[3] = c.m_to;
        player->SettlePlayer();
        EXPECT_NEAR(player->GetBody().m_worldMatrix.m_rows[3].y, c.m_rise, 1e-6f) << c.m_name;
        m_manager->RemoveCharacter(player);
    }
    // The props service is a local of this test. Both the body and the table have to let go of its
    // address before it is destroyed.
    body->SetOwnerKind(0);
    ServiceTable[EWorldService_WorldProps] = nullptr;
}
