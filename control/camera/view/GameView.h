#pragma once

class RenderView;
struct RenderViewport;

/// Draws the game view into `view` (the main view's draw hook calls it when the world shows): the
/// shader time follows the world steps, the current camera applies itself to the view, then the
/// world scene, the missions, the collectables and the blips' world markers draw inside the
/// occlusion culler's view.
void DrawGameView(RenderView& view, const RenderViewport& viewport);
/// The world scene of a game view: the time of day's parameters, then the in-game state's drawing
/// from the current camera's matrix.
void DrawWorldScene(RenderView& view);
/// Once per frame: the sound listener follows the camera. Without a followed target its velocity
/// comes from the camera's movement since the previous call (none at the first call).
void UpdateAudioListener();
/// Forgets the listener position of the previous call (a new stretch of play starts).
void ResetAudioListener();

/// Installs DrawGameView and UpdateAudioListener as the in-game view's game-view drawing.
void UseGameViewDrawing();
