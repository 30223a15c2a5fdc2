/*
 * Decides, one update at a time, how a character on foot moves and when it shoots, and writes the
 * answer into a FootSteerRequest without moving anything itself. Both steering classes sort the
 * flat distance to the goal into near, middle or far, and a change between these restarts the near
 * dash and the middle manoeuvre. Start comes before the first Update, as it forces that state to
 * be entered afresh. FootSteering also runs a fire pattern, while FollowLeader stands apart and
 * keeps its wait in the caller's FollowState. The countdowns count updates, not seconds, so the
 * pace depends on how often the caller updates.
 */
#include "ai/population/onfoot/OnFootSteering.h"

#include "ai/population/onfoot/OnFootSteeringShared.h"
#include "core/maths/RandomGenerator.h"

namespace
{
using namespace OnFootSteeringShared;
constexpr float kNearLong = 1.0f;
constexpr float kNearShort = 0.5f;
constexpr float kFar = 15.0f;
// In radians: 1.7278761 is 99 degrees, and the short steering's 0.62831855 is 36 degrees.
constexpr float kStrafeHalfAngle = 1.7278761f;
constexpr float kShortHalfAngle = 0.62831855f;
constexpr float kCloseInLong = 5.0f;
constexpr float kCloseInShort = 4.5f;
// Indexed by EStrafe, so the order must match the enum, and the sum must equal kStrafeWeightTotal
// or DrawStrafe could run past the end.
constexpr int32_t kStrafeWeights[] = {10, 20, 5, 5, 2};
constexpr int32_t kStrafeWeightTotal = 42;
constexpr int32_t kShortManoeuvres = 3;
constexpr int32_t kFollowWaitBase = 10;
constexpr int32_t kFollowWaitSpread = 60;
constexpr float kFollowArrived = 1.0f;
// Larger than kFollowArrived on purpose of the wait: at 1.5 from the goal a walking follower keeps
// walking and a waiting one keeps waiting, so it does not flicker between the two.
constexpr float kFollowRestart = 2.0f;
constexpr float kFollowWalkWithin = 10.0f;

enum EStrafe : int32_t
{
    EStrafe_Stand = 0,
    EStrafe_Side = 1,
    EStrafe_BackAway = 2,
    EStrafe_Hold = 3,
    EStrafe_CloseIn = 4,
};

// Both limits belong to the middle state: with a near limit of 1, a distance of 0.9 is near, 1 and
// 15 are middle, and 15.1 is far.
int32_t DistanceStateOf(float distance, float near)
{
    if (distance < near)
        return EFootDistanceState_Near;
    return distance > kFar ? EFootDistanceState_Far : EFootDistanceState_Middle;
}

/// Near the goal: a short dash in to engage, then backing off while facing it.
void UpdateNear(SteeringCountdown& near, const Vector4& toGoal, FootSteerRequest& out)
{
    if (near.m_countdown > 0)
    {
        out.m_direction = toGoal;
        out.m_moveKind = EFootMoveKind_Run;
        out.m_flags |= EFootSteerFlag_Engage;
        --near.m_countdown;
        return;
    }
    // The dash is spent. Backing off ends once the distance reaches the near limit, and coming
    // near again then starts a new dash through EnterState.
    out.m_direction = toGoal.Negate3();
    out.m_moveKind = EFootMoveKind_Walk;
    out.m_flags |= EFootSteerFlag_FaceGoal;
}

/// Enters a distance state: the near dash and the manoeuvres start afresh.
template <typename Manoeuvre>
void EnterState(int32_t state, int32_t& current, SteeringCountdown& near, Manoeuvre& manoeuvre)
{
    if (state == current)
        return;
    current = state;
    near.m_countdown = SteeringCountdown::kStart;
    // Zero makes the next manoeuvre update draw a new one instead of resuming the old.
    manoeuvre.m_countdown = 0;
}

// Picks a manoeuvre by weight, taking each weight off the draw until the rest fits. A draw of 33
// becomes 23, then 3, which is below 5, so it gives EStrafe_BackAway. Out of 42, side-stepping has
// 20 chances and closing in 2.
int32_t DrawStrafe(RandomGenerator& random)
{
    int32_t draw = DrawBelow(kStrafeWeightTotal, random);
    int32_t manoeuvre = 0;
    while (draw >= kStrafeWeights[manoeuvre])
        draw -= kStrafeWeights[manoeuvre++];
    return manoeuvre;
}

// Plays one manoeuvre until its countdown runs out, then draws the next. The flags are added to a
// request that the caller has just cleared.
void UpdateStrafe(StrafeManoeuvre& strafe, const FlatOffset& toGoal, RandomGenerator& random, FootSteerRequest& out)
{
    if (strafe.m_countdown == 0)
    {
        strafe.m_manoeuvre = DrawStrafe(random);
        if (strafe.m_manoeuvre == EStrafe_BackAway)
            strafe.m_countdown = DrawCount(15, 30, random);
        else if (strafe.m_manoeuvre == EStrafe_Hold)
            strafe.m_countdown = DrawCount(90, 90, random);
        else
            strafe.m_countdown = DrawCount(30, 90, random);
        // The side direction and the flag are drawn for every manoeuvre, even those that do not
        // read them. The direction is then kept, so a side step holds its line while the goal
        // moves, whereas backing away and closing in follow the goal on each update.
        const Vector4 side = DrawSideDirection(toGoal.m_direction, kStrafeHalfAngle, random);
        strafe.m_sideX = side.x;
        strafe.m_sideZ = side.z;
        strafe.m_randomFlag = (random.Next() & 1u) != 0;
    }
    switch (strafe.m_manoeuvre)
    {
    case EStrafe_Side:
        out.m_direction = Vector4{strafe.m_sideX, 0.0f, strafe.m_sideZ, 0.0f};
        out.m_moveKind = EFootMoveKind_Walk;
        out.m_flags |= EFootSteerFlag_FaceGoal;
        break;
    case EStrafe_BackAway:
        out.m_direction = toGoal.m_direction.Negate3();
        out.m_moveKind = EFootMoveKind_Walk;
        out.m_flags |= EFootSteerFlag_FaceGoal;
        break;
    case EStrafe_Hold:
        out.m_flags |= EFootSteerFlag_FaceGoal | EFootSteerFlag_Hold;
        if (strafe.m_randomFlag)
            out.m_flags |= EFootSteerFlag_Variant;
        break;
    case EStrafe_CloseIn:
        if (toGoal.m_distance > kCloseInLong)
        {
            out.m_direction = toGoal.m_direction;
            out.m_moveKind = EFootMoveKind_Run;
        }
        else
            strafe.m_countdown = 1;
        // Within 5 of the goal there is nothing left to close: the countdown of 1 drops to 0
        // below, so the next update draws another manoeuvre and this one asks for no movement.
        break;
    default:
        out.m_flags |= EFootSteerFlag_FaceGoal;
        break;
    }
    // The drawn count must be at least 1. From 0 it would go negative here and step past the test
    // for 0 that draws the next manoeuvre.
    --strafe.m_countdown;
}

// The counterpart of UpdateStrafe with three manoeuvres: 0 stands facing the goal, 1 walks the
// kept side direction and 2 runs in until 4.5 from the goal.
void UpdateShortManoeuvre(ShortManoeuvre& manoeuvre, const FlatOffset& toGoal, RandomGenerator& random,
                          FootSteerRequest& out)
{
    if (manoeuvre.m_countdown == 0)
    {
        manoeuvre.m_manoeuvre = DrawBelow(kShortManoeuvres, random);
        manoeuvre.m_countdown = DrawCount(30, 90, random);
        const Vector4 side = DrawSideDirection(toGoal.m_direction, kShortHalfAngle, random);
        manoeuvre.m_sideX = side.x;
        manoeuvre.m_sideZ = side.z;
    }
    if (manoeuvre.m_manoeuvre == 1)
    {
        out.m_direction = Vector4{manoeuvre.m_sideX, 0.0f, manoeuvre.m_sideZ, 0.0f};
        out.m_moveKind = EFootMoveKind_Walk;
        out.m_flags |= EFootSteerFlag_FaceGoal;
    }
    else if (manoeuvre.m_manoeuvre == 2)
    {
        if (toGoal.m_distance > kCloseInShort)
        {
            out.m_direction = toGoal.m_direction;
            out.m_moveKind = EFootMoveKind_Run;
        }
        else
            manoeuvre.m_countdown = 1;
    }
    else
        out.m_flags |= EFootSteerFlag_FaceGoal;
    --manoeuvre.m_countdown;
}

/// The fire pattern: shots at intervals while the burst lasts, then a pause before the next.
void UpdateBursts(FootSteering& steering, const FootFireTiming& timing, RandomGenerator& random,
                  FootSteerRequest& out)
{
    if (steering.m_shotsLeft > 0)
    {
        // A drawn interval of 3 gives a shot, three updates of waiting and a shot on the fifth.
        // The interval drawn after a burst's last shot is not counted during the pause, so it
        // delays the first shot of the next burst.
        if (steering.m_shotInterval > 0)
        {
            --steering.m_shotInterval;
            return;
        }
        --steering.m_shotsLeft;
        steering.m_shotInterval = DrawCount(timing.m_intervalBase, timing.m_intervalSpread, random);
        out.m_flags |= EFootSteerFlag_Shoot;
        return;
    }
    if (steering.m_pause > 0)
    {
        --steering.m_pause;
        return;
    }
    // Burst and pause are drawn together, and the pause is served after the burst. This update
    // itself fires nothing.
    steering.m_shotsLeft = DrawCount(timing.m_burstBase, timing.m_burstSpread, random);
    steering.m_pause = DrawCount(timing.m_pauseBase, timing.m_pauseSpread, random);
}
} // namespace

