// The garage table's nearest garage and far test, the safehouse's opening, storing and finding
// vehicles in the profile's garage slots, and slots from a save that hold nothing usable.
#include "tests/game/garage/GarageFixture.h"

#include "game/garage/GarageTable.h"
#include "game/garage/VehiclePartEvent.h"
#include "vehicles/bodies/VehicleMessage.h"

#include <functional>
#include <vector>

namespace
{
// Pairs a case name with a callback, and the table below holds one row per behaviour of the garage
// data. TEST_P at the end runs a single row by handing its fixture to the callback, and the row's
// name becomes the test's name, so it must be unique and made of letters, digits or underscores.
// Each row gets a newly built fixture with a fresh garage block, an empty mission tree and all
// features on, so rows don't depend on their order.
struct DataCase
{
    const char* m_name;
    std::function<void(GarageFixture&)> m_check;
};

class GarageDataTest : public GarageFixture, public ::testing::WithParamInterface<DataCase>
{
public:
    using GarageFixture::MakeVehicle;
    using GarageFixture::PutSlot;
    using GarageFixture::SlotWord;
    MemoryGarageAccount& Account() { return m_account; }
    StatusTree& Tree() { return *m_tree; }
};

// The callbacks are typed on the base fixture, so this casts down to reach Account() and Tree().
// The cast is unchecked and holds because TEST_P passes its own object, which derives from
// GarageDataTest.
GarageDataTest& Of(GarageFixture& fixture)
{
    return static_cast<GarageDataTest&>(fixture);
}

// Moves a point in the ground plane only: the height is kept and w is set to 1.
Vector4 Offset(const Vector4& p, float dx, float dz)
{
    return Vector4{p.x + dx, p.y, p.z + dz, 1.0f};
}

// Replaces the whole status map, so missions 26 and 28 are absent and read as -1. The safehouse
// still opens when the three listed missions have status 3.
void OpenSafehouse(StatusTree& tree, int32_t lastStatus)
{
    tree.m_statuses = {{25, 3}, {27, 3}, {29, lastStatus}};
}

const DataCase kDataCases[] = {
    {"EqualDistancesToGaragesZeroAndOneGiveTheLaterOne",
     [](GarageFixture&) {
         // The midpoint is equally far from both garages, so the answer 1 shows that a tie goes to
         // the higher index.
         const Vector4 a = GarageData::GetGaragePosition(0);
         const Vector4 b = GarageData::GetGaragePosition(1);
         const Vector4 middle{(a.x + b.x) / 2.0f, a.y, (a.z + b.z) / 2.0f, 1.0f};
         bool far = false;
         EXPECT_EQ(GarageData::FindNearestGarage(middle, far), 1);
         EXPECT_TRUE(far);
     }},
    {"NineMetresFromGarageTwoIsNearElevenFromEveryGarageIsFar",
     [](GarageFixture&) {
         // The flag starts at the opposite of the expected value, so the check fails if the call
         // doesn't write it.
         bool far = true;
         EXPECT_EQ(GarageData::FindNearestGarage(Offset(GarageData::GetGaragePosition(2), 9.0f, 0.0f), far), 2);
         EXPECT_FALSE(far);
         // Being far doesn't suppress the index: at 11 metres garage 2 is still returned, with the
         // flag set.
         EXPECT_EQ(GarageData::FindNearestGarage(Offset(GarageData::GetGaragePosition(2), 0.0f, -11.0f), far), 2);
         EXPECT_TRUE(far);
         EXPECT_EQ(GarageData::FindNearestGarage(Offset(GarageData::GetGaragePosition(0), 11.0f, 0.0f), far), 0);
         EXPECT_TRUE(far);
     }},
    {"TheSafehouseCountsOnlyOnceMissions25To29AreComplete",
     [](GarageFixture& fixture) {
         const Vector4 safehouse = GarageData::GetGaragePosition(GarageTable::kSafehouse);
         // Status 2 and status -1 must both leave the safehouse shut. Even a point exactly on it
         // then gets an ordinary garage, with far set.
         for (const int32_t last : {2, -1})
         {
             OpenSafehouse(Of(fixture).Tree(), last);
             bool far = false;
             const int32_t nearest = GarageData::FindNearestGarage(safehouse, far);
             EXPECT_LT(nearest, GarageTable::kSafehouse);
             EXPECT_TRUE(far);
             EXPECT_FALSE(GarageData::IsSafehouseOpen());
         }
         OpenSafehouse(Of(fixture).Tree(), 3);
         bool far = true;
         EXPECT_EQ(GarageData::FindNearestGarage(safehouse, far), GarageTable::kSafehouse);
         EXPECT_FALSE(far);
     }},
    {"EveryExitLiesOnTheRingRoadsCentreLineOrAtTheSafehouse",
     [](GarageFixture&) {
         // The loop stops before the safehouse, whose exit isn't on the ring. For the others one
         // coordinate must be exactly 424 or -424.
         for (int32_t garage = 0; garage < GarageTable::kSafehouse; ++garage)
         {
             const Vector4 exit = GarageData::GetVehicleExitPosition(garage);
             EXPECT_TRUE(std::fabs(exit.x) == 424.0f || std::fabs(exit.z) == 424.0f) << garage;
         }
         EXPECT_STREQ(GarageData::GetGarageName(0), "northpoint");
         // The two headings differ in unit: the vehicle exit's is in radians, the garage's own in
         // degrees.
         EXPECT_FLOAT_EQ(GarageData::GetVehicleExitHeading(1), -GarageTable::kPi / 2.0f);
         EXPECT_FLOAT_EQ(GarageData::GetGarageHeading(2), 90.0f);
     }},
    {"StoringAModelInSlot40WithSlot3EmptyChangesNothing",
     [](GarageFixture& fixture) {
         Of(fixture).PutSlot(40, 12);
         const std::vector<uint8_t> before = Of(fixture).Account().m_block;
         GarageData::StoreVehicle(12);
         // The low 12 bits are the model and the bits above them the body variant, so (3 << 12) |
         // 12 = 12300 is still model 12 and counts as stored already.
         GarageData::StoreVehicle((3u << 12) | 12u);
         EXPECT_EQ(Of(fixture).Account().m_block, before);
     }},
    {"StoringIntoAFullGarageChangesNothing",
     [](GarageFixture& fixture) {
         // The slots hold only models 0 to 49, so 55 is no duplicate and is turned away for lack
         // of room alone.
         for (int slot = 1; slot <= 127; ++slot)
             Of(fixture).PutSlot(slot, uint32_t(slot % 50));
         const std::vector<uint8_t> before = Of(fixture).Account().m_block;
         GarageData::StoreVehicle(55);
         EXPECT_EQ(Of(fixture).Account().m_block, before);
     }},
    {"StoringResetsTheFirstEmptySlotAndItsSnapshotHeader",
     [](GarageFixture& fixture) {
         Of(fixture).PutSlot(1, 5);
         uint8_t* const slot2 = Of(fixture).Account().m_block.data() + GarageLayout::SlotOffset(2);
         // The filler makes stale bytes visible: the header and byte 20 can only match if storing
         // rewrote them.
         std::memset(slot2 + GarageLayout::kSnapshot, 0x5A, GarageLayout::kSnapshotSize);
         GarageData::StoreVehicle(7);
         EXPECT_EQ(Of(fixture).SlotWord(2), 7u);
         const uint8_t header[10] = {4, 12, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0};
         EXPECT_EQ(std::memcmp(slot2 + GarageLayout::kSnapshot, header, sizeof header), 0);
         EXPECT_EQ(slot2[GarageLayout::kSnapshot + 20], 0);
     }},
    {"FindStoredVehicleFindsABodyVariantAndIgnoresSlotZero",
     [](GarageFixture& fixture) {
         Of(fixture).PutSlot(0, 12);
         // 0 is the answer for a model that isn't found, which is why slot 0 can't be reported as
         // a match.
         EXPECT_EQ(GarageData::FindStoredVehicle(12), 0);
         Of(fixture).PutSlot(7, (2u << 12) | 12u);
         EXPECT_EQ(GarageData::FindStoredVehicle(12), 7);
         EXPECT_EQ(GarageData::FindStoredVehicle((4u << 12) | 12u), 7);
         EXPECT_EQ(GarageData::FindStoredVehicle(13), 0);
     }},
    {"TheAllVehiclesStoresFillTo127InModelOrder",
     [](GarageFixture& fixture) {
         // Models 10-29 stored already, spread over the slots; then the 150 models of a package in
         // model order: the free slots take 0-9 and 30-126, in slot order, and 127-149 find none.
         std::set<int> taken;
         // Fills slots 1, 7, 13 and so on up to 115, which leaves 127 - 20 = 107 free.
         for (int i = 0; i < 20; ++i)
         {
             Of(fixture).PutSlot(1 + i * 6, uint32_t(10 + i));
             taken.insert(1 + i * 6);
         }
         for (uint32_t model = 0; model < 150; ++model)
             GarageData::StoreVehicle(model);
         std::vector<uint32_t> added;
         for (int slot = 1; slot <= 127; ++slot)
         {
             if (!taken.contains(slot))
                 added.push_back(Of(fixture).SlotWord(slot));
         }
         std::vector<uint32_t> expected;
         // Gives 10 models below 10 and 97 from 30 to 126, together the 107 free slots.
         for (uint32_t model = 0; model < 127; ++model)
         {
             if (model < 10 || model >= 30)
                 expected.push_back(model);
         }
         EXPECT_EQ(added, expected);
     }},
    {"SlotsPastTheModelTableOrOfAnotherKindCountAsEmptyAndAreKept",
     [](GarageFixture& fixture) {
         // 4000 fits in the 12 model bits, so it isn't cut down to another model; it fails because
         // the fixture's table ends at 199.
         Of(fixture).PutSlot(1, 4000);
         Of(fixture).PutSlot(2, 12, 5);
         const std::vector<uint8_t> before = Of(fixture).Account().m_block;
         EXPECT_EQ(GarageData::FindStoredVehicle(12), 0);
         EXPECT_EQ(GarageData::FindStoredVehicle(4000), 0);
         // Slots 1 and 2 count as empty in a search but aren't free to write, so the model goes to
         // slot 3.
         GarageData::StoreVehicle(12);
         EXPECT_EQ(Of(fixture).SlotWord(3), 12u) << "stored in the first slot that is really empty";
         EXPECT_EQ(std::memcmp(Of(fixture).Account().m_block.data() + GarageLayout::SlotOffset(1),
                               before.data() + GarageLayout::SlotOffset(1), 2 * GarageLayout::kSlotSize),
                   0);
     }},
    {"TheFeatureMaskAndTheTeleportRequest",
     [](GarageFixture&) {
         EXPECT_EQ(GarageData::GetFeatureMask(), 1023u);
         GarageData::SetFeature(GarageData::kFeaturePaint | GarageData::kFeatureRepair, false);
         EXPECT_FALSE(GarageData::HasFeature(GarageData::kFeaturePaint));
         // HasFeature is true when at least one of the given bits is on: paint is off here, but
         // the test run is on.
         EXPECT_TRUE(GarageData::HasFeature(GarageData::kFeaturePaint | GarageData::kFeatureTestRun));
         GarageData::SetFeature(GarageData::kFeatureRepair, true);
         EXPECT_EQ(GarageData::GetFeatureMask(), 1023u & ~GarageData::kFeaturePaint);
         GarageData::EnableAllFeatures();
         EXPECT_EQ(GarageData::GetFeatureMask(), 1023u);
         GarageData::SetTeleportRequest(2);
         EXPECT_EQ(GarageData::GetTeleportRequest(), 2);
         // A refused request doesn't leave the earlier 2 in place; it reads back as -1.
         GarageData::SetTeleportRequest(7);
         EXPECT_EQ(GarageData::GetTeleportRequest(), -1);
     }},
    {"APartEventIsKind26WithItsValuesInOrder",
     [](GarageFixture&) {
         VehiclePartEvent event;
         event.Init(3, 0.25f, 0.5f, 9, 1);
         VehicleMessage message;
         event.WriteMessage(message);
         EXPECT_EQ(message.m_kind, 26);
         EXPECT_EQ(message.GetWord(1), 3u);
         EXPECT_FLOAT_EQ(message.GetFloat(2), 0.25f);
         EXPECT_FLOAT_EQ(message.GetFloat(3), 0.5f);
         EXPECT_EQ(message.GetWord(4), 9u);
         EXPECT_EQ(message.GetWord(5), 1u);
     }},
    {"APartEventForAPartTheModelLacksSendsNothing",
     [](GarageFixture& fixture) {
         // This vehicle's definition is given a model id and no nodes, so part 36 can't be found
         // in it.
         GarageTestVehicle& vehicle = Of(fixture).MakeVehicle(12);
         GarageData::SendPartEvent(&vehicle, 36, 1.0f);
         GarageData::SendPartEvent(nullptr, 36, 1.0f);
         EXPECT_TRUE(vehicle.m_messageKinds.empty());
     }},
    {"APartEventReachesAFlaggedPartAsKind26",
     [](GarageFixture& fixture) {
         // A root, the rear bumper (part 0, flagged) and the bonnet (part 1, not flagged).
         VehicleModelSpec spec;
         spec.m_modelId = 12;
         spec.m_nodes = {VehicleModelNodeSpec{.m_kind = 0, .m_id = 1},
                         VehicleModelNodeSpec{.m_kind = 1, .m_id = 36, .m_parent = 0, .m_part = 0, .m_flagBits = 1},
                         VehicleModelNodeSpec{.m_kind = 1, .m_id = 4, .m_parent = 0, .m_part = 1}};
         // The nodes' m_part values 0 and 1 index this list, so it needs two entries.
         spec.m_parts.resize(2);
         GarageTestVehicle vehicle;
         vehicle.m_definition = &fixture.m_scope.Initialise(spec);
         // Stops the case if the bumper isn't in the definition, since the checks below depend on
         // it.
         ASSERT_GE(vehicle.m_definition->FindPartIndex(1, 36), 0);
         // The unflagged part goes first, while the message list is still empty, so that the final
         // list holds the bumper's message alone.
         GarageData::SendPartEvent(&vehicle, 4, 1.0f);
         EXPECT_TRUE(vehicle.m_messageKinds.empty()) << "the bonnet is not flagged";
         GarageData::SendPartEvent(&vehicle, 36, 0.75f);
         EXPECT_EQ(vehicle.m_messageKinds, std::vector<int32_t>{26});
     }},
};
} // namespace

TEST_P(GarageDataTest, Case)
{
    GetParam().m_check(*this);
}

INSTANTIATE_TEST_SUITE_P(Data, GarageDataTest, ::testing::ValuesIn(kDataCases),
                         [](const ::testing::TestParamInfo<DataCase>& param) { return param.param.m_name; });
