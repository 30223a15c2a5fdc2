/*
 * Hands out memory from two large blocks by moving an offset forward, with no release of single
 * records. Most entry points call EnsureBlocks first, so the blocks appear on first use. Allocate
 * and Reserve share Place for the address arithmetic, while Reset and Flip separately rewind the
 * offset and swap the block. AllocateTagged and Free also serve heap memory, telling the two apart
 * by tag and by address range.
 */
#include "render/device/FrameArena.h"

#include <cstdlib>

FrameArena::~FrameArena()
{
    Shutdown();
}

FrameArena& FrameArena::Instance()
{
    static FrameArena s_arena;
    return s_arena;
}

bool FrameArena::EnsureBlocks()
{
    if (m_initialised)
        return true;
    for (uint8_t*& block : m_blocks)
    {
        // aligned_alloc wants a size that is a multiple of the alignment, so kBlockBytes must stay
        // a multiple of 4096.
        block = static_cast<uint8_t*>(std::aligned_alloc(kBlockAlignment, kBlockBytes));
        if (block == nullptr)
        {
            // Also frees the first block when the second cannot be had, leaving the arena ready
            // for another attempt.
            Shutdown();
            return false;
        }
    }
    m_current = 0;
    m_base = m_blocks[0];
    m_offset = 0;
    m_reservationOpen = false;
    m_initialised = true;
    return true;
}

uint8_t* FrameArena::Place(uint32_t size, uint32_t alignment, uint32_t& offsetAfter)
{
    // An offset that is already aligned still pays a whole step: 16 bytes aligned to 16 at offset 0
    // land at base + 16, and the per-frame budget of the block allows for that padding.
    const uint64_t pad = alignment > 1 ? alignment - (m_offset % alignment) : 0;
    // At offset 20 with alignment 16 the pad is 12, so 8 bytes start at 32 and end at 40. 64-bit
    // sums keep a huge size from wrapping past the check.
    const uint64_t end = uint64_t(m_offset) + pad + size;
    if (end > kBlockBytes)
        return nullptr;
    offsetAfter = uint32_t(end);
    return m_base + m_offset + pad;
}

void* FrameArena::Allocate(uint32_t size, uint32_t alignment)
{
    if (!EnsureBlocks() || m_reservationOpen)
        return nullptr;
    uint32_t offsetAfter = 0;
    uint8_t* const address = Place(size, alignment, offsetAfter);
    if (address != nullptr)
        m_offset = offsetAfter;
    return address;
}

void* FrameArena::Reserve(uint32_t size, uint32_t alignment)
{
    if (!EnsureBlocks() || m_reservationOpen)
        return nullptr;
    uint32_t offsetAfter = 0;
    uint8_t* const address = Place(size, alignment, offsetAfter);
    // m_offset stays put, so an Allocate with the same arguments after EndReservation takes the
    // same address, provided no other call moves the offset or block between them.
    if (address != nullptr)
        m_reservationOpen = true;
    return address;
}

void FrameArena::EndReservation()
{
    EnsureBlocks();
    m_reservationOpen = false;
}

void FrameArena::Reset()
{
    EnsureBlocks();
    // The bytes are not cleared and an open reservation stays open.
    m_offset = 0;
}

void FrameArena::Flip()
{
    if (!EnsureBlocks())
        return;
    m_current = 1 - m_current;
    m_base = m_blocks[m_current];
}

void* FrameArena::AllocateTagged(uint32_t size, uint32_t tag)
{
    EnsureBlocks();
    // A size of 0 asks for 1 byte, so that null from the heap means failure.
    if (tag < kArenaTagFirst)
        return std::malloc(size != 0 ? size : 1);
    // Tag 0x10000010 gives alignment 16; 0x10000000 gives 0, which Place treats as no padding.
    if (tag <= kArenaTagLast)
        return Allocate(size, tag & kTagAlignmentMask);
    return nullptr;
}

bool FrameArena::IsInsideBlock(const void* pointer, int block) const
{
    const uintptr_t start = reinterpret_cast<uintptr_t>(m_blocks[block]);
    const uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
    // Comparing the distance from the start avoids computing an end address, and a block that was
    // not allocated contains nothing.
    return start != 0 && address >= start && address - start < kBlockBytes;
}

void FrameArena::Free(void* pointer)
{
    EnsureBlocks();
    // Records of the previous frame live in the other block; they are as much the arena's as those
    // of the current one and must never reach the heap.
    if (IsInsideBlock(pointer, 0) || IsInsideBlock(pointer, 1))
        return;
    std::free(pointer);
}

uint8_t* FrameArena::GetBase()
{
    EnsureBlocks();
    return m_base;
}

void FrameArena::Shutdown()
{
    // Every arena pointer handed out before this becomes invalid.
    for (uint8_t*& block : m_blocks)
    {
        std::free(block);
        block = nullptr;
    }
    m_base = nullptr;
    m_current = 0;
    m_offset = 0;
    m_reservationOpen = false;
    m_initialised = false;
}
