// The predefined route sets and track routes, the road pieces round a viewer, and the nearby
// sections service, over the demo ring.
#include "ai/population/roads/AiRouteSets.h"
#include "ai/population/roads/NearbyRoadSections.h"
#include "core/maths/RandomGenerator.h"
#include "tests/ai/population/roads/RoadFixture.h"

namespace
{
/// The ring adopted as the game adopts it, so that its route sets are built.
class AdoptedRingTest : public ::testing::Test
{
protected:
    // Adopts a network built from the tables in place of the one before. The old one is released
    // first, because assigning the new block frees the bytes it was adopted from. A fatal
    // assertion here returns from this helper only, so the calling test goes on.
    void Adopt(const RoadNetworkTables& tables)
    {
        Release();
        m_block = std::make_unique<RoadBlock>(RoadNetworkWriter::Write(tables));
        ASSERT_TRUE(AdoptRoadNetwork(m_block->Data(), m_block->Size()));
    }
    // Does nothing before the first Adopt, when there is no block yet. The block itself stays
    // allocated until it is replaced or reset.
    void Release()
    {
        if (m_block)
            ReleaseAdoptedRoadNetwork(m_block->Data());
    }
    void TearDown() override { Release(); }

    const RoadNetwork& Network() const { return RoadNetwork::Current(); }

    std::unique_ptr<RoadBlock> m_block;
};

// Adds up the lengths of all intervals of the set on one section, as fractions of that section.
// The start is that of the last interval found and stays untouched when there is none, in which
// case the result is 0.
float IntervalOf(const NearbyRoadSections& nearby, uint32_t set, const RoadSection& section, float& start)
{
    float length = 0.0f;
    for (uint32_t i = 0; i < nearby.GetIntervalCount(set); ++i)
        if (nearby.GetInterval(set, i).m_section == &section)
        {
            start = nearby.GetInterval(set, i).m_start;
            length += nearby.GetInterval(set, i).m_length;
        }
    return length;
}
} // namespace

TEST_F(AdoptedRingTest, TheTrackRoutesFollowGraphOnesTwoLaneSectionsAndTheRouteSetsSnapToSections)
{
    Adopt(DemoRingTables());
    for (uint32_t i = 0; i < 2; ++i)
    {
        const RoadRoute& track = GetTrackRoute(i);
        // Graph one holds SW and SE; only SE, east of the crossing, has two lanes each way.
        ASSERT_EQ(track.GetPieceCount(), 2u) << i;
        // Route i runs on lane i of the section's direction 0, so the two routes lie side by side
        // and each ends with a turn.
        EXPECT_EQ(track.GetLanePiece(0).m_lane, &Network().GetSection(1).GetLane(0, i));
        EXPECT_EQ(track.GetPieceKind(1), RoadRoute::EPieceKind_Connection);
    }
    const RoadSection* const* snapped = AiRouteSets::GetSections(1);
    EXPECT_EQ(snapped[18], &Network().GetSection(1)) << "(158, -428) lies on the south side";
    for (uint32_t set = 0; set < AiRouteSets::kSetCount; ++set)
        for (uint32_t i = 0; i < AiRouteSets::GetSize(set); ++i)
            EXPECT_NE(AiRouteSets::GetSections(set)[i], nullptr) << "the grid search reaches every point";

    // Its chunk goes: the tables point into it no more.
    Release();
    m_block.reset();
    EXPECT_EQ(GetTrackRoute(0).GetPieceCount(), 0u);
    EXPECT_EQ(AiRouteSets::GetSections(1)[18], nullptr);

    RoadNetworkTables single = DemoRingTables();
    // Graph one is cut down to section 2 alone, so no section in it can offer the two lanes a
    // track route needs.
    single.m_graphs[1].m_firstSection = 2;
    single.m_graphs[1].m_sectionCount = 1;
    Adopt(single);
    EXPECT_EQ(GetTrackRoute(0).GetPieceCount(), 0u) << "graph 1 without two direction-0 lanes";
    EXPECT_EQ(GetTrackRoute(1).GetPieceCount(), 0u);
}

