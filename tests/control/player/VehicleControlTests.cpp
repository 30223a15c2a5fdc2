// The player's vehicle control: shaped input sources, the control schemes bound into an input
// context over the in-game actions, the driving and tank operators, and the controller that joins
// them for the class of the vehicle.
#include "control/player/ControlSchemes.h"
#include "control/player/PlayerObjectTypes.h"
#include "control/player/PlayerVehicleController.h"
#include "control/player/PlayerVehicleOperator.h"
#include "control/player/TankOperator.h"
#include "control/player/VehicleInputSources.h"
#include "core/input/InputActions.h"
#include "core/input/InputContext.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/SmallBlockAllocator.h"
#include "tests/control/player/PlayerTestDoubles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

// --- Heap use -----------------------------------------------------------------------------------

namespace
{
// The replaced allocation functions below serve the whole test program, so counting is off unless
// a test turns it on. Both values are atomic because other threads may allocate at the same time.
std::atomic<bool> s_countVehicleControlAllocations{false};
std::atomic<int> s_vehicleControlAllocations{0};
} // namespace

// The standard array form forwards to this one, so arrays are counted too. The count goes up
// before the attempt, which means a failed allocation is also seen.
void* operator new(std::size_t size)
{
    if (s_countVehicleControlAllocations.load())
        ++s_vehicleControlAllocations;
    // malloc may return null for a size of 0, which would look like a failure, while operator new
    // must return a usable pointer; one byte is requested instead.
    if (void* block = std::malloc(size == 0 ? 1 : size))
        return block;
    throw std::bad_alloc();
}

// Replaced as well so that objects made with std::nothrow are counted. Failure is reported as
// null, never by an exception.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    if (s_countVehicleControlAllocations.load())
        ++s_vehicleControlAllocations;
    return std::malloc(size == 0 ? 1 : size);
}

// Memory now comes from malloc, so each matching form of delete has to hand it back with free;
// mixing in the library's own delete would be undefined.
void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

// Called by the language when a constructor throws inside a new with std::nothrow.
void operator delete(void* block, const std::nothrow_t&) noexcept
{
    std::free(block);
}

// --- Shaped sources -------------------------------------------------------------------------------

namespace
{
struct DigitalRampCase
{
    const char* m_name;
    DigitalRateLimit m_rate;
    // The growth expected per refresh, written out as a number so that the test does not take its
    // answer from the rate it is checking.
    float m_step;
};

class DigitalRampTest : public testing::TestWithParam<DigitalRampCase>
{
};
} // namespace

// The pair keeps pointers to the two key values and reads them on each refresh, so the test only
// changes the variables. At 0.09 a refresh full value takes twelve steps, the last one cut short
// at 1; at 0.4 it takes three.
TEST_P(DigitalRampTest, OneKeyRampsToFullInStepsOfTheRate)
{
    const DigitalRampCase& test = GetParam();
    float left = 0.0f;
    float right = 0.0f;
    InputAxisPairHandler pair(&left, &right, test.m_rate);
    EXPECT_EQ(pair.Value(), 0.0f) << "nothing held when made";
    right = 1.0f;
    float expected = 0.0f;
    // The loop ends when the expected value reaches 1; the limit of 30 only guards against a step
    // too small to get there.
    for (int refresh = 0; refresh < 30 && expected < 1.0f; ++refresh)
    {
        pair.Update();
        expected = std::min(expected + test.m_step, 1.0f);
        ASSERT_NEAR(pair.Value(), expected, 1e-5f) << "refresh " << refresh;
    }
    EXPECT_FLOAT_EQ(pair.Value(), 1.0f);
    // The other key: back through zero towards -1.
    right = 0.0f;
    // Swapping keys does not jump to the other side: the first refresh only takes the shrinking
    // rate off the 1 already reached.
    left = 1.0f;
    pair.Update();
    EXPECT_NEAR(pair.Value(), 1.0f - test.m_rate.m_shrinking, 1e-5f) << "letting go moves at the shrinking rate";
}

