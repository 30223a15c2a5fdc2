#pragma once

#include "platform/audio/AudioTypes.h"

#include <cstdint>
#include <memory>

class ListenerReverb;
class SignalEvent;
class SoundBuffer;

/// An open audio output device with its 3-D listener. Positions are in the game's left-handed
/// space (x right, y up, z forward); the backend converts them to its own.
class AudioDevice
{
public:
    virtual ~AudioDevice() = default;

    virtual AudioDeviceCaps GetCaps() = 0;
    /// The speaker layout: 4 for stereo.
    virtual uint8_t GetSpeakerConfig() = 0;
    /// A master buffer holding a copy of the 16-bit PCM data, or null. A 2-D buffer of mono data
    /// with a pan plays on that side only.
    virtual std::unique_ptr<SoundBuffer> CreateSampleBuffer(const SampleFormat& format, ESoundBufferKind kind,
                                                            ESoundPan pan, const void* data, uint32_t bytes) = 0;
    /// A channel that plays the master's data, or null.
    virtual std::unique_ptr<SoundBuffer> DuplicateBuffer(SoundBuffer& master) = 0;
    /// A looping buffer of `bytes` bytes of 16-bit PCM written while it plays, in four parts:
    /// playback passing byte offsets[i] sets events[i]. Null when it cannot be made.
    virtual std::unique_ptr<SoundBuffer> CreateStreamBuffer(const SampleFormat& format, uint32_t bytes,
                                                            const uint32_t (&offsets)[4],
                                                            SignalEvent* const (&events)[4]) = 0;
    virtual void SetListenerPosition(float x, float y, float z) = 0;
    virtual void SetListenerOrientation(float frontX, float frontY, float frontZ, float topX, float topY,
                                        float topZ) = 0;
    virtual void SetListenerVelocity(float x, float y, float z) = 0;
    virtual void SetListenerFactors(float distance, float doppler, float rolloff) = 0;
    /// Applies every deferred 3-D setting at once.
    virtual void CommitDeferredSettings() = 0;
    /// The listener's reverb, or null when the device has none.
    virtual std::unique_ptr<ListenerReverb> CreateListenerReverb() = 0;
};
