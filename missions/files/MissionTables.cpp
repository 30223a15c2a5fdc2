/*
 * Turns the raw bytes of a loaded mission's chunks into lookups by index, with no parsing up
 * front. Fixed-size records are reached by multiplying the index, while wire collections and actor
 * sets are lists of varying length that have to be walked from the chunk's start. An index outside
 * the table yields 0, null, -1, false or an empty reference. Strings and list views point into the
 * chunk and last only as long as its bytes; counters alone are copied, because they are written.
 */
#include "missions/files/MissionTables.h"

#include "missions/files/MissionFileLayout.h"

#include <cstring>

using namespace MissionFileLayout;

namespace
{
void PutI16(uint8_t* at, int16_t value)
{
    std::memcpy(at, &value, sizeof value);
}

int16_t GetI16(const uint8_t* at)
{
    return int16_t(ReadU16(at));
}
} // namespace

// Both pointers must be non-null and zero-terminated.
bool MissionNamesEqual(const char* a, const char* b)
{
    // ASCII letters only, without the locale: names are compared in every binder's search.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; };
    for (;; ++a, ++b)
    {
        // A shorter name fails here, its zero against the other's character, so neither pointer
        // passes its terminator: "ab" and "abc" part at the third step.
        if (lower(*a) != lower(*b))
            return false;
        if (*a == '\0')
            return true;
    }
}

uint32_t MissionChunkTable::Count() const
{
    return m_data != nullptr && m_size >= kCountBytes ? ReadU32(m_data) : 0;
}

uint32_t MissionChunkTable::RecordWord(uint32_t index, uint32_t recordBytes, uint32_t offset) const
{
    // The index is widened to 64 bits before the multiplication, so a large index cannot wrap
    // round to an earlier record.
    return index < Count() ? ReadU32(m_data + kCountBytes + uint64_t(index) * recordBytes + offset) : 0;
}

uint8_t MissionChunkTable::RecordByte(uint32_t index, uint32_t recordBytes) const
{
    return index < Count() ? m_data[kCountBytes + uint64_t(index) * recordBytes] : 0;
}

const char* MissionStringTable::GetString(int32_t index) const
{
    if (index < 0 || uint32_t(index) >= Count())
        return nullptr;
    // Each offset counts from the chunk's first byte, not from the end of the offset table. The
    // result points into the chunk.
    return reinterpret_cast<const char*>(m_data + ReadU32(m_data + kCountBytes + uint32_t(index) * kStringOffsetBytes));
}

int32_t MissionStringTable::FindString(const char* text) const
{
    const uint32_t count = Count();
    for (uint32_t i = 0; i < count; ++i)
    {
        if (MissionNamesEqual(GetString(int32_t(i)), text))
            return int32_t(i);
    }
    return -1;
}

// The sum is formed as an int and then narrowed to 16 bits, so it wraps rather than saturates:
// 32767 plus 1 is stored as -32768.
void CounterRef::Add(int16_t amount)
{
    if (m_record != nullptr)
        Set(int16_t(GetValue() + amount));
}

void CounterRef::Set(int16_t value)
{
    if (m_record != nullptr)
        PutI16(m_record + kCounterValueOffset, value);
}

int16_t CounterRef::GetValue() const
{
    return m_record != nullptr ? GetI16(m_record + kCounterValueOffset) : 0;
}

int16_t CounterRef::GetId() const
{
    return m_record != nullptr ? GetI16(m_record) : -1;
}

void MissionCounterTable::Attach(const uint8_t* data, uint64_t size)
{
    m_records.clear();
    if (data == nullptr || size < kCountBytes)
        return;
    const uint32_t count = ReadU32(data);
    // Replacing the records ends the life of every CounterRef handed out before, since each one
    // holds a bare pointer into this vector.
    m_records.assign(data + kCountBytes, data + kCountBytes + uint64_t(count) * kCounterBytes);
}

void MissionCounterTable::Forget()
{
    m_records.clear();
}

// Clears only the value field, so the ids and any CounterRef already held stay valid.
void MissionCounterTable::Reset()
{
    for (uint32_t i = 0; i < Count(); ++i)
        PutI16(m_records.data() + i * kCounterBytes + kCounterValueOffset, 0);
}

CounterRef MissionCounterTable::GetCounter(int32_t index)
{
    if (index < 0 || uint32_t(index) >= Count())
        return CounterRef();
    return CounterRef(m_records.data() + uint32_t(index) * kCounterBytes);
}

