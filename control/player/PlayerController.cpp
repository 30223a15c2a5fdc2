/*
 * Runs the player's character from input, one world step at a time. Init binds the input handles,
 * fills the inventory from the profile and joins the character as a listener; Update then picks
 * on-foot, movement-only or vehicle commands by the character's state. Character events switch
 * between foot and vehicle mode, resetting handles and making or deleting the vehicle controller.
 * Two things are tracked across modes: the vehicle taken from the provider, given back once the
 * character has left it, and the last safe position, from which recovery searches for a place.
 */
#include "control/player/PlayerController.h"

#include "control/input/InputActionDomain.h"
#include "control/player/PlayerCommandSupport.h"
#include "control/player/PlayerObjectTypes.h"
#include "control/player/PlayerVehicleController.h"
#include "core/input/InputActions.h"
#include "core/input/InputBinding.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/EventDispatcher.h"
#include "effects/marks/TargetMarkers.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleControlRecord.h"
#include "world/levels/LevelList.h"
#include "world/static/GroundBsp.h"
#include "world/seams/SimulationSeams.h"

#include <cmath>
#include <iterator>
#include <utility>

namespace
{
// One flag for all controllers, rewritten by each Update, so the static UseCachedPoses can answer
// without an instance.
bool s_useCachedPoses = false;

/// The weapon types of each era, the first one selected.
constexpr int32_t kThenWeapons[] = {0, 2, 3, 4, 5, 6};
constexpr int32_t kNowWeapons[] = {7, 8, 9, 10, 11, 12, 13, 14};

/// Below this squared length a flattened direction has no heading.
constexpr float kMinFlatLengthSquared = 1.0e-12f;

InputActionSource* SimulationActions()
{
    return GetService<SimulationActionFlags>(EService_SimulationActionFlags);
}

// Expands the indexes into handles for consecutive actions: First 10 with three indexes gives
// actions 10, 11 and 12. The arrays therefore depend on the action ids having no gaps or
// reordering.
template <int First, size_t... Index>
std::array<InputActionHandle, sizeof...(Index)> MakeHandles(InputActionSource* domain, std::index_sequence<Index...>)
{
    return {InputActionHandle(First + int(Index), domain)...};
}

template <int First, size_t Count>
std::array<InputActionHandle, Count> MakeHandles(InputActionSource* domain)
{
    return MakeHandles<First>(domain, std::make_index_sequence<Count>());
}

int32_t CurrentEra()
{
    const LevelList* const levels = GetService<LevelList>(EService_LevelList);
    // Without a level list the era counts as the earlier one, which also decides the weapons
    // given.
    return levels != nullptr ? levels->GetEra() : LevelList::kEraThen;
}

void FadeOutLockOnMarkers()
{
    if (TargetMarkers* markers = PlayerCommandSupport::LockOnMarkers())
        markers->FadeOutAll();
}

bool EraWeaponsGiven()
{
    const PlayerProfileAccess& profile = PlayerProfileAccess::Get();
    return profile.IsRewardUnlocked(PlayerController::kEraWeaponsReward) ||
           profile.IsRewardOn(PlayerController::kEraWeaponsReward);
}
} // namespace

bool PlayerController::UseCachedPoses()
{
    return s_useCachedPoses;
}

// The handles have no action source yet; Init builds both arrays again with the simulation's
// actions.
PlayerController::PlayerController()
    : m_characterHandles(MakeHandles<kFirstCharacterAction, kCharacterHandleCount>(nullptr)),
      m_vehicleHandles(MakeHandles<kFirstVehicleAction, kVehicleHandleCount>(nullptr))
{
}

PlayerController::~PlayerController()
{
    if (m_subscribed != 0)
    {
        if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
            events->Unsubscribe(this);
    }
    // The character holds a plain pointer to this listener, so it has to be removed before the
    // object goes. The character must still exist at this point.
    if (m_character != nullptr)
        m_character->RemoveListener(this);
    if (ProximityListService* targets = GetService<ProximityListService>(EWorldService_ProximityList))
    {
        // The references came from this service's NewTargetRef and go back the same way.
        targets->DeleteTargetRef(m_rightTarget);
        targets->DeleteTargetRef(m_leftTarget);
    }
    FadeOutLockOnMarkers();
    DeleteVehicleController();
}

