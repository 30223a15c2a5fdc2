/*
 * Carves render packets out of the frame arena. AllocHeader clears and numbers a header, then
 * AllocPacket lays owned blocks behind it and points the remaining components at blocks the caller
 * shares. AllocBlock supplies memory for such a shared block.
 */
#include "render/effects/RenderPacket.h"

#include "render/device/FrameArena.h"
#include "render/effects/ParameterSet.h"

#include <bit>
#include <cstring>

namespace
{
uint32_t g_nextPacketId = 0;

/// A cleared header of `totalBytes` (header plus owned blocks) from the frame arena.
RenderPacket* AllocHeader(uint32_t totalBytes)
{
    void* const memory = FrameArena::Instance().Allocate(totalBytes, kPacketBlockAlignment);
    if (memory == nullptr)
        return nullptr;
    auto* const packet = static_cast<RenderPacket*>(memory);
    // Only the header is cleared; owned blocks keep whatever the arena memory held, so their
    // fields must be written before they are read.
    std::memset(packet, 0, sizeof(RenderPacket));
    packet->m_kind = ERenderPacketKind_Plain;
    // Taken after the null check, so a failed allocation uses up no id.
    packet->m_id = NextRenderPacketId();
    packet->m_totalSize = totalBytes;
    return packet;
}
} // namespace

uint32_t NextRenderPacketId()
{
    return g_nextPacketId++;
}

void ResetRenderPacketIds()
{
    g_nextPacketId = 0;
}

RenderPacket* AllocPacket(uint32_t mask, void* const* sharedBlocks, uint32_t sharedMask)
{
    mask &= kAllPacketComponents;
    sharedMask &= kAllPacketComponents;
    if (sharedBlocks == nullptr)
        sharedMask = 0;
    // A bit in both masks counts as shared. Mask 0x0F with shared 0x18 owns 0x07, which is 128 +
    // 32 + 80 = 240 bytes, and the packet ends up with components 0x1F.
    const uint32_t ownedMask = mask & ~sharedMask;
    uint32_t ownedCount = 0;
    RenderPacket* const packet = AllocHeader(kRenderPacketHeaderBytes + BlockSize(ownedMask, ownedCount));
    if (packet == nullptr)
        return nullptr;
    packet->m_componentMask = mask | sharedMask;
    packet->m_sharedMask = sharedMask;

    // Owned blocks from the highest bit down, one after another behind the header.
    uint8_t* next = reinterpret_cast<uint8_t*>(packet) + kRenderPacketHeaderBytes;
    // For owned 0x07, Envmap sits at offset 0 behind the header, Fog at 80 and Lighting at 112.
    for (uint32_t bits = ownedMask; bits != 0;)
    {
        const int bit = 31 - std::countl_zero(bits);
        packet->m_blocks[bit] = next;
        next += kPacketBlockBytes[bit];
        bits &= ~(1u << bit);
    }
    // An owned set list starts empty: its count is read before anything is added.
    if ((ownedMask & PacketComponentBit(EPacketComponent_ParameterBlock)) != 0)
        packet->Get<EPacketComponent_ParameterBlock>()->Clear();
    for (uint32_t bits = sharedMask; bits != 0; bits &= bits - 1)
    {
        const int bit = std::countr_zero(bits);
        // The array is indexed by component bit, not packed, and only the pointer is copied, so
        // the shared block must outlive the packet's use.
        packet->m_blocks[bit] = sharedBlocks[bit];
        ++packet->m_sharedCount;
    }
    return packet;
}

RenderPacket* AllocParameterPacket()
{
    const uint32_t listBytes = kPacketBlockBytes[EPacketComponent_ParameterBlock];
    RenderPacket* const packet = AllocHeader(kRenderPacketHeaderBytes + listBytes);
    if (packet == nullptr)
        return nullptr;
    packet->m_componentMask = PacketComponentBit(EPacketComponent_ParameterBlock);
    auto* const list = reinterpret_cast<ParameterSetList*>(reinterpret_cast<uint8_t*>(packet) + kRenderPacketHeaderBytes);
    list->Clear();
    packet->m_blocks[EPacketComponent_ParameterBlock] = list;
    return packet;
}

void* AllocBlock(uint32_t mask)
{
    mask &= kAllPacketComponents;
    // Needed because countr_zero of 0 is 32, which lies past the 17-entry size table.
    if (mask == 0)
        return nullptr;
    return FrameArena::Instance().Allocate(kPacketBlockBytes[std::countr_zero(mask)], kPacketBlockAlignment);
}
