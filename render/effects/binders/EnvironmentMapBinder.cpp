/*
 * Feeds the environment map parameters from the packet's Envmap block in two steps. BindPacket
 * sends the transform, and BindMaterial sends the texture and the two switches. Both leave the
 * effect untouched when the packet has no such block, and neither caches what it sent.
 */
#include "render/effects/binders/EnvironmentMapBinder.h"

#include "render/effects/binders/BinderMaterial.h"
#include "render/core/RenderHandleTables.h"
#include "render/effects/RenderPacket.h"

bool EnvironmentMapBinder::BindParameters(DeviceEffect* effect)
{
    m_effect = effect;
    m_worldToEnvMap = Lookup("s_WorldToEnvMap");
    m_texture = Lookup("g_TextureEnvironment");
    m_alphaBound = Lookup("g_bEnvAlphaBound");
    m_additive = Lookup("g_bEnvAdditive");
    return true;
}

void EnvironmentMapBinder::BindPacket(const RenderPacket& packet)
{
    if (const EnvmapBlock* const block = packet.Get<EPacketComponent_Envmap>(); block != nullptr)
        SetMatrixTransposed(m_worldToEnvMap, block->m_worldToEnvMap);
}

void EnvironmentMapBinder::BindMaterial(const RenderPacket& packet, const RenderMaterial* /*material*/,
                                        const GeometryRecord& /*geometry*/)
{
    const EnvmapBlock* const block = packet.Get<EPacketComponent_Envmap>();
    if (block == nullptr)
        return;
    const RenderMaterial* const binding = block->m_bindingMaterial;
    // m_material only decides whether the texture is set; the texture itself comes from the
    // binding material, and is null when that is missing.
    if (block->m_material != nullptr)
        SetTexture(m_texture, BinderMaterial::FirstTexture(binding));
    // True when bit 0 of the first byte is clear: 0x02 gives true, 0x03 gives false.
    const bool alphaBound = binding == nullptr || (BinderMaterial::FirstByte(*binding) & 1u) == 0;
    SetBool(m_alphaBound, alphaBound);
    // Odd packet kinds turn the additive switch on.
    SetBool(m_additive, (packet.m_kind & 1u) != 0);
}
