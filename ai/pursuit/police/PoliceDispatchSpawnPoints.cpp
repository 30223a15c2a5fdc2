/*
 * Finds where police can enter the world: Gather takes the street crossings of a circle round the
 * viewer, drops those that disagree with the viewer's movement, has PlaceOnLane turn each
 * remaining one into a lane point facing inward, and sorts them by distance to the target's ahead
 * point. IsClear is a separate test for the caller to make on a chosen point, since Gather looks
 * at streets only and not at who stands there.
 */
#include "ai/pursuit/police/PoliceDispatchSpawnPoints.h"

#include "ai/population/roads/RoadSectionSampling.h"
#include "core/registry/ServiceTable.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
/// The crossing's lane point: the nearest lane there of those running inward (direction 0 runs
/// along the section, direction 1 against it), so that the vehicle drives with the traffic.
bool PlaceOnLane(const SectionCrossing& crossing, PoliceSpawnPoint& point)
{
    const RoadSection& section = *crossing.m_section;
    const Vector4 centre = section.GetPositionAt(crossing.m_parameter);
    const RoadFrame frame = section.GetFrameAt(crossing.m_parameter);
    // Along the street, the way that leads into the circle.
    const float alongX = frame.m_forward.x;
    const float alongZ = frame.m_forward.z;
    const float length = std::sqrt(alongX * alongX + alongZ * alongZ);
    // A section with no horizontal direction here would divide by zero below; the negated test
    // also rejects NaN.
    if (!(length > 0.0f))
        return false;
    // The crossing's direction points out of the circle, so a section running against it leads
    // inward and its direction 0 lanes are the right ones; otherwise the opposite lanes are.
    const uint32_t direction = alongX * crossing.m_directionX + alongZ * crossing.m_directionZ <= 0.0f ? 0u : 1u;
    const float sign = direction == 0 ? 1.0f / length : -1.0f / length;
    const Vector4 inward{alongX * sign, 0.0f, alongZ * sign, 0.0f};
    const RoadLane* best = nullptr;
    PathNearest bestNearest;
    for (uint32_t n = 0; n < section.m_laneCount[direction]; ++n)
    {
        const RoadLane& lane = section.GetLane(direction, n);
        const PathNearest nearest = lane.m_shape.FindNearestParameter(centre);
        if (best == nullptr || nearest.m_distanceSquared < bestNearest.m_distanceSquared)
        {
            best = &lane;
            bestNearest = nearest;
        }
    }
    // A one-way street that only leads out of the circle has no lane on the inward side and gives
    // no point.
    if (best == nullptr)
        return false;
    point.m_section = &section;
    point.m_lane = best;
    point.m_position = bestNearest.m_point;
    point.m_position.w = 1.0f;
    point.m_inward = inward;
    // Heading 0 looks along +z and grows towards +x, hence x before z.
    point.m_heading = std::atan2(inward.x, inward.z);
    return true;
}
} // namespace

Vector4 PoliceDispatchSpawnPoints::AheadOfTarget(const Vector4& position, const Vector4& forward)
{
    return Vector4{position.x + forward.x * kTargetLead, position.y + forward.y * kTargetLead,
                   position.z + forward.z * kTargetLead, 1.0f};
}

uint32_t PoliceDispatchSpawnPoints::Gather(const RoadNetwork& roads, const Vector4& viewer, float velocityX,
                                           float velocityZ, const Vector4& aheadPoint, PoliceSpawnPoint* out,
                                           uint32_t capacity)
{
    std::array<SectionCrossing, kMaxCrossings> crossings{};
    // Every street the circle crosses: it reaches past the viewer's own grid cell.
    const uint32_t found = GatherAllCircleCrossings(roads, viewer, kCircleRadius * kCircleRadius, 1.0f / kCircleRadius,
                                                    crossings.data(), kMaxCrossings);
    // The floor rises with speed: a standing viewer has -1 and accepts crossings all round, at 20
    // m/s it is -0.8, which drops those clearly behind, and at 50 m/s it is 0.25.
    const float agreementFloor = (velocityX * velocityX + velocityZ * velocityZ) * 0.0005f - 1.0f;
    uint32_t count = 0;
    for (uint32_t i = 0; i < found && count < capacity; ++i)
    {
        const SectionCrossing& crossing = crossings[i];
        const float agreement = crossing.m_directionX * velocityX + crossing.m_directionZ * velocityZ;
        if (crossing.m_section == nullptr || !(agreement > agreementFloor))
            continue;
        PoliceSpawnPoint point;
        if (!PlaceOnLane(crossing, point))
            continue;
        const float dx = point.m_position.x - aheadPoint.x;
        const float dz = point.m_position.z - aheadPoint.z;
        // Height is ignored, and the squared distance is enough for ordering.
        point.m_score = dx * dx + dz * dz;
        out[count++] = point;
    }
    // Stable, so equal scores keep the order in which the crossings were found. Sorting comes
    // after the capacity cut, so room for kMaxCrossings is needed to be sure of the best points.
    std::stable_sort(out, out + count,
                     [](const PoliceSpawnPoint& a, const PoliceSpawnPoint& b) { return a.m_score < b.m_score; });
    return count;
}

bool PoliceDispatchSpawnPoints::IsClear(const PoliceSpawnPoint& point)
{
    const HazardRegistry* registry = GetService<HazardRegistry>(EWorldService_HazardRegistry);
    if (registry == nullptr)
        return true;
    constexpr HazardKindMask kPeopleAndVehicles = {1, 1, 1, 0};
    // The sweep runs 10 m inward from the point, the first stretch the vehicle would drive; any
    // hit makes the point unusable.
    return !registry->QuerySweep(point.m_position, point.m_inward, kSweepSpeed, kSweepRadius, kSweepHeight, kSweepTime,
                                 kPeopleAndVehicles);
}
