/*
 * Turns shadow, beam and glow requests into transformed quads that wait in one list, and lends out
 * effect objects that mostly just record what was asked of them. AddBlobShadow,
 * AddVehicleLightQuad and AddGlow fill the list; Draw appends the live skid marks and smoke,
 * submits the lot and empties it. Nothing enters the list until SetQuadModels has supplied a
 * non-zero handle. Update stands for one world step, ageing the wheel effects and taking back the
 * lent bullet puffs. Lamp glows arrive through StandInLightGlows, which finds the manager in
 * VehicleDrawServices.
 */
#include "world/seams/VehicleEffectStandIns.h"

#include "render/core/RenderView.h"
#include "render/services/DrawRequest.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleDrawServices.h"
#include "vehicles/bodies/VehicleDrawTarget.h"
#include "vehicles/bodies/VehicleLodSelect.h"

#include <cstdlib>
#include <cstring>

namespace
{
uint32_t s_quadModels = 0;
// These offsets are added to s_quadModels, so they must match the order of the submodels: a first
// handle of 200 makes smoke 203.
constexpr uint32_t kShadowModel = 0;
constexpr uint32_t kBeamModel = 1;
constexpr uint32_t kGlowModel = 2;
constexpr uint32_t kSmokeModel = 3;
/// Draw flag: the request's alpha is used.
constexpr uint32_t kAlphaFlag = 0x80;
constexpr float kSkidLift = 0.015f;
constexpr float kPuffSize = 0.35f;
// Over its life a puff grows from 0.35 to 0.35 * (1 + 1.5) = 0.875.
constexpr float kPuffGrowth = 1.5f;
constexpr uint32_t kQuadFlags = 0x101;
constexpr float kLift = 0.02f;

/// The lamps lit on the demo's parked cars at night: head and tail lamps.
constexpr uint16_t kNightLamps[] = {50, 51, 78, 79, VehicleLodSelect::kEndOfLitIds};
} // namespace

void StandInVisualEffects::SetQuadModels(uint32_t firstHandle)
{
    s_quadModels = firstHandle;
}

uint32_t StandInVisualEffects::GetQuadModels()
{
    return s_quadModels;
}

DetachedPartEffect* StandInVisualEffects::AcquireDetachedPartEffect()
{
    ++m_acquired;
    return &m_effect;
}

// Lends the first free slot, or null when all 16 are out. Update does not reclaim these, so a slot
// stays taken until ReleaseVehicleBodyEffect gets it back.
VehicleBodyEffect* StandInVisualEffects::AcquireVehicleBodyEffect()
{
    for (int32_t i = 0; i < kBodyEffectCount; ++i)
    {
        if (!m_bodyEffectInUse[i])
        {
            m_bodyEffectInUse[i] = true;
            m_bodyEffects[i] = VehicleBodyEffect{};
            return &m_bodyEffects[i];
        }
    }
    return nullptr;
}

// Matches by address, so null or a pointer from elsewhere changes nothing.
void StandInVisualEffects::ReleaseVehicleBodyEffect(VehicleBodyEffect* effect)
{
    for (int32_t i = 0; i < kBodyEffectCount; ++i)
    {
        if (effect == &m_bodyEffects[i])
        {
            m_bodyEffects[i] = VehicleBodyEffect{};
            m_bodyEffectInUse[i] = false;
        }
    }
}

int32_t StandInVisualEffects::GetBodyEffectsInUse() const
{
    int32_t count = 0;
    for (const bool inUse : m_bodyEffectInUse)
        count += inUse ? 1 : 0;
    return count;
}

bool StandInDetachedPartEffect::StartBurst(const Vector4 (&/*corners*/)[4], const Vector4& velocity)
{
    ++m_bursts;
    m_lastVelocity = velocity;
    return true;
}

// The count keeps rising after the list is full: the 65th spawn drops the oldest record, leaving
// 64 kept and a count of 65.
void StandInDebrisPieces::Spawn(const Vector4& point, const Vector4& velocity, float size, int32_t count, bool spread)
{
    ++m_spawnCount;
    if (m_spawned.size() >= kKept)
        m_spawned.erase(m_spawned.begin());
    m_spawned.push_back(DebrisSpawn{point, velocity, size, count, spread});
}

// The surface type has to be set before this call, because the glass tally reads it here.
bool StandInBulletImpact::Start(const Vector4& point, const Vector4& direction)
{
    m_point = point;
    m_direction = direction;
    if (m_pool != nullptr)
    {
        ++m_pool->m_started;
        m_pool->m_startedOnGlass += m_surface == kSurfaceGlass ? 1 : 0;
        // A copy is kept because Take wipes the puff when it is lent again.
        m_pool->m_last = *this;
    }
    return true;
}

BulletImpactEffect* StandInBulletImpacts::Take()
{
    for (int32_t i = 0; i < kCount; ++i)
    {
        if (m_lent[i])
            continue;
        m_lent[i] = true;
        m_puffs[i] = StandInBulletImpact{};
        // Must follow the reset, which nulls m_pool; without it Start would record nothing.
        m_puffs[i].m_pool = this;
        return &m_puffs[i];
    }
    return nullptr;
}

