/*
 * Collects size declarations in a sorted fixed array and folds those of one pool into a single
 * element size and alignment that suit them all.
 */
#include "core/registry/ObjectSizeRequestList.h"

#include <algorithm>
#include <bit>

bool ObjectSizeRequestList::Declare(int pool, uint32_t size, uint32_t alignment)
{
    if (pool < 0 || pool >= kObjectPoolCount || !std::has_single_bit(alignment))
    {
        return false;
    }
    const ObjectSizeRequest request{size, alignment, pool, 0};
    const auto [first, last] = m_requests.EqualRange(request);
    if (first != last)
    {
        // Changing the record in place keeps the array sorted, since the comparison ignores
        // m_extraDeclarations.
        ++m_requests.Mutable(first)->m_extraDeclarations;
        return true;
    }
    if (m_requests.Insert(request) == nullptr)
    {
        m_poolsWithRefusedDeclarations |= uint64_t(1) << pool;
        return false;
    }
    return true;
}

ObjectElementSize ObjectSizeRequestList::ElementSize(int pool) const
{
    ObjectElementSize element{kMinimumPoolElementBytes, kMinimumPoolElementBytes};
    for (const ObjectSizeRequest& request : m_requests)
    {
        if (request.m_pool == pool)
        {
            element.m_size = std::max(element.m_size, request.m_size);
            element.m_alignment = std::max(element.m_alignment, request.m_alignment);
        }
    }
    // Rounding keeps every element of the block aligned, not just the first. Size 10 at alignment
    // 4 and size 6 at alignment 8 combine to 10 and 8, which gives 16-byte elements.
    element.m_size = (element.m_size + element.m_alignment - 1) / element.m_alignment * element.m_alignment;
    return element;
}

bool ObjectSizeRequestList::HasRefusedDeclaration(int pool) const
{
    return pool >= 0 && pool < kObjectPoolCount && (m_poolsWithRefusedDeclarations >> pool & 1) != 0;
}
