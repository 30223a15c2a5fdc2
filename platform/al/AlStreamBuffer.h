#pragma once

#include "platform/audio/AudioTypes.h"
#include "platform/audio/SoundBuffer.h"
#include "platform/host/HostSync.h"

#include <AL/al.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

/// A stream buffer on OpenAL: one AL buffer per part and one source they are queued on. Writing
/// part i fills and queues buffer i; a pump thread polls the source every 5 ms, unqueues each
/// part played and sets that part's event, so the writer refills it.
class AlStreamBuffer final : public SoundBuffer
{
public:
    static constexpr int kParts = 4;

    /// Null when the source, the buffers or the pump cannot be made.
    static std::unique_ptr<AlStreamBuffer> Make(const SampleFormat& format, uint32_t bytes,
                                                const uint32_t (&offsets)[4], SignalEvent* const (&events)[4]);
    ~AlStreamBuffer() override;

    void Play(bool looping) override;
    void Stop() override;
    uint32_t GetStatus() override;
    bool Restore() override { return true; }
    void SetVolume(int millibels) override;
    void SetPan(int) override {}
    void SetFrequency(uint32_t) override {}
    void Set3DMode(ESound3DMode) override {}
    void Set3DPosition(float, float, float) override {}
    void Set3DVelocity(float, float, float) override {}
    void Set3DDistances(float, float) override {}
    bool AcquireResources() override { return true; }
    bool SetCurrentPosition(uint32_t bytes) override;
    bool Lock(uint32_t offset, uint32_t bytes, SoundBufferRegion& out) override;
    void Unlock(const SoundBufferRegion& region) override;

private:
    AlStreamBuffer() = default;
    static void Pump(void* self);
    /// Unqueues the parts played and sets their events.
    void CollectPlayed();
    int PartAt(uint32_t offset) const;

    std::mutex m_mutex;
    ALuint m_source = 0;
    ALuint m_buffers[kParts] = {};
    uint32_t m_partStart[kParts + 1] = {};
    SignalEvent* m_events[kParts] = {};
    ALenum m_format = 0;
    uint32_t m_rate = 0;
    std::vector<uint8_t> m_staging;
    int m_lockedPart = -1;
    bool m_playing = false;
    std::atomic<bool> m_quit{false};
    HostThread m_pump;
};
