// The detectors' road check on the demo ring: driving against the lane direction, and leaving a
// section at an end whose signal shows red.
#include "tests/ai/population/roads/RoadFixture.h"
#include "tests/ai/pursuit/police/PoliceTestDoubles.h"

#include <gtest/gtest.h>

namespace
{
/// The south-west section runs east from (-400, -424) to (-104, -424); its direction-0 lanes keep
/// right (eastbound, south of the centre line), its end 1 has the crossing's signal.
constexpr float kEastboundZ = -425.5f;
constexpr float kWestboundZ = -422.5f;

class PoliceRoadCheckTest : public DemoRingNetworkTest
{
protected:
    void SetUp() override
    {
        DemoRingNetworkTest::SetUp();
        m_driver.m_vehicle = &m_car;
        ASSERT_TRUE(m_police.AddOffender(&m_driver, 0.0f, 0.0f, 0, 0, true));
        m_record = m_police.FindRecord(&m_driver);
        m_record->m_channels[0].m_near = 1;
    }
    void TearDown() override { m_police.RemoveAllOffenders(); }

    /// One road check with the car at (x, z) heading along +x (east) or -x.
    bool Check(float x, float z, bool east, float speed)
    {
        m_record->m_trafficOffences = {};
        m_car.m_at = Vector4{x, -0.15f, z, 1.0f};
        m_car.m_forward = Vector4{east ? 1.0f : -1.0f, 0.0f, 0.0f, 0.0f};
        m_car.m_speed = speed;
        m_police.RunDetectors(*m_record, &m_network, true);
        return m_record->m_wrongWay != 0;
    }
    bool RanStop() const { return m_record->m_trafficOffences[ETrafficOffence_RanStopControl].m_raw != 0; }

    PoliceTestVehicle m_car;
    PoliceTestCharacter m_driver;
    PoliceResponseService m_police;
    OffenderRecord* m_record = nullptr;
};
} // namespace

TEST_F(PoliceRoadCheckTest, AgainstTheLaneAboveFiveMetresASecondIsWrongWay)
{
    struct Case
    {
        float m_z;
        bool m_east;
        float m_speed;
        bool m_wrong;
    };
    for (const Case& c : {Case{kEastboundZ, true, 10.0f, false}, Case{kEastboundZ, false, 10.0f, true},
                          Case{kWestboundZ, false, 10.0f, false}, Case{kWestboundZ, true, 10.0f, true},
                          Case{kEastboundZ, false, 5.0f, false}, Case{kEastboundZ, false, -10.0f, true}})
    {
        EXPECT_EQ(Check(-250.0f, c.m_z, c.m_east, c.m_speed), c.m_wrong)
            << c.m_z << " " << c.m_east << " " << c.m_speed;
        EXPECT_EQ(m_record->m_trafficOffences[ETrafficOffence_WrongWay].m_raw != 0, c.m_wrong);
        EXPECT_EQ(m_record->m_onSection, 1);
    }
    // 45 degrees off the lane is still right; a little more is wrong.
    m_car.m_at = Vector4{-250.0f, -0.15f, kEastboundZ, 1.0f};
    m_car.m_forward = Vector4{0.7072f, 0.0f, 0.7070f, 0.0f};
    m_police.RunDetectors(*m_record, &m_network, true);
    EXPECT_EQ(m_record->m_wrongWay, 0);
    m_car.m_forward = Vector4{0.7070f, 0.0f, 0.7072f, 0.0f};
    m_police.RunDetectors(*m_record, &m_network, true);
    EXPECT_EQ(m_record->m_wrongWay, 1);
}

TEST_F(PoliceRoadCheckTest, LeavingASectionAtARedSignalIsRow11)
{
    const RoadSection& sw = m_network.GetSection(0);
    ASSERT_NE(sw.GetVehicleSignal(1), nullptr);
    const uint32_t word = static_cast<uint32_t>(sw.GetVehicleSignal(1) - m_network.GetSignalState(0));
    for (const uint32_t state :
         {uint32_t(ESignalState_Red), uint32_t(ESignalState_Green), uint32_t(ESignalState_Amber)})
    {
        m_network.GetSignalStates()[word] = state;
        Check(-250.0f, kEastboundZ, true, 10.0f);
        ASSERT_EQ(m_record->m_onSection, 1);
        Check(-100.0f, kEastboundZ, true, 10.0f);
        EXPECT_EQ(RanStop(), state == ESignalState_Red) << state;
        EXPECT_EQ(m_record->m_onSection, 0);
        // Not on a section before: nothing, whatever the signal.
        Check(-100.0f, kEastboundZ, true, 10.0f);
        EXPECT_FALSE(RanStop());
    }
    // Off the road: no lane within 5 m.
    Check(-250.0f, -440.0f, false, 10.0f);
    EXPECT_EQ(m_record->m_onSection, 0);
    EXPECT_EQ(m_record->m_wrongWay, 0);
}
