#pragma once

#include <cstdint>

/// What a turret's operator asks for in one step.
struct TurretInput
{
    float m_yawRate = 0.0f;
    float m_pitchRate = 0.0f;
    uint8_t m_fire = 0;
};
