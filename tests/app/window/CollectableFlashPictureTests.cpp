// The game through the real renderer begun as a player begins it: from the title, through the pause
// menu's era switch into "Now", in the streets as they are. The player drives the red car on the up
// arrow at about 50 km/h at free roam's collectable and takes it; the white flash that follows fades
// over 0.8 s. 0.9 s of game time after the pickup the speed cells read the car's speed again and the
// road ahead of the car is not white. Both are read off the picture.
#include "core/app/timing/CountdownTimer.h"
#include "missions/entities/PickupInstance.h"
#include "tests/support/app/FreeRoamPickups.h"
#include "tests/support/app/HudDigitReading.h"
#include "tests/support/app/PictureRunScript.h"
#include "tests/support/app/PlayerCar.h"
#include "tests/support/app/SteerOnKeys.h"
#include "tests/support/app/TitlePictureRun.h"
#include "tests/support/app/TitleStart.h"
#include "ui/hud/OverlayManager.h"
#include "vehicles/bodies/VehicleBody.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace CollectableFlashPicture
{
constexpr int32_t kStepsPerSecond = 120;
constexpr float kApproachSpeed = 50.0f / 3.6f;
constexpr float kMilesPerHourPerMetrePerSecond = 2.237f;
constexpr int32_t kSpeedDigits[3] = {65, 67, 68};
/// Game time from the pickup to the picture, in 120 Hz game ticks: the flash's 0.8 s and a tenth
/// more (the world itself steps slower meanwhile: the pickup camera slows the game).
constexpr int32_t kAfterTakeTicks = 108;
/// The most world steps the drive to the collectable may take.
constexpr int32_t kDriveLimitSteps = 40 * kStepsPerSecond;
/// The road ahead: the middle of the picture's width, from just below its middle to above the car.
constexpr float kRoadLeft = 0.4f;
constexpr float kRoadRight = 0.6f;
constexpr float kRoadTop = 0.55f;
constexpr float kRoadBottom = 0.65f;
/// The road ahead counts as white at this mean brightness (red, green and blue summed) or more.
constexpr float kWhiteBrightness = 600.0f;

struct Seen
{
    bool m_collectableFound = false;
    bool m_taken = false;
    float m_speedAtTake = 0.0f;
    HudShot m_shot;
    HudDigitCell m_speed[3];
    float m_carSpeed = -1.0f;
    bool m_done = false;
    bool m_quitPosted = false;
};
Seen s_seen;
std::unique_ptr<TitleStart> s_start;

class Script final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        Seen& run = s_seen;
        s_start->Update();
        SessionController* const session = PlaySession();
        VehicleBody* const car = PlayersCar();
        if (!s_start->InPlay() || session == nullptr || car == nullptr || run.m_done)
            return;
        const int32_t steps = session->GetWorldSteps();
        if (m_driveFrom < 0)
        {
            m_collectable = FindFreeRoamPickup(kFreeRoamCollectableKind);
            run.m_collectableFound = m_collectable != nullptr;
            if (m_collectable == nullptr)
                return Finish();
            m_driveFrom = steps;
        }
        Vector4 velocity;
        car->GetVelocity(velocity);
        const float speed = velocity.Length3();
        if (!run.m_taken)
            return Drive(*car, steps, speed);
        HoldScriptedKey(DemoKeys::kUp, m_keys.m_up, speed < kApproachSpeed);
        // Game time runs on the game's ticks, one an update here, whatever speed the world steps at.
        if (++m_ticksSinceTake < kAfterTakeTicks || !TakeHudShot(run.m_shot))
            return;
        if (OverlayManager* overlays = GetService<OverlayManager>(EService_OverlayManager))
            NoteHudDigitCells(overlays->GetOverlaySet(), kSpeedDigits, run.m_speed);
        run.m_carSpeed = speed;
        Finish();
    }

private:
    void Drive(VehicleBody& car, int32_t steps, float speed)
    {
        Seen& run = s_seen;
        if (steps - m_driveFrom > kDriveLimitSteps)
            return Finish();
        const Vector4 target = m_collectable->GetWorldMatrix().m_rows[3];
        SteerOnKeysTowards(car, target.x, target.z, m_keys.m_left, m_keys.m_right);
        HoldScriptedKey(DemoKeys::kUp, m_keys.m_up, speed < kApproachSpeed);
        if (m_collectable->GetPickupState() != PickupInstance::kPickupTaken)
            return;
        run.m_taken = true;
        run.m_speedAtTake = speed;
        // Straight on from here: the road ahead stays the road the car was on.
        HoldScriptedKey(DemoKeys::kLeft, m_keys.m_left, false);
        HoldScriptedKey(DemoKeys::kRight, m_keys.m_right, false);
    }

    void Finish()
    {
        m_keys.Release();
        s_seen.m_done = true;
        PostQuitOnce(s_seen.m_quitPosted);
    }

    PickupInstance* m_collectable = nullptr;
    int32_t m_driveFrom = -1;
    int32_t m_ticksSinceTake = 0;
    HeldArrowKeys m_keys;
};

/// The road ahead's mean brightness (red, green and blue summed, 0-765).
float RoadBrightness(const HudShot& shot)
{
    const GamePicture& picture = shot.m_picture;
    int64_t sum = 0;
    int64_t all = 0;
    for (int32_t y = int32_t(kRoadTop * float(picture.m_height)); y < int32_t(kRoadBottom * float(picture.m_height));
         ++y)
        for (int32_t x = int32_t(kRoadLeft * float(picture.m_width)); x < int32_t(kRoadRight * float(picture.m_width));
             ++x)
        {
            const uint8_t* const pixel = picture.At(x, y);
            sum += int64_t(pixel[0]) + int64_t(pixel[1]) + int64_t(pixel[2]);
            ++all;
        }
    return all > 0 ? float(sum) / float(all) : 765.0f;
}
} // namespace CollectableFlashPicture

TEST(CollectableFlashPicture, NoughtPointNineSecondsAfterTakingACollectableAtFiftyTheSpeedReadsAndTheRoadIsNotWhite)
{
    namespace P = CollectableFlashPicture;
    P::s_seen = P::Seen{};
    P::s_start = std::make_unique<TitleStart>(ETitleEra_Now);
    RunGlScript<P::Script>(TitleGlScriptRun("40000"));

    const P::Seen& seen = P::s_seen;
    ASSERT_TRUE(P::s_start->InPlay()) << P::s_start->WhereItStands();
    ASSERT_TRUE(seen.m_collectableFound) << "free roam's collectable";
    ASSERT_TRUE(seen.m_taken) << "the car reached the collectable";
    EXPECT_NEAR(seen.m_speedAtTake, P::kApproachSpeed, 2.0f) << "taken at about 50 km/h";
    ASSERT_TRUE(seen.m_shot.m_taken) << "the picture 0.9 s after the pickup";
    const int32_t shown = int32_t(seen.m_carSpeed * P::kMilesPerHourPerMetrePerSecond);
    EXPECT_NEAR(HudDigitReading::ReadNumber(seen.m_shot.m_picture, seen.m_shot.m_viewport, seen.m_speed), shown, 1)
        << "the speed cells at " << seen.m_carSpeed << " m/s";
    EXPECT_LT(P::RoadBrightness(seen.m_shot), P::kWhiteBrightness) << "the road ahead";
    P::s_start.reset();
}
