#pragma once

#include "core/input/InputCodes.h"
#include "core/input/InputEnvelopePlayer.h"
#include "platform/input/ControllerSystem.h"

#include <cstdint>

class PlatformService;

/// The one pad of the input service: its last reading shaped into the values of the pad inputs
/// and the four stick axes, and its two rumble motors.
class InputPad
{
public:
    /// What the pad reports itself as.
    enum EPadType : uint8_t
    {
        EPadType_None = 0,   ///< none, or disconnected
        EPadType_Gamepad = 7,
        EPadType_Wheel = 8,
        EPadType_ArcadeStick = 9,
        EPadType_FlightStick = 10,
    };

    /// The display name every pad shows.
    static constexpr const char16_t* kDisplayName = u"Windows Common Controller";

    /// A raw thumb value (±32767) as a stick value: dead zone, then a linear stretch to saturation.
    static float ShapeStick(int16_t raw);
    /// A raw trigger value (0-255) as a trigger value: dead zone, then a linear stretch.
    static float ShapeTrigger(uint8_t raw);
    /// The pad type of a capability subtype.
    static EPadType TypeOfSubType(uint8_t subType);

    InputPad();

    /// The reading at start: answers whether the pad is there, and takes its reading as both the
    /// current and the previous one.
    bool Probe(PlatformService* platform);
    /// One poll through the platform service's pad functions (null: the pad stays disconnected).
    void Poll(PlatformService* platform);
    /// Stops both motors.
    void StopMotors(PlatformService* platform);

    bool IsConnected() const { return m_lastResult == kPadOk; }
    EPadType GetType() const { return m_type; }
    float Value(uint32_t input) const { return input < EPadInput_Count ? m_values[input] : 0.0f; }
    bool IsDown(uint32_t input) const { return input < EPadInput_Count && m_current[input] != 0; }
    bool WasDown(uint32_t input) const { return input < EPadInput_Count && m_previous[input] != 0; }
    /// The shaped stick value of axis index 11-14, else 0.
    float Stick(uint32_t axis) const;
    /// Inputs that went down in the last poll, one bit per pad input.
    uint32_t NewlyPressed() const { return m_newlyPressed; }

    void SetVibrationScale(float scale) { m_vibrationScale = scale; }
    InputEnvelopePlayer& Player(int motor) { return m_players[motor & 1]; }
    const PadVibration& LastMotorSpeeds() const { return m_motorSpeeds; }

private:
    void MarkDisconnected();
    void TakeReading(const PadState& state);
    void SendMotors(PlatformService* platform);
    /// The down bytes from the values; marks what went down since the previous bytes.
    void UpdateDownBytes();

    uint32_t m_userIndex = 0;
    PadState m_lastState;
    uint32_t m_lastResult = kPadNotConnected;
    EPadType m_type = EPadType_None;
    float m_values[EPadInput_Count] = {};
    uint8_t m_current[EPadInput_Count] = {};
    uint8_t m_previous[EPadInput_Count] = {};
    float m_sticks[4] = {};   ///< left X, right X, left Y, right Y
    uint32_t m_newlyPressed = 0;
    InputEnvelopePlayer m_players[2];
    float m_vibrationScale = 1.0f;
    PadVibration m_motorSpeeds;
};
