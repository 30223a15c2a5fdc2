// The session's world reaches the program's mission entity tracker as a respawn or a teleport
// refreshes the world: it steps the tracker and lets go of the held vehicle and its model.
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "game/session/WorldRelocationWorld.h"
#include "missions/actors/MissionEntityTrackerService.h"
#include "tests/support/world/LeastSpooler.h"
#include "world/EntityInstance.h"

#include <gtest/gtest.h>

namespace
{
/// An instance that never gets its world object; it counts the askings.
class WaitingInstance final : public EntityInstance
{
public:
    void* CreateWorldObject() override
    {
        ++m_asked;
        return nullptr;
    }
    uint32_t GetTypeId() const override { return 0; }
    int m_asked = 0;
};
} // namespace

TEST(WorldRelocationTracker, TheSessionsWorldStepsTheTrackerAndLetsGoOfTheHeldVehicleModel)
{
    LeastSpooler spooler;
    ServiceTable[EService_SpoolableResourceManager] = &spooler;
    MissionEntityTrackerService tracker;
    MissionEntityTracker::Set(&tracker);
    WorldRelocationWorld world;

    WaitingInstance instance;
    tracker.AddPendingInstance(&instance, false);
    world.UpdateTrackedEntities();
    world.UpdateTrackedEntities();
    EXPECT_EQ(instance.m_asked, 2);

    tracker.RequestHeldVehicleModel(12);
    ASSERT_EQ(spooler.GetRequests().size(), 1u);
    world.ForgetTrackedEntities();
    EXPECT_EQ(tracker.GetHeldVehicleModel(), -1);
    EXPECT_TRUE(spooler.GetRequests().empty()) << "the model's request is given back";

    tracker.RemovePendingInstance(&instance);
    MissionEntityTracker::Set(nullptr);
    ServiceTable[EService_SpoolableResourceManager] = nullptr;
}
