/*
 * Holds the fixed settings of the built-in particle emitters and builds emitters from them. The
 * enum value is the row index, so a new enumerator needs its row at the same position; a missing
 * last row would compile and leave an entry without its settings. MakeBuiltInEmitter looks up a
 * row, constructs the emitter and copies the remaining values across, converting angles from
 * degrees to radians. The table is constant, so effects that change direction, speed or colours
 * while running do so on their own emitter.
 */
#include "effects/particles/BuiltInEmitterSettings.h"

#include "core/maths/MathsConstants.h"

namespace
{
constexpr auto kSprite = ParticleEmitter::EKind_Sprite;
// Used by the sparks row alone, whose first size value is a line width.
constexpr auto kLine = ParticleEmitter::EKind_Line;
constexpr uint32_t kPoint = ParticleEmitter::EShape_Point;
// Used by the detached part and the water glitter. The rows hold no corners for the quad, so those
// have to be supplied separately.
constexpr uint32_t kQuad = ParticleEmitter::EShape_Quad;
// Lets the table keep readable degrees: a spread of 15 becomes about 0.262 radians, and 360 about
// 6.283.
constexpr float kDegrees = kPi / 180.0f;

// clang-format off
/// In the order of EBuiltInEmitter.
constexpr BuiltInEmitterSettings kSettings[EBuiltInEmitter_Count] = {
    // Bullet impact puff: colours by surface class.
    {0, kSprite, 15, kPoint, {0, 0, 0}, -0.0002f, 0, 15, 0, 15, 0.01f, 0.01f, 0.015f, 0.005f,
     {0.05f, 0.05f, 0.005f, 0.005f, 0.025f}, {0.25f, 0.25f, 0.005f, 0.005f, 0.025f}, false,
     {}, {}, {}, {}, false, 3, 1, 20, 5, false},
    // Bullet impact debris.
    {6, kSprite, 5, kPoint, {0.2f, 0.2f, 0.2f}, -0.002f, 0, 45, 0, 45, 0.05f, 0.01f, 0.025f, 0.0025f,
     {0.03f, 0.03f, 0, 0, 0.005f}, {}, true, {}, {}, {}, {}, true, 2, 0, 20, 5, false},
    // Character contact: one particle a start.
    {7, kSprite, 10, kPoint, {0, 0, 0}, -0.002f, 0, 20, 0, 20, 0.05f, 0.01f, 0.025f, 0.0025f,
     {0.04f, 0.04f, 0, 0, 0}, {}, true, {199, 199, 199, 254}, {}, {}, {}, true, 0, 0, 60, 0, false},
    // Crash debris, three shades.
    {6, kSprite, 25, kPoint, {0.2f, 0.2f, 0.2f}, -0.002f, 0, 60, 0, 60, 0.05f, 0.01f, 0.025f, 0.0025f,
     {0.1f, 0.1f, 0, 0, 0.09f}, {}, true, {19, 19, 19, 255}, {0, 0, 0, 9, 0}, {}, {}, true, 25, 0, 30, 10, false},
    {6, kSprite, 25, kPoint, {0.2f, 0.2f, 0.2f}, -0.002f, 0, 60, 0, 60, 0.05f, 0.01f, 0.025f, 0.0025f,
     {0.1f, 0.1f, 0, 0, 0.09f}, {}, true, {59, 59, 59, 255}, {0, 0, 0, 29, 0}, {}, {}, true, 25, 0, 30, 10, false},
    {6, kSprite, 25, kPoint, {0.2f, 0.2f, 0.2f}, -0.002f, 0, 60, 0, 60, 0.05f, 0.01f, 0.025f, 0.0025f,
     {0.1f, 0.1f, 0, 0, 0.09f}, {}, true, {9, 9, 9, 255}, {}, {}, {}, true, 25, 0, 30, 10, false},
    // Detached part: from the face of the part.
    {6, kSprite, 20, kQuad, {0, 0, 0}, -0.001f, 0, 60, 0, 60, 0.02f, 0.001f, 0.005f, 0.0005f,
     {0.07f, 0.07f, 0, 0, 0.05f}, {}, true, {199, 199, 204, 59}, {}, {}, {}, true, 20, 0, 35, 10, false},
    // Crash dust.
    {0, kSprite, 100, kPoint, {0.2f, 0.2f, 0.2f}, 0.0002f, 0, 60, 0, 60, 0.02f, 0.002f, 0.005f, 0.0005f,
     {0.1f, 0.1f, 0.01f, 0.01f, 0.05f}, {1, 1, 0.1f, 0.1f, 0.5f}, false,
     {125, 119, 109, 59}, {0, 0, 0, 9, 19}, {163, 157, 145, 0}, {0, 0, 0, 9, 0}, false, 20, 5, 40, 10, false},
    // Exhaust.
    {0, kSprite, 30, kPoint, {0.01f, 0.01f, 0.01f}, 0.0005f, 0, 10, 0, 10, 0.04f, 0, 0.01f, 0,
     {0.05f, 0.05f, 0.01f, 0.01f, 0.025f}, {0.3f, 0.3f, 0.02f, 0.02f, 0.05f}, false,
     {239, 239, 239, 59}, {0, 0, 0, 9, 0}, {59, 59, 59, 0}, {0, 0, 0, 9, 0}, false, 1.5f, 0.25f, 20, 10, false},
    // Wheel spray: rewritten every tick.
    {9, kSprite, 20, kPoint, {0.0001f, 0.0001f, 0.0001f}, -1.0f / 1800.0f, 15, 10, 155, 20, 1.0f / 12.0f,
     1.0f / 60.0f, 0, 0, {0.7f, 0.7f, 0, 0, 0}, {0.7f, 0.7f, 0, 0, 0}, false,
     {255, 255, 255, 249}, {0, 0, 0, 19, 59}, {255, 255, 255, 249}, {0, 0, 0, 19, 0}, false,
     1.0f / 24.0f, 1.0f / 48.0f, 240, 60, false},
    // Water glitter: quad set by the water surface.
    {22, kSprite, 150, kQuad, {0, 0, 0}, 0, 0, 0, 0, 0, 0, 0, 0, 0, {0.4f, 0.4f, 0, 0, 0}, {}, true,
     {254, 254, 254, 254}, {}, {}, {}, true, 5, 0.5f, 30, 3, false},
    // Sparks: line particles of width 10 ± 3.
    {2, kLine, 100, kPoint, {0.025f, 0.025f, 0.025f}, -0.0025f, 0, 10, 0, 45, 0.08f, 0.02f, 0.06f, 0.02f,
     {10, 0, 3, 0, 0}, {}, false, {239, 199, 169, 0}, {0, 0, 0, 14, 0}, {239, 199, 169, 249}, {0, 0, 0, 14, 0},
     false, 10, 2, 10, 2, true},
    // Vehicle splash.
    {3, kSprite, 80, kPoint, {1, 0.2f, 1}, -0.0045f, 0, 360, 85, 5, 0.2f, 0.1f, 0.05f, 0.01f,
     {1, 2, 0, 0, 0.5f}, {2, 4, 0, 0, 0}, false, {219, 219, 249, 199}, {0, 0, 0, 0, 49}, {229, 229, 239, 0},
     {0, 0, 0, 9, 0}, false, 40, 0, 125, 10, false},
    // Loose surface: wide cloud, cloud along the spray, falling grit; colours by variant.
    {0, kSprite, 20, kPoint, {0.0001f, 0.0001f, 0.0001f}, 0.0001f, 0, 360, 90, 30, 0.01f, 0.01f, 0.01f, 0.01f,
     {0.8f, 0.8f, 0.08f, 0.08f, 0.4f}, {4.16f, 4.16f, 0.05f, 0.05f, 1}, false, {}, {}, {}, {}, false,
     0.24f, 0.3f, 80, 10, false},
    {0, kSprite, 64, kPoint, {0.0001f, 0.0001f, 0.0001f}, 0.0001f, 0, 15, 0, 15, 0.01f, 0.01f, 0.01f, 0.01f,
     {0.8f, 0.8f, 0.08f, 0.08f, 0.4f}, {4.16f, 4.16f, 0.05f, 0.05f, 1}, false, {}, {}, {}, {}, false,
     0.8f, 0.3f, 80, 10, false},
    {3, kSprite, 100, kPoint, {0.0001f, 0.0001f, 0.0001f}, -0.0015f, 0, 15, 20, 15, 0.025f, 0.025f, 0.02f, 0.02f,
     {0.1f, 0.1f, 0.01f, 0.01f, 0.05f}, {0.5f, 0.5f, 0.01f, 0.01f, 0.05f}, false, {}, {}, {}, {}, false,
     10, 1, 40, 10, false},
    // Tyre smoke.
    {0, kSprite, 60, kPoint, {0.2f, 0.01f, 0.2f}, 0.0004f, 0, 360, 90, 30, 0.01f, 0.01f, 0.01f, 0.01f,
     {0.8f, 0.8f, 0.08f, 0.08f, 0.4f}, {2.5f, 2.5f, 0.1f, 0.1f, 0.5f}, false,
     {239, 239, 239, 0}, {0, 0, 0, 9, 0}, {179, 179, 229, 0}, {0, 0, 0, 9, 0}, false, 1, 0.5f, 60, 10, false},
    // Vehicle body smoke: direction, speed and colours set before each draw.
    {0, kSprite, 25, kPoint, {0.1f, 0.05f, 0.1f}, 0.001f, 0, 0, 0, 0, 0, 0, 0, 0,
     {0.25f, 0.25f, 0.005f, 0.005f, 0.025f}, {3, 3, 0.5f, 0.5f, 1}, false, {}, {}, {}, {}, false,
     0.5f, 0.3f, 50, 10, true},
    // Vehicle body fire.
    {4, kSprite, 50, kPoint, {0.1f, 0.1f, 0.1f}, 0.003f, 0, 360, 90, 30, 0.025f, 0, -0.025f, 0,
     {0.6f, 0.6f, 0.01f, 0.01f, 0.05f}, {0.2f, 0.2f, 0.01f, 0.01f, 0.05f}, false,
     {219, 179, 47, 99}, {0, 0, 0, 34, 0}, {118, 11, 1, 0}, {}, false, 2.5f, 0.5f, 20, 1, false},
};
// clang-format on
} // namespace

