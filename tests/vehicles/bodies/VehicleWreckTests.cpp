/*
 * Checks how a vehicle loses wheels, becomes a wreck and takes damage back from a stored record,
 * largely through tables of cases run by googletest. WreckFixture sets neutral strength factors; a
 * test then changes handling values, calls Initialise, acts on m_vehicle and reads back wheel
 * records, tint, parts, torque or the collision shape. Handling values are written before
 * Initialise, and a second Initialise starts the next stage of a test. The stored damage tests
 * take another path: they fill a VehicleBodyState, turn it into bytes with StoredRecord and hand
 * those to Initialise.
 */
#include "physics/world/BodyPool.h"
#include "physics/world/PhysicsBody.h"
#include "tests/vehicles/bodies/DamageTestVehicle.h"
#include "vehicles/bodies/MarkStore.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

// Wheels knocked off, the wreck and the damage a stored state record puts back, on the burning
// test car.

namespace
{
constexpr int32_t kWreckWheelStrengthValue = StandardVehicle::kWheelStrengthValue;
// With this word at 1 a wrecked body takes on the wreck shape; at 0 HasWreckShell stays false even
// after a wreck.
constexpr int32_t kWreckShellSwitchValue = StandardVehicle::kWreckShellSwitch;
// With this word at 1 losing a wheel disables a car too, as it does a motorbike without the word.
constexpr int32_t kWreckLossDisablesValue = StandardVehicle::kWheelLossDisablesValue;
/// The front right wheel (node id 27, wheel index 2) and a point beside it, vehicle space.
constexpr int32_t kWreckHitWheel = 2;
// The point is 0.15 m from the wheel's pivot at (0.75, 0, 1.4), the offsets being 0.05, 0.1 and
// 0.1, so it lies well within the 2 m reach of a wheel hit.
const Vector4 kWreckNearFrontRightWheel{0.8f, 0.1f, 1.5f, 1.0f};
// The class decides what a loss or a wreck does. In the tables below class 1 breaks up and
// tumbles, class 3 breaks up without tumbling and is disabled by a lost wheel, and class 13 is
// only blackened.
constexpr uint8_t kWreckCarClass = 1;
constexpr uint8_t kWreckBikeClass = 3;
constexpr uint8_t kWreckTankClass = 13;

// Leaves the call of Initialise to each test, because many of them must change handling values or
// choose a stored record first.
class WreckFixture : public DamageTest::DamageVehicleFixture
{
protected:
    // The table fixtures pass their own class or model through these arguments; the defaults give
    // the burning car of class 1.
    explicit WreckFixture(uint8_t vehicleClass = kWreckCarClass,
                          const VehicleModelSpec& spec = DamageTest::BurningCarModel())
        : DamageVehicleFixture(vehicleClass, spec)
    {
        // Both factors are 1 so that they drop out of the damage sums, and the strength given to
        // HitWheel is the one the tables can expect in the wheel record.
        Handling().SetFloat(kWreckWheelStrengthValue, 1.0f);
        Handling().SetFloat(DamageTest::kDamageScaleValue, 1.0f);
    }

