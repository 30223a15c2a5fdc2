#pragma once

#include "characters/animation/AnimationPlayer.h"

/// Whether a ride clip has played out: finished, or standing at its end (a clip with a fade-out
/// reaches its end some steps before the player lets it go, and the ride controllers act then).
inline bool HasRideClipEnded(const AnimHandle& handle)
{
    if (!handle.IsValid())
        return true;
    if (handle.HasFinished())
        return true;
    if (handle.IsPaused() || handle.GetSpeed() == 0.0f)
        return false;
    const ClipRef clip = handle.GetClip();
    constexpr uint16_t kLooping = 0x0002;
    if ((clip.GetFlags() & kLooping) != 0)
        return false;
    const float phase = handle.GetPhase();
    return handle.IsForward() ? phase >= 1.0f : phase <= 0.0f;
}
