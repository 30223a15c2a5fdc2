#pragma once

#include "platform/host/WindowSystem.h"

/// The window procedure of the game window: closing asks the application to quit, destroying
/// detaches the renderer, size changes (while the frame loop runs) resize the renderer and post
/// "window_size", the cursor hides over the window while the pointer state says so, and a low
/// battery is noted for the game flow's notice.
class MainWindowProc final : public WindowMessageHandler
{
public:
    /// Bytes of the formatted "window_size" event text, its terminating zero included.
    static constexpr unsigned kSizeEventCapacity = 32;

    void OnClose() override;
    void OnDestroy() override;
    void OnSize(int width, int height) override;
    bool OnSetCursor(bool inClientArea) override;
    void OnBatteryLow() override;
};
