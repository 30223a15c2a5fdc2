/*
 * Turns the input context's action values into one control record per step and applies it to the
 * vehicle. Each Update detects a fresh press of Accelerate, settles burn-out, steering and boost,
 * and combines the two pedals into a single drive value. The press timer and the latch carry over
 * between steps, so Attach clears them for a new vehicle.
 */
#include "control/player/PlayerVehicleOperator.h"

#include "control/player/PlayerObjectTypes.h"
#include "core/input/InputActions.h"
#include "core/input/InputContext.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleObjectTypes.h"
#include "vehicles/bodies/VehicleBody.h"

#include <algorithm>
#include <cmath>

namespace
{
/// The definition's switch that lets the handbrake keep the burn-out.
constexpr int32_t kHandbrakeBurnOutSwitch = 213;

bool HandbrakeKeepsBurnOut(const VehicleBody* vehicle)
{
    const VehicleDefinition* const definition = vehicle != nullptr ? vehicle->GetDefinition() : nullptr;
    return definition != nullptr && definition->GetSwitch(kHandbrakeBurnOutSwitch);
}
} // namespace

// Steering gain by speed, the same forwards and backwards. The 0.2 is 1 / (10 - 5), which makes
// the boost fade linearly: 7.5 gives a share of 0.5 and a factor of about 1.227, standstill gives
// about 1.455, and 10 or more gives 1.
float PlayerVehicleOperator::SteerFactor(float speed)
{
    const float v = std::fabs(speed);
    if (!(v < kSteerBoostSpeed))
        return 1.0f;
    const float share = v < kFullSteerBoostSpeed ? 1.0f : (kSteerBoostSpeed - v) * 0.2f;
    return 1.0f + share * kSteerBoost;
}

void PlayerVehicleOperator::Attach(VehicleBody* vehicle, InputContext* source)
{
    m_vehicle = vehicle;
    m_source = source;
    const VehicleDefinition* const definition = vehicle != nullptr ? vehicle->GetDefinition() : nullptr;
    m_motorbike = definition != nullptr && definition->GetDynamicsType() == EVehicleObjectType_MotorbikeDynamics;
    m_timer = 0.0f;
    m_latched = 0;
    m_fresh = 0;
    // If Accelerate is already held when attaching, the first update therefore takes it as a fresh
    // press.
    m_wasAccelerating = 0;
}

void PlayerVehicleOperator::Update()
{
    if (m_source == nullptr)
        return;
    InputContext& input = *m_source;
    const bool accelerating = input.IsActionActive(EInputAction_Vehicle_Accelerate);
    // Compared before the old state is overwritten in the next line; the other order would never
    // find a fresh press.
    m_fresh = accelerating && m_wasAccelerating == 0;
    m_wasAccelerating = accelerating;

    VehicleControlRecord record;
    record.m_handbrake = input.IsActionActive(EInputAction_Vehicle_HandBrake);
    const bool reversing = input.IsActionActive(EInputAction_Vehicle_Reverse);
    const float accelerate = input.GetActionValue(EInputAction_Vehicle_Accelerate);
    const float reverse = input.GetActionValue(EInputAction_Vehicle_Reverse);

    // Both pedals together make a burn-out as strong as the accelerator. Otherwise the burn-out
    // action decides, except that the handbrake suppresses it unless the definition's switch
    // allows both.
    if (!input.IsActionActive(EInputAction_Vehicle_BurnOut) && accelerating && reversing)
        record.m_burnOut = accelerate;
    else if (record.m_handbrake != 0 && !HandbrakeKeepsBurnOut(m_vehicle))
        record.m_burnOut = 0.0f;
    else
        record.m_burnOut = input.GetActionValue(EInputAction_Vehicle_BurnOut);

    record.m_steer = input.GetActionValue(EInputAction_Vehicle_Steer);
    record.m_lean = m_motorbike != 0 ? input.GetActionValue(EInputAction_Vehicle_LeanFB) : 0.0f;
    record.m_action = input.IsActionActive(EInputAction_Vehicle_Action1);

    // A second press of Accelerate soon after the first latches the burn-out until it is let go.
    if (m_latched != 0)
    {
        m_latched = accelerating;
        m_timer = 0.0f;
    }
    else
    {
        m_timer = std::max(m_timer - kStepSeconds, 0.0f);
        if (m_fresh != 0)
        {
            // A first press sets 0.5, which falls by 1/120 per step. A second press counts only
            // between roughly 0.1 and 0.5 seconds later; an earlier one just restarts the timer,
            // which ignores a bouncing button.
            if (m_timer >= kSecondPressTimer || m_timer <= 0.0f)
                m_timer = kPressTimer;
            else
            {
                m_latched = 1;
                m_timer = 0.0f;
            }
        }
    }
    record.m_boost = m_latched != 0 || (input.IsActionActive(EInputAction_Vehicle_Nitro) && accelerating);

    // The result is not clamped here: full steering at standstill leaves as about 1.455.
    if (m_vehicle != nullptr)
        record.m_steer *= SteerFactor(m_vehicle->GetSpeed());

    float throttle = 0.0f;
    if (reversing)
    {
        // With both pedals the forward part is at least the reverse part: accelerate 1 and reverse
        // 0.5 give 0.5, and 0.5 against 0.8 gives 0. The reversing flag is set all the same.
        throttle = -std::max(reverse, 0.0f);
        if (accelerating)
            throttle += std::min(std::max(accelerate, reverse), 1.0f);
        record.m_reversing = 1;
    }
    else
    {
        throttle = accelerate;
        record.m_reversing = 0;
    }
    record.m_drive = std::clamp(throttle, -1.0f, 1.0f);
    record.m_horn = input.IsActionActive(EInputAction_Vehicle_Horn) ? 1.0f : 0.0f;

    m_last = record;
    if (m_vehicle != nullptr)
        m_vehicle->ApplyControls(record);
}

static const StaticRegistration s_registration{[] {
    DeclarePooledType<PlayerVehicleOperator>(EObjectPool_InputDescribers);
    RegisterObjectType(&CreateInPool<PlayerVehicleOperator, EObjectPool_InputDescribers, VehicleOperator>,
                       EPlayerObjectType_PlayerVehicleOperator);
}};
