/*
 * Carries out an explosion and hands thrown grenades and rockets to the world's instance lists.
 * Explode sets off sound, camera shake, light, effect and debris, leaves the blast with the
 * physics world, and then reaches characters, props and vehicles in that order, with a different
 * falloff for each group. Parts that need a service are skipped when it is absent, so one missing
 * service does not stop the rest. Targets are collected into arrays before they are hit, which
 * keeps the hits out of the walk over the lists.
 */
#include "vehicle_use/weapons/fire/WeaponFireService.h"

#include "characters/Character.h"
#include "characters/CharacterManager.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "physics/world/ContactReport.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/world/PhysicsWorldHooks.h"
#include "render/services/VisualEffectSeams.h"
#include "vehicle_use/weapons/fire/WeaponFireSurroundings.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/system/VehicleSystem.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"
#include "world/static/PortalVisibility.h"
#include "world/static/VisibilitySet.h"
#include "world/static/WorldInstanceLists.h"
#include "world/static/WorldProps.h"

#include <algorithm>
#include <memory>
#include <cmath>

namespace
{
constexpr Vector4 kBlastLightColour{1.0f, 0.87f, 0.0f, 1.0f};
constexpr float kBlastLight[3] = {10.0f, 30.0f, 1.5f};
constexpr float kShakeAmplitude = 1.0f;
constexpr float kShakeSeconds = 0.5f;
constexpr float kDebrisSpread = 0.015f;
constexpr int32_t kBlastDebris = 5;
constexpr int32_t kVehicleDebris = 15;
constexpr float kVehicleDebrisSpeed = 0.0625f;
constexpr float kPropPush = 10.0f;
/// The blast's strength multiplier for the physics world and the vehicle pushes.
constexpr float kPushStrengthFactor = 3.0f;

void SpawnDebrisBurst(const Vector4& point, const Vector4& velocity, int32_t count)
{
    auto* const effects = GetService<VisualEffectsManager>(EWorldService_VisualEffectsManager);
    if (DebrisPieces* const debris = effects != nullptr ? effects->GetDebrisPieces() : nullptr)
        debris->Spawn(point.x, point.y, point.z, velocity.x, velocity.y, velocity.z, kDebrisSpread, count, true);
}

/// The push of a blast on what stands at the position: away from the centre, weaker with distance.
/// What stands at the centre itself goes straight up.
Vector4 BlastPush(const Vector4& position, const Vector4& centre, float radius, float& distance)
{
    // The push falls off in a straight line from 10 at the centre to 0 at the radius: with a
    // radius of 8, 2 m away gives 7.5. Past the radius the factor turns negative and would pull
    // inwards, so callers must drop targets whose returned distance is not below the radius.
    Vector4 offset = position.Subtract(centre);
    offset.w = 0.0f;
    distance = offset.Length3();
    const Vector4 away = distance > 0.0f ? offset.Scale3(1.0f / distance) : Vector4{0.0f, 1.0f, 0.0f, 0.0f};
    return away.Scale3((1.0f - distance / radius) * kPropPush);
}

/// Collects the loaded instances a blast reaches, skipping those already set loose.
class InstanceCollector final : public StaticInstanceVisitor
{
public:
    struct Record
    {
        const VisibilitySet* m_set;
        uint32_t m_index;
        float m_distanceSquared;
    };

    bool Visit(const VisibilitySet& set, uint32_t placement, float distanceSquared, float /*halfCell*/) override
    {
        if (set.IsActivated(placement))
            return true;
        m_records[m_count++] = {&set, placement, distanceSquared};
        // False once the last slot is filled: the index is not checked before the write, so the
        // walk has to end there.
        return m_count < WeaponFireService::kVisitorCapacity;
    }

    Record m_records[WeaponFireService::kVisitorCapacity];
    int32_t m_count = 0;
};

/// Collects the active props a blast reaches.
class PropCollector final : public PropVisitor
{
public:
    struct Record
    {
        Prop* m_prop;
        uint32_t m_serial;
        float m_distanceSquared;
        uint32_t m_kind;
    };

    bool Visit(Prop* prop, uint32_t serial, float distanceSquared) override
    {
        m_records[m_count++] = {prop, serial, distanceSquared, 1};
        return m_count < WeaponFireService::kVisitorCapacity;
    }

