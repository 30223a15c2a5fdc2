/*
 * Plays back scripted occlusion results through a small state machine: End fetches a result,
 * GetData counts down its polls and then delivers it.
 */
#include "platform/null/NullDeviceQuery.h"

NullDeviceQuery::NullDeviceQuery(std::shared_ptr<NullGraphicsShared> shared)
    : NullGraphicsObject(std::move(shared), true)
{
}

DeviceResult NullDeviceQuery::Issue(EQueryIssue issue)
{
    DeviceResult result = kDeviceOk;
    if (issue == EQueryIssue_Begin)
    {
        m_state = EState_Building;
    }
    else if (issue == EQueryIssue_End)
    {
        // Each End uses up one scripted result, even without a Begin before it.
        m_result = Shared().TakeOcclusion();
        m_state = EState_Issued;
    }
    else
    {
        result = kDeviceInvalidCall;
    }
    Log().Record(EGraphicsCall_Issue, GetObjectId(), {double(issue)}, result);
    return result;
}

DeviceResult NullDeviceQuery::GetData(uint32_t& samples)
{
    DeviceResult result = kDeviceOk;
    // Loss is tested first, so a lost device uses up no poll.
    if (Shared().GetLossPhase() != ENullLossPhase_None)
    {
        result = kDeviceLost;
    }
    else if (m_state != EState_Issued)
    {
        result = kDeviceInvalidCall;
    }
    else if (m_result.m_notReadyPolls > 0)
    {
        // With 2 polls scripted, GetData answers False twice, then Ok on every later call until
        // the next Issue.
        --m_result.m_notReadyPolls;
        result = kDeviceFalse;
    }
    else
    {
        samples = m_result.m_samples;
    }
    Log().Record(EGraphicsCall_GetData, GetObjectId(), {}, result);
    return result;
}
