// What the manager hands the on-foot control step for a pedestrian: the think's facing at the
// gait's speed, the turn, the stance and weapon flags and the target to look and aim at; and the
// bump counter's sidestep away from the last contact.
#include "ai/population/pedestrians/Pedestrian.h"

#include "ai/population/onfoot/FootControlStep.h"
#include "core/app/seams/CharacterInterface.h"
#include "vehicle_use/weapons/TargetRef.h"

#include <algorithm>
#include <cmath>

namespace
{
/// Above this many bumps the pedestrian counts itself blocked.
constexpr uint8_t kBumpsBlocked = 24;
/// What one contact with a body adds to the count.
constexpr int32_t kBumpsPerContact = 3;
} // namespace

FootControlInput Pedestrian::MakeControlInput(const PedestrianThought& thought)
{
    FootControlInput input;
    const float length = std::hypot(thought.m_facing.x, thought.m_facing.z);
    if (length > 0.0f)
        input.m_steer.m_direction = Vector4{thought.m_facing.x / length, 0.0f, thought.m_facing.z / length, 0.0f};
    input.m_steer.m_moveKind = m_gait;
    input.m_steer.m_turnRate = thought.m_headingOffset;
    if (m_hold != 0)
        input.m_steer.m_flags |= EFootSteerFlag_Hold;
    if (m_armed != 0)
        input.m_steer.m_flags |= EFootSteerFlag_FaceGoal;
    if (m_attack != 0)
        input.m_steer.m_flags |= EFootSteerFlag_Shoot;
    input.m_heading = thought.m_heading;
    input.m_weapon = &m_weapon;
    const TargetRef* const target = GetTarget();
    input.m_look = target != nullptr && target->IsSet();
    input.m_lookAt = input.m_look ? target->GetPosition()
                                  : (m_character != nullptr ? m_character->GetPositionValue() : thought.m_goal);
    return input;
}

FootControlResult Pedestrian::Control(const PedestrianThought& thought)
{
    if (m_character == nullptr)
        return FootControlResult{};
    return FootControlStep(*m_character, MakeControlInput(thought));
}

void Pedestrian::CountBump(const FootControlResult& result)
{
    if (!result.m_bodyContact)
        return;
    m_bumps = uint8_t(std::min(int32_t(m_bumps) + kBumpsPerContact, 255));
    if (result.m_contactAway.x != 0.0f || result.m_contactAway.z != 0.0f)
        SetPushAway(result.m_contactAway);
}

void Pedestrian::ApplyBumps(PedestrianThought& thought)
{
    if (m_bumps == 0)
        return;
    --m_bumps;
    if (m_bumps > kBumpsBlocked)
        React(0, EPedestrianEvent_Blocked);
    // Sideways and away from the contact: half the push-away direction and half its perpendicular
    // on the side the pedestrian faces.
    const Vector4& push = m_pushAway;
    Vector4 side{-push.z, push.y, push.x, 0.0f};
    if (side.x * thought.m_facing.x + side.z * thought.m_facing.z < 0.0f)
        side = Vector4{push.z, push.y, -push.x, 0.0f};
    thought.m_facing = Vector4{(push.x + side.x) * 0.5f, (push.y + side.y) * 0.5f, (push.z + side.z) * 0.5f, 0.0f};
    m_pushPending = 0;
}
