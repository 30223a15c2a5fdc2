/*
 * Checks the state a car carries from step to step: awake, asleep, frozen or kinematic, the
 * handling in use, and the snapshots it writes and reads. Time is counted in steps of 1/120
 * second, so the step counts are chosen to fall just before or after the two seconds of stillness
 * that send a car to sleep. The fixture's body plays the owner, whose answers about loose parts
 * and a partner decide whether the car may change state.
 */
#include "tests/vehicles/dynamics/CarDynamicsFixture.h"

#include "vehicles/bodies/VehicleBodyRules.h"
#include "vehicles/dynamics/DynamicsCreationRecord.h"
#include "vehicles/VehicleDefaultHandling.h"

#include "physics/world/MotionState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
constexpr float kStateDegrees = 3.14159265f / 180.0f;

Quaternion TurnAboutUp(float degrees)
{
    // A quaternion holds half the angle: 9.6 degrees gives sin 4.8 = 0.0837 for y and cos 4.8 =
    // 0.9965 for w.
    const float half = 0.5f * degrees * kStateDegrees;
    return Quaternion{0.0f, std::sin(half), 0.0f, std::cos(half)};
}
} // namespace

TEST_F(CarDynamicsFixture, AnUntouchedCarFallsAsleepAfterTwoSeconds)
{
    CarDynamics& car = MakeCar();
    // 234 steps are 1.95 s, just short of the limit, and ten more make 2.03 s, just past it.
    StepCar(234);
    EXPECT_EQ(car.GetPhysicsState(), VehicleDynamics::EPhysicsState_Awake);
    StepCar(10);
    EXPECT_EQ(car.GetPhysicsState(), VehicleDynamics::EPhysicsState_Asleep);
    EXPECT_EQ(car.GetPhysicsBody()->GetMotionState(), EMotionState_Asleep);
}

// One move of a resting car: metres along x, degrees about the up axis, and whether the rest
// detector has to take it for a move.
struct RestWakeCase
{
    const char* m_name;
    float m_push;
    float m_turnDegrees;
    bool m_wakes;
};

class CarRestWake : public CarDynamicsFixture, public testing::WithParamInterface<RestWakeCase>
{
};

TEST_P(CarRestWake, APushOverATenthOfAMetreOrATurnOverNinePointSixDegreesCountsAsAMove)
{
    const RestWakeCase& c = GetParam();
    CarDynamics& car = MakeCar();
    // 100 steps are 0.83 s of stillness, and the 145 after the move are another 1.21 s. Together
    // they pass two seconds, but the second part alone does not, so only a car whose count was
    // restarted is still awake.
    StepCar(100);
    PhysicsBody* body = car.GetPhysicsBody();
    const Vector4 position = body->GetPosition();
    // The body is placed, not pushed, so it gains no speed. The car was created level and
    // unturned, so the new orientation differs from the old by exactly the case's angle.
    body->SetPositionAndOrientation({position.x + c.m_push, position.y, position.z, 1.0f}, TurnAboutUp(c.m_turnDegrees));
    // A move restarts the two seconds: the car that was not seen moving is asleep by now.
    StepCar(145);
    EXPECT_EQ(car.GetPhysicsState(),
              c.m_wakes ? VehicleDynamics::EPhysicsState_Awake : VehicleDynamics::EPhysicsState_Asleep);
}

TEST_F(CarDynamicsFixture, AnAsleepCarWakesWhenItsBodyIsPushed)
{
    CarDynamics& car = MakeCar();
    StepCar(250);
    ASSERT_EQ(car.GetPhysicsState(), VehicleDynamics::EPhysicsState_Asleep);
    PhysicsBody* body = car.GetPhysicsBody();
    const Vector4 position = body->GetPosition();
    // 0.11 m is just over the tenth of a metre that counts as a move.
    body->SetPosition({position.x + 0.11f, position.y, position.z, 1.0f});
    StepCar(1);
    EXPECT_EQ(car.GetPhysicsState(), VehicleDynamics::EPhysicsState_Awake);
    // One step lasts 0.0083 s, so a still time under 0.01 s means the count began again with this
    // step.
    EXPECT_LT(car.GetRestDetector().GetStillTime(), 0.01f);
}

// The pairs lie close on both sides of the two limits. The names spell out "Point" because a test
// name may not contain a dot.
INSTANTIATE_TEST_SUITE_P(Moves, CarRestWake,
                         testing::Values(RestWakeCase{"PushJustOverATenth", 0.1001f, 0.0f, true},
                                         RestWakeCase{"PushJustUnderATenth", 0.0999f, 0.0f, false},
                                         RestWakeCase{"TurnOf9Point6Degrees", 0.0f, 9.6f, true},
                                         RestWakeCase{"TurnOf9Point5Degrees", 0.0f, 9.5f, false}),
                         [](const auto& entry) { return std::string(entry.param.m_name); });

