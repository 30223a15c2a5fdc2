#pragma once

#include "vehicles/dynamics/WheelEffects.h"

#include <cstdint>

/// What a car's wheel effects read of one wheel at a tick.
struct CarWheelEffectInput
{
    bool m_present = false;
    /// EWheelFlag bits.
    uint32_t m_flags = 0;
    float m_compression = 0.0f;
    int32_t m_surface = -1;
    /// The contact point blended between the previous and the current sub-step.
    Vector4 m_point{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_contactVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_normal{0.0f, 1.0f, 0.0f, 0.0f};
    float m_lateralSlip = 0.0f;
    /// How deep the chassis corner over the wheel lies under water (0 dry).
    float m_depth = 0.0f;
};

/// What a car's wheel effects read of the car at a tick.
struct CarEffectInput
{
    static constexpr int32_t kWheels = 8;
    CarWheelEffectInput m_wheels[kWheels];
    Matrix44 m_transform = Matrix44::Identity();
    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    /// Signed, along the body's forward axis.
    float m_forwardSpeed = 0.0f;
    float m_bodySpeed = 0.0f;
    float m_rearWheelSpeed = 0.0f;
    /// A rear wheel (1 or 3) is locked.
    bool m_rearWheelLocked = false;
    bool m_brakeSlide = false;
    bool m_burnout = false;
    bool m_disabled = false;
    bool m_engineRunning = false;
    bool m_engineEverStarted = false;
    /// The body is near enough for marks (its draw state or physics level below 8).
    bool m_near = true;
};

/// The wheel effects of a car: per wheel smoke, dust, skid strip, spray and a debris request, and
/// up to four exhausts. The car ticks them every 1/60 s inside its step and lays the strips and the
/// debris bursts after the physics step (UpdateWheelEffects).
class CarWheelEffects final : public EffectOwner
{
public:
    static constexpr int32_t kWheels = CarEffectInput::kWheels;
    static constexpr float kTick = 1.0f / 60.0f;
    /// A chassis corner deeper than this under water makes no effects.
    static constexpr float kWaterDepth = 0.2f;
    static constexpr float kTouchCompression = 0.001f;

    CarWheelEffects() = default;
    ~CarWheelEffects() override;
    CarWheelEffects(const CarWheelEffects&) = delete;
    CarWheelEffects& operator=(const CarWheelEffects&) = delete;

    /// The slide intensity V (0..1) of a car.
    static float SlideIntensity(const CarEffectInput& input);
    /// One tick: hides every effect, then takes, places and shows what the wheels make now.
    void Tick(const CarEffectInput& input, const VehicleDefinition& definition, VehicleBody& body);
    /// After the physics step: the strips get their next points and the debris requests burst into
    /// sparks. `drops` are the interpolated suspension drops (compression minus the rest sag).
    void LayStrips(const CarEffectInput& input, const VehicleDefinition& definition, const Matrix44& bodyMatrix,
                   const float (&drops)[kWheels], bool sparksAllowed);
    /// Every visible flag cleared (dynamics events 2 and 4).
    void Hide();
    /// Every effect given back (sleep, detach, destruction).
    void ReleaseAll();

    const WheelEffectSet& GetWheel(int32_t slot) const { return m_wheels[slot]; }
    const ExhaustSet& GetExhausts() const { return m_exhausts; }
    bool HasDebrisRequest(int32_t slot) const { return m_debris[slot] != 0; }
    bool HoldsAny() const;
    float GetLastIntensity() const { return m_intensity; }
    /// How much the car's effects matter when the pools run dry: the player's car most.
    int32_t GetEffectPriority() const override { return m_effectPriority; }
    void SetEffectPriority(int32_t priority) { m_effectPriority = priority; }

private:
    WheelEffectSet m_wheels[kWheels];
    uint8_t m_debris[kWheels] = {};
    ExhaustSet m_exhausts;
    float m_intensity = 0.0f;
    int32_t m_effectPriority = EffectOwner::kVehiclePriority;
};
