/*
 * Draws the saving sprite itself, with an alpha that follows a running phase.
 */
#include "ui/hud/HudSaveIndicator.h"

#include "ui/hud/OverlaySet.h"

#include <cmath>

HudSaveIndicator::HudSaveIndicator(OverlaySet& set)
    : m_set(&set), m_spriteA(set.FindSprite(kSpriteA)), m_spriteB(set.FindSprite(kSpriteB))
{
    // Both are drawn here, never by the overlay set's pass.
    if (m_spriteA != nullptr)
        m_spriteA->m_visible = false;
    if (m_spriteB != nullptr)
        m_spriteB->m_visible = false;
}

void HudSaveIndicator::Draw(RenderView& view, bool saving)
{
    // The phase advances even when nothing is being saved, so the pulse does not restart with each
    // save. Its absolute value falls from 1 to 0 and climbs back.
    m_phase += kPulseStep;
    if (m_phase >= 1.0f)
        m_phase = -1.0f;
    if (!saving || m_spriteA == nullptr)
        return;
    m_spriteA->m_colour[3] = std::fabs(m_phase);
    m_set->DrawItem(view, *m_spriteA);
}
