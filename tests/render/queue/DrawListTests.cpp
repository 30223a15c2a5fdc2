/*
 * Covers the list that holds a frame's draw entries: filling it, clearing it, sorting it and
 * finding the entries of a view group or a span of bins. The range lookups are made after Sort,
 * because a range is one unbroken run of entries and exists only once equal groups and bins stand
 * together.
 */
#include "render/queue/DrawList.h"
#include "render/queue/DrawListOrder.h"
#include "tests/render/queue/DrawListTestEntries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{
class DrawListTest : public testing::Test
{
protected:
    void Add(uint32_t group, uint32_t bin, float depth = 0.0f)
    {
        // The ids count up with each add, so entries of equal key and depth still have a defined
        // order.
        ASSERT_TRUE(m_list->Add(m_entries.Draw(SortKey(group, bin), depth, m_nextId++)));
    }
    /// Bins of the range's entries, in order.
    static std::vector<uint32_t> Bins(DrawListRange range)
    {
        std::vector<uint32_t> bins;
        // The end of a range is exclusive, so an empty range gives an empty list.
        for (DrawListEntry* entry = range.m_first; entry != range.m_last; ++entry)
            bins.push_back(GetSortKeyBin(entry->m_key));
        return bins;
    }

    std::unique_ptr<DrawList> m_list = std::make_unique<DrawList>();
    DrawListTestEntries m_entries;
    uint32_t m_nextId = 0;
};

TEST_F(DrawListTest, InitialiseSetsTheMasksAndEmptiesTheList)
{
    Add(0, 1);
    m_list->Initialise();
    EXPECT_EQ(m_list->GetCount(), 0u);
    // The top four bits of a key hold the group; the second mask adds the seven bits of the bin
    // below them.
    EXPECT_EQ(m_list->GetGroupMask(), 0xF000000000000000ull);
    EXPECT_EQ(m_list->GetGroupAndBinMask(), 0xFFE0000000000000ull);
}

TEST_F(DrawListTest, TheEntryBeyondTheCapacityIsDroppedAndTheListStillSorts)
{
    // Bins run downwards from 93 while the groups cycle through three, so the full list is far
    // from sorted when Sort gets it.
    for (uint32_t i = 0; i < DrawList::kCapacity; ++i)
        Add(i % 3, 93 - i % 94, static_cast<float>(i % 17));
    EXPECT_FALSE(m_list->Add(m_entries.Draw(SortKey(0, 0), 0.0f, 0)));
    EXPECT_EQ(m_list->GetCount(), DrawList::kCapacity);
    m_list->Sort();
    EXPECT_TRUE(std::is_sorted(m_list->begin(), m_list->end(), DrawEntryLess));
    m_list->Clear();
    EXPECT_EQ(m_list->GetCount(), 0u);
    Add(0, 0);
    EXPECT_EQ(m_list->GetCount(), 1u);
}

TEST_F(DrawListTest, GroupAndBinRangesAreFoundInTheSortedList)
{
    // Queued out of order and with bin 12 twice. The single entries of groups 0 and 2 added next
    // lie on both sides of group 1 once sorted, so a range that runs too far would show their
    // bins.
    for (uint32_t bin : {56u, 0u, 34u, 12u, 33u, 93u, 12u, 37u})
        Add(1, bin);
    Add(0, 40);
    Add(2, 0);
    m_list->ResetBuffers();
    m_list->Sort();

    const DrawListRange group = m_list->GroupRange(1, m_list->GetAll());
    EXPECT_EQ(Bins(group), (std::vector<uint32_t>{0, 12, 12, 33, 34, 37, 56, 93}));
    EXPECT_EQ(Bins(m_list->BinRange(1, 0, 32, group)), (std::vector<uint32_t>{0, 12, 12}));
    // A range can be searched inside a narrower one already found, here bins 0 to 32.
    EXPECT_EQ(Bins(m_list->BinRange(1, 12, 12, m_list->BinRange(1, 0, 32, group))), (std::vector<uint32_t>{12, 12}));
    EXPECT_EQ(Bins(m_list->BinRange(1, 56, 93, group)), (std::vector<uint32_t>{56, 93}));
    EXPECT_TRUE(m_list->BinRange(1, 36, 36, group).IsEmpty());
    EXPECT_TRUE(m_list->GroupRange(5, m_list->GetAll()).IsEmpty());
    // View 17 keeps only its low four bits: it finds view 1's entries.
    EXPECT_EQ(m_list->GroupRange(17, m_list->GetAll()).m_first, group.m_first);
    EXPECT_EQ(m_list->GroupRange(17, m_list->GetAll()).m_last, group.m_last);
}
}
