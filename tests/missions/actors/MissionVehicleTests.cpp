// Mission vehicles over the real vehicle system (test bodies on the null backend): what survives
// unlink and link, the offer for entry under the enable flag, the hazard entry, the one freed
// ambient vehicle when the system has none to give, and the streaming area that waits for the ground
// under the vehicle before it links.
#include "core/app/seams/TargetableObject.h"
#include "ai/pursuit/police/PoliceResponseService.h"
#include "missions/actors/MissionEntityTrackerService.h"
#include "missions/actors/MissionVehicle.h"
#include "missions/world/BlipManager.h"
#include "tests/support/characters/IdleCharacter.h"
#include "world/GameWorld.h"
#include "tests/missions/actors/ActorFixtures.h"
#include "vehicles/bodies/VehicleCommands.h"
#include "tests/support/world/InstalledGroundGrid.h"
#include "tests/support/world/LevelGround.h"
#include "tests/support/world/QuietHazardRegistry.h"
#include "tests/vehicles/system/VehicleSystemFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
/// Keeps the vehicles offered for entry.
class RecordingProvider final : public MissionVehicleProvider
{
public:
    bool Add(VehicleBody* vehicle, const void* owner) override
    {
        // Counts the offers ever made and is not lowered by Remove, so a vehicle offered,
        // withdrawn and offered again shows 2 here with one entry in the list.
        ++m_adds;
        m_entries.push_back({vehicle, owner});
        return true;
    }
    bool Remove(VehicleBody* vehicle) override
    {
        // The answer is whether the list got shorter, so withdrawing a vehicle that was not
        // offered gives false.
        const auto before = m_entries.size();
        std::erase_if(m_entries, [&](const auto& entry) { return entry.first == vehicle; });
        return m_entries.size() != before;
    }
    const void* FindOwner(const VehicleBody* vehicle) const override
    {
        // Null stands both for a vehicle that is not listed and for one listed without an owner.
        // The tests here expect the mission vehicle itself as the owner, so a null means it is not
        // offered.
        for (const auto& [listed, owner] : m_entries)
            if (listed == vehicle)
                return owner;
        return nullptr;
    }
    std::vector<std::pair<VehicleBody*, const void*>> m_entries;
    int m_adds = 0;
};

class RecordingHazards final : public QuietHazardRegistry
{
public:
    void Register(const HazardEntry& entry) override { m_entries.push_back(entry); }
    // Erases by equality, so the vehicle has to withdraw an entry equal to the one it registered.
    // One with another object or kind would leave the old entry in the list, and the tests would
    // find it.
    void Unregister(const HazardEntry& entry) override { std::erase(m_entries, entry); }
    std::vector<HazardEntry> m_entries;
};

/// Ambient traffic of the vehicles it is given, one given up when asked.
class AmbientTraffic final : public TrafficPopulationService
{
public:
    class Agent final : public TargetableObject
    {
    public:
        // Every agent answers the same place, so distance cannot decide which of them is given up.
        Vector4 GetTargetPosition() const override { return {}; }
        VehicleBody* GetTargetVehicle() const override { return m_vehicle; }
        VehicleBody* m_vehicle = nullptr;
    };
    uint32_t GetAgentCount() const override { return uint32_t(m_agents.size()); }
    // Points into the vector, so the pointer is good only until an agent is added or removed.
    // There is no range check, and n must be below GetAgentCount.
    TargetableObject* GetAgent(uint32_t n) override { return &m_agents[n]; }
    void RemoveAgentOfVehicle(VehicleBody* vehicle) override
    {
        ++m_removed;
        std::erase_if(m_agents, [&](const Agent& agent) { return agent.m_vehicle == vehicle; });
        // Removing the agent alone would free nothing. Giving its body back to the vehicle system
        // is what makes room for the mission vehicle's second try.
        VehicleSystem::Get()->Release(vehicle);
    }
    std::vector<Agent> m_agents;
    int m_removed = 0;
};

/// The player, whose character sits in a vehicle or stands on foot.
class SeatablePlayer final : public PlayerObject
{
public:
    class Seated final : public IdleCharacter
    {
    public:
        VehicleBody* GetCurrentVehicle() const override { return m_vehicle; }
        // Null means on foot. A test sets it directly, without any entering or leaving.
        VehicleBody* m_vehicle = nullptr;
    };
    CharacterInterface* GetCharacter() override { return &m_character; }
    Seated m_character;
};

