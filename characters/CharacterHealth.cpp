/*
 * Keeps a character's health and turns harm into its effects. Shots, blasts and vehicle hits each
 * apply their own rules, then pass the amount to TakeDamage, which scales it, plays the voice and,
 * on death, stops the voice and drops the held weapon. Death is final for these methods: SetHealth
 * and TakeDamage return at once for a dead character. The death reaction is chosen by TakeShot
 * only after the damage is taken.
 */
#include "characters/Character.h"
#include "characters/CharacterManager.h"
#include "core/app/seams/PlayerProfileAccess.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "control/input/Rumble.h"
#include "physics/queries/RayQuery.h"
#include "physics/world/PhysicsWorld.h"
#include "sound/GameAudioServices.h"
#include "vehicle_use/weapons/ShotDescription.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"

#include <algorithm>

namespace
{
/// The reward that makes the player proof against harm.
constexpr int32_t kInvulnerableReward = 4;
// Applied on top of the damage factor: a shot of 5 with a factor of 1 costs the player 0.5.
constexpr float kPlayerShotFactor = 0.1f;
constexpr float kVehicleHitFactor = 1.5f;
/// Cars report this dynamics kind; their hits are not raised.
constexpr int32_t kCarDynamicsKind = 8;
constexpr float kBlastImpactScale = 10.0f;
constexpr float kPickupDrop = 10.0f;
constexpr uint32_t kPickupGroundMask = 32;
constexpr float kCloseShot = 6.0f;
constexpr int32_t kPainCategory = 0;
constexpr int32_t kHurtCategory = 1;
constexpr int32_t kAngryCategory = 4;

CharacterSoundBank* CharacterVoices()
{
    return GetService<CharacterSoundBank>(EService_CharacterSoundBank);
}

bool IsCloseRangeWeapon(int32_t type)
{
    return type == 5 || type == 12;
}

/// The death reaction after a fatal shot from a hit point.
int32_t ChooseDeathReaction(const Matrix44& matrix, const Vector4& hitPoint, int32_t weaponType)
{
    Vector4 d = matrix.m_rows[3].Subtract(hitPoint);
    d.w = 0.0f;
    // The vector runs from the hit point to the character, so it agrees with the forward axis when
    // the hit lies at the back: facing +z at the origin, a hit at z -1 gives +1.
    const bool behind = matrix.m_rows[2].Dot3(d) > 0.0f;
    const bool close = d.Length3() < kCloseShot && IsCloseRangeWeapon(weaponType);
    if (close)
        return behind ? 6 : 3;
    CharacterManager* const manager = CharacterManager::Get();
    // Without a manager the draw is 1, which gives reaction 1 from either side; a draw of 0.5
    // gives 5 from behind and 4 from the front.
    const float r = manager != nullptr ? manager->NextRandomFloat() : 1.0f;
    if (behind)
        return r < 0.8f ? 5 : 1;
    if (r < 0.4f)
        return 2;
    return r < 0.8f ? 4 : 1;
}
} // namespace

void Character::SetHealth(float health)
{
    if (IsDead())
        return;
    ClampAndSetHealth(std::max(health, 0.0f));
    if (IsDead() && !IsSeatedAgain() && m_body.m_attachedVehicle != nullptr)
        ResetUpright();
}

void Character::SetMaxHealth(float health)
{
    // A maximum of nothing would kill the character: it keeps the one it has.
    if (!(health > kDeadHealth))
        return;
    m_body.m_maxHealth = std::min(health, kMaxHealth);
    // Lowering the maximum cuts the health with it; raising it heals nothing.
    if (m_body.m_health > m_body.m_maxHealth)
        m_body.m_health = m_body.m_maxHealth;
}

float Character::GetMaxHealth() const
{
    return m_body.m_maxHealth;
}

void Character::SetDamageFactor(float factor)
{
    m_body.m_damageFactor = factor;
}

