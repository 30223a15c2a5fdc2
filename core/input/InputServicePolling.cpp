// The input service's poll of one game tick: keyboard, mouse, pad and joystick, and the pointer it routes.

#include "core/input/InputService.h"

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/app/pointer/UiPointerRouter.h"
#include "platform/host/HostClock.h"
#include "platform/input/KeyboardMouseDevice.h"
#include "platform/PlatformBackends.h"

#include <algorithm>
#include <cmath>

namespace
{
/// Smoothing of the mouse movement: the share of the old smoothed value kept per poll.
constexpr float kMouseSmoothing = 0.8f;

/// A key change's time may lie this far ahead of the clock's reading (seconds)...
constexpr double kKeyTimeSlack = 0.05;
/// ...and this far behind it; other times are taken for unknown.
constexpr double kKeyTimeAge = 2.0;

/// Pointer pixels per mouse unit.
constexpr float kPointerSpeed = 1.0f;

/// Router buttons that get press and release edges: left, right, middle.
constexpr uint32_t kRoutedMouseButtons = 3;

double NowSeconds()
{
    PlatformBackends* platform = GetPlatform();
    if (platform == nullptr)
        return 0.0;
    HostClock& clock = platform->GetClock();
    const int64_t frequency = clock.GetCounterFrequency();
    return frequency > 0 ? double(clock.GetCounter()) / double(frequency) : 0.0;
}

uint32_t NowMs()
{
    PlatformBackends* platform = GetPlatform();
    return platform != nullptr ? platform->GetClock().GetTickCount() : 0;
}
} // namespace

void InputService::Update()
{
    const uint32_t now = NowMs();
    const bool read = !m_hasRead || now - m_lastReadMs > kReadIntervalMs;
    if (read)
    {
        m_hasRead = true;
        m_lastReadMs = now;
    }
    m_pad.Poll(Platform());
    m_joystick.Poll(read);
    PollMouse(read);
    PollKeyboard(read);
    RoutePointer();
}

void InputService::PollKeyboard(bool read)
{
    std::copy(std::begin(m_keyboard.m_current), std::end(m_keyboard.m_current), m_keyboard.m_previous);
    if (read && m_device != nullptr && m_keyboard.m_started)
    {
        KeyEvent events[kKeyboardEventCapacity];
        const int room = std::min(kKeyboardEventCapacity, m_keyboard.m_waiting.Space());
        const int count = m_device->ReadKeyboardEvents(events, room);
        if (count < 0)
        {
            m_device->AcquireKeyboard();
            std::fill(std::begin(m_keyboard.m_current), std::end(m_keyboard.m_current), uint8_t(0));
            m_keyboard.m_waiting.Clear();
        }
        const double now = NowSeconds();
        for (int index = 0; index < count; ++index)
        {
            // A time the host clock cannot have given (another clock's) counts as unknown.
            const double seconds = events[index].m_seconds;
            const bool plausible = seconds <= now + kKeyTimeSlack && seconds >= now - kKeyTimeAge;
            (void)m_keyboard.m_waiting.Push(events[index].m_scanCode, events[index].m_down,
                                            plausible ? seconds : KeyEvent::kUnknownKeyTime);
        }
    }
    if (m_device != nullptr && m_keyboard.m_started)
        ApplyKeyChanges(read);
    const bool capsNow = (m_keyboard.m_current[kScanCodeCapsLock] & kInputKeyDownBit) != 0;
    const bool capsBefore = (m_keyboard.m_previous[kScanCodeCapsLock] & kInputKeyDownBit) != 0;
    if (capsNow && !capsBefore)
        m_keyboard.m_capsToggle = !m_keyboard.m_capsToggle;
}

void InputService::ApplyKeyChanges(bool read)
{
    const double now = NowSeconds();
    m_keyboardSeconds = std::max(m_keyboardSeconds, m_keyboardSeconds < 0.0 ? now : 0.0);
    InputChangeQueue& waiting = m_keyboard.m_waiting;
    if (waiting.HasChangeBy(m_keyboardSeconds, read))
    {
        // The poll shows the changes whose time has come (those of unknown time when it read the
        // keyboard); the time stays where it stood.
        waiting.Apply(m_keyboard.m_current, kKeyboardKeyCount, kInputKeyDownBit, m_keyboardSeconds, read);
        return;
    }
    // The time moves on up to the next change, which shows in the next poll: in this one the keys
    // stand as they were until that change.
    m_keyboardSeconds = std::max(m_keyboardSeconds, std::min(now, waiting.EarliestTime()));
}