class MissionVehicleTest : public VehicleSystemFixture
{
protected:
    // Installs the services in the constructor, after the base fixture has been built, so a
    // derived fixture can add its own services on top in the same way.
    MissionVehicleTest()
    {
        m_clock = GameClock{0.0f, 0};
        ServiceTable[EService_GameClock] = &m_clock;
        ServiceTable[EService_SpoolableResourceManager] = &m_spooler;
        ServiceTable[EWorldService_MissionVehicleProvider] = static_cast<MissionVehicleProvider*>(&m_provider);
        ServiceTable[EWorldService_HazardRegistry] = static_cast<HazardRegistry*>(&m_hazards);
        // Comes last, so that the services are in the table before a mission can ask for them.
        m_missions = std::make_unique<MissionSystemService>();
    }
    ~MissionVehicleTest() override
    {
        // Missions go first: an instance that still has a linked vehicle withdraws its offer and
        // its hazard as it goes, and needs both services in the table for that.
        m_missions.reset();
        // Only one test installs traffic, and it is a local of that test, so the entry would
        // otherwise point at a dead object in the next one.
        ServiceTable[EWorldService_TrafficPopulation] = nullptr;
        ServiceTable[EWorldService_HazardRegistry] = nullptr;
        ServiceTable[EWorldService_MissionVehicleProvider] = nullptr;
        ServiceTable[EService_SpoolableResourceManager] = nullptr;
        ServiceTable[EService_GameClock] = nullptr;
    }

    /// A mission vehicle of the test car made by its instance, not yet linked.
    MissionVehicle* MakeVehicle(std::vector<MissionPropertySpec> more = {})
    {
        MissionSpec spec;
        // The test in which the mission ends under the player deactivates it by this same number,
        // so the two have to change together.
        spec.m_id = 21;
        spec.m_actors = {VehicleRecord(ESystemTestModel_Car, std::move(more))};
        std::vector<uint8_t> data;
        std::string error;
        EXPECT_TRUE(MissionFileWriter::Write(spec, data, error)) << error;
        // The mission is attached to this buffer by address. Moving it into the fixture keeps it
        // there for the whole test, and later growth of m_data leaves the buffer where it is.
        m_data.push_back(std::move(data));
        auto* const mission = static_cast<MissionInstance*>(m_missions->CreateChunkResource());
        if (mission == nullptr)
            return nullptr;
        EXPECT_EQ(mission->Attach(m_data.back().data(), m_data.back().size()), EMissionFileFault_None);
        m_missions->ActivateAll();
        auto* const instance = static_cast<VehicleInstance*>(mission->Actors().GetInstance(0));
        return instance != nullptr ? static_cast<MissionVehicle*>(instance->CreateWorldObject()) : nullptr;
    }

    long Requests(int kind, uint16_t id) const
    {
        // Counts the requests that the spooler lists at the moment. A model still held by someone
        // shows as 1, and the count falls to 0 once it is let go.
        return std::count_if(m_spooler.GetRequests().begin(), m_spooler.GetRequests().end(),
                             [&](const LeastSpooler::Request& r) { return r.m_kind == kind && r.m_id == id; });
    }

    GameClock m_clock{};
    LeastSpooler m_spooler;
    RecordingProvider m_provider;
    RecordingHazards m_hazards;
    std::unique_ptr<MissionSystemService> m_missions;
    std::vector<std::vector<uint8_t>> m_data;
};
} // namespace

TEST_F(MissionVehicleTest, UnlinkAndLinkKeepThePlaceAndTheDamageState)
{
    MissionVehicle* const vehicle = MakeVehicle();
    ASSERT_NE(vehicle, nullptr);
    EXPECT_FLOAT_EQ(vehicle->GetWidth(), 2.0f) << "the default size while unlinked";
    ASSERT_TRUE(vehicle->Link());
    auto* const body = static_cast<SystemTestBody*>(vehicle->GetBody());
    ASSERT_NE(body, nullptr);
    EXPECT_NEAR(body->m_position.x, 4.0f, 1e-4f);
    EXPECT_NEAR(body->m_position.z, -416.0f, 1e-4f);
    ASSERT_EQ(m_hazards.m_entries.size(), 1u);
    EXPECT_EQ(m_hazards.m_entries[0].m_kind, EHazardKind_Vehicle);
    // The cast matters, because the hazard keeps a pointer to the PositionedObject part of the
    // body, whose address can differ from that of the body itself.
    EXPECT_EQ(m_hazards.m_entries[0].m_object, static_cast<PositionedObject*>(body));
    EXPECT_EQ(vehicle->QueryInterface(EInterfaceKind_Positioned), static_cast<PositionedObject*>(body));

    // Damaged and moved while linked.
    body->m_state = {7, 1, 2, 3};
    // Written straight into the body, as driving would change it. Unlink has to read the state and
    // place from the body before giving it up, or the next link would start at (4, -416)
    // undamaged.
    body->m_position = Vector4{10.0f, 0.5f, -400.0f, 1.0f};
    vehicle->Unlink();
    EXPECT_EQ(vehicle->GetBody(), nullptr);
    EXPECT_TRUE(m_hazards.m_entries.empty());
    // The mode tells which way the damage goes next: after an unlink the kept state waits to be
    // given back to a new body, and once linked again the vehicle is back to capturing.
    EXPECT_EQ(vehicle->GetDamageMode(), MissionVehicleBase::EDamageMode_GiveBack);
    auto* const locatable = static_cast<LocatableInterface*>(vehicle->QueryInterface(EInterfaceKind_Locatable));
    ASSERT_NE(locatable, nullptr);
    // With no body left, the place comes from what the vehicle kept at the unlink.
    EXPECT_FLOAT_EQ(locatable->GetPosition().x, 10.0f);

    ASSERT_TRUE(vehicle->Link());
    auto* const again = static_cast<SystemTestBody*>(vehicle->GetBody());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->m_state, (std::vector<uint8_t>{7, 1, 2, 3})) << "the damage state is given back";
    EXPECT_NEAR(again->m_position.x, 10.0f, 1e-4f);
    EXPECT_NEAR(again->m_position.z, -400.0f, 1e-4f);
    EXPECT_EQ(vehicle->GetDamageMode(), MissionVehicleBase::EDamageMode_Capture);
}

