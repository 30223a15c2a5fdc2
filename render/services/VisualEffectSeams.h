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

/// The debris pieces: a ring of small chips thrown from crashes and tumbling vehicles. Callers
/// write the colour (0-1 each) before they spawn.
class DebrisPieces
{
public:
    virtual ~DebrisPieces() = default;
    /// `count` chips at the point, leaving at the velocity (scattered about it with `scatter`),
    /// their speed scaled by 5 x `speedFactor`. Answers 0.
    virtual int32_t Spawn(float /*x*/, float /*y*/, float /*z*/, float /*vx*/, float /*vy*/, float /*vz*/,
                          float /*speedFactor*/, int32_t /*count*/, bool /*scatter*/)
    {
        return 0;
    }

    float m_red = 0.0f;
    float m_green = 0.0f;
    float m_blue = 0.0f;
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

/// The sparkle of the sun or moon on the water: a quad of four world points that emits while on.
class WaterGlitterEffect
{
public:
    virtual ~WaterGlitterEffect() = default;
    virtual void SetEmission(bool /*on*/) {}
    virtual void SetPoints(const Vector4 (&/*points*/)[4]) {}
};

/// A lamp's light on the ground, handed in by value: a quad from the centre along axis B for
/// `length`, reaching 4 x `width` along axis A to either side. A corner is lit only when both
/// edges it lies on are flagged.
struct LampQuad
{
    Vector4 m_axisA{1.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_normal{0.0f, 1.0f, 0.0f, 0.0f};
    Vector4 m_axisB{0.0f, 0.0f, 1.0f, 0.0f};
    Vector4 m_centre{0.0f, 0.0f, 0.0f, 1.0f};
    float m_length = 0.0f;
    float m_width = 0.0f;
    float m_brightness = 0.0f;
    uint8_t m_sideAPlus = 0;
    uint8_t m_sideAMinus = 0;
    uint8_t m_farEdge = 0;
    uint8_t m_baseEdge = 0;
};
static_assert(sizeof(LampQuad) == 80, "a lamp quad is 80 bytes");

/// A soft dark quad under a character (kind 0) or a vehicle (any other kind), handed in by value.
struct BlobShadowDesc
{
    Vector4 m_axisA{1.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_normal{0.0f, 1.0f, 0.0f, 0.0f};
    Vector4 m_axisB{0.0f, 0.0f, 1.0f, 0.0f};
    Vector4 m_centre{0.0f, 0.0f, 0.0f, 1.0f};
    float m_halfLengthB = 0.0f;
    float m_halfLengthA = 0.0f;
    float m_alpha = 0.0f;
    uint8_t m_kind = 0;
};

/// One pooled puff of a character striking something.
class CharacterContactEffect
{
public:
    virtual ~CharacterContactEffect() = default;
    /// Starts at the point along the unit direction; false when it is busy.
    virtual bool Start(float /*x*/, float /*y*/, float /*z*/, float /*dx*/, float /*dy*/, float /*dz*/)
    {
        return false;
    }
};

/// Service 109.
class VisualEffectsManager
{
public:
    /// Its number in the service table, by which code below the world frame finds it.
    static constexpr int kServiceNumber = 109;

    virtual ~VisualEffectsManager() = default;
    /// Whether the debris and the pooled particle effects (but the water glitter) are drawn: one
    /// switch for the whole program, on at start; the garage turns it off while it is shown.
    static bool IsWorldEffectsVisible() { return WorldEffectsVisible(); }
    static void SetWorldEffectsVisible(bool visible) { WorldEffectsVisible() = visible; }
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
    virtual void AcquireTyreSmokeEffect(EffectOwner* /*owner*/, TyreSmokeEffect** slot) { *slot = nullptr; }
    virtual void ReleaseTyreSmokeEffect(TyreSmokeEffect** slot) { *slot = nullptr; }
    virtual void AcquireLooseSurfaceEffect(EffectOwner* /*owner*/, LooseSurfaceEffect** slot) { *slot = nullptr; }
    virtual void ReleaseLooseSurfaceEffect(LooseSurfaceEffect** slot) { *slot = nullptr; }
    virtual void AcquireWheelSprayEffect(EffectOwner* /*owner*/, WheelSprayEffect** slot) { *slot = nullptr; }
    virtual void ReleaseWheelSprayEffect(WheelSprayEffect** slot) { *slot = nullptr; }
    virtual void AcquireSkidMarkStrip(EffectOwner* /*owner*/, SkidMarkStrip** slot) { *slot = nullptr; }
    virtual void ReleaseSkidMarkStrip(SkidMarkStrip** slot) { *slot = nullptr; }
    virtual void AcquireExhaustEffect(EffectOwner* /*owner*/, ExhaustEffect** slot) { *slot = nullptr; }
    virtual void ReleaseExhaustEffect(ExhaustEffect** slot) { *slot = nullptr; }

