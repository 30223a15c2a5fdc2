/*
 * Streams a music file by pairing the caller's thread, which opens, pauses and ends the stream,
 * with a music thread that refills the buffer. Play opens the file, creates the buffer and sets
 * all four events; from then on each event names the quarter to refill, and one read of the file
 * is decoded into it. The stream state is guarded by m_lock, which is recursive because Play, Stop
 * and FillQuarter call Reset while holding it. A second mutex serves only the fill count and those
 * waiting for fills.
 */
#include "sound/music/MusicStreamer.h"

#include "core/files/DataFileReport.h"
#include "core/files/FileSlots.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "platform/audio/AudioDevice.h"
#include "platform/audio/SoundBuffer.h"
#include "sound/SoundSystem.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

namespace
{
constexpr int kMusicGroup = 2;
constexpr int kMasterGroup = 3;
constexpr uint32_t kFileBlock = 2048;

uint32_t RoundToBlocks(uint32_t bytes)
{
    // Rounds up to whole blocks: 2048 stays 2048, while 2049 becomes 4096.
    return (bytes + kFileBlock - 1) / kFileBlock * kFileBlock;
}
} // namespace

MusicStreamer::MusicStreamer(SoundSystem* sound) : m_sound(sound)
{
    // The events join the group before the thread starts, because the thread's first act is to
    // wait on them through it.
    for (SignalEvent& event : m_events)
        event.JoinGroup(&m_wake);
    (void)m_thread.Start(&MusicStreamer::ThreadMain, this, kThreadStackBytes);
    if (auto* events = GetService<EventDispatcher>(EService_EventDispatcher))
        m_subscribed = events->Subscribe(this);
}

MusicStreamer::~MusicStreamer()
{
    // Unsubscribing comes first, so that no pause event is delivered to a streamer that is being
    // taken down.
    if (m_subscribed)
        if (auto* events = GetService<EventDispatcher>(EService_EventDispatcher))
            events->Unsubscribe(this);
    {
        // The lock must be released before the join below: the music thread may be waiting for it
        // in RunThread and could then never end.
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        Reset();
    }
    // Makes the group's wait return a negative index, which is how RunThread leaves its loop.
    m_wake.PostQuit();
    m_thread.Join();
}

void MusicStreamer::ThreadMain(void* self)
{
    static_cast<MusicStreamer*>(self)->RunThread();
}

void MusicStreamer::RunThread()
{
    SignalEvent* const events[kQuarters] = {&m_events[0], &m_events[1], &m_events[2], &m_events[3]};
    for (;;)
    {
        const int quarter = m_wake.WaitAny(events, kQuarters);
        if (quarter < 0)
            return;
        {
            // The event is cleared only after the fill, still under the lock, so
            // AnyNotificationPending reports the quarter until its work is done.
            std::lock_guard<std::recursive_mutex> hold(m_lock);
            FillQuarter(quarter);
            m_events[quarter].Reset();
        }
        {
            // Taking this mutex after the event is cleared means a waiter has either seen the
            // cleared event or is already asleep when the notification comes.
            std::lock_guard<std::mutex> hold(m_fillMutex);
            ++m_fillCount;
        }
        m_filled.notify_all();
    }
}

bool MusicStreamer::AnyNotificationPending() const
{
    for (const SignalEvent& event : m_events)
        if (event.IsSet())
            return true;
    return false;
}

void MusicStreamer::WaitForFills()
{
    std::unique_lock<std::mutex> hold(m_fillMutex);
    // A thread that never started would leave its events set for good, so that case ends the wait
    // too.
    m_filled.wait(hold, [this] { return !AnyNotificationPending() || !m_thread.IsStarted(); });
}

uint32_t MusicStreamer::FillCount()
{
    std::lock_guard<std::mutex> hold(m_fillMutex);
    return m_fillCount;
}

