/*
 * Drives the effects at a car's wheels (tyre smoke, dust, spray, skid marks, sparks from burst
 * tyres) and its exhausts. Tick hides everything, works out one slide intensity for the car, then
 * goes wheel by wheel, borrowing effects from the manager when first needed and switching on those
 * whose conditions hold. LayStrips works on what Tick leaves behind: it adds points to the strips
 * Tick acquired and turns the debris flags Tick raised into sparks. Borrowed effects stay in the
 * per-wheel sets between ticks, until ReleaseAll or the destructor gives them back.
 */
#include "vehicles/dynamics/CarWheelEffects.h"

#include "vehicles/HandlingBlock.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/SurfaceGroups.h"
#include "vehicles/dynamics/WheelState.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kRightRow = 0;
constexpr int kUpRow = 1;
constexpr int kForwardRow = 2;
constexpr float kSlowBody = 0.1f;
constexpr float kTinySideSpeed = 0.01f;
constexpr float kSlideThreshold = 5.0f;
constexpr float kSlideScale = 0.04f;
constexpr float kRearSmokeShare = 0.1875f;
// Brake-slide smoke reaches full strength at a forward speed of about 62.6, the reciprocal of this
// scale.
constexpr float kBrakeSlideSmokeScale = 0.015978858f;
constexpr float kBrakeSlideDustSpeed = 4.4701924f;
constexpr float kDustSpeed = 10.0f;
constexpr float kRearDustSlip = 1.0f;
constexpr float kOtherDustSlip = 4.0f;
constexpr float kDustSpeedScale = 0.03125f;
constexpr float kBurnoutMarkShare = 0.9f;
constexpr float kMarkShare = 0.75f;
constexpr float kDebrisSpeed = 5.0f;
// Compared with the vertical part of the body's up axis, so the body counts as level up to a tilt
// of about 14 degrees.
constexpr float kLevelVertical = 0.97f;
constexpr float kStripLift = 0.03f;
constexpr float kSparksLift = 0.15f;
constexpr float kSparksVelocityShare = 0.0625f;
constexpr float kSparksRise = 2.0f;
constexpr float kSparksScale = 1.0f;
constexpr int32_t kFarState = 8;
constexpr int32_t kAiModeShadowOnly = 4;
constexpr int32_t kAiModeBeamsOnly = 2;
// A wheel with either flag lays no marks. Smoke, dust and debris test only the Lost flag, so
// EWheelFlag_OnBody alone doesn't stop them.
constexpr uint32_t kNoMarkFlags = EWheelFlag_Lost | EWheelFlag_OnBody;

// Odd slots 1 and 3 are rear, 0 and 2 front. Any other slot is neither, so !IsRear and IsFront are
// not interchangeable in the conditions below.
bool IsRear(int32_t slot)
{
    return slot == 1 || slot == 3;
}

bool IsFront(int32_t slot)
{
    return slot == 0 || slot == 2;
}

// The comparison is strict, so a wheel exactly at the threshold isn't touching. An absent wheel
// fails here too, whatever its other fields hold.
bool Touches(const CarWheelEffectInput& wheel)
{
    return wheel.m_present && wheel.m_compression > CarWheelEffects::kTouchCompression;
}

bool Lost(const CarWheelEffectInput& wheel)
{
    return (wheel.m_flags & EWheelFlag_Lost) != 0;
}

bool Burst(const CarWheelEffectInput& wheel)
{
    return (wheel.m_flags & EWheelFlag_Burst) != 0;
}
} // namespace

// The manager was handed this object and the addresses of its effect pointers, so the effects have
// to go back before the members disappear.
CarWheelEffects::~CarWheelEffects()
{
    ReleaseAll();
}

