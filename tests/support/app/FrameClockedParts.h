#pragma once

// The headless backends with a manual clock that moves by a fixed step once per frame: the frame
// loop asks the window system once per frame whether the window is in front, and that question
// moves the clock on. Game time then passes exactly, frame by frame, however fast the host runs.
#include "platform/PlatformBackends.h"
#include "platform/null/ManualHostClock.h"
#include "platform/null/NullGraphicsSystem.h"
#include "platform/null/NullParts.h"
#include "platform/null/NullWindowSystem.h"

#include <functional>
#include <memory>

class FrameClockedWindows final : public WindowSystem
{
public:
    /// `eachFrame`, when given, is called once a frame after the clock has moved on.
    FrameClockedWindows(std::unique_ptr<WindowSystem> windows, ManualHostClock& clock, double secondsPerFrame,
                        std::function<void()> eachFrame = {})
        : m_windows(std::move(windows)), m_clock(clock), m_secondsPerFrame(secondsPerFrame),
          m_eachFrame(std::move(eachFrame))
    {
    }

    bool RegisterWindowClass(std::string_view className, int iconId, WindowMessageHandler* handler) override
    {
        return m_windows->RegisterWindowClass(className, iconId, handler);
    }
    void UnregisterWindowClass(std::string_view className) override { m_windows->UnregisterWindowClass(className); }
    WindowHandle CreateMainWindow(std::string_view className, std::string_view title, int width, int height) override
    {
        return m_windows->CreateMainWindow(className, title, width, height);
    }
    void ShowMainWindow(WindowHandle window) override { m_windows->ShowMainWindow(window); }
    void DestroyMainWindow(WindowHandle window) override { m_windows->DestroyMainWindow(window); }
    EPumpResult PumpMessage() override { return m_windows->PumpMessage(); }
    /// Always in the foreground: the test programs share one X server, and another program's
    /// window taking the focus would pause this run's frames for ever.
    bool IsForeground(WindowHandle window) override
    {
        m_clock.AdvanceSeconds(m_secondsPerFrame);
        m_windows->IsForeground(window);
        if (m_eachFrame)
            m_eachFrame();
        return true;
    }
    bool GetClientSize(WindowHandle window, int& width, int& height) override
    {
        return m_windows->GetClientSize(window, width, height);
    }
    std::string GetWindowTitle(WindowHandle window) override { return m_windows->GetWindowTitle(window); }
    void ShowMessageBox(WindowHandle owner, std::string_view text, std::string_view caption,
                        EMessageBoxIcon icon) override
    {
        m_windows->ShowMessageBox(owner, text, caption, icon);
    }

private:
    std::unique_ptr<WindowSystem> m_windows;
    ManualHostClock& m_clock;
    double m_secondsPerFrame;
    std::function<void()> m_eachFrame;
};

/// The parts with a manual clock in place of theirs that moves `secondsPerFrame` every frame, and
/// calls `eachFrame` (when given) once a frame after.
inline PlatformParts FrameClockedParts(PlatformParts parts, double secondsPerFrame,
                                       std::function<void()> eachFrame = {})
{
    auto clock = std::make_unique<ManualHostClock>();
    ManualHostClock& clockRef = *clock;
    parts.m_clock = std::move(clock);
    parts.m_windowSystem =
        std::make_unique<FrameClockedWindows>(std::move(parts.m_windowSystem), clockRef, secondsPerFrame,
                                                                std::move(eachFrame));
    return parts;
}

/// The latest graphics calls a frame-clocked null run keeps: thousands of frames of every call
/// would take gigabytes, and the runs read only the counts and the last frames.
inline constexpr size_t kFrameClockedKeptCalls = size_t(1) << 16;

/// Null parts whose manual clock moves `secondsPerFrame` every frame, calling `eachFrame` (when
/// given) once a frame after.
inline PlatformParts FrameClockedParts(double secondsPerFrame, std::function<void()> eachFrame = {})
{
    PlatformParts parts = MakeNullParts();
    if (auto* const graphics = dynamic_cast<NullGraphicsSystem*>(parts.m_graphics.get()))
        graphics->GetLog().SetKeptCalls(kFrameClockedKeptCalls);
    return FrameClockedParts(std::move(parts), secondsPerFrame, std::move(eachFrame));
}
