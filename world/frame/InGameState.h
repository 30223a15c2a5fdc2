#pragma once

#include "core/registry/ServiceTypes.h"
#include "world/WorldServiceIds.h"
#include "core/maths/Matrix44.h"

#include <cstdint>

class AllVehiclesProvider;
class RenderView;
class RoadNetwork;
class TrafficPopulationService;
struct TrafficModelList;

/// The hub of the world's simulation services (service 85). Made and entered by the game world at
/// its start; Enter creates the simulation services in one fixed order, reserves the pools of
/// vehicle AI and police, makes the traffic population and installs the world's contact decision.
/// Update steps the services in one fixed order around the physics step; Draw draws them in one
/// fixed order; the destructor tears everything down in a fixed order. A service that could not be
/// made leaves its slot empty and every step skips it.
class InGameState
{
public:
    /// Traffic population set-up.
    static constexpr int32_t kTrafficCategoryLimits[9] = {32, 32, 4, 2, 5, 4, 4, 4, 5};
    static constexpr float kTrafficRadii[4] = {200.0f, 210.0f, 58.0f, 78.0f};

    /// Takes the start time from the performance counter.
    InGameState();
    /// The teardown.
    virtual ~InGameState();
    InGameState(const InGameState&) = delete;
    InGameState& operator=(const InGameState&) = delete;

    virtual void Enter();
    /// One world step with the two traffic model lists the game world built.
    virtual void Update(const TrafficModelList& all, const TrafficModelList& plain);
    /// The world's draw requests for one frame.
    virtual void Draw(const Matrix44& camera, RenderView& view);
    /// Lets the traffic population spawn its first agents; nothing without one.
    virtual void SpawnInitialTraffic(const TrafficModelList& all, const TrafficModelList& plain);
    virtual const int64_t* GetStartTime() const { return &m_startTime; }

    RoadNetwork* GetRoadNetwork() const { return m_roadNetwork; }
    TrafficPopulationService* GetTrafficPopulation() const { return m_trafficPopulation; }

    /// World steps taken since the game started (read by the camera).
    static uint32_t GetWorldStepCounter();

    /// Where the traffic population's seed comes from (the C runtime's generator by default); a
    /// test or a replay sets its own to make the run repeatable. Null: the default again.
    using SeedSource = uint32_t (*)();
    static void SetTrafficSeedSource(SeedSource source);

private:
    int64_t m_startTime = 0;
    RoadNetwork* m_roadNetwork = nullptr;
    TrafficPopulationService* m_trafficPopulation = nullptr;
    AllVehiclesProvider* m_vehicleProvider = nullptr;
    bool m_entered = false;
};

TAMSOL_SERVICE_TYPE(EWorldService_InGameState, InGameState);
