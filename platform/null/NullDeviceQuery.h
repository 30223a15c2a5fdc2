#pragma once

#include "platform/graphics/DeviceQuery.h"
#include "platform/null/NullGraphicsObject.h"

/// An occlusion query of the null device. Each End issue takes the next scripted result (see
/// NullGraphicsSystem::QueueOcclusionResult): GetData answers False for its not-ready polls and
/// then Ok with its sample count.
class NullDeviceQuery final : public DeviceQuery, public NullGraphicsObject
{
public:
    explicit NullDeviceQuery(std::shared_ptr<NullGraphicsShared> shared);

    DeviceResult Issue(EQueryIssue issue) override;
    DeviceResult GetData(uint32_t& samples) override;

    uint32_t GetCallerReferenceCount() const override { return GetReferenceCount() - GetBindingCount(); }
    bool MustBeReleasedBeforeReset() const override { return true; }

private:
    enum EState
    {
        EState_Idle,       ///< never ended
        EState_Building,   ///< begun, not ended
        EState_Issued,     ///< ended; the result comes after the scripted polls
    };

    EState m_state = EState_Idle;
    ScriptedOcclusion m_result;
};
