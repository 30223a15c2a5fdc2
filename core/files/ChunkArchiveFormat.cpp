#include "core/files/ChunkArchiveFormat.h"

#include "core/files/Lzrw3aFormat.h"

namespace ChunkFormat
{
int64_t HeaderVersion(const uint8_t* header, uint64_t size)
{
    if (header == nullptr || size < kHeaderBytes || ReadU32(header) != kMagic)
        return -1;
    const uint32_t version = ReadU32(header + kVersionOffset);
    const uint32_t number = version & kVersionMask;
    if (number < kOldestVersion || number > kCurrentVersion)
        return -1;
    return int64_t(version);
}

EPackedBytes ClassifyPackedBytes(const uint8_t* bytes, uint64_t span, uint64_t storedSize)
{
    if (bytes == nullptr || span < Lzrw3a::kHeaderBytes)
        return EPackedBytes_Stored;
    const uint32_t uncompressed = ReadU32(bytes + kPackedLengthOffset);
    LzrwBlockHeader header;
    const ELzrwError error = Lzrw3a::ReadBlockHeader(bytes, span, header);
    if (uncompressed == storedSize && error == ELzrwError_None)
        return EPackedBytes_Block;
    // A stored block whose word at byte 4 happens to equal its size is not taken for a packed one
    // unless the rest of the header is sound as well; but a copy-form header (form byte and zero
    // reserved bytes) is only ever written by the packer, so its lengths must agree with the entry.
    const bool copyHeader = bytes[0] == ELzrwForm_Copy && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 0;
    if (copyHeader && (uncompressed == storedSize || error == ELzrwError_None))
        return EPackedBytes_CopyLengthMismatch;
    return EPackedBytes_Stored;
}
}
