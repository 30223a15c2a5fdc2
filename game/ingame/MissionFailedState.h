#pragma once

#include "core/app/flow/GameState.h"
#include "game/profile/ProfileLoadSaveScreen.h"

#include <string>

/// The save and load screens of play (service 141): runs the pause menu's profile screen until it
/// finishes, then reloads the level when a save was loaded, or goes back to the pause page it came
/// from.
class MissionFailedState final : public GameState
{
public:
    void Enter() override;
    void Update() override;
    void Exit() override;

    PauseProfileScreen& GetScreen() { return m_screen; }

private:
    PauseProfileScreen m_screen;
    std::string m_enteredScreen;
    bool m_open = false;
};
