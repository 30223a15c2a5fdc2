/*
 * Packs source bytes into a compressed block, or a copy block when compression does not pay or the
 * result cannot be expanded in place. The compressor walks the source once, looks up earlier
 * positions in a hash table of 16-slot sets, and emits literals and copies in groups of 16 behind
 * a control word. A copy names a table slot, not a distance, so the table must change in exactly
 * the order the expander changes its own. Packing then expands the result once as proof before
 * choosing it.
 */
#include "core/files/Lzrw3aPacker.h"

#include "core/files/Lzrw3aCodec.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <cstring>
#include <memory>
#include <vector>

using namespace Lzrw3a;

namespace
{
/// Control word bytes for n items, at most.
uint64_t ControlBytesFor(uint64_t items)
{
    // Rounds up to whole words: 17 items need two words, 4 bytes.
    return (items + kItemsPerControlWord - 1) / kItemsPerControlWord * kControlWordBytes;
}

void WriteControlWord(uint32_t bits, uint8_t* at)
{
    at[0] = uint8_t(bits);
    at[1] = uint8_t(bits >> 8);
}
}

uint64_t LzrwPacker::MaxBlockBytes(uint32_t sourceLength)
{
    // Every byte a literal is the worst case: one stream byte each, plus their control words.
    return kHeaderBytes + uint64_t(sourceLength) + ControlBytesFor(sourceLength);
}

uint32_t LzrwPacker::PackCopy(const uint8_t* source, uint32_t sourceLength, uint8_t* block, uint64_t capacity)
{
    // Summed in 64 bits, so a source length near the 32-bit limit is refused below instead of
    // wrapping to a small block.
    const uint64_t length = uint64_t(sourceLength) + kHeaderBytes;
    if (capacity < length || length > UINT32_MAX)
        return 0;
    WriteBlockHeader({ELzrwForm_Copy, sourceLength, uint32_t(length)}, block);
    // The move tolerates a source overlapping the payload area, but the header is already written,
    // so the source must not lie in the block's first 12 bytes.
    if (sourceLength != 0)
        std::memmove(block + kHeaderBytes, source, sourceLength);
    return uint32_t(length);
}

