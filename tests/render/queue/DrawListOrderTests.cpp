/*
 * Pins down the order in which draw-list entries are drawn. The first tests ask DrawEntryLess
 * about chosen pairs and small lists: group and bin first, then depth or key, then material or
 * packet id, with special places for commands and control markers. Later ones check on mixed
 * random entries that it is a valid ordering for the standard sorts. DrawListSorter is then held
 * to the result of std::stable_sort with that same comparison, so a change of the rules in one of
 * them must be made in the other.
 */
#include "render/queue/DrawListOrder.h"
#include "render/queue/DrawListSorter.h"
#include "tests/render/queue/DrawListTestEntries.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Two entries of one group and bin, the one expected to be drawn first given first. The fields
// that should not decide are mostly set to argue for the opposite order.
struct PairCase
{
    const char* m_name;
    uint32_t m_bin;
    uint64_t m_firstLow;   ///< low key bits of the entry expected first
    float m_firstDepth;
    uint32_t m_firstId;
    uint64_t m_secondLow;
    float m_secondDepth;
    uint32_t m_secondId;
};

class DrawEntryPairTest : public testing::TestWithParam<PairCase>
{
};

TEST_P(DrawEntryPairTest, DrawsInTheExpectedOrderWhicheverWayAsked)
{
    // Asking both ways round catches a comparison that answers true for both orders, which a check
    // of the expected direction alone would let through.
    const PairCase& c = GetParam();
    DrawListTestEntries entries;
    const DrawListEntry first = entries.Draw(SortKey(1, c.m_bin) | c.m_firstLow, c.m_firstDepth, c.m_firstId);
    const DrawListEntry second = entries.Draw(SortKey(1, c.m_bin) | c.m_secondLow, c.m_secondDepth, c.m_secondId);
    EXPECT_TRUE(DrawEntryLess(first, second)) << c.m_name;
    EXPECT_FALSE(DrawEntryLess(second, first)) << c.m_name;
}

// Both values lie well below the bin field, whose lowest bit is bit 53, so they can be combined
// with a SortKey without changing its group or bin.
constexpr uint64_t kSmallKey = uint64_t{1} << 40;
constexpr uint64_t kLargeKey = uint64_t{7} << 40;

// In the first case the far draw has the larger key and the larger id, so nothing but its depth of
// 50 against 5 can put it first. In the case of the two zeros, ranking plus zero as farther than
// minus zero would put the second entry first; as equal depths they leave the choice to the
// smaller key.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawEntryPairTest,
    testing::Values(
        PairCase{"bin 38 far before near, whatever the keys", 38, kLargeKey, 50.0f, 9, kSmallKey, 5.0f, 1},
        PairCase{"bin 12 is depth sorted", 12, kLargeKey, 2.0f, 9, kSmallKey, 1.0f, 1},
        PairCase{"bin 10 smaller key first, whatever the depths", 10, kSmallKey, 5.0f, 9, kLargeKey, 50.0f, 1},
        PairCase{"bin 10 equal keys by packet id", 10, kSmallKey, 50.0f, 3, kSmallKey, 5.0f, 4},
        PairCase{"bin 38 equal depths by key", 38, kSmallKey, 5.0f, 9, kLargeKey, 5.0f, 1},
        PairCase{"bin 38 equal depths and keys by id", 38, kSmallKey, 5.0f, 1, kSmallKey, 5.0f, 2},
        PairCase{"a depth that is not a number goes after numbers", 38, kLargeKey, -kInfinity, 9, kSmallKey, kNan, 1},
        PairCase{"two depths that are not numbers go by key", 38, kSmallKey, kNan, 9, kLargeKey, kNan, 1},
        PairCase{"minus and plus zero are one depth", 38, kSmallKey, -0.0f, 9, kLargeKey, 0.0f, 1}),
    [](const testing::TestParamInfo<PairCase>& entry) { return "Case" + std::to_string(entry.index); });

