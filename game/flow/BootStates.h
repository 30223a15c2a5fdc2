#pragma once

#include "core/app/CompositeGameState.h"
#include "core/time/EventListener.h"

// The boot and front-end states of the game flow, at their least behaviour: each exists under its
// service number; the videos, the start-up loading, the menus and the developer menu come with the
// boot sequence, the front end and the video playback.

/// Drives the boot one step per tick. Service 134. Until the videos and the title menus exist it
/// says so in one line, runs the start-up load and goes on to level 0; a return to the front end
/// from a level starts level 0 again.
class LogoScreenState final : public GameState
{
public:
    void Enter() override;
    void Update() override;

private:
    int m_step = 0;
};

/// Launches the legal and logo videos. Service 135.
class LegalScreenState final : public GameState
{
};

/// Loads fonts, texts, the loading screen, menus and sounds. Service 136. At its least it makes
/// the loading screen (160), which the root game state destroys. Its first update hands the flow
/// back to the state that switched to it.
class StartupLoadState final : public GameState
{
public:
    void Enter() override;
    void Update() override;
};

/// The title and profile menus. Service 137. At its least it plays the background movie behind
/// them: made and started on Enter, stepped first in each update, a "Movie=NAME" event choosing the
/// film, and stopped by a job on Exit that lets the service go once the movie is idle.
class MainFrontendState final : public GameState, public EventListener
{
public:
    void Enter() override;
    void Exit() override;
    void Update() override;
    void OnEvent(const char* name, const char* argument) override;

private:
    bool m_listening = false;
};

/// The developer menu. Service 138; it has no children yet. While it is entered the front end's
/// music plays from the sound emitter (service 165).
class DevMenuState final : public CompositeGameState
{
public:
    static constexpr const char* kMusicFile = "SOUNDS\\FEMUSIC.DAT";

    void Enter() override;
    void Exit() override;
};

/// Prepares a level's fonts before the in-game root starts it. Service 154. At its least it
/// selects the level to start (the level-switch target, or the profile's level) and switches the
/// game flow to the in-game root.
class FontReloadState final : public GameState
{
public:
    void Update() override;
};
