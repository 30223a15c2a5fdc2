/*
 * Turns the missions of a package or a bare chunk archive into JSON lines. An entry tagged "SSIC"
 * marks a package, whose spool index leads to the asset archives; without it the file's own
 * entries are searched. Both routes fill one list of FoundMission, which is checked in full and
 * then printed mission by mission through a MissionInstance. Actors and nodes are printed by
 * walking a table and a property reader in step, so the reader has to be rewound first and moved
 * on once per record.
 */
#include "tools/MissionCommand.h"

#include "core/files/ChunkArchive.h"
#include "core/files/FourCC.h"
#include "missions/files/MissionFileLayout.h"
#include "missions/files/MissionInstance.h"
#include "missions/files/MissionNodeTypes.h"
#include "tools/CommandFiles.h"
#include "world/Spooling/SpoolIndex.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace MissionFileLayout;

const char* const kMissionUsage =
    "  mission FILE           print each mission of a mission package or archive as one JSON line\n";

namespace
{
// 1 GiB, the size limit for reading the file.
constexpr uint64_t kMaxFileBytes = uint64_t(1) << 30;

/// One "EM__" entry found in the file.
struct FoundMission
{
    int32_t m_asset = -1; ///< the package's asset id; -1 in a bare archive
    uint32_t m_entry = 0; ///< the entry of the file that holds it
    // Borrowed from ChunkArchive::EntryData, not owned: the file's bytes have to stay in place
    // until MissionJson has run.
    const uint8_t* m_data = nullptr;
    uint64_t m_size = 0;
};

int Refuse(const std::string& file, const std::string& what)
{
    std::fprintf(stderr, "tamsol-data mission: %s: %s\n", file.c_str(), what.c_str());
    return 1;
}

// A quoted string with two lowercase digits per byte, high half first: the bytes 0x0a, 0xf3 give
// "0af3". A size of 0 gives an empty pair of quotes.
std::string Hex(const uint8_t* bytes, uint32_t size)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text = "\"";
    for (uint32_t i = 0; i < size; ++i)
    {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text + "\"";
}

// An array of 32-bit words; the caller makes sure that count * 4 bytes are there. isFloat wins
// over isSigned. The word 0xFFFFFFFF prints as -1 when signed and as 4294967295 when not.
std::string Words(const uint8_t* bytes, uint32_t count, bool isFloat, bool isSigned)
{
    std::string text = "[";
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t word = ReadU32(bytes + i * 4);
        float real = 0.0f;
        // Copies the bits rather than converting the number: the word 0x3F800000 becomes 1.0, not
        // 1065353216.
        std::memcpy(&real, &word, 4);
        text += (i > 0 ? ", " : "") + (isFloat    ? JsonFloat(real)
                                       : isSigned ? std::to_string(int32_t(word))
                                                  : std::to_string(word));
    }
    return text + "]";
}

/// A type-21 value as the game answers it: the characters up to the U+0000 within the value, or
/// null when the value holds none.
std::string UnicodeTextJson(const uint8_t* value, uint32_t size)
{
    std::u16string text;
    // Takes whole 16-bit units only. With a size of 5 the units at 0 and 2 are read and the last
    // byte is left alone; a size below 2 reads nothing and ends at null.
    for (uint32_t i = 0; i + 1 < size; i += 2)
    {
        const char16_t c = char16_t(ReadU16(value + i));
        if (c == 0)
            return JsonText16(text);
        text += c;
    }
    return "null";
}

