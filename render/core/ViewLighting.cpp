/*
 * Sorts shadow directions by their dominant axis and works out how far a shadow volume is
 * stretched, from the arguments alone.
 */
#include "render/core/ViewLighting.h"

#include <algorithm>
#include <cmath>

namespace
{
/// Extra length of type-5 models, of models above the ground and of models on it, units.
constexpr float kShortMargin = 5.0f;
constexpr float kRaisedMargin = 2.0f;
constexpr float kGroundedMargin = 20.0f;
/// Height a type-6 model's extrusion is made for, units.
constexpr float kFlatHeight = 3.0f;
} // namespace

ShadowAxis ShadowAxis::FromShadowDirection(const Vector4& shadowDirection)
{
    const Vector4 cast = shadowDirection.Negate3();
    const float ax = std::fabs(cast.x);
    const float ay = std::fabs(cast.y);
    const float az = std::fabs(cast.z);
    ShadowAxis result;
    float component = 0.0f;
    // The strict comparisons mean a tie for the largest, such as (1, -1, 0), and a zero or NaN
    // vector leave both fields 0.
    if (ax > ay && ax > az)
    {
        result.m_axis = kX;
        component = cast.x;
    }
    else if (ay > ax && ay > az)
    {
        result.m_axis = kY;
        component = cast.y;
    }
    else if (az > ax && az > ay)
    {
        result.m_axis = kZ;
        component = cast.z;
    }
    result.m_negative = component < 0.0f ? result.m_axis : 0;
    return result;
}

float ShadowExtrusionLength(const Vector4& boxSize, uint32_t modelType, float positionY, float shadowDirectionY)
{
    using namespace ShadowExtrusion;
    float d = std::fabs(shadowDirectionY);
    // The negated test sends a NaN direction to the minimum too.
    if (!(d >= kMinDirectionY))
        d = kMinDirectionY;
    const float largest = std::max({boxSize.x, boxSize.y, boxSize.z});
    // With a vertical share of 1, a 2 × 4 × 3 box of an ordinary type reaches 4 + 20 = 24 at y = 0
    // and 4 + 2 = 6 at y = 1. With a share of 0.1 on the ground, 40 + 20 = 60 is cut to 35.
    float length;
    float limit = kLimit;
    if (modelType == kModelTypeShort)
    {
        length = std::fabs(largest / d) + kShortMargin;
        limit = kShortLimit;
    }
    else if (modelType == kModelTypeFlat)
        length = std::fabs(kFlatHeight / d);
    else if (positionY == 0.0f)
        length = std::fabs(boxSize.y / d) + kGroundedMargin;
    else
        length = std::fabs(largest / d) + kRaisedMargin;
    // A NaN size gives the limit too.
    return length <= limit ? length : limit;
}
