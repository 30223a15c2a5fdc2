#pragma once

#include "core/maths/Vector4.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"
#include "sound/GameSoundData.h"
#include "sound/SoundHandle.h"

#include <cstdint>

/// The one sound of the era that the police units play and move (service 98).
class AiOneShotSounds final
{
public:
    static constexpr uint32_t kRecordField = 96;
    static constexpr uint32_t kRecordBytes = 8;

    /// Takes the era's sound (0 the past, 1 the present); none without the record. Disarms.
    void Attach(const GameSoundData& data, int era);
    void Play(const Vector4& position);
    void Stop();
    /// Moves the sound while it plays; otherwise plays it when armed. Disarms.
    void PlayOrMove(const Vector4& position);
    /// Stops it, arming it exactly while the world is frozen (it starts again after the freeze).
    void StopAll();
    void Shutdown();
    void Clear() { Shutdown(); }
    void UpdateAt(const Vector4&, int) {}

    bool IsArmed() const { return m_armed; }
    const SoundHandle& GetHandle() const { return m_handle; }

private:
    SoundHandle m_handle;
    int16_t m_bank = -1;
    int8_t m_sound = -1;
    uint8_t m_volume = 0;
    bool m_armed = false;
};

TAMSOL_SERVICE_TYPE(EService_AiOneShotSounds, AiOneShotSounds);
