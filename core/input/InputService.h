#pragma once

#include "core/time/EventListener.h"
#include "core/input/InputChangeQueue.h"
#include "core/input/InputCodes.h"
#include "core/input/InputJoystick.h"
#include "core/input/InputPad.h"

#include <cstddef>
#include <cstdint>

class KeyboardMouseDevice;
class PlatformService;
struct RumblePreset;

/// The keyboard: key bytes of this poll and the one before (bit 7 down), and the game's own
/// Caps Lock toggle.
/// The bit of a key or mouse-button byte that says it is down.
inline constexpr uint8_t kInputKeyDownBit = 0x80;

struct InputKeyboardRecord
{
    bool m_started = false;
    uint8_t m_current[kKeyboardKeyCount] = {};
    uint8_t m_previous[kKeyboardKeyCount] = {};
    bool m_capsToggle = false;
    /// Key changes read but not yet shown: a key changes once a poll.
    InputChangeQueue m_waiting;
};

/// The mouse: movement of the last poll, its smoothed form and running totals, and buttons.
struct InputMouseRecord
{
    bool m_started = false;
    int32_t m_dx = 0;
    int32_t m_dy = 0;
    int32_t m_wheel = 0;   ///< 120 per notch
    float m_smoothedX = 0.0f;
    float m_smoothedY = 0.0f;
    float m_totalX = 0.0f;
    float m_totalY = 0.0f;
    uint8_t m_current[kMouseButtonCount] = {};
    uint8_t m_previous[kMouseButtonCount] = {};
    /// Button changes read but not yet shown: a button changes once a poll.
    InputChangeQueue m_waiting;
};

/// Owns every input device: keyboard and mouse, at most one pad and at most one joystick that is
/// not a pad. Polled once per game tick; answers whether an input is down now and was down in the
/// previous poll, input values and axes; drives the pad's and joystick's vibration; feeds the
/// mouse pointer to the pointer router. Only player 0 has devices. Service 33; main thread only.
class InputService : public EventListener
{
public:
    /// Hardware is read only when more than this has passed since the last read (ms).
    static constexpr uint32_t kReadIntervalMs = 7;
    static constexpr int kSlotCount = 3;
    static constexpr int kKeyboardMouseSlot = 0;
    static constexpr int kPadSlot = 1;
    static constexpr int kJoystickSlot = 2;

    /// What a device slot holds.
    enum ESlotKind
    {
        ESlotKind_Empty = -1,
        ESlotKind_KeyboardMouse = 0,
        ESlotKind_Joystick = 1,
        ESlotKind_Pad = 2,
    };

    InputService() = default;
    ~InputService() override;
    InputService(const InputService&) = delete;
    InputService& operator=(const InputService&) = delete;

    void OnEvent(const char* name, const char* argument) override;

    /// Opens the devices and subscribes to the events; false (nothing usable) when the keyboard and
    /// mouse cannot be had.
    bool Start();
    void Stop();
    /// The poll of one game tick.
    void Update();

    bool IsDown(int player, uint32_t code) const;
    bool WasDown(int player, uint32_t code) const;
    float GetValue(int player, uint32_t code) const;
    float GetAxis(int player, uint32_t axis) const;

    /// The first input newly pressed in the last poll, for the key-mapping screens; code is
    /// kInputCodeNeverDown when none was.
    bool CaptureAnyButton(int player, uint32_t& code) const;
    /// The first stick or joystick axis pushed at least halfway; axis is EInputAxis_None when none.
    bool CaptureAnyAxis(int player, uint32_t& axis, bool& positive) const;
    /// The key's display name; false and an empty text for a code that is not a key.
    bool GetKeyName(uint32_t code, char16_t* out, size_t capacity) const;

    bool SelectVibrationDevice(int slot);
    int NextDeviceIndex(int slot) const;
    int PreviousDeviceIndex(int slot) const;
    /// The joystick when the slot holds it, else null.
    InputJoystick* JoystickOf(int slot);
    void SetVibration(int player, float strength);
    /// Bit 1 of the flags picks the motor, bit 0 the channel the preset starts on.
    void PlayVibrationEffect(int player, uint32_t channelFlags, const RumblePreset& preset);
    /// Sets the host's Caps Lock.
    void SetCapsLock(bool on);

    /// The time the keyboard's state stands for, in seconds on the host clock's counter: key changes
    /// the keyboard timed are shown one poll after the time has come to them, so that the polls
    /// between two reads (several at a low frame rate) see each key as long as it was held.
    double GetKeyboardSeconds() const { return m_keyboardSeconds; }

    int SelectedSlot() const { return m_selected; }
    ESlotKind SlotKind(int slot) const;
    bool CapsLockToggle() const { return m_keyboard.m_capsToggle; }
    const InputMouseRecord& Mouse() const { return m_mouse; }
    /// The mouse movement added up since it was last cleared (the game world clears it at the end
    /// of each world step), times the mouse sensitivity. Mouse() holds it unscaled.
    float MouseMotionX() const { return m_mouse.m_totalX * m_mouseSensitivity; }
    float MouseMotionY() const { return m_mouse.m_totalY * m_mouseSensitivity; }
    /// The player's mouse sensitivity (1.0 until the profile's settings are applied).
    void SetMouseSensitivity(float sensitivity) { m_mouseSensitivity = sensitivity; }
    float GetMouseSensitivity() const { return m_mouseSensitivity; }
    void ClearMouseMotion()
    {
        m_mouse.m_totalX = 0.0f;
        m_mouse.m_totalY = 0.0f;
    }
    /// Whether mouse button 0, 1 or 2 was held at the last poll.
    bool IsMouseButtonHeld(uint32_t button) const
    {
        return button < kMouseButtonCount && m_mouse.m_current[button] != 0;
    }
    const InputPad& Pad() const { return m_pad; }
    float PointerX() const { return m_pointerX; }
    float PointerY() const { return m_pointerY; }

private:
    /// Whether inputs of the pad and the joystick answer: a device other than the keyboard and
    /// mouse is selected.
    bool DeviceInputsAnswer() const { return m_selected != kKeyboardMouseSlot; }
    /// The axis value of the selected pad or joystick.
    float DeviceAxis(uint32_t axis) const;
    PlatformService* Platform() const;
    void PollKeyboard(bool read);
    /// Moves the keyboard's time on and applies the key changes that happened by it, and those of
    /// unknown time when the poll read the keyboard.
    void ApplyKeyChanges(bool read);
    void PollMouse(bool read);
    void RoutePointer();

    KeyboardMouseDevice* m_device = nullptr;
    bool m_started = false;
    bool m_subscribed = false;
    bool m_hasRead = false;
    uint32_t m_lastReadMs = 0;
    /// See GetKeyboardSeconds; negative before the first poll.
    double m_keyboardSeconds = -1.0;
    ESlotKind m_slots[kSlotCount] = {ESlotKind_Empty, ESlotKind_Empty, ESlotKind_Empty};
    int m_selected = kKeyboardMouseSlot;
    InputKeyboardRecord m_keyboard;
    InputMouseRecord m_mouse;
    InputPad m_pad;
    float m_mouseSensitivity = 1.0f;
    InputJoystick m_joystick;
    int m_clientWidth = 0;
    int m_clientHeight = 0;
    float m_pointerX = 0.0f;
    float m_pointerY = 0.0f;
};
