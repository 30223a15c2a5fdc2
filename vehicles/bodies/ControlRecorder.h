#pragma once

#include "vehicles/bodies/VehicleControlRecord.h"

#include <cstdint>

/// Listens to one vehicle: keeps the last control record that differs noticeably from the one
/// before, the vehicle's damage level and its part damage values. Attached from outside with
/// VehicleBody::SetControlRecorder; the vehicle writes into it only while it records (mode 0).
class ControlRecorder
{
public:
    enum EMode : int32_t
    {
        EMode_Recording = 0,
        /// While replaying, impacts do no damage.
        EMode_Replaying = 1,
    };
    static constexpr int32_t kPartCount = 20;
    /// A record is only stored while the time since the last stored one is below this.
    static constexpr float kRecordWindow = 0.06666667f;

    struct PartEntry
    {
        float m_sideDamageA = 0.0f;
        float m_sideDamageB = 0.0f;
        int32_t m_state = 0;
        int32_t m_zero = 0;
    };

    bool IsRecording() const { return m_mode == EMode_Recording; }
    int32_t GetMode() const { return m_mode; }
    void SetMode(int32_t mode) { m_mode = mode; }

    /// Stores the record when recording, the time is below kRecordWindow and the record does not
    /// match the stored one.
    void Record(const VehicleControlRecord& record);
    /// Stores the damage level when recording.
    void RecordDamage(float damage);
    /// Stores a part entry when recording; a slot outside 0-19 is ignored.
    void RecordPart(int32_t slot, float sideDamageA, float sideDamageB, int32_t state);

    const VehicleControlRecord& GetLastRecord() const { return m_last; }
    const PartEntry& GetPart(int32_t slot) const { return m_parts[slot]; }
    float GetDamage() const { return m_damage; }
    /// Seconds since the last stored record, kept by the recorder's owner.
    float GetTime() const { return m_time; }
    void SetTime(float seconds) { m_time = seconds; }

private:
    int32_t m_mode = EMode_Recording;
    VehicleControlRecord m_last;
    PartEntry m_parts[kPartCount];
    float m_damage = 0.0f;
    float m_time = 0.0f;
};
