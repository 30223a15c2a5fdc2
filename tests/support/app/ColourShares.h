#pragma once

// A colour as each channel's share of its brightness (red, green, blue): lighting changes how
// bright a surface is drawn, not which channel leads by how much, so a picture test compares these.
#include <algorithm>
#include <cmath>
#include <cstdint>

struct ColourShares
{
    float m_shares[3] = {};

    static ColourShares OfArgb(uint32_t argb)
    {
        return Of(float((argb >> 16) & 0xFFu), float((argb >> 8) & 0xFFu), float(argb & 0xFFu));
    }
    static ColourShares OfPixel(const uint8_t* rgba) { return Of(float(rgba[0]), float(rgba[1]), float(rgba[2])); }
    static ColourShares Of(float red, float green, float blue)
    {
        const float sum = std::max(red + green + blue, 1.0f);
        return ColourShares{{red / sum, green / sum, blue / sum}};
    }
    /// The largest difference of one channel's share.
    float FurthestFrom(const ColourShares& other) const
    {
        float furthest = 0.0f;
        for (int c = 0; c < 3; ++c)
            furthest = std::max(furthest, std::fabs(m_shares[c] - other.m_shares[c]));
        return furthest;
    }
};
