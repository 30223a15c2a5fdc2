/*
 * Exercises a standard vehicle body against a recording dynamics object, so each check compares
 * what went into the vehicle with what reached the dynamics, the physics body or a getter. Apart
 * from the last test, which creates its own pool set, each test starts from a fixture that
 * supplies the demo car's definition and dynamics. A test may change the handling block,
 * initialises a vehicle, then feeds it control records or whole steps. Slow work such as timers
 * shows up on every fourth step, so step counts are chosen around multiples of four. Pool objects
 * come from a lender that must be installed while a vehicle uses it.
 */
#include "tests/support/characters/IdleCharacter.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/maths/QuickRandom.h"
#include "physics/world/PhysicsBody.h"
#include "tests/physics/world/PhysicsWorldFixture.h"
#include "tests/vehicles/VehicleDataTestScope.h"
#include "tests/vehicles/bodies/DemoCarStanding.h"
#include "tests/vehicles/bodies/PartsTestVehicle.h"
#include "tests/vehicles/bodies/StandardVehicleTestDynamics.h"
#include "tools/content/DemoVehicleData.h"
#include "vehicles/VehiclePoolSet.h"
#include "vehicles/VehicleResourceLender.h"
#include "vehicles/VehicleSetup.h"
#include "vehicles/bodies/ControlRecorder.h"
#include "vehicles/bodies/DoorSwingList.h"
#include "vehicles/bodies/NodePoseTable.h"
#include "vehicles/bodies/ShapeSetCopy.h"
#include "vehicles/bodies/ArticulatedVehicle.h"
#include "vehicles/bodies/StandardVehicle.h"
#include "vehicles/bodies/TankVehicle.h"
#include "vehicles/bodies/TowVehicle.h"
#include "vehicles/bodies/TrailerVehicle.h"
#include "vehicles/bodies/VehicleBodyRules.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace
{
/// A table case's name.
template <typename Case>
std::string StandardVehicleCaseName(const testing::TestParamInfo<Case>& entry)
{
    // GoogleTest builds the test's full name from this, so names within one table must be unique
    // and made of letters, digits or underscores.
    return entry.param.m_name;
}

/// The seed after which NextRandomFloat draws the value whose mantissa bits are `bits`.
uint32_t StandardVehicleSeedForDraw(uint32_t bits)
{
    // The generator's multiplier is odd, so it has an inverse modulo 2^32 (Newton's iteration).
    const uint32_t multiplier = 1664525u;
    // An odd number times itself is 1 modulo 8, so the multiplier is already its own inverse in
    // the lowest three bits.
    uint32_t inverse = multiplier;
    // Each round doubles the number of correct low bits: 3, 6, 12, 24, 48. Four rounds would cover
    // 32 bits and the fifth changes nothing. Unsigned arithmetic wraps, which supplies the modulo
    // 2^32.
    for (int i = 0; i < 5; ++i)
        inverse *= 2u - multiplier * inverse;
    // Undoes one generator step, next = seed * multiplier + 1013904223: first the addend goes,
    // then the factor. With bits 0 the seed returned is the one whose next state is exactly 0.
    return (bits - 1013904223u) * inverse;
}

/// A recording lender: hands out distinct addresses and counts every take and return.
class StandardVehicleTestLender final : public VehicleResourceLender
{
public:
    int32_t m_takes = 0;
    int32_t m_returns = 0;
    // Keeps the addresses in the order they came back; a test looks them up through Slot after the
    // vehicle is gone.
    std::vector<const void*> m_returned;

    VehiclePartSet* TakeParts(VehicleBody*) override { return Take(m_parts); }
    void ReturnParts(VehiclePartSet*& parts) override { Return(parts); }
    NodePoseTable* TakeNodePoses(VehicleBody*) override { return Take(m_poses); }
    void ReturnNodePoses(NodePoseTable*& poses) override { Return(poses); }
    DoorSwingList* TakeDoorSwings(VehicleBody*) override { return Take(m_swings); }
    void ReturnDoorSwings(DoorSwingList*& swings) override { Return(swings); }
    ShapeSetCopy* TakeShapeSetCopy(VehicleBody*) override { return Take(m_copy); }
    void ReturnShapeSetCopy(ShapeSetCopy*& copy) override { Return(copy); }
    // No matching take exists for this kind, so a mark store given back would push the return
    // count above the take count.
    void ReturnMarkStore(MarkStore*& store) override { Return(store); }

    // The address of one lent object, with i from 0 to 3 in the order parts, node poses, door
    // swings, shape set copy. The index is not checked.
    const void* Slot(int32_t i) const
    {
        const void* const slots[4] = {&m_parts, &m_poses, &m_swings, &m_copy};
        return slots[i];
    }

private:
    // There is one object of each kind, so two vehicles holding the same kind at once would share
    // it. Tests that use this lender keep to one vehicle.
    template <typename T>
    T* Take(T& object)
    {
        ++m_takes;
        // Ending the old object and building a new one in the same storage hands each borrower a
        // default state, while the address stays the one Slot reports.
        object.~T();
        return new (&object) T();
    }
    template <typename T>
    void Return(T*& object)
    {
        ++m_returns;
        // The address has to be noted before the next line clears the caller's pointer, or null
        // would be recorded. The object itself is left as it is until the next take.
        m_returned.push_back(object);
        object = nullptr;
    }

    VehiclePartSet m_parts;
    NodePoseTable m_poses;
    DoorSwingList m_swings;
    ShapeSetCopy m_copy;
};

/// Installs a lender for the vehicles initialised while it lives.
class StandardVehicleLenderScope
{
public:
    explicit StandardVehicleLenderScope(VehicleResourceLender* lender) { SetVehicleResourceLender(lender); }
    // Puts back null and not whatever lender was set before, so these scopes must not be nested. A
    // vehicle that holds lent objects should be destroyed before its scope ends.
    ~StandardVehicleLenderScope() { SetVehicleResourceLender(nullptr); }
    // A copy would clear the lender when it died, while the first scope was still meant to be in
    // force.
    StandardVehicleLenderScope(const StandardVehicleLenderScope&) = delete;
    StandardVehicleLenderScope& operator=(const StandardVehicleLenderScope&) = delete;
};

// An idle character whose death is a plain flag, so a test can kill and revive the driver between
// two control records.
class StandardVehicleTestCharacter final : public IdleCharacter
{
public:
    bool m_dead = false;
    bool IsDead() const override { return m_dead; }
};

/// The demo car's definition, a physics world holding its body, and a dynamics object that moves
/// nothing; the vehicle is initialised by each test.
class StandardVehicleFixture : public testing::Test, protected DemoCarStanding
{
protected:

    PhysicsBody* Body() const { return m_dynamics.m_body; }
    /// The fixture's vehicle, initialised on the demo car (a failure is reported and the test goes on
    /// with an uninitialised vehicle, whose checks then fail).
    StandardVehicle& InitialisedVehicle()
    {
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return from the function and
        // so need one that returns void.
        EXPECT_TRUE(m_vehicle.InitialiseBare(&m_dynamics, m_definition));
        return m_vehicle;
    }
    // The definition's own block in writable form. A vehicle without a tuned block reads this same
    // block, so a change made here after initialisation can still take effect, as the player
    // switch test relies on.
    HandlingBlock& Handling() { return m_definition->GetHandlingForInitialisation(); }

    /// One world step as the vehicle system runs it: controls, the step, physics, the read-back.
    void RunStep(StandardVehicle& vehicle, const VehicleControlRecord* controls = nullptr)
    {
        // Without a record ApplyControls is not called at all, so the dynamics' count of control
        // calls stays put for that step.
        if (controls != nullptr)
            vehicle.ApplyControls(*controls);
        vehicle.Update(0);
        vehicle.RefreshAfterPhysics();
    }

    // Being a member of the derived class, it is destroyed before the base that holds the dynamics
    // and the definition, so both still exist while the vehicle shuts down.
    StandardVehicle m_vehicle;
};
} // namespace

