#pragma once

#include "ai/population/onfoot/FootControlStep.h"
#include "ai/population/pedestrians/PedestrianRoute.h"
#include "core/app/seams/TargetableObject.h"
#include "core/maths/Vector4.h"
#include "vehicle_use/weapons/Weapon.h"
#include "world/Spooling/StreamViewerTracker.h"

#include <cstdint>

class Character;
class PathShape;
class PositionedObject;
class RoadLinkRecord;
class VehicleBody;
struct TargetRef;

/// Event bits of a pedestrian's event word.
enum EPedestrianEvent : uint16_t
{
    EPedestrianEvent_Unused1 = 0x0001,
    EPedestrianEvent_Blocked = 0x0002,
    EPedestrianEvent_Joined = 0x0004,
    EPedestrianEvent_Pushed = 0x0008,
    EPedestrianEvent_Contact = 0x0010,
    EPedestrianEvent_ShotAt = 0x0040,
    EPedestrianEvent_Horn = 0x0080,
    EPedestrianEvent_Bumped = 0x0100,
    EPedestrianEvent_LeftVehicle = 0x0200,
    EPedestrianEvent_ArmedPlayer = 0x0400,
    EPedestrianEvent_Alarmed = 0x0800,
    EPedestrianEvent_AimedAt = 0x1000,
    EPedestrianEvent_Locked = 0x4000,
};

/// Gaits: the move kind handed to the on-foot control step.
enum EPedestrianGait : int32_t
{
    EPedestrianGait_Stand = 0,
    EPedestrianGait_Walk = 2,
    EPedestrianGait_Jog = 3,
    EPedestrianGait_Run = 4,
};

/// The behaviour states a step names.
enum EPedestrianState : int32_t
{
    EPedestrianState_None = 0,
    EPedestrianState_Stand = 1,
    EPedestrianState_Walk = 2,
    EPedestrianState_Hurry = 3,
    EPedestrianState_Run = 4,
    EPedestrianState_Wait = 5,
    EPedestrianState_TurnAway = 6,
    EPedestrianState_Reroute = 7,
    EPedestrianState_TurnAround = 8,
    EPedestrianState_SwitchSide = 9,
    EPedestrianState_CrossRoad = 10,
    EPedestrianState_CrossAwayFromTarget = 11,
    EPedestrianState_ReturnToPavement = 12,
    EPedestrianState_JoinPavement = 13,
    EPedestrianState_JoinPavementAgain = 14,
    EPedestrianState_Stroll = 15,
    EPedestrianState_ReadyWeapon = 16,
    EPedestrianState_Attack = 17,
    EPedestrianState_FaceNearest = 18,
    EPedestrianState_Confront = 19,
    EPedestrianState_Approach = 20,
    EPedestrianState_Stop = 21,
    EPedestrianState_Dodge = 22,
    EPedestrianState_LookAtTarget = 23,
    EPedestrianState_CrossAtBlockEnd = 24,
    EPedestrianState_Enter = 25,
};

/// How a step ends: entered again while its count lasts, cycled behind the others, or kept as the
/// base the pedestrian returns to.
enum EPedestrianStepKind : int32_t
{
    EPedestrianStepKind_Repeat = 0,
    EPedestrianStepKind_Cycle = 1,
    EPedestrianStepKind_Base = 2,
};

/// One timed step of a pedestrian's behaviour.
struct PedestrianStep
{
    int32_t m_state = 0;
    float m_duration = 0.0f; ///< seconds; 0 = one pass
    int32_t m_kind = EPedestrianStepKind_Repeat;
    uint8_t m_count = 1;
};

/// Route requests: what the pedestrian asks of its route.
enum EPedestrianRouteRequest : int32_t
{
    EPedestrianRouteRequest_None = 0,
    EPedestrianRouteRequest_PlanAhead = 1,
    EPedestrianRouteRequest_BoxedIn = 2,
    EPedestrianRouteRequest_TurnOnSpot = 3,
    EPedestrianRouteRequest_Continue = 4,
    EPedestrianRouteRequest_CrossAtSignal = 5,
    EPedestrianRouteRequest_Decided = 6,
    EPedestrianRouteRequest_EndReached = 7,
};

