/*
 * Wraps another gauge and colours a row of segments from its value. SetValue only stores the
 * indicator's visibility and passes a target on; sprites change in Refresh, which refreshes the
 * inner gauge before reading it.
 */
#include "ui/hud/SegmentColourGauge.h"

#include "ui/hud/OverlaySet.h"

#include <algorithm>

SegmentColourGauge::SegmentColourGauge(std::unique_ptr<HudGauge> gauge, OverlaySet& set, int32_t indicatorId,
                                       const int32_t* segmentIds, int32_t segmentCount, float valuePerSegment)
    : m_gauge(std::move(gauge)), m_indicator(set.FindSprite(indicatorId)), m_valuePerSegment(valuePerSegment)
{
    m_segments.resize(size_t(segmentCount));
    for (int32_t i = 0; i < segmentCount; ++i)
    {
        Segment& segment = m_segments[size_t(i)];
        segment.m_sprite = set.FindSprite(segmentIds[i]);
        // The built colour must be saved now, because Refresh writes over the sprite's own colour
        // and needs this copy to unlight the segment.
        if (segment.m_sprite != nullptr)
            std::copy(std::begin(segment.m_sprite->m_colour), std::end(segment.m_sprite->m_colour),
                      segment.m_builtColour.begin());
    }
}

void SegmentColourGauge::SetValue(bool shown, float value)
{
    m_shown = shown;
    m_gauge->SetTarget(value);
}

void SegmentColourGauge::Refresh()
{
    m_gauge->Refresh();
    if (m_indicator != nullptr)
        m_indicator->m_visible = m_shown;
    const float lit = m_gauge->GetValue() / m_valuePerSegment;
    for (size_t i = 0; i < m_segments.size(); ++i)
    {
        OverlayItem* const sprite = m_segments[i].m_sprite;
        if (sprite == nullptr)
            continue;
        // A segment that is only partly reached lights too: 25 at 10 per segment gives 2.5, so
        // segments 0, 1 and 2 are lit.
        const std::array<float, 4>& colour = float(i) < lit ? kLitColour : m_segments[i].m_builtColour;
        std::copy(colour.begin(), colour.end(), sprite->m_colour);
    }
}
