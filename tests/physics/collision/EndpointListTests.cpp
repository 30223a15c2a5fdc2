/*
 * Checks a sweep list that keeps interval endpoints sorted along one axis and records in a pair
 * matrix which intervals overlap. New endpoints wait in a separate list and get their overlap bits
 * only when InsertPending merges them; moving a merged interval updates the bits at once. The
 * fixture owns the endpoints and the list merely links them, so the tests can compare every bit
 * with a direct comparison of the values. The last test does so after each of many random
 * arrivals, moves and departures.
 */
#include "physics/collision/EndpointList.h"

#include "physics/collision/BodyPairMatrix.h"
#include "physics/collision/BroadphaseBodyEntry.h"
#include "physics/world/PhysicsArena.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <vector>

namespace
{
/// One sweep list over a pair matrix of bodiless entries: only the x overlap bits are kept (no pair
/// can get a node), which is what the list itself decides.
class SweepListTest : public testing::Test
{
protected:
    // Body indices are stored in the endpoints as uint8_t, so this must not exceed 256.
    static constexpr int32_t kBodies = 24;

    // The order matters: the pair matrix takes its storage from the arena, and the list writes
    // into the matrix. EXPECT is used because the ASSERT macros return from the function, which a
    // constructor does not allow.
    SweepListTest()
    {
        m_arena.Initialise(m_memory, sizeof(m_memory));
        EXPECT_TRUE(m_pairs.Initialise(m_arena, m_entries, nullptr, kBodies));
        m_list.Initialise(&m_pairs, PairMatrix::kOverlapX);
    }

    // Only queues the two endpoints; a test has to call InsertPending before it can expect any
    // bits. The minimum must not exceed the maximum, and the body must not be in the list already,
    // as its endpoints are overwritten.
    void Add(int32_t body, float minimum, float maximum)
    {
        m_ends[body][0] = {minimum, static_cast<uint8_t>(body), ESweepEndpointKind_MinX, nullptr, nullptr, false};
        m_ends[body][1] = {maximum, static_cast<uint8_t>(body), ESweepEndpointKind_MaxX, nullptr, nullptr, false};
        m_list.AddPending(&m_ends[body][0]);
        m_list.AddPending(&m_ends[body][1]);
        m_present[body] = true;
    }

    void Move(int32_t body, float minimum, float maximum)
    {
        m_list.MoveInterval(&m_ends[body][0], &m_ends[body][1], minimum, maximum);
    }

    // Clears the body's pair bits as well as unlinking its endpoints, so no old overlap remains
    // when the same index is added again.
    void Remove(int32_t body)
    {
        m_pairs.ClearBody(body);
        m_list.Unlink(&m_ends[body][0]);
        m_list.Unlink(&m_ends[body][1]);
        m_present[body] = false;
    }

    bool Bit(int32_t a, int32_t b) const { return (m_pairs.GetWord(a, b) & PairMatrix::kOverlapX) != 0; }

    // The reference the bits are measured against. Both comparisons include equality, so 1-3 and
    // 3-5 overlap.
    bool Overlaps(int32_t a, int32_t b) const
    {
        return m_ends[a][0].m_value <= m_ends[b][1].m_value && m_ends[b][0].m_value <= m_ends[a][1].m_value;
    }

    /// The list is sorted, doubly linked, ends at its tail and holds every merged endpoint.
    void ExpectSortedList(int32_t expectedEndpoints) const
    {
        int32_t count = 0;
        const SweepEndpoint* previous = nullptr;
        for (const SweepEndpoint* e = m_list.m_head; e != nullptr; e = e->m_next)
        {
            ASSERT_EQ(e->m_previous, previous);
            if (previous != nullptr)
            {
                // Equal neighbours are allowed, since touching intervals and points give endpoints
                // of the same value.
                ASSERT_LE(previous->m_value, e->m_value);
            }
            ASSERT_FALSE(e->m_pending);
            previous = e;
            ++count;
        }
        EXPECT_EQ(m_list.m_tail, previous);
        EXPECT_EQ(count, expectedEndpoints);
    }

