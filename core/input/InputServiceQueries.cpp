// What the input service answers about its inputs: down now, down before, values, axes, and the first input pushed.

#include "core/input/InputService.h"

#include "platform/input/KeyboardMouseDevice.h"

#include <cmath>

namespace
{
/// Magnitude at which a stick or axis counts as pushed for the key-mapping screens.
constexpr float kCaptureThreshold = 0.5f;
} // namespace

// Answers questions about the input state that the last poll left behind, without changing it. A
// code's class bits pick the device and its index bits the input on it; comparing the current
// answer with the previous one reveals a new press. Pad and joystick buttons pass a shared gate,
// while axes depend on the kind of the selected slot. Only player 0 has inputs: for other players
// the queries report nothing pressed and no movement.
bool InputService::IsDown(int player, uint32_t code) const
{
    if (player != 0)
        return false;
    const uint32_t index = code & kInputIndexMask;
    switch (code & kInputClassMask)
    {
    case kInputClassKeyboard:
        // Only the low eight bits choose the key, and only the down bit of its state byte counts.
        return (m_keyboard.m_current[code & 0xFF] & kInputKeyDownBit) != 0;
    case kInputClassJoystick:
        return DeviceInputsAnswer() && m_joystick.IsDown(index);
    case kInputClassMouse:
        return index < kMouseButtonCount && m_mouse.m_current[index] != 0;
    case kInputClassPad:
        return DeviceInputsAnswer() && m_pad.IsDown(index);
    default:
        return code == kInputCodeAlwaysDown;
    }
}

// Mirrors IsDown on the state before the last poll. The two must decode codes alike, or
// CaptureAnyButton would see presses that never happened.
bool InputService::WasDown(int player, uint32_t code) const
{
    if (player != 0)
        return false;
    const uint32_t index = code & kInputIndexMask;
    switch (code & kInputClassMask)
    {
    case kInputClassKeyboard:
        return (m_keyboard.m_previous[code & 0xFF] & kInputKeyDownBit) != 0;
    case kInputClassJoystick:
        return DeviceInputsAnswer() && m_joystick.WasDown(index);
    case kInputClassMouse:
        return index < kMouseButtonCount && m_mouse.m_previous[index] != 0;
    case kInputClassPad:
        return DeviceInputsAnswer() && m_pad.WasDown(index);
    default:
        // The always-down code was down before as well, so it never passes for a new press.
        return code == kInputCodeAlwaysDown;
    }
}

float InputService::GetValue(int player, uint32_t code) const
{
    if (player != 0)
        return 0.0f;
    // Pad inputs keep the value the pad gives; every other class is reduced to 0 or 1 through
    // IsDown.
    if ((code & kInputClassMask) == kInputClassPad)
        return DeviceInputsAnswer() ? m_pad.Value(code & kInputIndexMask) : 0.0f;
    return IsDown(player, code) ? 1.0f : 0.0f;
}

float InputService::DeviceAxis(uint32_t axis) const
{
    if (SlotKind(m_selected) == ESlotKind_Joystick && axis < uint32_t(kJoystickAxisCount))
        return m_joystick.Axis(axis);
    if (SlotKind(m_selected) == ESlotKind_Pad)
        return m_pad.Stick(axis);
    return 0.0f;
}

float InputService::GetAxis(int player, uint32_t axis) const
{
    if (player != 0)
        return 0.0f;
    // Mouse axes are the movement summed over one poll, unscaled and unsmoothed, so they are 0
    // after a poll that did not read the mouse.
    float mouse = 0.0f;
    if (axis == EInputAxis_MouseX)
        mouse = float(m_mouse.m_dx);
    else if (axis == EInputAxis_MouseY)
        mouse = float(m_mouse.m_dy);
    else if (axis == EInputAxis_MouseWheel)
        mouse = float(m_mouse.m_wheel);
    const float device = DeviceAxis(axis);
    // The larger magnitude wins with its sign kept: mouse -3 against device 0.8 gives -3. On a tie
    // the device's value is returned.
    return std::fabs(mouse) > std::fabs(device) ? mouse : device;
}

bool InputService::CaptureAnyButton(int player, uint32_t& code) const
{
    // Set before any exit, so a failed capture leaves a defined code.
    code = kInputCodeNeverDown;
    if (player != 0)
        return false;
    // The search runs keyboard, mouse, pad, joystick, lowest index first, and that order decides
    // between inputs pressed in the same poll.
    const auto newlyPressed = [&](uint32_t candidate) { return IsDown(0, candidate) && !WasDown(0, candidate); };
    for (uint32_t key = 0; key < kKeyboardKeyCount; ++key)
    {
        if (newlyPressed(kInputClassKeyboard + key))
            return code = kInputClassKeyboard + key, true;
    }
    for (uint32_t button = 0; button < kMouseButtonCount; ++button)
    {
        if (newlyPressed(kInputClassMouse + button))
            return code = kInputClassMouse + button, true;
    }
    for (uint32_t input = 0; input < EPadInput_Count; ++input)
    {
        // Unplugging the pad is no press: "disconnected" must never end up bound to an action.
        if (input != EPadInput_Disconnected && newlyPressed(kInputClassPad + input))
            return code = kInputClassPad + input, true;
    }
    for (uint32_t input = 0; input < kJoystickInputCount; ++input)
    {
        if (newlyPressed(kInputClassJoystick + input))
            return code = kInputClassJoystick + input, true;
    }
    return false;
}

// The sign goes to positive only on success; on failure the caller's value stays untouched.
bool InputService::CaptureAnyAxis(int player, uint32_t& axis, bool& positive) const
{
    axis = EInputAxis_None;
    if (player != 0)
        return false;
    if (SlotKind(m_selected) == ESlotKind_Pad)
    {
        for (uint32_t stick = EInputAxis_PadLeftX; stick <= EInputAxis_PadRightY; ++stick)
        {
            const float value = m_pad.Stick(stick);
            // The pad needs no crossing: a stick held at 0.6 is reported on every call.
            if (std::fabs(value) >= kCaptureThreshold)
            {
                axis = stick;
                positive = value >= 0.0f;
                return true;
            }
        }
    }
    if (SlotKind(m_selected) == ESlotKind_Joystick)
    {
        for (uint32_t index = 0; index < uint32_t(kJoystickAxisCount); ++index)
        {
            const float value = m_joystick.Axis(index);
            // A joystick axis must cross the threshold: 0.3 then 0.6 is captured, 0.6 then 0.7 is
            // not, so an axis resting far from centre is passed over.
            if (std::fabs(value) >= kCaptureThreshold && std::fabs(m_joystick.PreviousAxis(index)) < kCaptureThreshold)
            {
                axis = index;
                positive = value >= 0.0f;
                return true;
            }
        }
    }
    return false;
}

bool InputService::GetKeyName(uint32_t code, char16_t* out, size_t capacity) const
{
    if (out == nullptr || capacity == 0)
        return false;
    // Ends the text first, so a refused code leaves an empty name.
    out[0] = u'\0';
    if (code >= kKeyboardKeyCount || m_device == nullptr)
        return false;
    return m_device->GetKeyName(uint8_t(code), out, capacity);
}
