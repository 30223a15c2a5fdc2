/*
 * Turns a vehicle's accumulated damage into smoke, fire, debris and a final explosion. GetDamage
 * folds the wrecked flag and two damage sums into one level from 0 to 1, and UpdateBodyEffect
 * reads that level and the raw sums to run the emitters on the bonnet. A separate fire timer, set
 * by StartFireTimer and counted down by UpdateFire, ends in Explode, which also wrecks the
 * vehicle. The wrecked and exploded flags stop a second fire or blast. Tumble debris, impact
 * debris and glass bursts are separate spawns that leave the damage level alone.
 */
#include "vehicles/bodies/StandardVehicle.h"

#include "core/app/seams/WeaponFire.h"
#include "core/maths/FiniteChecks.h"
#include "core/maths/QuickRandom.h"
#include "physics/world/PhysicsBody.h"
#include "render/services/VisualEffectSeams.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleGlassPaneCodec.h"
#include "vehicles/VehicleModelQueries.h"
#include "vehicles/bodies/VehicleDamageServices.h"
#include "vehicles/bodies/VehicleDrawServices.h"
#include "vehicles/dynamics/CarDynamics.h"
#include "vehicles/dynamics/VehicleDynamics.h"

#include <algorithm>
#include <cmath>

// The damage level, the fire that ends in an explosion, and the effects that show damage: smoke
// and fire from the bonnet, debris off a tumbling body, glass bursts and impact debris.

namespace
{
/// The physics level of the player's vehicle; 2 is a vehicle near the player.
constexpr int32_t kPlayerLevel = 1;
constexpr int32_t kNearPlayerLevel = 2;
/// A hard hit on a fully damaged vehicle starts a fire with this probability.
constexpr float kFireChance = 0.375f;
// With a random draw between 0 and 1, a fire burns for 4 to 6 in the units of dt.
constexpr float kFireShortest = 4.0f;
constexpr float kFireSpread = 2.0f;
/// The explosion: its strength class, radius, effect values and the blast point's height.
constexpr float kExplosionRadius = 8.5f;
constexpr uint32_t kExplosionUnused = 6;
constexpr uint32_t kExplosionSetting = 2;
constexpr float kBlastHeight = -0.75f;
constexpr float kFirstLimitWhenZero = 0.1f;
/// The smoke: none up to 0.3, fire above 0.99; the intensity reaches 1 at 0.99.
constexpr float kNoDamage = 0.00001f;
constexpr float kSmokeFrom = 0.3f;
constexpr float kFireFrom = 0.99f;
// This is 1 / 0.99, so the smoke intensity meets the full-fire value of 1 without a jump.
constexpr float kIntensityScale = 1.010101f;
constexpr int32_t kAsleep = 2;
/// Tumble debris: every 13th step at most, above 2 rad/s, all wheels off the ground.
constexpr uint8_t kSparkSteps = 12;
constexpr float kTumbleSpin = 2.0f;
constexpr float kTumbleThrow = 10.0f;
constexpr float kTumbleVelocityScale = 0.03f;
constexpr float kTumbleDebrisSize = 0.1f;
/// Impact debris: size and count by strength.
constexpr float kImpactDebrisSize = 0.014f;
constexpr int32_t kImpactDebrisCount = 5;
constexpr float kImpactDebrisPerStrength = 20.0f;
/// Glass bursts: half the quad, four per quarter of the body shell, the share of the velocity.
constexpr float kBurstHalf = 0.2f;
constexpr int32_t kBurstsPerQuarter = 4;
constexpr float kBurstVelocityShare = 0.9f;
constexpr float kTangentShortest = 0.00001f;


} // namespace

// --- Rewards and the damage level ---------------------------------------------------------------

bool StandardVehicle::AreDamageRewardsOn() const
{
    // Either reward is enough, but only at the player level, so a vehicle that leaves that level
    // loses the benefit at once.
    return m_physicsLod == kPlayerLevel && (VehicleDamageServices::IsRewardUnlocked(kNoDamageReward) ||
                                            VehicleDamageServices::IsRewardUnlocked(kNoWreckReward));
}

bool StandardVehicle::IsNoDamageRewardOn() const
{
    return m_physicsLod == kPlayerLevel && VehicleDamageServices::IsRewardUnlocked(kNoDamageReward);
}

