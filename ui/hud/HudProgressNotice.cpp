/*
 * Runs a timed notice: Signal shows the sprite and stamps the start time, Update hides it when the
 * time is up, and Pulse animates its alpha per drawn frame. Signal and Update must be given the
 * same clock.
 */
#include "ui/hud/HudProgressNotice.h"

#include "control/input/Rumble.h"
#include "core/registry/ServiceTable.h"
#include "ui/hud/OverlaySet.h"

#include <cmath>

HudProgressNotice::HudProgressNotice(OverlaySet& set, int32_t spriteId, int32_t era)
    : m_sprite(set.FindSprite(spriteId)), m_bankSlot(era == 0 ? kBankSlotThen : kBankSlotNow)
{
}

HudProgressNotice::~HudProgressNotice()
{
    m_sound.Stop();
}

void HudProgressNotice::Signal(float seconds)
{
    // Without the sprite the whole notice is dropped, sound and pad pulse included.
    if (m_sprite == nullptr)
        return;
    m_sprite->m_visible = true;
    m_sprite->m_colour[3] = 1.0f;
    m_startSeconds = seconds;
    if (Rumble* rumble = GetService<Rumble>(EService_Rumble))
        rumble->PlayHudPulse(0);
    m_sound.Play(m_bankSlot, 0, 1.0f, 1.0f);
}

void HudProgressNotice::Hide()
{
    if (m_sprite != nullptr)
        m_sprite->m_visible = false;
}

bool HudProgressNotice::IsShown() const
{
    return m_sprite != nullptr && m_sprite->m_visible;
}

void HudProgressNotice::Update(float seconds)
{
    if (IsShown() && seconds - m_startSeconds >= kShownSeconds)
        Hide();
}

void HudProgressNotice::Pulse()
{
    // The phase runs from -1 up to 1 and wraps by 2, so its absolute value fades 1 to 0 and back
    // in about 20 frames.
    m_phase += kPulseStep;
    if (m_phase >= 1.0f)
        m_phase -= 2.0f;
    if (m_sprite != nullptr)
        m_sprite->m_colour[3] = std::fabs(m_phase);
}
