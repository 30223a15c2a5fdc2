// The game through the real renderer, its camera standing south of the tower near the start and
// looking up at its roof: the roof smoke the level's particle effect file places there is drawn
// with the effects' smoke picture, grey over the sky above the roof, and the sky there has no such
// grey in a run whose particle effect file is gone.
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

/// How many pixels of the column of air 1 to 5 m above the roof are the smoke's grey, of how many.
struct SmokeCount
{
    int32_t m_grey = 0;
    int32_t m_area = 0;
};

SmokeCount CountSmokeAboveRoof(const GamePicture& picture)
{
    SmokeCount count;
    const Matrix44 frame = SmokeCameraFrame();
    int32_t left = 0;
    int32_t bottom = 0;
    int32_t right = 0;
    int32_t top = 0;
    if (!picture.ToPixel(frame, {kRoofSmoke.x - 1.5f, kRoofSmoke.y + 1.0f, kRoofSmoke.z, 1.0f}, left, bottom) ||
        !picture.ToPixel(frame, {kRoofSmoke.x + 1.5f, kRoofSmoke.y + 5.0f, kRoofSmoke.z, 1.0f}, right, top))
        return count;
    for (int32_t row = top; row <= bottom; ++row)
        for (int32_t column = left; column <= right; ++column)
        {
            ++count.m_area;
            count.m_grey += IsSmokeGrey(picture.At(column, row)) ? 1 : 0;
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

    const SmokeCount withSmoke = CountSmokeAboveRoof(smoke);
    const SmokeCount without = CountSmokeAboveRoof(clear);
    ASSERT_GT(withSmoke.m_area, 100) << "the column above the roof is out of the picture";
    int32_t column = 0;
    int32_t row = 0;
    ASSERT_TRUE(
        smoke.ToPixel(SmokeCameraFrame(), {kRoofSmoke.x, kRoofSmoke.y + 3.0f, kRoofSmoke.z, 1.0f}, column, row));
    EXPECT_GT(withSmoke.m_grey * 5, withSmoke.m_area)
        << "too little smoke above the roof: " << withSmoke.m_grey << " of " << withSmoke.m_area << "; "
        << smoke.Describe(column, row);
    EXPECT_LT(without.m_grey * 50, without.m_area) << "smoke-grey sky without the particle file: " << without.m_grey
                                                   << " of " << without.m_area << "; " << clear.Describe(column, row);
}
