#pragma once

#include "platform/host/WindowSystem.h"

#include <cstdint>
#include <string>
#include <vector>

/// WindowSystem over SDL2's video subsystem, which it starts with the first window class and
/// stops when the last one goes. Window events reach the class's handler: close, size changes,
/// the pointer entering or moving over the window (the cursor rule), and a low battery, which
/// is polled every few seconds. SDL's quit event is the quit message.
class SdlWindowSystem final : public WindowSystem
{
public:
    SdlWindowSystem();
    ~SdlWindowSystem() override;
    SdlWindowSystem(const SdlWindowSystem&) = delete;
    SdlWindowSystem& operator=(const SdlWindowSystem&) = delete;

    bool RegisterWindowClass(std::string_view className, int iconId, WindowMessageHandler* handler) override;
    void UnregisterWindowClass(std::string_view className) override;
    WindowHandle CreateMainWindow(std::string_view className, std::string_view title, int width, int height) override;
    void ShowMainWindow(WindowHandle window) override;
    void DestroyMainWindow(WindowHandle window) override;
    EPumpResult PumpMessage() override;
    bool IsForeground(WindowHandle window) override;
    bool GetClientSize(WindowHandle window, int& width, int& height) override;
    std::string GetWindowTitle(WindowHandle window) override;
    void ShowMessageBox(WindowHandle owner, std::string_view text, std::string_view caption,
                        EMessageBoxIcon icon) override;

private:
    struct ClassRecord
    {
        std::string m_name;
        WindowMessageHandler* m_handler = nullptr;
    };
    struct WindowRecord
    {
        WindowHandle m_window = nullptr;
        uint32_t m_id = 0;                           ///< SDL's window id, which events carry
        WindowMessageHandler* m_handler = nullptr;
        bool m_cursorHidden = false;
    };

    WindowRecord* FindWindow(WindowHandle window);
    WindowRecord* FindWindowById(uint32_t id);
    /// Asks the window's handler whether the cursor hides over it and applies the answer.
    void UpdateCursor(WindowRecord& window);
    /// Tells the handlers of a low battery once each time the charge falls to the threshold.
    void PollBattery();

    std::vector<ClassRecord> m_classes;
    std::vector<WindowRecord> m_windows;
    bool m_videoStarted = false;
    bool m_batteryLowReported = false;
    uint64_t m_lastBatteryPoll = 0;   ///< milliseconds of SDL's clock
};
