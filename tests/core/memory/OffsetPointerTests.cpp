#include "core/files/FourCC.h"
#include "core/memory/OffsetPointer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace
{
/// A record as loaded data lays it out: a count and offsets to its items.
struct Item
{
    uint32_t m_value;
    uint32_t m_flags;
};

struct Table
{
    uint32_t m_count;
    OffsetPointer<Item> m_items;       ///< from the data start
    SelfRelativePointer<Item> m_last;  ///< from this field
};

/// 64 bytes of loaded data, 16-byte aligned.
struct alignas(16) Data
{
    uint8_t m_bytes[64] = {};

    template <typename T>
    void Put(uint32_t offset, const T& value)
    {
        std::memcpy(m_bytes + offset, &value, sizeof value);
    }
};
} // namespace

TEST(FourCC, TagsReadAsLittleEndianWordsOfTheirCharacters)
{
    static_assert(fourCC("CHNK") == 0x4B4E4843u);
    const char bytes[4] = {'R', 'G', 'M', 'H'};
    uint32_t word = 0;
    std::memcpy(&word, bytes, 4);
    EXPECT_EQ(fourCC("RGMH"), word);
    char back[4];
    FourCCCharacters(fourCC("XA30"), back);
    EXPECT_EQ(std::memcmp(back, "XA30", 4), 0);
}

TEST(OffsetPointer, FollowsOffsetsThatStayInsideTheData)
{
    Data data;
    data.Put(0, Table{2, {16}, {16}});   // m_last, at byte 8, names byte 8 + 16: the second item
    data.Put(16, Item{11, 1});
    data.Put(24, Item{22, 2});
    const DataBounds bounds(data.m_bytes, sizeof data.m_bytes);

    const Table* const table = bounds.At<Table>(0);
    ASSERT_NE(table, nullptr);
    const Item* const items = table->m_items.Get(bounds, table->m_count);
    ASSERT_NE(items, nullptr);
    EXPECT_EQ(items[0].m_value, 11u);
    EXPECT_EQ(items[1].m_value, 22u);
    const Item* const last = table->m_last.Get(bounds);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->m_value, 22u);
    EXPECT_FALSE(table->m_last.IsNull());
}

TEST(OffsetPointer, AnswersNullForTargetsOutsideOrMisaligned)
{
    Data data;
    const DataBounds bounds(data.m_bytes, sizeof data.m_bytes);
    struct Case
    {
        uint64_t m_offset;
        uint64_t m_count;
        bool m_inside;
    };
    const Case cases[] = {
        {56, 1, true},                 // the last whole item
        {64, 0, true},                 // an empty array at the end
        {60, 1, false},                // runs past the end
        {64, 1, false},
        {0xFFFFFFF8u, 1, false},       // far past
        {UINT64_MAX - 3, 1, false},    // offset + size wraps 64 bits
        {0, UINT64_MAX / 4, false},    // count * size wraps 64 bits
        {0, 9, false},                 // nine items need 72 bytes
        {2, 1, false},                 // misaligned for a 4-byte field
    };
    for (const Case& c : cases)
        EXPECT_EQ(bounds.At<Item>(c.m_offset, c.m_count) != nullptr, c.m_inside) << c.m_offset << " x" << c.m_count;

    // Self-relative offsets, both ways, from a field inside the data.
    data.Put(32, SelfRelativePointer<Item>{-32});
    data.Put(36, SelfRelativePointer<Item>{-40});
    data.Put(40, SelfRelativePointer<Item>{INT32_MAX});
    data.Put(44, SelfRelativePointer<Item>{INT32_MIN});
    data.Put(48, SelfRelativePointer<Item>{8});
    const auto* const fields = bounds.At<SelfRelativePointer<Item>>(32, 5);
    ASSERT_NE(fields, nullptr);
    EXPECT_EQ(fields[0].Get(bounds), bounds.At<Item>(0));
    EXPECT_EQ(fields[1].Get(bounds), nullptr);
    EXPECT_EQ(fields[2].Get(bounds), nullptr);
    EXPECT_EQ(fields[3].Get(bounds), nullptr);
    EXPECT_EQ(fields[4].Get(bounds), bounds.At<Item>(56));
    EXPECT_EQ(fields[4].Get(bounds, 2), nullptr);
    // A field that is not inside the bounds resolves nothing.
    const SelfRelativePointer<Item> outside{0};
    EXPECT_EQ(outside.Get(bounds), nullptr);
    EXPECT_TRUE(outside.IsNull());
}

TEST(OffsetPointer, SlicesAndWordsStayInsideTheirBounds)
{
    Data data;
    data.Put(60, uint32_t(0x04030201u));
    const DataBounds bounds(data.m_bytes, sizeof data.m_bytes);
    uint32_t word = 0;
    EXPECT_TRUE(bounds.ReadU32(60, word));
    EXPECT_EQ(word, 0x04030201u);
    EXPECT_TRUE(bounds.ReadU16(61, word));   // any alignment
    EXPECT_EQ(word, 0x0302u);
    EXPECT_FALSE(bounds.ReadU32(61, word));
    EXPECT_FALSE(bounds.ReadU8(64, word));

    const DataBounds slice = bounds.Slice(48, 16);
    EXPECT_EQ(slice.Data(), data.m_bytes + 48);
    EXPECT_EQ(slice.At<uint32_t>(12), bounds.At<uint32_t>(60));
    EXPECT_EQ(slice.At<uint32_t>(16), nullptr);
    EXPECT_TRUE(bounds.Slice(48, 17).IsEmpty());
    EXPECT_TRUE(bounds.Slice(UINT64_MAX, 1).IsEmpty());
    EXPECT_TRUE(bounds.Contains(data.m_bytes + 63, 1));
    EXPECT_FALSE(bounds.Contains(data.m_bytes + 63, 2));
    EXPECT_TRUE(DataBounds(nullptr, 100).IsEmpty());
    EXPECT_EQ(DataBounds(nullptr, 100).At<uint8_t>(0), nullptr);
}
