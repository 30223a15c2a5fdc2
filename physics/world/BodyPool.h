#pragma once

#include "core/maths/Vector4.h"

#include <cstddef>
#include <cstdint>

struct PhysicsArena;
struct PhysicsBody;

/// A radial impulse waiting for the next sub-step; radius and strength -1 when none is pending.
struct PendingBlast
{
    Vector4 m_centre;
    float m_radius;
    float m_strength;
};

/// The world's dynamic bodies: a fixed array of records, a stack of free ones and the list of active
/// ones in ascending id order (the order in which the step integrates them).
struct BodyPool
{
    PhysicsArena* m_allocator;
    PhysicsBody* m_bodies;
    int32_t m_capacity;
    /// Free records; the next one handed out is the last element.
    PhysicsBody** m_freeStack;
    int32_t m_freeCount;
    /// Active records, ascending by id (unsigned); equal ids keep their insertion order.
    PhysicsBody** m_active;
    int32_t m_activeCount;
    PendingBlast m_pendingBlast;

    /// Bytes the pool takes from the arena for `capacity` bodies (every piece rounded to 16).
    static size_t GetMemorySize(int32_t capacity);

    /// Carves a pool of `capacity` records; null when the arena is full. Every record gets its index as
    /// a provisional id and goes on the free stack, record 0 first out; no blast pending.
    static BodyPool* Create(PhysicsArena& arena, int32_t capacity);

    /// Forgets the records (world shutdown); the memory stays with the arena.
    void Release();

    bool HasFree() const { return m_activeCount < m_capacity && m_freeCount > 0; }

    /// The next free record moved to the end of the active list, or null when none is left. The
    /// caller sets its id and then calls SortActive.
    PhysicsBody* TakeFree();

    /// Takes an active record out of the active list and pushes it on the free stack; false when the
    /// record is not active in this pool.
    bool ReturnToFree(PhysicsBody* body);

    /// Restores ascending id order after an insertion or id change (stable).
    void SortActive();

    /// Reorders the free stack so that records are handed out in ascending address order.
    void SortFreeByAddress();

    int32_t GetActiveCount() const { return m_activeCount; }
    PhysicsBody* GetActive(int32_t index) const { return m_active[index]; }
};
