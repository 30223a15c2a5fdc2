/*
 * Fans one contact out to what reacts to it: the body owners, the police, the camera shake, the
 * impact listeners, the impact sound, the rumble and the sparks, in that order. The entities
 * behind the bodies and the view of the player come from two replaceable query functions, which
 * InstallLevelContactNotification sets before it hooks the notification into the physics world.
 * Without the entity query there are no police reports or shakes; without the player query there
 * is no shake or rumble. The sparks come last because their tests leave the function early.
 */
#include "world/LevelContactNotification.h"

#include "core/app/seams/CharacterInterface.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "control/input/Rumble.h"
#include "physics/world/ContactReport.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/world/PhysicsWorldHooks.h"
#include "physics/world/PhysicsWorldService.h"
#include "sound/ImpactSounds.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleEntityOwner.h"
#include "world/GameWorld.h"
#include "vehicles/dynamics/SurfaceGroups.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"
#include "world/seams/VehicleAudioSeams.h"

#include <algorithm>
#include <cmath>

namespace
{
ContactEntityQuery s_entityQuery = nullptr;
ContactPlayerQuery s_playerQuery = nullptr;

constexpr int32_t kSparkMaterials[] = {9, 11, 14, 22, 23, 26, 47, 50};

constexpr float kCrashImpulse = 24000.0f;
constexpr float kCrashLowSpeed = 22.3f;
constexpr float kCrashHighSpeed = 62.58f;
constexpr uint32_t kHeavyVehicleModel = 52;
constexpr float kHeavyVehicleImpulse = 2500.0f;
constexpr float kVehicleImpulse = 150.0f;
constexpr float kShakeMinimumSpeed = 1.0f;
constexpr float kSparksMinimumSquared = 25.0f;
/// Below this speed of body A its velocity term is left out of the sparks' direction.
constexpr float kSparksRestSpeed = 0.01f;

void* EntityOf(PhysicsBody* body)
{
    // The query is called only for a body that has an owner, so an installed query can rely on
    // both.
    if (body == nullptr || body->GetOwner() == nullptr || s_entityQuery == nullptr)
        return nullptr;
    return s_entityQuery(body);
}

/// The entity behind a body: the vehicle its owner stands for.
void* VehicleEntityOf(PhysicsBody* body)
{
    return VehicleOfPhysicsBody(body);
}

/// The player's view: the player character and the vehicle it is in. The crash effects are on, as
/// a new profile has them, until the settings reach the world.
bool PlayerContactView(ContactPlayerView& out)
{
    const GameWorld* const world = GameWorld::Get();
    const CharacterInterface* const character = world != nullptr ? world->GetPlayerCharacter() : nullptr;
    if (character == nullptr)
        return false;
    out = ContactPlayerView{};
    out.m_alive = !character->IsDead();
    out.m_crashEffects = true;
    VehicleBody* const vehicle = character->GetCurrentVehicle();
    // On foot the view is still valid; the vehicle fields keep their reset values.
    if (vehicle == nullptr)
        return true;
    out.m_vehicleEntity = vehicle;
    out.m_vehicleBody = vehicle->GetPhysicsBody();
    if (const VehicleDefinition* const definition = vehicle->GetDefinition())
        out.m_vehicleModel = definition->GetModelId();
    if (out.m_vehicleBody != nullptr)
        out.m_vehicleSpeed = out.m_vehicleBody->GetLinearVelocity().Length3();
    return true;
}

// The lever is measured along the contact's own axes, whose world directions are the rows of
// m_toWorld. A lever of (1, 0, 2) adds row 0 once and row 2 twice to the body's position. Without
// a body the sum starts at the origin.
Vector4 WorldContactPoint(const PhysicsBody* body, const ContactReport::Half& half, const ContactReport& contact)
{
    Vector4 point = body != nullptr ? body->GetPosition() : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    const float parts[3] = {half.m_lever.x, half.m_lever.y, half.m_lever.z};
    for (int axis = 0; axis < 3; ++axis)
        point = point.Add(contact.m_toWorld[axis].Scale3(parts[axis]));
    point.w = 0.0f;
    return point;
}

// Two entities are reported from both sides, A's first. An entity that meets no body, or a body
// without an owner, makes a static contact. An entity that meets an owned body with no entity
// behind it is not reported.
void TellPolice(void* entityA, void* entityB, PhysicsBody* bodyA, PhysicsBody* bodyB, const Vector4& impulse)
{
    auto* const police = GetService<PoliceResponse>(EWorldService_PoliceResponse);
    if (police == nullptr)
        return;
    const auto tell = [&](void* self, void* other, PhysicsBody* otherBody) {
        // True here lets the second call below run, so a contact where only B has an entity is
        // still reported from B's side.
        if (self == nullptr)
            return true;
        if (other != nullptr)
            police->ReportEntityContact(self, other, impulse);
        else if (otherBody == nullptr || otherBody->GetOwner() == nullptr)
            police->ReportStaticContact(self, impulse);
        else
            return false;
        return true;
    };
    if (tell(entityA, entityB, bodyB))
        tell(entityB, entityA, bodyA);
}

void Shake(void* entityA, void* entityB, PhysicsBody* bodyA, PhysicsBody* bodyB, const ContactReport& contact,
           float impulse, const ContactPlayerView& player)
{
    Camera* const camera = GetCurrentCamera();
    if (camera == nullptr || camera->GetOverrideMode() != 0)
        return;
    if (const auto* missions = GetService<MissionSystem>(EWorldService_MissionSystem))
        if (missions->GetTimeFactor() < 1.0f)
            return;
    // Equal entities cover two sides with no entity as well as a vehicle touching itself. Past
    // this test at most one side can be the player's vehicle.
    if (!player.m_alive || player.m_vehicleEntity == nullptr || entityA == entityB)
        return;
    if (player.m_vehicleEntity != entityA && player.m_vehicleEntity != entityB)
        return;
    // With the crash effects off, a hard hit falls through to the light shake below.
    if (player.m_crashEffects && impulse > kCrashImpulse)
    {
        // The faster of the two sides sets the strength of the shake; a side without a body is
        // left out.
        float side = 0.0f;
        if (bodyA != nullptr)
            side = std::max(side, contact.m_a.m_velocity.Length3());
        if (bodyB != nullptr)
            side = std::max(side, contact.m_b.m_velocity.Length3());
        const ImpactShake shake = CrashShake(side);
        camera->StartImpactShake(shake.m_kind, shake.m_amount, shake.m_duration, shake.m_falloff);
        return;
    }
    // An impulse of 2000 passes the usual threshold of 150 but not the 2500 of model 52. The
    // vehicle must also be moving faster than 1.
    const float threshold = player.m_vehicleModel == kHeavyVehicleModel ? kHeavyVehicleImpulse : kVehicleImpulse;
    if (impulse > threshold && player.m_vehicleSpeed > kShakeMinimumSpeed)
        camera->StartImpactShake(0, 0.01f, 1.0f, 1.0f);
}
} // namespace