    /// A vehicle body effect (both emitters off) for its owner into the slot, as the wheel effects.
    virtual void AcquireVehicleBodyEffect(EffectOwner* /*owner*/, VehicleBodyEffect** slot) { *slot = nullptr; }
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
    /// A blob shadow for the view being drawn.
    virtual void AddBlobShadow(const BlobShadowDesc& /*shadow*/) {}
    /// A lamp's light on the ground (the ten nearest are kept).
    virtual void AddVehicleLightQuad(const LampQuad& /*quad*/) {}
    /// A bullet hole at a hit point.
    virtual void AddBulletDecal(const Vector4& /*position*/, const Vector4& /*normal*/, float /*size*/) {}
    /// Before the world is drawn into the view: the overlay batches are emptied for it.
    virtual void DrawOverlays(RenderView& /*view*/) {}
    /// After the world is drawn into the view: every effect.
    virtual void Draw(RenderView& /*view*/) {}
    /// The water glitter (one, for the water surface) into the holder's slot, as the wheel effects.
    virtual void AcquireWaterGlitterEffect(EffectOwner* /*owner*/, WaterGlitterEffect** slot) { *slot = nullptr; }
    virtual void ReleaseWaterGlitterEffect(WaterGlitterEffect** slot) { *slot = nullptr; }
    /// A character contact puff from the pool (16), or null when none is free.
    virtual CharacterContactEffect* AcquireCharacterContactEffect() { return nullptr; }
    /// Every skid mark cleared, held or not.
    virtual void StopAllSkidMarks() {}
    /// The mood's headlight intensity and street-lamp substance.
    virtual void SetHeadLightIntensity(float /*intensity*/) {}
    virtual void SetStreetLampSubstance(int32_t /*substance*/) {}

private:
    static bool& WorldEffectsVisible()
    {
        static bool s_visible = true;
        return s_visible;
    }
};

/// The camera-facing glows of lamps for one view (object type 70).
class LightGlowList
{
public:
    static constexpr int kObjectType = 70;

    virtual ~LightGlowList() = default;
    /// Once, by its maker: substance and count 0, and whatever the list draws with is made.
    virtual void Initialise() {}
    /// A directional glow that fades as its direction turns from the camera; `push` moves it along
    /// the line of sight (away from the camera when positive); the colour's alpha is its strength.
    virtual void Add(const Vector4& /*position*/, const Vector4& /*direction*/, float /*size*/, float /*push*/,
                     const Vector4& /*colour*/) {}
    /// The cross-faded glows of a lamp that moves between two positions: `blend` 1 shows the first,
    /// 0 the second (when present).
    virtual void AddOriented(const Vector4& /*position1*/, const Vector4& /*position2*/, const Vector4& /*colour1*/,
                             const Vector4& /*colour2*/, float /*blend*/, float /*innerSize*/, float /*middleSize*/,
                             float /*outerSize*/, float /*outerAlpha*/, bool /*secondPresent*/) {}
    /// One round glow that looks the same from every side.
    virtual void AddPlain(const Vector4& /*position*/, float /*size*/, float /*push*/, const Vector4& /*colour*/) {}
    /// Takes the view's camera; the glows of the last view are forgotten.
    virtual void BeginView(RenderView& /*view*/) {}
    /// Draws the view's glows.
    virtual void Draw(RenderView& /*view*/) {}
    /// The word the glows are drawn with (the mood's street-lamp substance).
    virtual void SetSubstance(int32_t /*substance*/) {}
};

/// The mood's switches, one record for the whole program: the time of day writes them from the
/// current mood, vehicle drawing and the effects read them. Readers go through an object so that a
/// test may hand one that answers otherwise.
class MoodFlags
{
public:
    virtual ~MoodFlags() = default;
    virtual bool GetVehicleLitInstance() const { return Record().m_vehicleLitInstance; }
    virtual bool GetVehicleHeadlightBeams() const { return Record().m_vehicleHeadlightBeams; }
    virtual bool GetVehicleBlobShadow() const { return Record().m_vehicleBlobShadow; }
    virtual bool GetVehicleShadow() const { return Record().m_vehicleShadow; }
    virtual bool GetVehicleHeadlightFlares() const { return Record().m_vehicleHeadlightFlares; }
    virtual bool GetVehicleLampBlurs() const { return Record().m_vehicleLampBlurs; }
    virtual bool IsNightTime() const { return Record().m_nightTime; }
    /// How strongly lamps light the night (0 by day).
    virtual float GetNightTimeLighting() const { return Record().m_nightTimeLighting; }

