/*
 * Checks an instance block once and then answers which range a placement index falls in, or which
 * placement an address belongs to. Attach fills the view only after the last check passes, and the
 * range tests rely on the ordered bounds it has verified. On an empty view the bounds and count
 * are zero, so the range tests answer false.
 */
#include "world/static/InstanceBlock.h"

namespace
{
constexpr uint64_t kCountOffset = 8;
constexpr uint64_t kSetIdOffset = 4;
constexpr uint64_t kFirstBoundOffset = 12;
} // namespace

EStaticDataCheck InstanceBlock::Attach(const DataBounds& data)
{
    Clear();
    uint32_t placements = 0;
    uint32_t setId = 0;
    uint32_t count = 0;
    if (data.Size() < kHeaderBytes || !data.ReadU32(0, placements) || !data.ReadU32(kSetIdOffset, setId) ||
        !data.ReadU16(kCountOffset, count))
    {
        return EStaticDataCheck_Truncated;
    }
    if (count > kMaxPlacements)
        return EStaticDataCheck_TooManyPlacements;
    uint32_t bounds[kBoundCount] = {};
    uint32_t previous = 0;
    for (uint32_t i = 0; i < kBoundCount; ++i)
    {
        if (!data.ReadU16(kFirstBoundOffset + 2 * i, bounds[i]))
            return EStaticDataCheck_Truncated;
        // Each bound may equal the one before, which makes an empty range, but may not fall below
        // it or pass the count.
        if (bounds[i] < previous || bounds[i] > count)
            return EStaticDataCheck_BoundsOutOfOrder;
        previous = bounds[i];
    }
    const PackedPlacement* const first = data.At<PackedPlacement>(placements, count);
    if (first == nullptr)
        return EStaticDataCheck_PlacementsOutside;
    m_data = data;
    m_placements = first;
    m_setId = setId;
    m_count = count;
    for (uint32_t i = 0; i < kBoundCount; ++i)
        m_bounds[i] = bounds[i];
    m_attached = true;
    return EStaticDataCheck_Sound;
}

bool InstanceBlock::IsIndexInRanges(uint32_t index) const
{
    return index < m_bounds[EBound_A] || (index >= m_bounds[EBound_D] && index < m_bounds[EBound_E]);
}

bool InstanceBlock::IsPropIndex(uint32_t index) const
{
    return index >= m_bounds[EBound_B] && index < m_bounds[EBound_D];
}

bool InstanceBlock::IsAnimationIndex(uint32_t index) const
{
    // These ranges can overlap the prop range: with B = 6, C = 9 and D = 12, index 10 is both a
    // prop index and an animation index.
    return (index >= m_bounds[EBound_A] && index < m_bounds[EBound_B]) ||
           (index >= m_bounds[EBound_C] && index < m_bounds[EBound_D]) || (index >= m_bounds[EBound_E] && index < m_count);
}

bool InstanceBlock::Contains(const void* address, uint32_t& index) const
{
    if (!m_attached || m_placements == nullptr)
        return false;
    const auto first = reinterpret_cast<uintptr_t>(m_placements);
    const auto at = reinterpret_cast<uintptr_t>(address);
    // The lower test comes first because the unsigned subtraction would wrap for an address before
    // the placements.
    if (at < first || at - first >= uintptr_t(m_count) * PackedPlacement::kBytes)
        return false;
    // An address inside an entry counts as that entry: 40 bytes past the first placement is index
    // 2. When the answer is false, index is left untouched.
    index = uint32_t((at - first) / PackedPlacement::kBytes);
    return true;
}
