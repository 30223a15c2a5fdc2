// Goal placement, the avoidance and following searches and path following on the demo city's
// south row of regions and its ring road.
#include "ai/common/HazardRoster.h"
#include "core/registry/ServiceTable.h"
#include "tests/ai/pursuit/navigation/DemoNavigationFixture.h"

#include <cmath>
#include <vector>

namespace
{
// Describes a driver on a road cell whose carrot moves east at 8 m/s. Fields not set here keep
// their defaults, and a test with a target fills those in itself.
GoalPlacement PlacementAt(const Vector4& carrot)
{
    GoalPlacement placement;
    placement.m_carrot = carrot;
    placement.m_carrotHeading = 1.5707964f; // east
    placement.m_carrotSpeed = 8.0f;
    placement.m_vehicleCell.m_class = 1;
    return placement;
}

float GroundDistance(const NavCell& cell, const Vector4& point)
{
    // Height is left out, because a cell stores only x and z.
    return std::sqrt((cell.m_x - point.x) * (cell.m_x - point.x) + (cell.m_z - point.z) * (cell.m_z - point.z));
}

/// A car on the roster.
class RosterCar : public PositionedObject
{
public:
    RosterCar(float x, float z, float vx = 0.0f, float vz = 0.0f)
        : m_position{x, 0.0f, z, 1.0f}, m_velocity{vx, 0.0f, vz, 0.0f}
    {
    }
    void GetPosition(Vector4& out) const override { out = m_position; }
    void GetVelocity(Vector4& out) const override { out = m_velocity; }
    float GetSpeed() const override { return m_velocity.Length3(); }
    /// Facing the way it moves (north when standing).
    float GetHeading() const override { return std::atan2(m_velocity.x, m_velocity.z); }
    float GetWidth() const override { return 2.0f; }
    float GetLength() const override { return 4.5f; }
    Vector4 m_position;
    Vector4 m_velocity;
};

// Publishes a roster for as long as the object lives. The member is built before the constructor
// body stores its address, and the slot is cleared on the way out so that the next test finds no
// dead pointer.
struct RosterInService
{
    HazardRoster m_roster;
    RosterInService() { ServiceTable[EWorldService_HazardRegistry] = &m_roster; }
    ~RosterInService() { ServiceTable[EWorldService_HazardRegistry] = nullptr; }
};
} // namespace

TEST_F(DemoNavigationTest, AGoalCellWithin38MetresIsTheOnlyGoal)
{
    // The two lengths bracket the limit. At 38 m the cell at the span's end becomes the goal at
    // once; at 40 m the list stays empty and a search is left pending to fill it.
    for (const auto& [length, alone] : {std::pair{38.0f, true}, std::pair{40.0f, false}})
    {
        m_goals.Clear();
        m_road->Clear();
        const RoadSpan span = RoadSpan::Between(SouthEast(), nullptr, AtX(0.0f), AtX(length));
        m_road->Append(span);
        m_goalPlanner->PlaceGoals(PlacementAt(GoalPlanner::GoalPoint(span, span.m_t0)), *m_road, m_goals);
        if (alone)
        {
            ASSERT_EQ(m_goals.m_count, 1u);
            EXPECT_TRUE(m_goals.m_cells[0].Matches(GoalCellAt(span, span.m_t1)));
            EXPECT_FALSE(m_goalPlanner->IsPending()) << "no search";
        }
        else
        {
            EXPECT_TRUE(m_goals.IsEmpty());
            EXPECT_TRUE(m_goalPlanner->IsPending()) << "the avoidance search looks for a way";
        }
        // Drops the pending search so that the next length starts without one.
        m_goalPlanner->GetSearch().Release();
    }
}

