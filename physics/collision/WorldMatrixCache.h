#pragma once

#include "core/maths/Matrix44.h"

#include <cstdint>

/// Computes the world matrix of a static item from its packed placement record. The static world
/// installs the decoder of its placements (PhysicsWorld::SetItemMatrixFunction).
using ItemMatrixFunction = void (*)(const void* item, Matrix44& out);

/// World matrices of static items, kept across frames by item address and marked valid per frame.
/// One per world, carved with it.
struct WorldMatrixCache
{
    static constexpr uint32_t kSlotCount = 197;
    /// Matrix kSlotCount is the scratch matrix handed out when an item's slot is taken this frame.
    static constexpr uint32_t kScratchSlot = kSlotCount;
    static constexpr uintptr_t kNoKey = ~uintptr_t{0};
    static constexpr uint32_t kValidityWordCount = (kSlotCount + 31) / 32;

    Matrix44 m_matrices[kSlotCount + 1];
    /// Item address per slot; kNoKey when none.
    uintptr_t m_keys[kSlotCount];
    /// One bit per slot: the slot's matrix was asked for this frame.
    uint32_t m_validBits[kValidityWordCount];
    uint32_t m_validBitCount;
    ItemMatrixFunction m_itemMatrixFunction;

    /// Every key none, every bit clear, no item decoder.
    void Initialise();

    /// The item's world matrix: from its slot when the slot holds it (no recomputation), else computed
    /// into its slot, or into the scratch matrix when another item used the slot this frame.
    const Matrix44& GetItemMatrix(const void* item);

    /// Clears the per-frame validity bits.
    void ResetValidity();

    /// Every key none and every bit clear.
    void Clear();

    bool IsSlotValid(uint32_t slot) const { return (m_validBits[slot / 32] >> (slot % 32) & 1u) != 0; }

private:
    void SetSlotValid(uint32_t slot) { m_validBits[slot / 32] |= 1u << (slot % 32); }
    void ComputeItemMatrix(const void* item, Matrix44& out) const;
};
