// The nearest section, lane and path of a position through the grid, and the traffic signals.
#include "ai/population/roads/RoadNetworkQuery.h"
#include "tests/ai/population/roads/RoadFixture.h"

namespace
{
class RingQueryTest : public ::testing::Test
{
protected:
    void Load(const RoadNetworkTables& tables)
    {
        // Records are used in place, so replacing the block invalidates pointers taken from an
        // earlier Load. Read what is needed from a result before loading again.
        m_block = std::make_unique<RoadBlock>(RoadNetworkWriter::Write(tables));
        std::string fault;
        ASSERT_TRUE(m_network.Relocate(m_block->Data(), m_block->Size(), fault)) << fault;
        RoadNetwork::SetCurrent(&m_network);
    }
    // Runs before the members are destroyed, so the current network never points at one that is
    // gone.
    void TearDown() override { RoadNetwork::SetCurrent(nullptr); }

    std::unique_ptr<RoadBlock> m_block;
    RoadNetwork m_network;
};

/// 1 m north of the level start, on the south side's westbound half.
constexpr Vector4 kNorthOfStart{0.0f, -0.15f, -423.0f, 1.0f};
} // namespace

TEST_F(RingQueryTest, TheNearestLaneNorthOfTheStartIsTheSouthSidesWestboundLane)
{
    Load(DemoRingTables());
    const RoadQueryResult lane = m_network.FindNearestLane(kNorthOfStart);
    ASSERT_NE(lane.m_lane, nullptr);
    EXPECT_EQ(lane.m_section, &m_network.GetSection(1));
    EXPECT_EQ(lane.m_direction, 1u);
    // Offsets are in centimetres, positive to the section's side direction, which is south here;
    // -150 is 1.5 m north.
    EXPECT_EQ(lane.m_lane->m_shape.m_startSideways, -150);
    // The lane lies at z = -422.5 and the point at -423, so the distance is 0.5 m and its square
    // 0.25.
    EXPECT_NEAR(lane.m_distanceSquared, 0.25f, 1e-3f);
    // x = 0 is 96 m from SE's end 0, and the section is 496 m long. The parameter counts from end
    // 0 although this lane runs west.
    EXPECT_NEAR(lane.m_parameter, 96.0f / 496.0f, 1e-4f);

    // The outer pavement is 10 m south of the centre line, at z = -434, so it is 1 m from this
    // point.
    const RoadQueryResult path = m_network.FindNearestPedestrianPath({0.0f, 0.0f, -433.0f, 1.0f});
    ASSERT_NE(path.m_pedestrianPath, nullptr);
    EXPECT_EQ(path.m_pedestrianPath->m_shape.m_startSideways, 1000) << "the outer pavement";
    const RoadQueryResult parking = m_network.FindNearestExtraShape({430.0f, 0.0f, 10.0f, 1.0f});
    ASSERT_NE(parking.m_extraShape, nullptr);
    EXPECT_EQ(parking.m_section, &m_network.GetSection(2));
    EXPECT_EQ(parking.m_extraShape->m_startSideways, 500);

    EXPECT_EQ(m_network.FindNearestSection(kNorthOfStart, false, false).m_section, nullptr) << "neither kind";
    EXPECT_EQ(m_network.FindNearestSection(kNorthOfStart, true, false).m_section, &m_network.GetSection(1));
}

TEST_F(RingQueryTest, OutsideTheGridTheSearchStartsAtTheEdgeCellAndAnEmptyGridAnswersNothing)
{
    Load(DemoRingTables());
    // Far east: the edge cell (1, -2) holds the east side, nearer than the south side's end.
    const RoadQueryResult far = m_network.FindNearestSection({2000.0f, 0.0f, -424.0f, 1.0f}, true, true);
    EXPECT_EQ(far.m_section, &m_network.GetSection(2));
    EXPECT_EQ(far.m_parameter, 0.0f);

    RoadNetworkTables empty = DemoRingTables();
    // The sections stay in their table; with no cell listing them, the search has no way to reach
    // them.
    for (RoadGridCell& cell : empty.m_graphs[0].m_cells)
        cell.m_count = 0;
    Load(empty);
    const RoadQueryResult none = m_network.FindNearestLane(kNorthOfStart);
    EXPECT_EQ(none.m_section, nullptr);
    EXPECT_EQ(none.m_lane, nullptr);
    // Real directions are 0 and 1, so 2 means none and must not be used as an index. The distance
    // is the largest finite float.
    EXPECT_EQ(none.m_direction, 2u);
    EXPECT_EQ(none.m_distanceSquared, 3.4028235e38f);
}

