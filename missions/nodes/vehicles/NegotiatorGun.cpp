/*
 * Does the aiming, turning and shot timing of the gun without touching the vehicle or the weapon.
 * Reaim turns a wanted yaw into a step budget, Turn spends that budget while moving the yaw, and
 * CountToShot reads what is left of it to tell whether the gun has settled.
 */
#include "missions/nodes/vehicles/NegotiatorGun.h"

#include <algorithm>
#include <cmath>

int32_t& NegotiatorGun::SharedCounter()
{
    static int32_t s_counter = 0;
    return s_counter;
}

float NegotiatorGun::AimYaw(const Matrix44& vehicle, const Vector4& target)
{
    const Vector4& right = vehicle.m_rows[0];
    const Vector4& forward = vehicle.m_rows[2];
    Vector4 toTarget = target.Subtract(vehicle.m_rows[3]);
    toTarget.w = 0.0f;
    // Into the vehicle's ground plane.
    const float along = toTarget.Dot3(forward);
    const float across = toTarget.Dot3(right);
    // A target straight above, below or at the origin has no direction in the plane, and the
    // division below would be by zero.
    if (along == 0.0f && across == 0.0f)
        return 0.0f;
    // The clamp keeps rounding from pushing the cosine outside acos's range. acos gives no side,
    // so the sign comes from the right axis.
    const float angle = std::acos(std::clamp(along / std::sqrt(along * along + across * across), -1.0f, 1.0f));
    const float yaw = angle * kAimScale;
    return across < 0.0f ? -yaw : yaw;
}

Vector4 NegotiatorGun::AimDirection(const Vector4& muzzle, const Vector4& target)
{
    Vector4 aim = target.Subtract(muzzle);
    aim.w = 0.0f;
    const float level = std::sqrt(aim.x * aim.x + aim.z * aim.z);
    // The lowest allowed drop for this level distance: at 10 units, tan(0.21) * 10 gives about
    // 2.13 below the muzzle. Only the height is raised; the level direction stays.
    const float lowest = -std::tan(-kLowestAim) * level;
    if (aim.y < lowest)
        aim.y = lowest;
    const float length = aim.Length3();
    if (length <= 0.0f)
        return Vector4{0.0f, 0.0f, 1.0f, 0.0f};
    return aim.Scale3(1.0f / length);
}

void NegotiatorGun::Reaim(float wanted)
{
    m_wanted = wanted;
    float turn = m_wanted - m_yaw;
    if (std::fabs(turn) > kLongTurn)
    {
        turn = (kLongTurn - std::fabs(m_wanted)) + (kLongTurn - std::fabs(m_yaw));
        if (m_yaw < 0.0f)
            turn = -turn;
    }
    // About 300 per radian, so a turn of 0.5 gives some 150, which Turn spends in about 38 updates
    // at 4 each.
    m_budget = int32_t(std::fabs(turn) * kBudgetPerRadian);
}

bool NegotiatorGun::Turn()
{
    if (m_budget < 1)
        return false;
    m_budget = std::max(0, m_budget - kBudgetPerUpdate);
    // Shifts the yaw by a full turn so that the gun crosses the rear: from 3.0 to a wanted -3.0 it
    // becomes -3.28 and has only 0.28 to go.
    if (m_yaw - m_wanted > kHalfTurn)
        m_yaw -= kFullTurn;
    else if (m_wanted - m_yaw > kHalfTurn)
        m_yaw += kFullTurn;
    const float difference = m_wanted - m_yaw;
    if (std::fabs(difference) <= kTurnStep)
        m_yaw = m_wanted;
    else
        m_yaw += difference > 0.0f ? kTurnStep : -kTurnStep;
    // On top of the fixed step, closes 3% of the remaining gap, so long turns run faster and slow
    // down near the aim.
    m_yaw += kEase * (m_wanted - m_yaw);
    return true;
}

bool NegotiatorGun::CountToShot(float rateSeconds, bool weaponReady)
{
    // At 2 seconds the counter climbs to 240 and waits there, so a shot held back by the budget or
    // the weapon goes off as soon as both allow it.
    if (float(m_fireCounter) < rateSeconds * kStepsPerSecond)
    {
        ++m_fireCounter;
        if (float(m_fireCounter) < rateSeconds * kStepsPerSecond)
            return false;
    }
    if (m_budget > kFiringBudget || !weaponReady)
        return false;
    m_fireCounter = 0;
    return true;
}
