/*
 * Plays the game's sounds through OpenAL, with one context per device, masters that hold sample
 * data and channels that play it. CreateSampleBuffer fills an AL buffer, DuplicateBuffer puts a
 * source on it, and that source then takes volume, pitch and placement. The listener reverb
 * publishes its effect slot through the device, and a 3D channel picks the slot up while it is
 * being made, so the reverb has to exist first. The macro makes the AL extension headers declare
 * their functions, so it must come before the includes.
 */
#define AL_ALEXT_PROTOTYPES
#include "platform/al/AlAudioDevice.h"

#include "platform/al/AlStreamBuffer.h"
#include "platform/audio/ListenerReverb.h"
#include "platform/audio/SoundBuffer.h"

#include <AL/alext.h>
#include <AL/efx.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// Millibels are hundredths of a decibel, so the amplitude is 10^(millibels / 2000): 0 gives 1.0,
// +1000 about 3.16, and -2000 gives 0.1 if it lies above the silent limit. At that limit or below,
// the gain is exactly 0.
float GainOf(int millibels)
{
    return millibels <= kSilentMillibels ? 0.0f : std::pow(10.0f, float(millibels) / 2000.0f);
}

/// A master (an AL buffer) or a channel (an AL source on a master's buffer).
class AlSoundBuffer final : public SoundBuffer
{
public:
    AlSoundBuffer(AlAudioDevice& device, ALuint buffer, ESoundBufferKind kind, uint32_t rate, bool stereo)
        : m_device(device), m_buffer(buffer), m_kind(kind), m_rate(rate), m_stereo(stereo)
    {
    }
    // A channel lets go of the master's data before its source is deleted, because OpenAL refuses
    // to delete a buffer that a source still holds. For the same reason a master should go after
    // its channels.
    ~AlSoundBuffer() override
    {
        if (m_source != 0)
        {
            alSourceStop(m_source);
            alSourcei(m_source, AL_BUFFER, 0);
            alDeleteSources(1, &m_source);
        }
        else if (m_buffer != 0)
            alDeleteBuffers(1, &m_buffer);
    }

