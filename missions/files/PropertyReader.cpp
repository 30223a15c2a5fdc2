/*
 * Walks the property blocks of one chunk with a cursor and copies named values of the current
 * block into caller variables. Attach checks the chunk and rewinds, BindTables then supplies the
 * tables that indices resolve through, and NextBlock moves on after each object. The binders
 * search the block by name from its first entry, then either copy raw bytes or turn a stored index
 * into a string, counter, actor, set or wire collection. Attach drops the bound tables, so
 * BindTables has to follow it, not precede it.
 */
#include "missions/files/PropertyReader.h"

#include "core/maths/Matrix44.h"
#include "core/registry/ServiceTable.h"
#include "core/text/TextRef.h"
#include "missions/files/MissionFileCheck.h"
#include "missions/files/MissionTables.h"
#include "world/GameWorld.h"

#include <algorithm>
#include <cstring>

using namespace MissionFileLayout;

namespace
{
int32_t ReadI32(const uint8_t* at)
{
    return int32_t(ReadU32(at));
}

// The view's value pointer leads into the chunk itself, so a view is good only while the chunk's
// bytes stay loaded.
PropertyEntryView ViewOf(const uint8_t* entry)
{
    PropertyEntryView view;
    view.m_type = entry[kEntryTypeOffset];
    view.m_nameIndex = int16_t(ReadU16(entry + kEntryNameOffset));
    view.m_size = ReadU32(entry + kEntrySizeOffset);
    view.m_value = entry + kEntryHeaderBytes;
    return view;
}

// Despite being called an end, this is a distance from the entry's own start, rounded up to the
// alignment: with an alignment of 4, a length of 13 becomes 16.
uint64_t EntryEnd(const uint8_t* entry)
{
    const uint64_t end = kEntryHeaderBytes + uint64_t(ReadU32(entry + kEntrySizeOffset));
    return (end + kEntryAlignment - 1) / kEntryAlignment * kEntryAlignment;
}
} // namespace

void PropertyReader::Attach(const uint8_t* data, uint64_t size)
{
    // Comes first so that a refused chunk leaves an empty reader rather than the previous chunk's
    // blocks.
    Forget();
    if (data != nullptr && CheckPropertyChunk(data, size) == EMissionFileFault_None)
    {
        m_data = data;
        m_size = size;
        m_blockCount = ReadU32(data);
    }
    Rewind();
}