namespace
{
/// One thing the mission sets on its vehicle: the keys it is set by, what is done to the first
/// body, and what every body (and the vehicle while it has none) shows of it.
struct KeptCase
{
    const char* m_name;
    std::vector<MissionPropertySpec> m_properties;
    // Plain function pointers, so the lambdas in the table must not capture anything. Whatever
    // they need comes in through their parameters.
    void (*m_whileLinked)(MissionVehicle& vehicle, SystemTestBody& body);
    // Run on the first body and again on the second, so it must hold for both. A value changed by
    // m_whileLinked belongs in m_checkUnlinked instead.
    void (*m_check)(const MissionVehicle& vehicle, SystemTestBody& body, const PoliceResponseService& police);
    void (*m_checkUnlinked)(const MissionVehicle& vehicle);
};

// gtest finds this by argument-dependent lookup and prints the case's name where it would
// otherwise dump the bytes of the struct. It has to stay in the same namespace as KeptCase.
void PrintTo(const KeptCase& c, std::ostream* out)
{
    *out << c.m_name;
}

void Nothing(MissionVehicle&, SystemTestBody&)
{
}
void NothingUnlinked(const MissionVehicle&)
{
}

bool PartSwung(const SystemTestBody& body, uint32_t part)
{
    // Kinds and parts are parallel lists, so index n of one belongs to index n of the other. One
    // message of kind 6 that names the part is enough.
    for (size_t n = 0; n < body.m_messageKinds.size(); ++n)
        if (body.m_messageKinds[n] == 6 && body.m_messageParts[n] == part)
            return true;
    return false;
}

// Each row runs through link, unlink and link again. Rows that leave a property out check the
// default: no felony set means none at the police, and no bullet softness leaves that limit at 1.
// A new row needs its five members in this order, with Nothing or NothingUnlinked where there is
// no step to take.
const KeptCase kKeptCases[] = {
    {"TintThree",
     {Property("Tint Value", EPropertyType_Integer, ValueBytes<int32_t>(3))},
     Nothing,
     [](const MissionVehicle&, SystemTestBody& body, const PoliceResponseService&) { EXPECT_EQ(body.GetPaint(), 3); },
     NothingUnlinked},
    {"NoTintLeavesTheBodysPaint",
     {Property("Tint Value", EPropertyType_Integer, ValueBytes<int32_t>(-1))},
     Nothing,
     [](const MissionVehicle&, SystemTestBody& body, const PoliceResponseService&) { EXPECT_EQ(body.GetPaint(), 0); },
     NothingUnlinked},
    {"RandomTintIsTheBodys",
     {FlagsProperty(1u | VehicleInstance::EFlag_RandomTint)},
     Nothing,
     [](const MissionVehicle& vehicle, SystemTestBody& body, const PoliceResponseService&) {
         // The tint is random, so no fixed number can be expected. It has to be a real one, 0 or
         // more, and the body has to wear the one the settings hold, also after the second link.
         EXPECT_GE(vehicle.Settings().m_tint, 0);
         EXPECT_EQ(body.GetPaint(), vehicle.Settings().m_tint);
     },
     NothingUnlinked},
    {"ImpactSoftness",
     {ScalarProperty("Impact Softness", 0.25f)},
     Nothing,
     [](const MissionVehicle&, SystemTestBody& body, const PoliceResponseService&) {
         // The limits are read by index: 0 is the impact softness, 1 the explosion softness, 3 the
         // impact fragility and 4 the bullet softness.
         EXPECT_FLOAT_EQ(body.GetLimitOf(0), 0.25f);
     },
     NothingUnlinked},
    {"ExplosionSoftness",
     {ScalarProperty("Explosion Softness", 0.5f)},
     Nothing,
     [](const MissionVehicle&, SystemTestBody& body, const PoliceResponseService&) {
         EXPECT_FLOAT_EQ(body.GetLimitOf(1), 0.5f);
     },
     NothingUnlinked},
    {"ImpactFragility",
     {ScalarProperty("Impact Fragility", 0.75f)},
     Nothing,
     [](const MissionVehicle&, SystemTestBody& body, const PoliceResponseService&) {
         EXPECT_FLOAT_EQ(body.GetLimitOf(3), 0.75f);
     },
     NothingUnlinked},
    {"BulletSoftness",
     {ScalarProperty("Bullet Softness", 0.3f)},
     Nothing,
     [](const MissionVehicle&, SystemTestBody& body, const PoliceResponseService&) {
         EXPECT_FLOAT_EQ(body.GetLimitOf(4), 0.3f);
     },
     NothingUnlinked},
    {"MissingBulletSoftnessKeepsOne",
     {},
     Nothing,
     [](const MissionVehicle&, SystemTestBody& body, const PoliceResponseService&) {
         EXPECT_FLOAT_EQ(body.GetLimitOf(4), 1.0f);
     },
     NothingUnlinked},
    {"FelonyZeroRegistersNothing",
     {},
     Nothing,
     [](const MissionVehicle&, SystemTestBody& body, const PoliceResponseService& police) {
         // The count is the check that matters, since GetFelony answers 0 for a vehicle without an
         // entry just as it would for one registered with felony 0.
         EXPECT_EQ(police.GetVehicleFelonyCount(), 0u);
         EXPECT_FLOAT_EQ(police.GetFelony(&body, 0), 0.0f);
     },
     NothingUnlinked},
    {"FelonyReachesThePolice",
     {ScalarProperty("Initial Felony", 0.5f)},
     Nothing,
     [](const MissionVehicle& vehicle, SystemTestBody& body, const PoliceResponseService& police) {
         EXPECT_FLOAT_EQ(police.GetFelony(&body, 0), 0.5f);
         EXPECT_FLOAT_EQ(vehicle.GetFelony(0), 0.5f);
     },
     [](const MissionVehicle& vehicle) { EXPECT_FLOAT_EQ(vehicle.GetFelony(0), 0.5f); }},
    {"OpenDoors",
     {FlagsProperty(1u | VehicleInstance::EFlag_OpenDoors)},
     Nothing,
     [](const MissionVehicle&, SystemTestBody& body, const PoliceResponseService&) {
         // All six parts have to be swung, on the second body as well. The flags include 1 beside
         // the door flag, so the vehicle is enabled like the others.
         for (const uint32_t part : {31u, 32u, 54u, 55u, 4u, 36u})
             EXPECT_TRUE(PartSwung(body, part)) << "part " << part;
     },
     NothingUnlinked},
    {"ClearedBodyModeBurnsOutQuietly",
     {FlagsProperty(1u | VehicleInstance::EFlag_ClearBodyMode)},
     Nothing,
     [](const MissionVehicle&, SystemTestBody& body, const PoliceResponseService&) {
         // Exactly one, and the same check runs after the second link, so each link sends the
         // message once and a body's log does not carry over to the next.
         EXPECT_EQ(std::count(body.m_messageKinds.begin(), body.m_messageKinds.end(), kMessageBurnOutQuietly), 1);
     },
     NothingUnlinked},
    {"BodyModeKeptSendsNothing",
     {},
     Nothing,
     [](const MissionVehicle&, SystemTestBody& body, const PoliceResponseService&) {
         EXPECT_EQ(std::count(body.m_messageKinds.begin(), body.m_messageKinds.end(), kMessageBurnOutQuietly), 0);
     },
     NothingUnlinked},
    {"DamageValueAnsweredUnlinked",
     {},
     [](MissionVehicle&, SystemTestBody& body) { body.m_damage = 0.4f; },
     [](const MissionVehicle&, SystemTestBody&, const PoliceResponseService&) {},
     [](const MissionVehicle& vehicle) { EXPECT_FLOAT_EQ(vehicle.GetDamageValue(), 0.4f); }},
};

class MissionVehicleKeptTest : public MissionVehicleTest, public ::testing::WithParamInterface<KeptCase>
{
protected:
    MissionVehicleKeptTest() { ServiceTable[EWorldService_PoliceResponse] = static_cast<PoliceResponse*>(&m_police); }
    // Runs before the base destructor, so the missions are still alive when the police leave the
    // table. The test body therefore unlinks the vehicle itself, while the police can still be
    // told.
    ~MissionVehicleKeptTest() override { ServiceTable[EWorldService_PoliceResponse] = nullptr; }
    PoliceResponseService m_police;
};
} // namespace

