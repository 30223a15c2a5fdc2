#pragma once

#include "core/maths/Vector4.h"

#include <cmath>

#include <cstdint>

class RoadNetwork;
struct PoliceModeParameters;

/// How one member stands to one offender: the squared distance, the facing (1 straight ahead,
/// -1 behind), the weight factor (1 in front, 4 behind) and whether the member sees or is near it.
struct MemberSighting
{
    /// A member standing on the offender is taken to be this far (squared) and to face it.
    static constexpr float kLeastDistanceSq = 0.01f;

    float m_distanceSq = 0.0f;
    float m_facing = 1.0f;
    float m_weightFactor = 1.0f;
    bool m_inSight = false;
    bool m_seen = false;
    bool m_near = false;
};

/// What the police notice of an offender: the sight and near ranges (narrow while nobody is wanted,
/// wide once the police are alerted), the road test, and how many units a felony calls for.
namespace PoliceDispatchPerception
{
inline constexpr float kNarrowSightSq = 5625.0f;
inline constexpr float kWideSightSq = 10000.0f;
inline constexpr float kNarrowFacing = 0.9063078f;
inline constexpr float kWideFacing = 0.4226183f;
inline constexpr float kLevelView = 0.7071068f;
inline constexpr float kNarrowNearSq = 900.0f;
inline constexpr float kWideNearSq = 2500.0f;
inline constexpr float kBothSq = 625.0f;

/// The member at `member` facing `forward` against the offender at `offender`. The sight cone and
/// ranges come from `wide`; `roadTestPasses` is asked only when the cone and range hold.
template <typename RoadTest>
MemberSighting Sight(const Vector4& member, const Vector4& forward, const Vector4& offender, bool wide,
                     RoadTest roadTestPasses);

/// The road test: false when the streets hide the offender from the member (the offender lies off
/// the member's street further along it than the street is wide, or the line between them crosses
/// an end of the member's street outside the street). True without a network or a street.
bool RoadTestPasses(const RoadNetwork* roads, const Vector4& member, const Vector4& offender);

/// The units a wanted offender's felony calls for: 2, 4, 6 or 8 by the mode's levels.
uint8_t UnitsForFelony(float felony, const PoliceModeParameters& parameters);

/// The weight of an available member: 1 / (factor × d²), the factor halved for a wheelman with a
/// passenger aboard.
float MemberWeight(const MemberSighting& sighting, bool passengerAboard);
} // namespace PoliceDispatchPerception

template <typename RoadTest>
MemberSighting PoliceDispatchPerception::Sight(const Vector4& member, const Vector4& forward, const Vector4& offender,
                                               bool wide, RoadTest roadTestPasses)
{
    MemberSighting sighting;
    const float dx = offender.x - member.x;
    const float dy = offender.y - member.y;
    const float dz = offender.z - member.z;
    const float distanceSq = dx * dx + dy * dy + dz * dz;
    float vertical = 0.0f;
    if (distanceSq < MemberSighting::kLeastDistanceSq || !(distanceSq == distanceSq))
    {
        // On top of the offender there is no direction to divide out: it is right in front.
        sighting.m_distanceSq = MemberSighting::kLeastDistanceSq;
        sighting.m_facing = 1.0f;
    }
    else
    {
        const float inverse = 1.0f / std::sqrt(distanceSq);
        sighting.m_distanceSq = distanceSq;
        sighting.m_facing = (dx * forward.x + dy * forward.y + dz * forward.z) * inverse;
        vertical = dy * inverse;
    }
    sighting.m_weightFactor = 2.5f - 1.5f * sighting.m_facing;
    const float sightSq = wide ? kWideSightSq : kNarrowSightSq;
    const float facing = wide ? kWideFacing : kNarrowFacing;
    const float nearSq = wide ? kWideNearSq : kNarrowNearSq;
    sighting.m_inSight =
        sighting.m_distanceSq < sightSq && sighting.m_facing >= facing && std::fabs(vertical) < kLevelView;
    sighting.m_seen = sighting.m_inSight && roadTestPasses();
    sighting.m_near = sighting.m_distanceSq < nearSq;
    if (sighting.m_distanceSq < kBothSq)
        sighting.m_seen = sighting.m_near = true;
    return sighting;
}