TEST_F(DemoNavigationTest, GoalsLieEveryFifteenMetresAlongTheNextSpan)
{
    // The count is the whole fifteens in the length plus one: 44 m gives 2 + 1, 14 m gives 0 + 1
    // and 61 m gives 4 + 1.
    for (const auto& [length, laid] : {std::pair{44.0f, 3u}, std::pair{14.0f, 1u}, std::pair{61.0f, 5u}})
    {
        m_goals.Clear();
        m_road->Clear();
        const RoadSpan first = RoadSpan::Between(SouthEast(), nullptr, AtX(-50.0f), AtX(0.0f));
        const RoadSpan next = RoadSpan::Between(SouthEast(), nullptr, AtX(0.0f), AtX(length));
        m_road->Append(first);
        m_road->Append(next);
        // A goal already at the end of the first span makes the planner go on to the next one,
        // which is why the road's cursor moves to 1.
        m_goals.Append(GoalCellAt(first, first.m_t1));
        m_goalPlanner->PlaceGoals(PlacementAt(GoalPlanner::GoalPoint(first, AtX(-10.0f))), *m_road, m_goals);
        ASSERT_EQ(m_goals.m_count, 1u + laid) << length;
        EXPECT_EQ(m_road->GetCursor(), 1u);
        // With several goals the last sits at the span's end; a single one sits at its start.
        EXPECT_TRUE(m_goals.Last().Matches(GoalCellAt(next, laid > 1 ? next.m_t1 : next.m_t0))) << length;
        EXPECT_EQ(m_goals.Last().m_class, 1) << "on the road";
    }
}

TEST_F(DemoNavigationTest, ATargetOnTheLastSpanGetsGoalsOnlyWhenItLiesFar)
{
    const RoadSpan first = RoadSpan::Between(SouthEast(), nullptr, AtX(-50.0f), AtX(0.0f));
    const RoadSpan last = RoadSpan::Between(SouthEast(), nullptr, AtX(0.0f), AtX(300.0f));
    const Vector4 carrot = GoalPlanner::GoalPoint(last, AtX(0.0f));
    // The two distances lie on either side of the limit: at 30 m the search toward the target is
    // enough, at 50 m goals are also laid along the span.
    for (const float ahead : {30.0f, 50.0f})
    {
        m_goals.Clear();
        m_road->Clear();
        m_road->Append(first);
        m_road->Append(last);
        m_goals.Append(GoalCellAt(first, first.m_t1));
        GoalPlacement placement = PlacementAt(carrot);
        placement.m_hasTarget = true;
        // The target stands 3 m off the lane, away from the road's middle.
        placement.m_target = Vector4{carrot.x + ahead, carrot.y, carrot.z - 3.0f, 1.0f};
        placement.m_targetClass = NavCell::kAnyClass;
        placement.m_targetHeading = 1.5707964f;
        m_goalPlanner->PlaceGoals(placement, *m_road, m_goals);
        EXPECT_NEAR(m_road->GetSpan(1).m_t0, AtX(carrot.x), 0.001f) << "the span starts at the carrot";
        // A cell is 2.4 m wide and long, so its centre lies at most about 1.7 m from a point
        // inside it. The 2 m allow for that snap.
        EXPECT_NEAR(GroundDistance(m_goalPlanner->GetGoal(), placement.m_target), 0.0f, 2.0f)
            << "the avoidance search aims at the target";
        EXPECT_TRUE(m_goalPlanner->IsPending());
        if (ahead == 30.0f)
        {
            EXPECT_EQ(m_goals.m_count, 1u) << "no goals along the span";
        }
        else
        {
            // From the carrot to the target's projection moved back 3 m: 47 m, four goals.
            ASSERT_EQ(m_goals.m_count, 5u);
            // 47 m holds three whole fifteens, so four goals join the one already there. The
            // tolerance is one cell, because goals snap to cell centres.
            EXPECT_NEAR(m_goals.Last().m_x, carrot.x + 47.0f, 2.4f);
        }
        m_goalPlanner->GetSearch().Release();
    }
}

