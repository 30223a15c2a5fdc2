#include "game/garage/CubeRoot.h"

#include <bit>
#include <cmath>
#include <cstdint>

float CubeRoot(float x)
{
    if (x == 0.0f || !std::isfinite(x))
        return x == 0.0f ? 0.0f : x;
    const float magnitude = std::fabs(x);
    // Dividing the exponent by three (with the bias put back) gives a guess within a few per cent.
    const uint32_t bits = (std::bit_cast<uint32_t>(magnitude) + 0x7F000000u) / 3u;
    float a = std::bit_cast<float>(bits);
    for (int step = 0; step < 2; ++step)
        a = magnitude / 3.0f / (a * a) + 2.0f * a / 3.0f;
    return x < 0.0f ? -a : a;
}
