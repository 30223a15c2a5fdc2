// Ground contact, falls, knock-overs and throws of the on-foot controller in a physics world.
#include "characters/CharacterWorldProbe.h"
#include "tests/characters/onfoot/OnFootTestFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using OnFootGroundTest = OnFootTest;

/// Ground the probe found; without a world-ground distance the probe's ray did not end on the
/// world's base ground.
GroundContactRecord Grounded(float height, const Vector4& normal = {0.0f, 1.0f, 0.0f, 0.0f},
                             float worldGround = -1.0f)
{
    // Fields not set here keep the record's defaults, so a test that needs a moving platform adds
    // the ground velocity itself afterwards.
    GroundContactRecord record;
    record.m_grounded = 1;
    record.m_groundHeight = height;
    record.m_groundNormal = normal;
    // A negative distance stands for no base ground under the ray. The big-drop test passes 1.0
    // and 0.5 instead, because there the distance decides which fall clip plays.
    record.m_worldGroundDistance = worldGround;
    return record;
}

// Leaves the grounded flag at its default and sets the distance to 0, not -1. The value matters:
// -1 is what the put-back test uses for a place with no world ground.
GroundContactRecord NoGround()
{
    GroundContactRecord record;
    record.m_worldGroundDistance = 0.0f;
    return record;
}

TEST_F(OnFootGroundTest, FallDamageAndBailOutLandingFollowTheirThresholds)
{
    // A landing speed of 15 is still free, checked exactly, while 20 costs 1.0, a whole health.
    // The landing test below relies on both numbers.
    EXPECT_EQ(OnFootAnimController::FallDamage(-15.0f), 0.0f);
    EXPECT_FLOAT_EQ(OnFootAnimController::FallDamage(-20.0f), 1.0f);
    // The three speeds pin the tiers: 26.8224 already takes the top loss of 0.25, the slightly
    // slower 26.8 only 0.1, and 5.8 nothing.
    EXPECT_EQ(OnFootAnimController::BailOutLandingDamage(26.8224f), 0.25f);
    EXPECT_EQ(OnFootAnimController::BailOutLandingDamage(26.8f), 0.1f);
    EXPECT_EQ(OnFootAnimController::BailOutLandingDamage(5.8f), 0.0f);
}

TEST_F(OnFootGroundTest, ThePlayerLandingAtTwentyUnitsASecondLosesOneWholeHealth)
{
    Character* const player = Player({0.0f, 0.2f, 0.0f, 1.0f});
    // Health starts above 1 so that the loss of 1.0 from a landing at 20 leaves 1.5 - 1.0 = 0.5
    // and the player survives for the second landing.
    player->GetBody().m_health = 1.5f;
    OnFootAnimController& controller = Controller(player);
    controller.SetAirborne(true);
    // The downward part of the extra velocity is what the landing is judged by; no world step
    // runs, so the contact sees exactly -20.
    player->GetBody().m_extraVelocity = Vector4{0.0f, -20.0f, 0.0f, 0.0f};
    controller.HandleGroundContact(Grounded(0.0f));
    EXPECT_FALSE(controller.IsAirborne());
    EXPECT_FLOAT_EQ(player->GetHealth(), 0.5f);
    EXPECT_EQ(At(player).y, 0.0f);

    // The first landing cleared the airborne flag, so the flag and the speed must both be set
    // again or the second contact would not count as a landing.
    controller.SetAirborne(true);
    player->GetBody().m_extraVelocity = Vector4{0.0f, -15.0f, 0.0f, 0.0f};
    controller.HandleGroundContact(Grounded(0.0f));
    EXPECT_FLOAT_EQ(player->GetHealth(), 0.5f) << "fifteen costs nothing";
}

