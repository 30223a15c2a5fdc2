#pragma once

#include "platform/host/WindowSystem.h"

/// The program module that owns the game window. The window system needs none, so it is an
/// opaque value kept for whoever was given it; null is fine.
using InstanceHandle = const void*;

/// Hands out the game window to whoever needs it (the frame loop's focus test, the renderer,
/// the input devices). Made by the program's entry right after the window, destroyed at its
/// end. Service 22; main thread only.
class WindowService
{
public:
    WindowService() = default;
    virtual ~WindowService() = default;
    WindowService(const WindowService&) = delete;
    WindowService& operator=(const WindowService&) = delete;

    virtual void Init(WindowHandle window, InstanceHandle instance);
    /// The game window; null before Init.
    virtual WindowHandle Window() const;
    virtual InstanceHandle Instance() const;

private:
    WindowHandle m_window = nullptr;
    InstanceHandle m_instance = nullptr;
};
