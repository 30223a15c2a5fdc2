#pragma once

#include <cstdint>

/// The renderer as the rest of the game reaches it: service 4, made by the RenderManager. This
/// declares the operations the framework core calls; the renderer itself implements them.
class RendererService
{
public:
    virtual ~RendererService() = default;

    /// Creates the graphics device for the game window; false on failure.
    virtual bool CreateDevice() = 0;
    /// Renders one frame.
    virtual void RenderFrame() = 0;
    /// The game window is being destroyed.
    virtual void Detach() = 0;
    /// The game window's client area is now width by height pixels; answers the device
    /// layer's result.
    virtual int32_t Resize(int width, int height) = 0;
    /// Frames rendered so far (wraps).
    virtual uint32_t GetFrameCounter() const = 0;
};
