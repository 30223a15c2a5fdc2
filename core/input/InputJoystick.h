#pragma once

#include "core/input/InputCodes.h"
#include "core/input/InputEnvelopePlayer.h"
#include "platform/input/JoystickDevice.h"

#include <cstdint>
#include <memory>

/// The one joystick of the input service that is not a pad: its buttons and hat directions as
/// inputs, its eight axes in [-1, 1], and its constant force driven by two envelope players.
class InputJoystick
{
public:
    /// Axis range set on the device, and the dead zone in 1/10000ths of it.
    static constexpr int32_t kAxisRange = 1000;
    static constexpr int32_t kDeadZone = 2500;
    static constexpr uint32_t kNameUnits = 64;

    /// Sets the device up: axis range, dead zone, display name and, when it has force feedback,
    /// the constant force. False (device released) when the device refuses its set-up.
    [[nodiscard]] bool Open(std::unique_ptr<JoystickDevice> device, const JoystickInfo& info);
    /// Stops the force and releases the device.
    void Close();
    bool IsOpen() const { return m_device != nullptr; }

    /// One poll; `read` when the hardware is to be read, else only current becomes previous.
    void Poll(bool read);
    void Acquire();
    void Unacquire();

    bool IsDown(uint32_t input) const { return input < kJoystickInputCount && m_current[input] != 0; }
    bool WasDown(uint32_t input) const { return input < kJoystickInputCount && m_previous[input] != 0; }
    float Axis(uint32_t axis) const { return axis < kJoystickAxisCount ? m_axes[axis] : 0.0f; }
    float PreviousAxis(uint32_t axis) const { return axis < kJoystickAxisCount ? m_previousAxes[axis] : 0.0f; }
    const char16_t* GetName() const { return m_name; }
    bool HasForceFeedback() const { return m_forceFeedbackAxes > 0; }

    bool IsSelected() const { return m_selected; }
    void SetSelected(bool selected) { m_selected = selected; }
    void SetStrength(float strength) { m_strength = strength; }
    InputEnvelopePlayer& Player(int motor) { return m_players[motor & 1]; }

private:
    void Read();
    void DriveForce();

    std::unique_ptr<JoystickDevice> m_device;
    bool m_selected = false;
    char16_t m_name[kNameUnits] = {};
    uint8_t m_current[kJoystickInputCount] = {};
    uint8_t m_previous[kJoystickInputCount] = {};
    float m_axes[kJoystickAxisCount] = {};
    float m_previousAxes[kJoystickAxisCount] = {};
    int m_forceFeedbackAxes = 0;
    InputEnvelopePlayer m_players[2];
    float m_strength = 1.0f;
    bool m_forceSent = false;   ///< a force other than 0 was last sent
};
