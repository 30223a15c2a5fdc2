/*
 * Packs entities into small records of 16-bit words and reads them back: a quantised position,
 * flag bits with class and variant, a rotation with three extents, and helpers for payload values.
 * Positions, extents, colours and scaled values are truncated and clamped to the range of their
 * code, so reading back gives a nearby value. The flags decide how the rest is read: the
 * local-form bit selects the position format and the class selects the range of type ids, so the
 * class has to be set before the type id.
 */
#include "world/static/PackedEntityRecord.h"

#include "core/maths/Matrix33.h"
#include "core/maths/PackedQuaternion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr uint32_t kRecordSizes[PackedEntityRecord::kClassCount] = {8,  10, 8,  12, 18, 18, 8,  22,
                                                                    16, 8,  8,  10, 12, 18, 18, 10};
constexpr uint32_t kLastTypeIds[PackedEntityRecord::kClassCount] = {1,   108, 201,  304,  408,  501,  601,  701,
                                                                    802, 901, 1001, 1104, 1201, 1302, 1402, 1511};

// A position code decodes as (code - origin) / scale. The local form spans -768 to about 792 on
// each axis, in steps of 1/42.
constexpr float kLocalOrigin = float(0x7E00);
constexpr float kLocalScale = 42.0f;
// The wide form spans -5760 to about 6155 in x and z with 18 bits each; its 12-bit height spans
// -100 to 215.
constexpr float kWideOrigin = 126720.0f;
constexpr float kWideScale = 22.0f;
constexpr float kHeightOrigin = 1300.0f;
constexpr float kHeightScale = 13.0f;
constexpr uint32_t kWideMax = (1u << 18) - 1;
constexpr uint32_t kHeightMax = 0xFFF;
constexpr float kExtentStepsPerUnit = 51.15f;
constexpr float kScaledFactor = 85.33203125f;
constexpr float kScaledStep = 0.011718929f;

/// trunc(value) clamped to [0, max]; NaN gives 0.
uint32_t ClampedCode(float value, uint32_t max)
{
    // Negated so that NaN, which fails the comparison, leaves here too.
    if (!(value > 0.0f))
        return 0;
    // Tested before the cast, because converting a float beyond the range of uint32_t is
    // undefined.
    if (value >= float(max))
        return max;
    return uint32_t(value);
}

// Expects orthonormal rows. The branch is chosen by the trace, or else by the largest diagonal
// element, so that the divisor s, four times the component being solved for, stays well above
// zero. The identity has trace 3, which gives s = 4 and w = 1.
Quaternion QuaternionFromRows(const Vector4 rows[3])
{
    const float m00 = rows[0].x, m01 = rows[0].y, m02 = rows[0].z;
    const float m10 = rows[1].x, m11 = rows[1].y, m12 = rows[1].z;
    const float m20 = rows[2].x, m21 = rows[2].y, m22 = rows[2].z;
    const float trace = m00 + m11 + m22;
    Quaternion q;
    if (trace > 0.0f)
    {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = Quaternion((m12 - m21) / s, (m20 - m02) / s, (m01 - m10) / s, 0.25f * s);
    }
    else if (m00 >= m11 && m00 >= m22)
    {
        const float s = std::sqrt(std::max(0.0f, 1.0f + m00 - m11 - m22)) * 2.0f;
        q = Quaternion(0.25f * s, (m01 + m10) / s, (m20 + m02) / s, (m12 - m21) / s);
    }
    else if (m11 >= m22)
    {
        const float s = std::sqrt(std::max(0.0f, 1.0f + m11 - m00 - m22)) * 2.0f;
        q = Quaternion((m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m20 - m02) / s);
    }
    else
    {
        const float s = std::sqrt(std::max(0.0f, 1.0f + m22 - m00 - m11)) * 2.0f;
        q = Quaternion((m20 + m02) / s, (m12 + m21) / s, 0.25f * s, (m01 - m10) / s);
    }
    return q.SetNormalised();
}

