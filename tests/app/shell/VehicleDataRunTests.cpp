// The game run on the demo tree: the vehicle package's model table and handling blob register with
// the package's index, the player's car streams in with its model and handling as the level starts,
// and the parked car, requested pinned in play, follows.
#include "core/app/flow/CompositeGameState.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tools/content/DemoVehicleData.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleDefinitionCache.h"
#include "vehicles/VehicleModelQueries.h"
#include "vehicles/VehicleModelTable.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
/// What the run saw of the vehicle data in play.
struct VehicleRunSeen
{
    bool m_inPlay = false;
    std::vector<int> m_classes; ///< of the table's demo rows, in row order
    std::vector<int> m_occupantGroups;
    std::vector<std::string> m_names;
    int m_playerWheels = 0;
    float m_playerMass = 0.0f;
    uint32_t m_playerPaint = 0;
    float m_playerRestHeight = 0.0f;
    bool m_parkedRequested = false;
    bool m_parkedHeld = false;
    int m_parkedWheels = 0;
    float m_parkedMass = 0.0f;
    std::vector<uint32_t> m_held;
    bool m_quitPosted = false;
};

// The game creates the countdown itself through the service registry, so the test never holds a
// pointer to it. What the countdown sees is passed back through this object, which outlives the
// run.
VehicleRunSeen s_vehicleRun;

// Tests each of the kWheelCount slots in turn, so a gap between present wheels does not end the
// count.
int CountWheels(const VehicleDefinition& definition)
{
    int count = 0;
    for (int32_t i = 0; i < VehicleDefinition::kWheelCount; ++i)
        count += definition.IsWheelPresent(i) ? 1 : 0;
    return count;
}

/// Watches each game tick in play: notes the table and the player's car, asks for the parked car
/// and notes it once it is held; then the run ends.
class VehicleWatchingCountdown final : public CountdownTimer
{
public:
    // Works in two stages kept apart by latches in s_vehicleRun: the first tick in play notes the
    // table and the player's car and sends the request, then that tick and later ones poll for the
    // parked car. A tick that returns early sets no latch, so the next one tries again.
    void Update() override
    {
        // Comes before the early returns so that the game's own countdown still advances on each
        // tick.
        CountdownTimer::Update();
        const CompositeGameState* const root = GetCompositeState(EService_InGameRootState);
        if (root == nullptr || root->GetCurrentStateId() != EService_PlayState)
            return;
        auto* const spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager);
        const auto* const cache = GetService<VehicleDefinitionCache>(EVehicleService_DefinitionCache);
        if (spooler == nullptr || cache == nullptr)
            return;
        if (!s_vehicleRun.m_inPlay)
        {
            s_vehicleRun.m_inPlay = true;
            for (const DemoVehicleData::VehicleRow& row : DemoVehicleData::kVehicles)
            {
                // Zero-filled, so a query that writes nothing adds an empty name and the later
                // rows keep their places.
                char name[32] = {};
                GetVehicleModelName(row.m_id, name, sizeof name);
                s_vehicleRun.m_names.push_back(name);
                const auto* const table = GetService<VehicleModelTable>(EVehicleService_ModelTable);
                const VehicleModelRecord* const record = table != nullptr ? table->FindModel(row.m_id) : nullptr;
                // A missing table or row gives -1, which no expected entry uses. The lists stay as
                // long as kVehicles, so a mismatch points at its row.
                s_vehicleRun.m_classes.push_back(record != nullptr ? record->m_class : -1);
                // Byte 1 of the record: the character group the drivers come from.
                s_vehicleRun.m_occupantGroups.push_back(record != nullptr ? record->m_driverKind : -1);
            }
            // Looked at on this one tick only: the player's car must already be held when play
            // begins. Otherwise its fields keep their zeros and the check for 4 wheels fails.
            if (cache->HasDefinition(DemoVehicleData::kPlayerCarNow))
            {
                const VehicleDefinition& car = *cache->GetDefinition(DemoVehicleData::kPlayerCarNow);
                s_vehicleRun.m_playerWheels = CountWheels(car);
                s_vehicleRun.m_playerMass = car.GetHandling().GetFloat(0);
                s_vehicleRun.m_playerPaint = car.GetHandling().GetWord(142);
                s_vehicleRun.m_playerRestHeight = car.GetRestHeight(false);
            }
            spooler->RequestEntity(EResourceKind_Vehicle, DemoVehicleData::kParkedCar, 1);
            s_vehicleRun.m_parkedRequested = true;
        }
        // HasDefinition has to come first, since the second test dereferences the definition. That
        // test also requires the definition to carry the id asked for.
        if (!s_vehicleRun.m_parkedHeld && cache->HasDefinition(DemoVehicleData::kParkedCar) &&
            cache->GetDefinition(DemoVehicleData::kParkedCar)->GetModelId() == DemoVehicleData::kParkedCar)
        {
            s_vehicleRun.m_parkedHeld = true;
            const VehicleDefinition& parked = *cache->GetDefinition(DemoVehicleData::kParkedCar);
            s_vehicleRun.m_parkedWheels = CountWheels(parked);
            s_vehicleRun.m_parkedMass = parked.GetHandling().GetFloat(0);
            uint32_t held[VehicleDefinitionCache::kCapacity];
            const int32_t count = cache->GetHeldModels(held, VehicleDefinitionCache::kCapacity);
            s_vehicleRun.m_held.assign(held, held + count);
            // Posted last, once everything is noted. If the parked car never arrives, the flag
            // stays false and the run ends by its frame bound instead.
            PostQuitOnce(s_vehicleRun.m_quitPosted);
        }
    }
};
} // namespace

