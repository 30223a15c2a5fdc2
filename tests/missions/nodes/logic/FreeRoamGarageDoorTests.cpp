// Free roam's demo graph as the builder reads it, on the mission system, its actors stood in for by
// located markers where they stand and the player at the north garage's doors: the doors post
// "vedit_enter" to a player within 3 m of one only while no mission is played; a mission in
// progress stops their checks and its end starts them again.
#include "core/time/EventDispatcher.h"
#include "missions/files/MissionNodeTypes.h"
#include "tests/missions/nodes/logic/LogicNodeFixtures.h"
#include "tools/content/DemoMissionData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
class GarageEventRecorder final : public EventListener
{
public:
    void OnEvent(const char* name, const char* /*argument*/) override { m_names.emplace_back(name); }
    int32_t Count(const char* name) const { return int32_t(std::count(m_names.begin(), m_names.end(), name)); }
    std::vector<std::string> m_names;
};

/// Where the player stands: 2 m in front of the north garage's doors.
const Vector4 kAtNorthDoors{200.0f, 0.5f, 433.0f, 1.0f};

/// Each actor becomes a located marker at its own matrix, so that the proximity checks read where
/// the doors stand without the world objects of a running world.
void StandInForTheActors(MissionSpec& spec)
{
    const int32_t marker = FindMissionActorType("MissionEventMarker");
    ASSERT_GE(marker, 0);
    for (MissionRecordSpec& actor : spec.m_actors)
    {
        std::vector<MissionPropertySpec> kept;
        for (const MissionPropertySpec& property : actor.m_properties)
            if (property.m_name == "Matrix")
                kept.push_back(property);
        if (kept.empty())
            kept = {MatrixProperty(0.0f, 0.5f, 0.0f)};
        actor.m_type = uint8_t(marker);
        actor.m_properties = kept;
    }
}

TEST_F(LogicNodeTest, FreeRoamsGarageDoorsOpenTheEditorOnlyOutsideAMission)
{
    std::vector<MissionSource> missions;
    std::string error;
    ASSERT_TRUE(DemoMissionData::ReadMissions(TAMSOL_DATA_SRC_DIR, false, missions, error)) << error;
    const auto freeRoam = std::find_if(missions.begin(), missions.end(), [](const MissionSource& source) {
        return source.m_id == DemoMissionData::kBaseMissionId;
    });
    ASSERT_NE(freeRoam, missions.end());
    EventDispatcher events;
    GarageEventRecorder recorder;
    events.Subscribe(&recorder);
    ServiceTable[EService_EventDispatcher] = &events;

    MissionSpec spec = freeRoam->m_spec;
    StandInForTheActors(spec);
    m_playerInstance.m_position = kAtNorthDoors;
    m_tree->m_inside = true;
    m_mission = Activate(spec);
    ASSERT_NE(m_mission, nullptr);
    Steps(2 * MissionNode::kPollInterval);
    EXPECT_EQ(recorder.Count("vedit_enter"), 0) << "inside a mission the doors stay shut";

    m_tree->m_inside = false;
    Steps(2 * MissionNode::kPollInterval);
    EXPECT_EQ(recorder.Count("vedit_enter"), 1) << "in free roam the door opens the editor";

    events.Unsubscribe(&recorder);
    ServiceTable[EService_EventDispatcher] = nullptr;
}
} // namespace
