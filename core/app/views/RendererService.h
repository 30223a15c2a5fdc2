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

/// The renderer as the rest of the game reaches it: service 4, made by the RenderManager. This
/// declares the operations the framework core calls; the renderer itself implements them.
class RendererService
{
public:
    virtual ~RendererService() = default;

    /// Creates the graphics device for the game window; false on failure.
    [[nodiscard]] virtual bool CreateDevice() = 0;
    /// Renders one frame.
    virtual void RenderFrame() = 0;
    /// The game window is being destroyed.
    virtual void Detach() = 0;
    /// The game window's client area is now width by height pixels; answers the device
    /// layer's result.
    virtual int32_t Resize(int width, int height) = 0;
    /// Frames rendered so far (wraps).
    virtual uint32_t GetFrameCounter() const = 0;
    /// Switches the render mode (ERenderMode); false when the renderer refuses it.
    virtual bool SetRenderMode(uint32_t mode) = 0;
    /// The render mode last switched to (ERenderMode).
    virtual uint32_t GetRenderMode() const = 0;
};
