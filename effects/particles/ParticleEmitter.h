#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>
#include <memory>

class ParticleRenderResource;
class RenderView;

/// The generator of the built-in particle emitters: one linear congruential state shared by every
/// emitter and by nothing else, 0 at program start. Tests and replays set it to repeat a run.
namespace ParticleEmitterRandom
{
uint32_t GetSeed();
void SetSeed(uint32_t seed);
/// The next draw, in [-1, 1).
float Next();
} // namespace ParticleEmitterRandom

/// The unit direction of an elevation above the horizontal and a heading about the vertical axis.
Vector4 DirectionFromAngles(float elevation, float heading);

/// Heading and elevation of a unit direction, as DirectionFromAngles takes them.
struct ParticleAngles
{
    float m_heading;
    float m_elevation;
};
ParticleAngles AnglesFromDirection(float dx, float dy, float dz);

/// A colour as four bytes.
struct ParticleColourBytes
{
    uint8_t m_red = 0;
    uint8_t m_green = 0;
    uint8_t m_blue = 0;
    uint8_t m_alpha = 0;
};

/// The random ranges of a colour: per channel, grey (red, green and blue alike) and alpha.
struct ParticleColourSpread
{
    uint8_t m_red = 0;
    uint8_t m_green = 0;
    uint8_t m_blue = 0;
    uint8_t m_grey = 0;
    uint8_t m_alpha = 0;
};

/// A particle size with its spreads; the common spread is added to width and height alike.
struct ParticleSize
{
    float m_width = 0.0f;
    float m_height = 0.0f;
    float m_widthSpread = 0.0f;
    float m_heightSpread = 0.0f;
    float m_sizeSpread = 0.0f;
};

/// The building block of the built-in effects: a fixed number of particle slots in a shared
/// particle resource. Each particle's whole life (start position, velocity, constant acceleration,
/// sizes, colours, birth and expiry) is computed once at birth and written into its slot; the
/// renderer evaluates it at the drawn time. The emitter runs on its own 60 Hz clock: owners add
/// half a step per 120 Hz tick and the steps run when it is drawn, so an undrawn effect does not
/// emit. Times are in emitter steps, distances in metres, angles in radians.
class ParticleEmitter
{
public:
    enum EShape : uint32_t
    {
        EShape_Point = 0,
        EShape_Segment = 1,
        EShape_Ring = 2,
        EShape_Quad = 3,
    };
    enum EKind : uint32_t
    {
        EKind_Sprite = 0,
        EKind_Line = 1,
    };
    /// The effects texture group, in the high 16 bits of an emitter's texture id.
    static constexpr uint32_t kTextureGroup = 59;
    /// An idle clock restarts above this many steps.
    static constexpr float kClockRestart = 65000.0f;
    /// Random draws a particle takes, free slot or not.
    static constexpr int kDrawsPerParticle = 38;

    /// Registers `capacity` slots of the kind with the resource, drawn with picture `picture` of the
    /// effects group.
    ParticleEmitter(ParticleRenderResource& resource, uint32_t picture, EKind kind, uint32_t capacity);
    ParticleEmitter(const ParticleEmitter&) = delete;
    ParticleEmitter& operator=(const ParticleEmitter&) = delete;

    /// Runs the whole pending steps, then asks the view to draw the live particles at the clock
    /// plus the pending part and half the interpolation fraction.
    void StepAndDraw(RenderView& view, float fraction, uint32_t userWord);
    /// The draw of the live particles at the clock plus the pending part and half the fraction;
    /// false when none lives.
    bool BuildDrawRequest(float fraction, uint32_t userWord, struct ParticleDrawRequest& out) const;
    /// Runs the whole pending steps without drawing.
    void RunPendingSteps();
    /// Off, still, empty: every slot freed and cleared (the clock keeps its value).
    void Reset();
    /// A new emitter velocity from the launch angles and speed (shared quick generator).
    void RandomiseLaunchVelocity();
    /// RandomiseLaunchVelocity, then the points move.
    void Launch();
    /// Heading and elevation of a direction.
    void SetDirection(float dx, float dy, float dz);
    /// The tint bytes from a colour of four components 0-1 (the fourth the intensity).
    void SetTint(const Vector4& colour);
    void AddPendingSteps(float steps) { m_pendingSteps += steps; }

    uint32_t GetLiveCount() const { return m_liveCount; }
    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetHandle() const { return m_handle; }
    uint32_t GetTexture() const { return m_texture; }
    EKind GetKind() const { return m_kind; }
    float GetExpiry(uint32_t slot) const { return m_expiry[slot]; }

    // ---- Settings the owner writes between steps ---------------------------------------------
    uint32_t m_shape = EShape_Point;
    Vector4 m_pointA{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_pointB{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_pointC{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_pointD{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_positionSpread{0.0f, 0.0f, 0.0f, 0.0f};
    float m_ringRadius = 0.0f;
    float m_ringTilt = 0.0f;
    Vector4 m_emitterAcceleration{0.0f, 0.0f, 0.0f, 0.0f};
    float m_launchHeading = 0.0f;
    float m_launchHeadingSpread = 0.0f;
    float m_launchElevation = 0.0f;
    float m_launchElevationSpread = 0.0f;
    float m_launchSpeed = 0.0f;
    float m_launchSpeedSpread = 0.0f;
    Vector4 m_emitterVelocity{0.0f, 0.0f, 0.0f, 0.0f};
    float m_clock = 0.0f;
    float m_pendingSteps = 0.0f;
    bool m_emitting = false;
    bool m_moving = false;
    bool m_birthAtCatchUpEnd = false;
    bool m_follow = false;
    const ParticleEmitter* m_followTarget = nullptr;
    float m_accumulator = 0.0f;
    Vector4 m_gravity{0.0f, 0.0f, 0.0f, 0.0f};
    float m_heading = 0.0f;
    float m_headingSpread = 0.0f;
    float m_elevation = 0.0f;
    float m_elevationSpread = 0.0f;
    float m_startSpeed = 0.0f;
    float m_startSpeedSpread = 0.0f;
    float m_endSpeed = 0.0f;
    float m_endSpeedSpread = 0.0f;
    bool m_fixedSize = false;
    ParticleSize m_startSize;
    ParticleSize m_endSize;
    bool m_fixedColour = false;
    ParticleColourBytes m_startColour;
    ParticleColourSpread m_startColourSpread;
    ParticleColourBytes m_endColour;
    ParticleColourSpread m_endColourSpread;
    /// Red, green, blue and intensity; alpha is not tinted.
    ParticleColourBytes m_tint{255, 255, 255, 255};
    float m_rate = 0.0f;
    float m_rateSpread = 0.0f;
    float m_lifetime = 0.0f;
    float m_lifetimeSpread = 0.0f;

private:
    void RunStep();
    void MovePoints();
    void Reap();
    void Emit();
    void EmitParticle(const float (&r)[kDrawsPerParticle]);
    bool TakeSlot();
    Vector4 SpawnPosition(const float (&r)[kDrawsPerParticle]) const;
    void WriteRecord(uint32_t slot, const void* record);
    void WriteEmptyRecord(uint32_t slot);

    ParticleRenderResource& m_resource;
    uint32_t m_texture = 0;
    uint32_t m_capacity = 0;
    EKind m_kind = EKind_Sprite;
    uint32_t m_handle = 0;
    std::unique_ptr<float[]> m_expiry;
    uint32_t m_ringIndex = 0;
    uint32_t m_liveCount = 0;
};
