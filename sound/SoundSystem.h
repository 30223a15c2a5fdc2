#pragma once

#include "core/maths/Matrix44.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"
#include "core/time/EventListener.h"
#include "core/time/TickEntry.h"
#include "platform/audio/AudioTypes.h"
#include "sound/ListenerReverbState.h"
#include "sound/SoundTables.h"
#include "sound/SoundVoice.h"

#include <cstdint>
#include <memory>

class AudioDevice;
class AudioSystem;

/// The game's only owner of the audio device (service 29): lists the outputs, opens one with its
/// 3-D listener and reverb, makes device buffers of registered banks and runs 150 voices over at
/// most 128 device channels. Without a device everything still runs, device-less, keeping time.
class SoundSystem final : public EventListener, public TickEntry
{
public:
    static constexpr int kVoiceCount = 150;
    static constexpr int kMaxChannels = 128;
    static constexpr int kBankSlots = 352;
    static constexpr int kMaxOutputDevices = 8;
    static constexpr int kGroupCount = 4;
    static constexpr float kUpdateRate = 25.0f;
    static constexpr float kAudibleLevel = 0.0006f;
    static constexpr float kMinDistance = 5.0f;
    static constexpr float kMaxDistance = 100.0f;

    struct OutputDevice
    {
        AudioDeviceInfo m_info;
        AudioDeviceCaps m_caps;
        bool m_software = false;
    };

    SoundSystem();
    ~SoundSystem() override;
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;

    bool Start();
    void Stop();
    bool IsStarted() const { return m_started; }
    /// Index or -1 (no device), output rate, reverb wanted, channel count (at most 128).
    bool SelectDevice(int device, uint32_t rate, bool eaxWanted, int channels);
    int GetDeviceCount() const { return m_deviceCount; }
    /// The device's name in UTF-8, "-" out of range.
    const char* GetDeviceName(int index) const;
    bool IsListenerEffectAvailable() const;
    AudioDevice* GetDevice() const { return m_device.get(); }
    uint32_t GetMinSampleRate() const;
    uint32_t GetMaxSampleRate() const;
    uint8_t GetSpeakerConfig() const { return m_speakerConfig; }
    int GetChannelCount() const { return m_channelCount; }

    /// Registers a bank image of `size` bytes in a slot: one sample entry and device buffer per
    /// sound. The image must outlive the registration.
    bool RegisterBank(int slot, const uint8_t* image, uint32_t size);
    void UnregisterBank(int slot);
    int GetBankSoundCount(int slot) const;
    /// The device buffer a bank's sound plays copies of (null without a device or such a sound).
    const SoundBuffer* GetSoundMaster(int slot, int sound) const;

    Voice* AllocateVoice(int slot, int sound);
    Voice* AllocateVoice3D(int slot, int sound);
    Voice* AllocateReservedVoice(int slot, int sound, bool force);
    Voice* AllocateAmbientVoice(int slot, int sound);

    void SetGroupVolume(int group, float level);
    float GetGroupVolume(int group) const;
    /// The sound switch as the last "sound" event left it ("on" at start): group 3's level.
    bool IsSoundSwitchedOn() const { return m_soundSwitchedOn; }
    void PauseAll();
    void ResumeAll();
    void SetFrequencyScale(float scale);
    /// The listener's frame (row 3 its place) and velocity; null matrix: identity, at rest.
    void SetListener(const Matrix44* matrix, const Vector4* velocity);
    bool SetEnvironment(int preset, float value, float unused1 = 0.0f, float unused2 = 0.0f);
    void StopAllVoices();

    void OnEvent(const char* name, const char* argument) override;
    void Fire() override;

    Voice& GetVoice(int index) { return m_voices[index]; }
    float GetDucking() const { return m_duckCurrent; }
    const Vector4& GetListenerPosition() const { return m_listenerPosition; }

    /// Converts a level 0-1 to millibels: -10000 for silence (and for NaN).
    static int ToMillibels(float level);

private:
    friend class Voice;

    enum EVoiceKind
    {
        EVoiceKind_2D,
        EVoiceKind_3D,
        EVoiceKind_Reserved,
        EVoiceKind_Ambient,
    };

    void EnumerateDevices();
    bool CreateDevice();
    void ReleaseDevice();
    Voice* FindVoice(int slot, int sound, EVoiceKind kind);
    bool Bind(Voice& voice, int slot, int sound, EVoiceKind kind);
    SoundChannel* AcquireChannel(Voice& voice);
    bool PrepareChannel(SoundChannel& channel, Voice& voice);
    void ReleaseChannel(SoundChannel& channel);
    /// One voice's update at the tick: where it is, whether it keeps a channel, what the channel is
    /// told and what it is asked to do.
    void UpdateVoice(Voice& voice, bool listenerUpdated);
    /// A 3-D voice takes its place from its source and notes entering or leaving the range (its
    /// owner hears of it and may stop it); answers the level a looping voice is heard at.
    float FollowPosition(Voice& voice, bool looping);
    /// Gives the voice's channel back when it is out of range or too quiet, or takes one when it
    /// has none; a sound that does not loop stops then. False when the update ends there.
    bool KeepChannel(Voice& voice, float level, bool looping);
    /// Sends what changed of the voice to its channel's buffer: place, frequency, volume, pan.
    void SendChannelChanges(Voice& voice, SoundChannel& channel, bool listenerUpdated);
    /// Carries out the play, pause and resume requests, and stops a sound that has ended.
    void RunChannelRequests(Voice& voice, SoundChannel& channel, bool looping);
    float GroupFactor(const Voice& voice) const;
    void SendFrequency(Voice& voice, SoundChannel& channel);
    void ChannelPlay(SoundChannel& channel);
    bool ChannelIsPlaying(SoundChannel& channel);
    uint32_t NowMilliseconds() const;
    void MarkAllVoices(uint32_t flags);

    bool m_started = false;
    OutputDevice m_devices[kMaxOutputDevices];
    int m_deviceCount = 0;
    int m_selected = -1;
    uint32_t m_rate = 44100;
    int m_channelCount = 64;
    bool m_eaxWanted = true;
    std::unique_ptr<AudioDevice> m_device;
    uint8_t m_speakerConfig = 4;
    std::unique_ptr<BankRecord[]> m_banks;
    std::unique_ptr<SoundChannel[]> m_channels;
    std::unique_ptr<Voice[]> m_voices;
    float m_groups[kGroupCount] = {1.0f, 1.0f, 1.0f, 1.0f};
    bool m_soundSwitchedOn = true;
    float m_duckCurrent = 1.0f;
    float m_duckTarget = 1.0f;
    float m_duckRise = 0.025f;
    float m_duckFall = 0.25f;
    Vector4 m_listenerPosition{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_listenerVelocity{0.0f, 0.0f, 0.0f, 1.0f};
    Matrix44 m_listener = Matrix44::Identity();
    float m_frequencyScale = 1.0f;
    int m_listenerCountdown = 0;
    int64_t m_lastFire = 0;
    bool m_fired = false;
    bool m_subscribed = false;
    ListenerReverbState m_reverb;
    mutable char m_nameText[AudioDeviceInfo::kNameLength * 3 + 1] = {};
};

TAMSOL_SERVICE_TYPE(EService_SoundSystem, SoundSystem);