    /// A wheel hit whose strength comes out as `strength` with the vehicle's own variation (a
    /// millionth more, so that rounding never leaves three hits of 0.5 below 1.5).
    void HitWheel(float strength, const Vector4& point = kWreckNearFrontRightWheel)
    {
        // The matrices are read anew for each hit, since the car may have moved during the steps
        // of WaitOutCooldown.
        Matrix44 world;
        m_vehicle.GetMatrix(world);
        Matrix44 inverse;
        inverse.AssignAffineInverse(world);
        // Divides out the vehicle's variation, a percentage, so that the hit arrives with the
        // wanted strength whatever variation the car has. With a variation of 80 and a strength of
        // 0.5 the impact is 0.5 / 0.8 = 0.625, which the variation brings back to 0.5.
        const float impact = strength / (m_vehicle.GetVariation() * 0.01f) * (1.0f + 1e-6f);
        m_vehicle.ApplyWheelHit(world, inverse, point, impact);
    }
    /// Long enough for a wheel's hit cooldown of 0.25 s to run out.
    void WaitOutCooldown() { RunSteps(36); }
    // Tests compare this count before and after a step, so bodies that the fixture itself put in
    // the pool don't matter.
    int32_t BodyCount() const { return m_world->m_bodyPool->GetActiveCount(); }
    // A wreck's tumble is read here as torque on the body, straight after Wreck and before any
    // physics step has run.
    const Vector4& Torque() const { return Body()->m_motion.m_torque; }
};

// --- Wheel hits -------------------------------------------------------------------------------------

struct WheelHitCase
{
    const char* m_name;
    // Strengths passed to HitWheel in turn, all at the same point beside wheel 2.
    std::vector<float> m_hits;
    // False sends the hits one right after the other, so those after the first fall within the
    // cooldown.
    bool m_waitBetween;
    // Damage expected on wheel 2 after the last hit; the other wheels are expected to stay at 0.
    float m_damage;
    bool m_lost;
};

class WreckWheelHitTable : public WreckFixture, public testing::WithParamInterface<WheelHitCase>
{
};

// Sends the case's hits at one wheel, then checks its summed damage, whether it came off, and that
// no neighbour took a share.
TEST_P(WreckWheelHitTable, AddsStrongEnoughHitsOutsideTheCooldown)
{
    const WheelHitCase& c = GetParam();
    Initialise();
    for (size_t i = 0; i < c.m_hits.size(); ++i)
    {
        // There is no wait before the first hit: a newly set up wheel has no cooldown running and
        // must take it at once.
        if (i > 0 && c.m_waitBetween)
            WaitOutCooldown();
        HitWheel(c.m_hits[i]);
    }
    const StandardVehicle::WheelRecord& wheel = m_vehicle.GetWheelRecord(kWreckHitWheel);
    EXPECT_NEAR(wheel.m_damage, c.m_damage, 1e-5f);
    EXPECT_EQ(m_vehicle.IsWheelLost(kWreckHitWheel), c.m_lost);
    // Only one wheel is ever hit here, so the answer for the whole vehicle must match that of
    // wheel 2.
    EXPECT_EQ(m_vehicle.HasLostWheel(), c.m_lost);
    // Catches a hit that is booked on the wrong wheel or spread over several, which the check of
    // wheel 2 alone could miss.
    for (int32_t other = 0; other < StandardVehicle::kWheelCount; ++other)
    {
        const float expected = other == kWreckHitWheel ? c.m_damage : 0.0f;
        EXPECT_NEAR(m_vehicle.GetWheelRecord(other).m_damage, expected, 1e-5f) << "wheel " << other;
    }
}

// The cases fix the limits of a hit. A strength of 0.2 is too weak while 0.3 counts in full, and
// 3.0 is cut to 1.0. Damage adds up over hits outside the cooldown: 0.5 + 0.5 = 1.0 keeps the
// wheel, and a third 0.5 makes 1.5 and takes it off. Without waiting, the same three hits leave
// just the first 0.5. A strength that is not a number must leave the sum at 0, as adding it would
// spoil the sum for good.
INSTANTIATE_TEST_SUITE_P(
    Cases, WreckWheelHitTable,
    testing::Values(WheelHitCase{"WeakHitIgnored", {0.2f}, true, 0.0f, false},
                    WheelHitCase{"HitAdds", {0.3f}, true, 0.3f, false},
                    WheelHitCase{"TwoHitsKeepTheWheel", {0.5f, 0.5f}, true, 1.0f, false},
                    WheelHitCase{"ThirdHitTakesTheWheelOff", {0.5f, 0.5f, 0.5f}, true, 1.5f, true},
                    WheelHitCase{"HitWithinTheCooldownIgnored", {0.5f, 0.5f, 0.5f}, false, 0.5f, false},
                    WheelHitCase{"StrongHitCountsAsOne", {3.0f}, true, 1.0f, false},
                    WheelHitCase{"NotANumberIgnored", {std::nanf("")}, true, 0.0f, false}),
    DamageTest::CaseName<WheelHitCase>);

TEST_F(WreckFixture, AHitFartherThanTwoMetresFromEveryWheelDoesNothing)
{
    Initialise();
    // The point is 3 m above the vehicle's origin, about 3.4 m from the pivot of wheel 2. The
    // strength of 1.0 would count at closer range, so distance is what rejects the hit.
    HitWheel(1.0f, Vector4{0.0f, 3.0f, 0.0f, 1.0f});
    for (int32_t wheel = 0; wheel < StandardVehicle::kWheelCount; ++wheel)
        EXPECT_EQ(m_vehicle.GetWheelRecord(wheel).m_damage, 0.0f);
}

// Follows a detached wheel into the physics world: the piece is handed to the lender with a body
// of its own, starting where the wheel sat.
TEST_F(WreckFixture, ALostWheelRollsAwayAsALoosePiece)
{
    Initialise();
    const int32_t bodies = BodyCount();
    m_vehicle.DetachWheel(2, Body()->GetTransform());
    EXPECT_TRUE(m_vehicle.IsWheelLost(kWreckHitWheel));
    // The asserts stop the test before the piece or its body is used, as the checks below read
    // through both.
    ASSERT_EQ(m_lender.m_pieces.size(), 1u);
    const DetachedPieceRecord& piece = m_lender.m_pieces[0];
    ASSERT_NE(piece.m_body, nullptr);
    // The wheel adds one body to the pool, and the car keeps its own.
    EXPECT_EQ(BodyCount(), bodies + 1);
    EXPECT_EQ(piece.m_body->GetMass(), 10.0f);
    EXPECT_EQ(piece.m_body->GetCollisionGroup(), 2);
    EXPECT_EQ(piece.m_body->GetFlags(), 207u);
    // At the wheel's pivot (0.75, 0, 1.4) on the body at (0, 1, 0); thrown along +x for wheel 2.
    const Vector4 at = piece.m_body->GetPosition();
    EXPECT_NEAR(at.x, 0.75f, 1e-4f);
    EXPECT_NEAR(at.y, 1.0f, 1e-4f);
    EXPECT_NEAR(at.z, 1.4f, 1e-4f);
    EXPECT_NEAR(piece.m_body->GetLinearVelocity().x, 2.5f, 1e-4f);
    // The piece carries the car's tint along, so a wheel matches the car it came from.
    EXPECT_EQ(piece.m_paintColour.x, m_vehicle.GetTint().x);
}

// A refused piece must not leave its body behind in the pool, yet the wheel still counts as lost.
TEST_F(WreckFixture, AWheelPieceTheWorldDoesNotTakeLeavesThePhysicsWorld)
{
    Initialise();
    // Makes the lender turn the piece down when DetachWheel offers it.
    m_lender.m_takePieces = false;
    const int32_t bodies = BodyCount();
    m_vehicle.DetachWheel(1, Body()->GetTransform());
    // DetachWheel numbers the wheels differently from IsWheelLost: its number 1 is wheel index 0,
    // while number 2 in the test above is wheel index 2.
    EXPECT_TRUE(m_vehicle.IsWheelLost(0));
    EXPECT_EQ(BodyCount(), bodies);
}

struct WheelLossCase
{
    const char* m_name;
    uint8_t m_class;
    // Value written to the handling word kWreckLossDisablesValue before the vehicle is set up.
    bool m_lossDisables;
    // Stored damage expected once the wheel is off: the starting 0.2 if the loss does no more, 1.0
    // if it disables the vehicle.
    float m_damage;
};

class WreckWheelLossTable : public WreckFixture, public testing::WithParamInterface<WheelLossCase>
{
protected:
    // GetParam is static and googletest sets the parameter before it builds the fixture, so the
    // class can already be read while the base is constructed.
    WreckWheelLossTable() : WreckFixture(GetParam().m_class) {}
};

TEST_P(WreckWheelLossTable, LosingAWheelDisablesMotorbikes)
{
    const WheelLossCase& c = GetParam();
    Handling().SetWord(kWreckLossDisablesValue, c.m_lossDisables ? 1u : 0u);
    Initialise();
    // Starting at 0.2 tells an untouched value apart both from a cleared one and from the 1.0 of a
    // disabled vehicle.
    m_vehicle.SetDamageValues(0.2f, 0.0f);
    // Three hits of 0.5 outside the cooldown reach the 1.5 at which the wheel comes off.
    for (int32_t hit = 0; hit < 3; ++hit)
    {
        WaitOutCooldown();
        HitWheel(0.5f);
    }
    ASSERT_TRUE(m_vehicle.IsWheelLost(kWreckHitWheel));
    EXPECT_FLOAT_EQ(m_vehicle.GetStoredDamage(), c.m_damage);
}

// The class and the handling word each suffice: a motorbike goes to 1.0 with the word at 0, and a
// car does so with the word at 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, WreckWheelLossTable,
    testing::Values(WheelLossCase{"Car", kWreckCarClass, false, 0.2f},
                    WheelLossCase{"Motorbike", kWreckBikeClass, false, 1.0f},
                    WheelLossCase{"CarWhoseWheelLossDisables", kWreckCarClass, true, 1.0f}),
    DamageTest::CaseName<WheelLossCase>);

