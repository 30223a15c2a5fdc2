// The demo game run with the player getting out of the car and walking, on the keys: F at rest opens
// the driver's door, the player climbs out to the door's approach point and the door shuts behind
// it; W held two seconds walks and runs it along the camera's flattened forward; let go, it stops;
// a tap of the left control key crouches it and a second one stands it up; S brings it back beside the car, where F walks it to the door,
// which opens, it climbs in to the wheel and the up arrow drives the car away; meanwhile a person
// of the kerb people's type stood beside the demo bike and told to get on it mounts it and sits.
#include "characters/Character.h"
#include "control/player/HumanPlayer.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "characters/CharacterManager.h"
#include "game/session/DemoVehicles.h"
#include "game/session/ParkedRow.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/KerbPeople.h"
#include "tests/support/app/PlaySessionScript.h"
#include "vehicle_use/SeatDoors.h"
#include "vehicle_use/VehicleDoorCommands.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"
#include "world/levels/LevelData.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
constexpr double kOnFootSecondsPerFrame = 1.0 / 60.0;
constexpr int32_t kOnFootSettleSteps = 60;
/// World steps (120 a second): W is held two seconds.
constexpr int32_t kOnFootWalkSteps = 240;
constexpr int32_t kOnFootPhaseLimit = 720;
constexpr int32_t kOnFootDriveSteps = 360;
/// The ambient characters' list, which the rider joins.
constexpr int32_t kRiderList = 5;
/// The driver's door shuts again within 3 s of F; getting in takes less than 10 s.
constexpr int32_t kDoorShutSteps = 360;
constexpr int32_t kGetInLimit = 1200;
constexpr int32_t kDriverDoor = 31;