    Record m_records[WeaponFireService::kVisitorCapacity];
    int32_t m_count = 0;
};

WorldInstanceLists* InstanceLists()
{
    return GetService<WorldInstanceLists>(EWorldService_WorldInstanceLists);
}

/// The player's character stands on an outside seat point of a vehicle.
bool PlayerOnSeatPoint()
{
    GameWorld* const world = GameWorld::Get();
    PlayerObject* const player = world != nullptr ? world->GetPlayer(0) : nullptr;
    const CharacterInterface* const character = player != nullptr ? player->GetCharacter() : nullptr;
    return character != nullptr && character->IsOnSeatPoint();
}
} // namespace

ThrownLaunch ThrownLaunch::Make(const Vector4& position, const Vector4& velocity, const CharacterInterface* shooter,
                                const void* vehicle)
{
    ThrownLaunch launch;
    launch.m_position = position;
    launch.m_velocity = velocity;
    // Length4 takes in w, so the velocity's w has to be 0 for a true speed. A slow launch has only
    // its recorded speed raised to kSlowestSpeed; the velocity stays as given, and the mode marks
    // the case.
    launch.m_speed = velocity.Length4();
    if (launch.m_speed < kSlowestSpeed)
    {
        launch.m_speed = kSlowestSpeed;
        launch.m_mode = kRaisedMode;
    }
    launch.m_shooter = shooter;
    launch.m_vehicle = vehicle;
    return launch;
}

void WeaponFireService::Explode(const Vector4& centre, float strength, float radius, uint32_t /*unused*/,
                                uint32_t setting, const void* excludedVehicle)
{
    ++m_explosionCount;
    WeaponFireSurroundings::PlayGunSound(kExplosionType, centre);
    if (Camera* const camera = GetCurrentCamera())
        camera->StartExplosionShake(true, &centre, kShakeAmplitude, true, kShakeSeconds);
    WeaponFireSurroundings::ReportBlast(centre);
    // The physics world gets the blast as pending, with three times the strength. BlastVehicles
    // uses the same factor for its own impulses, so a strength of 2 becomes 6 in both.
    if (PhysicsWorld* const world = PhysicsWorld::GetCurrent())
        world->SetPendingBlast(centre, radius, kPushStrengthFactor * strength);
    if (auto* const lights = GetService<LightGatherer>(EWorldService_LightGatherer))
        lights->AddTransientLight(centre, kBlastLightColour, kBlastLight[0], kBlastLight[1], kBlastLight[2]);
    auto* const effects = GetService<VisualEffectsManager>(EWorldService_VisualEffectsManager);
    if (ExplosionEffect* const explosion = effects != nullptr ? effects->AcquireExplosion() : nullptr)
    {
        explosion->SetSize(static_cast<int32_t>(setting));
        explosion->Start(centre.x, centre.y, centre.z);
    }
    SpawnDebrisBurst(centre, Vector4{0.0f, 0.125f, 0.0f, 0.0f}, kBlastDebris);
    BlastCharacters(centre, strength, radius);
    BlastPropsAndInstances(centre, radius);
    BlastVehicles(centre, strength, radius, excludedVehicle);
}

void WeaponFireService::BlastCharacters(const Vector4& centre, float strength, float radius)
{
    CharacterManager* const manager = CharacterManager::Get();
    if (manager == nullptr)
        return;
    // Gathered first: a blast may change the lists of the characters it reaches.
    CharacterInterface* reached[CharacterManager::kLists * CharacterManager::kListCapacity];
    // Room for all lists at full capacity, so count needs no check as long as no list exceeds
    // kListCapacity.
    Vector4 pushes[CharacterManager::kLists * CharacterManager::kListCapacity];
    float damages[CharacterManager::kLists * CharacterManager::kListCapacity];
    int32_t count = 0;
    for (int32_t list = 0; list < CharacterManager::kLists; ++list)
    {
        const CharacterManager::List& characters = manager->GetList(list);
        for (int32_t i = 0; i < characters.m_count; ++i)
        {
            CharacterInterface* const character = characters.m_characters[i];
            if (character == nullptr)
                continue;
            Vector4 position;
            character->GetPosition(position);
            Vector4 offset = position.Subtract(centre);
            offset.w = 0.0f;
            const float d2 = offset.Dot3(offset);
            if (!(d2 < radius * radius))
                continue;
            const float d = std::sqrt(d2);
            reached[count] = character;
            // A unit direction, since the force of the hit lies in the damage value. A character
            // exactly at the centre is pushed straight up.
            pushes[count] = d > 0.0f ? offset.Scale3(1.0f / d) : Vector4{0.0f, 1.0f, 0.0f, 0.0f};
            // Falls in a straight line to 0 at the radius and is capped at 1: with radius 10 and
            // strength 2, 4 m gives 1.2, stored as 1, and 8 m gives 0.4.
            damages[count] = std::min((radius - d) / radius * strength, 1.0f);
            ++count;
        }
    }
    for (int32_t i = 0; i < count; ++i)
        reached[i]->TakeBlast(pushes[i], damages[i]);
}

