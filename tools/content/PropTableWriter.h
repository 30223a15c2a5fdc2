#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>
#include <vector>

/// One piece a prop model shatters into.
struct PropTablePiece
{
    Matrix44 m_matrix = Matrix44::Identity();
    /// (table << 16) | index.
    uint32_t m_modelId = 0;
    uint16_t m_shape = 0xFFFF;
    /// Index of the piece's mass record.
    uint16_t m_mass = 0;
    uint8_t m_flags = 0;
    uint8_t m_massClass = 0;
    uint8_t m_kind = 0;
};

/// One prop model entry as the content builder describes it.
struct PropTableModel
{
    uint8_t m_physicsFlags = 0x01;
    uint8_t m_massClass = 0;
    uint8_t m_thresholdClass = 0;
    uint8_t m_breakMode = 0;
    uint8_t m_knockMode = 0;
    /// (table << 16) | index; the table must be the table's id.
    uint32_t m_modelId = 0;
    uint16_t m_shape = 0xFFFF;
    Matrix44 m_toBody = Matrix44::Identity();
    Vector4 m_inertiaPerMass{1.0f, 1.0f, 1.0f, 0.0f};
    float m_ownMass = 0.0f;
    std::vector<PropTablePiece> m_pieces;
    /// A joint record (pivot, axis, packed limits) when the model bends or swings.
    bool m_hasJoint = false;
    Vector4 m_pivot{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_axis{0.0f, 0.0f, 1.0f, 0.0f};
    uint32_t m_limits = 0;
};

/// One mass record.
struct PropTableMass
{
    Vector4 m_inertiaPerMass{1.0f, 1.0f, 1.0f, 0.0f};
    float m_mass = 10.0f;
};

/// Writes a PROP table: the header, the model entries sorted by packed id, their pieces, joints
/// and the mass records.
class PropTableWriter
{
public:
    explicit PropTableWriter(uint32_t tableId) : m_tableId(tableId) {}

    void AddModel(const PropTableModel& model) { m_models.push_back(model); }
    /// Answers the record's index.
    uint16_t AddMass(const PropTableMass& mass);
    std::vector<uint8_t> Write() const;

private:
    uint32_t m_tableId;
    std::vector<PropTableModel> m_models;
    std::vector<PropTableMass> m_masses;
};