/// What the junction choice decided at the end of a piece.
enum EPedestrianDecision : int32_t
{
    EPedestrianDecision_DeadEnd = 0,
    EPedestrianDecision_Advance = 1,
    EPedestrianDecision_Continue = 2,
    EPedestrianDecision_CrossAtSignal = 3,
    EPedestrianDecision_ShapeEnd = 4,
};

/// What the think leaves for the control step.
struct PedestrianThought
{
    Vector4 m_goal{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_facing{0.0f, 0.0f, 1.0f, 0.0f};
    float m_heading = 0.0f;
    float m_headingOffset = 0.0f;
    bool m_sectionHeight = false;
};

/// The controller that walks one ambient character along its route. The pedestrian manager owns
/// it, thinks for it on its level-of-detail group's steps and hands its character the result.
/// Timed steps name its behaviour; events make it react with a new sequence of steps.
class Pedestrian final : public TrackedArea, public TargetableObject
{
public:
    static constexpr float kMaxLateralOffset = 0.75f;
    static constexpr int32_t kFirstGroup = 2;
    static constexpr int32_t kMiddleGroup = 3;
    static constexpr int32_t kFarGroup = 4;

    ~Pedestrian() override;

    // TrackedArea: the character's place; TargetableObject: the character.
    void GetPosition(float& x, float& z) const override;
    float GetMargin() const override { return 0.0f; }
    Vector4 GetTargetPosition() const override;
    CharacterInterface* GetTargetCharacter() const override;

    /// Sets the pedestrian up on the character and gives it its first route node: on the shape
    /// when one is given, else on the path. False when no node could be had (nothing is kept).
    bool Initialise(CharacterInterface* character, PathShape* shape, const RoadLinkRecord* path, float t, bool forward,
                    float lateralOffset, bool adopted, int32_t classWord, int32_t initialState);
    /// Stores the word unless the word now holds the lock bit.
    void SetEventWord(uint16_t events);
    void SetGait(int32_t gait, int32_t phase);
    /// The character's speed for the gait, metres a second; 0 standing.
    float GaitSpeed() const;

    static constexpr uint32_t kMaxSteps = 9;
    /// Run for 1.75 s, then wait on the spot (kind 36).
    static constexpr int32_t kRunThenWait = 36;

    // Behaviour (PedestrianSteps.cpp).
    /// Replaces the steps with the reaction's (kind 0: picked from the class and the word, or the
    /// event word when that is 0); the state of the new front step. Nothing while locked.
    int32_t React(int32_t kind, uint16_t events);
    /// The step sequencer, every 4th world step.
    void RunSteps();
    /// The handler of the current state: enter (0), update (1) or exit (2).
    void DispatchState(int32_t phase);
    /// Every world step: extends or turns the route as the think asked.
    void HandleRouteRequest();

    // Handlers that change the route (PedestrianWays.cpp).
    /// Crosses to the other pavement of the section: away from the target, or (when not
    /// `targetOnly`) anyway without one.
    bool CrossRoad(bool targetOnly);
    bool CrossAtBlockEnd();
    /// Joins a pavement: in the ±100 m box (`searchBox`) or of the nearest section.
    bool JoinPath(bool searchBox);
    void FaceTarget();

    // Steering (PedestrianSteering.cpp).
    /// Where the character should be next along the route, from the group's look-ahead.
    void Think(PedestrianThought& out);
    /// The moving-obstacle turn: turns the heading and puts the goal one step along it.
    void SteerAroundMoving(const Vector4& position, const Vector4& goalOffset, Vector4& goal, float& heading,
                           float stepLength);
    /// The separation test at the next position (position + step): whether any pedestrian or the
    /// player overlapped. In the think (`wholeOverlap` false) the step is shortened along itself;
    /// otherwise the push is the whole overlap away from each obstacle.
    bool AvoidNeighbours(Vector4& step, const Vector4& nextPosition, Vector4& push, bool skipPedestrians,
                         bool wholeOverlap);
    /// Pulls the goal offset back into the walkway's ±0.75 m; whether it moved it.
    bool KeepInCorridor(Vector4& goalOffset) const;
    /// Keeps walking pedestrians apart and standing ones clear of the player's vehicle door.
    void DoorAndAvoidCheck();