// Two separate conditions block a wheel hit, each tested with a strength of 0.5 that would
// otherwise count.
TEST_F(WreckFixture, NoWheelHitsWithTheHandlingSwitchOrRewardOne)
{
    Handling().SetWord(StandardVehicle::kNoWheelHitsValue, 1u);
    Initialise();
    HitWheel(0.5f);
    EXPECT_EQ(m_vehicle.GetWheelRecord(kWreckHitWheel).m_damage, 0.0f);

    // Clears the switch before the second stage, so that the reward alone can hold the hit back.
    Handling().SetWord(StandardVehicle::kNoWheelHitsValue, 0u);
    Initialise();
    m_vehicle.SetPhysicsLevel(1);
    // Reward 1 is bit 1 of the mask; it is tested with the physics level at 1.
    m_rewards.m_mask = 1u << 1;
    HitWheel(0.5f);
    EXPECT_EQ(m_vehicle.GetWheelRecord(kWreckHitWheel).m_damage, 0.0f);
}

// --- The wreck --------------------------------------------------------------------------------------

struct WreckCase
{
    const char* m_name;
    uint8_t m_class;
    // True sets limit 1 to zero before the wreck, which must then change nothing.
    bool m_limitOneZero;
    bool m_wrecked;
    // Kept apart from m_wrecked because a vehicle can be blackened without counting as a wreck, as
    // class 13 shows.
    bool m_blackened;
    bool m_wheelsOff;
    bool m_tumbles;
};

