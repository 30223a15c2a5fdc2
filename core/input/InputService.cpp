// The input service's life: opening and closing the devices and following the window and device events.

#include "core/input/InputService.h"

#include "core/app/application/ApplicationGlobals.h"
#include "core/time/EventDispatcher.h"
#include "core/platform/PlatformService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "core/app/application/WindowService.h"
#include "platform/input/ControllerSystem.h"
#include "platform/input/KeyboardMouseDevice.h"
#include "platform/PlatformBackends.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
/// Controllers looked at when searching for the joystick.
constexpr int kMaxJoysticksListed = 16;

// Reads two numbers from 0 to 65535 separated by white space: "1280 720" gives 1280 and 720.
// "1280x720" fails, because the second strtol finds no digits at the x. On failure the outputs
// keep their values, and text after the second number is ignored.
bool ParseTwoInts(const char* text, int& first, int& second)
{
    if (text == nullptr)
        return false;
    char* end = nullptr;
    const long a = std::strtol(text, &end, 10);
    if (end == text)
        return false;
    const char* rest = end;
    const long b = std::strtol(rest, &end, 10);
    if (end == rest || a < 0 || b < 0 || a > 65535 || b > 65535)
        return false;
    first = int(a);
    second = int(b);
    return true;
}
} // namespace

InputService::~InputService()
{
    // Stop is written to cope with a service that never started, so no check is needed here.
    Stop();
}

PlatformService* InputService::Platform() const
{
    return GetService<PlatformService>(EService_PlatformService);
}

// An index outside the slots reads as empty, so callers may pass one unchecked.
InputService::ESlotKind InputService::SlotKind(int slot) const
{
    return slot >= 0 && slot < kSlotCount ? m_slots[slot] : ESlotKind_Empty;
}

// Only the keyboard and mouse are required: without them the start fails, while a missing pad or
// joystick just leaves its slot empty. A call on a started service changes nothing and returns
// true.
bool InputService::Start()
{
    if (m_started)
        return true;
    PlatformBackends* platform = GetPlatform();
    if (platform == nullptr)
        return false;
    WindowService* windows = GetService<WindowService>(EService_WindowService);
    const WindowHandle window = windows != nullptr ? windows->Window() : nullptr;
    m_device = &platform->GetKeyboardMouse();
    // Exclusive use of keyboard and mouse would take them from the desktop the windowed game sits on.
    if (!m_device->Start(window, !WindowedMode))
    {
        // Stop, OnEvent and SetCapsLock test this pointer, so after a failed start they leave the
        // device alone.
        m_device = nullptr;
        return false;
    }
    // SetCapsLock works through m_device, so this must come after the device has started.
    if (m_device->GetCapsLock())
        SetCapsLock(false);
    // A device that cannot be acquired yet (the window is not in front) is acquired again on its
    // first read.
    m_device->AcquireKeyboard();
    m_device->AcquireMouse();
    m_keyboard.m_started = true;
    m_mouse.m_started = true;
    // The pointer moves across the window as it is now; later sizes come with "window_size".
    int width = 0;
    int height = 0;
    if (window != nullptr && platform->GetWindowSystem().GetClientSize(window, width, height))
    {
        m_clientWidth = width;
        m_clientHeight = height;
    }
    m_slots[kKeyboardMouseSlot] = ESlotKind_KeyboardMouse;

    if (m_pad.Probe(Platform()))
        m_slots[kPadSlot] = ESlotKind_Pad;

    if (ControllerSystem* controllers = GetControllerSystem())
    {
        JoystickInfo listed[kMaxJoysticksListed];
        const int count = controllers->EnumerateJoysticks(listed, kMaxJoysticksListed);
        for (int index = 0; index < count; ++index)
        {
            // Pads are served by m_pad, so they are passed over here.
            if (listed[index].m_isPad)
                continue;
            if (m_joystick.Open(controllers->OpenJoystick(index, listed[index].m_hasForceFeedback), listed[index]))
                m_slots[kJoystickSlot] = ESlotKind_Joystick;
            // The first controller that is not a pad is the only one tried. If it refuses its
            // set-up, the slot stays empty even when others are listed.
            break;
        }
    }

    if (windows != nullptr)
        platform->GetWindowSystem().GetClientSize(window, m_clientWidth, m_clientHeight);
    // The result is kept so that Stop unsubscribes only what was subscribed.
    if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
        m_subscribed = events->Subscribe(this);
    m_started = true;
    return true;
}

// Unsubscribes before closing the devices, so no event reaches them half closed. There is no check
// of m_started: each step tests its own state, so a repeated call or one after a failed start
// simply passes through. The selection returns to the keyboard and mouse, whose slot is the
// default.
void InputService::Stop()
{
    if (m_subscribed)
    {
        if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
            events->Unsubscribe(this);
        m_subscribed = false;
    }
    m_joystick.Close();
    m_pad.StopMotors(Platform());
    if (m_device != nullptr)
        m_device->Stop();
    m_device = nullptr;
    m_keyboard.m_started = false;
    m_mouse.m_started = false;
    std::fill(std::begin(m_slots), std::end(m_slots), ESlotKind_Empty);
    m_selected = kKeyboardMouseSlot;
    m_started = false;
}

void InputService::OnEvent(const char* name, const char* argument)
{
    if (std::strcmp(name, "window_size") == 0)
    {
        int width = 0;
        int height = 0;
        // A size that cannot be parsed leaves the former one in force.
        if (ParseTwoInts(argument, width, height))
        {
            m_clientWidth = width;
            m_clientHeight = height;
        }
        return;
    }
    const bool pause = std::strcmp(name, "framework_pause") == 0;
    // From here on the event is either a pause or an unpause; others are ignored.
    if (!pause && std::strcmp(name, "framework_unpause") != 0)
        return;
    if (m_device != nullptr)
    {
        // A pause gives keyboard and mouse back to the system, and the unpause takes them again.
        // The device itself stays open throughout.
        if (pause)
        {
            m_device->UnacquireKeyboard();
            m_device->UnacquireMouse();
        }
        else
        {
            m_device->AcquireKeyboard();
            m_device->AcquireMouse();
        }
    }
    // The joystick follows the pause only while it is the selected device, as last set by
    // SelectVibrationDevice.
    if (m_joystick.IsSelected())
    {
        if (pause)
            m_joystick.Unacquire();
        else
            m_joystick.Acquire();
    }
}

static const StaticRegistration s_registration{[] {
    // Hands over a function that creates the service, not an instance, so nothing is constructed
    // on this line.
    RegisterService(&CreateOnHeap<InputService>, EService_InputService);
}};
