/*
 * Simulates game pads and joysticks from queues filled in advance, and records what the caller
 * sends back. Each joystick has one script record, shared between the system and the device opened
 * on it, so a test can feed input and inspect results through the record while the device is in
 * use or after it is gone. Polling moves a joystick to its next queued state and reading returns
 * that state; a pad does both in a single call.
 */
#include "platform/null/NullControllerSystem.h"

#include <algorithm>

namespace
{
/// A joystick that plays its ScriptedJoystick record.
class NullJoystickDevice final : public JoystickDevice
{
public:
    explicit NullJoystickDevice(std::shared_ptr<ScriptedJoystick> script) : m_script(std::move(script)) {}
    // Marks the record free again, without which OpenJoystick would refuse this joystick from then
    // on.
    ~NullJoystickDevice() override { m_script->m_opened = false; }

    bool SetAxisRange(int32_t minimum, int32_t maximum) override
    {
        m_script->m_axisMinimum = minimum;
        m_script->m_axisMaximum = maximum;
        return true;
    }
    bool SetDeadZone(int32_t tenThousandths) override
    {
        m_script->m_deadZone = tenThousandths;
        return true;
    }
    bool Acquire() override
    {
        m_script->m_acquired = true;
        ++m_script->m_acquireCount;
        return true;
    }
    void Unacquire() override { m_script->m_acquired = false; }
    EJoystickPoll Poll() override
    {
        EJoystickPoll result = EJoystickPoll_Ok;
        // An empty result queue means success, so only failures and their timing need to be
        // scripted.
        if (!m_script->m_pollResults.empty())
        {
            result = m_script->m_pollResults.front();
            m_script->m_pollResults.pop_front();
        }
        // A failed poll loses the acquisition and returns before the state queue is touched, so
        // the next queued state waits for the next good poll.
        if (result != EJoystickPoll_Ok)
        {
            m_script->m_acquired = false;
            return result;
        }
        // When the queue runs dry the last state repeats: with A and B queued, three good polls
        // give A, B, B.
        if (!m_script->m_states.empty())
        {
            m_script->m_current = m_script->m_states.front();
            m_script->m_states.pop_front();
        }
        return EJoystickPoll_Ok;
    }
    bool GetState(JoystickState2& out) override
    {
        out = m_script->m_current;
        return true;
    }
    int GetForceFeedbackAxes() override { return m_script->m_forceFeedbackAxes; }
    bool StartConstantForce() override
    {
        if (m_script->m_forceFeedbackAxes == 0)
            return false;
        m_script->m_forceStarted = true;
        return true;
    }
    bool SetConstantForce(int32_t magnitude) override
    {
        // Forces are recorded only after StartConstantForce has succeeded, which needs at least
        // one force feedback axis.
        if (!m_script->m_forceStarted)
            return false;
        m_script->m_forces.push_back(magnitude);
        return true;
    }
    void StopForce() override { m_script->m_forceStopped = true; }

private:
    std::shared_ptr<ScriptedJoystick> m_script;
};
}  // namespace

ScriptedJoystick& NullControllerSystem::AddJoystick(const JoystickInfo& info, int forceFeedbackAxes)
{
    auto script = std::make_shared<ScriptedJoystick>();
    script->m_info = info;
    // The axis count overrides the flag in the caller's info, so the two cannot disagree.
    script->m_info.m_hasForceFeedback = forceFeedbackAxes > 0;
    script->m_forceFeedbackAxes = forceFeedbackAxes;
    m_joysticks.push_back(script);
    // The record lives on the heap behind a shared pointer, so this reference stays good as more
    // joysticks are added.
    return *script;
}

uint32_t NullControllerSystem::PadGetState(uint32_t user, PadState& out)
{
    if (!PadAnswers(user))
        return kPadNotConnected;
    if (!m_padStates.empty())
    {
        m_padCurrent = m_padStates.front();
        m_padStates.pop_front();
        // The number is set here, replacing any scripted one. It rises with each queued state and
        // stays the same while the last state repeats.
        m_padCurrent.m_packetNumber = ++m_padPacket;
    }
    out = m_padCurrent;
    return kPadOk;
}

uint32_t NullControllerSystem::PadSetState(uint32_t user, const PadVibration& vibration)
{
    if (!PadAnswers(user))
        return kPadNotConnected;
    m_padVibrations.push_back(vibration);
    return kPadOk;
}

uint32_t NullControllerSystem::PadGetCapabilities(uint32_t user, uint32_t /*flags*/, PadCapabilities& out)
{
    if (!PadAnswers(user))
        return kPadNotConnected;
    out = PadCapabilities{};
    out.m_type = 1;
    out.m_subType = m_padSubType;
    return kPadOk;
}

int NullControllerSystem::EnumerateJoysticks(JoystickInfo* out, int capacity)
{
    const int count = std::min(capacity, static_cast<int>(m_joysticks.size()));
    for (int index = 0; index < count; ++index)
        out[index] = m_joysticks[size_t(index)]->m_info;
    // A negative capacity makes count negative: the loop is skipped and the answer is 0.
    return std::max(count, 0);
}

std::unique_ptr<JoystickDevice> NullControllerSystem::OpenJoystick(int index, bool exclusive)
{
    // A joystick can have one open device at a time; a second open fails until the first device is
    // destroyed.
    if (index < 0 || size_t(index) >= m_joysticks.size() || m_joysticks[size_t(index)]->m_opened)
        return nullptr;
    const std::shared_ptr<ScriptedJoystick>& script = m_joysticks[size_t(index)];
    script->m_opened = true;
    script->m_exclusive = exclusive;
    return std::make_unique<NullJoystickDevice>(script);
}
