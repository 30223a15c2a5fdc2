// World nodes on actors linked into the world: each "Activity" of the vehicle control on a plain
// body (the player's car, commands recorded) and on a mission vehicle holding a body of the vehicle
// system, what a mission vehicle keeps for its next body, the part control's swing of a door pair,
// the scripted camera riding on a mission car, a character's lowered maximum health and its
// registration as an offender.
#include "control/camera/modes/ScriptedCameras.h"
#include "core/registry/ObjectPool.h"
#include "missions/actors/MissionVehicle.h"
#include "missions/nodes/world/CameraSelectNode.h"
#include "missions/actors/VehicleInstance.h"
#include "missions/nodes/world/VehicleControlNodes.h"
#include "tests/missions/nodes/characters/LinkedCharacterFixture.h"
#include "tests/missions/nodes/watch/WatchNodeFixtures.h"
#include "vehicles/bodies/VehicleCommands.h"
#include "world/GameWorld.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
/// A plain body that writes down each command it is given.
class CommandLog final : public LeastVehicleBody
{
public:
    void SetControlsSuppressed(bool suppressed) override { Log("suppressed " + std::to_string(int(suppressed))); }
    bool Reset() override
    {
        Log("reset");
        return true;
    }
    void HandleMessage(VehicleMessage& message) override { Log("message " + std::to_string(message.m_kind)); }
    void SetLightsById(int32_t lightId, bool on, bool force) override
    {
        Log("lamp " + std::to_string(lightId) + (on ? " on" : " off") + (force ? " held" : ""));
    }
    void SetBodyFlags(uint32_t flags) override
    {
        Log("body flags " + std::to_string(flags));
        LeastVehicleBody::SetBodyFlags(flags);
    }
    void Log(std::string entry) { m_log.push_back(std::move(entry)); }
    std::vector<std::string> m_log;
};

class VehicleControlTest : public LinkedCharacterNodeTest
{
protected:
    void SetUp() override
    {
        LinkedCharacterNodeTest::SetUp();
        ServiceTable[EWorldService_GameWorld] = &m_world;
        m_world.SetPlayer(&m_player);
    }
    void TearDown() override
    {
        LinkedCharacterNodeTest::TearDown();
        m_world.ClearPlayer();
        ServiceTable[EWorldService_GameWorld] = nullptr;
    }
    /// A mission of the test car (actor 0, linked) and one control node per activity, in order;
    /// with `playersVehicle` the nodes command the player's vehicle instead of actor 0.
    void BuildControls(const std::vector<int32_t>& activities, bool playersVehicle = false)
    {
        std::vector<MissionRecordSpec> nodes;
        for (const int32_t activity : activities)
            nodes.push_back(NodeRecord("MNTYPE_VEHICLE_CONTROL",
                                       {ActorProperty("Vehicle", 0), EnumProperty("Activity", activity),
                                        FlagsProperty(playersVehicle ? VehicleControlNode::kPlayerVehicleFlag : 0u)}));
        ASSERT_NE(Build({VehicleRecord(ESystemTestModel_Car)}, std::move(nodes)), nullptr);
        LinkActors();
    }
    /// Starts the nodes in order; each must succeed at once.
    void RunAll(int32_t count)
    {
        for (int32_t n = 0; n < count; ++n)
        {
            Node(n)->Start();
            EXPECT_EQ(Node(n)->GetState(), EMissionNodeState_Stopped) << n;
            EXPECT_FALSE(Node(n)->IsRegistered()) << n;
        }
    }

public:
    /// Whom the mission vehicle provider offers the body for, or null.
    const void* OfferedFor(const VehicleBody& body) const { return m_offered.FindOwner(&body); }
    MissionVehicle* Vehicle() const
    {
        return static_cast<VehicleInstance*>(m_mission->Actors().GetInstance(0))->GetWorldObject();
    }
    /// The body the mission vehicle holds (the vehicle system's test body), or null.
    LeastVehicleBody* HeldBody() const { return dynamic_cast<LeastVehicleBody*>(Vehicle()->GetBody()); }

protected:
    GameWorld m_world;
    WatchedPlayer m_player;
};

