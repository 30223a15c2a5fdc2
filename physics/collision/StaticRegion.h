#pragma once

#include "physics/collision/CollisionQuadtree.h"
#include "physics/collision/StaticRegionInstances.h"

#include "core/memory/OffsetPointer.h"

#include <cstdint>

struct Broadphase;
struct PhysicsBody;
struct PhysicsDataBlob;
struct PhysicsWorld;
struct ShapeSet;

/// Static-item flags before a shape set's flag bits clear bits 7 and 1 (see PhysicsBody).
inline constexpr uint32_t kStaticItemFlags = 0x1FF;

/// The broadphase a region belongs to and what its walks read of the world around it.
struct StaticRegionOwner
{
    Broadphase* m_broadphase;
    /// Group-pair table and pass-through surface.
    const PhysicsWorld* m_world;
    /// The world's physics data blob slots (ShapeSetId::kBlobSlotCount of them, null when free),
    /// through which items name their shape sets.
    PhysicsDataBlob* const* m_blobSlots;
};

/// One static collision region slot of the broadphase: the region's checked quadtree and the
/// instances its items name. The slot is free while it holds no description.
struct StaticRegion
{
    Broadphase* m_broadphase;
    const PhysicsWorld* m_world;
    PhysicsDataBlob* const* m_blobSlots;
    /// The region's description, also its key; null while the slot is free.
    const StaticRegionDescription* m_description;
    CollisionQuadtree m_quadtree;
    StaticInstanceTable m_instances;

    /// A free slot.
    void InitialiseFree();

    /// Takes the region whose data (description, nodes, items) is `data`, after checking it against
    /// the instance table. The slot stays free unless the answer is EQuadtreeCheck_Sound.
    EQuadtreeCheck Initialise(const StaticRegionOwner& owner, const DataBounds& data, const StaticInstanceTable& instances);

    /// Frees the slot.
    void Release() { InitialiseFree(); }

    bool IsPresent() const { return m_description != nullptr; }
    bool IsSingleCell() const { return m_description != nullptr && m_description->IsSingleCell(); }
    /// The address by which the static world names the region (its description).
    const void* GetKey() const { return m_description; }

    bool IsInstanceInactive(uint32_t instance) const { return m_instances.IsInactive(instance); }
    /// Ranged instances (group 0) against unranged ones (group 6).
    bool IsRangedInstance(uint32_t instance) const { return m_instances.m_block->IsIndexInRanges(instance); }
    bool IsPropInstance(uint32_t instance) const { return m_instances.m_block->IsPropIndex(instance); }
    const void* GetInstanceEntry(uint32_t instance) const { return m_instances.m_block->GetEntry(instance); }
    void GetInstanceMatrix(uint32_t instance, Matrix44& out) const { m_instances.m_block->GetMatrix(instance, out); }

    /// The item's shape set through the blob slots; null when the slot is empty or has no such set.
    ShapeSet* GetItemShapeSet(const QuadtreeItem& item) const;

    /// The filters of the box walks: the body's group against group 0 (ranged) or 6 (unranged)
    /// when there is a body, the instance still static, and the kind mask (bit 0 ranged, bit 1
    /// unranged). True with `outKind` the item's pair-item kind word when the item passes.
    bool PassesBoxFilters(const QuadtreeItem& item, const PhysicsBody* body, uint32_t kindMask, uint16_t& outKind) const;
};
