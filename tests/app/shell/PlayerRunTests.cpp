// The demo game run of the player on foot and in the car, on the keys and the mouse from the start:
// F at rest gets it out beside the car under the on-foot camera; W walks it away with the camera
// behind it and S back, and the keys walk it on to the driver's door; F walks it in to the wheel under the chase camera; the up arrow drives off with it; the down
// arrow stops the car and F gets it out again; the left button draws and then fires on foot; F gets
// it in once more and the left control key draws and then fires from the seat, and left alone the
// weapon is put away no sooner than 5.05 s after the draw; each time seated the player holds one
// registration at the vehicle system for the car; then a scripted hit
// of 1.5 (no single crash harms that much) kills it in the seat: the death camera cuts in as the death clip begins, the game slowed to half
// 1.5 s later, "playerDead" once at 3 s and the mission-failed page.
#include "characters/Character.h"
#include "control/camera/modes/CameraMode.h"
#include "control/camera/modes/MainCamera.h"
#include "control/player/HumanPlayer.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "core/time/EventListener.h"
#include "core/app/flow/GameFlowFlags.h"
#include "effects/marks/BulletTracers.h"
#include "platform/null/ScriptedKeyboardMouseDevice.h"
#include "render/services/VisualEffectSeams.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tests/support/app/WalkOnKeys.h"
#include "vehicle_use/weapons/Weapon.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/system/VehicleSystem.h"
#include "world/GameWorld.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
constexpr int32_t kPlayerRunSettleSteps = 60;
constexpr int32_t kPlayerRunTap = 8;
/// Every phase ends within this many world steps (120 a second), or the run stops.
constexpr int32_t kPlayerRunPhaseLimit = 1200;
constexpr int32_t kPlayerRunWalkSteps = 240;
constexpr int32_t kPlayerRunDriveSteps = 360;
constexpr int32_t kPlayerRunDrawWait = 240;
/// Camera-effect ticks of 1/120 s, one a drawn frame here: 1.5 s and 3.5 s of the death's clock.
constexpr int32_t kPlayerRunDeathSlowFrames = 180;
constexpr int32_t kPlayerRunDeathEndFrames = 420;
/// Frames of 1/60 s the run waits after the death at most.
constexpr int32_t kPlayerRunDeathFrames = 900;
/// The death clip begins at the character's next step (30 a second) after the harm, and the camera
/// cuts at the next drawn frame (60 a second): within 4 + 2 world steps.
constexpr int32_t kPlayerRunDeathCutLimit = 6;
constexpr int8_t kPlayerRunLeftButton = 0;

struct PlayerRunSeen
{
    enum EPhase
    {
        EPhase_Settle,
        EPhase_GetOut,
        EPhase_WalkAway,
        EPhase_WalkBack,
        EPhase_ToDoor,
        EPhase_GetIn,
        EPhase_Drive,
        EPhase_Stop,
        EPhase_LeaveAgain,
        EPhase_DrawOnFoot,
        EPhase_FireOnFoot,
        EPhase_GetInAgain,
        EPhase_DrawInSeat,
        EPhase_FireInSeat,
        EPhase_HolsterInSeat,
        EPhase_DieOfScriptedHit,
        EPhase_Done,
    };
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = 0;
    bool m_keys[6] = {};
    bool m_leftButton = false;
    WalkKeys m_walkKeys;
    // Out at rest.
    int32_t m_outCamera = -1;
    float m_cameraBehind = 0.0f;
    float m_outFromCar = 1e9f;
    // The walk.
    float m_awayFromCar = 0.0f;
    float m_backFromCar = 1e9f;
    // In: the states seen and the camera once seated.
    std::vector<int32_t> m_inStates;
    int32_t m_inSteps = -1;
    int32_t m_inCamera = -1;
    // The drive and the stop.
    Vector4 m_carStart{0.0f, 0.0f, 0.0f, 1.0f};
    float m_carDriven = 0.0f;
    bool m_stayedInCar = true;
    int32_t m_outAgainState = -1;
    // The shots: on foot, then from the seat.
    int32_t m_drawnOnFoot = -1;
    uint32_t m_roundsBefore[2] = {};
    uint32_t m_roundsAfter[2] = {};
    int32_t m_tracersBefore[2] = {};
    int32_t m_tracersMost[2] = {};
    int32_t m_drawnInSeat = -1;
    int32_t m_seatStateWhenFiring = -1;
    bool m_firedRecently = false;
    // The drive-by holster: world steps from the draw key until the weapon is put away.
    int32_t m_holsteredAfter = -1;
    // The player's registrations at the vehicle system each time it sits in the car.
    std::vector<int32_t> m_seatedRegistrations;
    // Death.
    int32_t m_deathCameraStep = -1;
    int32_t m_deathCameraBlend = -1;
    int32_t m_deadEventsAtCamera = -1;
    float m_timeScaleAt1_5 = 0.0f;
    int32_t m_deadEventsBefore3 = 0;
    int32_t m_deadEvents = 0;
    bool m_failedPage = false;
};
PlayerRunSeen s_playerRun;

