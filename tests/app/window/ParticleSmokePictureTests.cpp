// The game through the real renderer, its camera standing south of the tower near the start and
// looking up at its roof: the roof smoke the level's particle effect file places there is drawn
// with the effects' smoke picture and greys the sky above the roof against the same run whose
// particle effect file is gone, whose sky there shows no smoke grey.
#include "tests/support/app/DemoPictureRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace
{
/// Where the city places the roof smoke: the top of the tower south-east of the start.
const Vector4 kRoofSmoke{40.0f, 48.0f, -480.0f, 1.0f};
/// Frames of the run: the smoke is warmed up, so it stands from the first frame.
constexpr const char* kSmokeRunFrames = "60";
constexpr double kSmokeSecondsPerFrame = 1.0 / 60.0;

Matrix44 SmokeCameraFrame()
{
    Matrix44 frame;
    frame.MakeLookAt({kRoofSmoke.x, kRoofSmoke.y - 6.0f, kRoofSmoke.z + 30.0f, 1.0f},
                     {kRoofSmoke.x, kRoofSmoke.y + 4.0f, kRoofSmoke.z, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
    frame.m_rows[3].w = 1.0f;
    return frame;
}

class SmokePictureCamera final : public Camera
{
public:
    Matrix44 GetMatrix() const override { return SmokeCameraFrame(); }
};

Camera* CreateSmokePictureCamera()
{
    return new SmokePictureCamera();
}

void RegisterSmokePictureCamera()
{
    SetCameraFactory(&CreateSmokePictureCamera);
}

/// Runs the game with the demo data beside the program, the particle effect file left out when
/// `withParticleFile` is false, and reads its last frame.
void RunSmokePicture(bool withParticleFile, GamePicture& picture)
{
    DemoPictureRun run;
    run.m_frames = kSmokeRunFrames;
    run.m_secondsPerFrame = kSmokeSecondsPerFrame;
    run.m_withParticleFile = withParticleFile;
    run.m_register = &RegisterSmokePictureCamera;
    RunDemoPicture(run, picture);
}

/// The smoke's grey as drawn over the sky: red, green and blue within a few steps of each other, a
/// mid grey (the smoke's colours run from 0.45 to 0.6 of the light grey puff); the tower's sandy
/// wall has far less blue than green.
bool IsSmokeGrey(const uint8_t* rgba)
{
    const int32_t r = rgba[0];
    const int32_t g = rgba[1];
    const int32_t b = rgba[2];
    return std::abs(r - g) <= 10 && std::abs(g - b) <= 14 && r >= 50 && r <= 200;
}

/// The blue of the sky over red: smoke drawn over the sky, even thin, takes most of it away.
int32_t BlueOverRed(const uint8_t* rgba)
{
    return static_cast<int32_t>(rgba[2]) - static_cast<int32_t>(rgba[0]);
}

/// The column of air 1 to 5 m above the roof: how many of its pixels show sky in the run without
/// smoke (the tower's front wall hides its lowest part), how many of those the smoke run shows
/// greyed (their blue over red at least 40 steps less), and how many the run without smoke shows
/// already smoke-grey.
struct SmokeCount
{
    int32_t m_sky = 0;
    int32_t m_greyed = 0;
    int32_t m_greyWithout = 0;
};

SmokeCount CountSmokeAboveRoof(const GamePicture& smoke, const GamePicture& clear)
{
    SmokeCount count;
    const Matrix44 frame = SmokeCameraFrame();
    int32_t left = 0;
    int32_t bottom = 0;
    int32_t right = 0;
    int32_t top = 0;
    if (!smoke.ToPixel(frame, {kRoofSmoke.x - 1.5f, kRoofSmoke.y + 1.0f, kRoofSmoke.z, 1.0f}, left, bottom) ||
        !smoke.ToPixel(frame, {kRoofSmoke.x + 1.5f, kRoofSmoke.y + 5.0f, kRoofSmoke.z, 1.0f}, right, top))
        return count;
    for (int32_t row = top; row <= bottom; ++row)
        for (int32_t column = left; column <= right; ++column)
        {
            const uint8_t* without = clear.At(column, row);
            if (BlueOverRed(without) <= 30)
                continue;
            ++count.m_sky;
            count.m_greyed += BlueOverRed(without) - BlueOverRed(smoke.At(column, row)) >= 40 ? 1 : 0;
            count.m_greyWithout += IsSmokeGrey(without) ? 1 : 0;
        }
    return count;
}
} // namespace

TEST(ParticleSmokeThroughGl, GreySmokeRisesAboveTheTowerRoofOnlyWhenTheParticleFilePlacesIt)
{
    GamePicture smoke;
    RunSmokePicture(true, smoke);
    if (HasFatalFailure())
        return;
    GamePicture clear;
    RunSmokePicture(false, clear);
    if (HasFatalFailure())
        return;

    const SmokeCount count = CountSmokeAboveRoof(smoke, clear);
    ASSERT_GT(count.m_sky, 100) << "the sky above the roof is out of the picture";
    int32_t column = 0;
    int32_t row = 0;
    ASSERT_TRUE(
        smoke.ToPixel(SmokeCameraFrame(), {kRoofSmoke.x, kRoofSmoke.y + 3.0f, kRoofSmoke.z, 1.0f}, column, row));
    EXPECT_GT(count.m_greyed * 5, count.m_sky)
        << "too little smoke above the roof: " << count.m_greyed << " of " << count.m_sky << " sky pixels greyed; "
        << smoke.Describe(column, row) << " against " << clear.Describe(column, row);
    EXPECT_LT(count.m_greyWithout * 50, count.m_sky)
        << "smoke-grey sky without the particle file: " << count.m_greyWithout << " of " << count.m_sky << "; "
        << clear.Describe(column, row);
}