INSTANTIATE_TEST_SUITE_P(VehicleInputSources, DigitalRampTest,
                         testing::Values(DigitalRampCase{"Car", kCarDigitalRate, 0.09f},
                                         DigitalRampCase{"Motorbike", kMotorbikeDigitalRate, 0.4f}),
                         [](const testing::TestParamInfo<DigitalRampCase>& entry) { return std::string(entry.param.m_name); });

// A key already down when the pair is made counts as two refreshes at once, 2 × 0.09 = 0.18, with
// no call to Update.
TEST(VehicleInputSources, APairMadeWithAKeyHeldStartsTwoRefreshesIn)
{
    float left = 0.0f;
    float right = 1.0f;
    InputAxisPairHandler pair(&left, &right, kCarDigitalRate);
    EXPECT_NEAR(pair.Value(), 0.18f, 1e-6f);
}

TEST(VehicleInputSources, HalfTheKeyIsShapedGently)
{
    float left = 0.0f;
    float right = 0.25f;   // × gain 2 = 0.5, shaped (0.8 × 0.5 + 0.2) × 0.5 = 0.3
    // The motorbike rate matters here: two refreshes of 0.4 reach past 0.3, so the shaped value
    // shows at once. The car's rate would hold it at 0.18.
    InputAxisPairHandler pair(&left, &right, kMotorbikeDigitalRate);
    EXPECT_NEAR(pair.Value(), 0.3f, 1e-6f);
}

// The analogue input is squared before its rate limit: 0.5 becomes 0.25, which is under 0.4 and so
// is reached in one refresh. The scale of 0.92897725 is applied afterwards, giving about 0.2322.
TEST(VehicleInputSources, AnalogueHalfSteerGivesAQuarterScaledAndAKeyWinsOnceLarger)
{
    float steer = 0.5f;
    float left = 0.0f;
    float right = 0.0f;
    CombinedSteerSource source(new (std::nothrow) AnalogueFilter(&steer),
                               new (std::nothrow) InputAxisPairHandler(&left, &right, kCarDigitalRate));
    source.Update();
    EXPECT_NEAR(source.Value(), 0.25f * 0.92897725f, 1e-6f);
    EXPECT_NEAR(source.Value(), 0.2322f, 1e-4f);

    // The key grows by 0.09 a refresh, and with equal signs the larger value is used: 0.09 and
    // 0.18 lose to 0.2322, and 0.27 wins.
    right = 1.0f;
    source.Update();   // digital 0.09
    source.Update();   // 0.18
    EXPECT_NEAR(source.Value(), 0.25f * 0.92897725f, 1e-6f) << "the analogue value is still the larger";
    source.Update();   // 0.27
    EXPECT_NEAR(source.Value(), 0.27f, 1e-5f) << "the key wins once larger";
}

// With opposite signs the two are added, so each can hold the other back: 0.2 - 0.5 = -0.3. A key
// value of zero leaves the analogue value exactly as it was.
TEST(VehicleInputSources, OppositeAnalogueAndKeyAddUp)
{
    EXPECT_NEAR(CombineAnalogueAndDigital(0.2f, -0.5f), -0.3f, 1e-6f);
    EXPECT_NEAR(CombineAnalogueAndDigital(-0.2f, 0.1f), -0.1f, 1e-6f);
    EXPECT_EQ(CombineAnalogueAndDigital(0.2f, 0.0f), 0.2f);
}

TEST(VehicleInputSources, TheAnalogueFilterMovesAtMostFourTenthsPerRefresh)
{
    float value = -1.0f;
    AnalogueFilter filter(&value);
    filter.Update();
    EXPECT_NEAR(filter.Value(), -0.4f, 1e-6f);
    filter.Update();
    EXPECT_NEAR(filter.Value(), -0.8f, 1e-6f);
    // Only 0.2 is left to go, so this step is shorter and the value stops at the target instead of
    // passing it.
    filter.Update();
    EXPECT_NEAR(filter.Value(), -1.0f, 1e-6f);
}

// --- Operators through the controller ------------------------------------------------------------