class WreckTable : public WreckFixture, public testing::WithParamInterface<WreckCase>
{
protected:
    WreckTable() : WreckFixture(GetParam().m_class) {}
};

// Wrecks a fresh vehicle and compares tint, wheels, tyres, torque, parts and lamps with the case.
TEST_P(WreckTable, BlackensBreaksAndTumblesByTheVehicle)
{
    const WreckCase& c = GetParam();
    Initialise();
    // Gives all three axes a moment, so that a tumble can show on each of them; an axis with a
    // moment of zero gets no torque.
    Body()->SetInertia(Vector4{400.0f, 1500.0f, 1300.0f, 0.0f});
    if (c.m_limitOneZero)
        m_vehicle.SetLimit(1, 0.0f);
    m_vehicle.Wreck();
    EXPECT_EQ(m_vehicle.IsWrecked(), c.m_wrecked);
    EXPECT_EQ(m_vehicle.GetTint().x == 0.0f && m_vehicle.GetTint().y == 0.0f && m_vehicle.GetTint().z == 0.0f,
              c.m_blackened);
    for (int32_t wheel = 0; wheel < 4; ++wheel)
    {
        // Goes from node ids to wheel indices through the definition, since the two run in
        // different orders: node 27 is wheel index 2.
        const int32_t index = VehicleDefinition::WheelIndexOfNode(uint16_t(std::array<int, 4>{28, 27, 30, 29}[wheel]));
        EXPECT_EQ(m_vehicle.IsWheelLost(index), c.m_wheelsOff) << "wheel " << index;
        // A wheel taken off by a wreck also reports a flat tyre.
        EXPECT_EQ(m_vehicle.IsTyreFlat(index), c.m_wheelsOff) << "wheel " << index;
    }
    // The torque depends on random draws, so the case only says whether there is one, not how
    // large it is.
    const bool tumbling = Torque().x != 0.0f || Torque().y != 0.0f || Torque().z != 0.0f;
    EXPECT_EQ(tumbling, c.m_tumbles);
    EXPECT_TRUE(std::isfinite(Torque().x) && std::isfinite(Torque().y) && std::isfinite(Torque().z));
    // Without the blackening, parts and lamps aren't marked as damaged, so the checks below don't
    // apply.
    if (!c.m_blackened)
        return;
    // Every part shows full side damage and broken glass; the lamps are broken.
    for (int32_t part = 0; part < m_definition->GetPartCount(); ++part)
    {
        const VehiclePartRecord& record = *m_vehicle.FindPart(part);
        EXPECT_EQ(record.m_sideDamageA, 1.0f) << "part " << part;
        EXPECT_EQ(record.m_sideDamageB, 1.0f) << "part " << part;
    }
    for (int32_t light = 0; light < m_definition->GetLightCount(); ++light)
        EXPECT_NE(m_vehicle.GetSwitchedNode(light).m_broken, 0) << "light " << light;
    // Breaking parts off: the doors, the bonnet and the boot come off.
    for (const int32_t part : {PartsTest::kLeftDoorPart, PartsTest::kRightDoorPart, PartsTest::kBonnetPart,
                               PartsTest::kBootPart})
        EXPECT_EQ(m_vehicle.FindPart(part)->m_state == EPartState_Detached, c.m_wrecked) << "part " << part;
}

// Limit 1 at zero stops the wreck entirely. Class 13 is blackened with its parts and lamps
// damaged, yet keeps its wheels and doors, gets no torque and doesn't count as wrecked. A
// motorbike breaks up like a car but gets no torque.
INSTANTIATE_TEST_SUITE_P(
    Cases, WreckTable,
    testing::Values(WreckCase{"Car", kWreckCarClass, false, true, true, true, true},
                    WreckCase{"LimitOneZero", kWreckCarClass, true, false, false, false, false},
                    WreckCase{"ClassThirteenKeepsItsParts", kWreckTankClass, false, false, true, false, false},
                    WreckCase{"MotorbikeWithoutTumble", kWreckBikeClass, false, true, true, true, false}),
    DamageTest::CaseName<WreckCase>);