void WeaponFireService::BlastPropsAndInstances(const Vector4& centre, float radius)
{
    auto* const portals = GetService<PortalVisibility>(EWorldService_PortalVisibility);
    auto* const props = GetService<WorldProps>(EWorldService_WorldProps);
    // Both passes deliver their hits through the props service, so without it nothing is done,
    // while without portals only the pass over static instances drops out.
    if (props == nullptr)
        return;
    if (portals != nullptr)
    {
        auto instances = std::make_unique<InstanceCollector>();
        portals->VisitInstancesInSphere(centre, radius, *instances);
        for (int32_t i = 0; i < instances->m_count; ++i)
        {
            const InstanceCollector::Record& record = instances->m_records[i];
            float distance = 0.0f;
            const Vector4 position = record.m_set->GetBlock().GetPlacement(record.m_index).GetPosition();
            const Vector4 push = BlastPush(position, centre, radius, distance);
            // Judged by the placement's own position, not by the distance the walk reported, so
            // the push of whatever is hit points away from the centre.
            if (!(distance < radius))
                continue;
            PropImpact impact;
            impact.m_impulse = push;
            impact.m_strength = kPropBlastStrength;
            props->OnHit(PropHitTarget{PropHitTarget::EKind_StaticInstance, &record.m_set->GetBlock(), record.m_index},
                         impact);
        }
    }
    auto active = std::make_unique<PropCollector>();
    props->VisitPropsInSphere(centre, radius, *active);
    for (int32_t i = 0; i < active->m_count; ++i)
    {
        const PropCollector::Record& record = active->m_records[i];
        // An earlier hit may have freed this prop or given its slot to another one. The in-use
        // flag and the serial together show that the record still means the prop that was
        // collected.
        if (!record.m_prop->m_inUse || record.m_prop->m_serial != record.m_serial)
            continue;
        float distance = 0.0f;
        const Vector4 push = BlastPush(props->GetMatrix(*record.m_prop).m_rows[3], centre, radius, distance);
        if (!(distance < radius))
            continue;
        PropImpact impact;
        impact.m_impulse = push;
        impact.m_strength = kPropBlastStrength;
        props->OnHit(PropHitTarget{PropHitTarget::EKind_Prop, record.m_prop, 0}, impact);
    }
}

void WeaponFireService::BlastVehicles(const Vector4& centre, float strength, float radius, const void* excludedVehicle)
{
    const VehicleSystem* const system = VehicleSystem::Get();
    if (system == nullptr)
        return;
    VehicleBody* vehicles[kMaxBlastVehicles] = {};
    // The search radius and the reach for damage below are fixed values; the blast's own radius
    // counts only for the push in PushVehicleBody. At most kMaxBlastVehicles vehicles are handled.
    const int32_t count = system->FindVehiclesNear(centre, vehicles, kMaxBlastVehicles, kVehicleSearchRadius);
    for (int32_t i = 0; i < count; ++i)
    {
        VehicleBody* const vehicle = vehicles[i];
        if (vehicle == nullptr || vehicle == excludedVehicle)
            continue;
        Vector4 position;
        vehicle->GetPosition(position);
        if (position.Subtract(centre).LengthSquared4() < kVehicleDamageReachSquared)
        {
            vehicle->UpdateDamage();
            // Debris flies off along the line from the centre, at a speed that grows with the
            // distance: 4 m away gives 0.25.
            Vector4 away = position.Subtract(centre).Scale3(kVehicleDebrisSpeed);
            SpawnDebrisBurst(position, away, kVehicleDebris);
        }
        PhysicsBody* const body = vehicle->GetPhysicsBody();
        if (body != nullptr && body->IsDynamic())
            PushVehicleBody(*body, centre, radius, kPushStrengthFactor * strength);
    }
}