void PropertyReader::Forget()
{
    m_data = nullptr;
    m_size = 0;
    m_blockCount = 0;
    m_blockIndex = 0;
    m_block = nullptr;
    // Frees the aligned copies, so payload pointers that GetRawBlock took from them end here.
    m_placed.clear();
    BindTables(-1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void PropertyReader::BindTables(int32_t missionId, const MissionStringTable* strings, WireCollectionTable* wires,
                                MissionCounterTable* counters, const MissionActorTable* actors,
                                const ActorSetTable* sets)
{
    m_missionId = missionId;
    m_strings = strings;
    m_wires = wires;
    m_counters = counters;
    m_actors = actors;
    m_sets = sets;
}

void PropertyReader::Rewind()
{
    m_blockIndex = 0;
    m_block = m_blockCount > 0 ? m_data + kCountBytes : nullptr;
}

void PropertyReader::NextBlock()
{
    // The index moves even when no block follows, so it can equal or pass the block count;
    // HasBlock() is the test for the end of the walk.
    ++m_blockIndex;
    if (m_block == nullptr || uint32_t(m_blockIndex) >= m_blockCount)
    {
        m_block = nullptr;
        return;
    }
    // Blocks differ in length, so the size of the current one gives the next start. The step is
    // taken only when another block exists.
    m_block += PropertyBlockBytes(m_data, m_size, uint64_t(m_block - m_data));
}

uint32_t PropertyReader::GetEntryCount() const
{
    return m_block != nullptr ? ReadU32(m_block) : 0;
}

bool PropertyReader::GetEntry(uint32_t index, PropertyEntryView& out) const
{
    if (index >= GetEntryCount())
        return false;
    const uint8_t* entry = m_block + kCountBytes;
    // Entries also vary in length and are stepped over one at a time. Only those before the wanted
    // one are measured, so no step is taken beyond the last entry.
    for (uint32_t i = 0; i < index; ++i)
        entry += EntryEnd(entry);
    out = ViewOf(entry);
    return true;
}

bool PropertyReader::Find(const char* name, PropertyEntryView& out) const
{
    if (m_block == nullptr || name == nullptr)
        return false;
    const uint32_t count = ReadU32(m_block);
    const uint8_t* entry = m_block + kCountBytes;
    for (uint32_t i = 0; i < count; ++i)
    {
        // The step to the next entry is taken only when there is one: the last entry's padding
        // may lie past the chunk.
        if (i > 0)
            entry += EntryEnd(entry);
        const char* const entryName =
            m_strings != nullptr ? m_strings->GetString(int16_t(ReadU16(entry + kEntryNameOffset))) : nullptr;
        // Without a string table no name can be resolved, so every search ends here at the first
        // entry.
        if (entryName == nullptr)
            return false;
        if (MissionNamesEqual(entryName, name))
        {
            out = ViewOf(entry);
            return true;
        }
    }
    return false;
}

// Tests the type of the first entry with the name only; a later duplicate of the right type is not
// considered. On a type mismatch, out has already been filled.
bool PropertyReader::FindTyped(const char* name, int32_t type, PropertyEntryView& out) const
{
    return Find(name, out) && out.m_type == type;
}

// The stored type is not compared with the requested one, which here only selects the boolean
// path. True means that the name was found, not that the destination was filled, so callers should
// set a default beforehand.
bool PropertyReader::Bind(const char* name, int32_t type, void* destination, uint32_t maxSize) const
{
    PropertyEntryView entry;
    if (!Find(name, entry))
        return false;
    if (type == EPropertyType_Boolean)
    {
        // An empty value leaves the destination as it was. Otherwise any non-zero first byte is
        // stored as 1, so 5 reads as 1.
        if (std::min<uint32_t>(entry.m_size, 1) > 0 && maxSize > 0)
            *static_cast<uint8_t*>(destination) = entry.m_value[0] != 0 ? 1 : 0;
        return true;
    }
    // A value shorter than the destination replaces only its first bytes: 2 stored bytes leave the
    // upper half of an int32_t on a little-endian machine unchanged. A longer one is cut at
    // maxSize.
    std::memcpy(destination, entry.m_value, std::min(entry.m_size, maxSize));
    return true;
}

bool PropertyReader::BindInteger(const char* name, int32_t& out) const
{
    return Bind(name, EPropertyType_Integer, &out, sizeof out);
}

bool PropertyReader::BindScalar(const char* name, float& out) const
{
    return Bind(name, EPropertyType_Scalar, &out, sizeof out);
}

bool PropertyReader::BindBoolean(const char* name, uint8_t& out) const
{
    return Bind(name, EPropertyType_Boolean, &out, 1);
}

bool PropertyReader::BindEnum(const char* name, int32_t& out) const
{
    return Bind(name, EPropertyType_Enum, &out, sizeof out);
}

bool PropertyReader::BindFlags(const char* name, uint32_t& out) const
{
    return Bind(name, EPropertyType_Flags, &out, sizeof out);
}

bool PropertyReader::BindFPoint4(const char* name, float (&out)[4]) const
{
    return Bind(name, EPropertyType_FPoint4, out, sizeof out);
}

bool PropertyReader::BindAudioClip(const char* name, uint8_t (&out)[8]) const
{
    return Bind(name, EPropertyType_AudioClip, out, sizeof out);
}

bool PropertyReader::BindInt64(const char* name, uint8_t (&out)[8]) const
{
    return Bind(name, EPropertyType_Int64, out, sizeof out);
}

bool PropertyReader::BindFPoint3(const char* name, uint8_t (&out)[16]) const
{
    return Bind(name, EPropertyType_FPoint3, out, sizeof out);
}

bool PropertyReader::BindMatrix(const char* name, Matrix44& out) const
{
    static_assert(sizeof(Matrix44) == 64, "a stored matrix is 64 bytes");
    return Bind(name, EPropertyType_Matrix, &out, sizeof out);
}

bool PropertyReader::BindBlock16(const char* name, uint8_t (&out)[16]) const
{
    return Bind(name, EPropertyType_Block16, out, sizeof out);
}

bool PropertyReader::BindWord28(const char* name, uint32_t& out) const
{
    return Bind(name, EPropertyType_Word28, &out, sizeof out);
}

bool PropertyReader::BindString(const char* name, const char*& out) const
{
    uint16_t index = 0;
    if (!Bind(name, EPropertyType_String, &index, sizeof index))
        return false;
    // An index outside the table still answers true with a null string, so callers need to test
    // the pointer as well as the result.
    out = m_strings != nullptr ? m_strings->GetString(index) : nullptr;
    return true;
}

bool PropertyReader::BindLocalisedText(const char* name, TextRef& out) const
{
    int32_t number = 0;
    if (!Bind(name, EPropertyType_LocalisedString, &number, sizeof number))
        return false;
    out.SetTextId(number);
    // The number alone does not identify the text; the mission id given to BindTables says which
    // table it belongs to.
    out.SetTableKey(m_missionId);
    return true;
}

bool PropertyReader::BindName16(const char* name, uint8_t (&out)[16]) const
{
    // The none type matches any entry because Bind does not compare types; a value under 16 bytes
    // leaves the tail of the array untouched.
    return Bind(name, EPropertyType_None, out, sizeof out);
}

bool PropertyReader::BindWireCollection(const char* name, WireCollection& out) const
{
    PropertyEntryView entry;
    if (!FindTyped(name, EPropertyType_WireCollection, entry) || entry.m_size < 4 || m_wires == nullptr)
        return false;
    // The collection takes the table's current owner at this moment, so the node being initialised
    // must already be set there.
    return m_wires->GetCollection(ReadI32(entry.m_value), out);
}

bool PropertyReader::BindCounter(const char* name, CounterRef& out) const
{
    PropertyEntryView entry;
    if (!FindTyped(name, EPropertyType_Integer, entry))
        return false;
    // A value too short for an index becomes -1, which GetCounter answers with an empty reference.
    // The result is still true, as the property itself exists.
    const int32_t index = entry.m_size >= 4 ? ReadI32(entry.m_value) : -1;
    out = m_counters != nullptr ? m_counters->GetCounter(index) : CounterRef();
    return true;
}

bool PropertyReader::BindActorSet(const char* name, ActorSetView& out) const
{
    PropertyEntryView entry;
    if (!FindTyped(name, EPropertyType_Integer, entry) || entry.m_size < 4 || m_sets == nullptr)
        return false;
    return m_sets->GetSet(ReadI32(entry.m_value), out);
}

// Resolves a stored index in three ways: 0 and above through the actor list, kPlayerActor through
// the world, and other negatives as no actor when noneIsTrue is set. On false, out is not written.
bool PropertyReader::BindActorEntry(const PropertyEntryView& entry, EntityInstance*& out, bool noneIsTrue) const
{
    const int32_t index = entry.m_size >= 4 ? ReadI32(entry.m_value) : kNoActor;
    EntityInstance* found = nullptr;
    if (index >= 0)
        found = m_actors != nullptr ? m_actors->GetInstance(index) : nullptr;
    else if (index == kPlayerActor)
    {
        const auto* const world = GetService<GameWorld>(EWorldService_GameWorld);
        found = world != nullptr ? world->GetPlayerInstance() : nullptr;
    }
    else if (noneIsTrue)
    {
        out = nullptr;
        return true;
    }
    // Also reached for a valid index whose list entry is null, so a record without an instance
    // counts as not found.
    if (found == nullptr)
        return false;
    out = found;
    return true;
}

bool PropertyReader::BindActor(const char* name, EntityInstance*& out) const
{
    PropertyEntryView entry;
    return FindTyped(name, EPropertyType_ActorReference, entry) && BindActorEntry(entry, out, false);
}

bool PropertyReader::BindActorOrNone(const char* name, EntityInstance*& out) const
{
    PropertyEntryView entry;
    if (!FindTyped(name, EPropertyType_ActorReference, entry))
        return false;
    // An actor that cannot be resolved becomes null instead of a failure, so false means only that
    // the property is absent or of another type. BindActor differs in leaving out unchanged when
    // it fails.
    if (!BindActorEntry(entry, out, true))
        out = nullptr;
    return true;
}

bool PropertyReader::BindPairLists(const char* name, PropertyPairLists& out) const
{
    PropertyEntryView entry;
    if (!Find(name, entry))
        return false;
    // The count is one signed byte, so a stored 200 reads as -56 and is then raised to 0.
    const int32_t stored = entry.m_size >= 1 ? int32_t(int8_t(entry.m_value[0])) : 0;
    const uint64_t listed = uint64_t(std::max(stored, 0));
    // Both arrays lie after the header, the second after all `stored` words of the first.
    const uint64_t words = entry.m_size > kListHeaderBytes ? (entry.m_size - kListHeaderBytes) / 4 : 0;
    // A pair is usable only if its second word is present too. With 5 listed pairs but 7 words
    // held, the second array starts at word 5 and has 2 words, so 2 pairs are read.
    const uint64_t readable = words > listed ? std::min(listed, words - listed) : 0;
    const uint32_t count = uint32_t(std::min<uint64_t>({listed, kMaxPairs, readable}));
    out.m_count = int32_t(count);
    const uint8_t* const first = entry.m_value + kListHeaderBytes;
    for (uint32_t i = 0; i < count; ++i)
    {
        out.m_first[i] = ReadU32(first + i * 4);
        // Steps by the listed count, not the reduced one: with 25 pairs listed and 20 kept, the
        // second array still begins at word 25.
        out.m_second[i] = ReadU32(first + (listed + i) * 4);
    }
    return true;
}

// Passing null for items yields just the count, already limited by capacity and by what the value
// holds.
bool PropertyReader::BindItems16(const char* name, int32_t& count, uint8_t (*items)[kItemBytes],
                                 uint32_t capacity) const
{
    PropertyEntryView entry;
    if (!Find(name, entry))
        return false;
    const int32_t stored = entry.m_size >= 1 ? int32_t(int8_t(entry.m_value[0])) : 0;
    const uint64_t held = entry.m_size > kListHeaderBytes ? (entry.m_size - kListHeaderBytes) / kItemBytes : 0;
    const uint32_t n = uint32_t(std::min<uint64_t>({uint64_t(std::max(stored, 0)), capacity, held}));
    count = int32_t(n);
    if (n > 0 && items != nullptr)
        std::memcpy(items, entry.m_value + kListHeaderBytes, size_t(n) * kItemBytes);
    return true;
}

const char16_t* PropertyReader::GetUnicodeText(const char* name) const
{
    PropertyEntryView entry;
    if (!FindTyped(name, EPropertyType_UnicodeString, entry))
        return nullptr;
    if (reinterpret_cast<uintptr_t>(entry.m_value) % alignof(char16_t) != 0)
        return nullptr;
    // The text is answered only when its U+0000 lies within the value: a reader of it then never
    // reads past the block, whatever the value holds.
    const auto* const text = reinterpret_cast<const char16_t*>(entry.m_value);
    // The division drops an odd trailing byte, so the search covers whole characters only.
    const uint32_t units = entry.m_size / sizeof(char16_t);
    return std::find(text, text + units, char16_t(0)) != text + units ? text : nullptr;
}

const uint8_t* PropertyReader::GetRawBlock(const char* name) const
{
    PropertyEntryView entry;
    if (!FindTyped(name, EPropertyType_RawData, entry) || entry.m_size < kRawHeaderBytes)
        return nullptr;
    // The address of the value within the chunk serves as the key, which keeps the answer the same
    // across repeated calls and avoids a second copy.
    for (const PlacedBlock& placed : m_placed)
    {
        if (placed.m_value == entry.m_value)
            return placed.m_payload;
    }
    const uint32_t length = ReadU16(entry.m_value);
    const uint32_t alignment = ReadU16(entry.m_value + 2) & kRawAlignmentMask;
    // The stored form is a header, then as many padding bytes as the alignment, then the payload;
    // all three must fit in the value.
    if (uint64_t(kRawHeaderBytes) + alignment + length > entry.m_size)
        return nullptr;
    if (alignment == 0)
        return entry.m_value + kRawHeaderBytes;
    // The payload is copied once to its alignment; the loaded data stays as it was read.
    PlacedBlock placed;
    placed.m_value = entry.m_value;
    // The extra bytes leave room to move the start forward, which takes at most alignment - 1 of
    // them.
    placed.m_storage = std::make_unique<uint8_t[]>(size_t(length) + alignment);
    const uintptr_t start = reinterpret_cast<uintptr_t>(placed.m_storage.get());
    // Rounds up by division, so the alignment need not be a power of two. For 16, a start of
    // 0x1008 becomes 0x1010 and the payload begins 8 bytes into the storage.
    const uintptr_t aligned = (start + alignment - 1) / alignment * alignment;
    uint8_t* const payload = placed.m_storage.get() + (aligned - start);
    std::memcpy(payload, entry.m_value + kRawHeaderBytes + alignment, length);
    placed.m_payload = payload;
    // Growth of the vector moves the owning pointers but not the buffers they own, so payload
    // addresses given out earlier stay valid.
    m_placed.push_back(std::move(placed));
    return payload;
}

const char* PropertyTypeName(int32_t type)
{
    // The position in this list is the type number, so entries must keep their order: 7 is the
    // actor reference and 22 the raw data block. Numbers below 0 or above 22 get the fallback
    // text.
    static constexpr const char* kNames[] = {
        "no property",
        "integer property",
        "scalar property",
        "string property",
        "boolean property",
        "IPOINT2 property",
        "enum property",
        "actor reference property",
        "TextFile item property",
        "flags property",
        "FPOINT4 property",
        "audioclip property",
        "input-stream property",
        "input-stream reference property",
        "image property",
        "int64 property",
        "IPOINT3 property",
        "FPOINT3 property",
        "filename property",
        "wire-collection property",
        "localised string property",
        "unicode string property",
        "raw data block",
    };
    if (type >= 0 && type < int32_t(sizeof kNames / sizeof kNames[0]))
        return kNames[type];
    return "Invalid\\Illegal property type";
}
