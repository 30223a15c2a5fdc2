#pragma once

#include "core/memory/OffsetPointer.h"

#include <cstdint>

class ChunkArchive;

/// The city layout's index: the "GEGL" entry's inner archive, read in place. The main index
/// ("GESI") gives the super-region count, the cell table (one super-region byte per grid cell,
/// x fastest), the interiors' 64-byte records and the number of super-region zones in use; "GILH"
/// the region and interior counts; "GSIL", "GRIL" and "IRLU" where each entity's block lies in the
/// layout file. Every read goes through the bounds of its table, and the counts are checked
/// against the city's fixed tables when the index is read, so that a damaged or hostile layout is
/// refused, or one entity gets no block, rather than reaching past its data.
class CityLayoutIndex
{
public:
    static constexpr uint32_t kMaxSuperRegions = 19;
    static constexpr uint32_t kMaxInteriors = 16;
    static constexpr uint32_t kMaxGridSize = 15;
    static constexpr uint32_t kMaxRegions = kMaxGridSize * kMaxGridSize;
    static constexpr uint32_t kMaxSuperRegionZones = 3;
    static constexpr uint32_t kInteriorRecordBytes = 64;
    /// Entity indices up to this one are permanent or super regions; higher ones interiors.
    static constexpr int32_t kLastRegionIndex = 120;
    /// Inner interiors' entity indices start here.
    static constexpr int32_t kInnerInteriorBase = 128;
    static constexpr int32_t kNoEntry = -1;
    /// The value of the main index's word at 16 that says interiors are present.
    static constexpr uint32_t kInteriorsPresent = 2;

    /// Why an index is refused.
    enum EFault
    {
        EFault_None = 0,
        EFault_NotArchive,            ///< the entry's data is not a chunk archive
        EFault_NoMainIndex,           ///< no "GESI", or one shorter than its fields
        EFault_NoCounts,              ///< no "GILH", or one shorter than its counts
        EFault_TooManySuperRegions,   ///< above kMaxSuperRegions
        EFault_TooManyInteriors,      ///< above kMaxInteriors
        EFault_TooManyRegions,        ///< above kMaxRegions
        EFault_TooManyZones,          ///< byte 32 above kMaxSuperRegionZones
        EFault_CellTablePastIndex,    ///< the cell table reaches past the main index
        EFault_InteriorTablePastIndex,///< the interior table reaches past the main index
        EFault_CellPastSuperRegions,  ///< a cell names a super region the layout does not have
    };

    /// One interior's record: where it stands, its radius, and a value that enables its inner part
    /// when positive.
    struct Interior
    {
        float m_x = 0.0f;
        float m_z = 0.0f;
        float m_radius = 0.0f;
        float m_innerValue = 0.0f;
    };

    /// Store kinds, which decide where an entity's block is looked up.
    enum EStoreKind
    {
        EStoreKind_Regions0 = 0,   ///< permanent and super regions (and interiors by index)
        EStoreKind_Regions = 1,
        EStoreKind_Interiors = 3,
    };

    /// Reads the "GEGL" data (`data`, an unpacked version-3 archive image, kept alive by the
    /// caller). On a fault the index is empty.
    EFault Read(const DataBounds& data);
    void Clear() { *this = CityLayoutIndex(); }
    bool IsLoaded() const { return m_loaded; }

    uint32_t SuperRegionCount() const { return m_superRegionCount; }
    uint32_t RegionCount() const { return m_regionCount; }
    /// The grid's side: floor(sqrt(region count) + 0.1), at most kMaxGridSize.
    uint32_t GridSize() const { return m_gridSize; }
    /// Interiors of the main index (0 unless its word at 16 says they are present).
    uint32_t InteriorCount() const { return m_interiorCount; }
    /// Pairs per block of "IRLU".
    uint32_t LookupInteriorCount() const { return m_lookupInteriorCount; }
    uint32_t SuperRegionZoneCount() const { return m_superRegionZones; }
    /// The super region of cell `i` (x fastest), 0 for none or past the table.
    uint8_t CellSuperRegion(uint32_t i) const;
    /// Interior `i`'s record; false past the table.
    bool GetInterior(uint32_t i, Interior& out) const;
    /// The archive entry of an entity's block for a store of the kind, or kNoEntry: the entity has
    /// no block, or its lookup table is too short to say.
    int32_t FindEntry(int storeKind, int32_t entityIndex) const;

    /// floor(sqrt(count) + 0.1), at most kMaxGridSize.
    static uint32_t GridSizeFor(uint32_t regionCount);
    static const char* FaultText(EFault fault);
    /// The largest buffer (whole blocks) an entry of the tag needs, over every entry of the tag; 0
    /// when there is none. A zone's loader reads its entries whole, so this is a zone's size.
    static uint32_t LargestEntryBuffer(const ChunkArchive& archive, uint32_t tag);

private:
    int32_t FindPair(const DataBounds& table, uint32_t first, uint32_t count, int32_t entityIndex) const;
    int32_t FindInterior(int32_t entityIndex) const;

    DataBounds m_mainIndex;
    DataBounds m_counts;
    DataBounds m_superRegionList;
    DataBounds m_regionList;
    DataBounds m_interiorList;
    DataBounds m_cells;
    DataBounds m_interiors;
    uint32_t m_superRegionCount = 0;
    uint32_t m_regionCount = 0;
    uint32_t m_gridSize = 0;
    uint32_t m_interiorCount = 0;
    uint32_t m_lookupInteriorCount = 0;
    uint32_t m_superRegionZones = 0;
    bool m_loaded = false;
};
