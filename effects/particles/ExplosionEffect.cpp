/*
 * Plays one explosion at a time with fireball, debris, trail and ring emitters that are made once
 * and reused. SetSize writes one of three sets of settings into them, Start places them, and each
 * Update runs one step of RunTimeline, which switches the groups on and off by m_counter. Update
 * only queues time for the emitters; Draw steps and draws them. The last mark returns to size
 * class 1 and clears m_active, so that Start accepts the next explosion. Another size must
 * therefore be set for each explosion, and before Start, since SetSize rewrites the ring's
 * colours.
 */
#include "effects/particles/ExplosionEffect.h"

#include "core/maths/QuickRandom.h"
#include "effects/particles/ParticleMood.h"
#include "world/static/GroundBsp.h"

#include <cmath>

namespace Particles
{
namespace
{
// Pi / 180: the settings are in degrees and the emitters take radians, so 45 becomes about 0.785.
constexpr float kDegrees = 0.017453292f;
constexpr auto kSprite = ParticleEmitter::EKind_Sprite;

/// Pictures and slots of the emitters.
constexpr uint32_t kFireballAPicture = 0;
constexpr uint32_t kFireballASlots = 7;
constexpr uint32_t kFireballBPicture = 5;
constexpr uint32_t kFireballBSlots = 16;
constexpr uint32_t kDebrisPicture = 5;
constexpr uint32_t kDebrisSlots = 15;
constexpr uint32_t kTrailPicture = 0;
constexpr uint32_t kTrailSlots = 30;
constexpr uint32_t kRingPicture = 0;
constexpr uint32_t kRingSlots = 80;

/// The fireball colours, one row an emitter of each layer: red, green, blue.
constexpr float kFireballColours[ExplosionEffect::kFireballs][3] = {
    {0.94921875f, 0.90234375f, 0.35546875f},
    {0.46484375f, 0.046875f, 0.0078125f},
    {0.94140625f, 0.78515625f, 0.26953125f},
    {0.90234375f, 0.625f, 0.125f},
};
constexpr uint8_t kFireballAlphaSpread = 69;
constexpr float kFireballAlphaShare = 0.99609375f;
/// Of the alpha fields, the share written into the start alpha bytes.
constexpr float kAlphaByteShare = 255.0f / 256.0f;

/// The settings a size class rewrites (speeds per step, sizes metres, angles degrees, rates per
/// step, lifetimes steps).
struct FireballSettings
{
    float m_gravityY;
    // The fireballs' end speed is negative in all three classes against a positive start speed, so
    // a particle's motion turns round during its life.
    float m_startSpeed, m_startSpeedSpread, m_endSpeed, m_endSpeedSpread;
    ParticleSize m_startSize, m_endSize;
    float m_lifetime, m_lifetimeSpread;
};
struct RingSettings
{
    float m_gravityY;
    float m_elevation, m_elevationSpread;
    float m_startSpeed, m_startSpeedSpread, m_endSpeed, m_endSpeedSpread;
    ParticleSize m_startSize, m_endSize;
    float m_rate, m_rateSpread, m_lifetime, m_lifetimeSpread;
};
// Class 1 has twice the speeds and sizes of class 0, with the same gravity, angles, rates and
// lifetimes. Class 2 has three times the sizes of class 0, but its speeds, gravity and lifetimes
// are set on their own, so it cannot be had by scaling.
struct SizeClassSettings
{
    FireballSettings m_fireballs;
    RingSettings m_ring;
    /// Class 0's debris and trails fly but leave nothing.
    bool m_debrisEmit;
};

// clang-format off
constexpr SizeClassSettings kSizeClasses[3] = {
    {{0.0003f, 0.045f, 0.0075f, -0.015f, 0.0075f,
      {0.1875f, 0.1875f, 0.0075f, 0.0075f, 0.0375f}, {3.0f, 3.0f, 0.15f, 0.15f, 0.75f}, 100.0f, 30.0f},
     {0.0003f, 5.0f, 5.0f, 0.0225f, 0.0075f, 0.0225f, 0.0075f,
      {0.15f, 0.15f, 0.015f, 0.015f, 0.0375f}, {1.875f, 1.875f, 0.1875f, 0.1875f, 0.375f}, 10.0f, 1.5f, 80.0f, 10.0f},
     false},
    {{0.0003f, 0.09f, 0.015f, -0.03f, 0.015f,
      {0.375f, 0.375f, 0.015f, 0.015f, 0.075f}, {6.0f, 6.0f, 0.3f, 0.3f, 1.5f}, 100.0f, 30.0f},
     {0.0003f, 5.0f, 5.0f, 0.045f, 0.015f, 0.045f, 0.015f,
      {0.3f, 0.3f, 0.03f, 0.03f, 0.075f}, {3.75f, 3.75f, 0.375f, 0.375f, 0.75f}, 10.0f, 1.5f, 80.0f, 10.0f},
     true},
    {{0.0f, 0.1f, 0.02625f, -0.0525f, 0.02525f,
      {0.5625f, 0.5625f, 0.0225f, 0.0225f, 0.1125f}, {9.0f, 9.0f, 0.45f, 0.45f, 2.25f}, 80.0f, 20.0f},
     {-0.0005f, 15.0f, 5.0f, 0.07f, 0.02625f, 0.04f, 0.02625f,
      {0.45f, 0.45f, 0.045f, 0.045f, 0.1125f}, {5.625f, 5.625f, 0.5625f, 0.5625f, 1.125f}, 1.0f, 1.5f, 40.0f, 1.0f},
     true},
};
// clang-format on
constexpr float kFireballSpread = 0.6f;
constexpr float kFireballElevation = 45.0f;
constexpr float kFireballElevationSpread = 15.0f;
constexpr float kFullTurn = 360.0f;
// The first layer's rate, then the second's: each B emitter gives off five times as many particles
// a step as its A partner.
constexpr float kFireballRates[2] = {3.0f, 15.0f};
constexpr float kRingSpread = 0.15f;
constexpr ParticleColourBytes kRingStart{29, 29, 29, 199};
// Differs from the start colour only in alpha, 0 against 199, so the ring fades out without
// changing its grey.
constexpr ParticleColourBytes kRingEnd{29, 29, 29, 0};
constexpr uint8_t kRingAlphaSpread = 19;

/// The flying pieces (debris and trails) of classes 1 and 2.
constexpr float kLaunchElevation = 45.0f;
constexpr float kLaunchElevationSpread = 30.0f;
constexpr float kDebrisLaunchSpeed = 0.18f;
constexpr float kDebrisLaunchSpeedSpread = 0.05f;
constexpr float kTrailLaunchSpeed = 0.17f;
constexpr float kTrailLaunchSpeedSpread = 0.1f;
constexpr float kDebrisFall = -0.003f;
constexpr float kPieceGravity = 0.0005f;
// At one particle a step, a debris piece whose particles live 15 steps has about 15 alive, which
// matches kDebrisSlots; a trail's 30 steps match kTrailSlots. Raise the rate or a lifetime and the
// slots need another look.
constexpr float kPieceRate = 1.0f;
constexpr float kPieceRateSpread = 0.3f;

void SetAngles(ParticleEmitter& emitter, float elevation, float elevationSpread)
{
    emitter.m_heading = 0.0f;
    emitter.m_headingSpread = kFullTurn * kDegrees;
    emitter.m_elevation = elevation * kDegrees;
    emitter.m_elevationSpread = elevationSpread * kDegrees;
}

void SetSpeeds(ParticleEmitter& emitter, float start, float startSpread, float end, float endSpread)
{
    emitter.m_startSpeed = start;
    emitter.m_startSpeedSpread = startSpread;
    emitter.m_endSpeed = end;
    emitter.m_endSpeedSpread = endSpread;
}

// The launch moves the emitter itself. The angles and speeds of the particles it gives off are
// separate fields, set by SetAngles and SetSpeeds.
void SetLaunch(ParticleEmitter& emitter, float speed, float speedSpread)
{
    emitter.m_launchHeading = 0.0f;
    emitter.m_launchHeadingSpread = kFullTurn * kDegrees;
    emitter.m_launchElevation = kLaunchElevation * kDegrees;
    emitter.m_launchElevationSpread = kLaunchElevationSpread * kDegrees;
    emitter.m_launchSpeed = speed;
    emitter.m_launchSpeedSpread = speedSpread;
}

void SetSpread(ParticleEmitter& emitter, float spread)
{
    emitter.m_positionSpread = {spread, spread, spread, 0.0f};
}

// The index picks the colour row and raises the start alpha, so it must lie between 0 and
// kFireballs - 1. The rate is a parameter because both layers share all the other settings written
// here.
void ApplyFireball(ParticleEmitter& emitter, const FireballSettings& settings, int32_t index, float rate)
{
    SetSpread(emitter, kFireballSpread);
    emitter.m_gravity = {0.0f, settings.m_gravityY, 0.0f, 0.0f};
    SetAngles(emitter, kFireballElevation, kFireballElevationSpread);
    SetSpeeds(emitter, settings.m_startSpeed, settings.m_startSpeedSpread, settings.m_endSpeed,
              settings.m_endSpeedSpread);
    emitter.m_startSize = settings.m_startSize;
    emitter.m_endSize = settings.m_endSize;
    const float(&colour)[3] = kFireballColours[index];
    // The cast drops the fraction: 0.94921875 * 255 is about 242.05 and becomes 242. A share above
    // 1 would not fit the byte.
    const auto byte = [](float share) { return uint8_t(share * 255.0f); };
    emitter.m_startColour = {byte(colour[0]), byte(colour[1]), byte(colour[2]),
                             uint8_t(float(4 * index + 140) * kFireballAlphaShare)};
    emitter.m_startColourSpread = {0, 0, 0, 0, kFireballAlphaSpread};
    // The same colour at alpha 0, so a fireball fades out without changing its hue.
    emitter.m_endColour = {byte(colour[0]), byte(colour[1]), byte(colour[2]), 0};
    emitter.m_endColourSpread = {};
    emitter.m_rate = rate;
    emitter.m_rateSpread = 0.0f;
    emitter.m_lifetime = settings.m_lifetime;
    emitter.m_lifetimeSpread = settings.m_lifetimeSpread;
}

// Position spread and colours are the same for every class; the rest comes from the class's row.
void ApplyRing(ParticleEmitter& emitter, const RingSettings& settings)
{
    SetSpread(emitter, kRingSpread);
    emitter.m_gravity = {0.0f, settings.m_gravityY, 0.0f, 0.0f};
    SetAngles(emitter, settings.m_elevation, settings.m_elevationSpread);
    SetSpeeds(emitter, settings.m_startSpeed, settings.m_startSpeedSpread, settings.m_endSpeed,
              settings.m_endSpeedSpread);
    emitter.m_startSize = settings.m_startSize;
    emitter.m_endSize = settings.m_endSize;
    emitter.m_startColour = kRingStart;
    emitter.m_startColourSpread = {0, 0, 0, 0, kRingAlphaSpread};
    emitter.m_endColour = kRingEnd;
    emitter.m_endColourSpread = {};
    emitter.m_rate = settings.m_rate;
    emitter.m_rateSpread = settings.m_rateSpread;
    emitter.m_lifetime = settings.m_lifetime;
    emitter.m_lifetimeSpread = settings.m_lifetimeSpread;
}

/// What a flying piece leaves behind it (classes 1 and 2): burning bits behind the debris, dark
/// smoke behind the trails. The start alpha comes from the effect's alpha fields.
struct PieceSettings
{
    float m_launchSpeed, m_launchSpeedSpread;
    // Acceleration of the piece itself along y. At 0 ApplyPiece leaves the emitter's acceleration
    // as it is.
    float m_fall;
    float m_spread;
    ParticleSize m_startSize, m_endSize;
    ParticleColourBytes m_startColour;
    ParticleColourBytes m_endColour;
    ParticleColourSpread m_endSpread;
    float m_lifetime, m_lifetimeSpread;
};
constexpr PieceSettings kDebrisSettings{kDebrisLaunchSpeed,
                                        kDebrisLaunchSpeedSpread,
                                        kDebrisFall,
                                        0.01f,
                                        {0.25f, 0.25f, 0.01f, 0.01f, 0.05f},
                                        {0.4f, 0.4f, 0.01f, 0.01f, 0.05f},
                                        {240, 200, 68, 0},
                                        {205, 57, 0, 0},
                                        {},
                                        15.0f,
                                        1.0f};
constexpr PieceSettings kTrailSettings{kTrailLaunchSpeed,
                                       kTrailLaunchSpeedSpread,
                                       0.0f,
                                       0.05f,
                                       {0.05f, 0.05f, 0.01f, 0.01f, 0.02f},
                                       {1.0f, 1.0f, 0.05f, 0.05f, 0.25f},
                                       {29, 29, 29, 0},
                                       {29, 29, 29, 0},
                                       {0, 0, 0, 4, 0},
                                       30.0f,
                                       5.0f};

// Sets no angles or speeds for the particles, only the launch of the piece, so those fields keep
// what the emitter already holds.
void ApplyPiece(ParticleEmitter& emitter, const PieceSettings& settings, float alpha)
{
    SetLaunch(emitter, settings.m_launchSpeed, settings.m_launchSpeedSpread);
    // The trails follow their debris and keep no fall of their own.
    if (settings.m_fall != 0.0f)
        emitter.m_emitterAcceleration = {0.0f, settings.m_fall, 0.0f, 0.0f};
    SetSpread(emitter, settings.m_spread);
    emitter.m_gravity = {0.0f, kPieceGravity, 0.0f, 0.0f};
    emitter.m_startSize = settings.m_startSize;
    emitter.m_endSize = settings.m_endSize;
    emitter.m_startColour = settings.m_startColour;
    // Has to follow the copy of the whole colour, which brings an alpha of 0. An alpha of 90 gives
    // 89.6 and is stored as 89.
    emitter.m_startColour.m_alpha = uint8_t(alpha * kAlphaByteShare);
    emitter.m_startColourSpread = {0, 0, 0, 9, 4};
    emitter.m_endColour = settings.m_endColour;
    emitter.m_endColourSpread = settings.m_endSpread;
    emitter.m_rate = kPieceRate;
    emitter.m_rateSpread = kPieceRateSpread;
    emitter.m_lifetime = settings.m_lifetime;
    emitter.m_lifetimeSpread = settings.m_lifetimeSpread;
}

// The spread is cleared along with the rate, as a spread left over could still let particles out.
// Nothing else changes, so ApplyPiece can bring the emission back later.
void NoEmission(ParticleEmitter& emitter)
{
    emitter.m_rate = 0.0f;
    emitter.m_rateSpread = 0.0f;
}

void Place(ParticleEmitter& emitter, float x, float y, float z)
{
    emitter.m_pointA = {x, y, z, 1.0f};
}

// The caller owns the emitter. Picture and slots are given here once; the Apply functions do not
// change them, so one slot count has to serve all size classes.
std::unique_ptr<ParticleEmitter> MakeEmitter(ParticleRenderResource& resource, uint32_t picture, uint32_t slots)
{
    auto emitter = std::make_unique<ParticleEmitter>(resource, picture, kSprite, slots);
    emitter->m_shape = ParticleEmitter::EShape_Point;
    return emitter;
}
} // namespace

ExplosionEffect::ExplosionEffect(ParticleRenderResource& resource)
{
    for (auto& emitter : m_fireballsA)
        emitter = MakeEmitter(resource, kFireballAPicture, kFireballASlots);
    for (auto& emitter : m_fireballsB)
        emitter = MakeEmitter(resource, kFireballBPicture, kFireballBSlots);
    for (auto& emitter : m_debris)
        emitter = MakeEmitter(resource, kDebrisPicture, kDebrisSlots);
    for (auto& emitter : m_trails)
        emitter = MakeEmitter(resource, kTrailPicture, kTrailSlots);
    m_ring = MakeEmitter(resource, kRingPicture, kRingSlots);
    // Class 0 is only noted here, not applied: it differs from 1, so the next call gets past its
    // early return and writes the settings for the first time.
    m_sizeClass = 0;
    SetSize(1);
    m_active = false;
    m_counter = 0;
}

ExplosionEffect::~ExplosionEffect() = default;

// Takes a plain function pointer, so a lambda passed here cannot capture anything.
void ExplosionEffect::ForEachEmitter(void (*visit)(ParticleEmitter&))
{
    for (auto* group : {&m_fireballsA, &m_fireballsB})
        for (auto& emitter : *group)
            visit(*emitter);
    for (auto& emitter : m_debris)
        visit(*emitter);
    for (auto& emitter : m_trails)
        visit(*emitter);
    visit(*m_ring);
}

void ExplosionEffect::SetSize(int32_t sizeClass)
{
    // Compares the argument as given with the stored class. With class 1 set, a 1 returns here,
    // while a 7 goes on and writes class 1 again.
    if (sizeClass == m_sizeClass)
        return;
    // Values other than 0 and 2 become class 1, which also keeps the table index in range for 5 or
    // -1.
    const int32_t stored = sizeClass == 0 || sizeClass == 2 ? sizeClass : 1;
    const SizeClassSettings& settings = kSizeClasses[stored];
    for (int32_t i = 0; i < kFireballs; ++i)
    {
        ApplyFireball(*m_fireballsA[i], settings.m_fireballs, i, kFireballRates[0]);
        ApplyFireball(*m_fireballsB[i], settings.m_fireballs, i, kFireballRates[1]);
    }
    ApplyRing(*m_ring, settings.m_ring);
    // The flying pieces keep their paths in class 0 and only stop leaving fire and smoke.
    for (auto& emitter : m_debris)
        settings.m_debrisEmit ? ApplyPiece(*emitter, kDebrisSettings, m_debrisAlpha) : NoEmission(*emitter);
    for (auto& emitter : m_trails)
        settings.m_debrisEmit ? ApplyPiece(*emitter, kTrailSettings, m_trailAlpha) : NoEmission(*emitter);
    // The mapped class is stored, not the argument, so m_sizeClass is only ever 0, 1 or 2 after
    // this.
    m_sizeClass = stored;
}

// Does not touch m_counter: the timeline starts from the value that the constructor, the last mark
// or Reset left there.
bool ExplosionEffect::Start(float x, float y, float z)
{
    // An explosion under way is not moved or restarted; the caller learns from false that nothing
    // was done.
    if (m_active)
        return false;
    for (auto& emitter : m_trails)
        ApplyMoodColour(*emitter);
    ApplyMoodColour(*m_ring);
    m_position[0] = x;
    m_position[1] = y;
    m_position[2] = z;
    GroundBsp* const ground = GroundBsp::GetMade();
    // Looked up once, below the centre. Debris that flies off over higher or lower ground is still
    // tested against this one level. Without a ground tree kNoGround takes the place of the
    // height.
    m_groundLevel =
        (ground != nullptr ? ground->GetHeightBelow(Vector4{x, y, z, 1.0f}) : GroundBsp::kNoGround) + kGroundOffset;
    // The fireballs are stacked 0.25 m apart, so the four pairs stand at y, y + 0.25, y + 0.5 and
    // y + 0.75.
    for (int32_t k = 0; k < kFireballs; ++k)
    {
        Place(*m_fireballsA[k], x, y + 0.25f * float(k), z);
        Place(*m_fireballsB[k], x, y + 0.25f * float(k), z);
    }
    for (auto& emitter : m_debris)
        Place(*emitter, x, y + 1.0f, z);
    for (auto& emitter : m_trails)
        Place(*emitter, x, y + 1.0f, z);
    Place(*m_ring, x, y, z);
    m_active = true;
    return true;
}

// The marks are matched by equality, so this relies on being called once for each counter value. A
// skipped value would skip its switch and leave a group on or off.
void ExplosionEffect::RunTimeline()
{
    const float x = m_position[0];
    const float y = m_position[1];
    const float z = m_position[2];
    switch (m_counter)
    {
    case 0:
        for (auto& emitter : m_debris)
        {
            Place(*emitter, x, y + 1.0f, z);
            // Each piece draws a launch velocity of its own before it is launched, so the pieces
            // scatter.
            emitter->RandomiseLaunchVelocity();
            emitter->Launch();
            emitter->m_emitting = true;
        }
        for (int32_t i = 0; i < kTrails; ++i)
        {
            // Maps a random 0 to 1 onto -30 to 30. A draw of 0.75 gives 15, so the debris alpha
            // becomes 105 and the trail alpha 75. Both alphas are single fields for their whole
            // group, so the last pass of the loop decides them.
            const float offset = (2.0f * NextRandomFloat() - 1.0f) * 30.0f;
            m_debrisAlpha = offset + 90.0f;
            m_trailAlpha = offset + 60.0f;
            m_trails[i]->m_follow = true;
            // Trail i follows debris piece i, so there must be at least as many pieces as trails.
            // The pointer does not own the piece.
            m_trails[i]->m_followTarget = m_debris[i].get();
            m_trails[i]->m_emitting = true;
        }
        break;
    case kFirstFireballs:
        // Only the first two pairs light up at this mark; the others wait for kSecondFireballs,
        // which makes the fire climb the stack.
        for (int32_t i = 0; i < 2; ++i)
            m_fireballsA[i]->m_emitting = m_fireballsB[i]->m_emitting = true;
        Place(*m_ring, x, y, z);
        m_ring->m_emitting = true;
        break;
    case kSecondFireballs:
        for (int32_t i = 2; i < kFireballs; ++i)
            m_fireballsA[i]->m_emitting = m_fireballsB[i]->m_emitting = true;
        break;
    case kFireballsOff:
        for (int32_t i = 0; i < kFireballs; ++i)
            m_fireballsA[i]->m_emitting = m_fireballsB[i]->m_emitting = false;
        break;
    case kRingOff:
        m_ring->m_emitting = false;
        break;
    case kDebrisOff:
        for (auto& emitter : m_debris)
            emitter->m_emitting = emitter->m_moving = false;
        for (auto& emitter : m_trails)
        {
            emitter->m_follow = false;
            // Cleared together with m_follow, so that no trail keeps a link to a piece whose
            // flight is over.
            emitter->m_followTarget = nullptr;
            emitter->m_emitting = false;
        }
        break;
    case kDone:
        SetSize(1);
        // Update adds 1 right after this returns, so the next explosion begins at 0, the mark that
        // launches the debris.
        m_counter = -1;
        m_active = false;
        break;
    default:
        break;
    }
    // The pieces' fire and smoke thin out between the marks.
    if ((m_counter >= 51 && m_counter <= 129) && m_counter != kFireballsOff && m_counter != kRingOff)
    {
        // The test comes before the subtraction, so a fraction can end just below 10: 10.5 becomes
        // 9.5 and stays there. The alphas thus never thin out to nothing here; the emission ends
        // at kDebrisOff.
        if (m_debrisAlpha > 10.0f)
            m_debrisAlpha -= 1.0f;
        if (m_trailAlpha > 10.0f)
            m_trailAlpha -= 1.0f;
    }
}

void ExplosionEffect::Update()
{
    if (!m_active)
        return;
    RunTimeline();
    ++m_counter;
    // Queues half a step an Update while the counter goes up by a whole one, so the marks and the
    // emitters' lifetimes run on different scales. Keep that in mind when moving a mark to fit a
    // lifetime.
    ForEachEmitter([](ParticleEmitter& emitter) { emitter.AddPendingSteps(0.5f); });
    // The emitters hold alpha bytes of their own, so the thinning done on the two fields reaches
    // them only through these copies.
    for (auto& emitter : m_debris)
        emitter->m_startColour.m_alpha = uint8_t(m_debrisAlpha * kAlphaByteShare);
    for (auto& emitter : m_trails)
        emitter->m_startColour.m_alpha = uint8_t(m_trailAlpha * kAlphaByteShare);
    // Only the debris is tested against the ground; the trails follow it and need no bounce of
    // their own.
    for (auto& emitter : m_debris)
        if (emitter->m_pointA.y <= m_groundLevel)
            emitter->m_emitterVelocity.y *= kBounce;
}

void ExplosionEffect::Draw(RenderView& view, float fraction)
{
    // Once the last mark clears m_active nothing more is drawn, even if particles are still alive.
    // kDone therefore has to lie late enough for them to fade first.
    if (!m_active)
        return;
    for (auto& emitter : m_trails)
        emitter->StepAndDraw(view, fraction, 0);
    for (auto& emitter : m_debris)
        emitter->StepAndDraw(view, fraction, 0);
    for (auto& emitter : m_fireballsA)
        emitter->StepAndDraw(view, fraction, 0);
    for (auto& emitter : m_fireballsB)
        emitter->StepAndDraw(view, fraction, 0);
    // The ring is drawn last, after the fireballs, and the trails come first.
    m_ring->StepAndDraw(view, fraction, 0);
}

void ExplosionEffect::Reset()
{
    ForEachEmitter([](ParticleEmitter& emitter) { emitter.Reset(); });
    // Here no increment follows at once, so the first Update after the next Start finds -1, which
    // is no mark, and the debris is launched on the second.
    m_counter = -1;
    m_active = false;
}
} // namespace Particles
