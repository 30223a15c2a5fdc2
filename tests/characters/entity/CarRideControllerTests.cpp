// A character seated in a car through the car ride controller, over the demo's clips and a car whose
// steering, speed and velocity the test sets: attaching, death in the seat, scripted clips, the
// blend-out rule, the wheel pose following the steering, jolts, the aim ranges, the door timer and
// weapons drawn, fired, reloaded and put away in the seat.
#include "tests/characters/entity/CharacterWorldFixture.h"
#include "characters/animation/AnimationClipLibrary.h"
#include "characters/animation/AnimationClipSet.h"
#include "characters/animation/AnimInstance.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "tests/support/vehicles/LeastVehicleBody.h"
#include "tests/vehicles/bodies/StandardVehicleTestDynamics.h"
#include "tools/content/DemoAnimationData.h"
#include "vehicle_use/weapons/Weapon.h"
#include "vehicles/bodies/VehicleMessage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr float kRideStep = 1.0f / 30.0f;
constexpr int32_t kDoorSwingMessage = 6;

/// A car at the origin with the demo car's model, its dynamics a test object, a set velocity and
/// door openings.
class RideCar final : public LeastVehicleBody
{
public:
    void GetVelocity(Vector4& out) const override { out = m_velocity; }
    void GetMatrix(Matrix44& out) const override { out = Matrix44::Identity(); }
    float GetSpeed() const override { return m_velocity.Length3(); }
    float GetDoorAngle(int32_t, int32_t key, bool& gone, float* values) override
    {
        gone = false;
        const float opening = key == 31 ? m_driverDoor : 0.0f;
        if (values != nullptr)
            for (int32_t i = 0; i < 4; ++i)
                values[i] = opening != 0.0f ? (i < 2 ? opening : 5.0f) : 0.0f;
        return opening;
    }
    void HandleMessage(VehicleMessage& message) override
    {
        LeastVehicleBody::HandleMessage(message);
        if (message.m_kind == kDoorSwingMessage)
            m_swungDoors.push_back(int32_t(message.GetWord(1)));
    }

    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    float m_driverDoor = 0.0f;
    std::vector<int32_t> m_swungDoors;
};

class CarRideControllerTest : public CharacterWorldTest
{
protected:
    void SetUp() override
    {
        CharacterWorldTest::SetUp();
        VehicleBody* const model = Spawn(Vector4{20.0f, 0.0f, 0.0f, 1.0f});
        ASSERT_NE(model, nullptr);
        m_car.InitialiseBare(&m_dynamics, model->GetDefinition());
        m_bikeModel = SpawnBike(Vector4{-20.0f, 0.0f, 0.0f, 1.0f});
        ASSERT_NE(m_bikeModel, nullptr);
    }
    void TearDown() override
    {
        for (Character* character : m_seated)
        {
            character->GetBody().m_currentVehicle = nullptr;
            character->GetBody().m_state = ECharacterState_OnFoot;
        }
        for (AnimationClipSet& set : m_sets)
            set.DetachChunk();
        CharacterWorldTest::TearDown();
    }
    void LoadDemoClips()
    {
        std::string error;
        ASSERT_TRUE(DemoAnimationData::BuildEntries(0, m_clips, error)) << error;
        ASSERT_TRUE(GetService<AnimationClipLibrary>(EWorldService_AnimationClipLibrary)
                        ->AttachData(m_clips.m_index.data(), uint32_t(m_clips.m_index.size())));
        for (int32_t set = 0; set < 2; ++set)
            m_sets[set].AttachData(m_clips.m_sets[set].data(), uint32_t(m_clips.m_sets[set].size()));
    }
    /// A character in the test car at the seat type, in the seat state and pose, attached there.
    Character* SeatedAt(int32_t seatType, int32_t list = 1, int32_t seatState = 4, int32_t seatPose = 1)
    {
        Character* const character = OnFoot(list, Vector4{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, kPlayerType);
        CharacterBody& b = character->GetBody();
        b.m_currentVehicle = &m_car;
        b.m_state = ECharacterState_Seated;
        b.m_exitKind = -1;
        b.m_seatType = seatType;
        b.m_seatPosition = seatType == 0 ? 1 : (seatType == 1 ? 2 : seatType + 1);
        b.m_seatClass = 10;
        b.m_seatState = seatState;
        b.m_seatPose = seatPose;
        b.m_carRide.Attach(character, &b);
        m_seated.push_back(character);
        return character;
    }
    /// A character at the wheel of the test car driving straight ahead at the speed, settled there.
    Character* DrivingAt(float speed)
    {
        Character* const driver = SeatedAt(0, 1, 4, 2);
        m_dynamics.m_forwardSpeed = speed;
        m_car.m_velocity = Vector4{0.0f, 0.0f, speed, 0.0f};
        Step(driver, 12);
        return driver;
    }
    /// One character step of the controller and the animation player, as the character runs them.
    static void Step(Character* character, int32_t steps = 1)
    {
        CharacterBody& b = character->GetBody();
        for (int32_t i = 0; i < steps; ++i)
        {
            b.m_carRide.Update(kRideStep);
            b.m_animationPlayer->Update();
        }
    }
    static Weapon MakeWeapon(int32_t type, bool rapid)
    {
        static WeaponDefinition definitions[2];
        WeaponDefinition& definition = definitions[rapid ? 1 : 0];
        definition.m_type = type;
        definition.m_clipSize = 12;
        definition.m_maxAmmunition = 120;
        definition.m_rapidFire = rapid;
        return Weapon(definition, 60, 12, false, 0);
    }

    StandardVehicleTestDynamics m_dynamics;
    RideCar m_car;
    VehicleBody* m_bikeModel = nullptr;
    DemoAnimationData::PackageEntries m_clips;
    AnimationClipSet m_sets[2];
    std::vector<Character*> m_seated;
};
} // namespace

