/*
 * Sends the fog of a packet's view both to the device, as a packed colour word, and to the effect,
 * as two vectors, reading it afresh from the view source for each packet.
 */
#include "render/effects/binders/FogBinder.h"

#include "render/effects/binders/BinderViewSource.h"
#include "render/device/RenderDevice.h"
#include "render/effects/RenderPacket.h"

#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/GraphicsDrawContext.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kByteScale = 255.0f;

uint32_t ColourByte(float value)
{
    // Clamping keeps a channel from spilling into its neighbour in the packed word; 0.5 becomes
    // 127.5 and rounds to 128.
    return uint32_t(std::lround(std::clamp(value, 0.0f, 1.0f) * kByteScale));
}
} // namespace

bool FogBinder::BindParameters(DeviceEffect* effect)
{
    m_effect = effect;
    m_params = Lookup("s_FogParams");
    m_colour = Lookup("s_FogColour");
    return true;
}

uint32_t FogBinder::FogColourWord(const Vector4& colour)
{
    // The colour's w is ignored: (1, 0.5, 0) gives 0xFFFF8000.
    return 0xFF000000u | (ColourByte(colour.x) << 16) | (ColourByte(colour.y) << 8) | ColourByte(colour.z);
}

void FogBinder::BindPacket(const RenderPacket& packet)
{
    // An effect without the fog parameters also leaves the device's fog colour as it was.
    if (!packet.HasComponent(EPacketComponent_Fog) || !m_params.IsValid())
        return;
    Vector4 params;
    Vector4 colour;
    BinderViewSource::Get().GetFogParams(packet.m_viewIndex, params, colour);
    if (GraphicsDevice* const device = GetRenderDevice().GetDevice(); device != nullptr)
        device->GetDrawContext().SetRenderState(ERenderState_FogColour, FogColourWord(colour));
    SetVector(m_colour, colour);
    SetVector(m_params, params);
}
