#pragma once

#include <cstdint>

/// The limits of a seated character's aim: the yaw edges either side of the seat's forward axis,
/// a tilt taken off both, and a range. The fields after the range flag feed a score the selections
/// ignore.
struct AimWindow
{
    float m_edgeA = 0.0f;
    float m_tilt = 0.0f;
    float m_edgeB = 0.0f;
    float m_minimumCosine = 0.0f;
    bool m_rangeLimited = true;
    bool m_secondFlag = false;
    float m_scoreValue1 = 1.0f;
    float m_finalYaw = 0.0f;
    float m_minimumRange = 0.0f;
    float m_maximumRange = 100.0f;
    float m_scoreValue2 = 1.0f;
    int32_t m_sideMode = 0;
    float m_weight = 0.35f;
};
