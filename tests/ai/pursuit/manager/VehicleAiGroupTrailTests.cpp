// A pursuit group lays its target's path into the shared trail set as the target crosses open
// ground: a cell every 7.5 m of travel, a new trail once one holds 8 cells.
#include "ai/common/AiTargetRef.h"
#include "ai/pursuit/driving/VehicleAi.h"
#include "ai/pursuit/manager/VehicleAiGroup.h"
#include "ai/pursuit/navigation/SearchNodePool.h"
#include "ai/pursuit/navigation/TrailSet.h"
#include "tests/ai/pursuit/navigation/NavGridFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <numbers>
#include <vector>

namespace
{
constexpr uint8_t kRoadCode = 1; ///< a class-1 cell
constexpr float kStartX = 12.0f; ///< on the road strip of columns 0-9
constexpr float kZ = 100.0f;

/// A car driving east at a steady speed, moved by the test a world step at a time.
class EastboundCar : public PositionedObject
{
public:
    explicit EastboundCar(float speed) : m_speed(speed) {}
    void GetPosition(Vector4& out) const override { out = Vector4{m_x, 0.0f, kZ, 1.0f}; }
    void GetVelocity(Vector4& out) const override { out = Vector4{m_speed, 0.0f, 0.0f, 0.0f}; }
    float GetSpeed() const override { return m_speed; }
    float GetHeading() const override { return 0.5f * std::numbers::pi_v<float>; }
    Vector4 GetForward() const override { return Vector4{1.0f, 0.0f, 0.0f, 0.0f}; }
    void Step() { m_x += m_speed / 120.0f; }

    float m_x = kStartX;
    float m_speed;
};

/// One region of open ground (class 0) with a road strip along its west edge (x 0-24), perhaps a
/// second one across it (x 48-72), and the shared objects a group lays trails with.
struct TrailRig
{
    NavMapSlots m_maps;
    std::unique_ptr<NavGrid> m_grid;
    std::unique_ptr<SearchNodePool<NavCell, 1000>> m_nodes = std::make_unique<SearchNodePool<NavCell, 1000>>();
    TrailSet m_trails;
    VehicleAiShared m_shared;

