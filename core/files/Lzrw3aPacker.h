#pragma once

#include "core/files/Lzrw3aFormat.h"

#include <cstdint>

/// The LZRW3-A packer of the content builder: writes packed blocks that LzrwCodec expands.
/// It keeps the same hash table and table updates as the expander, item for item.
class LzrwPacker
{
public:
    /// The most bytes a packed block of sourceLength bytes can take, either form.
    static uint64_t MaxBlockBytes(uint32_t sourceLength);

    /// Packs into the compressed form regardless of the result's size or in-place fitness.
    /// Answers the block length, or 0 when capacity is below MaxBlockBytes.
    uint32_t PackCompressed(const uint8_t* source, uint32_t sourceLength, uint8_t* block, uint64_t capacity);

    /// Writes the copy form. Answers the block length (sourceLength + 12), or 0 when it does not fit.
    static uint32_t PackCopy(const uint8_t* source, uint32_t sourceLength, uint8_t* block, uint64_t capacity);

    /// Packs one block: the compressed form when it is smaller than the copy form and can be
    /// expanded in place with the block starting `sourceLength - block length` bytes (or more)
    /// into the destination, as when it is read to the tail of a buffer of the uncompressed size;
    /// the copy form otherwise. Answers the block length, or 0 when capacity is below MaxBlockBytes.
    uint32_t Pack(const uint8_t* source, uint32_t sourceLength, uint8_t* block, uint64_t capacity);

private:
    const uint8_t* m_table[Lzrw3a::kTableSlots]; ///< earlier source positions (or the start string)
};
