#pragma once

/// The game-flow flags the world frame reads and writes. Owned by the game flow; process-wide,
/// main thread only.
struct GameFlowFlags
{
    bool m_waitInProgress = false;   ///< a skippable wait of the game flow or of a mission runs
    bool m_fastForward = false;      ///< the player skips such a wait: the world fast-forwards
    bool m_playFlagA = false;        ///< two play flags cleared at the end of play
    bool m_playFlagB = false;

    static GameFlowFlags& Get();
};

/// The factor on the 120 Hz world step rate: 0 pauses, 1 is normal, 100 fast-forwards.
struct GameSpeed
{
    static constexpr float kNormal = 1.0f;
    static constexpr float kFastForward = 100.0f;

    float m_timeScale = kNormal;

    static GameSpeed& Get();
};

/// Two one-step request flags of the menu layer, cleared at every world step.
struct MenuRequestFlags
{
    bool m_first = false;
    bool m_second = false;

    static MenuRequestFlags& Get();
};