struct OnFootSeen
{
    enum EPhase
    {
        EPhase_Settle,
        EPhase_GetOut,
        EPhase_Walk,
        EPhase_Stop,
        EPhase_Crouch,
        EPhase_StandUp,
        EPhase_Back,
        EPhase_GetIn,
        EPhase_Drive,
        EPhase_Done,
    };
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    int32_t m_steps = 0;
    bool m_fHeld = false;
    bool m_wHeld = false;
    bool m_sHeld = false;
    bool m_controlHeld = false;
    bool m_upHeld = false;
    // Out of the car.
    int32_t m_outState = -1;
    int32_t m_outMode = -1;
    int32_t m_outClip = -1;
    float m_outFromDoor = 1e9f;
    Vector4 m_walkStart{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_forward{0.0f, 0.0f, 1.0f, 0.0f};
    float m_walked = 0.0f;
    float m_fastest = 0.0f;
    float m_runSpeed = 0.0f;
    int32_t m_stopSteps = -1;
    bool m_sawCrouchDown = false;
    bool m_sawCrouchAfter = false;
    float m_backFromDoor = 1e9f;
    int32_t m_inState = -1;
    // The states the way out went through, the door's widest opening and its drawn pose.
    std::vector<int32_t> m_outStates;
    float m_outOpening = 0.0f;
    Matrix44 m_doorShut = Matrix44::Identity();
    bool m_doorShutAgain = false;
    // The way in: the walk to the door, the clips and the door's widest opening during them.
    bool m_sawApproach = false;
    std::vector<int32_t> m_inClips;
    float m_openingDuring[2] = {0.0f, 0.0f};
    int32_t m_inSteps = -1;
    bool m_atWheel = false;
    // A person of the kerb people's type told to get on the demo bike while the player drives off.
    int32_t m_riderLastClip = -1;
    int32_t m_riderState = -1;
    bool m_riderOnBike = false;
    Vector4 m_carAtGetIn{0.0f, 0.0f, 0.0f, 1.0f};
    float m_carDriven = 0.0f;
};
OnFootSeen s_onFoot;

/// Notes the player's state on each of its events while it gets out (state 7 lasts within a step).
struct OutStates final : CharacterListener
{
    void OnCharacterEvent(int32_t /*event*/, int32_t /*seat*/, int32_t /*value*/,
                          CharacterInterface* character) override
    {
        if (s_onFoot.m_phase == OnFootSeen::EPhase_GetOut)
            Note(character->GetState());
    }
    static void Note(int32_t state)
    {
        std::vector<int32_t>& states = s_onFoot.m_outStates;
        if (states.empty() || states.back() != state)
            states.push_back(state);
    }
};
OutStates s_outStates;

Character* OnFootRunPlayer()
{
    GameWorld* const world = GameWorld::Get();
    auto* const player = world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
    return player != nullptr ? dynamic_cast<Character*>(player->GetCharacter()) : nullptr;
}

/// The driver's door: the car's +x side, level with its centre.
Vector4 OnFootRunDriverDoor(const VehicleBody& car)
{
    Matrix44 matrix;
    car.GetMatrix(matrix);
    return matrix.m_rows[3].Add3(matrix.m_rows[0].Scale3(car.GetWidth() * 0.5f));
}

float OnFootRunFlatDistance(const Vector4& a, const Vector4& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

class OnFootScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        OnFootSeen& run = s_onFoot;
        SessionController* const session = PlaySession();
        Character* const player = OnFootRunPlayer();
        if (session == nullptr || player == nullptr || run.m_phase == OnFootSeen::EPhase_Done)
            return;
        if (m_car == nullptr)
            m_car = player->GetCurrentVehicle();
        if (m_car == nullptr)
            return;
        const int32_t steps = session->GetWorldSteps();
        run.m_steps = steps;
        const int32_t in = steps - run.m_phaseStart;
        const OnFootAnimController& controller = player->GetBody().m_onFoot;
        Vector4 at;
        player->GetPosition(at);
        if (in > kOnFootPhaseLimit && run.m_phase != OnFootSeen::EPhase_GetIn)
        {
            run.m_phaseStart = -run.m_phase;
            return Finish();
        }
        switch (run.m_phase)
        {
        case OnFootSeen::EPhase_Settle:
            return Settle(*player, steps);
        case OnFootSeen::EPhase_GetOut:
            return GetOut(*player, at, steps, in);
        case OnFootSeen::EPhase_Walk:
            return Walk(controller, at, steps, in);
        case OnFootSeen::EPhase_Stop:
            return Stop(controller, steps, in);
        case OnFootSeen::EPhase_Crouch:
            return Crouch(controller, steps, in);
        case OnFootSeen::EPhase_StandUp:
            return StandUp(controller, steps, in);
        case OnFootSeen::EPhase_Back:
            return Back(controller, at, steps);
        case OnFootSeen::EPhase_GetIn:
            return GetIn(*player, steps, in);
        case OnFootSeen::EPhase_Drive:
            return Drive(in);
        case OnFootSeen::EPhase_Done:
            break;
        }
    }

private:
    void Settle(Character& player, int32_t steps)
    {
        if (steps >= kOnFootSettleSteps)
        {
            // The run is about the player and its car: no traffic parks or drives in the way.
            EmptyTheStreets();
            m_car->GetNodeDeformation(kDriverDoor, s_onFoot.m_doorShut);
            player.AddListener(&s_outStates);
            Enter(OnFootSeen::EPhase_GetOut, steps);
        }
    }

