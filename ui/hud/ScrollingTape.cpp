/*
 * Slides one sprite's texture window along a tape: SetValue jumps there, while SetTarget leaves
 * Refresh to approach step by step.
 */
#include "ui/hud/ScrollingTape.h"

#include "ui/hud/OverlaySet.h"

ScrollingTape::ScrollingTape(OverlaySet& set, int32_t spriteId, float maximum) : m_sprite(set.FindSprite(spriteId))
{
    // The width is taken before the first Refresh, which overwrites both edges and rebuilds the
    // right one from it.
    if (m_sprite != nullptr)
        m_textureWidth = m_sprite->m_uv[2] - m_sprite->m_uv[0];
    m_value.m_rise = kRate;
    m_value.m_fall = kRate;
    m_value.m_minimum = 0.0f;
    m_value.m_maximum = maximum;
}

void ScrollingTape::SetValue(float value)
{
    m_value.SetTarget(value);
    m_value.m_current = m_value.m_target;
}

void ScrollingTape::Refresh()
{
    const float current = m_value.Update();
    if (m_sprite == nullptr)
        return;
    m_sprite->m_uv[0] = current * kStepPerUnit + kBaseOffset;
    m_sprite->m_uv[2] = m_sprite->m_uv[0] + m_textureWidth;
}
