/*
 * Joins the index buffer interface to a NullDeviceStaging that owns the bytes and keeps the lock
 * count, while this class holds the creation parameters and answers the reference and reset
 * questions.
 */
#pragma once

#include "platform/graphics/DeviceIndexBuffer.h"
#include "platform/null/NullDeviceStaging.h"
#include "platform/null/NullGraphicsObject.h"

/// An index buffer of the null device: its bytes stay readable for tests.
class NullDeviceIndexBuffer final : public DeviceIndexBuffer, public NullGraphicsObject
{
public:
    NullDeviceIndexBuffer(std::shared_ptr<NullGraphicsShared> shared, uint32_t bytes, uint32_t usage,
                          EFormat format, EPool pool);

    DeviceResult Lock(uint32_t offset, uint32_t bytes, void*& data, uint32_t flags) override;
    DeviceResult Unlock() override;
    uint32_t GetSize() const override { return m_staging.GetSize(); }
    EFormat GetFormat() const override { return m_format; }
    uint32_t GetUsage() const override { return m_usage; }
    EPool GetPool() const override { return m_pool; }

    // Bindings are counted among the references, so taking them off leaves what callers hold: 3
    // references with 1 binding give 2.
    uint32_t GetCallerReferenceCount() const override { return GetReferenceCount() - GetBindingCount(); }
    bool MustBeReleasedBeforeReset() const override { return m_pool == EPool_Default; }

    // A view into the staging bytes, valid only while the buffer lives.
    std::span<const uint8_t> GetBytes() const { return m_staging.GetBytes(); }
    bool IsLocked() const { return m_staging.IsLocked(); }

private:
    NullDeviceStaging m_staging;
    uint32_t m_usage;
    EFormat m_format;
    EPool m_pool;
};