    static void SetNightTime(bool on) { Record().m_nightTime = on; }
    static void SetVehicleHeadlightBeams(bool on) { Record().m_vehicleHeadlightBeams = on; }
    static void SetVehicleHeadlightFlares(bool on) { Record().m_vehicleHeadlightFlares = on; }
    static void SetVehicleLampBlurs(bool on) { Record().m_vehicleLampBlurs = on; }
    static void SetVehicleLitInstance(bool on) { Record().m_vehicleLitInstance = on; }
    static void SetVehicleShadow(bool on) { Record().m_vehicleShadow = on; }
    static void SetVehicleBlobShadow(bool on) { Record().m_vehicleBlobShadow = on; }
    static void SetNightTimeLighting(float value) { Record().m_nightTimeLighting = value; }
    /// Every value back to its default (the vehicle system does this as it starts).
    static void Reset() { Record() = Values{}; }
    static bool IsDay() { return !Record().m_nightTime; }
    static bool IsNight() { return Record().m_nightTime; }
    /// The fixed answers vehicle code asks for.
    static float GetFixedFactor() { return 0.35f; }
    static bool IsEnabled() { return true; }
    static void IgnoreValue(float /*value*/) {}

private:
    struct Values
    {
        bool m_nightTime = false;
        bool m_vehicleHeadlightBeams = false;
        bool m_vehicleHeadlightFlares = false;
        bool m_vehicleLampBlurs = false;
        bool m_vehicleLitInstance = false;
        bool m_vehicleShadow = true;
        bool m_vehicleBlobShadow = true;
        float m_nightTimeLighting = 0.0f;
    };
    static Values& Record()
    {
        static Values s_values;
        return s_values;
    }
};

/// Service 178: the city's clock and the lighting mood of the hour, started with the level's mood
/// list. The values below are those of a mood no file has changed; the time of day in the effects
/// answers its blended mood.
class TimeOfDay
{
public:
    /// A shadow direction of a sun high in the south-west (unit length, w 0).
    static constexpr Vector4 kFixedShadowVector{-0.57207755f, -0.66742381f, -0.47673129f, 0.0f};
    /// Where an unchanged mood's light comes from (not normalised) and its colours.
    static constexpr Vector4 kDefaultDirectionalVector{0.579f, -0.573f, -0.579f, 0.0f};
    static constexpr Vector4 kDefaultShadowVector{0.455f, -0.766f, -0.455f, 0.0f};
    static constexpr Vector4 kDefaultAmbientColour{0.3984375f, 0.3984375f, 0.3984375f, 1.0f};
    static constexpr Vector4 kDefaultDirectionalColour{1.1015625f, 1.1015625f, 1.1015625f, 1.0f};

    virtual ~TimeOfDay() = default;
    /// Reads the named mood list (as a job) and starts from its first mood's defaults.
    virtual void Initialise(const char* /*moodFile*/) {}
    /// Sets the clock to the starting hour.
    virtual void ApplyStartTime() {}
    /// Advances the clock one world step and blends the mood of the hour.
    virtual void Update() {}
    /// Works out the clock's step from its rate again (a reward that changes the rate changed).
    virtual void UpdateRate() {}
    /// The clock: game seconds since midnight of the first day; a clock set anew runs from there.
    virtual double GetTimeSeconds() const { return 0.0; }
    virtual void SetTimeSeconds(double /*seconds*/) {}
    virtual bool IsNightTime() const { return false; }
    /// How strongly lamps light the night: vehicle lamps go on below a threshold at night.
    virtual float GetNightTimeLighting() const { return 0.0f; }
    /// The direction the current sun or moon casts shadows in (unit length, w 0).
    virtual Vector4 GetShadowVector() const { return Vector4{kDefaultShadowVector}.SetNormalised3(); }
    /// The direction the current light travels in (unit length, w 0).
    virtual Vector4 GetSunDirection() const { return Vector4{kDefaultDirectionalVector}.SetNormalised3(); }
    virtual Vector4 GetAmbientColour() const { return kDefaultAmbientColour; }
    virtual Vector4 GetDirectionalColour() const { return kDefaultDirectionalColour; }
    virtual Vector4 GetNearWaterColour() const { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    virtual Vector4 GetSunMoonColour() const { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    /// The colour of lamp glows.
    virtual Vector4 GetGlowColour() const { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    /// The colour particles are tinted with (red, green, blue, intensity).
    virtual Vector4 GetParticleColour() const { return {1.0f, 1.0f, 1.0f, 1.0f}; }
    /// Before the world is drawn into `view`: the mood's render parameters, then the view's
    /// lighting and fog. An unchanged mood lights the view with its default sun and sky light.
    virtual void PushRenderParameters(RenderView& view);
};
