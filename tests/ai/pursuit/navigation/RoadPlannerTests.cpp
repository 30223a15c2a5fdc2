// Road route planning over the demo ring's export as the content builder writes it.
#include "ai/pursuit/navigation/RoadRoutePlan.h"
#include "tests/ai/population/roads/RoadFixture.h"

#include <memory>
#include <vector>

namespace
{
/// Section numbers of the ring: south-west, south-east, east, north, west.
enum ERingSection : uint32_t
{
    // These values index the tables' section array, so they must follow the order in which the
    // ring is exported.
    ERing_SW = 0,
    ERing_SE = 1,
    ERing_E = 2,
    ERing_N = 3,
    ERing_W = 4
};

// Holds one loaded ring with the planner, node pool and route plan that work on it. A test calls
// Load first, with tables it may have altered, then passes a request to Replan. That either
// settles the path at once or raises a search request, which UpdateRoute then carries out.
class RingPlannerTest : public ::testing::Test
{
protected:
    void Load(const RoadNetworkTables& tables)
    {
        m_held = std::make_unique<HeldRoadNetwork>(tables);
        ASSERT_TRUE(m_held->IsReady()) << m_held->GetFault();
        // The planner keeps the address of the held network, so the network must be loaded first
        // and must not be replaced while the planner is in use.
        m_planner = std::make_unique<RoadPlanner>(&m_held->Get(), 4321u);
        m_pool = std::make_unique<SearchNodePool<RoadSpan>>();
        m_plan = std::make_unique<RoadRoutePlan>();
        m_plan->Bind(m_planner.get(), m_pool.get());
    }
    void TearDown() override
    {
        // The plan goes first, while the planner and pool it is bound to still exist.
        m_plan.reset();
        m_held.reset();
    }
    // Returns the address inside the held network. The tests compare sections by address, so both
    // sides must come from the same Load.
    const RoadSection* Section(uint32_t n) const { return &m_held->Get().GetSection(n); }
    /// The sections of the plan's spans in order.
    std::vector<const RoadSection*> Sections() const
    {
        std::vector<const RoadSection*> sections;
        for (uint32_t i = 0; i < m_plan->GetCount(); ++i)
            sections.push_back(m_plan->GetSpan(i).m_section);
        return sections;
    }
    // A request from a vehicle facing east, standing still unless a speed is given. Tests set the
    // remaining flags on the result.
    static RoadReplanRequest Toward(Vector4 start, Vector4 target, float speed = 0.0f)
    {
        RoadReplanRequest request;
        request.m_start = start;
        request.m_forward = Vector4{1.0f, 0.0f, 0.0f, 0.0f};
        request.m_speed = speed;
        request.m_target = target;
        request.m_hasTarget = true;
        request.m_facing = true;
        return request;
    }

    std::unique_ptr<HeldRoadNetwork> m_held;
    std::unique_ptr<RoadPlanner> m_planner;
    std::unique_ptr<SearchNodePool<RoadSpan>> m_pool;
    std::unique_ptr<RoadRoutePlan> m_plan;
};

/// The ring with a U-turn at the south-east section's east end: its list A there leads back into
/// the section itself, entered at that end (list B still leads on to the east side).
RoadNetworkTables RingWithUTurn(bool onlyTheUTurn)
{
    RoadNetworkTables tables = DemoRingTables();
    const RoadSection& section = tables.m_sections[ERing_SE];
    // Index 1 picks the list at the section's east end. An entry is a section number combined with
    // a bit for the end at which it is entered, here the same section and the same end.
    tables.m_adjacencyA[section.m_firstAdjacencyA[1]] = uint16_t(ERing_SE | kPackedEndBit);
    // With list B turned back as well, no other way leads on from the east end.
    if (onlyTheUTurn)
        tables.m_adjacencyB[section.m_firstAdjacencyB[1]] = uint16_t(ERing_SE | kPackedEndBit);
    return tables;
}

// On the centre line of the south-east section, which runs from x -96 to x 400, so 96 m from its
// west end.
constexpr Vector4 kStart{0.0f, -0.15f, -424.0f, 1.0f};
} // namespace

