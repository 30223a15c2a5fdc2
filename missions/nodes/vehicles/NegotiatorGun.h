#pragma once

// The turning gun of the armoured "negotiator": it re-aims at the player once every 120 updates
// of all such guns together, turns toward that aim a little each update within a step budget, and
// says when a shot is due.
#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>

class NegotiatorGun
{
public:
    static constexpr int32_t kReaimPeriod = 120;
    /// The yaw per radian of the angle to the player.
    static constexpr float kAimScale = 0.31830987f * 3.14f;
    /// Beyond this turn the gun goes the other way round.
    static constexpr float kLongTurn = 2.0f;
    static constexpr float kTurnStep = 0.005f;
    static constexpr float kBudgetPerRadian = kTurnStep * 500.0f * 120.0f;
    static constexpr int32_t kBudgetPerUpdate = 4;
    static constexpr float kHalfTurn = 3.14f;
    static constexpr float kFullTurn = 6.28f;
    static constexpr float kEase = 0.03f;
    /// A shot needs the gun within this budget of its aim.
    static constexpr int32_t kFiringBudget = 3;
    static constexpr float kStepsPerSecond = 120.0f;
    /// The aim never points lower than this (radians).
    static constexpr float kLowestAim = -0.21f;
    /// Shots start this far along the aim.
    static constexpr float kMuzzleClearance = 2.5f;

    /// The shared re-aim counter: 0 on the update that re-aims; wraps at 120.
    static int32_t& SharedCounter();

    /// The wanted yaw toward a point from a vehicle's matrix (row 0 right, 1 up, 2 forward, 3
    /// position): the angle off the forward axis in the ground plane, scaled, negative to the left.
    static float AimYaw(const Matrix44& vehicle, const Vector4& target);
    /// The unit aim from the muzzle to the target, raised to no lower than -0.21 rad.
    static Vector4 AimDirection(const Vector4& muzzle, const Vector4& target);

    /// Sets the wanted yaw and the step budget for the turn to it.
    void Reaim(float wanted);
    /// One update's turn; true when the gun turned (the part is to be set to GetYaw).
    bool Turn();
    /// One update of the firing counter at the rate (seconds between shots); true when a shot is
    /// due (the gun near its aim and the weapon ready), which restarts the counter.
    bool CountToShot(float rateSeconds, bool weaponReady);

    float GetYaw() const { return m_yaw; }
    float GetWantedYaw() const { return m_wanted; }
    int32_t GetBudget() const { return m_budget; }

private:
    float m_yaw = 0.0f;
    float m_wanted = 0.0f;
    int32_t m_budget = 0;
    int32_t m_fireCounter = 0;
};
