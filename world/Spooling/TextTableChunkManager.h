#pragma once

#include "core/files/ChunkResource.h"
#include "core/registry/ServiceTypes.h"
#include "world/WorldServiceIds.h"

#include <cstdint>
#include <vector>

/// The handler of one "LOCT" entry: a 16-bit table key, then a string table. The table is copied
/// into memory the handler owns for as long as it stays attached, and opened from there.
class LoctChunk final : public ChunkInterface
{
public:
    void AttachChunk(const ChunkArchive& archive, uint32_t entryIndex) override;
    void DetachChunk() override;
    uint32_t GetTag() const override;

    int32_t Key() const { return m_key; }
    int Table() const { return m_table; }

private:
    int32_t m_key = -1;
    int m_table = -1;
    std::vector<char16_t> m_text;
};

/// Service 74: six "LOCT" handlers, handed to loaders while free, and the look-up of a table by key.
class TextTableChunkManager : public ChunkResource
{
public:
    static constexpr int kEntries = 6;
    static constexpr int32_t kNoTable = -1;

    TextTableChunkManager();

    /// The first free handler; null (reported) when all six are in use.
    ChunkInterface* GetChunkInterface() override;
    void OnLoaderDestroyed(ChunkInterface*& chunk) override;
    void AttachChunk(const ChunkArchive&, uint32_t) override {}
    void DetachChunk() override {}

    /// The StringTableManager handle of the attached table whose key equals the 16-bit key, or kNoTable.
    virtual int32_t FindTable(int32_t key) const;
    int InUseCount() const;

private:
    struct Entry
    {
        bool m_inUse = false;
        LoctChunk m_chunk;
    };
    Entry m_entries[kEntries];
};

TAMSOL_SERVICE_TYPE(EWorldService_TextTableChunkManager, TextTableChunkManager);
