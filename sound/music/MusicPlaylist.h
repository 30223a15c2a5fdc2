#pragma once

#include "core/maths/Vector4.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"
#include "sound/music/MusicChannel.h"
#include "sound/music/MusicProfile.h"
#include "sound/music/MusicTrack.h"

#include <cstdint>

/// What the music selection asks of the world: whether there is a player, whether the player sits
/// in a vehicle and whether a point lies inside a room of the level. The game installs its own;
/// this one answers a player outdoors, in a vehicle when the vehicle sounds know the player's.
class MusicSurroundings
{
public:
    virtual ~MusicSurroundings() = default;
    virtual bool HasPlayer() const { return true; }
    virtual bool IsPlayerInVehicle() const;
    virtual bool IsIndoors(const Vector4& /*point*/) const { return false; }

    /// Null restores the default.
    static void Install(const MusicSurroundings* surroundings);
    static const MusicSurroundings& Get();
};

/// Decides what music plays in the world (service 102): silence without a player, the driving
/// playlist (0) in a vehicle with the music volume above 0, else the scripted on-foot track (1),
/// quieter indoors. Acts every fifth world step. It joins the profile's music listener list while
/// it lives and rebuilds its driving playlist whenever the profile's music settings change.
class MusicPlaylist : public MusicProfileListener
{
public:
    enum EState : int32_t
    {
        EState_Undecided = 0,
        EState_Silent = 1,
        EState_OnFoot = 2,
        EState_InVehicle = 3,
    };
    static constexpr float kIndoorVolume = 0.3f;
    static constexpr const char* kDefaultScriptTrack = "MUSIC\\C.XA";

    MusicPlaylist();
    ~MusicPlaylist() override;
    MusicPlaylist(const MusicPlaylist&) = delete;
    MusicPlaylist& operator=(const MusicPlaylist&) = delete;

    /// The settings it reads (null: the profile's, which it starts with).
    void SetProfile(MusicProfileSettings* profile)
    {
        m_profile = profile != nullptr ? profile : &MusicProfile::Get().GetSettings();
    }
    void SetChannel(MusicChannel* channel) { m_channel = channel; }
    void SetRandom(CLibraryRandom* random) { m_random = random != nullptr ? random : &m_ownRandom; }

    /// Builds the driving playlist for the level's era (0 past, 1 present) and hands both
    /// playlists to the channel.
    void Attach(int era);
    /// Stops the music and forgets the state; attached again by the next Attach.
    void ClearSelection();
    void SetScriptTrack(const char* path);
    /// Makes a track (1-based) play next in the driving playlist.
    void SelectTrack(int track);
    void SetEnabled(bool enabled);
    void Silence() { SwitchState(EState_Silent); }
    void RebuildFromProfile();
    /// The profile's callback: the driving playlist is built again at once.
    void OnMusicProfileChanged() override { RebuildFromProfile(); }
    /// One world step; acts when the counter is 0.
    void UpdateAt(const Vector4& listener, int counter);

    EState GetState() const { return m_state; }
    const PlaylistOrder& GetDrivingList() const { return m_driving; }
    const MusicTrack& GetScriptTrack() const { return m_scriptTrack; }

private:
    MusicChannel* Channel() const;
    void SwitchState(EState state);

    MusicProfileSettings* m_profile = &MusicProfile::Get().GetSettings();
    CLibraryRandom m_ownRandom;
    CLibraryRandom* m_random = &m_ownRandom;
    MusicChannel* m_channel = nullptr;
    MusicTrack m_scriptTrack;
    PlaylistOrder m_onFoot;
    PlaylistOrder m_driving;
    int m_era = 0;
    bool m_attached = false;
    bool m_enabled = false;
    EState m_state = EState_Undecided;
};

TAMSOL_SERVICE_TYPE(EService_MusicChannel, MusicChannel);
TAMSOL_SERVICE_TYPE(EService_MusicPlaylist, MusicPlaylist);
