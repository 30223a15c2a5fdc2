/*
 * Drives the visible effects of a motorbike's rear wheel (smoke, dust, spray and a skid mark) and
 * of its exhausts. Step hides them first and then switches on what the current input calls for.
 * Wheel effects are fetched from the manager when first needed and kept in m_rear until
 * ReleaseAll. LayStrip adds points to the skid mark and does nothing until Step has obtained a
 * strip.
 */
#include "vehicles/dynamics/MotorbikeWheelEffects.h"

#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/SurfaceGroups.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kForwardRow = 2;
constexpr float kCounterToShare = 0.015625f;
constexpr float kDustCompression = 0.0011234f;
constexpr float kSprayCompression = 0.00001f;
constexpr float kSpinBurst = 49.999f;
constexpr float kHeavyDustSpeed = 10.0f;
constexpr float kDustSpeed = 1.0f;
constexpr float kDustBack = 0.2f;
constexpr float kDustSpeedScale = 0.03125f;
constexpr float kLeastMarkAlpha = 0.5f;
constexpr float kStripLift = 0.03f;
constexpr float kTouchCompression = 0.001f;
constexpr int32_t kAiModeShadowOnly = 4;
constexpr int32_t kAiModeBeamsOnly = 2;
} // namespace

MotorbikeWheelEffects::~MotorbikeWheelEffects()
{
    // The acquire calls gave the manager this object and the addresses of its members, so the
    // effects are released before those die.
    ReleaseAll();
}

float MotorbikeWheelEffects::SmokeAlpha(float counter)
{
    // The factor is 1/64, so a counter of 32 gives 127.5 and one of 64 or more gives 255. A result
    // that is not finite becomes 0.
    const float alpha = counter * kCounterToShare * 255.0f;
    return std::isfinite(alpha) ? std::clamp(alpha, 0.0f, 255.0f) : 0.0f;
}

float MotorbikeWheelEffects::MarkAlpha(float squeal)
{
    // The alpha climbs fast at first and then levels off: a squeal of 0.5 gives 0.75 and 1 gives
    // 1, while 0.2 would give 0.36 and is lifted to 0.5.
    const float grip = 1.0f - squeal;
    return std::max(1.0f - grip * grip, kLeastMarkAlpha);
}

