#pragma once

// A traffic population over the demo ring's network, with a game clock the test steps and,
// when asked, a city streamer whose main viewer stands where the test puts it.
#include "ai/population/traffic/TrafficPopulation.h"
#include "core/app/timing/GameClock.h"
#include "core/registry/ServiceTable.h"
#include "tests/ai/population/roads/RoadFixture.h"
#include "tests/support/ServiceRegistryScope.h"
#include "world/Spooling/CityStreamer.h"
#include "world/Spooling/StreamViewer.h"

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

/// A vehicle-type table of the definitions with their weights (model ids 0).
inline TrafficModelList TrafficTypeTable(std::initializer_list<std::pair<const VehicleDefinition*, float>> types)
{
    TrafficModelList table;
    for (const auto& [definition, weight] : types)
    {
        table.m_entries[table.m_count++] = {0, definition, weight};
        table.m_total += weight;
    }
    return table;
}

class TrafficPopulationTest : public DemoRingNetworkTest
{
protected:
    void SetUp() override
    {
        DemoRingNetworkTest::SetUp();
        ServiceTable[EService_GameClock] = &m_clock;
    }
    void TearDown() override
    {
        m_population.reset();
        ServiceTable[EService_GameClock] = nullptr;
        m_viewer.reset();
        if (m_streamer != nullptr)
        {
            ServiceTable[EWorldService_CityStreamer] = nullptr;
            m_streamer.reset();
        }
    }

    /// A streamer without a layout, its main viewer at (x, z).
    void PlaceViewer(float x, float z)
    {
        m_streamer = std::make_unique<CityStreamer>();
        m_streamer->Setup("", nullptr, nullptr);
        ServiceTable[EWorldService_CityStreamer] = m_streamer.get();
        m_viewer = std::make_unique<StreamViewer>();
        m_viewer->AttachTo(m_streamer.get(), x, z, 40.0f, true);
        m_streamer->Update(0.0084f, true);
        m_streamer->UpdateViewerTracker();
    }

    /// The population, configured as the game configures it.
    TrafficPopulation& MakePopulation(uint32_t seed = 77)
    {
        m_population = std::make_unique<TrafficPopulation>();
        m_population->Configure(seed, &m_network, TrafficPopulation::kDefaultLimits, 200.0f, 210.0f, 58.0f, 78.0f);
        return *m_population;
    }

    /// A road agent on lane n of the section's direction at section parameter t, facing the way
    /// the direction drives.
    bool AddRoadAgent(uint32_t section, uint32_t direction, uint32_t n, float t, float speed, uint32_t seed)
    {
        const RoadLane& lane = m_network.GetSection(section).GetLane(direction, n);
        RoadFrame frame = lane.m_shape.GetFrameAt(t);
        if (direction != 0)
        {
            frame.m_forward = frame.m_forward.Negate3();
            frame.m_side = frame.m_side.Negate3();
        }
        return m_population->CreateVirtualRoadAgent(nullptr, lane.GetPositionAt(t), frame.m_side, frame.m_up,
                                                    frame.m_forward, frame.m_forward.Scale3(speed), seed, seed, lane,
                                                    direction == 0);
    }

    /// One world step of the scheduler alone, every road agent as near the viewer's zone as given.
    void StepScheduler(float nearestZoneSquared)
    {
        ++m_clock.m_worldTickCount;
        for (uint32_t n = 0; n < m_population->GetCategoryCount(0); ++n)
            m_population->GetAgentInCategory(0, n)->SetNearestZone(nearestZoneSquared);
        m_population->GetScheduler()->AdvanceFollowers();
        m_population->GetScheduler()->Update(m_population->GetNearbySections());
    }

    void Step(const TrafficModelList& moving, const TrafficModelList& parked)
    {
        ++m_clock.m_worldTickCount;
        m_population->Update(moving, parked, &m_network);
    }

    ServiceRegistryScope m_registry;
    GameClock m_clock{0.0f, 0};
    std::unique_ptr<CityStreamer> m_streamer;
    std::unique_ptr<StreamViewer> m_viewer;
    std::unique_ptr<TrafficPopulation> m_population;
};
