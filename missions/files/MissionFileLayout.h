#pragma once

// The byte layout of a mission archive, shared by the reader, its check, the content builder and
// the data tool. A mission is the archive entry "EM__" whose data is a chunk archive image; each
// of its "LELD" entries is again an image holding the mission chunks below; "LEAC" and "LENC" are
// images too, holding the actor (or node) records and their property blocks. All integers are
// little-endian; every offset is from the start of its chunk's data.
#include "core/files/FourCC.h"

#include <cstdint>

namespace MissionFileLayout
{
// Tags.
inline constexpr uint32_t kMissionTag = fourCC("EM__");
inline constexpr uint32_t kMissionDataTag = fourCC("LELD");
inline constexpr uint32_t kStreamedBankTag = fourCC("LESB");
inline constexpr uint32_t kActorChunkTag = fourCC("LEAC");
inline constexpr uint32_t kNodeChunkTag = fourCC("LENC");
inline constexpr uint32_t kActorRecordsTag = fourCC("LEAD");
inline constexpr uint32_t kNodeRecordsTag = fourCC("LEND");
inline constexpr uint32_t kPropertiesTag = fourCC("LEPR");
inline constexpr uint32_t kStringsTag = fourCC("LESC");
inline constexpr uint32_t kWireCollectionsTag = fourCC("LEWC");
inline constexpr uint32_t kNodeEntriesTag = fourCC("LENE");
inline constexpr uint32_t kInfoTag = fourCC("FING");
inline constexpr uint32_t kCountersTag = fourCC("LECO");
inline constexpr uint32_t kActorSetsTag = fourCC("LEAS");
inline constexpr uint32_t kSoundBanksTag = fourCC("LEPS");
inline constexpr uint32_t kAnimationTag = fourCC("LEAT");

/// Every table chunk starts with a 32-bit count.
inline constexpr uint32_t kCountBytes = 4;

// "LESC": count, count 32-bit string offsets from the chunk start, the zero-ended strings.
inline constexpr uint32_t kStringOffsetBytes = 4;
// "LESB": count; when it is not 0, the 32-bit streamed bank id at +4.
inline constexpr uint32_t kStreamedBankIdOffset = 4;
inline constexpr uint32_t kStreamedBankBytes = 8;
// "LEPS": count, count 32-bit sound bank ids.
inline constexpr uint32_t kSoundBankIdBytes = 4;
inline constexpr uint32_t kMaxSoundBanks = 48;
inline constexpr uint32_t kMaxSoundBankId = 351;
// "LEWC": count of collections, each {32-bit wire count n; n wires}.
inline constexpr uint32_t kWireBytes = 4;
inline constexpr uint32_t kWireKindOffset = 0;
inline constexpr uint32_t kWireTargetOffset = 2;
// "LECO": count, count counters {+0 i16 id, +2 i16 value}.
inline constexpr uint32_t kCounterBytes = 4;
inline constexpr uint32_t kCounterValueOffset = 2;
// "LENE": count, count records {+0 u16 node index, +2 reserved}.
inline constexpr uint32_t kNodeEntryBytes = 4;
// "LEAS": count of sets, each {32-bit member count n; n 32-bit actor indices}.
inline constexpr uint32_t kActorIndexBytes = 4;
// "LEND": count, count node records.
inline constexpr uint32_t kNodeRecordBytes = 12;
inline constexpr uint32_t kNodeTypeOffset = 0;
inline constexpr uint32_t kNodeWordBOffset = 4;
inline constexpr uint32_t kNodeWordAOffset = 8;
// "LEAD": count, count actor records.
inline constexpr uint32_t kActorRecordBytes = 16;
inline constexpr uint32_t kActorTypeOffset = 0;
inline constexpr uint32_t kActorWordOffset = 4;
inline constexpr uint32_t kActorWordBOffset = 8;
inline constexpr uint32_t kActorWordAOffset = 12;
/// Node and actor lists hold at most this many.
inline constexpr uint32_t kMaxRecords = 1024;
// "FING": +0 u16 mission id, +2 three 16-byte blocks.
inline constexpr uint32_t kInfoBytes = 50;
inline constexpr uint32_t kInfoBlockOffset = 2;
inline constexpr uint32_t kInfoBlockBytes = 48;
// "LEAT": +0 i32 count; when it is above 0, +4 i16 animation id.
inline constexpr uint32_t kAnimationIdOffset = 4;
inline constexpr uint32_t kAnimationBytes = 6;

// "LEPR": count of blocks; each block {32-bit entry count; entries}; an entry is {+0 byte type,
// +1 reserved, +2 i16 name index into "LESC", +4 32-bit value size, +8 the value}, the next entry
// starting at its start plus 8 + size rounded up to 4.
inline constexpr uint32_t kEntryTypeOffset = 0;
inline constexpr uint32_t kEntryNameOffset = 2;
inline constexpr uint32_t kEntrySizeOffset = 4;
inline constexpr uint32_t kEntryHeaderBytes = 8;
inline constexpr uint32_t kEntryAlignment = 4;
// A raw data block's value: {u16 length, u16 alignment (top bit: placed), slack, payload}.
inline constexpr uint32_t kRawHeaderBytes = 4;
inline constexpr uint32_t kRawAlignmentMask = 0x7FFF;
// A pair-list value: {signed byte n, 3 bytes, n words, n words}; an item list: {n, 3, n × 16 bytes}.
inline constexpr uint32_t kListHeaderBytes = 4;
inline constexpr uint32_t kMaxPairs = 20;
inline constexpr uint32_t kItemBytes = 16;
inline constexpr uint32_t kName16Bytes = 16;

/// The mission id of the unread "FING".
inline constexpr uint16_t kNoMissionId = 0xFFFF;
/// Actor references: the player's instance, and the builder's "none".
inline constexpr int32_t kPlayerActor = -2;
inline constexpr int32_t kNoActor = -1;

/// A chunk's bytes as read from a little-endian image (the caller checked the range).
inline uint32_t ReadU32(const uint8_t* at)
{
    return uint32_t(at[0]) | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) | (uint32_t(at[3]) << 24);
}
inline uint16_t ReadU16(const uint8_t* at)
{
    return uint16_t(at[0] | (at[1] << 8));
}
} // namespace MissionFileLayout

/// The property types a value's type byte names.
enum EPropertyType : int32_t
{
    EPropertyType_None = 0,
    EPropertyType_Integer = 1,
    EPropertyType_Scalar = 2,
    EPropertyType_String = 3,
    EPropertyType_Boolean = 4,
    EPropertyType_IPoint2 = 5,
    EPropertyType_Enum = 6,
    EPropertyType_ActorReference = 7,
    EPropertyType_TextFileItem = 8,
    EPropertyType_Flags = 9,
    EPropertyType_FPoint4 = 10,
    EPropertyType_AudioClip = 11,
    EPropertyType_InputStream = 12,
    EPropertyType_InputStreamReference = 13,
    EPropertyType_Image = 14,
    EPropertyType_Int64 = 15,
    EPropertyType_IPoint3 = 16,
    EPropertyType_FPoint3 = 17,
    EPropertyType_FileName = 18,
    EPropertyType_WireCollection = 19,
    EPropertyType_LocalisedString = 20,
    EPropertyType_UnicodeString = 21,
    EPropertyType_RawData = 22,
    // Used by binders only.
    EPropertyType_Matrix = 23,
    EPropertyType_Block16 = 24,
    EPropertyType_Word28 = 28,
};

/// The name of a property type; "Invalid\Illegal property type" for any other number.
const char* PropertyTypeName(int32_t type);