TEST(DrawEntryLessTest, GroupAndBinComeBeforeDepth)
{
    DrawListTestEntries entries;
    // If depth were looked at first, the draw at 90 would win as the farther one; bin 38 comes
    // before bin 39 regardless. In the next line the last bin of group 0 still comes before the
    // first bin of group 1.
    EXPECT_TRUE(DrawEntryLess(entries.Draw(SortKey(0, 38), 1.0f, 0), entries.Draw(SortKey(0, 39), 90.0f, 0)));
    EXPECT_TRUE(DrawEntryLess(entries.Draw(SortKey(0, 93), 0.0f, 0), entries.Draw(SortKey(1, 0), 0.0f, 0)));
}

TEST(DrawEntryLessTest, DrawsWithEqualKeysGoByMaterialOnlyWhereTheirOrderChangesNoPixel)
{
    struct BinCase
    {
        const char* m_name;
        uint32_t m_bin;
        uint32_t m_effectOrder;
        uint32_t m_renderFlags;
        std::vector<uint32_t> m_expectedIds;
    };
    // Queued as packets 1 to 4, two materials alternating: by material (queued order within one)
    // in the opaque bins that write depth without blending; by packet id in a blending bin, in a
    // depth-sorted one, where the material blends or leaves depth alone, and for the parts of
    // jointed models (skinned or morphing), whose parts may meet at one depth.
    constexpr uint32_t kStatic = 0x334;
    const BinCase cases[] = {
        {"opaque bin", 10, kStatic, 0, {2, 4, 1, 3}},
        {"opaque bin 17", 17, kStatic, 0, {2, 4, 1, 3}},
        {"blending bin", 2, kStatic, 0, {1, 2, 3, 4}},
        {"depth-sorted bin", 12, kStatic, 0, {1, 2, 3, 4}},
        {"additive material", 10, kStatic, RenderFlag::kAdditive, {1, 2, 3, 4}},
        {"material without depth writes", 10, kStatic, RenderFlag::kZWriteOff02, {1, 2, 3, 4}},
        {"skinned model", 10, kStatic | kComponentBitBones, 0, {1, 2, 3, 4}},
        {"morphing model", 10, kStatic | MaterialComponentBit(EMaterialComponent_LinearMorph), 0, {1, 2, 3, 4}},
    };
    for (const BinCase& c : cases)
    {
        DrawListTestEntries entries;
        // The material with the higher key is made first and given to the odd ids, so neither the
        // order of creation nor the queued order can give the expected 2, 4, 1, 3. That list is
        // the two draws of key 0x00020001 followed by the two of 0x00050003.
        const MaterialParameterSet& later = entries.Material(0x00050003u, c.m_renderFlags);
        const MaterialParameterSet& earlier = entries.Material(0x00020001u, c.m_renderFlags);
        std::vector<DrawListEntry> list;
        for (uint32_t id = 1; id <= 4; ++id)
            list.push_back(entries.Draw(SortKey(0, c.m_bin, c.m_effectOrder), 5.0f, id, id % 2 == 1 ? &later : &earlier));
        // A stable sort keeps the queued order for draws that the comparison calls equal, so the
        // expected ids are fully determined.
        std::stable_sort(list.begin(), list.end(), DrawEntryLess);
        std::vector<uint32_t> ids;
        for (const DrawListEntry& entry : list)
            ids.push_back(entry.GetPacket()->m_id);
        EXPECT_EQ(ids, c.m_expectedIds) << c.m_name;
    }
}

