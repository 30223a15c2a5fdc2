#pragma once

class RenderView;
struct RenderViewport;

/// How the in-game view draws the game's main view and keeps the sound listener on the camera.
/// The camera code installs its functions; until it does, the view draws nothing of the game and
/// the listener stays where it is.
struct GameViewDrawing
{
    using DrawFunction = void (*)(RenderView& view, const RenderViewport& viewport);
    using ListenerFunction = void (*)();

    DrawFunction m_draw = nullptr;
    ListenerFunction m_updateListener = nullptr;

    static void Install(const GameViewDrawing& drawing);
    /// Draws the game view into `view` with the installed function.
    static void Draw(RenderView& view, const RenderViewport& viewport);
    /// Once per frame: moves the sound listener with the installed function.
    static void UpdateListener();
};
