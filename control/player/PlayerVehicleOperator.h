#pragma once

#include "control/player/VehicleOperator.h"
#include "vehicles/bodies/VehicleControlRecord.h"

#include <cstdint>

/// The player's driving (object type 316): steering, throttle and reverse, handbrake, horn, the
/// burn-out latch and boost, read from the context each world step and handed to the vehicle.
class PlayerVehicleOperator final : public VehicleOperator
{
public:
    static constexpr float kStepSeconds = 1.0f / 120.0f;
    /// A second press of Accelerate while the timer runs below this latches the burn-out.
    static constexpr float kSecondPressTimer = 0.4f;
    static constexpr float kPressTimer = 0.5f;
    /// Below this speed steering is stronger, fully so below kFullSteerBoostSpeed.
    static constexpr float kSteerBoostSpeed = 10.0f;
    static constexpr float kFullSteerBoostSpeed = 5.0f;
    static constexpr float kSteerBoost = 0.45454547f;

    void Update() override;
    void Attach(VehicleBody* vehicle, InputContext* source) override;

    /// The record of the last update.
    const VehicleControlRecord& GetLastControls() const { return m_last; }
    bool IsBurnOutLatched() const { return m_latched != 0; }
    /// The factor steering is multiplied by at the speed.
    static float SteerFactor(float speed);

private:
    VehicleBody* m_vehicle = nullptr;
    InputContext* m_source = nullptr;
    uint8_t m_motorbike = 0;
    float m_timer = 0.0f;
    uint8_t m_latched = 0;
    uint8_t m_fresh = 0;
    uint8_t m_wasAccelerating = 0;
    VehicleControlRecord m_last;
};