TEST_F(OnFootGroundTest, AnAiCharacterFallsAtOnceThePlayerOnlyTenStepsAfterItsLastFall)
{
    Character* const person = Person({0.0f, 5.0f, 0.0f, 1.0f});
    Controller(person).HandleGroundContact(NoGround());
    EXPECT_EQ(Mode(person), EFullBodyMode_VerticalFall);

    Character* const player = Player({4.0f, 5.0f, 0.0f, 1.0f});
    // The counters belong to the class and not to one player, so the test writes them directly
    // instead of stepping. At 9 the player keeps standing without ground; at 10 the same contact
    // starts the fall.
    OnFootAnimController::ResetPlayerCounters(9, 0);
    Controller(player).HandleGroundContact(NoGround());
    EXPECT_EQ(Mode(player), EFullBodyMode_Stand);
    OnFootAnimController::ResetPlayerCounters(10, 0);
    Controller(player).HandleGroundContact(NoGround());
    EXPECT_EQ(Mode(player), EFullBodyMode_VerticalFall);
}

TEST_F(OnFootGroundTest, ABigDropFallsWithClipOneTwentyNineASmallOneWithOneThirtyAndRunsOn)
{
    // With the counter at 10 the player may fall at once, so only the size of the drop decides
    // what happens.
    OnFootAnimController::ResetPlayerCounters(10, 0);
    Character* const player = Player({0.0f, 1.0f, 0.0f, 1.0f});
    Controller(player).HandleGroundContact(Grounded(0.0f, {0.0f, 1.0f, 0.0f, 0.0f}, 1.0f));
    EXPECT_EQ(Mode(player), EFullBodyMode_VerticalFall);
    EXPECT_EQ(Clip(player), 129);

    Character* const other = Player({5.0f, 0.5f, 0.0f, 1.0f});
    // The counters are shared between players, so they are set again after the first player's
    // contact and before the second's.
    OnFootAnimController::ResetPlayerCounters(10, 0);
    Controller(other).HandleGroundContact(Grounded(0.0f, {0.0f, 1.0f, 0.0f, 0.0f}, 0.5f));
    ASSERT_EQ(Mode(other), EFullBodyMode_VerticalFall);
    EXPECT_EQ(Clip(other), 130);
    // It drops on to the flat ground, lands and runs on.
    ASSERT_GT(StepsUntilMode(other, EFullBodyMode_FallLand, 30), 0);
    EXPECT_NEAR(At(other).y, 0.0f, 1e-4f);
    EXPECT_GT(StepsUntilMode(other, EFullBodyMode_Move, 60), 0);
}

TEST_F(OnFootGroundTest, ASlopeSlideStartsBelowANormalHeightOfPointSevenOneTwo)
{
    struct Case
    {
        float m_height;
        bool m_slides;
    };
    // The limit is strict: a normal height of exactly 0.712, a slope of about 44.6 degrees, still
    // holds the player, and 0.711 slides.
    for (const Case c : {Case{0.712f, false}, Case{0.711f, true}})
    {
        Character* const player = Player({0.0f, 0.0f, 0.0f, 1.0f});
        // Fills in the sideways part so the normal has unit length: for 0.712 it is the root of 1
        // - 0.506944, about 0.702.
        const float side = std::sqrt(1.0f - c.m_height * c.m_height);
        Controller(player).HandleGroundContact(Grounded(0.0f, {side, c.m_height, 0.0f, 0.0f}));
        EXPECT_EQ(Mode(player) == EFullBodyMode_SlopeSlide, c.m_slides) << c.m_height;
        m_manager->RemoveCharacter(player);
    }
}

TEST_F(OnFootGroundTest, APlatformMovingAtTenCarriesTheCharacterAtSeven)
{
    Character* const person = Person();
    GroundContactRecord record = Grounded(0.0f);
    record.m_groundVelocity = Vector4{10.0f, 0.0f, 0.0f, 0.0f};
    // Calls the contact directly with no world step between, so the ground's velocity is the only
    // thing that moves the person. Seven units over 30 contacts is about 0.233 a contact, 0.7 of
    // the platform's own speed.
    for (int32_t i = 0; i < 30; ++i)
        Controller(person).HandleGroundContact(record);
    EXPECT_NEAR(At(person).x, 7.0f, 1e-3f);
    EXPECT_TRUE(person->GetBody().m_onMovingGround);
}