/// The keys the run holds, by their place in `m_keys`.
constexpr uint8_t kPlayerRunKeys[6] = {DemoKeys::kF,  DemoKeys::kW,    DemoKeys::kS,
                                       DemoKeys::kUp, DemoKeys::kDown, DemoKeys::kLeftControl};
enum EPlayerRunKey
{
    EPlayerRunKey_F,
    EPlayerRunKey_W,
    EPlayerRunKey_S,
    EPlayerRunKey_Up,
    EPlayerRunKey_Down,
    EPlayerRunKey_Control,
};

void HoldPlayerRunKey(EPlayerRunKey key, bool down)
{
    HoldScriptedKey(kPlayerRunKeys[key], s_playerRun.m_keys[key], down);
}

Character* PlayerRunCharacter()
{
    GameWorld* const world = GameWorld::Get();
    auto* const player = world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
    return player != nullptr ? dynamic_cast<Character*>(player->GetCharacter()) : nullptr;
}

PlayerController* PlayerRunController()
{
    GameWorld* const world = GameWorld::Get();
    auto* const player = world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
    return player != nullptr ? player->GetController() : nullptr;
}

int32_t PlayerRunRegistrations(const Character& player, const VehicleBody* car)
{
    const VehicleSystem* const vehicles = VehicleSystem::Get();
    return vehicles != nullptr ? vehicles->CountRegistrations(static_cast<const VehicleRemovalListener*>(&player), car)
                               : -1;
}

int32_t PlayerRunCameraMode()
{
    const MainCamera* const camera = GetMainCamera();
    return camera != nullptr ? camera->GetModeType() : -1;
}

int32_t PlayerRunFlyingTracers()
{
    auto* const effects = GetService<VisualEffectsManager>(EWorldService_VisualEffectsManager);
    const BulletTracers* const tracers = effects != nullptr ? effects->GetTracers() : nullptr;
    int32_t count = 0;
    for (int32_t i = 0; tracers != nullptr && i < BulletTracers::kCount; ++i)
        count += tracers->GetTracer(i).m_active ? 1 : 0;
    return count;
}

