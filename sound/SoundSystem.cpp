/*
 * Plays sounds from registered banks through a fixed pool of voices, which share a smaller set of
 * channels that carry the device's buffers. RegisterBank makes a master buffer per sample, Bind
 * ties a voice to a sample, and AcquireChannel duplicates the master when the voice must be heard.
 * Callers and bulk methods mostly set request bits in a voice's flags; Fire, called by the ticker,
 * carries them out and clears them. Without a device the same path runs on the clock, so voices
 * still end. Start must come before banks and voices, as it allocates the pools.
 */
#include "sound/SoundSystem.h"

#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "core/time/PerfTimer.h"
#include "core/time/Ticker.h"
#include "platform/PlatformBackends.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/ListenerReverb.h"
#include "platform/host/HostClock.h"
#include "platform/host/TextEncoding.h"
#include "sound/BankImage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

namespace
{
constexpr uint32_t kGroupBits = EVoiceFlags_GroupEffects | EVoiceFlags_GroupSpeech | EVoiceFlags_GroupAmbient;
constexpr int kPanLeft = -10000;
constexpr int kPanRight = 10000;
// The highest valid indices, not counts, so the range checks below use > and not >=.
constexpr int kMaxSlot = SoundSystem::kBankSlots - 1;
constexpr int kMaxSound = BankRecord::kMaxSounds - 1;
constexpr float kDuckedLevel = 0.5f;

// Null when there is no platform or it has no audio. The callers then go on without a device.
AudioSystem* GetAudioSystem()
{
    PlatformBackends* const platform = GetPlatform();
    return platform != nullptr && platform->HasAudio() ? &platform->GetAudio() : nullptr;
}

float Clamp01(float value)
{
    return value >= 0.0f ? (value <= 1.0f ? value : 1.0f) : 0.0f;   // NaN gives 0
}
} // namespace

// Turns a linear level into hundredths of a decibel: 1 gives 0 and 0.5 gives 2000 * log10(0.5),
// cut to -602. Levels under 0.00001 take the silent value instead, since the logarithm of 0 is
// minus infinity and cannot be converted to an int.
int SoundSystem::ToMillibels(float level)
{
    const float x = Clamp01(level);
    if (x < 0.00001f)
        return kSilentMillibels;
    return int(2000.0f * std::log10(x));
}

// Only lists the devices. Pools, subscriptions and the device itself wait for Start, so
// SelectDevice can be called in between.
SoundSystem::SoundSystem()
{
    EnumerateDevices();
}

SoundSystem::~SoundSystem()
{
    Stop();
}

// Keeps the devices that answer the probe and have all the required capabilities. The indices used
// by SelectDevice and GetDeviceName count these kept devices, not the ones the audio system
// reported.
void SoundSystem::EnumerateDevices()
{
    m_deviceCount = 0;
    AudioSystem* const audio = GetAudioSystem();
    if (audio == nullptr)
        return;
    AudioDeviceInfo infos[kMaxOutputDevices];
    // Guards the array in case the reported count is larger than the number of entries asked for.
    const int count = std::min(audio->EnumerateDevices(infos, kMaxOutputDevices), kMaxOutputDevices);
    for (int n = 0; n < count; ++n)
    {
        AudioDeviceCaps caps;
        if (!audio->ProbeDevice(infos[n].m_id, caps))
            continue;
        // Compares with the whole mask: a device that has only some of the required bits is left
        // out.
        if ((caps.m_flags & EAudioCaps_Required) != EAudioCaps_Required)
            continue;
        OutputDevice& device = m_devices[m_deviceCount++];
        device.m_info = infos[n];
        device.m_caps = caps;
        // A device counts as hardware only if it reaches from 4000 or below to 80000 or above,
        // takes continuous rates and has at least 15 hardware 3D buffers.
        const bool hardware = caps.m_minSecondaryRate <= 4000 && caps.m_maxSecondaryRate > 79999 &&
                              (caps.m_flags & EAudioCaps_ContinuousRate) != 0 && caps.m_hardware3DBuffers > 14;
        device.m_software = !hardware;
        // Software devices get a wide range in place of the one they report. SendFrequency clamps
        // to these numbers, and CreateDevice gives such devices no reverb.
        if (device.m_software)
        {
            device.m_caps.m_minSecondaryRate = 100;
            device.m_caps.m_maxSecondaryRate = 200000;
        }
    }
}

// Fails only when a pool cannot be allocated. With no usable device it still succeeds, and the
// voices then run without one.
bool SoundSystem::Start()
{
    if (m_started)
        return true;
    m_channels.reset(new (std::nothrow) SoundChannel[kMaxChannels]);
    m_voices.reset(new (std::nothrow) Voice[kVoiceCount]);
    m_banks.reset(new (std::nothrow) BankRecord[kBankSlots]);
    // All three pools or none: the other methods test a single one of them to see whether the
    // system is running.
    if (m_channels == nullptr || m_voices == nullptr || m_banks == nullptr)
    {
        m_channels.reset();
        m_voices.reset();
        m_banks.reset();
        return false;
    }
    for (int n = 0; n < kVoiceCount; ++n)
        m_voices[n].m_owner = this;
    m_listener = Matrix44::Identity();
    m_listenerPosition = {0.0f, 0.0f, 0.0f, 1.0f};
    m_listenerVelocity = {0.0f, 0.0f, 0.0f, 1.0f};
    std::fill(std::begin(m_groups), std::end(m_groups), 1.0f);
    // Ducking moves once per accepted Fire. Going from 1 down to 0.5 takes two steps of 0.25, and
    // coming back takes twenty of 0.025.
    m_duckCurrent = m_duckTarget = 1.0f;
    m_duckRise = 0.025f;
    m_duckFall = 0.25f;
    m_frequencyScale = 1.0f;
    // A device picked earlier through SelectDevice is kept; otherwise the first one in the list is
    // used.
    if (m_selected < 0 && m_deviceCount > 0)
        m_selected = 0;
    // CreateDevice has already marked channels and voices as device-less, so only the selection
    // has to follow.
    if (!CreateDevice())
        m_selected = -1;
    if (auto* events = GetService<EventDispatcher>(EService_EventDispatcher))
        m_subscribed = events->Subscribe(this);
    if (auto* ticker = GetService<Ticker>(EService_Ticker))
        ticker->AddEntry(*this, kUpdateRate);
    // Makes the first Fire only note the time, so a stale m_lastFire is not measured against.
    m_fired = false;
    m_started = true;
    return true;
}