void FootSteering::Start(const Vector4& from, const Vector4& to, int32_t pauseBase, int32_t pauseSpread,
                         int32_t burstBase, int32_t burstSpread, RandomGenerator& random)
{
    m_pause = DrawCount(pauseBase, pauseSpread, random);
    m_shotsLeft = DrawCount(burstBase, burstSpread, random);
    // With no interval to wait for, the first burst opens on the first update that reaches
    // UpdateBursts.
    m_shotInterval = 0;
    // No distance gives -1, so EnterState cannot return early and always sets up the dash and the
    // manoeuvre.
    m_distanceState = -1;
    EnterState(DistanceStateOf(FlatOffsetTo(from, to).m_distance, kNearLong), m_distanceState, m_near, m_manoeuvre);
    m_flag = true;
}

void FootSteering::Update(const Vector4& position, const FootFireTiming& timing, RandomGenerator& random,
                          const Vector4& goal, FootSteerRequest& out)
{
    // Cleared first because the helpers add flags with |= and leave the direction and move kind
    // alone when standing.
    out = FootSteerRequest{};
    const FlatOffset toGoal = FlatOffsetTo(position, goal);
    EnterState(DistanceStateOf(toGoal.m_distance, kNearLong), m_distanceState, m_near, m_manoeuvre);
    if (m_distanceState == EFootDistanceState_Near)
    {
        UpdateNear(m_near, toGoal.m_direction, out);
        // Returning here freezes the fire pattern while near: shots, interval and pause go on from
        // the same counts later.
        return;
    }
    if (m_distanceState == EFootDistanceState_Far)
    {
        out.m_direction = toGoal.m_direction;
        out.m_moveKind = EFootMoveKind_Run;
    }
    else
        UpdateStrafe(m_manoeuvre, toGoal, random, out);
    UpdateBursts(*this, timing, random, out);
}

