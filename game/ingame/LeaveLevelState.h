#pragma once

#include "core/app/flow/GameState.h"
#include "game/flow/NextStateReceivers.h"

/// Tears the level down and hands control back to the game flow (service 153, the in-game root's
/// last child). Entering it begins the leave; once the spooler is ready to release, it switches the
/// game flow to the next state it was sent: 154 to start a level again, 134 for the front end.
class LeaveLevelState final : public GameState, public NextStateReceiver
{
public:
    void Enter() override;
    void Update() override;

    /// The level loader is done and the spooler idle (after a spooler time slice).
    virtual bool IsLevelIdle();
    /// Destroys the streaming focus, ends the level's files and starts the spooler's shut-down.
    virtual void BeginLeave();
    /// The level loader is done and the spooler ready to release (after a spooler time slice).
    virtual bool IsReadyToRelease();

    void ReceiveNextState(int stateId) override { m_nextState = stateId; }
    int GetNextState() const { return m_nextState; }
    bool HasBegunLeaving() const { return m_leaving; }

private:
    /// When a level's own font bank is current, goes back to the game's standard bank.
    static void RestoreStandardFontBank();

    int m_nextState = 134;
    bool m_leaving = false;
};