/// A property's value: numbers for the types that are numbers, text for strings, else hex bytes.
std::string ValueJson(const PropertyEntryView& entry, const MissionStringTable& strings)
{
    const uint32_t size = entry.m_size;
    const uint8_t* const value = entry.m_value;
    // The type picks the form and the size has to fit it. For the number and string types a size
    // that does not fit falls back to hex, so the listing still shows the bytes the file holds.
    switch (entry.m_type)
    {
    case EPropertyType_Integer:
    case EPropertyType_Enum:
    case EPropertyType_ActorReference:
    case EPropertyType_WireCollection:
    case EPropertyType_LocalisedString:
        return size == 4 ? std::to_string(int32_t(ReadU32(value))) : Hex(value, size);
    case EPropertyType_Flags:
    case EPropertyType_Word28:
        // Unsigned, unlike the group above: a word with just its top bit set prints as 2147483648
        // here and would print as -2147483648 there.
        return size == 4 ? std::to_string(ReadU32(value)) : Hex(value, size);
    case EPropertyType_Scalar:
    {
        float real = 0.0f;
        std::memcpy(&real, value, sizeof real);
        return size == 4 ? JsonFloat(real) : Hex(value, size);
    }
    case EPropertyType_Boolean:
        // Bound by its first byte alone, whatever the size; a value without one binds nothing.
        return size == 0 ? "null" : value[0] != 0 ? "true" : "false";
    case EPropertyType_String:
    {
        // The value is a 16-bit index into the mission's string table, not the text itself.
        // Another size, or an index for which the table answers null, prints the raw bytes
        // instead.
        const char* const text = size == 2 ? strings.GetString(ReadU16(value)) : nullptr;
        return text != nullptr ? JsonText(text) : Hex(value, size);
    }
    case EPropertyType_IPoint2:
    case EPropertyType_IPoint3:
        // The number of words comes from the size, not from the type: 8 bytes print two numbers,
        // 12 bytes three, and none an empty array.
        return size % 4 == 0 ? Words(value, size / 4, false, true) : Hex(value, size);
    case EPropertyType_FPoint4:
    case EPropertyType_FPoint3:
    case EPropertyType_Matrix:
    case EPropertyType_Block16:
        return size % 4 == 0 ? Words(value, size / 4, true, false) : Hex(value, size);
    case EPropertyType_TextFileItem:
        // Two signed 16-bit halves, in the order they are stored: a first half of 0xFFFF prints as
        // -1.
        return size == 4 ? "[" + std::to_string(int16_t(ReadU16(value))) + ", " +
                               std::to_string(int16_t(ReadU16(value + 2))) + "]"
                         : Hex(value, size);
    case EPropertyType_UnicodeString:
        return UnicodeTextJson(value, size);
    default:
        return Hex(value, size);
    }
}

// Lists the entries of the block the reader stands on and does not move it; the caller picks the
// block with Rewind and NextBlock. The list ends at the first index GetEntry refuses.
std::string PropertiesJson(const PropertyReader& reader, const MissionStringTable& strings)
{
    std::string text = "[";
    PropertyEntryView entry;
    for (uint32_t i = 0; reader.GetEntry(i, entry); ++i)
    {
        const char* const name = strings.GetString(entry.m_nameIndex);
        // A name index the string table cannot answer prints null, which keeps the entry and its
        // value in the list.
        text += std::string(i > 0 ? ", " : "") + "{\"name\": " + (name != nullptr ? JsonText(name) : "null") +
                ", \"type\": " + std::to_string(entry.m_type) + ", \"value\": " + ValueJson(entry, strings) + "}";
    }
    return text + "]";
}

// The wires of the reader's current block as [kind, target] pairs. A block from which no wire
// collection can be bound gives an empty array, the same as a collection with a count of 0.
std::string WiresJson(const PropertyReader& reader)
{
    WireCollection wires;
    if (!reader.BindWireCollection("pWireCollection", wires))
        return "[]";
    std::string text = "[";
    for (uint32_t i = 0; i < wires.m_count; ++i)
        text += std::string(i > 0 ? ", " : "") + "[" + std::to_string(wires.WireKind(i)) + ", " +
                std::to_string(wires.WireTarget(i)) + "]";
    return text + "]";
}

std::string ActorsJson(MissionInstance& mission)
{
    MissionActorTable& actors = mission.Actors();
    PropertyReader& reader = mission.ActorProperties();
    // The reader belongs to the mission and keeps its position between calls, so the walk starts
    // by putting it back on the first block.
    reader.Rewind();
    std::string text = "[";
    // Block i of the reader holds the properties of actor i. NextBlock stands in the loop header
    // so that the two advance together; a step left out would give every later actor the
    // properties of another.
    for (uint32_t i = 0; i < actors.Count(); ++i, reader.NextBlock())
    {
        const uint8_t type = actors.GetType(i);
        const MissionActorClass actorClass = MissionActorTypeToClass(type);
        text += std::string(i > 0 ? ", " : "") + "{\"index\": " + std::to_string(i) +
                ", \"type\": " + std::to_string(type) +
                ", \"class\": " + (actorClass.m_className != nullptr ? JsonText(actorClass.m_className) : "null") +
                ", \"object\": " +
                (actorClass.m_objectType != kNoClassObjectType ? std::to_string(actorClass.m_objectType) : "null") +
                ", \"words\": [" + std::to_string(actors.GetActorWord(i)) + ", " + std::to_string(actors.GetWordB(i)) +
                ", " + std::to_string(actors.GetWordA(i)) +
                "], \"properties\": " + PropertiesJson(reader, mission.Strings()) + "}";
    }
    return text + "]";
}

