#pragma once

// The demo start region's navigation map (region 7) as the builder writes it, and its binding into
// a map slot as streaming binds it: what the vehicle AI benchmarks plan and follow on.
#include "tools/content/DemoCityData.h"
#include "tools/content/DemoGroundData.h"
#include "tools/content/DemoNavMapData.h"
#include "world/chunks/GebrChunkManager.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

/// The start region's map entry (header and payload); empty when the data sources cannot be read.
inline std::vector<uint8_t> DemoStartRegionEntry()
{
    DemoCityData::Table city;
    DemoGroundData::Table ground;
    std::string error;
    if (!DemoCityData::ReadTable(TAMSOL_DATA_SRC_DIR, city, error) ||
        !DemoGroundData::ReadTable(TAMSOL_DATA_SRC_DIR, ground, error))
        return {};
    return DemoNavMapData::RegionEntry(city, ground, 7, 3);
}

/// Binds a map entry (kept alive by the caller) into the slot.
inline void BindNavMapEntry(const std::vector<uint8_t>& entry, GebrChunkManager::Slot& slot)
{
    slot.m_slot.Bind(entry.data() + NavMapFormat::kHeaderBytes);
    std::memcpy(slot.m_header, entry.data(), sizeof(slot.m_header));
    slot.m_size = static_cast<uint32_t>(entry.size() - NavMapFormat::kHeaderBytes);
    ++slot.m_bindCount;
}
