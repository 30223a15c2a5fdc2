#pragma once

#include "core/app/flow/GameState.h"
#include "core/maths/Vector4.h"
#include "game/session/GroundProbe.h"

#include <cstdint>

/// Puts the player back at the mission's respawn point after a death or a restart (service 150, a
/// leaf of play). Enter clears what the last life left behind and places the player; each update,
/// once the spooler is idle, takes one step: the viewer is tracked, the overlays come back and the
/// mission is reactivated, the player's state saved at the mission start is put back and the player
/// placed by the respawn placement (retried while refused), settled on the ground, and play goes back
/// to the state before. A state that cannot come back has the level loaded again ("reload").
class RespawnState final : public GameState
{
public:
    enum EStep : int32_t
    {
        EStep_TrackViewer = 0,
        EStep_ReactivateMission = 1,
        EStep_PlacePlayer = 2,
        EStep_SettleOnGround = 3,
        EStep_Return = 4,
        EStep_Done = 5,   ///< returned; waiting to be switched away
    };

    void Enter() override;
    void Update() override;
    void Exit() override;

    int32_t GetStep() const { return m_step; }
    const Vector4& GetTarget() const { return m_target; }

private:
    void PlaceAtRespawnPoint();
    /// The player's state could not come back: the level is loaded again.
    void Reload();
    void ReleaseVehicleRequest();
    void SettleOnGround();
    void Return();

    int32_t m_step = EStep_TrackViewer;
    Vector4 m_target{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_vehicleRequested = false;
    /// The mission state is put back once, however often the placement is refused.
    bool m_stateRestored = false;
    GroundProbe m_probe;
};
