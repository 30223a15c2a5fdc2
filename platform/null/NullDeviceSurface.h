#pragma once

#include "platform/graphics/DeviceSurface.h"
#include "platform/null/NullGraphicsObject.h"

#include <span>
#include <vector>

class NullDeviceTexture;

/// A surface of the null device with readable pixels: either one of its own (the back buffer,
/// the automatic depth buffer, a depth-stencil surface) or a level of a texture, whose pixels and
/// reference count it shares.
class NullDeviceSurface final : public DeviceSurface, public NullGraphicsObject
{
public:
    /// A surface with pixels of its own. `deviceOwned`: the device holds a reference of its own.
    NullDeviceSurface(std::shared_ptr<NullGraphicsShared> shared, const SurfaceDesc& desc, bool deviceOwned);
    /// Level surface of a texture.
    NullDeviceSurface(std::shared_ptr<NullGraphicsShared> shared, const SurfaceDesc& desc,
                      NullDeviceTexture& container, std::vector<uint8_t>& pixels, uint32_t pitch);
    /// Public so that a texture can own its level surfaces; others go through Release.
    ~NullDeviceSurface() override = default;

    uint32_t AddRef() override;
    uint32_t Release() override;
    SurfaceDesc GetDesc() const override { return m_desc; }

    void AddBinding() override;
    void RemoveBinding() override;
    uint32_t GetCallerReferenceCount() const override;
    bool MustBeReleasedBeforeReset() const override { return m_container == nullptr; }

    /// The device gives up its own reference (before releasing it).
    void ClearDeviceOwned() { m_deviceOwned = false; }
    NullDeviceTexture* GetContainer() const { return m_container; }
    /// Rows top first, GetPitch bytes apart (with every fill applied).
    std::span<uint8_t> GetPixels();
    std::span<const uint8_t> GetPixels() const;
    uint32_t GetPitch() const { return m_pitch; }
    /// Exchanges the pixel bytes (with every fill applied) with `other`, which must hold as many.
    void ExchangePixels(std::vector<uint8_t>& other);
    /// Rewrites each 32-bit word of `rect`, which lies inside the surface: word = (word & keep) | set.
    /// A surface with pixels of its own keeps the fill until its pixels are read: the device
    /// clears whole surfaces every frame that nothing may read.
    void FillWords(const DeviceRect& rect, uint32_t keep, uint32_t set);

private:
    struct Fill
    {
        DeviceRect m_rect;
        uint32_t m_keep = 0;
        uint32_t m_set = 0;
    };
    /// Fills kept before the pending ones are written out.
    static constexpr size_t kMaxPendingFills = 8;

    void ApplyFill(const Fill& fill);
    void ApplyPendingFills() const;

    SurfaceDesc m_desc;
    mutable std::vector<Fill> m_pendingFills;
    NullDeviceTexture* m_container = nullptr;
    std::vector<uint8_t> m_ownPixels;
    std::vector<uint8_t>* m_pixels = nullptr;
    uint32_t m_pitch = 0;
    bool m_deviceOwned = false;
};
