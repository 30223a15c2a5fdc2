#pragma once

#include "render/effects/EffectParameterTable.h"

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>

/// A draw's named shader values for the uber effects, made in the frame arena during submission
/// and bound by name when the draw executes. Valid for one frame.
class ParameterSet
{
public:
    static constexpr uint32_t kMaxEntries = 20;
    static constexpr uint32_t kChainCount = 23;
    using Table = ParameterTable<kMaxEntries, kChainCount>;

    /// A reset set in the frame arena; null when the arena is exhausted.
    static ParameterSet* Create();

    void Reset() { m_table.Clear(); }
    /// The Add operations answer false when nothing was stored (a full set, or no arena memory
    /// for matrices).
    bool AddFloat(uint32_t nameId, float value);
    bool AddVector(uint32_t nameId, const Vector4& value);
    /// Copies the matrices into the frame arena: one gives a matrix, more a matrix array. A null
    /// source gives one zero matrix.
    bool AddMatrices(uint32_t nameId, const Matrix44* matrices, uint32_t count);
    bool AddTexture(uint32_t nameId, uint64_t textureKey);
    /// A texture of the texture pool, by its handle.
    bool AddTextureHandle(uint32_t nameId, uint32_t textureHandle);
    /// The value stored under the name, or null.
    const ParameterValue* Find(uint32_t nameId) const
    {
        const Table::Entry* const entry = m_table.Find(nameId);
        return entry != nullptr ? &entry->m_value : nullptr;
    }

    const Table& GetTable() const { return m_table; }

private:
    Table m_table;
};

/// The ParameterBlock component of a packet: the parameter sets its draw binds, in order.
struct ParameterSetList
{
    static constexpr uint32_t kMaxSets = 7;

    ParameterSet* m_sets[kMaxSets];
    uint32_t m_count;

    /// Makes the list empty.
    void Clear() { m_count = 0; }
    /// A fresh set from the frame arena appended to the list; null when the list is full or the
    /// arena is exhausted.
    ParameterSet* NewSet();
    /// Appends an existing set: its position, or -1 (nothing added) when the list is full.
    int32_t AddSet(ParameterSet* set);
    uint32_t GetCount() const { return m_count; }
    ParameterSet* GetSet(uint32_t index) const { return m_sets[index]; }
};