// --- Initialisation --------------------------------------------------------------------------------

namespace
{
struct VariationCase
{
    const char* m_name;
    // The low 23 bits of the generator state, from 0 to 0x7FFFFF, that a draw turns into its
    // fraction.
    uint32_t m_drawBits;
};

// Adds the parameter interface to the fixture directly; testing::TestWithParam would bring in a
// second testing::Test base and make the class ambiguous.
class StandardVehicleVariationTable : public StandardVehicleFixture, public testing::WithParamInterface<VariationCase>
{
};
} // namespace

// The factor lies in (0.958334, 1.041667] for every draw, the lowest and highest included.
TEST_P(StandardVehicleVariationTable, VariationLiesInItsRange)
{
    // The seed must be set before initialisation, because that is when the vehicle draws its
    // variation and the seed fixes only the next draw.
    SetQuickRandomSeed(StandardVehicleSeedForDraw(GetParam().m_drawBits));
    StandardVehicle& vehicle = InitialisedVehicle();
    const double variation = vehicle.GetVariation();
    EXPECT_GT(variation, 0.958334);
    EXPECT_LE(variation, 1.041667);
    if (GetParam().m_drawBits == 0)
    {
        // Draw zero lands on the upper end, which is why that end is inclusive. As a float
        // 1.041667 rounds slightly below the double literal, so the EXPECT_LE above holds for it
        // too.
        EXPECT_EQ(vehicle.GetVariation(), 1.041667f);
    }
}

// 0x400000 is half of 2^23, so it draws 0.5. 0x7FFFFF is the largest mantissa and draws just under
// 1, the case that comes nearest to the excluded lower end.
INSTANTIATE_TEST_SUITE_P(Draws, StandardVehicleVariationTable,
                         testing::Values(VariationCase{"DrawZero", 0u}, VariationCase{"DrawHalf", 0x400000u},
                                         VariationCase{"DrawHighest", 0x7FFFFFu},
                                         VariationCase{"DrawJustBelowHighest", 0x7FFFFEu}),
                         StandardVehicleCaseName<VariationCase>);

TEST_F(StandardVehicleFixture, TwoNewVehiclesDrawDifferentVariations)
{
    // A fixed seed makes the outcome repeatable. The two vehicles differ because the first
    // initialisation moves the generator on before the second draws.
    SetQuickRandomSeed(7u);
    StandardVehicle first;
    StandardVehicle second;
    ASSERT_TRUE(first.InitialiseBare(&m_dynamics, m_definition));
    ASSERT_TRUE(second.InitialiseBare(&m_dynamics, m_definition));
    EXPECT_NE(first.GetVariation(), second.GetVariation());
}

TEST_F(StandardVehicleFixture, SetUpLeavesThePreviousDriveValuesEqualToTheCurrentOnes)
{
    // Non-zero values have to be in the dynamics before set-up; otherwise previous and current
    // would both be zero and their equality would prove nothing.
    m_dynamics.m_steerAngle = 0.3f;
    for (int32_t i = 0; i < VehicleDynamics::kWheelSlots; ++i)
        m_dynamics.m_drops[i] = 0.01f * static_cast<float>(i + 1);
    // Both ways of initialising are run, since each must fill the previous values by itself.
    for (const bool withState : {false, true})
    {
        StandardVehicle vehicle;
        const bool made = withState ? vehicle.Initialise({}, &m_dynamics, m_definition)
                                    : vehicle.InitialiseBare(&m_dynamics, m_definition);
        ASSERT_TRUE(made);
        EXPECT_EQ(vehicle.GetDriveVisual()[0], -0.3f) << "the drawn steering angle is the negated one";
        // The wheel drops start at index 3, so slot 7 sits at index 10 and holds 0.01 * 8 = 0.08.
        // The exact comparison works because multiplying a float by 8 changes only its exponent.
        EXPECT_EQ(vehicle.GetDriveVisual()[3 + 7], 0.08f);
        for (int32_t i = 0; i < StandardVehicle::kDriveValueCount; ++i)
            EXPECT_EQ(vehicle.GetDriveVisualPrevious()[i], vehicle.GetDriveVisual()[i]) << "value " << i;
    }
}