    // Awareness (PedestrianAwareness.cpp).
    void HazardReaction(const PositionedObject& hazard);
    void HornCheck(const VehicleBody& vehicle);
    /// The player aims at this pedestrian (null: no longer).
    void AimedAtCheck(CharacterInterface* player);

    /// The character's target (its aim reference), or null.
    TargetRef* GetTarget() const;
    const PedestrianStep* GetSteps() const { return m_steps; }
    uint32_t GetStepCount() const { return m_stepCount; }
    int32_t GetRouteRequest() const { return m_routeRequest; }
    void SetRouteRequest(int32_t request) { m_routeRequest = request; }
    void SetRouteParameter(float t) { m_routeParam = t; }
    void SetState(int32_t state) { m_state = state; }
    void SetGaitValue(int32_t gait) { m_gait = gait; }
    const uint32_t* GetCrossingSignal() const { return m_crossingSignal; }
    void SetCrossingSignal(const uint32_t* signal) { m_crossingSignal = signal; }
    float GetAlarmTime() const { return m_alarmTime; }
    void SetAlarmTime(float seconds) { m_alarmTime = seconds; }
    uint8_t GetHornCount() const { return m_hornCount; }
    bool IsAttacking() const { return m_attack != 0; }
    bool IsArmed() const { return m_armed != 0; }

    // The weapon (PedestrianWeapon.cpp).
    /// The weapon type a pedestrian carries: 7 in the "Now" era, 0 (the empty hand) in "Then".
    static int32_t WeaponTypeForEra(bool eraNow);
    /// The era is "Now" when the character roster says so (none: "Then").
    static bool IsEraNow();
    /// The weapon becomes the era's type with unlimited ammunition (999).
    void ArmForEra(bool eraNow);
    /// Hands the armed and attack flags to the character: armed draws this weapon, attacking fires
    /// it at the target through the character's fire request, unarmed puts a held one away.
    void ApplyWeapon();
    const Weapon& GetWeapon() const { return m_weapon; }

    // The control step (PedestrianControl.cpp).
    /// The think's result for the on-foot control step: its facing at the gait, its turn, the hold,
    /// armed (face-goal) and attack (shoot) flags, this weapon and the target to look and aim at.
    FootControlInput MakeControlInput(const PedestrianThought& thought);
    /// Steps the character through the on-foot control step with the think's result.
    FootControlResult Control(const PedestrianThought& thought);
    /// A body the control step met: three bumps more (at most 255) and, when the contact has a
    /// direction, the push away from it.
    void CountBump(const FootControlResult& result);
    /// While bumps are counted down: blocked above 24, and the facing turned half away from the
    /// last contact, to the side it faced.
    void ApplyBumps(PedestrianThought& thought);
    const Vector4& GetPushAway() const { return m_pushAway; }
    bool IsPushPending() const { return m_pushPending != 0; }
    void SetPushAway(const Vector4& push)
    {
        m_pushAway = push;
        m_pushPending = 1;
    }

    CharacterInterface* GetCharacter() const { return m_character; }
    PedestrianRoute& GetRoute() { return m_route; }
    const PedestrianRoute& GetRoute() const { return m_route; }
    uint16_t GetEvents() const { return m_events; }
    int32_t GetGait() const { return m_gait; }
    int32_t GetState() const { return m_state; }
    int32_t GetClass() const { return m_class; }
    int32_t GetGroup() const { return m_lodGroup; }
    void SetGroup(int32_t group) { m_lodGroup = group; }
    bool IsAdopted() const { return m_adopted != 0; }
    bool IsDead() const { return m_dead != 0; }
    void SetDead(bool dead) { m_dead = dead ? 1 : 0; }
    float GetLateralOffset() const { return m_lateralOffset; }
    void SetLateralOffset(float offset) { m_lateralOffset = offset; }
    float GetRouteParameter() const { return m_routeParam; }
    float GetHeading() const { return m_heading; }
    void SetHeading(float heading) { m_heading = heading; }
    float GetHeadingOffset() const { return m_headingOffset; }
    float GetClimb() const { return m_climb; }
    bool GetSectionHeight() const { return m_sectionHeight != 0; }
    void SetSectionHeight(bool set) { m_sectionHeight = set ? 1 : 0; }
    uint8_t GetBumps() const { return m_bumps; }
    void SetBumps(uint8_t bumps) { m_bumps = bumps; }
    bool GetHold() const { return m_hold != 0; }
    /// Metres walked along the route since the pedestrian was made, as the think measured it.
    float GetDistanceWalked() const { return m_walked; }

