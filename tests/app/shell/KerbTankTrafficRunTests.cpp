// The demo game run from the title past free roam's tank: the tank stands across the south side's
// inner kerb at x 24, east of the start, its nose a metre over the kerb into the road. The player
// drives the red car west off the centre line into the eastbound lane, stops and lets go of every
// key, clear of the westbound lanes. The westbound traffic coming from the east drives on past the
// tank in the lane by the centre line, which the tank does not reach.
#include "ai/population/traffic/TrafficHazards.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "tests/support/app/DemoKeys.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlayerCar.h"
#include "tests/support/app/SteerOnKeys.h"
#include "tests/support/app/TitleStart.h"
#include "tests/support/app/TitleStartScript.h"
#include "vehicles/bodies/VehicleBody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

namespace
{
constexpr int32_t kKerbTankStepsPerSecond = 120;
/// The tank's middle, and the westbound lane by the centre line: between the centre line and the
/// lane's north edge, 3 m on.
constexpr float kKerbTankTankX = 24.0f;
constexpr float kKerbTankTankZ = -416.0f;
constexpr float kKerbTankCentreZ = -424.0f;
constexpr float kKerbTankLaneNorthZ = -421.0f;
/// The player's car: west along the eastbound lane by the centre line this far, at a walking pace.
constexpr float kKerbTankLaneZ = -425.5f;
constexpr float kKerbTankDriveToX = -40.0f;
constexpr float kKerbTankDriveSpeed = 5.0f;
/// Getting there, and then watching the traffic for at most this long.
constexpr int32_t kKerbTankDriveLimit = 30 * kKerbTankStepsPerSecond;
constexpr int32_t kKerbTankWatchLimit = 120 * kKerbTankStepsPerSecond;
/// Westbound cars to see pass the tank.
constexpr int32_t kKerbTankPassesWanted = 2;
/// Between two looks a car moves less than this (metres): farther is another car at the same address.
constexpr float kKerbTankSameCarReach = 3.0f;

enum EKerbTankPhase
{
    EKerbTankPhase_Title,
    EKerbTankPhase_Drive,
    EKerbTankPhase_Stop,
    EKerbTankPhase_Watch,
    EKerbTankPhase_Done,
};

struct KerbTankSeen
{
    EKerbTankPhase m_phase = EKerbTankPhase_Title;
    int32_t m_phaseStart = 0;
    int32_t m_failedPhase = -1;
    Vector4 m_standing{};
    /// Westbound cars that crossed the tank's x in the lane by the centre line.
    int32_t m_passes = 0;
    /// Westbound cars seen standing east of the tank in that lane, and the farthest west of them.
    int32_t m_standingSteps = 0;
    float m_standingWestmost = 1.0e9f;
    int32_t m_westboundSeen = 0;
};
KerbTankSeen s_kerbTank;
std::unique_ptr<TitleStart> s_kerbTankStart;

class KerbTankTrafficScript final : public TitleCarScript
{
protected:
    TitleStart& Title() override { return *s_kerbTankStart; }
    bool Done() const override { return s_kerbTank.m_phase == EKerbTankPhase_Done; }
    void Drive(const TitleCarStep& step) override
    {
        KerbTankSeen& run = s_kerbTank;
        VehicleBody* const car = &step.m_car;
        const int32_t steps = step.m_steps;
        const int32_t in = steps - run.m_phaseStart;
        const Vector4 at = step.m_at;
        const float speed = step.m_speed;
        switch (run.m_phase)
        {
        case EKerbTankPhase_Title:
            NextScriptPhase(run, steps, EKerbTankPhase_Drive);
            break;
        case EKerbTankPhase_Drive:
            HoldScriptedKey(DemoKeys::kUp, m_keys.m_up, speed < kKerbTankDriveSpeed);
            SteerOnKeysTowards(*car, at.x - 10.0f, kKerbTankLaneZ, m_keys.m_left, m_keys.m_right);
            if (at.x < kKerbTankDriveToX)
            {
                m_keys.Release();
                NextScriptPhase(run, steps, EKerbTankPhase_Stop);
            }
            else if (in > kKerbTankDriveLimit)
                Fail(steps);
            break;
        case EKerbTankPhase_Stop:
            HoldScriptedKey(DemoKeys::kDown, m_down, speed >= 0.05f);
            if (speed < 0.05f)
            {
                HoldScriptedKey(DemoKeys::kDown, m_down, false);
                run.m_standing = at;
                NextScriptPhase(run, steps, EKerbTankPhase_Watch);
            }
            else if (in > kKerbTankDriveLimit)
                Fail(steps);
            break;
        case EKerbTankPhase_Watch:
            WatchTheLane(*car);
            if (run.m_passes >= kKerbTankPassesWanted || in > kKerbTankWatchLimit)
                FinishScript(run, steps, EKerbTankPhase_Done);
            break;
        default:
            break;
        }
    }

private:
    void Fail(int32_t steps)
    {
        m_keys.Release();
        HoldScriptedKey(DemoKeys::kDown, m_down, false);
        s_kerbTank.m_failedPhase = s_kerbTank.m_phase;
        FinishScript(s_kerbTank, steps, EKerbTankPhase_Done);
    }

