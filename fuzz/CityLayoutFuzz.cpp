// Fuzz target: one file read as a city layout, as "tamsol-data layout" and the layout reader read
// its index, then the city streamer's set-up of its records from it: an index is refused whole or
// kept; a kept one has counts within the city's tables and cells that name its super regions, every
// entity's entry is -1 or one found, and every record the streamer sets up names a region, super
// region or interior the layout has.
#include "core/files/ChunkArchive.h"
#include "core/files/DataFileReport.h"
#include "core/files/FourCC.h"
#include "fuzz/FuzzCheck.h"
#include "world/Spooling/CityLayoutIndex.h"
#include "world/Spooling/CityStreamer.h"

namespace
{
void Quiet(const char*)
{
}

void CheckEntry(const CityLayoutIndex& index, int storeKind, int32_t entity)
{
    const int32_t entry = index.FindEntry(storeKind, entity);
    Check(entry >= -1);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetDataReportHook(&Quiet);
    ChunkArchive layout;
    if (layout.AttachImage(data, size))
    {
        for (uint32_t i = 0; i < layout.EntryCount(); ++i)
        {
            if (layout.EntryTag(i) != fourCC("GEGL"))
                continue;
            CityLayoutIndex index;
            if (index.Read(layout.EntryBounds(i)) != CityLayoutIndex::EFault_None)
            {
                Check(!index.IsLoaded());
                break;
            }
            Check(index.SuperRegionCount() <= CityLayoutIndex::kMaxSuperRegions);
            Check(index.InteriorCount() <= CityLayoutIndex::kMaxInteriors);
            Check(index.GridSize() <= CityLayoutIndex::kMaxGridSize);
            Check(index.SuperRegionZoneCount() <= CityLayoutIndex::kMaxSuperRegionZones);
            for (uint32_t cell = 0; cell < index.GridSize() * index.GridSize(); ++cell)
            {
                const uint8_t superRegion = index.CellSuperRegion(cell);
                Check(superRegion == 0 || superRegion < index.SuperRegionCount());
            }
            CityLayoutIndex::Interior interior;
            for (uint32_t n = 0; n < CityLayoutIndex::kMaxInteriors; ++n)
                Check(index.GetInterior(n, interior) == (n < index.InteriorCount()));
            for (int32_t entity = -1; entity <= CityLayoutIndex::kLastRegionIndex + 1; ++entity)
                CheckEntry(index, CityLayoutIndex::EStoreKind_Regions0, entity);
            for (int32_t entity = 0; entity < int32_t(CityLayoutIndex::kMaxRegions); ++entity)
                CheckEntry(index, CityLayoutIndex::EStoreKind_Regions, entity);
            for (int32_t entity = 0; entity < int32_t(CityLayoutIndex::kMaxInteriors); ++entity)
            {
                CheckEntry(index, CityLayoutIndex::EStoreKind_Interiors, entity);
                CheckEntry(index, CityLayoutIndex::EStoreKind_Interiors, CityLayoutIndex::kInnerInteriorBase + entity);
            }
            CityStreamer streamer;
            const uint32_t sizes[4] = {2048, 2048, 2048, 2048};
            streamer.SetupCityRecords(&index, sizes);
            for (uint32_t row = 0; row < CityStreamer::kGrid; ++row)
                for (uint32_t column = 0; column < CityStreamer::kGrid; ++column)
                {
                    const int32_t region = streamer.GetRegionRecord(row, column).m_entityIndex;
                    Check(region == -1 || uint32_t(region) < index.RegionCount());
                }
            for (uint32_t record = 0; record < CityStreamer::kSuperRegionRecords; ++record)
            {
                const int32_t superRegion = streamer.GetSuperRegionRecord(record).m_entityIndex;
                Check(superRegion == -1 || uint32_t(superRegion) < index.SuperRegionCount());
            }
            for (uint32_t record = 0; record < CityStreamer::kInteriorRecords; ++record)
                Check(streamer.GetExtInteriorRecord(record).m_entityIndex == -1 || record < index.InteriorCount());
            break;
        }
    }
    SetDataReportHook(nullptr);
    return 0;
}
