#pragma once

#include "platform/host/HostSync.h"

#include <cstdint>
#include <memory>
#include <vector>

class AudioDevice;
class SoundBuffer;

/// A film's sound track on its way to the output device: 16-bit PCM waits here until the device's
/// looping stream buffer of four quarters has played a quarter, which is then written again.
class FfmpegSoundFeed
{
public:
    static constexpr int kParts = 4;
    /// Each quarter holds this many samples per channel for every second of sound: a quarter second.
    static constexpr uint32_t kPartsPerSecond = 4;

    FfmpegSoundFeed(AudioDevice& device, uint32_t rate, int channels);
    ~FfmpegSoundFeed();
    FfmpegSoundFeed(const FfmpegSoundFeed&) = delete;
    FfmpegSoundFeed& operator=(const FfmpegSoundFeed&) = delete;

    bool IsReady() const { return m_buffer != nullptr; }
    /// Interleaved samples decoded from the film, in order.
    void Append(const int16_t* samples, size_t count);
    /// Bytes of sound waiting to be written.
    size_t PendingBytes() const { return (m_pending.size() - m_read) * sizeof(int16_t); }
    /// The bytes the whole buffer holds: what Start wants waiting.
    uint32_t BufferBytes() const { return m_partBytes * kParts; }
    /// Fills the whole buffer and plays it.
    void Start();
    /// Writes again every quarter the device has finished since the last call.
    void Refill();
    void Pause(bool paused);
    /// Millibels from the 0-32768 volume scale.
    void SetVolume(int volume);

private:
    void WritePart(int part);

    std::unique_ptr<SoundBuffer> m_buffer;
    std::unique_ptr<SignalEvent> m_events[kParts];
    std::vector<int16_t> m_pending;
    size_t m_read = 0;
    uint32_t m_partBytes = 0;
    bool m_started = false;
    bool m_paused = false;
};