// Checks who is harmed by a wreck, by how much and how often, with characters that record each
// harm they receive.
TEST_F(WreckFixture, AWreckHarmsEveryoneSeatedAndTheDriver)
{
    Initialise();
    DamageTest::HarmRecordingCharacter onSeat;
    DamageTest::HarmRecordingCharacter onSeatZero;
    DamageTest::HarmRecordingCharacter driver;
    ASSERT_TRUE(m_vehicle.AddPassenger(&onSeatZero, 0));
    ASSERT_TRUE(m_vehicle.AddPassenger(&onSeat, 1));
    m_vehicle.SetOccupantAtWheel(&driver, 1);
    m_vehicle.Wreck();
    ASSERT_EQ(onSeat.m_amounts.size(), 1u);
    EXPECT_EQ(onSeat.m_amounts[0], 1000.0f);
    EXPECT_EQ(onSeat.m_vehicles[0], &m_vehicle);
    // Place 0 is left out when passengers are harmed; the driver is reached through
    // SetOccupantAtWheel instead.
    EXPECT_TRUE(onSeatZero.m_amounts.empty());
    ASSERT_EQ(driver.m_amounts.size(), 1u);
    EXPECT_EQ(driver.m_amounts[0], 1000.0f);

    // A second wreck does nothing; a driver not seated is spared.
    m_vehicle.Wreck();
    EXPECT_EQ(driver.m_amounts.size(), 1u);
    // A vehicle that still counted as wrecked would ignore the next call, and the unchanged count
    // would prove nothing about the driver.
    ASSERT_TRUE(m_vehicle.Reset());
    m_vehicle.SetOccupantAtWheel(&driver, 0);
    m_vehicle.Wreck();
    EXPECT_EQ(driver.m_amounts.size(), 1u);
}

// The two conditions act at different depths: the reward stops a wreck before it begins, while
// frozen dynamics stop it after the blackening.
TEST_F(WreckFixture, NoWreckWhileTheDamageRewardsApplyOrTheDynamicsAreFrozen)
{
    Initialise();
    m_vehicle.SetPhysicsLevel(1);
    // Reward 4 is bit 4 of the mask; the tint staying at 1.0 shows that not even the blackening
    // happened.
    m_rewards.m_mask = 1u << 4;
    m_vehicle.Wreck();
    EXPECT_FALSE(m_vehicle.IsWrecked());
    EXPECT_EQ(m_vehicle.GetTint().x, 1.0f);

    // Lifts the reward, so that the frozen dynamics alone decide the second stage.
    m_rewards.m_mask = 0;
    m_dynamics.m_physicsState = 1;
    m_vehicle.Wreck();
    EXPECT_FALSE(m_vehicle.IsWrecked()) << "frozen dynamics keep the parts on: no wreck";
    EXPECT_EQ(m_vehicle.GetTint().x, 0.0f);
    EXPECT_EQ(m_vehicle.FindPart(PartsTest::kLeftDoorPart)->m_state, EPartState_Intact);
}

// Makes the same UpdateDamage call twice and changes only the reward mask in between, so the mask
// alone decides whether the car is wrecked.
TEST_F(WreckFixture, AnExplosionCloseByWrecksTheCarUnlessTheDamageRewardsApply)
{
    Initialise();
    m_vehicle.SetPhysicsLevel(1);
    m_rewards.m_mask = 1u << 4;
    m_vehicle.UpdateDamage();
    EXPECT_FALSE(m_vehicle.IsWrecked());
    m_rewards.m_mask = 0;
    m_vehicle.UpdateDamage();
    EXPECT_TRUE(m_vehicle.IsWrecked());
    EXPECT_EQ(m_vehicle.GetTint().x, 0.0f);
}

TEST_F(WreckFixture, ATumbleAboutAnAxisWithoutMomentIsZero)
{
    Initialise();
    // Only the y axis has a moment. Dividing by the zero moments of x and z would give an infinite
    // torque, so those axes must come out as exactly 0.
    Body()->SetInertia(Vector4{0.0f, 2.0f, 0.0f, 0.0f});
    // Fixes the three random draws, so that the torque about y has one known value: 480400 / 2 =
    // 240200.
    m_random.m_script = {1.0f, 1.0f, 1.0f};
    m_vehicle.Wreck();
    ASSERT_TRUE(m_vehicle.IsWrecked());
    EXPECT_EQ(Torque().x, 0.0f);
    EXPECT_FLOAT_EQ(Torque().y, 480400.0f / 2.0f);
    EXPECT_EQ(Torque().z, 0.0f);
}

TEST_F(WreckFixture, TheWreckShellGoesOnOnlyWithTheModelsSwitch)
{
    Handling().SetWord(kWreckShellSwitchValue, 0u);
    Initialise();
    m_vehicle.Wreck();
    EXPECT_FALSE(m_vehicle.HasWreckShell());

    // Repeats the wreck on a newly set up car with the switch on; now the body and the vehicle
    // must both name the wreck shape.
    Handling().SetWord(kWreckShellSwitchValue, 1u);
    Initialise();
    m_vehicle.Wreck();
    ASSERT_NE(m_vehicle.FindWreckShape(), nullptr);
    EXPECT_TRUE(m_vehicle.HasWreckShell());
    EXPECT_EQ(Body()->GetShapeSet(), m_vehicle.FindWreckShape());
    EXPECT_EQ(m_vehicle.GetCollisionShapeInUse(), m_vehicle.FindWreckShape());
}

