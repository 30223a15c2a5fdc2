#pragma once

#include "platform/audio/AudioDevice.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cstdint>
#include <memory>

/// An OpenAL Soft context on one output device: sources for channels, buffers for masters, the
/// listener, and an EAX reverb on one auxiliary effect slot when the device offers effects. The
/// game's left-handed positions are made right-handed by negating z.
class AlAudioDevice final : public AudioDevice
{
public:
    /// Takes the opened device (and closes it when destroyed); null when no context can be made.
    static std::unique_ptr<AlAudioDevice> Make(ALCdevice* device, uint32_t rate, int channels, bool loopback);
    ~AlAudioDevice() override;

    AudioDeviceCaps GetCaps() override;
    uint8_t GetSpeakerConfig() override;
    std::unique_ptr<SoundBuffer> CreateSampleBuffer(const SampleFormat& format, ESoundBufferKind kind, ESoundPan pan,
                                                    const void* data, uint32_t bytes) override;
    std::unique_ptr<SoundBuffer> DuplicateBuffer(SoundBuffer& master) override;
    std::unique_ptr<SoundBuffer> CreateStreamBuffer(const SampleFormat& format, uint32_t bytes,
                                                    const uint32_t (&offsets)[4],
                                                    SignalEvent* const (&events)[4]) override;
    void SetListenerPosition(float x, float y, float z) override;
    void SetListenerOrientation(float frontX, float frontY, float frontZ, float topX, float topY, float topZ) override;
    void SetListenerVelocity(float x, float y, float z) override;
    void SetListenerFactors(float distance, float doppler, float rolloff) override;
    void CommitDeferredSettings() override;
    std::unique_ptr<ListenerReverb> CreateListenerReverb() override;

    /// Whether the device offers effects (and so a reverb).
    bool HasEffects() const { return m_hasEffects; }
    /// The auxiliary slot every 3-D source sends to (0 while there is no reverb).
    ALuint GetEffectSlot() const { return m_effectSlot; }
    void SetEffectSlot(ALuint slot) { m_effectSlot = slot; }
    void MakeCurrent();

private:
    AlAudioDevice() = default;

    ALCdevice* m_device = nullptr;
    ALCcontext* m_context = nullptr;
    bool m_hasEffects = false;
    bool m_deferring = false;
    ALuint m_effectSlot = 0;
};
