#pragma once

#include "core/maths/Matrix44.h"
#include "physics/collision/StaticRegionInstances.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/// The static world's instances as the benchmarks place them: all ranged, none a prop, each an
/// identity matrix moved to its position.
class BenchInstanceBlock : public StaticInstanceBlock
{
public:
    uint32_t Add(float x, float y, float z)
    {
        m_positions.push_back({x, y, z, 1.0f});
        return static_cast<uint32_t>(m_positions.size() - 1);
    }
    /// Makes the entries once every instance is added.
    void Seal() { m_entries.assign(m_positions.size() * kEntryBytes, 0); }

    uint32_t GetInstanceCount() const override { return static_cast<uint32_t>(m_positions.size()); }
    bool IsIndexInRanges(uint32_t) const override { return true; }
    bool IsPropIndex(uint32_t) const override { return false; }
    const void* GetEntry(uint32_t index) const override { return m_entries.data() + index * kEntryBytes; }
    void GetMatrix(uint32_t index, Matrix44& out) const override
    {
        out = Matrix44::Identity();
        out.m_rows[3] = m_positions[index];
    }

private:
    static constexpr size_t kEntryBytes = 16;
    std::vector<Vector4> m_positions;
    std::vector<uint8_t> m_entries;
};
