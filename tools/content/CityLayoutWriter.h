#pragma once

#include <cstdint>
#include <string>
#include <vector>

/// What a city layout file holds: the grid, the super regions and their cells, the interiors, and
/// the inner archive image of every block. The counts are written as given, so that a test can
/// make a layout the game must refuse; the overrides (0 or -1: as laid out) do the same for the
/// index's offsets and the lengths of its lookup tables.
struct CityLayoutSpec
{
    struct Interior
    {
        float m_x = 0.0f;
        float m_z = 0.0f;
        float m_radius = 0.0f;
        /// Positive: the interior has an inner part, with its own block.
        float m_innerValue = 0.0f;
    };

    uint32_t m_regionCount = 0;
    /// Super regions including number 0 (none): number 1 onwards have blocks.
    uint32_t m_superRegionCount = 1;
    /// One super-region number per grid cell, x fastest (grid size from the region count).
    std::vector<uint8_t> m_cells;
    std::vector<Interior> m_interiors;
    uint8_t m_superRegionZones = 3;
    uint8_t m_indexVersion = 1;
    /// Every block's inner archive image; empty: an archive of no entries.
    std::vector<uint8_t> m_block;
    /// The inner archive image of region n's block, where given and not empty; else m_block.
    std::vector<std::vector<uint8_t>> m_regionBlocks;
    /// The permanent region's block and outer interior n's, where given and not empty; else m_block.
    std::vector<uint8_t> m_permanentBlock;
    std::vector<std::vector<uint8_t>> m_interiorBlocks;

    // Overrides for damaged layouts.
    int64_t m_cellTableOffset = -1;
    int64_t m_interiorTableOffset = -1;
    int64_t m_interiorCountOverride = -1;   ///< the main index's interior count
    int64_t m_superRegionListWords = -1;    ///< "GSIL" words (as laid out: 121)
    int64_t m_regionListPairs = -1;         ///< "GRIL" pairs (as laid out: the region count)
    int64_t m_interiorListPairs = -1;       ///< "IRLU" pairs (as laid out: twice the interiors)
};

namespace CityLayoutWriter
{
/// The "GEGL" entry's data: the index archive image of the described layout, with the entries the full file
/// places where WriteFile places them.
bool WriteIndex(const CityLayoutSpec& spec, std::vector<uint8_t>& out, std::string& error);
/// The whole layout file: entry 0 "GEGL", 1 "GEGR", then one "GESR" per super region from 1, one
/// "GEIR" per region, one "IRCT" per interior and one "GESR" per inner part.
bool WriteFile(const CityLayoutSpec& spec, std::vector<uint8_t>& out, std::string& error);
}
