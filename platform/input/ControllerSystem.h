#pragma once

#include "platform/input/JoystickDevice.h"

#include <cstdint>
#include <memory>

/// What a pad operation answers when the pad is not there, or the pad library is not loaded.
inline constexpr uint32_t kPadNotConnected = 1167;
/// What a pad operation answers on success.
inline constexpr uint32_t kPadOk = 0;

/// Speeds of a pad's two rumble motors, 0-65535.
struct PadVibration
{
    uint16_t m_leftMotor = 0;    ///< the low-frequency motor
    uint16_t m_rightMotor = 0;   ///< the high-frequency motor
};

/// One reading of a pad.
struct PadState
{
    uint32_t m_packetNumber = 0;   ///< changes whenever the reading changes
    uint16_t m_buttons = 0;        ///< one bit per button
    uint8_t m_leftTrigger = 0;     ///< 0-255
    uint8_t m_rightTrigger = 0;    ///< 0-255
    int16_t m_thumbLeftX = 0;      ///< -32768..32767, right positive
    int16_t m_thumbLeftY = 0;      ///< -32768..32767, up positive
    int16_t m_thumbRightX = 0;
    int16_t m_thumbRightY = 0;
};

/// What kind of controller a pad is.
struct PadCapabilities
{
    uint8_t m_type = 0;
    uint8_t m_subType = 0;   ///< 1 gamepad, 2 wheel, 3 arcade stick, 4 flight stick ...
    uint16_t m_flags = 0;
};

/// The host's game controllers. The pad library is loaded by name at run time where the host
/// has one, so the game also starts without it; while it is not loaded every pad answers
/// kPadNotConnected and pads are left to the joystick path. Main thread only.
class ControllerSystem
{
public:
    virtual ~ControllerSystem() = default;

    /// Whether the pad library could be loaded.
    virtual bool IsPadLibraryLoaded() = 0;
    /// Reads pad `user` (0-3): kPadOk or kPadNotConnected.
    virtual uint32_t PadGetState(uint32_t user, PadState& out) = 0;
    /// Sets the rumble of pad `user`: kPadOk or kPadNotConnected.
    virtual uint32_t PadSetState(uint32_t user, const PadVibration& vibration) = 0;
    /// Describes pad `user`; flags choose which kinds of controller to report.
    virtual uint32_t PadGetCapabilities(uint32_t user, uint32_t flags, PadCapabilities& out) = 0;

    /// Lists the attached game controllers in the host's order, at most capacity; the count. A
    /// host without joysticks lists none.
    virtual int EnumerateJoysticks(JoystickInfo* /*out*/, int /*capacity*/) { return 0; }
    /// Opens the index-th controller of the last enumeration for the joystick role; exclusive
    /// lets it take force feedback. Null when it cannot be opened.
    virtual std::unique_ptr<JoystickDevice> OpenJoystick(int /*index*/, bool /*exclusive*/) { return nullptr; }
};

/// Makes `controllers` the ones the game uses (null: none, so no pad library); answers the
/// previous ones. The program installs the real or null backend at start. Main thread.
ControllerSystem* InstallControllerSystem(ControllerSystem* controllers);
/// The installed controllers; without any, those of the installed platform backends, or null.
ControllerSystem* GetControllerSystem();
