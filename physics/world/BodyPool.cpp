/*
 * Manages a fixed set of body records carved from an arena. The records stay in place while
 * pointers to them move between the free stack and the active list, so from Create until Release
 * the two counts add up to the capacity. TakeFree appends without regard to id, which is why
 * SortActive must follow once the id is set.
 */
#include "physics/world/BodyPool.h"

#include "physics/world/PhysicsArena.h"
#include "physics/world/PhysicsBody.h"

#include <algorithm>

namespace
{
/// Radius and strength of a pool with no blast pending.
constexpr float kNoBlast = -1.0f;
} // namespace

size_t BodyPool::GetMemorySize(int32_t capacity)
{
    const size_t count = capacity > 0 ? static_cast<size_t>(capacity) : 0;
    // These four pieces mirror the allocations in Create; a change to one must be made in the
    // other.
    return PhysicsArena::RoundUp(sizeof(BodyPool)) + PhysicsArena::RoundUp(sizeof(PhysicsBody) * count)
        + 2 * PhysicsArena::RoundUp(sizeof(PhysicsBody*) * count);
}

BodyPool* BodyPool::Create(PhysicsArena& arena, int32_t capacity)
{
    if (capacity < 0)
    {
        return nullptr;
    }
    const size_t count = static_cast<size_t>(capacity);
    // Each allocation is tried after the previous one succeeded, so testing the last pointer
    // covers them all.
    BodyPool* const pool = arena.AllocateArray<BodyPool>(1);
    PhysicsBody* const bodies = pool == nullptr ? nullptr : arena.AllocateArray<PhysicsBody>(count);
    PhysicsBody** const freeStack = bodies == nullptr ? nullptr : arena.AllocateArray<PhysicsBody*>(count);
    PhysicsBody** const active = freeStack == nullptr ? nullptr : arena.AllocateArray<PhysicsBody*>(count);
    if (active == nullptr)
    {
        return nullptr;
    }
    pool->m_allocator = &arena;
    pool->m_bodies = bodies;
    pool->m_capacity = capacity;
    pool->m_activeCount = 0;
    pool->m_active = active;
    pool->m_freeStack = freeStack;
    pool->m_freeCount = capacity;
    for (int32_t index = 0; index < capacity; ++index)
    {
        bodies[index].m_id = static_cast<uint32_t>(index);
        bodies[index].m_pool = pool;
        // Record 0 is handed out first: the top of the stack is the last element.
        freeStack[capacity - 1 - index] = &bodies[index];
    }
    pool->m_pendingBlast.m_centre = {0.0f, 0.0f, 0.0f, 0.0f};
    pool->m_pendingBlast.m_radius = kNoBlast;
    pool->m_pendingBlast.m_strength = kNoBlast;
    return pool;
}

void BodyPool::Release()
{
    // With the counts at zero, HasFree is false and TakeFree answers null.
    m_activeCount = 0;
    m_freeCount = 0;
    m_capacity = 0;
}

PhysicsBody* BodyPool::TakeFree()
{
    if (!HasFree())
    {
        return nullptr;
    }
    --m_freeCount;
    PhysicsBody* const body = m_freeStack[m_freeCount];
    m_active[m_activeCount] = body;
    ++m_activeCount;
    return body;
}

bool BodyPool::ReturnToFree(PhysicsBody* body)
{
    PhysicsBody** const end = m_active + m_activeCount;
    // Searches by pointer, so it works even while the ids are out of order. A record returned
    // twice is not found the second time and cannot enter the free stack again.
    PhysicsBody** const found = std::find(m_active, end, body);
    if (found == end || m_freeCount >= m_capacity)
    {
        return false;
    }
    // Closes the gap by shifting the tail down one place; moving the last element into it would
    // break the id order.
    std::copy(found + 1, end, found);
    --m_activeCount;
    m_freeStack[m_freeCount] = body;
    ++m_freeCount;
    return true;
}

void BodyPool::SortActive()
{
    // Insertion sort: stable, and the list is sorted but for the body just added or re-keyed.
    for (int32_t index = 1; index < m_activeCount; ++index)
    {
        PhysicsBody* const body = m_active[index];
        int32_t position = index;
        // Strict, so equal ids do not pass each other. Ids 2, 5, 9, 4 become 2, 4, 5, 9 after two
        // shifts.
        while (position > 0 && m_active[position - 1]->m_id > body->m_id)
        {
            m_active[position] = m_active[position - 1];
            --position;
        }
        m_active[position] = body;
    }
}

void BodyPool::SortFreeByAddress()
{
    // Lowest address on top of the stack, so that it is handed out first.
    std::sort(m_freeStack, m_freeStack + m_freeCount, [](const PhysicsBody* a, const PhysicsBody* b) {
        // Compares the addresses as integers, in descending order because the stack is popped from
        // its end.
        return reinterpret_cast<uintptr_t>(a) > reinterpret_cast<uintptr_t>(b);
    });
}