// Clears only the lent flags. A pointer held past this step may therefore end up sharing its puff
// with a later borrower.
void StandInBulletImpacts::Advance()
{
    for (bool& lent : m_lent)
        lent = false;
}

BulletImpactEffect* StandInVisualEffects::AcquireBulletImpactEffect()
{
    // Counts requests, including those answered with null because the pool is empty.
    ++m_acquired;
    return m_bulletImpacts.Take();
}

CrashDebrisEffect* StandInVisualEffects::AcquireCrashDebrisEffect()
{
    ++m_acquired;
    return &m_crashDebris;
}

CrashDustEffect* StandInVisualEffects::AcquireCrashDustEffect()
{
    ++m_acquired;
    return &m_crashDust;
}

// Drops the quad silently when no models are set or 640 are already waiting.
void StandInVisualEffects::AddQuad(const Matrix44& world, uint32_t model, float alpha)
{
    if (s_quadModels == 0 || m_quads.size() >= kMaxQuads)
        return;
    m_quads.push_back(Quad{world, s_quadModels + model, alpha});
}

SparksEffect* StandInVisualEffects::AcquireSparksEffect()
{
    return m_wheelEffects.TakeSparks();
}

void StandInVisualEffects::AcquireTyreSmokeEffect(EffectOwner owner, TyreSmokeEffect** slot)
{
    m_wheelEffects.m_smoke.Acquire(owner, slot);
}

void StandInVisualEffects::ReleaseTyreSmokeEffect(TyreSmokeEffect** slot)
{
    m_wheelEffects.m_smoke.Release(slot);
}

void StandInVisualEffects::AcquireLooseSurfaceEffect(EffectOwner owner, LooseSurfaceEffect** slot)
{
    m_wheelEffects.m_dust.Acquire(owner, slot);
}

void StandInVisualEffects::ReleaseLooseSurfaceEffect(LooseSurfaceEffect** slot)
{
    m_wheelEffects.m_dust.Release(slot);
}

void StandInVisualEffects::AcquireWheelSprayEffect(EffectOwner owner, WheelSprayEffect** slot)
{
    m_wheelEffects.m_spray.Acquire(owner, slot);
}

void StandInVisualEffects::ReleaseWheelSprayEffect(WheelSprayEffect** slot)
{
    m_wheelEffects.m_spray.Release(slot);
}

void StandInVisualEffects::AcquireSkidMarkStrip(EffectOwner owner, SkidMarkStrip** slot)
{
    m_wheelEffects.m_strips.Acquire(owner, slot);
}

void StandInVisualEffects::ReleaseSkidMarkStrip(SkidMarkStrip** slot)
{
    m_wheelEffects.m_strips.Release(slot);
}

void StandInVisualEffects::AcquireExhaustEffect(EffectOwner owner, ExhaustEffect** slot)
{
    m_wheelEffects.m_exhausts.Acquire(owner, slot);
}

void StandInVisualEffects::ReleaseExhaustEffect(ExhaustEffect** slot)
{
    m_wheelEffects.m_exhausts.Release(slot);
}

void StandInVisualEffects::Update()
{
    // A fixed step, whatever time has really passed: 120 calls advance the effects by 1.0.
    m_wheelEffects.Advance(1.0f / 120.0f);
    m_bulletImpacts.Advance();
}

void StandInVisualEffects::AddWheelEffectQuads(const Matrix44& camera)
{
    auto& strips = m_wheelEffects.m_strips;
    for (int32_t i = 0; i < strips.GetCount(); ++i)
    {
        if (!strips.IsLent(i))
            continue;
        const StandInSkidStrip& strip = strips.GetEffect(i);
        const float fade = strip.FadeShare();
        for (int32_t q = 0; q < strip.m_quadCount; ++q)
        {
            const StandInSkidStrip::Quad& quad = strip.m_quads[q];
            Matrix44 world = quad.m_world;
            world.m_rows[3].y += kSkidLift;
            // The quad's own alpha is multiplied by the fade of its whole strip, so 0.8 at a fade
            // of 0.5 draws at 0.4.
            AddQuad(world, kShadowModel, quad.m_alpha * fade);
        }
    }
    auto& smoke = m_wheelEffects.m_smoke;
    for (int32_t i = 0; i < smoke.GetCount(); ++i)
    {
        if (!smoke.IsLent(i))
            continue;
        for (const StandInTyreSmoke::Puff& puff : smoke.GetEffect(i).m_puffs)
        {
            if (puff.m_age >= StandInTyreSmoke::kPuffLife)
                continue;
            // At half its life a puff has size 0.35 * 1.75 = 0.6125 and half its starting alpha.
            const float life = puff.m_age / StandInTyreSmoke::kPuffLife;
            const float size = kPuffSize * (1.0f + kPuffGrowth * life);
            Matrix44 world = Matrix44::Identity();
            // Using the camera's axes as the puff's own keeps the square facing the viewer.
            for (int row = 0; row < 3; ++row)
                world.m_rows[row] = camera.m_rows[row].Scale3(size);
            world.m_rows[3] = puff.m_position;
            AddQuad(world, kSmokeModel, puff.m_alpha * (1.0f - life));
        }
    }
}

