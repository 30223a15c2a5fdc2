/*
 * Stands in the world as the player mostly by forwarding: questions about place and motion go to
 * the owning actor, moves go to that actor's character, and stepping, look state and weapons go to
 * the controller. CreateController ties these together, registers the hazard entry and tells the
 * game world; before it runs, queries fall back to defaults and moves do nothing. Enabling or
 * disabling control switches only the controller's step, and is announced by a posted event and a
 * change to the camera action. The destructor undoes the ties to the world and the hazard
 * registry.
 */
#include "control/player/HumanPlayer.h"

#include "control/input/InputActionDomain.h"
#include "control/player/PlayerController.h"
#include "control/player/PlayerObjectTypes.h"
#include "control/player/PlayerSeams.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/input/InputActions.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/EventDispatcher.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/static/Litter.h"

namespace
{
void PostEvent(const char* name)
{
    // Without a dispatcher the event is dropped and the caller is not told.
    if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
        events->Post(name);
}
} // namespace

HumanPlayer::~HumanPlayer()
{
    // The world is cleared only if it still holds this object, so deleting an old player after
    // another has taken its place leaves the new one set.
    if (GameWorld* world = GameWorld::Get(); world != nullptr && world->GetPlayer(0) == this)
        world->ClearPlayer();
    // The controller's destructor calls its character to remove itself as a listener, so the
    // character must still be alive here.
    DeleteObject(m_controller);
    m_controller = nullptr;
    if (m_registered)
    {
        // No handle to the entry is kept: it is built again from the same kind and pointer that
        // CreateController registered.
        if (HazardRegistry* hazards = GetService<HazardRegistry>(EWorldService_HazardRegistry))
            hazards->Unregister(HazardEntry{EHazardKind_Player, this});
    }
}

void HumanPlayer::GetPosition(Vector4& out) const
{
    // Without an owner the answer is the origin as a point, with w 1.
    if (m_owner != nullptr)
        m_owner->GetPlace().GetPosition(out);
    else
        out = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
}

void HumanPlayer::GetMatrix(Matrix44& out) const
{
    if (m_owner != nullptr)
        m_owner->GetPlace().GetMatrix(out);
    else
        PlayerObject::GetMatrix(out);
}

float HumanPlayer::GetHeading() const
{
    return m_owner != nullptr ? m_owner->GetPlace().GetHeading() : 0.0f;
}

float HumanPlayer::GetSpeed() const
{
    return m_owner != nullptr ? m_owner->GetPlace().GetSpeed() : 0.0f;
}

void HumanPlayer::GetVelocity(Vector4& out) const
{
    if (m_owner != nullptr)
        m_owner->GetPlace().GetVelocity(out);
    else
        PlayerObject::GetVelocity(out);
}

float HumanPlayer::GetWidth() const
{
    return m_owner != nullptr ? m_owner->GetPlace().GetWidth() : 0.0f;
}

float HumanPlayer::GetLength() const
{
    return m_owner != nullptr ? m_owner->GetPlace().GetLength() : 0.0f;
}

float HumanPlayer::GetHeight() const
{
    return m_owner != nullptr ? m_owner->GetPlace().GetHeight() : 0.0f;
}

void HumanPlayer::Update()
{
    if (m_controlEnabled != 0 && m_controller != nullptr)
        m_controller->Update();
}

CharacterInterface* HumanPlayer::GetCharacter()
{
    return m_owner != nullptr ? m_owner->GetCharacter() : nullptr;
}

void HumanPlayer::SetMatrix(const Matrix44& matrix)
{
    if (CharacterInterface* character = GetCharacter())
        character->SetMatrix(matrix);
}

void HumanPlayer::RequestRecovery()
{
    if (m_controller != nullptr)
        m_controller->RequestRecovery();
}

void HumanPlayer::PlaceAt(const Vector4& position)
{
    CharacterInterface* const character = GetCharacter();
    if (character == nullptr)
        return;
    // The current matrix is read first so that its three axis rows survive. Only the translation
    // row changes, with w forced to 1: a position (5, 2, 8, 0) gives the row (5, 2, 8, 1).
    Matrix44 matrix;
    character->GetMatrix(matrix);
    matrix.m_rows[3] = Vector4{position.x, position.y, position.z, 1.0f};
    character->SetMatrix(matrix);
}

void HumanPlayer::CreateController(PlayerActor* owner)
{
    // Must come first: GetCharacter, called for Init below, goes through the owner.
    m_owner = owner;
    if (HazardRegistry* hazards = GetService<HazardRegistry>(EWorldService_HazardRegistry))
    {
        hazards->Register(HazardEntry{EHazardKind_Player, this});
        m_registered = true;
    }
    // A repeated call replaces the controller. The old one is deleted first, so its listener and
    // event subscriptions are gone before the new one makes its own.
    DeleteObject(m_controller);
    m_controller = CreateObjectOfType<PlayerController>(EPlayerObjectType_PlayerController);
    if (m_controller != nullptr)
        m_controller->Init(GetCharacter());
    if (GameWorld* world = GameWorld::Get())
        world->SetPlayer(this);
    // A new player's surroundings start with fresh litter.
    if (Litter* litter = GetService<Litter>(EWorldService_Litter))
        litter->ResetAt(GetPositionValue());
    // Until this is set Update does nothing, even with a controller present.
    m_controlEnabled = 1;
}

void HumanPlayer::EnableControl()
{
    m_controlEnabled = 1;
    PostEvent("enablepausecontrol");
    if (VisualsActionFlags* visuals = GetService<VisualsActionFlags>(EService_VisualsActionFlags))
        visuals->EnableAction(EInputAction_Camera_Change);
}

void HumanPlayer::DisableControl()
{
    // The controller keeps its state and inventory; only its stepping stops. Clearing the input is
    // a separate call, ResetControllerInput.
    m_controlEnabled = 0;
    PostEvent("disablepausecontrol");
    if (VisualsActionFlags* visuals = GetService<VisualsActionFlags>(EService_VisualsActionFlags))
        visuals->DisableAction(EInputAction_Camera_Change);
}

void HumanPlayer::ResetControllerInput()
{
    if (m_controller != nullptr)
        m_controller->ResetInput();
}

float HumanPlayer::GetRewardFactor() const
{
    // Asked of the profile on each call, so an unlock during play takes effect at once: 1.5 with
    // reward 13 unlocked, otherwise 1.0.
    return PlayerProfileAccess::Get().IsRewardUnlocked(kRewardFactorReward) ? kRaisedRewardFactor : 1.0f;
}

static const StaticRegistration s_registration{[] {
    RegisterObjectType(&CreateOnHeap<HumanPlayer, PlayerObject>, EPlayerObjectType_HumanPlayer);
}};

PlayerLookState HumanPlayer::GetLookState() const
{
    return m_controller != nullptr ? m_controller->GetLookState() : PlayerLookState{};
}

PlayerWeaponStore* HumanPlayer::GetWeaponStore()
{
    // Fetch this again after CreateController, which deletes the controller it came from.
    return m_controller != nullptr ? &m_controller->GetWeaponStore() : nullptr;
}

const Weapon* HumanPlayer::GetCurrentWeapon() const
{
    return m_controller != nullptr ? m_controller->GetInventory().GetCurrent() : nullptr;
}
