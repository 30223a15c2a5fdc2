#pragma once

#include "platform/input/KeyboardMouseDevice.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

/// Keyboard and mouse for headless runs: the test queues the events each read hands out, can make
/// the next reads answer "lost", names keys, and sees the lock keys the game pulsed.
class ScriptedKeyboardMouseDevice final : public KeyboardMouseDevice
{
public:
    void QueueKey(uint8_t scanCode, bool down) { m_keyEvents.push_back(KeyEvent{scanCode, down}); }
    /// A change that happened at `seconds` on the host clock's counter.
    void QueueKeyAt(uint8_t scanCode, bool down, double seconds)
    {
        m_keyEvents.push_back(KeyEvent{scanCode, down, seconds});
    }
    void QueueMouse(const MouseEvent& event) { m_mouseEvents.push_back(event); }
    /// While set, reads of the keyboard answer kInputDeviceLost (until it is acquired again).
    void SetKeyboardLost(bool lost) { m_keyboardLost = lost; }
    void SetKeyName(uint8_t scanCode, std::u16string name) { m_keyNames[scanCode] = std::move(name); }
    void SetCapsLockState(bool on) { m_capsLock = on; }
    bool GetNumLockState() const { return m_numLock; }
    /// Every lock key pulsed, in order.
    const std::vector<uint8_t>& PulsedKeys() const { return m_pulsedKeys; }
    bool IsStarted() const { return m_started; }
    bool IsExclusive() const { return m_exclusive; }
    bool IsKeyboardAcquired() const { return m_keyboardAcquired; }
    bool IsMouseAcquired() const { return m_mouseAcquired; }
    size_t PendingKeyEvents() const { return m_keyEvents.size(); }

    bool Start(WindowHandle window, bool exclusive) override;
    void Stop() override;
    bool AcquireKeyboard() override;
    void UnacquireKeyboard() override { m_keyboardAcquired = false; }
    int ReadKeyboardEvents(KeyEvent* out, int capacity) override;
    bool GetKeyName(uint8_t scanCode, char16_t* out, size_t capacity) override;
    bool AcquireMouse() override;
    void UnacquireMouse() override { m_mouseAcquired = false; }
    int ReadMouseEvents(MouseEvent* out, int capacity) override;
    bool GetCapsLock() override { return m_capsLock; }
    void PulseLockKey(uint8_t scanCode) override;

private:
    std::deque<KeyEvent> m_keyEvents;
    std::deque<MouseEvent> m_mouseEvents;
    std::map<uint8_t, std::u16string> m_keyNames;
    std::vector<uint8_t> m_pulsedKeys;
    bool m_started = false;
    bool m_exclusive = false;
    bool m_keyboardAcquired = false;
    bool m_mouseAcquired = false;
    bool m_keyboardLost = false;
    bool m_capsLock = false;
    bool m_numLock = false;
    bool m_scrollLock = false;
};