TEST_F(RingQueryTest, ASectionMeasuredByItsPathsAnswersWithItsNearestPath)
{
    Load(DemoRingTables());
    const RoadQueryResult byLine = m_network.FindNearestSection(kNorthOfStart, true, true);
    EXPECT_NEAR(byLine.m_distanceSquared, 1.0f, 1e-4f) << "by the centre line";

    RoadNetworkTables tables = DemoRingTables();
    tables.m_sections[1].m_flags |= ERoadSectionFlag_MeasureByPaths;
    Load(tables);
    const RoadQueryResult byPath = m_network.FindNearestSection(kNorthOfStart, true, true);
    EXPECT_EQ(byPath.m_section, &m_network.GetSection(1));
    // Measured to the centre line the point is 1 m away; measured to the westbound lane it is 0.5
    // m, and the point returned is on that lane.
    EXPECT_NEAR(byPath.m_distanceSquared, 0.25f, 1e-4f) << "by the westbound lane";
    EXPECT_NEAR(byPath.m_point.z, -422.5f, 1e-3f);
}

namespace
{
class SignalTest : public ::testing::Test
{
protected:
    /// The ring with its controller given `phases` phases over as many words.
    void Load(uint32_t phases, uint32_t firstWord = 0)
    {
        RoadNetworkTables tables = DemoRingTables();
        tables.m_controllers[0].m_phaseCount = phases;
        // The crossing reads words 0 and 1 whatever the phases.
        tables.m_signalStates.assign(std::max(phases + firstWord, 2u), 7);
        m_block = std::make_unique<RoadBlock>(RoadNetworkWriter::Write(tables));
        ASSERT_TRUE(AdoptRoadNetwork(m_block->Data(), m_block->Size()));
    }
    void TearDown() override
    {
        // A test may end without a Load. The release is matched by the block's address, so it must
        // come before m_block frees it.
        if (m_block)
            ReleaseAdoptedRoadNetwork(m_block->Data());
    }

    /// Ticks of green and amber of each word over `ticks` signal ticks.
    std::vector<std::pair<uint32_t, uint32_t>> Count(RoadNetworkQuery& signals, uint32_t words, uint32_t ticks)
    {
        std::vector<std::pair<uint32_t, uint32_t>> seen(words);
        for (uint32_t tick = 0; tick < ticks; ++tick)
        {
            // Despite its name, Reset moves the signals on by one step, and kStepsPerTick of them
            // make one tick.
            for (uint32_t step = 0; step < RoadNetworkQuery::kStepsPerTick; ++step)
                signals.Reset();
            for (uint32_t w = 0; w < words; ++w)
            {
                const uint32_t state = signals.GetSignalState(w);
                // Red is counted in neither number, so it is whatever remains of `ticks`.
                seen[w].first += state == ESignalState_Green;
                seen[w].second += state == ESignalState_Amber;
            }
        }
        return seen;
    }

    std::unique_ptr<RoadBlock> m_block;
};
} // namespace

TEST_F(SignalTest, EachPhaseIsGreenFor211AndAmberFor119TicksOfItsCycle)
{
    Load(1);
    RoadNetworkQuery one;
    EXPECT_EQ(RoadNetworkQuery::GetSignalClock(), 0u);
    EXPECT_EQ(one.GetSignalState(0), uint32_t(ESignalState_Amber)) << "a word outside 0-2 reads as amber";
    // One phase lasts 211 + 119 = 330 ticks, so a lone phase is never red.
    const auto single = Count(one, 1, 330);
    EXPECT_EQ(single[0], std::make_pair(211u, 119u));
    EXPECT_EQ(RoadNetworkQuery::GetSignalClock(), 330u);

    Load(3);
    RoadNetworkQuery three;
    // Three phases take 3 * 330 = 990 ticks, so each word has one turn and is red for the other
    // 660.
    const auto triple = Count(three, 3, 990);
    for (const auto& word : triple)
        EXPECT_EQ(word, std::make_pair(211u, 119u));
}

TEST_F(SignalTest, IdsBeyondTheControllersOrTheWordsAnswerAmber)
{
    Load(2);
    RoadNetworkQuery signals;
    // One tick replaces the starting 7s with real states: the first phase is green and the second
    // waits at red.
    Count(signals, 2, 1);
    EXPECT_EQ(signals.GetSignalState(0), uint32_t(ESignalState_Green));
    EXPECT_EQ(signals.GetSignalState(1), uint32_t(ESignalState_Red));
    EXPECT_EQ(signals.GetSignalState(RoadNetworkQuery::kNoSignalId), uint32_t(ESignalState_Amber));
    // An id holds the controller index above bit 16 and the word below it, so this is word 0 of
    // controller 1, and the ring has just controller 0.
    EXPECT_EQ(signals.GetSignalState(1u << 16), uint32_t(ESignalState_Amber)) << "controller index = count";
    EXPECT_EQ(signals.GetSignalState(2), uint32_t(ESignalState_Amber)) << "a word beyond the table";
}
