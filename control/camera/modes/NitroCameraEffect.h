#pragma once

#include "core/maths/RandomGenerator.h"
#include "core/maths/Vector4.h"

#include <cstdint>

/// The nitro view: while nitro burns on a moving vehicle the view widens, then pulls in with a
/// small shake, holds, and on release eases back to rest.
class NitroCameraEffect
{
public:
    enum EState : int32_t
    {
        EState_Rest = 0,
        EState_Widening = 1,
        EState_Shaking = 2,
        EState_Holding = 3,
        EState_Releasing = 4,
    };

    static constexpr float kLeastSpeed = 5.0f;
    static constexpr float kWidest = 0.2f;
    static constexpr float kNarrowest = 0.9f;
    static constexpr float kWidenStep = 1.0f / 120.0f;
    static constexpr float kNarrowStep = 1.0f / 480.0f;
    static constexpr float kReleaseWidenStep = 1.0f / 240.0f;

    /// One world step: `nitro` while the vehicle burns nitro, at `speed`; `speedEffectsOn` is the
    /// profile's switch (without it nitro starts nothing).
    void Step(bool nitro, float speed, bool speedEffectsOn);
    /// The view's scale and widening; at rest (1 and 0) while the speed effects are off.
    float GetScale() const { return m_speedEffectsOn ? m_scale : 1.0f; }
    float GetWidening() const { return m_speedEffectsOn ? m_widening : 0.0f; }
    EState GetState() const { return m_state; }
    const Vector4& GetShakeVector() const { return m_shake; }
    /// Flame points of the vehicle's nitro; the camera drops them when the player leaves it.
    int32_t GetPointCount() const { return m_pointCount; }
    void ClearPoints() { m_pointCount = 0; }

private:
    void Release();
    void Burn(float speed);

    float m_widening = 0.0f;
    float m_scale = 1.0f;
    float m_angles[3] = {};
    Vector4 m_shake{0.0f, 0.0f, 0.0f, 0.0f};
    EState m_state = EState_Rest;
    int32_t m_pointCount = 0;
    bool m_speedEffectsOn = true;
    RandomGenerator m_random{RandomGenerator::kDefaultSeed};
};
