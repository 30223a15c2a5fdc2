// The vehicle AI's flying kind on the demo ring: a police unit carried 20 m above its road path to
// its target, slowing to a hover short of it, and wandering along the roads without one;
// a target character is tracked and fired at on the way.
#include "ai/common/AiControlRecord.h"
#include "ai/common/AiTargetRef.h"
#include "ai/pursuit/driving/VehicleAi.h"
#include "ai/pursuit/police/PoliceHelicopter.h"
#include "tests/ai/pursuit/driving/RingPlanning.h"
#include "tests/support/characters/IdleCharacter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{
// The ring is a square round the origin, with its sides at x or z = 424 m to either side; the unit
// starts in the middle of the side at z = -424.
constexpr float kFlightRingHalfSize = 424.0f;
constexpr float kFlightRecordSpeed = 30.0f;
const Vector4 kFlightStart{0.0f, 0.0f, -kFlightRingHalfSize, 1.0f};

float FlightRingOffset(const Vector4& at)
{
    // On the square the larger of |x| and |z| is 424, so the difference is the distance off the
    // road: (430, -100) gives 6 and the start gives 0. Height does not count.
    return std::fabs(std::max(std::fabs(at.x), std::fabs(at.z)) - kFlightRingHalfSize);
}

float FlightPlanarDistance(const Vector4& a, const Vector4& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

class FlightTargetPerson final : public IdleCharacter
{
public:
    explicit FlightTargetPerson(const Vector4& at) : m_at(at) {}
    void GetPosition(Vector4& out) const override { out = m_at; }
    Vector4 m_at;
};

class VehicleAiFlightTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string fault;
        ASSERT_TRUE(m_ring.Make(fault)) << fault;
        // The seed source is static, so it is set before the unit starts and taken away again in
        // TearDown.
        PoliceHelicopter::SetSeedSource([] { return 5u; });
        PoliceUnitStart start;
        start.m_position = kFlightStart;
        start.m_heading = 1.5707964f;
        m_unit.Start(start);
        m_record.BindObject(m_unit.GetPositionedObject());
        m_record.m_speed = kFlightRecordSpeed;
        m_ai = std::make_unique<VehicleAi>();
        // The AI gets the record's address and the ring's planner and node pools, so the record is
        // bound and the ring made before this call.
        m_ai->Initialise(&m_record, m_ring.Shared());
    }
    void TearDown() override
    {
        // The AI goes before the network it plans over, as the planner it shares keeps a plain
        // pointer to that network.
        m_ai.reset();
        m_ring.Release();
        PoliceHelicopter::SetSeedSource(nullptr);
    }

    RingPlanning m_ring;
    PoliceHelicopter m_unit;
    AiControlRecord m_record;
    std::unique_ptr<VehicleAi> m_ai;
};
} // namespace

TEST_F(VehicleAiFlightTest, TheUnitFliesAboveTheRoadsAndComesToRestShortOfItsTarget)
{
    AiPursuitTargetRef target;
    // The goal lies round a corner: 424 m along the first side and 324 m up the next, some 748 m
    // by road. At about 14 m/s that takes some 53 of the 80 seconds, which leaves time to come to
    // rest.
    const Vector4 goal{kFlightRingHalfSize, 0.0f, -100.0f, 1.0f};
    target.SetPoint(goal);
    RingPlanning::Pursue(*m_ai, target);
    float worstOffset = 0.0f;
    float lowestLater = 1e9f;
    float highestLater = -1e9f;
    for (int step = 0; step < 120 * 80; ++step)
    {
        m_ai->Update(step % 50 == 0, false, false, false);
        const Vector4 at = m_unit.GetPositionValue();
        // Checked at each step because std::max, called this way round, keeps the old value when
        // the new one is not a number, so a broken position would not show in the worst offset.
        ASSERT_TRUE(std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z)) << step;
        worstOffset = std::max(worstOffset, FlightRingOffset(at));
        // The unit starts at ground height, so the first five seconds of climbing are left out of
        // the height range.
        if (step > 120 * 5)
        {
            lowestLater = std::min(lowestLater, at.y);
            highestLater = std::max(highestLater, at.y);
        }
    }
    EXPECT_GT(m_ai->GetRoadPath().GetCount(), 0u) << "it planned over the ring's sections";
    EXPECT_LT(worstOffset, 15.0f) << "above the ring all the way";
    EXPECT_GT(lowestLater, 15.0f) << "some 20 m up";
    EXPECT_LT(highestLater, 25.0f);
    // It slows from some 52 m off, as fast as its speed may change, and comes to rest short of it.
    const float short_ = FlightPlanarDistance(m_unit.GetPositionValue(), goal);
    EXPECT_GT(short_, 5.0f);
    EXPECT_LT(short_, 55.0f);
    EXPECT_LT(m_unit.GetSpeed(), 1.5f) << "hovering";
    EXPECT_GT(m_unit.GetPositionValue().x, kFlightRingHalfSize - 15.0f) << "round the corner onto the east side";
}

TEST_F(VehicleAiFlightTest, WithoutATargetTheUnitWandersAlongTheRoad)
{
    float worstOffset = 0.0f;
    // Twenty seconds at some 14 m/s are about 280 m, well past the 150 m asked for and still short
    // of the corner 424 m away, so the straight distance is a fair measure.
    for (int step = 0; step < 120 * 20; ++step)
    {
        m_ai->Update(step % 50 == 0, false, false, false);
        worstOffset = std::max(worstOffset, FlightRingOffset(m_unit.GetPositionValue()));
    }
    // The drag holds a unit wanting 30 m/s to some 14 m/s.
    EXPECT_GT(FlightPlanarDistance(m_unit.GetPositionValue(), kFlightStart), 150.0f);
    EXPECT_LT(worstOffset, 15.0f);
    EXPECT_GT(m_unit.GetSpeed(), 12.0f);
}

TEST_F(VehicleAiFlightTest, ATargetCharacterIsTrackedOnTheWay)
{
    // The person stands 60 m along the unit's own side of the ring, so no corner lies between
    // them.
    FlightTargetPerson person(Vector4{60.0f, 0.0f, -kFlightRingHalfSize, 1.0f});
    AiPursuitTargetRef target;
    target.SetEntity(&person);
    RingPlanning::Pursue(*m_ai, target);
    for (int step = 0; step < 120; ++step)
        m_ai->Update(step == 0, false, false, false);
    EXPECT_TRUE(m_unit.IsEngaging()) << "the light will shine on it";
}