    /// F: out by the door, which shuts again behind the player; the way ahead is the camera's.
    void GetOut(Character& player, const Vector4& at, int32_t steps, int32_t in)
    {
        OnFootSeen& run = s_onFoot;
        const OnFootAnimController& controller = player.GetBody().m_onFoot;
        HoldScriptedKey(DemoKeys::kF, run.m_fHeld, in < 8);
        OutStates::Note(player.GetState());
        run.m_outOpening = std::max(run.m_outOpening, ReadDoorOpening(*m_car, kDriverDoor));
        if (player.GetState() == ECharacterState_OnFoot && in >= 8 && run.m_outState < 0)
        {
            run.m_outState = player.GetState();
            run.m_outMode = controller.GetFullBodyMode();
            run.m_outClip = player.GetBody().m_clipHandles[0].m_animation;
            run.m_outFromDoor = OnFootRunFlatDistance(at, SeatApproachPointInWorld(0, m_car, nullptr, 1));
        }
        if (run.m_outState >= 0 && in >= kDoorShutSteps)
        {
            Matrix44 door;
            m_car->GetNodeDeformation(kDriverDoor, door);
            run.m_doorShutAgain = ReadDoorOpening(*m_car, kDriverDoor) == 0.0f;
            for (int32_t row = 0; row < 4; ++row)
                run.m_doorShutAgain =
                    run.m_doorShutAgain && door.m_rows[row].Subtract(run.m_doorShut.m_rows[row]).Length4() < 0.001f;
            run.m_walkStart = at;
            if (Camera* camera = GetCurrentCamera())
            {
                const Vector4 back = camera->GetMatrix().m_rows[2];
                const float length = std::hypot(back.x, back.z);
                run.m_forward = Vector4{-back.x / length, 0.0f, -back.z / length, 0.0f};
            }
            run.m_runSpeed = controller.GetRunSpeed();
            Enter(OnFootSeen::EPhase_Walk, steps);
        }
    }

    static void Walk(const OnFootAnimController& controller, const Vector4& at, int32_t steps, int32_t in)
    {
        OnFootSeen& run = s_onFoot;
        HoldScriptedKey(DemoKeys::kW, run.m_wHeld, true);
        run.m_fastest = std::max(run.m_fastest, controller.GetSpeed());
        if (in >= kOnFootWalkSteps)
        {
            run.m_walked = at.Subtract(run.m_walkStart).Dot3(run.m_forward);
            HoldScriptedKey(DemoKeys::kW, run.m_wHeld, false);
            Enter(OnFootSeen::EPhase_Stop, steps);
        }
    }

    static void Stop(const OnFootAnimController& controller, int32_t steps, int32_t in)
    {
        if (controller.GetFullBodyMode() == EFullBodyMode_Stand)
        {
            s_onFoot.m_stopSteps = in;
            Enter(OnFootSeen::EPhase_Crouch, steps);
        }
    }

    /// A tap crouches it and it stays down; a second tap stands it up.
    static void Crouch(const OnFootAnimController& controller, int32_t steps, int32_t in)
    {
        OnFootSeen& run = s_onFoot;
        HoldScriptedKey(DemoKeys::kLeftControl, run.m_controlHeld, in < 4);
        run.m_sawCrouchDown = run.m_sawCrouchDown || controller.GetFullBodyMode() == EFullBodyMode_CrouchDown;
        if (run.m_sawCrouchDown && controller.GetFullBodyMode() == EFullBodyMode_Crouch && in >= 60)
        {
            run.m_sawCrouchAfter = true;
            Enter(OnFootSeen::EPhase_StandUp, steps);
        }
    }

    static void StandUp(const OnFootAnimController& controller, int32_t steps, int32_t in)
    {
        HoldScriptedKey(DemoKeys::kLeftControl, s_onFoot.m_controlHeld, in < 4);
        if (in >= 4 && controller.GetFullBodyMode() == EFullBodyMode_Stand)
            Enter(OnFootSeen::EPhase_Back, steps);
    }

    void Back(const OnFootAnimController& controller, const Vector4& at, int32_t steps)
    {
        OnFootSeen& run = s_onFoot;
        const float fromDoor = OnFootRunFlatDistance(at, OnFootRunDriverDoor(*m_car));
        HoldScriptedKey(DemoKeys::kS, run.m_sHeld, fromDoor > 2.0f);
        if (!run.m_sHeld && controller.GetFullBodyMode() == EFullBodyMode_Stand)
        {
            run.m_backFromDoor = fromDoor;
            Enter(OnFootSeen::EPhase_GetIn, steps);
        }
    }

