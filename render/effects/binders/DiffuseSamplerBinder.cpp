/*
 * Turns a sprite's material into render state and a texture. BindMaterial gathers the bin, blend
 * mode and flags, gives them to the shared state cache together with the queue's current pass, and
 * commits before it sets the texture. It keeps no record of the last material, so each call
 * repeats the whole sequence.
 */
#include "render/effects/binders/DiffuseSamplerBinder.h"

#include "render/effects/binders/BinderMaterial.h"
#include "render/core/RenderHandleTables.h"
#include "render/effects/RenderPacket.h"
#include "render/queue/RenderQueue.h"
#include "render/device/RenderStateCache.h"

bool DiffuseSamplerBinder::BindParameters(DeviceEffect* effect)
{
    m_effect = effect;
    m_diffuse = Lookup("g_samDiffuse");
    return true;
}

void DiffuseSamplerBinder::BindMaterial(const RenderPacket& packet, const RenderMaterial* material,
                                        const GeometryRecord& /*geometry*/)
{
    // These values stand when there is no material, so the cache still receives a complete set.
    uint32_t bin = kNoMaterialBin;
    uint32_t blendMode = 0;
    uint32_t flags = 0;
    if (material != nullptr)
    {
        bin = material->m_renderBin;
        blendMode = material->m_blendMode;
        flags = BinderMaterial::SpriteFlagWord(*material);
        // The first test needs both low bits of the kind: 3 and 7 pass, 5 does not.
        const bool memoryDraw = (packet.m_kind & 3u) == 3u || packet.m_kind == ERenderPacketKind_MemoryDraw5 ||
                                packet.m_kind == ERenderPacketKind_Sprite;
        if (memoryDraw)
            flags |= kMemoryDrawFlag;
    }
    RenderStateCache& cache = RenderStateCache::Instance();
    cache.SetRenderBin(bin);
    cache.SetBlendModeAndFlags(blendMode, flags);
    cache.SetPassMode(RenderQueue::Instance().GetCurrentPass());
    cache.Commit(false);
    SetTexture(m_diffuse, BinderMaterial::FirstTexture(material));
}