// Follows the link in both directions, from the body to the vehicle's owner link and from there
// back to the vehicle, then checks the starting levels. Physics level 8 matters to later tests:
// asking for another level is a real change.
TEST_F(StandardVehicleFixture, InitialisationGivesTheMainBodyItsOwnerAndThePlayerLevelsSettingsStayUntilAsked)
{
    Body()->SetCollisionGroup(7);
    StandardVehicle& vehicle = InitialisedVehicle();
    EXPECT_EQ(Body()->GetOwner(), &vehicle.GetOwnerLink());
    EXPECT_EQ(vehicle.GetOwnerLink().GetVehicle(), &vehicle);
    EXPECT_EQ(Body()->GetOwnerKind(), kVehicleOwnerKindRunning);
    EXPECT_EQ(vehicle.GetPhysicsLevel(), 8);
    EXPECT_EQ(vehicle.GetDrawState(), 8);
    EXPECT_EQ(vehicle.GetPaint(), 0);
    EXPECT_TRUE(vehicle.AreLightsOff());
    EXPECT_EQ(vehicle.GetHandling(), &m_definition->GetHandling());
}

// Each call leaves out a different argument, and neither refusal may leave the vehicle marked as
// initialised.
TEST_F(StandardVehicleFixture, InitialisationRefusesAMissingDynamicsOrDefinition)
{
    StandardVehicle vehicle;
    EXPECT_FALSE(vehicle.InitialiseBare(nullptr, m_definition));
    EXPECT_FALSE(vehicle.Initialise({}, &m_dynamics, nullptr));
    EXPECT_FALSE(vehicle.IsInitialised());
}

// --- The 30 Hz tick ----------------------------------------------------------------------------------

TEST_F(StandardVehicleFixture, ThirtyHertzWorkRunsOnEveryFourthStep)
{
    StandardVehicle& vehicle = InitialisedVehicle();
    vehicle.SetStun(1.0f, 2.0f);
    // A front spin of 1 turns the drawn wheel by one kWheelAngleScale per tick, so the three ticks
    // in twelve steps give three times the scale.
    m_dynamics.m_frontSpin = 1.0f;
    std::vector<int32_t> stunSteps;
    std::vector<int32_t> drawSteps;
    for (int32_t step = 1; step <= 12; ++step)
    {
        // Both values are sampled just before the step, so a difference afterwards belongs to that
        // step number.
        const float stun = vehicle.GetStunTimer();
        const float wheel = vehicle.GetDriveVisual()[1];
        RunStep(vehicle);
        if (vehicle.GetStunTimer() != stun)
            stunSteps.push_back(step);
        if (vehicle.GetDriveVisual()[1] != wheel)
            drawSteps.push_back(step);
    }
    EXPECT_EQ(stunSteps, (std::vector<int32_t>{4, 8, 12}));
    EXPECT_EQ(drawSteps, (std::vector<int32_t>{4, 8, 12}));
    EXPECT_FLOAT_EQ(vehicle.GetDriveVisual()[1], 3.0f * StandardVehicle::kWheelAngleScale);
    EXPECT_EQ(m_dynamics.m_steps, 12) << "the dynamics step on every step";
}

TEST_F(StandardVehicleFixture, TheStunTotalRunsDownOnlyOnceTheTimerHasRunOut)
{
    StandardVehicle& vehicle = InitialisedVehicle();
    // The timer holds exactly one tick's worth, 1/30, and the total holds three. The first four
    // steps empty the timer and leave the total at 0.1; only the next tick takes 1/30 from it,
    // leaving about 0.0667.
    vehicle.SetStun(1.0f / 30.0f, 0.1f);
    for (int32_t step = 0; step < 4; ++step)
        RunStep(vehicle);
    EXPECT_EQ(vehicle.GetStunTimer(), 0.0f);
    EXPECT_EQ(vehicle.GetStunTotal(), 0.1f);
    for (int32_t step = 0; step < 4; ++step)
        RunStep(vehicle);
    EXPECT_FLOAT_EQ(vehicle.GetStunTotal(), 0.1f - 1.0f / 30.0f);
}

// --- Controls --------------------------------------------------------------------------------------

namespace
{
// A drive value sent in and the value that must reach the dynamics. Forward drive is multiplied by
// 0.75 at the stun used here, so 0.5 becomes 0.375, while -1 passes unchanged.
struct StunDriveCase
{
    const char* m_name;
    float m_drive;
    float m_expected;
};

class StandardVehicleStunTable : public StandardVehicleFixture, public testing::WithParamInterface<StunDriveCase>
{
};
} // namespace

TEST_P(StandardVehicleStunTable, AStunnedVehicleScalesForwardDriveOnly)
{
    StandardVehicle& vehicle = InitialisedVehicle();
    vehicle.SetStun(0.5f, 2.0f);
    VehicleControlRecord record;
    record.m_drive = GetParam().m_drive;
    vehicle.ApplyControls(record);
    EXPECT_EQ(m_dynamics.m_controlCalls, 1);
    EXPECT_EQ(m_dynamics.m_lastControls.m_drive, GetParam().m_expected);
}

INSTANTIATE_TEST_SUITE_P(Drive, StandardVehicleStunTable,
                         testing::Values(StunDriveCase{"FullAhead", 1.0f, 0.75f},
                                         StunDriveCase{"FullBack", -1.0f, -1.0f},
                                         StunDriveCase{"HalfAhead", 0.5f, 0.375f}),
                         StandardVehicleCaseName<StunDriveCase>);

