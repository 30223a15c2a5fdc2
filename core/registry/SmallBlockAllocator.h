#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

/// Fixed blocks of one size, chained through their first 32-bit word by index; the index equal to
/// the block count ends the chain.
template <uint32_t BlockBytes, uint32_t BlockCount>
class SmallBlockArray
{
public:
    SmallBlockArray()
    {
        for (uint32_t index = 0; index < BlockCount; ++index)
        {
            WriteLink(index, index + 1);
        }
    }

    /// The head block, or null when the chain is empty.
    void* Take()
    {
        if (m_head == BlockCount)
        {
            return nullptr;
        }
        const uint32_t index = m_head;
        m_head = ReadLink(index);
        return m_blocks + index * BlockBytes;
    }

    bool Holds(const void* address) const
    {
        const uintptr_t start = reinterpret_cast<uintptr_t>(m_blocks);
        const uintptr_t at = reinterpret_cast<uintptr_t>(address);
        return at >= start && at - start < sizeof m_blocks;
    }

    /// Takes back the block that holds the address (which Holds).
    void Give(const void* address)
    {
        const uintptr_t offset = reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(m_blocks);
        const uint32_t index = uint32_t(offset / BlockBytes);
        WriteLink(index, m_head);
        m_head = index;
    }

private:
    uint32_t ReadLink(uint32_t index) const
    {
        uint32_t link = 0;
        std::memcpy(&link, m_blocks + index * BlockBytes, sizeof link);
        return link;
    }

    void WriteLink(uint32_t index, uint32_t link) { std::memcpy(m_blocks + index * BlockBytes, &link, sizeof link); }

    alignas(alignof(std::max_align_t)) std::byte m_blocks[BlockBytes * BlockCount];
    uint32_t m_head = 0;
};

/// A tiny allocator of 16-, 32- and 64-byte blocks from fixed arrays, for the little filter objects
/// of input bindings and controllers. A request takes the smallest size class that fits and still
/// has a block, falling back to the larger ones; it answers null when none is left or above 64
/// bytes. Main thread only.
class SmallBlockAllocator
{
public:
    static constexpr uint32_t kSmallBlockBytes = 16;
    static constexpr uint32_t kMediumBlockBytes = 32;
    static constexpr uint32_t kLargeBlockBytes = 64;
    static constexpr uint32_t kSmallBlockCount = 80;
    static constexpr uint32_t kMediumBlockCount = 32;
    static constexpr uint32_t kLargeBlockCount = 64;

    SmallBlockAllocator() = default;
    SmallBlockAllocator(const SmallBlockAllocator&) = delete;
    SmallBlockAllocator& operator=(const SmallBlockAllocator&) = delete;

    /// The process-wide allocator, built on first use.
    static SmallBlockAllocator& Instance();

    /// A block of at least size bytes, or null.
    void* Allocate(size_t size);
    /// Returns the block that holds the address to its array; an address in no array (or null) is
    /// ignored.
    void Free(void* block);
    /// The size class (16, 32 or 64) of the array that holds the address, or 0 for none.
    uint32_t BlockSizeOf(const void* address) const;

private:
    SmallBlockArray<kSmallBlockBytes, kSmallBlockCount> m_small;
    SmallBlockArray<kMediumBlockBytes, kMediumBlockCount> m_medium;
    SmallBlockArray<kLargeBlockBytes, kLargeBlockCount> m_large;
};
