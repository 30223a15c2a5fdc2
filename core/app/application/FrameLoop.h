#pragma once

#include <cstdint>

class Application;
class RendererService;

/// Seconds a single frame may advance the game at most: a longer frame (a stall, a long load),
/// or a negative measurement, counts as this much.
inline constexpr float kMaxFrameSeconds = 0.1f;

/// Runs frames until the application reports quit, or until frameLimit passes have run (0: no
/// limit) — or, given a renderer, until it has rendered frameLimit frames since the loop began. Each pass ticks the main Ticker with the time since the last tick (clamped), runs the
/// application's frame and posts "framework_pause" and "framework_unpause" when the game goes
/// into and comes out of the background. While paused in the background the Ticker is not
/// ticked, so the first tick after the pause counts as the maximum. Answers the passes run.
uint64_t FrameLoop(Application& application, uint64_t frameLimit = 0, const RendererService* renderer = nullptr);

/// Creates and starts the game root (service 0), runs the frame loop, then stops and destroys
/// the game root. The environment variable TAMSOL_FRAMES, a positive whole number, ends the
/// loop after the renderer has rendered that many frames (after that many passes when there is
/// no renderer).
void RunMainLoop(Application& application);

/// The frame limit named by a TAMSOL_FRAMES value: a positive decimal number without sign or
/// blanks; 0 (no limit) for a null, empty, malformed, zero or too large value.
uint64_t ParseFrameLimit(const char* text);
