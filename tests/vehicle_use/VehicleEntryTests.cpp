// The vehicle providers and the choice of a vehicle to enter, over demo cars standing in an empty
// physics world and offered as the missions' vehicles: the nearest within reach and height, the
// lower summed index of equal distances, and the seat by the side the character stands on; and
// the sum over the traffic, the missions and the police in that order, each taking its own.
#include "ai/pursuit/manager/MissionVehicleProviderService.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceTable.h"
#include "tools/content/DemoVehicleData.h"
#include "tests/support/ServiceRegistryScope.h"
#include "tests/support/characters/IdleCharacter.h"
#include "tests/vehicle_use/SeatVehicleFixture.h"
#include "vehicle_use/VehicleEntryChoice.h"
#include "world/seams/SimulationSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
/// An idle character in a seat.
class SeatedCharacter final : public IdleCharacter
{
public:
    // Seat type 0 is the wheel's seat in these tests, so a character of this class fits the place
    // it is given through SetOccupantAtWheel.
    int32_t GetSeatType() const override { return 0; }
};

/// The demo cars as the missions' vehicles behind service 111.
class VehicleEntryFixture : public SeatVehicleFixture
{
protected:
    // The missions service goes into the table and the provider's creator is registered before the
    // provider is created. The provider then comes into being with the missions as its one filled
    // source; a derived fixture adds the traffic and the police afterwards.
    VehicleEntryFixture()
    {
        ServiceTable[EWorldService_MissionVehicleProvider] = &m_missions;
        RegisterService(&CreateOnHeap<AllVehiclesProvider>, EWorldService_AllVehiclesProvider);
        CreateVehicleProvider();
    }
    // Takes things down in the reverse order: the provider goes first, while the missions entry it
    // draws on still stands in the table.
    ~VehicleEntryFixture() override
    {
        ReleaseVehicleProvider();
        // The table outlives the fixture and m_missions is destroyed right after this body, so an
        // entry left here would point at a dead object in the next test.
        ServiceTable[EWorldService_MissionVehicleProvider] = nullptr;
    }
    // Places a car and puts it on the missions' list. PlaceCar alone offers nothing: a car counts
    // for the provider once some source lists it.
    StandardVehicle& Offer(const Vector4& position)
    {
        StandardVehicle& car = PlaceCar(position);
        EXPECT_TRUE(m_missions.Add(&car, this));
        return car;
    }

    // Declared ahead of the missions service, so it is destroyed after it.
    ServiceRegistryScope m_registry;
    MissionVehicleProviderService m_missions;
};
} // namespace

