#include "sound/music/MusicPlaylist.h"

#include "sound/music/MusicFile.h"
#include "core/registry/ServiceTable.h"
#include "sound/vehicle/VehicleSoundNeighbours.h"

#include <cstdio>
#include <cstring>

namespace
{
const MusicSurroundings kDefaultSurroundings;
const MusicSurroundings* s_surroundings = nullptr;
constexpr int kDrivingIndex = 0;
constexpr int kOnFootIndex = 1;
constexpr int kMissionIndex = 3;
constexpr int kPresentEraFirstTrack = 49;

bool CanOpen(const MusicTrack& track)
{
    return CheckMusicFile(track.m_path);
}
} // namespace

bool MusicSurroundings::IsPlayerInVehicle() const
{
    return VehicleSoundNeighbours::Get().GetPlayerVehicle() != nullptr;
}

void MusicSurroundings::Install(const MusicSurroundings* surroundings)
{
    s_surroundings = surroundings;
}

const MusicSurroundings& MusicSurroundings::Get()
{
    return s_surroundings != nullptr ? *s_surroundings : kDefaultSurroundings;
}

MusicPlaylist::MusicPlaylist() : m_scriptTrack(kDefaultScriptTrack)
{
    m_onFoot.m_count = 1;
    m_onFoot.m_tracks = &m_scriptTrack;
    CLibraryRandom unused;
    m_onFoot.Shuffle(false, unused);
    (void)MusicProfile::Get().AddListener(this);
}

MusicPlaylist::~MusicPlaylist()
{
    MusicProfile::Get().RemoveListener(this);
}

MusicChannel* MusicPlaylist::Channel() const
{
    return m_channel != nullptr ? m_channel : GetService<MusicChannel>(EService_MusicChannel);
}

void MusicPlaylist::Attach(int era)
{
    m_era = era;
    RebuildFromProfile();
    if (MusicChannel* channel = Channel())
    {
        channel->SetOptions(&m_profile->m_volumes);
        channel->SetPlaylist(kOnFootIndex, &m_onFoot);
        channel->SetPlaylist(kDrivingIndex, &m_driving);
    }
    m_state = EState_Undecided;
    m_attached = true;
    m_enabled = true;
}

void MusicPlaylist::ClearSelection()
{
    if (MusicChannel* channel = Channel())
        channel->Stop();
    m_state = EState_Undecided;
    m_attached = false;
}

void MusicPlaylist::RebuildFromProfile()
{
    MusicProfileSettings& profile = *m_profile;
    const uint8_t count = profile.m_trackCount <= MusicProfileSettings::kMaxTracks ? profile.m_trackCount
                                                                                   : uint8_t(MusicProfileSettings::kMaxTracks);
    if (profile.m_currentTrack < 0)
        for (uint8_t n = 0; n < count; ++n)
        {
            char path[MusicTrack::kPathLength];
            std::snprintf(path, sizeof(path), "MUSIC\\%02d.XA", m_era == 0 ? n + 1 : n + kPresentEraFirstTrack);
            profile.m_tracks[n] = MusicTrack(path);
            profile.m_order[n] = n;
        }
    m_driving.m_count = count;
    m_driving.m_tracks = profile.m_tracks;
    m_driving.m_position = 0;
    if (profile.m_shuffle)
    {
        m_driving.Shuffle(true, *m_random);
        std::memcpy(profile.m_order, m_driving.m_order, PlaylistOrder::kOrderLength);
    }
    else
        std::memcpy(m_driving.m_order, profile.m_order, PlaylistOrder::kOrderLength);
    m_driving.m_order[count] = PlaylistOrder::kEnd;
    bool anyPassed = false;
    for (uint8_t n = 0; n < count; ++n)
    {
        uint8_t& entry = m_driving.m_order[n];
        if (entry == PlaylistOrder::kSkip)
            continue;
        const bool valid = entry < count && (profile.m_tracks[entry].m_kind != MusicTrack::kKindStream ||
                                             CanOpen(profile.m_tracks[entry]));
        if (!valid)
            entry = PlaylistOrder::kSkip;
        anyPassed = anyPassed || valid;
    }
    if (!anyPassed)
        m_driving.m_count = 0;
    if (m_state == EState_InVehicle)
    {
        m_state = EState_Undecided;
        if (MusicChannel* channel = Channel())
            channel->Stop();
    }
}

void MusicPlaylist::SetScriptTrack(const char* path)
{
    m_scriptTrack = MusicTrack(path);
    MusicChannel* const channel = Channel();
    if (m_state == EState_OnFoot && channel != nullptr && channel->GetIndex() != kMissionIndex)
        channel->Play(kOnFootIndex, MusicChannel::kFlagFadeOut);
}

void MusicPlaylist::SelectTrack(int track)
{
    if (m_driving.m_position >= m_driving.m_count)
        m_driving.m_position = 0;
    for (uint32_t n = 0; n < m_driving.m_count; ++n)
        if (m_driving.m_order[n] == track - 1)
        {
            std::swap(m_driving.m_order[n], m_driving.m_order[m_driving.m_position]);
            break;
        }
    MusicChannel* const channel = Channel();
    if (m_state == EState_InVehicle && channel != nullptr && channel->GetIndex() != kMissionIndex)
        channel->Play(kDrivingIndex, MusicChannel::kFlagFadeOut);
}

void MusicPlaylist::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    if (enabled)
        m_state = EState_Undecided;
    else
    {
        if (MusicChannel* channel = Channel())
            channel->SetRequestedVolume(1.0f);
        SwitchState(EState_Silent);
    }
}

void MusicPlaylist::SwitchState(EState state)
{
    if (state == m_state)
        return;
    m_state = state;
    MusicChannel* const channel = Channel();
    if (channel == nullptr)
        return;
    if (state == EState_Silent)
        channel->Stop();
    else if (state == EState_OnFoot)
        channel->Play(kOnFootIndex, MusicChannel::kFlagStop);
    else if (state == EState_InVehicle)
        channel->Play(kDrivingIndex, MusicChannel::kFlagStop);
}

void MusicPlaylist::UpdateAt(const Vector4& listener, int counter)
{
    MusicChannel* const channel = Channel();
    if (counter != 0 || !m_attached || channel == nullptr)
        return;
    if (channel->GetIndex() == kMissionIndex)
    {
        channel->SetRequestedVolume(1.0f);
        return;
    }
    const MusicSurroundings& world = MusicSurroundings::Get();
    if (!m_enabled || !world.HasPlayer())
    {
        SwitchState(EState_Silent);
        return;
    }
    if (world.IsPlayerInVehicle() && m_profile->m_volumes.m_musicPercent >= 1)
    {
        channel->SetRequestedVolume(1.0f);
        SwitchState(EState_InVehicle);
        return;
    }
    channel->SetRequestedVolume(world.IsIndoors(listener) ? kIndoorVolume : 1.0f);
    SwitchState(EState_OnFoot);
}
