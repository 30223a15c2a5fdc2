#pragma once

#include "core/maths/Vector4.h"
#include "physics/queries/CylinderQuery.h"
#include "physics/queries/RayQuery.h"

#include <cstdint>

class Character;
struct PhysicsBody;

/// One touch of the character's capsule: point, normal, body (or none) and static item (or none).
using ProbeContact = QueryContact;

/// What a character asks of the world in one probe: a vertical capsule around it and a ray under it.
struct WorldProbeRecord
{
    static constexpr float kUnsetBounce = -3.4028235e38f;
    static constexpr float kDefaultBounce = 0.6f;
    static constexpr int32_t kMaximumContacts = 10;

    /// 1: up to ten contacts and the full resolution; 0: one contact, single-contact resolution.
    int32_t m_fullResolve = 1;
    int32_t m_collisionGroup = 7;
    Vector4 m_capsuleCentre{0.0f, 0.0f, 0.0f, 0.0f};
    float m_capsuleHeight = 1.3f;
    float m_capsuleRadius = 0.4f;
    PhysicsBody* m_capsuleIgnoredBody = nullptr;
    /// Written by the probe: 10 with the full resolution, else 1.
    int32_t m_maximumContacts = 1;
    RayDescriptor m_ray{nullptr, {0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f, 0.0f}, 0.0f, 511};
    /// When not nearly zero the resolution starts here and leaves the character where it is.
    Vector4 m_positionOverride{0.0f, 0.0f, 0.0f, 0.0f};
    /// When not nearly zero, the movement of the step.
    Vector4 m_displacementOverride{0.0f, 0.0f, 0.0f, 0.0f};
    float m_bounceFactor = kUnsetBounce;
    /// 0: nearly vertical walls flattened and the single resolution refuses moves into bodiless
    /// contacts; 1: neither.
    uint8_t m_keepSteepNormals = 0;
    /// 0 capsule and ray, 1 ray only, 2 capsule only, 3 nothing.
    int32_t m_probeKind = 0;

    /// The bounce factor as the resolution takes it (unset 0.6, negative 0).
    float GetBounce() const;
};

/// The probe's ground ray with the distance to the world's base ground.
struct ProbeGroundRay
{
    RayCastResult m_hit;
    /// Distance to the base ground when the ray ended on it; -1 when it did not.
    float m_worldGroundDistance = -1.0f;
};

/// What a probe found, owned by the caller.
struct WorldProbeResult
{
    static constexpr int32_t kNoContacts = 1;
    static constexpr int32_t kContacts = 2;

    int32_t m_contactStatus = kNoContacts;
    ProbeContact* m_contacts = nullptr;
    int32_t m_contactCount = 0;
    ProbeGroundRay m_groundRay;
    Vector4 m_resolvedPosition{0.0f, 0.0f, 0.0f, 1.0f};
    /// Units per second.
    Vector4 m_responseVelocity{0.0f, 0.0f, 0.0f, 0.0f};
};

/// The ground under a character as a probe found it.
struct GroundContactRecord
{
    uint8_t m_grounded = 0;
    float m_groundHeight = 0.0f;
    Vector4 m_groundNormal{0.0f, 0.0f, 0.0f, 0.0f};
    /// Velocity of the ground point carried by the hit body.
    Vector4 m_groundVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_groundAngularVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    PhysicsBody* m_groundObject = nullptr;
    float m_worldGroundDistance = -1.0f;
    /// Ground point − body position.
    Vector4 m_groundOffset{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_bounceVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t m_groundSurface = -1;
};

/// The working data of the probes, one for the whole process: the cached capsule query, its
/// result, the contacts and the bodies already handled by the resolution running now.
struct CharacterProbeScratch
{
    static constexpr int32_t kContacts = 10;

    CylinderQuery m_query{};
    CylinderQueryResult m_queryResult{};
    ProbeContact m_contacts[kContacts]{};
    PhysicsBody* m_handledBodies[kContacts]{};
    int32_t m_handledCount = 0;

    /// Nothing of a probe survives to the next; the character manager resets it when it starts.
    void Reset();
    static CharacterProbeScratch& Get();
};

/// Drops the contacts whose point or normal is not finite, keeping the order of the rest; answers
/// how many remain.
int32_t KeepFiniteContacts(ProbeContact* contacts, int32_t count);

/// Kinds 0 and 1 report ground.
bool IsGroundReportingKind(int32_t kind);

/// The settles' probe at the character's current position.
bool CharacterWorldProbe(Character& character, WorldProbeRecord record, WorldProbeResult& result, bool report);
/// The swept settle's probe of one sub-step.
bool CharacterWorldProbeMoving(Character& character, WorldProbeRecord record, WorldProbeResult& result, bool report);
/// Pushes the character out of the first contact.
bool ResolveSingleContact(CharacterProbeScratch& scratch, Character& character, WorldProbeRecord& record,
                          WorldProbeResult& result);
/// The full resolution over every contact.
bool ResolveContacts(CharacterProbeScratch& scratch, Character& character, WorldProbeRecord& record,
                     WorldProbeResult& result, bool addRayContact, Vector4* outPosition, Vector4* outVelocity);
