/*
 * Turns impacts, blasts and explosions into a camera shake with optional pad rumble and screen
 * effects. Each entry point starts the shared m_shake first and plays the rumble last. Given a
 * position, blasts and explosions are attenuated by its distance from m_worldMatrix, the last
 * published camera matrix, and one that doesn't reach the camera leaves the current shake
 * untouched.
 */
#include "control/camera/modes/MainCamera.h"

#include "control/camera/CameraEffectManager.h"
#include "control/camera/MissionScreenFades.h"
#include "control/camera/ScreenFade.h"
#include "control/camera/modes/SlowMotionFlash.h"
#include "control/input/Rumble.h"
#include "core/registry/ServiceTable.h"

namespace
{
constexpr float kImpactShakeSeconds = 0.4f;
/// An explosion is in view when its direction from the camera lies this close to the view's.
constexpr float kInViewDot = 0.7742f;
constexpr float kExplosionFlashSeconds = 0.8f;
constexpr float kExplosionSlowSeconds = 1.0f;

void PlayShakeRumble(bool rumble)
{
    if (!rumble)
        return;
    if (auto* pad = GetService<Rumble>(EService_Rumble))
        pad->PlayShakePreset(0);
}

// A duration that SlowMotionFlash rejects, or a missing effect manager, adds no effect; the
// caller's shake and rumble still go ahead.
void AddSlowMotionFlash(float duration)
{
    if (!SlowMotionFlash::IsRunnable(duration))
        return;
    if (auto* effects = GetService<CameraEffectManager>(EService_CameraEffectManager))
        (void)effects->AddEffect(SlowMotionFlash(duration), false, ECameraEffectKind_RealTime);
}
} // namespace

void MainCamera::StartImpactShake(int32_t flash, float amplitude, float duration, float rumble)
{
    // The shake's length is fixed here; `duration` only times the flash.
    m_shake.Start(kImpactShakeSeconds, amplitude, 0.0f);
    if (flash != 0)
        AddSlowMotionFlash(duration);
    PlayShakeRumble(rumble != 0.0f);
}

void MainCamera::StartBlastShake(const Vector4* position, float amplitude, float duration, bool rumble)
{
    if (position != nullptr)
    {
        const ShakeAttenuation attenuation = ShakeAttenuation::At(m_worldMatrix.m_rows[3], *position);
        if (!attenuation.m_reaches)
            return;
        // The caller's values are scaled, so amplitude 2 with a factor of 0.5 shakes at 1.
        amplitude *= attenuation.m_amplitude;
        duration *= attenuation.m_duration;
    }
    m_shake.Start(duration, amplitude, 0.0f);
    PlayShakeRumble(rumble);
}

void MainCamera::StartExplosionShake(bool flash, const Vector4* position, float amplitude, bool rumble, float duration)
{
    ShakeAttenuation attenuation;
    if (position != nullptr)
    {
        attenuation = ShakeAttenuation::At(m_worldMatrix.m_rows[3], *position);
        if (!attenuation.m_reaches)
            return;
        // Here the attenuation replaces the caller's values, which count only when there is no
        // position.
        amplitude = attenuation.m_amplitude;
        duration = attenuation.m_duration;
    }
    m_shake.Start(duration, amplitude, 0.0f);
    // A mission's screen fade keeps the screen to itself.
    if (flash && !MissionScreenFades::IsAnyRunning())
    {
        if (position == nullptr)
        {
            AddSlowMotionFlash(kExplosionSlowSeconds);
        }
        else
        {
            Vector4 toBlast = position->Subtract(m_worldMatrix.m_rows[3]);
            const float length = toBlast.Length3();
            const Vector4 view = m_worldMatrix.m_rows[2].Scale3(-1.0f);
            // The camera looks along its negated third row, and the threshold allows about 39
            // degrees off that axis. The length test prevents a division by zero when the
            // explosion is exactly at the camera, which then gets no flash.
            if (length > 0.0f && toBlast.Scale3(1.0f / length).Dot3(view) > kInViewDot)
            {
                // The fade takes the same attenuated strength as the shake.
                const float l = attenuation.m_amplitude;
                if (auto* effects = GetService<CameraEffectManager>(EService_CameraEffectManager))
                    (void)effects->AddEffect(ScreenFade(l, l, l, kExplosionFlashSeconds, true), false,
                                             ECameraEffectKind_RealTime);
            }
        }
    }
    PlayShakeRumble(rumble);
}