// Returns 0 to 1 from the gap between the rear axle's ground speed and its wheels' rolling speed.
// Driving straight at 20 with the wheels rolling at 20 leaves no gap and gives 0. Sliding fully
// sideways at 10 gives r = 0, so side is 20 and rolling 0, and the result is (20 - 5) * 0.04 =
// 0.6.
float CarWheelEffects::SlideIntensity(const CarEffectInput& input)
{
    // Near standstill the ratio would divide by almost nothing, so the car is treated as moving
    // straight ahead. That keeps the full wheel speed in the rolling term, which lets a standing
    // burnout register.
    const float r = input.m_bodySpeed < kSlowBody ? 1.0f : std::fabs(input.m_forwardSpeed) / input.m_bodySpeed;
    const float r2 = r * r;
    // The rear axle's speed over the ground (the mean of the two rear contact velocities), weighted
    // toward its sideways travel; against it the rolling of the rear wheels in the travel's direction.
    const Vector4 sum = input.m_wheels[1].m_contactVelocity.Add3(input.m_wheels[3].m_contactVelocity);
    float side = sum.Scale3(0.5f).Length3() * (2.0f - r2);
    if (side < kTinySideSpeed)
        side = 0.0f;
    float rolling = 0.0f;
    // With locked wheels or a brake slide rolling stays 0, so the whole ground speed counts as
    // sliding: 20 straight ahead then gives 0.6 instead of 0.
    if (!input.m_brakeSlide && !input.m_rearWheelLocked)
        rolling = r2 * input.m_rearWheelSpeed;
    // The outer absolute value makes wheelspin count like locked wheels: side 0 against rolling 15
    // gives (15 - 5) * 0.04 = 0.4. Gaps up to 5 give 0, and 30 or more gives 1.
    const float v = (std::fabs(std::fabs(side) - std::fabs(rolling)) - kSlideThreshold) * kSlideScale;
    // std::clamp would pass a NaN through, so non-finite results are turned into 0 first.
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

void CarWheelEffects::Tick(const CarEffectInput& input, const VehicleDefinition& definition, VehicleBody& body)
{
    // Each tick starts from the hidden state, so the branches below only have to switch effects
    // on. A wheel skipped by an early continue needs no cleanup.
    Hide();
    VisualEffectsManager* const manager = GetWheelEffectsManager();
    const float v = SlideIntensity(input);
    m_intensity = v;
    // Eases the intensity so that weak slides already smoke visibly: v = 0.5 gives 0.875.
    const float h = 1.0f - (1.0f - v) * (1.0f - v) * (1.0f - v);
    const Vector4& forward = input.m_transform.m_rows[kForwardRow];

    for (int32_t slot = 0; slot < kWheels; ++slot)
    {
        const CarWheelEffectInput& wheel = input.m_wheels[slot];
        WheelEffectSet& set = m_wheels[slot];
        if (!wheel.m_present)
            continue;
        // Written as a negated comparison, so a NaN depth counts as dry.
        const bool dry = !(wheel.m_depth > kWaterDepth);
        const bool touches = Touches(wheel);

        // Tyre smoke.
        const bool smokingWheel = IsRear(slot) || (input.m_brakeSlide && IsFront(slot));
        // Front wheels smoke only in a brake slide, while rear wheels smoke in any slide.
        if (dry && !input.m_disabled && v > 0.0f && smokingWheel && touches && !Burst(wheel) && !Lost(wheel) &&
            SurfaceGroups::Has(wheel.m_surface, SurfaceGroups::EGroup_CarSmoke))
        {
            // The manager fills in the pointer through its address. The request can leave it null,
            // hence the second test below; a later tick then asks again.
            if (set.m_smoke == nullptr && manager != nullptr)
                manager->AcquireTyreSmokeEffect(this, &set.m_smoke);
            if (set.m_smoke != nullptr)
            {
                // A brake slide takes its strength from forward speed. Otherwise the rear share
                // caps it, so even h = 1 gives an alpha of only about 48 out of 255.
                const float strength = input.m_brakeSlide
                                           ? std::clamp(std::fabs(input.m_forwardSpeed) * kBrakeSlideSmokeScale, 0.0f, 1.0f)
                                           : kRearSmokeShare * h;
                set.m_smoke->SetAlpha(strength * 255.0f);
                set.m_smoke->SetPosition(wheel.m_point);
                set.m_smoke->EnableEmitter(true);
            }
        }

        // Dust.
        if (dry && touches && !Lost(wheel) && (!IsFront(slot) || input.m_brakeSlide) &&
            SurfaceGroups::Has(wheel.m_surface, SurfaceGroups::EGroup_Dusty))
        {
            bool emitters[3] = {false, false, false};
            const float slip = std::fabs(wheel.m_lateralSlip);
            // A burnout or a fast enough brake slide runs the first two emitters regardless of
            // slip, and the third only on wet-group surfaces. Every other case can use the first
            // emitter alone.
            if ((input.m_burnout && IsRear(slot)) || (input.m_brakeSlide && input.m_bodySpeed > kBrakeSlideDustSpeed))
            {
                emitters[0] = emitters[1] = true;
                emitters[2] = SurfaceGroups::Has(wheel.m_surface, SurfaceGroups::EGroup_Wet);
            }
            else if (SurfaceGroups::Has(wheel.m_surface, SurfaceGroups::EGroup_HeavyDust))
            {
                emitters[0] = input.m_bodySpeed > kDustSpeed || slip > kRearDustSlip;
            }
            else
            {
                // Body speed alone doesn't raise dust at a rear wheel here; it needs sideways slip
                // above 1, against 4 for other wheels.
                emitters[0] = (input.m_bodySpeed > kDustSpeed && !IsRear(slot)) ||
                              slip > (IsRear(slot) ? kRearDustSlip : kOtherDustSlip);
            }
            if (emitters[0] || emitters[1] || emitters[2])
            {
                if (set.m_dust == nullptr && manager != nullptr)
                    manager->AcquireLooseSurfaceEffect(this, &set.m_dust);
                if (set.m_dust != nullptr)
                {
                    set.m_dust->SetDirectionAndSpeed(Vector4{-forward.x, -forward.y, -forward.z, 0.0f},
                                                     input.m_rearWheelSpeed * kDustSpeedScale);
                    set.m_dust->SetSurfaceVariant(wheel.m_surface == 2 || wheel.m_surface == 28 ? 1 : 0);
                    set.m_dust->SetEmitterVector(wheel.m_point);
                    set.m_dust->EnableFirstEmitter(emitters[0]);
                    set.m_dust->EnableSecondEmitter(emitters[1]);
                    set.m_dust->EnableThirdEmitter(emitters[2]);
                }
            }
        }

        // Spray.
        if (touches && !IsRear(slot) && SurfaceGroups::Has(wheel.m_surface, SurfaceGroups::EGroup_Wet))
        {
            if (set.m_spray == nullptr && manager != nullptr)
                manager->AcquireWheelSprayEffect(this, &set.m_spray);
            if (set.m_spray != nullptr)
            {
                set.m_spray->SetPosition(wheel.m_point);
                set.m_spray->SetVelocity(input.m_velocity);
                set.m_spray->SetOppositeDirection(forward);
                set.m_spray->Enable(true);
            }
        }

        // Skid marks: the rear wheels only.
        if (IsRear(slot))
        {
            const bool marks = !input.m_disabled && v > 0.0f && dry && touches && (wheel.m_flags & kNoMarkFlags) == 0 &&
                               !Burst(wheel) && input.m_near;
            if (marks && set.m_strip == nullptr && manager != nullptr)
            {
                manager->AcquireSkidMarkStrip(this, &set.m_strip);
                // The width is set only on acquisition, as the wheel definition doesn't change
                // between ticks for a strip already held.
                if (set.m_strip != nullptr)
                    set.m_strip->m_halfWidth = 0.5f * definition.GetWheel(slot).m_width;
            }
            // Runs even when no marks are being made, so a strip already laid keeps fading after
            // the slide ends.
            if (set.m_strip != nullptr)
            {
                set.m_strip->m_intensity = (input.m_burnout ? kBurnoutMarkShare : kMarkShare) * v;
                set.m_strip->UpdateFade(kTick);
                if (marks)
                    set.StartMarks();
                else
                    set.EndMarks();
            }
        }

        // Debris from a burst tyre.
        if (input.m_bodySpeed > kDebrisSpeed && touches && Burst(wheel) && !Lost(wheel) &&
            !SurfaceGroups::Has(wheel.m_surface, SurfaceGroups::EGroup_NoImpactEffect))
            m_debris[slot] = 1;
    }

    // Exhausts.
    const bool destroyed = body.GetCondition() == ExhaustSet::kDestroyedCondition;
    // The condition below stops at its first false term and may never reach IntensityAt, so this
    // needs a defined value for Update, which is called either way.
    float intensity = 0.0f;
    const int32_t aiMode = body.GetAiMode();
    const bool allowed = !destroyed && !input.m_disabled && input.m_engineEverStarted &&
                         ExhaustSet::IntensityAt(input.m_bodySpeed, intensity) && !body.IsWrecked() &&
                         aiMode != kAiModeShadowOnly && aiMode != kAiModeBeamsOnly;
    m_exhausts.Update(input.m_transform, definition, body, allowed, input.m_engineRunning, intensity, manager, this);
}

// Expects Tick to have run, since strips are acquired only there. Wheel positions come from
// bodyMatrix and drops, not from the contact points in input.
void CarWheelEffects::LayStrips(const CarEffectInput& input, const VehicleDefinition& definition,
                                const Matrix44& bodyMatrix, const float (&drops)[kWheels], bool sparksAllowed)
{
    const Vector4& up = bodyMatrix.m_rows[kUpRow];
    for (int32_t slot = 0; slot < kWheels; ++slot)
    {
        SkidMarkStrip* const strip = m_wheels[slot].m_strip;
        const CarWheelEffectInput& wheel = input.m_wheels[slot];
        if (strip == nullptr)
            continue;
        if (!Touches(wheel) || wheel.m_surface < 0)
        {
            m_wheels[slot].EndMarks();
            continue;
        }
        Vector4 local = definition.GetWheelContactPoint(slot, nullptr);
        // The drop is added along the body's own up axis, before the transform, so it follows the
        // car's tilt.
        local.Add3InPlace(Vector4{0.0f, 1.0f, 0.0f, 0.0f}.Scale3(drops[slot]));
        Vector4 point = bodyMatrix.TransformPoint(Vector4{local.x, local.y, local.z, 1.0f});
        // Toward the car's centre line by the wheel's width.
        const float inward = local.x > 0.0f ? -1.0f : 1.0f;
        point.Add3InPlace(bodyMatrix.m_rows[kRightRow].Scale3(inward * definition.GetWheel(slot).m_width));
        float ground = 0.0f;
        // On a level body the ground query may raise the point but never lower it, and a failed
        // query leaves it as it is. On a tilted body the point is moved slightly along the body's
        // up axis instead.
        if (up.y >= kLevelVertical)
        {
            if (QueryWheelEffectGround(point, ground) && ground > point.y)
                point.y = ground;
        }
        else
        {
            point.Add3InPlace(up.Scale3(kStripLift));
        }
        point.w = 1.0f;
        strip->AddPoint(point, wheel.m_normal, wheel.m_contactVelocity);
    }

    // Returning here leaves the debris flags set, so the sparks wait for the next call that allows
    // them.
    if (!sparksAllowed)
        return;
    VisualEffectsManager* const manager = GetWheelEffectsManager();
    for (int32_t slot = 0; slot < kWheels; ++slot)
    {
        if (m_debris[slot] == 0)
            continue;
        // Cleared before the request, so a burst for which no effect is available is dropped, not
        // retried.
        m_debris[slot] = 0;
        SparksEffect* const sparks = manager != nullptr ? manager->AcquireSparksEffect() : nullptr;
        if (sparks == nullptr)
            continue;
        const CarWheelEffectInput& wheel = input.m_wheels[slot];
        const Vector4 point{wheel.m_point.x, wheel.m_point.y + kSparksLift, wheel.m_point.z, 1.0f};
        // Sparks fly against the contact velocity with an upward push: (16, 0, 0) becomes (-1, 2,
        // 0) before normalising. An upward velocity of 32 cancels the push exactly, which is why
        // the near-zero case falls back to straight up.
        Vector4 direction = wheel.m_contactVelocity.Scale3(-kSparksVelocityShare);
        direction.y += kSparksRise;
        direction.w = 0.0f;
        if (direction.IsNearlyZero3())
            direction = Vector4{0.0f, 1.0f, 0.0f, 0.0f};
        else
            direction.SetNormalised3();
        sparks->StartScaled(point.x, point.y, point.z, direction.x, direction.y, direction.z, kSparksScale);
    }
}

// Leaves m_debris alone, so calling this at the start of Tick doesn't lose sparks still waiting
// for LayStrips.
void CarWheelEffects::Hide()
{
    for (WheelEffectSet& set : m_wheels)
        set.Hide();
    m_exhausts.Hide();
}

void CarWheelEffects::ReleaseAll()
{
    VisualEffectsManager* const manager = GetWheelEffectsManager();
    for (WheelEffectSet& set : m_wheels)
    {
        set.Hide();
        set.Release(manager);
    }
    m_exhausts.Hide();
    m_exhausts.Release(manager);
}

// Counts only effects kept in the wheel sets and exhausts. Sparks are started and not stored, and
// a pending debris flag doesn't count.
bool CarWheelEffects::HoldsAny() const
{
    for (const WheelEffectSet& set : m_wheels)
        if (set.HoldsAny())
            return true;
    return m_exhausts.HoldsAny();
}