// Covers the limits of the search one by one: the reach, the speed and the height are each tested
// at a value where that limit alone can refuse the car.
TEST_F(VehicleEntryFixture, TheNearestWithinReachAndHeightIsChosenTheLowerIndexOfEqualDistances)
{
    ASSERT_NE(GetVehicleProvider(), nullptr);
    AllVehiclesProvider& all = *GetVehicleProvider();
    const PlacedIdleCharacter character({0.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(all.GetCount(), 0u);
    EXPECT_EQ(all.FindNearestEnterable(&character, 4.0f, 1.0f), nullptr) << "no sources, no vehicle";

    StandardVehicle& east = Offer({3.0f, 0.0f, 0.0f, 1.0f});
    StandardVehicle& west = Offer({-3.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(all.GetCount(), 2u);
    EXPECT_FLOAT_EQ(all.GetEntryReach(), 4.0f);
    // Both cars stand 3.0 away; the east one was added first and so has index 0.
    EXPECT_EQ(all.FindNearestEnterable(&character, 4.0f, 1.0f), &east) << "equal distances: the lower index";
    // The reach is a strict bound: a distance of 3.0 is not below a reach of 3.0, though the same
    // cars were found with 4.0.
    EXPECT_EQ(all.FindNearestEnterable(&character, 3.0f, 1.0f), nullptr) << "exactly at the reach: not";
    EXPECT_EQ(FindEnterableVehicle(all, character, 4.0f, 0.0f, 3.0f), nullptr) << "standing still is not below 0";
    // The west car is there as the rival at equal distance and is not looked at by name, so the
    // cast keeps the compiler from warning.
    static_cast<void>(west);

    // Height: exactly 3.0 above qualifies, more does not.
    m_missions.Clear();
    // The earlier cars were taken off the list first; at 3.0 they would otherwise compete with
    // this one.
    StandardVehicle& above = Offer({0.0f, 3.0f, 0.0f, 1.0f});
    EXPECT_EQ(FindEnterableVehicle(all, character, 4.0f, 1.0f, 3.0f), &above);
    m_missions.Clear();
    // At 3.01 above, the car is still inside the reach of 4.0, so the refusal can come from the
    // height limit of 3.0 alone.
    Offer({0.0f, 3.01f, 0.0f, 1.0f});
    EXPECT_EQ(FindEnterableVehicle(all, character, 4.0f, 1.0f, 3.0f), nullptr);
}

// Walks a character round one standing car and checks the seat that its place gives, first through
// the whole choice and then through the seat rule alone.
TEST_F(VehicleEntryFixture, TheSideGivesTheSeatAndTheFrontWedgeNone)
{
    // The car faces +z; its wheel's seat and door are on +x.
    StandardVehicle& car = Offer({0.0f, 0.5f, 0.0f, 1.0f});
    const struct
    {
        const char* m_name;
        Vector4 m_place;
        // Null marks a row in which no vehicle may be chosen.
        VehicleBody* m_vehicle;
        int32_t m_seat;
    } cases[] = {
        {"beside the +x side", {1.9f, 0.0f, 0.2f, 1.0f}, &car, 0},
        {"beside the -x side", {-1.9f, 0.0f, 0.2f, 1.0f}, &car, 1},
        {"straight in front", {0.0f, 0.0f, 3.2f, 1.0f}, nullptr, -1},
        {"behind, no rear doors", {0.0f, 0.0f, -3.2f, 1.0f}, nullptr, -1},
    };
    for (const auto& c : cases)
    {
        const PlacedIdleCharacter character(c.m_place);
        const VehicleEntryChoice choice = FindVehicleToEnter(&character, false, true, true, true);
        EXPECT_EQ(choice.m_vehicle, c.m_vehicle) << c.m_name;
        // The seat is compared when a vehicle is expected; the -1 of the other rows is a filler
        // and is not checked here.
        if (c.m_vehicle != nullptr)
        {
            EXPECT_EQ(choice.m_seatType, c.m_seat) << c.m_name;
        }
    }
    // Behind the car the rear test gives seat 6 or 7 when the rear is allowed, and without it none.
    EXPECT_EQ(SeatTypeFromPlace({0.3f, 0.0f, -3.2f, 1.0f}, car, true, true), 6);
    EXPECT_EQ(SeatTypeFromPlace({-0.3f, 0.0f, -3.2f, 1.0f}, car, true, true), 7);
    // The last argument allows the rear test. The place is the one that gave 6 above, so the flag
    // alone makes the difference.
    EXPECT_EQ(SeatTypeFromPlace({0.3f, 0.0f, -3.2f, 1.0f}, car, true, false), -1);
}

// The same car, driver and place are asked about twice, and the third argument alone changes the
// answer: false accepts a wheel that is taken, true wants it free.
TEST_F(VehicleEntryFixture, AnOccupiedWheelIsStillOfferedAnyOtherOccupiedSeatIsRefused)
{
    StandardVehicle& car = Offer({0.0f, 0.5f, 0.0f, 1.0f});
    SeatedCharacter driver;
    car.SetOccupantAtWheel(&driver, 0);
    // This place is on the wheel's side, so the seat in question is the very one the driver holds.
    const PlacedIdleCharacter beside({1.9f, 0.0f, 0.2f, 1.0f});
    EXPECT_EQ(FindVehicleToEnter(&beside, true, false, true, true).m_vehicle, &car) << "car-jack";
    EXPECT_EQ(FindVehicleToEnter(&beside, true, true, true, true).m_vehicle, nullptr);
    // The driver is a local of this test while the car belongs to the fixture, so the car must let
    // go of it before the test ends.
    car.SetOccupantAtWheel(nullptr, 0);
}

// Checks the speed limit and then the roof rule on one car, with the character at a place that
// gives a seat when the car is upright and still.
TEST_F(VehicleEntryFixture, OnlyACarSlowerThanOneIsOfferedAndOneOnItsRoofByTheTippingRule)
{
    StandardVehicle& car = Offer({0.0f, 0.5f, 0.0f, 1.0f});
    // The last entry belongs to the car placed just above; placing another car first would give
    // the wrong one.
    StandardVehicleTestDynamics& dynamics = *m_dynamics.back();
    const PlacedIdleCharacter beside({1.9f, 0.0f, 0.2f, 1.0f});
    const struct
    {
        float m_speed;
        // The limit is strict: 0.99 is still offered and 1.0 is not.
        VehicleBody* m_vehicle;
    } speeds[] = {{0.0f, &car}, {0.99f, &car}, {1.0f, nullptr}, {6.0f, nullptr}};
    for (const auto& c : speeds)
    {
        dynamics.m_forwardSpeed = c.m_speed;
        EXPECT_EQ(FindVehicleToEnter(&beside, false, true, true, true).m_vehicle, c.m_vehicle) << "speed " << c.m_speed;
    }
    // The loop leaves the speed at 6.0, which would refuse the car by itself and hide what the
    // roof checks below are about.
    dynamics.m_forwardSpeed = 0.0f;

    // On its roof: refused, or the wheel's seat from any side when tipping is allowed.
    dynamics.m_body->SetOrientation(Quaternion::FromAxisAngle(Vector4{0.0f, 0.0f, 1.0f, 0.0f}, 3.14159265f));
    EXPECT_EQ(FindVehicleToEnter(&beside, false, true, true, true).m_vehicle, nullptr);
    // For an upright car this place gives seat 1, as the side test shows; under the tipping rule
    // seat 0 is expected instead.
    const PlacedIdleCharacter otherSide({-1.9f, 0.0f, 0.2f, 1.0f});
    // Passing false as the last argument is what allows the tipped car; the refusal above passed
    // true.
    const VehicleEntryChoice tipped = FindVehicleToEnter(&otherSide, false, true, true, false);
    EXPECT_EQ(tipped.m_vehicle, &car);
    EXPECT_EQ(tipped.m_seatType, 0);
}

// Builds the layout from the demo car, with and without part 59, and stands the character behind
// it a little to either side.
TEST_F(VehicleEntryFixture, BehindALayoutFourCarTheRearSeatNeedsPart59WhenPart54IsMissing)
{
    // The demo car relabelled as layout 4; its boot (part 3) optionally renumbered 59.
    const auto layoutFour = [](bool withPart59) {
        VehicleModelSpec spec = DemoVehicleData::CarModel(DemoVehicleData::kPlayerCarNow);
        // The id of the first node carries the layout number. The spec is a local copy, so the
        // shared demo data stays as it was.
        spec.m_nodes[0].m_id = 4;
        for (VehicleModelNodeSpec& node : spec.m_nodes)
        {
            // A precondition of the test: with a part 54 present the fallback to part 59 would not
            // be what is tried.
            EXPECT_FALSE(node.m_kind == 1 && node.m_id == 54) << "the demo car has no part 54";
            // The boot is found by its part number 3 and only its id changes, so the rest of the
            // node is the same in both variants.
            if (withPart59 && node.m_kind == 1 && node.m_part == 3)
                node.m_id = 59;
        }
        return spec;
    };
    const struct
    {
        bool m_part59;
        float m_side;
        // Part 59 opens one rear seat, 6 on the +x side. The other side gives -1 even with the
        // part, and without the part the +x side gives -1 too.
        int32_t m_seat;
    } cases[] = {{true, 0.3f, 6}, {true, -0.3f, -1}, {false, 0.3f, -1}};
    for (const auto& c : cases)
    {
        // Withdraws the car of the previous case, which was put at the same spot and would tie
        // with the new one.
        m_missions.Clear();
        StandardVehicle& car = Place(layoutFour(c.m_part59), {0.0f, 0.5f, 0.0f, 1.0f});
        ASSERT_TRUE(m_missions.Add(&car, this));
        const PlacedIdleCharacter behind({c.m_side, 0.0f, -3.2f, 1.0f});
        // The rear is allowed for layout 4 whatever the caller asks.
        const VehicleEntryChoice choice = FindVehicleToEnter(&behind, false, true, false, true);
        EXPECT_EQ(choice.m_vehicle, c.m_seat >= 0 ? &car : nullptr) << "part 59 " << c.m_part59 << " side " << c.m_side;
        EXPECT_EQ(choice.m_seatType, c.m_seat) << "part 59 " << c.m_part59 << " side " << c.m_side;
    }
}

namespace
{
/// A source of vehicles as the traffic and the police offer theirs: a list, and the vehicles of
/// it taken and given back.
class ListedVehicles : public VehicleProvider
{
public:
    float GetMaxHeightDifference() const override { return kEntryHeightTolerance; }
    float GetEntryReach() const override { return kDefaultEntryReach; }
    uint32_t GetCount() const override { return uint32_t(m_vehicles.size()); }
    // An index at or past the end gives null, not an error.
    VehicleBody* GetVehicle(uint32_t index) const override
    {
        return index < m_vehicles.size() ? m_vehicles[index] : nullptr;
    }
    VehicleBody* FindNearestEnterable(const CharacterInterface* character, float radius, float maxSpeed) override
    {
        // Runs the shared search over this list alone, with the list's own height limit, so a
        // source can be asked by itself.
        return FindEnterableVehicle(*this, *character, radius, maxSpeed, GetMaxHeightDifference());
    }
    void TakeVehicle(VehicleBody* vehicle) override
    {
        // A vehicle from another source is ignored, so the records show what this source was given
        // of its own.
        if (Owns(vehicle))
            m_taken.push_back(vehicle);
    }
    // Records the vehicle like TakeVehicle and leaves the caller's pointer as it is.
    void ReleaseVehicle(VehicleBody*& vehicle) override
    {
        if (Owns(vehicle))
            m_released.push_back(vehicle);
    }
    // Compares addresses against the present list: a vehicle removed from m_vehicles is no longer
    // owned.
    bool Owns(const VehicleBody* vehicle) const
    {
        return std::find(m_vehicles.begin(), m_vehicles.end(), vehicle) != m_vehicles.end();
    }

    // Plain pointers; the cars belong to the fixture and not to the list.
    std::vector<VehicleBody*> m_vehicles;
    std::vector<VehicleBody*> m_taken;
    std::vector<VehicleBody*> m_released;
};

class ListedTraffic final : public TrafficPopulationService, public ListedVehicles
{
};

class ListedPolice final : public PoliceResponse, public ListedVehicles
{
};

class AllSourcesFixture : public VehicleEntryFixture
{
protected:
    AllSourcesFixture()
    {
        // The object has two bases, so the cast names the service base whose address goes into the
        // table.
        ServiceTable[EWorldService_TrafficPopulation] = static_cast<TrafficPopulationService*>(&m_traffic);
        ServiceTable[EWorldService_PoliceResponse] = static_cast<PoliceResponse*>(&m_police);
    }
    // Runs before the base fixture's destructor, so the traffic and the police leave the table
    // before the provider is released.
    ~AllSourcesFixture() override
    {
        ServiceTable[EWorldService_PoliceResponse] = nullptr;
        ServiceTable[EWorldService_TrafficPopulation] = nullptr;
    }

    ListedTraffic m_traffic;
    ListedPolice m_police;
};
} // namespace

TEST_F(AllSourcesFixture, TrafficMissionAndPoliceVehiclesAreOfferedInThatOrderAndTakenFromTheirOwner)
{
    AllVehiclesProvider& all = *GetVehicleProvider();
    const PlacedIdleCharacter character({0.0f, 0.0f, 0.0f, 1.0f});
    // The cars are placed in the order police, mission, traffic, the reverse of the order expected
    // from the provider, so the order of creation cannot produce the result.
    StandardVehicle& police = PlaceCar({0.0f, 0.0f, -3.0f, 1.0f});
    StandardVehicle& mission = Offer({0.0f, 0.0f, 3.0f, 1.0f});
    StandardVehicle& traffic = PlaceCar({-3.0f, 0.0f, 0.0f, 1.0f});
    m_police.m_vehicles = {&police};
    m_traffic.m_vehicles = {&traffic};

    ASSERT_EQ(all.GetCount(), 3u);
    EXPECT_EQ(all.GetVehicle(0), &traffic);
    EXPECT_EQ(all.GetVehicle(1), &mission);
    EXPECT_EQ(all.GetVehicle(2), &police);
    // With three vehicles the valid indices are 0 to 2; the count itself as an index gives null.
    EXPECT_EQ(all.GetVehicle(3), nullptr);
    EXPECT_EQ(all.FindNearestEnterable(&character, 4.0f, 1.0f), &traffic) << "equal distances: traffic first";
    // Emptying a source moves the later ones down: the mission car now has index 0 and wins the
    // tie against the police car.
    m_traffic.m_vehicles.clear();
    EXPECT_EQ(all.FindNearestEnterable(&character, 4.0f, 1.0f), &mission);
    m_missions.Clear();
    EXPECT_EQ(all.FindNearestEnterable(&character, 4.0f, 1.0f), &police) << "the police car at the kerb";
    EXPECT_EQ(m_police.FindNearestEnterable(&character, 4.0f, 1.0f), &police);

    // The traffic car was taken off the list above and must be back on it, or its source would not
    // count it as its own.
    m_traffic.m_vehicles = {&traffic};
    all.TakeVehicle(&traffic);
    all.TakeVehicle(&police);
    // ReleaseVehicle takes the pointer by reference and needs a named variable to bind to.
    VehicleBody* given = &police;
    all.ReleaseVehicle(given);
    EXPECT_EQ(m_traffic.m_taken, (std::vector<VehicleBody*>{&traffic}));
    EXPECT_EQ(m_police.m_taken, (std::vector<VehicleBody*>{&police}));
    // The police car's release must not reach the traffic.
    EXPECT_TRUE(m_traffic.m_released.empty());
    EXPECT_EQ(m_police.m_released, (std::vector<VehicleBody*>{&police}));
}
