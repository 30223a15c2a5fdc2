/*
 * Checks at compile time that the block records agree with the size table, and totals the table's
 * bytes for a component mask.
 */
#include "render/effects/PacketComponent.h"

#include "render/effects/ParameterSet.h"

#include <bit>

namespace
{
template <EPacketComponent Component>
constexpr bool BlockFits()
{
    using Block = typename PacketBlockType<Component>::Type;
    return sizeof(Block) <= kPacketBlockBytes[Component] && alignof(Block) <= kPacketBlockAlignment;
}

// Expands to one check per bit from 0 to 16, so a component with no PacketBlockType specialisation
// stops the build.
template <uint32_t... Bits>
constexpr bool AllBlocksFit(std::integer_sequence<uint32_t, Bits...>)
{
    return (BlockFits<EPacketComponent(Bits)>() && ...);
}

constexpr bool AllSizesAligned()
{
    for (const uint32_t bytes : kPacketBlockBytes)
    {
        if (bytes % kPacketBlockAlignment != 0)
            return false;
    }
    return true;
}
} // namespace

static_assert(AllBlocksFit(std::make_integer_sequence<uint32_t, EPacketComponent_Count>{}),
              "every block record fits the bytes the size table gives it");
static_assert(AllSizesAligned(), "blocks laid one after another stay 16-byte aligned");

uint32_t BlockSize(uint32_t mask, uint32_t& count)
{
    uint32_t bytes = 0;
    count = 0;
    // Clearing the lowest set bit each turn visits each component once: mask 0x6 adds 32 and 80,
    // giving 112 bytes and a count of 2.
    for (uint32_t bits = mask & kAllPacketComponents; bits != 0; bits &= bits - 1)
    {
        bytes += kPacketBlockBytes[std::countr_zero(bits)];
        ++count;
    }
    return bytes;
}
