#pragma once

#include <cstdint>

struct Broadphase;
struct PhysicsBody;
struct PhysicsWorld;
struct PairItem;

/// Sub-steps a slow body spends crossing a gap at the fastest speed the skip counters allow.
inline constexpr float kSkipSpeedLimit = 60.0f;

/// The skip counter of an item whose boxes do not overlap: the gap over the distance a body at the
/// speed limit covers in one sub-step, for a static item and a body slower than the limit; else 0.
uint16_t SkipCounterFor(const PairItem& item, const PhysicsBody& a, const PhysicsBody& b, float fixedStep);

/// The collision pass of a sub-step: every pair the broadphase yields goes to the contact step when
/// the boxes overlap and the group pair allows it; apart pairs of a body and a static item get a
/// skip counter.
void CollidePairs(PhysicsWorld& world, Broadphase& broadphase);

/// The ground pass: the ground contact step for every active body in id order.
void CollideGround(PhysicsWorld& world);
