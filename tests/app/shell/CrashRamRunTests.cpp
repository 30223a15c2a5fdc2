// The demo game run of a ram on the keys, on streets emptied of traffic: the player drives west from
// the start at the wheel of the red car, turns north off the ring road in line with the hall inside
// it (the builder's city table: Hall at (-355, -150), turned a quarter, its south face at z -174)
// and holds the up arrow: the car reaches its top speed of 95 mph well before the hall and rams its
// face head on. One contact harms a driver by at most 0.05, and the driver loses exactly that; the
// car takes about 0.4 of damage. Backing away on the down arrow, the car settles at the 20 mph its
// handling names for reversing.
#include "characters/Character.h"
#include "control/player/HumanPlayer.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/RunDrawingRate.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/GameRunSeeds.h"
#include "tests/support/app/PlaySessionScript.h"
#include "tools/content/DemoVehicleData.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/GameWorld.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace crash_ram_run
{
constexpr int32_t kRamStepsPerSecond = 120;
constexpr float kRamHallX = -355.0f;
constexpr float kRamHallFaceZ = -174.0f;
constexpr float kRamTwoPi = 6.2831853f;
/// The car turns north here, at a walking pace, and rams from the road 250 m south of the face.
constexpr float kRamTurnSpeed = 6.0f;
constexpr float kRamApproachSpeed = 10.0f;
constexpr float kRamNorthTolerance = 0.08f;
constexpr float kRamSteerBand = 0.03f;
/// The car's top speed (95 mph in metres a second) and a reverse top speed of 20 mph.
constexpr float kRamTopSpeed = 42.47f;
constexpr float kRamMph = 0.44704f;
constexpr int32_t kRamRecoilSteps = kRamStepsPerSecond;
constexpr int32_t kRamBackSteps = 6 * kRamStepsPerSecond;
/// The reverse speed is measured over the last two seconds of the back-off.
constexpr int32_t kRamSteadySteps = 2 * kRamStepsPerSecond;
constexpr int32_t kRamPhaseLimit = 40 * kRamStepsPerSecond;
/// What one contact may harm a driver by.
constexpr float kRamMostHarm = 0.05f;

struct RamKeys
{
    bool m_up = false;
    bool m_down = false;
    bool m_left = false;
    bool m_right = false;
};

struct RamSeen
{
    enum EPhase
    {
        EPhase_Settle,
        EPhase_West,
        EPhase_Turn,
        EPhase_Ram,
        EPhase_Recoil,
        EPhase_Back,
        EPhase_Done,
    };
    EPhase m_phase = EPhase_Settle;
    int32_t m_phaseStart = -1;
    bool m_timedOut = false;
    RamKeys m_keys;
    float m_fastest = 0.0f;
    float m_speedAtRam = 0.0f;
    float m_ramX = 0.0f;
    float m_ramZ = 0.0f;
    float m_damageAfter = 0.0f;
    float m_healthAfter = 0.0f;
    float m_steadyBack = 0.0f;
    float m_backed = 0.0f;
};
RamSeen s_ram;

void HoldRamKey(uint8_t key, bool& held, bool down)
{
    if (held != down)
        QueueScriptedKey(key, down);
    held = down;
}

void ReleaseRamKeys()
{
    HoldRamKey(DemoKeys::kUp, s_ram.m_keys.m_up, false);
    HoldRamKey(DemoKeys::kDown, s_ram.m_keys.m_down, false);
    HoldRamKey(DemoKeys::kLeft, s_ram.m_keys.m_left, false);
    HoldRamKey(DemoKeys::kRight, s_ram.m_keys.m_right, false);
}

Character* RamPlayer()
{
    GameWorld* const world = GameWorld::Get();
    auto* const player = world != nullptr ? dynamic_cast<HumanPlayer*>(world->GetPlayer(0)) : nullptr;
    return player != nullptr ? dynamic_cast<Character*>(player->GetCharacter()) : nullptr;
}

/// Plays the keys once per game tick, by the session's world steps.
class RamScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        SessionController* const session = PlaySession();
        Character* const player = RamPlayer();
        VehicleBody* const car = player != nullptr ? player->GetCurrentVehicle() : nullptr;
        RamSeen& ram = s_ram;
        if (session == nullptr || car == nullptr || ram.m_phase == RamSeen::EPhase_Done)
            return;
        const int32_t steps = session->GetWorldSteps();
        if (ram.m_phaseStart < 0)
        {
            EmptyTheStreets();
            ram.m_phaseStart = steps;
        }
        const int32_t in = steps - ram.m_phaseStart;
        Matrix44 matrix;
        car->GetMatrix(matrix);
        const Vector4 at = matrix.m_rows[3];
        const float heading = std::atan2(matrix.m_rows[2].x, matrix.m_rows[2].z);
        // The ground speed of the car's place: a car at rest keeps its last wheel speed.
        const float speed = GroundSpeed(at, steps);
        const float damage = car->GetDamage();
        const bool hit = damage != m_damage;
        m_damage = damage;
        switch (ram.m_phase)
        {
        case RamSeen::EPhase_Settle:
            if (in >= 60)
                Next(RamSeen::EPhase_West, steps);
            break;
        case RamSeen::EPhase_West:
            HoldRamKey(DemoKeys::kUp, ram.m_keys.m_up, speed < kRamApproachSpeed);
            if (at.x < kRamHallX + 3.0f)
                Next(RamSeen::EPhase_Turn, steps);
            break;
        case RamSeen::EPhase_Turn:
            HoldRamKey(DemoKeys::kUp, ram.m_keys.m_up, speed < kRamTurnSpeed);
            HoldRamKey(DemoKeys::kRight, ram.m_keys.m_right, true);
            if (std::fabs(heading) < kRamNorthTolerance)
            {
                HoldRamKey(DemoKeys::kRight, ram.m_keys.m_right, false);
                Next(RamSeen::EPhase_Ram, steps);
            }
            break;
        case RamSeen::EPhase_Ram:
        {
            // Full throttle at the middle of the face.
            const float error = std::remainder(std::atan2(kRamHallX - at.x, kRamHallFaceZ - at.z) - heading, kRamTwoPi);
            HoldRamKey(DemoKeys::kUp, ram.m_keys.m_up, true);
            HoldRamKey(DemoKeys::kRight, ram.m_keys.m_right, error > kRamSteerBand);
            HoldRamKey(DemoKeys::kLeft, ram.m_keys.m_left, error < -kRamSteerBand);
            if (hit)
            {
                ram.m_speedAtRam = m_lastSpeed;
                ram.m_ramX = at.x;
                ram.m_ramZ = at.z;
                ReleaseRamKeys();
                Next(RamSeen::EPhase_Recoil, steps);
            }
            else
            {
                ram.m_fastest = std::max(ram.m_fastest, speed);
            }
            break;
        }
        case RamSeen::EPhase_Recoil:
            if (in >= kRamRecoilSteps)
            {
                ram.m_damageAfter = damage;
                ram.m_healthAfter = player->GetHealth();
                m_backFrom = at;
                Next(RamSeen::EPhase_Back, steps);
            }
            break;
        case RamSeen::EPhase_Back:
            HoldRamKey(DemoKeys::kDown, ram.m_keys.m_down, true);
            if (in == kRamBackSteps - kRamSteadySteps)
                m_steadyFrom = at;
            if (in >= kRamBackSteps)
            {
                ram.m_backed = GroundDistance(at, m_backFrom);
                ram.m_steadyBack =
                    GroundDistance(at, m_steadyFrom) * float(kRamStepsPerSecond) / float(kRamSteadySteps);
                Finish(steps);
            }
            break;
        case RamSeen::EPhase_Done:
            break;
        }
        m_lastSpeed = speed;
        if (ram.m_phase != RamSeen::EPhase_Done && in > kRamPhaseLimit)
        {
            ram.m_timedOut = true;
            Finish(steps);
        }
    }

