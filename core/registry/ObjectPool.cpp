/*
 * Hands out fixed-size elements from one block per pool, and finds the owning pool from a bare
 * address. Reserve fixes the element size from the declarations made so far; later ones do not
 * change a pool already reserved. Allocate and Free then work on the descriptor alone, linking
 * freed elements through their own memory so that the last one freed is the first reused. Reserve
 * and Release also maintain a list of pools sorted by block address, which FindPoolOf searches.
 */
#include "core/registry/ObjectPool.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace
{

uintptr_t Address(const void* pointer)
{
    // Compared as integers because C++ leaves the order of pointers into different allocations
    // unspecified.
    return reinterpret_cast<uintptr_t>(pointer);
}

/// False for an unreserved pool, whose range is empty.
bool HoldsAddress(const ObjectPoolDescriptor& descriptor, const void* address)
{
    return Address(address) >= Address(descriptor.m_block) && Address(address) < Address(descriptor.m_end);
}

// Runs no destructors on elements still in use. The alignment is read from the descriptor because
// aligned delete must be given the value the block was allocated with.
void FreeBlock(ObjectPoolDescriptor& descriptor)
{
    if (descriptor.m_block != nullptr)
    {
        ::operator delete(descriptor.m_block, std::align_val_t(descriptor.m_alignment));
    }
    descriptor = ObjectPoolDescriptor{};
}

} // namespace

bool ObjectPoolTable::DeclareObjectSize(int pool, uint32_t size, uint32_t alignment)
{
    return m_sizeRequests.Declare(pool, size, alignment);
}

ObjectElementSize ObjectPoolTable::ElementSize(int pool) const
{
    return m_sizeRequests.ElementSize(pool);
}

void* ObjectPoolTable::Reserve(int pool, int count)
{
    if (!IsPoolNumber(pool) || count < 0 || m_descriptors[pool].m_block != nullptr ||
        m_sizeRequests.HasRefusedDeclaration(pool))
    {
        return nullptr;
    }
    const ObjectElementSize element = ElementSize(pool);
    // Free-chain links are 32-bit offsets from the block, and the never-used tail may point at its end.
    const uint64_t bytes = uint64_t(count) * element.m_size;
    if (bytes > std::numeric_limits<uint32_t>::max())
    {
        return nullptr;
    }
    void* const block = ::operator new(size_t(bytes), std::align_val_t(element.m_alignment), std::nothrow);
    if (block == nullptr)
    {
        return nullptr;
    }
    ObjectPoolDescriptor& descriptor = m_descriptors[pool];
    descriptor.m_block = static_cast<std::byte*>(block);
    descriptor.m_end = descriptor.m_block + bytes;
    descriptor.m_next = descriptor.m_block;
    descriptor.m_freeCount = 0;
    descriptor.m_elementSize = element.m_size;
    descriptor.m_capacity = uint32_t(count);
    descriptor.m_inUse = 0;
    descriptor.m_alignment = element.m_alignment;
    // A pool of zero elements counts as reserved but holds no address, so it stays out of the
    // order. The descriptor must be filled in before this, as the sorting reads m_block.
    if (descriptor.m_end != descriptor.m_block)
    {
        AddToAddressOrder(pool);
    }
    return block;
}

void* ObjectPoolTable::Allocate(int pool)
{
    if (!IsPoolNumber(pool))
    {
        return nullptr;
    }
    ObjectPoolDescriptor& descriptor = m_descriptors[pool];
    if (descriptor.m_block == nullptr || descriptor.m_inUse >= descriptor.m_capacity)
    {
        return nullptr;
    }
    std::byte* const element = descriptor.m_next;
    // Example with 16-byte elements: after offsets 0 and 16 are handed out and freed in that
    // order, m_next is 16, which links to 0, which links to the untouched tail at 32. The next
    // three allocations answer 16, 0 and 32.
    if (descriptor.m_freeCount > 0)
    {
        uint32_t nextOffset = 0;
        std::memcpy(&nextOffset, element, sizeof nextOffset);
        descriptor.m_next = descriptor.m_block + nextOffset;
        --descriptor.m_freeCount;
    }
    else
    {
        descriptor.m_next = element + descriptor.m_elementSize;
    }
    ++descriptor.m_inUse;
    return element;
}