float PlayerRunFlatDistance(const Vector4& a, const Vector4& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

/// Counts the "playerDead" events.
class PlayerDeadCounter final : public EventListener
{
public:
    void OnEvent(const char* name, const char*) override
    {
        if (std::strcmp(name, "playerdead") == 0)
            ++s_playerRun.m_deadEvents;
    }
};
PlayerDeadCounter s_deadCounter;

/// What one step of the run looks at: the player, the session, where the player and its car stand,
/// the weapon the player holds, the world step and the steps since the phase began.
struct PlayerRunFrame
{
    Character& m_player;
    SessionController& m_session;
    Vector4 m_at;
    Vector4 m_carAt;
    const Weapon* m_held;
    int32_t m_steps;
    int32_t m_in;
};

class PlayerRunScript final : public CountdownTimer
{
public:
    ~PlayerRunScript() override
    {
        if (m_subscribed)
            if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
                events->Unsubscribe(&s_deadCounter);
    }

    void Update() override
    {
        CountdownTimer::Update();
        PlayerRunSeen& run = s_playerRun;
        SessionController* const session = PlaySession();
        Character* const player = PlayerRunCharacter();
        if (run.m_phase == PlayerRunSeen::EPhase_Done)
            return;
        if (session == nullptr || player == nullptr)
        {
            // The mission-failed page takes the play state's place once the player has died.
            if (run.m_phase == PlayerRunSeen::EPhase_DieOfScriptedHit)
                Finish();
            return;
        }
        if (m_car == nullptr)
            m_car = player->GetCurrentVehicle();
        if (m_car == nullptr)
            return;
        const int32_t steps = session->GetWorldSteps();
        const int32_t in = steps - run.m_phaseStart;
        if (in > kPlayerRunPhaseLimit && run.m_phase != PlayerRunSeen::EPhase_DieOfScriptedHit)
        {
            run.m_phaseStart = -run.m_phase;
            return Finish();
        }
        Vector4 at;
        player->GetPosition(at);
        Vector4 car;
        m_car->GetPosition(car);
        const Weapon* const held = player->GetHeldWeapon();
        const PlayerRunFrame now{*player, *session, at, car, held, steps, in};
        switch (run.m_phase)
        {
        case PlayerRunSeen::EPhase_Settle:
            return Settle(now);
        case PlayerRunSeen::EPhase_GetOut:
            return GetOut(now);
        case PlayerRunSeen::EPhase_WalkAway:
            return WalkAway(now);
        case PlayerRunSeen::EPhase_WalkBack:
            return WalkBack(now);
        case PlayerRunSeen::EPhase_ToDoor:
            return ToDoor(now);
        case PlayerRunSeen::EPhase_GetIn:
            return GetIn(now);
        case PlayerRunSeen::EPhase_Drive:
            return Drive(now);
        case PlayerRunSeen::EPhase_Stop:
            return Stop(now);
        case PlayerRunSeen::EPhase_LeaveAgain:
            return LeaveAgain(now);
        case PlayerRunSeen::EPhase_DrawOnFoot:
            return DrawOnFoot(now);
        case PlayerRunSeen::EPhase_FireOnFoot:
            return FireOnFoot(now);
        case PlayerRunSeen::EPhase_GetInAgain:
            return GetInAgain(now);
        case PlayerRunSeen::EPhase_DrawInSeat:
            return DrawInSeat(now);
        case PlayerRunSeen::EPhase_FireInSeat:
            return FireInSeat(now);
        case PlayerRunSeen::EPhase_HolsterInSeat:
            return HolsterInSeat(now);
        case PlayerRunSeen::EPhase_DieOfScriptedHit:
            return DieOfScriptedHit(now);
        case PlayerRunSeen::EPhase_Done:
            break;
        }
    }

private:
    void Settle(const PlayerRunFrame& now)
    {
        if (now.m_steps >= kPlayerRunSettleSteps)
        {
            // The run is about the player and its car: no traffic parks or drives in the way.
            EmptyTheStreets();
            if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
                m_subscribed = events->Subscribe(&s_deadCounter);
            s_playerRun.m_seatedRegistrations.push_back(PlayerRunRegistrations(now.m_player, m_car));
            Enter(PlayerRunSeen::EPhase_GetOut, now.m_steps);
        }
    }

    static void GetOut(const PlayerRunFrame& now)
    {
        HoldPlayerRunKey(EPlayerRunKey_F, now.m_in < kPlayerRunTap);
        if (now.m_player.GetState() == ECharacterState_OnFoot && now.m_in >= 240)
        {
            s_playerRun.m_outCamera = PlayerRunCameraMode();
            s_playerRun.m_outFromCar = PlayerRunFlatDistance(now.m_at, now.m_carAt);
            Enter(PlayerRunSeen::EPhase_WalkAway, now.m_steps);
        }
    }

    static void WalkAway(const PlayerRunFrame& now)
    {
        HoldPlayerRunKey(EPlayerRunKey_W, now.m_in < kPlayerRunWalkSteps);
        // The on-foot camera follows behind the walking player.
        if (now.m_in == kPlayerRunWalkSteps - 1 || now.m_in == kPlayerRunWalkSteps - 2)
        {
            if (const Camera* camera = GetCurrentCamera())
            {
                Vector4 facing;
                now.m_player.GetFacingDirection(facing);
                s_playerRun.m_cameraBehind = -camera->GetMatrix().m_rows[3].Subtract(now.m_at).Dot3(facing);
            }
        }
        if (now.m_in >= kPlayerRunWalkSteps + 60)
        {
            s_playerRun.m_awayFromCar = PlayerRunFlatDistance(now.m_at, now.m_carAt);
            Enter(PlayerRunSeen::EPhase_WalkBack, now.m_steps);
        }
    }

    static void WalkBack(const PlayerRunFrame& now)
    {
        HoldPlayerRunKey(EPlayerRunKey_S, now.m_in < kPlayerRunWalkSteps);
        if (now.m_in >= kPlayerRunWalkSteps + 60)
        {
            s_playerRun.m_backFromCar = PlayerRunFlatDistance(now.m_at, now.m_carAt);
            Enter(PlayerRunSeen::EPhase_ToDoor, now.m_steps);
        }
    }

    /// The rest of the way to the driver's door, by what the camera shows.
    void ToDoor(const PlayerRunFrame& now)
    {
        const bool near = PlayerRunFlatDistance(now.m_at, DriverDoor()) < 1.2f;
        WalkTowardOnKeys(s_playerRun.m_walkKeys, now.m_at, DriverDoor(), !near);
        m_stillSteps = near ? m_stillSteps + 1 : 0;
        if (m_stillSteps >= 30)
            Enter(PlayerRunSeen::EPhase_GetIn, now.m_steps);
    }

    void GetIn(const PlayerRunFrame& now)
    {
        PlayerRunSeen& run = s_playerRun;
        HoldPlayerRunKey(EPlayerRunKey_F, now.m_in < kPlayerRunTap);
        NoteState(run.m_inStates, now.m_player.GetState());
        if (run.m_inSteps < 0 && now.m_in >= kPlayerRunTap && now.m_player.GetState() == ECharacterState_Seated)
            run.m_inSteps = now.m_in;
        // The chase camera takes over as the player sits.
        if (run.m_inSteps >= 0 && now.m_in >= run.m_inSteps + 30)
        {
            run.m_inCamera = PlayerRunCameraMode();
            run.m_carStart = now.m_carAt;
            run.m_seatedRegistrations.push_back(PlayerRunRegistrations(now.m_player, m_car));
            Enter(PlayerRunSeen::EPhase_Drive, now.m_steps);
        }
    }

    void Drive(const PlayerRunFrame& now)
    {
        HoldPlayerRunKey(EPlayerRunKey_Up, now.m_in < kPlayerRunDriveSteps);
        s_playerRun.m_stayedInCar = s_playerRun.m_stayedInCar && now.m_player.GetCurrentVehicle() == m_car;
        if (now.m_in >= kPlayerRunDriveSteps)
        {
            s_playerRun.m_carDriven = PlayerRunFlatDistance(now.m_carAt, s_playerRun.m_carStart);
            Enter(PlayerRunSeen::EPhase_Stop, now.m_steps);
        }
    }

    void Stop(const PlayerRunFrame& now)
    {
        Vector4 velocity;
        m_car->GetVelocity(velocity);
        const bool moving = velocity.Length3() > 0.3f;
        HoldPlayerRunKey(EPlayerRunKey_Down, moving);
        if (!moving)
            Enter(PlayerRunSeen::EPhase_LeaveAgain, now.m_steps);
    }

    static void LeaveAgain(const PlayerRunFrame& now)
    {
        HoldPlayerRunKey(EPlayerRunKey_F, now.m_in < kPlayerRunTap);
        if (now.m_in >= kPlayerRunTap && now.m_player.GetState() == ECharacterState_OnFoot && now.m_in >= 240)
        {
            s_playerRun.m_outAgainState = now.m_player.GetState();
            Enter(PlayerRunSeen::EPhase_DrawOnFoot, now.m_steps);
        }
    }

    static void DrawOnFoot(const PlayerRunFrame& now)
    {
        HoldScriptedMouseButton(kPlayerRunLeftButton, s_playerRun.m_leftButton, now.m_in < kPlayerRunTap);
        if (now.m_in >= kPlayerRunDrawWait && now.m_held != nullptr)
        {
            s_playerRun.m_drawnOnFoot = now.m_held->GetWeaponType();
            BeginShot(0, *now.m_held);
            Enter(PlayerRunSeen::EPhase_FireOnFoot, now.m_steps);
        }
    }

    static void FireOnFoot(const PlayerRunFrame& now)
    {
        HoldScriptedMouseButton(kPlayerRunLeftButton, s_playerRun.m_leftButton, now.m_in < kPlayerRunTap);
        WatchShot(0, now.m_held);
        if (now.m_in >= 120)
            Enter(PlayerRunSeen::EPhase_GetInAgain, now.m_steps);
    }

    void GetInAgain(const PlayerRunFrame& now)
    {
        HoldPlayerRunKey(EPlayerRunKey_F, now.m_in < kPlayerRunTap);
        if (now.m_in >= kPlayerRunTap && now.m_player.GetState() == ECharacterState_Seated && now.m_held == nullptr)
        {
            s_playerRun.m_seatedRegistrations.push_back(PlayerRunRegistrations(now.m_player, m_car));
            Enter(PlayerRunSeen::EPhase_DrawInSeat, now.m_steps);
        }
    }

    void DrawInSeat(const PlayerRunFrame& now)
    {
        HoldPlayerRunKey(EPlayerRunKey_Control, now.m_in < kPlayerRunTap);
        if (m_drawStep < 0)
            m_drawStep = now.m_steps;
        if (now.m_in >= kPlayerRunDrawWait && now.m_held != nullptr)
        {
            s_playerRun.m_drawnInSeat = now.m_held->GetWeaponType();
            BeginShot(1, *now.m_held);
            Enter(PlayerRunSeen::EPhase_FireInSeat, now.m_steps);
        }
    }

    static void FireInSeat(const PlayerRunFrame& now)
    {
        HoldPlayerRunKey(EPlayerRunKey_Control, now.m_in < kPlayerRunTap);
        WatchShot(1, now.m_held);
        s_playerRun.m_seatStateWhenFiring = now.m_player.GetState();
        if (const PlayerController* controller = PlayerRunController())
            s_playerRun.m_firedRecently = s_playerRun.m_firedRecently || controller->FiredRecently();
        if (now.m_in >= 120)
            Enter(PlayerRunSeen::EPhase_HolsterInSeat, now.m_steps);
    }

    /// No key: the drawn weapon is put away by itself some while after the last shot.
    void HolsterInSeat(const PlayerRunFrame& now)
    {
        if (now.m_held == nullptr)
        {
            s_playerRun.m_holsteredAfter = now.m_steps - m_drawStep;
            // A scripted hit that harms the player in its seat by 1.5: no crash does (one contact
            // harms a driver by 0.05 at most), the crash proof is the crash ram run's.
            now.m_player.TakeVehicleHit(1.5f, m_car);
            Enter(PlayerRunSeen::EPhase_DieOfScriptedHit, now.m_steps);
        }
    }

    void DieOfScriptedHit(const PlayerRunFrame& now)
    {
        PlayerRunSeen& run = s_playerRun;
        // Dead in the seat, the death camera cuts in as the seat's death clip begins.
        if (run.m_deathCameraStep < 0 && PlayerRunCameraMode() == ECameraModeType_Death)
        {
            run.m_deathCameraStep = now.m_in;
            run.m_deadEventsAtCamera = run.m_deadEvents;
            if (const MainCamera* camera = GetMainCamera())
                run.m_deathCameraBlend = int32_t(camera->GetBlendLength());
        }
        ++m_dieFrames;
        if (run.m_deathCameraStep >= 0 && m_deathFrame < 0)
            m_deathFrame = m_dieFrames;
        // The death's slow motion runs on the camera effects' clock, a tick each drawn frame, from
        // the death camera.
        const int32_t since = m_deathFrame >= 0 ? m_dieFrames - m_deathFrame : -1;
        if (since >= kPlayerRunDeathSlowFrames && run.m_timeScaleAt1_5 == 0.0f)
            if (const TimeScaleSource* scale = GetTimeScaleSource())
                run.m_timeScaleAt1_5 = scale->GetTimeScale();
        if (since >= 0 && since < 2 * kPlayerRunDeathSlowFrames - 2)
            run.m_deadEventsBefore3 = run.m_deadEvents;
        // The mission-failed page: the pause menu opened over the frozen world for it (the demo's
        // pause menus have no page of that name yet, so the main page shows).
        run.m_failedPage =
            run.m_failedPage || (now.m_session.GetPauseMenu().IsOpen() && GameFlowFlags::Get().m_missionFailedShown);
        m_pageFrames += run.m_failedPage ? 1 : 0;
        // The death stops the world's clock at 3 s: the frames go on counting.
        if (since >= kPlayerRunDeathEndFrames || m_pageFrames > 60 || m_dieFrames > kPlayerRunDeathFrames)
            Finish();
    }
    /// The driver's door: the car's +x side, level with its centre.
    Vector4 DriverDoor() const
    {
        Matrix44 matrix;
        m_car->GetMatrix(matrix);
        return matrix.m_rows[3].Add3(matrix.m_rows[0].Scale3(m_car->GetWidth() * 0.5f));
    }
    static void NoteState(std::vector<int32_t>& states, int32_t state)
    {
        if (states.empty() || states.back() != state)
            states.push_back(state);
    }
    static void BeginShot(int32_t index, const Weapon& held)
    {
        s_playerRun.m_roundsBefore[index] = held.GetRoundsInClip();
        s_playerRun.m_roundsAfter[index] = held.GetRoundsInClip();
        s_playerRun.m_tracersBefore[index] = PlayerRunFlyingTracers();
    }
    static void WatchShot(int32_t index, const Weapon* held)
    {
        if (held != nullptr)
            s_playerRun.m_roundsAfter[index] = held->GetRoundsInClip();
        s_playerRun.m_tracersMost[index] = std::max(s_playerRun.m_tracersMost[index], PlayerRunFlyingTracers());
    }
    static void Enter(PlayerRunSeen::EPhase phase, int32_t steps)
    {
        s_playerRun.m_phase = phase;
        s_playerRun.m_phaseStart = steps;
    }
    static void Finish()
    {
        for (int key = 0; key < 6; ++key)
            HoldPlayerRunKey(static_cast<EPlayerRunKey>(key), false);
        HoldScriptedMouseButton(kPlayerRunLeftButton, s_playerRun.m_leftButton, false);
        WalkTowardOnKeys(s_playerRun.m_walkKeys, Vector4{}, Vector4{}, false);
        s_playerRun.m_phase = PlayerRunSeen::EPhase_Done;
        GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
    }

    VehicleBody* m_car = nullptr;
    bool m_subscribed = false;
    int32_t m_stillSteps = 0;
    int32_t m_drawStep = -1;
    int32_t m_pageFrames = 0;
    int32_t m_dieFrames = 0;
    int32_t m_deathFrame = -1;
};
} // namespace

