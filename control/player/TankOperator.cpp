/*
 * Drives a tank by handing the movement to an inner operator on the same vehicle and input
 * context, then builds the turret's input itself. The previous state of the fire button is kept
 * between steps, so that holding it gives a single shot.
 */
#include "control/player/TankOperator.h"

#include "control/player/PlayerObjectTypes.h"
#include "control/player/PlayerSeams.h"
#include "control/player/PlayerVehicleOperator.h"
#include "core/input/InputActions.h"
#include "core/input/InputContext.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "vehicles/bodies/VehicleBody.h"

TankOperator::~TankOperator()
{
    // The inner operator is owned here.
    DeleteObject(m_driving);
    m_driving = nullptr;
}

void TankOperator::Attach(VehicleBody* vehicle, InputContext* source)
{
    m_vehicle = vehicle;
    m_source = source;
    // Kept when attaching again; only its attachment is renewed.
    if (m_driving == nullptr)
        m_driving = static_cast<PlayerVehicleOperator*>(
            CreateObjectOfType<VehicleOperator>(EPlayerObjectType_PlayerVehicleOperator));
    if (m_driving != nullptr)
        m_driving->Attach(vehicle, source);
    m_wasFiring = 0;
}

void TankOperator::Update()
{
    // Runs ahead of the source check, as the inner operator tests its own source.
    if (m_driving != nullptr)
        m_driving->Update();
    if (m_source == nullptr)
        return;
    TurretInput input;
    input.m_yawRate = m_source->GetActionValue(EInputAction_Vehicle_Tank_RotateTurret);
    // Turning the turret by hand ends its following of the camera; nothing here turns that back
    // on.
    if (input.m_yawRate != 0.0f)
        TurretFollowsCamera = 0;
    input.m_pitchRate = m_source->GetActionValue(EInputAction_Vehicle_Tank_LiftGun);
    if (PlayerProfileAccess::Get().IsLookInverted())
        input.m_pitchRate = -input.m_pitchRate;
    const bool firing = m_source->IsActionActive(EInputAction_Vehicle_Tank_Fire);
    // True only in the step the button goes down. Attach clears the old state, so a button held
    // while attaching fires once.
    input.m_fire = firing && m_wasFiring == 0;
    m_wasFiring = firing;
    m_last = input;
    if (m_vehicle != nullptr)
        m_vehicle->ApplyTurretInput(input);
}

static const StaticRegistration s_registration{[] {
    DeclarePooledType<TankOperator>(EObjectPool_InputDescribers);
    RegisterObjectType(&CreateInPool<TankOperator, EObjectPool_InputDescribers, VehicleOperator>,
                       EPlayerObjectType_TankOperator);
}};
