/*
 * Runs FootControlStep against a character double that only records commands, and checks which
 * commands one step sends for a given input. Each test builds a request, makes one or more calls
 * and reads the double's counters and last values. These add up over calls, so later expectations
 * in a test include what earlier steps did. The double changes nothing in answer to a command: a
 * requested draw leaves it unarmed and leaving leaves it seated, until the test sets those fields
 * itself.
 */
#include "ai/population/onfoot/FootControlStep.h"

#include "tests/support/characters/IdleCharacter.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "vehicle_use/weapons/Weapon.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/// A character on foot at the origin that records the commands of one step.
class CommandedCharacter final : public IdleCharacter
{
public:
    // The three speeds differ so that a velocity shows which one was taken. A run is expected at
    // 6.0, so the direction (0.6, 0.8) gives 3.6 and 4.8.
    float GetSpeedThresholdA() const override { return 1.2f; }
    float GetSpeedThresholdB() const override { return 3.0f; }
    float GetSpeedThresholdC() const override { return 6.0f; }
    bool HasHeldWeapon() const override { return m_armed; }
    /// As a character answers: busy while holding a weapon or in an animation; locked only by the
    /// animation.
    bool IsBusy() const override { return m_armed || m_inAnimation; }
    bool IsInLockedState() const override { return m_inAnimation; }
    bool CanAimAt(const Vector4& /*point*/) const override { return m_canSee; }
    bool IsSeated() const override { return m_seated; }
    int32_t GetState() const override { return m_state; }
    bool GetVehicleActionsAllowed() const override { return m_actionsAllowed; }
    void RequestVehicleAction(int32_t action, int32_t /*flagA*/, int32_t /*flagB*/) override
    {
        m_action = action;
        ++m_actionRequests;
    }
    // Keeps the whole vector, length included, because the tests read the chosen speed from it. A
    // stop also arrives here, as a zero vector.
    void SetMoveDirection(const Vector4& direction, bool /*flag*/, bool /*flag2*/) override
    {
        m_velocity = direction;
        ++m_moves;
    }
    void SetFacing(const Vector4& direction) override
    {
        m_facing = direction;
        ++m_turns;
    }
    // Remembers the weapon but leaves m_armed alone, so the time between asking for a weapon and
    // holding it lasts until the test ends it.
    void RequestDrawWeapon(Weapon* weapon) override { m_drawn = weapon; }
    void RequestHolster() override { ++m_holsters; }
    void RequestWeaponOut() override { ++m_keptOut; }
    void RequestFireAt(int32_t /*kind*/, float /*value*/, float /*distance*/) override { ++m_shots; }
    void RequestHoldPose() override { ++m_holds; }
    void SetAimReference(TargetRef* reference) override { m_aim = reference; }
    void LeaveVehicle() override { ++m_leaves; }
    void Update() override { ++m_steps; }

    bool m_armed = false;
    bool m_inAnimation = false;
    bool m_canSee = true;
    bool m_seated = false;
    int32_t m_state = ECharacterState_OnFoot;
    bool m_actionsAllowed = true;
    // Starts at -1 because 0 is a real action, the one expected for leaving; a zero start would
    // look like a request.
    int32_t m_action = -1;
    int m_actionRequests = 0;
    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_facing{0.0f, 0.0f, 0.0f, 0.0f};
    Weapon* m_drawn = nullptr;
    TargetRef* m_aim = nullptr;
    int m_moves = 0;
    int m_turns = 0;
    int m_holsters = 0;
    int m_keptOut = 0;
    int m_shots = 0;
    int m_holds = 0;
    int m_leaves = 0;
    int m_steps = 0;
};

// Fills only the steering part; heading, speed, weapon and engage target keep their defaults
// unless the test sets them. The direction is not normalised here, so callers pass unit vectors
// such as (0.6, 0.8) to get exact speeds.
FootControlInput Request(float x, float z, int32_t kind, float turnRate, uint32_t flags)
{
    FootControlInput input;
    input.m_steer.m_direction = Vector4{x, 0.0f, z, 0.0f};
    input.m_steer.m_moveKind = kind;
    input.m_steer.m_turnRate = turnRate;
    input.m_steer.m_flags = flags;
    return input;
}

