/*
 * Carries a trigger pull through to its results. FireShot plays the sound and raises the alarm,
 * then launches a rocket, throws a shell, or bends the aim by the spread and hands each pellet to
 * ResolveShot. A pellet looks for the nearest character first and casts the world ray only that
 * far, so the two distances together tell what was struck. TraceShot asks the same question
 * without doing harm, and FireEffectsOnly shows a shot without looking for characters. Pellet
 * scatter comes from the service's own generator, while the aim spread uses NextRandomFloat.
 */
#include "vehicle_use/weapons/fire/WeaponFireService.h"

#include "ai/population/traffic/TrafficPopulation.h"
#include "characters/animation/CharacterModelState.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/maths/QuickRandom.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "effects/marks/BulletTracers.h"
#include "control/input/Rumble.h"
#include "physics/collision/CollisionQuadtreeRay.h"
#include "physics/queries/RayQuery.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"
#include "render/services/VisualEffectSeams.h"
#include "vehicle_use/weapons/ShotDescription.h"
#include "vehicle_use/weapons/Weapon.h"
#include "vehicle_use/weapons/WeaponDefinitions.h"
#include "vehicle_use/weapons/fire/WeaponFireSurroundings.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleEntityOwner.h"
#include "world/InGameContactDecision.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"
#include "world/static/PortalVisibility.h"
#include "world/static/WorldProps.h"

#include <cmath>

