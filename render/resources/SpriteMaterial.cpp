/*
 * Resolves a sprite source and a frame to one material: a list is found first, its count and flags
 * choose an index, and the material is then looked up by handle.
 */
#include "render/resources/SpriteMaterial.h"

#include "render/core/RenderHandleTables.h"
#include "render/core/RendererState.h"

namespace
{
/// Bare texture keys lie below the reserved handles and name their texture by the high word.
constexpr uint32_t kHighWordMask = 0xFFFF0000u;
}

const RenderMaterial* GetSpriteMaterial(RendererState& state, const SpriteMaterialSource& sprite, uint32_t frame)
{
    const RenderMaterialList* list = sprite.m_ownList;
    if (list == nullptr)
    {
        const uint32_t handle = sprite.m_handle;
        list = state.GetMaterialList(handle, true);
        if (list == nullptr && handle < RenderHandle::kDefaultListKey)
            list = state.GetMaterialList(handle & kHighWordMask, true);
    }
    if (list == nullptr || list->m_count == 0)
        return nullptr;
    // Frame 7 in a plain list of 3 takes entry 1; the check above keeps the divisor from being 0.
    const uint32_t index = (list->m_flags & RenderMaterialList::kFlagAnimated) != 0 ? 0 : frame % list->m_count;
    // Goes by the handle even when the sprite has its own list, which then supplies just the
    // index.
    if (const RenderMaterial* material = state.GetMaterial(sprite.m_handle, index, true))
        return material;
    return state.GetMaterial(RenderHandle::kDefaultListKey, 0, false);
}
