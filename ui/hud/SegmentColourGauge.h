#pragma once

#include "ui/hud/HudGauge.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class OverlaySet;
struct OverlayItem;

/// A gauge with an indicator and a row of segments that light in a fixed colour up to the value and
/// keep the colours they were built with beyond it.
class SegmentColourGauge
{
public:
    static constexpr std::array<float, 4> kLitColour{0.5f, 1.0f, 1.0f, 1.0f};

    SegmentColourGauge(std::unique_ptr<HudGauge> gauge, OverlaySet& set, int32_t indicatorId,
                       const int32_t* segmentIds, int32_t segmentCount, float valuePerSegment);

    void SetValue(bool shown, float value);
    void Refresh();

    HudGauge& GetGauge() { return *m_gauge; }
    bool IsShown() const { return m_shown; }

private:
    struct Segment
    {
        OverlayItem* m_sprite = nullptr;
        std::array<float, 4> m_builtColour{1.0f, 1.0f, 1.0f, 1.0f};
    };

    std::unique_ptr<HudGauge> m_gauge;
    OverlayItem* m_indicator = nullptr;
    std::vector<Segment> m_segments;
    float m_valuePerSegment = 1.0f;
    bool m_shown = false;
};
