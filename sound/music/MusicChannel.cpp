#include "sound/music/MusicChannel.h"

#include "core/input/InputActionHandle.h"
#include "core/input/InputActions.h"
#include "core/registry/ServiceTable.h"
#include "sound/SoundSystem.h"
#include "sound/music/MusicControl.h"

#include <algorithm>

namespace
{
constexpr int kMusicGroup = 2;
const MusicVolumeOptions kDefaultOptions;
MusicChannel::JukeboxSource s_jukeboxSource = nullptr;
MusicChannel::JukeboxEnabled s_jukeboxEnabled = nullptr;
} // namespace

void MusicChannel::InstallJukeboxSource(JukeboxSource source)
{
    s_jukeboxSource = source;
}

MusicControl* MusicChannel::Control()
{
    return m_control != nullptr ? m_control : GetService<MusicControl>(EService_MusicControl);
}

void MusicChannel::SetPlaylist(int slot, PlaylistOrder* playlist)
{
    if (slot >= 0 && slot < kSlots)
        m_slots[slot] = playlist;
}

void MusicChannel::ApplyVolumeOption(int index)
{
    const MusicVolumeOptions& options = m_options != nullptr ? *m_options : kDefaultOptions;
    const int percent = index == 1 || index == 3 || index == 4 ? options.m_effectsPercent : options.m_musicPercent;
    if (SoundSystem* sound = m_sound != nullptr ? m_sound : GetService<SoundSystem>(EService_SoundSystem))
        sound->SetGroupVolume(kMusicGroup, float(percent) * 0.01f);
}

void MusicChannel::Play(int index, uint8_t flags)
{
    if (index < 0 || index > kStopped)
        return;
    if (index == kStopped)
    {
        Stop();
        return;
    }
    MusicControl* const control = Control();
    if (control != nullptr)
    {
        if ((flags & (kFlagStop | kFlagFadeIn)) != 0)
            control->Stop();
        control->SetPlaylist(m_slots[index]);
    }
    if ((flags & kFlagFadeOut) != 0 && control != nullptr && control->IsPlaying())
    {
        m_fadeFactor = 0.0f;
        m_currentVolume = 1.0f;
        m_fadeMode = 1;
    }
    else
    {
        m_fadeMode = (flags & kFlagFadeIn) != 0 ? 2 : 0;
        m_currentVolume = (flags & kFlagFadeIn) != 0 ? 0.0f : 1.0f;
        ApplyVolumeOption(index);
        m_fadeFactor = 1.0f;
        if (control != nullptr)
            control->Play();
    }
    m_flags = flags;
    m_index = index;
    m_active = true;
    m_playing = true;
    m_pausedByChannel = false;
}

void MusicChannel::Stop()
{
    if (m_active)
        if (MusicControl* control = Control())
            control->Stop();
    m_active = false;
    m_playing = false;
    m_pausedByChannel = false;
    m_index = kStopped;
    m_flags = 0;
}

void MusicChannel::Pause()
{
    MusicControl* const control = Control();
    if (m_pausedByChannel || control == nullptr || !control->IsPlaying() || control->IsPaused())
        return;
    control->Pause();
    m_pausedByChannel = true;
}

void MusicChannel::Resume()
{
    if (!m_pausedByChannel)
        return;
    if (MusicControl* control = Control())
        control->Resume();
    m_pausedByChannel = false;
}

bool MusicChannel::StepFade()
{
    const float target = m_fadeFactor * m_requestedVolume;
    if (m_currentVolume < target)
        m_currentVolume = std::min(target, m_currentVolume + kFadeStep);
    else if (m_currentVolume > target)
        m_currentVolume = std::max(target, m_currentVolume - kFadeStep);
    return m_currentVolume == target;
}

InputActionSource* MusicChannel::JukeboxActions() const
{
    return m_actions != nullptr ? m_actions : (s_jukeboxSource != nullptr ? s_jukeboxSource() : nullptr);
}

bool MusicChannel::ActionDown(int action)
{
    InputActionSource* const actions = JukeboxActions();
    return actions != nullptr && InputActionHandle(action, actions).IsPressed();
}

void MusicChannel::InstallJukeboxEnabled(JukeboxEnabled enabled)
{
    s_jukeboxEnabled = enabled;
}

bool MusicChannel::IsJukeboxEnabled() const
{
    const JukeboxEnabled enabled = m_enabled != nullptr ? m_enabled : s_jukeboxEnabled;
    return enabled == nullptr || (enabled(EInputAction_Jukebox_NextTrack) && enabled(EInputAction_Jukebox_PrevTrack));
}

void MusicChannel::Update()
{
    const bool nextDown = ActionDown(EInputAction_Jukebox_NextTrack);
    const bool previousDown = ActionDown(EInputAction_Jukebox_PrevTrack);
    MusicControl* const control = Control();
    if (m_active && control != nullptr)
    {
        if (m_fadeMode == 0)
        {
            ApplyVolumeOption(m_index);
            // The jukebox skips the driving playlist while the front end allows both its actions.
            const bool jukebox = m_index == 0 && IsJukeboxEnabled();
            if (jukebox && nextDown && !m_nextWasDown)
                control->SkipToNext();
            else if (jukebox && previousDown && !m_previousWasDown)
                control->SkipToPrevious();
            StepFade();
        }
        else if (m_fadeMode == 1)
        {
            if (StepFade())
            {
                m_currentVolume = m_requestedVolume;
                m_fadeFactor = m_requestedVolume;
                m_fadeMode = 0;
                control->Stop();
                control->Play();
            }
        }
        else if (StepFade())
        {
            m_currentVolume = m_fadeFactor;
            m_fadeMode = 0;
        }
        control->SetVolume(m_currentVolume);
        control->Update();
        m_playing = control->IsPlaying();
    }
    else
        m_playing = false;
    m_nextWasDown = nextDown;
    m_previousWasDown = previousDown;
}
