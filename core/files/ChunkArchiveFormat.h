#pragma once

#include "core/files/FourCC.h"

#include <cstdint>

// The chunk archive file, shared by the reader (the game) and the writer (the content builder).
// All integers are little-endian.
//
//   header, 16 bytes at 0:   u32 magic "CHNK" | u32 total size | u32 entry count N | u32 version
//                            (version: low 31 bits 1-3, top bit set = packed)
//   N entries, 16 bytes each from 16:
//     +0  u32 tag           +4  u32 offset of the entry's block from the file start
//     +8  u8  entry version (the chunk kind's layout, checked by the kind's reader)
//     +9  u8  name length   +10 u8 alignment shift (A = 1 << shift)   +11 u8 reserved (0)
//     +12 u32 data size (bytes, without the name)
//   block at its offset:     data | name (no terminator) | 0x3E filler up to the stored size
//
//   stored size = round up (data size + (name length rounded up to 4)) to A
//   buffer size = round up (stored size) to the block size (2048 unless named otherwise)
//
// Archives read streamed have every entry offset on a 2048-byte block. In a packed archive an
// entry's bytes run from its offset to the next entry's (the last to the file's end, padded to
// 2048): one LZRW3-A block that expands to the stored block when the word at byte 4 is the stored
// size and the 12-byte block header is sound, otherwise the stored block itself.

/// One entry of the table, exactly as the file lays it out.
struct ChunkEntryRecord
{
    uint32_t m_tag = 0;
    uint32_t m_offset = 0;          ///< bytes from the file start (the image start in memory)
    uint8_t m_version = 0;          ///< layout version of the chunk kind
    uint8_t m_nameLength = 0;       ///< bytes, 0-255
    uint8_t m_alignmentShift = 0;   ///< the block starts at a multiple of 1 << shift
    uint8_t m_reserved = 0;         ///< 0 in files; ChunkArchive sets 1 for entries of an attached image
    uint32_t m_dataSize = 0;        ///< bytes, without the name
};
static_assert(sizeof(ChunkEntryRecord) == 16);

namespace ChunkFormat
{
constexpr uint32_t kMagic = fourCC("CHNK");
constexpr uint32_t kHeaderBytes = 16;
constexpr uint32_t kEntryBytes = 16;
constexpr uint32_t kPackedFlag = 0x80000000u;   ///< top bit of the version word
constexpr uint32_t kVersionMask = 0x7FFFFFFFu;
constexpr uint32_t kOldestVersion = 1;
constexpr uint32_t kCurrentVersion = 3;         ///< the only version the game reads
constexpr uint32_t kStreamBlockBytes = 2048;    ///< streamed entries start on these blocks
constexpr uint32_t kNameRoundingBytes = 4;      ///< the name length counts rounded up to this
constexpr uint8_t kFillerByte = 0x3E;           ///< fills a block from its name to its stored size
constexpr uint8_t kImageOwnedMark = 1;          ///< reserved byte of an attached image's entries
constexpr uint32_t kMaxAlignmentShift = 31;     ///< shifts of 32 or more are refused
constexpr uint32_t kMaxNameBytes = 255;
/// Byte of a packed entry's bytes that holds the expanded length of an LZRW3-A block.
constexpr uint32_t kPackedLengthOffset = 4;

// Header field offsets.
constexpr uint32_t kTotalSizeOffset = 4;
constexpr uint32_t kEntryCountOffset = 8;
constexpr uint32_t kVersionOffset = 12;

inline uint32_t ReadU32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void WriteU32(uint32_t value, uint8_t* p)
{
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
    p[2] = uint8_t(value >> 16);
    p[3] = uint8_t(value >> 24);
}

/// `value` rounded up to a multiple of `granule` (not 0); 64-bit so that no sum wraps.
constexpr uint64_t RoundUp(uint64_t value, uint64_t granule)
{
    return (value + granule - 1) / granule * granule;
}

/// The stored size of an entry (see above); shifts over 31 are the caller's to refuse.
constexpr uint64_t StoredSize(uint32_t dataSize, uint32_t nameLength, uint32_t alignmentShift)
{
    return RoundUp(uint64_t(dataSize) + RoundUp(nameLength, kNameRoundingBytes), uint64_t(1) << alignmentShift);
}

/// The buffer an entry is read or expanded into: its stored size rounded up to whole blocks.
constexpr uint64_t BufferSize(uint64_t storedSize, uint32_t blockSize = kStreamBlockBytes)
{
    return RoundUp(storedSize, blockSize);
}

/// The version word of a header (top bit included) when `size` bytes at `header` hold the magic
/// "CHNK" and a version of 1-3; -1 otherwise. Wider than the word so that a packed version is
/// never mistaken for the failure.
int64_t HeaderVersion(const uint8_t* header, uint64_t size);

/// What the bytes of a packed entry are.
enum EPackedBytes
{
    EPackedBytes_Block,                ///< an LZRW3-A block that expands to the stored block
    EPackedBytes_Stored,               ///< the stored block itself
    EPackedBytes_CopyLengthMismatch,   ///< a copy-form block whose own length is not the stored size
};

/// What the `span` bytes of a packed entry whose stored size is `storedSize` are: an LZRW3-A block
/// when the word at byte 4 is the stored size and the block header is sound. Bytes that open with
/// a copy-form header are damaged when that header claims the stored size but does not hold it
/// (its block length says otherwise), or holds a sound copy block of another length. Anything else
/// is the stored block itself. The writer never writes a stored block that this takes for another.
EPackedBytes ClassifyPackedBytes(const uint8_t* bytes, uint64_t span, uint64_t storedSize);

static_assert(StoredSize(10, 5, 4) == 32 && BufferSize(32) == 2048);
}