// A value at or above the count falls back to row 0, the bullet impact puff, rather than reading
// past the table. The reference is to static data and stays valid for the whole run.
const BuiltInEmitterSettings& GetBuiltInEmitterSettings(EBuiltInEmitter emitter)
{
    return kSettings[emitter < EBuiltInEmitter_Count ? uint32_t(emitter) : 0u];
}

// Each call allocates a separate emitter and keeps no pointer to it, so the caller must hold on to
// the result. The resource is passed by reference to the constructor and has to exist before the
// call.
ParticleEmitter* MakeBuiltInEmitter(ParticleRenderResource& resource, EBuiltInEmitter which)
{
    const BuiltInEmitterSettings& s = GetBuiltInEmitterSettings(which);
    // Picture, kind and slot count are constructor arguments; the other settings are plain fields
    // and can be changed on the finished emitter.
    auto* const emitter = new ParticleEmitter(resource, s.m_picture, s.m_kind, s.m_slots);
    emitter->m_shape = s.m_shape;
    emitter->m_positionSpread = {s.m_positionSpread[0], s.m_positionSpread[1], s.m_positionSpread[2], 0.0f};
    // Acts along y only. Debris and grit rows use negative values, while smoke, exhaust and fire
    // rows use positive ones.
    emitter->m_gravity = {0.0f, s.m_gravityY, 0.0f, 0.0f};
    // All four angles need the conversion. The vehicle splash, for example, has elevation 85 with
    // spread 5, which gives about 1.484 and 0.087 radians.
    emitter->m_heading = s.m_heading * kDegrees;
    emitter->m_headingSpread = s.m_headingSpread * kDegrees;
    emitter->m_elevation = s.m_elevation * kDegrees;
    emitter->m_elevationSpread = s.m_elevationSpread * kDegrees;
    emitter->m_startSpeed = s.m_startSpeed;
    emitter->m_startSpeedSpread = s.m_startSpeedSpread;
    // May have the opposite sign to the start speed: the vehicle body fire goes from 0.025 to
    // -0.025, so neither value can be treated as a plain magnitude.
    emitter->m_endSpeed = s.m_endSpeed;
    emitter->m_endSpeedSpread = s.m_endSpeedSpread;
    emitter->m_startSize = s.m_startSize;
    emitter->m_endSize = s.m_endSize;
    // Rows that set this flag leave the end size empty, so clearing it on such an emitter also
    // calls for a real end size.
    emitter->m_fixedSize = s.m_fixedSize;
    // Some rows leave all their colours empty, such as the bullet impact puff and the loose
    // surface clouds. Zeros are copied for these, and the real colours have to be set on the
    // emitter afterwards.
    emitter->m_startColour = s.m_startColour;
    // The settings' m_startSpread and m_endSpread are colour spreads; speed has spread fields of
    // its own.
    emitter->m_startColourSpread = s.m_startSpread;
    emitter->m_endColour = s.m_endColour;
    emitter->m_endColourSpread = s.m_endSpread;
    // Goes with empty end colours in the table, in the same way as the fixed size.
    emitter->m_fixedColour = s.m_fixedColour;
    // Fractions matter here: the wheel spray has a rate of 1/24, which an integer would turn into
    // 0. The character contact row has rate and spread both 0.
    emitter->m_rate = s.m_rate;
    emitter->m_rateSpread = s.m_rateSpread;
    emitter->m_lifetime = s.m_lifetime;
    emitter->m_lifetimeSpread = s.m_lifetimeSpread;
    // Set only for the sparks and the vehicle body smoke.
    emitter->m_birthAtCatchUpEnd = s.m_birthAtCatchUpEnd;
    return emitter;
}
