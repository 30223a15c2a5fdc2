#pragma once

#include "core/app/flow/CompositeGameState.h"

/// Play (service 146): its children are the play start (147, current first), the session
/// controller (148, the wrap target), the streaming wait (149), respawn (150), garage (152),
/// teleport (151) and the save and load screens (141), added on Enter and removed on Exit.
class PlayState final : public CompositeGameState
{
public:
    void Enter() override;
    void Exit() override;
};

/// Waits under the loading screen, overlays hidden, until the spooler has the required data
/// (service 147); then asks for the next state, the session controller.
class PlayStartState final : public GameState
{
public:
    void Enter() override;
    void Update() override;
    void Exit() override;
};

/// Waits for streaming during play (service 149): entered when the world step finds required data
/// missing, it goes back to the state before it once the spooler has the data. Unless the loading
/// screen is shown, the HUD items are suppressed from its first update and unsuppressed on exit.
class StreamingWaitState final : public GameState
{
public:
    void Enter() override;
    void Update() override;
    void Exit() override;

private:
    static constexpr int kFirstTick = 59;
    int m_ticks = 0;
};
