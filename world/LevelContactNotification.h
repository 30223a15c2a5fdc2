#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

struct ContactReport;
struct PhysicsBody;

/// Materials whose contacts make no impact effects (no sparks); the car dynamics ask too.
bool IsNoImpactEffectMaterial(int32_t material);
/// Materials whose hard contacts throw sparks.
bool IsSparkMaterial(int32_t material);

/// The level's contact callback in the physics world: the owners' own handling, the police's view of
/// collisions, camera shake, the missions' impact listeners, the impact sound, pad rumble and sparks.
/// Either body may be null (static geometry).
void LevelContactNotification(PhysicsBody* bodyA, PhysicsBody* bodyB, ContactReport& contact, const Vector4& impulse);

/// What the shake and the rumble need of the player: whether there is one alive, the entity and
/// body of the vehicle the character is in, its model id and speed, and the crash effects option.
struct ContactPlayerView
{
    bool m_alive = false;
    const void* m_vehicleEntity = nullptr;
    const PhysicsBody* m_vehicleBody = nullptr;
    uint32_t m_vehicleModel = 0;
    float m_vehicleSpeed = 0.0f;
    bool m_crashEffects = false;
};

/// Where the notification finds the entity behind a body and the player's view (null: none, the
/// least behaviour until the character and vehicle code give them).
using ContactEntityQuery = void* (*)(PhysicsBody* body);
using ContactPlayerQuery = bool (*)(ContactPlayerView& out);
void SetContactEntityQuery(ContactEntityQuery query);
void SetContactPlayerQuery(ContactPlayerQuery query);

/// The camera's impact shake: kind, amount, duration, falloff.
struct ImpactShake
{
    int32_t m_kind = 0;
    float m_amount = 0.0f;
    float m_duration = 0.0f;
    float m_falloff = 1.0f;
};

/// The shake of a crash with the crash effects on and an impulse above 24000, by the larger side
/// speed b: above 22.3 it grows with b (clamped at 62.58); else the small fixed one.
ImpactShake CrashShake(float sideSpeed);
/// The sparks' direction: the unit vector of -0.2 x the contact normal + (0.8 / (0.1 s)) x v_A,
/// the v_A term dropped while body A is nearly at rest.
Vector4 SparksDirection(const Vector4& normal, const Vector4& velocityA);

/// Installs the notification in the physics service's world.
void InstallLevelContactNotification();