TEST(OnFootControl, AHeldWeaponLocksNobodyOutOfTheStepAnAnimationDoes)
{
    CommandedCharacter armed;
    armed.m_armed = true;
    // Guards the premise: the armed character must count as busy, or the move below would prove
    // nothing about telling busy from locked.
    ASSERT_TRUE(armed.IsBusy());
    FootControlStep(armed, Request(0.6f, 0.8f, EFootMoveKind_Run, 0.0f, 0));
    EXPECT_EQ(armed.m_moves, 1) << "an armed officer still takes the move";
    EXPECT_NEAR(armed.m_velocity.x, 0.6f * 6.0f, 1e-5f);

    CommandedCharacter busy;
    busy.m_inAnimation = true;
    FootControlStep(busy, Request(0.6f, 0.8f, EFootMoveKind_Run, 0.0f, 0));
    EXPECT_EQ(busy.m_moves, 0) << "busy in an animation: the move waits";
}

// One character goes through all four steps, so m_turns staying at 1 shows that only the first
// step turned it.
TEST(OnFootControl, StandingTurnLeadsFourRatesMovingGivesTheVelocity)
{
    CommandedCharacter character;
    FootControlInput turn = Request(0.0f, 0.0f, EFootMoveKind_Stand, 0.1f, 0);
    // The facing leads the heading by four turn rates: 0.5 + 4 × 0.1 = 0.9, and heading h points
    // along (sin h, cos h) in x and z.
    turn.m_heading = 0.5f;
    FootControlStep(character, turn);
    EXPECT_EQ(character.m_turns, 1);
    EXPECT_NEAR(character.m_facing.x, std::sin(0.9f), 1e-6f);
    EXPECT_NEAR(character.m_facing.z, std::cos(0.9f), 1e-6f);
    EXPECT_EQ(character.m_steps, 1) << "the character takes its step";

    const FootControlResult run = FootControlStep(character, Request(0.6f, 0.8f, EFootMoveKind_Run, 0.07f, 0));
    EXPECT_EQ(character.m_turns, 1) << "moving: no turn on the spot";
    EXPECT_NEAR(character.m_velocity.x, 0.6f * 6.0f, 1e-5f);
    EXPECT_NEAR(character.m_velocity.z, 0.8f * 6.0f, 1e-5f);
    EXPECT_TRUE(run.m_moved);
    // A step covers 1/120 of the velocity: 4.8 / 120 = 0.04 along z.
    EXPECT_NEAR(run.m_displacement.z, 0.8f * 6.0f / 120.0f, 1e-6f);

    // A speed given goes before the move kind's.
    FootControlInput paced = Request(0.6f, 0.8f, EFootMoveKind_Walk, 0.0f, 0);
    paced.m_speed = 2.5f;
    FootControlStep(character, paced);
    EXPECT_NEAR(character.m_velocity.x, 0.6f * 2.5f, 1e-5f);
    EXPECT_NEAR(character.m_velocity.z, 0.8f * 2.5f, 1e-5f);

    // A tiny turn rate with no movement stands still without a turn.
    FootControlStep(character, Request(0.0f, 0.0f, EFootMoveKind_Stand, 0.000001f, 0));
    EXPECT_EQ(character.m_turns, 1);
    // The step before left 1.5 and 2.0 here, so exact zeros show that standing still sends a stop
    // and does not just skip the move.
    EXPECT_EQ(character.m_velocity.x, 0.0f);
    EXPECT_EQ(character.m_velocity.z, 0.0f);
}

