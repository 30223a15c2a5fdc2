/*
 * Describes to an input context how cars, motorbikes and tanks are controlled. Each scheme first
 * selects the in-game action service, then binds shaped sources for steering and similar controls,
 * and adds the remaining buttons by action number. The shaped sources are built on pointers to the
 * values that the service keeps. The base class owns the bound sources and deletes them with the
 * scheme.
 */
#include "control/player/ControlSchemes.h"

#include "control/player/PlayerObjectTypes.h"
#include "core/input/InputActionSource.h"
#include "core/input/InputActions.h"
#include "core/input/InputBinding.h"
#include "core/input/InputContext.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"

#include <iterator>

namespace
{
/// The driving buttons cars and motorbikes read as they stand, in the order they are added.
constexpr int kDrivingActions[] = {
    EInputAction_Vehicle_Accelerate, EInputAction_Vehicle_BurnOut, EInputAction_Vehicle_Horn,
    EInputAction_Vehicle_Reverse,    EInputAction_Vehicle_HandBrake, EInputAction_Vehicle_GetOut,
    EInputAction_Vehicle_Shoot,      EInputAction_Vehicle_LockOn,    EInputAction_Vehicle_Nitro,
    EInputAction_Vehicle_Action1,
};

/// The tank's plain buttons, in order.
constexpr int kTankActions[] = {
    EInputAction_Vehicle_BurnOut, EInputAction_Vehicle_HandBrake, EInputAction_Vehicle_GetOut,
    EInputAction_Vehicle_Horn,    EInputAction_Vehicle_Nitro,     EInputAction_Vehicle_Action1,
};
// An array of one, so that AddActions can take it; Bind adds it last, after the turret and gun
// axes.
constexpr int kTankFire[] = {EInputAction_Vehicle_Tank_Fire};

constexpr float kTankButtonScale = 1.0f;
} // namespace

VehicleControlScheme::~VehicleControlScheme()
{
    // The vector holds bare pointers, so the scheme must delete them itself. The class cannot be
    // copied, which keeps two schemes from deleting the same source.
    for (InputBindingObject* source : m_sources)
        delete source;
}

void VehicleControlScheme::SelectSimulationActions(InputContext* context)
{
    // AddActions passes bare action numbers that name no service, so the schemes make this call
    // before adding any.
    context->SetSourceService(EService_SimulationActionFlags);
}

const float* VehicleControlScheme::ActionValue(int action)
{
    auto* const domain = GetServiceInSlot<InputActionSource>(EService_SimulationActionFlags);
    const InputActionState* const state = domain != nullptr ? domain->GetActionState(action) : nullptr;
    // Gives the address of the value inside the service's state, not a copy, so that state must
    // outlive whatever keeps the pointer. A missing service and an action without a state both
    // give null.
    return state != nullptr ? &state->m_value : nullptr;
}

void VehicleControlScheme::AddActions(InputContext* context, const int* actions, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        context->AddSourceBinding(actions[i]);
}

// Takes ownership whatever the outcome, so callers must not delete the source or use it
// afterwards.
void VehicleControlScheme::BindSource(InputContext* context, InputBindingObject* source, int action)
{
    if (source == nullptr)
        return;
    // Stored before it is bound, so a source that finds no room is deleted without the context
    // ever seeing it. A tank binds five sources, the most of the three schemes, against a limit of
    // six.
    if (!m_sources.PushBack(source))
    {
        delete source;
        return;
    }
    context->BindValue(source, action);
}

InputBindingObject* VehicleControlScheme::MakeCombinedSteer(DigitalRateLimit rate)
{
    AnalogueFilter* const analogue = MakeBindingObject<AnalogueFilter>(ActionValue(EInputAction_Vehicle_Steer));
    InputAxisPairHandler* const digital = MakeBindingObject<InputAxisPairHandler>(
        ActionValue(EInputAction_Vehicle_Digital_Steer_Left), ActionValue(EInputAction_Vehicle_Digital_Steer_Right),
        rate);
    CombinedSteerSource* const steer = MakeBindingObject<CombinedSteerSource>(analogue, digital);
    // Without the combined source nothing else holds the two parts, so they are deleted here;
    // deleting a null one does nothing. On success only the combined source goes to BindSource,
    // and the parts stay with it.
    if (steer == nullptr)
    {
        delete analogue;
        delete digital;
    }
    return steer;
}

