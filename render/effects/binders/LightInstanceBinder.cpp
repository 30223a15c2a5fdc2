/*
 * Sends a packet's light instance to the effect. Direction and colour are skipped when the same
 * block went to the same effect last, a record shared by the instances of this binder. The ambient
 * colour is chosen anew for each packet that has the block.
 */
#include "render/effects/binders/LightInstanceBinder.h"

#include "render/effects/RenderPacket.h"

#include <cmath>

namespace
{
BinderBlockCache g_lastLightInstance;

bool IsZeroColour(const Vector4& colour)
{
    // All four components count, so (0, 0, 0, 1) is not a zero colour.
    return std::fabs(colour.x) <= LightInstanceBinder::kZeroAmbient &&
           std::fabs(colour.y) <= LightInstanceBinder::kZeroAmbient &&
           std::fabs(colour.z) <= LightInstanceBinder::kZeroAmbient &&
           std::fabs(colour.w) <= LightInstanceBinder::kZeroAmbient;
}
} // namespace

bool LightInstanceBinder::BindParameters(DeviceEffect* effect)
{
    m_effect = effect;
    m_direction = Lookup("g_LightInstanceDirection");
    m_colour = Lookup("g_LightInstanceColour");
    m_ambientColour = Lookup("s_LightAmbientColour");
    return true;
}

void LightInstanceBinder::BindPacket(const RenderPacket& packet)
{
    const LightInstanceBlock* const block = packet.Get<EPacketComponent_AM2>();
    if (block == nullptr)
        return;
    if (!g_lastLightInstance.IsSame(block, m_effect))
    {
        g_lastLightInstance.Remember(block, m_effect);
        SetVector(m_direction, block->m_direction);
        Vector4 colour = block->m_colour;
        // The block's own w never reaches the shader; the copy keeps the block unchanged.
        colour.w = 1.0f;
        SetVector(m_colour, colour);
    }
    // This stays outside the cache check because LightingBinder writes the same parameter and may
    // have replaced it. A zero ambient falls back to the Lighting block's, and without that block
    // the parameter keeps its value.
    if (!IsZeroColour(block->m_ambientColour))
        SetVector(m_ambientColour, block->m_ambientColour);
    else if (const LightingBlock* const lighting = packet.Get<EPacketComponent_Lighting>(); lighting != nullptr)
        SetVector(m_ambientColour, lighting->m_ambientColour);
}

void LightInstanceBinder::InvalidateCache()
{
    g_lastLightInstance.Invalidate();
}