    /// Every pair of present bodies has its bit exactly when the intervals overlap.
    void ExpectBitsMatchOverlaps() const
    {
        for (int32_t a = 0; a < kBodies; ++a)
            for (int32_t b = 0; b < a; ++b)
            {
                if (m_present[a] && m_present[b])
                {
                    ASSERT_EQ(Bit(a, b), Overlaps(a, b)) << "bodies " << a << " and " << b;
                }
            }
    }

    alignas(16) uint8_t m_memory[4096] = {};
    PhysicsArena m_arena{};
    BodyEntry m_entries[kBodies] = {};
    PairMatrix m_pairs{};
    SweepList m_list{};
    // Index 0 is a body's minimum and 1 its maximum. The list holds pointers into this array, so
    // it must not move or be copied while endpoints are linked.
    SweepEndpoint m_ends[kBodies][2] = {};
    bool m_present[kBodies] = {};
};

TEST_F(SweepListTest, MergedIntervalsGetTheirOverlapsTouchingIncluded)
{
    Add(0, 0.0f, 2.0f);
    Add(1, 1.0f, 3.0f);
    Add(2, 5.0f, 6.0f);
    Add(3, 3.0f, 5.0f); // touches 1 and 2
    Add(4, 10.0f, 10.0f); // a point
    EXPECT_FALSE(Bit(0, 1)) << "nothing is decided while the endpoints wait";
    EXPECT_EQ(m_list.m_head, nullptr);

    // Five bodies bring ten endpoints; the two added later raise that to fourteen.
    m_list.InsertPending();
    ExpectSortedList(10);
    EXPECT_EQ(m_list.m_pendingHead, nullptr);
    EXPECT_TRUE(Bit(0, 1));
    EXPECT_TRUE(Bit(1, 3));
    EXPECT_TRUE(Bit(3, 2));
    EXPECT_FALSE(Bit(0, 2));
    EXPECT_FALSE(Bit(0, 3));
    EXPECT_FALSE(Bit(4, 2));

    // A later arrival overlapping old ones, containing one and contained in none.
    Add(5, 0.5f, 5.5f);
    Add(6, 9.0f, 11.0f);
    m_list.InsertPending();
    ExpectSortedList(14);
    EXPECT_TRUE(Bit(5, 0));
    EXPECT_TRUE(Bit(5, 1));
    EXPECT_TRUE(Bit(5, 2));
    EXPECT_TRUE(Bit(5, 3));
    EXPECT_FALSE(Bit(5, 4));
    EXPECT_TRUE(Bit(6, 4));
    EXPECT_FALSE(Bit(0, 2)) << "pairs of old intervals are left alone";
}

struct JumpCase
{
    const char* m_name;
    float m_minimum;
    float m_maximum;
    bool m_overlap;

