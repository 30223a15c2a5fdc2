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

bool IsPackedBlock(const uint8_t* bytes, uint64_t span, uint64_t storedSize)
{
    if (bytes == nullptr || span < Lzrw3a::kHeaderBytes || ReadU32(bytes + kPackedLengthOffset) != storedSize)
        return false;
    // A stored block whose word at byte 4 happens to equal its size is not taken for a packed one
    // unless the rest of the header is sound as well.
    LzrwBlockHeader header;
    return Lzrw3a::ReadBlockHeader(bytes, span, header) == ELzrwError_None;
}
}
