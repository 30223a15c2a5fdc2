/*
 * Stores pixels for two kinds of surface, told apart by m_container. A standalone surface owns its
 * bytes and queues fills until someone reads them; a texture level writes straight into the
 * texture's bytes and passes reference and binding calls on to the texture. Code that reaches the
 * bytes through m_pixels must apply the queue first, as GetPixels and ExchangePixels do.
 */
#include "platform/null/NullDeviceSurface.h"

#include "platform/null/NullDeviceTexture.h"

#include <cstring>

NullDeviceSurface::NullDeviceSurface(std::shared_ptr<NullGraphicsShared> shared, const SurfaceDesc& desc,
                                     bool deviceOwned)
    : NullGraphicsObject(std::move(shared), true), m_desc(desc), m_deviceOwned(deviceOwned)
{
    m_pitch = GetFormatRowPitch(desc.m_format, desc.m_width);
    m_ownPixels.assign(size_t(m_pitch) * GetFormatRowCount(desc.m_format, desc.m_height), 0);
    // Points into this very object, so the surface must stay where it was built.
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
    // A level's lifetime is its texture's: a reference to the level keeps the whole texture alive.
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
    // Leaves out bindings and the device's own reference: 3 references with 1 binding on a
    // device-owned surface give 1.
    return GetReferenceCount() - GetBindingCount() - (m_deviceOwned ? 1u : 0u);
}

std::span<uint8_t> NullDeviceSurface::GetPixels()
{
    ApplyPendingFills();
    return *m_pixels;
}

std::span<const uint8_t> NullDeviceSurface::GetPixels() const
{
    ApplyPendingFills();
    return *m_pixels;
}

void NullDeviceSurface::ExchangePixels(std::vector<uint8_t>& other)
{
    // Fills queued earlier belong to the old bytes; applied after the swap they would land on the
    // incoming ones.
    ApplyPendingFills();
    m_pixels->swap(other);
}

void NullDeviceSurface::FillWords(const DeviceRect& rect, uint32_t keep, uint32_t set)
{
    if (rect.m_left >= rect.m_right || rect.m_top >= rect.m_bottom)
        return;
    const Fill fill{rect, keep, set};
    if (m_container != nullptr)
    {
        // A texture's level: the texture reads its bytes without this surface.
        ApplyFill(fill);
        return;
    }
    // Only a fill that keeps no bits and covers the full surface hides what came before; one with
    // a keep mask still needs the older words.
    const bool whole = keep == 0 && rect.m_left == 0 && rect.m_top == 0 && uint32_t(rect.m_right) == m_desc.m_width &&
                       uint32_t(rect.m_bottom) == m_desc.m_height;
    // The queue stays bounded: a ninth partial fill first writes out the eight waiting, then waits
    // alone.
    if (whole)
        m_pendingFills.clear();   // nothing before it shows through
    else if (m_pendingFills.size() >= kMaxPendingFills)
        ApplyPendingFills();
    m_pendingFills.push_back(fill);
}

void NullDeviceSurface::ApplyPendingFills() const
{
    if (m_pendingFills.empty())
        return;
    std::vector<Fill> fills;
    // Emptied before the loop; the fills then run in the order they were queued, since later ones
    // may overlap earlier ones.
    fills.swap(m_pendingFills);
    // The fills change the bytes a reader sees, not what the surface is: a const read applies them.
    auto& self = const_cast<NullDeviceSurface&>(*this);
    for (const Fill& fill : fills)
        self.ApplyFill(fill);
}

void NullDeviceSurface::ApplyFill(const Fill& fill)
{
    constexpr size_t kWordBytes = 4;
    const DeviceRect& rect = fill.m_rect;
    // Rows are m_pitch apart and each pixel is one 4-byte word: with pitch 256, left 3 and top 2
    // start at byte 2 * 256 + 12 = 524.
    uint8_t* const first = m_pixels->data() + size_t(rect.m_top) * m_pitch + size_t(rect.m_left) * kWordBytes;
    const size_t rowWords = size_t(rect.m_right - rect.m_left);
    const size_t rowBytes = rowWords * kWordBytes;
    if (fill.m_keep == 0)
    {
        // Nothing of the old words stays: the first row is written word by word and copied down.
        for (size_t offset = 0; offset < rowBytes; offset += kWordBytes)
            std::memcpy(first + offset, &fill.m_set, kWordBytes);
        for (int32_t y = rect.m_top + 1; y < rect.m_bottom; ++y)
            std::memcpy(first + size_t(y - rect.m_top) * m_pitch, first, rowBytes);
        return;
    }
    std::vector<uint32_t> words(rowWords);
    for (int32_t y = rect.m_top; y < rect.m_bottom; ++y)
    {
        uint8_t* const row = first + size_t(y - rect.m_top) * m_pitch;
        std::memcpy(words.data(), row, rowBytes);
        uint32_t* const word = words.data();
        // Keep 0x000000FF with set 0xABCDEF00 turns 0x12345678 into 0xABCDEF78.
        for (size_t x = 0; x < rowWords; ++x)
            word[x] = (word[x] & fill.m_keep) | fill.m_set;
        std::memcpy(row, words.data(), rowBytes);
    }
}