TEST_F(StandardVehicleFixture, AnAttachedRecorderKeepsTheRecordsThatDifferNoticeably)
{
    StandardVehicle& vehicle = InitialisedVehicle();
    ControlRecorder recorder;
    vehicle.SetControlRecorder(&recorder);
    VehicleControlRecord record;
    // A change counts from 1/16, which is 0.0625. A steer of 0.0624 against the stored 0 is
    // dropped, and 0.0625 is just enough to be stored.
    record.m_steer = 0.0624f;
    vehicle.ApplyControls(record);
    EXPECT_EQ(recorder.GetLastRecord().m_steer, 0.0f);
    record.m_steer = 0.0625f;
    vehicle.ApplyControls(record);
    EXPECT_EQ(recorder.GetLastRecord().m_steer, 0.0625f);
    EXPECT_EQ(m_dynamics.m_controlCalls, 2) << "every record still reaches the dynamics";

    // Steering back to 0 is again a change of 0.0625, so the recorder stores it. That gives the
    // replay check a known last record, which the steer of 0.5 would overwrite if replaying did
    // not block it.
    vehicle.ApplyControls(VehicleControlRecord{});
    recorder.SetMode(ControlRecorder::EMode_Replaying);
    record.m_steer = 0.5f;
    vehicle.ApplyControls(record);
    EXPECT_EQ(recorder.GetLastRecord().m_steer, 0.0f) << "a replaying recorder was written";
}

TEST_F(StandardVehicleFixture, TheRecorderStoresTheDamageOnTheTick)
{
    StandardVehicle& vehicle = InitialisedVehicle();
    ControlRecorder recorder;
    vehicle.SetControlRecorder(&recorder);
    VehicleMessage message;
    // A message of kind 27 with 0.5 in float slot 1 sets the damage this test watches for.
    message.m_kind = 27;
    message.SetFloat(1, 0.5f);
    vehicle.HandleMessage(message);
    for (int32_t step = 0; step < 3; ++step)
        RunStep(vehicle);
    EXPECT_EQ(recorder.GetDamage(), 0.0f);
    // The fourth step brings the tick that copies the damage; the three before it must leave the
    // recorder at 0.
    RunStep(vehicle);
    EXPECT_EQ(recorder.GetDamage(), 0.5f);
}

TEST_F(StandardVehicleFixture, AHeldHornTogglesASirenOnceUntilItsTimerHasRunOut)
{
    // Gives the car a siren for the horn to switch; the next test clears the same word.
    Handling().SetWord(267, 1);
    StandardVehicle& vehicle = InitialisedVehicle();
    VehicleControlRecord horn;
    horn.m_horn = 1.0f;
    std::vector<int32_t> toggles;
    uint8_t on = vehicle.GetSiren().m_on;
    // Forty steps are enough for the second toggle on step 33. A third would need another 32 steps
    // and come on step 65.
    for (int32_t step = 1; step <= 40; ++step)
    {
        RunStep(vehicle, &horn);
        if (vehicle.GetSiren().m_on != on)
            toggles.push_back(step);
        on = vehicle.GetSiren().m_on;
    }
    // On at once; the timer of 1 then runs out after eight ticks (7.5 of 0.13333334), on step 32,
    // and the next step's horn toggles it again.
    EXPECT_EQ(toggles, (std::vector<int32_t>{1, 33}));
    EXPECT_FLOAT_EQ(vehicle.GetControlAux(), 1.0f);
}

TEST_F(StandardVehicleFixture, AHornWithoutASirenTogglesNothing)
{
    Handling().SetWord(267, 0);
    Handling().SetWord(201, 0);
    // A precondition on the demo data: together with the two words cleared above, it makes sure
    // nothing else lets the horn act on the siren.
    ASSERT_FALSE(m_definition->GetLightsSwitch());
    StandardVehicle& vehicle = InitialisedVehicle();
    VehicleControlRecord horn;
    horn.m_horn = 1.0f;
    for (int32_t step = 0; step < 8; ++step)
        RunStep(vehicle, &horn);
    EXPECT_EQ(vehicle.GetSiren().m_on, 0);
    EXPECT_EQ(vehicle.GetSiren().m_timer, 0.0f);
}

namespace
{
// The boost situations to try: no setup attached, one without the part, one with the part but no
// time, and one with both.
enum EBoostSetup
{
    EBoostSetup_None,
    EBoostSetup_NotFitted,
    EBoostSetup_FittedEmpty,
    EBoostSetup_FittedFull,
};

struct BoostCase
{
    const char* m_name;
    EBoostSetup m_setup;
    uint8_t m_expected;
};

class StandardVehicleBoostTable : public StandardVehicleFixture, public testing::WithParamInterface<BoostCase>
{
};
} // namespace

