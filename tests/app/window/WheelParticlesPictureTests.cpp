// The game through the real renderer, its camera standing south of the tower near the start and
// looking up past its roof into the sky: tyre smoke and sparks the effects manager runs in front of
// the camera are drawn as grey puffs and warm streaks where their points project, and both are gone
// once emission stopped long enough ago for every particle to have expired. A wheel's dust off the
// light verge covers the sky in its own sandy colour.
#include "core/app/timing/CountdownTimer.h"
#include "effects/manager/PooledVisualEffects.h"
#include "effects/world/MoodTimeOfDay.h"
#include "render/services/VehicleWheelEffectSeams.h"
#include "tests/support/app/DemoPictureRun.h"
#include "tests/support/app/PlaySessionScript.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace
{
/// The camera: below the tower's roof south of it, looking up past the roof into the sky.
const Vector4 kWheelPuffEye{40.0f, 42.0f, -450.0f, 1.0f};
const Vector4 kWheelPuffTarget{40.0f, 52.0f, -480.0f, 1.0f};
/// Where the smoke and the sparks are made: 12 m along the view, side by side, against the sky.
const Vector4 kWheelPuffSmokePoint{37.0f, 47.0f, -461.0f, 1.0f};
const Vector4 kWheelPuffSparksPoint{43.0f, 47.0f, -461.0f, 1.0f};
/// The sparks leave in a new burst this often (ticks), so some are always out.
constexpr int32_t kWheelPuffBurstTicks = 5;
constexpr double kWheelPuffSecondsPerFrame = 1.0 / 60.0;

Matrix44 WheelPuffCameraFrame()
{
    Matrix44 frame;
    frame.MakeLookAt(kWheelPuffEye, kWheelPuffTarget, {0.0f, 1.0f, 0.0f, 0.0f});
    frame.m_rows[3].w = 1.0f;
    return frame;
}

class WheelPuffPictureCamera final : public Camera
{
public:
    Matrix44 GetMatrix() const override { return WheelPuffCameraFrame(); }
};

Camera* CreateWheelPuffCamera()
{
    return new WheelPuffPictureCamera();
}

/// The world step at which the script stops the smoke and the sparks (never when negative).
int32_t s_wheelPuffStopStep = -1;
bool s_wheelPuffManagerFound = false;
/// True: the script raises a wheel's light dust at the smoke's point in place of smoke and sparks.
bool s_wheelPuffDust = false;

/// Every tick of play: holds a tyre smoke effect at its point (full strength) and bursts sparks
/// upwards at theirs, until the stop step; then hides the smoke and lets the sparks run out.
class WheelPuffPictureScript final : public CountdownTimer, public EffectOwner
{
public:
    int32_t GetEffectPriority() const override { return EffectOwner::kPlayerPriority; }
    ~WheelPuffPictureScript() override
    {
        if (m_effects != nullptr && m_smoke != nullptr)
            m_effects->ReleaseTyreSmokeEffect(&m_smoke);
        if (m_effects != nullptr && m_dust != nullptr)
            m_effects->ReleaseLooseSurfaceEffect(&m_dust);
    }
    void Update() override
    {
        CountdownTimer::Update();
        SessionController* const session = PlaySession();
        auto* const effects = GetService<VisualEffectsManager>(EWorldService_VisualEffectsManager);
        if (session == nullptr || effects == nullptr)
            return;
        s_wheelPuffManagerFound = s_wheelPuffManagerFound || dynamic_cast<PooledVisualEffects*>(effects) != nullptr;
        m_effects = effects;
        if (s_wheelPuffDust)
        {
            RaiseDust(*effects);
            return;
        }
        const int32_t step = session->GetWorldSteps();
        const bool running = s_wheelPuffStopStep < 0 || step < s_wheelPuffStopStep;
        if (m_smoke == nullptr && running)
            effects->AcquireTyreSmokeEffect(this, &m_smoke);
        if (m_smoke != nullptr)
        {
            m_smoke->SetAlpha(255.0f);
            m_smoke->SetPosition(kWheelPuffSmokePoint);
            m_smoke->EnableEmitter(running);
        }
        if (running && step % kWheelPuffBurstTicks == 0)
        {
            // A burst is started and forgotten: each comes from the pool afresh.
            m_sparks = effects->AcquireSparksEffect();
            if (m_sparks != nullptr)
                m_sparks->StartScaled(kWheelPuffSparksPoint.x, kWheelPuffSparksPoint.y, kWheelPuffSparksPoint.z, 0.0f,
                                      1.0f, 0.0f, 1.0f);
        }
    }

private:
    /// A wheel on the light verge at speed: its three emitters throw dust and grit up and back.
    void RaiseDust(VisualEffectsManager& effects)
    {
        if (m_dust == nullptr)
            effects.AcquireLooseSurfaceEffect(this, &m_dust);
        if (m_dust == nullptr)
            return;
        m_dust->SetSurfaceVariant(1);
        m_dust->SetEmitterVector(kWheelPuffSmokePoint);
        m_dust->SetDirectionAndSpeed({1.0f, 0.0f, 0.0f, 0.0f}, 8.0f);
        m_dust->EnableFirstEmitter(true);
        m_dust->EnableSecondEmitter(true);
        m_dust->EnableThirdEmitter(true);
    }

    VisualEffectsManager* m_effects = nullptr;
    LooseSurfaceEffect* m_dust = nullptr;
    TyreSmokeEffect* m_smoke = nullptr;
    SparksEffect* m_sparks = nullptr;
};

void RegisterWheelPuffRun()
{
    RegisterService(&CreateOnHeap<WheelPuffPictureScript, CountdownTimer>, EService_CountdownTimer);
    SetCameraFactory(&CreateWheelPuffCamera);
}

/// Runs the game (the demo data without its particle effect file, so no placed smoke stands over the
/// roof) for `frames` frames and reads the last one.
void RunWheelPuffPicture(const char* frames, int32_t stopStep, GamePicture& picture, bool dust = false)
{
    s_wheelPuffDust = dust;
    s_wheelPuffStopStep = stopStep;
    s_wheelPuffManagerFound = false;
    DemoPictureRun run;
    run.m_frames = frames;
    run.m_secondsPerFrame = kWheelPuffSecondsPerFrame;
    run.m_withParticleFile = false;
    run.m_register = &RegisterWheelPuffRun;
    RunDemoPicture(run, picture);
    ASSERT_TRUE(s_wheelPuffManagerFound) << "the game's effects manager";
}

/// The smoke's grey: red, green and blue close together (the puff runs from light grey to a bluish
/// grey), neither black nor the sky's blue.
bool IsWheelPuffGrey(const uint8_t* rgba)
{
    const int32_t r = rgba[0];
    const int32_t g = rgba[1];
    const int32_t b = rgba[2];
    return std::abs(r - g) <= 12 && b >= r - 12 && b - r <= 30 && r >= 60;
}

/// A warm orange pixel: clearly more red than blue (no sky pixel is).
bool IsWheelPuffWarm(const uint8_t* rgba)
{
    return int32_t(rgba[0]) >= int32_t(rgba[2]) + 40 && rgba[0] >= 120;
}

/// How many pixels within `reach` pixels of where the point projects pass the test, which sees the
/// pixel and its column and row.
template <typename Test>
int32_t CountWheelPuffPixelsAround(const GamePicture& picture, const Vector4& point, int32_t reach, Test test,
                                   int32_t& column, int32_t& row)
{
    if (!picture.ToPixel(WheelPuffCameraFrame(), point, column, row))
        return -1;
    int32_t count = 0;
    for (int32_t y = std::max(0, row - reach); y <= std::min(int32_t(picture.m_height) - 1, row + reach); ++y)
        for (int32_t x = std::max(0, column - reach); x <= std::min(int32_t(picture.m_width) - 1, column + reach); ++x)
            count += test(picture.At(x, y), x, y) ? 1 : 0;
    return count;
}

/// Whether the pixel passes a test of its colour alone.
auto ColourTest(bool (*test)(const uint8_t*))
{
    return [test](const uint8_t* rgba, int32_t, int32_t) { return test(rgba); };
}

/// Whether the pixel gained a warm orange over the same pixel of `background` (the same view once
/// the sparks are gone): the sparks add light, so over the blue sky they show blue-white, yet what
/// they add is clearly more red than blue.
auto WarmAdditionTest(const GamePicture& background)
{
    return [&background](const uint8_t* rgba, int32_t x, int32_t y) {
        const uint8_t* const under = background.At(x, y);
        const int32_t red = int32_t(rgba[0]) - int32_t(under[0]);
        const int32_t blue = int32_t(rgba[2]) - int32_t(under[2]);
        return red >= 100 && red >= blue + 30;
    };
}
} // namespace