bool IsNoImpactEffectMaterial(int32_t material)
{
    return SurfaceGroups::Has(material, SurfaceGroups::EGroup_NoImpactEffect);
}

bool IsSparkMaterial(int32_t material)
{
    return std::find(std::begin(kSparkMaterials), std::end(kSparkMaterials), material) != std::end(kSparkMaterials);
}

void SetContactEntityQuery(ContactEntityQuery query)
{
    s_entityQuery = query;
}

void SetContactPlayerQuery(ContactPlayerQuery query)
{
    s_playerQuery = query;
}

// Between the two speeds the amount grows from 0.3 to 0.5 and the duration from 0.5 to 4. A side
// speed of 42.44 gives t = 20.14 / 40.28 = 0.5, so amount 0.4 and duration 2.25. At the low speed
// both values meet those of the small shake; only the kind changes.
ImpactShake CrashShake(float sideSpeed)
{
    // Written as a negated comparison so that a speed that is not a number also gets the small
    // shake.
    if (!(sideSpeed > kCrashLowSpeed))
        return {0, 0.3f, 0.5f, 1.0f};
    // The cap holds t at 1 or below, which bounds the shake for faster crashes.
    const float b = std::min(sideSpeed, kCrashHighSpeed);
    const float t = (b - kCrashLowSpeed) / (kCrashHighSpeed - kCrashLowSpeed);
    return {1, 0.2f * t + 0.3f, 3.5f * t + 0.5f, 1.0f};
}

Vector4 SparksDirection(const Vector4& normal, const Vector4& velocityA)
{
    Vector4 direction = normal.Scale3(-0.2f);
    const float s = velocityA.Length3();
    // The scaled velocity has length 8 at whatever speed: at 20 the factor is 0.8 / 2 = 0.4.
    // Against 0.2 of a unit normal the direction therefore follows the velocity almost entirely.
    // The rest speed test keeps the division away from 0.
    if (s > kSparksRestSpeed)
        direction = direction.Add(velocityA.Scale3(0.8f / (0.1f * s)));
    const float length = direction.Length3();
    // A zero sum has no direction to normalise, so the y axis stands in.
    return length > 0.0f ? direction.Scale3(1.0f / length) : Vector4{0.0f, 1.0f, 0.0f, 0.0f};
}