TEST_F(DemoNavigationTest, OneOrTwoGoalsLeadingElsewhereAreDropped)
{
    const RoadSpan span = RoadSpan::Between(SouthEast(), nullptr, AtX(0.0f), AtX(100.0f));
    for (const uint32_t stale : {1u, 2u, 3u})
    {
        m_goals.Clear();
        m_road->Clear();
        m_road->Append(span);
        // The old goals lie 10, 20 and 30 m along, while the span ends at 100 m, so the last of
        // them never matches the span's end.
        for (uint32_t i = 0; i < stale; ++i)
            m_goals.Append(GoalCellAt(span, AtX(10.0f * float(i + 1))));
        // Once the goals are dropped, the span's end is farther than a lone goal may lie, so the
        // list stays empty until a search has run.
        m_goalPlanner->PlaceGoals(PlacementAt(GoalPlanner::GoalPoint(span, span.m_t0)), *m_road, m_goals);
        if (stale < 3)
            EXPECT_TRUE(m_goals.IsEmpty()) << stale;
        else
            EXPECT_FALSE(m_goals.IsEmpty()) << "three goals are kept";
        m_goalPlanner->GetSearch().Release();
    }
}

TEST(PathFollower, TheGoalWindowReachesThirtyAheadAndTwentyAside)
{
    const Vector4 carrot{0.0f, 0.0f, 0.0f, 1.0f};
    // Facing north, the aside value runs along x and the ahead value along z.
    const Vector4 north{0.0f, 0.0f, 1.0f, 0.0f};
    const struct
    {
        float m_aside;
        float m_ahead;
        float m_window;
        bool m_reached;
    } cases[] = {
        {19.0f, 29.0f, 1.0f, true}, {0.0f, 31.0f, 1.0f, false},  {21.0f, 10.0f, 1.0f, false},
        {0.0f, -19.0f, 1.0f, true}, {0.0f, -21.0f, 1.0f, false}, {9.0f, 14.0f, 0.5f, true},
        {0.0f, 16.0f, 0.5f, false},
    };
    // The window scales every limit. At 1.0 a goal counts up to 30 m ahead, 20 m behind and 20 m
    // aside; at 0.5 the limits are 15 m ahead and 10 m aside, so 14 m ahead and 9 m aside passes
    // while 16 m ahead fails.
    for (const auto& item : cases)
        EXPECT_EQ(PathFollower::IsGoalReached(carrot, north, item.m_aside, item.m_ahead, item.m_window), item.m_reached)
            << item.m_aside << " " << item.m_ahead;
    // The first flag halves the window. With the second flag set the window depends on the third
    // argument, 0.75 at 30 and 0.25 at 4; without either flag, 30 leaves it whole.
    EXPECT_EQ(PathFollower::GoalWindow(true, false, 30.0f), 0.5f);
    EXPECT_EQ(PathFollower::GoalWindow(false, false, 30.0f), 1.0f);
    EXPECT_FLOAT_EQ(PathFollower::GoalWindow(false, true, 30.0f), 0.75f);
    EXPECT_EQ(PathFollower::GoalWindow(false, true, 4.0f), 0.25f);
}

TEST(PathFollower, ShortPathsAreNeverStraightAndCloseEndsLeaveTheLastCell)
{
    // Lays a path northward and numbers the cells through m_row, so a test can tell which ones
    // survive. The wobble pushes every second cell aside along x.
    const auto line = [](uint32_t count, float spacing, float wobble) {
        NavCellList list;
        for (uint32_t i = 0; i < count; ++i)
        {
            NavCell cell;
            cell.m_row = int32_t(i);
            cell.m_z = float(i) * spacing;
            cell.m_x = (i % 2 == 1) ? wobble : 0.0f;
            list.Append(cell);
        }
        return list;
    };
    // Perfectly aligned, yet five cells are too few to count as straight. The list itself is left
    // as it was.
    NavCellList five = line(5, 2.4f, 0.0f);
    PathFollower::MeasureStraightness(five);
    EXPECT_EQ(five.m_straight, 0);
    EXPECT_EQ(five.m_count, 5u);

    NavCellList close = line(6, 1.4f, 0.0f); // ends 7 m apart
    PathFollower::MeasureStraightness(close);
    // The ends are too close together, so the path is cut down to its final cell; row 5 shows that
    // it is the last one and not the first.
    ASSERT_EQ(close.m_count, 1u);
    EXPECT_EQ(close.m_cells[0].m_row, 5);
    EXPECT_EQ(close.m_straight, 0);

    // Six cells with five gaps of 2.4 m put the ends 12 m apart, enough for the path to be kept
    // and measured.
    NavCellList straight = line(6, 2.4f, 0.0f);
    PathFollower::MeasureStraightness(straight);
    EXPECT_EQ(straight.m_straight, 1);
    EXPECT_EQ(straight.m_deviation, 0.0f);

    // Same count and spacing as the straight path, so the 3 m wobble alone makes the difference.
    NavCellList crooked = line(6, 2.4f, 3.0f);
    PathFollower::MeasureStraightness(crooked);
    EXPECT_EQ(crooked.m_straight, 0);
    EXPECT_GT(crooked.m_deviation, 0.04f);
}

