#pragma once

#include "vehicles/dynamics/DynamicsRecords.h"

#include <cstdint>

/// What sounds and the HUD read of a vehicle (VehicleBody::FillStatus): the dynamics' part, then the
/// body's own values. A wrecked vehicle reports only its wreck: every value 0, the height −500 and
/// the wrecked byte 1.
struct VehicleStatus
{
    static constexpr int32_t kWheelCount = 8;
    static constexpr int32_t kNoNode = 999;
    static constexpr float kWreckedHeight = -500.0f;

    DynamicsStatus m_dynamics;
    float m_controlAux = 0.0f;
    /// No writer but the zeroing; their meaning is the reader's.
    float m_spare[2] = {};
    float m_variation = 0.0f;
    uint8_t m_wrecked = 0;
    uint8_t m_glassBroke = 0;
    uint8_t m_glassCracked = 0;
    uint8_t m_disabled = 0;
    uint8_t m_siren = 0;
    float m_fireLevel = 0.0f;
    /// The node last closed (a door shut), reported once; kNoNode for none.
    int32_t m_lastClosedNode = kNoNode;
    /// Per wheel: the tyre-flat byte, then the wheel-lost byte.
    uint8_t m_wheelBytes[kWheelCount][2] = {};
    uint8_t m_boost = 0;
};