// ---- "Activity" 1-16 on a plain body ----

struct PlainCase
{
    int32_t m_activity;
    std::vector<std::string> m_commands;
};

class PlainBodyControlTest : public VehicleControlTest, public testing::WithParamInterface<PlainCase>
{
};

TEST_P(PlainBodyControlTest, IssuesItsCommandsInOneStep)
{
    // The player sits in a car no mission vehicle holds: the command goes to the body itself.
    BuildControls({GetParam().m_activity}, true);
    CommandLog car;
    m_player.m_character.m_vehicle = &car;
    RunAll(1);
    EXPECT_EQ(car.m_log, GetParam().m_commands);
}

const std::vector<std::string> kNone;

INSTANTIATE_TEST_SUITE_P(
    Activities, PlainBodyControlTest,
    testing::Values(PlainCase{1, {"suppressed 1"}}, PlainCase{2, {"suppressed 0"}}, PlainCase{3, {"reset"}},
                    PlainCase{4, kNone}, PlainCase{5, kNone}, PlainCase{6, {"message 40"}},
                    PlainCase{7, {"message 39"}},
                    PlainCase{8, {"lamp 80 on held", "lamp 81 on held", "lamp 82 on held", "lamp 83 on held"}},
                    PlainCase{9, {"lamp 80 off held", "lamp 81 off held", "lamp 82 off held", "lamp 83 off held"}},
                    PlainCase{10, kNone}, PlainCase{11, kNone}, PlainCase{12, {"message 53"}},
                    PlainCase{13, {"body flags 4"}}, PlainCase{14, {"body flags 8"}}, PlainCase{15, {"message 58"}},
                    PlainCase{16, {"message 59"}}, PlainCase{17, kNone}, PlainCase{0, kNone}),
    [](const testing::TestParamInfo<PlainCase>& row) { return "Activity" + std::to_string(row.param.m_activity); });

// ---- On a mission vehicle with a body of the vehicle system ----

struct MissionCase
{
    const char* m_name;
    std::vector<int32_t> m_activities;
    std::function<void(VehicleControlTest&, MissionVehicle&, LeastVehicleBody&)> m_check;
};

class MissionVehicleControlTest : public VehicleControlTest, public testing::WithParamInterface<MissionCase>
{
};

TEST_P(MissionVehicleControlTest, Holds)
{
    BuildControls(GetParam().m_activities);
    LeastVehicleBody* const body = HeldBody();
    ASSERT_NE(body, nullptr);
    RunAll(int32_t(GetParam().m_activities.size()));
    GetParam().m_check(*this, *Vehicle(), *body);
}

bool Got(const LeastVehicleBody& body, int32_t kind)
{
    return std::count(body.m_messageKinds.begin(), body.m_messageKinds.end(), kind) == 1;
}