TEST_P(MissionVehicleKeptTest, WhatTheMissionSetReachesEveryBodyItLinks)
{
    const KeptCase& c = GetParam();
    MissionVehicle* const vehicle = MakeVehicle(c.m_properties);
    ASSERT_NE(vehicle, nullptr);
    ASSERT_TRUE(vehicle->Link());
    auto* body = static_cast<SystemTestBody*>(vehicle->GetBody());
    ASSERT_NE(body, nullptr);
    c.m_check(*vehicle, *body, m_police);
    // Comes after the check, so what it changes cannot disturb the first round. It shows only in
    // the unlinked check that follows.
    c.m_whileLinked(*vehicle, *body);
    vehicle->Unlink();
    c.m_checkUnlinked(*vehicle);
    EXPECT_EQ(m_police.GetVehicleFelonyCount(), 0u) << "nothing left at the police for a body that went";
    ASSERT_TRUE(vehicle->Link());
    // The body has to be fetched again: the earlier pointer belongs to a body that was given up at
    // the unlink.
    body = static_cast<SystemTestBody*>(vehicle->GetBody());
    ASSERT_NE(body, nullptr);
    c.m_check(*vehicle, *body, m_police);
    vehicle->Unlink();
}

INSTANTIATE_TEST_SUITE_P(Kept, MissionVehicleKeptTest, ::testing::ValuesIn(kKeptCases),
                         [](const ::testing::TestParamInfo<KeptCase>& param) {
                             return std::string(param.param.m_name);
                         });

