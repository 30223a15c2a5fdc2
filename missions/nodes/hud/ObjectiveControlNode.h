#pragma once

// MNTYPE_OBJECTIVE_CONTROL: puts a radar blip and a world marker on an actor (or takes them off)
// through the blip manager.
#include "core/registry/ObjectPoolIds.h"
#include "missions/graph/MissionNode.h"
#include "missions/world/BlipManager.h"

#include <cstdint>

class ObjectiveControlNode final : public MissionNode
{
public:
    static constexpr int32_t kObjectType = 249;
    static constexpr int kPool = EObjectPool_MissionNodesA;
    /// Flags bit 16 is passed on to the radar element.
    static constexpr uint32_t kFlagValueBit = 1u << 16;

    /// What a display type shows: the id look-up code of the marker's model, whether it spins, its
    /// height above the actor and whether it is the special mission marker.
    struct Icon
    {
        int32_t m_code = 82;
        bool m_spin = false;
        float m_height = 0.0f;
        bool m_special = false;
    };
    static Icon IconOfDisplayType(int32_t displayType, uint32_t actorType);

    /// Takes the actor's blip off when it put one on.
    ~ObjectiveControlNode() override;
    void ReadProperties(PropertyReader& reader, MissionInstance* mission) override;
    /// Adds (or removes) the blip; success, no further update.
    void OnStart(uint8_t& proceed, int32_t& outcome) override;
    void OnStop() override {}

    const Blip& GetBlip() const { return m_blip; }

    /// The marker state the mission's progress gives: 0 unless its node is a marker of the second
    /// look; then 1 while its marker is shown, 2 while not.
    static int32_t MarkerStateOfMission(int32_t missionId);

private:
    Blip m_blip;
    int32_t m_minimapDisplayType = 0;
};