TEST(VehicleDataRun, TheLevelStartLoadsTheModelTableAndThePlayersCarAndAPinnedRequestTheParkedCar)
{
    // A second run in the same process would otherwise start with m_inPlay set and skip the first
    // stage.
    s_vehicleRun = VehicleRunSeen{};
    LevelData::Get().Reset();
    RunGameOverDemoTree(FrameClockedParts(1.0 / 60.0), kRunQuitFrameBound, [] {
        // Registered under the countdown's own id and as a CountdownTimer, so the game gets the
        // watcher wherever it asks for that service.
        RegisterService(&CreateOnHeap<VehicleWatchingCountdown, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();

    ASSERT_TRUE(s_vehicleRun.m_quitPosted)
        << "the run ended by its frame bound: in play " << s_vehicleRun.m_inPlay << ", the parked car asked for "
        << s_vehicleRun.m_parkedRequested << ", held " << s_vehicleRun.m_parkedHeld;
    // The three lists share the row order of kVehicles: index 6, for example, is class 13,
    // DemoTank and group 6.
    EXPECT_EQ(s_vehicleRun.m_classes, (std::vector<int>{1, 1, 1, 3, 5, 6, 13, 1, 1, 1, 1}));
    EXPECT_EQ(s_vehicleRun.m_names,
              (std::vector<std::string>{"DemoNow", "DemoThen", "DemoParked", "DemoBike", "DemoTruck", "DemoTrailer",
                                        "DemoTank", "DemoSaloon", "DemoVan", "DemoPoliceVan", "DemoRacer"}));
    // Each model's category byte, from the garage's category lists that hold its id.
    EXPECT_EQ(s_vehicleRun.m_occupantGroups, (std::vector<int>{4, 4, 7, 6, 0, 4, 6, 1, 3, 0, 7}));
    EXPECT_EQ(s_vehicleRun.m_playerWheels, 4);
    EXPECT_EQ(s_vehicleRun.m_playerMass, 1350.0f) << "the handling blob of the level data";
    EXPECT_EQ(s_vehicleRun.m_playerPaint, 0xC02828FFu);
    // A range instead of an exact value; the lower bound also rejects the 0 left when the player's
    // car was not held.
    EXPECT_GT(s_vehicleRun.m_playerRestHeight, 0.2f);
    EXPECT_LT(s_vehicleRun.m_playerRestHeight, 0.5f);
    EXPECT_TRUE(s_vehicleRun.m_parkedRequested);
    EXPECT_TRUE(s_vehicleRun.m_parkedHeld);
    EXPECT_EQ(s_vehicleRun.m_parkedWheels, 4);
    EXPECT_EQ(s_vehicleRun.m_parkedMass, 1260.0f) << "no blob and no file: the class preset";
    // Compares length and order too, so a third held model would fail here.
    EXPECT_EQ(s_vehicleRun.m_held, (std::vector<uint32_t>{11, 12}));
}