private:
    static float GroundDistance(const Vector4& a, const Vector4& b)
    {
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
    }
    float GroundSpeed(const Vector4& at, int32_t steps)
    {
        float speed = 0.0f;
        if (m_previousStep >= 0 && steps > m_previousStep)
        {
            const float dx = at.x - m_previous.x;
            const float dz = at.z - m_previous.z;
            speed = std::sqrt(dx * dx + dz * dz) * float(kRamStepsPerSecond) / float(steps - m_previousStep);
        }
        m_previous = at;
        m_previousStep = steps;
        return speed;
    }
    static void Next(RamSeen::EPhase phase, int32_t steps)
    {
        s_ram.m_phase = phase;
        s_ram.m_phaseStart = steps;
    }
    static void Finish(int32_t steps)
    {
        ReleaseRamKeys();
        Next(RamSeen::EPhase_Done, steps);
        GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
    }

    Vector4 m_previous{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_backFrom{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 m_steadyFrom{0.0f, 0.0f, 0.0f, 1.0f};
    int32_t m_previousStep = -1;
    float m_damage = 0.0f;
    float m_lastSpeed = 0.0f;
};
} // namespace crash_ram_run

TEST(CrashRamRun, AFullSpeedRamHurtsTheDriverByTheMostOneContactMayAndTheCarBacksOffAtItsReverseTopSpeed)
{
    using namespace crash_ram_run;
    const GameRunSeeds seeds;
    s_ram = RamSeen{};
    LevelData::Get().Reset();
    const LowRateDrawing lowRate;
    RunGameOverDemoTree(FrameClockedParts(1.0 / 30.0), "6000",
                        [] { RegisterService(&CreateOnHeap<RamScript, CountdownTimer>, EService_CountdownTimer); });
    LevelData::Get().Reset();
    const RamSeen& ram = s_ram;
    ASSERT_EQ(ram.m_phase, RamSeen::EPhase_Done);
    EXPECT_FALSE(ram.m_timedOut) << "the script stopped in a phase";
    // The car reached its top speed on the way and rammed the middle of the hall's south face.
    EXPECT_NEAR(ram.m_fastest, kRamTopSpeed, 0.2f);
    EXPECT_GT(ram.m_speedAtRam, kRamTopSpeed - 0.5f);
    EXPECT_NEAR(ram.m_ramX, kRamHallX, 8.0f);
    EXPECT_NEAR(ram.m_ramZ, kRamHallFaceZ - 2.0f, 1.0f);
    // One contact's harm at most, and the full of it; the car's damage of a head-on ram.
    EXPECT_NEAR(ram.m_healthAfter, 1.0f - kRamMostHarm, 1e-4f);
    EXPECT_GT(ram.m_damageAfter, 0.35f);
    EXPECT_LT(ram.m_damageAfter, 0.45f);
    // Backing off: at the reverse top speed once the car has reached it.
    EXPECT_NEAR(ram.m_steadyBack, DemoVehicleData::kReverseTopSpeedMph * kRamMph, 0.5f);
    EXPECT_GT(ram.m_backed, 10.0f);
}
