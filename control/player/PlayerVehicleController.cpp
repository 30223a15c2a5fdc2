/*
 * Links a player to the vehicle being driven through two owned objects: an input context and an
 * operator chosen by the vehicle's definition. AttachToVehicle binds the context first and then
 * hands it to a new operator. From then on each Update refreshes the context before the operator
 * reads it, so controls are not a step old.
 */
#include "control/player/PlayerVehicleController.h"

#include "control/player/PlayerObjectTypes.h"
#include "control/player/VehicleOperator.h"
#include "core/input/InputContext.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"

PlayerVehicleController::PlayerVehicleController()
    : m_context(CreateObjectOfType<InputContext>(EObjectType_InputContext))
{
}

PlayerVehicleController::~PlayerVehicleController()
{
    // The operator goes first because it was attached to the context and may still point at it.
    DeleteObject(m_operator);
    m_operator = nullptr;
    DeleteObject(m_context);
    m_context = nullptr;
}

void PlayerVehicleController::Update()
{
    if (m_context != nullptr)
        m_context->Update();
    if (m_operator != nullptr)
        m_operator->Update();
}

void PlayerVehicleController::AttachToVehicle(VehicleBody* vehicle, CharacterInterface* /*character*/, int player)
{
    // Without a definition or context nothing changes, and an earlier operator stays attached.
    const VehicleDefinition* const definition = vehicle != nullptr ? vehicle->GetDefinition() : nullptr;
    if (definition == nullptr || m_context == nullptr)
        return;
    m_context->Init(player, definition->GetControlScheme());
    DeleteObject(m_operator);
    m_operator = CreateObjectOfType<VehicleOperator>(definition->GetOperatorType());
    if (m_operator != nullptr)
        m_operator->Attach(vehicle, m_context);
}

static const StaticRegistration s_registration{[] {
    DeclarePooledType<PlayerVehicleController>(kPlayerVehicleControllerPool);
    RegisterObjectType(&CreateInPool<PlayerVehicleController, kPlayerVehicleControllerPool>,
                       EPlayerObjectType_PlayerVehicleController);
}};
