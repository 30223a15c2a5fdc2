#pragma once

#include "physics/collision/PairItem.h"

#include <cstdint>

/// One block of candidate-cache storage: 32 items.
struct ScratchBlock
{
    static constexpr int32_t kItemCount = 32;

    PairItem m_items[kItemCount];
};

/// The item storage of every candidate cache of a world: 128 blocks chained into a free ring and
/// a used ring (circular, doubly linked by index). The current world's pool serves all caches.
struct ScratchBlockPool
{
    static constexpr int32_t kBlockCount = 128;
    static constexpr int32_t kNone = -1;

    ScratchBlock m_blocks[kBlockCount];
    int32_t m_next[kBlockCount];
    int32_t m_previous[kBlockCount];
    /// First block of each ring; kNone when the ring is empty.
    int32_t m_freeHead;
    int32_t m_usedHead;

    /// Every block free, in index order; no block used.
    void Initialise();

    /// The free head moved to the used ring (as its new head); null when every block is in use.
    ScratchBlock* Allocate();

    /// Returns a block to the free ring (as its head). A pointer that is not one of this pool's
    /// blocks is ignored.
    void Free(ScratchBlock* block);

    /// Blocks in the free ring.
    int32_t CountFree() const;

    /// The pool candidate caches take their blocks from (the current world's); null when none.
    static ScratchBlockPool* GetCurrent();
    static void SetCurrent(ScratchBlockPool* pool);
};
