// One dispatch cycle over the real police and vehicle AI manager, with members made by hand: what
// perception wants, who is sent where, the investigation, and the heavy equipment.
#include "ai/common/AiTargetRef.h"
#include "ai/population/onfoot/OnFootOfficerAi.h"
#include "ai/pursuit/police/PoliceDispatchCycle.h"
#include "tests/ai/pursuit/manager/VehicleAiTestDoubles.h"
#include "tests/ai/pursuit/police/PoliceTestDoubles.h"
#include "core/app/timing/GameClock.h"
#include "tests/ai/population/roads/RoadFixture.h"
#include "tests/support/world/LeastSpooler.h"
#include "tests/support/world/QuietHazardRegistry.h"
#include "world/Spooling/CityStreamer.h"
#include "world/Spooling/StreamViewer.h"

#include <gtest/gtest.h>

namespace
{
/// A police car whose lamps are kept.
class LampVehicle final : public LeastVehicleBody
{
public:
    Vector4 m_at{0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<int32_t> m_lampsOn;
    void GetPosition(Vector4& out) const override { out = m_at; }
    void SetLightsById(int32_t lamp, bool on, bool) override
    {
        if (on)
            m_lampsOn.push_back(lamp);
    }
};

/// A crew member at the wheel of a lamp vehicle.
struct HandMadeCar
{
    LampVehicle m_vehicle;
    WheelCharacter m_driver{&m_vehicle};
    AiControlRecord m_control;
    PoliceDataRecordA m_wheelman;
    PoliceDataRecordB m_record;

    /// A crew sent after an offender is armed through the on-foot AI, which keeps the character;
    /// as a police group removing its officer does, the car lets go of it there.
    ~HandMadeCar() { FootCharacterAi::Shared().RemoveCharacter(&m_driver); }

    void Place(const Vector4& at)
    {
        m_vehicle.m_at = at;
        m_control.BindCharacter(&m_driver);
        m_wheelman.m_control = &m_control;
        m_wheelman.m_state = EPoliceMemberState_Driving;
        m_wheelman.m_vehicle = &m_record;
        m_record.m_vehicle = &m_vehicle;
        m_record.m_wheelman = &m_wheelman;
    }
    DispatchMember View() const
    {
        DispatchMember view;
        view.m_record = const_cast<PoliceDataRecordA*>(&m_wheelman);
        view.m_position = m_vehicle.m_at;
        view.m_forward = Vector4{0.0f, 0.0f, 1.0f, 0.0f};
        return view;
    }
};

class PoliceDispatchCycleTest : public PoliceResponseTest
{
protected:
    void SetUp() override
    {
        ObjectPool::Reserve(EWorldPool_AiPursuitTargetRef, 6);
        PoliceResponseTest::SetUp();
        m_player.m_at = Vector4{0.0f, 0.0f, 10.0f, 1.0f};
        m_record = &TrackPlayer();
        m_record->m_channels[0].m_recognition = 1.0f;
        m_record->m_channels[0].m_anonymous = 0;
    }
    void TearDown() override
    {
        // No crew of the test is left with the on-foot AI once its cars are gone.
        EXPECT_EQ(OnFootOfficerAi::Global().GetRecordCount(), 0u);
        m_police->RemoveAllOffenders();
        PoliceResponseTest::TearDown();
        ObjectPool::Release(EWorldPool_AiPursuitTargetRef);
    }
    /// A member on foot at the position facing north; not sent anywhere by hand-made records.
    static DispatchMember Standing(const Vector4& at)
    {
        DispatchMember view;
        view.m_position = at;
        return view;
    }
    /// Registers the car with the manager on channel 0.
    void Register(HandMadeCar& car, const Vector4& at)
    {
        car.Place(at);
        ASSERT_TRUE(m_ai.m_manager->RegisterVehicle(&car.m_control, 0));
    }

