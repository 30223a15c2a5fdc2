/*
 * Lays out a prop table as one block of bytes: a header with the section offsets, then model
 * entries, pieces, joints and masses. Write sorts a copy of the models by packed id, counts their
 * pieces and joints to place each section, and then fills all sections in a single pass over the
 * models. Entries refer to their pieces and joint by index, so the running counters must advance
 * in the same order as the records are written.
 */
#include "tools/content/PropTableWriter.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint32_t kHeaderBytes = 24;
constexpr uint32_t kEntryBytes = 96;
constexpr uint32_t kPieceBytes = 80;
constexpr uint32_t kJointBytes = 32;
constexpr uint32_t kMassBytes = 16;


void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = uint8_t(value >> (8 * i));
}

void PutU16(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    out[at] = uint8_t(value);
    out[at + 1] = uint8_t(value >> 8);
}

void PutF32(std::vector<uint8_t>& out, size_t at, float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    PutU32(out, at, bits);
}

void PutMatrix(std::vector<uint8_t>& out, size_t at, const Matrix44& m)
{
    for (int r = 0; r < 4; ++r)
    {
        PutF32(out, at + r * 16 + 0, m.m_rows[r].x);
        PutF32(out, at + r * 16 + 4, m.m_rows[r].y);
        PutF32(out, at + r * 16 + 8, m.m_rows[r].z);
        PutF32(out, at + r * 16 + 12, m.m_rows[r].w);
    }
}

// Squeezes an id into 16 bits: bits 16 to 21 become the top six and bits 0 to 9 the low ten. For
// example 0x00050123 gives 5 << 10 | 0x123 = 0x1523. The other bits are lost, so ids that differ
// only there pack to the same value.
uint32_t Packed(uint32_t id)
{
    return (id >> 16 & 0x3F) << 10 | (id & 0x3FF);
}
} // namespace

uint16_t PropTableWriter::AddMass(const PropTableMass& mass)
{
    m_masses.push_back(mass);
    // Masses are written in the order they were added and are not sorted, so this index holds
    // whatever order the models end up in.
    return uint16_t(m_masses.size() - 1);
}

std::vector<uint8_t> PropTableWriter::Write() const
{
    std::vector<PropTableModel> models = m_models;
    // The order is that of the packed id, the same value the entries store, and not of the full
    // id. The stable sort keeps models with equal packed ids in the order they came.
    std::stable_sort(models.begin(), models.end(), [](const PropTableModel& a, const PropTableModel& b) {
        return Packed(a.m_modelId) < Packed(b.m_modelId);
    });
    size_t pieceCount = 0;
    size_t jointCount = 0;
    for (const PropTableModel& model : models)
    {
        pieceCount += model.m_pieces.size();
        jointCount += model.m_hasJoint ? 1 : 0;
    }
    const uint32_t entries = kHeaderBytes;
    // Each section starts where the one before it ends. Two models with 3 pieces and 1 joint in
    // all put the pieces at 24 + 192 = 216, the joint at 216 + 240 = 456 and the masses at 456 +
    // 32 = 488.
    const auto pieces = uint32_t(entries + models.size() * kEntryBytes);
    const auto joints = uint32_t(pieces + pieceCount * kPieceBytes);
    const auto masses = uint32_t(joints + jointCount * kJointBytes);
    std::vector<uint8_t> out(masses + m_masses.size() * kMassBytes, 0);
    PutU32(out, 0, m_tableId);
    PutU32(out, 4, uint32_t(models.size()));
    PutU32(out, 8, entries);
    PutU32(out, 12, pieces);
    PutU32(out, 16, joints);
    PutU32(out, 20, masses);

    // Both counters run on across the models, so before a model's own records are written they
    // hold the index of its first piece and of its joint.
    uint32_t piece = 0;
    uint32_t joint = 0;
    for (size_t i = 0; i < models.size(); ++i)
    {
        const PropTableModel& model = models[i];
        const size_t at = entries + i * kEntryBytes;
        out[at + 0] = model.m_physicsFlags;
        out[at + 1] = model.m_massClass;
        out[at + 2] = model.m_thresholdClass;
        out[at + 3] = model.m_breakMode;
        out[at + 4] = model.m_knockMode;
        out[at + 5] = uint8_t(model.m_pieces.size());
        PutU16(out, at + 8, piece);
        // Written for every model; one without a joint gets the index that the next joint will
        // take.
        PutU16(out, at + 10, joint);
        PutU16(out, at + 12, Packed(model.m_modelId));
        PutU16(out, at + 14, model.m_shape);
        PutMatrix(out, at + 16, model.m_toBody);
        PutF32(out, at + 80, model.m_inertiaPerMass.x);
        PutF32(out, at + 84, model.m_inertiaPerMass.y);
        PutF32(out, at + 88, model.m_inertiaPerMass.z);
        PutF32(out, at + 92, model.m_ownMass);
        for (const PropTablePiece& p : model.m_pieces)
        {
            // The index steps on inside the address, so each piece goes directly after the last,
            // across models too.
            const size_t pa = pieces + size_t(piece++) * kPieceBytes;
            PutMatrix(out, pa, p.m_matrix);
            PutU16(out, pa + 64, Packed(p.m_modelId));
            PutU16(out, pa + 66, p.m_shape);
            PutU16(out, pa + 68, p.m_mass);
            out[pa + 70] = p.m_flags;
            out[pa + 71] = p.m_massClass;
            out[pa + 72] = p.m_kind;
        }
        if (model.m_hasJoint)
        {
            const size_t ja = joints + size_t(joint++) * kJointBytes;
            const float values[6] = {model.m_pivot.x, model.m_pivot.y, model.m_pivot.z,
                                     model.m_axis.x,  model.m_axis.y,  model.m_axis.z};
            for (int v = 0; v < 6; ++v)
                PutF32(out, ja + size_t(v) * 4, values[v]);
            // The six floats fill bytes 0 to 23, so the limits follow at 24 and the last four
            // bytes of the record stay 0.
            PutU32(out, ja + 24, model.m_limits);
        }
    }
    for (size_t i = 0; i < m_masses.size(); ++i)
    {
        const size_t at = masses + i * kMassBytes;
        PutF32(out, at + 0, m_masses[i].m_inertiaPerMass.x);
        PutF32(out, at + 4, m_masses[i].m_inertiaPerMass.y);
        PutF32(out, at + 8, m_masses[i].m_inertiaPerMass.z);
        PutF32(out, at + 12, m_masses[i].m_mass);
    }
    return out;
}
