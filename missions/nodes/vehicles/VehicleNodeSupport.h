#pragma once

// What the vehicle nodes share: the behaviour manager that hands out the vehicle AI's pilots, the
// driving settings they write and the chase target.
#include "missions/graph/MissionNode.h"

#include <cstdint>

class AiBehaviourManagerService;
class AiControlRecord;
class AiPilot;
class EntityInstance;
class PropertyReader;
class VehicleBody;
template <class Ref>
class AiBehaviourTarget;
struct AiPursuitTargetRef;
/// The behaviour manager's target a mission vehicle chases or drives to.
using AiChaseTarget = AiBehaviourTarget<AiPursuitTargetRef>;
struct AiPursuitTargetRef;

/// The driving settings an AI node writes into its pilot's control record; a key the node does
/// not have leaves the record's value.
struct PilotSettings
{
    static constexpr uint32_t kTrafficFollowFlag = 1u << 19;
    /// "Flags" bits 20-24 are the record's road-class bits 0x01-0x10.
    static constexpr uint32_t kFirstRoadClassFlag = 1u << 20;
    static constexpr uint32_t kRoadClassFlagCount = 5;

    bool m_hasSpeed = false;
    bool m_hasAcceleration = false;
    bool m_hasTraction = false;
    bool m_hasThird = false;
    float m_speed = 0.0f;
    float m_acceleration = 0.0f;
    float m_traction = 0.0f;
    float m_third = 0.0f;
    uint32_t m_flags = 0;

    /// "Speed", "Acceleration", "Traction", "Hand of Brel" (or "Hand Of Brel") and "Flags".
    void Read(const PropertyReader& reader);
    /// Writes the settings, the traffic-follow byte, the road-class bits and the active word.
    void WriteTo(AiControlRecord& record, int32_t activeWord) const;
};

/// "Flags" bits 16 and 17 as the chase target's flags 0x01 and 0x02 (set or cleared).
void WriteGotoTargetOptions(AiPursuitTargetRef& target, uint32_t flags);

/// The behaviour manager (service 170), or null.
AiBehaviourManagerService* Behaviours();
/// The angle brought into -pi to pi, radians.
float WrapAngle(float angle);
