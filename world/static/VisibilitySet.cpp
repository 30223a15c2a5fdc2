/*
 * Maps set ids to kinds and keeps the activation bits, chunk membership and ground square of a
 * loaded set.
 */
#include "world/static/VisibilitySet.h"

#include <cstring>

EVisibilitySetKind VisibilitySet::KindOfId(uint32_t id)
{
    if (id == kWideRegionId)
        return EVisibilitySetKind_WideRegion;
    if (id == kInteriorId)
        return EVisibilitySetKind_Interior;
    // Every other id counts as a region, kNoId included.
    return EVisibilitySetKind_Region;
}

void VisibilitySet::SetActivated(uint32_t index, bool activated)
{
    // Indices past the limit are ignored here, whereas IsActivated does not check. Index 70 is bit
    // 6 of word 2.
    if (index >= InstanceBlock::kMaxPlacements)
        return;
    const uint32_t bit = 1u << (index % 32);
    m_activation[index / 32] = activated ? (m_activation[index / 32] | bit) : (m_activation[index / 32] & ~bit);
}

void VisibilitySet::ClearActivation()
{
    std::memset(m_activation, 0, sizeof(m_activation));
}

bool VisibilitySet::HoldsChunk(const ChunkHandler* chunk) const
{
    // The null test matters because chunk members the set lacks are null too.
    return chunk != nullptr && (chunk == m_blockChunk || chunk == m_regionChunk || chunk == m_sceneChunk);
}

bool VisibilitySet::GetSquare(float& minX, float& minZ, float& maxX, float& maxZ) const
{
    if (!m_quadTree.IsAttached())
        return false;
    minX = m_quadTree.GetOriginX();
    minZ = m_quadTree.GetOriginZ();
    maxX = minX + m_quadTree.GetRootSize();
    maxZ = minZ + m_quadTree.GetRootSize();
    return true;
}
