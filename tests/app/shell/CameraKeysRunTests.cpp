// The game camera in the demo game run, driven by the player's own keys and mouse on the headless
// keyboard: while Up drives the car, V (the thrill toggle) cuts to the thrill camera beside the car
// with a white flash and V again brings the chase camera back, Q held looks back at the car from in front of it, and mouse movement turns the view aside. One run
// plays the whole script; each case reads its part.
#include "control/camera/CameraEffectManager.h"
#include "control/camera/modes/ChaseCamera.h"
#include "control/camera/modes/MainCamera.h"
#include "control/player/HumanPlayer.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "platform/null/ScriptedKeyboardMouseDevice.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// Plays one scripted drive through the demo game and lets three tests read different parts of what
// was recorded. The fixture runs the game once for the whole suite, with CameraKeysScript
// registered as the countdown timer service so that the game itself calls its Update. The script
// steps through its phases by counting the session's world steps, queues keys and mouse moves, and
// stores camera readings in s_cameraRun. The tests only read that record, so their order doesn't
// matter, but the phases depend on each other: each starts with the keys and the camera as the one
// before left them.
constexpr uint8_t kCameraRunUpKey = 200;
constexpr uint8_t kCameraRunThrillKey = 47;   // V
constexpr uint8_t kCameraRunLookBackKey = 16; // Q
/// World steps of each part of the script.
constexpr int32_t kCameraRunSettleSteps = 30;
constexpr int32_t kCameraRunDriveSteps = 60;
constexpr int32_t kCameraRunThrillSteps = 120;
constexpr int32_t kCameraRunLookBackSteps = 60;
constexpr int32_t kCameraRunReturnSteps = 20;
constexpr int32_t kCameraRunMouseSteps = 40;
/// Mouse units the scripted mouse moves right in each world step.
constexpr int32_t kCameraRunMouseStep = 12;

// The script passes through these in order and never goes back. If it stalls, the failure message
// in SetUp prints the phase as a number, such as 3 for the thrill phase.
enum ECameraRunPhase
{
    ECameraRunPhase_Waiting,
    ECameraRunPhase_Settling,
    ECameraRunPhase_Driving,
    ECameraRunPhase_Thrill,
    ECameraRunPhase_LookBack,
    ECameraRunPhase_Return,
    ECameraRunPhase_Mouse,
    ECameraRunPhase_Done,
};

/// Where the camera stands against the player's car.
struct CameraAgainstCar
{
    float m_along = 0.0f; ///< metres along the car's forward row (negative: behind)
    float m_aside = 0.0f; ///< metres along the car's right row
    // Straight-line distance with height included, so it can exceed what along and aside give
    // together.
    float m_distance = 0.0f;
    float m_lookAtCar = 0.0f; ///< cosine between the view and the way to the car
};

struct CameraRunSeen
{
    ECameraRunPhase m_phase = ECameraRunPhase_Waiting;
    // World step at which the current phase began; the phase lengths are counted from here.
    int32_t m_phaseStart = 0;
    // The thrill key while driving.
    int32_t m_thrillSteps = 0;
    int32_t m_stepsNotChasing = 0;
    int32_t m_stepsInThrill = 0;
    int32_t m_stepsOnThrillCamera = 0;
    bool m_chasingAtThrillEnd = false;
    bool m_chasingLastTick = true;
    uint32_t m_mostEffects = 0;
    // This and the next field start far below any real reading, so the first measured step
    // replaces them in std::max.
    float m_greatestAlong = -1000.0f;
    float m_greatestExcess = -1000.0f;
    // Q held, and let go.
    CameraAgainstCar m_lookingBack;
    CameraAgainstCar m_afterLookBack;
    // The mouse moved right.
    CameraAgainstCar m_beforeMouse;
    CameraAgainstCar m_afterMouse;
    float m_yawAfterMouse = 0.0f;
    // Set only when the script has reached its end, so it also tells the tests that every phase
    // was played.
    bool m_quitPosted = false;
};
CameraRunSeen s_cameraRun;