// Can be called without a successful Start, so each part is tested before it is undone.
void SoundSystem::Stop()
{
    if (m_started)
    {
        if (auto* ticker = GetService<Ticker>(EService_Ticker); ticker != nullptr && IsInTicker())
            ticker->RemoveEntry(*this);
        if (auto* events = GetService<EventDispatcher>(EService_EventDispatcher); events != nullptr && m_subscribed)
            events->Unsubscribe(this);
        m_subscribed = false;
    }
    // Voices and their channels, then the masters, then the device itself.
    if (m_voices != nullptr)
        StopAllVoices();
    ReleaseDevice();
    // Forgets the selection, so the next Start chooses the first device unless SelectDevice is
    // called before it.
    m_selected = -1;
    m_started = false;
    m_channels.reset();
    m_voices.reset();
    m_banks.reset();
}

// Device -1 means running without one. Before Start the choice is only stored. On a running system
// the old device is released first, and if the new one cannot be made the result is false, but the
// system carries on device-less.
bool SoundSystem::SelectDevice(int device, uint32_t rate, bool eaxWanted, int channels)
{
    if (device < -1 || device >= m_deviceCount || channels < 1 || rate == 0)
        return false;
    channels = std::min(channels, kMaxChannels);
    // Changing nothing must not cut off the sounds that are playing. If a device is selected but
    // was never made, the call goes through and tries again.
    if (device == m_selected && rate == m_rate && eaxWanted == m_eaxWanted && channels == m_channelCount &&
        (device < 0 || m_device != nullptr))
        return true;
    m_selected = device;
    m_rate = rate;
    m_eaxWanted = eaxWanted;
    m_channelCount = channels;
    if (m_voices == nullptr)
        return true;   // applied when started
    ReleaseDevice();
    if (!CreateDevice())
    {
        m_selected = -1;
        CreateDevice();   // device-less
        return false;
    }
    return true;
}

// The text lives in one buffer shared by all calls, so a caller must copy it before asking for
// another name. Names too long for the buffer are cut.
const char* SoundSystem::GetDeviceName(int index) const
{
    if (index < 0 || index >= m_deviceCount)
        return "-";
    const char16_t* name = m_devices[index].m_info.m_name;
    std::u16string_view view(name, std::char_traits<char16_t>::length(name));
    const std::string text = Utf16ToUtf8(view);
    std::snprintf(m_nameText, sizeof(m_nameText), "%s", text.c_str());
    return m_nameText;
}

bool SoundSystem::IsListenerEffectAvailable() const
{
    return m_device != nullptr && m_reverb.IsEnabled();
}

uint32_t SoundSystem::GetMinSampleRate() const
{
    // 0 without a device, which keeps SendFrequency from turning the volume down for low rates.
    return m_device != nullptr && m_selected >= 0 ? m_devices[m_selected].m_caps.m_minSecondaryRate : 0;
}

uint32_t SoundSystem::GetMaxSampleRate() const
{
    return m_device != nullptr && m_selected >= 0 ? m_devices[m_selected].m_caps.m_maxSecondaryRate : 100000;
}

// Makes the selected device and tells both pools whether there is one. Having no device counts as
// success when none was selected, so false means that a wanted device could not be made.
bool SoundSystem::CreateDevice()
{
    m_speakerConfig = 4;
    AudioSystem* const audio = GetAudioSystem();
    if (m_selected >= 0 && audio != nullptr)
        m_device = audio->CreateDevice(m_devices[m_selected].m_info.m_id, m_rate, m_channelCount);
    const bool made = m_device != nullptr;
    if (made)
    {
        m_device->SetListenerFactors(1.0f, 1.0f, 1.0f);
        m_speakerConfig = m_device->GetSpeakerConfig();
        // The listener reverb is tried only if it was asked for and the device counts as hardware.
        if (m_eaxWanted && !m_devices[m_selected].m_software)
        {
            std::unique_ptr<ListenerReverb> reverb = m_device->CreateListenerReverb();
            if (reverb != nullptr)
            {
                const ListenerReverb::Support support = reverb->QuerySupport(ListenerReverb::kAllParameters);
                // The effect must allow both reading and writing of its parameters. Otherwise it
                // is dropped and m_reverb is given null.
                if (!support.m_get || !support.m_set)
                    reverb.reset();
            }
            m_reverb.Attach(std::move(reverb));
        }
    }
    // Covers the whole pool, not just the first m_channelCount channels that are in use.
    if (m_channels != nullptr)
        for (int n = 0; n < kMaxChannels; ++n)
            m_channels[n].m_deviceless = !made;
    if (m_voices != nullptr)
        for (int n = 0; n < kVoiceCount; ++n)
            m_voices[n].m_deviceless = !made;
    return made || m_selected < 0;
}

// Channels go before the masters their buffers were duplicated from, and the masters before the
// device that made them. The bank records keep their data and counts but have no masters
// afterwards, so a bank must be registered again to sound on a new device.
void SoundSystem::ReleaseDevice()
{
    if (m_channels != nullptr)
        for (int n = 0; n < kMaxChannels; ++n)
            ReleaseChannel(m_channels[n]);
    if (m_banks != nullptr)
        for (int slot = 0; slot < kBankSlots; ++slot)
            for (SampleEntry& sample : m_banks[slot].m_samples)
                sample.m_master.reset();
    m_reverb.Detach();
    m_device.reset();
    m_speakerConfig = 4;
}

