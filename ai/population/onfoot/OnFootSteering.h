#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>

class RandomGenerator;

// The small behaviours that walk an AI character on foot. Each reads the character's place,
// heading and goal and answers a steering request; counters count the caller's updates.

/// Move kinds: 0 stands, 1 to 4 move at the character's speed of that kind.
enum EFootMoveKind : int32_t
{
    EFootMoveKind_Stand = 0,
    EFootMoveKind_Walk = 1,
    EFootMoveKind_Wander = 2,
    EFootMoveKind_Jog = 3,
    EFootMoveKind_Run = 4,
};

/// The flags a steering request carries.
enum EFootSteerFlag : uint32_t
{
    /// Keep facing the goal while moving (the control step keeps the weapon drawn).
    EFootSteerFlag_FaceGoal = 0x01,
    /// Fire one shot this update.
    EFootSteerFlag_Shoot = 0x02,
    /// Stance flags passed to the character.
    EFootSteerFlag_Hold = 0x04,
    EFootSteerFlag_Variant = 0x08,
    /// The goal's owner becomes the aim target.
    EFootSteerFlag_Engage = 0x10,
};

/// What a behaviour asks of the control step: a unit x-z direction, a move kind, a turn rate and flags.
struct FootSteerRequest
{
    Vector4 m_direction{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_moveKind = EFootMoveKind_Stand;
    float m_turnRate = 0.0f;
    uint32_t m_flags = 0;

    bool Has(EFootSteerFlag flag) const { return (m_flags & flag) != 0; }
};

/// The turning rule: the turn rate toward a goal direction from a heading (0.07 with the sign of
/// the difference beyond 0.28, else a quarter of it) and the move kind (4 when facing within π/4,
/// else 0 to turn on the spot first).
void TurnTowards(const Vector4& directionToGoal, float heading, float& turnRate, int32_t& moveKind);

/// A goal drawn round a fixed centre: stand a while, walk to it, draw another.
struct WanderGoal
{
    int32_t m_countdown = 0;
    Vector4 m_goal{0.0f, 0.0f, 0.0f, 1.0f};

    void Init(const Vector4& centre, RandomGenerator& random);
    void Update(const Vector4& position, const Vector4& centre, RandomGenerator& random, FootSteerRequest& out);
};

/// A goal drawn round a moving centre (a group's gathering point).
struct ShortWanderGoal
{
    int32_t m_countdown = 0;
    Vector4 m_goal{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_secondCountdown = 0;

    void Init(const Vector4& centre, RandomGenerator& random);
    void Update(const Vector4& position, float heading, const Vector4& centre, RandomGenerator& random,
                FootSteerRequest& out);
};

/// One countdown, started at 30.
struct SteeringCountdown
{
    static constexpr int32_t kStart = 30;
    int32_t m_countdown = kStart;
};

/// How far the walk round a vehicle to its door has gone.
enum EApproachPhase : int32_t
{
    EApproachPhase_AroundVehicle = 0,
    EApproachPhase_Straight = 1,
    EApproachPhase_Arrived = 2,
};

struct ApproachPhase
{
    static constexpr int32_t kStartCountdown = 210;
    int32_t m_phase = EApproachPhase_AroundVehicle;
    int32_t m_countdown = kStartCountdown;
};

/// The middle-distance manoeuvre of the long steering (0 to 4).
struct StrafeManoeuvre
{
    int32_t m_countdown = 0;
    int32_t m_manoeuvre = 0;
    float m_sideX = 0.0f;
    float m_sideZ = 0.0f;
    bool m_randomFlag = false;
};

/// The middle-distance manoeuvre of the short steering (0 to 2).
struct ShortManoeuvre
{
    int32_t m_countdown = 0;
    int32_t m_manoeuvre = 0;
    float m_sideX = 0.0f;
    float m_sideZ = 0.0f;
};

/// Distance states of the two steerings.
enum EFootDistanceState : int32_t
{
    EFootDistanceState_Near = 0,
    EFootDistanceState_Middle = 1,
    EFootDistanceState_Far = 2,
};

/// The ranges of the fire pattern: a value is base + random mod spread (spread 0 gives the base).
struct FootFireTiming
{
    int32_t m_pauseBase = 0;
    int32_t m_pauseSpread = 0;
    int32_t m_intervalBase = 0;
    int32_t m_intervalSpread = 0;
    int32_t m_burstBase = 0;
    int32_t m_burstSpread = 0;
};

/// Closing in on, circling and firing bursts at a goal.
struct FootSteering
{
    int32_t m_pause = 0;
    int32_t m_shotInterval = 0;
    int32_t m_shotsLeft = 0;
    int32_t m_distanceState = -1;
    SteeringCountdown m_near;
    StrafeManoeuvre m_manoeuvre;
    bool m_flag = false;

