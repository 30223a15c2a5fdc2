/*
 * Reads, checks and writes the 12-byte header in front of a packed block, and holds the start
 * string and error texts that go with the format. Reading stops at the first field that fails, so
 * each later check can rely on the earlier ones. Numbers are handled byte by byte, which makes the
 * host's byte order and the block's alignment irrelevant. Writing checks nothing: the caller
 * supplies 12 writable bytes and lengths that agree.
 */
#include "core/files/Lzrw3aFormat.h"

namespace
{
uint32_t ReadU32(const uint8_t* p)
{
    // Each byte is widened before its shift, so a top byte of 0x80 or more never lands in the sign
    // bit of an int. Bytes 0C 00 01 00 give 0x0001000C, or 65548.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void WriteU32(uint32_t value, uint8_t* p)
{
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
    p[2] = uint8_t(value >> 16);
    p[3] = uint8_t(value >> 24);
}

constexpr uint32_t kFormOffset = 0;
constexpr uint32_t kReservedOffset = 1;
constexpr uint32_t kReservedBytes = 3;
constexpr uint32_t kUncompressedLengthOffset = 4;
constexpr uint32_t kBlockLengthOffset = 8;
}

const char* LzrwErrorText(ELzrwError error)
{
    switch (error)
    {
    case ELzrwError_None: return "no error";
    case ELzrwError_ShortBlock: return "shorter than the 12-byte block header";
    case ELzrwError_UnknownForm: return "unknown block form";
    case ELzrwError_ReservedNotZero: return "reserved header bytes are not zero";
    case ELzrwError_BadBlockLength: return "block length outside the bytes available";
    case ELzrwError_CopyLengthMismatch: return "copy block length disagrees with its uncompressed length";
    case ELzrwError_ImpossibleLength: return "uncompressed length larger than the stream can make";
    case ELzrwError_DestinationTooSmall: return "uncompressed length larger than the destination";
    case ELzrwError_StreamTruncated: return "stream ends inside a control word or copy item";
    case ELzrwError_OutputOverrun: return "stream makes more bytes than its uncompressed length";
    case ELzrwError_OutputShort: return "stream ends before its uncompressed length";
    case ELzrwError_InPlaceOvertaken: return "in-place expansion would overwrite unread stream bytes";
    case ELzrwError_NotStarted: return "no compressed block begun";
    }
    return "unknown error";
}

namespace Lzrw3a
{
// As long as the longest copy, so an 18-byte match against an untouched table slot stays inside
// the array.
const uint8_t kStartString[kMaxCopyBytes] = {'1', '2', '3', '4', '5', '6', '7', '8', '9',
                                             '0', '1', '2', '3', '4', '5', '6', '7', '8'};

ELzrwError ReadBlockHeader(const uint8_t* block, uint64_t available, LzrwBlockHeader& header)
{
    if (block == nullptr || available < kHeaderBytes)
        return ELzrwError_ShortBlock;
    const uint8_t form = block[kFormOffset];
    if (form != ELzrwForm_Compressed && form != ELzrwForm_Copy)
        return ELzrwError_UnknownForm;
    for (uint32_t i = 0; i < kReservedBytes; ++i)
    {
        if (block[kReservedOffset + i] != 0)
            return ELzrwError_ReservedNotZero;
    }
    const uint32_t uncompressed = ReadU32(block + kUncompressedLengthOffset);
    const uint32_t length = ReadU32(block + kBlockLengthOffset);
    // The lower bound keeps the subtraction below from wrapping. A length below available is
    // accepted, since padding may follow the block.
    if (length < kHeaderBytes || length > available)
        return ELzrwError_BadBlockLength;
    const uint64_t payload = length - kHeaderBytes;
    if (form == ELzrwForm_Copy && uncompressed != payload)
        return ELzrwError_CopyLengthMismatch;
    // The product is 64-bit and cannot overflow. A 20-byte block has 8 payload bytes, so a claim
    // of 72 passes and 73 is refused.
    if (form == ELzrwForm_Compressed && uncompressed > payload * kMaxOutputPerStreamByte)
        return ELzrwError_ImpossibleLength;
    // Filled after the last check, so a refused block leaves the caller's header as it was.
    header.m_form = form;
    header.m_uncompressedLength = uncompressed;
    header.m_blockLength = length;
    return ELzrwError_None;
}

void WriteBlockHeader(const LzrwBlockHeader& header, uint8_t* block)
{
    block[kFormOffset] = header.m_form;
    for (uint32_t i = 0; i < kReservedBytes; ++i)
        block[kReservedOffset + i] = 0;
    WriteU32(header.m_uncompressedLength, block + kUncompressedLengthOffset);
    WriteU32(header.m_blockLength, block + kBlockLengthOffset);
}
}
