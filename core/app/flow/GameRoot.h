#pragma once

#include "core/time/TickEntry.h"

#include <cstdint>

class GameState;

/// The game itself as the frame loop sees it: the entry of the main Ticker that runs one game
/// tick at 120 Hz, the root of the game-flow tree, and the object pools the game flow uses.
/// Service 0, made by RunMainLoop for the run of the frame loop.
class GameRoot : public TickEntry
{
public:
    static constexpr float kTickRate = 120.0f; ///< game ticks per second

    /// Reserves the game flow's object pools.
    GameRoot();
    /// Releases the pools it reserved, in the reverse order.
    ~GameRoot() override;

    /// Creates and enters the root game state and adds the game tick to the main Ticker.
    virtual void Start();
    /// Exits the root game state, takes the game tick out of the Ticker and destroys the state.
    virtual void Stop();

    /// One game tick: the root game state's update.
    void Fire() override;
    /// Every advance of the main Ticker while the session runs (the path of current states is
    /// root, game flow, in-game root, play, session controller): carries out the highest switch
    /// pending along that path or, when none is, advances the session's own ticker by `step`.
    void Advance(int64_t step) override;

    /// Whether the game tick under way is the first of its frame: the main ticker has begun a
    /// new frame's time since the last game tick ended (true before the first tick too).
    bool IsFirstTickOfFrame() const;

private:
    /// One pool the game root reserves: its number and element count.
    struct PoolReservation
    {
        int m_pool;
        int m_count;
    };
    static const PoolReservation kPoolReservations[];
    static constexpr int kPoolReservationCount = 5;

    GameState* m_rootState = nullptr;
    /// The main ticker's count of frames when the last game tick ended.
    uint32_t m_lastTickFrame = 0;
    bool m_ticked = false;
    /// Which of kPoolReservations this root reserved: a pool another owner holds is not released.
    bool m_reserved[kPoolReservationCount] = {};
};
