#pragma once

#include "ai/population/pedestrians/PedestrianRoute.h"
#include "core/app/TargetableObject.h"
#include "core/maths/Vector4.h"
#include "world/Spooling/StreamViewerTracker.h"

#include <cstdint>

class Character;
class PathShapeStraight;
class RoadLinkRecord;

/// Event bits of a pedestrian's event word.
enum EPedestrianEvent : uint16_t
{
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
/// Until the pedestrian AI takes over, it strolls at walking pace and turns round at a path's end.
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
    bool Initialise(Character* character, PathShapeStraight* shape, const RoadLinkRecord* path, float t, bool forward,
                    float lateralOffset, bool adopted, int32_t classWord, int32_t initialState);
    /// Stores the word unless the word now holds the lock bit.
    void SetEventWord(uint16_t events);
    void SetGait(int32_t gait, int32_t phase);
    /// The character's speed for the gait, metres a second; 0 standing.
    float GaitSpeed() const;

    // What the pedestrian AI fills in; for now the pedestrian keeps strolling.
    int32_t React(int32_t kind, uint16_t events);
    void RunSteps();
    void HandleRouteRequest();
    void DoorAndAvoidCheck() {}
    /// The one reaction built so far: run for 1.75 s, then wait on the spot (kind 36).
    static constexpr int32_t kRunThenWait = 36;

    /// Where the character should be next along the route, from the group's look-ahead.
    void Think(PedestrianThought& out);

    Character* GetCharacter() const { return m_character; }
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
    PedestrianRoute m_route;
    Character* m_character = nullptr;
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
};
