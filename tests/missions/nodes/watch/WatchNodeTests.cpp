// The watches of the mission's world: the acceptance cases of the character, vehicle, area,
// collision and profile watches as one table, the type bytes that make each class, the area watch's
// wait, the collision watch's listening and its reports kept for the next update, and the prop,
// chaser and helicopter watches' conditions.
#include "missions/files/MissionNodeTypes.h"
#include "missions/nodes/watch/AreaWatchNode.h"
#include "missions/nodes/watch/CharacterWatchNode.h"
#include "missions/nodes/watch/CollisionWatchNode.h"
#include "missions/nodes/watch/ObjectWatchNodes.h"
#include "missions/nodes/watch/PlayerProfileWatchNode.h"
#include "missions/nodes/watch/PoliceWatchNodes.h"
#include "missions/nodes/watch/VehicleWatchNode.h"
#include "tests/missions/nodes/watch/WatchNodeFixtures.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleModelResource.h"
#include "vehicles/VehicleModelTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <typeinfo>

namespace
{
// What a wire does is given by its first byte: 1 starts the target when the watch turns true, 3
// when it turns false.
constexpr uint8_t kSuccessStarts = 1;
constexpr uint8_t kFailureStarts = 3;
// With both flags the outcome found at the start fires its wire, whichever it is. Without them a
// running watch notes its first value silently and fires on later changes.
constexpr uint32_t kReportAtStart = WatchNode::kReportTrueAtStart | WatchNode::kReportFalseAtStart;

/// Wires of node `from`'s collection: success starts the node after it, failure the one after that
/// (nodes counted as Build counts them).
std::vector<std::pair<uint8_t, uint16_t>> SinkWires(int32_t successSink, int32_t failureSink)
{
    // Wires count nodes from one while the tests count from zero, hence the + 1: SinkWires(1, 2)
    // gives {1, 2} and {3, 3}.
    return {{kSuccessStarts, uint16_t(successSink + 1)}, {kFailureStarts, uint16_t(failureSink + 1)}};
}

/// A cylinder volume (actor type 4) of the radius and height standing at the origin.
MissionRecordSpec CylinderAtOrigin(float radius, float height)
{
    // The cylinder's axis passes through the origin, so for a player placed along x the distance
    // outside is x less the radius.
    return MissionRecordSpec{
        4,
        0,
        0,
        0,
        {ActorProperty("Attach To", -1), ShapeProperty(1.0f, radius, 0.0f, height), MatrixProperty(0, 0, 0)}};
}

// ---- The acceptance table ----

class WatchAcceptanceTest;
using AcceptanceRun = void (WatchAcceptanceTest::*)();
// One row of the table: the name becomes the test's name and the pointer selects the method that
// the single TEST_P body calls.
struct AcceptanceCase
{
    const char* m_name;
    AcceptanceRun m_run;
};

// The cases are public methods because the table below takes their addresses from outside the
// class. Googletest makes a new fixture for each row, so a car or profile changed in one case does
// not reach the next.
class WatchAcceptanceTest : public WatchNodeTest, public ::testing::WithParamInterface<AcceptanceCase>
{
public:
    // Watchover 9 compares the character's speed with "Value". Speed 0 against value 0 is the
    // boundary, and it holds.
    void StandingCharacterReadsZeroMilesPerHour()
    {
        ASSERT_NE(
            Build({CharacterAt(0, 0, 0)},
                  {NodeRecord("MNTYPE_CHARACTER_WATCH", {ActorProperty("Character", 0), EnumProperty("Watchover", 9),
                                                         ScalarProperty("Value", 0.0f)})}),
            nullptr);
        auto* const watch = Node<CharacterWatchNode>(0);
        watch->Start();
        EXPECT_TRUE(watch->GetLastValue());
        EXPECT_TRUE(watch->IsRegistered());
        EXPECT_FLOAT_EQ(CharacterWatchNode::SpeedInMilesPerHour(*Character(0)), 0.0f);
    }

    // 10 m/s is about 22.369 miles per hour. The two limits lie roughly 0.01 on either side, so
    // even a rounded factor of 2.24, which gives 22.4, would fail the first check.
    void TenMetresPerSecondRead22Point37MilesPerHour()
    {
        // "WatchOver" 3 on the player's car: below "Value" miles per hour.
        auto below = [](float value) {
            return NodeRecord("MNTYPE_VEHICLE_WATCH", {FlagsProperty(VehicleWatchNode::kPlayerVehicleFlag),
                                                       EnumProperty("WatchOver", 3), ScalarProperty("Value", value)});
        };
        ASSERT_NE(Build({}, {below(22.38f), below(22.36f)}), nullptr);
        // The speed and the seat are set before Start because the value checked is the one the
        // watch finds as it starts; no tick follows.
        m_car.m_speed = 10.0f;
        m_player.m_character.m_vehicle = &m_car;
        Node<WatchNode>(0)->Start();
        Node<WatchNode>(1)->Start();
        EXPECT_TRUE(Node<WatchNode>(0)->GetLastValue()) << "22.37 is below 22.38";
        EXPECT_FALSE(Node<WatchNode>(1)->GetLastValue()) << "22.37 is not below 22.36";
    }