// The entries keep pointers into the image and do not copy it, so the image must stay in memory
// until the slot is unregistered.
bool SoundSystem::RegisterBank(int slot, const uint8_t* image, uint32_t size)
{
    BankImageSound sounds[BankImage::kMaxSounds];
    int count = 0;
    // The image is parsed before the slot is touched, so a bad one leaves the bank already there
    // as it was.
    if (slot < 0 || slot > kMaxSlot || m_banks == nullptr || !BankImage::Parse(image, size, sounds, count))
        return false;
    // Stops the voices that play from the old bank and drops its masters before the entries are
    // overwritten.
    UnregisterBank(slot);
    BankRecord& bank = m_banks[slot];
    bank.m_count = count;
    for (int n = 0; n < count; ++n)
    {
        const BankImageSound& sound = sounds[n];
        SampleEntry& sample = bank.m_samples[n];
        sample.m_data = image + sound.m_offset;
        sample.m_bytes = sound.m_bytes;
        sample.m_rate = sound.m_rate;
        sample.m_frames = sound.Frames();
        sample.m_flags = sound.m_flags;
        sample.m_priority = sound.m_priority;
        sample.m_looping = sound.Loops();
        sample.m_useCount = 0;
        // Without a device the entry is complete here: rate and frame count are enough to time the
        // sound.
        if (m_device == nullptr)
            continue;
        const bool twoD = (sound.m_flags & ESampleFlags_TwoDOnly) != 0;
        // The flags are tested in this order, so a stereo sample gets no pan even if a side flag
        // is set as well.
        const ESoundPan pan = (sound.m_flags & ESampleFlags_Stereo) != 0  ? ESoundPan_None
                              : (sound.m_flags & ESampleFlags_Left) != 0  ? ESoundPan_Left
                              : (sound.m_flags & ESampleFlags_Right) != 0 ? ESoundPan_Right
                                                                         : ESoundPan_None;
        sample.m_master = m_device->CreateSampleBuffer(SampleFormat{sound.Channels(), sound.m_rate},
                                                       twoD ? ESoundBufferKind_2D : ESoundBufferKind_3D, pan,
                                                       sample.m_data, sound.m_bytes);
        if (sample.m_master == nullptr)
        {
            // The masters made so far go with the registration.
            UnregisterBank(slot);
            return false;
        }
    }
    return true;
}

void SoundSystem::UnregisterBank(int slot)
{
    if (slot < 0 || slot > kMaxSlot || m_banks == nullptr)
        return;
    // Voices hold a pointer into the bank's entries and may have channels made from its masters,
    // so they are stopped before those are cleared.
    if (m_voices != nullptr)
        for (int n = 0; n < kVoiceCount; ++n)
            if (!m_voices[n].IsFree() && m_voices[n].m_bank == slot)
                m_voices[n].Stop();
    BankRecord& bank = m_banks[slot];
    for (SampleEntry& sample : bank.m_samples)
    {
        sample.m_master.reset();
        sample.m_data = nullptr;
        sample.m_bytes = 0;
        sample.m_useCount = 0;
    }
    bank.m_count = 0;
}

int SoundSystem::GetBankSoundCount(int slot) const
{
    return slot >= 0 && slot <= kMaxSlot && m_banks != nullptr ? m_banks[slot].m_count : 0;
}

const SoundBuffer* SoundSystem::GetSoundMaster(int slot, int sound) const
{
    // The count is 0 for a bad slot or without banks, so this one test covers the slot as well.
    if (sound < 0 || sound >= GetBankSoundCount(slot))
        return nullptr;
    return m_banks[slot].m_samples[sound].m_master.get();
}

Voice* SoundSystem::AllocateVoice(int slot, int sound)
{
    return FindVoice(slot, sound, EVoiceKind_2D);
}

Voice* SoundSystem::AllocateVoice3D(int slot, int sound)
{
    return FindVoice(slot, sound, EVoiceKind_3D);
}

Voice* SoundSystem::AllocateAmbientVoice(int slot, int sound)
{
    return FindVoice(slot, sound, EVoiceKind_Ambient);
}

// Voice 0 is kept for this method, as FindVoice starts at 1. Without force a voice in use is left
// alone and null returned. With force its sound is replaced, but only if Bind accepts the new one.
Voice* SoundSystem::AllocateReservedVoice(int slot, int sound, bool force)
{
    if (m_voices == nullptr || slot < 0 || slot > kMaxSlot || sound < 0 || sound > kMaxSound)
        return nullptr;
    Voice& voice = m_voices[0];
    if (!voice.IsFree() && !force)
        return nullptr;
    return Bind(voice, slot, sound, EVoiceKind_Reserved) ? &voice : nullptr;
}

// Takes the first free voice, or else the one with the lowest priority below that of the new
// sound. For a sound of priority 5 and busy voices of 5, 3 and 2, the voice with 2 is taken; if
// all had 5 or more the result would be null.
Voice* SoundSystem::FindVoice(int slot, int sound, EVoiceKind kind)
{
    if (m_voices == nullptr || slot < 0 || slot > kMaxSlot || sound < 0 || sound > kMaxSound)
        return nullptr;
    if (sound >= m_banks[slot].m_count)
        return nullptr;
    int lowest = m_banks[slot].m_samples[sound].m_priority;
    Voice* found = nullptr;
    for (int n = 1; n < kVoiceCount; ++n)
    {
        Voice& voice = m_voices[n];
        if (voice.IsFree())
        {
            found = &voice;
            break;
        }
        // Looping and paused voices are not taken over, however low their priority.
        if ((voice.m_flags & (EVoiceFlags_Looping | EVoiceFlags_Paused)) != 0)
            continue;
        if (voice.m_priority < lowest)
        {
            lowest = voice.m_priority;
            found = &voice;
        }
    }
    if (found == nullptr)
        return nullptr;
    return Bind(*found, slot, sound, kind) ? found : nullptr;
}

