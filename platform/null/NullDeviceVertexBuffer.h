/*
 * Presents a NullDeviceStaging as a vertex buffer: the staging part owns the bytes and the lock
 * count, and the usage and pool given at creation are kept only to be reported or to decide the
 * reset rule.
 */
#pragma once

#include "platform/graphics/DeviceVertexBuffer.h"
#include "platform/null/NullDeviceStaging.h"
#include "platform/null/NullGraphicsObject.h"

/// A vertex buffer of the null device: its bytes stay readable for tests.
class NullDeviceVertexBuffer final : public DeviceVertexBuffer, public NullGraphicsObject
{
public:
    NullDeviceVertexBuffer(std::shared_ptr<NullGraphicsShared> shared, uint32_t bytes, uint32_t usage, EPool pool);

    DeviceResult Lock(uint32_t offset, uint32_t bytes, void*& data, uint32_t flags) override;
    DeviceResult Unlock() override;
    uint32_t GetSize() const override { return m_staging.GetSize(); }
    uint32_t GetUsage() const override { return m_usage; }
    EPool GetPool() const override { return m_pool; }

    // What remains once bindings are taken off the total, so a buffer that is merely bound reports
    // 0.
    uint32_t GetCallerReferenceCount() const override { return GetReferenceCount() - GetBindingCount(); }
    bool MustBeReleasedBeforeReset() const override { return m_pool == EPool_Default; }

    std::span<const uint8_t> GetBytes() const { return m_staging.GetBytes(); }
    // Stays true until every nested Lock has had its Unlock.
    bool IsLocked() const { return m_staging.IsLocked(); }

private:
    NullDeviceStaging m_staging;
    uint32_t m_usage;
    EPool m_pool;
};
