/*
 * Keeps the latest controls, damage and part states, updating them only while recording is on.
 */
#include "vehicles/bodies/ControlRecorder.h"

void ControlRecorder::Record(const VehicleControlRecord& record)
{
    // Past the time window controls stop updating, while damage and parts still do.
    if (IsRecording() && m_time < kRecordWindow && !ControlRecordsMatch(record, m_last))
        m_last = record;
}

void ControlRecorder::RecordDamage(float damage)
{
    if (IsRecording())
        m_damage = damage;
}

void ControlRecorder::RecordPart(int32_t slot, float sideDamageA, float sideDamageB, int32_t state)
{
    if (!IsRecording() || slot < 0 || slot >= kPartCount)
        return;
    m_parts[slot] = PartEntry{sideDamageA, sideDamageB, state, 0};
}
