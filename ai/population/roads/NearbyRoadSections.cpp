/*
 * Gathers the stretches of road round a viewer into two sets, one for traffic and one for
 * pedestrians, and picks random places from them. A refresh ends in RefreshAround, which empties
 * both sets and fills them from the network with each set's filter; the picks then read what the
 * last refresh left. The previous viewer position is shared by the instances, so a refresh of one
 * moves the ring of another. A separate counted table records the lanes in use and is untouched by
 * refreshes.
 */
#include "ai/population/roads/NearbyRoadSections.h"

#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "world/Spooling/CityStreamer.h"
#include "world/Spooling/StreamViewer.h"
#include "world/Spooling/StreamViewerTracker.h"
#include "world/WorldServiceIds.h"

#include <algorithm>

namespace
{
/// The viewer's ground position at the previous refresh, shared by every instance.
float s_previousX = 0.0f;
float s_previousZ = 0.0f;

bool TrafficFilter(const RoadSection& section)
{
    return RoadSectionFilters::HasLanesOrExtraShapes(section);
}

bool PedestrianFilter(const RoadSection& section)
{
    return RoadSectionFilters::HasPedestrianPaths(section);
}

constexpr RoadSectionFilter kFilters[NearbyRoadSections::kSetCount] = {&TrafficFilter, &PedestrianFilter};

float InverseOf(float radius)
{
    return radius != 0.0f ? 1.0f / radius : 0.0f;
}
} // namespace

NearbyRoadSections::NearbyRoadSections() = default;

NearbyRoadSections::~NearbyRoadSections() = default;

void NearbyRoadSections::Init(float radius0, float radius1, const RoadNetwork* network)
{
    // The network and radii must be in place before the refresh, which reads both.
    m_network = network;
    SetRadius(0, radius0);
    SetRadius(1, radius1);
    ClearSets();
    Refresh();
}

// The new radius counts from the next refresh; the intervals already gathered stay as they are.
void NearbyRoadSections::SetRadius(uint32_t set, float radius)
{
    m_sets[Set(set)].m_radius = radius;
    m_sets[Set(set)].m_inverseRadius = InverseOf(radius);
}

void NearbyRoadSections::ClearSets()
{
    for (SetState& state : m_sets)
    {
        state.m_intervalCount = 0;
        state.m_crossingCount = 0;
        state.m_totalLength = 0.0f;
    }
}

void NearbyRoadSections::Refresh()
{
    // Zero leaves each set its own radius.
    RefreshWithRadius(0.0f);
}

void NearbyRoadSections::RefreshWithRadius(float radius)
{
    ClearSets();
    const CityStreamer* streamer = GetService<CityStreamer>(EWorldService_CityStreamer);
    const StreamViewer* viewer = streamer != nullptr ? streamer->GetMainViewer() : nullptr;
    // Without a viewer the sets stay empty and the previous position is kept.
    if (viewer == nullptr)
        return;
    float x = 0.0f;
    float z = 0.0f;
    viewer->GetPosition(x, z);
    RefreshAround({x, 0.0f, z, 1.0f}, radius);
}

void NearbyRoadSections::RefreshAround(const Vector4& viewer, float radius)
{
    ClearSets();
    const Vector4 previous{s_previousX, 0.0f, s_previousZ, 1.0f};
    // When another network has become current, the sets stay empty until Init is given that one.
    if (m_network != nullptr && &RoadNetwork::Current() == m_network)
    {
        for (uint32_t set = 0; set < kSetCount; ++set)
        {
            SetState& state = m_sets[set];
            const float a = radius > 0.0f ? radius : state.m_radius;
            // In ring mode a radius of 200 gives an inner radius of 180 round the previous
            // position; in disc mode the inner radius is 0.
            const float b = m_ringMode ? kRingInnerFactor * a : 0.0f;
            GatherSpawnIntervals(*m_network, kFilters[set], viewer, a, previous, b, state.m_intervals, kMaxIntervals,
                                 state.m_intervalCount, state.m_totalLength, state.m_crossings, kMaxCrossings,
                                 state.m_crossingCount);
        }
    }
    // Stored after the loop, because both sets must be measured against the same earlier position.
    s_previousX = viewer.x;
    s_previousZ = viewer.z;
}

bool NearbyRoadSections::PickPoint(uint32_t set, ERoadPathKind kind, RandomGenerator& random, RoadPathPick& pick) const
{
    const SetState& state = m_sets[Set(set)];
    return PickRandomPath(state.m_intervals, state.m_intervalCount, kind, random, pick);
}

bool NearbyRoadSections::PickPointAhead(uint32_t set, ERoadPathKind kind, RandomGenerator& random,
                                        RoadPathPick& pick) const
{
    const SetState& state = m_sets[Set(set)];
    // Without the tracker the speed and lead go into the weighting as zero.
    float speed = 0.0f;
    float leadX = 0.0f;
    float leadZ = 0.0f;
    if (const auto* tracker = GetService<StreamViewerTracker>(EWorldService_StreamViewerTracker))
    {
        speed = tracker->GetMainViewerSpeed();
        tracker->GetMainViewerLead(leadX, leadZ);
    }
    return PickWeightedPath(state.m_crossings, state.m_crossingCount, speed, leadX, leadZ, kind, random, pick);
}

bool NearbyRoadSections::IsLaneReferenced(const RoadLane& lane) const
{
    return std::any_of(m_references, m_references + m_referenceCount,
                       [&](const LaneReference& reference) { return reference.m_lane == &lane; });
}

void NearbyRoadSections::AddLaneReference(const RoadLane& lane)
{
    // A lane already held gains a count even in a full table; a new one is recorded only while
    // there is room for it.
    for (uint32_t i = 0; i < m_referenceCount; ++i)
        if (m_references[i].m_lane == &lane)
        {
            ++m_references[i].m_count;
            return;
        }
    if (m_referenceCount < kMaxLaneReferences)
        m_references[m_referenceCount++] = {&lane, 1};
}

void NearbyRoadSections::ReleaseLaneReference(const RoadLane& lane)
{
    for (uint32_t i = 0; i < m_referenceCount; ++i)
        if (m_references[i].m_lane == &lane)
        {
            if (--m_references[i].m_count == 0)
            {
                // The last release closes the gap by moving later entries down, so the used
                // entries stay contiguous and in order for the scans.
                std::copy(m_references + i + 1, m_references + m_referenceCount, m_references + i);
                --m_referenceCount;
            }
            return;
        }
}

uint32_t NearbyRoadSections::GetReferenceTotal() const
{
    uint32_t total = 0;
    for (uint32_t i = 0; i < m_referenceCount; ++i)
        total += m_references[i].m_count;
    return total;
}

NearbyRoadSections* CreateNearbyRoadSections(float radius0, float radius1)
{
    auto* const sections = StoreCreatedService<NearbyRoadSections>(EWorldService_NearbyRoadSections);
    if (sections != nullptr)
    {
        const RoadNetwork& current = RoadNetwork::Current();
        // An empty network is passed as null, which leaves the sets empty.
        sections->Init(radius0, radius1, current.IsEmpty() ? nullptr : &current);
    }
    return sections;
}

void DestroyNearbySections(NearbyRoadSections*& sections)
{
    sections = nullptr;
    DestroyService<NearbyRoadSections>(EWorldService_NearbyRoadSections);
}

static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<NearbyRoadSections>, EWorldService_NearbyRoadSections); }};
