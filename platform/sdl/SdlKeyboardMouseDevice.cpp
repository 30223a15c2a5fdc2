/*
 * Turns SDL's input events into the keyboard and mouse events the game reads. Events come in
 * through DeliverSdlInputEvent, which passes them to the device that started last; the device
 * translates them into one ring for keys and one for the mouse, and the read calls empty these.
 * Start has to succeed before either part can be acquired, and acquiring needs the keyboard focus
 * on the device's window. A read without focus ends the acquisition, and the caller must acquire
 * again before more events are collected.
 */
#include "platform/sdl/SdlKeyboardMouseDevice.h"

#include "platform/BackendMakers.h"
#include "platform/sdl/SdlScanCodes.h"

#include <SDL.h>

#include <time.h>

namespace
{
/// Device units of one wheel notch.
constexpr int32_t kWheelUnitsPerNotch = 120;
constexpr uint8_t kScanCapsLock = 0x3A;
constexpr uint8_t kScanNumLock = 0x45;
constexpr uint8_t kScanScrollLock = 0x46;

// The device that receives events, null when there is none. It is not owned here, so a device must
// clear it before it dies.
SdlKeyboardMouseDevice* s_sink = nullptr;

/// SDL's button numbers (1 left, 2 middle, 3 right, 4 and 5 the side buttons) as the game's
/// (0 left, 1 right, 2 middle, then the others); -1 for none.
int8_t GameButton(uint8_t sdlButton)
{
    switch (sdlButton)
    {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    case SDL_BUTTON_X1:
        return 3;
    case SDL_BUTTON_X2:
        return 4;
    default:
        return MouseEvent::kNoMouseButton;
    }
}

}  // namespace

// Writes at most capacity - 1 units and then a terminator, so capacity must be at least 1. The
// bytes C3 A9 give 3 from the first, then 3 << 6 | 0x29 = 0xE9.
void SdlUtf8ToUtf16(const char* text, char16_t* out, size_t capacity)
{
    size_t written = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    while (*bytes != 0 && written + 1 < capacity)
    {
        uint32_t codePoint = 0xFFFD;
        int extra = 0;
        if (*bytes < 0x80)
            codePoint = *bytes;
        else if ((*bytes & 0xE0) == 0xC0)
            codePoint = *bytes & 0x1Fu, extra = 1;
        else if ((*bytes & 0xF0) == 0xE0)
            codePoint = *bytes & 0x0Fu, extra = 2;
        else if ((*bytes & 0xF8) == 0xF0)
            codePoint = *bytes & 0x07u, extra = 3;
        ++bytes;
        for (; extra > 0; --extra, ++bytes)
        {
            // The byte that breaks a sequence is not consumed but read again as the start of the
            // next character. C3 41 gives U+FFFD and then 'A', and a terminator in mid-sequence
            // ends the outer loop.
            if ((*bytes & 0xC0) != 0x80)
            {
                codePoint = 0xFFFD;
                break;
            }
            codePoint = (codePoint << 6) | (*bytes & 0x3Fu);
        }
        if (codePoint >= 0x10000)
        {
            // Both halves of a surrogate pair go in or neither, with one unit left for the
            // terminator. U+1F600 leaves 0xF600 after the subtraction and becomes D83D DE00.
            if (written + 2 >= capacity)
                break;
            codePoint -= 0x10000;
            out[written++] = char16_t(0xD800 + (codePoint >> 10));
            out[written++] = char16_t(0xDC00 + (codePoint & 0x3FF));
        }
        else
        {
            out[written++] = char16_t(codePoint);
        }
    }
    out[written] = u'\0';
}

void DeliverSdlInputEvent(const SDL_Event& event)
{
    if (s_sink != nullptr)
        s_sink->OnSdlEvent(event);
}

