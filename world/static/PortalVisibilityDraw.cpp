/*
 * Hands the visibility sets and current interior gathered by PortalVisibility to one shared draw
 * pass, which also supplies the level ranges.
 */
#include "world/static/PortalVisibility.h"

#include "world/static/PortalDrawPass.h"

static_assert(PortalVisibility::kLevelCount == PortalDrawPass::kLevelCount);
static_assert(PortalVisibility::kMaxSets == PortalDrawPass::kMaxSets);

namespace
{
/// The per-draw state of the one thread that draws.
PortalDrawPass& DrawPass()
{
    static PortalDrawPass s_pass;
    return s_pass;
}
} // namespace

void PortalVisibility::FillLevelRanges()
{
    PortalDrawPass::FillLevelRanges(m_levelRanges);
}

void PortalVisibility::Draw(const Matrix44& camera, RenderView& view)
{
    // Holds kMaxSets entries, so m_setCount must not exceed that; entries past the count stay
    // null.
    const VisibilitySet* sets[kMaxSets] = {};
    for (uint32_t i = 0; i < m_setCount; ++i)
        sets[i] = m_sets[i];
    DrawPass().Draw(view, camera, sets, m_setCount, m_currentInterior);
}
