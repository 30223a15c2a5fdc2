/*
 * Starts mission nodes that shape the world, from the clock, traffic and police to felony, cameras
 * and the garage, and checks the state they leave in small service doubles. One table of named
 * functions runs on a fixture whose helpers build a mission, start it and read the result. Many
 * effects are checked straight after the start, because those nodes do their work inside Start;
 * the timed ones are stepped. Rows that install a local double take it out again before they
 * return, since the global pointer would otherwise outlive it. A second suite checks that each
 * listed type name leads to the right object type and class.
 */
#include "ai/pursuit/police/PoliceResponseService.h"
#include "world/seams/GarageAccess.h"
#include "missions/actors/OffenderInterface.h"
#include "missions/files/MissionNodeTypes.h"
#include "missions/nodes/world/ActorControlNodes.h"
#include "missions/nodes/world/CameraSelectNode.h"
#include "missions/nodes/world/CivilianExclusionNode.h"
#include "missions/nodes/world/DestroyPopulationNodes.h"
#include "missions/nodes/world/PoliceNodes.h"
#include "missions/nodes/world/PopulationNodes.h"
#include "missions/nodes/world/PropNodes.h"
#include "missions/nodes/world/RandomActorEnableNode.h"
#include "missions/nodes/world/TeleportNode.h"
#include "missions/nodes/world/VeditControlNode.h"
#include "missions/nodes/world/VehicleControlNodes.h"
#include "missions/nodes/world/TimeOfDayNodes.h"
#include "tests/missions/nodes/world/WorldNodeFixtures.h"

#include <algorithm>
#include <functional>
#include <string>

namespace
{
/// A volume as the hazard roster holds it: the player's instance answering a positioned object.
class PositionedVolume final : public EntityInstance, public PositionedObject
{
public:
    uint32_t GetTypeId() const override { return EEntityTypeId_Volume; }
    void* QueryInterface(int32_t kind) override
    {
        // The result travels as a void pointer, so it has to be cast to the asked interface first.
        // With two bases the PositionedObject part can lie at another address than the object
        // itself.
        return kind == EInterfaceKind_Positioned ? static_cast<PositionedObject*>(this) : nullptr;
    }
    void GetPosition(Vector4& out) const override { out = Vector4{0.0f, 0.0f, 0.0f, 1.0f}; }
};

/// An offender as the player's instance: the felony of each channel.
class FelonyRecord final : public EntityInstance, public OffenderInterface
{
public:
    uint32_t GetTypeId() const override { return EEntityTypeId_Character; }
    void* QueryInterface(int32_t kind) override
    {
        return kind == EInterfaceKind_Offender ? static_cast<OffenderInterface*>(this) : nullptr;
    }
    // The channel indexes two places without a check, so it must be 0 or 1. The node's Type 1
    // arrives here as channel 0 and Type 2 as channel 1.
    float GetFelony(int32_t channel) const override { return m_felony[channel]; }
    void SetFelony(float value, int32_t channel) override { m_felony[channel] = value; }
    bool IsRegisteredOffender() const override { return true; }
    void AddFelony(float delta, int32_t channel) override { m_felony[channel] += delta; }
    // Keeps the calls in order, so a row can check that the flag went on first and off second.
    void SetOffenderFlag(bool on) override { m_flags.push_back(on); }
    float m_felony[2] = {0.25f, 0.25f};
    std::vector<bool> m_flags;
};

/// What the traffic clearing asks of the mission entity tracker.
class ClearedTracker final : public MissionEntityTracker
{
public:
    void OnMissionStarting(bool clearAreaObjects) override
    {
        ++m_starts;
        m_clearedAreaObjects = clearAreaObjects;
    }
    void ReleaseHeldVehicle() override { ++m_releases; }
    int32_t m_starts = 0;
    int32_t m_releases = 0;
    // Starts as true so that reading false proves a start was reported with false, not that
    // nothing was called.
    bool m_clearedAreaObjects = true;
};

/// Stand-ins filling the roster.
class RosterFiller final : public PositionedObject
{
public:
    void GetPosition(Vector4& out) const override { out = Vector4{0.0f, 0.0f, 0.0f, 1.0f}; }
};

/// A garage of a few slots with a feature mask.
class SlottedGarage final : public GarageAccess
{
public:
    explicit SlottedGarage(std::vector<uint32_t> slots) : m_slots(std::move(slots)) {}
    void StoreSnapshot() override {}
    void ReleaseVehicle() override {}
    void ReapplyTestRunSetup() override {}
    uint32_t GetFeatureMask() const override { return m_features; }
    // Bits outside kAllFeatures are dropped, so the mask never holds a feature the garage does not
    // know.
    void SetFeatureMask(uint32_t mask) override { m_features = mask & kAllFeatures; }
    bool GetSwitch(int32_t /*which*/) const override { return false; }
    void SetSwitch(int32_t /*which*/, bool /*on*/) override {}
    bool WasLeftWithResultPending() const override { return false; }
    void OnEditorClosed() override {}
    bool IsEditorActive() const override { return false; }
    void SetEditorActive(bool /*active*/) override {}
    bool HoldsVehicle(uint32_t model) const override
    {
        return std::find(m_slots.begin(), m_slots.end(), model) != m_slots.end();
    }
    bool StoreVehicle(uint32_t model) override
    {
        // Fills the first free slot, and changes nothing when there is none. It does not look for
        // a model that is already stored; HoldsVehicle answers that separately.
        const auto empty = std::find(m_slots.begin(), m_slots.end(), kEmpty);
        if (empty == m_slots.end())
            return false;
        *empty = model;
        return true;
    }
    // Marks a free slot, so no row may use this value as a model.
    static constexpr uint32_t kEmpty = 0xFFFFFFFFu;
    std::vector<uint32_t> m_slots;
    uint32_t m_features = kAllFeatures;
};

/// The autosaves a mission starts.
class CountingSaves final : public MissionProfileAccess
{
public:
    bool StartAutosaveWithNotice() override
    {
        ++m_saves;
        return true;
    }
    int32_t m_saves = 0;
};

/// The cop difficulty a mission stores.
class DifficultyProfile final : public MissionProfileAccess
{
public:
    int32_t GetCopDifficulty() const override { return m_difficulty; }
    void SetCopDifficulty(int32_t difficulty) override { m_difficulty = difficulty; }
    // -1 stands for nothing stored, as the levels a node stores run from 0 to 3.
    int32_t m_difficulty = -1;
};

struct ShapingCase
{
    const char* m_name;
    // Naming the class with its keyword declares it on the spot, so no separate forward
    // declaration is needed before the fixture.
    std::function<void(class WorldShapingTableTest&)> m_run;
};

class WorldShapingTableTest : public WorldNodeTest, public testing::WithParamInterface<ShapingCase>
{
public:
    void SetUp() override
    {
        WorldNodeTest::SetUp();
        // Cast to the interface before it goes into the table, which takes pointers of unrelated
        // types. The slot then holds the address of the PoliceResponse part, wherever the service
        // keeps it.
        ServiceTable[EWorldService_PoliceResponse] = static_cast<PoliceResponse*>(&m_police);
    }
    void TearDown() override
    {
        ServiceTable[EWorldService_PoliceResponse] = nullptr;
        WorldNodeTest::TearDown();
    }
    /// Sets the clock to the hour and minute and answers what a fresh watch of the condition reads.
    bool WatchAt(int32_t condition, int32_t hours, int32_t minutes, std::vector<MissionPropertySpec> more = {})
    {
        // The clock is set before the node starts, because the value is read right after the start
        // without a step. 5:59, for example, is 5 * 3600 + 59 * 60 = 21540 seconds.
        m_dayClock.m_seconds = hours * 3600.0 + minutes * 60.0;
        more.push_back(LogicEnum("Condition", condition));
        StartOne("MNTYPE_TIME_OF_DAY_WATCH", std::move(more));
        return Node<TimeOfDayWatchNode>(0)->GetLastValue();
    }