/// The row turned a quarter turn about an axis it does not lie along.
Vector4 QuarterTurn(const Vector4& row)
{
    // The y axis serves unless the row lies mostly along it; a nearly parallel axis would give a
    // cross product close to zero.
    const Vector4 axis = std::fabs(row.y) < 0.9f * row.Length3() ? Vector4(0.0f, 1.0f, 0.0f, 0.0f)
                                                                  : Vector4(1.0f, 0.0f, 0.0f, 0.0f);
    return axis.Cross(row);
}
} // namespace

// ---- Rotation and orientation -------------------------------------------------------------------

void PackedRotation::SetPacked(uint32_t packed)
{
    m_high = uint16_t(packed >> 16);
    m_low = uint16_t(packed & 0xFFFF);
}

Matrix44 PackedRotation::ToMatrix() const
{
    return Matrix44::FromQuaternionAndPosition(UnpackQuaternion32(Packed()), Vector4(0.0f, 0.0f, 0.0f, 1.0f));
}

// Treats v as a row vector: the result is the sum of the matrix rows weighted by x, y and z, so
// (1, 0, 0) yields row 0. The w component passes through unchanged.
Vector4 PackedRotation::RotateVector(const Vector4& v) const
{
    const Matrix44 m = ToMatrix();
    return Vector4(v.x * m.m_rows[0].x + v.y * m.m_rows[1].x + v.z * m.m_rows[2].x,
                   v.x * m.m_rows[0].y + v.y * m.m_rows[1].y + v.z * m.m_rows[2].y,
                   v.x * m.m_rows[0].z + v.y * m.m_rows[1].z + v.z * m.m_rows[2].z, v.w);
}

// The x code sits in bits 20 to 29, y in 10 to 19 and z in 0 to 9, so the y code straddles the two
// stored words and they must be joined first.
Vector4 PackedOrientation::GetExtents() const
{
    const uint32_t packed = uint32_t(m_extentsHigh) << 16 | m_extentsLow;
    const float step = kMaxExtent / float(kExtentMask);
    return Vector4(float((packed >> 20) & kExtentMask) * step, float((packed >> 10) & kExtentMask) * step,
                   float(packed & kExtentMask) * step, 0.0f);
}

Vector4 PackedOrientation::GetSquaredExtents() const
{
    const Vector4 e = GetExtents();
    return Vector4(e.x * e.x, e.y * e.y, e.z * e.z, 0.0f);
}

// Multiplies each rotation row by the square of its extent: a decoded extent of 3 gives a row of
// length 9.
Matrix44 PackedOrientation::ToScaledMatrix() const
{
    Matrix44 m = m_rotation.ToMatrix();
    const Vector4 squared = GetSquaredExtents();
    m.m_rows[0] = m.m_rows[0].Scale(squared.x);
    m.m_rows[1] = m.m_rows[1].Scale(squared.y);
    m.m_rows[2] = m.m_rows[2].Scale(squared.z);
    return m;
}

