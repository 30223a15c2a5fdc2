#pragma once

#include <cstdint>

/// What the game root asks of the state that runs play: its own ticker of world steps, which the
/// main Ticker's advances drive while the game is in play. The play-running state embeds it as a
/// further base beside GameState.
class SessionTickerOwner
{
public:
    virtual ~SessionTickerOwner() = default;

    /// Advances the session's own ticker by `step` performance-counter ticks.
    virtual void AdvanceSessionTicker(int64_t step) = 0;
};
