#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "render/services/VehicleWheelEffectSeams.h"

#include <cstdint>

class BulletTracers;
class RenderView;
class TargetMarkers;

// The visual effects operations the game objects call: pooled effects, blob shadows, lamp quads,
// light glows, the mood's switches and the time of day. Each answers its least behaviour (nothing
// drawn, nothing free, day) until the effects code replaces it.

/// What a physics contact tells the sparks: where, which way (normalised in place), how the
/// touching point moves (metres per second) and how hard.
struct SparksContact
{
    Vector4 m_point{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_direction{0.0f, 1.0f, 0.0f, 0.0f};
    Vector4 m_velocity{0.0f, 0.0f, 0.0f, 0.0f};
    float m_strength = 0.0f;
};

/// One pooled sparks effect.
class SparksEffect
{
public:
    virtual ~SparksEffect() = default;
    /// A part hit at the point along the direction: false while the effect runs. `w` is not used.
    virtual bool Start(float /*x*/, float /*y*/, float /*z*/, float /*dx*/, float /*dy*/, float /*dz*/, float /*w*/)
    {
        return false;
    }
    /// A short burst from the wheels: restarts even a running effect, its speeds scaled by `k`.
    virtual void StartScaled(float /*x*/, float /*y*/, float /*z*/, float /*dx*/, float /*dy*/, float /*dz*/,
                             float /*k*/)
    {
    }
    /// Sparks of a physics contact: restarts even a running effect; they leave with the contact.
    virtual void StartFromContact(SparksContact& /*contact*/) {}
};

/// One pooled effect of bits flying off a vehicle (glass of a broken lamp, a pane, a part torn off).
class DetachedPartEffect
{
public:
    virtual ~DetachedPartEffect() = default;
    /// The unit direction bits leave in from a velocity: straight up when it is nearly still.
    static Vector4 DirectionOf(const Vector4& velocity)
    {
        Vector4 direction{velocity.x, velocity.y, velocity.z, 0.0f};
        if (direction.IsNearlyZero3())
            return {0.0f, 1.0f, 0.0f, 0.0f};
        direction.SetNormalised3();
        return direction;
    }
    /// How hard the bits leave, 0-35.
    virtual void SetIntensity(float /*intensity*/) {}
    /// Bits from the face of four corners (world, w 1), leaving along the unit direction. False
    /// when the effect is busy.
    virtual bool Start(const Vector4& /*a*/, const Vector4& /*b*/, const Vector4& /*c*/, const Vector4& /*d*/,
                       float /*dx*/, float /*dy*/, float /*dz*/)
    {
        return false;
    }
};

/// One pooled puff of a bullet striking a surface (dust, sparks, glass), coloured by its surface class.
class BulletImpactEffect
{
public:
    /// The surface class of glass.
    static constexpr uint32_t kSurfaceGlass = 3;

    virtual ~BulletImpactEffect() = default;
    /// The surface class struck (0, 1, 3; any other is 2).
    virtual void SetSurfaceType(uint32_t /*surfaceClass*/) {}
    /// Starts the puff at the point along the unit direction; false when it is busy.
    virtual bool Start(float /*x*/, float /*y*/, float /*z*/, float /*dx*/, float /*dy*/, float /*dz*/)
    {
        return false;
    }
};

/// The splash of a vehicle falling into water.
class VehicleSplashEffect
{
public:
    virtual ~VehicleSplashEffect() = default;
    /// Starts at the point; false when it is busy.
    virtual bool Start(float /*x*/, float /*y*/, float /*z*/) { return false; }
};

/// The smoke and fire of a damaged vehicle, held by the vehicle: every tick it writes its damage
/// level, the place and the stream vector (its velocity, metres per second) and switches the smoke
/// and the fire; the effects code draws it.
class VehicleBodyEffect
{
public:
    virtual ~VehicleBodyEffect() = default;
    virtual void SetSmokeEmitting(bool on) { m_smokeEmitting = on; }
    virtual void SetFireEmitting(bool on) { m_fireEmitting = on; }

