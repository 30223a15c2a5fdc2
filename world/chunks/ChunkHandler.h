#pragma once

#include "core/files/ChunkResource.h"
#include "core/memory/OffsetPointer.h"

#include <cstdint>

class ChunkManager;

/// What a kind of chunk is: its tag, the entry versions its handlers accept, the check its data
/// must pass to be kept, and the object type its events carry. Chunk data is never changed: the
/// offsets it holds are checked against the entry at attach and followed through DataBounds.
struct ChunkKindRule
{
    uint32_t m_tag = 0;
    uint8_t m_minVersion = 0;
    uint8_t m_maxVersion = 255;
    /// True when every offset and count of the data lies inside it; null accepts any data.
    bool (*m_check)(const DataBounds& data) = nullptr;
    int32_t m_objectType = 0;
};

/// The handler of one attached chunk: keeps the entry's data (read in place) while attached and
/// tells its manager's listeners when it attaches and detaches. An entry of a refused version, or
/// whose data fails its kind's check, attaches with no data (and is reported).
class ChunkHandler : public ChunkInterface
{
public:
    ChunkHandler(ChunkManager& manager, const ChunkKindRule& rule) : m_manager(manager), m_rule(rule) {}
    ~ChunkHandler() override = default;
    ChunkHandler(const ChunkHandler&) = delete;
    ChunkHandler& operator=(const ChunkHandler&) = delete;

    void AttachChunk(const ChunkArchive& archive, uint32_t entryIndex) override;
    void DetachChunk() override;
    uint32_t GetTag() const override { return m_rule.m_tag; }

    /// The attached data; empty while detached or when the entry was refused.
    const DataBounds& Data() const { return m_data; }
    bool HasData() const { return !m_data.IsEmpty(); }
    ChunkManager& Manager() const { return m_manager; }
    const ChunkKindRule& Rule() const { return m_rule; }

protected:
    /// After the data is kept and before the attached event.
    virtual void OnDataKept() {}
    /// After the detached event, before the data is let go.
    virtual void OnDataReleasing() {}

private:
    ChunkManager& m_manager;
    const ChunkKindRule& m_rule;
    DataBounds m_data;
};