// The checks come before voice.Stop(), so a refused bind leaves the voice's present sound playing.
// After it nothing of the earlier use remains: flags, sources and callback are all set anew.
bool SoundSystem::Bind(Voice& voice, int slot, int sound, EVoiceKind kind)
{
    BankRecord& bank = m_banks[slot];
    if (sound >= bank.m_count)
        return false;
    SampleEntry& sample = bank.m_samples[sound];
    // A voice on a real device needs a master to duplicate. A device-less voice does not.
    if (sample.m_master == nullptr && !voice.m_deviceless)
        return false;
    voice.Stop();
    // Indexed by EVoiceKind, so the rows must stay in the order of that enum.
    static constexpr uint32_t kKindFlags[] = {EVoiceFlags_GroupEffects,
                                              EVoiceFlags_GroupEffects | EVoiceFlags_With3D | EVoiceFlags_Is3D,
                                              EVoiceFlags_GroupSpeech, EVoiceFlags_GroupAmbient};
    voice.m_flags = kKindFlags[kind];
    // A 3D voice starts as out of range, so its first update near the listener counts as entering
    // and calls the owner's callback. The other kinds are not measured and count as in range
    // throughout.
    voice.m_inRange = kind != EVoiceKind_3D;
    voice.m_bank = slot;
    voice.m_sound = sound;
    voice.m_sample = &sample;
    voice.m_priority = sample.m_priority;
    voice.m_playLooping = sample.m_looping;
    voice.m_rate = sample.m_rate;
    voice.m_position = {0.0f, 0.0f, 0.0f, 1.0f};
    voice.m_velocity = {0.0f, 0.0f, 0.0f, 1.0f};
    voice.m_pitch = 1.0f;
    voice.m_volume = 1.0f;
    voice.m_positionSource = voice.m_velocitySource = nullptr;
    voice.m_callback = nullptr;
    voice.m_userData = nullptr;
    voice.m_positionChanged = true;
    voice.m_pan = 0;
    if (sample.m_looping)
        voice.m_flags |= EVoiceFlags_Looping;
    // A 2D-only sample is placed by pan. Other samples have 3D buffers: they follow a position, or
    // are fixed to the listener's head when the voice is not a 3D one.
    if ((sample.m_flags & ESampleFlags_TwoDOnly) != 0)
    {
        voice.m_pan = (sample.m_flags & ESampleFlags_Left) != 0 ? kPanLeft : (sample.m_flags & ESampleFlags_Right) != 0 ? kPanRight : 0;
        voice.m_flags |= EVoiceFlags_PanChanged;
    }
    else
        voice.m_flags |= kind == EVoiceKind_3D ? EVoiceFlags_Unpanned3D : EVoiceFlags_HeadRelative;
    if ((sample.m_flags & ESampleFlags_IgnoresPause) != 0)
        voice.m_flags |= EVoiceFlags_IgnoresPause;
    ++sample.m_useCount;
    return true;
}

// Uses a free channel or takes the one whose voice has the lowest priority below this voice's.
// Paused voices keep theirs, but looping ones can lose them here, because KeepChannel will look
// for a new channel at a later update.
SoundChannel* SoundSystem::AcquireChannel(Voice& voice)
{
    SoundChannel* chosen = nullptr;
    int lowest = voice.m_priority;
    for (int n = 0; n < m_channelCount; ++n)
    {
        SoundChannel& channel = m_channels[n];
        if (channel.m_voice == nullptr)
        {
            chosen = &channel;
            break;
        }
        if ((channel.m_voice->m_flags & EVoiceFlags_Paused) != 0)
            continue;
        if (channel.m_voice->m_priority < lowest)
        {
            lowest = channel.m_voice->m_priority;
            chosen = &channel;
        }
    }
    if (chosen == nullptr)
        return nullptr;
    // Detaches the voice that had the channel. That voice stays bound and merely has no channel.
    ReleaseChannel(*chosen);
    if (!PrepareChannel(*chosen, voice))
    {
        ReleaseChannel(*chosen);
        return nullptr;
    }
    // Both links are set only once the channel is ready, so the release after a failure has no
    // voice to detach.
    chosen->m_voice = &voice;
    voice.m_channel = chosen;
    return chosen;
}

// Fills the channel with the sample's defaults and makes its buffer. On false the buffer may
// already exist, and the caller must release the channel.
bool SoundSystem::PrepareChannel(SoundChannel& channel, Voice& voice)
{
    SampleEntry& sample = *voice.m_sample;
    channel.m_sample = &sample;
    channel.m_frequency = sample.m_rate;
    channel.m_volume = 0;
    channel.m_pan = 0;
    // While this is false, the volume, pan and frequency changes are sent even if they equal the
    // stored values, because a new buffer has not been told any of them.
    channel.m_playIssued = false;
    channel.m_paused = false;
    if (channel.m_deviceless || m_device == nullptr)
    {
        channel.m_deviceless = true;
        // The length in frames stands in for the buffer; ChannelPlay turns it into seconds.
        channel.m_frames = sample.m_frames;
        return true;
    }
    if (sample.m_master == nullptr)
        return false;
    channel.m_buffer = m_device->DuplicateBuffer(*sample.m_master);
    if (channel.m_buffer == nullptr)
        return false;
    if ((voice.m_flags & EVoiceFlags_Is3D) != 0 || (voice.m_flags & EVoiceFlags_HeadRelative) != 0)
    {
        channel.m_buffer->Set3DMode(ESound3DMode_Normal);
        channel.m_buffer->Set3DDistances(kMinDistance, kMaxDistance);
    }
    return channel.m_buffer->AcquireResources();
}

