#pragma once

#include "core/maths/Vector4.h"

struct MotionState;
struct PhysicsBody;

/// The radial impulse of one pending blast on one body: full strength within half the radius, falling
/// linearly to nothing at the radius, pushing away from the centre and somewhat upwards, and turning
/// a long body across the push. Frozen, kinematic and immovable bodies are left alone. The current
/// world's contact hook hears of the impulse (B null, the blast centre in place of the levers).
void ApplyBlast(MotionState& motion, PhysicsBody& body, const Vector4& centre, float radius, float strength);