    // The watch has no report-at-start flags, so the first true fires nothing and the sinks count
    // changes alone. The sequence true, false, true, false therefore ends with one success and two
    // failures.
    void PlayerVehicleWatchFollowsThePlayerFromCarToCar()
    {
        // "WatchOver" 2 (wrecked) on whatever the player sits in; success and failure each start a sink.
        ASSERT_NE(Build({},
                        {NodeRecord("MNTYPE_VEHICLE_WATCH", {FlagsProperty(VehicleWatchNode::kPlayerVehicleFlag),
                                                             EnumProperty("WatchOver", 2), WiresProperty(0)}),
                         SinkRecord(), SinkRecord()},
                        {}, {SinkWires(1, 2)}),
                  nullptr);
        // The first car is the wrecked one, so that the watch begins true and the move to the
        // sound car is a real change.
        m_wreck.m_wrecked = true;
        m_player.m_character.m_vehicle = &m_wreck;
        auto* const watch = Node<VehicleWatchNode>(0);
        watch->Start();
        EXPECT_TRUE(watch->GetLastValue());
        EXPECT_EQ(watch->WatchedVehicle(), &m_wreck);

        m_player.m_character.m_vehicle = &m_car;
        Steps(2);
        EXPECT_EQ(watch->WatchedVehicle(), &m_car);
        EXPECT_FALSE(watch->GetLastValue());
        EXPECT_EQ(Sunk(2), 1) << "now false";

        m_player.m_character.m_vehicle = &m_wreck;
        Steps(2);
        EXPECT_EQ(Sunk(1), 1) << "now true again";

        // Having no vehicle counts as false. The watch was true just before, so this too is a
        // change and starts the failure sink a second time.
        m_player.m_character.m_vehicle = nullptr;
        Steps(2);
        EXPECT_EQ(watch->WatchedVehicle(), nullptr);
        EXPECT_FALSE(watch->GetLastValue()) << "on foot";
        EXPECT_EQ(Sunk(2), 2);
    }

    // The wait before the next test grows with the distance, one tick per metre: 60 m from the
    // axis less the radius of 10 m gives 50 ticks. Start sets that wait, yet the first update
    // still tests at once.
    void AreaWatchFiftyMetresOutTestsAgainAfterFiftyTicks()
    {
        // A cylinder of radius 10 at the origin; the player 60 m away along x stands 50 m outside.
        ASSERT_NE(Build({CylinderAtOrigin(10.0f, 4.0f)},
                        {NodeRecord("MNTYPE_AREA_WATCH", {ActorProperty("Actor", kPlayerActor),
                                                          ActorProperty("Volume", 0), WiresProperty(0)}),
                         SinkRecord(), SinkRecord()},
                        {}, {SinkWires(1, 2)}),
                  nullptr);
        // A y of 1 lies within the cylinder's height, so x alone decides the distance.
        m_playerInstance.m_position = Vector4{60.0f, 1.0f, 0.0f, 1.0f};
        auto* const watch = Node<AreaWatchNode>(0);
        watch->Start();
        EXPECT_FALSE(watch->GetLastValue());
        EXPECT_EQ(watch->GetWait(), 50);
        Step(); // the first update tests again and answers the wait
        EXPECT_EQ(watch->GetWait(), 50);

        // Inside from now on: the next test comes 50 ticks after the last.
        m_playerInstance.m_position = Vector4{0.0f, 1.0f, 0.0f, 1.0f};
        // The last test was in the tick just before and StepsUntil counts from 1, so the entry is
        // noticed at exactly 50. An earlier result would mean that the wait was cut short, a later
        // one that it was counted twice.
        EXPECT_EQ(StepsUntil([&] { return Sunk(1) == 1; }, 200), 50);
        // Inside the volume the distance is 0, and the wait falls to its least value of one tick.
        EXPECT_EQ(watch->GetWait(), 1);
    }

    // Collision type 2 answers to weapon hits. The threshold of one million is far above the
    // contact's 500, and the hit itself carries a zero impulse, so a hit that fires cannot have
    // been measured against the threshold.
    void WeaponHitFiresWhateverTheThreshold()
    {
        ASSERT_NE(Build({},
                        {NodeRecord("MNTYPE_COLLISION_WATCH",
                                    {ActorProperty("Actor", kPlayerActor), EnumProperty("Collision Type", 2),
                                     ScalarProperty("Impact Threshold", 1.0e6f), WiresProperty(0)}),
                         SinkRecord(), SinkRecord()},
                        {}, {SinkWires(1, 2)}),
                  nullptr);
        auto* const watch = Node<CollisionWatchNode>(0);
        watch->Start();
        // Later checks mean nothing unless the watch got its place in the listener list, so a
        // watch that does not listen ends the case here.
        ASSERT_TRUE(watch->IsListening());
        EXPECT_EQ(m_listeners.GetCount(), 1);

        // A collision below the threshold does not count; the first weapon hit does.
        PhysicsBody wall{};
        m_listeners.Notify(&m_playerInstance.m_body, &wall, Vector4{0.0f, 500.0f, 0.0f, 0.0f}, 0);
        // The last argument marks the report as a weapon hit; the contact above passes 0. No other
        // body is given, and the watch must count the hit without one.
        m_listeners.Notify(&m_playerInstance.m_body, nullptr, Vector4{0.0f, 0.0f, 0.0f, 0.0f}, 1);
        EXPECT_EQ(Sunk(1), 0) << "nothing fires inside the report";
        Step();
        EXPECT_EQ(Sunk(1), 1);
        // A second tick without a new report shows that the kept report was used up by the first.
        Step();
        EXPECT_EQ(Sunk(1), 1) << "once";
    }

