/*
 * Turns a touching body pair, or a body touching the ground, into a call of the contact response.
 * Both paths find a contact record, fill in the surface materials and go through RespondToContact,
 * which combines the two sides' values and calls the installed resolve function. That function is
 * one setting shared by all worlds.
 */
#include "physics/collision/ContactGeneration.h"

#include "physics/collision/CollisionDispatch.h"
#include "physics/dynamics/ContactResponse.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsWorld.h"

#include <cmath>

namespace
{
/// Resting threshold = kRestingSpeedScale sqrt(kRestingDropHeight |g|): the speed of a fall from
/// 2 cm, with margin.
constexpr float kRestingSpeedScale = 4.0f;
constexpr float kRestingDropHeight = 0.02f;

// Must not be null, as RespondToContact calls it unchecked; the setter below turns null into the
// default.
ContactResolveFunction g_resolve = &ResolveContactInput;

bool IsSimulated(int32_t state)
{
    // Any state not listed counts as simulated, including one added to the enum later.
    return state != EMotionState_Frozen && state != EMotionState_Asleep && state != EMotionState_Static
           && state != EMotionState_Immovable;
}
} // namespace

void SetContactResolveFunction(ContactResolveFunction function)
{
    g_resolve = function != nullptr ? function : &ResolveContactInput;
}

void FillContactMaterials(SurfaceMaterialHook materials, ContactRecord& record)
{
    // Without a hook the record keeps whatever material values it already had.
    if (materials == nullptr)
        return;
    float values[kSurfaceMaterialValueCount] = {};
    materials(record.m_surfaceA, values);
    record.m_frictionA = values[0];
    record.m_restitutionA = values[1];
    record.m_tangentialFactorA = values[2];
    materials(record.m_surfaceB, values);
    record.m_frictionB = values[0];
    record.m_restitutionB = values[1];
    record.m_tangentialFactorB = values[2];
}

float RestingSpeedThreshold(const Vector4& gravity)
{
    // For |g| = 9.81 this is 4 x sqrt(0.1962), about 1.77, while a 2 cm fall ends at about 0.63.
    // Zero gravity gives a threshold of 0.
    return kRestingSpeedScale * std::sqrt(kRestingDropHeight * gravity.Length3());
}

int32_t RespondToContact(const PhysicsWorld& world, PhysicsBody* a, PhysicsBody* b, ContactRecord& record)
{
    // The pair points into the record, so the record has to outlive the resolve call.
    ContactPair pair{&record, a, record.m_surfaceA, record.m_shapeIndexA, &record.m_pointB, b, record.m_surfaceB,
                     record.m_shapeIndexB};
    ContactResponseInput input;
    input.m_normal = record.m_normal;
    input.m_depth = record.m_depth;
    // With products, a zero on either side removes the effect: friction 0.8 against 0.5 gives 0.4,
    // against 0 gives 0. The tangential factor is averaged instead, so 1 and 0 give 0.5.
    input.m_friction = record.m_frictionA * record.m_frictionB;
    input.m_restitution = record.m_restitutionA * record.m_restitutionB;
    input.m_tangentialFactor = (record.m_tangentialFactorA + record.m_tangentialFactorB) * 0.5f;
    input.m_restingSpeed = RestingSpeedThreshold(world.m_gravity);
    return g_resolve(pair, input) == kContactStepContact ? kContactHandled : kContactNotHandled;
}

int32_t ProcessBodyPair(PhysicsWorld& world, PhysicsBody* a, PhysicsBody* b, SurfaceMaterialHook materials,
                        bool respond)
{
    ContactRecord& record = FindDeepestContact(*a, *b);
    // The negated comparison also drops a NaN depth.
    if (record.m_valid == 0 || !(record.m_depth > kShallowContactDepth))
        return kContactNotHandled;
    // Comes before both branches, so such contacts reach neither the response nor the decision
    // callback.
    if (record.m_surfaceA == world.m_passThroughSurface || record.m_surfaceB == world.m_passThroughSurface)
        return kContactNotHandled;
    if (respond)
    {
        FillContactMaterials(materials, record);
        return RespondToContact(world, a, b, record);
    }
    if (world.m_contactDecisionCallback != nullptr)
        world.m_contactDecisionCallback(a, b, nullptr);
    return kContactNotHandled;
}

int32_t ProcessGroundContact(PhysicsWorld& world, PhysicsBody* body, PhysicsBody* groundBody, GroundHook ground,
                             SurfaceMaterialHook materials)
{
    // The body's group is checked against group 0 here, and bodies at rest or fixed are left out
    // before the ground is queried.
    if (ground == nullptr || body == nullptr || body->m_shapeSet == nullptr
        || world.GetGroupPair(body->m_collisionGroup, 0) == PhysicsWorld::kGroupPairNever
        || !IsSimulated(body->m_motion.m_state))
        return kContactStepNoContact;
    ContactRecord record{};
    if (FindGroundContact(*body, ground, record) != kContactStepContact)
        return kContactStepNoContact;
    FillContactMaterials(materials, record);
    // The answer is now 0 or 1, not a contact step value: callers see 6 for no contact and 1 for a
    // contact the response did not handle.
    return RespondToContact(world, body, groundBody, record);
}