void PackedOrientation::SetRotationAndExtents(const Matrix44& matrix)
{
    Vector4 rows[3] = {matrix.m_rows[0], matrix.m_rows[1], matrix.m_rows[2]};
    uint32_t codes[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        rows[i].w = 0.0f;
        const float length = rows[i].Length3();
        // Lengths are taken before any row is rebuilt or normalised, so a zero or non-finite row
        // stores extent 0 while the rotation still comes out valid. A length of 2 gives
        // trunc(102.3) = 102.
        codes[i] = ClampedCode(std::isfinite(length) ? length * kExtentStepsPerUnit : 0.0f, kExtentMask);
        if (!(length > 0.0f) || !std::isfinite(length))
            rows[i] = Vector4(0.0f, 0.0f, 0.0f, 0.0f);
    }
    // Rows of length 0 are rebuilt from one that has a length, turned a quarter turn.
    for (int i = 0; i < 3; ++i)
        if (rows[i].Length3() == 0.0f)
        {
            // Rows rebuilt earlier in this loop count as sources. For an all-zero matrix, row 0
            // becomes the x axis and rows 1 and 2 are then turned from it.
            const Vector4& other = rows[(i + 1) % 3].Length3() > 0.0f ? rows[(i + 1) % 3] : rows[(i + 2) % 3];
            rows[i] = other.Length3() > 0.0f ? QuarterTurn(other)
                                             : Vector4(i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f, 0.0f);
        }
    // Orthonormal: x kept in direction, z from x and y, y from z and x.
    rows[0].SetNormalised3();
    // Replaces the input's third row, so a mirrored matrix loses its mirroring, which a quaternion
    // could not hold.
    rows[2] = rows[0].Cross(rows[1]);
    // Rows 0 and 1 are parallel when, for instance, both were rebuilt from row 2; their cross
    // product is then zero and cannot be normalised.
    if (rows[2].Length3() == 0.0f)
        rows[2] = QuarterTurn(rows[0]);
    rows[2].SetNormalised3();
    rows[1] = rows[2].Cross(rows[0]);
    rows[1].SetNormalised3();
    m_rotation.SetPacked(PackQuaternion32(QuaternionFromRows(rows)));
    const uint32_t packed = codes[0] << 20 | codes[1] << 10 | codes[2];
    m_extentsHigh = uint16_t(packed >> 16);
    m_extentsLow = uint16_t(packed & 0xFFFF);
}

// ---- Record ------------------------------------------------------------------------------------

uint32_t PackedEntityRecord::GetSize(uint32_t entityClass)
{
    return entityClass < kClassCount ? kRecordSizes[entityClass] : 0;
}

void PackedEntityRecord::GetTypeIdRange(uint32_t entityClass, uint32_t& first, uint32_t& last)
{
    if (entityClass >= kClassCount)
    {
        first = last = 0;
        return;
    }
    // Ids run from class * 100 + 1, so class 3 covers 301 to 304.
    first = entityClass == 0 ? 1 : entityClass * 100 + 1;
    last = kLastTypeIds[entityClass];
}

Vector4 PackedEntityRecord::GetPosition() const
{
    if (IsLocalForm())
        return Vector4((float(m_position[0]) - kLocalOrigin) / kLocalScale,
                       (float(m_position[1]) - kLocalOrigin) / kLocalScale,
                       (float(m_position[2]) - kLocalOrigin) / kLocalScale, 1.0f);
    const uint32_t word1 = m_position[1];
    // The middle word carries the height in its low 12 bits, the top two bits of x in bits 12 and
    // 13, and those of z in bits 14 and 15.
    const uint32_t x = (word1 & 0x3000) << 4 | m_position[0];
    const uint32_t z = (word1 & 0xC000) << 2 | m_position[2];
    return Vector4((float(x) - kWideOrigin) / kWideScale, (float(word1 & 0xFFF) - kHeightOrigin) / kHeightScale,
                   (float(z) - kWideOrigin) / kWideScale, 1.0f);
}

void PackedEntityRecord::SetPosition(const Vector4& position, bool local)
{
    // The flag must match the words written below, since GetPosition picks its decoding by it.
    SetFlag(kLocalFormFlag, local);
    // trunc(origin + scale x value) equals origin + trunc(scale x value) for the form's whole range.
    if (local)
    {
        // Scaled values are truncated toward zero before the origin is added: x = -0.03 gives
        // trunc(-1.26) = -1 and code 32255.
        m_position[0] = uint16_t(ClampedCode(kLocalOrigin + std::trunc(kLocalScale * position.x), 0xFFFF));
        m_position[1] = uint16_t(ClampedCode(kLocalOrigin + std::trunc(kLocalScale * position.y), 0xFFFF));
        m_position[2] = uint16_t(ClampedCode(kLocalOrigin + std::trunc(kLocalScale * position.z), 0xFFFF));
        return;
    }
    const uint32_t x = ClampedCode(kWideOrigin + std::trunc(kWideScale * position.x), kWideMax);
    const uint32_t z = ClampedCode(kWideOrigin + std::trunc(kWideScale * position.z), kWideMax);
    const uint32_t y = ClampedCode(kHeightOrigin + std::trunc(kHeightScale * position.y), kHeightMax);
    // For x = 100 the code is 126720 + 2200 = 128920, or 0x1F798: 0xF798 goes into the first word
    // and the remaining 1 into bit 12 of the middle word.
    m_position[0] = uint16_t(x & 0xFFFF);
    m_position[2] = uint16_t(z & 0xFFFF);
    m_position[1] = uint16_t(((z >> 2) & 0xC000) | ((x >> 4) & 0x3000) | (y & 0xFFF));
}

