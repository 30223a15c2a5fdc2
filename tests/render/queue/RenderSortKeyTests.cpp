/*
 * Pins the bit layout of the 64-bit sort key: from the top, view group, bin, effect order,
 * draw-once bit and buffer order, with the low 30 bits zero. A parameterised test fills one field
 * at a time and checks that it stays within its own bits and reads back. The remaining tests cover
 * arguments that are left out of the key, the wrapping of view indices, and the masks used to
 * compare parts of keys.
 */
#include "render/queue/RenderSortKey.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
struct FieldCase
{
    const char* m_name;
    RenderSortKeyField m_field;
    uint32_t m_value;              ///< a value that fills the field
    RenderSortKey m_key;           ///< SortKey with only that field at m_value
};

// Finds the matching SortKey argument by the field's shift and leaves the others at 0, so a bit
// outside the field's mask can only come from the field under test.
RenderSortKey KeyWithField(const RenderSortKeyField& field, uint32_t value)
{
    const uint32_t view = field.m_shift == kSortKeyViewGroup.m_shift ? value : 0;
    const uint32_t bin = field.m_shift == kSortKeyBin.m_shift ? value : 0;
    const uint32_t effect = field.m_shift == kSortKeyEffectOrder.m_shift ? value : 0;
    const uint32_t buffer = field.m_shift == kSortKeyBufferOrder.m_shift ? value : 0;
    const bool drawOnce = field.m_shift == kSortKeyDrawOnce.m_shift && value != 0;
    return SortKey(view, bin, effect, buffer, 0, drawOnce, 0);
}

class RenderSortKeyFieldTest : public testing::TestWithParam<FieldCase>
{
};

TEST_P(RenderSortKeyFieldTest, EachFieldLandsOnItsOwnBitsAndNoOther)
{
    const FieldCase& c = GetParam();
    const RenderSortKey key = KeyWithField(c.m_field, c.m_value);
    EXPECT_EQ(key, c.m_key) << c.m_name;
    EXPECT_EQ(key & ~c.m_field.GetMask(), 0u) << c.m_name;
    EXPECT_EQ(c.m_field.Read(key), c.m_value) << c.m_name;
    // A value one bit too wide loses the extra bit instead of spilling into the next field.
    EXPECT_EQ(KeyWithField(c.m_field, c.m_value + 1) & ~c.m_field.GetMask(), 0u) << c.m_name;
}

INSTANTIATE_TEST_SUITE_P(
    Layout, RenderSortKeyFieldTest,
    testing::Values(FieldCase{"view group", kSortKeyViewGroup, 0xF, 0xF000000000000000ull},
                    FieldCase{"bin", kSortKeyBin, 0x7F, 0x0FE0000000000000ull},
                    FieldCase{"effect order", kSortKeyEffectOrder, 0x7FFF, 0x001FFFC000000000ull},
                    FieldCase{"buffer order", kSortKeyBufferOrder, 0x7F, 0x0000001FC0000000ull}),
    [](const testing::TestParamInfo<FieldCase>& entry) {
        // Googletest accepts only letters, digits and underscores in a test name, so "view group"
        // becomes "view_group".
        std::string name = entry.param.m_name;
        for (char& c : name)
            if (c == ' ')
                c = '_';
        return name;
    });

TEST(RenderSortKeyTest, DrawOnceIsBit37AndTheLow30BitsStayZero)
{
    EXPECT_EQ(SortKey(0, 0, 0, 0, 0, true, 0), uint64_t{1} << 37);
    // Every argument is at its maximum, so bits 30 to 63 must all be set; a gap between fields or
    // a stray low bit would break the equality.
    const RenderSortKey everything = SortKey(0xF, 0x7F, 0x7FFF, 0x7F, 0xFFFFFFFFu, true, 0xFFFF);
    EXPECT_EQ(everything, ~uint64_t{0} << 30);
}

TEST(RenderSortKeyTest, SubContainerAndSubIdDoNotEnterTheKey)
{
    EXPECT_EQ(SortKey(3, 40, 9, 5, 0x12345678u, false, 0xBEEF), SortKey(3, 40, 9, 5, 0, false, 0));
}

TEST(RenderSortKeyTest, OnlyTheLowFourBitsOfTheViewIndexFormTheGroup)
{
    EXPECT_EQ(SortKey(17, 10), SortKey(1, 10));
    // 255 & 15 = 15: high indices wrap into an existing group and leave the bin next to it
    // unchanged.
    EXPECT_EQ(GetSortKeyViewGroup(SortKey(255, 10)), 15u);
    EXPECT_EQ(GetSortKeyBin(SortKey(17, 10)), 10u);
}

TEST(RenderSortKeyTest, MasksCoverTheGroupAndTheGroupAndBin)
{
    // The group mask keeps the view group alone; the group-and-bin mask the group and the bin alone.
    const RenderSortKey rest = SortKey(0, 0, 0x7FFF, 0x7F, 0, true, 0);
    EXPECT_EQ(SortKey(0xF, 0x7F, 0x7FFF, 0x7F, 0, true, 0) & kSortKeyGroupMask, SortKey(0xF, 0));
    EXPECT_EQ(rest & kSortKeyGroupAndBinMask, 0u);
    EXPECT_EQ((SortKey(0xF, 0x7F) | rest) & kSortKeyGroupAndBinMask, SortKey(0xF, 0x7F));
    // The third argument selects bits 35 to 41 and the last three together bits 0 to 25. These
    // borders differ from the fields SortKey writes, so the two layouts are not interchangeable.
    EXPECT_EQ(SortKeyMask(false, false, true, false, false, false), 0x000003F800000000ull);
    EXPECT_EQ(SortKeyMask(false, false, false, true, true, true), 0x0000000003FFFFFFull);
    // The result is the top 11 bits of the key moved down: group 2 and bin 45 give 2 * 128 + 45 =
    // 301, whatever the order fields hold.
    EXPECT_EQ(GetSortKeyGroupAndBin(SortKey(2, 45, 100, 3)), (2u << 7) | 45u);
}
}
