/*
 * Sets the particle effects' parameters from the packet's Particle block and from its view.
 * Constants and matrices are sent for each packet, without a cache. The clock and alpha need the
 * block, and keep their earlier values in the effect when it is missing.
 */
#include "render/effects/binders/ParticleCameraBinder.h"

#include "render/effects/binders/BinderViewSource.h"
#include "render/effects/RenderPacket.h"

#include <cmath>

bool ParticleCameraBinder::BindParameters(DeviceEffect* effect)
{
    m_effect = effect;
    m_timeAndConstants = Lookup("g_TimeAndConstants");
    m_compression = Lookup("g_Compression");
    m_objectToWorld = Lookup("g_ObjectToWorld");
    m_alpha = Lookup("g_fAlpha");
    m_worldToScreen = Lookup("s_WorldToScreen");
    m_cameraToScreen = Lookup("s_CameraToScreen");
    // Alpha and the two view matrices are optional; their setters skip a null handle.
    return m_timeAndConstants.IsValid() && m_compression.IsValid() && m_objectToWorld.IsValid();
}

void ParticleCameraBinder::BindPacket(const RenderPacket& packet)
{
    SetVector(m_compression, {1.0f, 1.0f, 1.0f, 1.0f});
    SetMatrixTransposed(m_objectToWorld, Matrix44::Identity());
    if (const ParticleBlock* const particle = packet.Get<EPacketComponent_Particle>(); particle != nullptr)
    {
        // A time of 32770 seconds goes out as 3. The result of fmod keeps the sign of the time, so
        // a negative time stays negative.
        SetVector(m_timeAndConstants, {std::fmod(particle->m_time, kTimeWrapSeconds), 0.0f, 1.0f, 0.5f});
        SetFloat(m_alpha, particle->m_alpha);
    }
    const BinderViewSource& view = BinderViewSource::Get();
    SetMatrixTransposed(m_worldToScreen, view.GetWorldToScreen(packet.m_viewIndex));
    // The particle shaders take the projection as it is.
    SetMatrix(m_cameraToScreen, view.GetCameraToScreen(packet.m_viewIndex));
}
