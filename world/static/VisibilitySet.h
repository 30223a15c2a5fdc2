#pragma once

#include "core/memory/OffsetPointer.h"
#include "physics/collision/StaticRegionInstances.h"
#include "world/static/InstanceBlock.h"
#include "world/static/QuadTree.h"
#include "world/static/RoomTable.h"

#include <cstdint>

class ChunkHandler;

/// How a set is walked: an exterior region (quadtree), a wide exterior region whose big cells are
/// always drawn, or an interior (rooms and portals). The kind follows from the set id.
enum EVisibilitySetKind : uint32_t
{
    EVisibilitySetKind_Region = 0,
    EVisibilitySetKind_WideRegion = 1,
    EVisibilitySetKind_Interior = 2,
};

/// One loaded set of static instances: its instance block, its collision region (or none), its
/// quadtree or room table, and one activation bit per placement (set: the placement became a prop
/// or otherwise left the static world, and is neither drawn nor collided with here). The physics
/// world reads the block through this object while the set's collision region is in it.
class VisibilitySet final : public StaticInstanceBlock
{
public:
    static constexpr uint32_t kNoId = 0xFFFFFFFFu;
    static constexpr uint32_t kWideRegionId = 0xFFFEFFFEu;
    static constexpr uint32_t kInteriorId = 0xFFFDFFFDu;
    static constexpr uint32_t kActivationWords = (InstanceBlock::kMaxPlacements + 31) / 32;

    static EVisibilitySetKind KindOfId(uint32_t id);

    // StaticInstanceBlock, over the instance block.
    uint32_t GetInstanceCount() const override { return m_block.GetCount(); }
    bool IsIndexInRanges(uint32_t index) const override { return m_block.IsIndexInRanges(index); }
    bool IsPropIndex(uint32_t index) const override { return m_block.IsPropIndex(index); }
    const void* GetEntry(uint32_t index) const override { return &m_block.GetPlacement(index); }
    void GetMatrix(uint32_t index, Matrix44& out) const override
    {
        WorldProp::GetMatrix(m_block.GetPlacement(index), out);
    }

    uint32_t GetId() const { return m_id; }
    EVisibilitySetKind GetKind() const { return m_kind; }
    const InstanceBlock& GetBlock() const { return m_block; }
    bool HasQuadTree() const { return m_quadTree.IsAttached(); }
    const QuadTree& GetQuadTree() const { return m_quadTree; }
    bool HasRoomTable() const { return m_roomTable.IsAttached(); }
    const RoomTable& GetRoomTable() const { return m_roomTable; }
    /// The collision region's data (empty when the set has none).
    const DataBounds& GetRegion() const { return m_region; }
    /// Whether the collision region is in the physics world.
    bool HasCollision() const { return m_collisionAdded; }

    bool IsActivated(uint32_t index) const { return (m_activation[index / 32] >> (index % 32) & 1u) != 0; }
    void SetActivated(uint32_t index, bool activated);
    void ClearActivation();
    const uint32_t* GetActivationBits() const { return m_activation; }

    /// Whether the chunk is one of the set's (block, region, quadtree or room table).
    bool HoldsChunk(const ChunkHandler* chunk) const;

    /// The ground square of an exterior set's root cell; false for an interior.
    bool GetSquare(float& minX, float& minZ, float& maxX, float& maxZ) const;

private:
    friend class PortalVisibility;

    uint32_t m_id = kNoId;
    EVisibilitySetKind m_kind = EVisibilitySetKind_Region;
    InstanceBlock m_block;
    DataBounds m_region;
    QuadTree m_quadTree;
    RoomTable m_roomTable;
    const ChunkHandler* m_blockChunk = nullptr;
    const ChunkHandler* m_regionChunk = nullptr;
    const ChunkHandler* m_sceneChunk = nullptr;
    bool m_collisionAdded = false;
    uint32_t m_activation[kActivationWords] = {};
};

/// Told of static instances one by one; answering false stops the visit.
class StaticInstanceVisitor
{
public:
    virtual ~StaticInstanceVisitor() = default;
    /// The placement's ground-plane squared distance from the centre, and half the cell size of
    /// the quadtree node listing it (0 for a room).
    virtual bool Visit(const VisibilitySet& set, uint32_t placement, float distanceSquared, float halfCell) = 0;
};
