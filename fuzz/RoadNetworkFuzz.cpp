// Fuzz target: bytes as a road-network export block. A block the check accepts answers every query
// over a lattice of points round the city with records of its own tables, and the nearby road
// sections refresh in disc and ring mode within their bounds; a refused block leaves no network.
#include "ai/population/roads/AiRouteSets.h"
#include "ai/population/roads/NearbyRoadSections.h"
#include "ai/population/roads/RoadNetwork.h"
#include "ai/population/roads/RoadRoute.h"
#include "fuzz/FuzzCheck.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace
{
bool IsSectionOf(const RoadNetwork& network, const RoadSection* section)
{
    return section == nullptr || network.IndexOf(*section) < network.GetSectionCount();
}

void Query(const RoadNetwork& network, const Vector4& point)
{
    const RoadQueryResult section = network.FindNearestSection(point, true, true);
    Check(IsSectionOf(network, section.m_section));
    const RoadQueryResult lane = network.FindNearestLane(point);
    Check(IsSectionOf(network, lane.m_section));
    Check(lane.m_lane == nullptr || network.IndexOf(*lane.m_lane) < network.GetLaneCount());
    Check(lane.m_lane == nullptr ? lane.m_direction == 2 : lane.m_direction < 2);
    Check(IsSectionOf(network, network.FindNearestPedestrianPath(point).m_section));
    Check(IsSectionOf(network, network.FindNearestExtraShape(point).m_section));
    if (lane.m_lane != nullptr)
    {
        // A route along the lane and its first turn answers points of its own.
        RoadRoute route;
        route.AppendLane(*lane.m_lane, lane.m_direction == 1);
        if (lane.m_lane->GetConnectionCount() != 0)
            route.AppendConnection(lane.m_lane->GetConnection(0));
        float distance = 0.0f;
        Vector4 nearest;
        const float t = route.FindNearestParameter(point, distance, nearest);
        route.GetPositionAt(t);
        route.GetFrameAt(t);
        route.GetPieceParameterAt(t);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The game holds a block on a 32-byte boundary.
    std::unique_ptr<uint64_t[]> storage(new uint64_t[size / 8 + 5]);
    auto* block = reinterpret_cast<uint8_t*>(storage.get());
    block += (32 - reinterpret_cast<uintptr_t>(block) % 32) % 32;
    if (size != 0)
        std::memcpy(block, data, size);
    RoadNetwork network;
    std::string fault;
    if (!network.Relocate(block, size, fault))
    {
        Check(network.IsEmpty() && !fault.empty());
        return 0;
    }
    RoadNetwork::SetCurrent(&network);
    for (float x = -700.0f; x <= 700.0f; x += 175.0f)
        for (float z = -700.0f; z <= 700.0f; z += 175.0f)
            Query(network, {x, 0.0f, z, 1.0f});
    Query(network, {1.0e7f, 0.0f, -1.0e7f, 1.0f});
    BuildTrackRoutes(network);
    BuildAiRouteSets(network);

    // Every refresh remembers the viewer's place for the next, in any instance: the first one here
    // starts from the same place whatever the input before left behind.
    NearbyRoadSections().RefreshAround({0.0f, 0.0f, 0.0f, 1.0f}, 0.0f);
    NearbyRoadSections nearby;
    nearby.Init(200.0f, 58.0f, &network);
    nearby.RefreshAround({0.0f, 0.0f, -424.0f, 1.0f}, 0.0f);
    nearby.SetRingMode(true);
    nearby.RefreshAround({30.0f, 0.0f, -424.0f, 1.0f}, 0.0f);
    for (uint32_t set = 0; set < 2; ++set)
    {
        Check(nearby.GetIntervalCount(set) <= NearbyRoadSections::kMaxIntervals);
        Check(nearby.GetCrossingCount(set) <= NearbyRoadSections::kMaxCrossings);
        for (uint32_t i = 0; i < nearby.GetIntervalCount(set); ++i)
            Check(IsSectionOf(network, nearby.GetInterval(set, i).m_section));
    }
    ClearAiRouteSets();
    RoadNetwork::SetCurrent(nullptr);
    return 0;
}