// Computes the impulse and reports it to the contact callback, without setting the body's velocity
// itself. The impulse is in proportion to the mass, so the strength is the change of speed it
// stands for: 6 means 6 for light and heavy vehicles alike.
Vector4 WeaponFireService::PushVehicleBody(PhysicsBody& body, const Vector4& centre, float radius, float strength)
{
    Vector4 v = body.GetPosition().Subtract(centre);
    v.w = 0.0f;
    const float d = v.Length3();
    // The distance is taken before this lift, which only bends the push upwards: with a radius of
    // 8, a vehicle 4 m away on the level is pushed at 45 degrees. It also gives a vehicle right at
    // the centre a direction, provided the radius is above 0.
    v.y += radius * 0.5f;
    v = v.Scale3(1.0f / v.Length3());
    if (d > radius)
        return Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    // Full strength up to half the radius, then a straight fall to 0 at the edge. The doubling
    // makes the two parts meet: with a radius of 8, 4 m gives a factor of 1 and 6 m gives 0.5.
    if (d > radius * 0.5f)
        strength = (radius - d) / radius * strength * 2.0f;
    const Vector4 impulse = v.Scale3(strength * body.GetMass());
    PhysicsWorld* const world = PhysicsWorld::GetCurrent();
    const ContactNotificationHook notify = world != nullptr ? world->GetContactCallback() : nullptr;
    if (notify == nullptr)
        return impulse;
    ContactReport report{};
    for (int32_t axis = 0; axis < 3; ++axis)
    {
        // Unit rows make both contact matrices the identity, so the report's contact frame equals
        // the world axes and the impulse needs no turning.
        Vector4 row{0.0f, 0.0f, 0.0f, 0.0f};
        (&row.x)[axis] = 1.0f;
        report.m_toContact[axis] = row;
        report.m_toWorld[axis] = row;
    }
    report.m_a.m_velocity = body.GetLinearVelocity();
    report.m_a.m_angularVelocity = body.GetAngularVelocity();
    // The lever carries the blast's centre in world coordinates, which the flag below announces to
    // the callback; the two have to change together.
    report.m_a.m_lever = Vector4{centre.x, centre.y, centre.z, 0.0f};
    report.m_a.m_surface = -1;
    report.m_a.m_shapeIndex = -1;
    report.m_b.m_lever = report.m_a.m_lever;
    report.m_b.m_surface = -1;
    report.m_b.m_shapeIndex = -1;
    report.m_flags = EContactReportFlag_LeverAIsWorldPoint;
    notify(&body, nullptr, report, impulse);
    return impulse;
}

bool WeaponFireService::ThrowGrenade(const Vector4& position, const Vector4& velocity, CharacterInterface* shooter,
                                     const void* shooterVehicle)
{
    const ThrownLaunch launch = ThrownLaunch::Make(position, velocity, shooter, shooterVehicle);
    WorldInstanceLists* const lists = InstanceLists();
    if (lists == nullptr)
        return false;
    RocketSpawnRecord record;
    record.m_position = launch.m_position;
    record.m_velocity = launch.m_velocity;
    record.m_targetSpeed = launch.m_speed;
    record.m_mode = launch.m_mode;
    record.m_count = launch.m_count;
    record.m_shooter = launch.m_shooter;
    record.m_owner = launch.m_vehicle;
    // The cast back from an untyped pointer holds only if the caller passed a VehicleBody pointer.
    // Null is allowed and gives no owner body.
    const auto* const vehicle = static_cast<const VehicleBody*>(launch.m_vehicle);
    record.m_ownerBody = vehicle != nullptr ? vehicle->GetPhysicsBody() : nullptr;
    return lists->AddRocket(record);
}

bool WeaponFireService::LaunchRocket(const Vector4& position, const Vector4& velocity)
{
    WorldInstanceLists* const lists = InstanceLists();
    if (lists == nullptr)
        return false;
    GrenadeSpawnRecord record;
    record.m_position = position;
    record.m_velocity = velocity;
    // Read from player 0 at the moment of launch, whoever launches, as no shooter is passed in.
    record.m_shortFuse = PlayerOnSeatPoint();
    return lists->AddGrenade(record);
}

static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<WeaponFireService, WeaponFire>, EWorldService_WeaponFire); }};
