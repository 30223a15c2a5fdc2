#pragma once

// The chase's fleeing car, its driver, its points and its go-to nodes, as the loaded mission holds
// them: the chase's game runs find them each step until the mission has them all.
#include "core/maths/Vector4.h"
#include "missions/actors/CharacterInstance.h"
#include "missions/actors/VehicleInstance.h"
#include "missions/entities/PlacedInstances.h"
#include "missions/files/MissionInstance.h"
#include "missions/graph/MissionNodeList.h"
#include "missions/nodes/vehicles/AiGotoNode.h"

#include <vector>

struct ChaseMissionActors
{
    VehicleInstance* m_car = nullptr;
    CharacterInstance* m_driver = nullptr;
    std::vector<Vector4> m_points;
    std::vector<AiGotoNode*> m_gotos;

    /// Takes the mission's car, its driver (the character that is not the player), its points and
    /// go-to nodes; false without the mission, or before its car and driver are there.
    bool Collect(MissionInstance* mission)
    {
        if (mission == nullptr)
            return false;
        m_points.clear();
        for (uint32_t i = 0; i < mission->Actors().InstanceCount(); ++i)
        {
            EntityInstance* const actor = mission->Actors().GetInstance(int32_t(i));
            if (auto* const vehicle = dynamic_cast<VehicleInstance*>(actor))
                m_car = vehicle;
            else if (auto* const character = dynamic_cast<CharacterInstance*>(actor);
                     character != nullptr && !character->IsPlayer())
                m_driver = character;
            else if (auto* const point = dynamic_cast<PointInstance*>(actor))
                m_points.push_back(point->GetPoint());
        }
        m_gotos.clear();
        MissionNodeList* const nodes = mission->Nodes().GetNodeList();
        for (int32_t i = 0; nodes != nullptr && i < nodes->Count(); ++i)
            if (auto* const go = dynamic_cast<AiGotoNode*>(nodes->Get(i)))
                m_gotos.push_back(go);
        return m_car != nullptr && m_driver != nullptr;
    }
};
