#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/RandomGenerator.h"
#include "core/maths/Vector4.h"

#include <cstdint>

class RenderView;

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
    /// Flame points: at most four; the level's look-up key of the flame model; the request's sort
    /// depth and flags.
    static constexpr int32_t kMaxFlamePoints = 4;
    static constexpr uint32_t kFlameModelKey = 99;
    static constexpr float kFlameSortDepth = 30.0f;
    static constexpr uint32_t kFlameDrawFlags = 1;

    /// Where the flames burn, moved with the vehicle each step.
    struct FlamePoint
    {
        Vector4 m_previous{0.0f, 0.0f, 0.0f, 1.0f};
        Vector4 m_current{0.0f, 0.0f, 0.0f, 1.0f};
        Matrix44 m_matrix = Matrix44::Identity();
    };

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
    const FlamePoint& GetPoint(int32_t i) const { return m_points[i]; }
    void ClearPoints() { m_pointCount = 0; }
    /// The vehicle's flame points (its frame) carried into the world by its matrix; each point's
    /// previous position is where it was last step (where it is now when it was not burning).
    void TakePoints(const Matrix44& vehicle, const Vector4* points, int32_t count);
    /// A draw of the flame model at every point, placed between its previous and current position
    /// by the game clock's fraction; nothing when the level has no flame model.
    void Draw(RenderView& view, float fraction) const;

private:
    void Release();
    void Burn(float speed);

    float m_widening = 0.0f;
    float m_scale = 1.0f;
    float m_angles[3] = {};
    Vector4 m_shake{0.0f, 0.0f, 0.0f, 0.0f};
    EState m_state = EState_Rest;
    int32_t m_pointCount = 0;
    FlamePoint m_points[kMaxFlamePoints];
    bool m_speedEffectsOn = true;
    RandomGenerator m_random{RandomGenerator::kDefaultSeed};
};
