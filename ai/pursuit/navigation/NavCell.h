#pragma once

#include <cstdint>

/// One cell of the navigation grid: its centre, column and row in its region's map, the region,
/// the class of ground it was reached as (7 matches any), the direction it was entered in (6 none),
/// the last turn the cell search took into it and the trail it lies on (255 none).
struct NavCell
{
    static constexpr uint8_t kAnyClass = 7;
    static constexpr uint8_t kNoDirection = 6;
    static constexpr uint8_t kNoTrail = 255;

    float m_x = 0.0f;
    float m_z = 0.0f;
    int32_t m_column = 0;
    int32_t m_row = 0;
    int32_t m_region = -1;
    uint8_t m_class = kAnyClass;
    uint8_t m_direction = kNoDirection;
    int8_t m_turn = 0;
    uint8_t m_trail = kNoTrail;

    /// Same place; classes and directions agree or either is open.
    bool Matches(const NavCell& other) const
    {
        return m_region == other.m_region && m_column == other.m_column && m_row == other.m_row &&
               (m_class == other.m_class || m_class == kAnyClass || other.m_class == kAnyClass) &&
               (m_direction == other.m_direction || m_direction == kNoDirection || other.m_direction == kNoDirection);
    }
};
