/*
 * Hands out scripted answers in the order they were queued, steps the simulated device loss along,
 * and drops destroyed objects from the live list.
 */
#include "platform/null/NullGraphicsShared.h"

#include <algorithm>

std::optional<DeviceResult> NullGraphicsShared::TakeScriptedResult(EGraphicsCall call)
{
    std::deque<DeviceResult>& script = m_scripts[call];
    if (script.empty())
        return std::nullopt;
    const DeviceResult result = script.front();
    script.pop_front();
    return result;
}

ScriptedOcclusion NullGraphicsShared::TakeOcclusion()
{
    if (m_occlusions.empty())
        return ScriptedOcclusion{};
    const ScriptedOcclusion result = m_occlusions.front();
    m_occlusions.pop_front();
    return result;
}

void NullGraphicsShared::LoseDevice(uint32_t lostAnswers)
{
    // With no lost answers to give, the loss starts at NotReset; the Lost phase therefore always
    // begins with a count above zero, which the decrement in AnswerCooperativeLevel relies on.
    m_lossPhase = lostAnswers == 0 ? ENullLossPhase_NotReset : ENullLossPhase_Lost;
    m_lostAnswersLeft = lostAnswers;
}

DeviceResult NullGraphicsShared::AnswerCooperativeLevel()
{
    switch (m_lossPhase)
    {
    case ENullLossPhase_None: return kDeviceOk;
    case ENullLossPhase_NotReset: return kDeviceNotReset;
    case ENullLossPhase_Lost:
        // The phase moves on with the last lost answer: after LoseDevice(2), two calls return
        // kDeviceLost and the third kDeviceNotReset.
        if (--m_lostAnswersLeft == 0)
            m_lossPhase = ENullLossPhase_NotReset;
        return kDeviceLost;
    }
    return kDeviceOk;
}

void NullGraphicsShared::Unregister(NullGraphicsObject* object)
{
    m_liveObjects.erase(std::remove(m_liveObjects.begin(), m_liveObjects.end(), object), m_liveObjects.end());
}
