#pragma once

#include "core/maths/Vector4.h"
#include "render/services/VisualEffectSeams.h"

/// The effects a vehicle's drawing adds to: effects manager, glow list, mood and time of day. The
/// game puts its services in place while a level runs; without them each is its least form.
struct VehicleDrawServices
{
    VisualEffectsManager* m_effects = nullptr;
    LightGlowList* m_glows = nullptr;
    MoodFlags* m_mood = nullptr;
    TimeOfDay* m_time = nullptr;

    /// The services in place; every member is set (the least ones for those not given).
    static const VehicleDrawServices& Get();
    /// Puts the given services in place; a null member takes the least one.
    static void Set(const VehicleDrawServices& services);
    /// The least ones again.
    static void Reset();

    /// The ground height under a point through the physics world's ground hook; −500 when there is
    /// no ground (or no world).
    static float QueryGroundHeight(const Vector4& point);
};
