#pragma once

#include "core/time/EventListener.h"
#include "platform/host/HostSync.h"
#include "sound/music/MusicFile.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class SoundBuffer;
class SoundSystem;

/// Plays one music file at a time through a looping device buffer of four quarters. Its own
/// thread waits for the device's notification that a quarter has played and refills that
/// quarter from the file under the streamer's lock, which every call of the main thread takes
/// too. The end of the data is followed by two silent quarters; once they have played the
/// stream stops.
class MusicStreamer final : public EventListener
{
public:
    static constexpr int kQuarters = 4;
    static constexpr uint32_t kThreadStackBytes = 64 * 1024;
    static constexpr int kSilentQuartersAtEnd = 2;

    /// Starts the music thread and listens for the framework's pause; `sound` gives the device
    /// and the group levels (null: no device, nothing plays).
    explicit MusicStreamer(SoundSystem* sound);
    /// Stops the music and the thread, waiting for it to end.
    ~MusicStreamer() override;
    MusicStreamer(const MusicStreamer&) = delete;
    MusicStreamer& operator=(const MusicStreamer&) = delete;

    /// Starts a music file from its start; false (nothing left open) when it cannot play.
    bool Play(const char* path, int unused = 0);
    void Stop();
    void Pause();
    void Resume();
    void SetVolume(float trackVolume);
    float GetVolume() const { return m_trackVolume; }
    void SetDucking(float level);
    void OnEvent(const char* name, const char* argument) override;

    bool IsPlaying();
    bool IsPaused();
    int Channels();
    /// Waits until the thread has refilled every quarter whose notification has come; for tests
    /// that drive the notifications themselves. Never a timed wait.
    void WaitForFills();
    /// Quarters filled since creation.
    uint32_t FillCount();

private:
    static void ThreadMain(void* self);
    void RunThread();
    void FillQuarter(int quarter);
    /// Reads the next bytes of the data into the read buffer; false at the end of the data.
    bool ReadNext();
    void Reset();
    int MillibelsNow() const;
    bool AnyNotificationPending() const;

    std::recursive_mutex m_lock;
    SignalEvent m_events[kQuarters] = {SignalEvent(ESignalReset_Manual), SignalEvent(ESignalReset_Manual),
                                       SignalEvent(ESignalReset_Manual), SignalEvent(ESignalReset_Manual)};
    SignalEventGroup m_wake;
    HostThread m_thread;
    SoundSystem* m_sound;
    std::unique_ptr<SoundBuffer> m_buffer;
    int m_fileSlot = -1;
    MusicFileHeader m_header;
    uint32_t m_dataStart = 0;
    uint32_t m_dataLength = 0;
    uint64_t m_readPosition = 0;
    std::vector<uint8_t> m_readBuffer;
    uint32_t m_readBytes = 0;
    uint32_t m_readOffset = 0; ///< where the read's data starts in the read buffer
    uint32_t m_quarterBytes = 0;
    float m_trackVolume = 1.0f;
    float m_ducking = 1.0f;
    bool m_playing = false;
    bool m_paused = false;
    bool m_frameworkPaused = false;
    int m_silentQuarters = 0;
    /// The quarter holding the last silent quarter to be heard; its notification ends the track.
    int m_lastSilentQuarter = -1;
    bool m_subscribed = false;

    std::mutex m_fillMutex;
    std::condition_variable m_filled;
    uint32_t m_fillCount = 0;
};