// Looked up afresh on each tick. A missing link on the way from world to player to character gives
// null, and the script then waits.
VehicleBody* CameraRunCar()
{
    GameWorld* const world = GameWorld::Get();
    auto* const player = world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
    CharacterInterface* const driver = player != nullptr ? player->GetCharacter() : nullptr;
    return driver != nullptr ? driver->GetCurrentVehicle() : nullptr;
}

// Null means there is no main camera or the player's camera mode is of another type, so callers
// use a null result as "not chasing".
ChaseCamera* CameraRunChase()
{
    MainCamera* const camera = GetMainCamera();
    return camera != nullptr ? dynamic_cast<ChaseCamera*>(camera->GetPlayerMode()) : nullptr;
}

// Projects the camera's offset from the car onto the car's own axes, so the result doesn't depend
// on the car's heading. With the car at the origin facing +z and the camera at (0, 2, -6), along
// is -6, aside 0 and distance about 6.32. If the camera looks level along +z, its back row is (0,
// 0, -1) and the cosine comes to 6 / 6.32, about 0.95.
CameraAgainstCar Measure(const VehicleBody& car)
{
    CameraAgainstCar seen;
    const MainCamera* const camera = GetMainCamera();
    if (camera == nullptr)
        return seen;
    Matrix44 carMatrix;
    car.GetMatrix(carMatrix);
    const Matrix44 cameraMatrix = camera->GetMatrix();
    const Vector4 offset = cameraMatrix.m_rows[3].Subtract(carMatrix.m_rows[3]);
    seen.m_along = offset.Dot3(carMatrix.m_rows[2]);
    seen.m_aside = offset.Dot3(carMatrix.m_rows[0]);
    seen.m_distance = offset.Length3();
    // The back row points away from the view.
    const Vector4 toCar = carMatrix.m_rows[3].Subtract(cameraMatrix.m_rows[3]);
    const float length = toCar.Length3();
    // Keeps a camera standing on the car's origin from dividing by zero; the cosine then stays 0.
    if (length > 1e-3f)
        seen.m_lookAtCar = -toCar.Dot3(cameraMatrix.m_rows[2]) / length;
    return seen;
}

void CameraRunMouse(int32_t dx)
{
    MouseEvent motion;
    motion.m_dx = dx;
    // The static_cast is unchecked, so this works only while the platform's keyboard and mouse
    // device is the scripted one.
    static_cast<ScriptedKeyboardMouseDevice&>(GetPlatform()->GetKeyboardMouse()).QueueMouse(motion);
}

