#pragma once

#include "physics/world/ContactReport.h"
#include "physics/world/PhysicsWorldHooks.h"

#include "core/maths/Vector4.h"

#include <cstdint>

struct PhysicsBody;
struct PhysicsWorld;

/// Answers of the contact step.
inline constexpr int32_t kContactStepContact = 5;
inline constexpr int32_t kContactStepNoContact = 6;
/// Answers of ProcessBodyPair and RespondToContact: the response handled the contact, or not.
inline constexpr int32_t kContactHandled = 0;
inline constexpr int32_t kContactNotHandled = 1;
/// Contacts not deeper than this are left to the next sub-step.
inline constexpr float kShallowContactDepth = 0.00001f;

/// The values the response needs besides the pair itself.
struct ContactResponseInput
{
    Vector4 m_normal;
    float m_depth;
    /// Friction A x friction B.
    float m_friction;
    /// Restitution A x restitution B.
    float m_restitution;
    /// Mean of the two tangential factors.
    float m_tangentialFactor;
    /// Closing speeds below this count as resting: 4 sqrt(0.02 |g|).
    float m_restingSpeed;
};

/// The contact response; answers kContactStepContact when it handled the contact.
using ContactResolveFunction = int32_t (*)(ContactPair& pair, const ContactResponseInput& input);

/// Replaces the contact response the contact step hands its contacts to (tests watch the hand-off this
/// way); null restores the engine's own response.
void SetContactResolveFunction(ContactResolveFunction function);

/// The ground contact of one body: kContactStepContact with `record` filled when its shapes reach below
/// the ground the hook reports, else kContactStepNoContact. A multi-shape body is first tested with its
/// enclosing first shape, whatever its kind.
int32_t FindGroundContact(const PhysicsBody& body, GroundHook ground, ContactRecord& record);

/// Friction, restitution and tangential factor of both surfaces into the record.
void FillContactMaterials(SurfaceMaterialHook materials, ContactRecord& record);

/// The resting speed threshold for a world gravity.
float RestingSpeedThreshold(const Vector4& gravity);

/// Builds the pair and hands it to the response: kContactHandled when it answered kContactStepContact.
int32_t RespondToContact(const PhysicsWorld& world, PhysicsBody* a, PhysicsBody* b, ContactRecord& record);

/// The contact step of one broadphase pair whose boxes overlap and whose group pair is not 0: the
/// deepest contact, ignored on the pass-through surface, responded to when `respond`, otherwise only
/// told to the decision hook (without a report). kContactHandled when the response handled it.
int32_t ProcessBodyPair(PhysicsWorld& world, PhysicsBody* a, PhysicsBody* b, SurfaceMaterialHook materials,
                        bool respond);

/// The contact step of one body against the ground (`groundBody`, the world's static body).
/// kContactStepNoContact when nothing happened, else RespondToContact's answer.
int32_t ProcessGroundContact(PhysicsWorld& world, PhysicsBody* body, PhysicsBody* groundBody, GroundHook ground,
                             SurfaceMaterialHook materials);
