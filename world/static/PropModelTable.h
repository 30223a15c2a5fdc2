#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "core/memory/OffsetPointer.h"

#include <cstdint>

/// The physics flags of a prop model.
enum EPropPhysicsFlag : uint8_t
{
    EPropPhysicsFlag_Hittable = 0x01,
    EPropPhysicsFlag_NeedsFlag2Impact = 0x02,
    EPropPhysicsFlag_NoBreak = 0x04,
    EPropPhysicsFlag_AccumulatesDamage = 0x08,
    EPropPhysicsFlag_BlastOnBreak = 0x10,
    EPropPhysicsFlag_Kinematic = 0x20,
};

enum EPropBreakMode : uint8_t
{
    EPropBreakMode_Knock = 0,
    EPropBreakMode_ShatterAboveBendLimit = 1,
    EPropBreakMode_Shatter = 2,
};

enum EPropKnockMode : uint8_t
{
    EPropKnockMode_Loose = 0,
    EPropKnockMode_Bend = 1,
    EPropKnockMode_Hinge = 2,
};

/// Values a caller puts over a model's own (16 bytes).
struct PhysicsOverride
{
    enum EMask : uint8_t
    {
        EMask_Flags = 0x01,
        EMask_Mass = 0x02,
        EMask_Threshold = 0x04,
        EMask_BendLimit = 0x08,
        EMask_BreakMode = 0x10,
    };

    uint8_t m_mask = 0;
    uint8_t m_flags = 0;
    uint8_t m_breakMode = 0;
    uint8_t m_unused = 0;
    float m_mass = 0.0f;
    float m_threshold = 0.0f;
    float m_bendLimit = 0.0f;
};
static_assert(sizeof(PhysicsOverride) == 16);

/// The prop model table's layout and the constants its classes select.
namespace PropModelTable
{
inline constexpr uint32_t kHeaderBytes = 24;
inline constexpr uint32_t kEntryBytes = 96;
inline constexpr uint32_t kPieceBytes = 80;
inline constexpr uint32_t kJointBytes = 32;
inline constexpr uint32_t kMassBytes = 16;
inline constexpr uint16_t kNoShape = 0xFFFF;
/// Masses of the mass classes 0-2; class 3 reads the entry's own.
inline constexpr float kClassMasses[3] = {10.0f, 800.0f, 10000.0f};
/// The mass that replaces one not above 0 or not finite.
inline constexpr float kFallbackMass = 10.0f;
inline constexpr float kThresholds[2] = {0.3f, 0.0f};
inline constexpr float kBendLimits[2] = {0.8f, 0.5f};

/// A packed model id (table in the top 6 bits, index in the low 10) as (table << 16) | index.
inline uint32_t ExpandModelId(uint32_t packed) { return (packed >> 10 & 0x3F) << 16 | (packed & 0x3FF); }
inline uint32_t PackModelId(uint32_t id) { return (id >> 16 & 0x3F) << 10 | (id & 0x3FF); }
}

/// One piece a model shatters into.
struct PropPiece
{
    Matrix44 m_matrix;
    uint32_t m_modelId = 0;
    uint16_t m_shape = PropModelTable::kNoShape;
    bool m_static = false;
    uint8_t m_kind = 0;
    float m_mass = PropModelTable::kFallbackMass;
    Vector4 m_inertia{0.0f, 0.0f, 0.0f, 0.0f};
};

/// The hinge or bend joint of a model.
struct PropJoint
{
    Vector4 m_pivot{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_axis{0.0f, 1.0f, 0.0f, 0.0f};
    float m_lowerLimit = -1e30f;
    float m_upperLimit = 1e30f;
};

/// The working copy of a model entry: where it came from, its entry values, and the effective
/// values once an override is applied.
struct PropDescription
{
    DataBounds m_table;
    uint32_t m_entryOffset = 0;
    uint32_t m_modelId = 0;
    /// The model relative to its body, and its inverse.
    Matrix44 m_toBody = Matrix44::Identity();
    Matrix44 m_fromBody = Matrix44::Identity();
    Vector4 m_inertiaPerMass{0.0f, 0.0f, 0.0f, 0.0f};
    uint16_t m_shape = PropModelTable::kNoShape;
    uint8_t m_knockMode = 0;
    uint32_t m_pieceCount = 0;
    uint32_t m_firstPiece = 0;
    bool m_hasJoint = false;
    PropJoint m_joint;

    // The entry's own values.
    uint8_t m_entryFlags = 0;
    uint8_t m_entryBreakMode = 0;
    float m_entryMass = PropModelTable::kFallbackMass;
    float m_entryThreshold = 0.3f;
    float m_entryBendLimit = 0.8f;

    // The effective values.
    PhysicsOverride m_override;
    uint8_t m_flags = 0;
    uint8_t m_breakMode = 0;
    float m_mass = PropModelTable::kFallbackMass;
    float m_threshold = 0.3f;
    float m_bendLimit = 0.8f;

    bool HasBody() const { return m_shape != PropModelTable::kNoShape; }
    bool HasFlag(uint8_t flag) const { return (m_flags & flag) != 0; }
    /// Restores every value from the entry, then takes the masked ones from the override.
    void ApplyOverride(const PhysicsOverride& override);
    /// Piece i (below m_pieceCount) of the model.
    bool GetPiece(uint32_t i, PropPiece& out) const;
};

/// Fills the description of the entry with the packed id in one PROP table's data; false when the
/// table holds none. Pieces, joint and mass records lying past the data make the model pieceless or
/// unhittable; a mass not above 0 or not finite becomes 10.
bool DescribePropModel(const DataBounds& table, uint32_t modelId, PropDescription& out);
