/*
 * Switches the in-game cut-scene mode on and off and hands weapons to the player. A single
 * file-wide pointer names the enter node that holds the mode. Starting an enter node sets it,
 * leaving clears it, and the holder's update and destructor compare themselves with it to learn
 * whether the mode is still theirs. Services, player and vehicle are each looked up when needed,
 * and a missing one skips only its own step.
 */
#include "missions/nodes/presentation/GameFlowNodes.h"

#include "control/input/Rumble.h"
#include "core/app/flow/GameFlowFlags.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "missions/entities/MissionEntity.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"
#include "sound/game/CharacterSoundBank.h"
#include "ui/hud/OverlayManager.h"
#include "vehicle_use/weapons/Weapon.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleControlRecord.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"
#include "world/static/WorldInstanceLists.h"

#include <algorithm>
#include <iterator>

namespace
{
/// The world instance lists the cut-scene mode clears, in order.
constexpr uint32_t kClearedLists[] = {6, 4, 0, 1, 2, 3};
/// Weapons given with unlimited ammunition.
constexpr int32_t kUnlimitedWeapons[] = {0, 7};

/// The enter node that holds the in-game cut-scene mode now.
const IgcsModeControlNode* s_modeHolder = nullptr;

// Null without a world or a first player, so callers test the result.
PlayerObject* Player()
{
    GameWorld* const world = GameWorld::Get();
    return world != nullptr ? world->GetPlayer(0) : nullptr;
}

/// The held-target value is 0 while the world has no player character in play.
void StepVisibility(bool show)
{
    if (OverlayManager* const overlays = GetService<OverlayManager>(EService_OverlayManager))
    {
        overlays->ChangeVisibility(show);
        overlays->ChangeHudScreenVisibility(show);
    }
}

void SetSpeechAndRumble(bool enabled)
{
    if (CharacterSoundBank* const speech = GetService<CharacterSoundBank>(EService_CharacterSoundBank))
        speech->SetSpeechEnabled(enabled);
    if (Rumble* const rumble = GetService<Rumble>(EService_Rumble))
        rumble->SetEnabled(enabled);
}
} // namespace

// ---- In-game cut-scene mode ---------------------------------------------------------------------

void IgcsModeControlNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_activity = 0;
    reader.BindEnum("Activity", m_activity);
}

// A node that has lost the mode must not end it for the new holder, hence the comparison.
// LeaveMode also clears the pointer, which would otherwise outlive the node.
IgcsModeControlNode::~IgcsModeControlNode()
{
    // The mission that entered the mode is gone without leaving it: the player gets control back.
    if (s_modeHolder == this)
        LeaveMode();
}

const IgcsModeControlNode* IgcsModeControlNode::GetHolder()
{
    return s_modeHolder;
}

void IgcsModeControlNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    proceed = 0;
    // Tested before the activity, so a leave fails here too and the mode stays as it is.
    if (IsPlayerHeldTargetZero())
    {
        outcome = EMissionNodeOutcome_Failure;
        return;
    }
    outcome = EMissionNodeOutcome_Success;
    // When another enter node holds the mode, the steps run again and this node takes over; the
    // earlier holder notices at its next update.
    if (m_activity == EActivity_Enter)
    {
        // A second start of the holder enters nothing more.
        if (s_modeHolder != this)
            EnterMode();
        // EnterMode names no holder itself, so a direct call to it leaves this pointer as it was.
        s_modeHolder = this;
        // Overrides the 0 set above: the node has to stay registered for its update to hold the
        // mode.
        proceed = 1;
    }
    else if (m_activity == EActivity_Leave)
        LeaveMode();
}

int32_t IgcsModeControlNode::OnUpdate(uint8_t& proceed, int32_t& outcome)
{
    // Once the mode was left (or taken by another enter node), the node has nothing to hold.
    if (s_modeHolder == this)
    {
        outcome = EMissionNodeOutcome_Pending;
        return 1;
    }
    // Say node A entered and node B left: the pointer is null, A's next update ends here with
    // neither success nor failure, and A's destructor then does nothing.
    proceed = 0;
    outcome = EMissionNodeOutcome_None;
    return 0;
}

void IgcsModeControlNode::EnterMode()
{
    GameFlowFlags::Get().m_cutSceneMode = true;
    StepVisibility(false);
    SetSpeechAndRumble(false);
    if (PlayerObject* const player = Player())
    {
        // Control goes first, then the input is reset, so that nothing held at that moment carries
        // on into the scene.
        player->DisableControl();
        player->ResetControllerInput();
    }
    // LeaveMode does not refill these lists.
    if (WorldInstanceLists* const lists = GetService<WorldInstanceLists>(EWorldService_WorldInstanceLists))
        for (const uint32_t list : kClearedLists)
            lists->ClearKind(list);
    const CharacterInterface* const character = FindPlayerCharacter();
    // On foot there is no current vehicle, and the braking is skipped.
    if (VehicleBody* const vehicle = character != nullptr ? character->GetCurrentVehicle() : nullptr)
    {
        // Only the handbrake is set; the other controls keep the record's defaults. It is applied
        // once, on entering.
        VehicleControlRecord braking;
        braking.m_handbrake = 1;
        vehicle->ApplyControls(braking);
    }
}

void IgcsModeControlNode::LeaveMode()
{
    // Works for any caller, holder or not; clearing the pointer is what releases the enter node
    // from its wait.
    s_modeHolder = nullptr;
    GameFlowFlags::Get().m_cutSceneMode = false;
    StepVisibility(true);
    SetSpeechAndRumble(true);
    if (PlayerObject* const player = Player())
        player->EnableControl();
}

// ---- Give weapon --------------------------------------------------------------------------------

void GiveWeaponToPlayerNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    m_weapon = kNoWeapon;
    reader.BindEnum("Weapon", m_weapon);
}

void GiveWeaponToPlayerNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    proceed = 0;
    // Success also covers no weapon chosen, no player and no weapon store.
    outcome = EMissionNodeOutcome_Success;
    PlayerObject* const player = Player();
    PlayerWeaponStore* const store = player != nullptr ? player->GetWeaponStore() : nullptr;
    if (m_weapon == kNoWeapon || store == nullptr)
        return;
    // Read before the weapon is added, because adding may change what is in hand.
    const Weapon* const held = player->GetCurrentWeapon();
    // True for weapon types 0 and 7 only.
    const bool unlimited =
        std::find(std::begin(kUnlimitedWeapons), std::end(kUnlimitedWeapons), m_weapon) != std::end(kUnlimitedWeapons);
    if (held != nullptr && held->GetWeaponType() == m_weapon)
    {
        // The weapon in hand gains a clip; the selection stays.
        store->AddWeapon(m_weapon, 1, unlimited);
        return;
    }
    store->AddWeapon(m_weapon, 1, unlimited);
    // Asked again after the add: if the new weapon is already in hand, no selection is needed.
    // Otherwise the store decides by rank, and its answer does not affect the outcome.
    const Weapon* const now = player->GetCurrentWeapon();
    if (now == nullptr || now->GetWeaponType() != m_weapon)
        (void)store->SelectBestWhenHighest(m_weapon);
}

static const StaticRegistration s_registration{[] {
    // A node class added to this file needs its own line here.
    RegisterNodeClass<IgcsModeControlNode, EObjectPool_MissionNodesA>();
    RegisterNodeClass<GiveWeaponToPlayerNode, EObjectPool_MissionNodesA>();
}};
