#include "render/device/RenderStateTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace
{
using Table = StateTable<8>;
using Sent = std::vector<std::pair<uint32_t, uint32_t>>;

struct Recorder
{
    Sent m_sent;
    auto Send()
    {
        return [this](uint32_t state, uint32_t value) { m_sent.emplace_back(state, value); };
    }
};

Table WithDefaults()
{
    Table table;
    for (uint32_t state = 0; state < 8; ++state)
        table.SetDefault(state, 100 + state);
    return table;
}

TEST(RenderStateTableTest, ARequestOfTheValueTheDeviceHoldsIsNothing)
{
    Table table = WithDefaults();
    EXPECT_FALSE(table.Request(3, 103));
    EXPECT_EQ(table.GetPending().GetCount(), 0u);
    EXPECT_FALSE(table.Request(8, 1));   // not a state of the table
}

TEST(RenderStateTableTest, OnlyTheNewestRequestOfAStateIsSentAndOnlyWhenItDiffers)
{
    Table table = WithDefaults();
    Recorder recorder;
    EXPECT_TRUE(table.Request(2, 7));
    EXPECT_TRUE(table.Request(5, 9));
    EXPECT_TRUE(table.Request(2, 8));
    EXPECT_TRUE(table.Request(6, 1));
    EXPECT_TRUE(table.Request(6, 106));   // back to what the device holds
    table.CommitPending(recorder.Send());
    EXPECT_EQ(recorder.m_sent, (Sent{{2, 8}, {5, 9}}));   // newest first
    EXPECT_EQ(table.At(2).m_device, 8u);
    EXPECT_EQ(table.GetPending().GetCount(), 0u);
    EXPECT_EQ(table.GetCommitted().GetCount(), 3u);   // 6 was committed too: it is reverted like the others
}

TEST(RenderStateTableTest, RevertingRequestsTheDefaultsOfWhatWasCommitted)
{
    Table table = WithDefaults();
    Recorder recorder;
    table.Request(1, 11);
    table.Request(4, 44);
    table.CommitPending(recorder.Send());
    recorder.m_sent.clear();

    table.RequestCommittedDefaults();
    EXPECT_EQ(table.GetCommitted().GetCount(), 0u);
    table.Request(4, 44);   // the next material wants 4 as it is
    table.CommitPending(recorder.Send());
    EXPECT_EQ(recorder.m_sent, (Sent{{1, 101}}));
}

TEST(RenderStateTableTest, AStateBouncingBackAndForthNeverOverrunsTheList)
{
    Table table = WithDefaults();
    Recorder recorder;
    for (uint32_t round = 0; round < 10 * Table::kListCapacity; ++round)
    {
        table.Request(round % 8, round);
        table.Request(0, round % 2 == 1 ? 100 : 1);
    }
    EXPECT_LE(table.GetPending().GetCount(), Table::kListCapacity);
    table.CommitPending(recorder.Send());
    // Each state is sent once, with its last requested value.
    Sent expected;
    const uint32_t last = 10 * Table::kListCapacity - 1;
    for (uint32_t state = 1; state < 8; ++state)
        expected.emplace_back(state, last - ((last - state) % 8));
    Sent got = recorder.m_sent;
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);   // state 0 ends at its device value and is not sent
}

TEST(RenderStateTableTest, StatesAppliedAtOnceAreSetBackAtOnce)
{
    Table table = WithDefaults();
    Recorder recorder;
    table.ApplyNow(2, 3, recorder.Send());
    table.ApplyNow(2, 3, recorder.Send());
    table.ApplyNow(5, 105, recorder.Send());   // already held: not sent, nothing to revert
    EXPECT_EQ(recorder.m_sent, (Sent{{2, 3}}));
    table.RevertCommittedNow(recorder.Send());
    EXPECT_EQ(recorder.m_sent, (Sent{{2, 3}, {2, 102}}));
    EXPECT_EQ(table.GetCommitted().GetCount(), 0u);
}

TEST(RenderStateTableTest, AOneShotIsSentOnceAndItsDefaultRequestedAfter)
{
    Table table = WithDefaults();
    Recorder recorder;
    table.AddOneShot(3, 1);
    table.AddOneShot(7, 107);   // already held: only the default is requested, which is nothing
    table.AddOneShot(3, 0);     // a second request of the same state replaces the first
    EXPECT_EQ(table.GetOneShotCount(), 2u);
    table.FlushOneShots(recorder.Send());
    EXPECT_EQ(recorder.m_sent, (Sent{{3, 0}}));
    table.CommitPending(recorder.Send());
    EXPECT_EQ(recorder.m_sent, (Sent{{3, 0}, {3, 103}}));
    table.FlushOneShots(recorder.Send());
    table.CommitPending(recorder.Send());
    EXPECT_EQ(recorder.m_sent.size(), 2u);
}
}
