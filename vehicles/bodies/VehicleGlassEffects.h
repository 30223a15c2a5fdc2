#pragma once

#include "core/maths/Vector4.h"
#include "render/services/VisualEffectSeams.h"

#include <cstdint>

/// The effects broken glass starts, as the glass code asks for them: a glass puff where a pane
/// cracks (a bullet impact effect on the glass surface), sparks where a lamp cover cracks, and a
/// shard spray (a detached-part effect) for each pane of a shattering part or a broken lamp.
/// The visual effects manager answers them; without one no effect starts.
class VehicleGlassEffects
{
public:
    /// The surface type of glass for the impact effect.
    static constexpr int32_t kGlassSurface = BulletImpactEffect::kSurfaceGlass;

    virtual ~VehicleGlassEffects() = default;
    /// A bullet impact effect on surface kGlassSurface at the point, along the normal.
    virtual void StartGlassPuff(const Vector4& point, const Vector4& normal) = 0;
    /// A sparks effect at the point along the normal; false when none can be acquired.
    virtual bool StartSparks(const Vector4& point, const Vector4& normal, float spread) = 0;
    /// A detached-part effect of the intensity on the quad (centre, two half axes), moving with the
    /// velocity; false when none is free (8 for all vehicles).
    virtual bool StartShardSpray(float intensity, const Vector4& centre, const Vector4& axisA, const Vector4& axisB,
                                 const Vector4& velocity) = 0;
};

/// The glass effects of the running game: each taken from the effects manager the vehicles' drawing
/// uses (VehicleDrawServices), and started at once; an effect the manager cannot give is skipped.
class ManagerGlassEffects final : public VehicleGlassEffects
{
public:
    void StartGlassPuff(const Vector4& point, const Vector4& normal) override;
    bool StartSparks(const Vector4& point, const Vector4& normal, float spread) override;
    /// The burst's four corners are centre ± axisA ± axisB, in turn round the quad.
    bool StartShardSpray(float intensity, const Vector4& centre, const Vector4& axisA, const Vector4& axisB,
                         const Vector4& velocity) override;
};

/// The glass effects in use: the ones set, else the effects manager's (never null).
VehicleGlassEffects* GetVehicleGlassEffects();
/// Null: the effects manager's again.
void SetVehicleGlassEffects(VehicleGlassEffects* effects);
