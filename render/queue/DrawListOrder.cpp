/*
 * Orders two draw entries by group and bin, depth, whole key and tie id, each deciding only when
 * those before it tie.
 */
#include "render/queue/DrawListOrder.h"

#include <cmath>

bool DrawEntryLess(const DrawListEntry& lhs, const DrawListEntry& rhs)
{
    const uint32_t lhsGroupAndBin = GetSortKeyGroupAndBin(lhs.m_key);
    const uint32_t rhsGroupAndBin = GetSortKeyGroupAndBin(rhs.m_key);
    if (lhsGroupAndBin != rhsGroupAndBin)
        return lhsGroupAndBin < rhsGroupAndBin;

    // Far to near; a depth that is not a number after every number.
    const float lhsDepth = DrawEntrySortDepth(lhs);
    const float rhsDepth = DrawEntrySortDepth(rhs);
    const bool lhsNan = std::isnan(lhsDepth);
    const bool rhsNan = std::isnan(rhsDepth);
    // Must come before the comparison below, where a number against a NaN gives false whatever the
    // keys, so the strict weak order would be lost.
    if (lhsNan != rhsNan)
        return rhsNan;
    if (!lhsNan && lhsDepth != rhsDepth)
        return lhsDepth > rhsDepth;

    if (lhs.m_key == rhs.m_key)
        return DrawEntryTieId(lhs) < DrawEntryTieId(rhs);
    return lhs.m_key < rhs.m_key;
}
