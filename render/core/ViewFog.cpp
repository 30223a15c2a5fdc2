/*
 * Converts a view's fog settings into a fog block and a distance range into four shader-style
 * coefficients.
 */
#include "render/core/ViewFog.h"

#include "render/effects/PacketComponent.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kPercent = 0.01f;
} // namespace

namespace ViewFogMaths
{
void StoreFog(const ViewFog& fog, FogBlock& block)
{
    block.m_fogStart = fog.m_nearDistance + kNearDistanceOffset;
    block.m_fogNear = fog.m_nearValue;
    block.m_fogEnd = fog.m_farDistance * kFarDistanceScale;
    block.m_fogClamp = fog.m_farValue * kFarValueScale;
    block.m_colour = fog.m_colour;
}
} // namespace ViewFogMaths

Vector4 FogParamsFromRange(float start, float end, float clamp)
{
    float span = end - start;
    // The negated test also catches a NaN span, which a plain less-than would let through to the
    // division.
    if (!(std::fabs(span) >= ViewFogMaths::kMinFogSpan))
        span = ViewFogMaths::kMinFogSpan;
    const float k = 1.0f / span;
    const float c = std::clamp(clamp * kPercent, 0.0f, 1.0f);
    // x * d + y equals (end - d) / span: 1 at start, 0 at end. Start 100, end 300 and clamp 50
    // give -0.005, 1.5 and 0.5.
    return {-k, end * k, 1.0f - c, ViewFogMaths::kFogParamsW};
}