// The shadow model has half size 1, so half extents scale it directly: a halfWidth of 0.9 gives a
// shadow 1.8 wide. The alpha argument is ignored and the quad keeps the default of 1.
void StandInVisualEffects::AddBlobShadow(const Matrix44& matrix, float halfWidth, float halfLength, float /*alpha*/)
{
    Matrix44 world = matrix;
    world.m_rows[0] = matrix.m_rows[0].Scale3(halfWidth);
    world.m_rows[2] = matrix.m_rows[2].Scale3(halfLength);
    world.m_rows[3].y += kLift;
    AddQuad(world, kShadowModel);
}

void StandInVisualEffects::AddVehicleLightQuad(const Vector4& start, const Vector4& direction, float width,
                                               float length, float intensity)
{
    // Intensity only switches the beam on or off; it does not change the brightness.
    if (intensity <= 0.0f)
        return;
    Matrix44 world = Matrix44::Identity();
    Vector4 side = Vector4{0.0f, 1.0f, 0.0f, 0.0f}.Cross(direction);
    // A beam pointing straight up or down is parallel to the up vector, which leaves no sideways
    // axis to normalise.
    if (side.IsNearlyZero3())
        return;
    side.SetNormalised3();
    world.m_rows[0] = side.Scale3(width);
    world.m_rows[1] = direction.Cross(side);
    // The direction is not normalised here, so its own magnitude multiplies the length; callers
    // should pass a unit vector.
    world.m_rows[2] = direction.Scale3(length);
    world.m_rows[3] = {start.x, start.y + kLift, start.z, 1.0f};
    AddQuad(world, kBeamModel);
}

void StandInVisualEffects::AddGlow(const Vector4& position, float size, float intensity)
{
    // A size of 1 at intensity 0.8 gives a cube 0.2 across, so dimmer lamps show as smaller glows.
    const float scale = size * 0.25f * intensity;
    if (scale <= 0.0f)
        return;
    Matrix44 world = Matrix44::Identity();
    for (int row = 0; row < 3; ++row)
        world.m_rows[row] = world.m_rows[row].Scale3(scale);
    world.m_rows[3] = {position.x, position.y, position.z, 1.0f};
    AddQuad(world, kGlowModel);
}

void StandInVisualEffects::Draw(RenderView& view)
{
    // Skid marks and smoke join last, so they are the first to be lost when the list is nearly
    // full.
    AddWheelEffectQuads(view.GetCameraMatrix());
    for (const Quad& quad : m_quads)
    {
        DrawRequest request;
        request.m_world = quad.m_world;
        request.m_handle = quad.m_model;
        // The renderer is told to use alpha only for quads below 1; the others go out with the
        // plain flags.
        request.m_flags = quad.m_alpha < 1.0f ? kQuadFlags | kAlphaFlag : kQuadFlags;
        request.m_alpha = quad.m_alpha;
        request.m_damage[0] = request.m_damage[1] = 0.0f;
        std::memset(request.m_extra, 0, sizeof(request.m_extra));
        view.DrawModel(request);
    }
    // Without this, the shadows, beams and glows of one Draw would be submitted again by the next.
    m_quads.clear();
}

// The glow is dropped when the manager in place is not a StandInVisualEffects. Colour has no
// effect.
void StandInLightGlows::Add(const Vector4& position, float size, const Vector4& /*colour*/, float intensity)
{
    if (auto* effects = dynamic_cast<StandInVisualEffects*>(VehicleDrawServices::Get().m_effects))
        effects->AddGlow(position, size, intensity);
}

void StandInLightGlows::AddOriented(const Vector4& position, const Vector4& colour, float intensity,
                                    const float (&/*shape*/)[4], const Vector4* /*secondColour*/,
                                    const Vector4* secondPosition)
{
    Add(position, 1.0f, colour, intensity);
    if (secondPosition != nullptr)
        Add(*secondPosition, 1.0f, colour, intensity);
}

StandInLightGlows& StandInLightGlows::Get()
{
    static StandInLightGlows s_glows;
    return s_glows;
}

StandInMood& StandInMood::Get()
{
    static StandInMood s_mood;
    return s_mood;
}

// Only the exact value "1" turns a switch on. An unset variable turns it off, so calling this
// overrides earlier SetNightTime and SetLampBlurs choices.
void StandInMood::ReadNightSwitch()
{
    const char* const value = std::getenv(kNightVariable);
    SetNightTime(value != nullptr && std::strcmp(value, "1") == 0);
    const char* const blurs = std::getenv(kLampBlurVariable);
    m_lampBlurs = blurs != nullptr && std::strcmp(blurs, "1") == 0;
}
