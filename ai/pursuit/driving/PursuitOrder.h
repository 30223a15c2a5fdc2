#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

/// One driving goal a group gives a member: where to go, what to aim at, with which heading and
/// speed, how hard to drive and steer, on which cell class and of which kind. An order whose
/// new-order byte is set makes the driving restart its arrival bookkeeping.
struct PursuitOrder
{
    static constexpr float kNoHeading = 4.0f;

    Vector4 m_destination{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_targetPoint{0.0f, 0.0f, 0.0f, 1.0f};
    float m_heading = kNoHeading;
    float m_speed = 0.0f;
    float m_driveScale = 1.0f;
    float m_steerScale = 1.0f;
    uint8_t m_cellClass = 7;
    int32_t m_kind = 1;
    uint8_t m_newOrder = 0;
};
