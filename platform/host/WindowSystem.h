#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// An opaque handle to a window of the window system; null means no window.
using WindowHandle = struct HostWindow*;

/// The window procedure of a window class: what the game does with the messages of its window.
/// Called on the main thread, from inside WindowSystem::PumpMessage and DestroyMainWindow.
class WindowMessageHandler
{
public:
    virtual ~WindowMessageHandler() = default;

    /// The user asked to close the window (its close button, the window manager).
    virtual void OnClose() = 0;
    /// The window is being destroyed.
    virtual void OnDestroy() = 0;
    /// The window's client area changed size, in pixels.
    virtual void OnSize(int width, int height) = 0;
    /// The pointer is over the window; answers true when the cursor is to be hidden there.
    virtual bool OnSetCursor(bool inClientArea) = 0;
    /// The host reported that the battery runs low.
    virtual void OnBatteryLow() = 0;
};

/// What one PumpMessage call did.
enum EPumpResult
{
    EPumpResult_Empty,       ///< no message was waiting
    EPumpResult_Dispatched,  ///< one message was taken and handed to its window's handler
    EPumpResult_Quit,        ///< the quit message was taken: the process is asked to end
};

/// The icon of a message box.
enum EMessageBoxIcon
{
    EMessageBoxIcon_Error,
    EMessageBoxIcon_Warning,
    EMessageBoxIcon_Information,
};

/// The host's windows: the game's one window, its message pump, focus, cursor and message boxes.
/// Main thread only. Texts are UTF-8.
class WindowSystem
{
public:
    virtual ~WindowSystem() = default;

    /// Makes a window class known: windows made with its name get the icon and send their
    /// messages to the handler. False when the window system cannot be used.
    virtual bool RegisterWindowClass(std::string_view className, int iconId, WindowMessageHandler* handler) = 0;
    virtual void UnregisterWindowClass(std::string_view className) = 0;

    /// Makes a hidden window of a registered class with the given title and size in pixels;
    /// null when that fails.
    virtual WindowHandle CreateMainWindow(std::string_view className, std::string_view title, int width, int height) = 0;
    /// Shows the window and draws its frame.
    virtual void ShowMainWindow(WindowHandle window) = 0;
    /// Destroys the window; its handler's OnDestroy runs first. Null does nothing.
    virtual void DestroyMainWindow(WindowHandle window) = 0;

    /// Takes at most one waiting message and hands it to its window's handler; never waits.
    virtual EPumpResult PumpMessage() = 0;
    /// Whether the window is the one the user works with (it has the input focus and is not
    /// minimised).
    virtual bool IsForeground(WindowHandle window) = 0;
    /// The client area's size in pixels; false for a window that does not exist.
    virtual bool GetClientSize(WindowHandle window, int& width, int& height) = 0;
    /// The window's title; empty for a window that does not exist.
    virtual std::string GetWindowTitle(WindowHandle window) = 0;

    /// Shows a modal message box and waits until it is closed. Owner may be null.
    virtual void ShowMessageBox(WindowHandle owner, std::string_view text, std::string_view caption,
                                EMessageBoxIcon icon) = 0;
};