// Frees the channel but not the voice, whose flags are kept. A looping voice that had started can
// therefore be started again on another channel.
void SoundSystem::ReleaseChannel(SoundChannel& channel)
{
    if (channel.m_voice != nullptr)
        channel.m_voice->m_channel = nullptr;
    channel.m_voice = nullptr;
    channel.m_sample = nullptr;
    if (channel.m_buffer != nullptr)
        channel.m_buffer->Stop();
    channel.m_buffer.reset();
    channel.m_playIssued = false;
    channel.m_paused = false;
}

uint32_t SoundSystem::NowMilliseconds() const
{
    PlatformBackends* const platform = GetPlatform();
    return platform != nullptr ? platform->GetClock().GetTickCount() : 0;
}

void SoundSystem::ChannelPlay(SoundChannel& channel)
{
    channel.m_playIssued = true;
    channel.m_paused = false;
    if (channel.m_buffer != nullptr)
    {
        channel.m_buffer->Play(channel.m_playLooping);
        return;
    }
    channel.m_startTick = NowMilliseconds();
    channel.m_lengthSeconds = channel.m_frequency > 0 ? float(channel.m_frames) / float(channel.m_frequency) : 0.0f;
}

bool SoundSystem::ChannelIsPlaying(SoundChannel& channel)
{
    if (channel.m_buffer != nullptr)
        return (channel.m_buffer->GetStatus() & ESoundStatus_Playing) != 0;
    if (channel.m_playLooping)
        return true;
    // Unsigned subtraction stays right when the tick count wraps: a start at 0xFFFFFF00 and a
    // present tick of 0x100 give 512 milliseconds.
    const uint32_t elapsed = NowMilliseconds() - channel.m_startTick;
    return channel.m_lengthSeconds - float(elapsed) * 0.001f > 0.0f;
}

// Multiplies group 3, the master, by the voice's own group. Effects and ambient voices are also
// ducked, speech is not: master 1, effects 0.8 and ducking 0.5 give 0.4.
float SoundSystem::GroupFactor(const Voice& voice) const
{
    float factor = m_groups[3];
    if ((voice.m_flags & EVoiceFlags_GroupEffects) != 0)
        factor *= m_duckCurrent * m_groups[0];
    else if ((voice.m_flags & EVoiceFlags_GroupSpeech) != 0)
        factor *= m_groups[1];
    else if ((voice.m_flags & EVoiceFlags_GroupAmbient) != 0)
        factor *= m_duckCurrent * m_groups[2];
    return factor;
}

// Clamps the playing rate to what the device can do. SendChannelChanges must call it before it
// handles the volume, since a rate below the minimum changes the volume too.
void SoundSystem::SendFrequency(Voice& voice, SoundChannel& channel)
{
    float wanted = voice.m_pitch * m_frequencyScale * float(voice.m_rate);
    const uint32_t minimum = GetMinSampleRate();
    const uint32_t maximum = GetMaxSampleRate();
    uint32_t frequency;
    if (!(wanted >= float(minimum)))   // NaN counts as too low
    {
        // A rate that is too low cannot be played, so the voice is made quieter by the same ratio:
        // 50 wanted with a minimum of 100 halves the volume. Negative and NaN rates become
        // silence.
        frequency = std::max<uint32_t>(minimum, 1);
        if (minimum > 0 && wanted >= 0.0f)
        {
            voice.m_volume *= wanted / float(minimum);
            voice.m_flags |= EVoiceFlags_VolumeChanged;
        }
        else if (minimum > 0)
        {
            voice.m_volume = 0.0f;
            voice.m_flags |= EVoiceFlags_VolumeChanged;
        }
    }
    else if (wanted > float(maximum))
        frequency = maximum;
    else
        frequency = uint32_t(wanted);
    // A wanted rate between 0 and 1 is cut to 0 by the conversion, and the buffer is never given a
    // rate of 0.
    if (frequency == 0)
        frequency = 1;
    if (frequency != channel.m_frequency || !channel.m_playIssued)
    {
        channel.m_frequency = frequency;
        if (channel.m_buffer != nullptr)
            channel.m_buffer->SetFrequency(frequency);
    }
}

// Takes one voice through an update: measure its distance, decide whether it keeps a channel, send
// what changed, then run play, pause and resume. Free voices, and those neither started nor asked
// to play, are passed over.
void SoundSystem::UpdateVoice(Voice& voice, bool listenerUpdated)
{
    // A paused voice waits for its resume request, which the update carries out.
    const bool pausedAndWaiting = (voice.m_flags & (EVoiceFlags_Paused | EVoiceFlags_ResumeRequested)) ==
                                  uint32_t(EVoiceFlags_Paused);
    if (voice.m_frameworkPaused || voice.IsFree() || pausedAndWaiting ||
        (voice.m_flags & (EVoiceFlags_PlayRequested | EVoiceFlags_Started)) == 0)
        return;
    const bool looping = (voice.m_flags & EVoiceFlags_Looping) != 0;
    float level = voice.m_volume;
    if ((voice.m_flags & EVoiceFlags_Is3D) != 0)
    {
        level = FollowPosition(voice, looping);
        if (voice.IsFree())
            return;   // the owner stopped it
    }
    if (!KeepChannel(voice, level, looping))
        return;
    if (SoundChannel* const channel = voice.m_channel)
    {
        SendChannelChanges(voice, *channel, listenerUpdated);
        RunChannelRequests(voice, *channel, looping);
    }
    else
    {
        // Without a channel there is nothing to stop or start, so pause and resume only change the
        // state. A play request is left set until the voice gets a channel.
        if ((voice.m_flags & EVoiceFlags_PauseRequested) != 0)
            voice.m_flags |= EVoiceFlags_Paused;
        if ((voice.m_flags & EVoiceFlags_ResumeRequested) != 0)
            voice.m_flags &= ~EVoiceFlags_Paused;
        voice.m_flags &= ~(EVoiceFlags_PauseRequested | EVoiceFlags_ResumeRequested);
    }
}