/// Plays the keys and the mouse once per game tick, by the session's world steps.
class CameraKeysScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        SessionController* const session = PlaySession();
        VehicleBody* const car = CameraRunCar();
        if (session == nullptr || car == nullptr)
            return;
        const int32_t steps = session->GetWorldSteps();
        // If settling began at world step 5, its 30 steps are over at step 35, whatever number of
        // ticks that took.
        const int32_t inPhase = steps - s_cameraRun.m_phaseStart;
        switch (s_cameraRun.m_phase)
        {
        case ECameraRunPhase_Waiting:
            // The first tick with both a session and a car only sets the phase start, so settling
            // is counted from there and not from world step 0.
            Next(steps, ECameraRunPhase_Settling);
            break;
        case ECameraRunPhase_Settling:
            if (inPhase < kCameraRunSettleSteps)
                break;
            QueueScriptedKey(kCameraRunUpKey, true);
            Next(steps, ECameraRunPhase_Driving);
            break;
        case ECameraRunPhase_Driving:
            if (inPhase < kCameraRunDriveSteps)
                break;
            QueueScriptedKey(kCameraRunThrillKey, true);
            Next(steps, ECameraRunPhase_Thrill);
            break;
        case ECameraRunPhase_Thrill:
            // With 120 thrill steps, V goes down as the phase begins, up at step 2, down again at
            // 60 and up at 62. The release in between is what makes the second press a new one.
            // These are exact compares, so a tick has to fall on each of those steps.
            if (inPhase == 2 || inPhase == kCameraRunThrillSteps - 58)
                QueueScriptedKey(kCameraRunThrillKey, false);
            if (inPhase == kCameraRunThrillSteps - 60)
                QueueScriptedKey(kCameraRunThrillKey, true);
            NoteThrill(*car);
            if (inPhase < kCameraRunThrillSteps)
                break;
            // Read 60 steps after the second press of V, and before Q is queued, so it shows what
            // V alone brought about.
            s_cameraRun.m_chasingAtThrillEnd = CameraRunChase() != nullptr;
            QueueScriptedKey(kCameraRunUpKey, false);
            QueueScriptedKey(kCameraRunLookBackKey, true);
            Next(steps, ECameraRunPhase_LookBack);
            break;
        case ECameraRunPhase_LookBack:
            if (inPhase < kCameraRunLookBackSteps)
                break;
            // Measured before the release of Q is queued, while the camera still looks back.
            s_cameraRun.m_lookingBack = Measure(*car);
            QueueScriptedKey(kCameraRunLookBackKey, false);
            Next(steps, ECameraRunPhase_Return);
            break;
        case ECameraRunPhase_Return:
            if (inPhase < kCameraRunReturnSteps)
                break;
            s_cameraRun.m_afterLookBack = Measure(*car);
            // One reading serves twice: as the result of letting go of Q and as the starting point
            // for the mouse.
            s_cameraRun.m_beforeMouse = s_cameraRun.m_afterLookBack;
            Next(steps, ECameraRunPhase_Mouse);
            break;
        case ECameraRunPhase_Mouse:
            if (inPhase < kCameraRunMouseSteps)
            {
                // One move is queued per tick. At one world step per tick, inPhase runs from 1 to
                // 39 here, which makes 39 moves of 12, or 468 units.
                CameraRunMouse(kCameraRunMouseStep);
                break;
            }
            s_cameraRun.m_afterMouse = Measure(*car);
            // Without a chase camera the yaw stays 0, which the mouse test doesn't accept as a
            // turn.
            if (const ChaseCamera* chase = CameraRunChase())
                s_cameraRun.m_yawAfterMouse = chase->GetLookAround().GetYaw();
            Next(steps, ECameraRunPhase_Done);
            break;
        case ECameraRunPhase_Done:
            // Ticks may still come after the post, so the flag keeps "quit" from being sent again.
            if (!s_cameraRun.m_quitPosted)
            {
                s_cameraRun.m_quitPosted = true;
                GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
            }
            break;
        }
    }

private:
    static void Next(int32_t steps, ECameraRunPhase phase)
    {
        s_cameraRun.m_phase = phase;
        s_cameraRun.m_phaseStart = steps;
    }

    static void NoteThrill(const VehicleBody& car)
    {
        // Counts ticks rather than world steps, as do the counters below.
        ++s_cameraRun.m_thrillSteps;
        const MainCamera* const camera = GetMainCamera();
        const ChaseCamera* const chase = CameraRunChase();
        if (camera != nullptr && camera->GetThrillState() != 0)
            ++s_cameraRun.m_stepsInThrill;
        if (camera != nullptr && camera->GetModeType() == ECameraModeType_Thrill)
            ++s_cameraRun.m_stepsOnThrillCamera;
        if (const CameraEffectManager* effects = GetService<CameraEffectManager>(EService_CameraEffectManager))
            s_cameraRun.m_mostEffects = std::max(s_cameraRun.m_mostEffects, effects->GetActiveCount());
        if (chase == nullptr)
        {
            ++s_cameraRun.m_stepsNotChasing;
            s_cameraRun.m_chasingLastTick = false;
            return;
        }
        // The tick that cuts back to the chase camera still shows the thrill camera's place: the
        // chase camera places itself in the camera update that follows.
        const bool cutBack = !s_cameraRun.m_chasingLastTick && s_cameraRun.m_thrillSteps > 1;
        // Set only after cutBack has been worked out from the old value. If the chase camera is
        // away up to tick 60 and back on tick 61, tick 61 is skipped and measuring resumes on tick
        // 62.
        s_cameraRun.m_chasingLastTick = true;
        if (cutBack)
            return;
        const CameraAgainstCar seen = Measure(car);
        s_cameraRun.m_greatestAlong = std::max(s_cameraRun.m_greatestAlong, seen.m_along);
        // A camera 6.3 from the car with a chase distance of 6.0 gives an excess of 0.3.
        s_cameraRun.m_greatestExcess =
            std::max(s_cameraRun.m_greatestExcess, seen.m_distance - chase->GetChaseDistance());
    }
};

