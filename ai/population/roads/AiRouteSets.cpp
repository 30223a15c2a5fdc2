/*
 * Keeps two kinds of ready-made route through a road network: three sets of fixed ground points
 * with the section nearest each, and two lane-by-lane routes gathered from graph 1. The tables are
 * file-wide, so there is one copy for the whole program. What they hold comes from the network
 * given to the builders, so both builders must run again for a new network, and the clear must run
 * when the old one goes.
 */
#include "ai/population/roads/AiRouteSets.h"

#include "ai/population/roads/RoadNetwork.h"

namespace
{
constexpr Vector4 P(float x, float z)
{
    return {x, 0.0f, z, 1.0f};
}

// clang-format off
constexpr Vector4 kPoints36[36] = {
    P(-1351, 2640), P(-1454, 2641), P(-1542, 2640), P(-1601, 2407), P(-1658, 2147), P(-1731, 2145), P(-1781, 2018),
    P(-1849, 1824), P(-1997, 1776), P(-2374, 1785), P(-2519, 1626), P(-2541, 1484), P(-2573, 1459), P(-2600, 1273),
    P(-2587, 1089), P(-2560, 1276), P(-2417, 1087), P(-2211, 1000), P(-2110, 929), P(-1999, 782), P(-2000, 525),
    P(-1980, 399), P(-1867, 620), P(-1686, 881), P(-1586, 850), P(-1494, 782), P(-1442, 707), P(-1391, 920),
    P(-1392, 1200), P(-1431, 1232), P(-1489, 1298), P(-1521, 1552), P(-1520, 1761), P(-1522, 1988), P(-1524, 2180),
    P(-1365, 2441),
};
constexpr Vector4 kPoints45[45] = {
    P(208, 1372), P(211, 1200), P(319, 1106), P(474, 1109), P(569, 1106), P(591, 1078), P(552, 1060), P(485, 866),
    P(339, 719), P(151, 714), P(80, 614), P(181, 599), P(261, 404), P(136, 241), P(82, 216), P(95, 56),
    P(113, -174), P(113, -369), P(158, -428), P(240, -362), P(239, -230), P(285, -175), P(398, -175), P(572, -175),
    P(716, -147), P(760, -100), P(817, 231), P(812, 594), P(781, 688), P(725, 700), P(721, 951), P(699, 1202),
    P(656, 1220), P(654, 1292), P(654, 1425), P(654, 1658), P(608, 1774), P(481, 1774), P(327, 1774), P(274, 1632),
    P(240, 1510), P(86, 177), P(74, 95), P(84, 1), P(115, 0),
};
constexpr Vector4 kPoints40[40] = {
    P(2685, 3583), P(2585, 3584), P(2400, 3582), P(2224, 3593), P(2078, 3594), P(1815, 3670), P(1534, 3766),
    P(1536, 3933), P(1524, 4013), P(1410, 4011), P(1245, 4075), P(1245, 4279), P(1119, 4400), P(956, 4480),
    P(1049, 4546), P(1409, 4450), P(1446, 4374), P(1819, 4197), P(2328, 4116), P(2571, 4114), P(2321, 4424),
    P(2255, 4825), P(2480, 4829), P(2481, 4745), P(2539, 4690), P(2713, 4688), P(2859, 4689), P(2987, 4680),
    P(3117, 4686), P(3313, 4621), P(3211, 4544), P(2986, 4346), P(3008, 4156), P(3041, 3964), P(3041, 3766),
    P(3040, 3619), P(2915, 3583), P(2748, 3583), P(2426, 4863), P(2373, 4863),
};
// clang-format on

const Vector4* const kPoints[AiRouteSets::kSetCount] = {kPoints36, kPoints45, kPoints40};

// Each table must be as long as its point array and its entry in kSetSizes, since the snap and
// clear loops write that many pointers through s_sections without another check.
const RoadSection* s_sections36[36] = {};
const RoadSection* s_sections45[45] = {};
const RoadSection* s_sections40[40] = {};
const RoadSection** const s_sections[AiRouteSets::kSetCount] = {s_sections36, s_sections45, s_sections40};

RoadRoute s_trackRoutes[2];
} // namespace

const Vector4* AiRouteSets::GetPoints(uint32_t set)
{
    // A set number past the last falls back to set 0, as in GetSize, so points, sections and size
    // stay in step.
    return kPoints[set < kSetCount ? set : 0];
}

const RoadSection* const* AiRouteSets::GetSections(uint32_t set)
{
    return s_sections[set < kSetCount ? set : 0];
}

void SnapPointsToSections(const Vector4* points, uint32_t count, const RoadNetwork& network,
                          const RoadSection** sections)
{
    for (uint32_t i = 0; i < count; ++i)
        sections[i] = network.FindNearestSection(points[i], true, true).m_section;
}

void BuildAiRouteSets(const RoadNetwork& network)
{
    for (uint32_t set = 0; set < AiRouteSets::kSetCount; ++set)
        SnapPointsToSections(kPoints[set], AiRouteSets::kSetSizes[set], network, s_sections[set]);
}

void BuildTrackRoutes(const RoadNetwork& network)
{
    // The routes are emptied before the early return, so a network without graph 1 sections leaves
    // no lanes of an earlier network behind.
    for (RoadRoute& route : s_trackRoutes)
        route.Assign(RoadRoute{});
    const RoadGraph& graph = network.GetGraph(1);
    if (network.IsEmpty() || graph.m_sectionCount == 0)
        return;
    const uint32_t first = network.GetGraphFirstSection(1);
    for (uint32_t s = 0; s < graph.m_sectionCount; ++s)
    {
        const RoadSection& section = network.GetSection(first + s);
        // Both routes take a lane from the same section, so with fewer than two there would be no
        // lane 1 for the second. With three lanes, lane 0 goes to route 0, lane 1 to route 1 and
        // lane 2 is passed over.
        if (section.m_laneCount[0] < 2)
            continue;
        for (uint32_t i = 0; i < 2; ++i)
        {
            RoadRoute& route = s_trackRoutes[i];
            if (!route.HasRoomForLane())
                continue;
            const RoadLane& lane = section.GetLane(0, i);
            route.AppendLane(lane, false);
            // Only the lane's first connection is followed; with no connection, or no room for it,
            // the lane is appended alone.
            if (lane.GetConnectionCount() != 0 && route.HasRoomForConnection())
                route.AppendConnection(lane.GetConnection(0));
        }
    }
}

const RoadRoute& GetTrackRoute(uint32_t index)
{
    return s_trackRoutes[index != 0 ? 1 : 0];
}

void ClearAiRouteSets()
{
    for (uint32_t set = 0; set < AiRouteSets::kSetCount; ++set)
        for (uint32_t i = 0; i < AiRouteSets::kSetSizes[set]; ++i)
            s_sections[set][i] = nullptr;
    for (RoadRoute& route : s_trackRoutes)
        route.Init();
}