TEST_F(AdoptedRingTest, SpawnIntervalsLieInsideTheSpawnCircleAndOutsideTheExclusionCircle)
{
    Adopt(DemoRingTables());
    const RoadSection& sw = Network().GetSection(0);
    SectionInterval intervals[64];
    SectionCrossing crossings[64];
    uint32_t intervalCount = 0;
    uint32_t crossingCount = 0;
    float total = 0.0f;
    // On the south side this circle reaches from x = -450 to x = -50, which takes in the whole of
    // SW, from x = -400 to x = -104.
    const Vector4 centre{-250.0f, 0.0f, -424.0f, 1.0f};
    // The exclusion circle of 10 m stands far off at x = 5000 and cuts nothing away, so only the
    // spawn circle shapes the result.
    GatherSpawnIntervals(Network(), &RoadSectionFilters::HasLanes, centre, 200.0f, {5000.0f, 0.0f, 0.0f, 1.0f}, 10.0f,
                         intervals, 64, intervalCount, total, crossings, 64, crossingCount);
    // Sought by section, so the test does not depend on the order in which the intervals are
    // gathered.
    const auto swInterval = std::find_if(intervals, intervals + intervalCount,
                                         [&](const SectionInterval& interval) { return interval.m_section == &sw; });
    ASSERT_NE(swInterval, intervals + intervalCount);
    EXPECT_EQ(swInterval->m_start, 0.0f) << "starts inside and never leaves: [0, 1)";
    EXPECT_EQ(swInterval->m_length, 1.0f);
    // SW whole, SE up to x = -50, and the west side from its end up to z = -424 + sqrt(200² - 174²).
    const float west = 400.0f - (424.0f - std::sqrt(200.0f * 200.0f - 174.0f * 174.0f));
    // SE gives 46 m, from x = -96 to x = -50. The west side gives about 74.6 m, since half the
    // chord there is sqrt(40000 - 30276), about 98.6 m. With the 296 m of SW that is about 416.6
    // m.
    EXPECT_NEAR(total, 296.0f + 46.0f + west, 0.05f);
    ASSERT_EQ(crossingCount, 2u);
    const SectionCrossing& onSE = crossings[0].m_section == &Network().GetSection(1) ? crossings[0] : crossings[1];
    // The offset is measured from the circle's centre: x = -50 less -250 is 200. The parameter is
    // 46 m of 496 m, about 0.093.
    EXPECT_NEAR(onSE.m_offsetX, 200.0f, 0.05f);
    EXPECT_NEAR(onSE.m_directionX, 1.0f, 1e-4f);
    EXPECT_NEAR(onSE.m_parameter, 46.0f / 496.0f, 1e-4f);

    // Inside both circles: nothing.
    GatherSpawnIntervals(Network(), &RoadSectionFilters::HasLanes, centre, 200.0f, centre, 300.0f, intervals, 64,
                         intervalCount, total, crossings, 64, crossingCount);
    EXPECT_EQ(intervalCount, 0u);
    EXPECT_EQ(total, 0.0f);

    // One cell up to a squared radius of 240², nine beyond it.
    const Vector4 start{0.0f, 0.0f, -424.0f, 1.0f};
    // The road crosses this circle near x = -240 and x = 240. Searching one cell finds one of the
    // two, and the wider search on the next line finds both.
    EXPECT_EQ(GatherCircleCrossings(Network(), start, 57600.0f, 1.0f / 240.0f, crossings, 64), 1u);
    EXPECT_EQ(GatherCircleCrossings(Network(), start, 57601.0f, 1.0f / 240.0f, crossings, 64), 2u);
    EXPECT_EQ(GatherCircleCrossings(Network(), {5000.0f, 0.0f, 0.0f, 1.0f}, 57601.0f, 1.0f, crossings, 64), 0u)
        << "a centre outside the grid";
}

