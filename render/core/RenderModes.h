#pragma once

#include "core/app/views/RendererService.h"

/// The two process-wide switches the render modes set for the spoolable resources.
struct RenderModeSwitches
{
    /// Make a resource's device buffers in the call that requests them.
    static bool& ImmediateCreation();
    /// Unload device buffers at once instead of after the frame delay.
    static bool& ImmediateUnload();
};