TEST_F(OnFootGroundTest, ThePlayerSteppingWhereThereIsNoWorldGroundIsPutBack)
{
    Character* const player = Player({1.0f, 0.0f, 1.0f, 1.0f});
    // The previous matrix is the place the player is put back to. The current one is 0.2 further
    // along x, so an x of 1.0 at the end proves the return.
    player->GetBody().m_previousMatrix.m_rows[3] = Vector4{1.0f, 0.0f, 1.0f, 1.0f};
    player->GetBody().m_worldMatrix.m_rows[3] = Vector4{1.2f, 0.0f, 1.0f, 1.0f};
    // At 10 a missing ground would normally start a fall, so standing at the end shows that
    // putting the player back takes precedence.
    OnFootAnimController::ResetPlayerCounters(10, 0);
    // The service table outlives this test, while the ground belongs to the fixture. The entry is
    // therefore cleared right after the call, before the checks.
    ServiceTable[EWorldService_GroundBsp] = &m_ground;
    GroundContactRecord record;
    record.m_worldGroundDistance = -1.0f;
    Controller(player).HandleGroundContact(record);
    ServiceTable[EWorldService_GroundBsp] = nullptr;
    EXPECT_FLOAT_EQ(At(player).x, 1.0f);
    EXPECT_EQ(Mode(player), EFullBodyMode_Stand) << "no fall starts";
}

TEST_F(OnFootGroundTest, ABodyOfMassOneHundredNeverKnocksOverOneHeavierDoes)
{
    RayTestShapes shapes;
    shapes.MakeBox({1.0f, 1.0f, 1.0f, 0.0f}, 3);
    PhysicsBody* const body = AddRayTestBody(*m_physics.Get(), shapes.m_set, {5.0f, 1.0f, 0.0f, 0.0f});
    ASSERT_NE(body, nullptr);
    Character* const person = Person();
    // Nine is fast enough for the impact to be taken at either mass, so the two calls that use it
    // differ only in the body's mass.
    const Vector4 fast{-9.0f, 0.0f, 0.0f, 0.0f};
    body->SetMass(100.0f);
    // True means the impact was taken, not that the person fell: at a mass of exactly 100 it
    // returns true and the person stays standing.
    EXPECT_TRUE(Controller(person).HandleImpact(fast, {-1.0f, 0.0f, 0.0f, 0.0f}, body, 0));
    EXPECT_EQ(Mode(person), EFullBodyMode_Stand);
    // The mass is unchanged since the accepted impact, so the refusal comes from the speed alone.
    EXPECT_FALSE(Controller(person).HandleImpact({-5.0f, 0.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f, 0.0f}, body, 0))
        << "slower than 0.2 a step is not taken";
    body->SetMass(100.5f);
    EXPECT_TRUE(Controller(person).HandleImpact(fast, {-1.0f, 0.0f, 0.0f, 0.0f}, body, 0));
    EXPECT_EQ(Mode(person), EFullBodyMode_KnockedOver);
    EXPECT_EQ(Clip(person), 124);
    // The launch speed is 10 although the body hit at 9, so it is not simply the speed of the
    // impact.
    EXPECT_NEAR(person->GetBody().m_extraVelocity.Length3(), 10.0f, 1e-4f);
    EXPECT_LT(person->GetHealth(), 1.0f);
    // Knocked over, it flies, lands, gets up and stands again.
    EXPECT_GT(StepsUntilMode(person, EFullBodyMode_Stand, 300), 0);
    EXPECT_NEAR(At(person).y, 0.0f, 1e-3f);
}