TEST_F(MissionVehicleTest, TheEnableFlagOffersTheLinkedVehicleOnlyOnAChange)
{
    MissionVehicle* const vehicle = MakeVehicle();
    ASSERT_NE(vehicle, nullptr);
    ASSERT_TRUE(vehicle->IsEnabled()) << "flags 1: enabled as it was activated";
    // Two real changes of the flag, off and on again, while there is no body. They must not reach
    // the provider, which has nothing to list yet, and the link below offers the vehicle because
    // the flag ended up set.
    vehicle->SetEnabled(false);
    vehicle->SetEnabled(true);
    EXPECT_EQ(m_provider.m_adds, 0) << "unlinked it only keeps the flag";
    ASSERT_TRUE(vehicle->Link());
    ASSERT_EQ(m_provider.m_entries.size(), 1u);
    // The owner given with the offer is the mission vehicle itself, not the instance that made it.
    EXPECT_EQ(m_provider.FindOwner(vehicle->GetBody()), static_cast<const void*>(vehicle));
    ASSERT_TRUE(vehicle->Link());
    // Link answers true for a vehicle that is already linked and leaves everything as it is.
    EXPECT_EQ(m_provider.m_adds, 1) << "linking a linked vehicle offers it no second time";
    vehicle->SetEnabled(true);
    EXPECT_EQ(m_provider.m_adds, 1) << "the same value twice changes nothing";
    vehicle->SetEnabled(false);
    EXPECT_TRUE(m_provider.m_entries.empty());
    vehicle->SetEnabled(true);
    vehicle->Unlink();
    EXPECT_TRUE(m_provider.m_entries.empty());
}

TEST_F(MissionVehicleTest, WithNoVehicleFreeOneAmbientVehicleIsFreedForOneMoreTry)
{
    MissionVehicle* const vehicle = MakeVehicle();
    ASSERT_NE(vehicle, nullptr);
    std::vector<VehicleBody*> others;
    // Fills the vehicle system with cars standing 10 apart along x. The mission vehicle exists
    // already but has no body, so it takes none of the places.
    for (int32_t n = 0; n < VehicleSystem::kMaxVehicles; ++n)
        if (VehicleBody* const other = Spawn(Vector4{float(n) * 10.0f, 0.0f, 50.0f, 1.0f}))
            others.push_back(other);
    // Without this the test could prove nothing: a single free place would let the first Link
    // succeed without any traffic being asked.
    ASSERT_EQ(int32_t(others.size()), VehicleSystem::kMaxVehicles);

    AmbientTraffic traffic;
    ServiceTable[EWorldService_TrafficPopulation] = static_cast<TrafficPopulationService*>(&traffic);
    EXPECT_FALSE(vehicle->Link()) << "no traffic to give one up";
    EXPECT_EQ(traffic.m_removed, 0);

    // Two agents are offered so that the test can tell one car given up from all of them given up:
    // the count has to fall from 2 to 1.
    traffic.m_agents.resize(2);
    traffic.m_agents[0].m_vehicle = others[3];
    traffic.m_agents[1].m_vehicle = others[4];
    EXPECT_TRUE(vehicle->Link());
    EXPECT_EQ(traffic.m_removed, 1) << "one ambient vehicle, no more";
    EXPECT_EQ(traffic.m_agents.size(), 1u);
    vehicle->Unlink();
}

