#pragma once

#include <cstdint>
#include <vector>

// The demo city's projected ground meshes (PRJT chunks) and the entity records that place them:
// the light pools under street lights, the soft shadows under trees, and the traffic signals.
namespace DemoProjectionData
{
/// Entity classes and the record bytes the sprites and the signal lamps read.
inline constexpr uint32_t kTreeClass = 3;
inline constexpr uint32_t kSignalClass = 5;
inline constexpr uint32_t kTreeKeyAt = 8;
inline constexpr uint32_t kTreeMeshAt = 10;
inline constexpr uint32_t kLightRegionAt = 10;
inline constexpr uint32_t kLightBitAt = 12;
inline constexpr uint32_t kLightMeshAt = 16;
inline constexpr uint32_t kSignalDirectionAt = 8;
inline constexpr uint32_t kSignalRegionAt = 10;
inline constexpr uint32_t kSignalBitAt = 12;
inline constexpr uint32_t kSignalGroupAt = 14;
inline constexpr uint32_t kSignalIndexAt = 16;
/// A visibility bit no portal-visibility entry sets: the placements always show.
inline constexpr uint16_t kAlwaysVisible = 0xFFFF;

/// The meshes of every region's chunk: 0 the light pool, 1-3 the shadows of tree types 301-303.
inline constexpr uint16_t kLightPoolMesh = 0;
inline constexpr uint16_t kFirstTreeMesh = 1;
/// Height of the street lights' heads above their pools: the pools lie a little above the kerb's
/// top (0.15), under the heads at 6.
inline constexpr float kLampHeadHeight = 5.8f;

/// A placed tree (type 301-303) or signal (facing dirX, dirZ; its reference group x 65536 + index).
struct PlacedTree
{
    uint32_t m_typeId = 301;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_z = 0.0f;
};
struct PlacedSignal
{
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_z = 0.0f;
    float m_dirX = 1.0f;
    float m_dirZ = 0.0f;
    int16_t m_group = 0;
    uint16_t m_index = 0;
};

/// The region key of grid cell (column, row) as the records hold it (two signed bytes) and as the
/// chunk's key word.
uint16_t RegionKeyBytes(uint32_t column, uint32_t row);
uint32_t RegionKeyWord(uint32_t column, uint32_t row);
/// The PRJT chunk of a region.
std::vector<uint8_t> RegionChunk(uint32_t keyWord);
/// The records (without their region key, which the region block writes).
std::vector<uint8_t> TreeRecord(const PlacedTree& tree);
std::vector<uint8_t> SignalRecord(const PlacedSignal& signal);
/// A street light's pool and visibility bytes, written into its record.
void AddLightPool(std::vector<uint8_t>& record);
/// Writes the region key into a record of class 3, 4 or 5 (other classes are left alone).
void SetRegionKey(std::vector<uint8_t>& record, uint16_t key);
} // namespace DemoProjectionData