// The steps build on each other: ask for the weapon, fire once it is held, hold fire without
// sight, then put it away when face-goal is dropped.
TEST(OnFootControl, WeaponFollowsFaceGoalAndFiresOnlyWhenDrawnAndInSight)
{
    CommandedCharacter character;
    Weapon weapon;
    FootControlInput input = Request(0.0f, 1.0f, EFootMoveKind_Walk, 0.0f, EFootSteerFlag_FaceGoal | EFootSteerFlag_Shoot);
    input.m_weapon = &weapon;
    FootControlStep(character, input);
    EXPECT_EQ(character.m_drawn, &weapon) << "drawn first";
    EXPECT_EQ(character.m_shots, 0) << "not fired before it is drawn";
    EXPECT_EQ(character.m_keptOut, 0);
    // Stands for the finished draw; from here HasHeldWeapon answers true and the same input leads
    // to a shot.
    character.m_armed = true;
    FootControlStep(character, input);
    EXPECT_EQ(character.m_shots, 1);
    EXPECT_EQ(character.m_keptOut, 1) << "a drawn weapon is kept out while face-goal holds";
    character.m_canSee = false;
    FootControlStep(character, input);
    EXPECT_EQ(character.m_shots, 1) << "no shot at what it cannot see";
    FootControlStep(character, Request(0.0f, 1.0f, EFootMoveKind_Run, 0.0f, EFootSteerFlag_Shoot));
    EXPECT_EQ(character.m_shots, 1) << "without face-goal the weapon goes away instead";
    // Exactly one holster in four steps, so none of the three face-goal steps asked for it.
    EXPECT_EQ(character.m_holsters, 1);

    TargetRef target;
    FootControlInput engage = Request(0.0f, 1.0f, EFootMoveKind_Run, 0.0f, EFootSteerFlag_Engage | EFootSteerFlag_Hold);
    engage.m_engageTarget = &target;
    // m_canSee is still false here, yet the aim reference and the hold pose are passed on: neither
    // depends on sight.
    FootControlStep(character, engage);
    EXPECT_EQ(character.m_aim, &target);
    EXPECT_EQ(character.m_holds, 1);
}

TEST(OnFootControl, SeatedCharacterWithoutASeatTargetLeavesAndDoesNotWalk)
{
    CommandedCharacter character;
    // Only the seat flag is set and m_state stays on foot, so the character is put out directly.
    // The next test does the reverse and drives the exit by state alone.
    character.m_seated = true;
    FootControlStep(character, Request(0.0f, 1.0f, EFootMoveKind_Run, 0.0f, 0));
    EXPECT_EQ(character.m_leaves, 1);
    EXPECT_EQ(character.m_moves, 0);
}

// Each row gives a state and whether vehicle actions are allowed, then the expected number of
// leave requests and direct exits. No row expects both, and none expects a walking move.
TEST(OnFootControl, ACharacterToGoOnFootGetsOutThroughItsDoorUnlessItCannotAndAnExitUnderWayRunsOn)
{
    struct Case
    {
        const char* m_name;
        int32_t m_state;
        bool m_actionsAllowed;
        int m_actionRequests;
        int m_leaves;
    };
    const Case cases[] = {
        // Seated: asked out as a driver gets out, not put out at its seat inside the car.
        {"seated", ECharacterState_Seated, true, 1, 0},
        {"in the vehicle", ECharacterState_InVehicle, true, 1, 0},
        // It may not ask: put out at once, or it would stay in for good.
        {"seated, no vehicle actions", ECharacterState_Seated, false, 0, 1},
        {"getting in", ECharacterState_GettingIn, true, 0, 1},
        // Already on its way out: nothing cuts the exit short.
        {"getting out", ECharacterState_GettingOut, true, 0, 0},
        {"leaving, path stored", ECharacterState_Relinked, true, 0, 0},
    };
    for (const Case& c : cases)
    {
        // A fresh double for each row, since the counters are never reset and would carry over.
        CommandedCharacter character;
        character.m_state = c.m_state;
        character.m_actionsAllowed = c.m_actionsAllowed;
        FootControlStep(character, Request(0.0f, 1.0f, EFootMoveKind_Run, 0.0f, 0));
        EXPECT_EQ(character.m_actionRequests, c.m_actionRequests) << c.m_name;
        // Action 0 where a request is expected, otherwise the untouched -1.
        EXPECT_EQ(character.m_action, c.m_actionRequests > 0 ? 0 : -1) << c.m_name << ": the leave action";
        EXPECT_EQ(character.m_leaves, c.m_leaves) << c.m_name;
        EXPECT_EQ(character.m_moves, 0) << c.m_name;
    }
}
} // namespace
