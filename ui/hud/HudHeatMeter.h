#pragma once

#include <array>
#include <cstdint>

class OverlaySet;
struct OverlayItem;

/// The police heat meter: a frame and two rows of 20 segments. Segments light at once in red or
/// yellow and fade to transparent over 20 refreshes when they go out.
class HudHeatMeter
{
public:
    static constexpr int32_t kRowCount = 2;
    static constexpr int32_t kSegmentsPerRow = 20;
    static constexpr float kFadeStep = 0.05f;
    static constexpr float kDimAlpha = 0.4f;

    using Colour = std::array<float, 4>;
    static constexpr Colour kRed{1.0f, 0.0f, 0.0f, 1.0f};
    static constexpr Colour kDimRed{1.0f, 0.0f, 0.0f, kDimAlpha};
    static constexpr Colour kYellow{1.0f, 1.0f, 0.0f, 1.0f};
    static constexpr Colour kClear{0.0f, 0.0f, 0.0f, 0.0f};

    /// The frame sprite and the ids of the first segment of each row (the rest follow in order).
    HudHeatMeter(OverlaySet& set, int32_t frameId, const int32_t (&firstSegmentIds)[kRowCount]);

    /// The felony readings: a, b and c each light a count of segments, the flag dims the meter.
    void SetValues(float a, float b, float c, bool flag, bool inVehicle);
    /// Every segment moves one step from its old colour toward its new one.
    void Refresh();

    /// The segments a reading lights: 20 at 1, integer part of v x 20 + 1 inside (0, 1), else 0.
    static int32_t CountOf(float value);
    bool IsLit(int32_t row, int32_t index) const { return m_rows[row][index].m_lit; }
    const OverlayItem* GetFrame() const { return m_frame; }

private:
    struct Segment
    {
        OverlayItem* m_item = nullptr;
        Colour m_from{};
        Colour m_to{};
        float m_phase = 0.0f;
        bool m_lit = false;
    };

    void ReleaseAll();
    void Light(int32_t row, int32_t count, const Colour& colour);

    OverlayItem* m_frame = nullptr;
    Segment m_rows[kRowCount][kSegmentsPerRow];
};
