// What taking a pickup does: health, a weapon, a collectable (with its camera, flash, sparkle,
// message and autosave) or nothing but the taking.
#include "control/camera/CameraEffectManager.h"
#include "control/camera/ScreenFade.h"
#include "control/camera/modes/CameraSupport.h"
#include "control/camera/modes/MainCamera.h"
#include "control/camera/modes/ScriptedCameras.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/app/seams/CollectedPickupQuery.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ServiceTable.h"
#include "missions/actors/CharacterInstance.h"
#include "missions/entities/MissionEntity.h"
#include "missions/entities/PickupInstance.h"
#include "missions/world/CollectablesManager.h"
#include "sound/game/CharacterSoundBank.h"
#include "sound/game/PositionalSounds.h"
#include "vehicle_use/weapons/Weapon.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"
#include "world/MissionTextDisplay.h"
#include "world/PickupKinds.h"
#include "world/seams/SimulationSeams.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace
{
// TryTake compares these reaches only after TakeNearest has found the pickup within kSearchRadius
// of the character, so a reach above 5 would be cut short by that circle.
constexpr float kHealthReach = 1.6f;
constexpr float kWeaponReach = 1.0f;
constexpr float kWideReach = 2.1f;
constexpr float kOtherReach = 1.5f;
constexpr float kCollectableFootReach = 1.0f;
constexpr float kCollectableFootRaise = 0.8f;
constexpr float kCollectableVehicleReach = 3.0f;
/// cos 25 degrees: how straight the vehicle must head at a collectable.
constexpr float kHeadingDot = 0.9063f;
constexpr float kSlowestApproach = 1.0f;
constexpr float kFootTextSeconds = 4.0f;
constexpr float kVehicleTextSeconds = 0.4f;
constexpr float kMessageSeconds = 3.0f;
constexpr float kFlashSeconds = 0.8f;
constexpr int32_t kInVehicleState = 4;
constexpr TrackingCameraValues kPickupCameraValues{1.5f, 0.8f, 0.1f, 0.0f};

float Length3(const Vector4& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

float DistanceBetween(const Vector4& a, const Vector4& b)
{
    return Length3(a.Subtract(b));
}

Vector4 PositionOf(const PositionedObject& object)
{
    Vector4 position;
    object.GetPosition(position);
    return position;
}

PlayerObject* Player()
{
    GameWorld* const world = GameWorld::Get();
    return world != nullptr ? world->GetPlayer(0) : nullptr;
}

/// The player's mission instance, when it is a character instance.
CharacterInstance* PlayerInstance()
{
    GameWorld* const world = GameWorld::Get();
    EntityInstance* const instance = world != nullptr ? world->GetPlayerInstance() : nullptr;
    return instance != nullptr && instance->GetTypeId() == EEntityTypeId_Character
               ? static_cast<CharacterInstance*>(instance)
               : nullptr;
}

/// Health and weapons are not taken from inside a vehicle.
bool MayTakeHealthOrWeapons(const CharacterInterface& character)
{
    return character.GetState() != kInVehicleState;
}

/// The clips of a weapon pickup: an owned one's value, whole and within range, at least 1; a
/// dropped one gives 1.
int32_t ClipsOf(float value, bool owned)
{
    // NaN and infinity end here too; std::clamp would let a NaN through to the integer conversion.
    if (!owned || !std::isfinite(value))
        return 1;
    // The largest float below the integer range converts safely.
    const float clamped = std::clamp(value, 1.0f, std::nextafter(float(INT_MAX), 0.0f));
    return int32_t(clamped);
}

MainCamera* CurrentMainCamera()
{
    return dynamic_cast<MainCamera*>(GetCurrentCamera());
}
} // namespace

// Decides by kind whether the pickup is taken this tick and applies its effect if so. Hiding and
// respawn are left to Collect, which TakeNearest calls when this returns true; false leaves the
// pickup lying.
bool CollectablesManager::TryTake(PickupRecord& record, CharacterInterface& character)
{
    const float d = DistanceBetween(record.m_matrix.m_rows[3], PositionOf(character));
    switch (record.m_kind)
    {
    case EPickupKind_Health:
    case EPickupKind_HealthAlternate:
        return d < kHealthReach && TakeHealth(record, character);
    case EPickupKind_Collectable:
        return TakeCollectable(record, character);
    case EPickupKind_WideReach:
        return d < kWideReach;
    default:
        if (WeaponIndexOfKind(record.m_kind) >= 0)
            return d < kWeaponReach && TakeWeapon(record, character);
        return d < kOtherReach;
    }
}

// Raises health by the pickup's value but not above the player's starting health, or 1 without a
// player object. The mission instance, if there is one, is both read and written in place of the
// character. With health 0.9, value 0.25 and a limit of 1, the result is 1.
bool CollectablesManager::TakeHealth(const PickupRecord& record, CharacterInterface& character)
{
    if (!MayTakeHealthOrWeapons(character))
        return false;
    CharacterInstance* const instance = PlayerInstance();
    const PlayerObject* const player = Player();
    const float health = instance != nullptr ? instance->GetHealth() : character.GetHealth();
    const float most = player != nullptr ? player->GetStartingHealth() : 1.0f;
    if (!(most > health))
        return false;
    const float raised = std::min(health + record.m_value, most);
    if (instance != nullptr)
        instance->SetHealth(raised);
    else
        character.SetHealth(raised);
    if (auto* bank = GetService<CharacterSoundBank>(EService_CharacterSoundBank))
        bank->RestartFixedCue();
    return true;
}

// Refuses only inside a vehicle. A held weapon of the same type gets the clips directly; in other
// cases the weapon goes into the player's store.
bool CollectablesManager::TakeWeapon(const PickupRecord& record, CharacterInterface& character)
{
    if (!MayTakeHealthOrWeapons(character))
        return false;
    const int32_t weapon = WeaponIndexOfKind(record.m_kind);
    if (weapon < 0)
        return true;
    const int32_t clips = ClipsOf(record.m_value, record.m_owner != nullptr);
    Weapon* const held = character.HasHeldWeapon() ? character.GetHeldWeapon() : nullptr;
    if (held != nullptr && held->GetWeaponType() == weapon)
    {
        held->AddClips(uint32_t(clips));
    }
    else if (PlayerObject* const player = Player())
    {
        if (PlayerWeaponStore* const store = player->GetWeaponStore())
        {
            // Read before AddWeapon, since afterwards a new weapon cannot be told from one already
            // owned.
            const bool owned = store->Owns(weapon);
            store->AddWeapon(weapon, clips, false);
            // A new weapon that ranks at least as high as the current one is chosen, and comes into
            // the hand of a character that held one.
            if (!owned && store->Owns(weapon) && store->SelectWhenRanksAtLeastCurrent(weapon) && held != nullptr)
                if (const Weapon* const current = player->GetCurrentWeapon())
                    character.RequestDrawWeapon(const_cast<Weapon*>(current));
        }
    }
    if (auto* sounds = GetService<PositionalSounds>(EService_PositionalSounds))
        sounds->PlayVehicleSound(record.m_matrix.m_rows[3], weapon);
    return true;
}

// On foot the collectable is taken at once when in reach. In a vehicle it needs two steps: a tick
// with no camera running can only start one, and a later tick, while it still runs, takes the
// collectable within kCollectableVehicleReach. A vehicle therefore cannot take one without the
// camera.
bool CollectablesManager::TakeCollectable(PickupRecord& record, CharacterInterface& character)
{
    const Vector4& at = record.m_matrix.m_rows[3];
    VehicleBody* const vehicle = character.GetState() == kInVehicleState ? character.GetCurrentVehicle() : nullptr;
    if (vehicle == nullptr)
    {
        // The distance is measured from a point 0.8 above the character's position: a collectable
        // 1.5 straight above that position is 0.7 away and is taken, one 1.9 above is 1.1 away and
        // is not.
        Vector4 raised = PositionOf(character);
        raised.y += kCollectableFootRaise;
        if (!(DistanceBetween(at, raised) < kCollectableFootReach))
            return false;
        CountCollectable(record, kFootTextSeconds);
        return true;
    }
    const Vector4 vehiclePosition = PositionOf(*vehicle);
    if (m_camera == nullptr)
    {
        Vector4 velocity;
        vehicle->GetVelocity(velocity);
        const float speed = Length3(velocity);
        const Vector4 towards = at.Subtract(vehiclePosition);
        const float distance = Length3(towards);
        // The quotient is the cosine between the velocity and the direction to the collectable.
        // Velocity (10, 0, 0) with an offset of (4, 0, 1) gives 40 / 41.2 = 0.97 and starts the
        // camera; an offset of (2, 0, 1) gives 0.89 and does not. The two tests before it keep the
        // divisor above zero.
        if (speed > kSlowestApproach && distance > 0.0f &&
            (velocity.x * towards.x + velocity.y * towards.y + velocity.z * towards.z) / (speed * distance) >
                kHeadingDot)
            StartPickupCamera(character);
        return false;
    }
    if (!(DistanceBetween(at, vehiclePosition) < kCollectableVehicleReach))
        return false;
    CountCollectable(record, kVehicleTextSeconds);
    if (auto* effects = GetService<ParticleEffectLibrary>(EWorldService_ParticleEffectLibrary))
        m_effect = effects->StartOneShotEffect(kSparkleEffect, record.m_matrix);
    return true;
}

void CollectablesManager::CountCollectable(const PickupRecord& record, float textSeconds)
{
    // The flash counts the game's 120 Hz ticks, as the other white flashes do: the pickup camera
    // slows the world's steps tenfold, and a flash counted in those would stand white for seconds.
    if (auto* effects = GetService<CameraEffectManager>(EService_CameraEffectManager))
        (void)effects->AddEffect(ScreenFade(1.0f, 1.0f, 1.0f, kFlashSeconds, true), false, ECameraEffectKind_RealTime);
    // An unowned collectable is counted under 0 and 0.
    uint32_t id = 0;
    uint32_t subId = 0;
    if (record.m_owner != nullptr)
        record.m_owner->GetUserWords(id, subId);
    CollectedPickupQuery* const profile = CollectedPickupQuery::Get();
    const char16_t* const message = profile != nullptr ? profile->AddCollectedPickup(int32_t(id), int32_t(subId)) : u"";
    // The message is digits and spaces; anything else would not be drawn by the plain text path.
    size_t length = 0;
    // Copies at most 31 characters, which leaves room for the terminator; a null message gives an
    // empty text.
    for (; message != nullptr && message[length] != 0 && length + 1 < sizeof(m_progressText); ++length)
        m_progressText[length] = message[length] < 0x80 ? char(message[length]) : '?';
    m_progressText[length] = 0;
    if (auto* texts = GetService<MissionTextDisplay>(EWorldService_MissionTextDisplay))
    {
        // m_textTime still belongs to the earlier message here: above zero means that message has
        // not been removed yet and must go before m_text is reused.
        if (m_textTime > 0.0f)
            texts->Remove(m_text);
        m_text.SetPlainText(m_progressText);
        texts->Add(m_text, kMessageSeconds, true);
    }
    // UpdateProgressText removes the message when this runs out: from a vehicle after 0.4 seconds,
    // about 48 updates, well before the kMessageSeconds given to Add.
    m_textTime = textSeconds;
    if (profile != nullptr)
        (void)profile->StartAutosaveWithNotice();
}

// Without a main camera, a vehicle or a tracking camera it changes nothing; m_camera stays null,
// and TakeCollectable can try again next tick.
void CollectablesManager::StartPickupCamera(CharacterInterface& character)
{
    MainCamera* const camera = CurrentMainCamera();
    VehicleBody* const vehicle = character.GetCurrentVehicle();
    if (camera == nullptr || vehicle == nullptr)
        return;
    TrackingCamera* const mode = CreateVehicleCamera(*vehicle, kPickupCameraValues);
    if (mode == nullptr)
        return;
    // The manager owns the mode from here on and deletes it in EndPickupCamera.
    m_camera = mode;
    mode->WatchForRemoval();
    camera->SetOverrideMode(mode, 0);
    m_cameraTime = kPickupCameraSeconds;
}

// Can be called with no camera running; Reset and the destructor rely on that.
void CollectablesManager::EndPickupCamera()
{
    if (m_camera != nullptr)
    {
        // An override that is no longer this mode is left alone. Our own is cleared before the
        // deletion below, or the main camera would keep a pointer to a deleted mode.
        if (MainCamera* const camera = CurrentMainCamera(); camera != nullptr && camera->GetOverride() == m_camera)
            camera->SetOverrideMode(nullptr, 0);
        DeleteObject(m_camera);
        m_camera = nullptr;
    }
    // The sparkle starts only while the camera runs and is stopped with it.
    if (m_effect.IsValid())
        if (auto* effects = GetService<ParticleEffectLibrary>(EWorldService_ParticleEffectLibrary))
            (void)effects->StopEffect(m_effect);
}
