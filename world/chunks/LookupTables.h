#pragma once

#include "core/files/ChunkResource.h"
#include "core/memory/OffsetPointer.h"

#include <cstdint>

/// A table that is its own single chunk handler: it takes the data of its tag's entries while they
/// are attached. The entry must pass the kind's check; until one does, the table is not loaded.
class OwnChunkTable : public ChunkResource
{
public:
    explicit OwnChunkTable(uint32_t tag, uint8_t minVersion, uint8_t maxVersion, bool (*check)(const DataBounds&))
        : ChunkResource(tag), m_minVersion(minVersion), m_maxVersion(maxVersion), m_check(check)
    {
    }

    void AttachChunk(const ChunkArchive& archive, uint32_t entryIndex) override;
    void DetachChunk() override { m_data = DataBounds(); }
    bool IsLoaded() const { return !m_data.IsEmpty(); }

protected:
    const DataBounds& Data() const { return m_data; }

private:
    uint8_t m_minVersion;
    uint8_t m_maxVersion;
    bool (*m_check)(const DataBounds&);
    DataBounds m_data;
};

/// Service 174: the "GLUT" table of (16-bit key, 16-bit id) pairs.
class IdLookupTable final : public OwnChunkTable
{
public:
    IdLookupTable();
    /// The id of the first pair with the key; -1 when none has it or no table is loaded.
    int32_t Find(uint32_t key) const;
};

/// The id the level's look-up table (service of its chunk interface) gives the key; -1 for a
/// negative key, a key it does not hold, or no table.
int32_t FindInLevelLookupTable(int32_t key);

/// Service 175: the "WORM" table of 24-byte entries named by their first 16 bytes.
class NamedRecordTable final : public OwnChunkTable
{
public:
    NamedRecordTable();
    /// The first entry whose first 16 bytes equal the 16 given; null when none or no table is loaded.
    const uint8_t* FindByName(const uint8_t (&name)[16]) const;
};