    /// Makes this buffer a channel on the master's data; false when no source can be had.
    bool MakeSource(const AlSoundBuffer& master)
    {
        // Clears any older error, so that the checks below report only this method's calls.
        alGetError();
        alGenSources(1, &m_source);
        if (alGetError() != AL_NO_ERROR)
        {
            // With the source back at 0 and m_buffer not yet set, the destructor has nothing to
            // delete.
            m_source = 0;
            return false;
        }
        // Borrowed from the master, not copied: all channels of one master play the same AL
        // buffer.
        m_buffer = master.m_buffer;
        m_kind = master.m_kind;
        m_rate = master.m_rate;
        m_stereo = master.m_stereo;
        alSourcei(m_source, AL_BUFFER, ALint(m_buffer));
        alSourcef(m_source, AL_ROLLOFF_FACTOR, 1.0f);
        if (m_kind == ESoundBufferKind_2D)
        {
            // Never placed: at the listener's head; stereo data goes straight to the speakers.
            alSourcei(m_source, AL_SOURCE_RELATIVE, AL_TRUE);
            alSource3f(m_source, AL_POSITION, 0.0f, 0.0f, 0.0f);
            // Replaces the rolloff of 1 set above, so distance has no effect on a 2D channel.
            alSourcef(m_source, AL_ROLLOFF_FACTOR, 0.0f);
            if (m_stereo)
                alSourcei(m_source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
        }
        else if (m_device.GetEffectSlot() != 0)
            alSource3i(m_source, AL_AUXILIARY_SEND_FILTER, ALint(m_device.GetEffectSlot()), 0, AL_FILTER_NULL);
        // False also when a setting failed after the source was made; DuplicateBuffer then drops
        // the channel, and its destructor frees the source.
        return alGetError() == AL_NO_ERROR;
    }

    void Play(bool looping) override
    {
        // A master has no source, so playing it does nothing; sound comes only from its
        // duplicates.
        if (m_source == 0)
            return;
        alSourcei(m_source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
        alSourcePlay(m_source);
    }
    void Stop() override
    {
        // A stopped channel plays on from where it stood.
        if (m_source != 0)
            alSourcePause(m_source);
    }
    // A channel halted by Stop is paused, which counts as not playing. The looping bit is
    // independent of that: a looping channel that has been stopped still reports
    // ESoundStatus_Looping alone.
    uint32_t GetStatus() override
    {
        if (m_source == 0)
            return 0;
        ALint state = AL_STOPPED;
        alGetSourcei(m_source, AL_SOURCE_STATE, &state);
        ALint looping = AL_FALSE;
        alGetSourcei(m_source, AL_LOOPING, &looping);
        return (state == AL_PLAYING ? ESoundStatus_Playing : 0u) | (looping ? ESoundStatus_Looping : 0u);
    }
    // OpenAL buffers keep their data, so there is no lost state to recover from.
    bool Restore() override { return true; }
    void SetVolume(int millibels) override
    {
        if (m_source != 0)
            alSourcef(m_source, AL_GAIN, GainOf(millibels));
    }
    void SetPan(int pan) override
    {
        // Hard left and right are in the data; centre is the listener's head.
        (void)pan;
    }
    // Pitch is the ratio to the rate the data was recorded at: 44100 Hz asked of 22050 Hz data
    // gives 2.0, an octave up at twice the speed. A request for 0 leaves the pitch as it was.
    void SetFrequency(uint32_t hertz) override
    {
        if (m_source != 0 && m_rate != 0 && hertz != 0)
            alSourcef(m_source, AL_PITCH, float(hertz) / float(m_rate));
    }
    // 2D channels are left out here and in the setters below, so they keep the place at the
    // listener's head that MakeSource gave them.
    void Set3DMode(ESound3DMode mode) override
    {
        if (m_source != 0 && m_kind == ESoundBufferKind_3D)
            alSourcei(m_source, AL_SOURCE_RELATIVE, mode == ESound3DMode_HeadRelative ? AL_TRUE : AL_FALSE);
    }
    // The game's space is left-handed and OpenAL's right-handed, so z changes sign: (1, 2, 3)
    // becomes (1, 2, -3). Every vector handed to OpenAL, for sources, listener and reverb pans
    // alike, needs this same mirroring, or sounds would come from the wrong side.
    void Set3DPosition(float x, float y, float z) override
    {
        if (m_source != 0 && m_kind == ESoundBufferKind_3D)
            alSource3f(m_source, AL_POSITION, x, y, -z);
    }
    void Set3DVelocity(float x, float y, float z) override
    {
        if (m_source != 0 && m_kind == ESoundBufferKind_3D)
            alSource3f(m_source, AL_VELOCITY, x, y, -z);
    }
    // Under the clamped inverse distance model chosen in AlAudioDevice::Make and a rolloff of 1,
    // the gain is full up to the minimum, then minimum / distance, and stops falling at the
    // maximum. With a minimum of 10, a sound 40 away plays at 0.25.
    void Set3DDistances(float minimum, float maximum) override
    {
        if (m_source != 0 && m_kind == ESoundBufferKind_3D)
        {
            alSourcef(m_source, AL_REFERENCE_DISTANCE, minimum);
            alSourcef(m_source, AL_MAX_DISTANCE, maximum);
        }
    }
    // A channel already got its source in MakeSource, so nothing is left to acquire.
    bool AcquireResources() override { return true; }

private:
    // Must outlive the buffer, which keeps only a reference.
    AlAudioDevice& m_device;
    ALuint m_buffer = 0;
    // Nonzero only in a channel. It also settles who owns m_buffer: a master (0 here) deletes it,
    // a channel does not.
    ALuint m_source = 0;
    ESoundBufferKind m_kind;
    uint32_t m_rate;
    // Describes the data as uploaded, so it is true for a mono sample that was widened for a hard
    // pan.
    bool m_stereo;
};

/// The listener's room on an EAX reverb effect in one auxiliary slot.
class AlListenerReverb final : public ListenerReverb
{
public:
    explicit AlListenerReverb(AlAudioDevice& device) : m_device(device) {}
    // The device forgets the slot first, so that no channel made from now on sends to a deleted
    // one. The zero checks let this also clean up after a Make that failed halfway.
    ~AlListenerReverb() override
    {
        m_device.SetEffectSlot(0);
        if (m_slot != 0)
        {
            alAuxiliaryEffectSloti(m_slot, AL_EFFECTSLOT_EFFECT, AL_EFFECT_NULL);
            alDeleteAuxiliaryEffectSlots(1, &m_slot);
        }
        if (m_effect != 0)
            alDeleteEffects(1, &m_effect);
    }
    bool Make()
    {
        alGetError();
        alGenAuxiliaryEffectSlots(1, &m_slot);
        alGenEffects(1, &m_effect);
        alEffecti(m_effect, AL_EFFECT_TYPE, AL_EFFECT_EAXREVERB);
        if (alGetError() != AL_NO_ERROR)
            return false;
        // Published only once both objects exist. Channels read the slot when they are made, so
        // those made earlier have no send to this reverb.
        m_device.SetEffectSlot(m_slot);
        return true;
    }
    // Only the question about the whole parameter set is answered with yes, for both parts of the
    // answer; any single property gets no.
    Support QuerySupport(int property) override { return {property == kAllParameters, property == kAllParameters}; }
    // Translates the game's listener properties into the effect's own units: levels in millibels
    // become linear gains, and pan vectors are mirrored in z.
    void SetListenerProperties(const EaxListenerProperties& p) override
    {
        // OpenAL rejects a value outside a property's range and keeps the old one, so each number
        // is first brought to the nearest permitted value.
        const auto clamp = [](float value, float low, float high) { return std::clamp(value, low, high); };
        const float size = clamp(p.m_environmentSize, 1.0f, 100.0f);
        // Density grows with the cube of the room size and is full from a size of about 2.5: size
        // 2 gives 8 / 16 = 0.5, while size 3 gives 27 / 16, cut to 1.
        alEffectf(m_effect, AL_EAXREVERB_DENSITY, clamp(size * size * size / 16.0f, 0.0f, 1.0f));
        alEffectf(m_effect, AL_EAXREVERB_DIFFUSION, clamp(p.m_environmentDiffusion, 0.0f, 1.0f));
        alEffectf(m_effect, AL_EAXREVERB_GAIN, clamp(GainOf(p.m_room), 0.0f, 1.0f));
        alEffectf(m_effect, AL_EAXREVERB_GAINHF, clamp(GainOf(p.m_roomHF), 0.0f, 1.0f));
        alEffectf(m_effect, AL_EAXREVERB_GAINLF, clamp(GainOf(p.m_roomLF), 0.0f, 1.0f));
        alEffectf(m_effect, AL_EAXREVERB_DECAY_TIME, clamp(p.m_decayTime, 0.1f, 20.0f));
        alEffectf(m_effect, AL_EAXREVERB_DECAY_HFRATIO, clamp(p.m_decayHFRatio, 0.1f, 2.0f));
        alEffectf(m_effect, AL_EAXREVERB_DECAY_LFRATIO, clamp(p.m_decayLFRatio, 0.1f, 2.0f));
        alEffectf(m_effect, AL_EAXREVERB_REFLECTIONS_GAIN, clamp(GainOf(p.m_reflections), 0.0f, 3.16f));
        alEffectf(m_effect, AL_EAXREVERB_REFLECTIONS_DELAY, clamp(p.m_reflectionsDelay, 0.0f, 0.3f));
        const float reflectionsPan[3] = {p.m_reflectionsPan[0], p.m_reflectionsPan[1], -p.m_reflectionsPan[2]};
        alEffectfv(m_effect, AL_EAXREVERB_REFLECTIONS_PAN, reflectionsPan);
        alEffectf(m_effect, AL_EAXREVERB_LATE_REVERB_GAIN, clamp(GainOf(p.m_reverb), 0.0f, 10.0f));
        alEffectf(m_effect, AL_EAXREVERB_LATE_REVERB_DELAY, clamp(p.m_reverbDelay, 0.0f, 0.1f));
        const float reverbPan[3] = {p.m_reverbPan[0], p.m_reverbPan[1], -p.m_reverbPan[2]};
        alEffectfv(m_effect, AL_EAXREVERB_LATE_REVERB_PAN, reverbPan);
        alEffectf(m_effect, AL_EAXREVERB_ECHO_TIME, clamp(p.m_echoTime, 0.075f, 0.25f));
        alEffectf(m_effect, AL_EAXREVERB_ECHO_DEPTH, clamp(p.m_echoDepth, 0.0f, 1.0f));
        alEffectf(m_effect, AL_EAXREVERB_MODULATION_TIME, clamp(p.m_modulationTime, 0.04f, 4.0f));
        alEffectf(m_effect, AL_EAXREVERB_MODULATION_DEPTH, clamp(p.m_modulationDepth, 0.0f, 1.0f));
        // The cast drops the fraction, so -5.7 counts as -5 millibels, a gain of about 0.994.
        alEffectf(m_effect, AL_EAXREVERB_AIR_ABSORPTION_GAINHF, clamp(GainOf(int(p.m_airAbsorptionHF)), 0.892f, 1.0f));
        alEffectf(m_effect, AL_EAXREVERB_HFREFERENCE, clamp(p.m_hfReference, 1000.0f, 20000.0f));
        alEffectf(m_effect, AL_EAXREVERB_LFREFERENCE, clamp(p.m_lfReference, 20.0f, 1000.0f));
        alEffectf(m_effect, AL_EAXREVERB_ROOM_ROLLOFF_FACTOR, clamp(p.m_roomRolloffFactor, 0.0f, 10.0f));
        alEffecti(m_effect, AL_EAXREVERB_DECAY_HFLIMIT, (p.m_flags & 0x20) != 0 ? AL_TRUE : AL_FALSE);
        // A slot copies the effect's values when the effect is attached. Without attaching it
        // again after every change, the new settings would not be heard.
        alAuxiliaryEffectSloti(m_slot, AL_EFFECTSLOT_EFFECT, ALint(m_effect));
    }

private:
    AlAudioDevice& m_device;
    ALuint m_slot = 0;
    ALuint m_effect = 0;
};
} // namespace

// Takes over the ALC device whatever the outcome: once it is stored in the new object, each
// failure path closes it through the destructor. Returns null for a null device or when no context
// can be made.
std::unique_ptr<AlAudioDevice> AlAudioDevice::Make(ALCdevice* device, uint32_t rate, int channels, bool loopback)
{
    if (device == nullptr)
        return nullptr;
    std::unique_ptr<AlAudioDevice> made(new AlAudioDevice());
    made->m_device = device;
    made->m_hasEffects = alcIsExtensionPresent(device, "ALC_EXT_EFX") == ALC_TRUE;
    // Name and value pairs, closed by the 0 added below. Room is requested for eight more sources
    // of each kind than the given channel count.
    std::vector<ALCint> attributes = {ALC_FREQUENCY,      ALCint(rate),         ALC_MONO_SOURCES, channels + 8,
                                      ALC_STEREO_SOURCES, channels + 8,         ALC_HRTF_SOFT,    ALC_FALSE};
    if (loopback)
    {
        // A loopback device renders into the caller's memory, so the context has to be told the
        // sample layout: stereo floats here, with the limiter off so that it does not alter loud
        // mixes.
        attributes.insert(attributes.end(),
                          {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                           ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE});
    }
    attributes.push_back(0);
    made->m_context = alcCreateContext(device, attributes.data());
    if (made->m_context == nullptr)
        return nullptr;   // the destructor closes the device
    // The distance model belongs to the current context, so this has to come before it is set.
    made->MakeCurrent();
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    return made;
}

// The order matters: a context should not be current when it is destroyed, and a device cannot be
// closed while it still has contexts. Either member may be null after a failed Make.
AlAudioDevice::~AlAudioDevice()
{
    if (m_context != nullptr)
    {
        if (alcGetCurrentContext() == m_context)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_context);
    }
    if (m_device != nullptr)
        alcCloseDevice(m_device);
}

