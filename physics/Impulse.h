#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

struct PhysicsBody;

// The public impulse and force operations of a body. They act on the current world's broadphase.

/// Adds a linear impulse (velocity += impulse / mass) and an angular impulse (to the angular
/// momentum), either may be null, waking the body; an articulation link passes both to its
/// articulation as one spatial impulse in its own axes. The body's broadphase pairs are refreshed.
void ApplyImpulse(PhysicsBody& body, const Vector4* linearImpulse, const Vector4* angularImpulse);

/// ApplyImpulse with the angular impulse offset x impulse; `offset` is the point of application
/// relative to the body's position, in world axes. Frozen, kinematic and immovable bodies are left
/// alone. Answers the body's motion state.
int32_t ApplyImpulseAtPoint(PhysicsBody& body, const Vector4& impulse, const Vector4& offset);

/// Stores the force accumulator (the integrator consumes it) and wakes the body.
void SetForce(PhysicsBody& body, const Vector4& force);

/// Stores the torque accumulator and wakes the body.
void SetTorque(PhysicsBody& body, const Vector4& torque);

/// True for states the engine does not integrate: frozen, asleep, static and immovable.
bool IsNotSimulated(int32_t state);
