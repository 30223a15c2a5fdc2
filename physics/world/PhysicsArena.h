#pragma once

#include "physics/world/PhysicsResult.h"

#include <cstddef>
#include <cstdint>

/// Hands out 16-aligned pieces of the world's single memory block while the world is created.
/// Nothing is returned piece by piece; the whole arena is cleared when the world shuts down.
struct PhysicsArena
{
    /// Pieces start on, and the cursor is kept on, multiples of this many bytes.
    static constexpr size_t kAlignment = 16;

    uint8_t* m_base;
    /// Next free byte.
    uint8_t* m_cursor;
    /// One past the last byte (base + size).
    uint8_t* m_end;
    size_t m_size;

    /// Bytes the arena header takes at the start of the world's block (rounded to the alignment).
    static size_t GetHeaderSize();

    /// A size raised to the next multiple of 16 (a multiple stays as it is).
    static constexpr size_t RoundUp(size_t size) { return (size + (kAlignment - 1)) & ~(kAlignment - 1); }

    /// Covers `size` bytes from `memory` (which the caller aligns to 16) and zero-fills them.
    void Initialise(void* memory, size_t size);

    /// 2 with `out` at the cursor when the piece fits, the cursor then moves past it rounded up to 16;
    /// 3 with `out` null when it would pass the end.
    int32_t Allocate(size_t size, void*& out);

    /// Typed form of Allocate for `count` records of T; null when they do not fit.
    template <typename T>
    T* AllocateArray(size_t count)
    {
        void* memory = nullptr;
        if (count > SIZE_MAX / sizeof(T) || Allocate(sizeof(T) * count, memory) != EPhysicsResult_Success)
        {
            return nullptr;
        }
        return static_cast<T*>(memory);
    }

    /// Pieces are never returned one at a time: does nothing.
    void Release(void* pointer);

    /// Forgets the block: every header word becomes zero (world shutdown).
    void Clear();

    size_t GetFreeBytes() const { return static_cast<size_t>(m_end - m_cursor); }
};
