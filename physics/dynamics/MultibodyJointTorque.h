#pragma once

#include "core/maths/Vector4.h"

struct ArticulationLink;

/// The joint torque τ of one link from its joint model (spring, servo or motor; none for any other
/// mode), for joint value q and rate qDot. `linearVelocity` is the link's linear velocity in its own
/// axes. Called in the backward pass, after the link's bias force holds its subtree and m_inverseD is
/// set. The servo and motor store their error; the motor advances its ramp.
float ComputeJointTorque(ArticulationLink& link, float q, float qDot, const Vector4& linearVelocity);
