/*
 * Builds the named values and set lists that a draw carries. Each Add fills a tagged
 * ParameterValue and stores it in the set's table under the name hash; matrices go to the frame
 * arena first and the value keeps only a pointer to them. Sets live in that arena too, and a
 * ParameterSetList holds pointers to them in the order they were added.
 */
#include "render/effects/ParameterSet.h"

#include "render/device/FrameArena.h"

#include <cstring>
#include <new>

namespace
{
/// Matrices copied into the frame arena keep the alignment of the vectors they hold.
constexpr uint32_t kMatrixAlignment = 16;
} // namespace

ParameterSet* ParameterSet::Create()
{
    void* const memory = FrameArena::Instance().Allocate(sizeof(ParameterSet), alignof(ParameterSet));
    if (memory == nullptr)
        return nullptr;
    // Constructed in place in arena memory, so the set must never be passed to delete.
    return new (memory) ParameterSet();
}

bool ParameterSet::AddFloat(uint32_t nameId, float value)
{
    ParameterValue entry;
    entry.m_type = EParameterValueType_Float;
    entry.m_data.m_floats[0] = value;
    return m_table.Store(nameId, entry) != nullptr;
}

bool ParameterSet::AddVector(uint32_t nameId, const Vector4& value)
{
    ParameterValue entry;
    entry.m_type = EParameterValueType_Vector;
    entry.m_data.m_floats[0] = value.x;
    entry.m_data.m_floats[1] = value.y;
    entry.m_data.m_floats[2] = value.z;
    entry.m_data.m_floats[3] = value.w;
    return m_table.Store(nameId, entry) != nullptr;
}

bool ParameterSet::AddMatrices(uint32_t nameId, const Matrix44* matrices, uint32_t count)
{
    // A null source drops the caller's count to 1. A count of 0 with a real source also becomes 1,
    // so that source must hold at least one matrix.
    if (matrices == nullptr || count == 0)
        count = 1;
    // A full set stores nothing; do not take arena memory for it.
    if (m_table.Find(nameId) == nullptr && m_table.Count() >= kMaxEntries)
        return false;
    const uint32_t bytes = count * uint32_t(sizeof(Matrix44));
    auto* const copy = static_cast<Matrix44*>(FrameArena::Instance().Allocate(bytes, kMatrixAlignment));
    if (copy == nullptr)
        return false;
    if (matrices == nullptr)
        std::memset(copy, 0, bytes);
    else
        std::memcpy(copy, matrices, bytes);

    ParameterValue entry;
    entry.m_type = count == 1 ? EParameterValueType_Matrix : EParameterValueType_MatrixArray;
    entry.m_count = count;
    // Points at the arena copy, so the caller may change or release its own array once this
    // returns.
    entry.m_data.m_matrices = &copy[0].m_rows[0].x;
    return m_table.Store(nameId, entry) != nullptr;
}

bool ParameterSet::AddTexture(uint32_t nameId, uint64_t textureKey)
{
    ParameterValue entry;
    entry.m_type = EParameterValueType_Texture;
    entry.m_data.m_textureKey = textureKey;
    return m_table.Store(nameId, entry) != nullptr;
}

bool ParameterSet::AddTextureHandle(uint32_t nameId, uint32_t textureHandle)
{
    ParameterValue entry;
    entry.m_type = EParameterValueType_TextureHandle;
    entry.m_data.m_textureHandle = textureHandle;
    return m_table.Store(nameId, entry) != nullptr;
}

ParameterSet* ParameterSetList::NewSet()
{
    // Tested before Create, so a full list takes no arena memory.
    if (m_count >= kMaxSets)
        return nullptr;
    ParameterSet* const set = ParameterSet::Create();
    if (set != nullptr)
        m_sets[m_count++] = set;
    return set;
}

int32_t ParameterSetList::AddSet(ParameterSet* set)
{
    if (m_count >= kMaxSets)
        return -1;
    // The pointer is stored unchecked, so a null set would take up a position and be counted.
    m_sets[m_count] = set;
    return int32_t(m_count++);
}
