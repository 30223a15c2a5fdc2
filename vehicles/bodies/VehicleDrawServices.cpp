/*
 * Keeps one shared set of four drawing services whose pointers are filled in even when the caller
 * gives none. Set replaces missing members from a fallback set of static objects, Reset copies
 * that whole set back, and Get returns the live set, so drawing code can use its members without
 * null tests.
 */
#include "vehicles/bodies/VehicleDrawServices.h"

#include "vehicles/dynamics/WheelEffects.h"

namespace
{
constexpr float kNoGround = -500.0f;

struct LeastTimeOfDay final : TimeOfDay
{
    // The least day of the world frame draws its render parameters there; vehicles read only its
    // glow colour.
    void PushRenderParameters(RenderView&) override {}
};

VehicleDrawServices& Least()
{
    static VisualEffectsManager s_effects;
    static LightGlowList s_glows;
    static MoodFlags s_mood;
    static LeastTimeOfDay s_time;
    static VehicleDrawServices s_least{&s_effects, &s_glows, &s_mood, &s_time};
    return s_least;
}

VehicleDrawServices& Current()
{
    // Starts as a copy of the least set on first use, so Get works before Set has run.
    static VehicleDrawServices s_current = Least();
    return s_current;
}
} // namespace

const VehicleDrawServices& VehicleDrawServices::Get()
{
    return Current();
}

void VehicleDrawServices::Set(const VehicleDrawServices& services)
{
    const VehicleDrawServices& least = Least();
    VehicleDrawServices& current = Current();
    // A null member drops back to the least service even if an earlier Set had given a real one;
    // nothing is merged.
    current.m_effects = services.m_effects != nullptr ? services.m_effects : least.m_effects;
    current.m_glows = services.m_glows != nullptr ? services.m_glows : least.m_glows;
    current.m_mood = services.m_mood != nullptr ? services.m_mood : least.m_mood;
    current.m_time = services.m_time != nullptr ? services.m_time : least.m_time;
}

void VehicleDrawServices::Reset()
{
    Current() = Least();
}

float VehicleDrawServices::QueryGroundHeight(const Vector4& point)
{
    float height = kNoGround;
    return QueryWheelEffectGround(point, height) ? height : kNoGround;
}
