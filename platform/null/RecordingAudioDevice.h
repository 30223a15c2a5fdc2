#pragma once

#include "platform/audio/AudioDevice.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/ListenerReverb.h"
#include "platform/audio/SoundBuffer.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

/// The operations the recording audio device logs.
enum EAudioCall : uint8_t
{
    EAudioCall_CreateDevice,
    EAudioCall_CreateSampleBuffer,   ///< channels, rate, kind, pan, bytes
    EAudioCall_DuplicateBuffer,      ///< master id
    EAudioCall_ReleaseBuffer,
    EAudioCall_Play,                 ///< looping
    EAudioCall_Stop,
    EAudioCall_SetVolume,
    EAudioCall_SetPan,
    EAudioCall_SetFrequency,
    EAudioCall_Set3DMode,
    EAudioCall_Set3DPosition,
    EAudioCall_Set3DVelocity,
    EAudioCall_Set3DDistances,
    EAudioCall_AcquireResources,
    EAudioCall_ListenerPosition,
    EAudioCall_ListenerOrientation,
    EAudioCall_ListenerVelocity,
    EAudioCall_ListenerFactors,
    EAudioCall_Commit,
    EAudioCall_CreateReverb,
    EAudioCall_SetReverb,            ///< environment, room, reverb, decay time
    EAudioCall_ReleaseDevice,
    EAudioCall_CreateStreamBuffer,   ///< channels, rate, bytes
    EAudioCall_SetCurrentPosition,   ///< byte
    EAudioCall_WriteStream,          ///< offset, bytes
    EAudioCall_Count
};

/// One logged call: the operation, the buffer it was made on (0 for the device) and its numbers.
struct AudioCall
{
    EAudioCall m_call = EAudioCall_Count;
    uint32_t m_object = 0;
    std::array<double, 6> m_arguments{};
    /// "SetVolume(#3,-602)".
    std::string ToText() const;
};

class SignalEvent;

/// A stream buffer of the recording device as a test drives it: the data written so far and
/// what the device has "played" of it, a quarter at a time, when the test says so.
struct RecordedStream
{
    uint32_t m_id = 0;
    SampleFormat m_format;
    uint32_t m_offsets[4] = {};
    SignalEvent* m_events[4] = {};
    bool m_released = false;
    std::vector<uint8_t> m_data;
    /// The parts played, in order.
    std::vector<uint8_t> m_heard;
    std::mutex m_mutex;

    /// Plays part i (up to and including its notification byte) and sets its event, as the
    /// device does when playback passes it; false once the buffer is released.
    bool PlayPart(int part);
    /// A copy of the parts played so far.
    std::vector<uint8_t> Heard();
};

/// Everything the game asked of a recording audio device, in order, and the buffers alive.
struct AudioCallLog
{
    std::vector<AudioCall> m_calls;
    int m_liveBuffers = 0;
    /// The status every channel answers (playing unless a test says otherwise).
    uint32_t m_channelStatus = ESoundStatus_Playing;
    /// Logging off: the calls are counted only (benchmarks).
    bool m_countOnly = false;
    uint64_t m_callCount = 0;

    /// Every stream buffer made, oldest first (released ones stay, marked).
    std::vector<std::shared_ptr<RecordedStream>> m_streams;
    /// Calls may come from the music thread as well.
    std::recursive_mutex m_mutex;

    void Record(EAudioCall call, uint32_t object, std::initializer_list<double> arguments = {});
    /// The newest stream buffer, or null.
    std::shared_ptr<RecordedStream> LastStream();
    size_t Count(EAudioCall call) const;
    std::vector<AudioCall> Filter(EAudioCall call) const;
    /// The Play calls from call `from` on of the buffer `master` or its copies.
    size_t CountPlaysOf(uint32_t master, size_t from = 0) const;
    void Clear() { m_calls.clear(); }
};

/// The log's number of a buffer the recording device made (0 for another device's buffer).
uint32_t RecordedBufferId(const SoundBuffer& buffer);

/// What the recording device offers: a full device with continuous rates from 100 to 200000 Hz.
AudioDeviceCaps RecordingDeviceCaps();

/// An audio device that plays nothing and logs every call into a shared log.
class RecordingAudioDevice final : public AudioDevice
{
public:
    explicit RecordingAudioDevice(std::shared_ptr<AudioCallLog> log, bool withReverb = true);
    ~RecordingAudioDevice() override;

    AudioDeviceCaps GetCaps() override;
    uint8_t GetSpeakerConfig() override { return 4; }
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

private:
    std::shared_ptr<AudioCallLog> m_log;
    uint32_t m_nextId = 1;
    bool m_withReverb;
};

/// The headless audio system: no output device at all, so the sound code plays device-less;
/// or, for tests, one recording device whose calls land in the given log.
class NullAudioSystem final : public AudioSystem
{
public:
    NullAudioSystem() = default;
    explicit NullAudioSystem(std::shared_ptr<AudioCallLog> recording) : m_log(std::move(recording)) {}

    int EnumerateDevices(AudioDeviceInfo* out, int capacity) override;
    bool ProbeDevice(const char* id, AudioDeviceCaps& out) override;
    std::unique_ptr<AudioDevice> CreateDevice(const char* id, uint32_t rate, int channels) override;

    /// Makes the next CreateDevice calls fail (device fallback tests).
    void SetFailCreation(bool fail) { m_failCreation = fail; }

private:
    std::shared_ptr<AudioCallLog> m_log;
    bool m_failCreation = false;
};
