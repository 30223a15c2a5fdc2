#pragma once

#include "sound/music/MusicTrack.h"

#include <cstdint>

class InputActionSource;
class MusicControl;
class SoundSystem;

/// The music's percentages as the player's profile keeps them.
struct MusicVolumeOptions
{
    int m_musicPercent = 100;
    int m_effectsPercent = 100;
};

/// Six playlist slots, one of them playing through the music control with cross-fades, the music
/// volume option applied and the driving playlist skipped with the jukebox actions. Service 105;
/// the sound manager updates it once per world step.
class MusicChannel
{
public:
    static constexpr int kSlots = 6;
    static constexpr int kStopped = 6;
    static constexpr uint8_t kFlagStop = 0x01;
    static constexpr uint8_t kFlagFadeOut = 0x02;
    static constexpr uint8_t kFlagFadeIn = 0x04;
    static constexpr float kFadeStep = 0.01f;

    MusicChannel() = default;
    virtual ~MusicChannel() = default;

    /// The control it plays through (null: the service's own, looked up when needed).
    void SetControl(MusicControl* control) { m_control = control; }
    /// Whose music group the volume option sets (null: the game's).
    void SetSoundSystem(SoundSystem* sound) { m_sound = sound; }
    /// Where the jukebox actions are read (null: from the installed source).
    void SetJukeboxActions(InputActionSource* actions) { m_actions = actions; }
    /// The game's source of the jukebox actions, asked on each update (null: never pressed).
    using JukeboxSource = InputActionSource* (*)();
    static void InstallJukeboxSource(JukeboxSource source);
    /// Whether an action is enabled where the jukebox reads it (the front end's enable bytes); the
    /// jukebox skips only while both its actions are. Without one both count as enabled.
    using JukeboxEnabled = bool (*)(int action);
    void SetJukeboxEnabled(JukeboxEnabled enabled) { m_enabled = enabled; }
    static void InstallJukeboxEnabled(JukeboxEnabled enabled);
    void SetOptions(const MusicVolumeOptions* options) { m_options = options; }
    void SetPlaylist(int slot, PlaylistOrder* playlist);
    void Play(int index, uint8_t flags);
    void Stop();
    void Pause();
    void Resume();
    void SetRequestedVolume(float volume) { m_requestedVolume = volume; }
    /// One world step.
    void Update();

    int GetIndex() const { return m_index; }
    uint8_t GetFlags() const { return m_flags; }
    PlaylistOrder* GetPlaylist(int slot) const { return slot >= 0 && slot < kSlots ? m_slots[slot] : nullptr; }
    bool IsPlaying() const { return m_playing; }
    float GetCurrentVolume() const { return m_currentVolume; }
    float GetRequestedVolume() const { return m_requestedVolume; }

private:
    MusicControl* Control();
    void ApplyVolumeOption(int index);
    /// Moves the current volume toward fade factor × requested volume; true once there.
    bool StepFade();
    InputActionSource* JukeboxActions() const;
    bool ActionDown(int action);
    /// Both jukebox actions enabled in their domain.
    bool IsJukeboxEnabled() const;

    MusicControl* m_control = nullptr;
    SoundSystem* m_sound = nullptr;
    InputActionSource* m_actions = nullptr;
    JukeboxEnabled m_enabled = nullptr;
    const MusicVolumeOptions* m_options = nullptr;
    bool m_nextWasDown = false;
    bool m_previousWasDown = false;
    PlaylistOrder* m_slots[kSlots] = {};
    int m_index = kStopped;
    int m_fadeMode = 0;
    uint8_t m_flags = 0;
    float m_requestedVolume = 1.0f;
    float m_currentVolume = 1.0f;
    float m_fadeFactor = 1.0f;
    bool m_active = false;
    bool m_playing = false;
    bool m_pausedByChannel = false;
};