TEST_F(CarRideControllerTest, AttachOutsideACarOnABikeOrOutOfTheSeatLeavesItInactiveAndPlaysNothing)
{
    LoadDemoClips();
    for (const int32_t what : {0, 1, 2})
    {
        Character* const character = OnFoot(1, Vector4{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, kPlayerType);
        CharacterBody& b = character->GetBody();
        b.m_currentVehicle = what == 0 ? nullptr : (what == 1 ? m_bikeModel : &m_car);
        b.m_state = what == 2 ? ECharacterState_GettingIn : ECharacterState_Seated;
        b.m_seatClass = 10;
        b.m_seatPosition = 1;
        b.m_seatState = 4;
        const int32_t before = b.m_clipHandles[0].m_animation;
        b.m_carRide.Attach(character, &b);
        EXPECT_EQ(b.m_carRide.GetMode(), ECarRideMode_Inactive) << what;
        EXPECT_EQ(b.m_clipHandles[0].m_animation, before) << what;
        b.m_currentVehicle = nullptr;
        b.m_state = ECharacterState_OnFoot;
    }
}

TEST_F(CarRideControllerTest, AttachedDeadInTheSeatItStandsAtTheDeathClipsEnd)
{
    LoadDemoClips();
    Character* const dead = SeatedAt(1, 1, 5, 3);
    const CharacterBody& b = dead->GetBody();
    EXPECT_EQ(b.m_carRide.GetMode(), ECarRideMode_DeadInSeat);
    EXPECT_EQ(b.m_clipHandles[0].m_animation, CarRideController::kDeathAnimation);
    ASSERT_TRUE(b.m_clipHandles[0].m_handle.IsValid());
    EXPECT_FLOAT_EQ(b.m_clipHandles[0].m_handle.GetPhase(), 1.0f);
    EXPECT_TRUE(b.m_clipHandles[0].m_handle.IsPaused());
}

TEST_F(CarRideControllerTest, DeathInTheSeatPlaysAndRecordsTheArmedOrUnarmedClip)
{
    LoadDemoClips();
    const struct
    {
        const char* m_what;
        bool m_armed;
        bool m_puttingAway;
        int32_t m_clip;
    } cases[] = {
        {"armed", true, false, CarRideController::kArmedDeathAnimation},
        {"putting the weapon away", true, true, CarRideController::kDeathAnimation},
        {"unarmed", false, false, CarRideController::kDeathAnimation},
    };
    for (const auto& c : cases)
    {
        Character* const character = SeatedAt(1);
        CharacterBody& b = character->GetBody();
        if (c.m_armed)
            b.m_heldWeapon = MakeWeapon(7, false);
        if (c.m_puttingAway)
            b.m_carRide.HolsterInSeat();
        b.m_health = 0.0f;
        Step(character);
        EXPECT_EQ(b.m_carRide.GetMode(), ECarRideMode_DyingInSeat) << c.m_what;
        EXPECT_EQ(b.m_clipHandles[0].m_animation, c.m_clip) << c.m_what;
        EXPECT_EQ(b.m_seatPose, 3) << c.m_what;
        Step(character, 60);
        EXPECT_EQ(b.m_carRide.GetMode(), ECarRideMode_DeadInSeat) << c.m_what;
        EXPECT_EQ(b.m_seatState, 5) << c.m_what;
        EXPECT_TRUE(b.m_heldWeapon.IsNone()) << c.m_what;
    }
}

TEST_F(CarRideControllerTest, AMissingDeathClipEndsDeadAtOnceAndUnarmed)
{
    // No clips loaded: the death clip is missing.
    Character* const character = SeatedAt(1);
    CharacterBody& b = character->GetBody();
    b.m_heldWeapon = MakeWeapon(7, false);
    b.m_health = 0.0f;
    Step(character);
    EXPECT_EQ(b.m_carRide.GetMode(), ECarRideMode_DeadInSeat);
    EXPECT_EQ(b.m_seatState, 5);
    EXPECT_TRUE(b.m_heldWeapon.IsNone());
}

TEST_F(CarRideControllerTest, AScriptedClipHoldsTheSeatUntilItEndsThenThePoseOrTheDrawReturns)
{
    LoadDemoClips();
    for (const bool armed : {false, true})
    {
        Character* const character = SeatedAt(1);
        CharacterBody& b = character->GetBody();
        if (armed)
            b.m_heldWeapon = MakeWeapon(7, false);
        b.m_clipRequests[0][0].m_state = 0;
        b.m_clipRequests[0][0].m_key = ComputeNameKey("NowGenericVehicleSeatPose");
        Step(character);
        EXPECT_EQ(b.m_carRide.GetMode(), ECarRideMode_ScriptedClip) << armed;
        EXPECT_EQ(b.m_carRide.GetSubMode(), ECarRideSubMode_Hold) << armed;
        EXPECT_TRUE(b.m_carRide.IsBusy());
        for (auto& layer : b.m_clipRequests)
            for (CharacterBody::ClipRequest& request : layer)
                request.m_state = 3;
        Step(character);
        EXPECT_EQ(b.m_carRide.GetMode(), armed ? ECarRideMode_DrawingWeapon : ECarRideMode_PassengerSeated) << armed;
        EXPECT_EQ(b.m_clipHandles[0].m_animation,
                  armed ? CarRideController::kDrawAnimation : CarRideController::kPassengerAnimation)
            << armed;
    }
}

TEST_F(CarRideControllerTest, TheBlendOutTimeStaysWithinItsLimits)
{
    LoadDemoClips();
    Character* const character = SeatedAt(1);
    CharacterBody& b = character->GetBody();
    const struct
    {
        const char* m_what;
        float m_rate;
        float m_low;
        float m_high;
    } cases[] = {
        {"a zero rate", 0.0f, 0.2f, 0.2f},
        {"a rest shorter than a tick", 1000.0f, 1.0f / 120.0f, 1.0f / 120.0f + 1e-6f},
        {"a long rest", 0.5f, 0.2f, 0.2f},
    };
    for (const auto& c : cases)
    {
        b.m_carRide.PlayFullBody(CarRideController::kDrawAnimation, true);
        AnimHandle& layer0 = b.m_clipHandles[0].m_handle;
        ASSERT_TRUE(layer0.IsValid());
        layer0.SetSpeed(c.m_rate);
        b.m_carRide.PlayUpperBody(211, false, 1.0f, 0.0f);
        ASSERT_TRUE(b.m_clipHandles[1].m_handle.IsValid()) << c.m_what;
        const float t = b.m_carRide.FadeOutUpperLayer();
        EXPECT_GE(t, c.m_low) << c.m_what;
        EXPECT_LE(t, c.m_high) << c.m_what;
        EXPECT_EQ(b.m_clipHandles[1].m_animation, CharacterBody::kReleasedAnimation) << c.m_what;
    }
}

TEST_F(CarRideControllerTest, TheWheelPoseFollowsTheSteeringByFortyPercentAStep)
{
    LoadDemoClips();
    Character* const driver = SeatedAt(0, 1, 4, 2);
    CharacterBody& b = driver->GetBody();
    ASSERT_EQ(b.m_carRide.GetMode(), ECarRideMode_WheelSeated);
    m_dynamics.m_forwardSpeed = 8.0f;
    m_car.m_velocity = Vector4{0.0f, 0.0f, 8.0f, 0.0f};
    Step(driver, 10);
    AnimHandle& wheel = b.m_clipHandles[0].m_handle;
    ASSERT_TRUE(wheel.IsValid());
    EXPECT_EQ(b.m_clipHandles[0].m_animation, CarRideController::kWheelAnimation);
    EXPECT_NEAR(wheel.GetPhase(), 0.5f, 1e-4f) << "straight ahead";
    for (const float angle : {0.6f, -0.6f})
    {
        m_dynamics.m_steerAngle = angle;
        const float target = angle > 0.0f ? 1.0f : 0.0f;
        float phase = wheel.GetPhase();
        for (int32_t i = 0; i < 3; ++i)
        {
            Step(driver);
            const float expected = phase + (target - phase) * 0.4f;
            ASSERT_NEAR(b.m_clipHandles[0].m_handle.GetPhase(), expected, 1e-3f) << angle << " step " << i;
            phase = expected;
        }
        Step(driver, 40);
        EXPECT_NEAR(b.m_clipHandles[0].m_handle.GetPhase(), target, 1e-3f) << angle;
    }
}

TEST_F(CarRideControllerTest, AHardStopAgainstTheMotionJoltsAtItsStrengthClampedAtOneAndAQuarter)
{
    LoadDemoClips();
    const struct
    {
        float m_deceleration;
        bool m_jolt;
        float m_rate;
    } cases[] = {{300.0f, true, 300.0f / 294.09f}, {600.0f, true, 1.25f}, {294.09f, false, 0.0f}};
    for (const auto& c : cases)
    {
        Character* const driver = SeatedAt(0, 1, 4, 2);
        CharacterBody& b = driver->GetBody();
        m_dynamics.m_forwardSpeed = 20.0f;
        m_car.m_velocity = Vector4{0.0f, 0.0f, 20.0f, 0.0f};
        Step(driver, 12);
        ASSERT_NE(b.m_carRide.GetSubMode(), ECarRideSubMode_Jolt);
        m_car.m_velocity = Vector4{0.0f, 0.0f, 20.0f - c.m_deceleration * kRideStep, 0.0f};
        b.m_carRide.Update(kRideStep);
        EXPECT_EQ(b.m_carRide.GetSubMode() == ECarRideSubMode_Jolt, c.m_jolt) << c.m_deceleration;
        if (c.m_jolt)
        {
            EXPECT_EQ(b.m_clipHandles[1].m_animation, 211) << c.m_deceleration;
            EXPECT_NEAR(b.m_clipHandles[1].m_handle.GetSpeed(), c.m_rate, 1e-3f) << c.m_deceleration;
        }
        m_car.m_velocity = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        b.m_currentVehicle = nullptr;
        b.m_state = ECharacterState_OnFoot;
    }
}

TEST_F(CarRideControllerTest, TheWheelSeatAimsWithinItsRangeAndRefusesATargetBehind)
{
    Character* const driver = SeatedAt(0, 1, 4, 2);
    CarRideController& ride = driver->GetBody().m_carRide;
    const Matrix44 frame = Matrix44::Identity();
    const Vector4 origin{0.0f, 0.0f, 0.0f, 1.0f};
    // 190° off straight ahead (turned to the left) measures -170°: below the lower bound of -120°.
    const float turned = 190.0f * 3.14159265f / 180.0f;
    const Vector4 behind{-std::sin(turned) * 10.0f, 0.0f, std::cos(turned) * 10.0f, 1.0f};
    EXPECT_LT(ride.MeasureSideAimTo(frame, behind, origin), 0.0f);
    EXPECT_FALSE(ride.CanAimAt(frame, behind, origin, false));
    const Vector4 ahead{0.0f, 0.0f, 10.0f, 1.0f};
    EXPECT_NEAR(ride.MeasureSideAimTo(frame, ahead, origin), 120.0f / 150.0f, 1e-2f);
    EXPECT_TRUE(ride.CanAimAt(frame, ahead, origin, false));
    EXPECT_FALSE(ride.CanAimAt(frame, ahead, origin, true)) << "only while aiming when asked so";
    const Vector4 high{0.0f, 30.0f, 10.0f, 1.0f};
    EXPECT_FALSE(ride.CanAimAt(frame, high, origin, false)) << "above the 35° the blend reaches";
}

TEST_F(CarRideControllerTest, APassengerStoppedForThreeSecondsClosesTheEmptyFrontDoor)
{
    LoadDemoClips();
    m_car.m_driverDoor = 0.4f;
    Character* const passenger = SeatedAt(1);
    Step(passenger, 80);
    EXPECT_TRUE(m_car.m_swungDoors.empty()) << "not before 3 s";
    Step(passenger, 20);
    ASSERT_FALSE(m_car.m_swungDoors.empty());
    EXPECT_EQ(m_car.m_swungDoors.front(), 31);
}

TEST_F(CarRideControllerTest, ADrawAimsAndTwoQuickShotsPlayOneRecoilUntilItsChannelLetsGo)
{
    LoadDemoClips();
    for (const bool rapid : {false, true})
    {
        for (const int32_t seatType : {0, 1})
        {
            Character* const character = SeatedAt(seatType, 1, 4, seatType == 0 ? 2 : 1);
            CharacterBody& b = character->GetBody();
            Weapon weapon = MakeWeapon(7, rapid);
            b.m_pendingWeapon = &weapon;
            Step(character);
            b.m_pendingWeapon = nullptr;
            ASSERT_EQ(b.m_carRide.GetMode(), ECarRideMode_DrawingWeapon);
            Step(character, 30);
            ASSERT_FALSE(b.m_heldWeapon.IsNone()) << "the weapon came into the hand at the draw's event";
            b.m_fireRequest = true;
            b.m_fireValue = 1.0f;
            Step(character, 10);
            ASSERT_EQ(b.m_carRide.GetSubMode(), ECarRideSubMode_AimFree);
            const uint32_t rounds = b.m_heldWeapon.GetRoundsInClip();
            const int32_t expected = seatType == 0 ? (rapid ? 226 : 225) : (rapid ? 228 : 227);
            for (int32_t shot = 0; shot < 2; ++shot)
            {
                b.m_heldWeapon = Weapon(b.m_heldWeapon.GetDefinition(), b.m_heldWeapon.GetAmmunition(),
                                        b.m_heldWeapon.GetRoundsInClip(), false, 0);
                b.m_carRide.Update(kRideStep);
                EXPECT_EQ(b.m_clipHandles[2].m_animation, expected) << rapid << seatType << shot;
                EXPECT_EQ(b.m_carRide.GetOverlayChannel(0), 2) << shot;
            }
            EXPECT_LT(b.m_heldWeapon.GetRoundsInClip(), rounds);
            EXPECT_NEAR(b.m_clipHandles[2].m_handle.GetSpeed(), 2.0f, 1e-6f);
            b.m_fireRequest = false;
            Step(character, 20);
            EXPECT_EQ(b.m_carRide.GetOverlayChannel(0), 0) << "the recoil's end lets layer 2 go";
            EXPECT_EQ(b.m_clipHandles[2].m_animation, CharacterBody::kReleasedAnimation);
            b.m_currentVehicle = nullptr;
            b.m_state = ECharacterState_OnFoot;
        }
    }
}

TEST_F(CarRideControllerTest, ThePlayerAtTheWheelKeepsAimingForOneAndAQuarterSecondsAfterTheRequests)
{
    LoadDemoClips();
    Character* const player = SeatedAt(0, 0, 4, 2);
    CharacterBody& b = player->GetBody();
    ASSERT_TRUE(b.m_carRide.IsWheelStart());
    Weapon weapon = MakeWeapon(7, false);
    b.m_pendingWeapon = &weapon;
    Step(player);
    b.m_pendingWeapon = nullptr;
    Step(player, 30);
    b.m_aimRequest = true;
    Step(player, 5);
    ASSERT_EQ(b.m_carRide.GetSubMode(), ECarRideSubMode_AimFree);
    b.m_aimRequest = false;
    Step(player, 36);
    EXPECT_EQ(b.m_carRide.GetSubMode(), ECarRideSubMode_AimFree) << "still aiming at 1.2 s";
    Step(player, 4);
    EXPECT_EQ(b.m_carRide.GetSubMode(), ECarRideSubMode_None) << "lowered after 1.25 s";
}

TEST_F(CarRideControllerTest, AReloadWaitsForTheWeaponToEquipAndPuttingAwayDropsTheWeaponAtTheClipsEvent)
{
    LoadDemoClips();
    Character* const character = SeatedAt(1);
    CharacterBody& b = character->GetBody();
    Weapon weapon = MakeWeapon(7, false);
    b.m_pendingWeapon = &weapon;
    Step(character);
    b.m_pendingWeapon = nullptr;
    ASSERT_NE(b.m_carRide.GetWeaponToEquip(), nullptr);
    b.m_heldWeapon = MakeWeapon(7, false);
    b.m_heldWeapon.SetRoundsInClip(3);
    b.m_reloadRequest = true;
    Step(character);
    EXPECT_NE(b.m_carRide.GetSubMode(), ECarRideSubMode_Reloading) << "ignored while a weapon waits";
    b.m_reloadRequest = false;
    Step(character, 30);
    ASSERT_EQ(b.m_carRide.GetWeaponToEquip(), nullptr);
    b.m_heldWeapon.SetRoundsInClip(3);
    b.m_reloadRequest = true;
    Step(character);
    b.m_reloadRequest = false;
    EXPECT_EQ(b.m_carRide.GetSubMode(), ECarRideSubMode_Reloading);
    EXPECT_EQ(b.m_clipHandles[1].m_animation, 230);
    Step(character, 45);
    EXPECT_EQ(b.m_heldWeapon.GetRoundsInClip(), 12u) << "reloaded at the clip's reload point";
    b.m_holsterRequest = true;
    Step(character);
    b.m_holsterRequest = false;
    EXPECT_EQ(b.m_carRide.GetMode(), ECarRideMode_PuttingAwayWeapon);
    Step(character, 30);
    EXPECT_TRUE(b.m_heldWeapon.IsNone()) << "the draw clip played back drops the weapon at its event";
    EXPECT_EQ(b.m_carRide.GetMode(), ECarRideMode_PassengerSeated);
}

TEST_F(CarRideControllerTest, SixHundredStepsOfSteeringAndBrakingAtTheWheelStayOnTheirGoldenPath)
{
    LoadDemoClips();
    Character* const driver = SeatedAt(0, 1, 4, 2);
    CharacterBody& b = driver->GetBody();
    uint64_t hash = 14695981039346656037ull;
    const auto mix = [&hash](int64_t value) {
        for (int32_t i = 0; i < 8; ++i)
        {
            hash ^= uint64_t(value >> (8 * i)) & 0xFFu;
            hash *= 1099511628211ull;
        }
    };
    bool jolted = false;
    bool fidgeted = false;
    for (int32_t step = 0; step < 600; ++step)
    {
        const bool braking = (step >= 200 && step < 204) || (step >= 400 && step < 402);
        const bool stopped = step >= 480;
        float speed = stopped ? 0.0f : 15.0f;
        if (braking)
            speed = 15.0f - 12.0f * float(step % 200 + 1);
        m_dynamics.m_forwardSpeed = std::max(speed, 0.0f);
        m_dynamics.m_steerAngle = stopped ? 0.0f : 0.6f * std::sin(float(step) / 40.0f);
        m_car.m_velocity = Vector4{0.0f, 0.0f, std::max(speed, 0.0f), 0.0f};
        Step(driver);
        jolted = jolted || b.m_carRide.GetSubMode() == ECarRideSubMode_Jolt;
        fidgeted = fidgeted || b.m_carRide.GetSubMode() == ECarRideSubMode_IdleFidget;
        for (int32_t layer = 0; layer < 4; ++layer)
        {
            const CharacterBody::ClipHandle& clip = b.m_clipHandles[layer];
            mix(clip.m_animation);
            if (!clip.m_handle.IsValid())
                continue;
            mix(std::lround(clip.m_handle.GetPhase() * 10000.0f));
            for (uint32_t entry = 0; entry < 2; ++entry)
                mix(std::lround(clip.m_handle.GetWeight(entry) * 10000.0f));
        }
    }
    EXPECT_TRUE(jolted) << "the hard stops threw the driver forward";
    EXPECT_TRUE(fidgeted) << "standing, the driver fidgets";
    EXPECT_EQ(hash, 16919044442948171886ull);
}

TEST_F(CarRideControllerTest, AStepOfNoLengthKeepsTheAccelerationItHad)
{
    Character* const driver = SeatedAt(0, 1, 4, 2);
    CarRideController& ride = driver->GetBody().m_carRide;
    m_car.m_velocity = Vector4{0.0f, 0.0f, 10.0f, 0.0f};
    ride.Update(kRideStep);
    m_car.m_velocity = Vector4{0.0f, 0.0f, 11.0f, 0.0f};
    ride.Update(kRideStep);
    EXPECT_NEAR(ride.GetVehicleAcceleration().z, 30.0f, 1e-3f);
    m_car.m_velocity = Vector4{0.0f, 0.0f, 20.0f, 0.0f};
    ride.Update(0.0f);
    EXPECT_NEAR(ride.GetVehicleAcceleration().z, 30.0f, 1e-3f);
    EXPECT_TRUE(std::isfinite(ride.GetVehicleAcceleration().x));
}

TEST(CarRideHeadFidget, ThePauseIsThreeAndAHalfTimesTheDrawOverThePersonalFactorOr3Point9375OutsideItsRange)
{
    const struct
    {
        float m_draw;
        float m_factor;
        float m_pause;
    } cases[] = {
        {0.5f, 1.0f, 1.75f},          // inside the range
        {1.0f, 1.0f, 3.5f},           // the longest a draw gives alone
        {0.3f, 1.0f, 3.9375f},        // 1.05: below the shortest
        {0.44999f, 1.0f, 3.9375f},    // just below 1.5749999
        {0.5f, 0.4f, 3.9375f},        // 4.375: above the longest
        {0.45f, 0.4f, 3.9375f},       // at the longest
        {0.5f, 0.0f, 1.75f},          // no personal factor: the draw alone
        {0.5f, 0.00001f, 1.75f},      // a factor at the threshold counts as none
        {0.0f, 1.0f, 3.9375f},        // a zero draw is below the range
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(CarRideController::HeadFidgetPause(c.m_draw, c.m_factor), c.m_pause)
            << c.m_draw << " / " << c.m_factor;
}

TEST_F(CarRideControllerTest, WhileTheWheelPoseFadesInAHardStopDoesNotJoltButOnceItIsInOneDoes)
{
    LoadDemoClips();
    Character* const driver = DrivingAt(20.0f);
    CharacterBody& b = driver->GetBody();
    // From another full-body clip the wheel pose comes back fading in over a third of a second.
    b.m_carRide.PoseFullBody(CarRideController::kPassengerAnimation, 0.5f, 0.0f);
    b.m_animationPlayer->Update();
    b.m_carRide.PoseFullBody(CarRideController::kWheelAnimation, 0.5f, 0.33f);
    b.m_animationPlayer->Update();
    const AnimHandle& wheel = b.m_clipHandles[0].m_handle;
    ASSERT_TRUE(wheel.IsValid());
    ASSERT_LT(wheel.GetWeight(), 1.0f) << "the wheel pose is fading in";
    const auto hardStop = [&](float from) {
        m_car.m_velocity = Vector4{0.0f, 0.0f, from - 600.0f * kRideStep, 0.0f};
        b.m_carRide.Update(kRideStep);
    };
    hardStop(20.0f);
    EXPECT_NE(b.m_carRide.GetSubMode(), ECarRideSubMode_Jolt) << "nothing else happens while the pose fades in";
    m_car.m_velocity = Vector4{0.0f, 0.0f, 20.0f, 0.0f};
    for (int32_t i = 0; i < 60 && wheel.GetWeight() < 1.0f; ++i)
        Step(driver);
    ASSERT_GE(wheel.GetWeight(), 1.0f) << "the fade-in ended";
    Step(driver, 2);
    ASSERT_NE(b.m_carRide.GetSubMode(), ECarRideSubMode_Jolt);
    hardStop(20.0f);
    EXPECT_EQ(b.m_carRide.GetSubMode(), ECarRideSubMode_Jolt) << "the same stop jolts once the pose is in";
}

TEST_F(CarRideControllerTest, InANegotiatorTheDrawIsRefusedAndThePoseReturns)
{
    LoadDemoClips();
    VehicleBody* const negotiator = Spawn(Vector4{40.0f, 0.0f, 0.0f, 1.0f}, ESystemTestModel_Negotiator);
    ASSERT_NE(negotiator, nullptr);
    VehicleBody* const ordinary = Spawn(Vector4{60.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(ordinary, nullptr);
    for (const bool refused : {false, true})
    {
        m_car.InitialiseBare(&m_dynamics, (refused ? negotiator : ordinary)->GetDefinition());
        Character* const passenger = SeatedAt(1);
        CharacterBody& b = passenger->GetBody();
        Step(passenger, 2);
        ASSERT_EQ(b.m_carRide.GetMode(), ECarRideMode_PassengerSeated);
        Weapon weapon = MakeWeapon(7, false);
        b.m_pendingWeapon = &weapon;
        Step(passenger);
        b.m_pendingWeapon = nullptr;
        if (!refused)
        {
            EXPECT_EQ(b.m_carRide.GetMode(), ECarRideMode_DrawingWeapon) << "an ordinary car lets the draw start";
        }
        else
        {
            EXPECT_EQ(b.m_carRide.GetMode(), ECarRideMode_PassengerSeated) << "the pose returns";
            EXPECT_EQ(b.m_clipHandles[0].m_animation, CarRideController::kPassengerAnimation);
            EXPECT_EQ(b.m_carRide.GetWeaponToEquip(), nullptr);
            Step(passenger, 30);
            EXPECT_TRUE(b.m_heldWeapon.IsNone()) << "no weapon came into the hand";
        }
        b.m_currentVehicle = nullptr;
        b.m_state = ECharacterState_OnFoot;
    }
}

namespace
{
int32_t s_instancesRefused = 0;

/// The clip instances' own creator, refusing while refusals are owed.
void* CreateAnimInstanceUnlessRefused()
{
    if (s_instancesRefused > 0)
    {
        --s_instancesRefused;
        return nullptr;
    }
    return CreateInPool<AnimInstance, EObjectPool_AnimInstances>();
}
} // namespace

TEST_F(CarRideControllerTest, AnUpperBodyClipThatCannotStartLeavesThePassengerPoseOnLayerZeroAndMinusOneOnLayerOne)
{
    LoadDemoClips();
    Character* const driver = DrivingAt(20.0f);
    CharacterBody& b = driver->GetBody();
    ASSERT_TRUE(b.m_clipHandles[0].m_handle.IsValid());
    ASSERT_FALSE(b.m_clipHandles[1].m_handle.IsValid());
    // The next clip instance cannot be had: the jolt's clip exists but does not start on layer 1.
    s_instancesRefused = 1;
    RegisterObjectType(&CreateAnimInstanceUnlessRefused, EObjectType_AnimInstance);
    m_car.m_velocity = Vector4{0.0f, 0.0f, 20.0f - 600.0f * kRideStep, 0.0f};
    b.m_carRide.Update(kRideStep);
    RegisterObjectType(&CreateInPool<AnimInstance, EObjectPool_AnimInstances>, EObjectType_AnimInstance);
    ASSERT_EQ(s_instancesRefused, 0) << "the jolt tried to start its clip";

    EXPECT_EQ(b.m_clipHandles[1].m_animation, CharacterBody::kReleasedAnimation) << "layer 1 records -1";
    EXPECT_FALSE(b.m_clipHandles[1].m_handle.IsValid());
    EXPECT_EQ(b.m_clipHandles[0].m_animation, CarRideController::kPassengerAnimation);
    EXPECT_TRUE(b.m_clipHandles[0].m_handle.IsValid()) << "233 plays on layer 0 in the released clip's place";
}
