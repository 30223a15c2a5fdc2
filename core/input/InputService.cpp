#include "core/input/InputService.h"

#include "core/app/ApplicationGlobals.h"
#include "core/time/EventDispatcher.h"
#include "core/platform/PlatformService.h"
#include "core/input/RumblePreset.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "core/app/UiPointerRouter.h"
#include "core/app/WindowService.h"
#include "platform/ControllerSystem.h"
#include "platform/HostClock.h"
#include "platform/KeyboardMouseDevice.h"
#include "platform/PlatformBackends.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr uint8_t kKeyDownBit = 0x80;
/// Smoothing of the mouse movement: the share of the old smoothed value kept per poll.
constexpr float kMouseSmoothing = 0.8f;
/// Pointer pixels per mouse unit.
constexpr float kPointerSpeed = 1.0f;
/// Magnitude at which a stick or axis counts as pushed for the key-mapping screens.
constexpr float kCaptureThreshold = 0.5f;
/// Controllers looked at when searching for the joystick.
constexpr int kMaxJoysticksListed = 16;
/// Router buttons that get press and release edges: left, right, middle.
constexpr uint32_t kRoutedMouseButtons = 3;

uint32_t NowMs()
{
    PlatformBackends* platform = GetPlatform();
    return platform != nullptr ? platform->GetClock().GetTickCount() : 0;
}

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
}  // namespace

InputService::~InputService()
{
    Stop();
}

PlatformService* InputService::Platform() const
{
    return GetService<PlatformService>(EService_PlatformService);
}

InputService::ESlotKind InputService::SlotKind(int slot) const
{
    return slot >= 0 && slot < kSlotCount ? m_slots[slot] : ESlotKind_Empty;
}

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
        m_device = nullptr;
        return false;
    }
    if (m_device->GetCapsLock())
        SetCapsLock(false);
    // A device that cannot be acquired yet (the window is not in front) is acquired again on its
    // first read.
    m_device->AcquireKeyboard();
    m_device->AcquireMouse();
    m_keyboard.m_started = true;
    m_mouse.m_started = true;
    m_slots[kKeyboardMouseSlot] = ESlotKind_KeyboardMouse;

    if (m_pad.Probe(Platform()))
        m_slots[kPadSlot] = ESlotKind_Pad;

    if (ControllerSystem* controllers = GetControllerSystem())
    {
        JoystickInfo listed[kMaxJoysticksListed];
        const int count = controllers->EnumerateJoysticks(listed, kMaxJoysticksListed);
        for (int index = 0; index < count; ++index)
        {
            if (listed[index].m_isPad)
                continue;
            if (m_joystick.Open(controllers->OpenJoystick(index, listed[index].m_hasForceFeedback), listed[index]))
                m_slots[kJoystickSlot] = ESlotKind_Joystick;
            break;
        }
    }

    if (windows != nullptr)
        platform->GetWindowSystem().GetClientSize(window, m_clientWidth, m_clientHeight);
    if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
        m_subscribed = events->Subscribe(this);
    m_started = true;
    return true;
}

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
        if (ParseTwoInts(argument, width, height))
        {
            m_clientWidth = width;
            m_clientHeight = height;
        }
        return;
    }
    const bool pause = std::strcmp(name, "framework_pause") == 0;
    if (!pause && std::strcmp(name, "framework_unpause") != 0)
        return;
    if (m_device != nullptr)
    {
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
    if (m_joystick.IsSelected())
    {
        if (pause)
            m_joystick.Unacquire();
        else
            m_joystick.Acquire();
    }
}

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
        const int count = m_device->ReadKeyboardEvents(events, kKeyboardEventCapacity);
        if (count < 0)
        {
            m_device->AcquireKeyboard();
            std::fill(std::begin(m_keyboard.m_current), std::end(m_keyboard.m_current), uint8_t(0));
        }
        for (int index = 0; index < count; ++index)
            m_keyboard.m_current[events[index].m_scanCode] = events[index].m_down ? kKeyDownBit : 0;
    }
    const bool capsNow = (m_keyboard.m_current[kScanCodeCapsLock] & kKeyDownBit) != 0;
    const bool capsBefore = (m_keyboard.m_previous[kScanCodeCapsLock] & kKeyDownBit) != 0;
    if (capsNow && !capsBefore)
        m_keyboard.m_capsToggle = !m_keyboard.m_capsToggle;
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
        const int count = m_device->ReadMouseEvents(events, kMouseEventCapacity);
        if (count < 0)
        {
            m_device->AcquireMouse();
            std::fill(std::begin(m_mouse.m_current), std::end(m_mouse.m_current), uint8_t(0));
        }
        for (int index = 0; index < count; ++index)
        {
            const MouseEvent& event = events[index];
            m_mouse.m_dx += event.m_dx;
            m_mouse.m_dy += event.m_dy;
            m_mouse.m_wheel += event.m_wheel;
            if (event.m_button >= 0 && uint32_t(event.m_button) < kMouseButtonCount)
                m_mouse.m_current[event.m_button] = event.m_down ? kKeyDownBit : 0;
        }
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