    /// 0-1.
    float m_damageLevel = 0.0f;
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_streamVector{0.0f, 0.0f, 0.0f, 0.0f};
    bool m_smokeEmitting = false;
    bool m_fireEmitting = false;
};

/// One spawn of debris pieces: where, how fast, how big, how many, spread apart or not.
struct DebrisSpawn
{
    Vector4 m_point;
    Vector4 m_velocity;
    float m_size;
    int32_t m_count;
    bool m_spread;
};

/// The debris pieces: a ring of small bits thrown from crashes and tumbling vehicles.
class DebrisPieces
{
public:
    virtual ~DebrisPieces() = default;
    /// The colour of the pieces spawned from now on (0-1 each).
    virtual void SetColour(float /*red*/, float /*green*/, float /*blue*/) {}
    /// `count` pieces of the size at the point, moving at the velocity, spread apart or not.
    virtual void Spawn(const Vector4& /*point*/, const Vector4& /*velocity*/, float /*size*/, int32_t /*count*/,
                       bool /*spread*/) {}
};

/// One pooled effect of dirt and bits thrown from a crash: three shades of bits.
class CrashDebrisEffect
{
public:
    virtual ~CrashDebrisEffect() = default;
    /// The third shade from a colour of the vehicle (0-255 each).
    virtual void SetColour(float /*red*/, float /*green*/, float /*blue*/) {}
    /// How many bits: 1 the most.
    virtual void SetRate(float /*rate*/) {}
    /// How hard the crash was, 0-35.
    virtual void SetIntensity(float /*intensity*/) {}
    /// Starts at the point, throwing the bits along the unit direction; false when it is busy.
    virtual bool Start(float /*x*/, float /*y*/, float /*z*/, float /*dx*/, float /*dy*/, float /*dz*/)
    {
        return false;
    }
};

/// One pooled cloud of dust raised by a crash.
class CrashDustEffect
{
public:
    virtual ~CrashDustEffect() = default;
    virtual void SetIntensity(float /*intensity*/) {}
    /// Starts at the point; false when it is busy.
    virtual bool Start(float /*x*/, float /*y*/, float /*z*/) { return false; }
};

class LightGlowList;

/// One pooled explosion: weapon code sets its size class from the blast (0 small, 1 medium, 2
/// large) and starts it at the blast point; it goes back to the pool once it has burnt out.
class ExplosionEffect
{
public:
    virtual ~ExplosionEffect() = default;
    virtual void SetSize(int32_t /*sizeClass*/) {}
    /// False while it is still burning.
    virtual bool Start(float /*x*/, float /*y*/, float /*z*/) { return false; }
};

/// Service 109.
class VisualEffectsManager
{
public:
    /// Its number in the service table, by which code below the world frame finds it.
    static constexpr int kServiceNumber = 109;

    virtual ~VisualEffectsManager() = default;
    virtual void Initialise() {}
    virtual void Update() {}
    /// A sparks effect from the pool, or null when none is free.
    virtual SparksEffect* AcquireSparksEffect() { return nullptr; }
    /// A detached-part effect from the pool, or null when none is free.
    virtual DetachedPartEffect* AcquireDetachedPartEffect() { return nullptr; }
    /// A bullet impact puff from the pool (16), or null when none is free.
    virtual BulletImpactEffect* AcquireBulletImpactEffect() { return nullptr; }
    /// A crash debris or crash dust effect from its pool, or null when none is free.
    virtual CrashDebrisEffect* AcquireCrashDebrisEffect() { return nullptr; }
    virtual CrashDustEffect* AcquireCrashDustEffect() { return nullptr; }
    /// A vehicle splash from the pool, or null when none is free.
    virtual VehicleSplashEffect* AcquireVehicleSplashEffect() { return nullptr; }

    // Wheel effects: each taken for its owner into the owner's slot (none when the pool is empty)
    // and given back through the matching release, which clears the slot.
    virtual void AcquireTyreSmokeEffect(EffectOwner /*owner*/, TyreSmokeEffect** slot) { *slot = nullptr; }
    virtual void ReleaseTyreSmokeEffect(TyreSmokeEffect** slot) { *slot = nullptr; }
    virtual void AcquireLooseSurfaceEffect(EffectOwner /*owner*/, LooseSurfaceEffect** slot) { *slot = nullptr; }
    virtual void ReleaseLooseSurfaceEffect(LooseSurfaceEffect** slot) { *slot = nullptr; }
    virtual void AcquireWheelSprayEffect(EffectOwner /*owner*/, WheelSprayEffect** slot) { *slot = nullptr; }
    virtual void ReleaseWheelSprayEffect(WheelSprayEffect** slot) { *slot = nullptr; }
    virtual void AcquireSkidMarkStrip(EffectOwner /*owner*/, SkidMarkStrip** slot) { *slot = nullptr; }
    virtual void ReleaseSkidMarkStrip(SkidMarkStrip** slot) { *slot = nullptr; }
    virtual void AcquireExhaustEffect(EffectOwner /*owner*/, ExhaustEffect** slot) { *slot = nullptr; }
    virtual void ReleaseExhaustEffect(ExhaustEffect** slot) { *slot = nullptr; }