TEST(DrawEntryLessTest, MarkersAreOrderedWithoutReadingAPacket)
{
    DrawListTestEntries entries;
    // A control word whose packet field points nowhere: reading it would fault.
    const DrawListEntry control = DrawListEntry::MakeControl(EDrawControlKind_Skip, 3, SortKey(0, 38) | kSmallKey);
    // Its low key bits are larger than the control word's, so between these two markers the key
    // decides.
    const DrawListEntry command = entries.Command(SortKey(0, 38) | kLargeKey);
    const DrawListEntry farDraw = entries.Draw(SortKey(0, 38) | kLargeKey, 10.0f, 0);
    EXPECT_TRUE(DrawEntryLess(control, command));
    // Keyed past the bin's start, a marker of a depth-sorted bin runs after all of its draws.
    EXPECT_TRUE(DrawEntryLess(farDraw, command));
    // The control word has a smaller key than the draw and still comes after it: in a depth-sorted
    // bin, a marker past the bin's start is not placed among the draws by key.
    EXPECT_TRUE(DrawEntryLess(farDraw, control));
}

TEST(DrawEntryLessTest, ACommandAtADepthSortedBinsStartRunsBeforeItsDrawsAndOneAtItsEndAfterThem)
{
    // The clip plane that ends at bin 26 (depth-sorted) must be set before the bin's far draws, or
    // they are clipped as the draws of bin 25 are; the bin's last key runs after its nearest draw.
    DrawListTestEntries entries;
    // One above the lowest key of bin 26, and so still at its start. The partner below is one less
    // than the first key of bin 27, which makes it the highest key bin 26 can hold.
    const DrawListEntry atStart = entries.Command(SortKey(0, 26) + 1);
    const DrawListEntry atEnd = entries.Command(SortKey(0, 27) - 1);
    // The infinities are the extremes of the far-to-near order: the start marker must come before
    // even an infinitely far draw, and the end marker after even one at minus infinity.
    for (const float depth : {kInfinity, 900.0f, 5.0f, 0.0f, -kInfinity})
    {
        const DrawListEntry draw = entries.Draw(SortKey(0, 26) | kSmallKey, depth, 4);
        EXPECT_TRUE(DrawEntryLess(atStart, draw)) << depth;
        EXPECT_FALSE(DrawEntryLess(draw, atStart)) << depth;
        EXPECT_TRUE(DrawEntryLess(draw, atEnd)) << depth;
        EXPECT_FALSE(DrawEntryLess(atEnd, draw)) << depth;
    }
    // This draw's key is one below the start marker's, so a plain key comparison would put the
    // draw first.
    const DrawListEntry notANumber = entries.Draw(SortKey(0, 26), kNan, 4);
    EXPECT_TRUE(DrawEntryLess(atStart, notANumber));
    EXPECT_TRUE(DrawEntryLess(atStart, atEnd));
}

TEST(DrawEntryLessTest, ACommandTiesOnTheHighWordOfItsRecordKey)
{
    DrawListTestEntries entries;
    const RenderSortKey key = SortKey(2, 60) + 5;
    // A command has no packet id to compare, so the high 32 bits of its key stand in for one. The
    // draw has the same key and an id one above that value, which puts the command first.
    const DrawListEntry draw = entries.Draw(key, 0.0f, static_cast<uint32_t>(key >> 32) + 1);
    const DrawListEntry command = entries.Command(key);
    EXPECT_TRUE(DrawEntryLess(command, draw));
    EXPECT_FALSE(DrawEntryLess(draw, command));
}

