/*
 * Turns requests for glass puffs, sparks and shard sprays into effects acquired from the manager
 * in VehicleDrawServices. The manager is looked up on each request, so a change of services takes
 * effect at once, and a null effect ends the request quietly. Callers reach this through
 * GetVehicleGlassEffects, which prefers a registered replacement over the built-in object.
 */
#include "vehicles/bodies/VehicleGlassEffects.h"

#include "vehicles/bodies/VehicleDrawServices.h"

namespace
{
VehicleGlassEffects* s_glassEffects = nullptr;

ManagerGlassEffects& ManagerEffects()
{
    static ManagerGlassEffects s_managerEffects;
    return s_managerEffects;
}

Vector4 QuadCorner(const Vector4& centre, const Vector4& axisA, float signA, const Vector4& axisB, float signB)
{
    Vector4 corner = centre.Add3(axisA.Scale3(signA)).Add3(axisB.Scale3(signB));
    corner.w = 1.0f;
    return corner;
}
} // namespace

void ManagerGlassEffects::StartGlassPuff(const Vector4& point, const Vector4& normal)
{
    BulletImpactEffect* const puff = VehicleDrawServices::Get().m_effects->AcquireBulletImpactEffect();
    if (puff == nullptr)
        return;
    puff->SetSurfaceType(kGlassSurface);
    puff->Start(point.x, point.y, point.z, normal.x, normal.y, normal.z);
}

bool ManagerGlassEffects::StartSparks(const Vector4& point, const Vector4& normal, float spread)
{
    SparksEffect* const sparks = VehicleDrawServices::Get().m_effects->AcquireSparksEffect();
    if (sparks == nullptr)
        return false;
    return sparks->Start(point.x, point.y, point.z, normal.x, normal.y, normal.z, spread);
}

bool ManagerGlassEffects::StartShardSpray(float intensity, const Vector4& centre, const Vector4& axisA,
                                          const Vector4& axisB, const Vector4& velocity)
{
    DetachedPartEffect* const spray = VehicleDrawServices::Get().m_effects->AcquireDetachedPartEffect();
    if (spray == nullptr)
        return false;
    spray->SetIntensity(intensity);
    // Neighbouring corners differ in one sign only, which keeps the outline from crossing itself:
    // with unit axes along x and y about the origin they are (1, 1), (1, -1), (-1, -1) and (-1,
    // 1).
    const Vector4 corners[4] = {QuadCorner(centre, axisA, 1.0f, axisB, 1.0f), QuadCorner(centre, axisA, 1.0f, axisB, -1.0f),
                                QuadCorner(centre, axisA, -1.0f, axisB, -1.0f),
                                QuadCorner(centre, axisA, -1.0f, axisB, 1.0f)};
    const Vector4 direction = DetachedPartEffect::DirectionOf(velocity);
    return spray->Start(corners[0], corners[1], corners[2], corners[3], direction.x, direction.y, direction.z);
}

VehicleGlassEffects* GetVehicleGlassEffects()
{
    return s_glassEffects != nullptr ? s_glassEffects : &ManagerEffects();
}

void SetVehicleGlassEffects(VehicleGlassEffects* effects)
{
    // Only the pointer is kept, so the object must outlive its registration.
    s_glassEffects = effects;
}
