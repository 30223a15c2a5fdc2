/*
 * Looks up the contact properties of a surface id in a constant table. Each table row refers to
 * one of a small set of named materials, so editing a material changes all the ids that share it.
 * SurfaceMaterialCallback copies the chosen row into the caller's array, using a separate fallback
 * for ids outside the table.
 */
#include "physics/world/PhysicsWorldHooks.h"

#include <array>

namespace
{
/// Friction coefficient, restitution and tangential factor of one surface.
struct SurfaceMaterial
{
    float m_friction;
    float m_restitution;
    float m_tangentialFactor;
};

// Ids 36 to 71 repeat ids 0 to 35 in order, with one exception: 29 is kGripLowBounce while 65 is
// kStandard. Raising this count without adding rows would leave the new ids all zero, the same
// values as kNothing, and not the fallback.
constexpr int32_t kSurfaceCount = 72;

/// Values of surfaces outside the table.
constexpr SurfaceMaterial kUnknownSurface{0.77f, 0.5f, 1.0f};

// The distinct materials of the table, named by their character.
constexpr SurfaceMaterial kStandard{0.84f, 0.55f, 1.0f};
constexpr SurfaceMaterial kDeadGrip{0.9f, 0.01f, 1.0f};
// Differs from kStandard only in its tangential factor, 1.1 against 1.0.
constexpr SurfaceMaterial kStandardSlideLess{0.84f, 0.55f, 1.1f};
constexpr SurfaceMaterial kGripLowBounce{0.9f, 0.2f, 1.0f};
constexpr SurfaceMaterial kSoft{0.7f, 0.25f, 1.0f};
constexpr SurfaceMaterial kSlipperyBouncy{0.35f, 0.75f, 1.0f};
constexpr SurfaceMaterial kGripBouncy{0.9f, 0.8f, 1.0f};
constexpr SurfaceMaterial kFirm{0.8f, 0.2f, 1.0f};
// kGripLowBounce with the tangential factor raised to 1.1.
constexpr SurfaceMaterial kGripLowBounceSlideLess{0.9f, 0.2f, 1.1f};
constexpr SurfaceMaterial kGripMidBounce{0.9f, 0.6f, 1.0f};
constexpr SurfaceMaterial kStandardSlideMore{0.84f, 0.55f, 0.8f};
// Zero in all three values, unlike the fallback for unknown ids; surfaces 17 and 53 both use it.
constexpr SurfaceMaterial kNothing{0.0f, 0.0f, 0.0f};
constexpr SurfaceMaterial kSlick{0.3f, 0.4f, 1.0f};
// Same friction as kSlick; it is set apart by the highest restitution in the table and a
// tangential factor of only 0.1.
constexpr SurfaceMaterial kIce{0.3f, 0.95f, 0.1f};
// Only the restitution separates this from kSoft, 0.2 against 0.25.
constexpr SurfaceMaterial kSoftLowBounce{0.7f, 0.2f, 1.0f};
constexpr SurfaceMaterial kStandardBouncy{0.84f, 0.65f, 1.0f};
constexpr SurfaceMaterial kGripDull{0.9f, 0.1f, 1.0f};
constexpr SurfaceMaterial kSlipperyDead{0.35f, 0.01f, 1.0f};
constexpr SurfaceMaterial kStandardDead{0.84f, 0.01f, 1.0f};
// Not simply kFirm without bounce: its friction is also lower, 0.75 against 0.8.
constexpr SurfaceMaterial kFirmDead{0.75f, 0.01f, 1.0f};
// The one friction above 1, so code that uses these values cannot assume a range of 0 to 1.
constexpr SurfaceMaterial kSticky{2.0f, 0.2f, 1.0f};

// Surface ids 0-71 in order.
constexpr std::array<SurfaceMaterial, kSurfaceCount> kSurfaceTable{{
    kStandard,              // 0
    kStandard,              // 1
    kDeadGrip,              // 2
    kStandardSlideLess,     // 3
    kGripLowBounce,         // 4
    kStandard,              // 5
    kSoft,                  // 6
    kGripLowBounce,         // 7
    kStandard,              // 8
    kSlipperyBouncy,        // 9
    kGripBouncy,            // 10
    kFirm,                  // 11
    kStandard,              // 12
    kGripLowBounceSlideLess, // 13
    kGripMidBounce,         // 14
    kStandardSlideMore,     // 15
    kStandard,              // 16
    kNothing,               // 17, also the pass-through surface
    kSlick,                 // 18
    kIce,                   // 19
    kSoftLowBounce,         // 20
    kStandard,              // 21
    kStandardBouncy,        // 22
    kStandardBouncy,        // 23
    kGripDull,              // 24
    kStandard,              // 25
    kSlipperyDead,          // 26
    kStandardSlideLess,     // 27
    kDeadGrip,              // 28
    kGripLowBounce,         // 29
    kStandard,              // 30
    kStandardDead,          // 31
    kFirmDead,              // 32
    kSticky,                // 33
    kStandard,              // 34
    kStandard,              // 35
    kStandard,              // 36
    kStandard,              // 37
    kDeadGrip,              // 38
    kStandardSlideLess,     // 39
    kGripLowBounce,         // 40
    kStandard,              // 41
    kSoft,                  // 42
    kGripLowBounce,         // 43
    kStandard,              // 44
    kSlipperyBouncy,        // 45
    kGripBouncy,            // 46
    kFirm,                  // 47
    kStandard,              // 48
    kGripLowBounceSlideLess, // 49
    kGripMidBounce,         // 50
    kStandardSlideMore,     // 51
    kStandard,              // 52
    kNothing,               // 53
    kSlick,                 // 54
    kIce,                   // 55
    kSoftLowBounce,         // 56
    kStandard,              // 57
    kStandardBouncy,        // 58
    kStandardBouncy,        // 59
    kGripDull,              // 60
    kStandard,              // 61
    kSlipperyDead,          // 62
    kStandardSlideLess,     // 63
    kDeadGrip,              // 64
    kStandard,              // 65
    kStandard,              // 66
    kStandardDead,          // 67
    kFirmDead,              // 68
    kSticky,                // 69
    kStandard,              // 70
    kStandard,              // 71
}};
} // namespace

// `outValues` must have room for three floats, which are written for every id, known or not.
void SurfaceMaterialCallback(int32_t surface, float* outValues)
{
    // Both bounds are tested before the cast and the lookup, so -1 and 72 both yield 0.77, 0.5 and
    // 1.0.
    const SurfaceMaterial& material =
        surface >= 0 && surface < kSurfaceCount ? kSurfaceTable[static_cast<size_t>(surface)] : kUnknownSurface;
    outValues[0] = material.m_friction;
    outValues[1] = material.m_restitution;
    outValues[2] = material.m_tangentialFactor;
}