    /// F: the walk to the door, the clips of getting in and how wide the door opens during them.
    void GetIn(Character& player, int32_t steps, int32_t in)
    {
        OnFootSeen& run = s_onFoot;
        const OnFootAnimController& controller = player.GetBody().m_onFoot;
        HoldScriptedKey(DemoKeys::kF, run.m_fHeld, in < 8);
        run.m_sawApproach = run.m_sawApproach || (player.GetState() == ECharacterState_Placing &&
                                                  controller.GetFullBodyMode() == EFullBodyMode_ApproachVehicle);
        const int32_t clip = player.GetBody().m_clipHandles[0].m_animation;
        if (controller.GetFullBodyMode() == EFullBodyMode_EnterVehicle &&
            (run.m_inClips.empty() || run.m_inClips.back() != clip))
            run.m_inClips.push_back(clip);
        if (controller.GetFullBodyMode() == EFullBodyMode_EnterVehicle && (clip == 133 || clip == 135))
        {
            float& widest = run.m_openingDuring[clip == 133 ? 0 : 1];
            widest = std::max(widest, ReadDoorOpening(*m_car, kDriverDoor));
        }
        if (in >= kGetInLimit)
        {
            run.m_phaseStart = -run.m_phase;
            return Finish();
        }
        if (in >= 8 && player.GetState() == ECharacterState_Seated)
        {
            run.m_inSteps = in;
            run.m_atWheel = m_car->GetOccupantAtWheel() == &player && player.GetSeatType() == 0;
            run.m_inState = player.GetState();
            m_car->GetPosition(run.m_carAtGetIn);
            Enter(OnFootSeen::EPhase_Drive, steps);
        }
    }

    void Drive(int32_t in)
    {
        OnFootSeen& run = s_onFoot;
        HoldScriptedKey(DemoKeys::kUp, run.m_upHeld, true);
        WatchRider();
        if (in >= kOnFootDriveSteps)
        {
            Vector4 car;
            m_car->GetPosition(car);
            run.m_carDriven = OnFootRunFlatDistance(car, run.m_carAtGetIn);
            Finish();
        }
    }
    /// A person of the kerb people's type stood beside the demo bike and told to get on it; what it
    /// plays last before it sits. (The kerb people themselves are free roam's: their actors steer
    /// them.)
    void WatchRider()
    {
        OnFootSeen& run = s_onFoot;
        VehicleBody* const bike = DemoVehicles::FindBike();
        CharacterManager* const manager = CharacterManager::Get();
        if (bike == nullptr || manager == nullptr)
            return;
        if (!m_riderTold)
        {
            m_riderTold = true;
            CharacterFootSpawn spawn;
            spawn.m_position = SeatWorldPoint(0, 1, bike);
            spawn.m_heading = bike->GetHeading();
            spawn.m_characterType = KerbPeople::PersonType();
            spawn.m_list = kRiderList;
            spawn.m_health = 1.0f;
            m_rider = manager->SpawnCharacterAt(spawn);
            if (m_rider != nullptr)
                m_rider->EnterVehicle(bike, 0, false, true);
        }
        if (m_rider == nullptr)
            return;
        const OnFootAnimController& controller = m_rider->GetBody().m_onFoot;
        if (controller.GetFullBodyMode() == EFullBodyMode_EnterVehicle)
            run.m_riderLastClip = m_rider->GetBody().m_clipHandles[0].m_animation;
        run.m_riderState = m_rider->GetState();
        run.m_riderOnBike = m_rider->GetCurrentVehicle() == bike;
    }
    static void Enter(OnFootSeen::EPhase phase, int32_t steps)
    {
        s_onFoot.m_phase = phase;
        s_onFoot.m_phaseStart = steps;
    }
    static void Finish()
    {
        HoldScriptedKey(DemoKeys::kF, s_onFoot.m_fHeld, false);
        HoldScriptedKey(DemoKeys::kW, s_onFoot.m_wHeld, false);
        HoldScriptedKey(DemoKeys::kS, s_onFoot.m_sHeld, false);
        HoldScriptedKey(DemoKeys::kLeftControl, s_onFoot.m_controlHeld, false);
        HoldScriptedKey(DemoKeys::kUp, s_onFoot.m_upHeld, false);
        s_onFoot.m_phase = OnFootSeen::EPhase_Done;
        if (Character* player = OnFootRunPlayer())
            player->RemoveListener(&s_outStates);
        GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
    }

