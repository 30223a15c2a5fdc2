#pragma once

#include <cstdint>

class OverlaySet;
struct OverlayItem;

/// Five panel sprites laid out in columns across the screen by one of five layouts.
class HudPanelStrip
{
public:
    static constexpr int32_t kPanelCount = 5;
    static constexpr int32_t kLayoutCount = 5;
    static constexpr float kColumnWidth = 0.25f;
    static constexpr float kColumnMargin = 0.0075f;
    static constexpr float kPanelWidth = 0.1796875f;

    HudPanelStrip(OverlaySet& set, const int32_t (&ids)[kPanelCount]);

    /// Layouts outside 0-4 change nothing.
    void SetLayout(int32_t layout);
    const OverlayItem* GetPanel(int32_t index) const { return m_panels[index]; }

private:
    OverlayItem* m_panels[kPanelCount] = {};
};