TEST_P(StandardVehicleBoostTable, BoostReachesTheDynamicsOnlyWithAFittedSetupThatHasTimeLeft)
{
    StandardVehicle& vehicle = InitialisedVehicle();
    VehicleSetup setup;
    if (GetParam().m_setup != EBoostSetup_NotFitted)
        setup.SetFittedParts(1u << StandardVehicle::kBoostFittedBit);
    // The setup without the part still gets 2.0 of time, so only the missing part can block the
    // boost there. In the empty case the part is fitted and only the time is missing.
    setup.SetBoostTime(GetParam().m_setup == EBoostSetup_FittedEmpty ? 0.0f : 2.0f);
    // For EBoostSetup_None the filled setup is deliberately not attached, so the vehicle has none
    // to consult.
    if (GetParam().m_setup != EBoostSetup_None)
        vehicle.SetSetup(&setup, nullptr, {});
    VehicleControlRecord record;
    record.m_boost = 1;
    record.m_drive = 1.0f;
    vehicle.ApplyControls(record);
    EXPECT_EQ(m_dynamics.m_lastControls.m_boost, GetParam().m_expected);
    EXPECT_EQ(vehicle.IsBoostOn(), GetParam().m_expected != 0);
    // Refusing the boost must not touch the rest of the record.
    EXPECT_EQ(m_dynamics.m_lastControls.m_drive, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Setups, StandardVehicleBoostTable,
                         testing::Values(BoostCase{"NoSetup", EBoostSetup_None, 0},
                                         BoostCase{"NotFitted", EBoostSetup_NotFitted, 0},
                                         BoostCase{"FittedWithoutTime", EBoostSetup_FittedEmpty, 0},
                                         BoostCase{"FittedWithTime", EBoostSetup_FittedFull, 1}),
                         StandardVehicleCaseName<BoostCase>);

TEST_F(StandardVehicleFixture, BoostTimeRunsDownOnTheTickWhileBoosting)
{
    StandardVehicle& vehicle = InitialisedVehicle();
    VehicleSetup setup;
    setup.SetFittedParts(1u << StandardVehicle::kBoostFittedBit);
    // Lasts one and a half ticks. The first tick leaves 0.05 - 0.0333 = 0.0167, and the second
    // would go below zero, so the time is held at 0.
    setup.SetBoostTime(0.05f);
    vehicle.SetSetup(&setup, nullptr, {});
    VehicleControlRecord record;
    record.m_boost = 1;
    for (int32_t step = 0; step < 4; ++step)
        RunStep(vehicle, &record);
    EXPECT_FLOAT_EQ(setup.GetBoostTime(), 0.05f - 1.0f / 30.0f);
    for (int32_t step = 0; step < 4; ++step)
        RunStep(vehicle, &record);
    EXPECT_EQ(setup.GetBoostTime(), 0.0f);
    // The remaining time is examined when controls are applied, ahead of the step's tick, so this
    // ninth record is the first to meet an empty setup.
    RunStep(vehicle, &record);
    EXPECT_EQ(m_dynamics.m_lastControls.m_boost, 0) << "boost with no time left";
}

TEST_F(StandardVehicleFixture, WhileItsControlsAreSuppressedAVehicleSteersButDoesNotDrive)
{
    StandardVehicle& vehicle = InitialisedVehicle();
    VehicleControlRecord record;
    record.m_drive = 0.8f;
    record.m_burnOut = 0.5f;
    record.m_steer = -0.6f;
    // Suppression zeroes drive and burn-out on the way to the dynamics and lets steering through.
    // It works on what is passed on, so the same record has full effect again once it is lifted.
    vehicle.SetControlsSuppressed(true);
    EXPECT_TRUE(vehicle.AreControlsSuppressed());
    vehicle.ApplyControls(record);
    EXPECT_EQ(m_dynamics.m_lastControls.m_drive, 0.0f);
    EXPECT_EQ(m_dynamics.m_lastControls.m_burnOut, 0.0f);
    EXPECT_FLOAT_EQ(m_dynamics.m_lastControls.m_steer, -0.6f);
    vehicle.SetControlsSuppressed(false);
    vehicle.ApplyControls(record);
    EXPECT_FLOAT_EQ(m_dynamics.m_lastControls.m_drive, 0.8f);
    EXPECT_FLOAT_EQ(m_dynamics.m_lastControls.m_burnOut, 0.5f);
    // Suppressing the controls must not have set the parked flag, which is separate state.
    EXPECT_FALSE(vehicle.IsParked());
    vehicle.SetParked(true);
    EXPECT_TRUE(vehicle.IsParked());
}

TEST_F(StandardVehicleFixture, ADeadDriverOrABadlyDamagedVehicleDrivesNothingUnlessOverridden)
{
    StandardVehicle& vehicle = InitialisedVehicle();
    StandardVehicleTestCharacter driver;
    vehicle.SetOccupantAtWheel(&driver, 0);
    VehicleControlRecord record;
    record.m_drive = 1.0f;
    record.m_horn = 1.0f;
    vehicle.ApplyControls(record);
    EXPECT_EQ(m_dynamics.m_lastControls.m_drive, 1.0f);

    driver.m_dead = true;
    vehicle.ApplyControls(record);
    EXPECT_EQ(m_dynamics.m_lastControls.m_drive, 0.0f);
    // The horn was held in the record, yet a dead driver's vehicle reports 0 for it as well as for
    // the drive.
    EXPECT_EQ(vehicle.GetControlAux(), 0.0f);

    // Switching the override on applies its record at once; no ApplyControls call comes between
    // this and the check.
    vehicle.SetControlOverride(true, &record);
    EXPECT_EQ(m_dynamics.m_lastControls.m_drive, 1.0f) << "an override drives a dead driver's vehicle";
    VehicleControlRecord operatorRecord;
    operatorRecord.m_drive = -1.0f;
    // While the override is in force other records are not passed on, so the drive stays at 1 and
    // does not become -1.
    vehicle.ApplyControls(operatorRecord);
    EXPECT_EQ(m_dynamics.m_lastControls.m_drive, 1.0f) << "the operator's record replaced the override";

    vehicle.SetControlOverride(false, nullptr);
    // The driver is revived first so that the damage alone can explain the zero drive that
    // follows.
    driver.m_dead = false;
    vehicle.SetBadlyDamaged(true);
    vehicle.ApplyControls(record);
    EXPECT_EQ(m_dynamics.m_lastControls.m_drive, 0.0f);
}

TEST_F(StandardVehicleFixture, AWreckedVehicleTakesNoControls)
{
    // A wreck needs the part records.
    PartsTest::Lender lender;
    PartsTest::LenderScope lenderScope{&lender};
    StandardVehicle& vehicle = InitialisedVehicle();
    vehicle.Wreck();
    // No record was applied before the wreck, so a count of 0 shows that this one was stopped
    // before the dynamics, not merely zeroed.
    vehicle.ApplyControls(VehicleControlRecord{});
    EXPECT_EQ(m_dynamics.m_controlCalls, 0);
}

// --- Physics level, paint, occupant and wheel points -------------------------------------------------

namespace
{
struct PhysicsLevelVehicleCase
{
    const char* m_name;
    int32_t m_level;
    int32_t m_group;
    uint32_t m_flags;
};

class StandardVehiclePhysicsLevelTable : public StandardVehicleFixture,
                                         public testing::WithParamInterface<PhysicsLevelVehicleCase>
{
};

// Neither this group nor these flags is what a valid level in the table sets, so finding them
// afterwards shows that the body was left alone.
constexpr int32_t kStandardVehicleOtherGroup = 3;
constexpr uint32_t kStandardVehicleOtherFlags = 0x1234;
} // namespace

// The main body takes the level's group and its flags without 0x40; outside the table both stay.
TEST_P(StandardVehiclePhysicsLevelTable, SetsTheMainBodysGroupAndFlags)
{
    StandardVehicle& vehicle = InitialisedVehicle();
    // Set after initialisation and before the level is asked for. The vehicle starts at level 8,
    // which no case uses, so no case is skipped as already held.
    Body()->SetCollisionGroup(kStandardVehicleOtherGroup);
    Body()->SetFlags(kStandardVehicleOtherFlags);
    vehicle.SetPhysicsLevel(GetParam().m_level);
    EXPECT_EQ(Body()->GetCollisionGroup(), GetParam().m_group);
    EXPECT_EQ(Body()->GetFlags(), GetParam().m_flags);
}

// The valid levels share one flag value, 207 without 0x40, which is 143, and differ in their
// group. Levels 9 and -1 lie just outside the table on either side.
INSTANTIATE_TEST_SUITE_P(
    Levels, StandardVehiclePhysicsLevelTable,
    testing::Values(PhysicsLevelVehicleCase{"Player", 1, 1, 207u & ~0x40u},
                    PhysicsLevelVehicleCase{"Zero", 0, 7, 207u & ~0x40u},
                    PhysicsLevelVehicleCase{"Seven", 7, 5, 207u & ~0x40u},
                    PhysicsLevelVehicleCase{"Nine", 9, kStandardVehicleOtherGroup, kStandardVehicleOtherFlags},
                    PhysicsLevelVehicleCase{"MinusOne", -1, kStandardVehicleOtherGroup, kStandardVehicleOtherFlags}),
    StandardVehicleCaseName<PhysicsLevelVehicleCase>);

TEST_F(StandardVehicleFixture, TheLevelAlreadyHeldChangesNothingAndThePlayerSwitchGivesThePlayerLevelsGroup)
{
    StandardVehicle& vehicle = InitialisedVehicle();
    vehicle.SetPhysicsLevel(2);
    // Overwrites what the first call set, so a second call that did any work would show in the
    // flags.
    Body()->SetFlags(kStandardVehicleOtherFlags);
    vehicle.SetPhysicsLevel(2);
    EXPECT_EQ(Body()->GetFlags(), kStandardVehicleOtherFlags) << "the level already held set the flags";

    // With word 209 set, level 7 gives group 1 instead of the 5 it gives in the table above.
    Handling().SetWord(209, 1);
    vehicle.SetPhysicsLevel(7);
    EXPECT_EQ(Body()->GetCollisionGroup(), 1);
    vehicle.SetPhysicsLevel(9);
    EXPECT_EQ(Body()->GetCollisionGroup(), 1);
}

TEST_F(StandardVehicleFixture, PaintTakesTheLowThreeBitsAndItsPackedColour)
{
    for (int32_t i = 0; i < StandardVehicle::kPaintCount; ++i)
        Handling().SetWord(StandardVehicle::kFirstPaintValue + i, 0x10203040u + uint32_t(i));
    StandardVehicle& vehicle = InitialisedVehicle();
    // Paint 9 is 1001 in binary and its low three bits give 1. Entry 1 holds 0x10203041, read from
    // the highest byte down as 16, 32, 48 and 65, each divided by 255.
    vehicle.SetPaint(9);
    EXPECT_EQ(vehicle.GetPaint(), 1);
    EXPECT_EQ(vehicle.GetPaintVariant(), 1);
    EXPECT_FLOAT_EQ(vehicle.GetTint().x, 16.0f / 255.0f);
    EXPECT_FLOAT_EQ(vehicle.GetTint().y, 32.0f / 255.0f);
    EXPECT_FLOAT_EQ(vehicle.GetTint().z, 48.0f / 255.0f);
    EXPECT_FLOAT_EQ(vehicle.GetTint().w, 65.0f / 255.0f);

    VehicleSetup setup;
    // The setup's bytes scale in the same way, with 51 / 255 = 0.2, and the fourth component
    // becomes 1. From here on this colour wins over a new paint.
    setup.SetColourBytes(255, 0, 51);
    vehicle.SetSetup(&setup, nullptr, {});
    EXPECT_FLOAT_EQ(vehicle.GetTint().x, 1.0f);
    EXPECT_FLOAT_EQ(vehicle.GetTint().z, 0.2f);
    EXPECT_EQ(vehicle.GetTint().w, 1.0f);
    vehicle.SetPaint(4);
    EXPECT_FLOAT_EQ(vehicle.GetTint().x, 1.0f) << "a setup record's colour gave way to the paint";
}

namespace
{
struct LimitCase
{
    const char* m_name;
    int32_t m_index;
    float m_value;
    // The slot expected to change, or -1 when none should, so that each slot is then expected to
    // keep its starting 1.0.
    int32_t m_slot;
    float m_stored;
};

class StandardVehicleLimitTable : public StandardVehicleFixture, public testing::WithParamInterface<LimitCase>
{
};
} // namespace

TEST_P(StandardVehicleLimitTable, StoresEachLimitInItsSlot)
{
    StandardVehicle& vehicle = InitialisedVehicle();
    vehicle.SetLimit(GetParam().m_index, GetParam().m_value);
    for (int32_t slot = 0; slot < StandardVehicle::kLimitCount; ++slot)
        EXPECT_EQ(vehicle.GetLimit(slot), slot == GetParam().m_slot ? GetParam().m_stored : 1.0f) << "slot " << slot;
}

// Indices 2 and 3 land in each other's slots, and a negative limit is raised to 0. Index 5 must be
// ignored.
INSTANTIATE_TEST_SUITE_P(Limits, StandardVehicleLimitTable,
                         testing::Values(LimitCase{"IndexTwoSetsSlotThree", 2, 0.5f, 3, 0.5f},
                                         LimitCase{"IndexThreeSetsSlotTwo", 3, 0.25f, 2, 0.25f},
                                         LimitCase{"NegativeBecomesZero", 0, -1.0f, 0, 0.0f},
                                         LimitCase{"IndexFive", 5, 0.5f, -1, 0.0f}),
                         StandardVehicleCaseName<LimitCase>);

TEST_F(StandardVehicleFixture, AnOccupantAtTheWheelSwitchesTheAutomaticLightsOn)
{
    StandardVehicle& vehicle = InitialisedVehicle();
    EXPECT_EQ(vehicle.GetOccupantAtWheel(), nullptr);
    // Passing no occupant must leave the lights off; only the real character below may switch them
    // on.
    vehicle.SetOccupantAtWheel(nullptr, 0);
    EXPECT_TRUE(vehicle.AreLightsOff()) << "no occupant switched the lights on";
    StandardVehicleTestCharacter driver;
    vehicle.SetOccupantAtWheel(&driver, 0);
    EXPECT_FALSE(vehicle.AreLightsOff());
}

TEST_F(StandardVehicleFixture, WheelPointsUseTheHandlingBlockInUse)
{
    StandardVehicle& vehicle = InitialisedVehicle();
    HandlingBlock tuned = m_definition->GetHandling();
    // Raises value 25 in a copy by 0.5, which moves the wheel centres, so a point computed from
    // the definition's own block can be told apart from one using the copy.
    tuned.SetFloat(25, tuned.GetFloat(25) + 0.5f);
    vehicle.SetSetup(nullptr, &tuned, {});
    int32_t checked = 0;
    for (int32_t wheel = 0; wheel < StandardVehicle::kWheelCount; ++wheel)
    {
        if (!m_definition->IsWheelPresent(wheel))
            continue;
        ++checked;
        const Vector4 centre = m_definition->GetWheelCentre(wheel, &tuned);
        EXPECT_EQ(vehicle.GetWheelCentre(wheel).y, centre.y) << "wheel " << wheel;
        EXPECT_EQ(vehicle.GetWheelContactPoint(wheel).y, m_definition->GetWheelContactPoint(wheel, &tuned).y);
        EXPECT_FLOAT_EQ(vehicle.GetRimContactPoint(wheel).y, centre.y - m_definition->GetSpecialRadius());
        EXPECT_NE(vehicle.GetWheelCentre(wheel).y, m_definition->GetWheelCentre(wheel, nullptr).y)
            << "the definition's own block was used";
    }
    // Absent wheels are skipped above; without this count the loop could pass having checked
    // nothing.
    EXPECT_EQ(checked, 4);
    // One index below and one past the valid range: the vehicle must answer with zeros and with no
    // flat tyre.
    for (const int32_t wheel : {-1, StandardVehicle::kWheelCount})
    {
        EXPECT_EQ(vehicle.GetWheelCentre(wheel).y, 0.0f);
        EXPECT_EQ(vehicle.GetWheelContactPoint(wheel).w, 0.0f);
        EXPECT_FALSE(vehicle.IsTyreFlat(wheel));
    }
}

TEST_F(StandardVehicleFixture, TopSpeedComesFromTheHandlingBlockInUse)
{
    StandardVehicle& vehicle = InitialisedVehicle();
    HandlingBlock tuned = m_definition->GetHandling();
    tuned.SetFloat(160, 100.0f);
    vehicle.SetSetup(nullptr, &tuned, {});
    // A value of 100 gives 44.701925, so one unit of value 160 counts as 0.44701925 of top speed.
    EXPECT_FLOAT_EQ(vehicle.GetTopSpeed(), 44.701925f);
}

TEST_F(StandardVehicleFixture, HeldThenSimulatedLeavesTheBodyWithOwnerKindOne)
{
    StandardVehicle& vehicle = InitialisedVehicle();
    ASSERT_TRUE(vehicle.SetPhysicsState(VehicleBody::EPhysicsState_Held));
    EXPECT_EQ(Body()->GetOwnerKind(), kVehicleOwnerKindHeld);
    ASSERT_TRUE(vehicle.SetPhysicsState(VehicleBody::EPhysicsState_Simulated));
    EXPECT_EQ(Body()->GetOwnerKind(), kVehicleOwnerKindRunning);
    // The dynamics now refuses state changes, and the vehicle has to pass that refusal on to its
    // caller.
    m_dynamics.m_acceptStates = false;
    EXPECT_FALSE(vehicle.SetPhysicsState(VehicleBody::EPhysicsState_Frozen));
}

// --- Pool objects and destruction --------------------------------------------------------------------

TEST_F(StandardVehicleFixture, AVehicleThatWasNeverInitialisedTouchesNoPoolAndWritesNoRecord)
{
    StandardVehicleTestLender lender;
    StandardVehicleLenderScope scope(&lender);
    VehiclePool& bodies = VehiclePoolSet::Get()->GetPool(VehiclePoolSet::EPool_StandardBodies);
    std::array<uint8_t, 64> record;
    // A fill pattern that makes a stray write visible, because the checks below look at each byte.
    record.fill(0xAB);
    {
        VehicleBody* const vehicle =
            static_cast<VehicleBody*>(VehiclePoolSet::CreateObjectOfType(EVehicleObjectType_StandardVehicle));
        ASSERT_NE(vehicle, nullptr);
        // Compares with the pool's full size, so the pool must have no other body in use when the
        // test starts.
        EXPECT_EQ(bodies.CountFree(), VehiclePoolSet::kCounts[VehiclePoolSet::EPool_StandardBodies] - 1);
        // Offers a destination for the state record to a vehicle that was never initialised;
        // deleting it must still write nothing there.
        vehicle->SetSetup(nullptr, nullptr, record);
        VehiclePoolSet::DeleteObject(vehicle);
    }
    EXPECT_EQ(bodies.CountFree(), VehiclePoolSet::kCounts[VehiclePoolSet::EPool_StandardBodies]);
    // Neither count can go below zero, so a sum of 0 means that there was no take and no return.
    EXPECT_EQ(lender.m_takes + lender.m_returns, 0);
    for (uint8_t byte : record)
        ASSERT_EQ(byte, 0xAB) << "a state record was written";
}

TEST_F(StandardVehicleFixture, DestructionGivesBackEveryHeldPoolObject)
{
    StandardVehicleTestLender lender;
    StandardVehicleLenderScope scope(&lender);
    {
        // The inner block destroys the vehicle while the lender is still installed and before the
        // returns are counted.
        StandardVehicle vehicle;
        ASSERT_TRUE(vehicle.InitialiseBare(&m_dynamics, m_definition));
        EXPECT_TRUE(vehicle.AcquireParts());
        EXPECT_TRUE(vehicle.AcquireParts()) << "a held object is answered at once";
        EXPECT_TRUE(vehicle.AcquireNodePoses());
        EXPECT_TRUE(vehicle.AcquireDoorSwings());
        EXPECT_TRUE(vehicle.AcquireShapeSetCopy());
        // Five acquiring calls but four takes, because the second request for parts finds them
        // already held.
        EXPECT_EQ(lender.m_takes, 4);
        EXPECT_TRUE(vehicle.ReleaseDoorSwings());
        EXPECT_FALSE(vehicle.ReleaseDoorSwings()) << "nothing held, nothing given back";
    }
    // One return comes from the explicit release of the door swings and three from the destructor.
    EXPECT_EQ(lender.m_returns, 4);
    for (int32_t slot = 0; slot < 4; ++slot)
        EXPECT_NE(std::find(lender.m_returned.begin(), lender.m_returned.end(), lender.Slot(slot)),
                  lender.m_returned.end())
            << "object " << slot << " was kept";
}

TEST_F(StandardVehicleFixture, WithoutAVehicleSystemNoPoolObjectCanBeHad)
{
    StandardVehicle& vehicle = InitialisedVehicle();
    // No lender is installed in this test, so acquiring fails and there is nothing for the release
    // to give back.
    EXPECT_FALSE(vehicle.AcquireParts());
    EXPECT_FALSE(vehicle.AcquireNodePoses());
    EXPECT_FALSE(vehicle.ReleasePartSet());
}

TEST_F(StandardVehicleFixture, DestructionWritesTheStateRecordOnlyIntoADestinationThatHoldsIt)
{
    // Twelve bytes of header and 28 of body block, 40 in all. The second array is one byte short,
    // the tightest size that must be refused.
    constexpr size_t kRecordSize = 12 + 28;
    std::array<uint8_t, kRecordSize> exact;
    std::array<uint8_t, kRecordSize - 1> small;
    exact.fill(0xAB);
    small.fill(0xAB);
    for (const bool fits : {true, false})
    {
        // Declared inside the loop so that each pass ends with its destruction, which is the
        // moment the record is written.
        StandardVehicle vehicle;
        ASSERT_TRUE(vehicle.InitialiseBare(&m_dynamics, m_definition));
        vehicle.SetPaint(3);
        if (fits)
            vehicle.SetSetup(nullptr, nullptr, exact);
        else
            vehicle.SetSetup(nullptr, nullptr, small);
    }
    for (uint8_t byte : small)
        ASSERT_EQ(byte, 0xAB) << "a record larger than its destination was written";
    EXPECT_EQ(exact[0], 4);
    EXPECT_EQ(exact[1], 12);
    uint16_t words[3];
    // The words start at offset 2 of a byte array, so they are copied out instead of being read
    // through a cast pointer, which could break alignment and aliasing rules.
    std::memcpy(words, exact.data() + 2, sizeof(words));
    EXPECT_EQ(words[0], 0xFFFF);
    EXPECT_EQ(words[1], 0xFFFF) << "the record carries no dynamics block";
    EXPECT_EQ(words[2], 12) << "the body block follows the header";
    uint32_t header = 0;
    std::memcpy(&header, exact.data() + 12, sizeof(header));
    EXPECT_EQ(header, 0x000C1C07u);
}

TEST_F(StandardVehicleFixture, ResetClearsDamageAndWreckAndKeepsThePaint)
{
    PartsTest::Lender lender;
    PartsTest::LenderScope lenderScope{&lender};
    StandardVehicle& vehicle = InitialisedVehicle();
    vehicle.SetPaint(5);
    vehicle.SetFullDamage();
    vehicle.Explode();
    // Confirms that there is a wreck to clear; otherwise the checks after Reset could pass without
    // Reset having done anything.
    EXPECT_TRUE(vehicle.IsWrecked());
    EXPECT_TRUE(vehicle.Reset());
    EXPECT_FALSE(vehicle.IsWrecked());
    EXPECT_EQ(vehicle.GetDamage(), 0.0f);
    EXPECT_EQ(vehicle.GetPaint(), 5);
}

// Runs without the fixture, so it creates the pool set itself and must delete its bodies before
// destroying the set. After creation it uses only EXPECT checks, so a failed one does not skip the
// clean-up at the end.
TEST(StandardVehicleFactory, ThePoolSetMakesStandardCouplingAndTankBodiesButNoMotorbikeYet)
{
    ASSERT_TRUE(VehiclePoolSet::Create());
    VehicleBody* const vehicle =
        static_cast<VehicleBody*>(VehiclePoolSet::CreateObjectOfType(EVehicleObjectType_StandardVehicle));
    EXPECT_NE(dynamic_cast<StandardVehicle*>(vehicle), nullptr);
    VehiclePoolSet::DeleteObject(vehicle);
    auto* const tractor = static_cast<VehicleBody*>(VehiclePoolSet::CreateObjectOfType(326));
    auto* const trailer = static_cast<VehicleBody*>(VehiclePoolSet::CreateObjectOfType(327));
    auto* const tow = static_cast<VehicleBody*>(VehiclePoolSet::CreateObjectOfType(332));
    auto* const tank = static_cast<VehicleBody*>(VehiclePoolSet::CreateObjectOfType(333));
    // A dynamic_cast of null gives null, so these checks fail both for a wrong class and for a
    // body that could not be made.
    EXPECT_NE(dynamic_cast<ArticulatedVehicle*>(tractor), nullptr);
    EXPECT_NE(dynamic_cast<TrailerVehicle*>(trailer), nullptr);
    EXPECT_NE(dynamic_cast<TowVehicle*>(tow), nullptr);
    EXPECT_NE(dynamic_cast<TankVehicle*>(tank), nullptr);
    for (VehicleBody* special : {tractor, trailer, tow, tank})
        VehiclePoolSet::DeleteObject(special);
    // A type with no body yet must give null. Written as a list so that further such types can be
    // added.
    for (const int32_t type : {320})
        EXPECT_EQ(VehiclePoolSet::CreateObjectOfType(type), nullptr) << type;
    VehiclePoolSet::Destroy();
}
