#pragma once

#include "core/maths/Vector4.h"

/// Keeps a vehicle from climbing far above the ground: between 20 and 100 m above it a rising
/// vehicle is slowed more the higher it is (fully at 32 m), and at 100 m or more a player's vehicle
/// turns back once (its horizontal velocity is mirrored).
class HeightGuard
{
public:
    static constexpr float kStep = 1.0f / 120.0f;
    static constexpr float kLowHeight = 20.0f;
    static constexpr float kFullHeight = 32.0f;
    static constexpr float kTurnBackHeight = 100.0f;

    /// The ground heights under the vehicle: the ground and a second surface (kNoSurface for none).
    struct Heights
    {
        static constexpr float kNoSurface = -500.0f;

        float m_ground = kNoSurface;
        float m_second = kNoSurface;
    };

    /// One step at height `y` over the given heights; changes `velocity` where the guard acts.
    /// `mayTurnBack`: the vehicle is one the guard turns back at 100 m. True when it changed the velocity.
    bool Apply(float y, const Heights& heights, bool mayTurnBack, Vector4& velocity);

    bool IsAboveGround() const { return m_aboveGround; }
    float GetBlend() const { return m_blend; }
    void SetBlend(float blend) { m_blend = blend; }
    bool HasTurnedBack() const { return m_turnedBack; }
    void Reset();

private:
    float m_blend = 0.0f;
    bool m_aboveGround = false;
    bool m_turnedBack = false;
};
