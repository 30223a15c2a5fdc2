#pragma once

// The shapes mission nodes test actors against: a vertical cylinder or a box, placed by a matrix and
// optionally carried along by another entity instance, and the x/z circle of the area watches. Both
// answer the volume, locatable and positioned interfaces.
#include "core/maths/Matrix44.h"
#include "core/maths/PositionedObject.h"
#include "core/maths/Vector4.h"
#include "world/EntityInstance.h"

#include <cstdint>

/// What volumes and circle areas share: the interfaces by kind, and the instance that carries the
/// shape, whose heading, speed and velocity the shape answers as its own.
class MissionArea : public VolumeInterface, public LocatableInterface, public PositionedObject
{
public:
    ~MissionArea() override = default;
    /// Interface kinds 5, 9 and 12; null for any other.
    void* QueryKind(int32_t kind);

    float GetHeading() const override;
    float GetSpeed() const override;
    /// (0, 0, 0, 1) without a carrier.
    void GetVelocity(Vector4& out) const override;

protected:
    /// The carrier's positioned interface, or null.
    const PositionedObject* Carrier() const;

    EntityInstance* m_attached = nullptr;
};

class VolumeEntity final : public MissionArea
{
public:
    static constexpr uint32_t kTypeId = EEntityTypeId_Volume;
    enum EShape : int32_t
    {
        EShape_Cylinder = 1,
        EShape_Box = 2,
    };

    /// Stores everything, forgets the attachment offset.
    void Create(const Matrix44& matrix, float a, float c, float b, float d, int32_t shape, EntityInstance* attached);
    void SetAttachment(EntityInstance* attached, float a);
    /// Switching on and off changes nothing in the shape's answers.
    void Enable() {}
    void Disable() {}
    bool GetStoredPosition(Vector4& out) const;
    int32_t GetShape() const { return m_shape; }

    // The volume interface.
    bool Contains(const Vector4& point) const override;
    float GetExtent() const override;
    float Distance(const Vector4& point) const override;
    // The locatable interface: the placement, or the carrier's position plus the offset it had at
    // the first query that found it (the volume follows its move, not its turn).
    Vector4 GetPosition() const override;
    // The positioned interface.
    void GetPosition(Vector4& out) const override { out = GetPosition(); }
    void GetMatrix(Matrix44& out) const override;
    float GetRadius() const override { return GetExtent(); }
    float GetWidth() const override { return m_a; }
    float GetLength() const override { return m_shape == EShape_Cylinder ? m_a : m_b; }
    float GetHeight() const override { return m_c; }

private:
    /// The point in the box's own axes, its origin at the box's centre.
    Vector4 ToBoxSpace(const Vector4& point) const;

    Matrix44 m_matrix = Matrix44::Identity();
    Vector4 m_storedPosition{0.0f, 0.0f, 0.0f, 1.0f};
    float m_a = 0.0f;
    float m_c = 0.0f;
    float m_b = 0.0f;
    float m_d = 0.0f;
    mutable Vector4 m_offset{0.0f, 0.0f, 0.0f, 0.0f};
    mutable bool m_offsetFixed = false;
    int32_t m_shape = 0;
};

/// An x/z circle, optionally carried by an entity instance; made by code only. While its kind word
/// is not 0 it contains nothing and answers distance 0.
class CircleArea final : public MissionArea
{
public:
    static constexpr uint32_t kTypeId = EEntityTypeId_CircleArea;

    void Create(int32_t kind, float x, float z, float radius, EntityInstance* attached);
    void Set(EntityInstance* attached, float radius);

    bool Contains(const Vector4& point) const override;
    float GetExtent() const override { return m_radius; }
    float Distance(const Vector4& point) const override;
    Vector4 GetPosition() const override;
    void GetPosition(Vector4& out) const override { out = GetPosition(); }
    void GetMatrix(Matrix44& out) const override;
    float GetWidth() const override { return 2.0f * m_radius; }
    float GetLength() const override { return 2.0f * m_radius; }

private:
    int32_t m_kind = 0;
    float m_x = 0.0f;
    float m_z = 0.0f;
    float m_radius = 0.0f;
};