// Not const, because each call also refreshes m_badlyDamaged. A wrecked vehicle reports full
// damage and is marked badly damaged whatever its sums or protection say.
float StandardVehicle::GetDamage()
{
    if (m_wrecked != 0)
    {
        m_badlyDamaged = 1;
        return 1.0f;
    }
    float level = m_damageExtra + m_damage;
    // The two sums may exceed 1 together, for example 0.7 + 0.5, and are cut to 1. A sum that is
    // not finite counts as no damage, since clamp alone would let a NaN through.
    level = std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) : 0.0f;
    // Without a definition the threshold is 1, so only full damage marks the vehicle. Protection
    // keeps the mark off but does not change the returned level.
    const float threshold = m_definition != nullptr ? Handling().GetFloat(kBadlyDamagedValue) : 1.0f;
    m_badlyDamaged = !IsProtected() && level >= threshold ? 1 : 0;
    return level;
}

float StandardVehicle::GetDamageLevel(bool countDisabled)
{
    // A disabled vehicle answers here without going through GetDamage, so m_badlyDamaged keeps its
    // last value on this path.
    if (countDisabled && IsDisabled())
        return 1.0f;
    return GetDamage();
}

// Charges the vehicle for the part of a component's worth that impacts have not yet used up. With
// 20 parts and an impact sum of 0.4, the loss adds (1 - 0.4) / 20 = 0.03.
void StandardVehicle::AddLostPartDamage(int32_t part)
{
    const VehiclePartRecord* const record = FindPart(part);
    const int32_t partCount = m_definition != nullptr ? m_definition->GetPartCount() : 0;
    if (record == nullptr || partCount <= 0 || IsProtected())
        return;
    // An impact sum above 1 gives a share of 0 instead of a negative one, which would repair the
    // vehicle.
    const float share = std::max(0.0f, 1.0f - record->m_impactSum) / float(partCount);
    if (std::isfinite(share))
        m_damage = std::clamp(m_damage + share, 0.0f, 1.0f);
}

// --- Fire and explosion ---------------------------------------------------------------------------

void StandardVehicle::StartFireTimer(bool forced)
{
    // A fire that is already burning is not restarted, so repeated hits cannot prolong the timer.
    if (m_definition == nullptr || !m_definition->GetExplosionSwitch() || m_fireTimer > 0.0f || m_wrecked != 0 ||
        m_exploded != 0 || IsProtected())
        return;
    const bool nearPlayer = m_physicsLod == kPlayerLevel || m_physicsLod == kNearPlayerLevel;
    // Away from the player a forced fire has no burning phase: the vehicle explodes at once, or
    // nothing happens when m_noExplosion is set.
    if (forced && !nearPlayer)
    {
        if (m_noExplosion == 0)
            Explode();
        return;
    }
    // A forced fire skips this draw. Otherwise one draw decides whether it starts and a second one
    // sets its length.
    if (!forced && NextVehicleRandom() >= kFireChance)
        return;
    m_fireTimer = kFireShortest + kFireSpread * NextVehicleRandom();
    // A recorder keeps nothing of the fire.
}

void StandardVehicle::UpdateFire(float dt)
{
    // The cooldown runs down before the early return, so it also passes while nothing burns.
    m_explosionCooldown = std::max(0.0f, m_explosionCooldown - dt);
    // Protection pauses a burning timer and does not clear it; the countdown goes on once
    // protection ends.
    if (m_fireTimer <= 0.0f || IsProtected())
        return;
    // Clamping makes the timer land on exactly 0, which the next test needs. With 0.01 left and a
    // dt of 0.016 it becomes 0, the explosion is decided in this step, and later steps leave at
    // the check above.
    m_fireTimer = std::max(0.0f, m_fireTimer - dt);
    if (m_fireTimer == 0.0f && m_definition != nullptr && m_definition->AllowsExplosion() && m_burnsOutQuietly == 0)
        Explode();
}

