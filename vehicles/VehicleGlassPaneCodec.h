#pragma once

#include "core/maths/Vector4.h"
#include "vehicles/VehicleModelResource.h"

#include <cstdint>

/// A glass pane of a vehicle model as the game uses it: where it lies (metres, vehicle space) while
/// its panel is whole and when fully deformed, its normals in both, its kind (0 a lamp cover,
/// otherwise a window) and where across the panel it lies (0 side A to 1 side B).
struct GlassPaneGeometry
{
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_deformedPosition{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_normal{0.0f, 0.0f, 0.0f, 0.0f};
    Vector4 m_deformedNormal{0.0f, 0.0f, 0.0f, 0.0f};
    uint8_t m_kind = 0;
    float m_sideRatio = 0.0f;
};

/// Packed positions: x and y in signed 10-bit steps of 3/512 m (bits 0-9 and 10-19), z in signed
/// 12-bit steps of 15/2048 m (bits 20-31). Normals: each component a byte b read as (b/255 - 0.5) x 2.
/// The side ratio is an unsigned 16-bit fraction of 65536.
GlassPaneGeometry DecodeGlassPane(const VehicleGlassPane& pane);
/// The record the builder writes; values beyond the packed ranges are clamped to them.
VehicleGlassPane EncodeGlassPane(const GlassPaneGeometry& geometry);
Vector4 DecodePanePosition(uint32_t packed);
uint32_t EncodePanePosition(const Vector4& position);
