#pragma once

#include <cstdint>

/// The streamed-resource heap: one large region handed over by the world's spooler, split into
/// blocks with 16-byte headers chained in address order. Best fit with any power-of-two
/// alignment, merging of free neighbours, and one deferred free so that a block released and
/// asked for again at the same size is handed back without a walk. When it runs out it appends
/// a report and a map of every block to the dump file. Main thread only.
class HeapBig
{
public:
    static constexpr uint32_t kHeaderBytes = 16;
    static constexpr uint32_t kMinAlignment = 16;           ///< bytes; also the size granule
    static constexpr uint32_t kMaxSliverBytes = 81;         ///< remainders up to this stay in the block
    static constexpr uint16_t kFlagHeapBlock = 1u << 1;     ///< set in every header of this heap
    static constexpr const char* kDumpPath = "D:\\HeapDump.txt";

    /// Takes over a region: 0, or -1 for a null start, or -2 when 16 bytes or fewer remain after
    /// the start is rounded up and the size down to multiples of 16.
    int Initialise(void* regionStart, uint32_t regionSize);

    /// A block of at least size bytes (rounded up to 16) whose data is aligned to alignment (a
    /// power of two; below 16 counts as 16). Null when not initialised, for invalid arguments,
    /// or when no block fits (after reporting and dumping the map).
    void* AllocateAligned(uint32_t alignment, int32_t size);

    /// Releases a block. The block waits as the pending block until the next Free or a
    /// mismatching allocation merges it. Null, foreign pointers, free blocks and the block that is
    /// already pending are ignored.
    void Free(void* data);

    /// Appends the memory map to the dump file.
    void Dump();

private:
    /// A block header, 16 bytes before the block's data. Links are byte offsets from the first
    /// header rather than pointers, so that the header stays 16 bytes in a 64-bit process.
    struct Block
    {
        uint32_t m_previous;          ///< kNoBlock for the first block
        uint32_t m_next;              ///< kNoBlock for the end block
        int32_t m_size;               ///< data bytes: > 0 free, < 0 used (negated), 0 free and empty or the end block
        uint16_t m_alignmentExponent; ///< log2 of a used block's alignment
        uint16_t m_flags;
    };
    static_assert(sizeof(Block) == kHeaderBytes);
    static constexpr uint32_t kNoBlock = UINT32_MAX;

    void FormatRegion(uint8_t* start, uint32_t size);
    Block* AllocateFrom(uint32_t size, Block* start, uint32_t alignment);
    Block* MergeFree(Block* block);
    /// Splits the tail of a used-to-be block beyond size into a free block when it is large enough.
    void SplitAfter(Block* block, uint32_t size);
    void ReportOutOfMemory(uint32_t size);

    Block* At(uint32_t offset) const
    {
        return offset == kNoBlock ? nullptr : reinterpret_cast<Block*>(m_root + offset);
    }
    uint32_t OffsetOf(const Block* block) const { return uint32_t(reinterpret_cast<const uint8_t*>(block) - m_root); }
    static uint8_t* DataOf(Block* block) { return reinterpret_cast<uint8_t*>(block) + kHeaderBytes; }
    /// The end block is the one without a successor: a free block may have 0 data bytes.
    static bool IsEnd(const Block* block) { return block->m_next == kNoBlock; }
    static bool IsFree(const Block* block) { return !IsEnd(block) && block->m_size >= 0; }

    uint8_t* m_root = nullptr;     ///< the first block's header; null before Initialise
    uint32_t m_regionSize = 0;     ///< bytes from the first header to the end block's end
    Block* m_pending = nullptr;    ///< freed but not merged yet
};
