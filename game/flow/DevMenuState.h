#pragma once

#include "core/app/flow/CompositeGameState.h"
#include "core/time/EventListener.h"

#include <cstdint>

/// The developer menu (service 138, menu "GUI\DEV" as menu 1): any level at any named start point,
/// with a chosen character model and starting vehicle. It has no child states: it opens and steps
/// its menu itself. While it is entered the front end's music plays from the sound emitter
/// (service 165).
class DevMenuState final : public CompositeGameState, public EventListener
{
public:
    static constexpr const char* kMusicFile = "SOUNDS\\FEMUSIC.DAT";
    static constexpr const char* kMenuName = "GUI\\DEV";
    static constexpr int kMenuId = 1;
    /// The sound group the menu sets back to full volume on entry.
    static constexpr int kFilmSoundGroup = 3;
    /// The highest character model the menu offers.
    static constexpr int32_t kLastCharacterModel = 205;

    void Enter() override;
    void Exit() override;
    void Update() override;
    void OnEvent(const char* name, const char* argument) override;

private:
    /// Starts the selected level with the chosen car and character.
    void EnterGame();

    int64_t m_enteredAt = 0;
    bool m_listening = false;
    bool m_menuOpen = false;
};