void PackedEntityRecord::SetEntityClass(uint32_t entityClass)
{
    // The variant bits stay as they were, so the same variant now counts from the new class's
    // first id.
    m_flags = uint16_t((m_flags & ~(kClassMask << kClassShift)) | ((entityClass & kClassMask) << kClassShift));
}

// Answers 0 for a class with a single id, such as class 5 with only 501, whatever its variant.
uint32_t PackedEntityRecord::GetTypeId() const
{
    uint32_t first = 0;
    uint32_t last = 0;
    GetTypeIdRange(GetEntityClass(), first, last);
    return first == last ? 0 : first + GetVariant();
}

void PackedEntityRecord::SetTypeId(uint32_t id)
{
    uint32_t first = 0;
    uint32_t last = 0;
    GetTypeIdRange(GetEntityClass(), first, last);
    // An id outside the current class's range falls back to variant 0; for class 3, id 303 becomes
    // variant 2.
    const uint32_t variant = id >= first && id <= last ? id - first : 0;
    m_flags = uint16_t((m_flags & ~(kVariantMask << kVariantShift)) | ((variant & kVariantMask) << kVariantShift));
}

void PackedEntityRecord::SetFlag(uint16_t mask, bool on)
{
    m_flags = on ? uint16_t(m_flags | mask) : uint16_t(m_flags & ~mask);
}

// ---- Payload ------------------------------------------------------------------------------------

namespace PackedEntityPayload
{
// Channels are truncated, not rounded: 0.5 grey gives 15, 31 and 15, packed as 0x7BEF, and red
// reads back as 15/31, about 0.484.
uint16_t PackRgb565(float red, float green, float blue)
{
    const auto channel = [](float value, uint32_t max) { return ClampedCode(value * float(max), max); };
    return uint16_t(channel(red, 31) << 11 | channel(green, 63) << 5 | channel(blue, 31));
}

Vector4 UnpackRgb565(uint16_t packed)
{
    return Vector4(float(packed >> 11) / 31.0f, float((packed >> 5) & 0x3F) / 63.0f, float(packed & 0x1F) / 31.0f,
                   1.0f);
}

// Keeps just the low byte of each value, so inputs must lie in -128 to 127 to survive: 200 would
// read back as -56. The pair (-1, 2) packs to 0x02FF.
uint16_t PackSignedBytePair(int16_t first, int16_t second)
{
    return uint16_t((uint16_t(first) & 0xFF) | (uint16_t(second) & 0xFF) << 8);
}

void UnpackSignedBytePair(uint16_t packed, int16_t& first, int16_t& second)
{
    first = int16_t(int8_t(packed & 0xFF));
    second = int16_t(int8_t(packed >> 8));
}

// Covers 0 to about 768; negative values become 0. An input of 1 gives code 85, which unpacks to
// about 0.996.
uint16_t PackScaled16(float value)
{
    return uint16_t(ClampedCode(value * kScaledFactor, 0xFFFF));
}

float UnpackScaled16(uint16_t packed)
{
    return float(packed) * kScaledStep;
}
}

void PackedEntityRecordLayout::GroundPosition(const uint8_t* record, float& x, float& z) const
{
    PackedEntityRecord header;
    // Copied rather than cast, as a byte pointer need not be aligned for the header. The record
    // must hold at least a whole header; the payload after it is not read.
    std::memcpy(&header, record, sizeof(header));
    const Vector4 position = header.GetPosition();
    x = position.x;
    z = position.z;
}
