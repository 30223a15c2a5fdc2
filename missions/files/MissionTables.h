#pragma once

// The table objects over a mission's chunks. Each keeps its chunk's address and size (the chunk
// was checked when the mission was attached) and reads records in place.
#include <cstdint>
#include <vector>

class EntityInstance;
class MissionNode;
class MissionNodeList;

/// Whether two names are equal ignoring the case of ASCII letters, as mission names compare.
bool MissionNamesEqual(const char* a, const char* b);

/// A table over one chunk: its data and size; empty when the mission has no such chunk.
class MissionChunkTable
{
public:
    void Attach(const uint8_t* data, uint64_t size)
    {
        m_data = data;
        m_size = size;
    }
    void Forget() { Attach(nullptr, 0); }
    const uint8_t* Data() const { return m_data; }
    uint64_t Size() const { return m_size; }
    /// The chunk's count word; 0 without a chunk.
    uint32_t Count() const;

protected:
    /// The 32-bit word at `offset` of record `index` of a table of fixed records after the count;
    /// 0 outside the table.
    uint32_t RecordWord(uint32_t index, uint32_t recordBytes, uint32_t offset) const;
    /// The first byte of record `index`; 0 outside the table.
    uint8_t RecordByte(uint32_t index, uint32_t recordBytes) const;

    const uint8_t* m_data = nullptr;
    uint64_t m_size = 0;
};

/// "LESC": the mission's strings.
class MissionStringTable : public MissionChunkTable
{
public:
    /// The string at index, or null outside the table.
    const char* GetString(int32_t index) const;
    /// The first index whose string equals the text ignoring case (ASCII), or -1.
    int32_t FindString(const char* text) const;
};

/// A 4-byte counter record of "LECO", or none. Every operation does nothing on none.
class CounterRef
{
public:
    CounterRef() = default;
    explicit CounterRef(uint8_t* record) : m_record(record) {}
    bool IsNone() const { return m_record == nullptr; }
    void Increment() { Add(1); }
    void Decrement() { Add(-1); }
    void Add(int16_t amount);
    void Set(int16_t value);
    /// 0 for none.
    int16_t GetValue() const;
    /// -1 for none.
    int16_t GetId() const;

private:
    uint8_t* m_record = nullptr;
};

/// "LECO": the mission's counters. Their values change while the mission runs, so the table keeps
/// its own copy of the records; the loaded chunk stays as it was read.
class MissionCounterTable
{
public:
    void Attach(const uint8_t* data, uint64_t size);
    void Forget();
    uint32_t Count() const { return uint32_t(m_records.size() / 4); }
    /// Every value to 0.
    void Reset();
    /// The counter at index, or none outside the table.
    CounterRef GetCounter(int32_t index);

private:
    std::vector<uint8_t> m_records;
};

/// "LENE": node indices; nothing in a mission depends on them.
class MissionNodeEntryTable : public MissionChunkTable
{
public:
    /// The node index of record i; 0 outside the table.
    uint16_t GetNodeIndex(uint32_t index) const;
};

/// A collection of wires of "LEWC" as a node holds it: the node that owns it, its wires (4 bytes
/// each: kind, reserved, 16-bit target node index) and the node list the targets index.
struct WireCollection
{
    MissionNode* m_owner = nullptr;
    const uint8_t* m_wires = nullptr;
    uint32_t m_count = 0;
    MissionNodeList* m_nodes = nullptr;

    bool IsEmpty() const { return m_wires == nullptr; }
    uint8_t WireKind(uint32_t index) const;
    uint16_t WireTarget(uint32_t index) const;
};

/// "LEWC": the wire collections of the mission's nodes.
class WireCollectionTable : public MissionChunkTable
{
public:
    /// The collection at index, bound to the node list; false below 0 or past the table.
    bool GetCollection(int32_t index, WireCollection& out) const;
    void SetNodeList(MissionNodeList* nodes) { m_nodes = nodes; }
    /// The node being initialised: it owns the collections bound meanwhile.
    void SetCurrentOwner(MissionNode* owner) { m_owner = owner; }
    MissionNode* GetCurrentOwner() const { return m_owner; }

private:
    MissionNodeList* m_nodes = nullptr;
    MissionNode* m_owner = nullptr;
};

/// One set of "LEAS": its member actor indices.
struct ActorSetView
{
    int32_t m_index = -1;
    const uint8_t* m_members = nullptr; ///< 32-bit actor indices
    uint32_t m_count = 0;

    int32_t MemberIndex(uint32_t member) const;
};

class MissionActorTable;

/// "LEAS": the mission's actor sets.
class ActorSetTable : public MissionChunkTable
{
public:
    /// The set at index; false below 0 or past the table.
    bool GetSet(int32_t index, ActorSetView& out) const;
    void SetActorTable(MissionActorTable* actors) { m_actors = actors; }
    MissionActorTable* GetActorTable() const { return m_actors; }

private:
    MissionActorTable* m_actors = nullptr;
};

/// "LEND": the node records (type byte, reserved, user word B, user word A).
class MissionNodeTable : public MissionChunkTable
{
public:
    uint8_t GetType(uint32_t index) const;
    uint32_t GetWordA(uint32_t index) const;
    uint32_t GetWordB(uint32_t index) const;
    /// The mission's node list while the mission is active (null otherwise).
    MissionNodeList* GetNodeList() const { return m_nodeList; }
    void SetNodeList(MissionNodeList* nodes) { m_nodeList = nodes; }

private:
    MissionNodeList* m_nodeList = nullptr;
};

/// "LEAD": the actor records (type byte, reserved, actor word, user word B, user word A) and,
/// while the mission is active, the actor list that its instances fill.
class MissionActorTable : public MissionChunkTable
{
public:
    static constexpr uint32_t kMaxInstances = 1024;

    uint8_t GetType(uint32_t index) const;
    uint32_t GetActorWord(uint32_t index) const;
    uint32_t GetWordA(uint32_t index) const;
    uint32_t GetWordB(uint32_t index) const;

    /// The actor list: the instance at index, or null (no class, or past the list).
    EntityInstance* GetInstance(int32_t index) const;
    uint32_t InstanceCount() const { return m_instanceCount; }
    /// Appends an entry (null for a record without a class); false when the list is full.
    bool AddInstance(EntityInstance* instance);
    /// Empties the list (the instances belong to whoever made them).
    void ClearInstances() { m_instanceCount = 0; }

private:
    EntityInstance* m_instances[kMaxInstances] = {};
    uint32_t m_instanceCount = 0;
};