namespace
{
/// A controller attached to a test vehicle of one class over test actions.
class VehicleControlFixture : public testing::Test
{
protected:
    void Attach(uint32_t vehicleClass)
    {
        // The definition must be set before attaching, because the vehicle's class decides which
        // operator and controls the controller gets.
        m_vehicle.m_definition = &m_definitions.OfClass(vehicleClass);
        m_controller = CreateObjectOfType<PlayerVehicleController>(EPlayerObjectType_PlayerVehicleController);
        ASSERT_NE(m_controller, nullptr);
        m_controller->AttachToVehicle(&m_vehicle, nullptr, 0);
    }
    // Runs while the pools, the actions and the vehicle still exist. The controller came from a
    // pool, so it goes back through DeleteObject and not through a plain delete.
    void TearDown() override { DeleteObject(m_controller); }

    /// One world step: the actions' values as set, then the controller.
    const VehicleControlRecord& Step()
    {
        m_controller->Update();
        // Refers into the vehicle's growing list, so the next step may move it; copy the record to
        // keep it. The vehicle must have an operator, since without one no record is added and the
        // list may be empty.
        return m_vehicle.m_controls.back();
    }
    void Steps(int count)
    {
        for (int i = 0; i < count; ++i)
            m_controller->Update();
    }

    PlayerPoolsScope m_pools;
    PlayerTestActions m_actions;
    PlayerTestDefinitions m_definitions;
    PlayerTestVehicle m_vehicle;
    PlayerVehicleController* m_controller = nullptr;
};
} // namespace

TEST_F(VehicleControlFixture, AccelerateAloneDrivesAndReverseAloneReverses)
{
    Attach(1);
    m_actions.Set(EInputAction_Vehicle_Accelerate, 0.75f);
    VehicleControlRecord record = Step();
    EXPECT_FLOAT_EQ(record.m_drive, 0.75f);
    EXPECT_EQ(record.m_reversing, 0);
    EXPECT_EQ(record.m_burnOut, 0.0f);
    m_actions.Release(EInputAction_Vehicle_Accelerate);
    m_actions.Set(EInputAction_Vehicle_Reverse, 0.6f);
    record = Step();
    EXPECT_FLOAT_EQ(record.m_drive, -0.6f);
    EXPECT_EQ(record.m_reversing, 1);
}

// The throttle is the larger of the two inputs, at most 1, and the reverse input is then taken
// off: 0.8 - 0.3 = 0.5. The record is still marked as reversing although the drive is positive.
TEST_F(VehicleControlFixture, AccelerateWithReverseBurnsOutWithTheThrottleOfBoth)
{
    Attach(1);
    m_actions.Set(EInputAction_Vehicle_Accelerate, 0.8f);
    m_actions.Set(EInputAction_Vehicle_Reverse, 0.3f);
    const VehicleControlRecord record = Step();
    EXPECT_FLOAT_EQ(record.m_burnOut, 0.8f);
    EXPECT_FLOAT_EQ(record.m_drive, std::min(std::max(0.8f, 0.3f), 1.0f) - 0.3f);
    EXPECT_EQ(record.m_reversing, 1);
}

TEST_F(VehicleControlFixture, HandbrakeOnACarDropsTheBurnOutButkeepsItsOwnButton)
{
    Attach(1);
    m_actions.Set(EInputAction_Vehicle_BurnOut, 1.0f);
    EXPECT_FLOAT_EQ(Step().m_burnOut, 1.0f);
    // The burn-out button is still held at 1 in this step, so the zero below is the handbrake's
    // doing.
    m_actions.Press(EInputAction_Vehicle_HandBrake);
    const VehicleControlRecord record = Step();
    EXPECT_EQ(record.m_handbrake, 1);
    EXPECT_EQ(record.m_burnOut, 0.0f);
}

TEST_F(VehicleControlFixture, SteeringIsStrongerAtLowSpeed)
{
    Attach(1);
    m_actions.Set(EInputAction_Vehicle_Steer, 1.0f);
    Steps(3);   // the filter reaches 1
    const float full = 0.92897725f;
    m_vehicle.m_speed = 7.5f;
    EXPECT_NEAR(Step().m_steer, full * (1.0f + 0.5f * 0.45454547f), 1e-5f);
    m_vehicle.m_speed = 2.0f;
    EXPECT_NEAR(Step().m_steer, full * (1.0f + 0.45454547f), 1e-5f);
    m_vehicle.m_speed = 12.0f;
    EXPECT_NEAR(Step().m_steer, full, 1e-5f);
    EXPECT_FLOAT_EQ(PlayerVehicleOperator::SteerFactor(7.5f), 1.0f + 0.5f * 0.45454547f);
}