    // Lets the test framework print the case by its name instead of its raw bytes.
    friend void PrintTo(const JumpCase& jump, std::ostream* out) { *out << jump.m_name; }
};

class SweepListJump : public SweepListTest, public testing::WithParamInterface<JumpCase>
{
};

// Body 1 stays at 2-3 while body 0 jumps from 0-1 and back again. The return must clear a bit the
// jump has set, so both directions are covered.
TEST_P(SweepListJump, AnIntervalEndsWithTheOverlapItsNewPlaceHas)
{
    Add(0, 0.0f, 1.0f);
    Add(1, 2.0f, 3.0f);
    m_list.InsertPending();
    ASSERT_FALSE(Bit(0, 1));
    Move(0, GetParam().m_minimum, GetParam().m_maximum);
    ExpectSortedList(4);
    EXPECT_EQ(Bit(0, 1), GetParam().m_overlap);
    Move(0, 0.0f, 1.0f);
    EXPECT_FALSE(Bit(0, 1));
}

// AroundTheOther, at 1-4, overlaps although neither of its ends lies inside 2-3. The jumps beyond
// carry both ends across both of the other's, so a bit set on the way has to be cleared again.
INSTANTIATE_TEST_SUITE_P(Moves, SweepListJump,
                         testing::Values(JumpCase{"IntoTheOther", 1.5f, 2.5f, true},
                                         JumpCase{"BeyondTheOther", 4.0f, 5.0f, false},
                                         JumpCase{"FarBeyondTheOther", 40.0f, 41.0f, false},
                                         JumpCase{"AroundTheOther", 1.0f, 4.0f, true},
                                         JumpCase{"InsideTheOther", 2.2f, 2.8f, true},
                                         JumpCase{"FarToTheLeft", -9.0f, -8.0f, false},
                                         JumpCase{"ShrunkInPlace", 0.2f, 0.4f, false}),
                         [](const testing::TestParamInfo<JumpCase>& entry) { return entry.param.m_name; });

// The new place 0.5-5.5 overlaps both merged intervals, yet no bit may appear until the waiting
// endpoints are merged.
TEST_F(SweepListTest, AWaitingIntervalMovesOnlyAmongTheWaiting)
{
    Add(0, 0.0f, 1.0f);
    Add(1, 5.0f, 6.0f);
    m_list.InsertPending();
    Add(2, 10.0f, 11.0f);
    Move(2, 0.5f, 5.5f);
    EXPECT_FALSE(Bit(2, 0));
    EXPECT_FALSE(Bit(2, 1));
    EXPECT_EQ(m_list.m_pendingHead, &m_ends[2][0]);
    m_list.InsertPending();
    ExpectSortedList(6);
    EXPECT_TRUE(Bit(2, 0));
    EXPECT_TRUE(Bit(2, 1));
}

// Removes the first, the last and then the only interval, the cases in which the list's own head
// and tail have to change.
TEST_F(SweepListTest, UnlinkingTheEndsKeepsHeadAndTail)
{
    Add(0, 0.0f, 1.0f);
    Add(1, 2.0f, 3.0f);
    Add(2, 4.0f, 5.0f);
    m_list.InsertPending();
    Remove(0);
    EXPECT_EQ(m_list.m_head, &m_ends[1][0]);
    Remove(2);
    EXPECT_EQ(m_list.m_tail, &m_ends[1][1]);
    ExpectSortedList(2);
    Remove(1);
    EXPECT_EQ(m_list.m_head, nullptr);
    EXPECT_EQ(m_list.m_tail, nullptr);
}

TEST_F(SweepListTest, RandomMovesArrivalsAndDeparturesKeepEveryBitExact)
{
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> place(-50.0f, 50.0f);
    std::uniform_real_distribution<float> width(0.1f, 8.0f);
    std::uniform_real_distribution<float> nudge(-1.5f, 1.5f);
    std::uniform_int_distribution<int32_t> pick(0, kBodies - 1);
    // Of the twenty outcomes one removes the body, three jump anywhere and sixteen nudge it, so
    // small moves dominate. A body that is absent is added instead.
    std::uniform_int_distribution<int32_t> action(0, 19);

    for (int32_t body = 0; body < kBodies / 2; ++body)
    {
        const float start = place(random);
        Add(body, start, start + width(random));
    }
    m_list.InsertPending();
    for (int step = 0; step < 3000; ++step)
    {
        const int32_t body = pick(random);
        const int32_t what = action(random);
        if (!m_present[body])
        {
            const float start = place(random);
            Add(body, start, start + width(random));
            m_list.InsertPending();
        }
        else if (what == 0)
        {
            Remove(body);
        }
        else if (what < 4)
        {
            const float start = place(random); // a jump anywhere
            Move(body, start, start + width(random));
        }
        else
        {
            // The width is drawn anew as well, so the maximum may travel up to several units even
            // when the minimum hardly moves.
            const float start = m_ends[body][0].m_value + nudge(random);
            Move(body, start, start + width(random));
        }
        ExpectBitsMatchOverlaps();
        // A failed ASSERT only leaves the helper it stands in, so the loop has to ask for it and
        // stop at the first bad step.
        if (HasFatalFailure())
            FAIL() << "at step " << step;
    }
    int32_t present = 0;
    for (const bool isPresent : m_present)
        present += isPresent ? 1 : 0;
    ExpectSortedList(2 * present);
}
} // namespace