const MissionCase kMissionCases[] = {
    {"HoldStopsTheDriveAndIsKeptForTheNextBody", {1},
     [](VehicleControlTest& t, MissionVehicle& vehicle, LeastVehicleBody& body) {
         EXPECT_TRUE(body.AreControlsSuppressed());
         vehicle.Unlink();
         ASSERT_TRUE(vehicle.Link());
         ASSERT_NE(t.HeldBody(), nullptr);
         EXPECT_TRUE(t.HeldBody()->AreControlsSuppressed());
     }},
    {"ReleaseLetsItDrive", {1, 2},
     [](VehicleControlTest&, MissionVehicle& vehicle, LeastVehicleBody& body) {
         EXPECT_FALSE(body.AreControlsSuppressed());
         EXPECT_EQ(vehicle.Settings().m_controlMode, 0);
     }},
    {"ResetGoesToTheBody", {3},
     [](VehicleControlTest&, MissionVehicle&, LeastVehicleBody& body) { EXPECT_EQ(body.m_resets, 1); }},
    {"DisableWithdrawsTheOffer", {5, 4},
     [](VehicleControlTest& t, MissionVehicle& vehicle, LeastVehicleBody& body) {
         EXPECT_FALSE(vehicle.IsEnabled());
         EXPECT_EQ(t.OfferedFor(body), nullptr);
     }},
    {"EnableOffersItForEntry", {5},
     [](VehicleControlTest& t, MissionVehicle& vehicle, LeastVehicleBody& body) {
         EXPECT_TRUE(vehicle.IsEnabled());
         EXPECT_EQ(t.OfferedFor(body), &vehicle);
     }},
    {"BulletproofGlassOnIsKeptForTheNextBody", {7},
     [](VehicleControlTest& t, MissionVehicle& vehicle, LeastVehicleBody& body) {
         EXPECT_TRUE(Got(body, 39));
         vehicle.Unlink();
         ASSERT_TRUE(vehicle.Link());
         ASSERT_NE(t.HeldBody(), nullptr);
         EXPECT_EQ(t.HeldBody()->m_messageKinds.back(), 39);
     }},
    {"BulletproofGlassOff", {7, 6},
     [](VehicleControlTest&, MissionVehicle& vehicle, LeastVehicleBody& body) {
         EXPECT_EQ(body.m_messageKinds, (std::vector<int32_t>{39, 40}));
         EXPECT_FALSE(vehicle.Settings().m_bulletproofGlass);
     }},
    {"SettleGoesToTheBody", {12},
     [](VehicleControlTest&, MissionVehicle&, LeastVehicleBody& body) { EXPECT_TRUE(Got(body, 53)); }},
    {"BodyOptionsAddTheirFlagsAndAreKept", {13, 14},
     [](VehicleControlTest&, MissionVehicle& vehicle, LeastVehicleBody& body) {
         EXPECT_EQ(vehicle.Settings().m_bodyFlags, 4u | 8u);
         EXPECT_EQ(body.GetBodyFlags() & (4u | 8u), 4u | 8u);
     }},
    {"SwitchOnThenOff", {15, 16},
     [](VehicleControlTest&, MissionVehicle& vehicle, LeastVehicleBody& body) {
         EXPECT_EQ(body.m_messageKinds, (std::vector<int32_t>{58, 59}));
         EXPECT_FALSE(vehicle.Settings().m_groundShadowSwitch);
     }},
    {"SwitchOnIsKeptForTheNextBody", {15},
     [](VehicleControlTest& t, MissionVehicle& vehicle, LeastVehicleBody&) {
         vehicle.Unlink();
         ASSERT_TRUE(vehicle.Link());
         ASSERT_NE(t.HeldBody(), nullptr);
         EXPECT_EQ(t.HeldBody()->m_messageKinds.back(), 58);
     }},
};

INSTANTIATE_TEST_SUITE_P(MissionVehicles, MissionVehicleControlTest, testing::ValuesIn(kMissionCases),
                         [](const testing::TestParamInfo<MissionCase>& row) { return std::string(row.param.m_name); });

TEST_F(VehicleControlTest, ThePlayersCarOfTheMissionTakesTheMissionVehiclesCommands)
{
    // Bit 4 with the player in the mission's car: the mission vehicle keeps the hold for its next
    // body, as "Vehicle" naming it would.
    BuildControls({1}, true);
    m_player.m_character.m_vehicle = Body(0);
    RunAll(1);
    EXPECT_EQ(Vehicle()->Settings().m_controlMode, kVehicleControlModeHeld);
    EXPECT_TRUE(HeldBody()->AreControlsSuppressed());
}

TEST_F(VehicleControlTest, NoVehicleStillSucceeds)
{
    BuildControls({1, 7}, true);
    m_player.m_character.m_vehicle = nullptr;
    RunAll(2);
    EXPECT_FALSE(HeldBody()->AreControlsSuppressed());
    EXPECT_TRUE(HeldBody()->m_messageKinds.empty());
}

// ---- The part control ----

TEST(VehiclePartControlParts, ThreeIsTheLidAndFourTheRearDoor)
{
    const int32_t expected[] = {-1, -1, -1, 5, 54, -1};
    for (int32_t key = 0; key < 6; ++key)
        EXPECT_EQ(VehiclePartControlNode::PartOf(key), expected[key]) << key;
}

