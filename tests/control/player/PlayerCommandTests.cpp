// The player's commands on foot and in the seat over a test character: flicking between targets
// and the held flick, the free-aim yaw ramp, the crouched pitch, the weapon-change countdowns and
// the type a seat skips, getting out by speed, the markers without a look binding and the seat's
// inaccuracy. The drive-by holster is the real player's, in the seat holster game run.
#include "characters/ProximityList.h"
#include "control/camera/modes/CameraProfile.h"
#include "control/input/InputActionDomain.h"
#include "control/input/InputActionMap.h"
#include "control/input/InputBindingTable.h"
#include "control/player/PlayerController.h"
#include "control/player/WeaponInventory.h"
#include "core/input/InputActions.h"
#include "core/input/InputService.h"
#include "core/registry/ServiceTable.h"
#include "effects/marks/TargetMarkers.h"
#include "render/services/VisualEffectSeams.h"
#include "platform/null/ScriptedKeyboardMouseDevice.h"
#include "tests/control/player/PlayerTestDoubles.h"
#include "tests/support/NullPlatformScope.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "vehicle_use/weapons/Weapon.h"
#include "vehicle_use/weapons/WeaponDefinitions.h"
#include "world/WorldServiceIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace
{
/// A character that holds the weapon it is told to draw at once, keeps an aim reference and a
/// crouch, and records the requests the commands give.
class CommandTestCharacter final : public PlayerTestCharacter
{
public:
    // Held by value: GetAimReference gives out its address, so the controller and the test read
    // and change the same target.
    TargetRef m_aim;
    Weapon* m_held = nullptr;
    bool m_crouching = false;
    bool m_canUseWeapon = false;
    // When false the auto-aim reports failure and leaves the aim as it was.
    bool m_acquires = true;
    // The last fraction given to SetTurn, which the crouch test reads as the pitch.
    float m_lastTurn = 0.0f;
    // The types asked for in call order, with −1 for a request to hold nothing.
    std::vector<int32_t> m_draws;
    int32_t m_fires = 0;

    // The getter is const but its caller may change the reference. The cast is defined because the
    // fixture's character is not a const object.
    void GetAimReference(TargetRef*& out) const override { out = const_cast<TargetRef*>(&m_aim); }
    void SetAimReference(TargetRef* reference) override { m_aim.Assign(reference); }
    void ReleaseAim(bool) override { m_aim.Reset(); }
    /// The auto-aim finds a target straight ahead.
    bool AcquireAutoAimTarget() override
    {
        if (m_acquires)
            m_aim.SetPoint(Vector4{0.0f, 0.0f, 10.0f, 1.0f});
        return m_acquires;
    }
    Weapon* GetHeldWeapon() const override { return m_held; }
    bool HasHeldWeapon() const override { return m_held != nullptr; }
    // Empty hands give −1, since 0 is a weapon type these tests use.
    int32_t GetHeldWeaponType() const override { return m_held != nullptr ? m_held->GetWeaponType() : -1; }
    void RequestDrawWeapon(Weapon* weapon) override
    {
        m_held = weapon;
        m_draws.push_back(weapon != nullptr ? weapon->GetWeaponType() : -1);
    }
    void RequestFireAt(int32_t, float, float) override { ++m_fires; }
    void SetCrouch(bool crouch, bool) override { m_crouching = crouch; }
    bool IsCrouching() const override { return m_crouching; }
    void SetTurn(float fraction) override { m_lastTurn = fraction; }
    bool CanUseWeapon() const override { return m_canUseWeapon; }
    float GetSpeedThresholdC() const override { return 4.0f; }
};

/// A controller whose side candidates are the points the test puts either side of the target.
class CandidateController final : public PlayerController
{
public:
    // A cleared flag leaves that side's reference untouched, so a side switched off before the
    // first update never gets a candidate.
    bool m_right = true;
    bool m_left = true;

protected:
    void UpdateSideTargets() override
    {
        // Looking along +z, right is −x here: a switch to the right shows as x = −5 and one to the
        // left as x = 5.
        if (m_right)
            GetRightTarget()->SetPoint(Vector4{-5.0f, 0.0f, 10.0f, 1.0f});
        if (m_left)
            GetLeftTarget()->SetPoint(Vector4{5.0f, 0.0f, 10.0f, 1.0f});
    }
};

/// The visual effects with their lock-on markers.
class CommandTestEffects final : public VisualEffectsManager
{
public:
    TargetMarkers* GetTargetMarkers() override { return &m_markers; }
    TargetMarkers m_markers;
};

class PlayerCommandFixture : public testing::Test
{
protected:
    // The services are entered before any controller exists. The controller itself waits for
    // Start, so that a test can choose the character's state first.
    PlayerCommandFixture()
    {
        Weapon::SetRewards(nullptr);
        m_weaponDefinitions.SetDefaults();
        ServiceTable[EWorldService_WeaponDefinitions] = &m_weaponDefinitions;
        // The table takes pointers of unrelated types, so the cast makes sure that the address
        // stored is that of the ProximityListService part.
        ServiceTable[EWorldService_ProximityList] = static_cast<ProximityListService*>(&m_proximity);
        ServiceTable[EWorldService_VisualEffectsManager] = &m_effects;
    }
    ~PlayerCommandFixture() override
    {
        // The controller goes first, while the services it was made with are still in the table
        // and the character it was given still exists.
        delete m_controller;
        ServiceTable[EWorldService_VisualEffectsManager] = nullptr;
        ServiceTable[EWorldService_ProximityList] = nullptr;
        ServiceTable[EWorldService_WeaponDefinitions] = nullptr;
    }

    // Called once in a test and before Arm, LockOn or Step, which all need the controller. The
    // state and, for a seat, the vehicle are set before Init, so the controller starts with the
    // character already in place.
    void Start(int32_t state = ECharacterState_OnFoot)
    {
        if (state != ECharacterState_OnFoot)
        {
            m_vehicle.m_definition = &m_definitions.OfClass(1);
            m_character.m_vehicle = &m_vehicle;
        }
        m_character.m_state = state;
        m_controller = new CandidateController();
        m_controller->Init(&m_character);
    }
    // One step is one controller update. The tests count 120 of them to a second: the seat's
    // change delay of 1 s is a countdown from 120.
    void Step(int32_t count = 1)
    {
        for (int32_t i = 0; i < count; ++i)
            m_controller->Update();
    }
    /// A weapon of each type given with a full clip, the first current and in the hands.
    void Arm(std::initializer_list<int32_t> types)
    {
        WeaponInventory& inventory = m_controller->GetInventory();
        for (const int32_t type : types)
        {
            inventory.AddWeapon(type, 2, false);
            Weapon* const weapon = inventory.FindWeapon(type);
            // A failed ASSERT leaves only this helper, and the test that called it goes on.
            ASSERT_NE(weapon, nullptr);
            weapon->SetRoundsInClip(weapon->GetClipSize());
        }
        // Set directly and not through RequestDrawWeapon, so this line adds nothing to m_draws.
        m_character.m_held = inventory.GetCurrent();
        ASSERT_EQ(m_character.GetHeldWeaponType(), *types.begin());
    }
    /// Lock-on pressed: the auto-aim's target ahead is held, and stays held while the button is.
    void LockOn()
    {
        m_actions.Press(EInputAction_Character_LockOn);
        Step();
        ASSERT_TRUE(m_character.m_aim.IsSet());
    }
    // Puts the target back by hand without going through a candidate, so that a later switch shows
    // as a change of x.
    void HoldTargetAt(const Vector4& point) { m_character.m_aim.SetPoint(point); }

    PlayerPoolsScope m_pools;
    PlayerTestActions m_actions;
    PlayerTestDefinitions m_definitions;
    PlayerTestVehicle m_vehicle;
    CommandTestCharacter m_character;
    WeaponDefinitions m_weaponDefinitions;
    ProximityList m_proximity;
    CommandTestEffects m_effects;
    CandidateController* m_controller = nullptr;
};

TEST_F(PlayerCommandFixture, AFlickBegunAboveTheLevelDoesNotSwitchAndHeldHalfASecondDropsTheLock)
{
    Start();
    Arm({0});
    LockOn();
    m_actions.Set(EInputAction_Character_Look_LeftRight, 1.0f);
    Step();
    ASSERT_EQ(m_character.m_aim.m_point.x, -5.0f) << "a fresh right flick takes the right candidate";

    HoldTargetAt(Vector4{0.0f, 0.0f, 10.0f, 1.0f});
    // The flick's first step and these 58 make 59, one short of the 60 in half a second. The four
    // after them make 63, safely beyond it.
    Step(58);
    EXPECT_EQ(m_character.m_aim.m_point.x, 0.0f) << "held above 0.9: no second switch";
    EXPECT_TRUE(m_character.m_aim.IsSet()) << "held less than 0.5 s";
    Step(4);
    EXPECT_FALSE(m_character.m_aim.IsSet()) << "held beyond 0.5 s the lock drops";
}

TEST_F(PlayerCommandFixture, WithoutALeftCandidateALeftFlickDoesNothingAndARightFlickStillSwitches)
{
    Start();
    Arm({0});
    // Cleared before the first step, so the left reference is never filled and the left flick has
    // nothing to take.
    m_controller->m_left = false;
    LockOn();
    m_actions.Set(EInputAction_Character_Look_LeftRight, -1.0f);
    Step();
    EXPECT_EQ(m_character.m_aim.m_point.x, 0.0f);
    // The look returns to the centre for one step, so that the push to the right starts from below
    // the level and counts as a fresh flick.
    m_actions.Set(EInputAction_Character_Look_LeftRight, 0.0f);
    Step();
    m_actions.Set(EInputAction_Character_Look_LeftRight, 1.0f);
    Step();
    EXPECT_EQ(m_character.m_aim.m_point.x, -5.0f);
}

TEST_F(PlayerCommandFixture, FullRightFreeAimRampsToMinusPoint023PerStepIn230Steps)
{
    Start();
    Arm({0});
    // Free aim by its button: free-aim mode on.
    m_actions.Press(EInputAction_Character_FreeAim);
    Step();
    // The button is let go after one step and the ramp runs on without it, so the mode stays on by
    // itself.
    m_actions.Release(EInputAction_Character_FreeAim);
    m_actions.Set(EInputAction_Character_Look_LeftRight, 1.0f);
    // An even ramp to −0.023 in 230 steps is −0.0001 a step. After 229 the rate is −0.0229, still
    // above the bound of −0.02295, and the next step reaches the full rate.
    Step(229);
    EXPECT_GT(m_controller->GetYawRate(), -0.023f + 0.00005f);
    Step();
    EXPECT_NEAR(m_controller->GetYawRate(), -0.023f, 1e-6f);
    // Five more steps would give −0.0235 if the rate were not held at its limit.
    Step(5);
    EXPECT_FLOAT_EQ(m_controller->GetYawRate(), -0.023f);
    // Turning right lowers the heading.
    EXPECT_LT(m_character.m_matrix.m_rows[2].x, 0.0f);
}

TEST_F(PlayerCommandFixture, CrouchedThePitchNeverRisesAboveOneTenth)
{
    Start();
    m_actions.Press(EInputAction_Character_Crouch);
    Step();
    // Released after one step: the crouch changes on the press and lasts without the button.
    m_actions.Release(EInputAction_Character_Crouch);
    ASSERT_TRUE(m_character.m_crouching);
    // Negative on this axis looks up and raises the pitch.
    m_actions.Set(EInputAction_Character_Look_UpDown, -1.0f);
    float highest = -1.0f;
    for (int32_t i = 0; i < 200; ++i)
    {
        Step();
        // The highest value of all the steps is kept, because the last one alone would hide a
        // brief rise above the limit.
        highest = std::max(highest, m_character.m_lastTurn);
    }
    EXPECT_FLOAT_EQ(highest, 0.1f);
    // A second press stands it up: the pitch may rise to 0.75.
    m_actions.Press(EInputAction_Character_Crouch);
    Step();
    m_actions.Release(EInputAction_Character_Crouch);
    Step(200);
    EXPECT_FALSE(m_character.m_crouching);
    EXPECT_FLOAT_EQ(m_character.m_lastTurn, 0.75f);
}

TEST_F(PlayerCommandFixture, TwoWeaponChangesWithinTwoSecondsDrawOnlyTheLast)
{
    Start();
    // Type 0 is current, so the first press selects 2 and the second selects 3. Only 3 may ever be
    // drawn.
    Arm({0, 2, 3});
    m_character.m_draws.clear();
    for (int32_t press = 0; press < 2; ++press)
    {
        m_actions.Press(EInputAction_Character_SwapWeapon);
        Step();
        m_actions.Release(EInputAction_Character_SwapWeapon);
        // With the press's own step this is 101 steps, well inside the 240 of two seconds, so the
        // second press comes while the first change is still waiting.
        Step(100);
    }
    EXPECT_TRUE(m_character.m_draws.empty());
    // Since the second press 1 + 100 + 138 = 239 steps have run, one short of the 240 after which
    // the weapon is drawn.
    Step(138);
    EXPECT_TRUE(m_character.m_draws.empty());
    Step();
    EXPECT_EQ(m_character.m_draws, (std::vector<int32_t>{3})) << "2 s after the last press";
}

// A vehicle speed and whether the character leaves in the very step of the press. 5 lies in the
// band from 0.5 to 10 where the vehicle brakes first, while 0.3 and 12 lie on either side of it.
struct GetOutCase
{
    float m_speed;
    bool m_leavesAtOnce;
};

class PlayerGetOutTest : public PlayerCommandFixture, public testing::WithParamInterface<GetOutCase>
{
};

TEST_P(PlayerGetOutTest, GetOutBetweenHalfAndTenBrakesFirstElseLeavesAtOnce)
{
    Start(ECharacterState_Seated);
    m_vehicle.m_velocity = Vector4{0.0f, 0.0f, GetParam().m_speed, 0.0f};
    m_actions.Press(EInputAction_Vehicle_GetOut);
    Step();
    EXPECT_EQ(m_character.m_exits, GetParam().m_leavesAtOnce ? 1 : 0);
    // Exactly one of the two holds after the step: the exit was asked for, or it is pending.
    EXPECT_EQ(m_controller->IsExitPending(), !GetParam().m_leavesAtOnce);
    if (!GetParam().m_leavesAtOnce)
    {
        // Checked first because front() on an empty vector is undefined.
        ASSERT_FALSE(m_vehicle.m_controls.empty());
        EXPECT_LT(m_vehicle.m_controls.front().m_drive, 0.0f) << "braking";
    }
}

INSTANTIATE_TEST_SUITE_P(PlayerCommands, PlayerGetOutTest,
                         testing::Values(GetOutCase{5.0f, false}, GetOutCase{0.3f, true}, GetOutCase{12.0f, true}));

TEST_F(PlayerCommandFixture, SeatedCyclingNeverStopsOnType14AndASecondSwapRestartsTheCount)
{
    Start(ECharacterState_Seated);
    // Type 14 comes after 13 in the cycle and is passed over, so three presses from 7 give 13, 7
    // and 13.
    Arm({7, 13, 14});
    WeaponInventory& inventory = m_controller->GetInventory();
    std::vector<int32_t> chosen;
    for (int32_t press = 0; press < 3; ++press)
    {
        m_actions.Press(EInputAction_Vehicle_SwapWeapon);
        Step();
        m_actions.Release(EInputAction_Vehicle_SwapWeapon);
        // The selection moves in the step of the press. Only the drawing waits for the countdown.
        chosen.push_back(inventory.GetSelectedType());
        // The press's step and these 60 take 61 from 120, which leaves 59.
        Step(60);
        EXPECT_EQ(m_controller->GetWeaponChangeCountdown(), 59) << "restarted at 120 by the press";
    }
    EXPECT_EQ(chosen, (std::vector<int32_t>{13, 7, 13}));
    m_character.m_draws.clear();
    // The countdown goes from 59 to 1 here and reaches 0 in the following step, which draws the
    // weapon.
    Step(58);
    EXPECT_TRUE(m_character.m_draws.empty());
    Step();
    EXPECT_EQ(m_character.m_draws, (std::vector<int32_t>{13})) << "1 s after the last press";
}

/// The look action unbound in every domain for the scope: its first slot names no key or axis.
class UnboundLookScope
{
public:
    UnboundLookScope()
    {
        InputActionMap& map = GetGlobalActionMap();
        for (int domain = 0; domain < EInputDomain_Count; ++domain)
        {
            // A domain without a record for the action is passed over, so only records that were
            // changed are saved.
            if (InputBindingRecord* record = map.FindRecord(domain, kLook))
            {
                // The whole record is copied before its slot is overwritten. The destructor writes
                // back through the same pointer, so the map's records must stay where they are
                // while the scope lives.
                m_saved.emplace_back(record, *record);
                record->m_slots[0] = InputBinding{0xFFFF, 1, 0};
            }
        }
    }
    ~UnboundLookScope()
    {
        for (const auto& [record, saved] : m_saved)
            *record = saved;
    }
    // A copy would write the saved records back a second time, perhaps over later changes.
    UnboundLookScope(const UnboundLookScope&) = delete;
    UnboundLookScope& operator=(const UnboundLookScope&) = delete;

    static constexpr const char* kLook = "Character_Look_LeftRight";

private:
    std::vector<std::pair<InputBindingRecord*, InputBindingRecord>> m_saved;
};

TEST_F(PlayerCommandFixture, WithoutALookBindingTheSideMarkersStayOffWhileFlickingWorks)
{
    m_effects.m_markers.Initialise();
    Start(ECharacterState_Seated);
    Arm({7});
    HoldTargetAt(Vector4{0.0f, 0.0f, 10.0f, 1.0f});
    std::vector<int32_t> shown;
    // The bound pass runs first and both passes add to one list: its first two states belong to
    // the bound look and its last two to the unbound one.
    for (const bool bound : {true, false})
    {
        // Filled only in the second pass, and destroyed at the end of it, which restores the
        // bindings even if an ASSERT leaves the test early.
        std::optional<UnboundLookScope> unbound;
        if (!bound)
            unbound.emplace();
        ASSERT_EQ(GetGlobalActionMap().HasActionText(UnboundLookScope::kLook), bound);
        HoldTargetAt(Vector4{0.0f, 0.0f, 10.0f, 1.0f});
        // Centred for one step so that each pass makes a fresh flick. The look value is set on the
        // test's actions and does not need the binding, which is why the flick still works in the
        // second pass.
        m_actions.Set(EInputAction_Character_Look_LeftRight, 0.0f);
        Step();
        m_actions.Set(EInputAction_Character_Look_LeftRight, -1.0f);
        Step();
        EXPECT_EQ(m_character.m_aim.m_point.x, 5.0f) << "the left candidate taken, bound " << bound;
        for (int32_t marker = TargetMarkers::kLockOnMarkers; marker < TargetMarkers::kMarkerCount; ++marker)
            shown.push_back(m_effects.m_markers.GetMarker(marker).m_state);
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{TargetMarkers::EState_FirstLockTarget, TargetMarkers::EState_SecondLockTarget,
                                           TargetMarkers::EState_Off, TargetMarkers::EState_Off}));
}

