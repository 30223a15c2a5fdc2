#pragma once

struct Articulation;

// The articulated-body algorithm over one articulation: velocities outwards, accelerations by the
// backward and forward passes in 6-D spatial form, joint integration with limits, and the link poses.

/// 1 / D for a joint whose articulated inertia about its axis is D; 0 when D is not positive and
/// finite (a body without mass or inertia), so that such a joint takes no share of loads or impulses
/// instead of dividing by nothing.
float InverseJointInertia(float d);

/// Every link becomes awake (101).
void WakeArticulation(Articulation& articulation);

/// For a free root: its velocities and angular momentum become zero. Every other link falls asleep
/// (120) with joint rate 0.
void SleepArticulation(Articulation& articulation);

/// After the tree or a joint changed: the impulse inertias rebuilt and the link velocities refreshed.
void RebuildSpatialSetUp(Articulation& articulation);

/// The outward velocity pass: each jointed link's angular and linear velocity, in its own axes, from
/// its parent's and its joint rate. A free root keeps its world velocities.
void UpdateLinkVelocities(Articulation& articulation);

/// The articulated-body algorithm: link terms, backward pass (articulated inertias and bias forces,
/// joint torques), forward pass (joint accelerations, the free root's acceleration).
void SolveAccelerations(Articulation& articulation);

/// Places every link body from its joint and its parent (waking asleep links); a free root's
/// transform from its orientation and position.
void UpdateLinkPoses(Articulation& articulation);

/// One sub-step of dt seconds: the accelerations solved on every second call, the free root
/// integrated (or the whole articulation kept asleep), joints integrated and held by their limits, the
/// link bodies placed and their velocities refreshed.
void StepArticulation(Articulation& articulation, float dt);
