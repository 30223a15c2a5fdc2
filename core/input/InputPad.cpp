/*
 * Shapes a pad's raw reading into input values and stick axes, derives down bytes and press edges
 * from them, and sends the rumble levels back. Probe takes the first reading; after that Poll
 * saves the down bytes as previous, gets a new reading and rebuilds them. The last result code
 * steers Poll: a connected pad is read and its motors driven, while an absent one is only asked
 * for its capabilities. Losing the pad resets the values, so held buttons count as released.
 */
#include "core/input/InputPad.h"

#include "core/platform/PlatformService.h"

#include <algorithm>
#include <cmath>

namespace
{
/// One unit of a raw thumb value, and of a raw trigger value.
constexpr float kThumbScale = 0.0000305f;
constexpr float kTriggerScale = 0.00392156f;
/// Stick and trigger values at or below this magnitude read 0.
constexpr float kDeadZone = 0.35f;
/// Stick values beyond this magnitude read ±1.
constexpr float kStickSaturation = 0.9f;
/// Stretches of what lies between the dead zone and full travel.
constexpr float kStickStretch = 1.818182f;
constexpr float kTriggerStretch = 1.5384616f;
/// The pad-kind flag of a capabilities request.
constexpr uint32_t kGamepadFlag = 1;
constexpr float kMotorFull = 65535.0f;

/// Button masks of a pad reading, in the order of the pad inputs.
constexpr uint16_t kButtonMasks[] = {
    0x0001, 0x0002, 0x0004, 0x0008,   // d-pad up, down, left, right
    0x0010, 0x0020,                   // start, back
    0x0040, 0x0080,                   // thumbs
    0x0100, 0x0200,                   // shoulders
    0x1000, 0x2000, 0x4000, 0x8000,   // A, B, X, Y
};
}  // namespace

// The stretch is 1 / (0.9 - 0.35), so the value rises from 0 at the dead zone's edge to 1 at
// saturation without a jump. A raw 16384 is about 0.4997, and (0.4997 - 0.35) * 1.818182 gives
// about 0.272. Raw values up to 11475 either way read 0.
float InputPad::ShapeStick(int16_t raw)
{
    const float value = float(raw) * kThumbScale;
    const float magnitude = std::fabs(value);
    if (magnitude <= kDeadZone)
        return 0.0f;
    if (magnitude > kStickSaturation)
        return value > 0.0f ? 1.0f : -1.0f;
    return value > 0.0f ? (value - kDeadZone) * kStickStretch : (value + kDeadZone) * kStickStretch;
}

// The stretch is 1 / (1 - 0.35), so full travel reads about 1. A raw 89 is about 0.349 and reads
// 0; a raw 90 gives about 0.0045, which UpdateDownBytes already counts as down.
float InputPad::ShapeTrigger(uint8_t raw)
{
    const float value = float(raw) * kTriggerScale;
    if (value <= kDeadZone)
        return 0.0f;
    return (value - kDeadZone) * kTriggerStretch;
}

InputPad::EPadType InputPad::TypeOfSubType(uint8_t subType)
{
    switch (subType)
    {
    case 2:
        return EPadType_Wheel;
    case 3:
        return EPadType_ArcadeStick;
    case 4:
        return EPadType_FlightStick;
    default:
        return EPadType_Gamepad;
    }
}

InputPad::InputPad()
{
    MarkDisconnected();
    UpdateDownBytes();
    // Some inputs are down even without a pad; copying them makes WasDown agree with IsDown from
    // the start.
    std::copy(std::begin(m_current), std::end(m_current), m_previous);
}

bool InputPad::Probe(PlatformService* platform)
{
    PadState state;
    m_lastResult = platform != nullptr ? platform->XInputGetState(m_userIndex, state) : kPadNotConnected;
    PadCapabilities capabilities;
    // The result is tested first, so a null platform is not dereferenced here. If only the
    // capabilities fail, the pad still counts as connected and keeps its former type.
    if (m_lastResult == kPadOk && platform->XInputGetCapabilities(m_userIndex, kGamepadFlag, capabilities) == kPadOk)
        m_type = TypeOfSubType(capabilities.m_subType);
    if (m_lastResult == kPadOk)
        TakeReading(state);
    else
        MarkDisconnected();
    UpdateDownBytes();
    // Buttons held during the probe become previous as well, and the press bits are cleared, so
    // they do not count as new presses.
    std::copy(std::begin(m_current), std::end(m_current), m_previous);
    m_newlyPressed = 0;
    return m_lastResult == kPadOk;
}