TEST_F(MissionVehicleTest, AnOfferedVehicleIsWithdrawnWhenItsInstanceGoes)
{
    MissionVehicle* const vehicle = MakeVehicle();
    ASSERT_NE(vehicle, nullptr);
    ASSERT_TRUE(vehicle->Link());
    ASSERT_EQ(m_provider.m_entries.size(), 1u);
    // Destroys the missions with the vehicle still linked. The vehicle pointer is not to be used
    // after this, so the checks look only at what the services recorded.
    m_missions.reset();
    EXPECT_TRUE(m_provider.m_entries.empty());
    EXPECT_TRUE(m_hazards.m_entries.empty());
}

TEST_F(MissionVehicleTest, ABodyTheVehicleSystemLetsGoElsewhereIsWithdrawnAndForgottenItsPlaceKept)
{
    MissionVehicle* const vehicle = MakeVehicle();
    ASSERT_NE(vehicle, nullptr);
    ASSERT_TRUE(vehicle->Link());
    VehicleBody* body = vehicle->GetBody();
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(m_hazards.m_entries.size(), 1u);
    Vector4 place;
    // Read before the release, since the body cannot be asked afterwards.
    body->GetPosition(place);
    VehicleSystem::Get()->Release(body);
    // The release went to the vehicle system and not through the mission vehicle, which still has
    // to learn of it and drop its pointer. Otherwise its next use of the body would read one that
    // is gone.
    EXPECT_EQ(vehicle->GetBody(), nullptr);
    EXPECT_TRUE(m_hazards.m_entries.empty()) << "no hazard left pointing at a vehicle that is gone";
    const Vector4 kept = vehicle->GetPositionAt(0);
    EXPECT_NEAR(kept.x, place.x, 1e-4f);
    EXPECT_NEAR(kept.z, place.z, 1e-4f);
    ASSERT_TRUE(vehicle->Link()) << "the next link takes a new body";
    EXPECT_NE(vehicle->GetBody(), nullptr);
}

TEST_F(MissionVehicleTest, ItsStreamingAreaLinksItOnlyOnceTheGroundUnderItIsLoaded)
{
    MissionVehicle* const vehicle = MakeVehicle();
    ASSERT_NE(vehicle, nullptr);
    ASSERT_TRUE(vehicle->IsInWorld()) << "activated: in its streaming area";
    StreamingAreaLink& area = vehicle->GetStreamingAreaLink();
    ASSERT_NE(area.GetArea(), nullptr);
    {
        // The loaded section lies round the origin, the vehicle's place (4, -416) beyond it.
        const LevelGround elsewhere(0.0f);
        // With the model ready, the missing ground is the only thing left that can hold the area
        // back.
        ASSERT_TRUE(vehicle->IsModelReady());
        EXPECT_FALSE(vehicle->IsGroundReady());
        // A false answer leaves the area to be tried again, and the second block relies on that.
        EXPECT_FALSE(area.Complete()) << "the area waits for the ground";
        EXPECT_EQ(vehicle->GetBody(), nullptr) << "no vehicle made where it would fall";
        EXPECT_TRUE(m_hazards.m_entries.empty());
    }
    {
        // The section under it comes in: the next attempt links it there.
        GroundDataWriter writer(1, 1, -60.0f, -480.0f, 128.0f, 128.0f);
        // The section starts at (-60, -480) and measures 128 each way, so it covers x from -60 to
        // 68 and z from -480 to -352. The vehicle's place, (4, -416), is exactly its middle.
        writer.SetOnePlane(0, writer.AddLevelSurface(0.0f, 1));
        const InstalledGroundGrid under(writer);
        EXPECT_TRUE(vehicle->IsGroundReady());
        ASSERT_TRUE(area.Complete());
        auto* const body = static_cast<SystemTestBody*>(vehicle->GetBody());
        ASSERT_NE(body, nullptr);
        EXPECT_NEAR(body->m_position.x, 4.0f, 1e-4f);
        EXPECT_NEAR(body->m_position.z, -416.0f, 1e-4f);
        EXPECT_EQ(m_hazards.m_entries.size(), 1u);
        // Unlinked inside the block, while the ground it stands on is still installed.
        vehicle->Unlink();
    }
    // Where nothing streams the ground (no ground service), there is none to wait for.
    EXPECT_TRUE(vehicle->IsGroundReady());
}