    // Condition 1 holds when the money is at least "Value". These records have no flags property
    // at all, and that is what makes the watch report once at its start and stop. A flags property
    // of 0, as the last test of the file uses, leaves it running.
    void ProfileWatchWithoutFlagsReportsAtStartAndFinishes()
    {
        auto money = [](int32_t value) {
            return NodeRecord("MNTYPE_PLAYER_PROFILE_WATCH",
                              {EnumProperty("Condition", 1), IntegerProperty("Value", value), WiresProperty(0)});
        };
        // Both watches use wire collection 0, so they share the sinks: with 150 in the profile,
        // the watch for 100 reaches sink 2 and the one for 200 reaches sink 3.
        ASSERT_NE(Build({}, {money(100), money(200), SinkRecord(), SinkRecord()}, {}, {SinkWires(2, 3)}), nullptr);
        m_profile.m_money = 150;
        Node(0)->Start();
        Node(1)->Start();
        EXPECT_EQ(Sunk(2), 1) << "150 is at least 100";
        EXPECT_EQ(Sunk(3), 1) << "150 is not at least 200";
        for (const int32_t n : {0, 1})
        {
            EXPECT_FALSE(Node(n)->IsRegistered()) << n;
            EXPECT_EQ(Node(n)->GetState(), EMissionNodeState_Stopped) << n;
        }
    }

    // Types 3, 4, 5 and 6 read the flags of wheels 2, 0, 3 and 1 in that order. Type 1 needs the
    // four flags together, type 2 is content with one, and types 0 and 7 hold for nothing.
    void WheelTypesSelectTheirWheels()
    {
        // Wheel flags of wheels 0-3; "Wheel Type" 1-6 and two values outside.
        struct Row
        {
            bool m_flags[4];
            // For example, flags {1, 1, 1, 0} fail type 1 because wheel 3 is missing, and type 5
            // for the same reason, while types 2, 3, 4 and 6 hold.
            bool m_byType[8]; // types 0-7
        };
        const Row rows[] = {
            {{true, true, true, true}, {false, true, true, true, true, true, true, false}},
            {{false, false, false, false}, {false, false, false, false, false, false, false, false}},
            {{false, false, true, false}, {false, false, true, true, false, false, false, false}},
            {{true, false, false, false}, {false, false, true, false, true, false, false, false}},
            {{false, false, false, true}, {false, false, true, false, false, true, false, false}},
            {{false, true, false, false}, {false, false, true, false, false, false, true, false}},
            {{true, true, true, false}, {false, false, true, true, true, false, true, false}},
        };
        for (const Row& row : rows)
            for (int32_t type = 0; type < 8; ++type)
                EXPECT_EQ(VehicleWatchNode::WheelTypeHolds(type, row.m_flags), row.m_byType[type])
                    << "type " << type << " flags " << row.m_flags[0] << row.m_flags[1] << row.m_flags[2]
                    << row.m_flags[3];

        // Through the watch: a flat tyre on wheel 2 (the first wheel flag) is "Wheel Type" 3's, not 4's;
        // a lost wheel 1 (the second flag) is 6's.
        auto wheels = [](int32_t watchOver, int32_t type) {
            // WatchOver 5 reads the flat tyres and 6 the lost wheels, both through the same choice
            // by wheel type.
            return NodeRecord("MNTYPE_VEHICLE_WATCH",
                              {FlagsProperty(VehicleWatchNode::kPlayerVehicleFlag),
                               EnumProperty("WatchOver", watchOver), EnumProperty("Wheel Type", type)});
        };
        ASSERT_NE(Build({}, {wheels(5, 3), wheels(5, 4), wheels(6, 6), wheels(6, 3)}), nullptr);
        m_car.m_flat[2] = true;
        m_car.m_lost[1] = true;
        m_player.m_character.m_vehicle = &m_car;
        // The fourth watch asks for a lost wheel 2. That wheel is flat but still there, so false
        // shows that the two sets of flags are kept apart.
        const bool expected[] = {true, false, true, false};
        for (int32_t n = 0; n < 4; ++n)
        {
            Node<WatchNode>(n)->Start();
            EXPECT_EQ(Node<WatchNode>(n)->GetLastValue(), expected[n]) << n;
        }
    }

    // The count must equal one: 0 and 2 passengers are both false. Each new number is seen after a
    // single tick, so this condition is compared on every update here.
    void WatchOverTwelveHoldsWithExactlyOnePassenger()
    {
        ASSERT_NE(Build({}, {NodeRecord("MNTYPE_VEHICLE_WATCH", {FlagsProperty(VehicleWatchNode::kPlayerVehicleFlag),
                                                                EnumProperty("WatchOver", 12)})}),
                  nullptr);
        m_player.m_character.m_vehicle = &m_car;
        auto* const watch = Node<WatchNode>(0);
        watch->Start();
        EXPECT_FALSE(watch->GetLastValue()) << "no one";
        const bool expected[] = {false, true, false};
        for (int32_t passengers = 0; passengers < 3; ++passengers)
        {
            m_car.m_passengers = passengers;
            Step();
            EXPECT_EQ(watch->GetLastValue(), expected[passengers]) << passengers;
        }
    }