TEST_F(RingPlannerTest, ATargetInsideTheStartWindowGivesOneSpanTowardIt)
{
    Load(DemoRingTables());
    // The whole section is the window without a fresh start.
    m_plan->Replan(Toward(kStart, Vector4{-60.0f, 0.0f, -424.0f, 1.0f}));
    EXPECT_FALSE(m_plan->IsRequestRaised());
    ASSERT_EQ(m_plan->GetCount(), 1u);
    EXPECT_EQ(m_plan->GetSpan(0).m_section, Section(ERing_SE));
    // The vehicle faces east but stands still, and the span still runs west, toward the target.
    EXPECT_EQ(m_plan->GetSpan(0).m_reversed, 1u) << "the target lies west";

    // A fresh start's window reaches 2.5 m each way: 2 m ahead is inside, 30 m ahead outside.
    RoadReplanRequest fresh = Toward(kStart, Vector4{2.0f, 0.0f, -424.0f, 1.0f});
    fresh.m_freshStart = true;
    m_plan->Replan(fresh);
    ASSERT_EQ(m_plan->GetCount(), 1u);
    EXPECT_EQ(m_plan->GetSpan(0).m_reversed, 0u);
    fresh.m_target = Vector4{30.0f, 0.0f, -424.0f, 1.0f};
    m_plan->Replan(fresh);
    ASSERT_EQ(m_plan->GetCount(), 2u) << "the window run and the rest of the section";
    // The start lies 96 m along the 496 m section and the window adds 2.5 m, so the first span
    // ends at 98.5 / 496, about 0.199. The target at x 30 falls in the second span, which runs on
    // to the end, so no search is needed.
    EXPECT_NEAR(m_plan->GetSpan(0).m_t1, 98.5f / 496.0f, 1e-4f);
    EXPECT_EQ(m_plan->GetSpan(1).m_t1, 1.0f);
}

TEST_F(RingPlannerTest, TheSearchRoutesFromTheStartOverTheSouthEastThenTheEastSide)
{
    Load(DemoRingTables());
    RoadReplanRequest request = Toward(kStart, Vector4{424.0f, 0.0f, 200.0f, 1.0f});
    request.m_freshStart = true;
    m_plan->Replan(request);
    ASSERT_TRUE(m_plan->IsRequestRaised());
    EXPECT_TRUE(m_plan->UpdateRoute(request));
    // The south-east section appears twice because a fresh start splits it into the window run and
    // the rest.
    EXPECT_EQ(Sections(), (std::vector<const RoadSection*>{Section(ERing_SE), Section(ERing_SE), Section(ERing_E)}));
    EXPECT_EQ(m_plan->GetSpan(2).m_reversed, 0u) << "north along the east side";
    EXPECT_EQ(m_pool->GetInUse(), 0u) << "the search was released";

    // The next plan from the same place appends the goal directly.
    m_plan->Replan(request);
    EXPECT_EQ(m_plan->GetCount(), 0u);
}

TEST_F(RingPlannerTest, NoSharpTurnsNeverTakeTheUTurn)
{
    Load(RingWithUTurn(false));
    // The target lies beyond the west end at x -96, behind a vehicle moving east at 10 m/s. The
    // U-turn would be the short way there.
    RoadReplanRequest request = Toward(kStart, Vector4{-250.0f, 0.0f, -424.0f, 1.0f}, 10.0f);
    request.m_noSharpTurns = true;
    m_plan->Replan(request);
    ASSERT_TRUE(m_plan->IsRequestRaised());
    EXPECT_TRUE(m_plan->UpdateRoute(request));
    EXPECT_EQ(Sections(), (std::vector<const RoadSection*>{Section(ERing_SE), Section(ERing_E), Section(ERing_N),
                                                           Section(ERing_W), Section(ERing_SW)}))
        << "the long way round, not back along the south side";

    const RoadSpan east = RoadSpan::Whole(Section(ERing_SE), nullptr, false);
    // ChooseNext is called here without a request, so the flag is set on the planner itself.
    m_planner->m_noSharpTurns = 1;
    for (int i = 0; i < 50; ++i)
    {
        RoadSpan next;
        ASSERT_TRUE(m_planner->ChooseNext(east, next, false, false));
        EXPECT_EQ(next.m_section, Section(ERing_E));
    }
    m_planner->m_noSharpTurns = 0;
    bool turnedBack = false;
    // The choice varies between calls, so one call proves little: with the flag no call may turn
    // back, and without it at least one of the 50 must.
    for (int i = 0; i < 50; ++i)
    {
        RoadSpan next;
        ASSERT_TRUE(m_planner->ChooseNext(east, next, false, false));
        turnedBack |= next.m_section == Section(ERing_SE);
    }
    EXPECT_TRUE(turnedBack) << "without the flag the U-turn is one of the choices";
}

