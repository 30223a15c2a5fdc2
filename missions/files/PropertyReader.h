#pragma once

// The reader of a "LEPR" chunk: it walks the property blocks in order, one per node or actor, and
// binds values by name (compared ignoring case) into the fields of the object being initialised.
// The binders copy bytes and do not convert. A chunk the mission check refuses reads as no blocks.
#include "missions/files/MissionFileLayout.h"

#include <cstdint>
#include <memory>
#include <vector>

class ActorSetTable;
class EntityInstance;
class MissionActorTable;
class MissionCounterTable;
class MissionStringTable;
class WireCollectionTable;
struct ActorSetView;
struct Matrix44;
struct TextRef;
struct WireCollection;
class CounterRef;

/// The value of a pair-list property: n, then n words into each array (at most 20).
struct PropertyPairLists
{
    int32_t m_count = 0;
    uint32_t m_first[MissionFileLayout::kMaxPairs] = {};
    uint32_t m_second[MissionFileLayout::kMaxPairs] = {};
};

/// One entry of the current block, as the data tool lists it.
struct PropertyEntryView
{
    uint8_t m_type = 0;
    int16_t m_nameIndex = 0;
    const uint8_t* m_value = nullptr;
    uint32_t m_size = 0;
};

class PropertyReader
{
public:
    /// The object types of the reader: the mission's node reader and its actor reader.
    static constexpr int32_t kNodeReaderType = 106;
    static constexpr int32_t kActorReaderType = 107;

    PropertyReader() = default;
    PropertyReader(const PropertyReader&) = delete;
    PropertyReader& operator=(const PropertyReader&) = delete;

    /// Takes a "LEPR" chunk; one that fails the check reads as no blocks. Rewinds.
    void Attach(const uint8_t* data, uint64_t size);
    /// Forgets the chunk, the tables and the placed raw blocks.
    void Forget();
    /// The mission's id and tables the binders resolve through.
    void BindTables(int32_t missionId, const MissionStringTable* strings, WireCollectionTable* wires,
                    MissionCounterTable* counters, const MissionActorTable* actors, const ActorSetTable* sets);

    uint32_t GetBlockCount() const { return m_blockCount; }
    int32_t GetBlockIndex() const { return m_blockIndex; }
    bool HasBlock() const { return m_block != nullptr; }
    /// Block walking: the first block; the next one (none after the last).
    void Rewind();
    void NextBlock();

    /// The current block's entries, in order.
    uint32_t GetEntryCount() const;
    bool GetEntry(uint32_t index, PropertyEntryView& out) const;

    /// The first entry of the current block with the name, or false; a name index outside the
    /// string table ends the search.
    bool Find(const char* name, PropertyEntryView& out) const;

    /// Copies min(value size, max size) bytes; the boolean type copies one byte as 0 or 1.
    bool Bind(const char* name, int32_t type, void* destination, uint32_t maxSize) const;
    bool BindInteger(const char* name, int32_t& out) const;
    bool BindScalar(const char* name, float& out) const;
    bool BindBoolean(const char* name, uint8_t& out) const;
    bool BindEnum(const char* name, int32_t& out) const;
    bool BindFlags(const char* name, uint32_t& out) const;
    bool BindFPoint4(const char* name, float (&out)[4]) const;
    bool BindAudioClip(const char* name, uint8_t (&out)[8]) const;
    bool BindInt64(const char* name, uint8_t (&out)[8]) const;
    bool BindFPoint3(const char* name, uint8_t (&out)[16]) const;
    bool BindMatrix(const char* name, Matrix44& out) const;
    bool BindBlock16(const char* name, uint8_t (&out)[16]) const;
    bool BindWord28(const char* name, uint32_t& out) const;

    /// The string-table string the 16-bit index names (null outside the table).
    bool BindString(const char* name, const char*& out) const;
    /// The number as the text's entry id, the mission id as its table key.
    bool BindLocalisedText(const char* name, TextRef& out) const;
    /// The first 16 bytes of the value, whatever its type.
    bool BindName16(const char* name, uint8_t (&out)[16]) const;
    /// Type 19 only: the collection of the stored index, owned by the table's current owner.
    bool BindWireCollection(const char* name, WireCollection& out) const;
    /// Type 1 only: the counter of the stored index, or none outside the table (still true).
    bool BindCounter(const char* name, CounterRef& out) const;
    /// Type 1 only: false below 0 or past the actor-set table.
    bool BindActorSet(const char* name, ActorSetView& out) const;
    /// Type 7 only: an index into the actor list, -2 the player's instance; true when one was found.
    bool BindActor(const char* name, EntityInstance*& out) const;
    /// As BindActor, but other negative values store none and answer true.
    bool BindActorOrNone(const char* name, EntityInstance*& out) const;
    /// n (0 to 20, no more than the value holds), then the words of both arrays.
    bool BindPairLists(const char* name, PropertyPairLists& out) const;
    /// n (no more than `capacity` and the value hold), then the 16-byte items.
    bool BindItems16(const char* name, int32_t& count, uint8_t (*items)[MissionFileLayout::kItemBytes],
                     uint32_t capacity) const;
    /// Type 21 only: the stored characters, ended by a U+0000 within the value (null when the value
    /// holds no U+0000 or the characters do not lie on a character boundary).
    const char16_t* GetUnicodeText(const char* name) const;
    /// Type 22 only: the payload, copied once to its alignment into the reader's own storage;
    /// later calls answer the same address. Alignment 0 answers the payload in place; null for a
    /// payload longer than the value.
    const uint8_t* GetRawBlock(const char* name) const;

private:
    struct PlacedBlock
    {
        const uint8_t* m_value = nullptr;
        std::unique_ptr<uint8_t[]> m_storage;
        const uint8_t* m_payload = nullptr;
    };

    bool FindTyped(const char* name, int32_t type, PropertyEntryView& out) const;
    bool BindActorEntry(const PropertyEntryView& entry, EntityInstance*& out, bool noneIsTrue) const;

    const uint8_t* m_data = nullptr;
    uint64_t m_size = 0;
    uint32_t m_blockCount = 0;
    int32_t m_blockIndex = 0;
    const uint8_t* m_block = nullptr;
    int32_t m_missionId = -1;
    const MissionStringTable* m_strings = nullptr;
    WireCollectionTable* m_wires = nullptr;
    MissionCounterTable* m_counters = nullptr;
    const MissionActorTable* m_actors = nullptr;
    const ActorSetTable* m_sets = nullptr;
    mutable std::vector<PlacedBlock> m_placed;
};