    /// A vehicle body effect (both emitters off) for its owner into the slot, as the wheel effects.
    virtual void AcquireVehicleBodyEffect(EffectOwner /*owner*/, VehicleBodyEffect** slot) { *slot = nullptr; }
    virtual void ReleaseVehicleBodyEffect(VehicleBodyEffect** slot) { *slot = nullptr; }
    /// The debris pieces, or null when there are none.
    virtual DebrisPieces* GetDebrisPieces() { return nullptr; }
    /// The lamp glows of the frame, through `glows` (null when there are none).
    virtual void GetLightGlows(LightGlowList** glows) { *glows = nullptr; }
    /// An explosion from the pool (6), or null when all are burning.
    virtual ExplosionEffect* AcquireExplosion() { return nullptr; }
    /// The bullet tracers and the target markers, or null when there are none.
    virtual BulletTracers* GetTracers() { return nullptr; }
    virtual TargetMarkers* GetTargetMarkers() { return nullptr; }
    /// A dark quad on the ground for this frame: centred on the matrix's position, reaching
    /// `halfWidth` along its row 0 and `halfLength` along its row 2 to either side.
    virtual void AddBlobShadow(const Matrix44& /*matrix*/, float /*halfWidth*/, float /*halfLength*/, float /*alpha*/) {}
    /// A lamp's beam on the ground for this frame: from `start` along the unit `direction`, `width`
    /// wide and `length` long, at `intensity` (0-1).
    virtual void AddVehicleLightQuad(const Vector4& /*start*/, const Vector4& /*direction*/, float /*width*/,
                                     float /*length*/, float /*intensity*/) {}
    /// Draws what this frame added into the view and forgets it.
    virtual void Draw(RenderView& /*view*/) {}
};

/// The glows of lamps for one frame.
class LightGlowList
{
public:
    virtual ~LightGlowList() = default;
    /// A round glow at a world position, `size` metres across.
    virtual void Add(const Vector4& /*position*/, float /*size*/, const Vector4& /*colour*/, float /*intensity*/) {}
    /// A glow with a shape (a beacon): its shape parameters, and for a double lamp a second colour
    /// and a second position (both null for a single lamp).
    virtual void AddOriented(const Vector4& /*position*/, const Vector4& /*colour*/, float /*intensity*/,
                             const float (&/*shape*/)[4], const Vector4* /*secondColour*/,
                             const Vector4* /*secondPosition*/) {}
    /// Draws the frame's glows into the view and forgets them.
    virtual void Draw(RenderView& /*view*/) {}
};

/// The mood's switches for vehicles. The least mood is day with blob shadows, beams and flares
/// allowed (they show only at night) and no shadow volumes, lit instances or lamp blurs.
class MoodFlags
{
public:
    virtual ~MoodFlags() = default;
    virtual bool GetVehicleLitInstance() const { return false; }
    virtual bool GetVehicleHeadlightBeams() const { return true; }
    virtual bool GetVehicleBlobShadow() const { return true; }
    virtual bool GetVehicleShadow() const { return false; }
    virtual bool GetVehicleHeadlightFlares() const { return true; }
    virtual bool GetVehicleLampBlurs() const { return false; }
    virtual bool IsNightTime() const { return m_night; }
    /// How strongly lamps light the night: 1 at night, 0 by day.
    virtual float GetNightTimeLighting() const { return m_night ? 1.0f : 0.0f; }
    /// The least mood's one switch.
    void SetNightTime(bool night) { m_night = night; }

private:
    bool m_night = false;
};

/// Service 178: started with the level's mood file. Until the moods come it is always day, under
/// one fixed sun.
class TimeOfDay
{
public:
    /// Where the fixed sun's shadows fall: down and to the south-west (unit length, w 0).
    static constexpr Vector4 kFixedShadowVector{-0.57207755f, -0.66742381f, -0.47673129f, 0.0f};
    /// The fixed sun's colour: a warm, not quite full daylight.
    static constexpr Vector4 kFixedSunColour{0.75f, 0.72f, 0.65f, 1.0f};
    /// The colour of lamp glows: a warm white.
    static constexpr Vector4 kFixedGlowColour{1.0f, 0.93f, 0.8f, 1.0f};

    virtual ~TimeOfDay() = default;
    virtual void Start(const char* /*moodFile*/) {}
    virtual void ApplyStartTime() {}
    virtual void Update() {}
    virtual bool IsNightTime() const { return false; }
    /// How much light the night leaves: vehicle lamps go on below a threshold. The fixed day's is
    /// full daylight.
    virtual float GetNightTimeLighting() const { return kDaylightLighting; }
    static constexpr float kDaylightLighting = 3.0f;
    /// The direction the current sun or moon casts shadows in.
    virtual Vector4 GetShadowVector() const { return kFixedShadowVector; }
    virtual Vector4 GetGlowColour() const { return kFixedGlowColour; }
    /// The colour particles are tinted with (red, green, blue, intensity): white at full
    /// intensity until the moods come.
    virtual Vector4 GetParticleColour() const { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    /// Before the world is drawn into `view`: the mood's render parameters, then the view's
    /// lighting. The fixed day's road has no shine; the view stands under the fixed sun and the
    /// fixed sky light, without fog.
    virtual void PushRenderParameters(RenderView& view) const;
};
