/*
 * Wraps an inner tracking camera and lays its own eased game speed and blur over that camera's
 * view. Attach builds the inner camera and hides the HUD; SetPressure and SetTargets move only the
 * targets, which Update approaches and ApplyToView blends between steps. The destructor undoes the
 * hiding and deletes the inner camera, which this one owns.
 */
#include "control/camera/modes/ThrillCamera.h"

#include "control/camera/modes/CameraProfile.h"
#include "control/camera/modes/CameraSupport.h"
#include "control/camera/modes/CameraViewParameters.h"
#include "control/camera/modes/ScriptedCameras.h"
#include "core/maths/ScalarFunctions.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ServiceTable.h"
#include "ui/hud/OverlayManager.h"

namespace
{
/// The inner camera: twice the zoom, no effect of its own, a little above the vehicle.
constexpr TrackingCameraValues kThrillView{2.0f, 0.0f, 1.0f, 0.5f};

void ShowHud(bool visible)
{
    if (auto* overlays = GetService<OverlayManager>(EService_OverlayManager))
    {
        overlays->ChangeHudScreenVisibility(visible);
        overlays->ChangeVisibility(visible);
    }
}
} // namespace

ThrillCamera::~ThrillCamera()
{
    if (m_hudHidden)
        ShowHud(true);
    if (m_inner != nullptr)
        DeleteObject(static_cast<CameraMode*>(m_inner));
}

float ThrillCamera::SpeedCurve(float pressure) const
{
    // Full pressure gives 1, half gives 0.6 and none gives 0.2; with the switch off the speed
    // stays 1.
    return m_pressureSwitch ? 1.0f - (1.0f - pressure) * (1.0f - kSlowest) : 1.0f;
}

float ThrillCamera::EffectCurve(float pressure) const
{
    // Runs opposite to the speed: no blur at full pressure, all of it at none.
    return m_pressureSwitch ? m_blur * (1.0f - pressure) : m_blur;
}

void ThrillCamera::AttachWithPressure(VehicleBody* vehicle, float pressure)
{
    const CameraProfile& profile = CameraProfile::Get();
    // Both settings must be stored before the curves below use them; later SetPressure calls work
    // with these stored values.
    m_blur = profile.GetThrillMotionBlur();
    m_pressureSwitch = profile.IsThrillPressureSwitchOn();
    Attach(vehicle, SpeedCurve(pressure), EffectCurve(pressure));
}

void ThrillCamera::Attach(VehicleBody* vehicle, float gameSpeed, float effect)
{
    m_vehicle = vehicle;
    if (m_inner != nullptr)
        DeleteObject(static_cast<CameraMode*>(m_inner));
    m_inner = vehicle != nullptr ? CreateVehicleCamera(*vehicle, kThrillView) : nullptr;
    // Current, previous and target start equal, so the shot opens at its speed without easing in.
    m_previousSpeed = m_speed = m_speedTarget = gameSpeed;
    m_previousEffect = m_effect = m_effectTarget = effect;
    // Only a HUD that is shown is hidden, so that only a HUD this camera hid is shown again.
    const OverlayManager* const overlays = GetService<OverlayManager>(EService_OverlayManager);
    if (!m_hudHidden && overlays != nullptr && overlays->IsVisible())
    {
        ShowHud(false);
        m_hudHidden = true;
    }
}

void ThrillCamera::SetPressure(float pressure)
{
    SetTargets(SpeedCurve(pressure), EffectCurve(pressure));
}

void ThrillCamera::SetTargets(float gameSpeed, float effect)
{
    m_speedTarget = gameSpeed;
    m_effectTarget = effect;
}

void ThrillCamera::GetMatrix(Matrix44& out) const
{
    if (m_inner != nullptr)
        m_inner->GetMatrix(out);
    else
        out = Matrix44::Identity();
}

void ThrillCamera::Update()
{
    m_previousSpeed = m_speed;
    m_previousEffect = m_effect;
    // Covers a tenth of the remaining gap: from 1 towards 0.2 it gives 0.92, then 0.848.
    m_speed += (m_speedTarget - m_speed) * kEase;
    m_effect += (m_effectTarget - m_effect) * kEase;
    if (m_inner != nullptr)
        m_inner->Update();
}

void ThrillCamera::ApplyToView(CameraViewParameters& view)
{
    if (m_inner != nullptr)
        m_inner->ApplyToView(view);
    const float fraction = CameraClockFraction();
    // Must follow the inner camera's call, which writes these same two fields.
    view.m_effectAmount = Lerp(m_previousEffect, m_effect, fraction);
    view.m_gameSpeedFactor = Lerp(m_previousSpeed, m_speed, fraction);
}