TEST_F(CarDynamicsFixture, WhileHoldingAnActiveBodyTheCarSleepsOnlyWhenItsLoosePartsGo)
{
    CarDynamics& car = MakeCar();
    m_body.m_activeBody = car.GetPhysicsBody();
    m_body.m_releaseLooseParts = false;
    // 400 steps are 3.3 s, well past the two seconds, so only the refusal to release the loose
    // parts keeps the car awake.
    StepCar(400);
    EXPECT_EQ(car.GetPhysicsState(), VehicleDynamics::EPhysicsState_Awake);
    EXPECT_GT(m_body.m_looseReleases, 0);
    // The partner message is asked every step while the active body is held.
    EXPECT_EQ(m_body.m_messageKinds.size(), 400u);
    EXPECT_EQ(m_body.m_messageKinds.front(), 47);
    m_body.m_releaseLooseParts = true;
    // The still time went on counting during the refusals, so one step is enough once the body
    // agrees.
    StepCar(1);
    EXPECT_EQ(car.GetPhysicsState(), VehicleDynamics::EPhysicsState_Asleep);
}

TEST_F(CarDynamicsFixture, ACoupledPartnerKeepsTheCarAwake)
{
    CarDynamics& car = MakeCar();
    m_body.m_activeBody = car.GetPhysicsBody();
    m_body.m_partnerAnswer = 1;
    // Over four seconds without a move, yet the still time stays near zero: a partner's answer
    // restarts the count, while refused loose parts only put off the sleep.
    StepCar(500);
    EXPECT_EQ(car.GetPhysicsState(), VehicleDynamics::EPhysicsState_Awake);
    EXPECT_LT(car.GetRestDetector().GetStillTime(), 0.01f);
}

TEST_F(CarDynamicsFixture, HeldThenSimulatedLeavesOwnerKindOneAndTheWorldsGravity)
{
    CarDynamics& car = MakeCar();
    PhysicsBody* body = car.GetPhysicsBody();
    // The second argument is the state the body leaves and the third the one it enters.
    ASSERT_TRUE(ChangeVehiclePhysicsState(car, VehicleBody::EPhysicsState_Simulated, VehicleBody::EPhysicsState_Held));
    EXPECT_EQ(car.GetPhysicsState(), VehicleDynamics::EPhysicsState_Frozen);
    EXPECT_EQ(body->GetOwnerKind(), kVehicleOwnerKindHeld);
    EXPECT_EQ(body->m_motion.m_gravity.y, 0.0f);
    ASSERT_TRUE(ChangeVehiclePhysicsState(car, VehicleBody::EPhysicsState_Held, VehicleBody::EPhysicsState_Simulated));
    EXPECT_EQ(car.GetPhysicsState(), VehicleDynamics::EPhysicsState_Awake);
    EXPECT_EQ(body->GetOwnerKind(), kVehicleOwnerKindRunning);
    // Being held set the body's gravity to zero, so the way back has to restore the world's value
    // or the car would float.
    EXPECT_EQ(body->m_motion.m_gravity.y, m_world->m_gravity.y);
}

TEST_F(CarDynamicsFixture, ARefusingBodyKeepsTheStateAsItWas)
{
    CarDynamics& car = MakeCar();
    m_body.m_activeBody = car.GetPhysicsBody();
    m_body.m_releaseLooseParts = false;
    // Both changes need the body to release its loose parts first, and a refusal leaves the car as
    // it was.
    EXPECT_FALSE(car.Freeze());
    EXPECT_FALSE(car.MakeKinematic());
    EXPECT_FALSE(ChangeVehiclePhysicsState(car, VehicleBody::EPhysicsState_Simulated, VehicleBody::EPhysicsState_Held));
    EXPECT_EQ(car.GetPhysicsState(), VehicleDynamics::EPhysicsState_Awake);
    // The failed change to held must not have touched the owner kind, which is still the 0 of a
    // new car.
    EXPECT_EQ(car.GetPhysicsBody()->GetOwnerKind(), 0);
    m_body.m_releaseLooseParts = true;
    EXPECT_TRUE(car.MakeKinematic());
    EXPECT_EQ(car.GetPhysicsState(), VehicleDynamics::EPhysicsState_Kinematic);
    EXPECT_EQ(car.GetPhysicsBody()->GetMotionState(), EMotionState_Kinematic);
}

struct SnapshotSpeedCase
{
    const char* m_name;
    Vector4 m_linear;
    Vector4 m_angular;
    int32_t m_size;
};

class CarSnapshotSize : public CarDynamicsFixture, public testing::WithParamInterface<SnapshotSpeedCase>
{
};