namespace
{
constexpr uint32_t kShotRayMask = 128;
constexpr float kPropImpulse = 10.0f;
constexpr float kBodyImpulsePerMass = 8.0f;
constexpr float kMostBodyImpulse = 300.0f;
constexpr float kWaterSkin = 0.125f;
constexpr int32_t kWaterSurface = 17;
constexpr uint32_t kPuffSurfaceClass = 2;
constexpr float kImpactLift = 0.1f;
constexpr float kStuckFactor = 0.875f;

/// Surfaces that show the impact effect.
bool ShowsImpactEffect(int32_t surface)
{
    return (surface >= 0 && surface <= 8) || surface == 12 || surface == 16 || surface == 21;
}

// Rejects zero, infinite and NaN directions. It does not check for unit length, which the shot
// code relies on when it reads ray parameters as distances.
bool IsUsableDirection(const Vector4& d)
{
    const float length = d.Length4();
    return std::isfinite(length) && length > 0.0f;
}

/// One cast of the shot's ray.
QuadtreeRayResult CastShot(const Vector4& origin, const Vector4& direction, float length, PhysicsBody* ignored,
                           int32_t groundSteps)
{
    RayCastResult answer;
    ResetRayCastResult(answer, length);
    // A negative distance means the ray crossed nothing it can pass through; FindSplash and
    // ShowImpact test the sign.
    answer.m_passThroughDistance = -1.0f;
    PhysicsWorld* const world = PhysicsWorld::GetCurrent();
    // Without a world or a positive length the answer stays as it was reset, and callers read
    // their end point from that.
    if (world == nullptr || !(length > 0.0f))
        return answer;
    const RayDescriptor ray{ignored, Vector4{origin.x, origin.y, origin.z, 0.0f}, direction, length, kShotRayMask};
    world->RayCast(ray, answer, groundSteps, 0.0f, nullptr, nullptr, 4);
    return answer;
}

/// Traffic that is only followed along its route has no body for the ray to meet: the agent in the
/// shot's path becomes a live vehicle first.
void WakeTrafficOnRay(const Vector4& origin, const Vector4& direction)
{
    if (TrafficPopulation::IsActive())
        TrafficPopulation::Get()->MakeHitAgentLive(origin, direction);
}

int32_t GroundSteps(float length)
{
    // One step plus one for each full 10 units of length: 5 gives 1, 25 gives 3.
    return 1 + static_cast<int32_t>(length * 0.1f);
}

Vector4 PointAlong(const Vector4& origin, const Vector4& direction, float distance)
{
    Vector4 point = origin.Add3(direction.Scale3(distance));
    point.w = 1.0f;
    return point;
}

void StartPuff(const Vector4& at)
{
    auto* const effects = GetService<VisualEffectsManager>(EWorldService_VisualEffectsManager);
    BulletImpactEffect* const puff = effects != nullptr ? effects->AcquireBulletImpactEffect() : nullptr;
    if (puff == nullptr)
        return;
    puff->SetSurfaceType(kPuffSurfaceClass);
    puff->Start(at.x, at.y, at.z, 0.0f, 1.0f, 0.0f);
}

void StartOneShot(uint32_t effect, const Vector4& at)
{
    if (auto* const library = GetService<ParticleEffectLibrary>(EWorldService_ParticleEffectLibrary))
    {
        Matrix44 matrix = Matrix44::Identity();
        matrix.m_rows[3] = Vector4{at.x, at.y, at.z, 1.0f};
        library->StartOneShotEffect(effect, matrix);
    }
}

/// A body a world prop or instance owns takes the hit as that object; true when the object was
/// replaced and its body is gone.
bool HitPropOfBody(const PhysicsBody& body, const Vector4& direction, float damage)
{
    auto* const props = GetService<WorldProps>(EWorldService_WorldProps);
    if (props == nullptr || body.GetOwnerKind() == 0)
        return false;
    WorldObjectRef object;
    MakeWorldObjectRef(reinterpret_cast<const void*>(body.GetOwnerKind()), object);
    if (!WorldProps::IsPropKind(object.m_kind))
        return false;
    PropImpact impact;
    impact.m_impulse = direction.Scale(kPropImpulse);
    impact.m_strength = damage;
    impact.m_weaponHit = 1;
    const PropImpact result = props->OnHit(PropHitTarget{object.m_kind, object.m_first, object.m_second}, impact);
    // False also covers a prop that took the hit without shattering; its body still exists, so
    // ShootLooseBody goes on to push it.
    return result.m_result == EPropHitResult_Shattered;
}

const WeaponDefinitions* Definitions()
{
    return GetService<WeaponDefinitions>(EWorldService_WeaponDefinitions);
}

float RangeOf(int32_t weaponType)
{
    const WeaponDefinitions* const definitions = Definitions();
    // A range of 0 leaves no character close enough and stops CastShot, so a shot without
    // definitions hits nothing.
    return definitions != nullptr ? definitions->GetRange(weaponType) : 0.0f;
}

float DamageOf(int32_t weaponType, float distance)
{
    const WeaponDefinitions* const definitions = Definitions();
    return definitions != nullptr ? definitions->GetDamageFactor(weaponType, distance) : 0.0f;
}

/// The splash point of a pellet that crosses water before it stops, if any.
bool FindSplash(const Vector4& origin, const Vector4& direction, float range, const QuadtreeRayResult& answer,
                Vector4& splash)
{
    if (answer.m_passThroughDistance > 0.0f)
    {
        splash = PointAlong(origin, direction, answer.m_passThroughDistance);
        return true;
    }
    if (!(direction.y < 0.0f))
        return false;
    // Distance to the water level raised by 0.125. From y 10 with direction.y -0.5 and a level of
    // 2, t is (10 - 2.125) / 0.5 = 15.75. An origin under that plane gives a negative t, and a hit
    // nearer than t stops the pellet before the water.
    const float t = -(origin.y - (WaterSurface::GetWaterLevel() + kWaterSkin)) / direction.y;
    if (!(t > 0.0f && t < range && (answer.m_status == EQuadtreeRayStatus_NoHit || t < answer.m_distance)))
        return false;
    const Vector4 point = PointAlong(origin, direction, t);
    float height = 0.0f;
    // The plane has no edges, so this asks whether there is water at that x and z; the height
    // itself is not used.
    if (!WaterSurface::GetWaterSurfaceHeightAt(point.x, point.z, height))
        return false;
    splash = point;
    return true;
}

/// A shot that met a static instance: the instance's prop takes the hit when the portal sets hold
/// it (true then), and the shot on a prop is reported.
bool ShootStaticInstance(const QuadtreeRayResult& answer, const Vector4& direction, int32_t weaponType,
                         CharacterInterface* shooter)
{
    bool instanceActivated = false;
    if (answer.m_staticItem != nullptr)
    {
        auto* const portals = GetService<PortalVisibility>(EWorldService_PortalVisibility);
        auto* const props = GetService<WorldProps>(EWorldService_WorldProps);
        const InstanceBlock* block = nullptr;
        uint32_t index = 0;
        if (portals != nullptr && props != nullptr && portals->FindInstanceBlock(answer.m_staticItem, block, index))
        {
            PropImpact impact;
            impact.m_impulse = direction.Scale(kPropImpulse);
            impact.m_strength = DamageOf(weaponType, answer.m_distance);
            props->OnHit(PropHitTarget{PropHitTarget::EKind_StaticInstance, block, index}, impact);
            instanceActivated = true;
        }
        WeaponFireSurroundings::ReportPropShot(shooter);
    }
    return instanceActivated;
}

/// A shot that met a body that is not a vehicle: its prop takes the hit (no damage when the shot
/// already took a static instance), or else the body is pushed at the point met.
void ShootLooseBody(PhysicsBody& body, const Vector4& direction, const Vector4& end, float damage,
                    bool instanceActivated)
{
    if (!HitPropOfBody(body, direction, instanceActivated ? 0.0f : damage))
    {
        // At damage 1 a mass of 20 gives 160, while a mass of 50 would give 400 and is held at
        // 300.
        const float size = std::min(body.GetMass() * kBodyImpulsePerMass * damage, kMostBodyImpulse);
        const Vector4 lever = end.Subtract(body.GetPosition());
        body.ApplyImpulseAtPoint(direction.Scale3(size), Vector4{lever.x, lever.y, lever.z, 0.0f});
    }
}
} // namespace