TEST_F(VehicleControlTest, SwingingTheRearDoorSwingsItsPartnerAndMarksBothOpened)
{
    ASSERT_NE(Build({VehicleRecord(ESystemTestModel_Car)},
                    {NodeRecord("MNTYPE_VEHICLE_PART_CONTROL",
                                {ActorProperty("Vehicle", 0), EnumProperty("Part", 4), EnumProperty("Activity", 1),
                                 ScalarProperty("Time", 0.5f), ScalarProperty("End Angle", 1.0f)}),
                     NodeRecord("MNTYPE_VEHICLE_PART_CONTROL",
                                {ActorProperty("Vehicle", 0), EnumProperty("Part", 2), EnumProperty("Activity", 1),
                                 ScalarProperty("Time", 0.5f), ScalarProperty("End Angle", 1.0f)})}),
              nullptr);
    LinkActors();
    Node(1)->Start();
    EXPECT_FALSE(Vehicle()->Settings().m_openPart54) << "part 2 names no part";
    EXPECT_TRUE(HeldBody()->m_messageKinds.empty());
    Node(0)->Start();
    EXPECT_EQ(Node(0)->GetState(), EMissionNodeState_Stopped);
    EXPECT_TRUE(Vehicle()->Settings().m_openPart54);
    EXPECT_TRUE(Vehicle()->Settings().m_openPart55);
    EXPECT_EQ(HeldBody()->m_messageKinds, (std::vector<int32_t>{6, 6})) << "both doors swing";
}
// ---- The scripted camera on a vehicle ----

/// The camera as the node sets it: the override mode in and the zoom.
class OverrideCamera final : public Camera
{
public:
    int32_t GetOverrideMode() const override { return m_override != nullptr ? 1 : 0; }
    void SetOverrideMode(CameraMode* mode, uint32_t /*blendSteps*/) override { m_override = mode; }
    void SetViewScale(float scale) override { m_viewScale = scale; }
    CameraMode* m_override = nullptr;
    float m_viewScale = 1.0f;
};

/// The scripted camera on the test car (actor 0, linked) at "Vehicle Position" 6, over a camera
/// that keeps the override mode it is given.
class VehicleCameraTest : public VehicleControlTest
{
protected:
    void TearDown() override
    {
        // The mission (and a mode its node still holds) goes before the camera and the modes' pool.
        m_system.reset();
        if (m_camera != nullptr)
            DestroyCamera();
        SetCameraFactory(nullptr);
        ObjectPool::Release(kCameraModePool);
        VehicleControlTest::TearDown();
    }
    /// The node built, the car linked and the node started; the camera as the node left it.
    OverrideCamera* StartCamera(std::vector<MissionPropertySpec> more)
    {
        ObjectPool::Reserve(kCameraModePool, kCameraModePoolSize);
        SetCameraFactory([]() -> Camera* { return new OverrideCamera(); });
        m_camera = static_cast<OverrideCamera*>(CreateCamera());
        std::vector<MissionPropertySpec> properties = {EnumProperty("Camera Type", 2), ActorProperty("Target", 0),
                                                       EnumProperty("Vehicle Position", 6)};
        properties.insert(properties.end(), more.begin(), more.end());
        if (Build({VehicleRecord(ESystemTestModel_Car)}, {NodeRecord("MNTYPE_CAMERA_SELECT", properties)}) == nullptr)
            return nullptr;
        LinkActors();
        Node(0)->Start();
        return m_camera;
    }

    OverrideCamera* m_camera = nullptr;
};

TEST_F(VehicleCameraTest, AVehicleCameraRidesOnTheMissionCarUntilItsTimeIsUp)
{
    OverrideCamera* const camera = StartCamera({ScalarProperty("Duration", 0.5f), ScalarProperty("Zoom", 2.0f)});
    ASSERT_NE(camera, nullptr);
    auto* const riding = dynamic_cast<AttachedCamera*>(camera->m_override);
    ASSERT_NE(riding, nullptr) << "an attached camera is installed";
    EXPECT_TRUE(Node<CameraSelectNode>(0)->HasInstalledMode());
    EXPECT_FLOAT_EQ(camera->m_viewScale, 2.0f);
    for (int32_t tick = 0; tick < 60; ++tick)
        WorldTick();
    EXPECT_FALSE(Node(0)->IsRegistered());
    EXPECT_EQ(camera->m_override, nullptr) << "taken out when it stops";
    EXPECT_FLOAT_EQ(camera->m_viewScale, 1.0f);
}

