#pragma once

#include "physics/world/PhysicsBody.h"

#include <cstdint>

struct BlobSlots;
struct QuadtreeItem;
struct StaticInstanceTable;

/// Temporary static bodies for the static items of the static regions, so that the collision code can
/// treat an item like a body. Records are kept by the address of the item's words (modulo the key
/// count) and are valid for one world step; an item whose slot another item already claimed this
/// step gets the shared overflow record, rebuilt at every request.
struct StaticItemBodyCache
{
    static constexpr int32_t kKeyCount = 257;
    static constexpr int32_t kRecordCount = kKeyCount + 1;
    static constexpr int32_t kOverflowRecord = kKeyCount;
    static constexpr uintptr_t kNoKey = ~uintptr_t{0};
    static constexpr int32_t kValidityWordCount = (kRecordCount + 31) / 32;
    /// Flags of an item's body: bits 0-8, bit 7 removed for shape sets with ShapeSet::kFlagClearsBodyBit7.
    static constexpr uint32_t kItemBodyFlags = 0x1FF;
    /// Collision groups of the bodies of ranged and of unranged instances.
    static constexpr int32_t kRangedItemGroup = 0;
    static constexpr int32_t kUnrangedItemGroup = 6;

    PhysicsBody m_records[kRecordCount];
    /// Item address per slot; kNoKey while free.
    uintptr_t m_keys[kKeyCount];
    /// One bit per record: built or claimed in this world step.
    uint32_t m_validBits[kValidityWordCount];

    /// Every record a static body at the origin without shapes, every key free, every bit clear.
    void Initialise();

    /// Start of a world step: every record must be claimed again.
    void ResetValidity();

    /// Forgets every item (their data or their shape sets went away).
    void ClearKeys();

    /// The body of a static item, built from its instance and shape set when its record is not already
    /// this item's; null when the instance is inactive or unknown, or its shape set is missing.
    /// `kind` is the item's EPairItemKind bits.
    PhysicsBody* GetBody(const QuadtreeItem* item, const StaticInstanceTable& instances, uint16_t kind,
                         const BlobSlots& blobs);

    bool IsValid(int32_t record) const { return (m_validBits[record / 32] >> (record % 32) & 1u) != 0; }
    uintptr_t GetKey(int32_t slot) const { return m_keys[slot]; }

private:
    void SetValid(int32_t record) { m_validBits[record / 32] |= 1u << (record % 32); }
    void ClearValid(int32_t record) { m_validBits[record / 32] &= ~(1u << (record % 32)); }
};
