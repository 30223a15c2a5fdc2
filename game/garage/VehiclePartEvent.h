#pragma once

#include <cstdint>

class VehicleBody;
struct VehicleMessage;

/// The record through which a vehicle's part is told of damage: kind 26, the part's index in the
/// vehicle's model, two amounts, an extra value and a flag byte.
struct VehiclePartEvent
{
    static constexpr uint32_t kKind = 26;

    uint32_t m_kind = kKind;
    int32_t m_partIndex = -1;
    float m_amountA = 0.0f;
    float m_amountB = 0.0f;
    int32_t m_extra = 0;
    uint8_t m_flag = 0;

    void Init(int32_t partIndex, float amountA, float amountB, int32_t extra, uint8_t flag);
    /// The record as a vehicle message (kind 26; the index, the amounts, the extra value and the
    /// flag in words 1-5).
    void WriteMessage(VehicleMessage& out) const;
};
