// The city's spawn points as the traffic's spawner sees them: the builder's records read from the
// demo layout's entity data, offered once when they come within 160 m of the viewer.
#include "tests/ai/population/traffic/TrafficFixture.h"
#include "tests/support/world/DemoLayoutEntities.h"

namespace
{
class TrafficSpawnPointTest : public TrafficPopulationTest
{
protected:
    void SetUp() override
    {
        TrafficPopulationTest::SetUp();
        std::string error;
        ASSERT_TRUE(m_entities.Build(error)) << error;
        ServiceTable[EWorldService_ActiveEntitySet] = &m_entities.m_set;
    }
    void TearDown() override
    {
        ServiceTable[EWorldService_ActiveEntitySet] = nullptr;
        TrafficPopulationTest::TearDown();
    }

    /// The viewer moves to (x, z) and the population hears it; then one spawner run.
    uint32_t SpawnWithViewerAt(float x, float z, const TrafficModelList& moving)
    {
        m_viewer->SetPosition(x, z);
        m_streamer->Update(0.0084f, true);
        m_population->OnViewersChanged();
        m_population->SpawnAgents(moving, TrafficModelList{});
        return m_population->GetNewSpawnPointCount();
    }

    DemoLayoutEntities m_entities;
};
} // namespace

TEST_F(TrafficSpawnPointTest, ASpawnPointIsOfferedWhenItComesWithinRangeAndAgainOnlyAfterLeavingIt)
{
    PlaceViewer(0.0f, -424.0f);
    TrafficPopulation& population = MakePopulation();
    VehicleDefinition saloon;
    const TrafficModelList moving = TrafficTypeTable({{&saloon, 0.5f}, {&saloon, 0.5f}});
    struct Step
    {
        const char* m_name;
        float m_x;
        float m_z;
        bool m_moved;
        uint32_t m_offered;
    };
    const Step steps[] = {
        {"first run at the start", 0.0f, -424.0f, true, 3},
        {"the viewer has not moved", 0.0f, -424.0f, false, 0},
        {"moved, the points still in range", -50.0f, -424.0f, true, 0},
        {"150 m west of the points: the farthest left", -100.0f, -424.0f, true, 0},
        {"back: only it comes again", -50.0f, -424.0f, true, 1},
        {"far away", -400.0f, 0.0f, true, 0},
        {"back at the start", 0.0f, -424.0f, true, 3},
    };
    for (const Step& step : steps)
    {
        uint32_t offered = 0;
        if (step.m_moved)
        {
            offered = SpawnWithViewerAt(step.m_x, step.m_z, moving);
        }
        else
        {
            population.SpawnAgents(moving, TrafficModelList{});
            offered = population.GetNewSpawnPointCount();
        }
        EXPECT_EQ(offered, step.m_offered) << step.m_name;
    }
}

TEST_F(TrafficSpawnPointTest, ANewPopulationIsOfferedThePointsAnEarlierOneSawAtTheSameRecords)
{
    // A later level's records may lie where an earlier level's did: what the earlier population saw
    // must not hide them from the next one.
    PlaceViewer(0.0f, -424.0f);
    VehicleDefinition saloon;
    const TrafficModelList moving = TrafficTypeTable({{&saloon, 0.5f}, {&saloon, 0.5f}});
    MakePopulation();
    ASSERT_EQ(SpawnWithViewerAt(0.0f, -424.0f, moving), 3u) << "the first level";
    m_population.reset();
    MakePopulation();
    EXPECT_EQ(SpawnWithViewerAt(0.0f, -424.0f, moving), 3u) << "the next level, at the same place";
}
