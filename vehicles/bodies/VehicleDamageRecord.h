#pragma once

#include <cstdint>

/// The whole damage picture of a vehicle, filled by its message kind 50: per part slot the side
/// damages, state, glass level and crack sum, the broken bytes of the switched nodes, and per wheel
/// the tyre-flat and wheel-lost bytes. Entries the vehicle has no part or node for keep what the
/// caller put there; the crack sums are written only while the vehicle holds its mark store.
struct VehicleDamageRecord
{
    static constexpr int32_t kPartCount = 20;
    static constexpr int32_t kLightCount = 20;
    static constexpr int32_t kWheelCount = 8;

    float m_sideDamage[kPartCount][2] = {};
    int32_t m_partStates[kPartCount] = {};
    int32_t m_glassLevels[kPartCount] = {};
    uint8_t m_lightBroken[kLightCount] = {};
    uint8_t m_tyreFlat[kWheelCount] = {};
    uint8_t m_wheelLost[kWheelCount] = {};
    int32_t m_crackSums[kPartCount] = {};
};
