/*
 * Turns a MissionSpec into the bytes of a mission file. BuildChunks makes a tree of tagged chunks,
 * WriteImage packs that tree into nested archives, and Write adds a check of the finished image;
 * WriteAsset wraps mission bytes in one more archive. Names and string values are gathered in one
 * list while the property chunks are built, and the chunks refer to them by index.
 */
#include "tools/content/MissionFileWriter.h"

#include "core/files/ChunkArchiveWriter.h"
#include "missions/files/MissionFileCheck.h"
#include "missions/files/MissionFileLayout.h"

#include <cstring>

using namespace MissionFileLayout;
using MissionFileWriter::Append;

namespace
{
constexpr uint8_t kChunkVersion = 1;

// Returns the index of the text, adding it at the end if it is new, so equal texts share one
// entry: "a", "b", "a" give 0, 1, 0. Indexes already handed out stay valid because the list only
// grows.
uint16_t StringIndex(std::vector<std::string>& strings, const std::string& text)
{
    for (size_t i = 0; i < strings.size(); ++i)
    {
        if (strings[i] == text)
            return uint16_t(i);
    }
    strings.push_back(text);
    return uint16_t(strings.size() - 1);
}

// Writes the record count, then for each record its property count and properties: type, a zero
// byte, name index, value size, value, padding. Records carry no id here; they match those of
// RecordsChunk by position, so both must be built from the same list.
std::vector<uint8_t> PropertiesChunk(const std::vector<MissionRecordSpec>& records, std::vector<std::string>& strings)
{
    std::vector<uint8_t> bytes;
    Append<uint32_t>(bytes, uint32_t(records.size()));
    for (const MissionRecordSpec& record : records)
    {
        Append<uint32_t>(bytes, uint32_t(record.m_properties.size()));
        for (const MissionPropertySpec& property : record.m_properties)
        {
            std::vector<uint8_t> value = property.m_value;
            if (property.m_type == EPropertyType_String)
            {
                // A string property stores the two-byte index of m_text, and its m_value is
                // ignored. The value's text enters the list before the property's name, which
                // affects the numbering.
                value.clear();
                Append<uint16_t>(value, StringIndex(strings, property.m_text));
            }
            bytes.push_back(property.m_type);
            bytes.push_back(0);
            Append<uint16_t>(bytes, StringIndex(strings, property.m_name));
            Append<uint32_t>(bytes, uint32_t(value.size()));
            bytes.insert(bytes.end(), value.begin(), value.end());
            // Pads relative to the start of the chunk. The size written above leaves the padding
            // out, so a reader has to round up to find the next property.
            while (bytes.size() % kEntryAlignment != 0)
                bytes.push_back(0);
        }
    }
    return bytes;
}

// Writes the count and fixed-size records: 16 bytes for an actor, 12 for a node, which lacks
// m_word.
std::vector<uint8_t> RecordsChunk(const std::vector<MissionRecordSpec>& records, bool actors)
{
    std::vector<uint8_t> bytes;
    Append<uint32_t>(bytes, uint32_t(records.size()));
    for (const MissionRecordSpec& record : records)
    {
        bytes.insert(bytes.end(), {record.m_type, 0, 0, 0});
        if (actors)
            Append<uint32_t>(bytes, record.m_word);
        // The second word goes before the first; this is the file's order.
        Append<uint32_t>(bytes, record.m_wordB);
        Append<uint32_t>(bytes, record.m_wordA);
    }
    return bytes;
}

std::vector<uint8_t> StringsChunk(const std::vector<std::string>& strings)
{
    std::vector<uint8_t> bytes;
    Append<uint32_t>(bytes, uint32_t(strings.size()));
    // Offsets count from the start of the chunk, so the first text lies behind the count and the
    // whole offset table. With four bytes for each, "ab" and "c" get offsets 12 and 15, the zero
    // terminator included.
    uint32_t offset = kCountBytes + uint32_t(strings.size()) * kStringOffsetBytes;
    for (const std::string& text : strings)
    {
        Append<uint32_t>(bytes, offset);
        offset += uint32_t(text.size() + 1);
    }
    for (const std::string& text : strings)
    {
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
    }
    return bytes;
}

// Declared ahead because ImageOf and AddChunks call each other, once for each level of nesting.
bool AddChunks(ChunkArchiveWriter& writer, const std::vector<MissionChunkBytes>& chunks, std::string& error);

bool ImageOf(const std::vector<MissionChunkBytes>& chunks, std::vector<uint8_t>& out, std::string& error)
{
    ChunkArchiveWriter writer(EChunkLayout_Image);
    return AddChunks(writer, chunks, error) && writer.Write(out, error);
}

// Adds the chunks in the order given. A chunk with children is stored as an archive of them, and
// its own m_bytes are then ignored.
bool AddChunks(ChunkArchiveWriter& writer, const std::vector<MissionChunkBytes>& chunks, std::string& error)
{
    for (const MissionChunkBytes& chunk : chunks)
    {
        // Declared outside the branch because bytes may point to it until AddEntry has been
        // called.
        std::vector<uint8_t> image;
        const std::vector<uint8_t>* bytes = &chunk.m_bytes;
        if (!chunk.m_children.empty())
        {
            if (!ImageOf(chunk.m_children, image, error))
                return false;
            bytes = &image;
        }
        // The tag's four bytes in memory order serve as the entry's name; the fifth stays zero to
        // end the string.
        char name[5] = {};
        std::memcpy(name, &chunk.m_tag, 4);
        if (!writer.AddEntry(chunk.m_tag, kChunkVersion, bytes->data(), uint32_t(bytes->size()), name))
        {
            error = std::string("cannot add the mission chunk ") + name;
            return false;
        }
    }
    return true;
}
} // namespace

