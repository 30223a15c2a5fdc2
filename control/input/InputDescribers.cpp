/*
 * Fills an InputContext with the bindings of one mode of play at a time. The two weapon describers
 * and the menu one name a source service and then add action ids from it; the camera one builds
 * difference inputs over two action states and binds those as values; the pause one binds plain
 * button codes. Each Describe does nothing when the context is null. The registration at the end
 * ties each describer to its object type id and pool, which is how they get created.
 */
#include "control/input/InputDescribers.h"

#include "core/input/InputActionSource.h"
#include "core/input/InputActions.h"
#include "core/input/InputBinding.h"
#include "core/input/InputCodes.h"
#include "core/input/InputContext.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"

#include <span>

namespace
{
// All these ids are bound against the one service DescribeSimulationActions names, so an action of
// another domain does not belong in this list.
constexpr int kWeaponActionsA[] = {
    EInputAction_Character_Walk_BackForward,
    EInputAction_Character_Turn_LeftRight,
    EInputAction_Character_Look_LeftRight,
    EInputAction_Character_Look_UpDown,
    EInputAction_Character_Shoot,
    EInputAction_Character_LockOn,
    EInputAction_Character_Crouch,
    EInputAction_Character_SwapWeapon,
    EInputAction_Character_SwapPrevWeapon,
    EInputAction_Character_GetIntoAVehicle,
    EInputAction_Character_Reload,
    EInputAction_Character_CentreCamera,
    EInputAction_Character_ForceHolster,
    EInputAction_Character_FreeAim,
    EInputAction_Vehicle_GetOut,
    EInputAction_RestartMission,
};

// Character_GetIntoAVehicle is also in kWeaponActionsA, so both weapon describers bind it.
constexpr int kWeaponActionsB[] = {
    EInputAction_Character_AimUpDown,    EInputAction_Character_GetIntoAVehicle,
    EInputAction_Vehicle_Shoot,          EInputAction_Vehicle_LockOn,
    EInputAction_Vehicle_Reload,         EInputAction_Vehicle_SwapWeapon,
    EInputAction_Vehicle_SwapPrevWeapon,
};

/// A derived look axis: the action it feeds, and the actions whose values are subtracted.
struct LookAxisRow
{
    int m_action;
    int m_minuend;
    int m_subtrahend;
};

// Right and back are the positive directions: LookRight at 0.75 with LookLeft at 0.25 gives 0.5.
// The array bound is also the capacity of m_inputs, so a further row needs a larger kMaxInputs.
constexpr LookAxisRow kLookAxes[CameraLookInputDescriber::kMaxInputs] = {
    {EInputAction_Camera_LookLeftRight, EInputAction_Camera_LookRight, EInputAction_Camera_LookLeft},
    {EInputAction_Camera_LookForwardBack, EInputAction_Camera_LookBack, EInputAction_Camera_LookForward},
};

void DescribeSimulationActions(InputContext* context, std::span<const int> actions)
{
    if (context == nullptr)
        return;
    // AddSourceBinding takes only an action id, so the service the ids refer to has to be set
    // first.
    context->SetSourceService(EService_SimulationActionFlags);
    for (const int action : actions)
        context->AddSourceBinding(action);
}
} // namespace

void ActionDifferenceInput::Update()
{
    // A missing state counts as 0, so with no minuend and a subtrahend of 1 the result is -1.
    const float minuend = m_minuend != nullptr ? m_minuend->m_value : 0.0f;
    const float subtrahend = m_subtrahend != nullptr ? m_subtrahend->m_value : 0.0f;
    m_result = minuend - subtrahend;
}

void WeaponInputDescriberA::Describe(InputContext* context, int /*player*/)
{
    DescribeSimulationActions(context, kWeaponActionsA);
}

void WeaponInputDescriberB::Describe(InputContext* context, int /*player*/)
{
    DescribeSimulationActions(context, kWeaponActionsB);
}