void MotorbikeWheelEffects::Step(const MotorbikeEffectInput& input, const VehicleDefinition& definition,
                                 VehicleBody& body)
{
    Hide();
    VisualEffectsManager* const manager = GetWheelEffectsManager();
    const Vector4& forward = input.m_transform.m_rows[kForwardRow];
    const int32_t surface = input.m_rearSurface;

    // Smoke, thickening while the tyre burns out nearly on the spot.
    const bool smoking = input.m_squeal >= kSmokeSqueal && !input.m_rearBurst &&
                         SurfaceGroups::Has(surface, SurfaceGroups::EGroup_BikeSmoke);
    if (smoking)
    {
        if (m_rear.m_smoke == nullptr && manager != nullptr)
            manager->AcquireTyreSmokeEffect(this, &m_rear.m_smoke);
        // Checked again because there may be no manager, or the request may have left the pointer
        // null.
        if (m_rear.m_smoke != nullptr)
        {
            m_rear.m_smoke->SetAlpha(SmokeAlpha(m_smokeCounter));
            m_rear.m_smoke->SetPosition(input.m_rearPoint);
            m_rear.m_smoke->EnableEmitter(true);
        }
    }
    // The counter climbs while the tyre smokes below burnout speed and sinks otherwise, so smoke
    // thins once the bike moves off. It changes after the alpha was set, so the effect shows in
    // the next step.
    if (smoking && input.m_bodySpeed < kBurnoutSpeed)
        m_smokeCounter = std::min(m_smokeCounter + kCounterRise, kTopCounter);
    else
        m_smokeCounter = std::max(m_smokeCounter - kCounterFall, kStartCounter);

    // Dust.
    if (input.m_rearCompression > kDustCompression && SurfaceGroups::Has(surface, SurfaceGroups::EGroup_Dusty))
    {
        bool emitters[3] = {false, false, false};
        // A fast-spinning wheel outranks the two rules below. Short of that, heavy dust needs just
        // a body speed above 10, while other dusty ground needs a speed above 1 and a locked rear
        // wheel.
        if (input.m_rearSpin >= kSpinBurst)
        {
            emitters[0] = emitters[1] = true;
            emitters[2] = SurfaceGroups::Has(surface, SurfaceGroups::EGroup_Wet);
        }
        else if (SurfaceGroups::Has(surface, SurfaceGroups::EGroup_HeavyDust))
        {
            emitters[0] = input.m_bodySpeed > kHeavyDustSpeed;
        }
        else
        {
            emitters[0] = input.m_bodySpeed > kDustSpeed && input.m_rearLock;
        }
        if (emitters[0] || emitters[1] || emitters[2])
        {
            if (m_rear.m_dust == nullptr && manager != nullptr)
                manager->AcquireLooseSurfaceEffect(this, &m_rear.m_dust);
            if (LooseSurfaceEffect* const dust = m_rear.m_dust)
            {
                Vector4 point = input.m_rearPoint.Subtract(forward.Scale3(kDustBack));
                point.w = 1.0f;
                dust->SetEmitterVector(point);
                // Dust flies opposite to the bike's forward axis at 1/32 of the wheel's spin, so a
                // spin of 48 gives 1.5.
                dust->SetDirectionAndSpeed(Vector4{-forward.x, -forward.y, -forward.z, 0.0f},
                                           input.m_rearSpin * kDustSpeedScale);
                dust->SetSurfaceVariant(surface == 2 || surface == 28 ? 1 : 0);
                dust->EnableFirstEmitter(emitters[0]);
                dust->EnableSecondEmitter(emitters[1]);
                dust->EnableThirdEmitter(emitters[2]);
            }
        }
    }

    // Spray.
    if (input.m_rearCompression > kSprayCompression && SurfaceGroups::Has(surface, SurfaceGroups::EGroup_Wet))
    {
        if (m_rear.m_spray == nullptr && manager != nullptr)
            manager->AcquireWheelSprayEffect(this, &m_rear.m_spray);
        if (WheelSprayEffect* const spray = m_rear.m_spray)
        {
            spray->SetPosition(input.m_rearPoint);
            spray->SetVelocity(input.m_velocity);
            spray->SetOppositeDirection(forward);
            spray->Enable(true);
        }
    }

    // Skid mark.
    const bool marks = input.m_squeal > kMarkSqueal && !input.m_rearBurst;
    if (marks && m_rear.m_strip == nullptr && manager != nullptr)
    {
        manager->AcquireSkidMarkStrip(this, &m_rear.m_strip);
        if (m_rear.m_strip != nullptr)
            m_rear.m_strip->m_halfWidth = 0.5f * kStripWidth;
    }
    // Runs with or without new marks, so that a strip already laid goes on fading after the squeal
    // ends.
    if (SkidMarkStrip* const strip = m_rear.m_strip)
    {
        strip->m_intensity = MarkAlpha(input.m_squeal);
        strip->UpdateFade(kFadeStep);
        if (marks)
            m_rear.StartMarks();
        else
            m_rear.EndMarks();
    }

    // Exhausts, as for a car (not while sunk).
    float intensity = 0.0f;
    const int32_t aiMode = body.GetAiMode();
    // The order matters: IntensityAt fills in intensity, and a test that fails before it leaves
    // the value at 0.
    const bool allowed = body.GetCondition() != ExhaustSet::kDestroyedCondition && !input.m_sunk &&
                         input.m_engineEverStarted && ExhaustSet::IntensityAt(input.m_bodySpeed, intensity) &&
                         !body.IsWrecked() && aiMode != kAiModeShadowOnly && aiMode != kAiModeBeamsOnly;
    m_exhausts.Update(input.m_transform, definition, body, allowed, input.m_engineRunning, intensity, manager, this);
}

void MotorbikeWheelEffects::LayStrip(const MotorbikeEffectInput& input)
{
    SkidMarkStrip* const strip = m_rear.m_strip;
    if (strip == nullptr)
        return;
    // The negated comparison makes a NaN compression end the mark as well. A negative surface
    // means that the probe missed the ground.
    if (!(input.m_rearCompression > kTouchCompression) || input.m_rearSurface < 0)
    {
        m_rear.EndMarks();
        return;
    }
    Vector4 point = input.m_rearPoint;
    float ground = 0.0f;
    // Raises the point to the queried ground where that is higher, so 1.00 over ground at 1.02
    // becomes 1.02. Without an answer a small fixed lift is used.
    if (QueryWheelEffectGround(point, ground))
        point.y = std::max(point.y, ground);
    else
        point.y += kStripLift;
    point.w = 1.0f;
    strip->AddPoint(point, input.m_rearNormal, input.m_rearContactVelocity);
}

void MotorbikeWheelEffects::Hide()
{
    m_rear.Hide();
    m_exhausts.Hide();
}

void MotorbikeWheelEffects::ReleaseAll()
{
    VisualEffectsManager* const manager = GetWheelEffectsManager();
    Hide();
    m_rear.Release(manager);
    m_exhausts.Release(manager);
}

void MotorbikeWheelEffects::Reset()
{
    ReleaseAll();
    // Without this, smoke after a reset would start at the thickness it had before.
    m_smokeCounter = kStartCounter;
}
