/*
 * Converts glass panes between the packed record of a model resource and floating-point geometry.
 * DecodeGlassPane and EncodeGlassPane handle the whole record and leave positions and normals to
 * the helpers, which are mirror images of each other. Encoding rounds to the nearest step and
 * clamps, so a decoded pane packs back to the same bits, while other values return only to within
 * the step or the range limit.
 */
#include "vehicles/VehicleGlassPaneCodec.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kPlaneStep = 3.0f / 512.0f;
constexpr float kDepthStep = 15.0f / 2048.0f;
constexpr float kRatioScale = 65536.0f;

/// The signed value of `bits` bits starting at `shift`.
int32_t SignedField(uint32_t word, int32_t shift, int32_t bits)
{
    const uint32_t field = (word >> shift) & ((1u << bits) - 1u);
    // Flipping the sign bit and subtracting its weight extends the sign: the 10-bit field 1023
    // becomes 511 - 512 = -1.
    const uint32_t sign = 1u << (bits - 1);
    return int32_t(field ^ sign) - int32_t(sign);
}

uint32_t PackField(float value, float step, int32_t bits)
{
    const int32_t limit = 1 << (bits - 1);
    // Ten bits hold -512 to 511, so an x of 5.0 (853 steps) is stored as 511, about 2.99.
    const int32_t steps = std::clamp(int32_t(std::lround(value / step)), -limit, limit - 1);
    // Without the mask a negative value's high bits would overwrite the neighbouring fields when
    // they are ORed together.
    return uint32_t(steps) & ((1u << bits) - 1u);
}

Vector4 DecodeNormal(const uint8_t (&bytes)[3])
{
    const auto component = [](uint8_t b) { return (float(b) / 255.0f - 0.5f) * 2.0f; };
    return {component(bytes[0]), component(bytes[1]), component(bytes[2]), 0.0f};
}

void EncodeNormal(const Vector4& normal, uint8_t (&out)[3])
{
    const auto byte = [](float v) {
        // Zero has no exact byte: 127.5 rounds to 128, which decodes to about 0.004.
        return uint8_t(std::clamp(std::lround((v * 0.5f + 0.5f) * 255.0f), 0L, 255L));
    };
    out[0] = byte(normal.x);
    out[1] = byte(normal.y);
    out[2] = byte(normal.z);
}
} // namespace

Vector4 DecodePanePosition(uint32_t packed)
{
    return {float(SignedField(packed, 0, 10)) * kPlaneStep, float(SignedField(packed, 10, 10)) * kPlaneStep,
            float(SignedField(packed, 20, 12)) * kDepthStep, 1.0f};
}

uint32_t EncodePanePosition(const Vector4& position)
{
    return PackField(position.x, kPlaneStep, 10) | PackField(position.y, kPlaneStep, 10) << 10 |
           PackField(position.z, kDepthStep, 12) << 20;
}

GlassPaneGeometry DecodeGlassPane(const VehicleGlassPane& pane)
{
    GlassPaneGeometry out;
    out.m_position = DecodePanePosition(pane.m_position);
    out.m_deformedPosition = DecodePanePosition(pane.m_deformedPosition);
    out.m_normal = DecodeNormal(pane.m_normal);
    out.m_deformedNormal = DecodeNormal(pane.m_deformedNormal);
    out.m_kind = pane.m_kind;
    out.m_sideRatio = float(pane.m_sideRatio) / kRatioScale;
    return out;
}

VehicleGlassPane EncodeGlassPane(const GlassPaneGeometry& geometry)
{
    VehicleGlassPane pane{};
    pane.m_position = EncodePanePosition(geometry.m_position);
    pane.m_deformedPosition = EncodePanePosition(geometry.m_deformedPosition);
    EncodeNormal(geometry.m_normal, pane.m_normal);
    EncodeNormal(geometry.m_deformedNormal, pane.m_deformedNormal);
    pane.m_kind = geometry.m_kind;
    // A ratio of 1 would need 65536, so it is stored as 65535.
    pane.m_sideRatio = uint16_t(std::clamp(std::lround(geometry.m_sideRatio * kRatioScale), 0L, 65535L));
    return pane;
}
