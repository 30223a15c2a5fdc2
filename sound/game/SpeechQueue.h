#pragma once

#include "core/maths/Vector4.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"
#include "sound/GameSoundData.h"
#include "sound/SoundHandle.h"

#include <cstdint>

/// A short list of coded sounds played one after another (service 104). A code names one of the
/// era's six speech banks (code >> 4) and a sound in it (code & 15); a negative code is silence.
class SpeechQueue
{
public:
    static constexpr int kMaxCodes = 10;
    static constexpr int kBanks = 6;
    static constexpr uint32_t kTableField = 72;
    static constexpr uint32_t kHalfBytes = 112;
    static constexpr uint32_t kVolumeOffset = 108;

    SpeechQueue() = default;
    virtual ~SpeechQueue() { Detach(); }
    SpeechQueue(const SpeechQueue&) = delete;
    SpeechQueue& operator=(const SpeechQueue&) = delete;

    /// Takes the era's half of the speech table (0 the past, 1 the present) and a reference to
    /// each of its banks.
    void Attach(const GameSoundData& data, int era);
    /// Stops what plays and queues the codes (at most ten), playing the first.
    virtual void Start(const int32_t* codes, int count);
    /// On counter 1, when the last sound has ended, the next code plays.
    void Update(int counter);
    void UpdateAt(const Vector4& listener, int counter) { (void)listener, Update(counter); }
    void Stop();
    void StopAll() { Stop(); }
    /// Stops, lets go of the banks and forgets the table.
    void Detach();

    bool IsActive() const { return m_active; }
    int GetRemaining() const { return m_count - m_next; }
    const SoundHandle& GetHandle() const { return m_handle; }

private:
    void PlayCode(int32_t code);

    bool m_active = false;
    const uint8_t* m_half = nullptr;
    int16_t m_taken[kBanks] = {-1, -1, -1, -1, -1, -1};
    SoundHandle m_handle;
    int32_t m_codes[kMaxCodes] = {};
    int m_count = 0;
    int m_next = 0;
};

TAMSOL_SERVICE_TYPE(EService_SpeechQueue, SpeechQueue);
