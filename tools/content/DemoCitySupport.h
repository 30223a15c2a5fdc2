#pragma once

#include "tools/content/DemoGroundData.h"

#include <cstdint>

// What the demo city's table reader, placements and block builders share: the entity classes of
// the table's entity and light lines, and a region's area.
namespace DemoCityData
{
/// The entity records' class.
inline constexpr uint32_t kEntityClass = 8;
inline constexpr uint32_t kSpawnPointClass = 1;
inline constexpr uint32_t kObstacleClass = 2;
inline constexpr uint32_t kPedestrianSpawnPointClass = 15;
/// The entity classes of street lights and light boxes.
inline constexpr uint32_t kStreetLightClass = 4;
inline constexpr uint32_t kLightBoxClass = 14;

/// The class of an entity line's type id: 1 (spawn points), 2 (obstacles), 8 or 15 (where people
/// step out onto the pavement); 0 for any other.
uint32_t EntityClassOf(uint32_t typeId);

/// The region's west and south edges and whether the point lies in it.
struct RegionArea
{
    float m_west = 0.0f;
    float m_south = 0.0f;

    bool Holds(float x, float z) const
    {
        return x >= m_west && x < m_west + DemoGroundData::kRegionSize && z >= m_south &&
               z < m_south + DemoGroundData::kRegionSize;
    }
    float CentreX() const { return m_west + 0.5f * DemoGroundData::kRegionSize; }
    float CentreZ() const { return m_south + 0.5f * DemoGroundData::kRegionSize; }
};
} // namespace DemoCityData
