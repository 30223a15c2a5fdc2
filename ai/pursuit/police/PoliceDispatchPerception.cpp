#include "ai/pursuit/police/PoliceDispatchPerception.h"

#include "ai/population/roads/RoadNetwork.h"
#include "ai/pursuit/police/OffenderRecord.h"

namespace
{
/// The line from member to offender crosses the end line through `end` (along `across`, which is
/// a unit vector in the ground plane) further than `halfSpan` from the end.
bool CrossesEndOutside(const Vector4& member, const Vector4& offender, const Vector4& end, float acrossX, float acrossZ,
                       float halfSpan)
{
    // Signed distances of both points from the end line (its normal is the road's direction).
    const float normalX = -acrossZ;
    const float normalZ = acrossX;
    const float a = (member.x - end.x) * normalX + (member.z - end.z) * normalZ;
    const float b = (offender.x - end.x) * normalX + (offender.z - end.z) * normalZ;
    if ((a > 0.0f) == (b > 0.0f) || a == b)
        return false;
    const float u = a / (a - b);
    const float crossX = member.x + (offender.x - member.x) * u - end.x;
    const float crossZ = member.z + (offender.z - member.z) * u - end.z;
    const float along = crossX * acrossX + crossZ * acrossZ;
    return std::fabs(along) > halfSpan;
}
} // namespace

bool PoliceDispatchPerception::RoadTestPasses(const RoadNetwork* roads, const Vector4& member, const Vector4& offender)
{
    if (roads == nullptr || roads->IsEmpty())
        return true;
    const RoadQueryResult nearest = roads->FindNearestSection(member, true, true);
    if (nearest.m_section == nullptr)
        return true;
    const RoadSection& section = *nearest.m_section;
    const float width = 2.0f * static_cast<float>(section.m_laneCount[0] + section.m_laneCount[1]);
    const float t = nearest.m_parameter;
    if (t > 0.0f && t < 1.0f)
    {
        const RoadFrame frame = section.GetFrameAt(t);
        const float dx = offender.x - nearest.m_point.x;
        const float dz = offender.z - nearest.m_point.z;
        const float lateral = dx * frame.m_side.x + dz * frame.m_side.z;
        const float along = dx * frame.m_forward.x + dz * frame.m_forward.z;
        // Off the member's street and further along it than the street is wide: the houses
        // along the street stand between them. An offender on the street stays in sight however
        // far down it, so that a unit is never blind straight along its own street.
        return !(lateral * lateral >= width * width * 0.25f && width * width < along * along);
    }
    for (uint32_t end = 0; end < 2; ++end)
    {
        const RoadFrame frame = section.GetFrameAtEnd(end);
        const float length = std::sqrt(frame.m_forward.x * frame.m_forward.x + frame.m_forward.z * frame.m_forward.z);
        if (!(length > 0.0f))
            continue;
        // The end's direction turned a quarter turn about the vertical: the line across the end.
        const float acrossX = frame.m_forward.z / length;
        const float acrossZ = -frame.m_forward.x / length;
        if (CrossesEndOutside(member, offender, section.GetEndPosition(end), acrossX, acrossZ, width))
            return false;
    }
    return true;
}

uint8_t PoliceDispatchPerception::UnitsForFelony(float felony, const PoliceModeParameters& parameters)
{
    if (felony < parameters.m_level2)
        return 2;
    if (felony < parameters.m_level3)
        return 4;
    if (felony < parameters.m_level4)
        return 6;
    return 8;
}

float PoliceDispatchPerception::MemberWeight(const MemberSighting& sighting, bool passengerAboard)
{
    const float factor = passengerAboard ? sighting.m_weightFactor * 0.5f : sighting.m_weightFactor;
    return 1.0f / (factor * sighting.m_distanceSq);
}
