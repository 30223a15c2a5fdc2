#pragma once

#include "ai/pursuit/navigation/NavCell.h"
#include "ai/pursuit/navigation/NavMapFormat.h"
#include "ai/pursuit/navigation/ObstacleSet.h"
#include "ai/pursuit/navigation/PathSearch.h"
#include "core/maths/RandomGenerator.h"
#include "core/maths/Vector4.h"
#include "world/chunks/GebrChunkManager.h"

#include <cstdint>

class RoadNetwork;
class TrailSet;

/// The drivable ground the vehicle AI steers on: the navigation maps of the streamed regions as an
/// offset grid of 2.4 m cells (odd columns shifted half a cell along z, six neighbours a cell), the
/// rows decoded on demand through a cache, the costs of steps between cells (also against moving
/// obstacles) and the successors for the cell search.
class NavGrid
{
public:
    using Search = PathSearch<NavCell, NavGrid>;

    static constexpr uint32_t kSlotCount = GebrChunkManager::kSlotCount;
    static constexpr uint32_t kCacheSlots = 256;
    static constexpr float kNoWay = 999999.0f;
    static constexpr float kEmptyOrigin = -999999.875f;

    /// One region as the grid sees it.
    struct Region
    {
        float m_x0 = 999999.0f;
        float m_z0 = 999999.0f;
        int32_t m_id = -1;
        const uint8_t* m_data = nullptr;
        uint32_t m_size = 0;
        uint32_t m_bindCount = 0;
        /// The map's row → cache slot table (320 bytes) and decode counter, kept with the map.
        ChunkDataSlot* m_rowTable = nullptr;

        bool Holds(float x, float z, int32_t& column, int32_t& row) const;
    };

    /// `maps` the ten slots of the map manager (null: none); the region count of the city layout;
    /// estimate mode 0 (squared distance) or 1 (approximate distance); the row cache's seed.
    NavGrid(GebrChunkManager::Slot* maps, uint32_t regionCount, uint8_t estimateMode, bool turnRestriction,
            uint32_t seed);

    /// Copies the ten slots from the map manager; whether any map is bound.
    bool RefreshRegions();
    void SetMaps(GebrChunkManager::Slot* maps) { m_maps = maps; }
    void SetRoadNetwork(const RoadNetwork* network) { m_network = network; }
    void SetTrails(const TrailSet* trails) { m_trails = trails; }
    /// The obstacles of the next steps (null: none); fixes the obstacle time scale.
    void SetObstacles(const ObstacleSet* obstacles);
    /// The reciprocal of the vehicle's target speed, written by the driving controller.
    void SetTargetSpeed(float targetSpeed);

    /// The cell of a position: its direction from the heading, its class from the map and the hint.
    NavCell Locate(const Vector4& position, uint8_t classHint, float heading, int32_t& slotHint);
    /// The 3-bit code of a cell of the slot's map, through the row cache (0 outside any map).
    uint8_t GetCellCode(int32_t slot, int32_t row, int32_t column);
    /// The cost of stepping from a cell into its neighbour with `pathLength` metres behind; stores
    /// the class the mover has in `to`.
    float StepCost(const NavCell& from, NavCell& to, float pathLength);
    float Estimate(const NavCell& a, const NavCell& b) const;
    bool Equal(const NavCell& a, const NavCell& b) const { return a.Matches(b); }
    bool Expand(Search& search, const NavCell& cell, float g);

    /// The neighbour of a cell in a direction (0-5), regions wrapped; class 7, the direction set.
    NavCell Neighbour(const NavCell& cell, uint8_t direction) const;
    /// The direction of a heading (6 outside [-π, π]).
    static uint8_t DirectionOfHeading(float heading);
    static void DirectionVector(uint8_t direction, float& x, float& z);

    int32_t GetGridWidth() const { return m_gridWidth; }
    const Region& GetRegion(uint32_t slot) const { return m_regions[slot]; }
    /// The slot whose map holds the region, or -1.
    int32_t FindSlot(int32_t region) const;
    float GetObstacleTimeScale() const { return m_obstacleTimeScale; }
    float GetTimeFactor() const { return m_timeFactor; }
    uint8_t GetEstimateMode() const { return m_estimateMode; }
    /// Rows decoded so far (cache misses).
    uint32_t GetDecodeCount() const { return m_decodes; }

private:
    struct CacheSlot
    {
        int32_t m_slot = -1;
        uint32_t m_bindCount = 0;
        int32_t m_row = -1;
        const uint8_t* m_data = nullptr;
        uint32_t m_words[32] = {};
    };

    bool IsBlockedByObstacle(const NavCell& from, const NavCell& to, float pathLength) const;
    bool AddSuccessor(Search& search, const NavCell& cell, uint8_t direction, int8_t turn, float g, float multiplier,
                      bool& failed);

    GebrChunkManager::Slot* m_maps = nullptr;
    const RoadNetwork* m_network = nullptr;
    const TrailSet* m_trails = nullptr;
    const ObstacleSet* m_obstacles = nullptr;
    int32_t m_gridWidth = 3;
    Region m_regions[kSlotCount];
    uint8_t m_estimateMode = 0;
    bool m_turnRestriction = true;
    float m_timeFactor = 0.0f;
    float m_obstacleTimeScale = 0.0f;
    RandomGenerator m_random;
    uint32_t m_decodes = 0;
    CacheSlot m_cache[kCacheSlots];
};