    // The mark belongs to the car's model, not to the car, so the watch must go from the vehicle
    // to its definition, from there to the model id, and with that id to the record in the model
    // table. The case breaks the chain at both ends and expects false each time.
    void WatchOverNineReadsTheModelRecordsMark()
    {
        // Two model records: model 0 carries the mark (bit 7 of the record's third byte), model 1
        // every other bit of its flags.
        std::vector<uint8_t> table(VehicleModelTable::kHeaderBytes + 2 * sizeof(VehicleModelRecord), 0);
        const uint16_t count = 2;
        // The number of records is a 16-bit value at byte 6 of the table's header. The buffer
        // starts as zeros, so without this the table would claim to hold no records.
        std::memcpy(table.data() + 6, &count, sizeof count);
        // The second value is the complement of the mark. A test for "some flag is set" instead of
        // this one bit would wrongly accept model 1. The cast is needed because ~ works on int,
        // and the result would not fit the array's type.
        const uint16_t flags[] = {VehicleWatchNode::kMarkedModelFlag, uint16_t(~VehicleWatchNode::kMarkedModelFlag)};
        for (size_t i = 0; i < 2; ++i)
            std::memcpy(table.data() + VehicleModelTable::kHeaderBytes + i * sizeof(VehicleModelRecord) +
                            offsetof(VehicleModelRecord, m_flags),
                        &flags[i], sizeof flags[i]);
        VehicleModelTable models;
        // The buffer is declared before the table object and so outlives it.
        models.SetTable(table.data(), table.size());
        // Each car's definition knows its model by the id in its model resource's header.
        auto header = [](uint32_t model) {
            std::vector<uint8_t> bytes(sizeof(VehicleModelHeader), 0);
            std::memcpy(bytes.data() + offsetof(VehicleModelHeader, m_modelId), &model, sizeof model);
            return bytes;
        };
        // The two headers are kept in named variables, so their bytes last as long as the
        // definitions initialised from them.
        const std::vector<uint8_t> marked = header(0);
        const std::vector<uint8_t> plain = header(1);
        VehicleDefinition markedDefinition;
        VehicleDefinition plainDefinition;
        (void)markedDefinition.Initialise(marked.data(), marked.size());
        (void)plainDefinition.Initialise(plain.data(), plain.size());
        // The results of Initialise are dropped above, so these checks are what proves that the
        // ids were read. The ids must be 0 and 1 to select the two records built here.
        ASSERT_EQ(markedDefinition.GetModelId(), 0u);
        ASSERT_EQ(plainDefinition.GetModelId(), 1u);
        m_car.m_definition = &markedDefinition;
        m_wreck.m_definition = &plainDefinition;

        ASSERT_NE(Build({}, {NodeRecord("MNTYPE_VEHICLE_WATCH", {FlagsProperty(VehicleWatchNode::kPlayerVehicleFlag),
                                                                 EnumProperty("WatchOver", 9)})}),
                  nullptr);
        auto* const watch = Node<WatchNode>(0);
        m_player.m_character.m_vehicle = &m_car;
        watch->Start();
        EXPECT_FALSE(watch->GetLastValue()) << "no model table";
        // The table is put in place after the watch has started and is found on the next tick, so
        // the watch must look it up as it compares rather than keep what it found at the start.
        ServiceTable[EVehicleService_ModelTable] = &models;
        Step();
        EXPECT_TRUE(watch->GetLastValue()) << "the marked model";
        m_player.m_character.m_vehicle = &m_wreck;
        Step();
        EXPECT_FALSE(watch->GetLastValue()) << "a model with every other flag";
        m_wreck.m_definition = nullptr;
        Step();
        EXPECT_FALSE(watch->GetLastValue()) << "no definition";
        // The table and the definitions are locals of this case, while the service table and the
        // cars outlive it. Both links are cut here so that the teardown meets no dangling pointer.
        ServiceTable[EVehicleService_ModelTable] = nullptr;
        m_car.m_definition = nullptr;
    }

