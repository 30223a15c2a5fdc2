#pragma once

#include "platform/host/WindowSystem.h"

#include <cstddef>
#include <cstdint>

/// One change of a key: its scan code in the DirectInput numbering (the numbers the game stores
/// in its key bindings), whether it went down, and when: seconds on the host clock's counter
/// (GetCounter / GetCounterFrequency), or kUnknownKeyTime when the device does not know.
struct KeyEvent
{
    static constexpr double kUnknownKeyTime = -1.0;

    uint8_t m_scanCode = 0;
    bool m_down = false;
    double m_seconds = kUnknownKeyTime;
};

/// One change of the mouse: movement and wheel in device units (the wheel 120 per notch, up
/// positive), or a button change when m_button is not kNoMouseButton.
struct MouseEvent
{
    static constexpr int8_t kNoMouseButton = -1;

    int32_t m_dx = 0;
    int32_t m_dy = 0;
    int32_t m_wheel = 0;
    int8_t m_button = kNoMouseButton;   ///< 0 left, 1 right, 2 middle, 3-7 further buttons
    bool m_down = false;
};

/// What a read answers when the device lost its acquisition (another window has the focus):
/// the caller acquires it again and treats every key as up.
inline constexpr int kInputDeviceLost = -1;
/// Events a keyboard read hands out at most.
inline constexpr int kKeyboardEventCapacity = 20;
/// Events a mouse read hands out at most.
inline constexpr int kMouseEventCapacity = 32;

/// The host's keyboard and mouse, read as buffered events. Main thread only.
class KeyboardMouseDevice
{
public:
    virtual ~KeyboardMouseDevice() = default;

    /// Opens both devices for the window; exclusive takes the keyboard and the mouse away from the
    /// rest of the desktop while the window has the focus. False when neither can be had.
    virtual bool Start(WindowHandle window, bool exclusive) = 0;
    virtual void Stop() = 0;

    virtual bool AcquireKeyboard() = 0;
    virtual void UnacquireKeyboard() = 0;
    /// Hands out the waiting key events in order, at most capacity; the count or kInputDeviceLost.
    virtual int ReadKeyboardEvents(KeyEvent* out, int capacity) = 0;
    /// The key's display name in the user's layout, terminated; false (and an empty text) for a
    /// scan code that names no key.
    virtual bool GetKeyName(uint8_t scanCode, char16_t* out, size_t capacity) = 0;

    virtual bool AcquireMouse() = 0;
    virtual void UnacquireMouse() = 0;
    /// Hands out the waiting mouse events in order, at most capacity; the count or kInputDeviceLost.
    virtual int ReadMouseEvents(MouseEvent* out, int capacity) = 0;

    /// Whether the host's Caps Lock is on.
    virtual bool GetCapsLock() = 0;
    /// Presses and releases a lock key (scan code 0x3A Caps Lock, 0x45 Num Lock, 0x46 Scroll
    /// Lock) as if typed, which flips the host's state of that lock.
    virtual void PulseLockKey(uint8_t scanCode) = 0;
};