TEST_F(MissionVehicleTest, TheCarThePlayerSitsInStaysUnderThePlayerAfterItsMissionUntilTheTrackerDisposesOfIt)
{
    struct PlayersWorld
    {
        // Gives the test a world with a player and a tracker of its own, and takes them away again
        // even when an assertion ends the test early.
        PlayersWorld()
        {
            m_world.SetPlayer(&m_player);
            ServiceTable[EWorldService_GameWorld] = &m_world;
            MissionEntityTracker::Set(&m_tracker);
        }
        ~PlayersWorld()
        {
            // The tracker lets go of its vehicles first, while the world and the player are still
            // in place. Only then are the tracker and the world taken out of reach.
            m_tracker.ReleaseAll();
            MissionEntityTracker::Set(nullptr);
            ServiceTable[EWorldService_GameWorld] = nullptr;
            m_world.ClearPlayer();
        }
        GameWorld m_world;
        SeatablePlayer m_player;
        MissionEntityTrackerService m_tracker;
    } players;
    SeatablePlayer& player = players.m_player;
    MissionEntityTrackerService& tracker = players.m_tracker;
    MissionVehicle* const vehicle = MakeVehicle();
    ASSERT_NE(vehicle, nullptr);
    // The tracker is updated once before it is asked, and the vehicle has to be held by then, even
    // before it has a body.
    tracker.Update();
    ASSERT_TRUE(tracker.IsHeld(vehicle));
    ASSERT_TRUE(vehicle->Link());
    VehicleBody* const body = vehicle->GetBody();
    player.m_character.m_vehicle = body;
    // Counts the vehicles within 3 of the car's place, up to the 4 that the array can take. It
    // asks the vehicle system and not the mission vehicle, so it sees whether the body really
    // exists.
    const auto carsAtTheKerb = [] {
        VehicleBody* found[4] = {};
        return VehicleSystem::Get()->FindVehiclesNear(Vector4{4.0f, 0.5f, -416.0f, 1.0f}, found, 4, 3.0f);
    };

    // The mission ends under the player: the car stays, held by the tracker, its model kept.
    m_missions->DeactivateMission(21, false);
    EXPECT_EQ(carsAtTheKerb(), 1) << "the car the player sits in is not taken away";
    ASSERT_TRUE(tracker.IsHeld(vehicle));
    EXPECT_EQ(vehicle->GetBody(), body);
    // The mission took its instance along, so the vehicle has no owner any more. The tracker is
    // what keeps it alive now.
    EXPECT_EQ(vehicle->GetOwner(), nullptr);
    EXPECT_EQ(m_provider.FindOwner(body), static_cast<const void*>(vehicle)) << "still offered for entry";
    // The one request for the model has to survive the mission, because the body under the player
    // still uses it.
    EXPECT_EQ(Requests(EResourceKind_Vehicle, ESystemTestModel_Car), 1);
    tracker.OnMissionStarting(true);
    tracker.Update();
    EXPECT_TRUE(tracker.IsHeld(vehicle)) << "in use: a mission's start keeps it";

    // Once the player is out, the next mission's start disposes of it.
    player.m_character.m_vehicle = nullptr;
    // The same two calls as before, with the player's seat as the only difference. This shows that
    // being in use is what kept the car the first time.
    tracker.OnMissionStarting(true);
    tracker.Update();
    EXPECT_FALSE(tracker.IsHeld(vehicle));
    EXPECT_EQ(carsAtTheKerb(), 0);
    EXPECT_TRUE(m_provider.m_entries.empty());
    EXPECT_TRUE(m_hazards.m_entries.empty());
    EXPECT_EQ(Requests(EResourceKind_Vehicle, ESystemTestModel_Car), 0);
}