// Pairs node i with block i of the node reader, as ActorsJson does for actors. The type lookup
// here answers the object type itself, with kNoClassObjectType printed as null.
std::string NodesJson(MissionInstance& mission)
{
    MissionNodeTable& nodes = mission.Nodes();
    PropertyReader& reader = mission.NodeProperties();
    reader.Rewind();
    std::string text = "[";
    for (uint32_t i = 0; i < nodes.Count(); ++i, reader.NextBlock())
    {
        const uint8_t type = nodes.GetType(i);
        const int32_t objectType = MissionNodeTypeToClass(type);
        text += std::string(i > 0 ? ", " : "") + "{\"index\": " + std::to_string(i) +
                ", \"type\": " + std::to_string(type) + ", \"name\": " + JsonText(MissionNodeTypeName(type)) +
                ", \"object\": " + (objectType == kNoClassObjectType ? std::string("null") : std::to_string(objectType)) +
                ", \"words\": [" + std::to_string(nodes.GetWordB(i)) + ", " + std::to_string(nodes.GetWordA(i)) +
                "], \"wires\": " + WiresJson(reader) +
                ", \"properties\": " + PropertiesJson(reader, mission.Strings()) + "}";
    }
    return text + "]";
}

/// The sound bank ids of "LEPS" as the file holds them (the instance keeps only those it could
/// take a reference to).
std::string BanksJson(const FoundMission& found)
{
    std::string text = "[";
    // Visits the chunks of the raw image again instead of asking the instance. The callback
    // answers EMissionFileFault_None for each chunk, matching or not, so it never reports a fault
    // to the walk.
    WalkMissionChunks(found.m_data, found.m_size, [&text](const MissionChunk& chunk) {
        if (chunk.m_place == EMissionChunkPlace_Mission && chunk.m_tag == kSoundBanksTag)
        {
            // Starts the list afresh, so if the walk meets more than one matching chunk the last
            // one is printed rather than a run of them all.
            text = "[";
            // The chunk opens with its count, and the ids follow from kCountBytes on, four bytes
            // apart: id 2 lies at kCountBytes + 8.
            const uint32_t count = ReadU32(chunk.m_data);
            for (uint32_t i = 0; i < count; ++i)
                text += (i > 0 ? ", " : "") + std::to_string(ReadU32(chunk.m_data + kCountBytes + i * 4));
        }
        return EMissionFileFault_None;
    });
    return text + "]";
}

// Builds the whole line while the instance is attached to the image, then detaches it.
// RunMissionCommand calls this only after CheckMissionImage has accepted every mission in the
// list.
std::string MissionJson(const FoundMission& found)
{
    MissionInstance mission;
    mission.Attach(found.m_data, found.m_size);
    const uint32_t id = mission.GetMissionId();
    std::string text = "{\"id\": " + (id == kNoMissionId ? std::string("null") : std::to_string(id)) +
                       ", \"asset\": " + (found.m_asset >= 0 ? std::to_string(found.m_asset) : "null");
    text += ", \"strings\": [";
    for (uint32_t i = 0; i < mission.Strings().Count(); ++i)
        text += (i > 0 ? ", " : "") + JsonText(mission.Strings().GetString(int32_t(i)));
    text += "], \"counters\": [";
    for (uint32_t i = 0; i < mission.Counters().Count(); ++i)
    {
        const CounterRef counter = mission.Counters().GetCounter(int32_t(i));
        text += std::string(i > 0 ? ", " : "") + "[" + std::to_string(counter.GetId()) + ", " +
                std::to_string(counter.GetValue()) + "]";
    }
    text += "], \"sets\": [";
    ActorSetView set;
    // No count is asked for: the loop ends at the first index GetSet refuses. A set without
    // members prints as an empty array, so the positions of the sets are kept.
    for (int32_t i = 0; mission.ActorSets().GetSet(i, set); ++i)
    {
        text += std::string(i > 0 ? ", " : "") + "[";
        for (uint32_t member = 0; member < set.m_count; ++member)
            text += (member > 0 ? ", " : "") + std::to_string(set.MemberIndex(member));
        text += "]";
    }
    text += "], \"banks\": " + BanksJson(found);
    text += ", \"streamed_bank\": " + std::to_string(mission.StreamedBank().GetBankId());
    // The id counts only when the mission has an animation; otherwise null is printed in place of
    // whatever the id getter answers.
    text += ", \"animation\": " +
            (mission.GetAnimationCount() > 0 ? std::to_string(mission.GetAnimationId()) : std::string("null"));
    text += ", \"actors\": " + ActorsJson(mission) + ", \"nodes\": " + NodesJson(mission) + "}";
    // Comes last because the getters above read through the attached chunk; the text already holds
    // its own copy of all it needs.
    mission.DetachChunk();
    return text;
}