TEST_F(OnFootGroundTest, AHeavyBodyTakenByTheContactMovesNothingAndReportsNoGround)
{
    RayTestShapes shapes;
    shapes.MakeBox({1.0f, 1.0f, 1.0f, 0.0f}, 3);
    PhysicsBody* const body = AddRayTestBody(*m_physics.Get(), shapes.m_set, {1.2f, 1.0f, 0.0f, 0.0f});
    ASSERT_NE(body, nullptr);
    body->SetMass(1500.0f);
    body->SetLinearVelocity(Vector4{-12.0f, 0.0f, 0.0f, 0.0f});
    // Runs after the body is in the world, so that the broadphase the probe searches has the box's
    // current bounds.
    RefreshBroadphaseEndpoints(*m_physics.Get());
    Character* const person = Person({0.0f, 0.0f, 0.0f, 1.0f});
    // Previous and current positions agree, so any change in x after the probe would have to come
    // from resolving the contact.
    person->GetBody().m_previousMatrix.m_rows[3] = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    WorldProbeRecord record;
    record.m_capsuleCentre = Vector4{0.0f, 1.05f, 0.0f, 0.0f};
    // The ray starts 0.3 above the feet and points straight down for 100 units, long enough to
    // reach the ground. The missing ground in the result thus comes from the impact and not from a
    // short ray.
    record.m_ray = RayDescriptor{nullptr, Vector4{0.0f, 0.3f, 0.0f, 0.0f}, Vector4{0.0f, -1.0f, 0.0f, 0.0f}, 100.0f, 511};
    WorldProbeResult result;
    EXPECT_FALSE(CharacterWorldProbe(*person, record, result, true));
    EXPECT_EQ(Mode(person), EFullBodyMode_KnockedOver);
    EXPECT_NEAR(At(person).x, 0.0f, 1e-6f) << "the resolution moved nothing";
    EXPECT_EQ(Controller(person).GetLastGroundContact().m_grounded, 0) << "no ground reported";
}

TEST_F(OnFootGroundTest, EveryThrowEntryEndsOnTheGroundInGetUpStandOrDead)
{
    using Entry = void (OnFootAnimController::*)();
    // Pointers to the entry methods let one loop put all five throws through the same checks, each
    // with a new person.
    const Entry entries[] = {&OnFootAnimController::EnterThrownOff, &OnFootAnimController::EnterEjectedFatal,
                             &OnFootAnimController::EnterJumpOff, &OnFootAnimController::EnterBailOut,
                             &OnFootAnimController::EnterFallOut};
    for (const Entry entry : entries)
    {
        Character* const person = Person({0.0f, 0.5f, 0.0f, 1.0f});
        (Controller(person).*entry)();
        // Getting up passes before the loop ends in Stand, so it has to be remembered as it
        // happens. An entry that left the person standing would skip the loop and fail this check.
        bool sawGetUp = false;
        for (int32_t i = 0; i < 400 && Mode(person) != EFullBodyMode_Stand && Mode(person) != EFullBodyMode_Dead; ++i)
        {
            Step();
            sawGetUp = sawGetUp || Mode(person) == EFullBodyMode_GetUp;
        }
        const int32_t mode = Mode(person);
        EXPECT_TRUE(mode == EFullBodyMode_Stand || mode == EFullBodyMode_Dead) << "ended in " << mode;
        // A fatal end may skip getting up; a person who ends standing must have gone through it.
        EXPECT_TRUE(sawGetUp || mode == EFullBodyMode_Dead);
        EXPECT_NEAR(At(person).y, 0.0f, 0.02f);
        EXPECT_FALSE(Controller(person).IsAirborne());
        m_manager->RemoveCharacter(person);
    }
}

