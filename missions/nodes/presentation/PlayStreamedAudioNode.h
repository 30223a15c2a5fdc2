#pragma once

// MNTYPE_PLAY_STREAMED_AUDIO: a spoken line streamed as the mission play list of the music channel,
// with its subtitles, for at most "Timer" seconds; the channel gets back what it played before.
#include "missions/graph/MissionNode.h"
#include "sound/music/MusicTrack.h"

#include <cstdint>

class PlayStreamedAudioNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 235;
    static constexpr const char* kPrefix = "LANG:";
    static constexpr const char* kExtension = ".XA";
    /// The music channel's play list of mission tracks.
    static constexpr int kMissionPlaylist = 3;
    /// The track's name: its path "LANG:<name>.XA" fits a track's path.
    static constexpr uint32_t kNameChars = MusicTrack::kPathLength - 1 - 5 - 3;
    static constexpr float kDefaultTimer = 60.0f;
    /// The update interval and the seconds it counts.
    static constexpr int32_t kUpdateTicks = 20;
    static constexpr float kUpdateSeconds = 1.0f / 6.0f;

    /// "Audio" as "LANG:" and the name: the name upper-cased with ".XA" and what follows cut off;
    /// false, nothing written, for any other form or a name too long or holding '\', '/' or "..".
    static bool TrackNameOf(const char* audio, char (&name)[kNameChars + 1]);

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    /// Starts the track unless a mission track already plays.
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    /// Counts the time; retries a track that did not start; success once it is over or "Timer" ran.
    int32_t OnUpdate(uint8_t& proceed, int32_t& outcome) override;
    /// A started track gives the channel back what it played before and drops its subtitles.
    void OnStop() override;

    bool HasTrack() const { return m_hasTrack; }
    bool IsStarted() const { return m_started; }
    const MusicTrack& GetTrack() const { return m_track; }

private:
    bool TryStart();

    MusicTrack m_track;
    PlaylistOrder m_playlist;
    char m_name[kNameChars + 1] = {};
    bool m_hasTrack = false;
    float m_timer = kDefaultTimer;
    float m_elapsed = 0.0f;
    int32_t m_updates = 0;
    bool m_started = false;
    // What the channel played before.
    int m_previousIndex = 0;
    uint8_t m_previousFlags = 0;
    PlaylistOrder* m_previousPlaylist = nullptr;
};