CameraLookInputDescriber::~CameraLookInputDescriber()
{
    // Deletes through the base pointer, so InputBindingObject must keep its destructor virtual.
    for (InputBindingObject* input : m_inputs)
        delete input;
}

void CameraLookInputDescriber::Describe(InputContext* context, int /*player*/)
{
    if (context == nullptr)
        return;
    context->SetSourceService(EService_VisualsActionFlags);
    // The states are fetched here because the inputs keep pointers to them and read through those
    // on each Update, so the states have to outlive the inputs.
    InputActionSource* const domain = GetServiceInSlot<InputActionSource>(EService_VisualsActionFlags);
    for (const LookAxisRow& row : kLookAxes)
    {
        // Without the camera's domain the inputs read nothing and stay at 0.
        const InputActionState* const minuend = domain != nullptr ? domain->GetActionState(row.m_minuend) : nullptr;
        const InputActionState* const subtrahend =
            domain != nullptr ? domain->GetActionState(row.m_subtrahend) : nullptr;
        ActionDifferenceInput* const input = MakeBindingObject<ActionDifferenceInput>(minuend, subtrahend);
        // An input is bound only after m_inputs has taken it, so each bound input has an owner.
        // Deleting null does nothing, which lets a failed allocation and a full vector share this
        // branch.
        if (input == nullptr || !m_inputs.PushBack(input))
        {
            delete input;
            continue;
        }
        // Computes the value before binding, so the input does not start at its default of 0 while
        // a direction is already held.
        input->Update();
        context->BindValue(input, row.m_action);
    }
}

void MenuInputDescriber::Describe(InputContext* context, int /*player*/)
{
    if (context == nullptr)
        return;
    context->SetSourceService(EService_FrontendActionFlags);
    // Walks the enum by number, so the menu actions must stay contiguous; one inserted between
    // these two ends is bound without a change here.
    for (int action = EInputAction_Menu_Up; action <= EInputAction_Menu_ExtraSecond; ++action)
        context->AddSourceBinding(action);
}

void PauseInputDescriber::Describe(InputContext* context, int player)
{
    if (context == nullptr)
        return;
    // The same code as the ESCAPE entry of the keyboard name table.
    static constexpr uint32_t kEscapeKey = 1;
    // No source service is set, as these two actions read input codes directly; this is also the
    // one describer that uses the player argument.
    context->AddButtonBinding(kEscapeAction, kEscapeKey, player);
    context->AddButtonBinding(kSpareAction, kInputCodeNeverDown, player);
}

// A new describer needs both calls, a pool declaration and a creator registered under its type id,
// and the two must name the same pool.
static const StaticRegistration s_inputDescriberRegistration{[] {
    DeclarePooledType<WeaponInputDescriberA>(EObjectPool_InputDescribers);
    DeclarePooledType<WeaponInputDescriberB>(EObjectPool_InputDescribers);
    DeclarePooledType<CameraLookInputDescriber>(EObjectPool_InputDescribers);
    RegisterObjectType(&CreateInPool<WeaponInputDescriberA, EObjectPool_InputDescribers, InputDescriber>,
                       EObjectType_WeaponInputDescriberA);
    RegisterObjectType(&CreateInPool<WeaponInputDescriberB, EObjectPool_InputDescribers, InputDescriber>,
                       EObjectType_WeaponInputDescriberB);
    RegisterObjectType(&CreateInPool<CameraLookInputDescriber, EObjectPool_InputDescribers, InputDescriber>,
                       EObjectType_CameraLookInputDescriber);
    DeclarePooledType<MenuInputDescriber>(EObjectPool_InputDescribers);
    DeclarePooledType<PauseInputDescriber>(EObjectPool_InputDescribers);
    RegisterObjectType(&CreateInPool<MenuInputDescriber, EObjectPool_InputDescribers, InputDescriber>,
                       EObjectType_MenuInputDescriber);
    RegisterObjectType(&CreateInPool<PauseInputDescriber, EObjectPool_InputDescribers, InputDescriber>,
                       EObjectType_PauseInputDescriber);
}};
