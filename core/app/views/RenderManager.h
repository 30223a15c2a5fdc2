#pragma once

class RendererService;

/// Owns the renderers and draws a frame on each whenever its entry of the main Ticker fires.
/// Service 3, made by the Application at start-up.
class RenderManager
{
public:
    virtual ~RenderManager() = default;

    /// Adds the drawing entry to the main Ticker (service 14) and sets the rate limits.
    virtual void Start() = 0;
    /// Makes a renderer and creates its device; the first one is also service 4. Null when the
    /// device cannot be created (the renderer is then destroyed again).
    virtual RendererService* AddRenderer() = 0;
    /// Takes a renderer AddRenderer answered out of the list and destroys it.
    virtual void RemoveRenderer(RendererService* renderer) = 0;
    /// Limits of the drawing rate, in Hz.
    virtual void SetMinimumRate(float rate) = 0;
    virtual void SetMaximumRate(float rate) = 0;
    /// Renders one frame on every renderer.
    virtual void RenderAll() = 0;
};