void StandardVehicle::Explode()
{
    if (m_wrecked != 0 || m_exploded != 0)
        return;
    if (m_limits[1] == 0.0f)
        m_limits[1] = kFirstLimitWhenZero;

    // The draws are separate statements so that the first always feeds x and the second z. The x
    // range is twice that of z, so the blast tends towards x: draws of 0.75 and 0.5 give (0.5, 0,
    // 0), normalised to (1, 0, 0).
    const float r1 = NextVehicleRandom();
    const float r2 = NextVehicleRandom();
    Vector4 direction{2.0f * r1 - 1.0f, 0.0f, r2 - 0.5f, 0.0f};
    const float length = direction.Length3();
    // Both draws may give the zero direction: the blast is then under the vehicle's centre.
    direction = length > 0.0f && std::isfinite(length) ? direction.Scale3(1.0f / length) : Vector4{};
    Vector4 point;
    GetPosition(point);
    // One vehicle width along a unit direction puts the blast beside the centre, not in it.
    point = point.Add3(direction.Scale3(GetWidth()));
    point.y = kBlastHeight;
    point.w = 1.0f;
    VehicleDamageServices::GetWeaponFire().Explode(point, WeaponFire::kVehicleExplosionClass, kExplosionRadius,
                                                   kExplosionUnused, kExplosionSetting, this);
    // Tested again after the blast call, so that Wreck is not run a second time if the flag was
    // set meanwhile.
    if (m_wrecked == 0)
        Wreck();
    m_exploded = 1;
}

// --- Effects --------------------------------------------------------------------------------------

int32_t StandardVehicle::GetEffectPriority() const
{
    // The cast gives null for missing dynamics and for any type other than CarDynamics; both fall
    // back to the ordinary vehicle priority.
    const auto* const car = dynamic_cast<const CarDynamics*>(m_dynamics);
    return car != nullptr && CarDynamics::IsPlayerLevel(car->GetPhysicsLevel()) ? EffectOwner::kPlayerPriority
                                                                               : EffectOwner::kVehiclePriority;
}

void StandardVehicle::ReleaseBodyEffect()
{
    if (m_bodyEffect == nullptr)
        return;
    // Both emitters are stopped while the effect is still held; after the release it may no longer
    // be touched from here.
    m_bodyEffect->SetSmokeEmitting(false);
    m_bodyEffect->SetFireEmitting(false);
    VehicleDrawServices::Get().m_effects->ReleaseVehicleBodyEffect(&m_bodyEffect);
}

void StandardVehicle::UpdateBodyEffect(bool tick)
{
    // Runs on every call, tick or not, because its countdown is measured in calls of this method.
    EmitTumbleDebris();
    if (!tick)
        return;
    if (m_bodyEffect != nullptr && GetCondition() == 1)
        ReleaseBodyEffect();
    const float level = GetDamage();
    if (level <= kNoDamage)
    {
        ReleaseBodyEffect();
        return;
    }

    Vector4 velocity;
    GetVelocity(velocity);
    // Smoke follows the larger sum, not the total. Sums of 0.2 and 0.2 give a level of 0.4 but a
    // value of 0.2 here, which stays below the smoke limit.
    const float most = std::max(m_damage, m_damageExtra);
    const Vector4 offset = m_definition != nullptr ? m_definition->GetSmokeOffset() : Vector4{};
    // A sleeping vehicle in full fire keeps its effect exactly as last set. Only a wreck shell
    // whose smoke offset is longer than 1 gives the effect up.
    if (m_dynamics != nullptr && m_dynamics->GetPhysicsState() == kAsleep && m_bodyEffect != nullptr &&
        most > kFireFrom)
    {
        if (m_wreckShell == 0)
            return;
        if (offset.Length3() > 1.0f)
            ReleaseBodyEffect();
        return;
    }

    bool smoke = false;
    bool fire = false;
    float intensity = 0.0f;
    // A sunk vehicle leaves both flags false, so an effect it holds stays acquired but is switched
    // off further down.
    const bool sunk = m_dynamics != nullptr && m_dynamics->IsSunk();
    const int32_t source = m_definition != nullptr ? m_definition->GetSmokeSourcePart() : -1;
    if (!sunk && m_definition != nullptr && m_definition->GetExplosionSwitch() && source >= 0)
    {
        const VehiclePartRecord* const sourcePart = FindPart(source);
        // A part without a record counts as attached. Once the source part has come off, there is
        // nothing for the smoke to rise from.
        if (sourcePart == nullptr || !sourcePart->IsDetached())
        {
            if (most > kSmokeFrom)
            {
                smoke = true;
                if (most > kFireFrom)
                {
                    fire = true;
                    intensity = 1.0f;
                    m_fireLevel = 1.0f;
                }
                else
                {
                    // At 0.5 this gives an intensity of about 0.505 with smoke only; at 0.995 the
                    // branch above gives fire at 1.
                    intensity = std::min(1.0f, most * kIntensityScale);
                    m_fireLevel = 0.0f;
                }
            }
            // A running timer shows full fire even at low damage. A vehicle that may not explode
            // burns at level 1 instead, and that level is the sum, so 0.6 + 0.5 is enough.
            if (m_fireTimer > 0.0f || (level >= 1.0f && !m_definition->AllowsExplosion()))
            {
                smoke = true;
                fire = true;
                intensity = 1.0f;
                m_fireLevel = 1.0f;
            }
            if ((smoke || fire) && m_bodyEffect == nullptr)
                VehicleDrawServices::Get().m_effects->AcquireVehicleBodyEffect(this, &m_bodyEffect);
        }
    }

    if (m_bodyEffect == nullptr)
        return;
    // Switched off first, so that each early return below, such as the one for a position that is
    // not finite, leaves nothing emitting at an outdated place.
    m_bodyEffect->SetSmokeEmitting(false);
    m_bodyEffect->SetFireEmitting(false);
    if (!smoke && !fire)
        return;
    Matrix44 matrix;
    GetMatrix(matrix);
    const Vector4 position = matrix.TransformPoint(Vector4{offset.x, offset.y, offset.z, 1.0f});
    if (!IsFinite3(position) || !IsFinite3(velocity) || !std::isfinite(intensity))
        return;
    m_bodyEffect->m_damageLevel = intensity;
    m_bodyEffect->m_position = position;
    m_bodyEffect->m_streamVector = velocity;
    m_bodyEffect->SetSmokeEmitting(smoke);
    m_bodyEffect->SetFireEmitting(fire);
}

