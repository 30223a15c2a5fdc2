#pragma once

#include <cstdint>

struct PairMatrix;

/// Kinds of sweep endpoint: bit 0 set for an interval's upper end; kinds above 1 belong to the z list.
enum ESweepEndpointKind : int32_t
{
    ESweepEndpointKind_MinX = 0,
    ESweepEndpointKind_MaxX = 1,
    ESweepEndpointKind_MinZ = 2,
    ESweepEndpointKind_MaxZ = 3,
};

/// One end of a broadphase entry's interval along x or z.
struct SweepEndpoint
{
    /// The coordinate, metres.
    float m_value;
    /// The entry's index (its row in the pair matrix).
    uint8_t m_body;
    /// ESweepEndpointKind.
    int32_t m_kind;
    SweepEndpoint* m_next;
    SweepEndpoint* m_previous;
    /// Set while the endpoint waits in the pending list to be merged into the sorted list.
    bool m_pending;

    bool IsUpper() const { return (m_kind & 1) != 0; }
};

/// The endpoints of every registered entry along one axis, sorted by value, plus the endpoints of newly
/// registered entries waiting to be merged in. Moving an endpoint past another entry's endpoint of the
/// other kind updates the pair's overlap bit for this axis.
struct SweepList
{
    SweepEndpoint* m_head;
    SweepEndpoint* m_tail;
    /// Endpoints not yet merged, sorted by value.
    SweepEndpoint* m_pendingHead;
    PairMatrix* m_pairs;
    /// PairMatrix::kOverlapX or kOverlapZ.
    uint16_t m_axisBit;

    /// An empty list that reports its crossings to `pairs` under `axisBit`.
    void Initialise(PairMatrix* pairs, uint16_t axisBit);

    /// Puts a new endpoint into the pending list at its sorted place (a lower end before, an upper end
    /// after, endpoints of equal value).
    void AddPending(SweepEndpoint* endpoint);

    /// Takes an endpoint out of whichever list holds it (no overlap bits change).
    void Unlink(SweepEndpoint* endpoint);

    /// Merges the pending endpoints into the sorted list in value order (a lower end goes before, an
    /// upper end after, existing endpoints of equal value) and sets the overlap bits of every pair with
    /// a newly merged entry whose intervals now overlap in list order.
    void InsertPending();

    /// Gives the endpoint a new value and moves it to its sorted place, updating the overlap bits of
    /// the pairs whose endpoints it passes. A pending endpoint only moves within the pending list.
    void MoveEndpoint(SweepEndpoint* endpoint, float value);

    /// Moves both ends of one entry's interval, in the order that keeps the lower end ahead of the upper
    /// one (crossings then always describe the true overlap, however far the interval jumped).
    void MoveInterval(SweepEndpoint* lower, SweepEndpoint* upper, float minimum, float maximum);

private:
    void CrossPair(const SweepEndpoint* endpoint, const SweepEndpoint* passed, bool on);
    void SpliceBefore(SweepEndpoint* endpoint, SweepEndpoint* before);
    void SpliceAfter(SweepEndpoint* endpoint, SweepEndpoint* after);
    void MovePending(SweepEndpoint* endpoint, float value);
    void MarkMergedOverlaps();
};
