/*
 * Packs static instances into 16-byte records and turns the records back into world matrices.
 * Encode rounds and clamps each field into its bits, and the decoders undo this with the same
 * zeros and scales, so both sides must change together. Bit 31 of word 1 decides how word 0 is
 * read. WorldProp goes through the physics world's matrix cache for unpacked records.
 */
#include "world/static/PackedPlacement.h"

#include "core/maths/PackedQuaternion.h"
#include "physics/world/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
uint32_t PackUnit(float value)
{
    // -1, 0 and 1 become 0, 32767 and 65534; the upper clamp keeps the code inside 16 bits, and
    // NaN or infinity gives the code of 0.
    const float scaled = std::round(value * PackedPlacement::kRotationScale) + float(PackedPlacement::kRotationZero);
    return uint32_t(std::clamp(std::isfinite(scaled) ? scaled : float(PackedPlacement::kRotationZero), 0.0f,
                               2.0f * float(PackedPlacement::kRotationZero)));
}

uint32_t PackFixed(float value, float scale, uint32_t zero, uint32_t mask)
{
    // With scale 64 and zero 368640, 10.0 becomes 640 + 368640 = 369280.
    const float scaled = std::round(value * scale) + float(zero);
    if (!std::isfinite(scaled))
        return zero;
    return uint32_t(std::clamp(scaled, 0.0f, float(mask)));
}

float UnpackUnit(uint32_t value)
{
    return (float(value) - float(PackedPlacement::kRotationZero)) / PackedPlacement::kRotationScale;
}
} // namespace

void PackedPlacement::GetRotation(float& cosine, float& sine) const
{
    cosine = UnpackUnit(m_rotation >> 16);
    sine = UnpackUnit(m_rotation & 0xFFFF);
    // Of the codes Encode writes only 65534 passes, since 65533 decodes to about 0.99997. Rounding
    // can leave a small sine beside that cosine; clearing it keeps the rows at unit length.
    if (cosine > kIdentityCosine)
    {
        cosine = 1.0f;
        sine = 0.0f;
    }
}

Vector4 PackedPlacement::GetPosition() const
{
    return {(float(m_x & kHorizontalMask) - float(kHorizontalZero)) / kHorizontalScale,
            (float(m_y & kHeightMask) - float(kHeightZero)) / kHeightScale,
            (float(m_z & kHorizontalMask) - float(kHorizontalZero)) / kHorizontalScale, 1.0f};
}

void PackedPlacement::GetMatrix(Matrix44& out) const
{
    float c = 1.0f;
    float s = 0.0f;
    GetRotation(c, s);
    out.m_rows[0] = {c, 0.0f, s, 0.0f};
    out.m_rows[1] = {0.0f, 1.0f, 0.0f, 0.0f};
    out.m_rows[2] = {-s, 0.0f, c, 0.0f};
    out.m_rows[3] = GetPosition();
}

void PackedPlacement::DecodeMatrix(Matrix44& out) const
{
    if (IsPacked())
    {
        GetMatrix(out);
        return;
    }
    out = Matrix44::FromQuaternionAndPosition(UnpackQuaternion32(m_rotation), GetPosition());
}

PackedPlacement PackedPlacement::Encode(const PlacementFields& fields)
{
    PackedPlacement out{};
    const float angle = std::isfinite(fields.m_angle) ? fields.m_angle : 0.0f;
    out.m_rotation = fields.m_packed ? PackUnit(std::cos(angle)) << 16 | PackUnit(std::sin(angle))
                                     : PackQuaternion32(fields.m_orientation);
    out.m_x = PackFixed(fields.m_x, kHorizontalScale, kHorizontalZero, kHorizontalMask) |
              (fields.m_packed ? kPackedFlag : 0u);
    // A number too large stops at its field's top value: index 2000 becomes 1023 instead of
    // running into the table bits.
    out.m_y = PackFixed(fields.m_y, kHeightScale, kHeightZero, kHeightMask) |
              std::min(fields.m_modelIndex, kModelIndexMask) << kModelIndexShift |
              std::min(fields.m_modelTable, kModelTableMask) << kModelTableShift;
    out.m_z = PackFixed(fields.m_z, kHorizontalScale, kHorizontalZero, kHorizontalMask) |
              std::min(fields.m_chainNext, kChainMask) << kChainShift;
    return out;
}

void WorldProp::GetMatrix(const PackedPlacement& placement, Matrix44& out)
{
    if (placement.IsPacked())
    {
        placement.GetMatrix(out);
        return;
    }
    // The cache is asked by the record's address, so pass the record in its block, not a copy.
    const Matrix44* const cached = PhysicsWorld::GetCachedItemMatrix(&placement);
    if (cached != nullptr)
        out = *cached;
    else
        placement.DecodeMatrix(out);
}

void WorldProp::DecodeItemMatrix(const void* item, Matrix44& out)
{
    PackedPlacement placement;
    std::memcpy(&placement, item, sizeof(placement));
    placement.DecodeMatrix(out);
}