TEST_P(CarSnapshotSize, CarriesTheMotionBlockFromAnEighthOfAMetrePerSecond)
{
    const SnapshotSpeedCase& c = GetParam();
    CarDynamics& car = MakeCar();
    car.GetPhysicsBody()->SetLinearVelocity(c.m_linear);
    car.GetPhysicsBody()->SetAngularVelocity(c.m_angular);
    // The size is told before anything is written, so it has to match what WriteSnapshot then
    // produces.
    EXPECT_EQ(car.GetSnapshotSize(), c.m_size);
    DynamicsCreationRecord record;
    DynamicsSnapshotHeader header;
    car.WriteSnapshot(record, header);
    EXPECT_EQ(record.m_size, c.m_size);
    EXPECT_EQ(header.m_firstBlockSize, 36);
}

// The limit itself counts as motion: 0.125 adds the 36-byte block (72 + 36 = 108) and 0.124 does
// not. Either speed, straight or turning, is enough alone.
INSTANTIATE_TEST_SUITE_P(
    Speeds, CarSnapshotSize,
    testing::Values(SnapshotSpeedCase{"AtRest", {0, 0, 0, 0}, {0, 0, 0, 0}, 72},
                    SnapshotSpeedCase{"JustBelowAnEighth", {0.124f, 0, 0, 0}, {0, 0, 0, 0}, 72},
                    SnapshotSpeedCase{"AnEighth", {0.125f, 0, 0, 0}, {0, 0, 0, 0}, 108},
                    SnapshotSpeedCase{"TurningAnEighth", {0, 0, 0, 0}, {0, 0.125f, 0, 0}, 108}),
    [](const auto& entry) { return std::string(entry.param.m_name); });

TEST_F(CarDynamicsFixture, ASnapshotCreatesTheSameCarMoving)
{
    CarDynamics& car = MakeCar({1.0f, 4.0f, 2.0f, 1.0f});
    car.GetPhysicsBody()->SetLinearVelocity({3.0f, 0.0f, -1.0f, 0.0f});
    DynamicsCreationRecord record;
    DynamicsSnapshotHeader header;
    car.WriteSnapshot(record, header);

    CarDynamics copy(&m_blocks);
    ASSERT_TRUE(copy.Initialise(record.GetBytes(), m_body.GetDefinition()));
    Vector4 position;
    Vector4 velocity;
    copy.GetPosition(position);
    copy.GetVelocity(velocity);
    EXPECT_FLOAT_EQ(position.x, 1.0f);
    EXPECT_FLOAT_EQ(position.z, 2.0f);
    EXPECT_FLOAT_EQ(velocity.x, 3.0f);
    EXPECT_FLOAT_EQ(velocity.z, -1.0f);
}

TEST_F(CarDynamicsFixture, WithoutTheMotionBitASnapshotCreatesTheCarAtRest)
{
    CarDynamics& car = MakeCar();
    car.GetPhysicsBody()->SetLinearVelocity({3.0f, 0.0f, 0.0f, 0.0f});
    DynamicsCreationRecord record;
    DynamicsSnapshotHeader header;
    car.WriteSnapshot(record, header);
    ASSERT_EQ(record.m_size, 108);
    // Byte 2 holds the motion bit. With it cleared the velocity bytes are still in the record, but
    // the reader passes over them.
    record.m_bytes[2] = 0;
    CarDynamics copy(&m_blocks);
    ASSERT_TRUE(copy.Initialise(record.GetBytes(), m_body.GetDefinition()));
    Vector4 velocity;
    copy.GetVelocity(velocity);
    EXPECT_EQ(velocity.x, 0.0f);
    EXPECT_EQ(copy.GetSnapshotSize(), 72);
}

TEST_F(CarDynamicsFixture, BlendingSnapshotsAtZeroKeepsTheFirstWheelValues)
{
    CarDynamics& car = MakeCar();
    EXPECT_EQ(car.GetLayout().m_size, 96);
    EXPECT_EQ(car.GetLayout().m_alignment, 16);
    DynamicsMotionSnapshot a;
    DynamicsMotionSnapshot b;
    car.Write(a);
    b = a;
    for (int32_t i = 0; i < 8; ++i)
    {
        // The two snapshots differ in every wheel value, so any share of the second one in a blend
        // at 0 would show.
        a.m_wheelCompressions[i] = 0.01f * float(i);
        b.m_wheelCompressions[i] = 0.9f;
    }
    b.m_position.x += 10.0f;
    car.Read(a, &b, 0.0f);
    // The snapshot has room for eight wheels, but this car has four to compare.
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(car.GetWheel(i)->m_compression, a.m_wheelCompressions[i]) << i;
    // Halfway between positions 10 m apart is 5 m from the first.
    car.Read(a, &b, 0.5f);
    EXPECT_FLOAT_EQ(car.GetPhysicsBody()->GetPosition().x, a.m_position.x + 5.0f);
}