TEST_F(RingPlannerTest, ChooseNextWithEveryWeightZeroAnswersFalse)
{
    Load(RingWithUTurn(true));
    const RoadSpan east = RoadSpan::Whole(Section(ERing_SE), nullptr, false);
    m_planner->m_noSharpTurns = 1;
    RoadSpan next;
    // Both lists at the east end hold only the U-turn, which the flag rules out, so nothing is
    // left to choose. The second call checks that the other two arguments do not change that.
    EXPECT_FALSE(m_planner->ChooseNext(east, next, false, false));
    EXPECT_FALSE(m_planner->ChooseNext(east, next, true, true));
}

TEST_F(RingPlannerTest, AMovingVehicleNearItsSectionsEndKeepsItsPath)
{
    Load(DemoRingTables());
    const Vector4 target{424.0f, 0.0f, 200.0f, 1.0f};
    const struct
    {
        float m_x;
        float m_speed;
        bool m_kept;
    } cases[] = {
        {400.0f - 19.0f, 6.0f, true},
        {400.0f - 21.0f, 6.0f, false},
        {400.0f - 19.0f, 0.0f, false},
        {-96.0f + 19.0f, 6.0f, true},
    };
    for (const auto& item : cases)
    {
        m_plan->Clear();
        m_plan->Append(RoadSpan::Whole(Section(ERing_SE), nullptr, false));
        m_plan->Append(RoadSpan::Whole(Section(ERing_E), nullptr, false));
        m_plan->Replan(Toward(Vector4{item.m_x, -0.15f, -424.0f, 1.0f}, target, item.m_speed));
        // Two spans alone would not prove that the path was kept, since a rebuilt plan might also
        // hold two while it waits for its search.
        EXPECT_EQ(m_plan->GetCount() == 2 && !m_plan->IsRequestRaised(), item.m_kept)
            << item.m_x << " " << item.m_speed;
        // Carries out a search the case may have raised, so that the next case does not start with
        // a request pending.
        m_plan->UpdateRoute(Toward(kStart, target));
    }
}

TEST_F(RingPlannerTest, AvoidTargetsAddTheirShareAndAllRoadsExcludedDrivesForTheTarget)
{
    Load(DemoRingTables());
    const RoadAvoidTarget avoid{Vector4{0.0f, -0.15f, -429.0f, 1.0f}, 1.0f, 100.0f};
    m_planner->SetAvoidList(&avoid, 1);
    // The point is 5 m from the centre line at z -424, and 0.75 equals 1 - 25 / 100, where 25 is
    // that distance squared. The north side is too far away to get any share.
    EXPECT_NEAR(m_planner->AvoidPenalty(RoadSpan::Whole(Section(ERing_SE), nullptr, false)), 0.75f, 1e-4f);
    EXPECT_EQ(m_planner->AvoidPenalty(RoadSpan::Whole(Section(ERing_N), nullptr, false)), 0.0f);
    // Emptied so that the avoided point has no weight in the plan below.
    m_planner->SetAvoidList(nullptr, 0);

    RoadReplanRequest request = Toward(kStart, Vector4{424.0f, 0.0f, 200.0f, 1.0f});
    request.m_allRoadsExcluded = true;
    m_plan->Replan(request);
    EXPECT_FALSE(m_plan->IsRequestRaised());
    ASSERT_EQ(m_plan->GetCount(), 1u);
    // The path is the target's whole section alone, although the vehicle stands on another one; no
    // search joins the two.
    EXPECT_EQ(m_plan->GetSpan(0), RoadSpan::Whole(Section(ERing_E), nullptr, false));
}

TEST_F(RingPlannerTest, ClassesFollowTheLanesOfTheTravelDirection)
{
    Load(DemoRingTables());
    EXPECT_EQ(RoadPlanner::ClassBits(*Section(ERing_SE), false), ERoadClassBit_Wide);
    EXPECT_EQ(RoadPlanner::ClassBits(*Section(ERing_E), true), ERoadClassBit_Narrow);
    // The mask names the classes to refuse, not those to allow: Narrow shuts out the east side and
    // leaves the wide south-east section open, and All refuses that one too.
    m_planner->m_classMask = ERoadClassBit_Narrow;
    EXPECT_FALSE(m_planner->AcceptsSection(*Section(ERing_E), false));
    EXPECT_TRUE(m_planner->AcceptsSection(*Section(ERing_SE), false));
    m_planner->m_classMask = ERoadClassBit_All;
    EXPECT_FALSE(m_planner->AcceptsSection(*Section(ERing_SE), false));
    m_planner->m_classMask = 0;
    m_planner->m_firstKindOnly = 1;
    EXPECT_TRUE(m_planner->AcceptsSection(*Section(ERing_SE), true));
}

