#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>

class VehicleBody;

/// The chase camera's frame source: a frame d behind the vehicle along a desired direction, raised
/// by the slope of the definition's anchor point, that swings forward after a sharp slowdown.
class AnchorFollower
{
public:
    /// Anchor parameters: distance, height, the definition's camera value, field-of-view value.
    struct Parameters
    {
        float m_distance = 0.0f;
        float m_height = 0.0f;
        float m_third = 0.0f;
        float m_fieldOfView = 0.0f;
    };

    static constexpr float kLeastDistance = 0.5f;
    static constexpr float kGreatestDistance = 100.0f;
    static constexpr float kGreatestHeight = 50.0f;
    static constexpr float kCloseDistanceFactor = 0.7f;
    static constexpr float kLeastFieldOfView = 0.3f;
    /// Speed effect: above this speed (m/s) the factor grows, up to this much speed beyond it.
    static constexpr float kSpeedEffectStart = 13.4f;
    static constexpr float kSpeedEffectRange = 62.58f;
    static constexpr float kSpeedEffectScale = 0.020333469f;

    /// The parameters of an anchor of the vehicle (17 the chase camera's, 24 the close one's).
    static Parameters ComputeParameters(const VehicleBody& vehicle, int32_t anchor);
    /// The speed factor of a velocity (0 when the speed effects are off).
    static float SpeedFactor(const Vector4& velocity, bool speedEffects);

    void Init(VehicleBody* vehicle, int32_t anchor);
    /// Keeps the previous direction as the last valid one when it was not near vertical.
    void SetDirection(const Vector4& direction);
    void Update(bool speedEffects);

    const Matrix44& GetFrame() const { return m_frame; }
    Matrix44& GetFrameForUpdate() { return m_frame; }
    const Parameters& GetParameters() const { return m_parameters; }
    float GetSpeedFactor() const { return m_speedFactor; }
    const Vector4& GetDesiredDirection() const { return m_desired; }

private:
    void BuildFrame(const Vector4& base);

    VehicleBody* m_vehicle = nullptr;
    Vector4 m_desired{0.0f, 0.0f, 1.0f, 0.0f};
    Vector4 m_lastValid{0.0f, 0.0f, 1.0f, 0.0f};
    Parameters m_parameters;
    Matrix44 m_frame = Matrix44::Identity();
    Matrix44 m_previousFrame = Matrix44::Identity();
    float m_slowdownFilter = 0.0f;
    Vector4 m_lastPosition{0.0f, 0.0f, 0.0f, 1.0f};
    float m_lastStepDistance = 0.0f;
    Vector4 m_velocityDirection{0.0f, 0.0f, 0.0f, 0.0f};
    float m_speedFactor = 0.0f;
};
