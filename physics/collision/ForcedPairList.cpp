#include "physics/collision/ForcedPairList.h"

bool ForcedPairList::Add(PhysicsBody* a, PhysicsBody* b)
{
    if (m_count >= kCapacity)
        return false;
    m_items[m_count] = PairItem{a, b, nullptr, EPairItemKind_BodyPair, 0};
    ++m_count;
    return true;
}

void ForcedPairList::RemoveBody(const PhysicsBody* body)
{
    int32_t kept = 0;
    for (int32_t index = 0; index < m_count; ++index)
    {
        const PairItem& item = m_items[index];
        // A static item never resolves to a registered body, only a body pair's second body can.
        const bool involves = item.m_first == body || (!item.IsStaticItem() && item.m_second == body);
        if (!involves)
            m_items[kept++] = item;
    }
    m_count = kept;
}