TEST_F(OnFootGroundTest, LaunchingWithAVelocityAlongTheGroundStaysFinite)
{
    Character* const person = Person();
    person->GetBody().m_groundNormal = Vector4{0.0f, 1.0f, 0.0f, 0.0f};
    // The velocity has no part along the normal, since (3, 0, 0) dot (0, 1, 0) is 0. Dividing by
    // that part would give infinities or NaN, hence the finite checks.
    Controller(person).LaunchIntoAir(Vector4{3.0f, 0.0f, 0.0f, 0.0f}, true);
    const Vector4& v = person->GetBody().m_extraVelocity;
    EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    EXPECT_GT(v.y, 0.0f) << "pushed off the ground";
    // The launch speed is held to 5, with a small allowance for rounding.
    EXPECT_LE(v.Length3(), 5.0f + 1e-4f);
    EXPECT_TRUE(Controller(person).IsAirborne());
    EXPECT_EQ(Mode(person), EFullBodyMode_FallOut);
}

TEST_F(OnFootGroundTest, ACharacterLaunchedFromItsVehicleLetsGoOfItKeepingItsSeatPositionAndClass)
{
    SystemTestBody* const car = Spawn(Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    Character* const driver = AtWheel(car, 5);
    ASSERT_NE(driver, nullptr);
    // Linked as through a getting out at speed.
    ASSERT_TRUE(driver->SetLinkedVehicle(car, 0));
    ASSERT_EQ(driver->GetCurrentVehicle(), car);
    // A reference to the live body, so the checks after the launch read what the launch wrote.
    CharacterBody& b = driver->GetBody();
    // Values the reset would clear, were they not kept.
    b.m_seatClass = 3;
    b.m_seatPosition = 2;
    // Copied before the launch, because reading them through the reference afterwards would
    // compare each field with itself.
    const int32_t seatClass = b.m_seatClass;
    const int32_t seatPosition = b.m_seatPosition;
    Controller(driver).LaunchIntoAir(Vector4{0.0f, 2.0f, 3.0f, 0.0f}, false);
    EXPECT_EQ(b.m_linkedVehicle, nullptr);
    EXPECT_EQ(driver->GetCurrentVehicle(), nullptr) << "the vehicle state is reset, not only the link";
    EXPECT_EQ(driver->GetState(), ECharacterState_OnFoot);
    EXPECT_EQ(b.m_seatType, -1);
    EXPECT_EQ(b.m_seatClass, seatClass);
    EXPECT_EQ(b.m_seatPosition, seatPosition);
    EXPECT_TRUE(Controller(driver).IsAirborne());
    EXPECT_EQ(Mode(driver), EFullBodyMode_FallOut);
    m_manager->RemoveCharacter(driver);
}

TEST_F(OnFootGroundTest, ACharacterGettingOutThatLandsOnSomethingLetsGoOfItsVehicle)
{
    SystemTestBody* const car = Spawn(Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    Character* const driver = AtWheel(car, 5);
    ASSERT_NE(driver, nullptr);
    ASSERT_TRUE(driver->SetLinkedVehicle(car, 0));
    CharacterBody& b = driver->GetBody();
    // The state is set by hand, so the test reaches the release without playing the getting out.
    b.m_state = ECharacterState_GettingOut;
    b.m_seatClass = 3;
    // The first argument allows the release and the second asks to keep the seat class. With the
    // first false, the link to the car must survive.
    EXPECT_FALSE(driver->FinishLeavingOnContact(false, true)) << "without the flag nothing is let go";
    EXPECT_EQ(b.m_linkedVehicle, car);
    EXPECT_TRUE(driver->FinishLeavingOnContact(true, true));
    EXPECT_EQ(b.m_linkedVehicle, nullptr);
    EXPECT_EQ(driver->GetCurrentVehicle(), nullptr);
    EXPECT_EQ(driver->GetState(), ECharacterState_OnFoot);
    EXPECT_EQ(b.m_seatType, -1);
    EXPECT_EQ(b.m_seatClass, 3) << "kept when asked";
    EXPECT_FALSE(driver->FinishLeavingOnContact(true, true)) << "nothing left to let go";
    m_manager->RemoveCharacter(driver);
}
} // namespace
