#pragma once

#include <cstdint>

/// The renderer's per-frame bump allocator: every packet, parameter set, command and copied record
/// of a frame comes from here. Two blocks are kept so that the records of the frame being drawn
/// stay readable while the next one is built; the renderer resets the offset at the start of a
/// frame and flips the blocks once the frame's work is queued. Main thread only.
class FrameArena
{
public:
    static constexpr uint32_t kBlockBytes = 0x11FC000;        ///< 18,857,984 bytes per block
    static constexpr uint32_t kArenaTagFirst = 0x10000000;    ///< tags from here to kArenaTagLast take from the arena
    static constexpr uint32_t kArenaTagLast = 0x1FFFFFFF;
    static constexpr uint32_t kTagAlignmentMask = 0x0FFFFFFF; ///< an arena tag's alignment, in bytes

    FrameArena() = default;
    FrameArena(const FrameArena&) = delete;
    FrameArena& operator=(const FrameArena&) = delete;
    ~FrameArena();

    /// The renderer's one arena.
    static FrameArena& Instance();

    /// `size` bytes at the current offset padded to `alignment`; when the offset is already aligned
    /// a whole alignment step is still taken. Null while a reservation is open or when the bytes do
    /// not fit in the rest of the current block.
    void* Allocate(uint32_t size, uint32_t alignment);
    /// The address Allocate would answer, without taking the bytes; opens a reservation, during
    /// which Allocate and Reserve answer null, until EndReservation.
    void* Reserve(uint32_t size, uint32_t alignment);
    /// Closes the reservation; the offset stays where it was.
    void EndReservation();
    /// Starts the current block over (offset 0).
    void Reset();
    /// Makes the other block current. The offset is left as it is: the renderer resets it itself.
    void Flip();
    /// Tags below kArenaTagFirst allocate from the general heap; arena tags allocate from the
    /// current block with alignment tag & kTagAlignmentMask; any other tag answers null.
    void* AllocateTagged(uint32_t size, uint32_t tag);
    /// Gives a pointer of AllocateTagged back: pointers into either block belong to the arena and
    /// are left alone, anything else returns to the heap.
    void Free(void* pointer);
    /// Frees both blocks; the next use creates them again.
    void Shutdown();

    uint8_t* GetBase();
    uint32_t GetOffset() const { return m_offset; }
    uint32_t GetCapacity() const { return kBlockBytes; }
    int GetCurrentBlock() const { return m_current; }
    bool IsReservationOpen() const { return m_reservationOpen; }

private:
    /// The blocks come from the heap on first use, aligned to a page so that an offset aligned to
    /// any alignment up to a page gives an address aligned the same way.
    static constexpr uint32_t kBlockAlignment = 4096;

    bool EnsureBlocks();
    /// The padded address for size bytes at the current offset, and the offset after it; null when
    /// it does not fit.
    uint8_t* Place(uint32_t size, uint32_t alignment, uint32_t& offsetAfter);
    bool IsInsideBlock(const void* pointer, int block) const;

    uint8_t* m_blocks[2] = {nullptr, nullptr};
    int m_current = 0;
    uint8_t* m_base = nullptr;  ///< start of the current block
    uint32_t m_offset = 0;      ///< bytes used in the current block
    bool m_reservationOpen = false;
    bool m_initialised = false;
};