    /// Starts a vehicle editor node storing `model` in `garage`; answers the outcome its wires gave
    /// (0 success, 1 failure, -1 none).
    int32_t StoreInGarage(GarageAccess& garage, uint32_t model)
    {
        // The garage belongs to the calling row, so the one installed before is kept and put back
        // before this returns.
        GarageAccess* const installed = GarageAccess::Get();
        GarageAccess::Install(&garage);
        MissionProfileAccess::Install(&m_saves);
        // Node 0 stores the vehicle, and nodes 1 and 2 are sinks that show which outcome fired: 1
        // for success, 2 for failure.
        Build({LogicNode("MNTYPE_VEDIT_CONTROL",
                         {LogicWires(0), LogicEnum("Activity", 10),
                          Property("Vehicle Type", EPropertyType_Word28, ValueBytes<int32_t>(int32_t(model)))}),
               StartSink(), StartSink()},
              {{{1, 2}, {3, 3}}});
        Node(0)->Start();
        // No step is run, so both the save and the outcome must have come during Start. After this
        // line a late save would no longer reach m_saves.
        MissionProfileAccess::Install(nullptr);
        GarageAccess::Install(installed);
        // A sink counts only if it was started exactly once, so an outcome fired twice is not
        // taken for a normal one.
        return Sunk(1) == 1 ? 0 : Sunk(2) == 1 ? 1 : -1;
    }