TEST(PlayerRun, ThePlayerGetsOutWalksDrivesShootsOnFootAndFromTheSeatAndDies)
{
    s_playerRun = PlayerRunSeen{};
    LevelData::Get().Reset();
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(1.0 / 60.0), "4000", [] {
        RegisterService(&CreateOnHeap<PlayerRunScript, CountdownTimer>, EService_CountdownTimer);
    });
    LevelData::Get().Reset();
    const PlayerRunSeen& run = s_playerRun;
    ASSERT_EQ(run.m_phase, PlayerRunSeen::EPhase_Done);
    EXPECT_GE(run.m_phaseStart, 0) << "the script stopped in phase " << -run.m_phaseStart;

    // F at rest: on foot beside the car under the on-foot camera, which is behind it as it walks.
    EXPECT_EQ(run.m_outCamera, ECameraModeType_OnFoot);
    EXPECT_GT(run.m_cameraBehind, 1.0f);
    EXPECT_LT(run.m_outFromCar, 3.0f);
    // W walks it away, S back toward the car.
    EXPECT_GT(run.m_awayFromCar, run.m_outFromCar + 4.0f);
    EXPECT_LT(run.m_backFromCar, run.m_awayFromCar - 3.0f);
    // F: placing (the walk to the door), getting in, seated within 10 s; the chase camera.
    EXPECT_EQ(run.m_inStates, (std::vector<int32_t>{ECharacterState_OnFoot, ECharacterState_Placing,
                                                    ECharacterState_GettingIn, ECharacterState_Seated}));
    EXPECT_GE(run.m_inSteps, 0);
    EXPECT_LT(run.m_inSteps, 1200);
    EXPECT_EQ(run.m_inCamera, ECameraModeType_Chase);
    // The up arrow drives the car off with the player in it; down and F: on foot again.
    EXPECT_GT(run.m_carDriven, 5.0f);
    EXPECT_TRUE(run.m_stayedInCar);
    EXPECT_EQ(run.m_outAgainState, ECharacterState_OnFoot);
    // The left button draws, then fires on foot: a tracer, one round fewer.
    EXPECT_TRUE(run.m_drawnOnFoot == 0 || run.m_drawnOnFoot == 7) << run.m_drawnOnFoot;
    EXPECT_EQ(run.m_roundsAfter[0] + 1, run.m_roundsBefore[0]);
    EXPECT_GT(run.m_tracersMost[0], run.m_tracersBefore[0]);
    // Seated again, the left control key draws, then fires from the seat.
    EXPECT_EQ(run.m_drawnInSeat, run.m_drawnOnFoot);
    EXPECT_EQ(run.m_seatStateWhenFiring, ECharacterState_Seated);
    EXPECT_EQ(run.m_roundsAfter[1] + 1, run.m_roundsBefore[1]);
    EXPECT_GT(run.m_tracersMost[1], run.m_tracersBefore[1]);
    EXPECT_TRUE(run.m_firedRecently) << "the controller saw the shot";
    // Left alone, the weapon drawn in the seat is put away, no sooner than 5.05 s after the draw
    // (the shot and the aim held from the wheel put the count back).
    EXPECT_GE(run.m_holsteredAfter, 606);
    EXPECT_LT(run.m_holsteredAfter, 240 + 120 + 150 + 606 + 240);
    // Each time in the car: one registration at the vehicle system, the seated player's link.
    EXPECT_EQ(run.m_seatedRegistrations, (std::vector<int32_t>{1, 1, 1}));
    // 1.5 kills: the death camera cuts in without a blend as the seat's death clip begins, half speed
    // at 1.5 s, "playerDead" once at 3 s, the mission-failed page.
    EXPECT_GE(run.m_deathCameraStep, 0);
    EXPECT_LE(run.m_deathCameraStep, kPlayerRunDeathCutLimit) << "as the seat's death clip begins";
    EXPECT_EQ(run.m_deathCameraBlend, 0);
    EXPECT_EQ(run.m_deadEventsAtCamera, 0);
    EXPECT_NEAR(run.m_timeScaleAt1_5, 0.5f, 0.05f);
    EXPECT_EQ(run.m_deadEventsBefore3, 0);
    EXPECT_EQ(run.m_deadEvents, 1);
    EXPECT_TRUE(run.m_failedPage);
}
