/*
 * Draws a black full-screen quad whose alpha drops a little per update, until Update returns
 * false.
 */
#include "game/garage/GarageExitFade.h"

#include "control/camera/CameraEffectManager.h"
#include "control/camera/ScreenQuad.h"
#include "game/garage/GarageFlags.h"

bool GarageExitFade::Update()
{
    if (GarageFlags::IsFreezeCountdown())
        return true;
    // With the default duration of 1, each update takes 1/120 off, so about 120 unfrozen updates
    // clear the picture.
    m_alpha -= (1.0f / kUpdatesPerSecond) / m_duration;
    return m_alpha > 0.0f;
}

void GarageExitFade::Draw(ScreenQuad& quad)
{
    const float colour[4] = {0.0f, 0.0f, 0.0f, m_alpha > 0.0f ? m_alpha : 0.0f};
    quad.Draw(0.0f, 0.0f, 1.0f, 1.0f, colour, false);
}

GarageExitFade* GarageExitFade::AddTo(CameraEffectManager* effects)
{
    if (effects == nullptr)
        return nullptr;
    return effects->AddEffect(GarageExitFade{}, false, ECameraEffectKind_RealTime);
}
