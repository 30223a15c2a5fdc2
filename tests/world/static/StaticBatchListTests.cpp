/*
 * Drives a StaticBatchList with a recording output and checks what comes out of it. Begin names
 * the output, Add collects draws and hands on each full group of 64 through DrawBatch, and Flush
 * hands on whatever is left. The recorder copies the records it is given, so their order and
 * contents can still be compared once the list has moved on.
 */
#include "world/static/StaticBatchList.h"

#include "world/static/StaticDrawOutput.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/// Keeps what each batch draw was handed.
class BatchListOutput final : public StaticDrawOutput
{
public:
    void DrawLit(const DrawRequest&, const DrawLightInstance&) override { ++m_lit; }
    void DrawBatch(StaticBatchRecord* records, uint32_t count) override
    {
        m_sizes.push_back(count);
        for (uint32_t i = 0; i < count; ++i)
            m_records.push_back(records[i]);
    }
    bool IsBoxVisible(const Vector4 (&)[8]) override { return true; }

    std::vector<uint32_t> m_sizes;
    std::vector<StaticBatchRecord> m_records;
    int m_lit = 0;
};

Matrix44 BatchListPlace(float x)
{
    Matrix44 world = Matrix44::Identity();
    // The x offset in the translation row tells one draw's matrix from another's.
    world.m_rows[3] = {x, 0.0f, 0.0f, 1.0f};
    return world;
}
} // namespace

TEST(StaticBatchList, HandsOnSixtyFourAtATimeAndTheRestAtTheEnd)
{
    BatchListOutput output;
    StaticBatchList list;
    list.Begin(output);
    // 130 draws make two groups of 64 and leave 2. The shift count wraps at 32 because shifting a
    // 32-bit value by its full width is undefined.
    for (uint32_t i = 0; i < 130; ++i)
        list.Add(BatchListPlace(float(i)), 0x00030000u | i, 1u << (i % 32), 40.0f + float(i), 0x801);
    EXPECT_EQ(output.m_sizes, (std::vector<uint32_t>{64, 64}));
    EXPECT_EQ(list.GetCount(), 2u);
    list.Flush();
    list.Flush();
    ASSERT_EQ(output.m_sizes, (std::vector<uint32_t>{64, 64, 2})) << "an empty list hands on nothing";

    ASSERT_EQ(output.m_records.size(), 130u);
    for (uint32_t i = 0; i < 130; ++i)
    {
        const StaticBatchRecord& record = output.m_records[i];
        EXPECT_EQ(record.m_request.m_handle, 0x00030000u | i);
        EXPECT_EQ(record.m_request.m_occluderMask, 1u << (i % 32));
        EXPECT_EQ(record.m_request.m_flags, 0x801u);
        EXPECT_EQ(record.m_request.m_world.m_rows[3].x, float(i));
        EXPECT_EQ(record.m_distance, 40.0f + float(i));
        // The single mask given to Add comes back twice, as the request's occluder mask and as the
        // room bit.
        EXPECT_EQ(record.m_roomBit, 1u << (i % 32));
    }
    EXPECT_EQ(output.m_lit, 0);
}

TEST(StaticBatchList, ANewDrawDropsWhatAnEarlierOneLeft)
{
    BatchListOutput first;
    BatchListOutput second;
    StaticBatchList list;
    list.Begin(first);
    list.Add(BatchListPlace(1.0f), 1, 1, 50.0f, 1);
    // Begin comes here without a Flush, so draw 1 must reach neither output.
    list.Begin(second);
    list.Add(BatchListPlace(2.0f), 2, 1, 50.0f, 1);
    list.Flush();
    EXPECT_TRUE(first.m_sizes.empty());
    ASSERT_EQ(second.m_records.size(), 1u);
    EXPECT_EQ(second.m_records[0].m_request.m_handle, 2u);
}
