#pragma once

#include <cstdint>

struct PhysicsWorld;

// The world step (PhysicsWorld::Step) cuts a duration into fixed sub-steps; each runs the collision
// work and then IntegrateAndSolve.

/// Sub-steps for a duration: the nearest whole number of fixed steps (0 for less than half a step, a
/// step that is not positive, or a count beyond 32 bits).
int32_t CountSubSteps(float dt, float fixedStep);

/// One sub-step of h seconds after the collision work: every active articulation stepped, the pending
/// blast consumed, then every active body in id order integrated, woken or left by its state, and
/// the moved ones given their transform and box.
void IntegrateAndSolve(PhysicsWorld& world, float h);
