#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "world/chunks/EntityRecordVisit.h"

#include <cstdint>

/// A rotation packed in 32 bits (the packed quaternion), stored as two 16-bit words, high first.
struct PackedRotation
{
    uint16_t m_high;
    uint16_t m_low;

    uint32_t Packed() const { return uint32_t(m_high) << 16 | m_low; }
    void SetPacked(uint32_t packed);
    Vector4 RotateVector(const Vector4& v) const;
    /// The rotation's matrix with no translation.
    Matrix44 ToMatrix() const;
};

/// A packed rotation followed by three 10-bit extents (bits 20-29, 10-19, 0-9 of two 16-bit words,
/// high first), each n x 20 / 1023 units, as the classes that carry an orientation store them.
struct PackedOrientation
{
    static constexpr float kMaxExtent = 20.0f;
    static constexpr uint32_t kExtentMask = 0x3FF;

    PackedRotation m_rotation;
    uint16_t m_extentsHigh;
    uint16_t m_extentsLow;

    /// The three decoded extents.
    Vector4 GetExtents() const;
    /// (a², b², c², 0) of the three decoded extents.
    Vector4 GetSquaredExtents() const;
    /// The rotation's matrix with its three rows multiplied by the squared extents.
    Matrix44 ToScaledMatrix() const;
    /// Stores the lengths of the matrix's first three rows (clamped to 20 units) as the extents,
    /// and the rotation the rows form once made orthonormal; a row of length 0 is rebuilt from
    /// another turned a quarter turn.
    void SetRotationAndExtents(const Matrix44& matrix);
};
static_assert(sizeof(PackedOrientation) == 8);

/// The compact record of one placed city entity as the level data stores it, used in place: a
/// position in one of two fixed-point forms, a flags word with the entity class and variant, and a
/// payload whose layout each class fixes.
struct PackedEntityRecord
{
    static constexpr uint16_t kLocalFormFlag = 0x0008;
    static constexpr uint32_t kVariantShift = 4;
    static constexpr uint32_t kVariantMask = 0x3F;
    static constexpr uint32_t kClassShift = 10;
    static constexpr uint32_t kClassMask = 0x3F;
    static constexpr uint32_t kClassCount = 16;
    static constexpr uint32_t kHeaderBytes = 8;

    uint16_t m_position[3];
    uint16_t m_flags;

    /// Bytes of one record of the class; 0 above class 15.
    static uint32_t GetSize(uint32_t entityClass);
    /// The first and last type ids of the class (0, 0 above class 15).
    static void GetTypeIdRange(uint32_t entityClass, uint32_t& first, uint32_t& last);

    /// (x, y, z, 1) by the record's form.
    Vector4 GetPosition() const;
    /// Encodes the position in the local or the wide form; values past the form's range are
    /// clamped to its ends.
    void SetPosition(const Vector4& position, bool local);

    bool IsLocalForm() const { return (m_flags & kLocalFormFlag) != 0; }
    uint32_t GetEntityClass() const { return (uint32_t(m_flags) >> kClassShift) & kClassMask; }
    void SetEntityClass(uint32_t entityClass);
    uint32_t GetVariant() const { return (uint32_t(m_flags) >> kVariantShift) & kVariantMask; }
    /// 0 when the class has a single type id; otherwise its first id + the variant.
    uint32_t GetTypeId() const;
    /// The variant becomes id - the class's first id (0 for id 0 or an id outside the class).
    void SetTypeId(uint32_t id);
    void SetFlag(uint16_t mask, bool on);

    /// The payload's bytes, which follow the header in place.
    const uint8_t* Payload() const { return reinterpret_cast<const uint8_t*>(this) + kHeaderBytes; }
};
static_assert(sizeof(PackedEntityRecord) == 8);

/// Payload encoders and decoders.
namespace PackedEntityPayload
{
/// RGB 5:6:5 from three values in 0-1 (clamped), and back (alpha 1).
uint16_t PackRgb565(float red, float green, float blue);
Vector4 UnpackRgb565(uint16_t packed);
/// A byte pair from the low bytes of two 16-bit values, and back widened with their signs.
uint16_t PackSignedBytePair(int16_t first, int16_t second);
void UnpackSignedBytePair(uint16_t packed, int16_t& first, int16_t& second);
/// A 16-bit scaled value (value x 85.33203125, truncated and clamped), and back.
uint16_t PackScaled16(float value);
float UnpackScaled16(uint16_t packed);
}

/// The record layout of the active entity set's readers: sizes and ground positions of packed
/// entity records.
class PackedEntityRecordLayout final : public EntityRecordLayout
{
public:
    uint32_t RecordSize(uint32_t entityClass) const override { return PackedEntityRecord::GetSize(entityClass); }
    void GroundPosition(const uint8_t* record, float& x, float& z) const override;
};