void PlayerController::Reset()
{
    // Puts look, aim, exit and recovery state back to rest. The character link, the input handles,
    // the vehicle controller and the smoothed speed are kept, and no weapon is removed.
    m_lookX = 0.0f;
    m_previousLookX = 0.0f;
    m_lookY = 0.0f;
    m_aiming = 0;
    m_freeAim = 0;
    m_freeAimMode = 0;
    m_targetHeld = 0;
    m_driveByState = 0;
    m_driveByTimer = 0.0f;
    m_lockEventMarker = 0.0f;
    m_sideTargetTimer = 0.0f;
    m_aimPitch = 0.0f;
    m_lookHoldTimer = 0.0f;
    m_yawRate = 0.0f;
    m_pitchRate = 0.0f;
    m_aimHeld = 0;
    // Forced, so the vehicle is given back even if the character is still in it.
    ReleaseTakenVehicle(true);
    m_exitPending = 0;
    m_crouchToggle = 0;
    m_recoveryRequested = 0;
    m_weaponChangeCountdown = 0;
    m_facing = Matrix44::Identity();
    m_previousFacing = Matrix44::Identity();
    // With the history marked empty, the next free-aim facing fills both matrices, so drawing does
    // not blend from the identity set here.
    m_facingHistoryFilled = 0;
    if (EraWeaponsGiven())
        GiveEraWeapons();
    FadeOutLockOnMarkers();
}

void PlayerController::Init(CharacterInterface* character)
{
    m_lockOnReleaseLatch = 0;
    m_wasSteadyLockOn = 0;
    m_weaponChangeCountdown = 0;
    m_character = character;
    InputActionSource* const actions = SimulationActions();
    m_characterHandles = MakeHandles<kFirstCharacterAction, kCharacterHandleCount>(actions);
    m_vehicleHandles = MakeHandles<kFirstVehicleAction, kVehicleHandleCount>(actions);

    const PlayerProfileAccess& profile = PlayerProfileAccess::Get();
    const bool now = CurrentEra() != LevelList::kEraThen;
    const int32_t* const types = now ? kNowWeapons : kThenWeapons;
    const size_t count = now ? std::size(kNowWeapons) : std::size(kThenWeapons);
    for (size_t i = 0; i < count; ++i)
    {
        if (!profile.IsWeaponUnlocked(types[i]))
            continue;
        // Added with no clips, so the rounds come from the profile's own count on the next line.
        m_inventory.AddWeapon(types[i], 0, false);
        m_inventory.GiveAmmo(types[i], profile.GetWeaponAmmo(types[i]));
    }
    // Comes before the selection, so these weapons can be chosen too.
    if (EraWeaponsGiven())
        GiveEraWeapons();
    m_inventory.SelectBestUsable(false);
    m_inventory.ApplySelection();

    m_driveByState = 0;
    m_driveByTimer = 0.0f;
    m_aiming = 0;
    m_freeAim = 0;
    m_freeAimMode = 0;
    m_weaponReady = 0;
    m_inVehicleMode = 0;
    if (m_character != nullptr)
    {
        // Has to be read before a mode is entered: EnterFootMode writes this saved value back to
        // the character.
        m_savedWeaponsAllowed = m_character->GetWeaponsAllowed();
        const int32_t state = m_character->GetState();
        if (state == ECharacterState_Seated)
            EnterVehicleMode();
        else if (state == ECharacterState_OnFoot)
            EnterFootMode();
        // Listening starts once the mode is set up, so character events do not reach a
        // half-prepared controller.
        m_character->AddListener(this);
    }
    Reset();
    if (ProximityListService* targets = GetService<ProximityListService>(EWorldService_ProximityList))
    {
        m_rightTarget = targets->NewTargetRef();
        m_leftTarget = targets->NewTargetRef();
    }
    // Keeps a second Init from subscribing twice.
    if (m_subscribed == 0)
    {
        if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
            m_subscribed = events->Subscribe(this);
    }
    m_facing = Matrix44::Identity();
    m_previousFacing = Matrix44::Identity();
}

float PlayerController::GetAimFactor() const
{
    // Falls in a straight line with the timeout: 0 gives 1, 0.05 gives 0.5 and 0.1 gives 0. A held
    // target gives 0 whatever the timeout.
    return m_targetHeld != 0 ? 0.0f : 1.0f - 10.0f * m_aimTimeout;
}