// Moves the voice to its source, reports when it crosses the edge of hearing and returns the level
// KeepChannel judges it by. That level only decides about the channel; the volume sent to the
// buffer is worked out separately.
float SoundSystem::FollowPosition(Voice& voice, bool looping)
{
    float level = voice.m_volume;
    if (voice.m_positionSource != nullptr)
    {
        voice.m_position = *voice.m_positionSource;
        // With a position source but no velocity source the voice counts as standing still.
        voice.m_velocity = voice.m_velocitySource != nullptr ? *voice.m_velocitySource : Vector4{0, 0, 0, 1};
        voice.m_positionChanged = true;
    }
    const float dx = voice.m_position.x - m_listenerPosition.x;
    const float dy = voice.m_position.y - m_listenerPosition.y;
    const float dz = voice.m_position.z - m_listenerPosition.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (looping)
    {
        level = GroupFactor(voice) * voice.m_volume;
        // Estimates how loud a loop is at its distance: 4 units beyond the minimum gives a quarter
        // of the level. Loops too faint to hear can thus give up their channel.
        if (level >= kAudibleLevel && distance > kMinDistance && distance <= kMaxDistance)
            level = level / (distance - kMinDistance);
    }
    // Written as a negated comparison so that a NaN distance counts as out of range. The callback
    // runs only on the change, not at each update, and may stop the voice.
    if (!(distance <= kMaxDistance) && voice.m_inRange)
    {
        voice.m_inRange = false;
        if (voice.m_callback != nullptr)
            voice.m_callback(EVoiceReason_OutOfRange, voice.m_userData);
    }
    else if (distance <= kMaxDistance && !voice.m_inRange)
    {
        voice.m_inRange = true;
        if (voice.m_callback != nullptr)
            voice.m_callback(EVoiceReason_InRange, voice.m_userData);
    }
    return level;
}

// Decides whether the voice should hold a channel and gets one if needed. False means the update
// is over for this voice. When a one-shot cannot be heard or finds no channel it is stopped, while
// a loop stays bound and tries again later.
bool SoundSystem::KeepChannel(Voice& voice, float level, bool looping)
{
    if (!voice.m_inRange)
    {
        if (voice.m_channel != nullptr)
            ReleaseChannel(*voice.m_channel);
        if (!looping)
            voice.Stop();
        return false;
    }
    // A loop that is too quiet returns true without a channel, so that UpdateVoice still handles
    // its pause and resume requests.
    if (!(level >= kAudibleLevel))
    {
        if (voice.m_channel != nullptr)
            ReleaseChannel(*voice.m_channel);
        if (!looping)
        {
            voice.Stop();
            return false;
        }
        return true;
    }
    if (voice.m_channel != nullptr)
        return true;
    if (AcquireChannel(voice) == nullptr)
    {
        if (looping)
            return true;
        voice.Stop();
        return false;
    }
    // A new channel knows nothing of the voice, so position, volume and frequency are all marked
    // to be sent again.
    voice.m_positionChanged = true;
    voice.m_channel->m_playLooping = voice.m_playLooping;
    // The voice was playing before it lost its channel, so play has to be issued again on the new
    // one.
    if ((voice.m_flags & EVoiceFlags_Started) != 0)
        voice.m_flags |= EVoiceFlags_PlayRequested | EVoiceFlags_VolumeChanged | EVoiceFlags_FrequencyChanged |
                         (voice.m_pan != 0 ? uint32_t(EVoiceFlags_PanChanged) : 0u);
    // A paused voice with a resume pending then goes through play, pause and resume in that order
    // in RunChannelRequests, and ends up playing.
    if ((voice.m_flags & EVoiceFlags_Paused) != 0)
        voice.m_flags |= EVoiceFlags_PauseRequested;
    voice.m_flags |= EVoiceFlags_VolumeChanged | EVoiceFlags_FrequencyChanged;
    if ((voice.m_flags & (EVoiceFlags_Unpanned3D | EVoiceFlags_HeadRelative)) == 0)
        voice.m_flags |= EVoiceFlags_PanChanged;
    return true;
}

// Sends only what is marked as changed and clears each mark. Without a buffer the values are still
// recorded in the channel, since the timing of device-less sounds uses them.
void SoundSystem::SendChannelChanges(Voice& voice, SoundChannel& channel, bool listenerUpdated)
{
    SoundBuffer* const buffer = channel.m_buffer.get();
    // The position is also sent when only the listener was updated, even if the voice itself has
    // not moved.
    if ((voice.m_flags & EVoiceFlags_Is3D) != 0 && (voice.m_positionChanged || listenerUpdated) && buffer != nullptr)
    {
        buffer->Set3DPosition(voice.m_position.x, voice.m_position.y, voice.m_position.z);
        buffer->Set3DVelocity(voice.m_velocity.x, voice.m_velocity.y, voice.m_velocity.z);
    }
    voice.m_positionChanged = false;
    // Done once, before the first play: the sound sits at the listener's head and needs no further
    // positions.
    if ((voice.m_flags & EVoiceFlags_HeadRelative) != 0 && buffer != nullptr && !channel.m_playIssued)
    {
        buffer->Set3DMode(ESound3DMode_HeadRelative);
        buffer->Set3DPosition(0.0f, 0.0f, 0.0f);
        buffer->Set3DVelocity(0.0f, 0.0f, 0.0f);
    }
    if ((voice.m_flags & EVoiceFlags_FrequencyChanged) != 0)
    {
        SendFrequency(voice, channel);
        voice.m_flags &= ~EVoiceFlags_FrequencyChanged;
    }
    if ((voice.m_flags & EVoiceFlags_VolumeChanged) != 0)
    {
        const int millibels = ToMillibels(GroupFactor(voice) * voice.m_volume);
        // A fresh channel stores 0, which is also full volume in millibels. Without the second
        // test a voice at full volume would never have its volume sent.
        if (millibels != channel.m_volume || !channel.m_playIssued)
        {
            channel.m_volume = millibels;
            if (buffer != nullptr)
                buffer->SetVolume(millibels);
        }
        voice.m_flags &= ~EVoiceFlags_VolumeChanged;
    }
    if ((voice.m_flags & EVoiceFlags_PanChanged) != 0)
    {
        if (voice.m_pan != channel.m_pan || !channel.m_playIssued)
        {
            channel.m_pan = voice.m_pan;
            if (buffer != nullptr)
                buffer->SetPan(voice.m_pan);
        }
        voice.m_flags &= ~EVoiceFlags_PanChanged;
    }
}