TEST_F(PlayerCommandFixture, TheSeatsInaccuracyReachesOneAtFiftyKilometresAnHour)
{
    Start(ECharacterState_Seated);
    // Without a weapon the spread's share is 0, not 0/0: the speed alone counts.
    m_character.m_speed = 25.0f / 3.6f;
    Step();
    EXPECT_NEAR(m_controller->GetSeatInaccuracy(), 0.5f, 1e-5f) << "unarmed";
    Arm({7});
    // The share is the speed over 50 km/h and stops at 1: 80 km/h would otherwise give 1.6.
    for (const auto& [kmh, expected] : {std::pair{0.0f, 0.0f}, std::pair{25.0f, 0.5f}, std::pair{50.0f, 1.0f},
                                        std::pair{80.0f, 1.0f}})
    {
        m_character.m_speed = kmh / 3.6f;
        Step();
        EXPECT_NEAR(m_controller->GetSeatInaccuracy(), expected, 1e-5f) << kmh << " km/h";
    }
}

/// The profile's camera settings with the player's mouse sensitivity, as the game installs them.
class SensitiveCameraProfile final : public CameraProfile
{
public:
    explicit SensitiveCameraProfile(float sensitivity) : m_sensitivity(sensitivity) {}
    float GetMouseSensitivity() const override { return m_sensitivity; }

private:
    float m_sensitivity;
};

