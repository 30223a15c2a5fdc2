/*
 * Turns the raw readings of one controller into button and hat bytes, axis values and a constant
 * force. Open takes ownership of the device once its axis range is set, and Close gives it up.
 * Poll first saves the current state as the previous one, then reads if asked, so presses show up
 * as differences between the two; a failed read leaves the last state standing. Where force
 * feedback is on, two envelope players step once per poll, whether or not the hardware was read.
 */
#include "core/input/InputJoystick.h"

#include <algorithm>
#include <cmath>

namespace
{
/// One unit of an axis set to ±kAxisRange.
constexpr float kAxisScale = 0.001f;
/// Hat directions, in hundredths of a degree clockwise from up, and their input offsets.
constexpr int32_t kPovUp = 0;
constexpr int32_t kPovRight = 9000;
constexpr int32_t kPovDown = 18000;
constexpr int32_t kPovLeft = 27000;
constexpr uint32_t kPovUpOffset = 0;
constexpr uint32_t kPovDownOffset = 1;
constexpr uint32_t kPovLeftOffset = 2;
constexpr uint32_t kPovRightOffset = 3;
constexpr uint32_t kInputsPerPov = 4;
constexpr uint8_t kDownBit = 0x80;
/// Axes read upside down: Y grows downward on the device, and so do both sliders.
constexpr bool kNegatedAxes[kJoystickAxisCount] = {false, true, false, false, false, false, true, true};
}  // namespace

bool InputJoystick::Open(std::unique_ptr<JoystickDevice> device, const JoystickInfo& info)
{
    if (device == nullptr || !device->SetAxisRange(-kAxisRange, kAxisRange))
        return false;
    device->SetDeadZone(kDeadZone);
    const size_t length = std::min<size_t>(info.m_name.size(), kNameUnits - 1);
    std::copy_n(info.m_name.begin(), length, m_name);
    m_name[length] = u'\0';
    // The count decides how DriveForce mixes the players: 0 leaves the force off, 1 uses the first
    // player alone, 2 combines both.
    m_forceFeedbackAxes = info.m_hasForceFeedback ? std::clamp(device->GetForceFeedbackAxes(), 0, 2) : 0;
    // A device whose force cannot be started still opens; the count of 0 keeps Poll and Close from
    // touching the force.
    if (m_forceFeedbackAxes > 0 && !device->StartConstantForce())
        m_forceFeedbackAxes = 0;
    device->Acquire();
    m_device = std::move(device);
    return true;
}

void InputJoystick::Close()
{
    if (m_device == nullptr)
        return;
    if (m_forceFeedbackAxes > 0)
        m_device->StopForce();
    m_device->Unacquire();
    m_device.reset();
    m_forceFeedbackAxes = 0;
}

void InputJoystick::Acquire()
{
    if (m_device != nullptr)
        m_device->Acquire();
}

void InputJoystick::Unacquire()
{
    if (m_device != nullptr)
        m_device->Unacquire();
}

void InputJoystick::Poll(bool read)
{
    std::copy(std::begin(m_current), std::end(m_current), m_previous);
    std::copy(std::begin(m_axes), std::end(m_axes), m_previousAxes);
    if (m_device == nullptr)
        return;
    if (read)
        Read();
    if (m_forceFeedbackAxes > 0)
        DriveForce();
}

void InputJoystick::Read()
{
    const EJoystickPoll poll = m_device->Poll();
    if (poll != EJoystickPoll_Ok)
    {
        // The reading of this poll is lost; the device is taken back for the next one.
        m_device->Acquire();
        if (poll == EJoystickPoll_ReadFault)
            m_device->Acquire();
        return;
    }
    JoystickState2 state;
    if (!m_device->GetState(state))
        return;
    for (int axis = 0; axis < kJoystickAxisCount; ++axis)
    {
        // A raw 500 becomes 0.5, or -0.5 on a negated axis.
        const float value = float(state.m_axes[axis]) * kAxisScale;
        m_axes[axis] = kNegatedAxes[axis] ? -value : value;
    }
    for (uint32_t button = 0; button < kJoystickButtonInputs; ++button)
        m_current[button] = (state.m_buttons[button] & kDownBit) != 0 ? 1 : 0;
    for (uint32_t pov = 0; pov < uint32_t(kJoystickPovCount); ++pov)
    {
        const int32_t direction = state.m_pov[pov];
        // The hats follow the buttons, four inputs each: left on the second hat is
        // kJoystickButtonInputs + 4 + 2.
        uint8_t* const inputs = m_current + kJoystickButtonInputs + pov * kInputsPerPov;
        // Only the four exact directions count: a diagonal sets none.
        inputs[kPovUpOffset] = direction == kPovUp ? 1 : 0;
        inputs[kPovDownOffset] = direction == kPovDown ? 1 : 0;
        inputs[kPovLeftOffset] = direction == kPovLeft ? 1 : 0;
        inputs[kPovRightOffset] = direction == kPovRight ? 1 : 0;
    }
}

void InputJoystick::DriveForce()
{
    for (InputEnvelopePlayer& player : m_players)
        player.Advance();
    // Once both players have ended, a force of 0 is sent a single time; m_forceSent keeps later
    // polls from repeating it.
    if (!m_players[0].IsPlaying() && !m_players[1].IsPlaying())
    {
        if (m_forceSent)
            m_device->SetConstantForce(0);
        m_forceSent = false;
        return;
    }
    const float full = float(kJoystickForceMax);
    const float x = m_players[0].Level() * m_strength * full;
    const float y = m_players[1].Level() * m_strength * full;
    // Levels 0.6 and 0.8 at strength 1 give sqrt(0.36 + 0.64) = 1, full force. Two full levels
    // would give about 1.41, so the result is clamped, which also bounds a strength above 1.
    const float magnitude = m_forceFeedbackAxes == 1 ? x : std::sqrt(x * x + y * y);
    m_device->SetConstantForce(int32_t(std::clamp(magnitude, -full, full)));
    m_forceSent = true;
}
