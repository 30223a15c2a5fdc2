#pragma once

#include "platform/gl/GlCapabilities.h"
#include "platform/gl/GlServerWindowPlacement.h"
#include "platform/host/WindowSystem.h"

#include <memory>
#include <string>

/// An OpenGL 3.3 core context on an SDL window (made with SDL_WINDOW_OPENGL). The context is
/// current on the main thread from its creation on; the device's calls rely on that.
class GlContext
{
public:
    /// Makes a context on the window and makes it current; null with a reason in `error` when
    /// the window has no GL surface or the driver offers no 3.3 core context.
    static std::unique_ptr<GlContext> Create(WindowHandle window, std::string& error);
    ~GlContext();
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;

    WindowHandle GetWindow() const { return m_window; }
    void MakeCurrent();
    /// Reads the version, extensions and limits of the current context.
    GlCapabilities ReadCapabilities() const;
    /// The window's drawable size in pixels, as the display server has it where it can be asked
    /// (SDL's own answer lags behind a full screen request nobody carried out).
    void GetDrawableSize(int& width, int& height) const;
    /// 1 waits for the vertical blank, 0 does not. False when the driver refused.
    bool SetSwapInterval(int interval);
    void SwapWindow();
    /// Desktop full screen (the picture is scaled to it) or a window. A window the game placed
    /// over the display itself goes back to where it was when a window is asked for.
    void SetFullScreen(bool fullScreen);
    /// Once the window is shown after a full screen request: when the window has not become the
    /// display's size (no window manager carried the request out), moves and sizes the window
    /// over the display's bounds itself. Nothing in a window, or once done for the request.
    void CoverDisplayWhenFullScreen();

private:
    GlContext(WindowHandle window, void* context) : m_window(window), m_context(context) {}

    WindowHandle m_window = nullptr;
    void* m_context = nullptr;   ///< SDL_GLContext
    bool m_fullScreen = false;
    bool m_coverLookedAt = false;          ///< the window's size was looked at since the full screen request
    bool m_placedOverDisplay = false;      ///< the game moved the window over the display itself
    GlServerWindowBounds m_windowedBounds; ///< where the window was before it did
};

/// Restores the context that was current when it was made (probes make contexts of their own).
class GlCurrentContextScope
{
public:
    GlCurrentContextScope();
    ~GlCurrentContextScope();
    GlCurrentContextScope(const GlCurrentContextScope&) = delete;
    GlCurrentContextScope& operator=(const GlCurrentContextScope&) = delete;

private:
    void* m_window = nullptr;
    void* m_context = nullptr;
};
