/*
 * Streams 16-bit PCM through four AL buffers that take turns on one source. The writer locks a
 * part, fills a staging copy and unlocks it, which loads that part's buffer and queues it. The
 * pump thread later takes played buffers off the source and sets their events, telling the writer
 * which part to refill. One mutex guards the source, the staging copy and the playing flag between
 * the two threads. Play and Stop record the wanted state, which Unlock consults when fresh data
 * arrives.
 */
#include "platform/al/AlStreamBuffer.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace
{
constexpr auto kPumpInterval = std::chrono::milliseconds(5);
constexpr uint32_t kPumpStackBytes = 64 * 1024;
} // namespace

std::unique_ptr<AlStreamBuffer> AlStreamBuffer::Make(const SampleFormat& format, uint32_t bytes,
                                                     const uint32_t (&offsets)[4], SignalEvent* const (&events)[4])
{
    if (bytes == 0 || format.m_rate == 0 || (format.m_channels != 1 && format.m_channels != 2))
        return nullptr;
    for (int n = 0; n < kParts; ++n)
        if (offsets[n] >= bytes || (n > 0 && offsets[n] <= offsets[n - 1]))
            return nullptr;
    std::unique_ptr<AlStreamBuffer> stream(new AlStreamBuffer());
    // OpenAL keeps an error until it is read, so an older one is cleared here before the check
    // below.
    alGetError();
    alGenSources(1, &stream->m_source);
    if (alGetError() != AL_NO_ERROR)
    {
        stream->m_source = 0;
        return nullptr;
    }
    alGenBuffers(kParts, stream->m_buffers);
    if (alGetError() != AL_NO_ERROR)
    {
        for (ALuint& buffer : stream->m_buffers)
            buffer = 0;
        return nullptr;
    }
    // Played straight to the speakers, never placed in space.
    alSourcei(stream->m_source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(stream->m_source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(stream->m_source, AL_ROLLOFF_FACTOR, 0.0f);
    stream->m_format = format.m_channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    stream->m_rate = format.m_rate;
    for (int n = 0; n < kParts; ++n)
    {
        // Each offset is the last byte of its part: offsets 1999, 3999, 5999 and 7999 give starts
        // 0, 2000, 4000, 6000 and the end 8000.
        stream->m_partStart[n + 1] = offsets[n] + 1;
        stream->m_events[n] = events[n];
    }
    // Started last, because the pump uses the source, buffers and events as soon as it runs.
    if (!stream->m_pump.Start(&AlStreamBuffer::Pump, stream.get(), kPumpStackBytes))
        return nullptr;
    return stream;
}

AlStreamBuffer::~AlStreamBuffer()
{
    // The pump must have ended before the source it polls is deleted.
    m_quit.store(true);
    m_pump.Join();
    if (m_source != 0)
    {
        alSourceStop(m_source);
        // Detaches the queued buffers, since OpenAL refuses to delete a buffer that a source still
        // uses.
        alSourcei(m_source, AL_BUFFER, 0);
        alDeleteSources(1, &m_source);
    }
    if (m_buffers[0] != 0)
        alDeleteBuffers(kParts, m_buffers);
}

void AlStreamBuffer::Pump(void* self)
{
    auto* stream = static_cast<AlStreamBuffer*>(self);
    while (!stream->m_quit.load())
    {
        stream->CollectPlayed();
        std::this_thread::sleep_for(kPumpInterval);
    }
}

void AlStreamBuffer::CollectPlayed()
{
    std::lock_guard<std::mutex> hold(m_mutex);
    ALint processed = 0;
    alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0; --processed)
    {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(m_source, 1, &buffer);
        for (int n = 0; n < kParts; ++n)
            if (m_buffers[n] == buffer && m_events[n] != nullptr)
                m_events[n]->Set();
    }
}

int AlStreamBuffer::PartAt(uint32_t offset) const
{
    for (int n = 0; n < kParts; ++n)
        if (m_partStart[n] == offset)
            return n;
    return -1;
}

void AlStreamBuffer::Play(bool /*looping*/)
{
    std::lock_guard<std::mutex> hold(m_mutex);
    m_playing = true;
    ALint queued = 0;
    alGetSourcei(m_source, AL_BUFFERS_QUEUED, &queued);
    if (queued > 0)
        alSourcePlay(m_source);
}

void AlStreamBuffer::Stop()
{
    std::lock_guard<std::mutex> hold(m_mutex);
    m_playing = false;
    // Paused rather than stopped: stopping would mark the whole queue as processed, and the pump
    // would then signal parts that were not heard.
    alSourcePause(m_source);
}

uint32_t AlStreamBuffer::GetStatus()
{
    std::lock_guard<std::mutex> hold(m_mutex);
    // Answers the wanted state, so a queue that has run dry still counts as playing.
    return m_playing ? (ESoundStatus_Playing | ESoundStatus_Looping) : 0u;
}

void AlStreamBuffer::SetVolume(int millibels)
{
    // Millibels are hundredths of a decibel: -2000 gives a gain of 0.1.
    const float gain = millibels <= kSilentMillibels ? 0.0f : std::pow(10.0f, float(millibels) / 2000.0f);
    std::lock_guard<std::mutex> hold(m_mutex);
    alSourcef(m_source, AL_GAIN, gain);
}

bool AlStreamBuffer::SetCurrentPosition(uint32_t bytes)
{
    // The queue always starts at the oldest part written; only the start can be asked for.
    return bytes == 0;
}

bool AlStreamBuffer::Lock(uint32_t offset, uint32_t bytes, SoundBufferRegion& out)
{
    std::lock_guard<std::mutex> hold(m_mutex);
    const int part = PartAt(offset);
    // Only a whole part can be locked, and one at a time, so the region never wraps.
    if (part < 0 || m_lockedPart >= 0 || bytes != m_partStart[part + 1] - m_partStart[part])
        return false;
    m_staging.assign(bytes, 0);
    m_lockedPart = part;
    out = SoundBufferRegion{m_staging.data(), bytes, nullptr, 0};
    return true;
}

void AlStreamBuffer::Unlock(const SoundBufferRegion& region)
{
    std::lock_guard<std::mutex> hold(m_mutex);
    if (m_lockedPart < 0 || region.m_first != m_staging.data())
        return;
    const ALuint buffer = m_buffers[m_lockedPart];
    m_lockedPart = -1;
    // OpenAL copies the data, which frees the staging copy for the next Lock. The buffer must be
    // off the queue by now, so a part is rewritten only after its event.
    alBufferData(buffer, m_format, m_staging.data(), ALsizei(m_staging.size()), ALsizei(m_rate));
    alSourceQueueBuffers(m_source, 1, &buffer);
    // Starts the queue, or restarts it after running dry.
    ALint state = AL_STOPPED;
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    if (m_playing && state != AL_PLAYING)
        alSourcePlay(m_source);
}
