/*
 * Turns one model's entry in a PROP table into a PropDescription and reads the pieces the model
 * breaks into on request. DescribePropModel finds the entry, copies its fields and tests the
 * piece, mass and joint records against the table's size; GetPiece later reads the same table and
 * relies on those tests. Values from the entry are kept apart from the effective ones, so
 * ApplyOverride can rebuild the effective set at any time.
 */
#include "world/static/PropModelTable.h"

#include "world/chunks/LevelChunkLookups.h"

#include <cmath>
#include <cstring>

namespace
{
// A float outside the data reads as 0; where it is a mass, SaneMass then makes it 10.
float ReadFloat(const DataBounds& data, uint64_t offset)
{
    uint32_t bits = 0;
    if (!data.ReadU32(offset, bits))
        return 0.0f;
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// A failed read gives 0, which cannot be told from a stored 0, hence the separate RecordFits
// tests. Any width other than 1 or 2 reads four bytes.
uint32_t ReadWord(const DataBounds& data, uint64_t offset, uint32_t bytes)
{
    uint32_t value = 0;
    const bool read = bytes == 1 ? data.ReadU8(offset, value)
                      : bytes == 2 ? data.ReadU16(offset, value)
                                   : data.ReadU32(offset, value);
    return read ? value : 0;
}

Matrix44 ReadMatrix(const DataBounds& data, uint64_t offset)
{
    Matrix44 m = Matrix44::Identity();
    // Each row is filled through a pointer to its x, so Vector4 must keep x, y, z and w adjacent.
    // Row 2, column 1 comes from offset + 36.
    float* rows[4] = {&m.m_rows[0].x, &m.m_rows[1].x, &m.m_rows[2].x, &m.m_rows[3].x};
    for (uint32_t r = 0; r < 4; ++r)
        for (uint32_t c = 0; c < 4; ++c)
            rows[r][c] = ReadFloat(data, offset + (r * 4 + c) * 4);
    return m;
}

Vector4 ReadVector3(const DataBounds& data, uint64_t offset, float w)
{
    return {ReadFloat(data, offset), ReadFloat(data, offset + 4), ReadFloat(data, offset + 8), w};
}

float SaneMass(float mass)
{
    // The finite test is needed as well as the sign test, since positive infinity is above 0.
    return std::isfinite(mass) && mass > 0.0f ? mass : PropModelTable::kFallbackMass;
}

bool RecordFits(const DataBounds& data, uint64_t tableOffset, uint64_t index, uint64_t count, uint32_t bytes)
{
    // The sum is 64-bit, so large offsets from the table cannot wrap round and seem to fit. Two
    // 80-byte pieces from index 3 need 400 bytes after the table's start.
    return tableOffset + (index + count) * bytes <= data.Size();
}

/// The mass of mass class `massClass`, with `own` for class 3.
float ClassMass(uint32_t massClass, float own)
{
    // The comparison also guards the three-entry array: class 3 and every higher value take `own`.
    // Class 1 gives 800 whatever the record holds.
    return SaneMass(massClass < 3 ? PropModelTable::kClassMasses[massClass] : own);
}

float JointAngle(uint32_t value)
{
    constexpr float kPi = 3.14159265358979f;
    // Maps 0 to -pi, 30720 to 0 and 61440 to pi; 46080 gives a quarter turn, pi / 2.
    return float(value) * kPi / 30720.0f - kPi;
}
} // namespace

void PropDescription::ApplyOverride(const PhysicsOverride& override)
{
    m_override = override;
    // Each value is chosen afresh from the override or the entry, so a second call replaces the
    // first override instead of adding to it. Mask 0x06 takes mass and threshold, while flags,
    // break mode and bend limit return to the entry's. Only the mass is checked on the way in.
    m_flags = (override.m_mask & PhysicsOverride::EMask_Flags) != 0 ? override.m_flags : m_entryFlags;
    m_breakMode = (override.m_mask & PhysicsOverride::EMask_BreakMode) != 0 ? override.m_breakMode : m_entryBreakMode;
    m_mass = (override.m_mask & PhysicsOverride::EMask_Mass) != 0 ? SaneMass(override.m_mass) : m_entryMass;
    m_threshold = (override.m_mask & PhysicsOverride::EMask_Threshold) != 0 ? override.m_threshold : m_entryThreshold;
    m_bendLimit = (override.m_mask & PhysicsOverride::EMask_BendLimit) != 0 ? override.m_bendLimit : m_entryBendLimit;
}

bool PropDescription::GetPiece(uint32_t i, PropPiece& out) const
{
    // A refused index leaves `out` untouched. This also covers a model made pieceless, whose count
    // is 0.
    if (i >= m_pieceCount)
        return false;
    const uint64_t pieces = ReadWord(m_table, 12, 4);
    const uint64_t at = pieces + uint64_t(m_firstPiece + i) * PropModelTable::kPieceBytes;
    out.m_matrix = ReadMatrix(m_table, at);
    out.m_modelId = PropModelTable::ExpandModelId(ReadWord(m_table, at + 64, 2));
    out.m_shape = uint16_t(ReadWord(m_table, at + 66, 2));
    const uint32_t massIndex = ReadWord(m_table, at + 68, 2);
    out.m_static = (ReadWord(m_table, at + 70, 1) & 1u) != 0;
    const uint32_t massClass = ReadWord(m_table, at + 71, 1);
    out.m_kind = uint8_t(ReadWord(m_table, at + 72, 1));
    const uint64_t masses = ReadWord(m_table, 20, 4);
    // The describer made the model pieceless when a piece's mass record lies past the data.
    const uint64_t massAt = masses + uint64_t(massIndex) * PropModelTable::kMassBytes;
    out.m_inertia = ReadVector3(m_table, massAt, 0.0f);
    const float own = ReadFloat(m_table, massAt + 12);
    // Only kinds 2 and 3 look at the mass class; other kinds get the fallback of 10, though their
    // inertia is still read from the mass record.
    out.m_mass = out.m_kind == 2 || out.m_kind == 3 ? ClassMass(massClass, own) : PropModelTable::kFallbackMass;
    return true;
}

bool DescribePropModel(const DataBounds& table, uint32_t modelId, PropDescription& out)
{
    const uint8_t* const record = LevelChunkLookups::FindPropRecord(table, modelId);
    if (record == nullptr)
        return false;
    // The lookup answers a pointer, but the reads below are bounds-checked by offset, so it is
    // turned back into a distance from the table's start.
    const auto entry = uint32_t(record - static_cast<const uint8_t*>(table.Data()));
    PropDescription d;
    d.m_table = table;
    d.m_entryOffset = entry;
    d.m_modelId = modelId;
    d.m_entryFlags = uint8_t(ReadWord(table, entry + 0, 1));
    const uint32_t massClass = ReadWord(table, entry + 1, 1);
    // Any nonzero byte selects class 1. Class 0 gives threshold 0.3 and bend limit 0.8, class 1
    // gives 0.0 and 0.5.
    const uint32_t thresholdClass = ReadWord(table, entry + 2, 1) != 0 ? 1 : 0;
    d.m_entryBreakMode = uint8_t(ReadWord(table, entry + 3, 1));
    d.m_knockMode = uint8_t(ReadWord(table, entry + 4, 1));
    d.m_pieceCount = ReadWord(table, entry + 5, 1);
    d.m_firstPiece = ReadWord(table, entry + 8, 2);
    const uint32_t joint = ReadWord(table, entry + 10, 2);
    d.m_shape = uint16_t(ReadWord(table, entry + 14, 2));
    d.m_toBody = ReadMatrix(table, entry + 16);
    d.m_fromBody.AssignAffineInverse(d.m_toBody);
    d.m_inertiaPerMass = ReadVector3(table, entry + 80, 0.0f);
    d.m_entryMass = ClassMass(massClass, ReadFloat(table, entry + 92));
    d.m_entryThreshold = PropModelTable::kThresholds[thresholdClass];
    d.m_entryBendLimit = PropModelTable::kBendLimits[thresholdClass];

    // Pieces whose records (or mass records) lie past the data leave the model pieceless.
    const uint64_t pieces = ReadWord(table, 12, 4);
    const uint64_t masses = ReadWord(table, 20, 4);
    bool piecesFit = RecordFits(table, pieces, d.m_firstPiece, d.m_pieceCount, PropModelTable::kPieceBytes);
    // The piece range is tested first, so the mass index is read only from records known to fit.
    // One bad mass index drops all pieces, not just its own.
    for (uint32_t i = 0; piecesFit && i < d.m_pieceCount; ++i)
    {
        const uint64_t at = pieces + uint64_t(d.m_firstPiece + i) * PropModelTable::kPieceBytes;
        piecesFit = RecordFits(table, masses, ReadWord(table, at + 68, 2), 1, PropModelTable::kMassBytes);
    }
    if (!piecesFit)
        d.m_pieceCount = 0;

    // A bending or hinged model whose joint record lies past the data cannot be hit.
    const uint64_t joints = ReadWord(table, 16, 4);
    d.m_hasJoint = RecordFits(table, joints, joint, 1, PropModelTable::kJointBytes);
    if (d.m_hasJoint)
    {
        const uint64_t at = joints + uint64_t(joint) * PropModelTable::kJointBytes;
        d.m_joint.m_pivot = ReadVector3(table, at, 1.0f);
        d.m_joint.m_axis = ReadVector3(table, at + 12, 0.0f);
        const uint32_t limits = ReadWord(table, at + 24, 4);
        // Zero means no limits: the joint keeps its defaults of -1e30 and 1e30. Otherwise the low
        // half is the lower angle and the high half the upper.
        if (limits != 0)
        {
            d.m_joint.m_lowerLimit = JointAngle(limits & 0xFFFF);
            d.m_joint.m_upperLimit = JointAngle(limits >> 16);
        }
    }
    else if (d.m_knockMode != EPropKnockMode_Loose)
    {
        d.m_entryFlags = uint8_t(d.m_entryFlags & ~EPropPhysicsFlag_Hittable);
    }
    // The empty mask copies the entry values into the effective ones. It must follow the Hittable
    // change above, or m_flags would miss it.
    d.ApplyOverride(PhysicsOverride{});
    // Written only on success, so a failed lookup leaves the caller's description as it was.
    out = d;
    return true;
}