    PoliceResponseService m_police;
    PositionedVolume m_volume;
    CountingSaves m_saves;
};

std::vector<MissionPropertySpec> Window(int32_t startHours, int32_t endHours)
{
    // Whole hours only. A start above the end, as in 22 to 4, makes a window that runs over
    // midnight.
    return {LogicInteger("Start Hours", startHours), LogicInteger("End Hours", endHours)};
}

// Condition 2 is night, which ends at 6:00 and begins at 18:00; the rows test the minute on either
// side of both edges. Condition 4 is the window of hours: 22 to 4 holds at 23:00 and 3:00, but not
// at 4:00 or 21:59.
const ShapingCase kShapingCases[] = {
    {"NightIsTrueAtFiveFiftyNine", [](auto& t) { EXPECT_TRUE(t.WatchAt(2, 5, 59)); }},
    {"NightIsTrueAtEighteen", [](auto& t) { EXPECT_TRUE(t.WatchAt(2, 18, 0)); }},
    {"NightIsFalseAtSix", [](auto& t) { EXPECT_FALSE(t.WatchAt(2, 6, 0)); }},
    {"NightIsFalseAtSeventeenFiftyNine", [](auto& t) { EXPECT_FALSE(t.WatchAt(2, 17, 59)); }},
    {"ConditionSevenReadsAsDay",
     [](auto& t) {
         EXPECT_TRUE(t.WatchAt(7, 12, 0));
         // An unknown condition falls back to 1, the day. The word `template` is needed because t
         // has a deduced type here, and the compiler would otherwise read the bracket as
         // less-than.
         EXPECT_EQ(t.template Node<TimeOfDayWatchNode>(0)->GetCondition(), 1);
     }},
    {"WindowPastMidnightHoldsAtTwentyThree", [](auto& t) { EXPECT_TRUE(t.WatchAt(4, 23, 0, Window(22, 4))); }},
    {"WindowPastMidnightHoldsAtThree", [](auto& t) { EXPECT_TRUE(t.WatchAt(4, 3, 0, Window(22, 4))); }},
    {"WindowPastMidnightEndsAtFour", [](auto& t) { EXPECT_FALSE(t.WatchAt(4, 4, 0, Window(22, 4))); }},
    {"WindowPastMidnightOpensAtTwentyTwo", [](auto& t) { EXPECT_FALSE(t.WatchAt(4, 21, 59, Window(22, 4))); }},
    {"TimeOfDayControlSetsTheClock",
     [](auto& t) {
         t.StartOne("MNTYPE_TIME_OF_DAY_CONTROL", {LogicInteger("Hours", 19), LogicInteger("Minutes", 30)});
         EXPECT_DOUBLE_EQ(t.m_dayClock.m_seconds, 19 * 3600.0 + 30 * 60.0);
     }},
    {"VehicleTypeCountTwoReadsKeysOneAndTwo",
     [](auto& t) {
         // The third type is given on purpose: a count of 2 must keep key 03 out of the list.
         // Densities are stored as whole percentages, so 0.5 becomes 50 and 1.25 becomes 125.
         t.StartOne("MNTYPE_CIVILIAN_TRAFFIC_CONTROL",
                    {LogicInteger("Vehicle Type Count", 2), LogicInteger("Vehicle Type 01", 41),
                     WorldScalar("Vehicle Density 01", 0.5f), LogicInteger("Vehicle Type 02", 42),
                     WorldScalar("Vehicle Density 02", 1.25f), LogicInteger("Vehicle Type 03", 43)});
         const DensityList& models = t.template Node<CivilianTrafficControlNode>(0)->GetModels();
         ASSERT_EQ(models.m_count, 2);
         EXPECT_EQ(models.m_ids[0], 41);
         EXPECT_EQ(models.m_densities[0], 50);
         EXPECT_EQ(models.m_ids[1], 42);
         EXPECT_EQ(models.m_densities[1], 125);
     }},
    {"VehicleTypeCountAboveTwentyReadsTwenty",
     [](auto& t) {
         // The count is capped at 20 entries, so a large number in the mission data cannot read
         // past the list.
         t.StartOne("MNTYPE_CIVILIAN_TRAFFIC_CONTROL", {LogicInteger("Vehicle Type Count", 90)});
         EXPECT_EQ(t.template Node<CivilianTrafficControlNode>(0)->GetModels().m_count, 20);
     }},
    {"NegativeCharacterTypeCountReadsNone",
     [](auto& t) {
         t.StartOne("MNTYPE_PEDESTRIAN_DENSITY_CONTROL", {LogicInteger("Character Type Count", -4)});
         // A count below zero is raised to 0, so the list stays empty.
         EXPECT_EQ(t.template Node<PedestrianDensityControlNode>(0)->GetModels().m_count, 0);
     }},
    {"DensityAboveTheByteIsClamped",
     [](auto& t) {
         t.StartOne("MNTYPE_CIVILIAN_TRAFFIC_CONTROL",
                    {LogicInteger("Vehicle Type Count", 1), WorldScalar("Vehicle Density 01", 3.0f)});
         // 3.0 would be 300 percent, which does not fit in a byte. It must stop at 255, where
         // plain narrowing would wrap it to 44.
         EXPECT_EQ(t.template Node<CivilianTrafficControlNode>(0)->GetModels().m_densities[0], 255);
     }},
    {"TrafficControlSetsTheMultipliers",
     [](auto& t) {
         t.StartOne("MNTYPE_CIVILIAN_TRAFFIC_CONTROL", {WorldScalar("Active Traffic Density", 0.5f)});
         EXPECT_FLOAT_EQ(t.m_world.GetPopulationMultiplier(0), 0.5f);
         EXPECT_FLOAT_EQ(t.m_world.GetPopulationMultiplier(1), 2.0f);
     }},
    {"ParkedOverrideZeroSwitchesParkedTrafficOff",
     [](auto& t) {
         // Channel 0 is active traffic and channel 1 is parked traffic. An override of zero
         // switches its channel off, while 0.5 leaves the channel on and only sets its density.
         t.StartOne("MNTYPE_CIVILIAN_TRAFFIC_OVERRIDE",
                    {WorldScalar("Active Traffic Override", 0.5f), WorldScalar("Parked Traffic Override", 0.0f)});
         EXPECT_FALSE(t.m_traffic.m_enabled[1]);
         EXPECT_TRUE(t.m_traffic.m_enabled[0]);
         EXPECT_FLOAT_EQ(t.m_world.GetPopulationDensity(0), 0.5f);
     }},
    {"ActiveOverrideZeroLeavesParkedTrafficOn",
     [](auto& t) {
         // The parked override is left out, and a missing property must not be taken for a zero
         // that switches the channel off.
         t.StartOne("MNTYPE_CIVILIAN_TRAFFIC_OVERRIDE", {WorldScalar("Active Traffic Override", 0.0f)});
         EXPECT_FALSE(t.m_traffic.m_enabled[0]);
         EXPECT_TRUE(t.m_traffic.m_enabled[1]);
     }},
    {"PedestrianOverrideSetsItsChannel",
     [](auto& t) {
         t.StartOne("MNTYPE_PEDESTRIAN_DENSITY_OVERRIDE", {WorldScalar("Pedestrian Density Override", 0.25f)});
         // Pedestrians have density channel 2, after active traffic on 0.
         EXPECT_FLOAT_EQ(t.m_world.GetPopulationDensity(2), 0.25f);
     }},
    {"VehicleTypeActivityOneWithholdsTwoReleases",
     [](auto& t) {
         t.StartOne(
             "MNTYPE_CIVILIAN_VEHICLE_TYPE_CONTROL",
             {Property("Vehicle Type", EPropertyType_Word28, ValueBytes<int32_t>(17)), LogicEnum("Activity", 1)});
         ASSERT_EQ(t.m_world.GetWithheldModelCount(), 1);
         EXPECT_EQ(t.m_world.GetWithheldModels()[0], 17u);
     }},
    {"MaxChasersMinusThreeSetsThree",
     [](auto& t) {
         t.StartOne("MNTYPE_COP_CONTROL",
                    {LogicEnum("Max Chasers", -3), WorldScalar("Impact Softness", 2.0f), LogicEnum("Activity", 1)});
         // A negative choice counts by its size, so -3 allows three vehicles in group 0, the
         // police.
         EXPECT_EQ(t.m_police.GetGroup(0).GetMaxVehicles(), 3u);
         EXPECT_FLOAT_EQ(t.m_police.GetGroup(0).GetAiFactor(), 2.0f);
     }},
    {"MaxChasersZeroAllowsNone",
     [](auto& t) {
         t.StartOne("MNTYPE_COP_CONTROL", {LogicEnum("Max Chasers", 0), LogicEnum("Activity", 1)});
         // Zero is a real limit and must not be read as a missing value that keeps the default.
         EXPECT_EQ(t.m_police.GetGroup(0).GetMaxVehicles(), 0u);
     }},
    {"GoonControlSetsTheSecondGroup",
     [](auto& t) {
         // Read before the node starts, so the last check can tell that group 0 kept whatever
         // limit it had.
         const uint32_t policeVehicles = t.m_police.GetGroup(0).GetMaxVehicles();
         t.StartOne("MNTYPE_GOON_VEHICLE_CONTROL", {LogicEnum("Max Chasers", 2), LogicInteger("Vehicle Type", 30)});
         EXPECT_EQ(t.m_police.GetGroup(1).GetMaxVehicles(), 2u);
         EXPECT_EQ(t.m_police.GetGroup(0).GetMaxVehicles(), policeVehicles);
     }},
    {"FelonyOnAnActorWithoutRecordDoesNothingAndSucceeds",
     [](auto& t) {
         // No player instance is installed in this row, so actor -2 leads to no offender. The node
         // must still stop normally, or the mission would hang on it.
         t.StartOne("MNTYPE_FELONY_CONTROL", {ActorProperty("Actor", -2), LogicEnum("Activity", 3),
                                              WorldScalar("Value", 0.8f), FlagsProperty(1u << 4)});
         EXPECT_EQ(t.Node(0)->GetState(), EMissionNodeState_Stopped);
     }},
    {"FelonySetOnTheSecondChannel",
     [](auto& t) {
         FelonyRecord offender;
         t.m_world.SetPlayerInstance(&offender);
         t.StartOne("MNTYPE_FELONY_CONTROL", {ActorProperty("Actor", -2), LogicEnum("Type", 2),
                                              LogicEnum("Activity", 3), WorldScalar("Value", 0.75f)});
         // Type 2 is the second channel and Activity 3 sets the value outright. The first channel
         // must keep the 0.25 it began with.
         EXPECT_FLOAT_EQ(offender.m_felony[1], 0.75f);
         EXPECT_FLOAT_EQ(offender.m_felony[0], 0.25f);
         // The offender lives on this function's stack, so the world must let go of it before the
         // row returns.
         t.m_world.SetPlayerInstance(nullptr);
     }},
    {"FelonyFlagPutsTheOffenderOnTheListThenTakesItOff",
     [](auto& t) {
         FelonyRecord offender;
         t.m_world.SetPlayerInstance(&offender);
         // Each activity runs in a mission of its own, but the world keeps the same offender
         // between them: 4 puts the flag on and 5 takes it off.
         for (const int32_t activity : {4, 5})
             t.StartOne("MNTYPE_FELONY_CONTROL", {ActorProperty("Actor", -2), LogicEnum("Activity", activity)});
         EXPECT_EQ(offender.m_flags, (std::vector<bool>{true, false}));
         EXPECT_FLOAT_EQ(offender.m_felony[0], 0.25f) << "the felony stays";
         t.m_world.SetPlayerInstance(nullptr);
     }},
    {"CopDifficultyLevelsOneToFourStoreZeroToThreeAndFiveNothing",
     [](auto& t) {
         DifficultyProfile profile;
         MissionProfileAccess::Install(&profile);
         // One mission holds a node for each level, so the index of a node is also its level and
         // the nodes can be started one by one.
         std::vector<MissionRecordSpec> levels;
         for (int32_t level = 0; level <= 5; ++level)
             levels.push_back(LogicNode("MNTYPE_COP_DIFFICULTY_CONTROL", {LogicEnum("Difficulty Level", level)}));
         t.Build(std::move(levels));
         // Levels 1 to 4 store the number one below. 0 and 5 lie outside the range and must store
         // nothing, yet those nodes stop like the rest.
         const int32_t expected[] = {-1, 0, 1, 2, 3, -1};
         for (int32_t level = 0; level <= 5; ++level)
         {
             // Put back before each start, so a level that stores nothing cannot pass or fail on
             // the value of the level before it.
             profile.m_difficulty = -1;
             t.Node(level)->Start();
             EXPECT_EQ(profile.m_difficulty, expected[level]) << level;
             EXPECT_EQ(t.Node(level)->GetState(), EMissionNodeState_Stopped) << level;
         }
         MissionProfileAccess::Install(nullptr);
     }},
    {"VehiclePositionsSelectTheirAnchors",
     [](auto&) {
         // Positions 1 to 8 have an anchor each. The positions just outside, 0 and 9, give -1 for
         // none.
         const int32_t expected[] = {-1, 23, 22, 17, 19, 18, 16, 20, 21, -1};
         for (int32_t position = 0; position < 10; ++position)
             EXPECT_EQ(CameraSelectNode::VehicleAnchorOf(position), expected[position]) << position;
     }},
    {"VehicleCameraWithoutAVehicleInstallsNothingAndTheTimerEndsIt",
     [](auto& t) {
         t.StartOne("MNTYPE_CAMERA_SELECT",
                    {LogicEnum("Camera Type", 2), LogicEnum("Vehicle Position", 1), WorldScalar("Duration", 1.0f)});
         EXPECT_FALSE(t.template Node<CameraSelectNode>(0)->HasInstalledMode());
         // One second is 120 steps. The duration has to run even though no camera mode went in, or
         // the mission would wait forever.
         t.Steps(120);
         EXPECT_FALSE(t.Node(0)->IsRegistered());
     }},
    {"FelonyTakenAwayOnTheFirstChannel",
     [](auto& t) {
         FelonyRecord offender;
         t.m_world.SetPlayerInstance(&offender);
         t.StartOne("MNTYPE_FELONY_CONTROL", {ActorProperty("Actor", -2), LogicEnum("Type", 1),
                                              LogicEnum("Activity", 2), WorldScalar("Value", 0.125f)});
         // Activity 2 subtracts: 0.25 - 0.125 leaves 0.125.
         EXPECT_FLOAT_EQ(offender.m_felony[0], 0.125f);
         t.m_world.SetPlayerInstance(nullptr);
     }},
    {"ClearingAllTrafficDisposesOfHeldObjectsButKeepsAreaObjects",
     [](auto& t) {
         ClearedTracker tracker;
         MissionEntityTracker::Set(&tracker);
         t.StartOne("MNTYPE_DESTROY_CIVILIAN_TRAFFIC", {LogicEnum("Activity", 2)});
         // Taken out before the checks, which read only the local tracker; its calls were made
         // during Start.
         MissionEntityTracker::Set(nullptr);
         EXPECT_EQ(tracker.m_starts, 1);
         EXPECT_FALSE(tracker.m_clearedAreaObjects);
         EXPECT_EQ(tracker.m_releases, 1);
     }},
    {"ClearingOnlyThePoliceLeavesHeldObjects",
     [](auto& t) {
         ClearedTracker tracker;
         MissionEntityTracker::Set(&tracker);
         t.StartOne("MNTYPE_DESTROY_CIVILIAN_TRAFFIC", {LogicEnum("Activity", 3)});
         MissionEntityTracker::Set(nullptr);
         // Activity 3 must not touch the tracker at all, whereas Activity 2 reports one start and
         // one release.
         EXPECT_EQ(tracker.m_starts, 0);
         EXPECT_EQ(tracker.m_releases, 0);
     }},
    {"ExclusionHoldsTheVolumeUntilStopped",
     [](auto& t) {
         // The node finds its volume as actor -2, so the volume poses as the player's instance. It
         // is a member of the fixture and outlives the row, unlike the offenders above.
         t.m_world.SetPlayerInstance(&t.m_volume);
         t.StartOne("MNTYPE_CIVILIANEXCLUSION", {ActorProperty("Volume", -2)});
         // Guards the index below: with an empty roster the row ends here instead of reading past
         // it.
         ASSERT_EQ(t.m_hazards.m_entries.size(), 1u);
         EXPECT_EQ(t.m_hazards.m_entries[0].m_kind, EHazardKind_MissionObject);
         EXPECT_TRUE(t.Node(0)->IsRegistered());
         t.Node(0)->Stop();
         EXPECT_TRUE(t.m_hazards.m_entries.empty());
     }},
    {"ExclusionDoesNothingWithAFullRoster",
     [](auto& t) {
         // The roster refuses an entry equal to one it holds. All the fillers go in with the same
         // kind, so each needs an address of its own for the roster to fill up.
         static RosterFiller fillers[HazardRegistry::kCapacity];
         for (RosterFiller& filler : fillers)
             t.m_hazards.Register(HazardEntry{EHazardKind_Vehicle, &filler});
         t.m_world.SetPlayerInstance(&t.m_volume);
         t.StartOne("MNTYPE_CIVILIANEXCLUSION", {ActorProperty("Volume", -2)});
         EXPECT_EQ(t.template Node<CivilianExclusionNode>(0)->GetHeld(), nullptr);
         t.Node(0)->Stop();
         // The node never got a place, so stopping it must not take out an entry that belongs to
         // someone else.
         EXPECT_EQ(t.m_hazards.m_entries.size(), size_t(HazardRegistry::kCapacity));
     }},
    {"CameraDurationEndsAfterThreeHundredSteps",
     [](auto& t) {
         // 2.5 s at 120 steps a second are 300 steps, so the node is still there after 299 and
         // gone one step later.
         t.StartOne("MNTYPE_CAMERA_SELECT", {LogicEnum("Camera Type", 1), WorldScalar("Duration", 2.5f)});
         t.Steps(299);
         EXPECT_TRUE(t.Node(0)->IsRegistered());
         t.Steps(1);
         EXPECT_FALSE(t.Node(0)->IsRegistered());
     }},
    {"MountedGunCameraNeverEndsByItself",
     [](auto& t) {
         t.StartOne("MNTYPE_CAMERA_SELECT", {LogicEnum("Camera Type", 5), WorldScalar("Duration", 0.5f)});
         // Ten seconds, far past the 60 steps that the duration of 0.5 s would allow, so for
         // camera type 5 the duration must not count.
         t.Steps(1200);
         EXPECT_TRUE(t.Node(0)->IsRegistered());
     }},
    {"ChaseWithoutATargetInstallsNothingAndTheTimerEndsIt",
     [](auto& t) {
         t.StartOne("MNTYPE_CAMERA_SELECT", {LogicEnum("Camera Type", 3), WorldScalar("Duration", 1.0f)});
         EXPECT_FALSE(t.template Node<CameraSelectNode>(0)->HasInstalledMode());
         // Looks at the camera as well as the node, so a mode that was set but not owned up to
         // would show.
         EXPECT_EQ(t.CurrentCamera().GetOverrideMode(), 0);
         t.Steps(119);
         EXPECT_TRUE(t.Node(0)->IsRegistered());
         t.Steps(1);
         EXPECT_FALSE(t.Node(0)->IsRegistered());
     }},
    {"CameraStopPutsZoomAndSpeedBack",
     [](auto& t) {
         t.StartOne("MNTYPE_CAMERA_SELECT",
                    {LogicEnum("Camera Type", 5), WorldScalar("Zoom", 2.0f), WorldScalar("Speed", 0.5f)});
         EXPECT_FLOAT_EQ(t.CurrentCamera().m_viewScale, 2.0f);
         EXPECT_FLOAT_EQ(GameSpeed::Get().GetTimeScale(), 0.5f);
         // The node changed state that the whole game shares, so its stop has to bring both back
         // to 1.0, or the zoom and slow motion would stay on.
         t.Node(0)->Stop();
         EXPECT_FLOAT_EQ(t.CurrentCamera().m_viewScale, 1.0f);
         EXPECT_FLOAT_EQ(GameSpeed::Get().GetTimeScale(), 1.0f);
     }},
    {"CameraZoomAndSpeedOfZeroCountAsOne",
     [](auto& t) {
         // Starts away from 1.0, so the check proves that the node wrote the zoom. A factor of
         // zero or below would freeze or reverse things, and is therefore read as 1.
         t.CurrentCamera().m_viewScale = 3.0f;
         t.StartOne("MNTYPE_CAMERA_SELECT",
                    {LogicEnum("Camera Type", 5), WorldScalar("Zoom", 0.0f), WorldScalar("Speed", -1.0f)});
         EXPECT_FLOAT_EQ(t.CurrentCamera().m_viewScale, 1.0f);
         EXPECT_FLOAT_EQ(GameSpeed::Get().GetTimeScale(), 1.0f);
     }},
    {"PlayerCameraTypeGivesZoomAndSpeedBack",
     [](auto& t) {
         // Zoom and speed both begin at other values, so reading 1.0 afterwards shows that camera
         // type 4 reset them and did not just leave them alone.
         t.CurrentCamera().m_viewScale = 3.0f;
         static_cast<void>(GameSpeed::Get().SetTimeScale(0.25f));
         t.StartOne("MNTYPE_CAMERA_SELECT", {LogicEnum("Camera Type", 4)});
         EXPECT_FLOAT_EQ(t.CurrentCamera().m_viewScale, 1.0f);
         EXPECT_FLOAT_EQ(GameSpeed::Get().GetTimeScale(), 1.0f);
     }},
    {"VehicleStoredInAFreeSlotSucceedsAndSaves",
     [](auto& t) {
         SlottedGarage garage({12, SlottedGarage::kEmpty});
         // The first slot is taken by model 12, so 40 must land in the second. Success comes with
         // exactly one autosave.
         EXPECT_EQ(t.StoreInGarage(garage, 40), 0);
         EXPECT_EQ(garage.m_slots[1], 40u);
         EXPECT_EQ(t.m_saves.m_saves, 1);
     }},
    {"VehicleWithEverySlotTakenFailsAndDoesNotSave",
     [](auto& t) {
         SlottedGarage garage({12, 13});
         // Outcome 1 is the failure wire. Nothing changed in the garage, so no save may start.
         EXPECT_EQ(t.StoreInGarage(garage, 40), 1);
         EXPECT_EQ(t.m_saves.m_saves, 0);
     }},
    {"VehicleStoredAlreadyFails",
     [](auto& t) {
         SlottedGarage garage({40, SlottedGarage::kEmpty});
         EXPECT_EQ(t.StoreInGarage(garage, 40), 1);
         // The garage double would have put a second 40 into the free slot if asked, so an empty
         // slot shows that the node checked for the model first.
         EXPECT_EQ(garage.m_slots[1], SlottedGarage::kEmpty);
         EXPECT_EQ(t.m_saves.m_saves, 0);
     }},
    {"EditorFeaturesAreTakenAwayAndGivenBack",
     [](auto& t) {
         SlottedGarage garage({});
         GarageAccess* const installed = GarageAccess::Get();
         GarageAccess::Install(&garage);
         t.StartOne("MNTYPE_VEDIT_CONTROL",
                    {LogicEnum("Activity", 8), FlagsProperty(0),
                     Property("V-Edit Flags", EPropertyType_Flags, ValueBytes<uint32_t>(2u | 512u))});
         // 2 | 512 is 514, so the full mask of 1023 drops to 509.
         EXPECT_EQ(garage.GetFeatureMask(), 1023u & ~(2u | 512u));
         // A second mission with Activity 9 gives the features back without naming them. The
         // garage keeps its mask between the two missions.
         t.StartOne("MNTYPE_VEDIT_CONTROL", {LogicEnum("Activity", 9)});
         EXPECT_EQ(garage.GetFeatureMask(), 1023u);
         // The garage is local to the row, so the pointer held from before goes back in.
         GarageAccess::Install(installed);
     }},
};

TEST_P(WorldShapingTableTest, Holds)
{
    GetParam().m_run(*this);
}

INSTANTIATE_TEST_SUITE_P(WorldShapingNodes, WorldShapingTableTest, testing::ValuesIn(kShapingCases),
                         [](const testing::TestParamInfo<ShapingCase>& row) { return std::string(row.param.m_name); });

template <typename Class>
bool IsOf(const MissionNode* node)
{
    // The cast also succeeds for a class derived from Class, and gives false for a null node.
    return dynamic_cast<const Class*>(node) != nullptr;
}

struct TypeCase
{
    const char* m_typeName;
    int32_t m_objectType;
    // A type cannot be stored in a table row, so each row carries a pointer to the IsOf made for
    // its class.
    bool (*m_isClass)(const MissionNode*);
};

template <typename Class>
TypeCase Row(const char* typeName)
{
    // Takes the number from the class itself, so the name in a row is the only part written by
    // hand and the number and the class check cannot drift apart.
    return TypeCase{typeName, Class::kObjectType, &IsOf<Class>};
}

class WorldNodeTypeTest : public WorldNodeTest, public testing::WithParamInterface<TypeCase>
{
};

TEST_P(WorldNodeTypeTest, TypeByteMakesItsClass)
{
    const int32_t type = FindMissionNodeType(GetParam().m_typeName);
    // A name that was not found must end the test here, since a negative index narrowed to a byte
    // would turn into some other type.
    ASSERT_GE(type, 0);
    EXPECT_EQ(MissionNodeTypeToClass(uint8_t(type)), GetParam().m_objectType);
    // The node is built without properties and never started, so only its creation from the type
    // byte is tested.
    Build({LogicNode(GetParam().m_typeName)});
    EXPECT_TRUE(GetParam().m_isClass(Node(0)));
}

// The object type serves as the test name, so no two rows may share one. A new node class needs
// one more Row here.
INSTANTIATE_TEST_SUITE_P(
    WorldNodes, WorldNodeTypeTest,
    testing::Values(
        Row<CivilianTrafficControlNode>("MNTYPE_CIVILIAN_TRAFFIC_CONTROL"),
        Row<CivilianTrafficOverrideNode>("MNTYPE_CIVILIAN_TRAFFIC_OVERRIDE"),
        Row<CivilianVehicleTypeControlNode>("MNTYPE_CIVILIAN_VEHICLE_TYPE_CONTROL"),
        Row<CivilianExclusionNode>("MNTYPE_CIVILIANEXCLUSION"),
        Row<PedestrianDensityControlNode>("MNTYPE_PEDESTRIAN_DENSITY_CONTROL"),
        Row<PedestrianDensityOverrideNode>("MNTYPE_PEDESTRIAN_DENSITY_OVERRIDE"),
        Row<CopControlNode>("MNTYPE_COP_CONTROL"), Row<GoonVehicleControlNode>("MNTYPE_GOON_VEHICLE_CONTROL"),
        Row<FelonyControlNode>("MNTYPE_FELONY_CONTROL"), Row<TimeOfDayControlNode>("MNTYPE_TIME_OF_DAY_CONTROL"),
        Row<TimeOfDayWatchNode>("MNTYPE_TIME_OF_DAY_WATCH"), Row<PropHideNode>("MNTYPE_PROP_HIDE"),
        Row<PropMoveNode>("MNTYPE_PROP_MOVE"), Row<AnimationControlNode>("MNTYPE_ANIMATION_CONTROL"),
        Row<TrainMoveNode>("MNTYPE_TRAIN_MOVE"), Row<CameraSelectNode>("MNTYPE_CAMERA_SELECT"),
        Row<ActorSetEnableDisableNode>("MNTYPE_ACTOR_SET_ENABLE_DISABLE"),
        Row<DestroyActorsInVolumeNode>("MNTYPE_DESTROY_ACTORS_IN_VOLUME"),
        Row<CharacterHealthControlNode>("MNTYPE_CHARACTER_HEALTH_CONTROL"), Row<TeleportNode>("MNTYPE_TELEPORT"),
        Row<RandomActorEnableNode>("MNTYPE_RANDOM_ACTOR_ENABLE"), Row<VeditControlNode>("MNTYPE_VEDIT_CONTROL"),
        Row<PropControlNode>("MNTYPE_PROP_CONTROL"),
        Row<DestroyCivilianTrafficNode>("MNTYPE_DESTROY_CIVILIAN_TRAFFIC"),
        Row<DestroyPedestriansNode>("MNTYPE_DESTROY_PEDESTRIANS"), Row<VehicleControlNode>("MNTYPE_VEHICLE_CONTROL"),
        Row<VehiclePartControlNode>("MNTYPE_VEHICLE_PART_CONTROL"),
        Row<HelicopterControlNode>("MNTYPE_HELICOPTER_CONTROL"),
        Row<CopDifficultyControlNode>("MNTYPE_COP_DIFFICULTY_CONTROL")),
    [](const testing::TestParamInfo<TypeCase>& row) { return std::to_string(row.param.m_objectType); });
} // namespace
