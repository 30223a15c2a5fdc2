#pragma once

#include <cstdint>

// The road-network export block as it lies in memory: little-endian records referring to each other
// by 16-bit indices into the block's tables. The block is used in place and never written.

/// One of the two road graphs of the header.
struct RoadGraph
{
    uint32_t m_sectionCount;
    uint32_t m_firstSection; ///< offset of the graph's first section; its sections follow
    int32_t m_minCellX;
    int32_t m_minCellZ;
    int32_t m_width;
    int32_t m_height;
    uint32_t m_cellCount;
    uint32_t m_cellTable; ///< offset of the graph's RoadGridCell table, row by row
};
static_assert(sizeof(RoadGraph) == 32);

/// The tables whose offsets the header holds, in header order.
enum ERoadTable : uint32_t
{
    ERoadTable_Controllers = 0,
    ERoadTable_Sections,
    ERoadTable_Segments,
    ERoadTable_PathSteps,
    ERoadTable_OffsetSteps,
    ERoadTable_Lanes,
    ERoadTable_LaneRefs,
    ERoadTable_Connections,
    ERoadTable_RelatedConnections,
    ERoadTable_PedestrianPaths,
    ERoadTable_PathRefs,
    ERoadTable_Crossings,
    ERoadTable_ExtraShapes,
    ERoadTable_AdjacencyA,
    ERoadTable_AdjacencyB,
    ERoadTable_Unused,
    ERoadTable_CellSections,
    ERoadTable_SignalStates,
    ERoadTable_Count
};

/// Bytes of one record of each table (the unused table is counted in bytes).
inline constexpr uint32_t kRoadTableRecordBytes[ERoadTable_Count] = {16, 40, 16, 20, 8, 14, 2, 24, 2,
                                                                     22, 2,  4,  8,  2, 2,  1, 2,  4};

/// The 140-byte header.
struct RoadNetworkHeader
{
    RoadGraph m_graphs[2];
    uint32_t m_controllerCount;
    uint32_t m_tables[ERoadTable_Count];
};
static_assert(sizeof(RoadNetworkHeader) == 140);
/// The header of a network that holds nothing.
inline constexpr RoadNetworkHeader kEmptyRoadNetworkHeader{};

/// Signal state words.
enum ESignalState : uint32_t
{
    ESignalState_Red = 0,
    ESignalState_Green = 1,
    ESignalState_Amber = 2,
};

/// A traffic-signal controller: its phases own consecutive state words.
struct SignalController
{
    uint32_t m_phaseCount;
    uint32_t m_firstState; ///< offset of the first state word
    uint8_t m_unused[8];
};
static_assert(sizeof(SignalController) == 16);

/// A grid cell: its run of the cell section list.
struct RoadGridCell
{
    uint16_t m_count;
    uint16_t m_first;
};
static_assert(sizeof(RoadGridCell) == 4);

/// The index bits of a packed reference, and the bit that names an end or the reverse direction.
inline constexpr uint16_t kPackedIndexMask = 0x7FFF;
inline constexpr uint16_t kPackedEndBit = 0x8000;
/// The signal byte of a section end without a signal, and the crossing index of none.
inline constexpr uint8_t kNoSignal = 255;
inline constexpr uint16_t kNoCrossing = 0xFFFF;
/// The bit of a lane's reference count byte that ends routes.
inline constexpr uint8_t kLaneTerminalBit = 0x80;
/// The version byte of an "AIEX" entry that is adopted in place.
inline constexpr uint8_t kAiExportAdoptedVersion = 6;
/// Grid cells are squares of this many metres.
inline constexpr float kRoadCellSize = 240.0f;
/// The signal clock's default green and amber ticks per phase.
inline constexpr uint32_t kDefaultGreenTicks = 210;
inline constexpr uint32_t kDefaultAmberTicks = 120;