void PlayerController::GiveEraWeapons()
{
    const bool now = CurrentEra() == LevelList::kEraNow;
    const int32_t* const types = now ? kNowWeapons : kThenWeapons;
    const size_t count = now ? std::size(kNowWeapons) : std::size(kThenWeapons);
    for (size_t i = 0; i < count; ++i)
        m_inventory.AddWeapon(types[i], kEraWeaponClips, false);
}

void PlayerController::GiveAllWeapons()
{
    // Gives the current era's weapons only, not those of both eras.
    GiveEraWeapons();
}

Matrix44 PlayerController::GetDrawFacing(float fraction) const
{
    // Blends the last two facings that FaceDirection stored. It stores them only in free aim, so
    // outside it this answers from old values.
    return Matrix44::Blend(m_previousFacing, m_facing, fraction, 0, 2);
}

void PlayerController::OnEvent(const char* /*name*/, const char* /*argument*/)
{
    // None of play's events changes what the controller reads.
}

void PlayerController::Update()
{
    if (m_character == nullptr)
        return;
    CharacterInterface& character = *m_character;

    const float speed = character.GetSpeed();
    // Speeds at or above the limit are left out, so a single extreme reading cannot drag the
    // average up; it simply holds its value for that step.
    if (speed < kSmoothedSpeedLimit)
        m_smoothedSpeed += (speed - m_smoothedSpeed) * kSpeedSmoothing;
    s_useCachedPoses = m_smoothedSpeed > kCachedPoseSpeed;

    VehicleBody* const vehicle = character.GetCurrentVehicle();
    // In a vehicle the vehicle's own position is judged; on foot the character's ability to abort
    // a transition decides. The stored position is where RecoverFromFall starts its search, so an
    // unsafe one must not replace it.
    const bool safe = vehicle != nullptr ? !PlayerVehicleAccess::Get().IsPositionUnsafe(*vehicle)
                                         : character.CanAbortVehicleTransition();
    if (safe)
        character.GetPosition(m_lastSafePosition);

    // Counted up before the check, so a step with firing ends at 0 and the first one after it at
    // 1.
    ++m_stepsSinceFiring;
    if (character.IsFiring())
        m_stepsSinceFiring = 0;
    // Done before the commands run, so that a weapon change in this step works from the updated
    // inventory.
    if (const Weapon* held = character.GetHeldWeapon())
        m_inventory.TakeRoundsFrom(*held);
    ReleaseTakenVehicle(false);

    // A pending exit takes over the whole step: no commands, vehicle controller or lamps run, only
    // the braking and the fall check.
    if (m_exitPending != 0)
    {
        StopAndExit();
        RecoverFromFall();
        return;
    }
    switch (character.GetState())
    {
    case ECharacterState_Placing:
    case ECharacterState_OnFoot:
        RunOnFoot();
        break;
    case ECharacterState_GettingOut:
    case ECharacterState_Relinked:
        RunMovementOnly();
        break;
    // Every state not named above lands here, being seated among them.
    default:
        RunInVehicle();
        break;
    }
    RecoverFromFall();
    if (m_vehicleController != nullptr)
        m_vehicleController->Update();
    // The state is asked again because the commands above may have changed it.
    if (m_character != nullptr && m_character->GetState() == ECharacterState_Seated)
        UpdateNightLamps();
}

void PlayerController::TakeEnteredVehicle(VehicleBody* vehicle)
{
    // Only the vehicle the character is linked to can be taken, so a late or mistaken call changes
    // nothing.
    if (vehicle == nullptr || m_character == nullptr || m_character->GetLinkedVehicle() != vehicle)
        return;
    // Giving back the earlier vehicle first means at most one is held. Taking the same vehicle
    // again releases it and takes it once more, which keeps the calls paired.
    ReleaseTakenVehicle(true);
    if (AllVehiclesProvider* const provider = GetVehicleProvider())
        provider->TakeVehicle(vehicle);
    m_takenVehicle = vehicle;
}