TEST_F(RingPlannerTest, WanderingExtendsThePathFromTheVehiclesSection)
{
    Load(DemoRingTables());
    RoadReplanRequest request = Toward(kStart, kStart, 20.0f);
    // Without this flag the target, here the start position itself, would count as a goal.
    request.m_hasTarget = false;
    request.m_freshStart = true;
    m_plan->Replan(request);
    ASSERT_TRUE(m_plan->IsRequestRaised());
    EXPECT_TRUE(m_plan->UpdateRoute(request));
    ASSERT_EQ(m_plan->GetCount(), 3u);
    EXPECT_EQ(m_plan->GetSpan(0).m_section, Section(ERing_SE));
    EXPECT_EQ(m_plan->GetSpan(0).m_reversed, 0u) << "facing east above 15 m/s";
    // Each span must be drivable from the one before, whichever way the wandering went, so the
    // test checks the cost of the joins and not fixed sections.
    for (uint32_t i = 1; i < m_plan->GetCount(); ++i)
        EXPECT_LT(m_planner->DirectCost(m_plan->GetSpan(i - 1), m_plan->GetSpan(i)), kSearchImpassable) << i;
}

TEST_F(RingPlannerTest, ASectionOfNoLengthTakesItsWholeLengthAsTheWindow)
{
    RoadNetworkTables tables = DemoRingTables();
    // Only the stored length is changed. A window in metres cannot be turned into a share of a
    // zero length, so the whole section has to serve.
    tables.m_sections[ERing_SE].m_length = 0.0f;
    Load(tables);
    RoadReplanRequest request = Toward(kStart, Vector4{30.0f, 0.0f, -424.0f, 1.0f}, 6.0f);
    request.m_freshStart = true;
    // An old path of two spans, so that a count of one afterwards shows it was replaced.
    m_plan->Append(RoadSpan::Whole(Section(ERing_SE), nullptr, false));
    m_plan->Append(RoadSpan::Whole(Section(ERing_E), nullptr, false));
    m_plan->Replan(request);
    ASSERT_EQ(m_plan->GetCount(), 1u) << "rebuilt: no end test on a section of no length";
    // The absolute value accepts the span in either direction, since a reversed one may run from 1
    // down to 0.
    EXPECT_EQ(std::fabs(m_plan->GetSpan(0).m_t1 - m_plan->GetSpan(0).m_t0), 1.0f) << "the whole section";
}

TEST_F(RingPlannerTest, InLaneModeTheRouteFollowsTheLanesAndTheirTurns)
{
    Load(DemoRingTables());
    // On the eastbound inner lane of the south side (direction 0, 1.5 m south of the centre line).
    RoadReplanRequest request = Toward(Vector4{0.0f, -0.15f, -425.5f, 1.0f}, Vector4{424.0f, 0.0f, 200.0f, 1.0f});
    request.m_laneMode = true;
    request.m_freshStart = true;
    m_plan->Replan(request);
    ASSERT_TRUE(m_plan->IsRequestRaised());
    // Both starts must already lie on a lane of the eastbound direction, or the search could set
    // off against the traffic.
    for (uint32_t n = 0; n < 2; ++n)
    {
        ASSERT_NE(m_plan->GetStart(n).m_lane, nullptr);
        EXPECT_EQ(LaneDirectionOf(*Section(ERing_SE), *m_plan->GetStart(n).m_lane), 0u);
        EXPECT_EQ(m_plan->GetStart(n).m_reversed, 0u) << "the lane's own direction";
    }
    EXPECT_TRUE(m_plan->UpdateRoute(request));
    // Lane changes may add spans, so only a minimum count and the last span are checked.
    ASSERT_GE(m_plan->GetCount(), 3u);
    const RoadSpan& last = m_plan->GetSpan(m_plan->GetCount() - 1);
    EXPECT_EQ(last.m_section, Section(ERing_E));
    ASSERT_NE(last.m_lane, nullptr);
    EXPECT_NE(last.m_connection, nullptr) << "entered through the corner's turn";
}