/// The car's body goes back to the vehicle system under the riding camera (the car streams out):
/// the camera hears of it, stays where it was and says it lost its object, so that the game's
/// camera hands the view back.
TEST_F(VehicleCameraTest, AVehicleCameraWhoseCarGoesBackLeavesTheBodyAlone)
{
    OverrideCamera* const camera = StartCamera({ScalarProperty("Duration", 5.0f)});
    ASSERT_NE(camera, nullptr);
    auto* const riding = dynamic_cast<AttachedCamera*>(camera->m_override);
    ASSERT_NE(riding, nullptr);
    riding->Update();
    EXPECT_FALSE(riding->HasLostItsObject());
    Matrix44 before;
    riding->GetMatrix(before);
    auto* const car = static_cast<VehicleInstance*>(m_mission->Actors().GetInstance(0));
    car->GetWorldObject()->Unlink();
    ASSERT_EQ(Body(0), nullptr);
    riding->Update();
    EXPECT_TRUE(riding->HasLostItsObject());
    Matrix44 after;
    riding->GetMatrix(after);
    EXPECT_TRUE(after.m_rows[3].Subtract(before.m_rows[3]).IsNearlyZero3()) << "it stays where it was";
    Node(0)->Stop();
    EXPECT_EQ(camera->m_override, nullptr);
}

// ---- A character's maximum health ----

TEST_F(VehicleControlTest, HealthActivityFourLowersTheMostHealthTheCharacterCanHave)
{
    ASSERT_NE(Build({CharacterAt(0, 0, 0)},
                    {NodeRecord("MNTYPE_CHARACTER_HEALTH_CONTROL",
                                {ActorProperty("Character", 0), EnumProperty("Activity", 4),
                                 ScalarProperty("Value", 0.5f)}),
                     NodeRecord("MNTYPE_CHARACTER_HEALTH_CONTROL",
                                {ActorProperty("Character", 0), EnumProperty("Activity", 4),
                                 ScalarProperty("Value", 0.0f)})}),
              nullptr);
    LinkActors();
    ::Character* const character = Linked(0);
    ASSERT_NE(character, nullptr);
    character->SetHealth(1.0f);
    Node(0)->Start();
    EXPECT_EQ(Node(0)->GetState(), EMissionNodeState_Stopped);
    EXPECT_FLOAT_EQ(character->GetMaxHealth(), 0.5f);
    EXPECT_FLOAT_EQ(character->GetHealth(), 0.5f) << "falls to the new maximum";
    character->SetHealth(1.2f);
    EXPECT_FLOAT_EQ(character->GetHealth(), 0.5f);
    Node(1)->Start();
    EXPECT_FLOAT_EQ(character->GetMaxHealth(), 0.5f) << "a maximum of nothing is ignored";
    EXPECT_GT(character->GetHealth(), 0.0f);
}
// ---- An offender's registration ----

TEST_F(VehicleControlTest, FelonyActivitiesFourAndFivePutAMissionCharacterOnTheOffendersAndTakeItOff)
{
    ASSERT_NE(Build({CharacterAt(0, 0, 0)},
                    {NodeRecord("MNTYPE_FELONY_CONTROL", {ActorProperty("Actor", 0), EnumProperty("Activity", 4)}),
                     NodeRecord("MNTYPE_FELONY_CONTROL", {ActorProperty("Actor", 0), EnumProperty("Activity", 5)})}),
              nullptr);
    LinkActors();
    CharacterActor* const actor = Character(0)->GetActor();
    ASSERT_NE(actor, nullptr);
    ASSERT_FALSE(actor->IsOffenderRegistered());
    Node(0)->Start();
    EXPECT_TRUE(actor->IsOffenderRegistered());
    Node(1)->Start();
    EXPECT_FALSE(actor->IsOffenderRegistered());
}
} // namespace