void PlayerController::ReleaseTakenVehicle(bool always)
{
    if (m_takenVehicle == nullptr)
        return;
    // Unless forced, the vehicle is kept while the character is linked to it or inside it, which
    // covers getting in and out as well as driving.
    if (!always && m_character != nullptr &&
        (m_character->GetLinkedVehicle() == m_takenVehicle || m_character->GetCurrentVehicle() == m_takenVehicle))
        return;
    VehicleBody* vehicle = m_takenVehicle;
    // Forgotten before the provider is called, so a nested call finds nothing to release a second
    // time.
    m_takenVehicle = nullptr;
    if (AllVehiclesProvider* const provider = GetVehicleProvider())
        provider->ReleaseVehicle(vehicle);
}

void PlayerController::StopAndExit()
{
    VehicleBody* const vehicle = m_character != nullptr ? m_character->GetCurrentVehicle() : nullptr;
    // With no vehicle there is nothing to stop, so the request ends here and the next Update runs
    // normal commands.
    if (vehicle == nullptr)
    {
        m_exitPending = 0;
        return;
    }
    Vector4 velocity;
    vehicle->GetVelocity(velocity);
    Matrix44 matrix;
    vehicle->GetMatrix(matrix);
    const float speed = velocity.Length3();
    // The signed speed along the vehicle's third axis picks the braking, while the full speed
    // decides when to get out. A vehicle sliding sideways at 5 has a forward speed of 0: it gets
    // the handbrake, but the exit waits until the slide has slowed.
    const float forward = velocity.Dot3(matrix.m_rows[2]);
    const float slow = m_character->GetSpeedConstantA();

    VehicleControlRecord controls;
    if (forward > slow)
    {
        controls.m_drive = -0.5f;
        controls.m_reversing = 1;
        vehicle->ApplyControls(controls);
        // The same record is sent again, so full reverse drive goes out with the reversing flag
        // still set.
        controls.m_drive = -1.0f;
        vehicle->ApplyControls(controls);
    }
    else if (forward < -slow)
    {
        // Rolling backwards is braked by driving forwards.
        controls.m_drive = 1.0f;
        vehicle->ApplyControls(controls);
    }
    else
    {
        controls.m_handbrake = 1;
        vehicle->ApplyControls(controls);
    }

    // The speed was read before this step's controls, so the exit follows at the earliest on the
    // step after the vehicle has slowed enough.
    if (speed < slow)
    {
        m_exitPending = 0;
        m_character->RequestVehicleAction(0, 0, 0);
        return;
    }
    // Pressing on cancels the exit, whatever the handle's own block says.
    const bool accelerating = GetVehicleHandle(EInputAction_Vehicle_Accelerate).IsActive();
    InputActionSource* const actions = SimulationActions();
    const InputActionState* const alternative =
        actions != nullptr ? actions->GetActionState(EInputAction_Vehicle_Accelerate_Alt) : nullptr;
    if (accelerating || (alternative != nullptr && alternative->m_value != 0.0f))
        m_exitPending = 0;
}

void PlayerController::RecoverFromFall()
{
    if (m_character == nullptr)
        return;
    PlayerWorldAccess& world = PlayerWorldAccess::Get();
    // A requested recovery skips the ground test and works wherever the character stands.
    if (m_recoveryRequested == 0)
    {
        Vector4 position;
        m_character->GetPosition(position);
        const float ground = world.GroundHeightAt(position);
        // The no-ground marker has to be caught before the subtraction, which would otherwise
        // treat it as a real height.
        if (ground == GroundBsp::kNoGround)
            return;
        const float below = ground - position.y;
        // Ground at 10 and a character at 4 give 6, positive when below the ground. Both bounds
        // are exclusive, and a value that is not a number also fails the test.
        if (!(below > kFallenBelowMin && below < kFallenBelowMax))
            return;
    }
    // Cleared before the search, so a request that finds no place is dropped rather than tried on
    // each step.
    m_recoveryRequested = 0;
    Vector4 place;
    if (!world.FindNearestEntity(PlayerWorldAccess::kRecoveryEntityClass, m_lastSafePosition, kRecoverySearchRadius,
                                 place))
        return;
    world.StartBlackFade(kRecoveryFadeSeconds);
    // Looked up before PlaceAt moves the character to a spawn on foot.
    if (VehicleBody* vehicle = m_character->GetCurrentVehicle())
        PlayerVehicleAccess::Get().PutBack(*vehicle);
    // Heading, type, list and health are carried over, so recovery changes where the character is
    // but does not heal it.
    CharacterFootSpawn spawn;
    spawn.m_position = Vector4{place.x, place.y, place.z, 1.0f};
    spawn.m_heading = m_character->GetHeading();
    spawn.m_characterType = m_character->GetCharacterType();
    spawn.m_list = m_character->GetList();
    spawn.m_health = m_character->GetHealth();
    m_character->PlaceAt(spawn);
    world.ResetCamera();
    world.PlayRecoveryCue(*m_character);
}