// Neither setting another shape nor restoring the usual one may take the wreck shape off a wreck's
// body.
TEST_F(WreckFixture, AWreckKeepsItsShellWhateverShapeIsSetOrRestored)
{
    Handling().SetWord(kWreckShellSwitchValue, 1u);
    Initialise();
    m_vehicle.Wreck();
    ASSERT_TRUE(m_vehicle.HasWreckShell());
    m_vehicle.SetCollisionShape(nullptr);
    EXPECT_EQ(Body()->GetShapeSet(), m_vehicle.FindWreckShape());
    m_vehicle.RestoreCollisionShape();
    EXPECT_EQ(Body()->GetShapeSet(), m_vehicle.FindWreckShape());
    EXPECT_EQ(m_vehicle.GetCollisionShapeInUse(), m_vehicle.FindWreckShape());
}

// --- Stored damage ----------------------------------------------------------------------------------

/// The base test car with eleven more body parts: twelve in all.
VehicleModelSpec TwelvePartModel()
{
    VehicleModelSpec spec = PartsTest::BaseCarModel();
    // Replaces the base car's flags rather than adding to them.
    spec.m_modelFlags = EVehicleModelFlag_Burns;
    for (int32_t i = 0; i < 11; ++i)
    {
        // The parts are lined up along z in steps of 0.1 m, from 0 to 1.0, each with a mass value
        // of 5.
        spec.m_parts.push_back(
            VehicleModelPartSpec{PartsTest::Translation({0.0f, 1.0f, float(i) * 0.1f, 1.0f}), 5.0f, {1.0f, 1.0f, 1.0f, 0.0f}});
        VehicleModelNodeSpec node;
        node.m_kind = 1;
        node.m_id = uint16_t(100 + i);
        node.m_parent = 0;
        // Part 0 is the base car's own, so the added nodes point to parts 1 to 11.
        node.m_part = 1 + i;
        spec.m_nodes.push_back(node);
    }
    return spec;
}

/// The parts test car whose right door holds a window, then two lamp covers.
VehicleModelSpec WindowAndLampsModel()
{
    VehicleModelSpec spec = DamageTest::BurningCarModel();
    // Cuts or fills the list to exactly the right door's first index, so that the window lands
    // there and the two covers at the next two.
    spec.m_paneRecords.resize(size_t(PartsTest::kRightDoorFirstPane));
    spec.m_paneRecords.push_back(PartsTest::Pane({0.9f, 0.9f, 0.7f, 1.0f}, {0.9f, 0.9f, 0.7f, 1.0f}, 1, 0.0f));
    spec.m_paneRecords.push_back(PartsTest::Pane({0.9f, 0.9f, 0.5f, 1.0f}, {0.9f, 0.9f, 0.5f, 1.0f}, 0, 0.0f));
    spec.m_paneRecords.push_back(PartsTest::Pane({0.9f, 0.9f, 0.3f, 1.0f}, {0.9f, 0.9f, 0.3f, 1.0f}, 0, 0.0f));
    const auto end = uint32_t(spec.m_paneRecords.size());
    // Each entry is the first pane of a slot and the next entry ends it. The right door thus holds
    // the three panes added above, and the slot after it is empty because it starts and ends at
    // the same index.
    spec.m_firstPanes = {0, uint32_t(PartsTest::kLeftDoorFirstPane), uint32_t(PartsTest::kRightDoorFirstPane), end,
                         end};
    return spec;
}

struct StoredDamageCase
{
    const char* m_name;
    // Version of the record, which decides whether the damage is taken as a sum over the parts.
    uint8_t m_version;
    float m_damage;
    float m_extra;
    bool m_twelveParts;
    float m_applied;
    float m_appliedExtra;
};

class WreckStoredDamageTable : public WreckFixture, public testing::WithParamInterface<StoredDamageCase>
{
protected:
    WreckStoredDamageTable()
        : WreckFixture(kWreckCarClass, GetParam().m_twelveParts ? TwelvePartModel() : DamageTest::BurningCarModel())
    {
    }
};

// Writes a record with the case's version and damage, sets the vehicle up from it and compares
// both values it then holds.
TEST_P(WreckStoredDamageTable, AppliesTheDamageOfTheRecord)
{
    const StoredDamageCase& c = GetParam();
    if (c.m_twelveParts)
    {
        // A version 4 sum is divided by the number of parts, so the expected value holds only for
        // a model with twelve.
        ASSERT_EQ(m_definition->GetPartCount(), 12);
    }
    VehicleBodyState stored;
    stored.m_version = c.m_version;
    stored.m_damage = c.m_damage;
    stored.m_damageExtra = c.m_extra;
    const std::vector<uint8_t> record = DamageTest::StoredRecord(stored);
    ASSERT_TRUE(m_vehicle.Initialise(record, &m_dynamics, m_definition));
    EXPECT_FLOAT_EQ(m_vehicle.GetStoredDamage(), c.m_applied);
    EXPECT_FLOAT_EQ(m_vehicle.GetStoredDamageExtra(), c.m_appliedExtra);
}

