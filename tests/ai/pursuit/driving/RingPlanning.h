#pragma once

// The demo ring held current, with the road planner and the search node pools that vehicle AIs
// share, and the way to send an AI after a target at the target's own point.
#include "ai/common/AiTargetRef.h"
#include "ai/pursuit/driving/VehicleAi.h"
#include "ai/pursuit/navigation/RoadPlanner.h"
#include "tests/ai/population/roads/RoadFixture.h"

#include <memory>
#include <string>

class RingPlanning
{
public:
    /// False with the network's fault when the ring does not load.
    bool Make(std::string& fault)
    {
        m_held = std::make_unique<HeldRoadNetwork>(DemoRingTables());
        fault = m_held->GetFault();
        if (!m_held->IsReady())
            return false;
        m_planner = std::make_unique<RoadPlanner>(&m_held->Get(), 77u);
        m_roadNodes = std::make_unique<SearchNodePool<RoadSpan>>();
        m_cellNodes = std::make_unique<SearchNodePool<NavCell>>();
        return true;
    }
    void Release() { m_held.reset(); }

    VehicleAiShared Shared() const
    {
        VehicleAiShared shared;
        shared.m_roadPlanner = m_planner.get();
        shared.m_roadNodes = m_roadNodes.get();
        shared.m_cellNodes = m_cellNodes.get();
        return shared;
    }
    const RoadSection& Section(uint32_t n) const { return m_held->Get().GetSection(n); }

    /// The AI pursues the target, with its point as destination and target point.
    static void Pursue(VehicleAi& ai, AiPursuitTargetRef& target)
    {
        ai.SetTarget(&target);
        PursuitOrder order;
        order.m_destination = target.GetPosition();
        order.m_targetPoint = target.GetPosition();
        ai.SetOrder(order);
    }

private:
    std::unique_ptr<HeldRoadNetwork> m_held;
    std::unique_ptr<RoadPlanner> m_planner;
    std::unique_ptr<SearchNodePool<RoadSpan>> m_roadNodes;
    std::unique_ptr<SearchNodePool<NavCell>> m_cellNodes;
};
