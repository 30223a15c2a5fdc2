#pragma once

#include "core/maths/Vector4.h"

/// What the mounted gun shares with the player's character while it is in use: the aiming
/// reticle's point and the head's pitch come from here.
struct MountedGunState
{
    bool m_active = false;
    /// Unit, w 0.
    Vector4 m_aimDirection{0.0f, 0.0f, 1.0f, 0.0f};
    /// The pitch the gun is heading for, in radians.
    float m_pitchTarget = 0.0f;
    Vector4 m_cameraPosition{0.0f, 10.0f, 0.0f, 1.0f};
    /// Where the reticle sits: the end of the aim ray.
    Vector4 m_aimPoint{0.0f, 10.0f, 0.0f, 1.0f};

    static MountedGunState& Get();
};