// A mask of 0 shows the effect on every shot, 1 on even round counts and 3 on multiples of 4. For
// type 14, 28 rounds show it and 30 do not, since 30 AND 3 is 2.
uint32_t WeaponFireService::HitEffectMask(int32_t weaponType)
{
    switch (weaponType)
    {
    case 3:
    case 4:
    case 9:
    case 10:
    case 11:
        return 1;
    case 14:
        return 3;
    default:
        return 0;
    }
}

int32_t WeaponFireService::PelletCount(int32_t weaponType)
{
    return weaponType == 5 || weaponType == 12 ? kShotgunPellets : 1;
}

// The fixed seed makes the pellet scatter follow the same sequence for each new service.
WeaponFireService::WeaponFireService() : m_random(kSeed) {}

Vector4 WeaponFireService::PelletDirection(const Vector4& direction, int32_t pellets)
{
    // A single pellet draws no numbers, so only shots of several pellets move m_random on, by
    // three draws a pellet.
    if (pellets <= 1)
        return direction;
    const float a = 2.0f * m_random.NextUnitFloat() - 1.0f;
    const float b = 2.0f * m_random.NextUnitFloat() - 1.0f;
    const float c = 2.0f * m_random.NextUnitFloat() - 1.0f;
    // Each axis shifts by at most 0.045, about 0.078 in all, so a unit direction cannot cancel to
    // zero before the division below.
    Vector4 pellet = direction.Add(Vector4{a, b, c, 0.0f}.Scale(kPelletScatter));
    return pellet.Scale(1.0f / pellet.Length4());
}