TEST_F(VehicleControlFixture, TheRightArrowKeyRampsTheCarSteerAndTheMotorbikeQuicker)
{
    Attach(1);
    m_actions.Press(EInputAction_Vehicle_Digital_Steer_Right);
    // Fast enough for the low-speed factor to be 1, which leaves the bare ramp. The key's value
    // does not get the scale used for analogue input.
    m_vehicle.m_speed = 20.0f;
    EXPECT_NEAR(Step().m_steer, 0.09f, 1e-5f);
    EXPECT_NEAR(Step().m_steer, 0.18f, 1e-5f);
    // The old controller is deleted and the key released before the motorbike is attached, so the
    // second ramp also starts from nothing held.
    DeleteObject(m_controller);
    m_actions.Release(EInputAction_Vehicle_Digital_Steer_Right);
    Attach(3);
    m_actions.Press(EInputAction_Vehicle_Digital_Steer_Right);
    EXPECT_NEAR(Step().m_steer, 0.4f, 1e-5f);
    EXPECT_NEAR(Step().m_steer, 0.8f, 1e-5f);
}

namespace
{
struct BoostLatchCase
{
    const char* m_name;
    // Counted in updates from the one that sees the first press to the one that sees the second.
    // The case names fit 120 steps a second: 24 steps are a fifth and 48 are four tenths.
    int m_stepsBetweenPresses;
    bool m_latches;
};

class BoostLatchTest : public VehicleControlFixture, public testing::WithParamInterface<BoostLatchCase>
{
};
} // namespace

TEST_P(BoostLatchTest, ASecondPressAFractionOfASecondLaterLatchesBoostUntilReleased)
{
    const BoostLatchCase& test = GetParam();
    Attach(1);
    m_actions.Press(EInputAction_Vehicle_Accelerate);
    EXPECT_EQ(Step().m_boost, 0) << "a first press does not latch";
    m_actions.Release(EInputAction_Vehicle_Accelerate);
    // One step fewer than the case says, because the step that sees the second press is itself the
    // last of the count.
    Steps(test.m_stepsBetweenPresses - 1);
    m_actions.Press(EInputAction_Vehicle_Accelerate);
    EXPECT_EQ(Step().m_boost, test.m_latches ? 1 : 0);
    EXPECT_EQ(Step().m_boost, test.m_latches ? 1 : 0) << "held";
    m_actions.Release(EInputAction_Vehicle_Accelerate);
    EXPECT_EQ(Step().m_boost, 0) << "releasing clears the latch";
}

// The two outer cases show that the gap has a lower and an upper bound: 6 steps are too few and 72
// too many.
INSTANTIATE_TEST_SUITE_P(PlayerVehicleOperator, BoostLatchTest,
                         testing::Values(BoostLatchCase{"TooSoon", 6, false}, BoostLatchCase{"AfterAFifth", 24, true},
                                         BoostLatchCase{"AfterFourTenths", 48, true},
                                         BoostLatchCase{"TooLate", 72, false}),
                         [](const testing::TestParamInfo<BoostLatchCase>& entry) { return std::string(entry.param.m_name); });

TEST_F(VehicleControlFixture, NitroWithAccelerateBoostsAndHornAndActionPass)
{
    Attach(1);
    m_actions.Press(EInputAction_Vehicle_Nitro);
    EXPECT_EQ(Step().m_boost, 0);
    // This is the first press of the accelerator, which does not latch by itself, so the boost
    // below comes from nitro held together with it.
    m_actions.Press(EInputAction_Vehicle_Accelerate);
    m_actions.Press(EInputAction_Vehicle_Horn);
    m_actions.Press(EInputAction_Vehicle_Action1);
    const VehicleControlRecord record = Step();
    EXPECT_EQ(record.m_boost, 1);
    EXPECT_EQ(record.m_horn, 1.0f);
    EXPECT_EQ(record.m_action, 1);
}