bool MusicStreamer::Play(const char* path, int /*unused*/)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // Whatever was playing ends here, even when the new path is null or cannot be opened.
    Reset();
    AudioDevice* const device = m_sound != nullptr ? m_sound->GetDevice() : nullptr;
    if (path == nullptr)
        return false;
    m_fileSlot = FileSlotOpen(path, EFileSlotMode_Read);
    if (m_fileSlot == kNoFileSlot)
    {
        ReportUnopenedDataFile(path);
        return false;
    }
    const char* const refused = ReadMusicFileHeader(m_fileSlot, m_header);
    if (refused != nullptr)
        ReportDataFile(path, std::string(), refused);
    // The device is tested only after the header has been read, so a bad file is reported even
    // where there is no sound device.
    if (refused != nullptr || device == nullptr)
    {
        Reset();
        return false;
    }
    // The extra block makes room for data that starts inside a block. With 3000 bytes per read the
    // buffer is 4096 + 2048 = 6144 bytes, and the worst case needs 2047 + 3000 = 5047.
    m_readBuffer.assign(RoundToBlocks(m_header.m_bytesPerRead) + kFileBlock, 0);
    m_quarterBytes = m_header.QuarterBytes();
    const SampleFormat format{m_header.Channels(), m_header.m_rate};
    // Each notification sits on the last byte of its quarter, so event n means that quarter n has
    // been played and may be overwritten. With quarters of 1000 bytes they are 999, 1999, 2999 and
    // 3999.
    const uint32_t offsets[kQuarters] = {m_quarterBytes - 1, 2 * m_quarterBytes - 1, 3 * m_quarterBytes - 1,
                                         4 * m_quarterBytes - 1};
    SignalEvent* const events[kQuarters] = {&m_events[0], &m_events[1], &m_events[2], &m_events[3]};
    m_buffer = device->CreateStreamBuffer(format, 4 * m_quarterBytes, offsets, events);
    if (m_buffer == nullptr)
    {
        Reset();
        return false;
    }
    m_dataStart = m_header.m_dataStart;
    m_dataLength = m_header.m_dataLength;
    m_readPosition = m_dataStart;
    // Setting every event by hand makes the thread fill all four quarters as if each had just been
    // played. It gets the lock for that only once Play returns.
    for (SignalEvent& event : m_events)
        event.Set();
    m_buffer->SetCurrentPosition(0);
    // The whole level at once: no step of the music at the track volume alone.
    m_buffer->SetVolume(MillibelsNow());
    m_buffer->Play(true);
    m_playing = true;
    if (auto* dispatcher = GetService<EventDispatcher>(EService_EventDispatcher))
        dispatcher->Post("music_started");
    return true;
}

void MusicStreamer::Stop()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // m_playing stays set while paused, so a paused stream can be stopped as well.
    if (m_buffer != nullptr && m_playing)
    {
        m_buffer->Stop();
        Reset();
    }
}

void MusicStreamer::Pause()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_buffer != nullptr && m_playing && !m_paused)
    {
        // Only the buffer halts; the file, the read position and the filled quarters stay, so
        // Resume carries on from the same place.
        m_buffer->Stop();
        m_paused = true;
    }
}

void MusicStreamer::Resume()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (m_buffer != nullptr && m_playing && m_paused)
    {
        m_buffer->Play(true);
        m_paused = false;
    }
}

int MusicStreamer::MillibelsNow() const
{
    const float music = m_sound != nullptr ? m_sound->GetGroupVolume(kMusicGroup) : 1.0f;
    const float master = m_sound != nullptr ? m_sound->GetGroupVolume(kMasterGroup) : 1.0f;
    // The four levels multiply: track 0.5, music 0.8, master 1.0 and ducking 0.5 give 0.2, which
    // is then converted. Without a sound system both group levels count as 1.
    return SoundSystem::ToMillibels(m_trackVolume * music * master * m_ducking);
}

void MusicStreamer::SetVolume(float trackVolume)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // Kept even when nothing plays, and Reset leaves it alone, so the next track starts at this
    // level. The group levels are read again at the same time.
    m_trackVolume = trackVolume;
    if (m_buffer != nullptr)
        m_buffer->SetVolume(MillibelsNow());
}

void MusicStreamer::SetDucking(float level)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_ducking = level;
    if (m_buffer != nullptr)
        m_buffer->SetVolume(MillibelsNow());
}

void MusicStreamer::OnEvent(const char* name, const char* /*argument*/)
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    if (strcasecmp(name, "framework_pause") == 0)
    {
        // A stream that Pause has already halted is not marked here, so the framework's unpause
        // does not restart it.
        if (m_buffer != nullptr && m_playing && !m_paused && !m_frameworkPaused)
        {
            m_buffer->Stop();
            m_frameworkPaused = true;
        }
    }
    else if (strcasecmp(name, "framework_unpause") == 0)
    {
        if (m_buffer != nullptr && m_frameworkPaused)
            m_buffer->Play(true);
        m_frameworkPaused = false;
    }
}

bool MusicStreamer::IsPlaying()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_playing;
}

bool MusicStreamer::IsPaused()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    return m_paused;
}

int MusicStreamer::Channels()
{
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    // The header outlives its track, so the buffer decides whether there is a channel count to
    // give.
    return m_buffer != nullptr ? m_header.Channels() : 0;
}