    void Start(const Vector4& from, const Vector4& to, int32_t pauseBase, int32_t pauseSpread, int32_t burstBase,
               int32_t burstSpread, RandomGenerator& random);
    void Update(const Vector4& position, const FootFireTiming& timing, RandomGenerator& random, const Vector4& goal,
                FootSteerRequest& out);
};

/// Closing in on a goal at short range, without fire.
struct ShortFootSteering
{
    int32_t m_distanceState = -1;
    SteeringCountdown m_near;
    ShortManoeuvre m_manoeuvre;
    bool m_flag = false;

    void Start(const Vector4& from, const Vector4& to, RandomGenerator& random);
    void Update(const Vector4& position, RandomGenerator& random, const Vector4& goal, FootSteerRequest& out);
};

/// A follower's wait and move.
struct FollowState
{
    int32_t m_state = 0; ///< 0 moving, 1 waiting
    int32_t m_countdown = 0;
};

/// Walks after a goal near a leader: waits, then walks (the leader within 10) or runs to it.
void FollowLeader(const Vector4& position, const Vector4& leaderPosition, const Vector4& goal, FollowState& state,
                  RandomGenerator& random, FootSteerRequest& out);

/// The vehicle a character walks round to a door: its frame, width (x) and length (z).
struct ApproachVehicle
{
    Matrix44 m_frame;
    float m_width = 0.0f;
    float m_length = 0.0f;
};

/// Walks round a vehicle's rectangle to its door point, then turns to the facing heading. Answers
/// false when it asks nothing (the vehicle lies on its side and the approach is not forced);
/// `done` is set once the character stands at the door facing the heading.
bool ApproachVehicleDoor(const Vector4& position, float heading, const ApproachVehicle& vehicle,
                         const Vector4& doorPoint, bool forced, float facingHeading, ApproachPhase& phase,
                         FootSteerRequest& out, bool& done);

/// A world point in a vehicle's frame (x across, z along, y 0), and back at the height given.
Vector4 ToVehicleFrame(const Matrix44& frame, const Vector4& point);
Vector4 FromVehicleFrame(const Matrix44& frame, const Vector4& local, float height);
/// Whether the segment from a to b (vehicle frame) passes through the inside of the rectangle ±half.
bool SegmentCrossesRectangle(const Vector4& a, const Vector4& b, float halfWidth, float halfLength);
/// The table behind the corner walk: the sector (0 to 7) of a point round the rectangle, its grid
/// cell, the corner preferences of a goal sector and the corners usable from a cell.
int32_t ApproachSectorOf(float x, float z, float halfWidth, float halfLength);
int32_t ApproachGridBand(float value, float half);
const int32_t* ApproachCornerPreferences(int32_t goalSector);
bool IsApproachCornerUsable(int32_t row, int32_t column, int32_t corner);
/// The first corner of the goal sector's preferences usable from the cell; -1 when none is.
int32_t ChooseApproachCorner(int32_t goalSector, int32_t row, int32_t column);