// Fire is reported in the step where the press begins, not while it is held. Over 5 + 2 + 2 = 9
// steps the presses begin at steps 0 and 7, so the sum of the flags is 2.
TEST_F(VehicleControlFixture, TankFireIsTrueForOneStepPerPressAndTheTurretTakesTheAxes)
{
    Attach(13);
    m_actions.Set(EInputAction_Vehicle_Tank_RotateTurret, 1.0f);
    m_actions.Press(EInputAction_Vehicle_Tank_Fire);
    Steps(5);
    m_actions.Release(EInputAction_Vehicle_Tank_Fire);
    Steps(2);
    m_actions.Press(EInputAction_Vehicle_Tank_Fire);
    Steps(2);
    ASSERT_EQ(m_vehicle.m_turret.size(), 9u);
    int fired = 0;
    for (const TurretInput& input : m_vehicle.m_turret)
        fired += input.m_fire;
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(m_vehicle.m_turret[0].m_fire, 1);
    EXPECT_EQ(m_vehicle.m_turret[7].m_fire, 1);
    // The turret axis passes through the same filter as analogue steering: 0.4 of the full scale
    // after one step, and the whole of it by the fifth.
    EXPECT_NEAR(m_vehicle.m_turret[0].m_yawRate, 0.4f * 0.92897725f, 1e-5f);
    EXPECT_NEAR(m_vehicle.m_turret[4].m_yawRate, 0.92897725f, 1e-5f);
    EXPECT_EQ(m_vehicle.m_controls.size(), 9u) << "the tank drives too";
}

TEST_F(VehicleControlFixture, AMotorbikeLeansAndACarDoesNot)
{
    Attach(3);
    m_actions.Press(EInputAction_Vehicle_Digital_Lean_Forward);
    // The analogue lean is small and has the same sign as the key, so the key's first step of 0.4
    // is the larger and is used.
    m_actions.Set(EInputAction_Vehicle_LeanFB, 0.1f);
    EXPECT_NEAR(Step().m_lean, 0.4f, 1e-5f);
    DeleteObject(m_controller);
    Attach(1);
    // Both lean inputs are still held, so the zero comes from the car's class and not from missing
    // input.
    EXPECT_EQ(Step().m_lean, 0.0f);
}

TEST_F(VehicleControlFixture, ACraneGetsNoOperatorAndItsControllerStepsSafely)
{
    Attach(11);
    EXPECT_EQ(m_controller->GetOperator(), nullptr);
    m_actions.Press(EInputAction_Vehicle_Accelerate);
    // Update is called directly because Step would read the last record, and here none is ever
    // made.
    m_controller->Update();
    EXPECT_TRUE(m_vehicle.m_controls.empty());
}

// The tank class is used because its controller drives the car controls and the turret together.
// Counting covers creation, attaching and the first update, with a steering key already held.
TEST_F(VehicleControlFixture, EnteringAVehicleAllocatesNothingFromTheHeap)
{
    m_vehicle.m_definition = &m_definitions.OfClass(13);
    m_actions.Press(EInputAction_Vehicle_Digital_Steer_Left);
    // The test vehicle's own records are kept in room made beforehand.
    m_vehicle.m_controls.reserve(4);
    // Without this room the vehicle's own lists would grow on the heap during the update and be
    // counted.
    m_vehicle.m_turret.reserve(4);
    for (int round = 0; round < 3; ++round)
    {
        s_vehicleControlAllocations = 0;
        s_countVehicleControlAllocations = true;
        PlayerVehicleController* controller =
            CreateObjectOfType<PlayerVehicleController>(EPlayerObjectType_PlayerVehicleController);
        // A plain check stands here because a test assertion may allocate; the assertions wait
        // until counting is off.
        if (controller != nullptr)
        {
            controller->AttachToVehicle(&m_vehicle, nullptr, 0);
            controller->Update();
        }
        s_countVehicleControlAllocations = false;
        ASSERT_NE(controller, nullptr);
        ASSERT_NE(controller->GetOperator(), nullptr);
        EXPECT_EQ(s_vehicleControlAllocations.load(), 0) << "round " << round;
        // Returns the controller before the next round, so later rounds also cover taking objects
        // from pools that have been used before.
        DeleteObject(controller);
    }
    EXPECT_EQ(m_vehicle.m_controls.size(), 3u);
}