void WeaponFireService::FireShot(const Vector4& origin, const Vector4& direction, const Weapon& weapon,
                                 CharacterInterface* shooter, float extraSpread, uint32_t /*unused*/)
{
    // A direction that is zero or not finite aims nowhere: nothing sounds and nothing is cast.
    if (!IsUsableDirection(direction))
        return;
    const int32_t type = weapon.GetWeaponType();
    WeaponFireSurroundings::PlayGunSound(type, origin);
    Vector4 shooterVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    // Only a shooter in list 0 gets the rumble and passes on its velocity, or its vehicle's when
    // riding; rockets and shells of others leave with no added velocity.
    if (shooter != nullptr && shooter->GetList() == 0)
    {
        if (auto* const rumble = GetService<Rumble>(EService_Rumble))
            rumble->PlayWeaponPreset(0);
        if (const VehicleBody* const vehicle = shooter->GetCurrentVehicle())
            vehicle->GetVelocity(shooterVelocity);
        else
            shooter->GetVelocity(shooterVelocity);
        shooterVelocity.w = 0.0f;
    }
    TrafficReactToThreat(origin, direction);
    WeaponFireSurroundings::ReportIncident(origin);
    // Types 6 and 13 return before the spread and the pellets, so weapon spread never bends a
    // rocket or a thrown shell.
    if (type == 6)
    {
        LaunchRocket(origin, direction.Scale3(kRocketSpeed).Add3(shooterVelocity));
        WeaponFireSurroundings::ReportGunfire(shooter);
        return;
    }
    if (type == 13)
    {
        ThrowGrenade(origin, direction.Scale3(kThrowSpeed).Add3(shooterVelocity), shooter,
                     shooter != nullptr ? shooter->GetCurrentVehicle() : nullptr);
        WeaponFireSurroundings::ReportGunfire(shooter);
        return;
    }
    Vector4 aimed = direction;
    const float spread = weapon.GetSpread() + extraSpread;
    if (spread != 0.0f)
    {
        // side and lift span the plane across the aim. A vertical direction makes both zero, and
        // the spread then changes nothing.
        const Vector4 side = direction.Cross(Vector4{0.0f, 1.0f, 0.0f, 1.0f});
        const Vector4 lift = side.Cross(direction);
        const float r1 = 2.0f * NextRandomFloat() - 1.0f;
        const float r2 = 2.0f * NextRandomFloat() - 1.0f;
        // One factor scales both offsets, which gathers shots towards the centre. With spread 0.1,
        // r1 = 1 and u3 = 0.5 the aim moves by 0.05 times side. This is drawn once for the pull,
        // and the pellets scatter around the result.
        const float u3 = NextRandomFloat();
        aimed = direction.Add(lift.Scale(u3 * r2 * spread)).Add(side.Scale(u3 * r1 * spread));
        aimed = aimed.Scale(1.0f / aimed.Length4());
    }
    const bool showHit = (weapon.GetRoundsInClip() & HitEffectMask(type)) == 0;
    const int32_t pellets = PelletCount(type);
    for (int32_t i = 0; i < pellets; ++i)
        ResolveShot(origin, PelletDirection(aimed, pellets), type, shooter, showHit, pellets > 1);
}

void WeaponFireService::ShootCharacter(const CharacterPass& pass, int32_t weaponType, const Vector4& origin,
                                       const Vector4& hitPoint, CharacterInterface* shooter,
                                       bool showHit, float factor, bool headAllowed)
{
    CharacterInterface* const best = pass.m_best;
    const ShotDescription shot{weaponType};
    best->TakeShot(DamageOf(weaponType, pass.m_bestDistance) * factor, origin, &shot,
                   headAllowed && pass.m_head ? 1 : 0, shooter);
    if (showHit)
        StartOneShot(kBloodEffect, hitPoint);
    if (shooter != nullptr && best->GetCurrentVehicle() == nullptr)
        WeaponFireSurroundings::ReportPedestrianShot(best, shooter);
    WeaponFireSurroundings::ReportCharacterShot(shooter, best);
}

