#pragma once

#include <atomic>
#include <cstdint>

/// The base of every object a graphics device hands out: the device itself, buffers, textures,
/// surfaces, queries, vertex declarations and effects. They are reference counted.
///
/// Ownership rule:
/// 1. Every call that hands out an object (the Create* calls, CreateDevice, GetSurfaceLevel,
///    GetBackBuffer, GetRenderTarget, GetDepthStencilSurface, GetStreamSource, GetIndices) gives
///    the caller one reference, which the caller returns with Release. AddRef takes another one.
///    The last Release destroys the object; nothing else does (the destructor is protected).
/// 2. Binding an object to the device (SetTexture, SetStreamSource, SetIndices,
///    SetVertexDeclaration, SetRenderTarget, SetDepthStencilSurface) makes the device hold a
///    reference of its own until the binding is replaced or cleared, the device is Reset, or the
///    device's last reference goes. Releasing a still-bound object is therefore safe.
/// 3. A texture level's surface shares its texture's count: holding the surface keeps the
///    texture alive, and releasing it releases the texture reference.
/// 4. Objects do not keep their device alive: release every object made by a device before the
///    device's last reference (a backend may need the device to destroy them). The device's
///    last Release drops its bindings and its own surfaces.
/// 5. Before Reset the caller releases its references to default-pool resources, queries and
///    the device's own surfaces (back buffer, depth buffer); managed resources survive a Reset.
///    The device's own surfaces may be different objects after a Reset: fetch them again.
/// All graphics calls are made on the main thread; the count is atomic so that a stray
/// release elsewhere is no data race.
class DeviceObject
{
public:
    DeviceObject(const DeviceObject&) = delete;
    DeviceObject& operator=(const DeviceObject&) = delete;

    /// Takes one more reference; answers the new count.
    virtual uint32_t AddRef() { return m_referenceCount.fetch_add(1, std::memory_order_relaxed) + 1; }

    /// Gives one reference back; answers the count left. The object is destroyed at 0.
    virtual uint32_t Release()
    {
        const uint32_t left = m_referenceCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    DeviceObject() = default;
    virtual ~DeviceObject() = default;

    /// The count as it stands (for backends that check references before a Reset).
    uint32_t GetReferenceCount() const { return m_referenceCount.load(std::memory_order_relaxed); }

private:
    std::atomic<uint32_t> m_referenceCount{1};   ///< the creator's reference
};