TEST(GoalPlanner, PathsSampleIntoOneGoalPerEightCellsAndOne)
{
    // The lengths sit on and around multiples of eight: 8 and 15 both give two goals, 16 gives
    // three and 40 gives six.
    for (const uint32_t length : {1u, 8u, 15u, 16u, 24u, 9u, 40u})
    {
        std::vector<NavCell> path(length);
        for (uint32_t i = 0; i < length; ++i)
            path[i].m_row = int32_t(i);
        NavCellList goals;
        GoalPlanner::SampleGoals(path.data(), length, goals);
        EXPECT_EQ(goals.m_count, length / 8 + 1) << length;
        ASSERT_FALSE(goals.IsEmpty());
        // Rows equal path indices here, so this checks that the path's end is kept even when the
        // length is no multiple of eight.
        EXPECT_EQ(goals.Last().m_row, int32_t(length - 1)) << "the last goal on the final cell";
        // Strictly rising rows rule out a cell sampled twice, which could happen on short paths
        // where the final cell is also a regular sample.
        for (uint32_t i = 1; i < goals.m_count; ++i)
            EXPECT_GT(goals.m_cells[i].m_row, goals.m_cells[i - 1].m_row);
    }
}

TEST(PathFollower, ObstaclesStopAtThirtyTwoWithTheVehicleFirst)
{
    RosterInService hazards;
    std::vector<std::unique_ptr<RosterCar>> cars;
    // Five rows of eight cars, at x = 0 to 21 and z = 0 to 20. Every x is a multiple of 3, so the
    // x of 1 and 2 used below identify the vehicle itself and the target's.
    for (int i = 0; i < 40; ++i)
        cars.push_back(std::make_unique<RosterCar>(float(i % 8) * 3.0f, float(i / 8) * 5.0f));
    RosterCar own(1.0f, -3.0f);
    RosterCar target(2.0f, -4.0f);
    // At 100 m this car is out of reach, which the second gathering confirms by its count.
    RosterCar far(100.0f, 0.0f);
    hazards.m_roster.Register(HazardEntry{EHazardKind_Vehicle, &own});
    hazards.m_roster.Register(HazardEntry{EHazardKind_Vehicle, &target});
    hazards.m_roster.Register(HazardEntry{EHazardKind_Vehicle, &far});
    for (auto& car : cars)
        hazards.m_roster.Register(HazardEntry{EHazardKind_Vehicle, car.get()});
    // Gathering obstacles needs neither a grid nor a node pool, only the hazard service.
    PathFollower follower(nullptr, nullptr);
    follower.GatherObstacles(Vector4{0.0f, 0.0f, 0.0f, 1.0f}, 1, &own, &target, false);
    const ObstacleSet& set = follower.GetObstacles();
    // The vehicle and the 40 cars would make 41 entries, so the set is full and the surplus is
    // left out.
    ASSERT_EQ(set.m_count, 32u);
    EXPECT_EQ(set.m_entries[0].m_x, 1.0f) << "the vehicle itself first";
    for (uint32_t i = 1; i < set.m_count; ++i)
    {
        EXPECT_NE(set.m_entries[i].m_x, 2.0f) << "not the target's vehicle";
        EXPECT_EQ(set.m_entries[i].m_width, 2.0f);
        EXPECT_EQ(set.m_entries[i].m_class, 1);
    }
    // Moving fast, the vehicle leaves out what lies behind it.
    own.m_position = Vector4{1.0f, 0.0f, 6.0f, 1.0f};
    own.m_velocity = Vector4{0.0f, 0.0f, 12.0f, 0.0f};
    follower.GatherObstacles(Vector4{0.0f, 0.0f, 0.0f, 1.0f}, 1, &own, &target, false);
    // At z = 6 and heading north, the rows at z = 0 and 5 are behind. That leaves 24 cars and the
    // vehicle, 25 in all, which is under the cap of 32, so the count reflects the filter and not
    // the cap.
    EXPECT_EQ(follower.GetObstacles().m_count, 1u + 40u - 16u) << "the first two rows lie behind";
}