uint32_t LzrwPacker::PackCompressed(const uint8_t* source, uint32_t sourceLength, uint8_t* block, uint64_t capacity)
{
    const uint64_t maxBytes = MaxBlockBytes(sourceLength);
    // This one check covers the worst case, which is why the loop below writes without testing
    // capacity. 100 source bytes need 12 + 100 + 14 = 126.
    if (capacity < maxBytes || maxBytes > UINT32_MAX)
        return 0;
    // Starting afresh makes each block independent and drops pointers into an earlier source.
    std::fill(std::begin(m_table), std::end(m_table), kStartString);
    uint32_t cycle = 0;
    uint32_t pending = 0;
    uint8_t* out = block + kHeaderBytes;
    uint8_t* controlAt = nullptr;
    uint32_t controlBits = 0;
    // Starts as a full group, so the first item opens a control word.
    uint32_t itemInGroup = kItemsPerControlWord;

    auto enter = [&](uint32_t set, const uint8_t* position) {
        // One cycle counter serves all sets, so the slot replaced depends on how many entries were
        // made before, not on the set.
        m_table[set * kSlotsPerSet + cycle] = position;
        cycle = (cycle + 1) & kSlotMask;
    };

    uint32_t position = 0;
    while (position < sourceLength)
    {
        if (itemInGroup == kItemsPerControlWord)
        {
            if (controlAt != nullptr)
                WriteControlWord(controlBits, controlAt);
            // Two bytes are reserved now and filled once the group's item kinds are known.
            controlAt = out;
            out += kControlWordBytes;
            controlBits = 0;
            itemInGroup = 0;
        }
        const uint8_t* here = source + position;
        const uint32_t remaining = sourceLength - position;
        uint32_t bestLength = 0;
        uint32_t bestSlot = 0;
        uint32_t set = 0;
        // With fewer than three bytes left the hash would read past the source, so the last one or
        // two bytes go out as literals.
        if (remaining >= kMinCopyBytes)
        {
            set = HashSet(here);
            const uint32_t maxLength = std::min(remaining, kMaxCopyBytes);
            for (uint32_t slot = 0; slot < kSlotsPerSet && bestLength < maxLength; ++slot)
            {
                const uint8_t* candidate = m_table[set * kSlotsPerSet + slot];
                uint32_t length = 0;
                // A match may run into the bytes being packed. For eight equal letters, three
                // literals are followed by a copy of 5 from position 0, which overlaps its own
                // output.
                while (length < maxLength && candidate[length] == here[length])
                    ++length;
                // The first slot of the longest match wins, as the expander does not care which.
                if (length > bestLength)
                {
                    bestLength = length;
                    bestSlot = slot;
                }
            }
        }

        if (bestLength >= kMinCopyBytes)
        {
            // Set 37, slot 5 gives index 597 (0x255); with length 10 the two bytes are 0x27 and
            // 0x55.
            const uint32_t index = set * kSlotsPerSet + bestSlot;
            *out++ = uint8_t(((index >> 8) << 4) | (bestLength - kMinCopyBytes));
            *out++ = uint8_t(index & kCopyIndexLowMask);
            controlBits |= 1u << itemInGroup;
            // Same order as the expander: pending literals first (oldest first), then the copy.
            if (pending != 0)
            {
                // These literals waited because their hashes need bytes that follow them. The copy
                // supplies at least three, enough for both. They are entered after the search, so
                // this copy cannot refer to them.
                const uint8_t* literal = here - pending;
                enter(HashSet(literal), literal);
                if (pending == 2)
                    enter(HashSet(literal + 1), literal + 1);
                pending = 0;
            }
            // Only the start of a copy is entered; positions inside it never reach the table.
            enter(set, here);
            position += bestLength;
        }
        else
        {
            *out++ = *here;
            ++position;
            // A literal can be hashed once two more bytes are out, so the oldest of three is
            // entered and two stay pending.
            if (++pending == 3)
            {
                const uint8_t* literal = source + position - 3;
                enter(HashSet(literal), literal);
                pending = 2;
            }
        }
        ++itemInGroup;
    }
    // Writes the last group, whose unused high bits stay zero. An empty source has no control word
    // at all.
    if (controlAt != nullptr)
        WriteControlWord(controlBits, controlAt);

    const uint32_t length = uint32_t(out - block);
    WriteBlockHeader({ELzrwForm_Compressed, sourceLength, length}, block);
    return length;
}

uint32_t LzrwPacker::Pack(const uint8_t* source, uint32_t sourceLength, uint8_t* block, uint64_t capacity)
{
    const uint32_t packed = PackCompressed(source, sourceLength, block, capacity);
    if (packed == 0)
        return 0;
    // Also keeps the offset below from being negative. Anything larger goes to the copy form,
    // which overwrites the compressed attempt in the same block.
    if (packed <= sourceLength)
    {
        // Expand once to learn how close to the destination's start the block may lie.
        std::vector<uint8_t> check(sourceLength);
        auto codec = std::make_unique<LzrwCodec>();
        const int64_t needed = codec->InPlaceOffsetNeeded(block, packed, check.data(), check.size());
        const int64_t offset = int64_t(sourceLength) - int64_t(packed);
        // A source of 1000 bytes packed to 600 leaves an offset of 400, so a needed distance up to
        // 400 passes. A damaged result answers -1 and fails here, and the comparison demands an
        // exact round trip.
        if (needed >= 0 && needed <= offset && std::memcmp(check.data(), source, sourceLength) == 0)
            return packed;
    }
    return PackCopy(source, sourceLength, block, capacity);
}
