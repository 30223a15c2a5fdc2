#pragma once

#include <cstdint>

// The packed-block format shared by the expander (the game) and the packer (the content builder):
// a 12-byte header in front of an LZRW3-A stream, or in front of the source bytes themselves when
// they do not compress. All fields are little-endian.
//
//   offset 0   u8   form: 0 compressed, 1 copy
//   offset 1   u8x3 zero
//   offset 4   u32  uncompressed length (bytes)
//   offset 8   u32  block length (bytes, this header included)
//   offset 12  ...  compressed: control word + LZRW3-A items; copy: the source bytes
//
// A copy item is two bytes: (index >> 8) << 4 | (length - 3), then index & 0xFF, where the
// 12-bit index is set * 16 + slot of the hash table.

/// Form of a packed block (its first byte).
enum ELzrwForm : uint8_t
{
    ELzrwForm_Compressed = 0,
    ELzrwForm_Copy = 1,
};

/// Why a block was refused; every failure of the codec answers one of these.
enum [[nodiscard]] ELzrwError
{
    ELzrwError_None = 0,
    ELzrwError_ShortBlock,          ///< fewer than 12 bytes: no header
    ELzrwError_UnknownForm,         ///< form byte neither 0 nor 1
    ELzrwError_ReservedNotZero,     ///< bytes 1-3 of the header are not zero
    ELzrwError_BadBlockLength,      ///< block length under 12 or past the bytes available
    ELzrwError_CopyLengthMismatch,  ///< copy form whose uncompressed length is not block length - 12
    ELzrwError_ImpossibleLength,    ///< more output claimed than the stream can make
    ELzrwError_DestinationTooSmall, ///< uncompressed length exceeds the destination's capacity
    ELzrwError_StreamTruncated,     ///< the stream ends inside a control word or a copy item
    ELzrwError_OutputOverrun,       ///< the stream makes more bytes than the uncompressed length
    ELzrwError_OutputShort,         ///< the stream ends before the uncompressed length is made
    ELzrwError_InPlaceOvertaken,    ///< expanding in place would overwrite stream bytes not yet read
    ELzrwError_NotStarted,          ///< a piece was expanded without a compressed block begun
};

/// One line describing an error, for tools and reports.
const char* LzrwErrorText(ELzrwError error);

/// The header of a packed block, as read from or written to its first 12 bytes.
struct LzrwBlockHeader
{
    uint8_t m_form = ELzrwForm_Copy;
    uint32_t m_uncompressedLength = 0; ///< bytes
    uint32_t m_blockLength = 0;        ///< bytes, header included
};

namespace Lzrw3a
{
constexpr uint32_t kHeaderBytes = 12;
constexpr uint32_t kSetCount = 256;
constexpr uint32_t kSlotsPerSet = 16;
constexpr uint32_t kTableSlots = kSetCount * kSlotsPerSet; ///< 4096 pointers
constexpr uint32_t kSlotMask = kSlotsPerSet - 1;
constexpr uint32_t kHashMultiplier = 40543;
constexpr uint32_t kMinCopyBytes = 3;
constexpr uint32_t kMaxCopyBytes = 18;
constexpr uint32_t kItemsPerControlWord = 16;
constexpr uint32_t kControlWordBytes = 2;
constexpr uint32_t kCopyItemBytes = 2;
constexpr uint32_t kCopyIndexHighMask = 0xF0; ///< first copy byte: bits 8-11 of the index, shifted up by 4
constexpr uint32_t kCopyLengthMask = 0x0F;    ///< first copy byte: length - 3
constexpr uint32_t kCopyIndexLowMask = 0xFF;  ///< second copy byte: bits 0-7 of the index
/// Control-word register value once all 16 bits are used: the marker bit shifted down to bit 0.
constexpr uint32_t kControlExhausted = 1;
/// Set above the 16 bits of a fresh control word, so that exhaustion shows as kControlExhausted.
constexpr uint32_t kControlMarker = 0x10000;
/// No stream byte makes more than this many output bytes (a copy item of 18 costs 2 bytes plus
/// its control bit), so a header claiming more is damaged.
constexpr uint32_t kMaxOutputPerStreamByte = 9;

/// Every table slot points here before any data has been seen. 18 bytes, no terminator used.
extern const uint8_t kStartString[kMaxCopyBytes];

/// The set (0-255) that the three bytes at p select. Computed unsigned: the product of the
/// multiplier and a 16-bit key does not fit a signed 32-bit integer.
inline uint32_t HashSet(const uint8_t* p)
{
    const uint32_t key = (uint32_t(p[0]) << 8) ^ (uint32_t(p[1]) << 4) ^ uint32_t(p[2]);
    return ((kHashMultiplier * key) >> 4) & (kSetCount - 1);
}

/// Reads and checks the header at block, which has `available` readable bytes (the block may be
/// followed by padding). Answers ELzrwError_None and fills header when the header is sound.
ELzrwError ReadBlockHeader(const uint8_t* block, uint64_t available, LzrwBlockHeader& header);

/// Writes the 12 header bytes.
void WriteBlockHeader(const LzrwBlockHeader& header, uint8_t* block);
}
