#pragma once

#include "physics/world/MotionState.h"

#include "core/maths/Vector4.h"

// The sleep rule: a body falls asleep once its horizontal supports surround its centre of mass while
// it is slow, and wakes when one of the asleep bodies it rests on starts to move.

/// Records a support of an awake body: `other` is the touching body's motion state (null for the world
/// or a static item) and `offset` the contact point relative to the body's centre of mass. Once the
/// supports enclose the centre the body tries to sleep (TryToSleep).
void TrackSupport(MotionState& motion, MotionState* other, const Vector4& offset);

/// A slow body (|v| ≤ 0.5 m/s and |ω| ≤ 1 rad/s) stops and falls asleep; a faster one keeps half its
/// velocity and momentum, forgets its supports and stays awake.
void TryToSleep(MotionState& motion);

/// An asleep body wakes (awake, supports forgotten) when any of its resting partners is awake.
void WakeIfPartnerMoves(MotionState& motion);