bool MusicStreamer::ReadNext()
{
    // The sum is made in 64 bits so that a start and length near the 32-bit limit cannot wrap.
    const uint64_t end = uint64_t(m_dataStart) + m_dataLength;
    if (m_readPosition >= end)
        return false;
    m_readBytes = uint32_t(std::min<uint64_t>(m_header.m_bytesPerRead, end - m_readPosition));
    // Files are read in whole blocks: from the block holding the position, the data at an offset.
    const uint32_t blockStart = uint32_t(m_readPosition / kFileBlock * kFileBlock);
    // For a position of 5000 the read starts at block 4096 and the data lies 904 bytes into the
    // buffer.
    m_readOffset = uint32_t(m_readPosition - blockStart);
    const bool read = FileSlotSeek(m_fileSlot, int32_t(blockStart)) == int32_t(blockStart) &&
                      FileSlotRead(m_fileSlot, m_readBuffer.data(), m_readOffset + m_readBytes,
                                   uint32_t(m_readBuffer.size())) &&
                      FileSlotWait(m_fileSlot);
    // A failed read still counts as data: zeros are decoded in its place and the stream moves on
    // to the next part.
    if (!read)
        std::fill(m_readBuffer.begin(), m_readBuffer.end(), uint8_t(0));
    // Advances by a full read even after a short last one, which puts the position at or past the
    // end and makes the next call return false.
    m_readPosition += m_header.m_bytesPerRead;
    return true;
}

void MusicStreamer::FillQuarter(int quarter)
{
    if (m_buffer == nullptr)
        return;
    // Tested before any read, since this quarter's notification now means that its silence has
    // been heard.
    if (quarter == m_lastSilentQuarter)
    {
        // The data and then two quarters of silence have played out: the track is over.
        m_buffer->Stop();
        Reset();
        return;
    }
    const bool data = ReadNext();
    // If the last data went into quarter 1, quarters 2 and 3 get the silence and 3 is remembered.
    // Quarters 0 and 1 are silenced in turn, but the count has passed 2 and the mark stays on 3
    // until its next notification.
    if (!data && ++m_silentQuarters == kSilentQuartersAtEnd)
        m_lastSilentQuarter = quarter;
    // Starts as silence, so a quarter without data, or any part the decoder leaves unwritten,
    // plays as zeros.
    std::vector<int16_t> pcm(m_quarterBytes / 2, 0);
    if (data)
        m_header.DecodeRead(m_readBuffer.data() + m_readOffset, m_readBytes, pcm.data());
    SoundBufferRegion region;
    if (!m_buffer->Lock(uint32_t(quarter) * m_quarterBytes, m_quarterBytes, region))
    {
        // Only a lost buffer is worth a second try, after its memory has been restored; otherwise
        // this quarter keeps its old contents.
        if ((m_buffer->GetStatus() & ESoundStatus_Lost) == 0 || !m_buffer->Restore() ||
            !m_buffer->Lock(uint32_t(quarter) * m_quarterBytes, m_quarterBytes, region))
            return;
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(pcm.data());
    std::memcpy(region.m_first, bytes, region.m_firstBytes);
    // The locked range may come back in two pieces; the second takes what follows the first and is
    // limited to the samples left.
    if (region.m_second != nullptr)
        std::memcpy(region.m_second, bytes + region.m_firstBytes,
                    std::min(region.m_secondBytes, m_quarterBytes - region.m_firstBytes));
    m_buffer->Unlock(region);
}

void MusicStreamer::Reset()
{
    // Callers hold m_lock. The buffer goes before the events are cleared, so a notification raised
    // while it stops does not survive into the next track.
    if (m_buffer != nullptr)
        m_buffer->Stop();
    m_buffer.reset();
    for (SignalEvent& event : m_events)
        event.Reset();
    if (m_fileSlot != kNoFileSlot)
        FileSlotClose(m_fileSlot);
    m_fileSlot = kNoFileSlot;
    m_readBuffer.clear();
    m_dataStart = 0;
    m_dataLength = 0;
    m_readPosition = 0;
    m_playing = false;
    m_paused = false;
    m_frameworkPaused = false;
    m_silentQuarters = 0;
    m_lastSilentQuarter = -1;
    {
        // Taken and released with nothing inside: a waiter that saw an event still set is asleep
        // by the time this lock is gained, so the notification below cannot slip past it.
        std::lock_guard<std::mutex> wake(m_fillMutex);
    }
    m_filled.notify_all();
}
