/*
 * Queues decoded samples and copies them, a quarter at a time, into a looping device buffer. If
 * the format is refused or the device gives no buffer, m_buffer stays null and playback calls have
 * no effect. Start fills all four quarters once; after that Refill must be called often enough to
 * rewrite a quarter before playback comes round to it.
 */
#include "platform/ffmpeg/FfmpegSoundFeed.h"

#include "platform/audio/AudioDevice.h"
#include "platform/audio/SoundBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

FfmpegSoundFeed::FfmpegSoundFeed(AudioDevice& device, uint32_t rate, int channels)
{
    if (rate == 0 || channels < 1 || channels > 2)
        return;
    // Dividing first keeps a quarter at whole samples per channel: 44100 Hz stereo gives 11025 * 2
    // * 2 = 44100 bytes, with events at 0, 44100, 88200 and 132300.
    m_partBytes = rate / kPartsPerSecond * uint32_t(channels) * uint32_t(sizeof(int16_t));
    uint32_t offsets[kParts];
    SignalEvent* events[kParts];
    for (int part = 0; part < kParts; ++part)
    {
        m_events[part] = std::make_unique<SignalEvent>(ESignalReset_Auto);
        offsets[part] = uint32_t(part) * m_partBytes;
        events[part] = m_events[part].get();
    }
    SampleFormat format;
    format.m_channels = channels;
    format.m_rate = rate;
    m_buffer = device.CreateStreamBuffer(format, m_partBytes * kParts, offsets, events);
}

FfmpegSoundFeed::~FfmpegSoundFeed()
{
    // The events are declared after the buffer and so destroyed before it; playback has to stop
    // first.
    if (m_buffer != nullptr)
        m_buffer->Stop();
}

void FfmpegSoundFeed::Append(const int16_t* samples, size_t count)
{
    // Drop what was written long ago before the queue grows.
    if (m_read > 0 && m_read * 2 >= m_pending.size())
    {
        m_pending.erase(m_pending.begin(), m_pending.begin() + std::ptrdiff_t(m_read));
        m_read = 0;
    }
    m_pending.insert(m_pending.end(), samples, samples + count);
}

void FfmpegSoundFeed::WritePart(int part)
{
    SoundBufferRegion region;
    if (!m_buffer->Lock(uint32_t(part) * m_partBytes, m_partBytes, region))
        return;
    // Sound the film has not given yet (or after its end) is silence.
    const auto write = [this](void* destination, uint32_t bytes) {
        if (destination == nullptr)
            return;
        // The lock may hand back two pieces, filled in turn from the same queue. m_read counts
        // samples, not bytes, hence the division below.
        const size_t available = std::min<size_t>(PendingBytes(), bytes);
        std::memcpy(destination, m_pending.data() + m_read, available);
        std::memset(static_cast<uint8_t*>(destination) + available, 0, bytes - available);
        m_read += available / sizeof(int16_t);
    };
    write(region.m_first, region.m_firstBytes);
    write(region.m_second, region.m_secondBytes);
    m_buffer->Unlock(region);
}

void FfmpegSoundFeed::Start()
{
    if (m_buffer == nullptr || m_started)
        return;
    m_started = true;
    for (int part = 0; part < kParts; ++part)
        WritePart(part);
    for (auto& event : m_events)
        event->Reset();
    // After a pause asked for before the start, the quarters are filled but wait for Pause(false)
    // to play them.
    if (!m_paused)
        m_buffer->Play(true);
}

// Polls the auto-reset events without blocking, so a signal is used once. Event 1 rewrites quarter
// 0, and event 0 rewrites quarter (0 + 4 - 1) % 4 = 3.
void FfmpegSoundFeed::Refill()
{
    if (m_buffer == nullptr || !m_started)
        return;
    // Playback reaching quarter n means quarter n - 1 has been heard.
    for (int part = 0; part < kParts; ++part)
        if (m_events[part]->Wait(0))
            WritePart((part + kParts - 1) % kParts);
}

void FfmpegSoundFeed::Pause(bool paused)
{
    m_paused = paused;
    if (m_buffer == nullptr || !m_started)
        return;
    if (paused)
        m_buffer->Stop();
    else
        m_buffer->Play(true);
}

void FfmpegSoundFeed::SetVolume(int volume)
{
    if (m_buffer == nullptr)
        return;
    constexpr int kSilent = -10000;
    const int clamped = std::clamp(volume, 0, 32768);
    // Works in hundredths of a decibel: 32768 gives 0 and 16384 gives -602. Zero is handled apart
    // because its logarithm is not finite.
    const int millibels =
        clamped == 0 ? kSilent : std::max(kSilent, int(std::lround(2000.0 * std::log10(double(clamped) / 32768.0))));
    m_buffer->SetVolume(millibels);
}