TEST_F(AdoptedRingTest, PicksChooseAPathOfTheKindInsideTheCandidatesRange)
{
    Adopt(DemoRingTables());
    RandomGenerator random;
    // A fixed seed makes the picks the same on each run.
    random.Seed(123435);
    // A start of 0.25 and a length of 0.5 cover 0.25 up to 0.75, the range the picked parameters
    // are checked against.
    const SectionInterval east{&Network().GetSection(2), 0.25f, 0.5f};
    RoadPathPick pick;
    for (int i = 0; i < 20; ++i)
    {
        ASSERT_TRUE(PickRandomPath(&east, 1, ERoadPathKind_ExtraShape, random, pick));
        EXPECT_EQ(pick.m_section, east.m_section);
        EXPECT_TRUE(pick.m_path == &east.m_section->GetExtraShape(0) ||
                    pick.m_path == &east.m_section->GetExtraShape(1));
        EXPECT_GE(pick.m_parameter, 0.25f);
        EXPECT_LT(pick.m_parameter, 0.75f);
    }
    const SectionInterval sw{&Network().GetSection(0), 0.0f, 1.0f};
    EXPECT_FALSE(PickRandomPath(&sw, 1, ERoadPathKind_ExtraShape, random, pick)) << "no parking on the south side";

    // Facing away from the view direction weighs nothing.
    SectionCrossing crossings[2];
    // After the section come the offset in x and z, the direction in x and z, and the parameter.
    // The view (1, 0) gives this crossing a dot product of -1 and the next one +1.
    crossings[0] = {&Network().GetSection(0), -200.0f, 0.0f, -1.0f, 0.0f, 0.4f};
    crossings[1] = {&Network().GetSection(1), 200.0f, 0.0f, 1.0f, 0.0f, 0.6f};
    for (int i = 0; i < 10; ++i)
    {
        ASSERT_TRUE(PickWeightedPath(crossings, 2, 5.0f, 1.0f, 0.0f, ERoadPathKind_Lane, random, pick));
        EXPECT_EQ(pick.m_section, &Network().GetSection(1));
        EXPECT_EQ(pick.m_parameter, 0.6f);
    }
    // Looking along z, both directions are square to the view. Both weigh 0, so there is nothing
    // to pick.
    EXPECT_FALSE(PickWeightedPath(crossings, 2, 5.0f, 0.0f, 1.0f, ERoadPathKind_Lane, random, pick));
}

TEST_F(AdoptedRingTest, RingModeKeepsOnlyTheRoadNewlyInRangeAndLaneReferencesAreCounted)
{
    Adopt(DemoRingTables());
    NearbyRoadSections nearby;
    nearby.Init(200.0f, 200.0f, &Network());
    const Vector4 start{0.0f, 0.0f, -424.0f, 1.0f};
    nearby.RefreshAround(start, 0.0f);
    // From x = 0 the disc covers SE from x = -96 to x = 200, 296 m, and SW from x = -200 to x =
    // -104, 96 m: 392 m in all.
    EXPECT_NEAR(nearby.GetTotalLength(0), 200.0f + 96.0f + 96.0f, 0.05f) << "disc mode: all within 200 m";

    nearby.SetRingMode(true);
    nearby.RefreshAround({30.0f, 0.0f, -424.0f, 1.0f}, 0.0f);
    float from = 0.0f;
    // The disc now reaches x = 230, and the part beyond x = 180 is new: 50 m. To the west it ends
    // at x = -170, within 180 m of the old place, so nothing is added there.
    EXPECT_NEAR(IntervalOf(nearby, 0, Network().GetSection(1), from) * 496.0f, 50.0f, 0.05f)
        << "the crescent beyond 180 m of the old place";
    EXPECT_NEAR(nearby.GetTotalLength(0), 50.0f, 0.05f);
    EXPECT_NEAR(from * 496.0f, 180.0f + 96.0f, 0.05f);

    nearby.RefreshAround({30.0f, 0.0f, -424.0f, 1.0f}, 0.0f);
    // Around x = 30 the band covers x = 210 to 230 and x = -170 to -150, 20 m each.
    EXPECT_NEAR(nearby.GetTotalLength(0), 40.0f, 0.05f) << "standing still: the 180-200 m band on both sides";

    const RoadLane& lane = Network().GetLane(0);
    nearby.AddLaneReference(lane);
    nearby.AddLaneReference(lane);
    nearby.ReleaseLaneReference(lane);
    EXPECT_TRUE(nearby.IsLaneReferenced(lane)) << "referenced twice, released once";
    EXPECT_EQ(nearby.GetReferenceTotal(), 1u);
    nearby.ReleaseLaneReference(lane);
    EXPECT_FALSE(nearby.IsLaneReferenced(lane));
    for (uint32_t l = 0; l < 16; ++l)
        for (uint32_t n = 0; n < 3; ++n)
            nearby.AddLaneReference(Network().GetLane(l));
    // The count is of different lanes, the total of references held on them: 16 lanes three times
    // each make 48.
    EXPECT_EQ(nearby.GetReferenceCount(), 16u);
    EXPECT_EQ(nearby.GetReferenceTotal(), 48u);
}