// A full ring drops the new event and keeps the older ones. With a capacity of 4, the first at 3
// and two stored, the next goes to slot (3 + 2) % 4 = 1.
template <typename Event, int Capacity>
void SdlKeyboardMouseDevice::EventRing<Event, Capacity>::Push(const Event& event)
{
    if (m_count == Capacity)
        return;
    m_events[(m_first + m_count) % Capacity] = event;
    ++m_count;
}

// Hands out the oldest first; what does not fit into out stays for the next call.
template <typename Event, int Capacity>
int SdlKeyboardMouseDevice::EventRing<Event, Capacity>::Drain(Event* out, int capacity)
{
    int taken = 0;
    while (taken < capacity && m_count > 0)
    {
        out[taken++] = m_events[m_first];
        m_first = (m_first + 1) % Capacity;
        --m_count;
    }
    return taken;
}

// Stop also clears s_sink, which could otherwise point at a destroyed device.
SdlKeyboardMouseDevice::~SdlKeyboardMouseDevice()
{
    Stop();
}

// Needs SDL's video subsystem running, since windows and their focus belong to it. Starting
// another device later takes the events away from this one.
bool SdlKeyboardMouseDevice::Start(WindowHandle window, bool exclusive)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return false;
    m_window = window;
    m_exclusive = exclusive;
    m_started = true;
    s_sink = this;
    return true;
}

void SdlKeyboardMouseDevice::Stop()
{
    if (!m_started)
        return;
    UnacquireMouse();
    UnacquireKeyboard();
    m_started = false;
    // Another device may have started since and must keep its events.
    if (s_sink == this)
        s_sink = nullptr;
}

// The window handle is the SDL_Window pointer itself, and keyboard focus decides for the mouse as
// well.
bool SdlKeyboardMouseDevice::HasFocus() const
{
    SDL_Window* focus = SDL_GetKeyboardFocus();
    return focus != nullptr && reinterpret_cast<WindowHandle>(focus) == m_window;
}

bool SdlKeyboardMouseDevice::AcquireKeyboard()
{
    if (!m_started || !HasFocus())
        return false;
    // Only a new acquisition empties the ring, so asking again while acquired loses no events.
    // After a loss of focus this removes what was left from before.
    if (!m_keyboardAcquired)
        m_keys.Clear();
    m_keyboardAcquired = true;
    return true;
}

void SdlKeyboardMouseDevice::UnacquireKeyboard()
{
    m_keyboardAcquired = false;
    m_keys.Clear();
}

bool SdlKeyboardMouseDevice::AcquireMouse()
{
    if (!m_started || !HasFocus())
        return false;
    if (!m_mouseAcquired)
        m_mouse.Clear();
    // Relative reports give movement beyond the window's edges, as the game expects of a mouse.
    if (m_exclusive)
        SDL_SetRelativeMouseMode(SDL_TRUE);
    m_mouseAcquired = true;
    return true;
}

void SdlKeyboardMouseDevice::UnacquireMouse()
{
    if (m_mouseAcquired && m_exclusive)
        SDL_SetRelativeMouseMode(SDL_FALSE);
    m_mouseAcquired = false;
    m_mouse.Clear();
}

// Zero means that nothing is waiting, which is not the same as kInputDeviceLost.
int SdlKeyboardMouseDevice::ReadKeyboardEvents(KeyEvent* out, int capacity)
{
    if (!m_keyboardAcquired || !HasFocus())
    {
        m_keyboardAcquired = false;
        return kInputDeviceLost;
    }
    return m_keys.Drain(out, capacity);
}

int SdlKeyboardMouseDevice::ReadMouseEvents(MouseEvent* out, int capacity)
{
    if (!m_mouseAcquired || !HasFocus())
    {
        m_mouseAcquired = false;
        return kInputDeviceLost;
    }
    return m_mouse.Drain(out, capacity);
}

