#pragma once

/// The driving controller's fixed tuning, in one block.
struct DrivingTuning
{
    /// The turn-around starts when its condition held on more than this many outputs in a row.
    int m_turnAroundConfirmations = 1;
    float m_driftSteerGain = 0.7f;
    /// Braking distance = factor × speed².
    float m_brakingDistanceFactor = 0.25f;
    float m_lookAheadTime = 0.5f;
    float m_leadFactorForward = 0.390625f;
    float m_leadFactorReverse = 0.25f;
    float m_carrotMisalignment = 0.2f * 3.14159265f;
    float m_turnAroundBearing = 0.232f * 3.14159265f;
    float m_turnAroundCarrotHeading = 0.11666667f * 3.14159265f;
    float m_turnAroundExitDriftPerSpeed = 0.002f;
    float m_turnAroundExitBearing = 0.12732396f * 3.14159265f;
    float m_speedGain = 10.0f;
};

inline constexpr DrivingTuning kDrivingTuning{};
