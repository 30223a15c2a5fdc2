#pragma once

#include "core/maths/SortedFixedArray.h"

#include <cstdint>

/// Pool numbers run from 0 to 47; 48 stands for no pool.
inline constexpr int kObjectPoolCount = 48;
inline constexpr int kNoObjectPool = kObjectPoolCount;

/// The smallest element size and alignment of a pool, in bytes: every element can hold the 32-bit
/// link of the free chain.
inline constexpr uint32_t kMinimumPoolElementBytes = 4;

/// One distinct (pool, size, alignment) declaration of a pooled type.
struct ObjectSizeRequest
{
    uint32_t m_size = 0;              ///< bytes
    uint32_t m_alignment = 0;         ///< bytes, a power of two
    int32_t m_pool = 0;
    uint32_t m_extraDeclarations = 0; ///< declarations of the same triple beyond the first
};

/// Element size and alignment of a pool, in bytes.
struct ObjectElementSize
{
    uint32_t m_size = 0;
    uint32_t m_alignment = 0;
};

/// The size declarations of all pooled types, one record per distinct triple, kept in the order of
/// pool, then alignment, then size, so that the result does not depend on the order in which the
/// static initialisers of different files run.
class ObjectSizeRequestList
{
public:
    static constexpr uint32_t kCapacity = 128;

    constexpr ObjectSizeRequestList() = default;

    /// Lists the triple, or counts one more declaration of it when already listed. False when the
    /// pool number or alignment is invalid, or when the list is full; a full list also marks the
    /// pool, so that it cannot be reserved with elements smaller than a type it must hold.
    bool Declare(int pool, uint32_t size, uint32_t alignment);

    /// Over all declarations of the pool: the largest alignment and the largest size, each at least
    /// kMinimumPoolElementBytes, the size rounded up to a multiple of the alignment.
    ObjectElementSize ElementSize(int pool) const;

    /// True when a declaration for the pool was refused because the list was full.
    bool HasRefusedDeclaration(int pool) const;

    const ObjectSizeRequest* begin() const { return m_requests.begin(); }
    const ObjectSizeRequest* end() const { return m_requests.end(); }
    uint32_t Count() const { return m_requests.Count(); }

private:
    struct PoolAlignmentSizeOrder
    {
        bool operator()(const ObjectSizeRequest& a, const ObjectSizeRequest& b) const
        {
            if (a.m_pool != b.m_pool)
            {
                return a.m_pool < b.m_pool;
            }
            if (a.m_alignment != b.m_alignment)
            {
                return a.m_alignment < b.m_alignment;
            }
            return a.m_size < b.m_size;
        }
    };

    SortedFixedArray<ObjectSizeRequest, kCapacity, PoolAlignmentSizeOrder> m_requests;
    uint64_t m_poolsWithRefusedDeclarations = 0; ///< one bit per pool number
};
