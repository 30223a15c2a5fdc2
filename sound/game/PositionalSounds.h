#pragma once

#include "core/maths/Vector4.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTypes.h"
#include "sound/GameSoundData.h"
#include "sound/SoundHandle.h"

#include <cstdint>

/// Sounds placed in the world by id (service 100): each id has four variations taken in a fixed
/// cyclic order, an alternative cue, a vehicle-context cue and a cue that follows 90 steps later;
/// object sounds are chosen by an object kind.
class PositionalSounds final
{
public:
    static constexpr int kHandles = 24;
    static constexpr int kCueHandles = 2;
    static constexpr int kObjectHandles = 4;
    static constexpr int kDelayed = 3;
    static constexpr int kDelaySteps = 90;
    static constexpr uint32_t kEntryBytes = 48;
    static constexpr uint32_t kObjectBytes = 40;
    static constexpr uint32_t kVehicleCueBytes = 12;
    /// Header words of the game data.
    static constexpr uint32_t kPositionalCount = 36;
    static constexpr uint32_t kPositionalBlock = 40;
    static constexpr uint32_t kObjectCount = 44;
    static constexpr uint32_t kObjectBlock = 48;
    static constexpr uint8_t kNoVariation = 255;
    /// The variation order; it wraps at its end.
    static constexpr int kVariationOrder[] = {0, 1, 0, 3, 2, 1, 2, 2, 1, 3, 0, 1, 3, 0, 2, 1, 0, 2, 3, 1};

    PositionalSounds() = default;
    PositionalSounds(const PositionalSounds&) = delete;
    PositionalSounds& operator=(const PositionalSounds&) = delete;

    void Attach(const GameSoundData& data);
    void Clear();
    /// A variation of the id's sound at the position; its delayed cue follows 90 steps later.
    void PlayAt(const Vector4& position, int32_t id);
    void PlayAltCue(const Vector4& position, int32_t id);
    /// With the player's character riding a vehicle, the car's or the motorbike's cue of the
    /// vehicle cue record; otherwise the id's vehicle-context cue.
    void PlayVehicleSound(const Vector4& position, int32_t id);
    /// A variation of the first object sound whose kinds include `kind` (0-63); the object (a
    /// bullet's weapon type) does not choose the sound.
    void PlayOnObject(const Vector4& position, int32_t object, int32_t kind);
    void Update(const Vector4& listener, int counter);
    void UpdateAt(const Vector4& listener, int counter) { Update(listener, counter); }
    void StopAll();

    bool IsActive() const { return m_active; }
    uint32_t GetCount() const { return m_count; }
    const SoundHandle& GetHandle(int index) const { return m_handles[index]; }
    const SoundHandle& GetCueHandle(int index) const { return m_cueHandles[index]; }
    const SoundHandle& GetDelayedHandle(int index) const { return m_delayedHandles[index]; }
    const SoundHandle& GetObjectHandle(int index) const { return m_objectHandles[index]; }
    int GetVariationIndex() const { return m_variation; }

private:
    struct Delayed
    {
        Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
        int32_t m_id = 0;
        int32_t m_countdown = 0;
    };

    /// The entry of the id, or null.
    const uint8_t* FindEntry(int32_t id) const;
    static int NextVariation(int& index);

    bool m_active = false;
    const uint8_t* m_vehicleCues = nullptr;
    const uint8_t* m_entries = nullptr;
    uint32_t m_count = 0;
    const uint8_t* m_objects = nullptr;
    uint32_t m_objectCount = 0;
    SoundHandle m_handles[kHandles];
    SoundHandle m_cueHandles[kCueHandles];
    SoundHandle m_objectHandles[kObjectHandles];
    SoundHandle m_delayedHandles[kDelayed];
    int m_variation = 0;
    int m_objectVariation = 0;
    Delayed m_delayed[kDelayed];
};

TAMSOL_SERVICE_TYPE(EService_PositionalSounds, PositionalSounds);