// AL calls carry no context and act on the current one, so the device's methods that touch AL
// state call this first. The comparison avoids a needless switch.
void AlAudioDevice::MakeCurrent()
{
    if (alcGetCurrentContext() != m_context)
        alcMakeContextCurrent(m_context);
}

// Fixed figures, not measured from the device; only the number of 3D buffers depends on whether
// the effects extension was found.
AudioDeviceCaps AlAudioDevice::GetCaps()
{
    AudioDeviceCaps caps;
    caps.m_flags = EAudioCaps_Required | EAudioCaps_ContinuousRate;
    caps.m_minSecondaryRate = 100;
    caps.m_maxSecondaryRate = 200000;
    caps.m_hardware3DBuffers = m_hasEffects ? 128 : 14;
    return caps;
}

uint8_t AlAudioDevice::GetSpeakerConfig()
{
    return 4;   // stereo: the mix is OpenAL's, without head-related filters
}

// Uploads 16-bit samples as a master, which makes no sound until it is duplicated. Returns null
// for missing data, less than one sample, a zero rate or a channel count other than 1 or 2. The
// pan counts only for mono 2D data.
std::unique_ptr<SoundBuffer> AlAudioDevice::CreateSampleBuffer(const SampleFormat& format, ESoundBufferKind kind,
                                                               ESoundPan pan, const void* data, uint32_t bytes)
{
    if (data == nullptr || bytes < 2 || format.m_rate == 0 || (format.m_channels != 1 && format.m_channels != 2))
        return nullptr;
    MakeCurrent();
    ALuint buffer = 0;
    alGetError();
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR)
        return nullptr;
    bool stereo = format.m_channels == 2;
    if (kind == ESoundBufferKind_2D && !stereo && pan != ESoundPan_None)
    {
        // Hard left or right: stereo data with the other side silent, so the pan is exact.
        const uint32_t frames = bytes / 2;
        std::vector<int16_t> wide(size_t(frames) * 2, 0);
        const auto* mono = static_cast<const uint8_t*>(data);
        const size_t side = pan == ESoundPan_Left ? 0 : 1;
        // Each mono sample goes to one side of its frame: a, b panned left becomes a, 0, b, 0, and
        // panned right 0, a, 0, b. Copying bytes avoids relying on the alignment of the caller's
        // data.
        for (uint32_t n = 0; n < frames; ++n)
            std::memcpy(&wide[size_t(n) * 2 + side], mono + size_t(n) * 2, 2);
        alBufferData(buffer, AL_FORMAT_STEREO16, wide.data(), ALsizei(wide.size() * 2), ALsizei(format.m_rate));
        stereo = true;
    }
    else
    {
        // Cuts the size down to whole frames, since OpenAL rejects a partial one: 10 bytes of
        // stereo data become 10 / 4 * 4 = 8.
        const uint32_t frameBytes = 2u * uint32_t(format.m_channels);
        alBufferData(buffer, stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, data, ALsizei(bytes / frameBytes * frameBytes),
                     ALsizei(format.m_rate));
    }
    if (alGetError() != AL_NO_ERROR)
    {
        // No AlSoundBuffer owns the AL buffer yet, so it has to be deleted by hand.
        alDeleteBuffers(1, &buffer);
        return nullptr;
    }
    return std::make_unique<AlSoundBuffer>(*this, buffer, kind, format.m_rate, stereo);
}