/// Entries that meet every rule at once: two groups, depth-sorted and plain bins, equal keys, NaN,
/// infinities, both zeros, commands and control markers.
std::vector<DrawListEntry> MixedEntries(DrawListTestEntries& entries, uint32_t count, uint32_t seed)
{
    // A fixed seed makes a failing list come back on the next run of the same build.
    std::mt19937 random(seed);
    // The value 5 is listed twice so that equal depths turn up more often and the later tie rules
    // get used.
    const float depths[] = {kNan, -kNan, 0.0f, -0.0f, 5.0f, 50.0f, kInfinity, -kInfinity, -999.9f, 5.0f};
    const uint32_t bins[] = {10, 12, 38, 56};
    std::vector<DrawListEntry> list;
    for (uint32_t i = 0; i < count; ++i)
    {
        // The few groups, bins and orders make equal keys frequent. A quarter of the entries also
        // draw a low part of 0 to 2, which puts some of them just past the start of a bin.
        const RenderSortKey key = SortKey(random() % 2, bins[random() % 4], random() % 3, random() % 2) |
                                  (random() % 4 == 0 ? random() % 3 : 0);
        // About one entry in ten is a command, one in ten a control marker, and the other eight
        // are draws.
        const uint32_t kind = random() % 10;
        if (kind == 0)
            list.push_back(entries.Command(key));
        else if (kind == 1)
            list.push_back(DrawListEntry::MakeControl(EDrawControlKind_NoOperation, 0, key));
        else
            list.push_back(entries.Draw(key, depths[random() % 10], random() % 4));
    }
    return list;
}

TEST(DrawEntryLessTest, IsAStrictWeakOrderIncludingDepthsThatAreNotNumbers)
{
    DrawListTestEntries entries;
    const std::vector<DrawListEntry> list = MixedEntries(entries, 60, 7);
    // Two entries are equivalent when neither is less than the other. The standard sorts need this
    // relation to be transitive, not just the comparison itself.
    const auto less = [&](size_t a, size_t b) { return DrawEntryLess(list[a], list[b]); };
    const auto equivalent = [&](size_t a, size_t b) { return !less(a, b) && !less(b, a); };
    uint32_t faults = 0;
    for (size_t a = 0; a < list.size(); ++a)
    {
        // The loops count four kinds of violation: an entry less than itself, a pair less both
        // ways round, and a chain of three that breaks for less or for equivalence. With 60
        // entries that is 216,000 triples. Comparing NaN with plain operators would fail the last
        // check, since NaN would be equivalent to both 5 and 50, which are not equivalent to each
        // other.
        faults += less(a, a);
        for (size_t b = 0; b < list.size(); ++b)
        {
            faults += less(a, b) && less(b, a);
            for (size_t c = 0; c < list.size(); ++c)
            {
                faults += less(a, b) && less(b, c) && !less(a, c);
                faults += equivalent(a, b) && equivalent(b, c) && !equivalent(a, c);
            }
        }
    }
    EXPECT_EQ(faults, 0u);
}

TEST(DrawEntryLessTest, StdSortLeavesEveryEntrySortedWithDepthsThatAreNotNumbers)
{
    DrawListTestEntries entries;
    std::vector<DrawListEntry> list = MixedEntries(entries, 5000, 11);
    // std::sort has undefined behaviour when its comparison is not a strict weak order, so this
    // run relies on the property tested above, on a list long enough for the sort to go through
    // its partitioning.
    std::sort(list.begin(), list.end(), DrawEntryLess);
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(), DrawEntryLess));
}

struct SorterCase
{
    uint32_t m_count;
    uint32_t m_seed;
};

class DrawListSorterTest : public testing::TestWithParam<SorterCase>
{
};

