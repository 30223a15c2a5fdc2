#include "physics/collision/EndpointList.h"

#include "physics/collision/BodyPairMatrix.h"

void SweepList::Initialise(PairMatrix* pairs, uint16_t axisBit)
{
    m_head = nullptr;
    m_tail = nullptr;
    m_pendingHead = nullptr;
    m_pairs = pairs;
    m_axisBit = axisBit;
}

void SweepList::AddPending(SweepEndpoint* endpoint)
{
    endpoint->m_pending = true;
    // Touching intervals overlap: among equal values lower ends come first.
    const bool upper = endpoint->IsUpper();
    SweepEndpoint* previous = nullptr;
    SweepEndpoint* next = m_pendingHead;
    while (next != nullptr && (next->m_value < endpoint->m_value || (upper && next->m_value == endpoint->m_value)))
    {
        previous = next;
        next = next->m_next;
    }
    endpoint->m_previous = previous;
    endpoint->m_next = next;
    if (previous != nullptr)
        previous->m_next = endpoint;
    else
        m_pendingHead = endpoint;
    if (next != nullptr)
        next->m_previous = endpoint;
}

void SweepList::Unlink(SweepEndpoint* endpoint)
{
    if (endpoint->m_previous != nullptr)
        endpoint->m_previous->m_next = endpoint->m_next;
    else if (endpoint->m_pending)
        m_pendingHead = endpoint->m_next;
    else
        m_head = endpoint->m_next;
    if (endpoint->m_next != nullptr)
        endpoint->m_next->m_previous = endpoint->m_previous;
    else if (!endpoint->m_pending)
        m_tail = endpoint->m_previous;
    endpoint->m_next = nullptr;
    endpoint->m_previous = nullptr;
}

void SweepList::SpliceBefore(SweepEndpoint* endpoint, SweepEndpoint* before)
{
    // Null `before` means the end of the list.
    SweepEndpoint* const previous = before != nullptr ? before->m_previous : m_tail;
    endpoint->m_previous = previous;
    endpoint->m_next = before;
    if (previous != nullptr)
        previous->m_next = endpoint;
    else
        m_head = endpoint;
    if (before != nullptr)
        before->m_previous = endpoint;
    else
        m_tail = endpoint;
}

void SweepList::SpliceAfter(SweepEndpoint* endpoint, SweepEndpoint* after)
{
    SpliceBefore(endpoint, after != nullptr ? after->m_next : m_head);
}

void SweepList::CrossPair(const SweepEndpoint* endpoint, const SweepEndpoint* passed, bool on)
{
    const int32_t a = endpoint->m_body;
    const int32_t b = passed->m_body;
    m_pairs->ChangeOverlapBit(PairMatrix::GetWordIndex(a, b), a, b, m_axisBit,
                              on ? EOverlapChange_Set : EOverlapChange_Clear);
}

void SweepList::MovePending(SweepEndpoint* endpoint, float value)
{
    Unlink(endpoint);
    endpoint->m_value = value;
    AddPending(endpoint);
}

void SweepList::MoveEndpoint(SweepEndpoint* endpoint, float value)
{
    if (endpoint->m_pending)
    {
        MovePending(endpoint, value);
        return;
    }
    endpoint->m_value = value;
    const bool upper = endpoint->IsUpper();
    SweepEndpoint* passed = endpoint->m_previous;
    if (passed != nullptr && value < passed->m_value)
    {
        // Towards the head: a lower end passing an upper end starts an overlap, an upper end passing a
        // lower end ends one.
        while (passed != nullptr && passed->m_value > value)
        {
            if (passed->m_body != endpoint->m_body && passed->IsUpper() != upper)
                CrossPair(endpoint, passed, !upper);
            passed = passed->m_previous;
        }
        Unlink(endpoint);
        SpliceAfter(endpoint, passed);
        return;
    }
    passed = endpoint->m_next;
    if (passed != nullptr && value > passed->m_value)
    {
        // Towards the tail: an upper end passing a lower end starts an overlap, a lower end passing an
        // upper end ends one.
        while (passed != nullptr && passed->m_value < value)
        {
            if (passed->m_body != endpoint->m_body && passed->IsUpper() != upper)
                CrossPair(endpoint, passed, upper);
            passed = passed->m_next;
        }
        Unlink(endpoint);
        SpliceBefore(endpoint, passed);
    }
}

void SweepList::MoveInterval(SweepEndpoint* lower, SweepEndpoint* upper, float minimum, float maximum)
{
    // An interval that jumps beyond its own upper end would otherwise pass the other entries' ends in
    // an order that leaves stale overlaps behind.
    if (minimum > upper->m_value)
    {
        MoveEndpoint(upper, maximum);
        MoveEndpoint(lower, minimum);
        return;
    }
    MoveEndpoint(lower, minimum);
    MoveEndpoint(upper, maximum);
}

void SweepList::InsertPending()
{
    if (m_pendingHead == nullptr)
        return;
    SweepEndpoint* cursor = m_head;
    while (SweepEndpoint* const endpoint = m_pendingHead)
    {
        m_pendingHead = endpoint->m_next;
        const float value = endpoint->m_value;
        const bool upper = endpoint->IsUpper();
        // Touching intervals count as overlapping: lower ends go before equal values, upper ends after.
        while (cursor != nullptr && (cursor->m_value < value || (upper && cursor->m_value == value)))
            cursor = cursor->m_next;
        SpliceBefore(endpoint, cursor);
    }
    MarkMergedOverlaps();
}

void SweepList::MarkMergedOverlaps()
{
    // One sweep over the merged list with the set of intervals open at each point: a lower end overlaps
    // every interval open at that point. Only pairs with a newly merged entry change; the others'
    // bits are already kept by the crossings.
    uint8_t open[PairMatrix::kMaxBodies];
    bool openIsNew[PairMatrix::kMaxBodies];
    int32_t openCount = 0;
    for (SweepEndpoint* endpoint = m_head; endpoint != nullptr; endpoint = endpoint->m_next)
    {
        const bool isNew = endpoint->m_pending;
        endpoint->m_pending = false;
        if (endpoint->IsUpper())
        {
            for (int32_t index = 0; index < openCount; ++index)
            {
                if (open[index] == endpoint->m_body)
                {
                    --openCount;
                    open[index] = open[openCount];
                    openIsNew[index] = openIsNew[openCount];
                    break;
                }
            }
            continue;
        }
        for (int32_t index = 0; index < openCount; ++index)
        {
            if (isNew || openIsNew[index])
            {
                const int32_t a = endpoint->m_body;
                const int32_t b = open[index];
                m_pairs->ChangeOverlapBit(PairMatrix::GetWordIndex(a, b), a, b, m_axisBit, EOverlapChange_Set);
            }
        }
        if (openCount < PairMatrix::kMaxBodies)
        {
            open[openCount] = endpoint->m_body;
            openIsNew[openCount] = isNew;
            ++openCount;
        }
    }
}