void LevelContactNotification(PhysicsBody* bodyA, PhysicsBody* bodyB, ContactReport& contact, const Vector4& impulse)
{
    NotifyContactOwners(bodyA, bodyB, contact, impulse);
    void* const entityA = EntityOf(bodyA);
    void* const entityB = EntityOf(bodyB);
    TellPolice(entityA, entityB, bodyA, bodyB, impulse);

    const float i = impulse.Length3();
    ContactPlayerView player;
    // Asked once for both the shake and the rumble; player is read only when this is true.
    const bool hasPlayer = s_playerQuery != nullptr && s_playerQuery(player);
    if (hasPlayer)
        Shake(entityA, entityB, bodyA, bodyB, contact, i, player);

    if (auto* listeners = GetService<ImpactListenerList>(EWorldService_ImpactListenerList))
        listeners->Notify(bodyA, bodyB, impulse, 0);

    // Body A and its contact half are used together, or B's pair when A is null; mixing them would
    // misplace the point.
    const bool useA = bodyA != nullptr;
    const Vector4 point = WorldContactPoint(useA ? bodyA : bodyB, useA ? contact.m_a : contact.m_b, contact);
    const Vector4& uvw = contact.m_relativeVelocity;
    {
        ImpactRecord record;
        record.m_surfaceA = contact.m_a.m_surface;
        record.m_surfaceB = contact.m_b.m_surface;
        record.m_point = point;
        // The impulse, not a speed, goes into m_velocity here, with w cleared.
        record.m_velocity = {impulse.x, impulse.y, impulse.z, 0.0f};
        record.m_intensity = std::fabs(uvw.z) / std::sqrt(uvw.x * uvw.x + uvw.y * uvw.y + 1.0f);
        PlayImpactSound(record);
    }

    // This compares bodies, not entities, so it does not depend on the entity query. The null test
    // stops a vehicle without a body from matching an empty side.
    if (hasPlayer && player.m_vehicleBody != nullptr && (player.m_vehicleBody == bodyA || player.m_vehicleBody == bodyB))
        if (auto* rumble = GetService<Rumble>(EService_Rumble))
            rumble->PlayImpact(0, i);

    const int32_t materialA = contact.m_a.m_surface;
    const int32_t materialB = contact.m_b.m_surface;
    // One spark material is enough to go on, but one material from the no-effect group on either
    // side then rules the sparks out.
    if (!IsSparkMaterial(materialA) && !IsSparkMaterial(materialB))
        return;
    if (IsNoImpactEffectMaterial(materialA) || IsNoImpactEffectMaterial(materialB))
        return;
    // Compares squares to spare the root: a relative speed below 5 makes no sparks.
    if (uvw.x * uvw.x + uvw.y * uvw.y + uvw.z * uvw.z < kSparksMinimumSquared)
        return;
    // Direction, velocity and strength are all taken from body A, so a contact whose only moving
    // body is B makes no sparks.
    if (bodyA == nullptr || !bodyA->IsDynamic())
        return;
    auto* const effects = GetService<VisualEffectsManager>(EWorldService_VisualEffectsManager);
    SparksEffect* const sparks = effects != nullptr ? effects->AcquireSparksEffect() : nullptr;
    if (sparks == nullptr)
        return;
    const Vector4 velocityA = bodyA->GetLinearVelocity();
    SparksContact sparksContact;
    sparksContact.m_point = point;
    // Row 2 of m_toWorld serves as the contact normal.
    sparksContact.m_direction = SparksDirection(contact.m_toWorld[2], velocityA);
    sparksContact.m_velocity = velocityA;
    sparksContact.m_strength = 0.1f * velocityA.Length3();
    sparks->StartFromContact(sparksContact);
}

void InstallLevelContactNotification()
{
    // Both queries are in place before the callback is set, so the first contact already finds
    // them. Without a physics world only the queries are installed.
    SetContactEntityQuery(&VehicleEntityOf);
    SetContactPlayerQuery(&PlayerContactView);
    if (auto* physics = GetService<PhysicsWorldService>(kPhysicsWorldServiceNumber))
        if (PhysicsWorld* const world = physics->GetWorld())
            world->SetContactCallback(&LevelContactNotification);
}
