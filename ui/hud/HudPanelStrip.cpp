/*
 * Looks up five sprites once, then switches layouts by rewriting elements 0 and 2 of each one's
 * m_uv.
 */
#include "ui/hud/HudPanelStrip.h"

#include "ui/hud/OverlaySet.h"

namespace
{
/// The column of each panel, per layout.
constexpr int32_t kColumns[HudPanelStrip::kLayoutCount][HudPanelStrip::kPanelCount] = {
    {2, 2, 2, 2, 2}, {1, 1, 1, 1, 1}, {1, 1, 0, 1, 1}, {1, 0, 0, 0, 1}, {0, 0, 0, 0, 0}};
}

HudPanelStrip::HudPanelStrip(OverlaySet& set, const int32_t (&ids)[kPanelCount])
{
    for (int32_t i = 0; i < kPanelCount; ++i)
        m_panels[i] = set.FindSprite(ids[i]);
}

void HudPanelStrip::SetLayout(int32_t layout)
{
    if (layout < 0 || layout >= kLayoutCount)
        return;
    for (int32_t i = 0; i < kPanelCount; ++i)
    {
        if (m_panels[i] == nullptr)
            continue;
        // Layout 3 puts panel 0 in column 1, so its pair becomes 0.25 + 0.0075 = 0.2575 and 0.2575
        // + 0.1796875 = 0.4371875.
        m_panels[i]->m_uv[0] = float(kColumns[layout][i]) * kColumnWidth + kColumnMargin;
        m_panels[i]->m_uv[2] = m_panels[i]->m_uv[0] + kPanelWidth;
    }
}