TEST_F(MissionVehicleTest, ItsInstanceAnswersTheDamageFrameLampAndSettingsInterfaces)
{
    MissionVehicle* const vehicle = MakeVehicle({FlagsProperty(1)});
    ASSERT_NE(vehicle, nullptr);
    // While the mission runs, the owner is the instance that made the vehicle, and the interfaces
    // below are asked of that instance.
    auto* const instance = static_cast<VehicleInstance*>(vehicle->GetOwner());
    // The four interfaces are fetched once, before the vehicle has a body, and the same pointers
    // are used across link, unlink and link again. They have to follow whichever body is current.
    auto* const damage = static_cast<VehicleDamageQuery*>(instance->QueryInterface(EInterfaceKind_VehicleDamage));
    auto* const frame = static_cast<VehicleFrameTransform*>(instance->QueryInterface(EInterfaceKind_VehicleTransform));
    auto* const lamps = static_cast<VehicleLampSwitch*>(instance->QueryInterface(EInterfaceKind_VehicleLamps));
    auto* const settings =
        static_cast<MissionVehicleSettingsAccess*>(instance->QueryInterface(EInterfaceKind_VehicleSettings));
    ASSERT_NE(damage, nullptr);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(lamps, nullptr);
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(vehicle->Link());
    auto* const body = static_cast<SystemTestBody*>(vehicle->GetBody());
    ASSERT_NE(body, nullptr);

    body->m_damage = 0.6f;
    EXPECT_FLOAT_EQ(damage->GetDamageValue(), 0.6f);
    // The vehicle's own matrix is the identity in its frame.
    const Matrix44 inFrame = frame->IntoVehicleFrame(vehicle->GetMatrixAt(0));
    for (int row = 0; row < 4; ++row)
        EXPECT_NEAR(inFrame.m_rows[row].Subtract(Matrix44::Identity().m_rows[row]).Length3(), 0.0f, 1e-4f) << row;
    lamps->SetLamps(true);
    // The body records each switch in order, so this expects lights 80 to 83 to be turned on once
    // each, in that order, with nothing else switched.
    const std::vector<std::pair<int32_t, bool>> lit = {{80, true}, {81, true}, {82, true}, {83, true}};
    EXPECT_EQ(body->m_lightsSet, lit);
    settings->SetTint(5);
    settings->SetImpactSoftness(0.2f);
    // The settings were changed while linked and have to reach the body at once, without waiting
    // for another link.
    EXPECT_EQ(body->GetPaint(), 5);
    EXPECT_FLOAT_EQ(body->GetLimitOf(0), 0.2f);
    EXPECT_TRUE(settings->IsEnabled());
    settings->SetEnabled(false);
    EXPECT_TRUE(m_provider.m_entries.empty()) << "no longer offered for entry";

    vehicle->Unlink();
    EXPECT_FLOAT_EQ(damage->GetDamageValue(), 0.6f) << "the kept value while unlinked";
    ASSERT_TRUE(vehicle->Link());
    auto* const again = static_cast<SystemTestBody*>(vehicle->GetBody());
    EXPECT_EQ(again->GetPaint(), 5);
    EXPECT_FLOAT_EQ(again->GetLimitOf(0), 0.2f);
    // Disabled before the unlink, the vehicle must come back without being offered: the link goes
    // by the kept flag, not by the flags 1 of its record.
    EXPECT_TRUE(m_provider.m_entries.empty());
    // A body whose model has no seat points: the default size's.
    EXPECT_NEAR(vehicle->GetSeatPoint(3).x, 1.2f, 1e-5f);
    vehicle->Unlink();
}

TEST_F(MissionVehicleTest, ALinkedMissionCarIsOnTheAimTargetsUntilItUnlinks)
{
    BlipManager blips;
    blips.Initialise();
    ServiceTable[EWorldService_BlipManager] = static_cast<BlipManagerService*>(&blips);
    // The target lists are numbered from the character kind, so the list of actor bodies is found
    // by the distance between the two kinds.
    constexpr int32_t kBodies = BlipManagerService::ETargetKind_ActorBody - BlipManagerService::ETargetKind_Character;
    MissionVehicle* const vehicle = MakeVehicle();
    ASSERT_NE(vehicle, nullptr);
    EXPECT_EQ(blips.GetTargetCount(kBodies), 0u) << "nothing to aim at while unlinked";
    ASSERT_TRUE(vehicle->Link());
    auto* const body = static_cast<SystemTestBody*>(vehicle->GetBody());
    ASSERT_EQ(blips.GetTargetCount(kBodies), 1u);
    TargetableObject* const target = blips.GetTarget(kBodies, 0);
    ASSERT_NE(target, nullptr) << "the aim reads it";
    // The target answers the body of the linked car and its place, so the aim does not have to
    // know about missions.
    EXPECT_EQ(target->GetTargetVehicle(), body);
    EXPECT_NEAR(target->GetTargetPosition().z, -416.0f, 1e-4f);
    vehicle->Unlink();
    EXPECT_EQ(blips.GetTargetCount(kBodies), 0u) << "the entry goes at unlink";
    // The manager is a local of this test and the fixture's destructor does not clear this entry,
    // so it has to be cleared here.
    ServiceTable[EWorldService_BlipManager] = nullptr;
}