// Draws nothing at random: the first manoeuvre is drawn by the first Update in the middle state.
void ShortFootSteering::Start(const Vector4& from, const Vector4& to, RandomGenerator& /*random*/)
{
    m_distanceState = -1;
    EnterState(DistanceStateOf(FlatOffsetTo(from, to).m_distance, kNearShort), m_distanceState, m_near, m_manoeuvre);
    m_flag = true;
}

void ShortFootSteering::Update(const Vector4& position, RandomGenerator& random, const Vector4& goal,
                               FootSteerRequest& out)
{
    out = FootSteerRequest{};
    const FlatOffset toGoal = FlatOffsetTo(position, goal);
    EnterState(DistanceStateOf(toGoal.m_distance, kNearShort), m_distanceState, m_near, m_manoeuvre);
    if (m_distanceState == EFootDistanceState_Near)
        UpdateNear(m_near, toGoal.m_direction, out);
    else if (m_distanceState == EFootDistanceState_Far)
    {
        out.m_direction = toGoal.m_direction;
        out.m_moveKind = EFootMoveKind_Run;
    }
    else
        UpdateShortManoeuvre(m_manoeuvre, toGoal, random, out);
}

// Walks or runs to the goal, then waits there for a drawn number of updates. The leader's position
// sets the pace and not the direction.
void FollowLeader(const Vector4& position, const Vector4& leaderPosition, const Vector4& goal, FollowState& state,
                  RandomGenerator& random, FootSteerRequest& out)
{
    out = FootSteerRequest{};
    const FlatOffset toGoal = FlatOffsetTo(position, goal);
    if (state.m_state == 1)
    {
        out.m_flags |= EFootSteerFlag_FaceGoal;
        if (state.m_countdown > 0)
            --state.m_countdown;
        if (state.m_countdown > 0)
            return;
        // Checked only when the wait has run out, so a goal that moves off is not followed before
        // then. On a restart the code falls through and moves in this same update.
        if (toGoal.m_distance > kFollowRestart)
            state.m_state = 0;
        else
        {
            state.m_countdown = DrawCount(kFollowWaitBase, kFollowWaitSpread, random);
            return;
        }
    }
    if (toGoal.m_distance > kFollowArrived)
    {
        out.m_direction = toGoal.m_direction;
        if (FlatOffsetTo(position, leaderPosition).m_distance <= kFollowWalkWithin)
        {
            out.m_moveKind = EFootMoveKind_Walk;
            out.m_flags = EFootSteerFlag_FaceGoal;
        }
        else
        {
            // Beyond 10 from the leader it runs. The flags are assigned, not added, because a
            // follower fresh from waiting already has the face-goal flag set and must drop it to
            // run.
            out.m_moveKind = EFootMoveKind_Run;
            out.m_flags = 0;
        }
        return;
    }
    out.m_flags = EFootSteerFlag_FaceGoal;
    state.m_state = 1;
    state.m_countdown = DrawCount(kFollowWaitBase, kFollowWaitSpread, random);
}
