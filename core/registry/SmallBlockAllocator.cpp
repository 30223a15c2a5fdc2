/*
 * Serves small requests from three fixed arrays of blocks. A block carries no size: freeing and
 * size queries find its array by comparing the address with each array's range.
 */
#include "core/registry/SmallBlockAllocator.h"

SmallBlockAllocator& SmallBlockAllocator::Instance()
{
    static SmallBlockAllocator allocator;
    return allocator;
}

void* SmallBlockAllocator::Allocate(size_t size)
{
    void* block = nullptr;
    if (size <= kSmallBlockBytes)
    {
        block = m_small.Take();
    }
    // Reached by a 10-byte request once the 16-byte blocks run out; a 40-byte request passes on to
    // the large array.
    if (block == nullptr && size <= kMediumBlockBytes)
    {
        block = m_medium.Take();
    }
    if (block == nullptr && size <= kLargeBlockBytes)
    {
        block = m_large.Take();
    }
    return block;
}

void SmallBlockAllocator::Free(void* block)
{
    if (m_small.Holds(block))
    {
        m_small.Give(block);
    }
    else if (m_medium.Holds(block))
    {
        m_medium.Give(block);
    }
    else if (m_large.Holds(block))
    {
        m_large.Give(block);
    }
}

uint32_t SmallBlockAllocator::BlockSizeOf(const void* address) const
{
    if (m_small.Holds(address))
    {
        return kSmallBlockBytes;
    }
    if (m_medium.Holds(address))
    {
        return kMediumBlockBytes;
    }
    return m_large.Holds(address) ? kLargeBlockBytes : 0;
}