void InputService::PollMouse(bool read)
{
    std::copy(std::begin(m_mouse.m_current), std::end(m_mouse.m_current), m_mouse.m_previous);
    m_mouse.m_dx = 0;
    m_mouse.m_dy = 0;
    m_mouse.m_wheel = 0;
    if (read && m_device != nullptr && m_mouse.m_started)
    {
        MouseEvent events[kMouseEventCapacity];
        const int room = std::min(kMouseEventCapacity, m_mouse.m_waiting.Space());
        const int count = m_device->ReadMouseEvents(events, room);
        if (count < 0)
        {
            m_device->AcquireMouse();
            std::fill(std::begin(m_mouse.m_current), std::end(m_mouse.m_current), uint8_t(0));
            m_mouse.m_waiting.Clear();
        }
        for (int index = 0; index < count; ++index)
        {
            const MouseEvent& event = events[index];
            m_mouse.m_dx += event.m_dx;
            m_mouse.m_dy += event.m_dy;
            m_mouse.m_wheel += event.m_wheel;
            if (event.m_button >= 0 && uint32_t(event.m_button) < kMouseButtonCount)
                (void)m_mouse.m_waiting.Push(uint8_t(event.m_button), event.m_down);
        }
        m_mouse.m_waiting.Apply(m_mouse.m_current, kMouseButtonCount, kInputKeyDownBit);
        m_mouse.m_smoothedX = (1.0f - kMouseSmoothing) * float(m_mouse.m_dx) + kMouseSmoothing * m_mouse.m_smoothedX;
        m_mouse.m_smoothedY = (1.0f - kMouseSmoothing) * float(m_mouse.m_dy) + kMouseSmoothing * m_mouse.m_smoothedY;
    }
    else
    {
        m_mouse.m_smoothedX *= kMouseSmoothing;
        m_mouse.m_smoothedY *= kMouseSmoothing;
    }
    m_mouse.m_totalX += m_mouse.m_smoothedX;
    m_mouse.m_totalY += m_mouse.m_smoothedY;
}

void InputService::RoutePointer()
{
    UiPointerRouter* router = GetService<UiPointerRouter>(EService_UiPointerRouter);
    const float oldX = m_pointerX;
    const float oldY = m_pointerY;
    m_pointerX = std::clamp(m_pointerX + float(m_mouse.m_dx) * kPointerSpeed, 0.0f, float(std::max(m_clientWidth - 1, 0)));
    m_pointerY = std::clamp(m_pointerY + float(m_mouse.m_dy) * kPointerSpeed, 0.0f, float(std::max(m_clientHeight - 1, 0)));
    if (router == nullptr || m_clientWidth <= 0 || m_clientHeight <= 0)
        return;
    // The router works across the screen in [0, 1).
    const float x = m_pointerX / float(m_clientWidth);
    const float y = m_pointerY / float(m_clientHeight);
    if (m_pointerX != oldX || m_pointerY != oldY)
        router->OnPointerMoved(false, false, x, y);
    using Edge = void (UiPointerRouter::*)(bool, bool, float, float);
    static constexpr Edge kPressed[kRoutedMouseButtons] = {&UiPointerRouter::OnButton0Pressed,
                                                           &UiPointerRouter::OnButton1Pressed,
                                                           &UiPointerRouter::OnButton2Pressed};
    static constexpr Edge kReleased[kRoutedMouseButtons] = {&UiPointerRouter::OnButton0Released,
                                                            &UiPointerRouter::OnButton1Released,
                                                            &UiPointerRouter::OnButton2Released};
    for (uint32_t button = 0; button < kRoutedMouseButtons; ++button)
    {
        const bool now = m_mouse.m_current[button] != 0;
        const bool before = m_mouse.m_previous[button] != 0;
        if (now && !before)
            (router->*kPressed[button])(false, false, x, y);
        else if (!now && before)
            (router->*kReleased[button])(false, false, x, y);
    }
    if (m_mouse.m_wheel >= 1)
        router->OnWheelUp(false, false, x, y);
    else if (m_mouse.m_wheel <= -1)
        router->OnWheelDown(false, false, x, y);
}