TEST(WheelParticlesThroughGl, TyreSmokeAndSparksShowGreyAndWarmAtTheirPointsUntilTheyExpire)
{
    // The run is set at the hour of the day mood, whose particle colour is white: the demo's game
    // starts at noon, between the day and the dusk moods, and the dusk's warm particle colour would
    // tint the grey smoke towards brown.
    EnvironmentVariable hour(MoodTimeOfDay::kHourVariable, "9");
    GamePicture running;
    RunWheelPuffPicture("60", -1, running);
    if (HasFatalFailure())
        return;
    GamePicture expired;
    RunWheelPuffPicture("240", 40, expired);
    if (HasFatalFailure())
        return;

    // The smoke rises and spreads from its point: look a little above it.
    const Vector4 smokeLook{kWheelPuffSmokePoint.x, kWheelPuffSmokePoint.y + 0.5f, kWheelPuffSmokePoint.z, 1.0f};
    const Vector4 sparksLook{kWheelPuffSparksPoint.x, kWheelPuffSparksPoint.y + 0.2f, kWheelPuffSparksPoint.z, 1.0f};
    constexpr int32_t kSmokeReach = 6;
    constexpr int32_t kSparksReach = 10;
    int32_t column = 0;
    int32_t row = 0;
    const int32_t smokeRunning =
        CountWheelPuffPixelsAround(running, smokeLook, kSmokeReach, ColourTest(&IsWheelPuffGrey), column, row);
    const std::string smokeAt = running.Describe(column, row);
    const int32_t smokeExpired =
        CountWheelPuffPixelsAround(expired, smokeLook, kSmokeReach, ColourTest(&IsWheelPuffGrey), column, row);
    const std::string smokeAfter = expired.Describe(column, row);
    const int32_t sparksRunning =
        CountWheelPuffPixelsAround(running, sparksLook, kSparksReach, WarmAdditionTest(expired), column, row);
    const std::string sparksAt = running.Describe(column, row);
    const int32_t sparksExpired =
        CountWheelPuffPixelsAround(expired, sparksLook, kSparksReach, ColourTest(&IsWheelPuffWarm), column, row);

    constexpr int32_t kSmokeArea = (2 * kSmokeReach + 1) * (2 * kSmokeReach + 1);
    ASSERT_GE(smokeRunning, 0) << "the smoke's point is out of the picture";
    ASSERT_GE(sparksRunning, 0) << "the sparks' point is out of the picture";
    EXPECT_GT(smokeRunning * 2, kSmokeArea) << "grey smoke about its point: " << smokeRunning << "; " << smokeAt;
    EXPECT_GE(sparksRunning, 3) << "warm sparks about their point; " << sparksAt;
    EXPECT_LT(smokeExpired * 10, kSmokeArea) << "smoke left after it expired: " << smokeExpired << "; " << smokeAfter;
    EXPECT_EQ(sparksExpired, 0) << "sparks left after they expired";
}