uint16_t MissionNodeEntryTable::GetNodeIndex(uint32_t index) const
{
    return uint16_t(RecordWord(index, kNodeEntryBytes, 0) & 0xFFFF);
}

uint8_t WireCollection::WireKind(uint32_t index) const
{
    return index < m_count ? m_wires[index * kWireBytes + kWireKindOffset] : 0;
}

uint16_t WireCollection::WireTarget(uint32_t index) const
{
    return index < m_count ? ReadU16(m_wires + index * kWireBytes + kWireTargetOffset) : 0;
}

namespace
{
/// The start of the index-th list of a chunk of counted lists ("LEWC", "LEAS"), or null.
const uint8_t* FindList(const uint8_t* data, uint64_t size, uint32_t count, int32_t index, uint32_t itemBytes)
{
    if (index < 0 || uint32_t(index) >= count)
        return nullptr;
    // Each list is its count and its items; one that runs past the chunk is none.
    uint64_t at = kCountBytes;
    // Lists have no offset table, so reaching list i means stepping over all those before it. With
    // 4-byte counts and items, a first list of 2 items starts at 4 and ends at 4 + 4 + 8 = 16,
    // where list 1 begins.
    for (int32_t i = 0;; ++i)
    {
        if (at + kCountBytes > size)
            return nullptr;
        const uint64_t end = at + kCountBytes + uint64_t(ReadU32(data + at)) * itemBytes;
        if (end > size)
            return nullptr;
        if (i == index)
            return data + at;
        at = end;
    }
}
} // namespace

// The owner is whatever SetCurrentOwner last stored, so it has to be set before a node's
// collections are bound. On false, out keeps its old contents.
bool WireCollectionTable::GetCollection(int32_t index, WireCollection& out) const
{
    const uint8_t* const list = FindList(m_data, m_size, Count(), index, kWireBytes);
    if (list == nullptr)
        return false;
    out.m_owner = m_owner;
    out.m_count = ReadU32(list);
    // This pointer is set even for a list of 0 wires, so IsEmpty() tells whether a collection was
    // bound, not whether it has wires.
    out.m_wires = list + kCountBytes;
    out.m_nodes = m_nodes;
    return true;
}

int32_t ActorSetView::MemberIndex(uint32_t member) const
{
    return member < m_count ? int32_t(ReadU32(m_members + member * kActorIndexBytes)) : -1;
}

bool ActorSetTable::GetSet(int32_t index, ActorSetView& out) const
{
    const uint8_t* const list = FindList(m_data, m_size, Count(), index, kActorIndexBytes);
    if (list == nullptr)
        return false;
    out.m_index = index;
    out.m_count = ReadU32(list);
    out.m_members = list + kCountBytes;
    return true;
}

uint8_t MissionNodeTable::GetType(uint32_t index) const
{
    return RecordByte(index, kNodeRecordBytes);
}

uint32_t MissionNodeTable::GetWordA(uint32_t index) const
{
    return RecordWord(index, kNodeRecordBytes, kNodeWordAOffset);
}

uint32_t MissionNodeTable::GetWordB(uint32_t index) const
{
    return RecordWord(index, kNodeRecordBytes, kNodeWordBOffset);
}

uint8_t MissionActorTable::GetType(uint32_t index) const
{
    return RecordByte(index, kActorRecordBytes);
}

uint32_t MissionActorTable::GetActorWord(uint32_t index) const
{
    return RecordWord(index, kActorRecordBytes, kActorWordOffset);
}

uint32_t MissionActorTable::GetWordA(uint32_t index) const
{
    return RecordWord(index, kActorRecordBytes, kActorWordAOffset);
}

uint32_t MissionActorTable::GetWordB(uint32_t index) const
{
    return RecordWord(index, kActorRecordBytes, kActorWordBOffset);
}

EntityInstance* MissionActorTable::GetInstance(int32_t index) const
{
    // The test uses the filled length, so pointers left in the array after ClearInstances() cannot
    // be reached.
    return index >= 0 && uint32_t(index) < m_instanceCount ? m_instances[index] : nullptr;
}

// A null instance takes a slot too, which keeps later entries at the index of their actor record.
bool MissionActorTable::AddInstance(EntityInstance* instance)
{
    if (m_instanceCount >= kMaxInstances)
        return false;
    m_instances[m_instanceCount++] = instance;
    return true;
}