/// The "EM__" entries of an archive image.
void FindMissions(const ChunkArchive& archive, int32_t asset, uint32_t entry, std::vector<FoundMission>& out)
{
    for (uint32_t i = 0; i < archive.EntryCount(); ++i)
    {
        if (archive.EntryTag(i) == kMissionTag)
            out.push_back(FoundMission{asset, asset >= 0 ? entry : i, archive.EntryData(i), archive.EntrySize(i)});
    }
}

/// The missions of a spool package's assets; false with a reason.
bool FindPackageMissions(const ChunkArchive& package, uint32_t indexEntry, std::vector<FoundMission>& out,
                         std::string& reason)
{
    ChunkArchive index;
    const DataBounds indexData = package.EntryBounds(indexEntry);
    uint32_t listEntry = 0;
    // The order matters: the bounds are tested before they are attached, and the list is looked
    // for only in an archive that did attach.
    if (indexData.IsEmpty() || !index.AttachImage(indexData.Data(), indexData.Size()) ||
        !FindEntryWithTag(index, fourCC("SSLP"), listEntry))
    {
        reason = "its index entry holds no \"SSLP\" index";
        return false;
    }
    const DataBounds list = index.EntryBounds(listEntry);
    SpoolIndex::Header header;
    const SpoolIndex::EFault fault = SpoolIndex::ReadHeader(list, header);
    if (fault != SpoolIndex::EFault_None)
    {
        reason = SpoolIndex::FaultText(fault);
        return false;
    }
    std::vector<SpoolIndex::Record> records;
    for (uint32_t i = 0; i < header.m_count; ++i)
    {
        const SpoolIndex::Record record = SpoolIndex::ReadRecord(list, i);
        // records holds the entries accepted so far, so each record is checked against the ones
        // before it and joins them only after passing. The first is checked against an empty list.
        const SpoolIndex::EAssetFault assetFault = SpoolIndex::CheckRecord(header, record, package, records);
        if (assetFault != SpoolIndex::EAssetFault_None)
        {
            reason = "asset " + std::to_string(record.m_id) + ": " + SpoolIndex::AssetFaultText(assetFault);
            return false;
        }
        records.push_back(record);
        const DataBounds asset = package.EntryBounds(record.m_entryIndex);
        // The missions' data lie in the file's bytes: the asset's archive need not outlive this.
        ChunkArchive image;
        if (asset.IsEmpty() || !image.AttachImage(asset.Data(), asset.Size()))
        {
            // A failure here leaves the missions of earlier assets in out; the caller gives the
            // whole file up, so they are not printed.
            reason = "asset " + std::to_string(record.m_id) + ": not a chunk archive image";
            return false;
        }
        FindMissions(image, record.m_id, record.m_entryIndex, out);
    }
    return true;
}
} // namespace

int RunMissionCommand(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const std::string file = argv[2];
    std::vector<uint8_t> bytes;
    std::string error;
    ChunkArchive archive;
    if (!ReadChunkImageFile(file, kMaxFileBytes, bytes, archive, error))
        return Refuse(file, error);
    std::vector<FoundMission> missions;
    uint32_t indexEntry = 0;
    // The index entry decides how the file is read. Once it is found there is no fallback: a
    // package with a bad index is refused, not searched as a bare archive.
    if (FindEntryWithTag(archive, fourCC("SSIC"), indexEntry))
    {
        if (!FindPackageMissions(archive, indexEntry, missions, error))
            return Refuse(file, error);
    }
    else
    {
        FindMissions(archive, -1, 0, missions);
    }
    // Every mission is checked before any is printed: a refused file prints nothing but its reason.
    for (const FoundMission& mission : missions)
    {
        const EMissionFileFault fault = CheckMissionImage(mission.m_data, mission.m_size);
        // Names the asset when there is one, else the entry, so the message points to something
        // that can be found in the file.
        if (fault != EMissionFileFault_None)
            return Refuse(file, (mission.m_asset >= 0 ? "asset " + std::to_string(mission.m_asset)
                                                      : "entry " + std::to_string(mission.m_entry)) +
                                    ": " + MissionFileFaultText(fault));
    }
    for (const FoundMission& mission : missions)
        std::printf("%s\n", MissionJson(mission).c_str());
    return 0;
}