void StandardVehicle::EmitTumbleDebris()
{
    if (m_sparkCountdown != 0)
    {
        --m_sparkCountdown;
        return;
    }
    // Reloaded before the conditions are tested, so a failed attempt also waits for 12 calls.
    m_sparkCountdown = kSparkSteps;
    if (m_dynamics == nullptr)
        return;
    float compressions[VehicleDynamics::kWheelSlots] = {};
    m_dynamics->GetWheelCompressions(compressions);
    // One compressed wheel means that the vehicle still touches the ground, and nothing is thrown.
    for (const float compression : compressions)
    {
        if (compression > 0.0f)
            return;
    }
    DebrisPieces* const debris = VehicleDrawServices::Get().m_effects->GetDebrisPieces();
    const PhysicsBody* const body = MainBody();
    if (debris == nullptr || body == nullptr)
        return;
    // Written as a negated comparison so that a NaN spin also leaves here.
    if (!(body->GetAngularVelocity().Length3() > kTumbleSpin))
        return;
    Vector4 direction{NextRandomFloat() * 2.0f - 1.0f, NextRandomFloat() * 2.0f - 1.0f,
                      NextRandomFloat() * 2.0f - 1.0f, 0.0f};
    const float length = direction.Length3();
    // A draw too close to zero cannot be normalised and is replaced by straight up.
    direction = length > kTangentShortest ? direction.Scale3(1.0f / length) : Vector4{0.0f, 1.0f, 0.0f, 0.0f};
    // The throw is added to the body's motion before scaling: a body moving at 20 along the throw
    // gives (10 + 20) * 0.03 = 0.9.
    const Vector4 velocity =
        direction.Scale3(kTumbleThrow).Add3(body->GetLinearVelocity()).Scale3(kTumbleVelocityScale);
    const Vector4 position = body->GetPosition();
    if (IsFinite3(velocity) && IsFinite3(position))
        debris->Spawn(position.x, position.y, position.z, velocity.x, velocity.y, velocity.z, kTumbleDebrisSize, 1,
                      false);
}

void StandardVehicle::SpawnImpactDebris(const Vector4& position, const Vector4& velocity, float strength)
{
    DebrisPieces* const debris = VehicleDrawServices::Get().m_effects->GetDebrisPieces();
    if (debris == nullptr || !IsFinite3(position) || !IsFinite3(velocity))
        return;
    // Strength 0.5 gives pieces of size 0.007 and a count of 5 + 10 = 15; strength 1 gives 25.
    const float g = std::isfinite(strength) ? std::clamp(strength, 0.0f, 1.0f) : 0.0f;
    debris->Spawn(position.x, position.y, position.z, velocity.x, velocity.y, velocity.z, kImpactDebrisSize * g,
                  kImpactDebrisCount + int32_t(kImpactDebrisPerStrength * g), true);
}

