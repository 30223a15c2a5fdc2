#pragma once

#include "core/registry/ObjectSizeRequestList.h"

#include <cstddef>
#include <cstdint>

/// The state of one numbered pool; all zero while the pool is not reserved.
struct ObjectPoolDescriptor
{
    std::byte* m_block = nullptr;   ///< start of the pool's memory
    std::byte* m_end = nullptr;     ///< one past the last element
    std::byte* m_next = nullptr;    ///< element the next allocation answers: free-chain head, else the never-used tail
    uint32_t m_freeCount = 0;       ///< elements on the free chain
    uint32_t m_elementSize = 0;     ///< bytes
    uint32_t m_capacity = 0;        ///< elements
    uint32_t m_inUse = 0;           ///< elements handed out and not yet freed
    uint32_t m_alignment = 0;       ///< bytes; the block was allocated with it
};

/// The 48 numbered object pools and the size declarations of the types that live in them. Each
/// free element holds, in its first 32-bit word, the byte offset from the block of the element the
/// chain continues with; the chain ends at the first never-used element, so no element needs any
/// preparation when the pool is reserved. A pool never hands out more elements than its owner
/// reserved: Allocate answers null instead.
class ObjectPoolTable
{
public:
    constexpr ObjectPoolTable() = default;
    ObjectPoolTable(const ObjectPoolTable&) = delete;
    ObjectPoolTable& operator=(const ObjectPoolTable&) = delete;
    // No destructor: the process-wide table stays valid until the very end of the process, after
    // every other static has gone, so late deletions still find their pools. Owners release.

    bool DeclareObjectSize(int pool, uint32_t size, uint32_t alignment);
    ObjectElementSize ElementSize(int pool) const;

    /// Sets up the pool for count elements of its element size and answers its block; null (pool
    /// left unreserved) when the number or count is invalid, the pool is already reserved, a size
    /// declaration for it was refused, or the memory cannot be had.
    void* Reserve(int pool, int count);
    /// An element of the pool, or null when the pool is not reserved or all its elements are in use.
    void* Allocate(int pool);
    /// Returns the element that holds the address (which may point anywhere inside it). False, and
    /// nothing changed, when the address lies outside the pool's block or nothing is in use.
    bool Free(int pool, void* address);
    /// Frees the pool's block and zeroes its descriptor.
    void Release(int pool);
    /// The first reserved pool whose elements hold the address, or kNoObjectPool.
    int FindPoolOf(const void* address) const;
    /// Elements that can still be allocated: capacity minus in use.
    int FreeCount(int pool) const;

    const ObjectPoolDescriptor& Descriptor(int pool) const { return m_descriptors[pool]; }
    const ObjectSizeRequestList& SizeRequests() const { return m_sizeRequests; }

private:
    static bool IsPoolNumber(int pool) { return pool >= 0 && pool < kObjectPoolCount; }
    void AddToAddressOrder(int pool);
    void RemoveFromAddressOrder(int pool);

    ObjectPoolDescriptor m_descriptors[kObjectPoolCount] = {};
    /// The reserved pools that hold elements, in ascending order of their blocks: blocks never
    /// overlap, so FindPoolOf halves this instead of testing every descriptor.
    int8_t m_poolsByAddress[kObjectPoolCount] = {};
    int m_poolsByAddressCount = 0;
    ObjectSizeRequestList m_sizeRequests;
};

/// The process-wide object pools. Pool numbers are shared by all subsystems (see ObjectPoolIds.h).
/// Pooled types declare their sizes from their files' static registration; owners reserve and
/// release. Main thread only.
class ObjectPool
{
public:
    /// The process-wide table; constant-initialised, so usable from any static initialiser.
    static ObjectPoolTable& Table();

    static bool DeclareObjectSize(int pool, uint32_t size, uint32_t alignment)
    {
        return Table().DeclareObjectSize(pool, size, alignment);
    }
    static ObjectElementSize ElementSize(int pool) { return Table().ElementSize(pool); }
    static void* Reserve(int pool, int count) { return Table().Reserve(pool, count); }
    static void* Allocate(int pool) { return Table().Allocate(pool); }
    static bool Free(int pool, void* address) { return Table().Free(pool, address); }
    static void Release(int pool) { Table().Release(pool); }
    static int FindPoolOf(const void* address) { return Table().FindPoolOf(address); }
    static int FreeCount(int pool) { return Table().FreeCount(pool); }
};
