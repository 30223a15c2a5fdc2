#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

struct PhysicsBody;

// One-call ray questions for gameplay code, asked of the current physics world without candidate
// caches. They sit above the physics queries and belong to the framework's side of the engine.

/// How far the ray gets before it hits something: the length when nothing is hit, 0 without a query
/// for a length of exactly 0 (or without a world). With `stopAtPassThrough` 1, a pass-through
/// surface met in front of the hit ends the ray there.
float RayCastDistance(const Vector4& origin, const Vector4& direction, float length, PhysicsBody* ignoreBody,
                      uint16_t collisionMask, int32_t groundSteps, float radius, int32_t stopAtPassThrough);

/// The body a point lies in (or on the surface of), found by a unit ray upwards that hits at distance
/// 0; null otherwise, also for a point below the ground.
PhysicsBody* ProbeUpwardRay(const Vector4& point, PhysicsBody* ignoreBody, uint16_t collisionMask,
                            int32_t groundSteps, float radius);
