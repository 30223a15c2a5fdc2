/*
 * Plays back queued key and mouse events through the device interface, with no hardware behind it.
 * Start must come before either acquire call, and reads hand out events only while the matching
 * device is acquired. Stop drops both acquisitions but leaves the queued events in place.
 */
#include "platform/null/ScriptedKeyboardMouseDevice.h"

#include <algorithm>

namespace
{
constexpr uint8_t kScanCapsLock = 0x3A;
constexpr uint8_t kScanNumLock = 0x45;
constexpr uint8_t kScanScrollLock = 0x46;
}  // namespace

bool ScriptedKeyboardMouseDevice::Start(WindowHandle /*window*/, bool exclusive)
{
    m_started = true;
    m_exclusive = exclusive;
    return true;
}

void ScriptedKeyboardMouseDevice::Stop()
{
    m_started = false;
    m_keyboardAcquired = false;
    m_mouseAcquired = false;
}

bool ScriptedKeyboardMouseDevice::AcquireKeyboard()
{
    // Acquiring before Start, or after Stop, fails and leaves the keyboard unacquired.
    m_keyboardAcquired = m_started;
    return m_keyboardAcquired;
}

bool ScriptedKeyboardMouseDevice::AcquireMouse()
{
    m_mouseAcquired = m_started;
    return m_mouseAcquired;
}

int ScriptedKeyboardMouseDevice::ReadKeyboardEvents(KeyEvent* out, int capacity)
{
    if (!m_keyboardAcquired || m_keyboardLost)
        return kInputDeviceLost;
    int count = 0;
    // Events beyond the capacity stay queued for the next read; an empty queue gives 0, not the
    // lost code.
    while (count < capacity && !m_keyEvents.empty())
    {
        out[count++] = m_keyEvents.front();
        m_keyEvents.pop_front();
    }
    return count;
}

int ScriptedKeyboardMouseDevice::ReadMouseEvents(MouseEvent* out, int capacity)
{
    if (!m_mouseAcquired)
        return kInputDeviceLost;
    int count = 0;
    while (count < capacity && !m_mouseEvents.empty())
    {
        out[count++] = m_mouseEvents.front();
        m_mouseEvents.pop_front();
    }
    return count;
}

bool ScriptedKeyboardMouseDevice::GetKeyName(uint8_t scanCode, char16_t* out, size_t capacity)
{
    if (capacity == 0)
        return false;
    // Cleared before the lookup, so an unknown key leaves an empty string along with the false
    // result.
    out[0] = u'\0';
    const auto found = m_keyNames.find(scanCode);
    if (found == m_keyNames.end())
        return false;
    // One unit is reserved for the terminator: with capacity 4, "Enter" is cut to "Ent" and the
    // call still succeeds.
    const size_t length = std::min(found->second.size(), capacity - 1);
    std::copy_n(found->second.begin(), length, out);
    out[length] = u'\0';
    return true;
}

void ScriptedKeyboardMouseDevice::PulseLockKey(uint8_t scanCode)
{
    // Every code is logged, but only the three lock keys flip a state.
    m_pulsedKeys.push_back(scanCode);
    if (scanCode == kScanCapsLock)
        m_capsLock = !m_capsLock;
    else if (scanCode == kScanNumLock)
        m_numLock = !m_numLock;
    else if (scanCode == kScanScrollLock)
        m_scrollLock = !m_scrollLock;
}