/// The turn on foot, aiming freely, of one mouse movement sideways read through the input
/// service at a sensitivity: the sensitivity applies once, in the input service.
class MouseTurnTest : public PlayerCommandFixture, public testing::WithParamInterface<float>
{
protected:
    // The service in use is remembered in the initialiser, before the body puts this fixture's own
    // in its place.
    MouseTurnTest() : m_savedInput(GetService<InputService>(EService_InputService))
    {
        SetService<InputService>(EService_InputService, &m_input);
    }
    ~MouseTurnTest() override
    {
        // Stopped while the platform scope still exists, and taken out of the table before m_input
        // is destroyed.
        m_input.Stop();
        SetService<InputService>(EService_InputService, m_savedInput);
        CameraProfile::Set(nullptr);
    }
    /// The heading turned (radians) by one mouse movement of 40 counts sideways.
    float TurnAt(float sensitivity)
    {
        // The sensitivity goes to both the profile and the input service. If both applied it the
        // turn would follow its square, 0.25 for 0.5 and 2.25 for 1.5, and the ratio in the test
        // would fail.
        SensitiveCameraProfile profile(sensitivity);
        CameraProfile::Set(&profile);
        m_input.SetMouseSensitivity(sensitivity);
        // The heading comes from the forward row: 0 along +z and growing towards +x.
        const float before = std::atan2(m_character.m_matrix.m_rows[2].x, m_character.m_matrix.m_rows[2].z);
        static_cast<ScriptedKeyboardMouseDevice&>(GetPlatform()->GetKeyboardMouse())
            .QueueMouse(MouseEvent{40, 0, 0, MouseEvent::kNoMouseButton, false});
        // The order matters: the movement is queued, the clock moves on, the input service reads
        // it, and only then does the controller step use it.
        m_platform.Clock().AdvanceSeconds(0.008);
        m_input.Update();
        Step();
        // The mouse's smoothing settles before the next movement.
        for (int poll = 0; poll < 200; ++poll)
        {
            m_platform.Clock().AdvanceSeconds(0.008);
            m_input.Update();
        }
        // Drops the motion left over from the polls, which would otherwise add to the next
        // measurement.
        m_input.ClearMouseMotion();
        // The profile is a local object, so it must be taken out before the function returns.
        CameraProfile::Set(nullptr);
        const float after = std::atan2(m_character.m_matrix.m_rows[2].x, m_character.m_matrix.m_rows[2].z);
        // Folds the difference into −π to π. From 3.1 to −3.1 the plain difference is −6.2, but
        // the real turn is about 0.083.
        return std::remainder(after - before, 2.0f * std::numbers::pi_v<float>);
    }

    // Declared before the input service, so the platform is built before it and destroyed after
    // it.
    NullPlatformScope m_platform;
    InputService m_input;

private:
    InputService* m_savedInput;
};

TEST_P(MouseTurnTest, OnFootTheTurnOfOneMouseMovementFollowsTheSensitivityOnce)
{
    Start();
    ASSERT_TRUE(m_input.Start());
    // Free aim by its button: the character itself turns with the mouse.
    Arm({0});
    m_actions.Press(EInputAction_Character_FreeAim);
    Step();
    m_actions.Release(EInputAction_Character_FreeAim);
    const float plain = TurnAt(1.0f);
    // The turn at sensitivity 1 is the divisor below, so it must be clearly different from zero.
    ASSERT_GT(std::fabs(plain), 1e-4f) << "the mouse turns the character";
    const float sensitivity = GetParam();
    // Comparing two turns cancels the unknown scale from counts to radians. With the parameter 1
    // it also shows that a second movement turns as far as the first.
    EXPECT_NEAR(TurnAt(sensitivity) / plain, sensitivity, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Sensitivities, MouseTurnTest, testing::Values(0.5f, 1.0f, 1.5f));
} // namespace
