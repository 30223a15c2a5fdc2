#pragma once

#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"
#include "sound/music/MusicTrack.h"

#include <memory>

class MusicStreamer;
class SoundSystem;

/// Walks a playlist through the music streamer: starts the next track when one ends, and offers
/// stop, pause, resume and skipping either way. Service 30.
class MusicControl
{
public:
    /// Makes the streamer on the game's sound system.
    MusicControl();
    /// On a given sound system (null: no device, nothing is heard).
    explicit MusicControl(SoundSystem* sound);
    virtual ~MusicControl();
    MusicControl(const MusicControl&) = delete;
    MusicControl& operator=(const MusicControl&) = delete;

    /// Stops and destroys the streamer and its thread.
    void Shutdown();
    /// Kept when it has tracks, else none.
    void SetPlaylist(PlaylistOrder* playlist);
    PlaylistOrder* GetPlaylist() const { return m_playlist; }
    void Play();
    void Stop();
    void Pause();
    void Resume();
    void SkipToNext();
    void SkipToPrevious();
    void SetVolume(float trackVolume);
    /// Once per sound step: moves on when the current track has ended.
    void Update();

    bool IsPlaying() const { return m_playing; }
    bool IsPaused() const { return m_paused; }
    const MusicTrack& GetTrack() const { return m_track; }
    MusicStreamer* GetStreamer() const { return m_streamer.get(); }

private:
    /// Copies the next playable entry into the current track; false when nothing is to play.
    bool NextTrack();

    std::unique_ptr<MusicStreamer> m_streamer;
    MusicTrack m_track;
    PlaylistOrder* m_playlist = nullptr;
    bool m_playing = false;
    bool m_wasPlaying = false;
    bool m_paused = false;
};

TAMSOL_SERVICE_TYPE(EService_MusicControl, MusicControl);
