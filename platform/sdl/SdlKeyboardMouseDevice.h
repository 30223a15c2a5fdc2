#pragma once

#include "platform/input/KeyboardMouseDevice.h"

#include <cstdint>

union SDL_Event;

/// Decodes UTF-8 into terminated UTF-16 within the capacity (at least 1); malformed bytes
/// become U+FFFD.
void SdlUtf8ToUtf16(const char* text, char16_t* out, size_t capacity);

/// Hands the keyboard and mouse events the window system's pump takes to the keyboard-mouse
/// device that is started, if any. Main thread.
void DeliverSdlInputEvent(const SDL_Event& event);

/// The keyboard and mouse through SDL2's events, which the window system's pump delivers here.
/// Keys are given in the game's scan-code numbering; key repeats are dropped; while the mouse is
/// acquired SDL reports it relatively. Reads answer "lost" while the window has not the focus.
class SdlKeyboardMouseDevice final : public KeyboardMouseDevice
{
public:
    SdlKeyboardMouseDevice() = default;
    ~SdlKeyboardMouseDevice() override;
    SdlKeyboardMouseDevice(const SdlKeyboardMouseDevice&) = delete;
    SdlKeyboardMouseDevice& operator=(const SdlKeyboardMouseDevice&) = delete;

    bool Start(WindowHandle window, bool exclusive) override;
    void Stop() override;
    bool AcquireKeyboard() override;
    void UnacquireKeyboard() override;
    int ReadKeyboardEvents(KeyEvent* out, int capacity) override;
    bool GetKeyName(uint8_t scanCode, char16_t* out, size_t capacity) override;
    bool AcquireMouse() override;
    void UnacquireMouse() override;
    int ReadMouseEvents(MouseEvent* out, int capacity) override;
    bool GetCapsLock() override;
    void PulseLockKey(uint8_t scanCode) override;

    /// Takes one SDL event into the rings (events of other kinds are ignored).
    void OnSdlEvent(const SDL_Event& event);

private:
    /// The time of an event stamped `sdlTicks` (SDL's milliseconds), in seconds of the monotonic
    /// clock that the host clock counts.
    static double MonotonicSecondsOf(uint32_t sdlTicks);

    /// A ring of at most Capacity events whose overflow is dropped.
    template <typename Event, int Capacity>
    struct EventRing
    {
        Event m_events[Capacity];
        int m_first = 0;
        int m_count = 0;

        void Push(const Event& event);
        int Drain(Event* out, int capacity);
        void Clear() { m_first = m_count = 0; }
    };

    bool HasFocus() const;

    WindowHandle m_window = nullptr;
    bool m_started = false;
    bool m_exclusive = false;
    bool m_keyboardAcquired = false;
    bool m_mouseAcquired = false;
    EventRing<KeyEvent, kKeyboardEventCapacity> m_keys;
    EventRing<MouseEvent, kMouseEventCapacity> m_mouse;
};