void PlayerController::UpdateNightLamps()
{
    if (m_character == nullptr || m_character->GetCurrentVehicle() == nullptr)
        return;
    PlayerWorldAccess& world = PlayerWorldAccess::Get();
    // By day the lamps are left as they are; at night they are set on each call, on or off by the
    // lighting level.
    if (world.IsNightTime())
        SetVehicleLamps(world.GetNightTimeLighting() < kNightLampLighting);
}

void PlayerController::SetVehicleLamps(bool on)
{
    VehicleBody* const vehicle = m_character != nullptr ? m_character->GetCurrentVehicle() : nullptr;
    if (vehicle == nullptr)
        return;
    for (const int32_t lamp : kNightLamps)
        PlayerVehicleAccess::Get().SetLamp(*vehicle, lamp, on);
}

void PlayerController::FaceDirection(const Vector4& direction)
{
    if (m_character == nullptr)
        return;
    // Only the ground-plane part counts, so a steep direction still gives a full-length facing.
    const float lengthSquared = direction.x * direction.x + direction.z * direction.z;
    // Straight up or down (or not a number) has no heading: the facing stays.
    if (!(lengthSquared > kMinFlatLengthSquared) || !std::isfinite(lengthSquared))
        return;
    const float length = std::sqrt(lengthSquared);
    const float x = direction.x / length;
    const float z = direction.z / length;
    Matrix44 matrix;
    m_character->GetMatrix(matrix);
    // The direction (1, 0, 0) gives a first row of (0, 0, -1) and a third of (1, 0, 0). The
    // translation row read above is kept, so the character turns on the spot.
    matrix.m_rows[0] = Vector4{z, 0.0f, -x, 0.0f};
    matrix.m_rows[1] = Vector4{0.0f, 1.0f, 0.0f, 0.0f};
    matrix.m_rows[2] = Vector4{x, 0.0f, z, 0.0f};
    m_character->SetMatrix(matrix);
    if (m_freeAim != 0)
    {
        // The first facing in free aim fills both matrices, so drawing shows no turn; later ones
        // keep the last step's facing to blend from. Leaving free aim empties the history, so old
        // facings are not blended in next time.
        m_previousFacing = m_facingHistoryFilled != 0 ? m_facing : matrix;
        m_facing = matrix;
        m_facingHistoryFilled = 1;
    }
    else
    {
        m_facingHistoryFilled = 0;
    }
    // The heading is 0 along +z and a quarter turn, about 1.57, along +x.
    m_character->StepTurn(std::atan2(x, z));
}

void PlayerController::OnCharacterEvent(int32_t event, int32_t seat, int32_t /*value*/,
                                        CharacterInterface* /*character*/)
{
    // Events without a case, such as 1, change nothing here.
    switch (event)
    {
    case 0:
        ResetVehicleHandles();
        // Tells the linked vehicle, whereas EnterVehicleMode tells the current one.
        if (m_character != nullptr)
            TellVehicle(m_character->GetLinkedVehicle(), PlayerVehicleAccess::kTookTheWheel);
        break;
    case 2:
        DeleteVehicleController();
        ResetCharacterHandles();
        break;
    case 3:
        if (seat != 1 && m_character != nullptr && m_character->GetCurrentVehicle() != nullptr)
            SetVehicleLamps(false);
        break;
    case 4:
        EnterVehicleMode();
        break;
    case 5:
        // Deleted here because EnterFootMode does not do it.
        DeleteVehicleController();
        EnterFootMode();
        break;
    default:
        break;
    }
}

