/*
 * Runs the game's windows and message pump on SDL2. A window class is only a record pairing a name
 * with a handler; registering the first one starts SDL's video, so it must come before any window
 * is made. Each window takes over its class's handler at creation. PumpMessage handles one event
 * per call: it offers the event to the keyboard and mouse, then finds the window by SDL's id and
 * calls its handler. Calls that take a handle look it up in m_windows first, so a null or unknown
 * handle is not passed on to SDL as a window.
 */
#include "platform/sdl/SdlWindowSystem.h"

#include "platform/BackendMakers.h"
#include "platform/sdl/SdlKeyboardMouseDevice.h"

#include <SDL.h>

#include <algorithm>

namespace
{
// PumpMessage calls PollBattery every time; this gap keeps the power query from running on each
// call.
constexpr uint64_t kBatteryPollIntervalMs = 5000;
/// Charge at or below which a machine running on its battery counts as low, in percent.
constexpr int kBatteryLowPercent = 5;

// A handle is the SDL_Window pointer itself under another type, so the conversion costs nothing
// and passes no ownership.
SDL_Window* ToSdl(WindowHandle window)
{
    return reinterpret_cast<SDL_Window*>(window);
}

WindowHandle FromSdl(SDL_Window* window)
{
    return reinterpret_cast<WindowHandle>(window);
}

uint32_t MessageBoxFlags(EMessageBoxIcon icon)
{
    switch (icon)
    {
    case EMessageBoxIcon_Warning:
        return SDL_MESSAGEBOX_WARNING;
    case EMessageBoxIcon_Information:
        return SDL_MESSAGEBOX_INFORMATION;
    case EMessageBoxIcon_Error:
    // An icon value outside the three known ones is shown as an error.
    default:
        return SDL_MESSAGEBOX_ERROR;
    }
}
} // namespace

SdlWindowSystem::SdlWindowSystem() = default;

SdlWindowSystem::~SdlWindowSystem()
{
    // Windows still open here are destroyed without an OnDestroy call, and before the video
    // subsystem they depend on stops.
    for (const WindowRecord& window : m_windows)
    {
        SDL_DestroyWindow(ToSdl(window.m_window));
    }
    m_windows.clear();
    if (m_videoStarted)
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
    }
}

bool SdlWindowSystem::RegisterWindowClass(std::string_view className, int /*iconId*/, WindowMessageHandler* handler)
{
    if (!m_videoStarted)
    {
        // Closing the last window is the handler's business, as on any other host: it must not
        // turn into a quit message by itself.
        SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        {
            // Nothing has been recorded yet and m_videoStarted is still false, so a later
            // registration tries the start again.
            return false;
        }
        m_videoStarted = true;
    }
    // Names are not checked for duplicates; lookups take the earliest record of a name.
    m_classes.push_back(ClassRecord{std::string(className), handler});
    return true;
}

void SdlWindowSystem::UnregisterWindowClass(std::string_view className)
{
    const auto found = std::find_if(m_classes.begin(), m_classes.end(),
                                    [&](const ClassRecord& record) { return record.m_name == className; });
    if (found == m_classes.end())
    {
        return;
    }
    m_classes.erase(found);
    // Windows outlive their class, since they hold the handler themselves. While one is open video
    // stays up, and the destructor or the unregistering of a later class stops it.
    if (m_classes.empty() && m_windows.empty() && m_videoStarted)
    {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        m_videoStarted = false;
    }
}