// The order matters: play, pause, resume, then the check for the end. A play and a pause requested
// together leave the voice started but paused.
void SoundSystem::RunChannelRequests(Voice& voice, SoundChannel& channel, bool looping)
{
    SoundBuffer* const buffer = channel.m_buffer.get();
    if ((voice.m_flags & EVoiceFlags_PlayRequested) != 0)
    {
        ChannelPlay(channel);
        voice.m_flags = (voice.m_flags & ~EVoiceFlags_PlayRequested) | EVoiceFlags_Started;
    }
    if ((voice.m_flags & EVoiceFlags_PauseRequested) != 0)
    {
        if (buffer != nullptr)
            buffer->Stop();
        channel.m_paused = true;
        voice.m_flags = (voice.m_flags & ~EVoiceFlags_PauseRequested) | EVoiceFlags_Paused;
    }
    if ((voice.m_flags & EVoiceFlags_ResumeRequested) != 0)
    {
        if (buffer != nullptr)
        {
            (void)buffer->AcquireResources();
            buffer->SetVolume(kSilentMillibels);
            buffer->SetVolume(channel.m_volume);
            buffer->Play(channel.m_playLooping);
        }
        channel.m_paused = false;
        voice.m_flags &= ~(EVoiceFlags_ResumeRequested | EVoiceFlags_Paused);
    }
    // Looping voices do not end by themselves. A paused one-shot is left out because its stopped
    // buffer would look finished.
    if ((voice.m_flags & EVoiceFlags_Started) != 0 && !looping && (voice.m_flags & EVoiceFlags_Paused) == 0)
    {
        // Tested before the end check, as a lost buffer need not be playing either. It is restored
        // and the sound is played again at the next update instead of being dropped.
        if (buffer != nullptr && (buffer->GetStatus() & ESoundStatus_Lost) != 0)
        {
            (void)buffer->Restore();
            voice.m_flags |= EVoiceFlags_PlayRequested;
        }
        else if (!ChannelIsPlaying(channel))
        {
            voice.Stop();
        }
    }
}

// The periodic update. It runs no more than 30 times a second however often the ticker calls it,
// and updates the listener, the voices and then the ducking.
void SoundSystem::Fire()
{
    if (m_voices == nullptr)
        return;
    const int64_t now = PerfTimer::GetCounter();
    const float frequency = PerfTimer::GetFrequency();
    if (!m_fired)
    {
        m_fired = true;
        m_lastFire = now;
        return;
    }
    // The counter's frequency divided by 30 is the number of counts in one thirtieth of a second.
    // Calls that come sooner are ignored and do not move m_lastFire.
    if (float(now - m_lastFire) < frequency / 30.0f)
        return;
    m_lastFire = now;
    bool listenerUpdated = false;
    // Reset to 2, so the listener goes to the device on every second accepted update.
    if (--m_listenerCountdown <= 0)
    {
        m_listenerCountdown = 2;
        listenerUpdated = true;
        if (m_device != nullptr)
        {
            const Vector4& front = m_listener.m_rows[2];
            const Vector4& top = m_listener.m_rows[1];
            m_device->SetListenerPosition(m_listenerPosition.x, m_listenerPosition.y, m_listenerPosition.z);
            m_device->SetListenerOrientation(-front.x, -front.y, -front.z, -top.x, -top.y, -top.z);
            m_device->SetListenerVelocity(m_listenerVelocity.x, m_listenerVelocity.y, m_listenerVelocity.z);
        }
    }
    bool speech = false;
    for (int n = 0; n < kVoiceCount; ++n)
    {
        UpdateVoice(m_voices[n], listenerUpdated);
        speech = speech || (m_voices[n].m_flags & EVoiceFlags_GroupSpeech) != 0;
    }
    // A single voice in the speech group is enough to lower the others. The current value only
    // moves towards the target here; GroupFactor applies it.
    m_duckTarget = speech ? kDuckedLevel : 1.0f;
    // Within a rounding error of the target counts as there: twenty rises of 0.025 make 0.5.
    constexpr float kArrived = 0.0001f;
    if (m_duckCurrent < m_duckTarget)
        m_duckCurrent = m_duckTarget - m_duckCurrent - m_duckRise < kArrived ? m_duckTarget : m_duckCurrent + m_duckRise;
    else if (m_duckCurrent > m_duckTarget)
        m_duckCurrent = m_duckCurrent - m_duckFall - m_duckTarget < kArrived ? m_duckTarget : m_duckCurrent - m_duckFall;
    // Called once after all the voices, when the positions and listener of this update have been
    // set.
    if (m_device != nullptr)
        m_device->CommitDeferredSettings();
}

// Only sets bits; the next update does the sending. Free voices are skipped, and Bind gives them
// new flags anyway.
void SoundSystem::MarkAllVoices(uint32_t flags)
{
    if (m_voices == nullptr)
        return;
    for (int n = 0; n < kVoiceCount; ++n)
        if (!m_voices[n].IsFree())
            m_voices[n].m_flags |= flags;
}

