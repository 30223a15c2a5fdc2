/*
 * Shows digits and a row of segments for the same value, which the digit display holds, so both
 * parts are updated in one Refresh.
 */
#include "ui/hud/SegmentedDigitGauge.h"

#include "ui/hud/OverlaySet.h"

#include <cmath>

SegmentedDigitGauge::SegmentedDigitGauge(OverlaySet& set, const DigitDisplay::Setup& digits, const int32_t* segmentIds,
                                         int32_t segmentCount, float valuePerSegment)
    : m_digits(set, digits), m_valuePerSegment(valuePerSegment)
{
    m_segments.reserve(size_t(segmentCount));
    for (int32_t i = 0; i < segmentCount; ++i)
        m_segments.push_back(set.FindSprite(segmentIds[i]));
}

void SegmentedDigitGauge::Refresh()
{
    m_digits.Refresh();
    // Truncation keeps a part-filled segment hidden: 25 at 10 per segment gives 2, so only
    // segments 0 and 1 show.
    const float lit = std::trunc(m_digits.GetValue() / m_valuePerSegment);
    for (size_t i = 0; i < m_segments.size(); ++i)
    {
        if (m_segments[i] != nullptr)
            m_segments[i]->m_visible = float(i) < lit;
    }
}