    VehicleBody* m_car = nullptr;
    bool m_riderTold = false;
    Character* m_rider = nullptr;
};
} // namespace

TEST(OnFootRun, ThePlayerGetsOutWalksCrouchesAndGetsBackInOnTheKeys)
{
    s_onFoot = OnFootSeen{};
    LevelData::Get().Reset();
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(kOnFootSecondsPerFrame), "2400",
                        [] { RegisterService(&CreateOnHeap<OnFootScript, CountdownTimer>, EService_CountdownTimer); });
    LevelData::Get().Reset();
    const OnFootSeen& run = s_onFoot;
    ASSERT_EQ(run.m_phase, OnFootSeen::EPhase_Done);
    EXPECT_GE(run.m_phaseStart, 0) << "the script stopped in phase " << -run.m_phaseStart;

    // F at rest: leaving with the path stored, handed over, on foot, standing at the driver's door's
    // approach point; the door opened and is shut again within 3 s.
    EXPECT_EQ(run.m_outStates, (std::vector<int32_t>{ECharacterState_Seated, ECharacterState_Relinked,
                                                     ECharacterState_GettingOut, ECharacterState_OnFoot}));
    EXPECT_EQ(run.m_outState, ECharacterState_OnFoot);
    EXPECT_EQ(run.m_outMode, EFullBodyMode_Stand);
    EXPECT_EQ(run.m_outClip, 2);
    EXPECT_LT(run.m_outFromDoor, 0.3f);
    EXPECT_GT(run.m_outOpening, 0.3f);
    EXPECT_TRUE(run.m_doorShutAgain);
    // W for two seconds: more than five metres along the camera's forward, up to the run clip's speed.
    EXPECT_GT(run.m_walked, 5.0f);
    EXPECT_GT(run.m_runSpeed, 3.0f);
    EXPECT_FLOAT_EQ(run.m_fastest, run.m_runSpeed);
    // Let go, it stands within 15 character steps (60 world steps).
    EXPECT_GE(run.m_stopSteps, 0);
    EXPECT_LE(run.m_stopSteps, 60);
    // A tap of the left control key: down, then crouched (still after half a second).
    EXPECT_TRUE(run.m_sawCrouchDown);
    EXPECT_TRUE(run.m_sawCrouchAfter);
    // Back beside the car, F walks it to the door, which opens; it climbs in to the wheel within 10 s
    // and the up arrow drives the car away.
    EXPECT_LT(run.m_backFromDoor, 3.0f);
    EXPECT_TRUE(run.m_sawApproach);
    EXPECT_EQ(run.m_inClips, (std::vector<int32_t>{133, 135}));
    EXPECT_GT(run.m_openingDuring[0], 0.3f);
    EXPECT_GT(run.m_openingDuring[1], 0.3f);
    EXPECT_EQ(run.m_inState, ECharacterState_Seated);
    EXPECT_GE(run.m_inSteps, 0);
    EXPECT_LT(run.m_inSteps, kGetInLimit);
    EXPECT_TRUE(run.m_atWheel);
    // Meanwhile the person told to get on the bike beside it mounts it last and sits.
    EXPECT_EQ(run.m_riderLastClip, 137);
    EXPECT_EQ(run.m_riderState, ECharacterState_Seated);
    EXPECT_TRUE(run.m_riderOnBike);
    EXPECT_GT(run.m_carDriven, 5.0f);
}
