/*
 * Keeps the newest trails in a ring, numbered with consecutive ids that wrap. Find relies on that
 * order to compute a slot from an id without searching.
 */
#include "ai/pursuit/navigation/TrailSet.h"

NavTrail& TrailSet::AddTrail()
{
    const uint8_t id = m_newestId == NavCell::kNoTrail ? 0 : uint8_t((m_newestId + 1) % kIdCount);
    if (m_count == kCapacity)
    {
        // When full, the oldest trail gives up its slot, so pointers to it then show the new
        // trail.
        m_first = (m_first + 1) % kCapacity;
        --m_count;
        m_oldestId = uint8_t((m_oldestId + 1) % kIdCount);
    }
    NavTrail& trail = m_trails[(m_first + m_count) % kCapacity];
    ++m_count;
    trail = NavTrail{};
    trail.m_id = id;
    m_newestId = id;
    if (m_oldestId == NavCell::kNoTrail)
        m_oldestId = id;
    return trail;
}

NavTrail* TrailSet::Find(uint8_t id)
{
    if (m_count == 0 || id >= kIdCount)
        return nullptr;
    // Adding kIdCount keeps the difference from going negative: with oldest id kIdCount - 1, id 0
    // has age 1.
    const uint32_t age = (uint32_t(id) + kIdCount - m_oldestId) % kIdCount;
    if (age >= m_count)
        return nullptr;
    return &m_trails[(m_first + age) % kCapacity];
}

void TrailSet::AddCell(NavTrail& trail, const NavCell& cell)
{
    // A full trail drops further cells silently.
    if (trail.m_count >= NavTrail::kCapacity)
        return;
    NavCell& stored = trail.m_cells[trail.m_count++];
    stored = cell;
    stored.m_trail = trail.m_id;
}
