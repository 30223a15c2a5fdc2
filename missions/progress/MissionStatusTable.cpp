/*
 * Looks pairs up by linear scan and fills the table either one pair at a time or in one block from
 * stored pairs.
 */
#include "missions/progress/MissionStatusTable.h"

#include <algorithm>

int32_t MissionStatusTable::Find(int32_t missionId) const
{
    for (int32_t i = 0; i < m_count; ++i)
    {
        if (m_pairs[size_t(i)].m_missionId == missionId)
            return i;
    }
    return -1;
}

int32_t MissionStatusTable::FindOrAppend(int32_t missionId, int32_t status)
{
    const int32_t found = Find(missionId);
    // In a full table an unknown id leaves `found` at −1, which is the refusal.
    if (found >= 0 || IsFull())
        return found;
    m_pairs[size_t(m_count)] = MissionStatusPair{missionId, status};
    return m_count++;
}

void MissionStatusTable::Load(const MissionStatusPair* pairs, int32_t count)
{
    m_count = pairs != nullptr ? std::clamp(count, 0, kCapacity) : 0;
    std::copy_n(pairs, m_count, m_pairs.begin());
}
