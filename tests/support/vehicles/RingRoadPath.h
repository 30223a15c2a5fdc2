#pragma once

// The ring road of the builder's city as scripted drives follow it: from the level's start west
// to the next corner and north beyond it.
#include "core/maths/Vector4.h"

#include <algorithm>
#include <cmath>

constexpr float kRingRoadQuarterTurn = 1.5707964f;

/// The ring road's centre line from the start west to the next corner and north beyond it, the
/// corner rounded so that a car can follow it; positions along it are lengths from the start.
class RingRoadPath
{
public:
    static constexpr float kCornerRadius = 16.0f;

    /// `cornerRadius`: the corner's arc on the centre line.
    explicit RingRoadPath(float halfSide, float cornerRadius = kCornerRadius)
        : m_halfSide(halfSide), m_radius(cornerRadius), m_straight(halfSide - cornerRadius),
          m_arc(kRingRoadQuarterTurn * cornerRadius), m_centreX(-halfSide + cornerRadius),
          m_centreZ(-halfSide + cornerRadius)
    {
    }

    /// Where the corner's arc begins and ends.
    float CornerStart() const { return m_straight; }
    float CornerEnd() const { return m_straight + m_arc; }

    Vector4 PointAt(float s) const
    {
        if (s <= m_straight)
            return {-s, 0.0f, -m_halfSide, 1.0f};
        if (s <= CornerEnd())
        {
            const float angle = (s - m_straight) / m_radius;
            return {m_centreX - m_radius * std::sin(angle), 0.0f, m_centreZ - m_radius * std::cos(angle), 1.0f};
        }
        return {-m_halfSide, 0.0f, m_centreZ + (s - CornerEnd()), 1.0f};
    }

    /// The position along the path of the path's point nearest (x, z).
    float Nearest(float x, float z) const
    {
        if (x >= m_centreX)
            return std::max(-x, 0.0f);
        if (z >= m_centreZ)
            return CornerEnd() + (z - m_centreZ);
        const float angle = std::atan2(m_centreX - x, m_centreZ - z);
        return m_straight + m_radius * std::clamp(angle, 0.0f, kRingRoadQuarterTurn);
    }

private:
    float m_halfSide;
    float m_radius;
    float m_straight;
    float m_arc;
    float m_centreX;
    float m_centreZ;
};
