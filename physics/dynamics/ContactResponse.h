#pragma once

#include "physics/collision/ContactGeneration.h"
#include "physics/world/ContactReport.h"

#include "core/maths/Vector4.h"

#include <cstdint>

struct PhysicsBody;

/// Answers of ResolveContact.
enum EContactResponse : int32_t
{
    EContactResponse_Responded = 5,
    EContactResponse_NotResponded = 6,
};

/// The tangent, bitangent and normal of a contact frame for a unit normal `n` (from B towards A).
void BuildContactFrame(const Vector4& n, Vector4& outTangent, Vector4& outBitangent);

/// A contact's impulse and what it does to each body: A's linear velocity and angular momentum
/// changes, B's, and the impulse on A in world axes (B receives its negative).
struct ImpulseResult
{
    Vector4 m_velocityChangeA;
    Vector4 m_momentumChangeA;
    Vector4 m_velocityChangeB;
    Vector4 m_momentumChangeB;
    Vector4 m_impulse;
};

/// The response of the current world to one contact: the report, the game's decision, one impulse
/// with restitution and friction, resting-contact tracking, the contact hook and the position
/// correction. Answers EContactResponse_Responded, or EContactResponse_NotResponded for a separating
/// or vetoed contact (nothing changed then).
int32_t ResolveContact(ContactPair& pair, const Vector4& normal, float depth, float friction, float restitution,
                       float tangentialFactor, float restingThreshold);

/// ResolveContact in the form the contact step calls (SetContactResolveFunction).
int32_t ResolveContactInput(ContactPair& pair, const ContactResponseInput& input);

/// Computes (and applies to articulation links) the impulse of one contact whose report is built.
/// `resting` comes from the report. Simple bodies receive their changes from the caller.
void ComputeContactImpulse(PhysicsBody& bodyA, PhysicsBody* bodyB, const ContactReport& report, const Vector4& leverA,
                           const Vector4& leverB, float friction, float restitution, float tangentialFactor,
                           ImpulseResult& out);

/// The position correction of a contact: pushes the movable bodies apart along the normal by the
/// depth, at most 1 cm per contact (3 cm for a group-1 body against a static item), shared by mass.
void SeparateBodies(const Vector4& normal, PhysicsBody& bodyA, float depth, PhysicsBody* bodyB);