// What the world ray answers picks one ending: a character in the open, a loose body, a vehicle
// and perhaps its occupant, or the fall-through at the bottom for the rest. Each ending sends its
// own reports and adds exactly one tracer, so a new early return must do the same.
void WeaponFireService::ResolveShot(const Vector4& origin, const Vector4& direction, int32_t weaponType,
                                    CharacterInterface* shooter, bool showHit, bool severalPellets)
{
    if (!IsUsableDirection(direction))
        return;
    const float range = RangeOf(weaponType);
    VehicleBody* const shooterVehicle = ShooterVehicle(shooter);
    PhysicsBody* const ignored = shooterVehicle != nullptr ? shooterVehicle->GetPhysicsBody() : nullptr;
    // Must come before the world cast, or the traffic agent would have no body for the ray to
    // meet.
    WakeTrafficOnRay(origin, direction);
    const CharacterPass pass = FindCharacterOnRay(origin, direction, range, shooter, shooterVehicle, -1);

    const QuadtreeRayResult answer = CastShot(origin, direction, pass.m_rayLength, ignored, GroundSteps(pass.m_rayLength));
    VehicleBody* hitVehicle = nullptr;
    if (answer.m_body != nullptr)
    {
        hitVehicle = VehicleOfPhysicsBody(answer.m_body);
        if (hitVehicle == shooterVehicle)
            hitVehicle = nullptr;
    }
    // hitVehicle is null both for a loose body and for the shooter's own vehicle; this flag tells
    // them apart, so the own vehicle is neither pushed nor damaged.
    const bool ownVehicleBody = answer.m_body != nullptr && shooterVehicle != nullptr &&
                                VehicleOfPhysicsBody(answer.m_body) == shooterVehicle;
    const Vector4 end = PointAlong(origin, direction, answer.m_distance);

    // The ray was cast only to the character, so an answer at least that far means a clear line.
    // With a character at 12 and a wall at 9 the answer is 9, and the pellet strikes the wall
    // instead. Vehicle hits are kept out because occupants are dealt with further down.
    if (pass.m_best != nullptr && hitVehicle == nullptr && !ownVehicleBody && answer.m_distance >= pass.m_bestDistance)
    {
        const Vector4 hitPoint = PointAlong(origin, direction, pass.m_bestDistance);
        ShootCharacter(pass, weaponType, origin, hitPoint, shooter, showHit, 1.0f, true);
        WeaponFireSurroundings::FlashPlayerHit(pass.m_best, direction);
        AddTracer(shooter, origin, hitPoint, severalPellets);
        return;
    }

    Vector4 splash;
    // A splash stands in for the impact: it replaces the surface's sound and effect and holds back
    // the decal and the vehicle hit, while static instances and loose bodies are still struck.
    const bool splashed = FindSplash(origin, direction, range, answer, splash);
    if (splashed)
    {
        WeaponFireSurroundings::PlayImpactSound(splash, weaponType, kWaterSurface);
        StartPuff(splash);
    }
    else if (answer.m_status == EQuadtreeRayStatus_Hit)
    {
        WeaponFireSurroundings::PlayImpactSound(end, weaponType, answer.m_surface);
        ShowImpact(end, answer, origin, direction);
    }

    // Runs before the body branch because its answer zeroes the prop damage there, so one pellet
    // does not count twice.
    const bool instanceActivated = ShootStaticInstance(answer, direction, weaponType, shooter);

    if (answer.m_status == EQuadtreeRayStatus_Hit && answer.m_body == nullptr && !splashed)
        WeaponFireSurroundings::AddBulletDecal(end, answer);

    if (answer.m_status == EQuadtreeRayStatus_Hit && answer.m_body != nullptr && !ownVehicleBody)
    {
        if (auto* const listeners = GetService<ImpactListenerList>(EWorldService_ImpactListenerList))
            listeners->Notify(answer.m_body, nullptr, Vector4{0.0f, 0.0f, 0.0f, 0.0f}, 1);
        if (hitVehicle == nullptr)
        {
            ShootLooseBody(*answer.m_body, direction, end, DamageOf(weaponType, answer.m_distance), instanceActivated);
            WeaponFireSurroundings::ReportPropShot(shooter);
            WeaponFireSurroundings::ReportShotFired(shooter);
            AddTracer(shooter, origin, end, severalPellets);
            return;
        }
        if (!splashed)
        {
            const bool through = hitVehicle->ApplyWeaponHit(end, answer.m_normal, answer.m_distance, 0, 0, 0);
            if (pass.m_best != nullptr)
            {
                // Casts again with the struck body left out, to see whether anything else stands
                // before the character. Only an occupant of the struck vehicle can be hit this
                // way; someone standing behind it is not.
                const QuadtreeRayResult behind = CastShot(origin, direction, pass.m_bestDistance, answer.m_body, 1);
                if (behind.m_distance >= pass.m_bestDistance && pass.m_best->GetCurrentVehicle() == hitVehicle)
                {
                    const Vector4 hitPoint = PointAlong(origin, direction, pass.m_bestDistance);
                    float factor = 1.0f;
                    if (!through)
                    {
                        // When the hit did not go through, the occupant's damage is scaled by the
                        // vehicle's level, with no head hit or blood: a level of 0.4 passes on 40
                        // percent. A level of 1 or more becomes 0.875 while the condition is 0,
                        // and is used as it is otherwise.
                        factor = hitVehicle->GetDamageLevel(true);
                        if (factor >= 1.0f && hitVehicle->GetCondition() == 0)
                            factor = kStuckFactor;
                    }
                    ShootCharacter(pass, weaponType, origin, hitPoint, shooter, through && showHit, factor,
                                   through);
                }
            }
            WeaponFireSurroundings::ReportVehicleShot(shooter, hitVehicle);
            AddTracer(shooter, origin, end, severalPellets);
            return;
        }
    }
    // Reached by a miss, a hit on the static world, a body of the shooter's own vehicle, or a
    // vehicle met after a splash.
    WeaponFireSurroundings::ReportShotFired(shooter);
    AddTracer(shooter, origin, end, severalPellets);
}

