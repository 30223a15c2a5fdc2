#pragma once

#include "vehicles/dynamics/WheelEffects.h"

#include <cstdint>

/// What a motorbike's rear-wheel effects read at a step.
struct MotorbikeEffectInput
{
    /// The tyre squeal (VehicleDynamics::GetTyreSqueal with true), 0..0.9.
    float m_squeal = 0.0f;
    bool m_rearBurst = false;
    int32_t m_rearSurface = -1;
    float m_rearCompression = 0.0f;
    /// The rear contact point blended between the previous and the current sub-step.
    Vector4 m_rearPoint{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_rearNormal{0.0f, 1.0f, 0.0f, 0.0f};
    Vector4 m_rearContactVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    /// The rear wheel's spin.
    float m_rearSpin = 0.0f;
    bool m_rearLock = false;
    Matrix44 m_transform = Matrix44::Identity();
    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    float m_bodySpeed = 0.0f;
    bool m_sunk = false;
    bool m_engineRunning = false;
    bool m_engineEverStarted = false;
};

/// The effects of a motorbike's rear wheel (smoke, dust, spray, a skid strip) and its exhausts,
/// stepped every world step.
class MotorbikeWheelEffects final : public EffectOwner
{
public:
    static constexpr float kStartCounter = 12.0f;
    static constexpr float kTopCounter = 127.0f;
    static constexpr float kCounterRise = 0.15972222f;
    static constexpr float kCounterFall = 0.9583333f;
    /// Below this speed a smoking tyre thickens its smoke.
    static constexpr float kBurnoutSpeed = 1.388889f;
    static constexpr float kSmokeSqueal = 0.8f;
    static constexpr float kMarkSqueal = 0.3f;
    static constexpr float kStripWidth = 0.07f;
    static constexpr float kStep = 1.0f / 120.0f;
    /// The skid mark fades by this much of a second each step.
    static constexpr float kFadeStep = 1.0f / 60.0f;

    MotorbikeWheelEffects() = default;
    ~MotorbikeWheelEffects() override;
    /// A bike's effects matter as any vehicle's when the pools run dry.
    int32_t GetEffectPriority() const override { return EffectOwner::kVehiclePriority; }
    MotorbikeWheelEffects(const MotorbikeWheelEffects&) = delete;
    MotorbikeWheelEffects& operator=(const MotorbikeWheelEffects&) = delete;

    /// The smoke's alpha (0-255) for a counter: counter / 64 x 255, held to 255 before it becomes a byte.
    static float SmokeAlpha(float counter);
    /// The skid strip's alpha for a squeal: max(1 - (1 - s)^2, 0.5).
    static float MarkAlpha(float squeal);
    /// One world step.
    void Step(const MotorbikeEffectInput& input, const VehicleDefinition& definition, VehicleBody& body);
    /// After the physics step: the rear strip's next point.
    void LayStrip(const MotorbikeEffectInput& input);
    void Hide();
    void ReleaseAll();
    /// Back to creation: nothing held, the counter at its start.
    void Reset();

    float GetSmokeCounter() const { return m_smokeCounter; }
    const WheelEffectSet& GetRear() const { return m_rear; }
    const ExhaustSet& GetExhausts() const { return m_exhausts; }
    bool HoldsAny() const { return m_rear.HoldsAny() || m_exhausts.HoldsAny(); }

private:
    WheelEffectSet m_rear;
    ExhaustSet m_exhausts;
    float m_smokeCounter = kStartCounter;
};
