#pragma once

#include "core/registry/ServiceTypes.h"
#include "game/flow/FmvPlaybackState.h"

/// Starts full-motion video from play: pauses the sound, the music and the HUD, hands the film to
/// the video state and switches the root there; when the film has ended it puts everything back and
/// the root returns to the game flow. The film's name and the last finished film's name are kept
/// for the missions (FilmNames). Service 158, made by the in-game root.
class FmvLauncher : public VideoFinishedListener
{
public:
    virtual void Play(const char* name, bool loop, bool holdLastFrame);
    void OnVideoFinished() override;

    bool PausedSound() const { return m_soundPausedHere; }
    bool PausedMusic() const { return m_musicPausedHere; }

private:
    bool m_soundPausedHere = false;
    bool m_musicPausedHere = false;
};

TAMSOL_SERVICE_TYPE(EService_FmvLauncher, FmvLauncher);
