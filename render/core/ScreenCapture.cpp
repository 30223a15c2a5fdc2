/*
 * Makes the capture texture on demand in the shared table's slot and keeps one reference to its
 * top surface. GetTexture and ReleaseTexture change m_surface and m_textureExists together, so a
 * surface is held only while the texture exists.
 */
#include "render/core/ScreenCapture.h"

#include "platform/graphics/DeviceSurface.h"
#include "platform/graphics/DeviceTexture.h"
#include "render/device/HandlePools.h"
#include "render/resources/SharedTextureTable.h"
#include "render/device/Texture.h"

ScreenCapture::~ScreenCapture()
{
    // The table may be gone by now: only the surface reference is ours to give back here.
    if (m_surface != nullptr)
        m_surface->Release();
}

DeviceSurface* ScreenCapture::GetTexture(const ScreenCaptureDescriptor& descriptor)
{
    if (!m_descriptorTaken)
    {
        m_descriptor = descriptor;
        m_descriptorTaken = true;
    }
    // Before a table is set this returns null, yet the descriptor above has already been kept.
    if (m_textureExists || m_table == nullptr)
        return m_surface;
    const PoolHandle handle = m_table->CreateScreenCaptureTexture();
    const GpuTexture* const texture = handle != kNoHandle ? GpuHandlePools::Instance().GetTexture(handle) : nullptr;
    DeviceTexture* const deviceTexture = texture != nullptr ? texture->GetTexture() : nullptr;
    DeviceSurface* surface = nullptr;
    // A negative result is a failure. The slot is then given back and m_textureExists stays false,
    // so the next call tries again.
    if (deviceTexture == nullptr || deviceTexture->GetSurfaceLevel(0, surface) < 0 || surface == nullptr)
    {
        if (handle != kNoHandle)
            m_table->ReleaseScreenCaptureTexture();
        return nullptr;
    }
    m_surface = surface;
    m_textureExists = true;
    return m_surface;
}

// The surface reference goes before the texture it belongs to. The descriptor survives, so a
// remade texture still reports the first caller's.
void ScreenCapture::ReleaseTexture()
{
    if (m_surface != nullptr)
    {
        m_surface->Release();
        m_surface = nullptr;
    }
    if (m_textureExists && m_table != nullptr)
        m_table->ReleaseScreenCaptureTexture();
    m_textureExists = false;
}

bool ScreenCapture::IsBusy() const
{
    if (!m_textureExists || m_table == nullptr)
        return false;
    const GpuTexture* const texture =
        GpuHandlePools::Instance().GetTexture(m_table->GetSlotTexture(ESharedTexture_ScreenCapture));
    const DeviceTexture* const deviceTexture = texture != nullptr ? texture->GetTexture() : nullptr;
    return deviceTexture != nullptr && deviceTexture->IsBusy();
}

void ScreenCapture::Notify()
{
    if (m_listener != nullptr)
        m_listener->OnCaptureFrame(*this);
}
