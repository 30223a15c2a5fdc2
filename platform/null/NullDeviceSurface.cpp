#include "platform/null/NullDeviceSurface.h"

#include "platform/null/NullDeviceTexture.h"

NullDeviceSurface::NullDeviceSurface(std::shared_ptr<NullGraphicsShared> shared, const SurfaceDesc& desc,
                                     bool deviceOwned)
    : NullGraphicsObject(std::move(shared), true), m_desc(desc), m_deviceOwned(deviceOwned)
{
    m_pitch = GetFormatRowPitch(desc.m_format, desc.m_width);
    m_ownPixels.assign(size_t(m_pitch) * GetFormatRowCount(desc.m_format, desc.m_height), 0);
    m_pixels = &m_ownPixels;
}

NullDeviceSurface::NullDeviceSurface(std::shared_ptr<NullGraphicsShared> shared, const SurfaceDesc& desc,
                                     NullDeviceTexture& container, std::vector<uint8_t>& pixels, uint32_t pitch)
    : NullGraphicsObject(std::move(shared), false), m_desc(desc), m_container(&container), m_pixels(&pixels),
      m_pitch(pitch)
{
}

uint32_t NullDeviceSurface::AddRef()
{
    return m_container != nullptr ? m_container->AddRef() : DeviceSurface::AddRef();
}

uint32_t NullDeviceSurface::Release()
{
    return m_container != nullptr ? m_container->Release() : DeviceSurface::Release();
}

void NullDeviceSurface::AddBinding()
{
    if (m_container != nullptr)
        m_container->AddBinding();
    else
        NullGraphicsObject::AddBinding();
}

void NullDeviceSurface::RemoveBinding()
{
    if (m_container != nullptr)
        m_container->RemoveBinding();
    else
        NullGraphicsObject::RemoveBinding();
}

uint32_t NullDeviceSurface::GetCallerReferenceCount() const
{
    if (m_container != nullptr)
        return m_container->GetCallerReferenceCount();
    return GetReferenceCount() - GetBindingCount() - (m_deviceOwned ? 1u : 0u);
}