    /// A new pedestrian from pool 10 (object type 25), or null when the pool is spent.
    static Pedestrian* Create();
    /// The pedestrian and its route go back to their pools.
    static void Release(Pedestrian* pedestrian);

private:
    /// The reaction's steps in front of the list.
    void PushSteps(const PedestrianStep* steps, uint32_t count);
    void PopFront();
    void EraseBehindFront();
    /// The pedestrian path of the current node, or null.
    const RoadLinkRecord* CurrentPath() const;
    /// Plans by the route request with the junction's choice (PedestrianPlanner.cpp).
    void PlanWith(const RoadLinkRecord* next, bool forward);
    void SayLine(int32_t category);

    // The state handlers' entries (PedestrianSteps.cpp).
    /// Turning away from the target (only while it lies ahead along the walk) or rerouting: the
    /// route is planned anew from a turn on the spot.
    void TurnAwayOrReroute(TargetRef* target);
    void ReadyWeapon();
    void StartAttack(CharacterInterface* character);
    /// Faces the nearest character within 3 m, or reacts anew when there is none.
    void FaceNearestCharacter(int32_t phase);
    /// Faces the target; on entry an object target is approached.
    void ConfrontTarget(const TargetRef* target, int32_t phase);
    /// A straight route from where the pedestrian stands to the target.
    void ApproachTarget(TargetRef& target);
    /// Looks at the target while the state lasts; stops looking on exit.
    void LookAtTarget(CharacterInterface& character, TargetRef* target, bool exit);

    // The think's steps (PedestrianSteering.cpp).
    /// In the nearest group: blocked while the goal lies within one step; a changed word reacts.
    void CheckBlocked(const Vector4& offset, float speed);
    /// The route request: plan ahead near the route's limit or the piece's end, boxed in when the
    /// path is closed both ways, the end reached once a decided route runs out.
    void RequestRoutePlanning(const PedestrianRouteNode* node, float t, float ahead, float sense, float inverseLength,
                              float lookAhead, float speed);
    /// The heading an eighth of the way toward the goal, and the think's goal and facing from it.
    void TurnTowardGoal(PedestrianThought& out, const Vector4& position, const Vector4& offset, float heading,
                        float wantedHeading, float speed, const PedestrianRouteNode* node);

    PedestrianRoute m_route;
    PedestrianStep m_steps[kMaxSteps];
    uint32_t m_stepCount = 0;
    CharacterInterface* m_character = nullptr;
    float m_heading = 0.0f;
    float m_routeParam = 0.0f;
    float m_lateralOffset = 0.0f;
    int32_t m_routeRequest = 0;
    int32_t m_gait = EPedestrianGait_Walk;
    int32_t m_state = 0;
    int32_t m_class = 1;
    int32_t m_lodGroup = kFarGroup;
    uint16_t m_events = 0;
    uint8_t m_dead = 0;
    uint8_t m_hold = 0;
    uint8_t m_adopted = 0;
    uint8_t m_bumps = 0;
    float m_headingOffset = 0.0f;
    float m_climb = 0.0f;
    uint8_t m_sectionHeight = 0;
    float m_walked = 0.0f;
    float m_stepEndTime = 0.0f;
    uint8_t m_attack = 0;
    uint8_t m_armed = 0;
    Weapon m_weapon;
    uint8_t m_pushPending = 0;
    uint8_t m_hornCount = 0;
    float m_alarmTime = 0.0f;
    Vector4 m_pushAway{1.0f, 0.0f, 0.0f, 0.0f};
    const uint32_t* m_crossingSignal = nullptr;
};