std::unique_ptr<SoundBuffer> AlAudioDevice::DuplicateBuffer(SoundBuffer& master)
{
    MakeCurrent();
    // The cast is unchecked: the argument must come from CreateSampleBuffer or this method, never
    // from CreateStreamBuffer.
    auto& source = static_cast<AlSoundBuffer&>(master);
    // The kind, rate and stereo flag are placeholders that MakeSource overwrites with the
    // master's.
    auto channel = std::make_unique<AlSoundBuffer>(*this, 0, ESoundBufferKind_3D, 0, false);
    if (!channel->MakeSource(source))
        return nullptr;
    return channel;
}

std::unique_ptr<SoundBuffer> AlAudioDevice::CreateStreamBuffer(const SampleFormat& format, uint32_t bytes,
                                                               const uint32_t (&offsets)[4],
                                                               SignalEvent* const (&events)[4])
{
    // The stream is not handed this device, so the right context is made current for it
    // beforehand.
    MakeCurrent();
    return AlStreamBuffer::Make(format, bytes, offsets, events);
}

void AlAudioDevice::SetListenerPosition(float x, float y, float z)
{
    MakeCurrent();
    alListener3f(AL_POSITION, x, y, -z);
}

void AlAudioDevice::SetListenerOrientation(float frontX, float frontY, float frontZ, float topX, float topY, float topZ)
{
    MakeCurrent();
    const ALfloat orientation[6] = {frontX, frontY, -frontZ, topX, topY, -topZ};
    alListenerfv(AL_ORIENTATION, orientation);
}