TEST_P(DrawListSorterTest, GivesExactlyTheOrderOfAStableComparisonSort)
{
    DrawListTestEntries entries;
    std::vector<DrawListEntry> list = MixedEntries(entries, GetParam().m_count, GetParam().m_seed);
    // Random keys over the whole range as well, not only the few the mix uses.
    std::mt19937_64 random(GetParam().m_seed);
    // Adds a quarter as many again, so the largest case of 52,428 grows by 13,107 to 65,535
    // entries. The low 30 bits of these keys are cleared.
    for (uint32_t i = 0; i < GetParam().m_count / 4; ++i)
        list.push_back(entries.Draw(random() & ~((uint64_t{1} << 30) - 1), static_cast<float>(random() % 7),
                                    static_cast<uint32_t>(random())));
    // Mixes the two sources, which would otherwise stand in the list as two blocks.
    std::shuffle(list.begin(), list.end(), random);

    std::vector<DrawListEntry> expected = list;
    // The reference has to be stable: entries that compare as equal must leave the sorter in the
    // order they came in.
    std::stable_sort(expected.begin(), expected.end(), DrawEntryLess);
    auto sorter = std::make_unique<DrawListSorter>();
    ASSERT_TRUE(sorter->Sort(list.data(), static_cast<uint32_t>(list.size())));
    ASSERT_EQ(list.size(), expected.size());
    for (size_t i = 0; i < list.size(); ++i)
    {
        // Fields are compared one by one instead of asking DrawEntryLess, because that would not
        // notice two equivalent entries that changed places.
        ASSERT_EQ(list[i].m_geometry, expected[i].m_geometry) << "entry " << i;
        ASSERT_EQ(list[i].m_packet, expected[i].m_packet) << "entry " << i;
        ASSERT_EQ(list[i].m_key, expected[i].m_key) << "entry " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, DrawListSorterTest,
                         testing::Values(SorterCase{DrawListSorter::kRadixThreshold, 3}, SorterCase{1000, 4},
                                         SorterCase{52428, 5}),
                         [](const testing::TestParamInfo<SorterCase>& entry) {
                             // The parameters go into the test name, so a failure shows the size
                             // and seed needed to repeat it.
                             return TestNames::Join("Count", entry.param.m_count, "Seed", entry.param.m_seed);
                         });

/// Draws as a frame queues them: packet ids counting up in submission order (runs of equal ids
/// too), a few views, bins, effects and buffers, depths in the depth-sorted bins.
TEST(DrawListSorterTest, EntriesInSubmissionOrderGetTheOrderOfAStableComparisonSort)
{
    // The sizes run from a short list to the most the sorter accepts, and each serves as its own
    // random seed.
    for (const uint32_t count : {300u, 4000u, DrawListSorter::kCapacity})
    {
        DrawListTestEntries entries;
        std::mt19937 random(count);
        const uint32_t bins[] = {5, 10, 20, 38, 39, 60};
        const float depths[] = {kNan, 0.0f, -0.0f, 2.5f, 2.5f, 40.0f, 400.0f};
        // Materials for some of the draws: in bin 10 they order draws of equal keys.
        const MaterialParameterSet* const materials[] = {&entries.Material(0x00070002u), &entries.Material(0x00010009u),
                                                         &entries.Material(0x00040001u)};
        std::vector<DrawListEntry> list;
        for (uint32_t i = 0; i < count; ++i)
        {
            const RenderSortKey key = SortKey(random() % 3, bins[random() % 6], random() % 40, random() % 8, 0,
                                              random() % 5 == 0);
            const uint32_t material = random() % 4;
            // Three draws in a row share an id, for instance entries 0, 1 and 2 with id 0, so the
            // id cannot separate them. A material number of 3 stands for a draw without a
            // material.
            list.push_back(entries.Draw(key, depths[random() % 7], i / 3, material < 3 ? materials[material] : nullptr));
        }
        std::vector<DrawListEntry> expected = list;
        std::stable_sort(expected.begin(), expected.end(), DrawEntryLess);
        auto sorter = std::make_unique<DrawListSorter>();
        ASSERT_TRUE(sorter->Sort(list.data(), count));
        for (uint32_t i = 0; i < count; ++i)
            ASSERT_EQ(list[i].m_packet, expected[i].m_packet) << count << " entries, entry " << i;
    }
}

TEST(DrawListSorterTest, RefusesMoreThanItsCapacity)
{
    auto sorter = std::make_unique<DrawListSorter>();
    // One entry too many is enough for a refusal; what the entries hold plays no part, so they are
    // all the same marker.
    std::vector<DrawListEntry> list(DrawListSorter::kCapacity + 1, DrawListEntry::MakeControl(EDrawControlKind_NoOperation, 0, 0));
    EXPECT_FALSE(sorter->Sort(list.data(), static_cast<uint32_t>(list.size())));
}
}