// An index out of range is ignored. The level is clamped to between 0 and 1, and NaN becomes 0.
void SoundSystem::SetGroupVolume(int group, float level)
{
    if (group < 0 || group >= kGroupCount)
        return;
    m_groups[group] = Clamp01(level);
    MarkAllVoices(EVoiceFlags_VolumeChanged);
}

float SoundSystem::GetGroupVolume(int group) const
{
    return group >= 0 && group < kGroupCount ? m_groups[group] : 0.0f;
}

// Asks the started voices to pause; Fire carries it out. Voices that are already paused or waiting
// to be, and those whose sample ignores pauses, are left as they are.
void SoundSystem::PauseAll()
{
    if (m_voices == nullptr)
        return;
    for (int n = 0; n < kVoiceCount; ++n)
    {
        Voice& voice = m_voices[n];
        if ((voice.m_flags & EVoiceFlags_Started) != 0 &&
            (voice.m_flags & (EVoiceFlags_Paused | EVoiceFlags_PauseRequested | EVoiceFlags_IgnoresPause)) == 0)
            voice.m_flags |= EVoiceFlags_PauseRequested;
    }
}

// A pause that was requested but not yet carried out is simply withdrawn, so the sound goes on
// without a break. Only voices that are really paused get a resume request, including those paused
// by other means than PauseAll.
void SoundSystem::ResumeAll()
{
    if (m_voices == nullptr)
        return;
    for (int n = 0; n < kVoiceCount; ++n)
    {
        Voice& voice = m_voices[n];
        if ((voice.m_flags & (EVoiceFlags_Paused | EVoiceFlags_PauseRequested)) == 0)
            continue;
        const bool paused = (voice.m_flags & EVoiceFlags_Paused) != 0;
        voice.m_flags &= ~EVoiceFlags_PauseRequested;
        if (paused)
            voice.m_flags |= EVoiceFlags_ResumeRequested;
    }
}

void SoundSystem::SetFrequencyScale(float scale)
{
    // Start resets the scale to 1, so a value set before it would be lost anyway.
    if (!m_started)
        return;
    m_frequencyScale = scale;
    MarkAllVoices(EVoiceFlags_FrequencyChanged);
}

// A null matrix resets the listener to the origin and ignores the velocity. The distance checks
// use the new position from the next update on, while the device gets it when Fire next sends the
// listener.
void SoundSystem::SetListener(const Matrix44* matrix, const Vector4* velocity)
{
    if (matrix == nullptr)
    {
        m_listener = Matrix44::Identity();
        m_listenerVelocity = {0.0f, 0.0f, 0.0f, 1.0f};
    }
    else
    {
        m_listener = *matrix;
        m_listenerVelocity = velocity != nullptr ? *velocity : Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    }
    m_listenerPosition = m_listener.m_rows[3];
}

// Returns false without a working reverb or for a preset out of range. The value kNoPreset itself
// is accepted.
bool SoundSystem::SetEnvironment(int preset, float value, float unused1, float unused2)
{
    (void)unused1, (void)unused2;
    if (m_device == nullptr || !m_reverb.IsEnabled() || preset < ListenerReverbState::kNoPreset ||
        preset >= ListenerReverbState::kPresetCount)
        return false;
    m_reverb.Apply(preset, value);
    return true;
}

void SoundSystem::StopAllVoices()
{
    if (m_voices == nullptr)
        return;
    for (int n = 0; n < kVoiceCount; ++n)
        if (!m_voices[n].IsFree())
            m_voices[n].Stop();
}

// Handles two events by name, ignoring case: the sound switch, which sets the master group to full
// or to silence, and the framework's own pause.
void SoundSystem::OnEvent(const char* name, const char* argument)
{
    if (name == nullptr || m_voices == nullptr)
        return;
    if (strcasecmp(name, "sound") == 0 && argument != nullptr)
    {
        if (strcasecmp(argument, "on") == 0)
        {
            m_soundSwitchedOn = true;
            SetGroupVolume(3, 1.0f);
        }
        else if (strcasecmp(argument, "off") == 0)
        {
            m_soundSwitchedOn = false;
            SetGroupVolume(3, 0.0f);
        }
    }
    else if (strcasecmp(name, "framework_pause") == 0)
    {
        for (int n = 0; n < kVoiceCount; ++n)
        {
            Voice& voice = m_voices[n];
            // Voices the game has already paused are passed over, so that the end of the
            // framework's pause does not start them.
            if ((voice.m_flags & EVoiceFlags_Started) == 0 ||
                (voice.m_flags & (EVoiceFlags_Paused | EVoiceFlags_PauseRequested)) != 0 || voice.m_frameworkPaused)
                continue;
            // Makes UpdateVoice skip the voice; otherwise its stopped buffer would be taken for a
            // finished sound.
            voice.m_frameworkPaused = true;
            if (voice.m_channel != nullptr)
            {
                if (voice.m_channel->m_buffer != nullptr)
                    voice.m_channel->m_buffer->Stop();
                voice.m_channel->m_paused = true;
                // Records that a channel was really stopped. A loop that had no channel at the
                // time must not have one started on unpause.
                voice.m_flags |= EVoiceFlags_FrameworkPausedChannel;
            }
        }
    }
    else if (strcasecmp(name, "framework_unpause") == 0)
    {
        for (int n = 0; n < kVoiceCount; ++n)
        {
            Voice& voice = m_voices[n];
            if (!voice.m_frameworkPaused)
                continue;
            voice.m_frameworkPaused = false;
            // The channel may have been released during the pause, so it is tested again as well
            // as the flag.
            if ((voice.m_flags & EVoiceFlags_FrameworkPausedChannel) != 0 && voice.m_channel != nullptr)
            {
                if (voice.m_channel->m_buffer != nullptr)
                    voice.m_channel->m_buffer->Play(voice.m_channel->m_playLooping);
                voice.m_channel->m_paused = false;
            }
            voice.m_flags &= ~EVoiceFlags_FrameworkPausedChannel;
        }
    }
}