void Character::TakeDamage(float amount, bool scaled)
{
    if (IsDead())
        return;
    if (m_body.m_list == kPlayerList && PlayerProfileAccess::Get().IsRewardUnlocked(kInvulnerableReward))
        return;
    if (scaled)
        amount *= m_body.m_damageFactor;
    CharacterSoundBank* const voices = CharacterVoices();
    // A negative amount heals, but not past the maximum: 1.0 minus -1.0 with a maximum of 1.5
    // gives 1.5.
    m_body.m_health = std::min(m_body.m_health - amount, m_body.m_maxHealth);
    if (m_body.m_health > kDeadHealth)
    {
        if (voices != nullptr)
            voices->Say(this, kPainCategory);
        return;
    }
    if (voices != nullptr)
        voices->StopVoicesOf(this);
    m_body.m_health = 0.0f;
    PhysicsWorld* const world = PhysicsWorld::GetCurrent();
    // From here on only the weapon drop is left, which needs a weapon in hand, a character out of
    // its seat and a world to cast in.
    if (!HasHeldWeapon() || IsSeated() || world == nullptr)
        return;
    const Vector4& position = m_body.m_worldMatrix.m_rows[3];
    const RayDescriptor ray{nullptr, Vector4{position.x, position.y, position.z, 0.0f},
                            Vector4{0.0f, -1.0f, 0.0f, 0.0f}, kPickupDrop, kPickupGroundMask};
    RayCastResult hit;
    ResetRayCastResult(hit, kPickupDrop);
    world->RayCast(ray, hit, 1, 0.0f, nullptr, nullptr, 4);
    // No ground within kPickupDrop below the body means no pickup.
    if (hit.m_status != EQuadtreeRayStatus_Hit)
        return;
    if (auto* collectables = GetService<CollectablesManagerService>(EWorldService_CollectablesManager))
    {
        // The held weapon falls to the ground below the body, lies a minute and gives one clip.
        Matrix44 dropped = m_body.m_worldMatrix;
        dropped.m_rows[3] = ray.m_origin.Add3(ray.m_direction.Scale3(hit.m_distance));
        dropped.m_rows[3].w = 1.0f;
        (void)collectables->Spawn(dropped, GetDropPickupKind(), 0.0f, 0.0f, false, nullptr);
    }
}

void Character::TakeShot(float damage, const Vector4& point, const void* shot, int32_t /*reserved*/,
                         CharacterInterface* shooter)
{
    if (damage == 0.0f)
        return;
    // Set before the death check, so a shot at a dead body is marked too.
    if (shot != nullptr)
        m_body.m_hitByShot = true;
    if (IsDead())
        return;
    const bool playerHit = m_body.m_list == kPlayerList;
    if (shooter != nullptr && shooter->GetList() == kPlayerList && !playerHit)
    {
        if (CharacterSoundBank* const voices = CharacterVoices())
        {
            const int32_t entry = voices->GetIndexEntry(m_body.m_characterType);
            if (entry == 1)
                voices->Say(this, kHurtCategory);
            else if (entry == 2 || entry == 3)
                voices->Say(this, kAngryCategory);
        }
    }
    if (playerHit)
    {
        damage *= kPlayerShotFactor;
        if (auto* rumble = GetService<Rumble>(EService_Rumble))
            rumble->PlayShakePreset(0);
    }
    TakeDamage(damage, true);
    // The untyped pointer must be a ShotDescription or null.
    const auto* const description = static_cast<const ShotDescription*>(shot);
    // Needs the damage applied first; a hit that does not kill puts the reaction back to 1.
    if (IsDead() && description != nullptr)
        m_body.m_deathReaction = ChooseDeathReaction(m_body.m_worldMatrix, point, description->m_weaponType);
    else
        m_body.m_deathReaction = 1;
}

void Character::TakeBlast(const Vector4& impulse, float damage)
{
    // A character in any other situation takes neither the damage nor the impact.
    if (m_body.m_state != ECharacterState_OnFoot && !(m_body.m_linkedVehicle != nullptr && CanAbortVehicleTransition()))
        return;
    TakeDamage(damage, true);
    m_body.m_onFoot.HandleImpact(impulse.Scale3(kBlastImpactScale), impulse, nullptr, 1);
}

void Character::TakeVehicleHit(float damage, VehicleBody* vehicle)
{
    if (m_body.m_health <= kDeadHealth)
    {
        m_body.m_health = 0.0f;
        return;
    }
    const VehicleDynamics* const dynamics = vehicle != nullptr ? vehicle->GetDynamics() : nullptr;
    // A missing vehicle or one without dynamics counts as no car, so a damage of 2 becomes 3.
    if (dynamics == nullptr || dynamics->GetBalanceState() != kCarDynamicsKind)
        damage *= kVehicleHitFactor;
    // Keeps a negative amount from healing through TakeDamage.
    if (damage > 0.0f)
        TakeDamage(damage, true);
}
