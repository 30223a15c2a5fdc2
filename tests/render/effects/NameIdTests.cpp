#include "render/effects/NameId.h"
#include "tests/support/TestNames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

namespace
{
/// The hash worked byte by byte with eight shift steps, as the stored tables were made: a check
/// on the table-driven form.
uint32_t BitwiseNameId(const std::string& name)
{
    uint32_t running = 0xFFFFFFFFu;
    for (const char c : name)
    {
        uint32_t t = (~(running ^ uint8_t(c))) & 0xFFu;
        for (int step = 0; step < 8; ++step)
            t = (t & 1u) != 0 ? (t >> 1) ^ 0xEDB88320u : t >> 1;
        running = (running >> 8) ^ t ^ 0xFF000000u;
    }
    return running;
}

struct NameIdCase
{
    const char* m_name;
    uint32_t m_expected;
};

class NameIdCheckValues : public testing::TestWithParam<NameIdCase>
{
};
} // namespace

TEST_P(NameIdCheckValues, HashMatchesTheStoredValue)
{
    const NameIdCase& c = GetParam();
    const std::string name = c.m_name;
    EXPECT_EQ(NameId(name), c.m_expected);
    EXPECT_EQ(NameId(name.data(), name.size()), c.m_expected);
}

// Not the standard CRC-32: "123456789" would be 0xCBF43926 with the register starting at all ones.
INSTANTIATE_TEST_SUITE_P(CheckValues, NameIdCheckValues,
                         testing::Values(NameIdCase{"abc", 0x359A672Fu}, NameIdCase{"123456789", 0xD202D277u},
                                         NameIdCase{"", 0xFFFFFFFFu}, NameIdCase{"g_ObjectToWorld", 0xD226E696u}),
                         [](const testing::TestParamInfo<NameIdCase>& entry) {
                             return TestNames::Join("Name", entry.param.m_name);
                         });

TEST(NameId, TableFormAgreesWithByteByByteFormOnEveryByteValue)
{
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round)
    {
        std::string name(size_t(random() % 40), '\0');
        for (char& c : name)
            c = char(random() & 0xFF);   // every byte value, not only text
        ASSERT_EQ(NameId(name), BitwiseNameId(name)) << "round " << round;
        ASSERT_EQ(NameId(name.data(), name.size()), BitwiseNameId(name));
    }
}

TEST(NameId, IsAvailableAtCompileTime)
{
    constexpr uint32_t kId = NameId("g_ObjectToWorld");
    static_assert(kId == 0xD226E696u);
    EXPECT_EQ(kId, NameId(std::string("g_ObjectToWorld")));
}
