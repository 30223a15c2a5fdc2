#pragma once

#include "platform/input/ControllerSystem.h"

#include <cstdint>

struct _SDL_GameController;

/// Pads through SDL2's game-controller subsystem, started on the first question about the pad
/// library: user n is the n-th connected device SDL knows as a game controller. Readings and
/// rumble are in the pad layout of ControllerSystem (thumbs with Y up, triggers 0-255).
class SdlControllerSystem final : public ControllerSystem
{
public:
    /// Pads the game asks for.
    static constexpr uint32_t kMaxUsers = 4;
    /// How long one rumble request lasts; the input layer repeats it on every poll (ms).
    static constexpr uint32_t kRumbleMilliseconds = 1000;

    SdlControllerSystem() = default;
    ~SdlControllerSystem() override;
    SdlControllerSystem(const SdlControllerSystem&) = delete;
    SdlControllerSystem& operator=(const SdlControllerSystem&) = delete;

    bool IsPadLibraryLoaded() override;
    uint32_t PadGetState(uint32_t user, PadState& out) override;
    uint32_t PadSetState(uint32_t user, const PadVibration& vibration) override;
    uint32_t PadGetCapabilities(uint32_t user, uint32_t flags, PadCapabilities& out) override;
    int EnumerateJoysticks(JoystickInfo* out, int capacity) override;
    std::unique_ptr<JoystickDevice> OpenJoystick(int index, bool exclusive) override;

    /// A joystick axis (-32768..32767) within the range minimum..maximum.
    static int32_t ScaleAxis(int16_t axis, int32_t minimum, int32_t maximum);
    /// A hat's SDL direction bits in hundredths of a degree clockwise from up; centred and the
    /// diagonals give -1.
    static int32_t PovFromHat(uint8_t hat);

    /// A stick axis (-32768..32767, down positive for Y) as a pad thumb with up positive.
    static int16_t ThumbUp(int16_t axis);
    /// A trigger axis (0..32767) as a pad trigger (0..255).
    static uint8_t Trigger(int16_t axis);

private:
    enum EStart
    {
        EStart_NotTried,
        EStart_Started,
        EStart_Failed,
    };

    /// The open controller of the user, opened or re-opened as needed; null when none is there.
    _SDL_GameController* Pad(uint32_t user);

    /// Starts SDL's joystick and haptic subsystems once; false when the joystick one cannot start.
    bool StartJoysticks();

    EStart m_start = EStart_NotTried;
    EStart m_joystickStart = EStart_NotTried;
    bool m_hapticStarted = false;
    _SDL_GameController* m_pads[kMaxUsers] = {};
    uint32_t m_packets[kMaxUsers] = {};
    PadState m_lastStates[kMaxUsers] = {};
};