bool InputService::IsDown(int player, uint32_t code) const
{
    if (player != 0)
        return false;
    const uint32_t index = code & kInputIndexMask;
    switch (code & kInputClassMask)
    {
    case kInputClassKeyboard:
        return (m_keyboard.m_current[code & 0xFF] & kKeyDownBit) != 0;
    case kInputClassJoystick:
        return DeviceInputsAnswer() && m_joystick.IsDown(index);
    case kInputClassMouse:
        return index < kMouseButtonCount && m_mouse.m_current[index] != 0;
    case kInputClassPad:
        return DeviceInputsAnswer() && m_pad.IsDown(index);
    default:
        return code == kInputCodeAlwaysDown;
    }
}

bool InputService::WasDown(int player, uint32_t code) const
{
    if (player != 0)
        return false;
    const uint32_t index = code & kInputIndexMask;
    switch (code & kInputClassMask)
    {
    case kInputClassKeyboard:
        return (m_keyboard.m_previous[code & 0xFF] & kKeyDownBit) != 0;
    case kInputClassJoystick:
        return DeviceInputsAnswer() && m_joystick.WasDown(index);
    case kInputClassMouse:
        return index < kMouseButtonCount && m_mouse.m_previous[index] != 0;
    case kInputClassPad:
        return DeviceInputsAnswer() && m_pad.WasDown(index);
    default:
        return code == kInputCodeAlwaysDown;
    }
}

float InputService::GetValue(int player, uint32_t code) const
{
    if (player != 0)
        return 0.0f;
    if ((code & kInputClassMask) == kInputClassPad)
        return DeviceInputsAnswer() ? m_pad.Value(code & kInputIndexMask) : 0.0f;
    return IsDown(player, code) ? 1.0f : 0.0f;
}

float InputService::DeviceAxis(uint32_t axis) const
{
    if (SlotKind(m_selected) == ESlotKind_Joystick && axis < uint32_t(kJoystickAxisCount))
        return m_joystick.Axis(axis);
    if (SlotKind(m_selected) == ESlotKind_Pad)
        return m_pad.Stick(axis);
    return 0.0f;
}

float InputService::GetAxis(int player, uint32_t axis) const
{
    if (player != 0)
        return 0.0f;
    float mouse = 0.0f;
    if (axis == EInputAxis_MouseX)
        mouse = float(m_mouse.m_dx);
    else if (axis == EInputAxis_MouseY)
        mouse = float(m_mouse.m_dy);
    else if (axis == EInputAxis_MouseWheel)
        mouse = float(m_mouse.m_wheel);
    const float device = DeviceAxis(axis);
    return std::fabs(mouse) > std::fabs(device) ? mouse : device;
}

bool InputService::CaptureAnyButton(int player, uint32_t& code) const
{
    code = kInputCodeNeverDown;
    if (player != 0)
        return false;
    const auto newlyPressed = [&](uint32_t candidate) { return IsDown(0, candidate) && !WasDown(0, candidate); };
    for (uint32_t key = 0; key < kKeyboardKeyCount; ++key)
    {
        if (newlyPressed(kInputClassKeyboard + key))
            return code = kInputClassKeyboard + key, true;
    }
    for (uint32_t button = 0; button < kMouseButtonCount; ++button)
    {
        if (newlyPressed(kInputClassMouse + button))
            return code = kInputClassMouse + button, true;
    }
    for (uint32_t input = 0; input < EPadInput_Count; ++input)
    {
        // Unplugging the pad is no press: "disconnected" must never end up bound to an action.
        if (input != EPadInput_Disconnected && newlyPressed(kInputClassPad + input))
            return code = kInputClassPad + input, true;
    }
    for (uint32_t input = 0; input < kJoystickInputCount; ++input)
    {
        if (newlyPressed(kInputClassJoystick + input))
            return code = kInputClassJoystick + input, true;
    }
    return false;
}

