/*
 * Sends two floats of the packet's block to the effect unless the same block went to the same
 * effect last. The record of that is shared by the instances of this binder. It compares
 * addresses, so a block rewritten in place needs InvalidateCache before it is sent again.
 */
#include "render/effects/binders/EmissiveBinder.h"

#include "render/effects/RenderPacket.h"

namespace
{
BinderBlockCache g_lastVertexLighting;
} // namespace

bool EmissiveBinder::BindParameters(DeviceEffect* effect)
{
    m_effect = effect;
    m_emissive = Lookup("g_fEmissiveAmount");
    m_reflective = Lookup("g_fReflectiveAmount");
    return true;
}

void EmissiveBinder::BindPacket(const RenderPacket& packet)
{
    // A packet without the component leaves the effect's values alone, while a present component
    // with a null block sets both to 0.
    if (!packet.HasComponent(EPacketComponent_VertexLighting))
        return;
    const VertexLightingBlock* const block = packet.Get<EPacketComponent_VertexLighting>();
    if (g_lastVertexLighting.IsSame(block, m_effect))
        return;
    g_lastVertexLighting.Remember(block, m_effect);
    SetFloat(m_emissive, block != nullptr ? block->m_emissiveAmount : 0.0f);
    SetFloat(m_reflective, block != nullptr ? block->m_reflectiveAmount : 0.0f);
}

void EmissiveBinder::InvalidateCache()
{
    g_lastVertexLighting.Invalidate();
}
