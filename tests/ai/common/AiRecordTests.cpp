// The control records and target references: binding tells the manager only of real switches,
// and a reference answers for its kind.
#include "ai/common/AiControlRecord.h"
#include "ai/common/AiTargetRef.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/characters/IdleCharacter.h"
#include "world/WorldServiceIds.h"
#include "world/seams/SimulationSeams.h"

#include <gtest/gtest.h>

namespace
{
// Keeps the channel of each notice in order of arrival, so that a test can check both how many
// came and for which channel.
class CountingManager final : public VehicleAiManager
{
public:
    void OnControlLeftCharacter(AiControlRecord*, int32_t channel) override { m_left.push_back(channel); }
    void OnControlReturnedToCharacter(AiControlRecord*, int32_t channel) override { m_returned.push_back(channel); }
    std::vector<int32_t> m_left;
    std::vector<int32_t> m_returned;
};

// Puts the counting manager into the global service table for the length of one test. The
// destructor's body runs before m_manager is destroyed, so the table is not left pointing to a
// dead manager.
class AiRecordTest : public ::testing::Test
{
protected:
    AiRecordTest() { ServiceTable[EWorldService_VehicleAiManager] = &m_manager; }
    ~AiRecordTest() override { ServiceTable[EWorldService_VehicleAiManager] = nullptr; }
    CountingManager m_manager;
};

TEST_F(AiRecordTest, BindingTellsTheManagerOnlyWhenTheRecordSwitches)
{
    AiControlRecord record;
    PlacedIdleCharacter proxy({3.0f, 0.0f, 4.0f, 1.0f});
    PlacedIdleCharacter driver({7.0f, 0.0f, 1.0f, 1.0f});
    // Differs from the default channel 2, so the notices below must carry the record's own value.
    record.m_channel = 1;
    // A first binding of an unbound record is no switch, so both lists stay empty.
    record.BindProxy(&proxy);
    EXPECT_EQ(record.m_kind, EAiControlKind_Proxy);
    EXPECT_TRUE(m_manager.m_left.empty());
    EXPECT_TRUE(m_manager.m_returned.empty());
    EXPECT_EQ(record.GetPosition().z, 4.0f);

    // Moved off 120, so that the check below proves the binding sets it again.
    record.m_countdown = 7;
    record.BindCharacter(&driver);
    // Character after proxy: one return notice, and the proxy pointer is dropped so that
    // GetPosition follows the driver, whose x is 7.
    EXPECT_EQ(m_manager.m_returned, std::vector<int32_t>{1});
    EXPECT_EQ(record.m_proxy, nullptr);
    EXPECT_EQ(record.m_countdown, 120);
    EXPECT_EQ(record.GetPosition().x, 7.0f);

    record.BindProxy(&proxy);
    EXPECT_EQ(m_manager.m_left, std::vector<int32_t>{1});
    EXPECT_EQ(record.m_character, nullptr);
    // The returns stay at one, since going back to the proxy is reported as a leave only.
    EXPECT_EQ(m_manager.m_returned.size(), 1u);
}

TEST_F(AiRecordTest, ARecordStartsWithItsSettings)
{
    const AiControlRecord record;
    EXPECT_EQ(record.m_kind, EAiControlKind_Unbound);
    EXPECT_EQ(record.m_channel, 2);
    EXPECT_EQ(record.m_setting5, 5);
    EXPECT_EQ(record.m_countdown, 120);
    EXPECT_EQ(record.m_speed, 60.0f);
    EXPECT_EQ(record.m_tractionFactor, 1.0f);
    EXPECT_EQ(record.m_handlingMode, 0);
}

TEST_F(AiRecordTest, TargetsAnswerForTheirKind)
{
    PlacedIdleCharacter object({1.0f, 2.0f, 3.0f, 1.0f});
    AiTargetRef none;
    AiPursuitTargetRef pursuitNone;
    AiPursuitTargetRef point;
    point.SetPoint({9.0f, 8.0f, 7.0f, 1.0f});
    AiTargetRef placed;
    placed.SetObject(&object);
    struct Case
    {
        const char* name;
        const AiTargetBase* target;
        Vector4 position;
        float heading;
    };
    // Without an object the heading is 4, even for a set point; the reference that holds an object
    // answers 0.
    const Case cases[] = {
        {"none", &none, {0.0f, 0.0f, 0.0f, 1.0f}, 4.0f},
        {"pursuit none", &pursuitNone, {0.0f, 0.0f, 0.0f, 1.0f}, 4.0f},
        {"stored point", &point, {9.0f, 8.0f, 7.0f, 1.0f}, 4.0f},
        {"object", &placed, {1.0f, 2.0f, 3.0f, 1.0f}, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Vector4 at = c.target->GetPosition();
        EXPECT_EQ(at.x, c.position.x);
        EXPECT_EQ(at.y, c.position.y);
        EXPECT_EQ(at.z, c.position.z);
        EXPECT_EQ(at.w, c.position.w);
        EXPECT_EQ(c.target->GetHeading(), c.heading);
        EXPECT_EQ(c.target->GetSpeed(), 0.0f);
    }
    // Checked outside the table, as kind and distance are read from the pursuit reference itself
    // and not through the base pointer.
    EXPECT_EQ(pursuitNone.m_kind, EAiTargetKind_None);
    EXPECT_EQ(pursuitNone.m_distance, 60.0f);
}
} // namespace