void AlAudioDevice::SetListenerVelocity(float x, float y, float z)
{
    MakeCurrent();
    alListener3f(AL_VELOCITY, x, y, -z);
}

void AlAudioDevice::SetListenerFactors(float distance, float doppler, float rolloff)
{
    MakeCurrent();
    (void)distance, (void)rolloff;   // metres throughout; each source carries the rolloff
    alDopplerFactor(doppler);
    // Deferred from here on: changes land together at CommitDeferredSettings.
    if (!m_deferring)
    {
        // Entered only once; later calls find the flag set and leave the pending changes waiting.
        alDeferUpdatesSOFT();
        m_deferring = true;
    }
}

// Applies everything gathered since the last commit in one go, then starts deferring again at
// once, so the next batch is held back too. Without a further commit, later changes stay pending.
void AlAudioDevice::CommitDeferredSettings()
{
    MakeCurrent();
    alProcessUpdatesSOFT();
    alDeferUpdatesSOFT();
    m_deferring = true;
}

// Null when the effects extension is absent or the slot or effect cannot be made, so callers must
// cope without reverb. The result refers to this device and must be destroyed before it.
std::unique_ptr<ListenerReverb> AlAudioDevice::CreateListenerReverb()
{
    if (!m_hasEffects)
        return nullptr;
    MakeCurrent();
    auto reverb = std::make_unique<AlListenerReverb>(*this);
    if (!reverb->Make())
        return nullptr;
    return reverb;
}