void PlayerController::EnterVehicleMode()
{
    // Returns before anything is touched, so handles, flags and turn limit stay as they were.
    if (m_character != nullptr && m_character->IsOnSeatPoint())
        return;
    ResetVehicleHandles();
    VehicleBody* const vehicle = m_character != nullptr ? m_character->GetCurrentVehicle() : nullptr;
    // An existing controller is kept and not attached again. A new vehicle gets its own only
    // because events 2 and 5 delete the old one.
    if (m_vehicleController == nullptr)
    {
        m_vehicleController = CreateObjectOfType<PlayerVehicleController>(EPlayerObjectType_PlayerVehicleController);
        if (m_vehicleController != nullptr)
            m_vehicleController->AttachToVehicle(vehicle, m_character, 0);
    }
    m_aimTimeout = 0.0f;
    m_lockEventMarker = 0.0f;
    m_driveByState = 0;
    m_driveByTimer = 0.0f;
    m_aiming = 0;
    m_freeAim = 0;
    m_weaponReady = 0;
    m_exitPending = 0;
    m_inVehicleMode = 1;
    if (m_character == nullptr)
        return;
    m_character->SetTurnLimit(kVehicleTurnLimit);
    // Saved before the class check below can forbid weapons; read afterwards, the ban would follow
    // the character back onto its feet.
    m_savedWeaponsAllowed = m_character->GetWeaponsAllowed();
    const VehicleDefinition* const definition = vehicle != nullptr ? vehicle->GetDefinition() : nullptr;
    if (definition != nullptr && definition->GetVehicleClass() == kNoWeaponsClass)
        m_character->SetWeaponsAllowed(false);
    TellVehicle(vehicle, PlayerVehicleAccess::kTookTheWheel);
}

void PlayerController::EnterFootMode()
{
    ResetCharacterHandles();
    m_lockEventMarker = 0.0f;
    m_driveByState = 0;
    m_driveByTimer = 0.0f;
    m_inVehicleMode = 0;
    if (m_character != nullptr)
    {
        m_character->SetTurnLimit(kFootTurnLimit);
        // Restores the permission from before the vehicle, undoing a ban by vehicle class.
        m_character->SetWeaponsAllowed(m_savedWeaponsAllowed != 0);
        TellVehicle(m_character->GetCurrentVehicle(), PlayerVehicleAccess::kLeftTheWheel);
    }
    m_exitPending = 0;
    m_aiming = 0;
    m_freeAim = 0;
    m_freeAimMode = 0;
    m_weaponReady = 0;
}

void PlayerController::DeleteVehicleController()
{
    DeleteObject(m_vehicleController);
    // Null is what makes the next EnterVehicleMode create a new controller.
    m_vehicleController = nullptr;
}

void PlayerController::ResetInput()
{
    ResetCharacterHandles();
    ResetVehicleHandles();
    // The current and previous look are cleared together, so the next stick movement is measured
    // from rest.
    m_lookX = 0.0f;
    m_previousLookX = 0.0f;
    m_lookY = 0.0f;
    m_yawRate = 0.0f;
    m_pitchRate = 0.0f;
}

void PlayerController::ResetCharacterHandles()
{
    for (InputActionHandle& handle : m_characterHandles)
        handle.Reset();
}

void PlayerController::ResetVehicleHandles()
{
    for (InputActionHandle& handle : m_vehicleHandles)
        handle.Reset();
}

void PlayerController::TellVehicle(VehicleBody* vehicle, int32_t value)
{
    // Null is ignored, which lets callers pass a vehicle lookup straight in.
    if (vehicle != nullptr)
        PlayerVehicleAccess::Get().SetOccupantState(*vehicle, value);
}

// Makes the type available by its id, which is how HumanPlayer::CreateController creates it.
static const StaticRegistration s_registration{
    [] { RegisterObjectType(&CreateOnHeap<PlayerController>, EPlayerObjectType_PlayerController); }};

PlayerLookState PlayerController::GetLookState() const
{
    // Filled by position, so these values must stay in the order in which PlayerLookState declares
    // its fields.
    PlayerLookState state{m_lookX, m_aiming != 0, m_freeAim != 0, m_targetHeld != 0, m_freeAimMode != 0};
    TargetRef* reference = nullptr;
    if (m_character != nullptr)
        m_character->GetAimReference(reference);
    // Without a set target the kind and point keep the state's defaults.
    if (reference != nullptr && reference->IsSet())
    {
        state.m_targetKind = reference->GetKind();
        state.m_targetPoint = reference->GetPosition();
    }
    return state;
}
