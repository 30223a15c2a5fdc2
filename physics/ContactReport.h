#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

/// What the game's contact hooks are told about one contact. Vectors are in contact coordinates
/// unless noted; the A half and the B half have the same layout so that they can be exchanged.
struct ContactReport
{
    /// One body's side of the contact.
    struct Half
    {
        Vector4 m_velocity;
        Vector4 m_angularVelocity;
        /// The contact point relative to the body's reference position.
        Vector4 m_lever;
        int32_t m_surface;
        int32_t m_shapeIndex;
    };

    /// Maps a world vector v to (t . v, b . v, n . v) (row-vector convention).
    Vector4 m_toContact[3];
    /// The rows t, b, n.
    Vector4 m_toWorld[3];
    Half m_a;
    /// Zero velocities for a static B.
    Half m_b;
    /// (velocity A + angular A x lever A) - (velocity B + angular B x lever B).
    Vector4 m_relativeVelocity;
    /// 1 when the normal component of the relative velocity is not negative.
    int32_t m_separating;
    /// 1 when the normal component is negative but above minus the resting speed threshold.
    int32_t m_resting;
};