bool InputService::CaptureAnyAxis(int player, uint32_t& axis, bool& positive) const
{
    axis = EInputAxis_None;
    if (player != 0)
        return false;
    if (SlotKind(m_selected) == ESlotKind_Pad)
    {
        for (uint32_t stick = EInputAxis_PadLeftX; stick <= EInputAxis_PadRightY; ++stick)
        {
            const float value = m_pad.Stick(stick);
            if (std::fabs(value) >= kCaptureThreshold)
            {
                axis = stick;
                positive = value >= 0.0f;
                return true;
            }
        }
    }
    if (SlotKind(m_selected) == ESlotKind_Joystick)
    {
        for (uint32_t index = 0; index < uint32_t(kJoystickAxisCount); ++index)
        {
            const float value = m_joystick.Axis(index);
            if (std::fabs(value) >= kCaptureThreshold && std::fabs(m_joystick.PreviousAxis(index)) < kCaptureThreshold)
            {
                axis = index;
                positive = value >= 0.0f;
                return true;
            }
        }
    }
    return false;
}

bool InputService::GetKeyName(uint32_t code, char16_t* out, size_t capacity) const
{
    if (out == nullptr || capacity == 0)
        return false;
    out[0] = u'\0';
    if (code >= kKeyboardKeyCount || m_device == nullptr)
        return false;
    return m_device->GetKeyName(uint8_t(code), out, capacity);
}

bool InputService::SelectVibrationDevice(int slot)
{
    const bool accepted = slot == kKeyboardMouseSlot || (slot > 0 && SlotKind(slot) != ESlotKind_Empty);
    m_selected = accepted ? slot : kKeyboardMouseSlot;
    m_joystick.SetSelected(SlotKind(m_selected) == ESlotKind_Joystick);
    return accepted;
}

int InputService::NextDeviceIndex(int slot) const
{
    for (int step = 1; step <= kSlotCount; ++step)
    {
        const int candidate = ((slot + step) % kSlotCount + kSlotCount) % kSlotCount;
        if (m_slots[candidate] != ESlotKind_Empty)
            return candidate;
    }
    return kKeyboardMouseSlot;
}

int InputService::PreviousDeviceIndex(int slot) const
{
    for (int step = 1; step <= kSlotCount; ++step)
    {
        const int candidate = ((slot - step) % kSlotCount + kSlotCount) % kSlotCount;
        if (m_slots[candidate] != ESlotKind_Empty)
            return candidate;
    }
    return kKeyboardMouseSlot;
}

InputJoystick* InputService::JoystickOf(int slot)
{
    return SlotKind(slot) == ESlotKind_Joystick ? &m_joystick : nullptr;
}

void InputService::SetVibration(int player, float strength)
{
    if (player != 0)
        return;
    if (SlotKind(m_selected) == ESlotKind_Joystick)
        m_joystick.SetStrength(strength);
    else if (SlotKind(m_selected) == ESlotKind_Pad)
        m_pad.SetVibrationScale(strength);
}

void InputService::PlayVibrationEffect(int player, uint32_t channelFlags, const RumblePreset& preset)
{
    if (player != 0)
        return;
    const int motor = int((channelFlags >> 1) & 1);
    const int channel = int(channelFlags & 1);
    if (SlotKind(m_selected) == ESlotKind_Joystick)
        m_joystick.Player(motor).Start(channel, preset.m_values);
    else if (SlotKind(m_selected) == ESlotKind_Pad)
        m_pad.Player(motor).Start(channel, preset.m_values);
}

void InputService::SetCapsLock(bool on)
{
    if (m_device == nullptr || m_device->GetCapsLock() == on)
        return;
    // The Caps Lock key itself, as typed: it is not an extended key.
    m_device->PulseLockKey(uint8_t(kScanCodeCapsLock));
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<InputService>, EService_InputService);
}};
