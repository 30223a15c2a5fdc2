#pragma once

#include "physics/dynamics/MultibodySpatialVector.h"

struct Articulation;
struct PhysicsBody;

// Impulses through an articulation: the articulated inertias without velocity terms, and the response
// of the whole tree to a spatial impulse on one link or to a joint-space impulse on one joint.

/// Links an impulse may walk through on its way to the root (the root included).
inline constexpr int kMaxImpulseChain = 200;

/// Resets every link's inertia to its rigid inertia, then folds the subtrees into their parents
/// (last link first), keeping U', s / D' and 1 / D for the impulse responses.
void RebuildImpulseInertias(Articulation& articulation);

/// Applies a spatial impulse (a force vector: linear, angular, in the link's axes) to a link: joint
/// rates and a free root's velocities change, and the link velocities are refreshed. A link whose
/// m_blocksImpulses is set keeps the impulse from its ancestors.
void PropagateImpulse(PhysicsBody& link, const SpatialVector& impulse);

/// The link's spatial velocity change (angular, linear, in its axes) that PropagateImpulse would
/// cause, without applying anything (the blocking flag is not consulted).
SpatialVector TestImpulseResponse(PhysicsBody& link, const SpatialVector& impulse);

/// Changes the link's joint rate by `rateChange` through a joint-space impulse to which the rest of the
/// tree responds. An impulse too large for the tree (ratio above 500000) is refused and nothing changes.
/// Answers true when the change was applied.
bool ApplyJointRateChange(PhysicsBody& link, float rateChange);
