#pragma once

#include "ai/population/roads/RoadSectionSampling.h"
#include "core/registry/ServiceTypes.h"
#include "world/Spooling/StreamViewerTracker.h"
#include "world/WorldServiceIds.h"

#include <cstdint>

class RandomGenerator;

/// Service 46: the road round the main stream viewer from which traffic (set 0: sections with lanes
/// or extra shapes) and pedestrians (set 1: sections with pavements) are placed, and the lanes route
/// followers hold. In ring mode a set holds only the road newly come within its radius since the
/// last refresh (beyond 0.9 of the radius from the previous place); in disc mode all of it. It
/// refreshes whenever the stream viewer tracker looks at its viewers again.
class NearbyRoadSections : public ViewerSetListener
{
public:
    static constexpr uint32_t kSetCount = 2;
    static constexpr uint32_t kMaxIntervals = 64;
    static constexpr uint32_t kMaxCrossings = 64;
    static constexpr uint32_t kMaxLaneReferences = 32;
    static constexpr float kDefaultRadius = 200.0f;
    static constexpr float kRingInnerFactor = 0.9f;

    NearbyRoadSections();
    ~NearbyRoadSections() override;

    /// Stores the radii, clears both sets and refreshes.
    void Init(float radius0, float radius1, const RoadNetwork* network);
    void SetRadius(uint32_t set, float radius);
    /// The sets round the main stream viewer (empty without one).
    virtual void Refresh();
    /// The same with radius r for both sets when r is above 0.
    void RefreshWithRadius(float radius);
    /// The sets round the viewer's ground position.
    void RefreshAround(const Vector4& viewer, float radius);
    void OnViewersChanged() override { Refresh(); }

    uint32_t GetIntervalCount(uint32_t set) const { return m_sets[Set(set)].m_intervalCount; }
    uint32_t GetCrossingCount(uint32_t set) const { return m_sets[Set(set)].m_crossingCount; }
    float GetTotalLength(uint32_t set) const { return m_sets[Set(set)].m_totalLength; }
    const SectionInterval& GetInterval(uint32_t set, uint32_t index) const
    {
        return m_sets[Set(set)].m_intervals[index];
    }
    const SectionCrossing& GetCrossing(uint32_t set, uint32_t index) const
    {
        return m_sets[Set(set)].m_crossings[index];
    }

    bool PickPoint(uint32_t set, ERoadPathKind kind, RandomGenerator& random, RoadPathPick& pick) const;
    /// A pick weighted toward where the main viewer is heading.
    bool PickPointAhead(uint32_t set, ERoadPathKind kind, RandomGenerator& random, RoadPathPick& pick) const;

    bool IsLaneReferenced(const RoadLane& lane) const;
    void AddLaneReference(const RoadLane& lane);
    void ReleaseLaneReference(const RoadLane& lane);
    bool CanAddReference() const { return m_referenceCount < kMaxLaneReferences; }
    /// The lanes held, and the sum of all their counts.
    uint32_t GetReferenceCount() const { return m_referenceCount; }
    uint32_t GetReferenceTotal() const;

    void SetRingMode(bool ring) { m_ringMode = ring; }
    bool IsRingMode() const { return m_ringMode; }

private:
    struct SetState
    {
        float m_radius = kDefaultRadius;
        float m_inverseRadius = 1.0f / kDefaultRadius;
        SectionInterval m_intervals[kMaxIntervals];
        uint32_t m_intervalCount = 0;
        float m_totalLength = 0.0f;
        SectionCrossing m_crossings[kMaxCrossings];
        uint32_t m_crossingCount = 0;
    };
    struct LaneReference
    {
        const RoadLane* m_lane = nullptr;
        uint32_t m_count = 0;
    };

    static uint32_t Set(uint32_t set) { return set != 0 ? 1 : 0; }
    void ClearSets();

    const RoadNetwork* m_network = nullptr;
    SetState m_sets[kSetCount];
    bool m_ringMode = false;
    LaneReference m_references[kMaxLaneReferences];
    uint32_t m_referenceCount = 0;
};

TAMSOL_SERVICE_TYPE(EWorldService_NearbyRoadSections, NearbyRoadSections);

/// Makes service 46 over the current network and refreshes it; null when it cannot be made.
NearbyRoadSections* CreateNearbyRoadSections(float radius0, float radius1);
/// Destroys service 46 and clears the caller's pointer.
void DestroyNearbySections(NearbyRoadSections*& sections);