namespace MissionFileWriter
{
// Lays out each chunk's bytes without packing them. Optional values are written as a count of 1 or
// 0 followed by the value if there is one, and a negative number in the spec means none.
std::vector<MissionChunkBytes> BuildChunks(const MissionSpec& spec)
{
    std::vector<std::string> strings;
    // Both property chunks must be built before StringsChunk runs below, since they fill the list
    // it writes. Swapping the two would renumber the strings.
    const std::vector<uint8_t> actorProperties = PropertiesChunk(spec.m_actors, strings);
    const std::vector<uint8_t> nodeProperties = PropertiesChunk(spec.m_nodes, strings);

    std::vector<uint8_t> bank;
    Append<uint32_t>(bank, spec.m_streamedBank >= 0 ? 1 : 0);
    if (spec.m_streamedBank >= 0)
        Append<int32_t>(bank, spec.m_streamedBank);
    std::vector<uint8_t> wires;
    Append<uint32_t>(wires, uint32_t(spec.m_wireCollections.size()));
    for (const auto& collection : spec.m_wireCollections)
    {
        Append<uint32_t>(wires, uint32_t(collection.size()));
        for (const auto& [kind, target] : collection)
        {
            // A wire takes four bytes: kind, a zero byte and the 16-bit target.
            wires.insert(wires.end(), {kind, 0});
            Append<uint16_t>(wires, target);
        }
    }
    std::vector<uint8_t> entries;
    Append<uint32_t>(entries, uint32_t(spec.m_nodeEntries.size()));
    for (const uint16_t node : spec.m_nodeEntries)
    {
        // The node index is followed by 16 zero bits, making each entry four bytes.
        Append<uint16_t>(entries, node);
        Append<uint16_t>(entries, 0);
    }
    std::vector<uint8_t> info;
    Append<uint16_t>(info, spec.m_id);
    info.insert(info.end(), spec.m_info.begin(), spec.m_info.end());
    std::vector<uint8_t> counters;
    Append<uint32_t>(counters, uint32_t(spec.m_counters.size()));
    for (const auto& [id, value] : spec.m_counters)
    {
        Append<int16_t>(counters, id);
        Append<int16_t>(counters, value);
    }
    std::vector<uint8_t> sets;
    Append<uint32_t>(sets, uint32_t(spec.m_actorSets.size()));
    for (const auto& set : spec.m_actorSets)
    {
        Append<uint32_t>(sets, uint32_t(set.size()));
        for (const uint32_t member : set)
            Append<uint32_t>(sets, member);
    }
    std::vector<uint8_t> banks;
    Append<uint32_t>(banks, uint32_t(spec.m_soundBanks.size()));
    for (const uint32_t id : spec.m_soundBanks)
        Append<uint32_t>(banks, id);
    std::vector<uint8_t> animation;
    // The flag takes 32 bits but the animation 16, so this chunk is four or six bytes long.
    Append<int32_t>(animation, spec.m_animation >= 0 ? 1 : 0);
    if (spec.m_animation >= 0)
        Append<int16_t>(animation, int16_t(spec.m_animation));

    return {
        {kStreamedBankTag, bank, {}},
        {kActorChunkTag,
         {},
         {{kActorRecordsTag, RecordsChunk(spec.m_actors, true), {}}, {kPropertiesTag, actorProperties, {}}}},
        {kNodeChunkTag,
         {},
         {{kNodeRecordsTag, RecordsChunk(spec.m_nodes, false), {}}, {kPropertiesTag, nodeProperties, {}}}},
        {kStringsTag, StringsChunk(strings), {}},
        {kWireCollectionsTag, wires, {}},
        {kNodeEntriesTag, entries, {}},
        {kInfoTag, info, {}},
        {kCountersTag, counters, {}},
        {kActorSetsTag, sets, {}},
        {kSoundBanksTag, banks, {}},
        {kAnimationTag, animation, {}},
    };
}

// Packs twice: the chunks become one archive, which is then the single entry of an outer one. If
// the inner step fails, out is left untouched.
bool WriteImage(const std::vector<MissionChunkBytes>& chunks, std::vector<uint8_t>& out, std::string& error)
{
    std::vector<uint8_t> mission;
    if (!ImageOf(chunks, mission, error))
        return false;
    return ImageOf({MissionChunkBytes{kMissionDataTag, mission, {}}}, out, error);
}

bool Write(const MissionSpec& spec, std::vector<uint8_t>& out, std::string& error)
{
    if (!WriteImage(BuildChunks(spec), out, error))
        return false;
    // Checks the packed bytes rather than the spec. When a fault is found out still holds the
    // image, so callers must go by the return value.
    const EMissionFileFault fault = CheckMissionImage(out.data(), out.size());
    if (fault != EMissionFileFault_None)
    {
        error = std::string("mission ") + std::to_string(spec.m_id) + ": " + MissionFileFaultText(fault);
        return false;
    }
    return true;
}

// Wraps the bytes under the mission tag without checking them; that is done in Write.
bool WriteAsset(const std::vector<uint8_t>& mission, std::vector<uint8_t>& out, std::string& error)
{
    return ImageOf({MissionChunkBytes{kMissionTag, mission, {}}}, out, error);
}
} // namespace MissionFileWriter