// Version 4 stores a sum over the parts, so 6.0 over twelve parts becomes 0.5. Version 5 is read
// as it stands: 0.6 stays 0.6 and isn't divided down to 0.05. Values outside 0 to 1 are brought to
// the nearer end, 3.0 to 1.0 and -2.0 to 0.0.
INSTANTIATE_TEST_SUITE_P(
    Cases, WreckStoredDamageTable,
    testing::Values(StoredDamageCase{"CurrentVersion", 7, 0.5f, 0.25f, false, 0.5f, 0.25f},
                    StoredDamageCase{"VersionFourSumOverTwelveParts", 4, 6.0f, 0.0f, true, 0.5f, 0.0f},
                    StoredDamageCase{"VersionFiveIsNotASum", 5, 0.6f, 0.0f, true, 0.6f, 0.0f},
                    StoredDamageCase{"KeptWithinOne", 7, 3.0f, -2.0f, false, 1.0f, 0.0f}),
    DamageTest::CaseName<StoredDamageCase>);

// With no parts there is nothing to divide a version 4 sum by, so the value must pass through
// unchanged instead of being divided by zero.
TEST_F(WreckFixture, AnOldRecordOnAModelWithoutPartsKeepsItsDamage)
{
    VehicleModelSpec spec = PartsTest::BaseCarModel();
    spec.m_version = 4;
    VehicleDefinition& bare = m_data.Initialise(spec);
    ASSERT_EQ(bare.GetPartCount(), 0);
    VehicleBodyState stored;
    stored.m_version = 4;
    stored.m_damage = 0.4f;
    ASSERT_TRUE(m_vehicle.Initialise(DamageTest::StoredRecord(stored), &m_dynamics, &bare));
    EXPECT_FLOAT_EQ(m_vehicle.GetStoredDamage(), 0.4f);
}

TEST_F(WreckFixture, StoredPaintLimitAndWheelsComeBack)
{
    VehicleBodyState stored;
    stored.m_paintIndex = 5;
    stored.m_limit = 0.5f;
    stored.m_hasSummary = true;
    // The two masks hold one bit for each wheel index and are independent: wheel 1 comes back lost
    // without a flat tyre, wheel 3 flat but still on.
    stored.m_summary.m_wheelLostMask = 1u << 1;
    stored.m_summary.m_tyreFlatMask = 1u << 3;
    ASSERT_TRUE(m_vehicle.Initialise(DamageTest::StoredRecord(stored), &m_dynamics, m_definition));
    EXPECT_EQ(m_vehicle.GetPaint(), 5);
    // The record's single limit value comes back as limit 0.
    EXPECT_FLOAT_EQ(m_vehicle.GetLimit(0), 0.5f);
    EXPECT_TRUE(m_vehicle.IsWheelLost(1));
    EXPECT_FALSE(m_vehicle.IsTyreFlat(1));
    EXPECT_TRUE(m_vehicle.IsTyreFlat(3));
    EXPECT_FALSE(m_vehicle.IsWheelLost(3));
    EXPECT_TRUE(m_vehicle.HasLostWheel());
}

// Being wrecked and wearing the shell are restored separately: the flag comes back in both stages,
// the shell only with the handling switch on.
TEST_F(WreckFixture, AStoredWreckTakesItsShellOnlyWithTheWreckShape)
{
    Handling().SetWord(kWreckShellSwitchValue, 0u);
    VehicleBodyState stored;
    stored.m_wrecked = true;
    ASSERT_TRUE(m_vehicle.Initialise(DamageTest::StoredRecord(stored), &m_dynamics, m_definition));
    EXPECT_TRUE(m_vehicle.IsWrecked());
    EXPECT_FALSE(m_vehicle.HasWreckShell()) << "no wreck shell without the shape on the body";

    Handling().SetWord(kWreckShellSwitchValue, 1u);
    ASSERT_TRUE(m_vehicle.Initialise(DamageTest::StoredRecord(stored), &m_dynamics, m_definition));
    EXPECT_TRUE(m_vehicle.IsWrecked());
    EXPECT_TRUE(m_vehicle.HasWreckShell());
    EXPECT_EQ(Body()->GetShapeSet(), m_vehicle.FindWreckShape());
}

struct StoredCrackCase
{
    const char* m_name;
    // Number of panes the walk visits in the right door, windows included, and not the number of
    // cracks.
    uint8_t m_count;
    bool m_firstLampCracked;
    bool m_secondLampCracked;
};

class WreckStoredCrackTable : public WreckFixture, public testing::WithParamInterface<StoredCrackCase>
{
protected:
    WreckStoredCrackTable() : WreckFixture(kWreckCarClass, WindowAndLampsModel()) {}
};

