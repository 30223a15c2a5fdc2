/*
 * Hands out fixed blocks of item storage by moving block indices between two circular, doubly
 * linked rings, so taking or returning a block costs constant time and no heap allocation.
 * Allocate moves the free head to the used ring, and Free works the index out of the address and
 * moves it back. Initialise has to run first, because it builds the links both depend on.
 */
#include "physics/collision/ScratchStackBlockPool.h"

namespace
{
ScratchBlockPool* s_currentPool = nullptr;
} // namespace

void ScratchBlockPool::Initialise()
{
    for (int32_t index = 0; index < kBlockCount; ++index)
    {
        // Block 127 gets next 0 and block 0 gets previous 127, which closes the ring; adding
        // kBlockCount first keeps the previous index from going negative.
        m_next[index] = (index + 1) % kBlockCount;
        m_previous[index] = (index + kBlockCount - 1) % kBlockCount;
    }
    m_freeHead = 0;
    m_usedHead = kNone;
}

namespace
{
/// Takes `index` out of the ring whose head is `head`; the head becomes its successor, or none when
/// it was alone.
void Unlink(ScratchBlockPool& pool, int32_t& head, int32_t index)
{
    const int32_t next = pool.m_next[index];
    const int32_t previous = pool.m_previous[index];
    if (next == index)
    {
        head = ScratchBlockPool::kNone;
    }
    else
    {
        pool.m_next[previous] = next;
        pool.m_previous[next] = previous;
        // The head moves on even when the removed block was not the head, which is harmless
        // because any member can head a circular ring.
        head = next;
    }
}

/// Puts `index` in front of the head of a ring and makes it the head.
void LinkAsHead(ScratchBlockPool& pool, int32_t& head, int32_t index)
{
    if (head == ScratchBlockPool::kNone)
    {
        pool.m_next[index] = index;
        pool.m_previous[index] = index;
    }
    else
    {
        // Read before the head's previous link is overwritten; in a ring of one, last equals head
        // and both its links end up at `index`.
        const int32_t last = pool.m_previous[head];
        pool.m_next[index] = head;
        pool.m_previous[index] = last;
        pool.m_next[last] = index;
        pool.m_previous[head] = index;
    }
    head = index;
}
} // namespace

ScratchBlock* ScratchBlockPool::Allocate()
{
    const int32_t index = m_freeHead;
    if (index == kNone)
        return nullptr;
    Unlink(*this, m_freeHead, index);
    LinkAsHead(*this, m_usedHead, index);
    return &m_blocks[index];
}

void ScratchBlockPool::Free(ScratchBlock* block)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(block);
    const uintptr_t first = reinterpret_cast<uintptr_t>(&m_blocks[0]);
    // The remainder test turns away addresses inside a block, which would otherwise round down to
    // that block's index.
    if (address < first || address >= first + sizeof(m_blocks) || (address - first) % sizeof(ScratchBlock) != 0 ||
        m_usedHead == kNone)
    {
        return;
    }
    const int32_t index = int32_t((address - first) / sizeof(ScratchBlock));
    Unlink(*this, m_usedHead, index);
    LinkAsHead(*this, m_freeHead, index);
}

int32_t ScratchBlockPool::CountFree() const
{
    if (m_freeHead == kNone)
        return 0;
    int32_t count = 1;
    for (int32_t index = m_next[m_freeHead]; index != m_freeHead && count <= kBlockCount; index = m_next[index])
        ++count;
    return count;
}

ScratchBlockPool* ScratchBlockPool::GetCurrent()
{
    return s_currentPool;
}

void ScratchBlockPool::SetCurrent(ScratchBlockPool* pool)
{
    s_currentPool = pool;
}