void StandardVehicle::EmitGlassBurst(int32_t part)
{
    if (m_settleSteps != 0 || m_definition == nullptr || part < 0 || part >= m_definition->GetPartCount())
        return;
    const VehicleModelResource& model = m_definition->GetModel();
    if (!model.HasGlass() || uint32_t(part) >= model.GetPaneSlotCount())
        return;
    const int32_t node = m_definition->GetNodeOfPart(part);
    const VehicleModelNode* const modelNode = Node(node);
    Matrix44 pose;
    GetNodeDeformation(node, pose);
    Matrix44 vehicle;
    GetMatrix(vehicle);
    // A pane passes through the deformation of its node first and the vehicle's matrix second;
    // swapping the two would deform it about the wrong origin.
    const Matrix44 toWorld = Matrix44::Multiply(pose, vehicle);
    const PhysicsBody* const body = MainBody();
    const Vector4 linear = body != nullptr ? body->GetLinearVelocity() : Vector4{};
    const Vector4 angular = body != nullptr ? body->GetAngularVelocity() : Vector4{};
    const Vector4 centre = body != nullptr ? body->GetPosition() : vehicle.m_rows[3];
    const bool shell = modelNode != nullptr && modelNode->m_id == kFrontNodeId;
    int32_t perQuarter[4] = {};

    VisualEffectsManager* const effects = VehicleDrawServices::Get().m_effects;
    const uint32_t end = model.GetPaneEnd(uint32_t(part));
    for (uint32_t i = model.GetFirstPane(uint32_t(part)); i < end; ++i)
    {
        const VehicleGlassPane* const pane = model.GetPane(i);
        if (pane == nullptr || pane->m_kind == 0)
            continue;
        // Set before the limits below, so the break is recorded even when no burst is shown for
        // this pane.
        m_glassBreakStatus = 1;
        const GlassPaneGeometry geometry = DecodeGlassPane(*pane);
        const Vector4 position = geometry.m_position;
        const Vector4 normal = geometry.m_normal;
        if (shell)
        {
            // Bit 0 stands for negative x and bit 1 for negative z: a pane at x = -0.4, z = -1.2
            // falls in quarter 3.
            const int32_t quarter = (position.x < 0.0f ? 1 : 0) + (position.z < 0.0f ? 2 : 0);
            if (perQuarter[quarter]++ >= kBurstsPerQuarter)
                continue;
        }
        DetachedPartEffect* const effect = effects->AcquireDetachedPartEffect();
        // No effect could be had, so the remaining panes are not tried either.
        if (effect == nullptr)
            return;
        // The cross product with the y axis vanishes for a horizontal pane, whose normal lies
        // along y; the z axis then takes over.
        Vector4 t1 = normal.Cross(Vector4{0.0f, 1.0f, 0.0f, 0.0f});
        if (t1.Length3() < kTangentShortest)
            t1 = normal.Cross(Vector4{0.0f, 0.0f, 1.0f, 0.0f});
        const float t1Length = t1.Length3();
        t1 = t1Length > 0.0f ? t1.Scale3(1.0f / t1Length) : Vector4{1.0f, 0.0f, 0.0f, 0.0f};
        const Vector4 t2 = normal.Cross(t1);
        const Vector4 a = t1.Scale3(kBurstHalf);
        const Vector4 b = t2.Scale3(kBurstHalf);
        // The corners go round the edge of the quad, so neighbouring entries share a side.
        const Vector4 corners[4] = {
            toWorld.TransformPoint(position.Add3(a).Add3(b)), toWorld.TransformPoint(position.Add3(a).Subtract(b)),
            toWorld.TransformPoint(position.Subtract(a).Subtract(b)), toWorld.TransformPoint(position.Subtract(a).Add3(b))};
        const Vector4 at = toWorld.TransformPoint(position);
        // Rigid body motion: the linear velocity plus spin crossed with the distance from the
        // centre, so panes far from the centre fly faster in a spin.
        const Vector4 velocity = linear.Add3(angular.Cross(at.Subtract(centre))).Scale3(kBurstVelocityShare);
        if (IsFinite3(velocity) && IsFinite3(corners[0]) && IsFinite3(corners[2]))
        {
            const Vector4 direction = DetachedPartEffect::DirectionOf(velocity);
            effect->Start(corners[0], corners[1], corners[2], corners[3], direction.x, direction.y, direction.z);
        }
    }
}