TEST_F(CarDynamicsFixture, AHandlingOverrideTakesMassInertiaAndSagFromItsBlock)
{
    CarDynamics& car = MakeCar();
    const HandlingBlock& reference = HandlingPresetBlock(EHandlingPreset_ReferenceA);
    // The override acts at once: mass, inertia and the wheels' compression change without a step
    // in between.
    car.SetHandlingOverride(VehicleDynamicsCommon::EHandlingOverride_ReferenceA);
    EXPECT_TRUE(car.HasNoTopSpeedLimit());
    EXPECT_EQ(car.GetPhysicsBody()->GetMass(), reference.GetFloat(0));
    EXPECT_FLOAT_EQ(car.GetPhysicsBody()->GetInertia().y, reference.GetFloat(16) * reference.GetFloat(26));
    EXPECT_EQ(car.GetWheel(1)->m_compression, VehicleDefinition::CarSagOfHandling(reference));
    EXPECT_EQ(car.GetWheelDrawing(1)->m_compression, VehicleDefinition::CarSagOfHandling(reference));

    car.SetHandlingOverride(VehicleDynamicsCommon::EHandlingOverride_None);
    EXPECT_FALSE(car.HasNoTopSpeedLimit());
    EXPECT_EQ(car.GetPhysicsBody()->GetMass(), m_body.GetDefinition()->GetHandling().GetFloat(0));
}

TEST_F(CarDynamicsFixture, TheBodysHandlingIsUsedWithoutAnOverride)
{
    CarDynamics& car = MakeCar();
    // A copy, so the definition's own handling keeps its value.
    HandlingBlock tuned = m_body.GetDefinition()->GetHandling();
    tuned.SetFloat(40, 123.0f);
    m_body.m_handling = &tuned;
    EXPECT_EQ(car.GetHandlingInUse().GetFloat(40), 123.0f);
    car.SetHandlingOverride(VehicleDynamicsCommon::EHandlingOverride_Default);
    // Comparing addresses shows that the override wins over the body's handling and that the
    // default block itself is used, not a copy.
    EXPECT_EQ(&car.GetHandlingInUse(), &VehicleDefaultHandling());
}

TEST_F(CarDynamicsFixture, DrawingBlendsAtTheSubStepPhase)
{
    CarDynamics& car = MakeCar();
    // 25 sub-steps a second over 120 steps is 25 / 120 = 0.2083 of a sub-step for each step.
    EXPECT_FLOAT_EQ(car.GetPhaseStep(), 0.20833334f);
    StepCar(3);
    EXPECT_NEAR(car.GetPhaseFraction(), 3.0f * 25.0f / 120.0f, 1e-5f);
    // 3 + 21 = 24 steps, and 24 * 25 / 120 makes five whole sub-steps.
    StepCar(21);
    EXPECT_EQ(car.GetSubStepCount(), 5);
}

TEST_F(CarDynamicsFixture, AKinematicOrFrozenCarKeepsItsHandlingAndAnswersItsState)
{
    CarDynamics& car = MakeCar();
    ASSERT_TRUE(car.MakeKinematic());
    // The answer tells the car's state: 1 for kinematic, 3 for frozen and 0 for awake. Only with 0
    // is the override taken over.
    EXPECT_EQ(SelectVehicleHandling(&car, VehicleDynamicsCommon::EHandlingOverride_ReferenceA), 1);
    EXPECT_EQ(car.GetHandlingOverride(), VehicleDynamicsCommon::EHandlingOverride_None);
    ASSERT_TRUE(car.Freeze());
    EXPECT_EQ(SelectVehicleHandling(&car, VehicleDynamicsCommon::EHandlingOverride_ReferenceA), 3);
    ASSERT_TRUE(car.Unfreeze());
    EXPECT_EQ(SelectVehicleHandling(&car, VehicleDynamicsCommon::EHandlingOverride_ReferenceA), 0);
    EXPECT_EQ(car.GetHandlingOverride(), VehicleDynamicsCommon::EHandlingOverride_ReferenceA);
}

TEST_F(CarDynamicsFixture, AnAsleepCarWokenIsActiveAgainAndCountsItsRestAfresh)
{
    CarDynamics& car = MakeCar();
    StepCar(250);
    ASSERT_EQ(car.GetPhysicsState(), VehicleDynamics::EPhysicsState_Asleep);
    car.Wake();
    EXPECT_EQ(car.GetPhysicsState(), VehicleDynamics::EPhysicsState_Awake);
    // The world's body has to be woken along with the car, or the two would disagree about being
    // asleep.
    EXPECT_NE(car.GetPhysicsBody()->GetMotionState(), EMotionState_Asleep);
    EXPECT_LT(car.GetRestDetector().GetStillTime(), 0.01f);
}