bool ObjectPoolTable::Free(int pool, void* address)
{
    if (!IsPoolNumber(pool))
    {
        return false;
    }
    ObjectPoolDescriptor& descriptor = m_descriptors[pool];
    if (!HoldsAddress(descriptor, address) || descriptor.m_inUse == 0)
    {
        return false;
    }
    const uintptr_t offset = Address(address) - Address(descriptor.m_block);
    // Integer division rounds down to the element's start: offset 37 with 16-byte elements gives
    // 32. This is how an interface pointer inside an object still returns the right element.
    std::byte* const element = descriptor.m_block + offset / descriptor.m_elementSize * descriptor.m_elementSize;
    const uint32_t nextOffset = uint32_t(descriptor.m_next - descriptor.m_block);
    std::memcpy(element, &nextOffset, sizeof nextOffset);
    descriptor.m_next = element;
    ++descriptor.m_freeCount;
    --descriptor.m_inUse;
    return true;
}

void ObjectPoolTable::Release(int pool)
{
    if (IsPoolNumber(pool))
    {
        RemoveFromAddressOrder(pool);
        FreeBlock(m_descriptors[pool]);
    }
}

int ObjectPoolTable::FindPoolOf(const void* address) const
{
    // Blocks are distinct allocations, so at most one pool holds the address: the one with the
    // last block that starts at or below it, if its range reaches that far.
    const int8_t* const first = m_poolsByAddress;
    const int8_t* const last = m_poolsByAddress + m_poolsByAddressCount;
    // With blocks at 1000-1100 and 2000-2100, address 1050 stops at the second block, so the pool
    // before it is tested and matches; 1500 tests the same pool and fails. Null sorts below every
    // block, so above equals first.
    const int8_t* const above = std::upper_bound(first, last, Address(address), [this](uintptr_t at, int8_t pool) {
        return at < Address(m_descriptors[pool].m_block);
    });
    if (above == first || !HoldsAddress(m_descriptors[*(above - 1)], address))
    {
        return kNoObjectPool;
    }
    return *(above - 1);
}

int ObjectPoolTable::FreeCount(int pool) const
{
    if (!IsPoolNumber(pool))
    {
        return 0;
    }
    return int(m_descriptors[pool].m_capacity - m_descriptors[pool].m_inUse);
}

void ObjectPoolTable::AddToAddressOrder(int pool)
{
    int8_t* const first = m_poolsByAddress;
    int8_t* const last = m_poolsByAddress + m_poolsByAddressCount;
    int8_t* const position = std::upper_bound(first, last, Address(m_descriptors[pool].m_block),
                                              [this](uintptr_t at, int8_t other) {
                                                  return at < Address(m_descriptors[other].m_block);
                                              });
    // Copied from the back because source and destination overlap. The array has room because
    // Reserve refuses a pool that already has a block, so each pool is listed at most once.
    std::copy_backward(position, last, last + 1);
    *position = int8_t(pool);
    ++m_poolsByAddressCount;
}

void ObjectPoolTable::RemoveFromAddressOrder(int pool)
{
    int8_t* const last = m_poolsByAddress + m_poolsByAddressCount;
    int8_t* const position = std::find(m_poolsByAddress, last, int8_t(pool));
    // Release also accepts unreserved pools and pools of zero elements, which are not listed; the
    // order then stays as it is.
    if (position != last)
    {
        std::copy(position + 1, last, position);
        --m_poolsByAddressCount;
    }
}

ObjectPoolTable& ObjectPool::Table()
{
    // Constant-initialised: no guard, and ready before any static initialiser declares a size.
    static constinit ObjectPoolTable table;
    return table;
}
