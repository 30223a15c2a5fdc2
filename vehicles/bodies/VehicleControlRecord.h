#pragma once

#include <cstdint>

/// What drives a vehicle for one world step: the player's operator, the vehicle AI or a mission
/// hands one record per step to VehicleBody::ApplyControls.
struct VehicleControlRecord
{
    /// −1 to 1: positive accelerates, negative brakes and reverses.
    float m_drive = 0.0f;
    float m_steer = 0.0f;
    /// The second drive value (burn-out).
    float m_burnOut = 0.0f;
    /// 1 while the horn is held, else 0.
    float m_horn = 0.0f;
    /// Lean forward and back (motorbikes).
    float m_lean = 0.0f;
    uint8_t m_handbrake = 0;
    uint8_t m_boost = 0;
    uint8_t m_action = 0;
    uint8_t m_reversing = 0;
};

/// How far two values of matching records may lie apart (exclusive).
inline constexpr float kControlMatchTolerance = 0.0625f;

/// Two records match when drive, steer, burn-out, horn and lean each differ by less than
/// kControlMatchTolerance and their handbrake and reversing bytes are equal; boost and action are
/// not compared. A value that is not a number matches nothing.
bool ControlRecordsMatch(const VehicleControlRecord& a, const VehicleControlRecord& b);

/// Control loss after a head-on hit: while `stunTimer` and `stunTotal` are both above 0, drive and
/// burn-out become c × value with c = 1 − stunTimer / stunTotal wherever that is not larger than
/// the value, so a positive value is scaled down and a negative one stays.
void ApplyControlLoss(VehicleControlRecord& record, float stunTimer, float stunTotal);