WindowHandle SdlWindowSystem::CreateMainWindow(std::string_view className, std::string_view title, int width,
                                               int height)
{
    const auto found = std::find_if(m_classes.begin(), m_classes.end(),
                                    [&](const ClassRecord& record) { return record.m_name == className; });
    if (found == m_classes.end())
    {
        return nullptr;
    }
    // A string_view need not end in a null character, which SDL's title parameter requires.
    const std::string titleText(title);
    // The graphics device draws into the window through OpenGL. Without an OpenGL driver the
    // window is still made; the device probe then reports that no device can be had.
    SDL_Window* window =
        SDL_CreateWindow(titleText.c_str(), 0, 0, width, height, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    if (window == nullptr)
    {
        window = SDL_CreateWindow(titleText.c_str(), 0, 0, width, height, SDL_WINDOW_HIDDEN);
    }
    if (window == nullptr)
    {
        return nullptr;
    }
    // The window stays hidden until ShowMainWindow. Adding a record can move the others, so a
    // WindowRecord pointer must not be kept across this call.
    m_windows.push_back(WindowRecord{FromSdl(window), SDL_GetWindowID(window), found->m_handler, false});
    return FromSdl(window);
}

void SdlWindowSystem::ShowMainWindow(WindowHandle window)
{
    if (FindWindow(window) == nullptr)
    {
        return;
    }
    SDL_ShowWindow(ToSdl(window));
    // A window shown at start-up is the one the user works with. Raising asks a window manager
    // for the focus; without one (a bare X server) the focus is set directly.
    SDL_RaiseWindow(ToSdl(window));
    SDL_SetWindowInputFocus(ToSdl(window));
}

void SdlWindowSystem::DestroyMainWindow(WindowHandle window)
{
    WindowRecord* record = FindWindow(window);
    if (record == nullptr)
    {
        return;
    }
    // OnDestroy runs while the window still exists and is still listed, so the handler can still
    // query its size or title.
    if (record->m_handler != nullptr)
    {
        record->m_handler->OnDestroy();
    }
    // The handler may not reach the record after this: find it again.
    record = FindWindow(window);
    if (record != nullptr)
    {
        m_windows.erase(m_windows.begin() + (record - m_windows.data()));
    }
    SDL_DestroyWindow(ToSdl(window));
}

EPumpResult SdlWindowSystem::PumpMessage()
{
    // This comes before the event poll so that the battery is checked even when the queue is
    // empty.
    PollBattery();
    SDL_Event event;
    if (SDL_PollEvent(&event) == 0)
    {
        return EPumpResult_Empty;
    }
    if (event.type == SDL_QUIT)
    {
        // The quit event belongs to no window, so it goes back to the caller without reaching the
        // input device or a handler.
        return EPumpResult_Quit;
    }
    // The keyboard and mouse are read from this same pump.
    DeliverSdlInputEvent(event);
    if (event.type == SDL_MOUSEMOTION)
    {
        // Motion events carry their window id in their own member of the event union, so they are
        // handled apart from window events.
        if (WindowRecord* window = FindWindowById(event.motion.windowID))
        {
            UpdateCursor(*window);
        }
        return EPumpResult_Dispatched;
    }
    if (event.type != SDL_WINDOWEVENT)
    {
        return EPumpResult_Dispatched;
    }
    WindowRecord* window = FindWindowById(event.window.windowID);
    // Events can still be queued for a window that has since been destroyed; its id then finds no
    // record and the event is dropped.
    if (window == nullptr || window->m_handler == nullptr)
    {
        return EPumpResult_Dispatched;
    }
    switch (event.window.event)
    {
    case SDL_WINDOWEVENT_CLOSE:
        // A close request destroys nothing by itself. The handler may call DestroyMainWindow here,
        // which erases the record, so `window` must not be used after the call.
        window->m_handler->OnClose();
        break;
    // SDL sends this for size changes made by the program as well as by the user, whereas its
    // RESIZED event covers only outside changes.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        window->m_handler->OnSize(event.window.data1, event.window.data2);
        break;
    case SDL_WINDOWEVENT_ENTER:
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        UpdateCursor(*window);
        break;
    default:
        break;
    }
    return EPumpResult_Dispatched;
}

bool SdlWindowSystem::IsForeground(WindowHandle window)
{
    if (FindWindow(window) == nullptr)
    {
        return false;
    }
    const uint32_t flags = SDL_GetWindowFlags(ToSdl(window));
    // A minimised window does not count as foreground, even if SDL still reports input focus for
    // it.
    return (flags & SDL_WINDOW_INPUT_FOCUS) != 0 && (flags & SDL_WINDOW_MINIMIZED) == 0;
}

bool SdlWindowSystem::GetClientSize(WindowHandle window, int& width, int& height)
{
    if (FindWindow(window) == nullptr)
    {
        // The caller's width and height are left untouched on failure.
        return false;
    }
    SDL_GetWindowSize(ToSdl(window), &width, &height);
    return true;
}

std::string SdlWindowSystem::GetWindowTitle(WindowHandle window)
{
    if (FindWindow(window) == nullptr)
    {
        return {};
    }
    return SDL_GetWindowTitle(ToSdl(window));
}

void SdlWindowSystem::ShowMessageBox(WindowHandle owner, std::string_view text, std::string_view caption,
                                     EMessageBoxIcon icon)
{
    const std::string textCopy(text);
    const std::string captionCopy(caption);
    // An owner that is not one of these windows gives a message box without a parent.
    SDL_Window* ownerWindow = FindWindow(owner) != nullptr ? ToSdl(owner) : nullptr;
    SDL_ShowSimpleMessageBox(MessageBoxFlags(icon), captionCopy.c_str(), textCopy.c_str(), ownerWindow);
}

SdlWindowSystem::WindowRecord* SdlWindowSystem::FindWindow(WindowHandle window)
{
    if (window == nullptr)
    {
        return nullptr;
    }
    for (WindowRecord& record : m_windows)
    {
        if (record.m_window == window)
        {
            return &record;
        }
    }
    return nullptr;
}

SdlWindowSystem::WindowRecord* SdlWindowSystem::FindWindowById(uint32_t id)
{
    for (WindowRecord& record : m_windows)
    {
        if (record.m_id == id)
        {
            return &record;
        }
    }
    return nullptr;
}

void SdlWindowSystem::UpdateCursor(WindowRecord& window)
{
    if (window.m_handler == nullptr)
    {
        return;
    }
    const bool hidden = window.m_handler->OnSetCursor(true);
    // SDL is called only when the handler's answer changes, not on every mouse movement; true from
    // OnSetCursor means hidden.
    if (hidden != window.m_cursorHidden)
    {
        window.m_cursorHidden = hidden;
        SDL_ShowCursor(hidden ? SDL_DISABLE : SDL_ENABLE);
    }
}

void SdlWindowSystem::PollBattery()
{
    if (m_windows.empty())
    {
        return;
    }
    const uint64_t now = SDL_GetTicks64();
    // Zero means no poll has been made, so the first one runs at once. After a poll at 12000, a
    // call at 16999 returns here and one at 17000 polls again.
    if (m_lastBatteryPoll != 0 && now - m_lastBatteryPoll < kBatteryPollIntervalMs)
    {
        return;
    }
    m_lastBatteryPoll = now;
    // SDL reports -1 when it cannot tell the charge, and the test for percent >= 0 keeps that from
    // counting as low.
    int percent = -1;
    const SDL_PowerState state = SDL_GetPowerInfo(nullptr, &percent);
    const bool low = state == SDL_POWERSTATE_ON_BATTERY && percent >= 0 && percent <= kBatteryLowPercent;
    if (low && !m_batteryLowReported)
    {
        for (const WindowRecord& window : m_windows)
        {
            if (window.m_handler != nullptr)
            {
                window.m_handler->OnBatteryLow();
            }
        }
    }
    // Remembering the state gives one report per fall: 5 percent reports, 4 percent stays silent,
    // and plugging in clears the flag so that a later fall reports again.
    m_batteryLowReported = low;
}

std::unique_ptr<WindowSystem> MakeSdlWindowSystem()
{
    return std::make_unique<SdlWindowSystem>();
}