TEST_F(DemoNavigationTest, TheAvoidanceSearchLaysGoalsOnTheRoad)
{
    // 80 m is well past the distance at which a lone goal is enough, so placing goals only starts
    // a search.
    const RoadSpan span = RoadSpan::Between(SouthEast(), nullptr, AtX(0.0f), AtX(80.0f));
    m_road->Append(span);
    m_goalPlanner->PlaceGoals(PlacementAt(GoalPlanner::GoalPoint(span, span.m_t0)), *m_road, m_goals);
    ASSERT_TRUE(m_goalPlanner->IsPending());
    // The search is spread over updates. The bound of 20 turns one that never ends into a failed
    // test instead of a hang.
    for (int update = 0; update < 20 && m_goalPlanner->IsPending(); ++update)
        m_goalPlanner->RunGoalSearch(m_goals);
    EXPECT_FALSE(m_goalPlanner->IsPending());
    ASSERT_GE(m_goals.m_count, 2u);
    // Reads the map under each goal instead of trusting the class stored in the cell; code 1 is
    // road.
    for (uint32_t i = 0; i < m_goals.m_count; ++i)
        EXPECT_EQ(m_avoidGrid->GetCellCode(m_avoidGrid->FindSlot(m_goals.m_cells[i].m_region), m_goals.m_cells[i].m_row,
                                           m_goals.m_cells[i].m_column),
                  1)
            << i;
    // Within its 200 expansions the search gets part of the way: the goals lead toward the goal cell.
    const NavCell& goal = m_goalPlanner->GetGoal();
    const auto apart = [&](const NavCell& cell) {
        return std::fabs(cell.m_x - goal.m_x) + std::fabs(cell.m_z - goal.m_z);
    };
    // Distance is summed over the two axes. The last goal must be at least 20 m nearer than the
    // start, not at the goal itself.
    EXPECT_LT(apart(m_goals.Last()), apart(m_goalPlanner->GetStart(0)) - 20.0f);
    // A finished search has to hand all its nodes back to the shared pool.
    EXPECT_EQ(m_cellPool->GetInUse(), 0u);
}

TEST_F(DemoNavigationTest, TheFollowingSearchKeepsToTheRoadTowardTheGoal)
{
    // The follower takes its obstacles from this service. Nothing is registered, so the road ahead
    // is empty.
    RosterInService hazards;
    const RoadSpan span = RoadSpan::Between(SouthEast(), nullptr, AtX(0.0f), AtX(30.0f));
    const Vector4 start = GoalPlanner::GoalPoint(span, span.m_t0);
    RosterCar own(start.x, start.z, 8.0f, 0.0f);
    m_goals.Append(GoalCellAt(span, span.m_t1));
    FollowStep step;
    step.m_vehicle = &own;
    step.m_carrot = start;
    step.m_carrotHeading = 1.5707964f;
    step.m_carrotSpeed = 8.0f;
    step.m_vehicleCell.m_class = 1;
    m_followGrid->SetTargetSpeed(10.0f);
    // Advance only starts the search; the path arrives through the updates below.
    m_follower->Advance(step, m_goals, m_local);
    ASSERT_TRUE(m_follower->IsPending());
    bool made = false;
    // The update returns true once a path is ready, which may take several calls.
    for (int update = 0; update < 20 && !made; ++update)
        made = m_follower->UpdateLocalPath(m_local, start, NavCell::kAnyClass, 0.0f, false);
    ASSERT_TRUE(made);
    ASSERT_GE(m_local.m_count, 6u);
    for (uint32_t i = 0; i < m_local.m_count; ++i)
        EXPECT_EQ(m_local.m_cells[i].m_class, 1) << i;
    const NavCell& goal = m_goals.Current();
    // Only x is compared, because this section runs east. The path must end at least 10 m nearer
    // the goal than it begins.
    EXPECT_LT(std::fabs(m_local.Last().m_x - goal.m_x), std::fabs(m_local.m_cells[0].m_x - goal.m_x) - 10.0f)
        << "the path leads toward the goal";
    EXPECT_EQ(m_cellPool->GetInUse(), 0u);
}

