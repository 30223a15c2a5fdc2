/*
 * Keeps two small level tables and searches them in place. AttachChunk accepts an entry's data
 * only after its version and content pass, and until then the searches answer as if nothing were
 * found. Both searches run from the front, so the first of several equal keys or names wins.
 */
#include "world/chunks/LookupTables.h"

#include "core/files/ChunkArchive.h"
#include "core/files/DataFileReport.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "world/chunks/LevelChunkKinds.h"

#include <cstring>

void OwnChunkTable::AttachChunk(const ChunkArchive& archive, uint32_t entryIndex)
{
    // Dropped first, so a refused entry leaves the table unloaded even if an earlier one had been
    // accepted.
    m_data = DataBounds();
    const uint8_t version = archive.EntryVersion(entryIndex);
    const DataBounds data = archive.EntryBounds(entryIndex);
    // The check comes last, so it is only called with data that is not empty.
    if (version < m_minVersion || version > m_maxVersion || data.IsEmpty() || !m_check(data))
    {
        ReportLoadedEntry(entryIndex, GetTag(), "is not a table the game reads");
        return;
    }
    m_data = data;
}

IdLookupTable::IdLookupTable()
    : OwnChunkTable(LevelChunkKinds::kGlut, LevelChunkKinds::kGlutRule.m_minVersion,
                    LevelChunkKinds::kGlutRule.m_maxVersion, LevelChunkKinds::kGlutRule.m_check)
{
}

int32_t IdLookupTable::Find(uint32_t key) const
{
    uint32_t count = 0;
    if (!IsLoaded() || !Data().ReadU32(0, count))
        return -1;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t pairKey = 0;
        uint32_t id = 0;
        // Pairs start at byte 8, 4 bytes each: pair 3 has its key at byte 20 and its id at 22.
        // Keys are 16 bits wide, so a key above 65535 matches none.
        Data().ReadU16(8 + uint64_t(i) * 4, pairKey);
        Data().ReadU16(8 + uint64_t(i) * 4 + 2, id);
        if (pairKey == key)
            return int32_t(id);
    }
    return -1;
}

NamedRecordTable::NamedRecordTable()
    : OwnChunkTable(LevelChunkKinds::kWorm, LevelChunkKinds::kWormRule.m_minVersion,
                    LevelChunkKinds::kWormRule.m_maxVersion, LevelChunkKinds::kWormRule.m_check)
{
}

const uint8_t* NamedRecordTable::FindByName(const uint8_t (&name)[16]) const
{
    uint32_t count = 0;
    if (!IsLoaded() || !Data().ReadU32(0, count))
        return nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* const entry = Data().Data() + 4 + uint64_t(i) * LevelChunkKinds::kWormEntryBytes;
        // All the name bytes are compared, including those after a terminating zero.
        if (std::memcmp(entry, name, LevelChunkKinds::kWormNameBytes) == 0)
            return entry;
    }
    return nullptr;
}

int32_t FindInLevelLookupTable(int32_t key)
{
    // The look-up table is known by its chunk interface.
    const auto* const table =
        static_cast<const IdLookupTable*>(GetServiceInSlot<ChunkResource>(EService_IdLookupTable));
    return table != nullptr && key >= 0 ? table->Find(uint32_t(key)) : -1;
}