    VehicleAiManagerFixture m_ai;
    PoliceDispatchCycle m_cycle;
    OffenderRecord* m_record = nullptr;
};
} // namespace

TEST_F(PoliceDispatchCycleTest, ASingleMemberSeeingTheOffenderTakesElevenAndFelonyAsksForUnitsByMode)
{
    m_police->SetFelony(&m_player, 0.6f, 0);
    const DispatchMember alone[] = {Standing(Vector4{0.0f, 0.0f, 0.0f, 1.0f})};
    m_cycle.Perceive(*m_police, 0, alone, 1, nullptr);
    const PursuitAssignment& record = m_cycle.GetAssignments()[0];
    EXPECT_EQ(m_record->m_channels[0].m_seen, 1);
    EXPECT_EQ(record.m_target, m_record->m_channels[0].m_pursuitTarget);
    EXPECT_FLOAT_EQ(record.m_weights[0], 11.0f);
    EXPECT_EQ(record.m_requested, 2); // mode 0: below 0.9
    EXPECT_TRUE(m_police->IsPoliceAlerted());

    // Two members share the two units by their weights: 1 / (factor x d²).
    const DispatchMember two[] = {Standing(Vector4{0.0f, 0.0f, 0.0f, 1.0f}),
                                  Standing(Vector4{0.0f, 0.0f, 30.0f, 1.0f})};
    m_cycle.Perceive(*m_police, 0, two, 2, nullptr);
    const float near = 1.0f / (1.0f * 100.0f);
    const float far = 1.0f / (4.0f * 400.0f);
    EXPECT_NEAR(m_cycle.GetAssignments()[0].m_weights[0], 2.0f * near / (near + far), 1e-5f);
    EXPECT_NEAR(m_cycle.GetAssignments()[0].m_weights[1], 2.0f * far / (near + far), 1e-5f);

    // In a listed mission (police mode 2) a felony of 0.6 asks for four.
    s_mission = 2;
    m_police->Update(nullptr);
    ASSERT_EQ(m_police->GetPoliceMode(), 2);
    m_cycle.Perceive(*m_police, 0, alone, 1, nullptr);
    EXPECT_EQ(m_cycle.GetAssignments()[0].m_requested, 4);
}

TEST_F(PoliceDispatchCycleTest, AnUnseenOrUnfeloniousOffenderIsNotWantedAndNoMembersClearSeenAndNear)
{
    m_police->SetFelony(&m_player, 0.6f, 0);
    const DispatchMember behind[] = {Standing(Vector4{0.0f, 0.0f, 60.0f, 1.0f})}; // facing away, 50 m
    m_cycle.Perceive(*m_police, 0, behind, 1, nullptr);
    EXPECT_EQ(m_record->m_channels[0].m_seen, 0);
    EXPECT_EQ(m_cycle.GetAssignments()[0].m_target, nullptr);
    EXPECT_FLOAT_EQ(m_record->m_channels[0].m_nearestPoliceDistanceSq, 2500.0f);

    m_police->SetFelony(&m_player, 0.0f, 0);
    const DispatchMember front[] = {Standing(Vector4{0.0f, 0.0f, 0.0f, 1.0f})};
    m_cycle.Perceive(*m_police, 0, front, 1, nullptr);
    EXPECT_EQ(m_record->m_channels[0].m_seen, 1);
    EXPECT_EQ(m_cycle.GetAssignments()[0].m_target, nullptr);
    EXPECT_FALSE(m_police->IsPoliceAlerted());

    m_cycle.Perceive(*m_police, 0, front, 0, nullptr);
    EXPECT_EQ(m_record->m_channels[0].m_seen, 0);
    EXPECT_EQ(m_record->m_channels[0].m_near, 0);
}

TEST_F(PoliceDispatchCycleTest, TheChosenWheelmanIsSentAfterTheOffenderWithLampsAndTheOffenderIsPursued)
{
    HandMadeCar car;
    Register(car, Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    m_police->SetFelony(&m_player, 0.6f, 0);
    const DispatchMember members[] = {car.View()};
    m_cycle.Perceive(*m_police, 0, members, 1, nullptr);
    m_cycle.Assign(*m_police, 0, members, 1);
    EXPECT_EQ(m_record->m_channels[0].m_pursued, 1);
    EXPECT_EQ(m_record->m_channels[0].m_searchTimer, 1200);
    EXPECT_TRUE(m_cycle.WasUnitSent());
    EXPECT_EQ(m_ai.m_manager->GetPursuitGroup(&car.m_control, 0),
              m_ai.m_manager->FindGroup(m_record->m_channels[0].m_pursuitTarget, 0));
    EXPECT_FLOAT_EQ(car.m_control.m_speed, 36.0f);
    EXPECT_EQ(car.m_wheelman.m_undispatched, 0);
    EXPECT_EQ(car.m_record.m_undispatched, 0);
    EXPECT_EQ(car.m_vehicle.m_lampsOn, (std::vector<int32_t>{80, 81, 82, 83}));
    EXPECT_EQ(m_cycle.GetAssignments()[0].m_remaining, 1);
    EXPECT_EQ(m_cycle.GetAssignments()[0].m_assigned, 1);
    // The crew goes at the offender itself on foot: in the group round it, not gathering at a point
    // where it once stood.
    const TargetableObject* const offender = m_police->FindOffenderTarget(&m_player);
    ASSERT_NE(offender, nullptr);
    EXPECT_EQ(offender->GetTargetCharacter(), &m_player);
    const FootCharacterRecord* const crew = OnFootOfficerAi::Global().FindRecord(&car.m_driver);
    ASSERT_NE(crew, nullptr);
    EXPECT_NE(crew->m_targetGroup, nullptr);
    EXPECT_EQ(crew->m_targetGroup, OnFootOfficerAi::Global().FindTargetGroup(offender));
    EXPECT_EQ(crew->m_positionGroup, nullptr);

    // An awaiting-crew car is not sent: the wheelman is let go and the offender stays unpursued.
    car.m_record.m_awaitingCrew = 1;
    m_cycle.Perceive(*m_police, 0, members, 1, nullptr);
    m_cycle.Assign(*m_police, 0, members, 1);
    EXPECT_EQ(m_record->m_channels[0].m_pursued, 0);
}

TEST_F(PoliceDispatchCycleTest, AnArrivalWithinFiftyMetresOfTheInvestigationSetsStateTwoAnd1200)
{
    HandMadeCar car;
    Register(car, Vector4{0.0f, 0.0f, -300.0f, 1.0f});
    m_police->MoveInvestigation(Vector4{0.0f, 0.0f, -340.0f, 1.0f}, 99, 99, 99);
    ASSERT_EQ(m_police->GetInvestigationState(), 0);
    const DispatchMember members[] = {car.View()};
    m_cycle.Perceive(*m_police, 0, members, 1, nullptr);
    const PursuitAssignment& investigation = m_cycle.GetAssignments()[PursuitAssignments::kInvestigationRecord];
    EXPECT_EQ(investigation.m_requested, 1);
    EXPECT_FLOAT_EQ(investigation.m_weights[0], 0.1f);
    m_cycle.Assign(*m_police, 0, members, 1);
    // Sent, not arrived: state 1, at 25 m/s.
    EXPECT_EQ(m_police->GetInvestigationState(), 1);
    EXPECT_FLOAT_EQ(car.m_control.m_speed, 25.0f);

    car.m_control.m_arrived = 1;
    m_cycle.Perceive(*m_police, 0, members, 1, nullptr);
    m_cycle.Assign(*m_police, 0, members, 1);
    EXPECT_EQ(m_police->GetInvestigationState(), 2);
    EXPECT_EQ(m_police->GetSearchCountdown(), 1200);
}

TEST_F(PoliceDispatchCycleTest, OnArrivalTheCrewGetsOutOnlyForAnOffendersCarThatIsSlowWhicheverWayItMoves)
{
    PoliceTestVehicle getaway;
    getaway.m_at = m_player.m_at;
    m_player.m_vehicle = &getaway;
    HandMadeCar car;
    Register(car, Vector4{0.0f, 0.0f, 0.0f, 1.0f});
    car.m_control.m_arrived = 1;
    m_police->SetFelony(&m_player, 0.6f, 0);
    const DispatchMember members[] = {car.View()};
    // Signed along the offender car's nose: driving off and backing off fast both keep the crew in.
    for (const float speed : {10.0f, -10.0f, -4.0f})
    {
        getaway.m_speed = speed;
        m_cycle.Perceive(*m_police, 0, members, 1, nullptr);
        m_cycle.Assign(*m_police, 0, members, 1);
        EXPECT_EQ(car.m_wheelman.m_state, EPoliceMemberState_Driving) << "offender's car at " << speed << " m/s";
    }
    getaway.m_speed = -3.5f;
    m_cycle.Perceive(*m_police, 0, members, 1, nullptr);
    m_cycle.Assign(*m_police, 0, members, 1);
    EXPECT_EQ(car.m_wheelman.m_state, EPoliceMemberState_OnFoot);
    m_player.m_vehicle = nullptr;
}

TEST_F(PoliceDispatchCycleTest, AFelonyOfHalfBringsHeavyWeaponsAndHoldsTheHeavyModelUntilItDropsAgain)
{
    LeastSpooler spooler;
    ServiceTable[EService_SpoolableResourceManager] = &spooler;
    const auto heavyRequests = [&] {
        return std::count_if(spooler.GetRequests().begin(), spooler.GetRequests().end(),
                             [](const LeastSpooler::Request& request) { return request.m_id == 89; });
    };
    const DispatchMember members[] = {Standing(Vector4{0.0f, 0.0f, 0.0f, 1.0f})};
    const PoliceResponseGroup::ModelList& weapons = m_police->GetGroup(0).Weapons();
    ASSERT_EQ(weapons.Count(), 1u);
    ASSERT_EQ(weapons[0], 0); // the era "Then" without a level list

    m_police->SetFelony(&m_player, 0.49f, 0);
    m_cycle.Perceive(*m_police, 0, members, 1, nullptr);
    EXPECT_EQ(heavyRequests(), 0);

    m_police->SetFelony(&m_player, 0.5f, 0);
    for (int cycle = 0; cycle < 3; ++cycle)
        m_cycle.Perceive(*m_police, 0, members, 1, nullptr);
    EXPECT_EQ(heavyRequests(), 1) << "asked for once while the felony stays up";
    ASSERT_EQ(weapons.Count(), 1u);
    EXPECT_EQ(weapons[0], 5);

    // Channel 1's cycles leave the police's equipment alone.
    m_police->SetFelony(&m_player, 0.2f, 0);
    m_cycle.Perceive(*m_police, 1, members, 1, nullptr);
    EXPECT_EQ(weapons[0], 5);
    m_cycle.Perceive(*m_police, 0, members, 1, nullptr);
    EXPECT_EQ(heavyRequests(), 0) << "no heavy vehicle is alive, so the model goes";
    ASSERT_EQ(weapons.Count(), 1u);
    EXPECT_EQ(weapons[0], 0);
    ServiceTable[EService_SpoolableResourceManager] = nullptr;
}

TEST_F(PoliceDispatchCycleTest, ThePoliceGoingLetGoOfTheHeavyModelTheyHold)
{
    LeastSpooler spooler;
    ServiceTable[EService_SpoolableResourceManager] = &spooler;
    const DispatchMember members[] = {Standing(Vector4{0.0f, 0.0f, 0.0f, 1.0f})};
    m_police->SetFelony(&m_player, 1.0f, 0);
    m_cycle.Perceive(*m_police, 0, members, 1, nullptr);
    ASSERT_TRUE(spooler.IsLoaded(EResourceKind_Vehicle, 89)) << "asked for at felony 1";
    m_police->RemoveAllOffenders();
    m_police = std::make_unique<PoliceResponseService>();
    EXPECT_FALSE(spooler.IsLoaded(EResourceKind_Vehicle, 89)) << "the request goes with the police";
    ServiceTable[EService_SpoolableResourceManager] = nullptr;
}

namespace
{
/// A roster that finds every spawn point taken, and counts how often it was asked.
class BusyHazards final : public QuietHazardRegistry
{
public:
    bool QuerySweep(const Vector4&, const Vector4&, float, float, float, float, const HazardKindMask&) const override
    {
        ++m_sweeps;
        return true;
    }
    mutable int32_t m_sweeps = 0;
};
} // namespace

TEST_F(PoliceDispatchCycleTest, NoVehiclesAllowedMeansNothingIsSpawnedWhateverTheFelony)
{
    HeldRoadNetwork roads(DemoRingTables());
    ASSERT_TRUE(roads.IsReady()) << roads.GetFault();
    GameClock clock{0.0f, 0};
    ServiceTable[EService_GameClock] = &clock;
    CityStreamer streamer;
    streamer.Setup("", nullptr, nullptr);
    ServiceTable[EWorldService_CityStreamer] = &streamer;
    StreamViewer viewer;
    viewer.AttachTo(&streamer, -424.0f, -424.0f, 40.0f, true);
    streamer.Update(0.0084f, true);
    streamer.UpdateViewerTracker();
    BusyHazards hazards;
    ServiceTable[EWorldService_HazardRegistry] = &hazards;

    PoliceResponseGroup& group = m_police->GetGroup(0);
    const auto spawnAttempts = [&](int32_t channel) {
        hazards.m_sweeps = 0;
        m_police->GetGroup(channel).SetSpawnCountdown(0);
        m_cycle.Spawn(*m_police, channel, &roads.Get());
        return hazards.m_sweeps;
    };
    // Allowed vehicles and nobody wanted: a patrol is tried at each crossing of the circle.
    EXPECT_EQ(spawnAttempts(0), 2);

    // None allowed: not even with the player wanted at the highest felony.
    m_police->SetFelony(&m_player, 1.0f, 0);
    m_police->SetFelony(&m_player, 1.0f, 1);
    for (const int32_t channel : {0, 1})
    {
        PursuitAssignment& wanted = m_cycle.Assignments()[0];
        wanted.m_target = m_record->m_channels[channel].m_pursuitTarget;
        wanted.m_felony = 1.0f;
        wanted.m_remaining = wanted.m_requested = 8;
        m_police->GetGroup(channel).SetMaxVehicles(0);
        EXPECT_EQ(spawnAttempts(channel), 0) << "channel " << channel;
        EXPECT_EQ(m_police->GetGroup(channel).GetMemberCount(), 0u);
        EXPECT_EQ(m_police->GetGroup(channel).GetPoliceUnitCount(), 0u);
    }
    group.SetMaxVehicles(3);
    EXPECT_EQ(spawnAttempts(0), 2) << "allowed again";

    ServiceTable[EWorldService_HazardRegistry] = nullptr;
    ServiceTable[EWorldService_CityStreamer] = nullptr;
    ServiceTable[EService_GameClock] = nullptr;
}
