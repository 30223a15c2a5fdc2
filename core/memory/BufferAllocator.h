#pragma once

#include <cstdint>

/// Memory for a chunk loader's buffer from somewhere other than the heap: the menus hand their
/// loaders one that borrows from the memory the city streamer lends them. An allocation may answer
/// null (nothing is lent just now); the loader then loads nothing.
class BufferAllocator
{
public:
    virtual ~BufferAllocator() = default;
    /// `size` bytes aligned to `alignment` (a power of two), or null.
    virtual void* Allocate(uint32_t size, uint32_t alignment) = 0;
    /// Gives back memory this allocator handed out; null does nothing.
    virtual void Free(void* pointer) = 0;
};