    /// The vehicles in the westbound lane by the centre line near the tank: each that crosses the
    /// tank's x going west counts once.
    void WatchTheLane(const VehicleBody& car)
    {
        KerbTankSeen& run = s_kerbTank;
        const Vector4 tank{kKerbTankTankX, 0.0f, kKerbTankTankZ, 1.0f};
        TrafficHazardEntry entries[TrafficHazards::kCapacity];
        const uint32_t count = TrafficHazards::GatherNear(tank, 60.0f, entries, TrafficHazards::kCapacity);
        std::map<const PositionedObject*, float> now;
        for (uint32_t n = 0; n < count; ++n)
        {
            const PositionedObject* const other = entries[n].m_object;
            if (entries[n].m_kind != EHazardKind_Vehicle || other == &car)
                continue;
            const Vector4 p = other->GetPositionValue();
            if (p.z <= kKerbTankCentreZ || p.z >= kKerbTankLaneNorthZ)
                continue;
            Vector4 v{0.0f, 0.0f, 0.0f, 0.0f};
            other->GetVelocity(v);
            now[other] = p.x;
            if (p.x > kKerbTankTankX && std::hypot(v.x, v.z) < 0.5f)
            {
                ++run.m_standingSteps;
                run.m_standingWestmost = std::min(run.m_standingWestmost, p.x);
            }
            const auto before = m_lastX.find(other);
            if (before == m_lastX.end())
            {
                ++run.m_westboundSeen;
                continue;
            }
            if (before->second >= kKerbTankTankX && p.x < kKerbTankTankX &&
                before->second - p.x < kKerbTankSameCarReach)
                ++run.m_passes;
        }
        m_lastX = std::move(now);
    }

    HeldArrowKeys m_keys;
    bool m_down = false;
    std::map<const PositionedObject*, float> m_lastX;
};

class KerbTankTrafficRun : public testing::TestWithParam<ETitleEra>
{
};
} // namespace

TEST_P(KerbTankTrafficRun, WestboundTrafficDrivesOnPastTheTankOnTheKerb)
{
    s_kerbTank = KerbTankSeen{};
    s_kerbTankStart = std::make_unique<TitleStart>(GetParam());
    RunGameFromTitle(FrameClockedParts(1.0 / 120.0), "60000", [] {
        RegisterService(&CreateOnHeap<KerbTankTrafficScript, CountdownTimer>, EService_CountdownTimer);
    });
    const KerbTankSeen& run = s_kerbTank;
    ASSERT_EQ(run.m_phase, EKerbTankPhase_Done) << s_kerbTankStart->WhereItStands();
    ASSERT_EQ(run.m_failedPhase, -1) << "the car did not get clear of the westbound lanes and stop";
    EXPECT_LT(run.m_standing.z, kKerbTankCentreZ - 0.9f) << "the player's car stood clear of the westbound lanes";
    EXPECT_GE(run.m_passes, kKerbTankPassesWanted)
        << run.m_westboundSeen << " westbound cars seen in the lane by the centre line; stood " << run.m_standingSteps
        << " car-steps east of the tank, the westmost at x " << run.m_standingWestmost;
    s_kerbTankStart.reset();
}

INSTANTIATE_TEST_SUITE_P(Eras, KerbTankTrafficRun, testing::Values(ETitleEra_Then, ETitleEra_Now),
                         [](const testing::TestParamInfo<ETitleEra>& era) { return TitleEraName(era.param); });
