/*
 * Hands the UVScaleTransform block's vector to the effect parameter looked up at bind time; a
 * packet without that block leaves the parameter untouched.
 */
#include "render/effects/binders/UVScaleBinder.h"

#include "render/effects/RenderPacket.h"

bool UVScaleBinder::BindParameters(DeviceEffect* effect)
{
    m_effect = effect;
    m_scaleAndTranslate = Lookup("g_UVScaleAndTranslate");
    return true;
}

void UVScaleBinder::BindPacket(const RenderPacket& packet)
{
    if (const UVScaleBlock* const block = packet.Get<EPacketComponent_UVScaleTransform>(); block != nullptr)
        SetVector(m_scaleAndTranslate, block->m_scaleAndTranslate);
}