void CarControlScheme::Describe(InputContext* context, int /*player*/)
{
    SelectSimulationActions(context);
    BindSource(context, MakeCombinedSteer(kCarDigitalRate), EInputAction_Vehicle_Steer);
    AddActions(context, kDrivingActions, uint32_t(std::size(kDrivingActions)));
}

void MotorbikeControlScheme::Describe(InputContext* context, int /*player*/)
{
    // Follows the car's steps with the motorbike's own digital rate, which the lean keys share
    // with the steering, and adds the lean between the steering and the buttons.
    SelectSimulationActions(context);
    BindSource(context, MakeCombinedSteer(kMotorbikeDigitalRate), EInputAction_Vehicle_Steer);
    InputAxisPairHandler* const lean = MakeBindingObject<InputAxisPairHandler>(
        ActionValue(EInputAction_Vehicle_Digital_Lean_Back), ActionValue(EInputAction_Vehicle_Digital_Lean_Forward),
        kMotorbikeDigitalRate);
    // The analogue lean goes in as a bare value pointer, while the analogue steer is wrapped in an
    // AnalogueFilter first. Only the key pair is an object that needs cleaning up on failure.
    CombinedLeanSource* const combined =
        MakeBindingObject<CombinedLeanSource>(ActionValue(EInputAction_Vehicle_LeanFB), lean);
    if (combined == nullptr)
        delete lean;
    // A null combined source needs no test here, as BindSource ignores it; the scheme then carries
    // on with the buttons.
    BindSource(context, combined, EInputAction_Vehicle_LeanFB);
    AddActions(context, kDrivingActions, uint32_t(std::size(kDrivingActions)));
}

void TankControlScheme::Bind(InputContext* context)
{
    SelectSimulationActions(context);
    BindSource(context, MakeCombinedSteer(kCarDigitalRate), EInputAction_Vehicle_Steer);
    // Reverse and accelerate are bound as scaled sources here, which is why kTankActions leaves
    // them out while kDrivingActions lists them.
    BindSource(context,
               MakeBindingObject<ScaledButtonSource>(ActionValue(EInputAction_Vehicle_Reverse), kTankButtonScale),
               EInputAction_Vehicle_Reverse);
    BindSource(context,
               MakeBindingObject<ScaledButtonSource>(ActionValue(EInputAction_Vehicle_Accelerate), kTankButtonScale),
               EInputAction_Vehicle_Accelerate);
    AddActions(context, kTankActions, uint32_t(std::size(kTankActions)));
    // Each pass builds a separate filter and source, so the turret and the gun share no filter. If
    // the outer source cannot be made, its filter is deleted and that axis stays unbound, without
    // stopping the other one.
    for (const int axis : {EInputAction_Vehicle_Tank_RotateTurret, EInputAction_Vehicle_Tank_LiftGun})
    {
        AnalogueFilter* const filter = MakeBindingObject<AnalogueFilter>(ActionValue(axis));
        FilteredAxisSource* const source = MakeBindingObject<FilteredAxisSource>(filter);
        if (source == nullptr)
            delete filter;
        BindSource(context, source, axis);
    }
    AddActions(context, kTankFire, uint32_t(std::size(kTankFire)));
}

void TankControlScheme::Describe(InputContext* context, int /*player*/)
{
    Bind(context);
}

// A scheme needs two steps here: its type is declared to the pool, and a creator drawing on that
// same pool is registered under its object type. A new scheme must name the same pool in both.
static const StaticRegistration s_registration{[] {
    DeclarePooledType<CarControlScheme>(EObjectPool_InputDescribers);
    DeclarePooledType<MotorbikeControlScheme>(EObjectPool_InputDescribers);
    DeclarePooledType<TankControlScheme>(EObjectPool_InputDescribers);
    RegisterObjectType(&CreateInPool<CarControlScheme, EObjectPool_InputDescribers, InputDescriber>,
                       EPlayerObjectType_CarControlScheme);
    RegisterObjectType(&CreateInPool<MotorbikeControlScheme, EObjectPool_InputDescribers, InputDescriber>,
                       EPlayerObjectType_MotorbikeControlScheme);
    RegisterObjectType(&CreateInPool<TankControlScheme, EObjectPool_InputDescribers, InputDescriber>,
                       EPlayerObjectType_TankControlScheme);
}};