TEST_F(DemoNavigationTest, ACornerWiderThanTwentyMetresGetsGoalsAtItsThirds)
{
    const RoadSpan south = RoadSpan::Whole(SouthEast(), nullptr, false);
    const RoadSpan east = RoadSpan::Whole(&m_held->Get().GetSection(2), nullptr, false);
    m_road->Append(south);
    m_road->Append(east);
    // The goal at the end of the south side is already there, so placement starts with the corner.
    m_goals.Append(GoalCellAt(south, 1.0f));
    m_goalPlanner->PlaceGoals(PlacementAt(GoalPlanner::GoalPoint(south, 0.95f)), *m_road, m_goals);
    const Vector4 from = GoalPlanner::GoalPoint(south, 1.0f);
    const Vector4 to = GoalPlanner::GoalPoint(east, 0.0f);
    // The 800 m side holds 53 whole fifteens, plus one makes 54. Together with the first goal and
    // the two in the corner that is 57.
    ASSERT_EQ(m_goals.m_count, 1u + 2u + 54u) << "the corner's thirds, then every 15 m of the 800 m side";
    for (const auto& [index, share] : {std::pair{1u, 1.0f / 3.0f}, std::pair{2u, 2.0f / 3.0f}})
    {
        // The corner goals lie on the straight line between the two lane ends, not on an arc.
        const Vector4 expected = from.Lerp(to, share);
        EXPECT_LT(GroundDistance(m_goals.m_cells[index], expected), 2.0f) << index;
    }
}

TEST_F(DemoNavigationTest, ReachedGoalsPassAndAPredictedTargetNearTheLastBecomesTheGoal)
{
    RosterInService hazards;
    const RoadSpan span = RoadSpan::Between(SouthEast(), nullptr, AtX(0.0f), AtX(100.0f));
    for (const float x : {10.0f, 25.0f, 60.0f})
        m_goals.Append(GoalCellAt(span, AtX(x)));
    const Vector4 carrot = GoalPlanner::GoalPoint(span, AtX(0.0f));
    RosterCar own(carrot.x, carrot.z, 8.0f, 0.0f);
    FollowStep step;
    step.m_vehicle = &own;
    step.m_carrot = carrot;
    step.m_carrotHeading = 1.5707964f;
    step.m_vehicleCell.m_class = 1;
    // East along x: the goals 10 and 25 m ahead lie in the window, the one 60 m ahead does not.
    own.m_velocity = Vector4{8.0f, 0.0f, 0.0f, 0.0f};
    // One call passes over every goal inside the window: those at 10 and 25 m are dropped and the
    // cursor stops at 2, the goal at 60 m.
    EXPECT_TRUE(m_follower->Advance(step, m_goals, m_local));
    EXPECT_EQ(m_goals.m_cursor, 2u);
    EXPECT_TRUE(m_follower->IsPending());
    // Ends the first search, so the second Advance does not meet one still under way.
    m_follower->GetSearch().Release();

    // At the last goal, a target predicted within 22.4 m of it adds its cell as the goal.
    step.m_carrot = GoalPlanner::GoalPoint(span, AtX(55.0f));
    step.m_hasTarget = true;
    // From 55 m the last goal at 60 m is in the window, and the target at 75 m lies 15 m past it,
    // inside the limit. A fourth goal is therefore added and becomes the current one.
    step.m_predictedTarget = GoalPlanner::GoalPoint(span, AtX(75.0f));
    EXPECT_TRUE(m_follower->Advance(step, m_goals, m_local));
    ASSERT_EQ(m_goals.m_count, 4u);
    EXPECT_EQ(m_goals.m_cursor, 3u);
    EXPECT_LT(GroundDistance(m_goals.Current(), step.m_predictedTarget), 2.0f);
    m_follower->GetSearch().Release();
}