    // The cars are members rather than locals so that they still exist when TearDown takes down
    // the mission whose watches refer to them.
    WatchedVehicle m_car;
    WatchedVehicle m_wreck;
};

// One body serves the whole table. An ASSERT that fails inside a case leaves that method alone,
// and nothing runs after it here.
TEST_P(WatchAcceptanceTest, Holds)
{
    (this->*GetParam().m_run)();
}

// The case names are used unchanged as test names, so they must be unique and free of spaces and
// punctuation. The name and the method are written separately, and nothing but this table keeps
// them in step.
INSTANTIATE_TEST_SUITE_P(
    Cases, WatchAcceptanceTest,
    ::testing::Values(AcceptanceCase{"StandingCharacterReadsZeroMilesPerHour",
                                     &WatchAcceptanceTest::StandingCharacterReadsZeroMilesPerHour},
                      AcceptanceCase{"TenMetresPerSecondRead22Point37MilesPerHour",
                                     &WatchAcceptanceTest::TenMetresPerSecondRead22Point37MilesPerHour},
                      AcceptanceCase{"PlayerVehicleWatchFollowsThePlayerFromCarToCar",
                                     &WatchAcceptanceTest::PlayerVehicleWatchFollowsThePlayerFromCarToCar},
                      AcceptanceCase{"AreaWatchFiftyMetresOutTestsAgainAfterFiftyTicks",
                                     &WatchAcceptanceTest::AreaWatchFiftyMetresOutTestsAgainAfterFiftyTicks},
                      AcceptanceCase{"WeaponHitFiresWhateverTheThreshold",
                                     &WatchAcceptanceTest::WeaponHitFiresWhateverTheThreshold},
                      AcceptanceCase{"ProfileWatchWithoutFlagsReportsAtStartAndFinishes",
                                     &WatchAcceptanceTest::ProfileWatchWithoutFlagsReportsAtStartAndFinishes},
                      AcceptanceCase{"WheelTypesSelectTheirWheels", &WatchAcceptanceTest::WheelTypesSelectTheirWheels},
                      AcceptanceCase{"WatchOverTwelveHoldsWithExactlyOnePassenger",
                                     &WatchAcceptanceTest::WatchOverTwelveHoldsWithExactlyOnePassenger},
                      AcceptanceCase{"WatchOverNineReadsTheModelRecordsMark",
                                     &WatchAcceptanceTest::WatchOverNineReadsTheModelRecordsMark}),
    [](const ::testing::TestParamInfo<AcceptanceCase>& row) { return std::string(row.param.m_name); });

// ---- The character watch's table ----

struct CharacterWatchCase
{
    // Selects what is compared: 1 to 3 concern health, 4 to 7 felony, 8 the state of being an
    // offender. 0 and 10 stand for numbers that select nothing.
    int32_t m_watchover;
    // The limit for 1, 4 and 7. The rows for rising and falling values leave it at 0.
    float m_value;
    // Expected right after Start, and again nine ticks after the first update, when the hurt has
    // happened but has not been compared yet.
    bool m_atStart;
    // Expected at the second timed comparison, the first to see health 0.6.
    bool m_afterHurt;
};

class CharacterWatchTableTest : public WatchNodeTest, public ::testing::WithParamInterface<CharacterWatchCase>
{
};

// The order of steps matters: Start compares, the first tick compares again and begins the
// interval, then the health drops. Nine more ticks must change nothing and the tenth must show the
// new value.
TEST_P(CharacterWatchTableTest, ComparesEveryTenTicks)
{
    // A character with felony 0.5 on channel 0 and full health; it is hurt to 0.6 after the first
    // comparison. Nothing tracks it as an offender.
    const CharacterWatchCase& c = GetParam();
    ASSERT_NE(Build({CharacterAt(0, 0, 0, {ScalarProperty("Initial Felony", 0.5f)})},
                    {NodeRecord("MNTYPE_CHARACTER_WATCH",
                                {ActorProperty("Character", 0), EnumProperty("Watchover", c.m_watchover),
                                 ScalarProperty("Value", c.m_value)})}),
              nullptr);
    auto* const watch = Node<CharacterWatchNode>(0);
    watch->Start();
    EXPECT_EQ(watch->GetLastValue(), c.m_atStart);
    Step();
    // The hurt comes just after a comparison, so the watch has full health stored as the earlier
    // value. That is what lets watchover 3 see a fall and keeps watchover 2 from seeing a rise.
    Character(0)->SetHealth(0.6f);
    // One tick short of the interval. A watch that compared on each tick would already show the
    // new value and fail the next check.
    Steps(CharacterWatchNode::kInterval - 1);
    EXPECT_EQ(watch->GetLastValue(), c.m_atStart) << "not compared again yet";
    Step();
    EXPECT_EQ(watch->GetLastValue(), c.m_afterHurt);
}

// Limits are chosen around the two health values and on the felony: 0.6 is at most 0.7 but not at
// most 0.5, and felony 0.5 meets a limit of 0.5 exactly but not 0.6. The initial felony is on
// channel 0, so channel 1 is still 0, which meets a limit of 0 and misses 0.1.
INSTANTIATE_TEST_SUITE_P(Watchovers, CharacterWatchTableTest,
                         ::testing::Values(CharacterWatchCase{1, 0.7f, false, true},  // health at most 0.7
                                           CharacterWatchCase{1, 0.5f, false, false}, //
                                           CharacterWatchCase{2, 0.0f, false, false}, // health rose
                                           CharacterWatchCase{3, 0.0f, false, true},  // health fell
                                           CharacterWatchCase{4, 0.5f, true, true},   // felony at least 0.5
                                           CharacterWatchCase{4, 0.6f, false, false}, //
                                           CharacterWatchCase{5, 0.0f, false, false}, // felony rose
                                           CharacterWatchCase{6, 0.0f, false, false}, // felony fell
                                           CharacterWatchCase{7, 0.0f, true, true},   // channel 1 at least 0
                                           CharacterWatchCase{7, 0.1f, false, false}, //
                                           CharacterWatchCase{8, 0.0f, false, false}, // not an offender
                                           CharacterWatchCase{0, 0.0f, false, false}, // others false
                                           CharacterWatchCase{10, 0.0f, false, false}));

// ---- Type bytes ----

class WatchTypeBytesTest : public WatchNodeTest
{
};

// The nodes are built together in one mission, in the order of the rows, so the node number is
// also the row number. They have no properties, so making the class may not depend on one being
// present.
TEST_F(WatchTypeBytesTest, EachTypeByteMakesItsClass)
{
    struct Row
    {
        const char* m_type;
        // A reference, because a type_info cannot be copied.
        const std::type_info& m_class;
    };
    const Row rows[] = {
        {"MNTYPE_CHARACTER_WATCH", typeid(CharacterWatchNode)},
        {"MNTYPE_VEHICLE_WATCH", typeid(VehicleWatchNode)},
        {"MNTYPE_AREA_WATCH", typeid(AreaWatchNode)},
        {"MNTYPE_VOLUME_WATCH", typeid(AreaWatchNode)},
        {"MNTYPE_COLLISION_WATCH", typeid(CollisionWatchNode)},
        {"MNTYPE_PROP_WATCH", typeid(PropWatchNode)},
        {"MNTYPE_COLLECTABLE_WATCH", typeid(CollectableWatchNode)},
        {"MNTYPE_SWITCH_WATCH", typeid(SwitchWatchNode)},
        {"MNTYPE_HELICOPTER_WATCH", typeid(HelicopterWatchNode)},
        {"MNTYPE_CHASER_WATCH", typeid(ChaserWatchNode)},
        {"MNTYPE_PLAYER_PROFILE_WATCH", typeid(PlayerProfileWatchNode)},
    };
    std::vector<MissionRecordSpec> nodes;
    for (const Row& row : rows)
        nodes.push_back(NodeRecord(row.m_type, {}));
    ASSERT_NE(Build({}, nodes), nullptr);
    for (int32_t n = 0; n < int32_t(std::size(rows)); ++n)
    {
        const MissionNode* const node = Node(n);
        // This must stop the test on null: typeid of a dereferenced null pointer throws
        // std::bad_typeid.
        ASSERT_NE(node, nullptr) << rows[n].m_type;
        // typeid compares the exact class. A dynamic_cast would also accept a class derived from
        // the expected one.
        EXPECT_EQ(typeid(*node), rows[n].m_class) << rows[n].m_type;
    }
    EXPECT_EQ(MissionNodeTypeToClass(12), MissionNodeTypeToClass(32)) << "one class, two names";
}

// ---- The area watch's wait ----

TEST(AreaWatchWait, ATickPerMetreOutsideAtLeastOneAndAtMost120)
{
    // NaN fails every ordered comparison, so the outcome depends on how the limits are written.
    // The table fixes it as the longest wait.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The distance is cut down to whole metres and then held between 1 and 120: 1.9 gives 1 and
    // 119.5 gives 119, while 0.4 would give 0 and is raised to 1, and 5000 is lowered to 120.
    const std::pair<float, int32_t> rows[] = {{0.0f, 1},     {0.4f, 1},      {0.999f, 1}, {1.0f, 1},
                                              {1.9f, 1},     {50.0f, 50},    {50.9f, 50}, {119.5f, 119},
                                              {120.0f, 120}, {5000.0f, 120}, {nan, 120}};
    for (const auto& [distance, wait] : rows)
        EXPECT_EQ(AreaWatchNode::WaitForDistance(distance), wait) << distance;
}

TEST_F(WatchNodeTest, AnAreaWatchHalfAMetreOutKeepsTestingEveryTick)
{
    // Radius 10: the player 10.45 m from the axis stands about 0.5 m outside.
    ASSERT_NE(Build({CylinderAtOrigin(10.0f, 4.0f)},
                    {NodeRecord("MNTYPE_AREA_WATCH",
                                {ActorProperty("Actor", kPlayerActor), ActorProperty("Volume", 0), WiresProperty(0)}),
                     SinkRecord(), SinkRecord()},
                    {}, {SinkWires(1, 2)}),
              nullptr);
    // 10.45 less the radius of 10 is 0.45 m, which cuts down to 0 and is raised to a wait of one
    // tick.
    m_playerInstance.m_position = Vector4{10.45f, 1.0f, 0.0f, 1.0f};
    Node(0)->Start();
    Steps(3);
    m_playerInstance.m_position = Vector4{5.0f, 1.0f, 0.0f, 1.0f};
    // With a wait of one tick the entry is seen on the very next step, however many ticks passed
    // outside.
    EXPECT_EQ(StepsUntil([&] { return Sunk(1) == 1; }, 200), 1);
}

// Both report-at-start flags are set and the player stands inside, so a living player would start
// the success sink at once. Two silent sinks therefore show that the test was put off, not that it
// came out false.
TEST_F(WatchNodeTest, AnAreaWatchWaitsWhileThePlayerIsDead)
{
    ASSERT_NE(Build({CylinderAtOrigin(10.0f, 4.0f)},
                    {NodeRecord("MNTYPE_AREA_WATCH", {ActorProperty("Actor", kPlayerActor), ActorProperty("Volume", 0),
                                                      FlagsProperty(kReportAtStart), WiresProperty(0)}),
                     SinkRecord(), SinkRecord()},
                    {}, {SinkWires(1, 2)}),
              nullptr);
    // The player is dead before Start, so that the first look already finds nobody to test.
    m_player.m_character.m_dead = true;
    m_playerInstance.m_position = Vector4{0.0f, 1.0f, 0.0f, 1.0f};
    Node(0)->Start();
    EXPECT_TRUE(Node(0)->IsRegistered()) << "registered without an outcome";
    EXPECT_EQ(Sunk(1) + Sunk(2), 0);
    Steps(3);
    EXPECT_EQ(Sunk(1), 0) << "not tested while dead";

    // Alive again: the next look, 120 ticks after the last, finds the player inside.
    m_player.m_character.m_dead = false;
    // The first of the three ticks looked, found the player dead and set a wait of 120. Two ticks
    // of it have passed, so 118 remain. Coming back to life does not shorten the wait.
    EXPECT_EQ(StepsUntil([&] { return Sunk(1) == 1; }, 300), 120 - 2);
}

// ---- The collision watch ----

TEST_F(WatchNodeTest, ACollisionWatchCountsImpulsesAboveItsThresholdFromTheExpectedObject)
{
    // The plain watch counts anything above 100; the second only hits by the player's vehicle.
    ASSERT_NE(
        Build({},
              {NodeRecord("MNTYPE_COLLISION_WATCH", {ActorProperty("Actor", kPlayerActor),
                                                     ScalarProperty("Impact Threshold", 100.0f), WiresProperty(0)}),
               NodeRecord("MNTYPE_COLLISION_WATCH",
                          {ActorProperty("Actor", kPlayerActor), ScalarProperty("Impact Threshold", 100.0f),
                           FlagsProperty(CollisionWatchNode::kPlayerVehicleFlag | CollisionWatchNode::kStopOnChange),
                           WiresProperty(1)}),
               SinkRecord(), SinkRecord()},
              {}, {{{kSuccessStarts, 3}}, {{kSuccessStarts, 4}}}),
        nullptr);
    // Bodies are told apart by address: one is the player's car, the other belongs to nothing the
    // watches know.
    PhysicsBody carBody{};
    PhysicsBody other{};
    WatchedVehicle car;
    // The active body is what links a contact to the player's vehicle, since a report names
    // physics bodies and not vehicles.
    car.m_activeBody = &carBody;
    m_player.m_character.m_vehicle = &car;
    Node(0)->Start();
    Node(1)->Start();
    // Each running watch takes a place of its own in the list, even though both watch the same
    // body.
    EXPECT_EQ(m_listeners.GetCount(), 2);

    // The two impulses lie on either side of the threshold of 100.
    const Vector4 hard{0.0f, 0.0f, 150.0f, 0.0f};
    const Vector4 soft{0.0f, 0.0f, 50.0f, 0.0f};
    m_listeners.Notify(&m_playerInstance.m_body, &other, soft, 0);
    // Here the watched body is the second of the pair and above it is the first, so the watch must
    // find it in either place.
    m_listeners.Notify(&other, &m_playerInstance.m_body, hard, 0);
    Step();
    EXPECT_EQ(Sunk(2), 1) << "the hard one only";
    EXPECT_EQ(Sunk(3), 0) << "not the player's vehicle";

    // Two hard hits arrive within one tick. The plain watch counts both and goes from 1 to 3,
    // while the one with kStopOnChange fires for the first and drops the second.
    m_listeners.Notify(&carBody, &m_playerInstance.m_body, hard, 0);
    m_listeners.Notify(&carBody, &m_playerInstance.m_body, hard, 0);
    Step();
    EXPECT_EQ(Sunk(2), 3);
    EXPECT_EQ(Sunk(3), 1) << "stops at the first";
    EXPECT_FALSE(Node(1)->IsRegistered());
    EXPECT_EQ(m_listeners.GetCount(), 1) << "a stopped watch no longer listens";
}

TEST_F(WatchNodeTest, DeactivatingTheMissionTakesARunningCollisionWatchOffTheListenerList)
{
    ASSERT_NE(Build({},
                    {NodeRecord("MNTYPE_COLLISION_WATCH", {ActorProperty("Actor", kPlayerActor), WiresProperty(0)}),
                     SinkRecord()},
                    {}, {{{kSuccessStarts, 2}}}),
              nullptr);
    Node(0)->Start();
    Step();
    ASSERT_EQ(m_listeners.GetCount(), 1);
    // Nothing has stopped the watch, so its place in the list must be given up as the mission
    // goes. An entry left behind would point to a node that no longer exists, and the contact
    // reported next would call it.
    m_mission->Deactivate(false);
    EXPECT_EQ(m_listeners.GetCount(), 0);
    // A contact after the node has gone reaches nobody.
    m_listeners.Notify(&m_playerInstance.m_body, nullptr, Vector4{0.0f, 0.0f, 1000.0f, 0.0f}, 0);
}

// The list has a fixed number of places. A watch that finds it full still starts and stays
// registered, but hears no contacts.
TEST_F(WatchNodeTest, ASixthListenerLeavesTheCollisionWatchDeaf)
{
    // A listener that watches no body and ignores reports; it is here to take up a place.
    struct Deaf final : ImpactListener
    {
        PhysicsBody* GetWatchedObject() const override { return nullptr; }
        void OnImpact(PhysicsBody*, const Vector4&, float, bool) override {}
    } others[ImpactListenerList::kCapacity];
    // Fills the list to its capacity, so that the watch started below is the one too many.
    for (Deaf& listener : others)
        m_listeners.Add(&listener);
    ASSERT_NE(Build({}, {NodeRecord("MNTYPE_COLLISION_WATCH", {ActorProperty("Actor", kPlayerActor)})}), nullptr);
    auto* const watch = Node<CollisionWatchNode>(0);
    watch->Start();
    EXPECT_FALSE(watch->IsListening());
    EXPECT_TRUE(watch->IsRegistered());
    // Makes a free place first. The watch's stop must then leave the count at one below capacity;
    // a lower number would mean that it took off a listener that was not its own.
    m_listeners.Remove(&others[0]);
    watch->Stop();
    EXPECT_EQ(m_listeners.GetCount(), ImpactListenerList::kCapacity - 1) << "its stop removes nobody else";
    // These listeners are locals, while the list belongs to the fixture and outlives them, so none
    // may stay in it.
    for (Deaf& listener : others)
        m_listeners.Remove(&listener);
}

// ---- Props, the police and the profile ----

TEST(PropWatchCondition, EachConditionSelectsItsStates)
{
    // Rows are conditions and columns are states. Condition 1 is the one that holds for two
    // states, 0 and 3, because it asks for neither 1 nor 2; conditions 0 and 4 lie outside the
    // range and hold for none.
    const bool expected[5][4] = {
        // states 0, 1, 2, 3
        {false, false, false, false}, // condition 0
        {true, false, false, true},   // 1: neither 1 nor 2
        {false, true, false, false},  // 2: state 1
        {false, false, true, false},  // 3: state 2
        {false, false, false, false}, // 4
    };
    for (int32_t condition = 0; condition < 5; ++condition)
        for (int32_t state = 0; state < 4; ++state)
            EXPECT_EQ(PropWatchNode::StateMeets(condition, state), expected[condition][state])
                << "condition " << condition << " state " << state;
}

TEST_F(WatchNodeTest, AChaserWatchIsTrueWhileAnOfficerOfGroupZeroIsWithinTheVolumesRadius)
{
    // Two watches on the same volume differ just in the chaser type, so the second proves that the
    // type is looked at: it stays false with the officer well inside the radius.
    ASSERT_NE(Build({CylinderAtOrigin(20.0f, 4.0f)},
                    {NodeRecord("MNTYPE_CHASER_WATCH", {EnumProperty("Chaser Type", 1), ActorProperty("Volume", 0)}),
                     NodeRecord("MNTYPE_CHASER_WATCH", {EnumProperty("Chaser Type", 2), ActorProperty("Volume", 0)})}),
              nullptr);
    m_police.m_hasMember = true;
    // The radius is 20 m around the origin: 25 m is outside it and the 15 m used below is inside.
    m_police.m_member = Vector4{25.0f, 0.0f, 0.0f, 1.0f};
    Node(0)->Start();
    Node(1)->Start();
    EXPECT_FALSE(Node<WatchNode>(0)->GetLastValue()) << "25 m away";
    m_police.m_member = Vector4{15.0f, 0.0f, 0.0f, 1.0f};
    // The officer's new place is seen after one tick.
    Step();
    EXPECT_TRUE(Node<WatchNode>(0)->GetLastValue());
    EXPECT_FALSE(Node<WatchNode>(1)->GetLastValue()) << "other chaser types are false";
}

TEST_F(WatchNodeTest, AProfileWatchComparesEvery120TicksTheMissionsGradeAndTheStory)
{
    // The flags property is given as 0 on purpose. Without it the watches would report at their
    // start and stop, as the profile case in the acceptance table shows, and there would be no
    // later comparison to time.
    ASSERT_NE(Build({}, {NodeRecord("MNTYPE_PLAYER_PROFILE_WATCH", {EnumProperty("Condition", 3), FlagsProperty(0)}),
                         NodeRecord("MNTYPE_PLAYER_PROFILE_WATCH", {EnumProperty("Condition", 6), FlagsProperty(0)}),
                         NodeRecord("MNTYPE_PLAYER_PROFILE_WATCH", {EnumProperty("Condition", 2), FlagsProperty(0)})}),
              nullptr);
    for (const int32_t n : {0, 1, 2})
        Node(n)->Start();
    // The profile changes after Start, so the watches begin false and have something to notice. It
    // answers with a grade for mission 20 alone and with 0 for others, so condition 3 can hold
    // only if the watch asks about that mission.
    m_profile.m_gradedMission = 20;
    m_profile.m_grade = 3;
    m_profile.m_complete = true;
    const int32_t ticks = StepsUntil([&] { return Node<WatchNode>(0)->GetLastValue(); }, 300);
    EXPECT_EQ(ticks, 1) << "the first update compares";
    EXPECT_TRUE(Node<WatchNode>(1)->GetLastValue());
    // Condition 3 holds for grade 3 and not for grade 2, so this drop must turn the watch false,
    // but not before its next comparison.
    m_profile.m_grade = 2;
    // The last comparison was on the first tick, and nothing has been stepped since, so the full
    // interval of 120 ticks is counted.
    EXPECT_EQ(StepsUntil([&] { return !Node<WatchNode>(0)->GetLastValue(); }, 300), 120);
    EXPECT_FALSE(Node<WatchNode>(2)->GetLastValue()) << "condition 2 is always false";
}
} // namespace
