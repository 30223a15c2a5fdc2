#pragma once

// The nodes of films and music: a full-motion video the mission waits for, the scripted on-foot
// track, and the music selection's suspension and next track.
#include "missions/graph/MissionNode.h"

#include <cstdint>

/// MNTYPE_PLAY_FMV: plays "FMV\<FMV Filename>" with the game visuals off and fires its success wires
/// once the film is over. A name that cannot be a film's (too long, or holding '\', '/' or "..")
/// plays nothing and succeeds at once.
class PlayFmvNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 267;
    /// The film path's characters: "FMV\" and the name.
    static constexpr uint32_t kPathChars = 255;
    static constexpr const char* kFolder = "FMV\\";
    /// The root state's child while a film plays.
    static constexpr int32_t kVideoState = 156;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    /// Starts the film.
    void OnTrigger() override;
    void OnStop() override {}
    /// Waits while the film is neither playing nor finished.
    int32_t Poll() override;

    const char* GetPath() const { return m_path; }
    bool IsRefused() const { return m_refused; }

private:
    char m_path[kPathChars + 1] = {};
    bool m_refused = true;
    bool m_started = false;
};

/// MNTYPE_AMBIENT_MUSIC: "File Name" becomes the scripted on-foot track. A name longer than a track
/// path, or with "..", '/' or a leading '\', changes nothing.
class AmbientMusicNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 237;
    /// A track path's characters.
    static constexpr uint32_t kPathChars = 31;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

private:
    char m_path[kPathChars + 1] = {};
    bool m_refused = true;
};

/// MNTYPE_MUSIC_CONTROL: "Activity" 1 suspends the music selection, 2 resumes it, 3 plays the
/// 1-based "Track" next.
class MusicControlNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 238;

    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

private:
    int32_t m_activity = 0;
    int32_t m_track = 0;
};
