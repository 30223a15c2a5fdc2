// The vehicle AI manager over standing vehicles and fake traffic: its limits, pursuit, the
// rotation of the AIs' work, taking vehicles back, and adoption into traffic that keeps failing.
#include "ai/common/AiTargetRef.h"
#include "ai/pursuit/manager/VehicleAiGroup.h"
#include "tests/ai/pursuit/manager/VehicleAiTestDoubles.h"
#include "ui/hud/HudScreen.h"

#include <gtest/gtest.h>

namespace
{
// Exercises the vehicle AI manager along its usual path: a record is registered on a channel,
// given an AI directly or through a pursuit, updated step by step, and released or handed between
// character and proxy. The cases read back counts, status, timers and what the fake vehicles and
// traffic recorded. Tests on this class share one manager within a test, while the table-driven
// ones build a new fixture for each row, so that limits and counters start afresh. Registration
// comes first, because an AI is refused to a record that could not be registered.
class VehicleAiManagerTest : public ::testing::Test, public VehicleAiManagerFixture
{
protected:
    VehicleAiManagerService& Manager() { return *m_manager; }
    // Each target sits in its own heap allocation, so the returned reference stays valid when a
    // later call makes the vector grow. The manager is given these addresses, and the tests use
    // them to find groups again.
    AiPursuitTargetRef& Point(const Vector4& point)
    {
        auto& target = m_targets.emplace_back(std::make_unique<AiPursuitTargetRef>());
        target->SetPoint(point);
        return *target;
    }
    std::vector<std::unique_ptr<AiPursuitTargetRef>> m_targets;
};

TEST(VehicleAiManagerCases, RegisteringAndAssigningStopAtTheLimits)
{
    struct Case
    {
        const char* name;
        int32_t perChannel[3];
        int32_t extraChannel;
    };
    // Both rows hold five vehicles in all. The second tries the sixth on a channel that is still
    // empty, which shows that the limit counts across the channels and not per channel.
    const Case cases[] = {
        {"five on one channel", {0, 0, 5}, 2},
        {"five over two channels, the third empty", {0, 3, 2}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VehicleAiManagerFixture fixture;
        VehicleAiManagerService& manager = *fixture.m_manager;
        for (int32_t channel = 0; channel < 3; ++channel)
            for (int32_t i = 0; i < c.perChannel[channel]; ++i)
            {
                AiControlRecord& record = fixture.Driver();
                ASSERT_TRUE(manager.RegisterVehicle(&record, channel));
                ASSERT_TRUE(manager.AssignAi(&record, channel));
            }
        AiControlRecord& sixth = fixture.Driver();
        EXPECT_FALSE(manager.RegisterVehicle(&sixth, c.extraChannel));
        // Having been refused registration, the sixth cannot get an AI either, and the lookup
        // below must find none.
        EXPECT_FALSE(manager.AssignAi(&sixth, c.extraChannel));
        EXPECT_EQ(manager.GetTotalVehicleCount(), 5u);
        EXPECT_EQ(manager.FindAiOfVehicle(&sixth, c.extraChannel), nullptr);
    }
}

TEST_F(VehicleAiManagerTest, NullTargetsAndRecordsAreRefusedAndAvoidTargetsNeverTaken)
{
    // A real reference, not null, so its refusal below is not a null check: avoid targets are
    // turned down on both channels tried.
    AiTargetRef avoid;
    EXPECT_FALSE(Manager().RegisterVehicle(nullptr, 2));
    EXPECT_FALSE(Manager().AddTarget(nullptr, 2));
    EXPECT_FALSE(Manager().CreateGroup(nullptr, 2));
    EXPECT_EQ(Manager().SetPursuit(nullptr, &Point({50.0f, 0.0f, 0.0f, 1.0f}), 2), nullptr);
    EXPECT_FALSE(Manager().AddAvoidTarget(&avoid, 2));
    EXPECT_FALSE(Manager().AddAvoidTarget(&avoid, 0));
    EXPECT_EQ(Manager().GetChannel(2)->m_avoidCount, 0u);
    AiPursuitTargetRef& target = Point({50.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_TRUE(Manager().AddTarget(&target, 2));
    // The target is known but has no group, so the removal finds nothing and the group count must
    // stay at 0.
    Manager().RemoveGroup(&target, 2);
    EXPECT_EQ(Manager().GetChannel(2)->m_groupCount, 0u);
}

TEST_F(VehicleAiManagerTest, ATargetWithoutGroupIsGoneAtTheNextUpdate)
{
    AiControlRecord& record = Driver();
    ASSERT_TRUE(Manager().RegisterVehicle(&record, 2));
    // The AI is present but pursues nothing, so it must not keep the target alive.
    ASSERT_TRUE(Manager().AssignAi(&record, 2));
    AiPursuitTargetRef& lonely = Point({50.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_TRUE(Manager().AddTarget(&lonely, 2));
    EXPECT_EQ(Manager().GetTotalTargetCount(), 1u);
    // The update sweeps out targets that no group goes after, so a group has to be formed before
    // the next update if a target is to stay.
    Manager().Update();
    EXPECT_EQ(Manager().GetTotalTargetCount(), 0u);
}

TEST(VehicleAiManagerCases, SetPursuitNearTheEmptyPointEndsThePursuitAndElsewhereFormsAGroup)
{
    struct Case
    {
        Vector4 point;
        bool pursued;
    };
    // The two points lie on either side of the distance within which a point counts as empty. The
    // first ends the pursuit, the second forms a group.
    const Case cases[] = {
        {{0.0f, 305.0f, 5.0f, 0.0f}, false},
        {{20.0f, 300.0f, 0.0f, 0.0f}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.point.x);
        VehicleAiManagerFixture fixture;
        VehicleAiManagerService& manager = *fixture.m_manager;
        AiControlRecord& record = fixture.Driver();
        ASSERT_TRUE(manager.RegisterVehicle(&record, 2));
        AiPursuitTargetRef target;
        target.SetPoint(c.point);
        // The record has no AI yet, as AssignAi was not called; SetPursuit must supply one in both
        // rows, even where it returns null.
        VehicleAiGroup* const group = manager.SetPursuit(&record, &target, 2);
        EXPECT_EQ(group != nullptr, c.pursued);
        // Leaving the pursuit still gives the registered record an AI.
        ASSERT_NE(manager.FindAiOfVehicle(&record, 2), nullptr);
        // Status 2 means an AI in pursuit, 1 an AI without one.
        EXPECT_EQ(manager.GetVehicleStatus(&record, 2), c.pursued ? 2 : 1);
        EXPECT_EQ(manager.GetTotalGroupCount(), c.pursued ? 1u : 0u);
        if (group != nullptr)
        {
            EXPECT_EQ(group->GetPursuitTimer(), VehicleAiGroup::kPursuitTimer);
        }
    }
}

TEST_F(VehicleAiManagerTest, ASecondPursuitOfTheSameTargetOnlyRefreshesTheTimer)
{
    AiControlRecord& record = Driver();
    ASSERT_TRUE(Manager().RegisterVehicle(&record, 2));
    AiPursuitTargetRef& target = Point({424.0f, 0.0f, 300.0f, 1.0f});
    VehicleAiGroup* const group = Manager().SetPursuit(&record, &target, 2);
    ASSERT_NE(group, nullptr);
    for (int i = 0; i < 3; ++i)
        Manager().Update();
    // The timer starts at 360 and loses one with each update: 360 - 3 = 357.
    EXPECT_EQ(group->GetPursuitTimer(), 357);
    // Asking again for the target already pursued returns the same group and refills the timer.
    // The counts below show that no second member, group, target or AI was made.
    EXPECT_EQ(Manager().SetPursuit(&record, &target, 2), group);
    EXPECT_EQ(group->GetPursuitTimer(), 360);
    EXPECT_EQ(group->GetMemberCount(), 1u);
    EXPECT_EQ(Manager().GetTotalGroupCount(), 1u);
    EXPECT_EQ(Manager().GetTotalTargetCount(), 1u);
    EXPECT_EQ(Manager().GetChannel(2)->m_aiCount, 1u);
}

TEST_F(VehicleAiManagerTest, AnAiSentAfterAnotherTargetJoinsItsGroupWithoutRenewingItsTimer)
{
    AiControlRecord& first = Driver();
    AiControlRecord& second = Driver({10.0f, 0.0f, 0.0f, 1.0f});
    AiPursuitTargetRef& one = Point({424.0f, 0.0f, 300.0f, 1.0f});
    AiPursuitTargetRef& other = Point({-424.0f, 0.0f, 300.0f, 1.0f});
    for (AiControlRecord* record : {&first, &second})
        ASSERT_TRUE(Manager().RegisterVehicle(record, 2));
    // Each record starts after a target of its own, so the later call moves an AI that already
    // pursues something else.
    ASSERT_NE(Manager().SetPursuit(&first, &one, 2), nullptr);
    VehicleAiGroup* const group = Manager().SetPursuit(&second, &other, 2);
    ASSERT_NE(group, nullptr);
    for (int i = 0; i < 3; ++i)
        Manager().Update();
    ASSERT_EQ(group->GetPursuitTimer(), 357);
    // Unlike a repeated call for its own target, this changes the group of the first AI: the
    // member count goes to 2, but the timer stays at 357.
    EXPECT_EQ(Manager().SetPursuit(&first, &other, 2), group);
    EXPECT_EQ(group->GetMemberCount(), 2u);
    EXPECT_EQ(group->GetPursuitTimer(), 357) << "joining is no new pursuit";
}

TEST_F(VehicleAiManagerTest, EveryRegisteredVehicleIsMarkedOnTheMapByItsChannel)
{
    AiControlRecord& police = Driver({10.0f, 0.0f, 20.0f, 1.0f});
    AiControlRecord& mission = Driver({-30.0f, 0.0f, 5.0f, 1.0f});
    // The channel decides the marker: channel 0 gives the police kind, channel 2 the mission kind.
    ASSERT_TRUE(Manager().RegisterVehicle(&police, 0));
    ASSERT_TRUE(Manager().RegisterVehicle(&mission, 2));
    struct Case
    {
        bool m_alerted;
        uint32_t m_policeFlags;
    };
    // The alert changes only the police marker, from no flags to blinking; the mission marker
    // blinks in both rows.
    for (const Case& c : {Case{false, 0u}, Case{true, HudAreaMarkerPart::kBlinking}})
    {
        // A new screen for each row keeps the markers of the first out of the second's count.
        HudScreen screen;
        ASSERT_EQ(Manager().SubmitHudMarkers(&screen, c.m_alerted), 2u);
        int32_t markers[2] = {};
        for (int32_t n = 0; n < screen.GetElementCount(); ++n)
        {
            HudElementRecord element;
            // Elements of other kinds are skipped, so the screen may hold more than these markers.
            if (!screen.GetElementAt(n, element) || (element.m_kind != 5 && element.m_kind != 6))
                continue;
            const bool isPolice = element.m_kind == VehicleAiManagerService::kPoliceMarkerKind;
            ++markers[isPolice ? 0 : 1];
            // The two vehicles stand at different x, so a marker with the right kind but the wrong
            // vehicle's place would fail.
            EXPECT_EQ(element.m_position.x, isPolice ? 10.0f : -30.0f);
            EXPECT_EQ(element.m_area.m_flags, isPolice ? c.m_policeFlags : HudAreaMarkerPart::kBlinking);
        }
        EXPECT_EQ(markers[0], 1) << "the police car, kind 5";
        EXPECT_EQ(markers[1], 1) << "the mission's car, kind 6";
    }
}

TEST_F(VehicleAiManagerTest, HandedBackToTheCharacterInTrafficTheAiReadsTheVehicleAnew)
{
    AiControlRecord& record = Driver();
    record.m_trafficFollow = 1;
    ASSERT_TRUE(Manager().RegisterVehicle(&record, 2));
    ASSERT_TRUE(Manager().AssignAi(&record, 2));
    // Kept so that the same driver can be bound again once the proxy has stood in for it.
    CharacterInterface* const driver = record.m_character;
    RecordingVehicle& vehicle = VehicleOf(record);
    PlacedIdleCharacter proxy({5.0f, 0.0f, 5.0f, 1.0f});
    record.BindProxy(&proxy);
    // While parked the vehicle was put elsewhere.
    vehicle.m_position = Vector4{40.0f, 0.0f, -60.0f, 1.0f};
    record.BindCharacter(driver);
    VehicleAi& ai = *Manager().FindAiOfVehicle(&record, 2);
    // The carrot must be at the vehicle's new place, (40, -60), and not at the proxy's (5, 5) or
    // where the vehicle stood when the AI was assigned.
    EXPECT_EQ(ai.GetCarrot().m_x, 40.0f);
    EXPECT_EQ(ai.GetCarrot().m_z, -60.0f);
}

TEST_F(VehicleAiManagerTest, StatusAndNearestVehicleFollowTheRecordsAndTheirAi)
{
    AiControlRecord& near = Driver({10.0f, 0.0f, 0.0f, 1.0f});
    AiControlRecord& far = Driver({40.0f, 0.0f, 0.0f, 1.0f});
    float distanceSq = 0.0f;
    EXPECT_EQ(Manager().FindNearestVehicle({0.0f, 0.0f, 0.0f, 1.0f}, 2, &distanceSq), nullptr);
    // With nothing found the distance is still written, as a large value, so a caller comparing
    // distances needs no special case.
    EXPECT_EQ(distanceSq, 999999.0f);
    EXPECT_EQ(Manager().GetVehicleStatus(&near, 2), 0) << "not registered";
    ASSERT_TRUE(Manager().RegisterVehicle(&near, 2));
    ASSERT_TRUE(Manager().RegisterVehicle(&far, 2));
    EXPECT_EQ(Manager().GetVehicleStatus(&near, 2), 0) << "no AI yet";
    ASSERT_TRUE(Manager().AssignAi(&far, 2));
    EXPECT_EQ(Manager().GetVehicleStatus(&far, 2), 1);
    // The nearer vehicle is registered too, but it has no AI yet and is passed over. The distance
    // comes back squared: 40 * 40 = 1600.
    EXPECT_EQ(Manager().FindNearestVehicle({0.0f, 0.0f, 0.0f, 1.0f}, 2, &distanceSq), &far) << "only AIs count";
    EXPECT_EQ(distanceSq, 1600.0f);
    ASSERT_TRUE(Manager().AssignAi(&near, 2));
    // Once it has an AI the nearer vehicle wins, at 10 * 10 = 100.
    EXPECT_EQ(Manager().FindNearestVehicle({0.0f, 0.0f, 0.0f, 1.0f}, 2, &distanceSq), &near);
    EXPECT_EQ(distanceSq, 100.0f);
    // The distance argument may be left out.
    EXPECT_EQ(Manager().FindNearestVehicle({0.0f, 0.0f, 0.0f, 1.0f}, 1), nullptr) << "another channel";
    // Two vehicles are registered, at indices 0 and 1, so index 2 is past the end and gives null.
    EXPECT_EQ(Manager().GetVehicle(2, 2), nullptr);
}

TEST(VehicleAiManagerCases, FiveAisShareTheWorkEvenlyForAnyStartingRotation)
{
    for (uint8_t rotation = 0; rotation < 5; ++rotation)
    {
        SCOPED_TRACE(int(rotation));
        VehicleAiManagerFixture fixture;
        VehicleAiManagerService& manager = *fixture.m_manager;
        // The AIs are spread unevenly over the channels, so the shares below come out equal only
        // if the rotation counts AIs across channels.
        const int32_t channels[5] = {0, 1, 1, 2, 2};
        std::vector<std::pair<AiControlRecord*, int32_t>> held;
        for (int32_t channel : channels)
        {
            AiControlRecord& record = fixture.Driver();
            ASSERT_TRUE(manager.RegisterVehicle(&record, channel));
            ASSERT_TRUE(manager.AssignAi(&record, channel));
            held.emplace_back(&record, channel);
        }
        manager.SetRotation(rotation);
        // Fifty steps are one full round for five AIs. Each drives in 10 of them, 5 * 10 = 50 in
        // all, and plans, follows and pulses its proxy once. Any starting rotation must give the
        // same totals.
        for (int step = 0; step < 50; ++step)
            manager.Update();
        for (const auto& [record, channel] : held)
        {
            const VehicleAi& ai = *manager.FindAiOfVehicle(record, channel);
            EXPECT_EQ(ai.GetWorkCount(VehicleAi::EWork_Plan), 1u);
            EXPECT_EQ(ai.GetWorkCount(VehicleAi::EWork_Follow), 1u);
            EXPECT_EQ(ai.GetWorkCount(VehicleAi::EWork_Proxy), 1u);
            EXPECT_EQ(ai.GetWorkCount(VehicleAi::EWork_Drive), 10u);
        }
        EXPECT_EQ(manager.GetRotation(), rotation) << "five turns of ten steps";
    }
}

TEST(VehicleAiManagerCases, AnAisProxyPulseComesTenStepsBeforeItsPlanningAndItsFollowingTenAfter)
{
    VehicleAiManagerFixture fixture;
    VehicleAiManagerService& manager = *fixture.m_manager;
    AiControlRecord& record = fixture.Driver();
    ASSERT_TRUE(manager.RegisterVehicle(&record, 2));
    ASSERT_TRUE(manager.AssignAi(&record, 2));
    const VehicleAi& ai = *manager.FindAiOfVehicle(&record, 2);
    // The steps of 100 at which the one AI (number 0) got planning, following and the pulse.
    std::vector<int> steps[VehicleAi::EWork_Count];
    // A hundred steps cover two rounds of 50, so each of the three rarer kinds of work has to turn
    // up twice.
    for (int step = 0; step < 100; ++step)
    {
        manager.Update();
        // Drive ends the loop and is left out, as only the kinds listed before it are timed here.
        for (uint32_t w = 0; w < VehicleAi::EWork_Drive; ++w)
            if (ai.GetLastWork()[w])
                steps[w].push_back(step);
    }
    ASSERT_EQ(steps[VehicleAi::EWork_Plan].size(), 2u);
    ASSERT_EQ(steps[VehicleAi::EWork_Follow].size(), 2u);
    ASSERT_EQ(steps[VehicleAi::EWork_Proxy].size(), 2u);
    for (size_t n = 0; n < 2; ++n)
    {
        const int plan = steps[VehicleAi::EWork_Plan][n];
        EXPECT_EQ(steps[VehicleAi::EWork_Proxy][n], plan - 10) << "the pulse before planning";
        // A following that comes before the planning belongs to the previous round, so one round
        // of 50 steps is added. Were planning at step 45 and the following at 5, that would give
        // 55, which is 45 + 10.
        const int follow = steps[VehicleAi::EWork_Follow][n] > plan ? steps[VehicleAi::EWork_Follow][n]
                                                                    : steps[VehicleAi::EWork_Follow][n] + 50;
        EXPECT_EQ(follow, plan + 10) << "following after planning";
    }
}

TEST_F(VehicleAiManagerTest, TakingTheAiAwayLeavesTheVehicleStandingOnItsOwnHandling)
{
    AiControlRecord& record = Driver();
    // The record's own handling mode is set before the AI is assigned, and the vehicle must show
    // the same mode afterwards.
    record.m_handlingMode = 1;
    ASSERT_TRUE(Manager().RegisterVehicle(&record, 0));
    ASSERT_TRUE(Manager().AssignAi(&record, 0));
    RecordingVehicle& vehicle = VehicleOf(record);
    EXPECT_EQ(vehicle.m_handling, 1);
    EXPECT_EQ(vehicle.m_aiMode, 6);
    ASSERT_EQ(m_traffic.m_detached.size(), 1u) << "a police channel takes the vehicle from traffic";

    // Releasing takes the AI away and has to undo what it left on the vehicle: drive and steering
    // at 0, handbrake on, both scales back at 1 and the dynamics option at 0. Otherwise the
    // vehicle would go on with the last controls it was given.
    ASSERT_TRUE(Manager().ReleaseVehicle(&record, 0));
    EXPECT_EQ(vehicle.m_controls.m_drive, 0.0f);
    EXPECT_EQ(vehicle.m_controls.m_steer, 0.0f);
    EXPECT_EQ(vehicle.m_controls.m_handbrake, 1);
    EXPECT_EQ(vehicle.m_driveScale, 1.0f);
    EXPECT_EQ(vehicle.m_gripScale, 1.0f);
    EXPECT_EQ(vehicle.m_dynamicsOption, 0);
    EXPECT_EQ(Manager().FindAiOfVehicle(&record, 0), nullptr);
    EXPECT_FALSE(Manager().HasAnyAi());
    // All five AI places are free again, which shows that the AI object went back to its pool.
    EXPECT_EQ(ObjectPool::FreeCount(EWorldPool_VehicleAi), 5);
}

TEST(VehicleAiManagerCases, AdoptionIntoTrafficRetriesOncePerRemovedAgent)
{
    struct Case
    {
        const char* name;
        int32_t removable;
        bool alwaysRefuse;
        int32_t adoptCalls;
        bool adopted;
    };
    // Adoption is tried once, then again after each agent removed, so the calls number removals +
    // 1: two removals give 3, three give 4. When nothing is left to remove the manager gives up,
    // which keeps a refusal for another reason from looping forever.
    const Case cases[] = {
        {"room at once", 0, false, 1, true},
        {"room after two removals", 2, false, 3, true},
        {"refused for another reason", 3, true, 4, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VehicleAiManagerFixture fixture;
        // The fake traffic is set up first, because adoption is tried while the AI is being
        // assigned.
        fixture.m_traffic.m_agentsToRemove = c.removable;
        fixture.m_traffic.m_alwaysRefuse = c.alwaysRefuse;
        AiControlRecord& record = fixture.Driver();
        record.m_trafficFollow = 1;
        ASSERT_TRUE(fixture.m_manager->RegisterVehicle(&record, 2));
        ASSERT_TRUE(fixture.m_manager->AssignAi(&record, 2));
        EXPECT_EQ(fixture.m_traffic.m_adoptCalls, c.adoptCalls);
        EXPECT_EQ(record.m_trafficAgent != nullptr, c.adopted);
        // A failed adoption also clears the record's wish to follow traffic.
        EXPECT_EQ(record.m_trafficFollow, c.adopted ? 1 : 0);
        EXPECT_EQ(fixture.m_traffic.m_follower.m_laneChangesAllowed, c.adopted ? 0 : 1)
            << "an adopted vehicle's follower changes no lanes";
        // The dynamics option is set whether or not traffic took the vehicle.
        EXPECT_EQ(fixture.VehicleOf(record).m_dynamicsOption, 1);
        EXPECT_TRUE(fixture.m_traffic.m_detached.empty()) << "the missions' channel keeps traffic's hands off";
    }
}

TEST_F(VehicleAiManagerTest, AProxyHandingBackToTheCharacterRejoinsTraffic)
{
    AiControlRecord& record = Driver();
    record.m_trafficFollow = 1;
    ASSERT_TRUE(Manager().RegisterVehicle(&record, 2));
    ASSERT_TRUE(Manager().AssignAi(&record, 2));
    CharacterInterface* const driver = record.m_character;
    PlacedIdleCharacter proxy({5.0f, 0.0f, 5.0f, 1.0f});
    // Binding the proxy takes the vehicle out of traffic: the agent is dropped, one detachment is
    // recorded, and the record's position is now the proxy's.
    record.BindProxy(&proxy);
    EXPECT_EQ(record.m_trafficAgent, nullptr);
    EXPECT_EQ(m_traffic.m_detached.size(), 1u);
    EXPECT_EQ(record.GetPosition().x, 5.0f);
    // Handing back adopts the vehicle anew. The count of 2 is one call from assigning the AI and
    // one from here, which works because the record still wants to follow traffic.
    record.BindCharacter(driver);
    EXPECT_NE(record.m_trafficAgent, nullptr);
    EXPECT_EQ(m_traffic.m_adoptCalls, 2);
    // Handing back also leaves the countdown at 120.
    EXPECT_EQ(record.m_countdown, 120);
}
} // namespace
