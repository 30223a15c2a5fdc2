#include "physics/collision/WorldMatrixCache.h"

#include <cstring>

void WorldMatrixCache::Initialise()
{
    m_itemMatrixFunction = nullptr;
    m_validBitCount = kSlotCount;
    Clear();
}

const Matrix44& WorldMatrixCache::GetItemMatrix(const void* item)
{
    const uintptr_t key = reinterpret_cast<uintptr_t>(item);
    const uint32_t slot = static_cast<uint32_t>(key % kSlotCount);
    if (m_keys[slot] == key)
    {
        SetSlotValid(slot);
        return m_matrices[slot];
    }
    if (IsSlotValid(slot))
    {
        // Another item claimed the slot this frame: answer a fresh matrix without disturbing it.
        ComputeItemMatrix(item, m_matrices[kScratchSlot]);
        return m_matrices[kScratchSlot];
    }
    m_keys[slot] = key;
    SetSlotValid(slot);
    ComputeItemMatrix(item, m_matrices[slot]);
    return m_matrices[slot];
}

void WorldMatrixCache::ResetValidity()
{
    std::memset(m_validBits, 0, sizeof(m_validBits));
}

void WorldMatrixCache::Clear()
{
    for (uintptr_t& key : m_keys)
    {
        key = kNoKey;
    }
    ResetValidity();
}

void WorldMatrixCache::ComputeItemMatrix(const void* item, Matrix44& out) const
{
    if (m_itemMatrixFunction == nullptr)
    {
        // No static world has told the engine how to read its placements yet.
        out = Matrix44::Identity();
        return;
    }
    m_itemMatrixFunction(item, out);
}
