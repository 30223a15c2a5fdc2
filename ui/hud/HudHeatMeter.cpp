/*
 * Lights two rows of segments from the felony readings and fades out those that go dark. SetValues
 * first releases the lit segments, then lights the ones still wanted, which cancels their fade
 * before it shows. Refresh blends each segment from its old colour to its new one and advances the
 * fade, so the fade's speed depends on how often it is called.
 */
#include "ui/hud/HudHeatMeter.h"

#include "ui/hud/OverlaySet.h"

#include <algorithm>

HudHeatMeter::HudHeatMeter(OverlaySet& set, int32_t frameId, const int32_t (&firstSegmentIds)[kRowCount])
    : m_frame(set.FindSprite(frameId))
{
    for (int32_t row = 0; row < kRowCount; ++row)
    {
        for (int32_t i = 0; i < kSegmentsPerRow; ++i)
        {
            Segment& segment = m_rows[row][i];
            segment.m_item = set.FindItem(firstSegmentIds[row] + i);
            if (segment.m_item != nullptr)
                std::copy(kClear.begin(), kClear.end(), segment.m_item->m_colour);
        }
    }
}

int32_t HudHeatMeter::CountOf(float value)
{
    // A reading of 0.5 lights int(10) + 1 = 11 segments and 0.01 lights 1. Exactly 1 is handled
    // apart because the formula would give 21; readings above 1 light none.
    if (value == 1.0f)
        return kSegmentsPerRow;
    if (value > 0.0f && value < 1.0f)
        return int32_t(value * float(kSegmentsPerRow)) + 1;
    return 0;
}

void HudHeatMeter::ReleaseAll()
{
    for (auto& row : m_rows)
    {
        for (Segment& segment : row)
        {
            // Segments already fading are left alone, or each new reading would restart their
            // fade.
            if (!segment.m_lit)
                continue;
            if (segment.m_item != nullptr)
                std::copy(std::begin(segment.m_item->m_colour), std::end(segment.m_item->m_colour),
                          segment.m_from.begin());
            segment.m_to = kClear;
            segment.m_phase = 0.0f;
            segment.m_lit = false;
        }
    }
}

void HudHeatMeter::Light(int32_t row, int32_t count, const Colour& colour)
{
    for (int32_t i = 0; i < std::min(count, kSegmentsPerRow); ++i)
    {
        Segment& segment = m_rows[row][i];
        segment.m_from = colour;
        segment.m_to = colour;
        segment.m_phase = 0.0f;
        segment.m_lit = true;
        if (segment.m_item != nullptr)
        {
            std::copy(colour.begin(), colour.end(), segment.m_item->m_colour);
            segment.m_item->m_visible = true;
        }
    }
}

void HudHeatMeter::SetValues(float a, float b, float c, bool flag, bool inVehicle)
{
    ReleaseAll();
    if (flag)
    {
        Light(0, CountOf(b), kDimRed);
        if (m_frame != nullptr)
            m_frame->m_colour[3] = kDimAlpha;
        // While dimmed, the second row shows a in red and falls back to c in yellow; otherwise
        // that fallback belongs to the first row, below.
        if (a > 0.0f)
            Light(1, CountOf(a), kRed);
        else
            Light(1, CountOf(c), kYellow);
        return;
    }
    if (m_frame != nullptr)
        m_frame->m_colour[3] = 1.0f;
    if (b > 0.0f)
        Light(0, CountOf(b), kRed);
    else
        Light(0, CountOf(c), kYellow);
    if (inVehicle)
        Light(1, CountOf(a), kRed);
}

void HudHeatMeter::Refresh()
{
    for (auto& row : m_rows)
    {
        for (Segment& segment : row)
        {
            // The phase keeps growing past 1, so it is clamped here. A lit segment has equal end
            // colours, so its phase changes nothing.
            const float t = std::clamp(segment.m_phase, 0.0f, 1.0f);
            if (segment.m_item != nullptr)
            {
                for (size_t k = 0; k < 4; ++k)
                    segment.m_item->m_colour[k] = (1.0f - t) * segment.m_from[k] + t * segment.m_to[k];
            }
            segment.m_phase += kFadeStep;
        }
    }
}
