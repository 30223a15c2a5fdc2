#pragma once

#include <cstdint>

/// The process-wide flags of play that the session, the pause menu, the respawn and teleport
/// states, the mission system and the world frame read and write. A bare record; main thread only.
struct GameFlowFlags
{
    static constexpr int32_t kNoTeleportRequest = -1;

    /// The world step skips the world's update (pause menu, map page, failure pages, the
    /// low-battery notice in play); drawing keeps its last interpolation phase.
    bool m_worldFrozen = false;
    bool m_garageReturnRequested = false;
    bool m_missionProgressRefreshRequested = false;
    bool m_eraSwitchRequested = false;      ///< set by the pause menu
    bool m_missionReplayActive = false;     ///< a mission replayed from the scores pages runs
    bool m_moneyRewardHold = false;         ///< set by the cheats page
    bool m_missionFailedShown = false;
    bool m_profileScreenNewGame = false;    ///< read by the pause menu's profile screen
    bool m_waitInProgress = false;          ///< a skippable wait of the game flow or of a mission runs
    bool m_fastForward = false;             ///< the player skips such a wait: the world fast-forwards
    bool m_cutSceneMode = false;            ///< the world plays a cut scene
    bool m_teleportRunning = false;         ///< blocks pause input while a teleport places the player
    bool m_teleportFinished = false;        ///< read by mission nodes
    bool m_playFlagA = false;               ///< two play flags cleared at the end of play
    bool m_playFlagB = false;
    bool m_mapCloseRequested = false;       ///< the pause map asks to be closed
    /// A garage teleport asked for by the pause menu: a garage index 0-3, else kNoTeleportRequest.
    int32_t m_teleportRequest = kNoTeleportRequest;

    static GameFlowFlags& Get();
};