void WeaponFireService::ShowImpact(const Vector4& hitPoint, const QuadtreeRayResult& answer, const Vector4& origin,
                                   const Vector4& direction)
{
    // In ResolveShot a positive distance has already become a splash, so only 0 arrives from
    // there; FireEffectsOnly has no splash step and brings positive ones too.
    if (answer.m_passThroughDistance >= 0.0f)
        StartPuff(PointAlong(origin, direction, answer.m_passThroughDistance));
    if (ShowsImpactEffect(answer.m_surface))
        StartOneShot(kImpactEffect, PointAlong(hitPoint, answer.m_normal, kImpactLift));
}

void WeaponFireService::AddTracer(const CharacterInterface* shooter, const Vector4& origin, const Vector4& end,
                                  bool wide)
{
    auto* const effects = GetService<VisualEffectsManager>(EWorldService_VisualEffectsManager);
    BulletTracers* const tracers = effects != nullptr ? effects->GetTracers() : nullptr;
    if (tracers == nullptr)
        return;
    Vector4 start = origin;
    if (shooter != nullptr)
    {
        // The drawn line starts at the model's muzzle although the hit was worked out from origin;
        // without a shooter or a model it starts at origin.
        if (const CharacterModelState* const model = const_cast<CharacterInterface*>(shooter)->GetModelState())
        {
            Matrix44 matrix;
            shooter->GetMatrix(matrix);
            start = matrix.TransformPoint(model->GetMuzzlePoint());
        }
    }
    start.w = 1.0f;
    tracers->Add(start, end, wide);
}

// Tells whether a shot would reach a character, without sound, damage or tracer, though it still
// wakes traffic. The cast uses the weapon's range, and maxDistance only limits the answer: a
// character at 40 on a clear line with maxDistance 30 gives false, with end at 40. For an unusable
// direction end is the origin.
bool WeaponFireService::TraceShot(const Vector4& origin, const Vector4& direction, Vector4& end, float maxDistance,
                                  int32_t weaponType, CharacterInterface* shooter, int32_t list)
{
    end = origin;
    if (!IsUsableDirection(direction))
        return false;
    const float range = RangeOf(weaponType);
    VehicleBody* const shooterVehicle = ShooterVehicle(shooter);
    PhysicsBody* const ignored = shooterVehicle != nullptr ? shooterVehicle->GetPhysicsBody() : nullptr;
    WakeTrafficOnRay(origin, direction);
    const CharacterPass pass = FindCharacterOnRay(origin, direction, range, shooter, shooterVehicle, list);
    const QuadtreeRayResult answer = CastShot(origin, direction, pass.m_rayLength, ignored, GroundSteps(pass.m_rayLength));
    end = PointAlong(origin, direction, answer.m_distance);
    if (pass.m_best != nullptr && maxDistance > pass.m_bestDistance && answer.m_distance >= pass.m_bestDistance)
    {
        end = PointAlong(origin, direction, pass.m_bestDistance);
        return true;
    }
    return false;
}

// Shows a shot without searching for characters or dealing damage. No shooter is consulted, so the
// cast leaves out no body and the tracer starts at origin. Its pellets draw from the same m_random
// as real shots and move that sequence on.
void WeaponFireService::FireEffectsOnly(const Vector4& origin, const Vector4& direction, int32_t weaponType,
                                        CharacterInterface* /*shooter*/)
{
    if (!IsUsableDirection(direction))
        return;
    WeaponFireSurroundings::PlayGunSound(weaponType, origin);
    TrafficReactToThreat(origin, direction);
    WeaponFireSurroundings::ReportIncident(origin);
    // For these types only the sound and the alarm happen here; no rocket or shell is launched.
    if (weaponType == 6 || weaponType == 13)
        return;
    const int32_t pellets = PelletCount(weaponType);
    const float range = RangeOf(weaponType);
    for (int32_t i = 0; i < pellets; ++i)
    {
        const Vector4 pellet = PelletDirection(direction, pellets);
        const QuadtreeRayResult answer = CastShot(origin, pellet, range, nullptr, GroundSteps(range));
        const Vector4 end = PointAlong(origin, pellet, answer.m_distance);
        AddTracer(nullptr, origin, end, false);
        if (answer.m_status == EQuadtreeRayStatus_Hit)
        {
            WeaponFireSurroundings::PlayImpactSound(end, weaponType, answer.m_surface);
            ShowImpact(end, answer, origin, pellet);
        }
    }
}
