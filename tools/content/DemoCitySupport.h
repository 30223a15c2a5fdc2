#pragma once

#include "tools/content/DemoGroundData.h"

#include <cstdint>

// What the demo city's table reader, placements and block builders share: the entity class of
// street lights and the classes of entity lines, and a region's area.
namespace DemoCityData
{
/// The entity class of street lights.
inline constexpr uint32_t kStreetLightClass = 4;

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