    explicit TrailRig(bool secondRoad = false)
    {
        NavMapWriter map = FilledMap(0);
        FillRect(map, 0, 0, 9, NavMapWriter::kCells - 1, kRoadCode);
        if (secondRoad)
            FillRect(map, 20, 0, 29, NavMapWriter::kCells - 1, kRoadCode);
        m_maps.Bind(0, 0, 0.0f, 0.0f, map);
        m_grid = std::make_unique<NavGrid>(m_maps.Slots(), 9, 0, true, 77u);
        m_grid->RefreshRegions();
        m_shared.m_avoidGrid = m_grid.get();
        m_shared.m_cellNodes = m_nodes.get();
        m_shared.m_trails = &m_trails;
    }
};

TEST(VehicleAiGroupTrail, OpenGroundLaysACellEvery7Point5MetresAndTheEighthBeginsANewTrail)
{
    struct Case
    {
        float speed;
        int stepsPerCell;
    };
    const Case cases[] = {{15.0f, 60}, {30.0f, 30}, {7.5f, 120}};
    for (const Case& c : cases)
    {
        TrailRig rig;
        EastboundCar car(c.speed);
        AiPursuitTargetRef target;
        target.SetObject(&car);
        VehicleAiGroup group;
        group.Bind(&target, 1, &rig.m_shared);

        // Driving along the road strip lays nothing.
        int steps = 0;
        while (rig.m_trails.GetCount() == 0 && steps < 2000)
        {
            car.Step();
            group.Update();
            ++steps;
        }
        ASSERT_EQ(rig.m_trails.GetCount(), 1u) << c.speed;
        EXPECT_GT(car.m_x, 24.0f) << "the trail begins once the car is on open ground";
        const NavTrail& first = rig.m_trails.GetTrail(0);
        ASSERT_EQ(first.m_count, 1u);
        EXPECT_EQ(first.m_cells[0].m_class, kRoadCode) << "the trail starts where the car left the road";
        EXPECT_EQ(group.GetTrailId(), first.m_id);

        // Each further cell comes after 7.5 m of travel, counted from the step that began the trail.
        std::vector<int> gaps;
        int sinceLast = 1;
        uint32_t seen = first.m_count;
        while (rig.m_trails.GetCount() == 1 && sinceLast < 1000)
        {
            car.Step();
            group.Update();
            ++sinceLast;
            if (first.m_count != seen)
            {
                gaps.push_back(sinceLast);
                seen = first.m_count;
                sinceLast = 0;
            }
        }
        EXPECT_EQ(gaps, std::vector<int>(7, c.stepsPerCell)) << c.speed;
        ASSERT_EQ(first.m_count, NavTrail::kCapacity);
        for (uint32_t i = 1; i < first.m_count; ++i)
        {
            EXPECT_EQ(first.m_cells[i].m_class, 0) << i;
            EXPECT_EQ(first.m_cells[i].m_trail, first.m_id) << i;
        }

        // The eighth cell also opens the next trail, which the group now lays.
        ASSERT_EQ(rig.m_trails.GetCount(), 2u);
        const NavTrail& second = rig.m_trails.GetTrail(1);
        ASSERT_EQ(second.m_count, 1u);
        EXPECT_TRUE(second.m_cells[0].Matches(first.m_cells[7]));
        EXPECT_EQ(second.m_cells[0].m_trail, second.m_id);
        EXPECT_EQ(group.GetTrailId(), second.m_id);
    }
}

TEST(VehicleAiGroupTrail, LeavingOpenGroundEndsTheTrailWithTheRoadCellAndComingBackBeginsAnother)
{
    TrailRig rig(true);
    EastboundCar car(15.0f);
    AiPursuitTargetRef target;
    target.SetObject(&car);
    VehicleAiGroup group;
    group.Bind(&target, 1, &rig.m_shared);
    const auto driveTo = [&](float x) {
        while (car.m_x < x)
        {
            car.Step();
            group.Update();
        }
    };
    driveTo(55.0f);
    ASSERT_EQ(rig.m_trails.GetCount(), 1u);
    const NavTrail& trail = rig.m_trails.GetTrail(0);
    const uint32_t onRoad = trail.m_count;
    EXPECT_GE(onRoad, 4u) << "begun, then a cell for each 7.5 m of the 24 m of open ground";
    EXPECT_EQ(trail.m_cells[onRoad - 1].m_class, kRoadCode) << "the road cell closes the trail";
    EXPECT_GT(trail.m_cells[onRoad - 1].m_x, 48.0f);

    driveTo(70.0f);
    EXPECT_EQ(trail.m_count, onRoad) << "nothing is laid along the road";
    EXPECT_EQ(rig.m_trails.GetCount(), 1u);

    driveTo(80.0f);
    ASSERT_EQ(rig.m_trails.GetCount(), 2u) << "back on open ground";
    const NavTrail& next = rig.m_trails.GetTrail(1);
    EXPECT_EQ(next.m_cells[0].m_class, kRoadCode);
    EXPECT_EQ(group.GetTrailId(), next.m_id);
}

TEST(VehicleAiGroupTrail, AStandingTargetLaysNothing)
{
    TrailRig rig;
    EastboundCar car(0.0f);
    AiPursuitTargetRef target;
    target.SetObject(&car);
    VehicleAiGroup group;
    group.Bind(&target, 1, &rig.m_shared);
    car.m_x = 100.0f; // set down on open ground, not driven there
    for (int i = 0; i < 600; ++i)
        group.Update();
    EXPECT_EQ(rig.m_trails.GetCount(), 0u);
    EXPECT_EQ(group.GetTrailId(), NavCell::kNoTrail);
}
} // namespace
