#pragma once

#include <cstdint>

/// Render modes: how fast resources are made and unloaded, and whether the screen capture is fed.
enum ERenderMode : uint32_t
{
    ERenderMode_Normal = 0,             ///< both switches off (refused while a busy capture runs)
    ERenderMode_ScreenCapture = 1,      ///< the capture's listener is called every frame
    ERenderMode_ImmediateCreate = 2,    ///< resources make their device buffers at once
    ERenderMode_ImmediateUnload = 3,    ///< fresh frame, resources unload at once
    ERenderMode_GameViewStart = 4,      ///< changes nothing
    ERenderMode_InGame = 5,             ///< changes nothing
    ERenderMode_Initial = 6,            ///< the mode after construction
};

/// The two process-wide switches the render modes set for the spoolable resources.
struct RenderModeSwitches
{
    /// Make a resource's device buffers in the call that requests them.
    static bool& ImmediateCreation();
    /// Unload device buffers at once instead of after the frame delay.
    static bool& ImmediateUnload();
};
