// The demo city's barrier arm: placed after the buildings of its region (where the static world
// looks for animated placements), out of the collision region, with a kinematic PROP entry and a
// looping animation record in the permanent region.
#include "tools/content/DemoBarrierData.h"
#include "tools/content/DemoCityData.h"
#include "tools/content/DemoGroundData.h"
#include "world/chunks/LevelChunkKinds.h"
#include "world/chunks/LevelChunkLookups.h"
#include "world/static/PropModelTable.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
class BarrierDataFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(DemoCityData::ReadTable(TAMSOL_DATA_SRC_DIR, m_city, error)) << error;
        // Must stop the set-up on failure, since the next line reads the first barrier. Both tests
        // rely on there being just this one.
        ASSERT_EQ(m_city.m_barriers.size(), 1u);
        m_model = m_city.m_barriers[0].m_model;
    }

    DemoCityData::Table m_city;
    uint32_t m_model = 0;
};
} // namespace

TEST_F(BarrierDataFixture, TheBarrierModelHasAKinematicEntryAndALoopingSwing)
{
    // The table goes in the high 16 bits and the model in the low ones: table 2 with model 5 would
    // give 0x20005.
    const uint32_t modelId = m_city.m_modelTable << 16 | m_model;
    const std::vector<uint8_t> props = DemoBarrierData::BuildPropTable(m_city);
    const DataBounds propData(props.data(), props.size());
    ASSERT_TRUE(LevelChunkKinds::CheckProp(propData));
    PropDescription description;
    ASSERT_TRUE(DescribePropModel(propData, modelId, description));
    EXPECT_TRUE(description.HasFlag(EPropPhysicsFlag_Kinematic));
    EXPECT_FALSE(description.HasBody());

    const std::vector<uint8_t> animations = DemoBarrierData::BuildAnimationTable(m_city);
    const DataBounds animationData(animations.data(), animations.size());
    ASSERT_TRUE(LevelChunkKinds::CheckAnod(animationData));
    uint32_t count = 0;
    ASSERT_TRUE(animationData.ReadU32(4, count));
    EXPECT_EQ(count, 1u) << "the count sits at byte 4";
    const uint8_t* const record = LevelChunkLookups::FindAnodRecord(animationData, modelId);
    ASSERT_NE(record, nullptr);
    float swing = 0.0f;
    // Copied bytewise because a float at this place in a byte buffer need not be aligned.
    std::memcpy(&swing, record + 20, sizeof(swing));
    EXPECT_FLOAT_EQ(swing, DemoBarrierData::kSwingAngle);
    // Only the low four bits are compared; the high four may hold anything.
    EXPECT_EQ(record[30] & 0xF, 1) << "the rotation goes back and forth";
    EXPECT_EQ(record[24] | record[25] << 8, 0) << "no translation";
    // Low byte first, like the translation above.
    const uint32_t amount = record[26] | record[27] << 8;
    // The seconds are packed in steps of 327 / 32767, about 0.01, so a stored 100 reads back as
    // about 0.998. The tolerance is roughly one such step.
    EXPECT_NEAR(float(amount) * 327.0f / 32767.0f, DemoBarrierData::kSwingSeconds, 0.01f);
}

TEST_F(BarrierDataFixture, TheBarrierComesLastInItsRegionInTheAnimationRange)
{
    DemoGroundData::Table ground;
    std::string error;
    ASSERT_TRUE(DemoGroundData::ReadTable(TAMSOL_DATA_SRC_DIR, ground, error)) << error;
    bool placed = false;
    for (uint32_t region = 0; region < 9 && !placed; ++region)
    {
        std::vector<DemoCityData::Placement> placements;
        uint32_t tiles = 0;
        ASSERT_TRUE(DemoCityData::RegionPlacements(m_city, ground, region, 3, placements, tiles, error)) << error;
        // Looks at the last placement only, so a barrier anywhere else in its region leaves placed
        // false and fails the test. The check for an empty list has to come first, as back() needs
        // an element.
        if (placements.empty() || placements.back().m_model != m_model)
            continue;
        placed = true;
        // With more placements than tiles, the last index is at least the tile count: 5 placements
        // and 4 tiles put the barrier at index 4.
        EXPECT_GT(placements.size(), tiles);
        EXPECT_FLOAT_EQ(placements.back().m_x, 20.0f);
    }
    EXPECT_TRUE(placed);
    EXPECT_FALSE(DemoBarrierData::IsBarrierModel(m_city, 0));
    EXPECT_TRUE(DemoBarrierData::IsBarrierModel(m_city, m_model));
}
