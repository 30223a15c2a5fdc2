#pragma once

#include "sound/music/MusicChannel.h"
#include "sound/music/MusicTrack.h"

#include <cstdint>

/// The music settings the player's profile keeps: the numbered driving tracks, their order and
/// whether it is shuffled, and the volume percentages.
struct MusicProfileSettings
{
    static constexpr int kMaxTracks = 48;

    MusicVolumeOptions m_volumes;
    uint8_t m_trackCount = 2;
    bool m_shuffle = false;
    /// Negative: the track records are built again from the numbered files.
    int16_t m_currentTrack = -1;
    uint8_t m_order[PlaylistOrder::kOrderLength] = {};
    MusicTrack m_tracks[kMaxTracks];
};

/// A node of the profile's music listener list: told when the profile changes its music settings.
class MusicProfileListener
{
public:
    virtual ~MusicProfileListener() = default;
    virtual void OnMusicProfileChanged() = 0;
};

/// The music settings of the player's profile that the game runs with (one for the program) and
/// the profile's music listener list: whoever plays by them joins it and hears of every change.
class MusicProfile
{
public:
    static constexpr int kMostListeners = 4;

    static MusicProfile& Get();

    MusicProfileSettings& GetSettings() { return m_settings; }
    /// False when the list is full (the listener then hears nothing); joining twice keeps one node.
    bool AddListener(MusicProfileListener* listener);
    void RemoveListener(MusicProfileListener* listener);
    int GetListenerCount() const { return m_listenerCount; }
    /// The profile has changed its settings: every listener hears, in the order they joined.
    void NotifyChanged();

private:
    MusicProfileSettings m_settings;
    MusicProfileListener* m_listeners[kMostListeners] = {};
    int m_listenerCount = 0;
};
