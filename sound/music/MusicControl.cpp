#include "sound/music/MusicControl.h"

#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "sound/SoundSystem.h"
#include "sound/music/MusicStreamer.h"

MusicControl::MusicControl() : MusicControl(GetService<SoundSystem>(EService_SoundSystem))
{
}

MusicControl::MusicControl(SoundSystem* sound) : m_streamer(std::make_unique<MusicStreamer>(sound))
{
}

MusicControl::~MusicControl() = default;

void MusicControl::Shutdown()
{
    m_streamer.reset();
    m_playing = false;
    m_wasPlaying = false;
    m_paused = false;
}

void MusicControl::SetPlaylist(PlaylistOrder* playlist)
{
    m_playlist = playlist != nullptr && playlist->m_count != 0 ? playlist : nullptr;
}

bool MusicControl::NextTrack()
{
    if (m_playlist == nullptr)
        return false;
    PlaylistOrder& list = *m_playlist;
    const auto entryAt = [&list] {
        return list.m_position < PlaylistOrder::kOrderLength ? list.m_order[list.m_position] : PlaylistOrder::kEnd;
    };
    const auto skipOver = [&] {
        while (entryAt() == PlaylistOrder::kSkip)
            ++list.m_position;
    };
    skipOver();
    if (entryAt() == PlaylistOrder::kEnd)
    {
        list.m_position = 0;
        skipOver();
        if (entryAt() == PlaylistOrder::kEnd)
            return false;
    }
    const uint8_t entry = entryAt();
    if (entry == PlaylistOrder::kStop || entry >= list.m_count || list.m_tracks == nullptr)
        return false;
    m_track = list.m_tracks[entry];
    ++list.m_position;
    return true;
}

void MusicControl::Play()
{
    if (m_playing || m_playlist == nullptr || !NextTrack())
        return;
    if (m_track.m_kind == MusicTrack::kKindStream)
    {
        if (m_streamer != nullptr)
            (void)m_streamer->Play(m_track.m_path);
    }
    else if (m_track.m_kind != MusicTrack::kKindSilent)
        return;
    // Counted as playing even when the stream failed: the next update moves on.
    m_playing = true;
    m_wasPlaying = true;
    m_paused = false;
}

void MusicControl::Stop()
{
    if (m_streamer != nullptr)
        m_streamer->Stop();
    m_playing = false;
    m_wasPlaying = false;
    m_paused = false;
}

void MusicControl::Pause()
{
    if (!m_playing || m_paused)
        return;
    if (m_streamer != nullptr)
        m_streamer->Pause();
    m_paused = true;
}

void MusicControl::Resume()
{
    if (!m_playing || !m_paused)
        return;
    if (m_streamer != nullptr)
        m_streamer->Resume();
    m_paused = false;
}

void MusicControl::SkipToNext()
{
    if (m_playing && !m_paused && m_streamer != nullptr)
        m_streamer->Stop();
}

void MusicControl::SkipToPrevious()
{
    if (!m_playing || m_paused || m_playlist == nullptr)
        return;
    PlaylistOrder& list = *m_playlist;
    const auto back = [&list] {
        list.m_position = list.m_position == 0 ? uint8_t(list.m_count - 1) : uint8_t(list.m_position - 1);
    };
    back();
    back();
    for (int guard = 0; guard < int(PlaylistOrder::kOrderLength) && list.m_order[list.m_position] == PlaylistOrder::kSkip;
         ++guard)
        back();
    if (m_streamer != nullptr)
        m_streamer->Stop();
}

void MusicControl::SetVolume(float trackVolume)
{
    if (m_streamer != nullptr)
        m_streamer->SetVolume(trackVolume);
}

void MusicControl::Update()
{
    if (!m_playing || m_paused)
        return;
    m_wasPlaying = m_playing;
    if (m_track.m_kind == MusicTrack::kKindStream)
        m_playing = m_streamer != nullptr && m_streamer->IsPlaying();
    else
        m_playing = false;
    if (m_wasPlaying && !m_playing)
    {
        Stop();
        Play();
    }
}

static const StaticRegistration s_registration{[] { RegisterService(&CreateOnHeap<MusicControl>, EService_MusicControl); }};