// Restores a crack count for the right door, whose panes are a window followed by two lamp covers,
// and checks which of them end up cracked.
TEST_P(WreckStoredCrackTable, WalksThePanesCrackingLampCoversAndPassingWindows)
{
    const StoredCrackCase& c = GetParam();
    VehicleBodyState stored;
    stored.m_hasCrackCounts = true;
    stored.m_crackCounts.m_counts[PartsTest::kRightDoorPart] = c.m_count;
    ASSERT_TRUE(m_vehicle.Initialise(DamageTest::StoredRecord(stored), &m_dynamics, m_definition));
    const MarkStore* const store = m_vehicle.GetMarkStore();
    ASSERT_NE(store, nullptr);
    const int32_t window = PartsTest::kRightDoorFirstPane;
    EXPECT_EQ(store->GetPaneSlot(window), MarkStore::kUncracked) << "a window is passed over";
    EXPECT_EQ(store->GetPaneSlot(window + 1) != MarkStore::kUncracked, c.m_firstLampCracked);
    EXPECT_EQ(store->GetPaneSlot(window + 2) != MarkStore::kUncracked, c.m_secondLampCracked);
    // The total also shows that nothing outside these two covers was cracked.
    EXPECT_EQ(store->GetCrackTotal(), int32_t(c.m_firstLampCracked) + int32_t(c.m_secondLampCracked));
}

// The window uses up one count without cracking, so a count of 1 leaves no crack, 2 cracks the
// first cover and 3 cracks both. Higher counts find nothing new, and the total stays at 2.
INSTANTIATE_TEST_SUITE_P(Cases, WreckStoredCrackTable,
                         testing::Values(StoredCrackCase{"One", 1, false, false},
                                         StoredCrackCase{"Two", 2, true, false},
                                         StoredCrackCase{"Three", 3, true, true},
                                         StoredCrackCase{"Four", 4, true, true},
                                         StoredCrackCase{"ManyLeaveCrackedCoversAsTheyAre", 200, true, true}),
                         DamageTest::CaseName<StoredCrackCase>);

// A large count on an empty slot must neither loop without end nor crack a pane of another slot.
TEST_F(WreckFixture, AGlassSlotWithoutPanesEndsItsWalk)
{
    VehicleBodyState stored;
    stored.m_hasCrackCounts = true;
    // The bonnet's and the boot's slots hold no panes.
    stored.m_crackCounts.m_counts[PartsTest::kBonnetPart] = 255;
    stored.m_crackCounts.m_counts[PartsTest::kBootPart] = 255;
    ASSERT_TRUE(m_vehicle.Initialise(DamageTest::StoredRecord(stored), &m_dynamics, m_definition));
    ASSERT_NE(m_vehicle.GetMarkStore(), nullptr);
    EXPECT_EQ(m_vehicle.GetMarkStore()->GetCrackTotal(), 0);
}

TEST_F(WreckFixture, NoRecordOrAShortOneChangesNothing)
{
    // An empty record is accepted, and the vehicle starts undamaged.
    ASSERT_TRUE(m_vehicle.Initialise({}, &m_dynamics, m_definition));
    EXPECT_EQ(m_vehicle.GetStoredDamage(), 0.0f);
    EXPECT_FALSE(m_vehicle.IsWrecked());
    VehicleBodyState stored;
    stored.m_damage = 0.75f;
    stored.m_wrecked = true;
    const std::vector<uint8_t> record = DamageTest::StoredRecord(stored);
    // Cut inside the damage field: the damage reads as its default, the header word still counts.
    const std::vector<uint8_t> cut(record.begin(), record.begin() + 22);
    ASSERT_TRUE(m_vehicle.Initialise(cut, &m_dynamics, m_definition));
    EXPECT_EQ(m_vehicle.GetStoredDamage(), 0.0f);
    EXPECT_TRUE(m_vehicle.IsWrecked());
}
} // namespace

namespace
{
class WreckMotorbikeFixture : public WreckFixture
{
protected:
    WreckMotorbikeFixture() : WreckFixture(kWreckBikeClass) {}
};

// On the motorbike wheel index 2 is the rear wheel, although the same index is the front right one
// on the car.
TEST_F(WreckMotorbikeFixture, AWreckedMotorbikeLosesItsRearWheelOnTheNextTick)
{
    Initialise();
    // Shows that ticks alone don't take the wheel off, so its loss further down must come from the
    // wrecked state.
    RunSteps(4);
    EXPECT_FALSE(m_vehicle.IsWheelLost(kWreckHitWheel));
    // Sets the state directly instead of calling Wreck, which takes the wheels off by itself and
    // would hide what the tick does.
    m_vehicle.SetWrecked(true, false);
    RunSteps(4);
    EXPECT_TRUE(m_vehicle.IsWheelLost(kWreckHitWheel)) << "the wheel of node id 27";
    EXPECT_FALSE(m_vehicle.IsWheelLost(0));
}
} // namespace