float InputPad::Stick(uint32_t axis) const
{
    if (axis < EInputAxis_PadLeftX || axis > EInputAxis_PadRightY)
        return 0.0f;
    // The range check above keeps this unsigned subtraction from wrapping. The axis codes must
    // keep the order of m_sticks: left X, right X, left Y, right Y.
    return m_sticks[axis - EInputAxis_PadLeftX];
}

void InputPad::Poll(PlatformService* platform)
{
    std::copy(std::begin(m_current), std::end(m_current), m_previous);
    if (m_lastResult != kPadOk)
    {
        // A pad that is away is only asked what it is, until it answers.
        PadCapabilities capabilities;
        m_lastResult = platform != nullptr ? platform->XInputGetCapabilities(m_userIndex, kGamepadFlag, capabilities)
                                           : kPadNotConnected;
        // The poll in which a pad answers again sets only its type. Its values stay those of a
        // disconnected pad until the next poll reads its state.
        if (m_lastResult == kPadOk)
            m_type = TypeOfSubType(capabilities.m_subType);
        else
            MarkDisconnected();
    }
    else
    {
        PadState state;
        m_lastResult = platform != nullptr ? platform->XInputGetState(m_userIndex, state) : kPadNotConnected;
        if (m_lastResult != kPadOk)
        {
            MarkDisconnected();
        }
        else
        {
            // The players step only when the pad was read, so a preset holds its place while the
            // pad is away.
            for (InputEnvelopePlayer& player : m_players)
                player.Advance();
            SendMotors(platform);
            TakeReading(state);
        }
    }
    UpdateDownBytes();
}

void InputPad::UpdateDownBytes()
{
    m_newlyPressed = 0;
    for (uint32_t input = 0; input < EPadInput_Count; ++input)
    {
        m_current[input] = m_values[input] != 0.0f ? 1 : 0;
        // This needs m_previous to hold the last poll's bytes, which is why Poll copies them
        // before anything else. One bit per input in 32 bits limits the pad inputs to 32.
        if (m_current[input] != 0 && m_previous[input] == 0)
            m_newlyPressed |= 1u << input;
    }
}

void InputPad::MarkDisconnected()
{
    m_type = EPadType_None;
    m_lastState = PadState{};
    std::fill(std::begin(m_values), std::end(m_values), 0.0f);
    std::fill(std::begin(m_sticks), std::end(m_sticks), 0.0f);
    m_values[EPadInput_Disconnected] = 1.0f;
    m_values[EPadInput_AlwaysDown] = 1.0f;
}

void InputPad::TakeReading(const PadState& state)
{
    m_lastState = state;
    m_sticks[0] = ShapeStick(state.m_thumbLeftX);
    m_sticks[1] = ShapeStick(state.m_thumbRightX);
    m_sticks[2] = ShapeStick(state.m_thumbLeftY);
    m_sticks[3] = ShapeStick(state.m_thumbRightY);
    // The mask's index is the pad input's number, so the table and the first pad inputs must
    // change together.
    for (uint32_t input = 0; input < std::size(kButtonMasks); ++input)
        m_values[input] = (state.m_buttons & kButtonMasks[input]) != 0 ? 1.0f : 0.0f;
    m_values[EPadInput_LeftTrigger] = ShapeTrigger(state.m_leftTrigger);
    m_values[EPadInput_RightTrigger] = ShapeTrigger(state.m_rightTrigger);
    m_values[EPadInput_Disconnected] = 0.0f;
    m_values[EPadInput_NeverDown] = 0.0f;
    m_values[EPadInput_AlwaysDown] = 1.0f;
}

void InputPad::SendMotors(PlatformService* platform)
{
    const float scale = std::clamp(m_vibrationScale, 0.0f, 1.0f);
    // With both factors in [0, 1] the product fits 16 bits; a level of 0.5 at full scale gives
    // 32767.5, cut to 32767.
    m_motorSpeeds.m_leftMotor = uint16_t(m_players[0].Level() * scale * kMotorFull);
    m_motorSpeeds.m_rightMotor = uint16_t(m_players[1].Level() * scale * kMotorFull);
    if (platform != nullptr)
        platform->XInputSetState(m_userIndex, m_motorSpeeds);
}

void InputPad::StopMotors(PlatformService* platform)
{
    // The players are silenced first, or the next poll would send their levels again.
    for (InputEnvelopePlayer& player : m_players)
        player.Stop();
    m_motorSpeeds = PadVibration{};
    if (platform != nullptr && IsConnected())
        platform->XInputSetState(m_userIndex, m_motorSpeeds);
}