bool SdlKeyboardMouseDevice::GetKeyName(uint8_t scanCode, char16_t* out, size_t capacity)
{
    if (capacity == 0)
        return false;
    out[0] = u'\0';
    const int sdlScancode = SdlFromScanCode(scanCode);
    if (sdlScancode == SDL_SCANCODE_UNKNOWN)
        return false;
    // The current keyboard layout names the key first; the name of the key's position is the
    // fallback.
    const char* name = SDL_GetKeyName(SDL_GetKeyFromScancode(SDL_Scancode(sdlScancode)));
    if (name == nullptr || name[0] == '\0')
        name = SDL_GetScancodeName(SDL_Scancode(sdlScancode));
    if (name == nullptr || name[0] == '\0')
        return false;
    SdlUtf8ToUtf16(name, out, capacity);
    return true;
}

bool SdlKeyboardMouseDevice::GetCapsLock()
{
    return (SDL_GetModState() & KMOD_CAPS) != 0;
}

void SdlKeyboardMouseDevice::PulseLockKey(uint8_t scanCode)
{
    // SDL cannot press keys on the host; it keeps its own idea of the lock states, which is what
    // the game reads back.
    int lock = 0;
    if (scanCode == kScanCapsLock)
        lock = KMOD_CAPS;
    else if (scanCode == kScanNumLock)
        lock = KMOD_NUM;
    else if (scanCode == kScanScrollLock)
        lock = KMOD_SCROLL;
    // Exclusive-or flips the one lock and leaves the other modifiers as they are.
    if (lock != 0)
        SDL_SetModState(SDL_Keymod(SDL_GetModState() ^ lock));
}

double SdlKeyboardMouseDevice::MonotonicSecondsOf(uint32_t sdlTicks)
{
    // SDL stamps events in milliseconds of its own; the host clock's counter runs on the
    // monotonic clock, so the stamp is carried over by the event's age.
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Unsigned subtraction stays right when the 32-bit tick count wraps: from 0xFFFFFFF0 to 0x10
    // is an age of 32 ms. An event 20 ms old gets a time 0.02 s before now.
    const uint32_t age = SDL_GetTicks() - sdlTicks;
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9 - double(age) * 1e-3;
}

void SdlKeyboardMouseDevice::OnSdlEvent(const SDL_Event& event)
{
    switch (event.type)
    {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    {
        // Repeats of a held key are dropped, so the ring gets one press and one release.
        if (!m_keyboardAcquired || event.key.repeat != 0)
            return;
        const uint8_t scanCode = ScanCodeFromSdl(event.key.keysym.scancode);
        if (scanCode != 0)
            m_keys.Push(KeyEvent{scanCode, event.type == SDL_KEYDOWN, MonotonicSecondsOf(event.key.timestamp)});
        return;
    }
    case SDL_MOUSEMOTION:
    {
        if (!m_mouseAcquired)
            return;
        MouseEvent motion;
        motion.m_dx = event.motion.xrel;
        motion.m_dy = event.motion.yrel;
        m_mouse.Push(motion);
        return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    {
        const int8_t button = GameButton(event.button.button);
        if (!m_mouseAcquired || button == MouseEvent::kNoMouseButton)
            return;
        MouseEvent press;
        press.m_button = button;
        press.m_down = event.type == SDL_MOUSEBUTTONDOWN;
        m_mouse.Push(press);
        return;
    }
    case SDL_MOUSEWHEEL:
    {
        if (!m_mouseAcquired)
            return;
        MouseEvent wheel;
        // SDL marks the wheel as flipped when the system reverses scrolling, and negating undoes
        // that. A flipped y of 1 becomes -1 and so -120 units.
        const int32_t notches = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y;
        wheel.m_wheel = notches * kWheelUnitsPerNotch;
        m_mouse.Push(wheel);
        return;
    }
    default:
        return;
    }
}

// The device collects nothing until Start and an acquire call have succeeded.
std::unique_ptr<KeyboardMouseDevice> MakeSdlKeyboardMouseDevice()
{
    return std::make_unique<SdlKeyboardMouseDevice>();
}