TEST(WheelParticlesThroughGl, TheVergesDustIsItsOwnSandyColourOverTheSky)
{
    // At the hour of the white particle colour, so that the dust is the emitter's own colour.
    EnvironmentVariable hour(MoodTimeOfDay::kHourVariable, "9");
    GamePicture dusty;
    RunWheelPuffPicture("60", -1, dusty, true);
    if (HasFatalFailure())
        return;
    GamePicture clear;
    RunWheelPuffPicture("60", 0, clear);
    if (HasFatalFailure())
        return;

    // The dust's colours run from (93, 81, 63) to (243, 229, 208): red over green over blue, so that
    // over the blue sky a pixel the dust covers gains more red than blue. A channel wrapped past 255
    // gives a cyan (16, 216, 196) that takes red away.
    int32_t covered = 0;
    int32_t sandy = 0;
    int32_t column = 0;
    int32_t row = 0;
    std::string worst;
    const auto test = [&](const uint8_t* rgba, int32_t x, int32_t y) {
        const uint8_t* const sky = clear.At(x, y);
        const int32_t red = int32_t(rgba[0]) - int32_t(sky[0]);
        const int32_t green = int32_t(rgba[1]) - int32_t(sky[1]);
        const int32_t blue = int32_t(rgba[2]) - int32_t(sky[2]);
        if (std::abs(red) + std::abs(green) + std::abs(blue) < 30)
            return false;
        ++covered;
        const bool isSandy = red > blue + 10 && rgba[0] >= rgba[2];
        if (!isSandy && worst.empty())
            worst = dusty.Describe(x, y) + " over " + clear.Describe(x, y);
        return isSandy;
    };
    constexpr int32_t kDustReach = 12;
    const Vector4 dustLook{kWheelPuffSmokePoint.x, kWheelPuffSmokePoint.y + 0.3f, kWheelPuffSmokePoint.z, 1.0f};
    sandy = CountWheelPuffPixelsAround(dusty, dustLook, kDustReach, test, column, row);
    ASSERT_GE(sandy, 0) << "the dust's point is out of the picture";
    EXPECT_GE(covered, 20) << "dust about its point; " << dusty.Describe(column, row);
    EXPECT_EQ(sandy, covered) << "every pixel the dust covers is sandy; first other: " << worst;
}