class CameraKeysRun : public ::testing::Test
{
protected:
    // GoogleTest calls this once before the first case of the suite, so the game runs a single
    // time however many cases read it.
    static void SetUpTestSuite()
    {
        s_cameraRun = CameraRunSeen{};
        LevelData::Get().Reset();
        RunGameOverDemoTree(FrameClockedParts(1.0 / 120.0), "2000", [] {
            RegisterService(&CreateOnHeap<CameraKeysScript, CountdownTimer>, EService_CountdownTimer);
        });
        LevelData::Get().Reset();
    }

    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no case judges a
        // half-played script.
        ASSERT_TRUE(s_cameraRun.m_quitPosted) << "the script stopped in phase " << s_cameraRun.m_phase;
    }
};
} // namespace

TEST_F(CameraKeysRun, TheThrillKeyCutsToTheThrillCameraWithAFlashAndPressedAgainBringsTheChaseCameraBack)
{
    // Half of 120 steps is 60 ticks, which still holds when a tick covers two world steps.
    EXPECT_GE(s_cameraRun.m_thrillSteps, kCameraRunThrillSteps / 2) << "game ticks after the key";
    EXPECT_GT(s_cameraRun.m_stepsInThrill, 0);
    EXPECT_GT(s_cameraRun.m_stepsOnThrillCamera, 0);
    EXPECT_GE(s_cameraRun.m_mostEffects, 1u) << "a white flash";
    EXPECT_TRUE(s_cameraRun.m_chasingAtThrillEnd) << "V again ends the thrill run";
    EXPECT_LT(s_cameraRun.m_greatestAlong, 0.0f) << "while chasing, behind the car on every step";
    EXPECT_LE(s_cameraRun.m_greatestExcess, 0.5f) << "no farther than the chase distance";
}

TEST_F(CameraKeysRun, HoldingLookBackPutsTheCameraInFrontOfTheCarLookingAtItAndLettingGoTurnsItBack)
{
    EXPECT_GT(s_cameraRun.m_lookingBack.m_along, 2.0f) << "in front of the car";
    // A cosine of 0.8 allows the car to lie up to about 37 degrees off the middle of the view.
    EXPECT_GT(s_cameraRun.m_lookingBack.m_lookAtCar, 0.8f) << "looking back at it";
    EXPECT_LT(s_cameraRun.m_afterLookBack.m_along, -2.0f) << "behind the car again";
    EXPECT_GT(s_cameraRun.m_afterLookBack.m_lookAtCar, 0.8f);
}

TEST_F(CameraKeysRun, MovingTheMouseRightTurnsTheChaseCameraAside)
{
    EXPECT_LT(std::fabs(s_cameraRun.m_beforeMouse.m_aside), 1.0f) << "straight behind before";
    EXPECT_LT(s_cameraRun.m_yawAfterMouse, -0.5f) << "the view turned right";
    // The absolute value accepts a swing to either side of the car; the direction of the turn is
    // checked by the yaw's sign above.
    EXPECT_GT(std::fabs(s_cameraRun.m_afterMouse.m_aside), 2.0f) << "the camera swung round the car";
}
