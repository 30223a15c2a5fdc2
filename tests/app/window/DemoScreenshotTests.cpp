// The game as a player starts it — the demo data beside the program, SDL, OpenGL, the real files
// and clock — asked for a screenshot after some frames: the builder's streamed city through the
// least camera above the start position, looking west along the ring road; and through the game's
// own camera, the chase camera behind the player's car.
#include "ai/population/traffic/TrafficPopulation.h"
#include "app/GameMain.h"
#include "app/Screenshot.h"
#include "control/camera/modes/MainCamera.h"
#include "core/app/timing/GameClock.h"
#include "core/time/PerfTimer.h"
#include "effects/world/MoodTimeOfDay.h"
#include "render/core/RenderTweakables.h"
#include "tools/content/DemoSkyData.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "game/session/DemoVehicles.h"
#include "game/session/ParkedRow.h"
#include "game/session/SessionController.h"
#include "platform/PlatformBackends.h"
#include "platform/choice/PlatformChoice.h"
#include "render/core/ViewProjection.h"
#include "tests/support/app/DemoTreeInMemory.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/GameRunSeeds.h"
#include "tests/support/app/SettledPlayFrames.h"
#include "tests/support/app/GameMainFixture.h"
#include "tests/support/app/PictureRunSession.h"
#include "tests/support/TempFolder.h"
#include "tests/support/gl/GlDriverPin.h"
#include "tests/support/PngTestReader.h"
#include "tools/content/DemoData.h"
#include "tests/support/world/DemoStartLevels.h"
#include "tools/content/DemoLevelData.h"
#include "tools/content/DemoRing.h"
#include "world/GameWorld.h"
#include "world/levels/LevelList.h"
#include "world/seams/PresentationSeams.h"
#include "tests/support/app/RunForcedStart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace
{
/// The program's folder: the game reads its data beside its executable.
std::filesystem::path ProgramFolder()
{
    return std::filesystem::canonical("/proc/self/exe").parent_path();
}

/// Distinct colours a clear, a flat fill or a two-tone picture cannot reach.
constexpr size_t kMinimumColours = 64;
/// Frames of the run: the start's region is in place before play begins, so a short run shows it.
constexpr const char* kRunFrames = "60";
constexpr double kDemoSecondsPerFrame = 1.0 / 60.0;

/// The screenshot of one run of the game, top row first, RGBA.
struct DemoPicture
{
    std::vector<uint8_t> m_pixels;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
};

/// Once the traffic is up: no more moving cars come and those out are taken away; the parked
/// traffic, and with it the parked row, is made again at once. What moving traffic passes by
/// depends on how the loading fell, so a picture that shows the parked row is taken without it.
class MovingTrafficClearer
{
public:
    void OnFrame()
    {
        GameWorld* const world = GameWorld::Get();
        if (m_cleared || world == nullptr || !TrafficPopulation::IsActive())
            return;
        world->SetPopulationDensity(0, 0.0f);
        TrafficRemoveAllAgents();
        m_cleared = true;
    }

private:
    bool m_cleared = false;
};

enum ETraffic
{
    ETraffic_AsPlayed,
    ETraffic_ParkedOnly,
};

/// Runs the game as a player starts it, with the demo data beside the program, for `frames` frames
/// and reads the screenshot it leaves; fails the test when the run or the picture goes wrong. With
/// `fixedCamera` the least camera stands above the start in place of the game's camera; with
/// `ETraffic_ParkedOnly` the moving traffic is taken away as soon as it is up.
void RunDemo(const char* frames, DemoPicture& picture, bool fixedCamera, CameraFactory camera = nullptr,
             ETraffic traffic = ETraffic_AsPlayed)
{
    std::string error;
    ASSERT_TRUE(WriteSharedDemoTree(ProgramFolder(), TAMSOL_DATA_SRC_DIR, error)) << error;
    PlatformChoice choice = PlatformChoice::All(EPlatformBackend_Real);
    choice.m_process = EPlatformBackend_Null;
    choice.m_input = EPlatformBackend_Null;
    // Game time moves a fixed step each frame, so the picture does not depend on how fast the host
    // draws.
    SettledPlayFrames settled(frames);
    MovingTrafficClearer clearer;
    PlatformBackends platform(FrameClockedParts(MakeChosenParts(choice), kDemoSecondsPerFrame, [&] {
        if (traffic == ETraffic_ParkedOnly)
            clearer.OnFrame();
        settled.OnFrame();
    }));
    PlatformBackends* previous = InstallPlatform(&platform);
    PerfTimer::QueryFrequency();
    ServiceRegistryScope registry;
    RegisterService(&CreatePinnedGlSession, EService_SessionController);
    TempFolder folder;
    ASSERT_TRUE(folder.IsMade());
    const std::string path = folder.Path() + "/demo.png";
    EnvironmentVariable screenshot(kScreenshotVariable, path.c_str());
    FrameLimitVariable limit(settled.GetFrameLimit().c_str());

    if (camera != nullptr)
        SetCameraFactory(camera);
    else if (fixedCamera)
        SetCameraFactory(nullptr);
    const GameRunSeeds seeds;
    EXPECT_EQ(GameMain(), 0);
    EXPECT_TRUE(settled.IsQuitPosted()) << "the run did not draw its frames of play with the loading settled";
    UseMainCamera();

    InstallPlatform(previous);
    PerfTimer::QueryFrequency();
    bool hasAlpha = true;
    picture.m_pixels = ReadPngForTest(path, picture.m_width, picture.m_height, hasAlpha);
    ASSERT_FALSE(picture.m_pixels.empty()) << "no picture at " << path;
    ASSERT_EQ(picture.m_pixels.size(), size_t(picture.m_width) * picture.m_height * 4u);
}

/// The pixel (column, row) where a camera with the given frame shows world point `point` in a
/// picture of the given size (the view's aspect is the picture's).
bool ProjectThroughFrame(const Matrix44& frame, float fieldOfView, const Vector4& point, uint32_t width,
                         uint32_t height, int32_t& column, int32_t& row)
{
    const Matrix44 worldToScreen =
        Matrix44::Multiply(ViewProjection::RigidInverse(frame),
                           ViewProjection::ViewProjectionMatrix(fieldOfView, float(width) / float(height),
                                                                ViewProjection::NearPlane(fieldOfView)));
    const Vector4 clip = worldToScreen.TransformPoint({point.x, point.y, point.z, 1.0f});
    if (clip.w <= 0.0f)
        return false; // behind the camera
    column = int32_t(std::floor((clip.x / clip.w + 1.0f) * 0.5f * float(width)));
    row = int32_t(std::floor((1.0f - clip.y / clip.w) * 0.5f * float(height)));
    return column >= 0 && row >= 0 && column < int32_t(width) && row < int32_t(height);
}

/// The same through the game's least camera, standing above the builder's start.
bool ProjectToPixel(const Vector4& point, uint32_t width, uint32_t height, int32_t& column, int32_t& row)
{
    DemoStartLevels levels;
    void* const previous = ServiceTable[EService_LevelList];
    ServiceTable[EService_LevelList] = static_cast<LevelList*>(&levels);
    const Camera camera;
    const Matrix44 frame = camera.GetMatrix();
    ServiceTable[EService_LevelList] = previous;
    return ProjectThroughFrame(frame, camera.GetFieldOfView(), point, width, height, column, row);
}

/// A camera that stands south of the start, high up, and looks at the row of vehicles that stand
/// north of it, from the motorbike 4 m west to the tank 24 m east.
class VehicleRowCamera final : public Camera
{
public:
    static Matrix44 Frame()
    {
        const float* start = DemoRing::kStartPosition;
        Matrix44 frame;
        frame.MakeLookAt({start[0] + 6.0f, start[1] + 16.0f, start[2] - 22.0f, 1.0f},
                         {start[0] + 10.0f, start[1], start[2] + 8.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
        return frame;
    }
    Matrix44 GetMatrix() const override { return Frame(); }
};

Camera* CreateVehicleRowCamera()
{
    return new VehicleRowCamera();
}

/// The middle of the motorbike's painted frame above the street, standing on its wheels.
constexpr float kDemoBikeFrameHeight = 0.7f;

/// The motorbike's paint as lit in the picture: green well over red and blue (the tank's olive has
/// green only a little over red).
bool IsDemoBikeGreen(const uint8_t* rgba)
{
    return int32_t(rgba[1]) > int32_t(rgba[0]) + 40 && int32_t(rgba[1]) > int32_t(rgba[2]) + 30;
}

/// The pixel at (column, row), RGBA.
const uint8_t* PixelAt(const DemoPicture& picture, int32_t column, int32_t row)
{
    return &picture.m_pixels[(size_t(row) * picture.m_width + size_t(column)) * 4u];
}

/// Red + green + blue of the pixel at (column, row).
int32_t BrightnessAt(const DemoPicture& picture, int32_t column, int32_t row)
{
    const uint8_t* const rgba = PixelAt(picture, column, row);
    return int32_t(rgba[0]) + int32_t(rgba[1]) + int32_t(rgba[2]);
}

/// The pixels of the square window within `reach` of (column, row) that lie in the picture, and
/// how many of them match.
struct WindowCount
{
    int32_t m_matching = 0;
    int32_t m_area = 0;
};

template <typename Match>
WindowCount CountAbout(const DemoPicture& picture, int32_t column, int32_t row, int32_t reach, Match match)
{
    WindowCount count;
    for (int32_t y = row - reach; y <= row + reach; ++y)
        for (int32_t x = column - reach; x <= column + reach; ++x)
        {
            if (x < 0 || y < 0 || x >= int32_t(picture.m_width) || y >= int32_t(picture.m_height))
                continue;
            ++count.m_area;
            count.m_matching += match(PixelAt(picture, x, y)) ? 1 : 0;
        }
    return count;
}

/// "(column, row) of W x H is R, G, B", for failure messages.
std::string DescribePixel(const DemoPicture& picture, int32_t column, int32_t row)
{
    const uint8_t* const rgba = PixelAt(picture, column, row);
    return "(" + std::to_string(column) + ", " + std::to_string(row) + ") of " + std::to_string(picture.m_width) +
           " x " + std::to_string(picture.m_height) + " is " + std::to_string(rgba[0]) + ", " +
           std::to_string(rgba[1]) + ", " + std::to_string(rgba[2]);
}
} // namespace

TEST(DemoThroughGl, TheScreenshotShowsTheStreamedCityFromAboveTheStartLookingAlongTheRoad)
{
    DemoPicture picture;
    RunDemo(kRunFrames, picture, true);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    // The level has no sky yet, so above the horizon the clear colour shows; below it the city does.
    std::set<uint32_t> colours;
    size_t clearedBelowMiddle = 0;
    const std::vector<uint8_t>& pixels = picture.m_pixels;
    const size_t middle = size_t(picture.m_height / 2) * picture.m_width * 4u;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4)
    {
        colours.insert(uint32_t(pixels[i]) << 16 | uint32_t(pixels[i + 1]) << 8 | pixels[i + 2]);
        if (i >= middle)
            clearedBelowMiddle += pixels[i] == 0 && pixels[i + 1] == 0 && pixels[i + 2] == 0 ? 1 : 0;
    }
    EXPECT_GE(colours.size(), kMinimumColours);
    EXPECT_LT(clearedBelowMiddle, (pixels.size() - middle) / 4 / 2) << "most of the ground is the clear colour";

    const float* start = DemoRing::kStartPosition;
    int32_t column = 0;
    int32_t row = 0;

    // The road, 20 m ahead on its centre line: below the horizon, dark grey, no warmer than grey.
    ASSERT_TRUE(
        ProjectToPixel({start[0] - 20.0f, -0.15f, start[2], 1.0f}, picture.m_width, picture.m_height, column, row));
    EXPECT_GT(row, int32_t(picture.m_height / 2)) << "below the horizon";
    const uint8_t* const road = PixelAt(picture, column, row);
    const int32_t roadBrightness = BrightnessAt(picture, column, row);
    EXPECT_GT(roadBrightness, 30) << "lit: " << DescribePixel(picture, column, row);
    EXPECT_LT(roadBrightness, 330) << "dark: " << DescribePixel(picture, column, row);
    EXPECT_GE(int32_t(road[2]) + 4, int32_t(road[0])) << "no warmer than grey: " << DescribePixel(picture, column, row);

    // The pavement beyond the southern kerb: brighter than the road.
    ASSERT_TRUE(ProjectToPixel({start[0] - 40.0f, 0.0f, start[2] - 16.0f, 1.0f}, picture.m_width, picture.m_height,
                               column, row));
    EXPECT_GT(BrightnessAt(picture, column, row), roadBrightness + 60) << DescribePixel(picture, column, row);

    // The block south-west of the start: its east face, blue over red and green.
    ASSERT_TRUE(ProjectToPixel({-100.0f, 8.0f, -470.0f, 1.0f}, picture.m_width, picture.m_height, column, row));
    const uint8_t* const block = PixelAt(picture, column, row);
    EXPECT_GT(int32_t(block[2]), int32_t(block[0]) + 20) << "the block's blue: " << DescribePixel(picture, column, row);
    EXPECT_GT(block[2], block[1]) << DescribePixel(picture, column, row);
}

TEST(DemoThroughGl, TheChaseCameraShowsThePlayersCarFromBehindInTheLowerMiddleOfThePicture)
{
    // Without moving traffic: a car or a motorbike rider passing by would count with the parked
    // row's paint or hide it, as the loading happened to fall.
    DemoPicture picture;
    RunDemo(kRunFrames, picture, false, nullptr, ETraffic_ParkedOnly);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    // The player's car is painted red (0xC02828): count its pixels by band of the picture.
    const int32_t width = int32_t(picture.m_width);
    const int32_t height = int32_t(picture.m_height);
    size_t lowerMiddle = 0;
    size_t lowerMiddleArea = 0;
    size_t upperThird = 0;
    int64_t columnSum = 0;
    size_t paintTotal = 0;
    for (int32_t row = 0; row < height; ++row)
        for (int32_t column = 0; column < width; ++column)
        {
            const uint8_t* const rgba = PixelAt(picture, column, row);
            const int32_t red = rgba[0];
            const bool paint = red > 50 && red * 10 > int32_t(rgba[1]) * 18 && red * 10 > int32_t(rgba[2]) * 18;
            const bool inLowerMiddle = row >= height / 2 && column >= width * 3 / 10 && column < width * 7 / 10;
            lowerMiddleArea += inLowerMiddle ? 1 : 0;
            if (!paint)
                continue;
            ++paintTotal;
            columnSum += column;
            lowerMiddle += inLowerMiddle ? 1 : 0;
            upperThird += row < height / 3 ? 1 : 0;
        }
    ASSERT_GT(paintTotal, 0u) << "no car paint in the picture";
    EXPECT_GT(lowerMiddle * 20, lowerMiddleArea) << "at least a twentieth of the lower middle is the car's paint";
    EXPECT_GT(lowerMiddle * 10, paintTotal * 7) << "most of the paint lies in the lower middle";
    EXPECT_LT(upperThird * 100, paintTotal) << "the camera looks down on the car from above and behind";
    const double centre = double(columnSum) / double(paintTotal);
    EXPECT_NEAR(centre, width / 2.0, width * 0.1) << "the car is straight ahead, seen from behind";

    // The parked row ahead on the inner kerb is painted blue (0x2850B4): the nearest car shows beyond
    // the player's car, smaller ones farther on toward the horizon, all on the kerb's side of the lane
    // ahead (the left of the picture, where the lamp posts stand).
    // The top of the player's car: the first row with one unbroken run of paint a fortieth of the
    // picture's width across, wider than anything red far off by the horizon. Far things only add
    // up across a row: a distant red car and the passers-by standing at the spawn points beyond the
    // start (their clothes are reddish too) come to a fortieth between them, but none alone.
    int32_t carTop = height;
    for (int32_t row = height / 3; row < height && carTop == height; ++row)
    {
        int32_t run = 0;
        int32_t widestRun = 0;
        for (int32_t column = width * 3 / 10; column < width * 7 / 10; ++column)
        {
            const uint8_t* const rgba = PixelAt(picture, column, row);
            const bool paint = rgba[0] > 50 && rgba[0] * 10 > rgba[1] * 18 && rgba[0] * 10 > rgba[2] * 18;
            run = paint ? run + 1 : 0;
            widestRun = std::max(widestRun, run);
        }
        if (widestRun * 40 >= width)
            carTop = row;
    }
    // Above the player's car (its own glass is bluish too) and in the middle of the picture.
    size_t parkedTotal = 0;
    int64_t parkedColumnSum = 0;
    int32_t parkedTop = height;
    int32_t parkedBottom = -1;
    for (int32_t row = 0; row < carTop; ++row)
        for (int32_t column = width / 5; column < width * 4 / 5; ++column)
        {
            const uint8_t* const rgba = PixelAt(picture, column, row);
            const int32_t blue = rgba[2];
            if (blue <= 60 || blue * 10 <= rgba[0] * 30 || blue * 10 <= rgba[1] * 19)
                continue;
            ++parkedTotal;
            parkedColumnSum += column;
            parkedTop = std::min(parkedTop, row);
            parkedBottom = std::max(parkedBottom, row);
        }
    // The row stands on the kerb among the lamp posts and bins, which hide a little of it.
    ASSERT_GT(parkedTotal * 2500, size_t(width) * height) << "no parked car paint ahead of the car";
    const double parkedCentre = double(parkedColumnSum) / double(parkedTotal);
    EXPECT_GT(parkedCentre, width * 0.3) << "on the road ahead";
    EXPECT_LT(parkedCentre, width * 0.48) << "beside the kerb, clear of the lane the car drives";
    EXPECT_GT(parkedBottom - parkedTop, height * 3 / 100) << "from the nearest car to the farther ones";
}

TEST(DemoThroughGl, TheDemosVehiclesStandNorthOfTheStartFromTheBikeInTheWestToTheTankInTheEast)
{
    DemoPicture picture;
    RunDemo(kRunFrames, picture, false, &CreateVehicleRowCamera);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    const float* start = DemoRing::kStartPosition;
    // The tank's hull, about a metre above the street at start + (24, 0, 8): olive, green over red
    // and well over blue, over most of a small window about it.
    int32_t column = 0;
    int32_t row = 0;
    const Vector4 hull{start[0] + 24.0f, 1.0f, start[2] + 8.0f, 1.0f};
    ASSERT_TRUE(ProjectThroughFrame(VehicleRowCamera::Frame(), Camera::kDefaultFieldOfView, hull, picture.m_width,
                                    picture.m_height, column, row));
    const int32_t reach = int32_t(picture.m_width / 64);
    const WindowCount olive = CountAbout(picture, column, row, reach, [](const uint8_t* rgba) {
        return int32_t(rgba[1]) > int32_t(rgba[0]) + 6 && int32_t(rgba[1]) > int32_t(rgba[2]) + 20;
    });
    EXPECT_GT(olive.m_matching * 2, olive.m_area) << "the tank's olive about " << DescribePixel(picture, column, row);
    // The truck between them, 12 m east: its orange cab.
    const Vector4 truck{start[0] + DemoVehicles::kTruckOffsetX, start[1], start[2] + DemoVehicles::kTruckOffsetZ, 1.0f};
    ASSERT_TRUE(ProjectThroughFrame(VehicleRowCamera::Frame(), Camera::kDefaultFieldOfView,
                                    {truck.x, 1.2f, truck.z, 1.0f}, picture.m_width, picture.m_height, column, row));
    const uint8_t* const cab = PixelAt(picture, column, row);
    EXPECT_GT(int32_t(cab[0]), int32_t(cab[2]) + 60) << "the truck's orange: " << DescribePixel(picture, column, row);
    EXPECT_GT(int32_t(cab[1]), int32_t(cab[2]) + 20) << "the truck's orange: " << DescribePixel(picture, column, row);
    // The parked car beside the start, 4 m east and 8 m north: its blue paint.
    ASSERT_TRUE(ProjectThroughFrame(VehicleRowCamera::Frame(), Camera::kDefaultFieldOfView,
                                    {start[0] + 4.0f, 0.8f, start[2] + 8.0f, 1.0f}, picture.m_width, picture.m_height,
                                    column, row));
    const uint8_t* const parked = PixelAt(picture, column, row);
    EXPECT_GT(int32_t(parked[2]), int32_t(parked[0]) + 30)
        << "the parked car's blue: " << DescribePixel(picture, column, row);
    // The motorbike on its stand at the west end, 4 m west and 8 m north: its frame, a bright green
    // that the tank's olive does not reach. Seen from this far it is small (about a ninth of the
    // window the tank's check uses), so a twentieth of that window must be its paint.
    const Vector4 bikeOffset{DemoVehicles::kBikeOffsetX, 0.0f, DemoVehicles::kBikeOffsetZ, 0.0f};
    ASSERT_TRUE(ProjectThroughFrame(VehicleRowCamera::Frame(), Camera::kDefaultFieldOfView,
                                    {start[0] + bikeOffset.x, kDemoBikeFrameHeight, start[2] + bikeOffset.z, 1.0f},
                                    picture.m_width, picture.m_height, column, row));
    const WindowCount bike = CountAbout(picture, column, row, reach, &IsDemoBikeGreen);
    EXPECT_GT(bike.m_matching * 20, bike.m_area) << "the bike's green about " << DescribePixel(picture, column, row);
}

namespace
{
/// The mean colour of a band of rows across the middle half of the view, its top `fromTop` rows
/// below the picture's first lit row (the view's top edge under the letterbox band).
Vector4 SkyBandColour(const DemoPicture& picture, uint32_t fromTop, uint32_t rows)
{
    uint32_t top = 0;
    const int32_t middle = int32_t(picture.m_width / 2);
    while (top < picture.m_height && BrightnessAt(picture, middle, int32_t(top)) == 0)
        ++top;
    Vector4 sum{0.0f, 0.0f, 0.0f, 0.0f};
    float count = 0.0f;
    for (uint32_t y = top + fromTop; y < top + fromTop + rows && y < picture.m_height; ++y)
        for (uint32_t x = picture.m_width / 4; x < picture.m_width * 3 / 4; ++x)
        {
            const uint8_t* const p = PixelAt(picture, int32_t(x), int32_t(y));
            sum = sum.Add(Vector4{float(p[0]), float(p[1]), float(p[2]), 0.0f});
            count += 1.0f;
        }
    return count > 0.0f ? sum.Scale3(1.0f / count) : sum;
}

/// The brightness of the bare road: the median over its centre line 60 to 100 m ahead of the least
/// camera, beyond the reach of the player's headlamps. The traffic's cars drive there (where, the
/// traffic's seed decides) and a shadow may fall across it: the median keeps to the road between
/// them.
float RoadLuminance(const DemoPicture& picture)
{
    const float* start = DemoRing::kStartPosition;
    std::vector<int32_t> samples;
    for (float ahead = 60.0f; ahead <= 100.0f; ahead += 2.5f)
    {
        int32_t column = 0;
        int32_t row = 0;
        if (ProjectToPixel({start[0] - ahead, -0.15f, start[2], 1.0f}, picture.m_width, picture.m_height, column, row))
            samples.push_back(BrightnessAt(picture, column, row));
    }
    if (samples.empty())
        return 0.0f;
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    return float(samples[samples.size() / 2]);
}
} // namespace

TEST(DemoThroughGl, TheSameViewAtNoonAndAtMidnightShowsTheDaySkyAndLightAgainstTheNightOnes)
{
    DemoPicture noon;
    DemoPicture midnight;
    {
        EnvironmentVariable hour(MoodTimeOfDay::kHourVariable, "12");
        RunDemo(kRunFrames, noon, true);
    }
    {
        EnvironmentVariable hour(MoodTimeOfDay::kHourVariable, "23");
        RunDemo(kRunFrames, midnight, true);
    }
    // The top of the view shows the dome: at noon the day colours (3/8 of the way to the dusk's), at
    // midnight the night's. The renderer draws the dome's colours darker by its own brightness, so
    // each channel's share of the band's colour lies within the shares of the set's horizon and
    // zenith colours.
    const Vector4 day = SkyBandColour(noon, 4, 24);
    const Vector4 night = SkyBandColour(midnight, 4, 24);
    constexpr float kShareTolerance = 0.04f;
    const float noonWeight = 3.0f / 8.0f;
    auto share = [](const float(&rgb)[3], int c) { return rgb[c] / (rgb[0] + rgb[1] + rgb[2]); };
    const float daySum = day.x + day.y + day.z;
    const float nightSum = night.x + night.y + night.z;
    for (int c = 0; c < 3; ++c)
    {
        float zenith[3];
        float horizon[3];
        for (int k = 0; k < 3; ++k)
        {
            zenith[k] = DemoSkyData::kZenithColours[1][k] +
                        noonWeight * (DemoSkyData::kZenithColours[2][k] - DemoSkyData::kZenithColours[1][k]);
            horizon[k] = DemoSkyData::kHorizonColours[1][k] +
                         noonWeight * (DemoSkyData::kHorizonColours[2][k] - DemoSkyData::kHorizonColours[1][k]);
        }
        const float measured = (c == 0 ? day.x : c == 1 ? day.y : day.z) / daySum;
        EXPECT_GE(measured, std::min(share(zenith, c), share(horizon, c)) - kShareTolerance) << "noon channel " << c;
        EXPECT_LE(measured, std::max(share(zenith, c), share(horizon, c)) + kShareTolerance) << "noon channel " << c;
        const float nightMeasured = (c == 0 ? night.x : c == 1 ? night.y : night.z) / std::max(nightSum, 1.0f);
        const float(&nightZenith)[3] = DemoSkyData::kZenithColours[3];
        const float(&nightHorizon)[3] = DemoSkyData::kHorizonColours[3];
        EXPECT_GE(nightMeasured, std::min(share(nightZenith, c), share(nightHorizon, c)) - kShareTolerance)
            << "night channel " << c << ": " << night.x << ", " << night.y << ", " << night.z;
        EXPECT_LE(nightMeasured, std::max(share(nightZenith, c), share(nightHorizon, c)) + kShareTolerance)
            << "night channel " << c << ": " << night.x << ", " << night.y << ", " << night.z;
    }
    EXPECT_GT(day.z, day.x + 20.0f) << "a blue day sky";
    EXPECT_GT(day.x + day.y + day.z, 3.0f * (night.x + night.y + night.z)) << "the night sky is dark";
    // The road in the same place is lit far more at noon. The moods' light on a level road (ambient
    // plus directional light by the light's height) is about (0.84, 0.84, 0.84) at noon and (0.32,
    // 0.34, 0.54) under the night's moon.
    const float noonRoad = RoadLuminance(noon);
    const float midnightRoad = RoadLuminance(midnight);
    EXPECT_GT(noonRoad, 1.5f * midnightRoad) << noonRoad << " at noon, " << midnightRoad << " at midnight";
}

namespace
{
/// A camera on the harbour's east quay, 4 m above the water, looking west and down over the basin:
/// it glides north along the quay for its first 100 world steps (the water is found by probing
/// while the camera moves) and then stands still.
class HarbourCamera final : public Camera
{
public:
    Matrix44 GetMatrix() const override
    {
        const GameClock* const clock = GameClock::Get();
        const int32_t steps = std::min(clock != nullptr ? clock->m_worldTickCount : 0, kGlideSteps);
        const float z = -30.0f + 0.6f * float(steps);
        Matrix44 frame;
        frame.MakeLookAt({DemoRing::kHarbourEast - 2.0f, 2.0f, z, 1.0f},
                         {DemoRing::kHarbourEast - 14.0f, DemoRing::kHarbourWaterY, z, 1.0f}, {0.0f, 1.0f, 0.0f, 0.0f});
        return frame;
    }

private:
    static constexpr int32_t kGlideSteps = 100;
};

Camera* CreateHarbourCamera()
{
    return new HarbourCamera();
}

/// The pixels whose colours differ by more than a little between two pictures, in the band of
/// rows from `firstRow` to `lastRow` (fractions of the height).
int32_t ChangedPixels(const DemoPicture& a, const DemoPicture& b, float firstRow, float lastRow)
{
    int32_t changed = 0;
    for (auto y = uint32_t(firstRow * float(a.m_height)); y < uint32_t(lastRow * float(a.m_height)); ++y)
        for (uint32_t x = 0; x < a.m_width; ++x)
        {
            const uint8_t* const p = PixelAt(a, int32_t(x), int32_t(y));
            const uint8_t* const q = PixelAt(b, int32_t(x), int32_t(y));
            const int32_t difference = std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
            changed += difference > 6 ? 1 : 0;
        }
    return changed;
}
} // namespace

TEST(DemoThroughGl, TheHarboursWaterMovesBetweenTwoFramesHalfASecondApart)
{
    DemoPicture earlier;
    DemoPicture later;
    {
        EnvironmentVariable hour(MoodTimeOfDay::kHourVariable, "12");
        // The two pictures 30 frames (half a second) apart, both with the camera standing still.
        RunDemo("300", earlier, false, &CreateHarbourCamera);
        RunDemo("330", later, false, &CreateHarbourCamera);
    }
    ASSERT_EQ(earlier.m_width, later.m_width);
    ASSERT_EQ(earlier.m_height, later.m_height);
    // The water fills the lower part of the view, the nearest of it the bluest; the waves move it
    // between the two frames.
    const int32_t changed = ChangedPixels(earlier, later, 0.6f, 0.85f);
    EXPECT_GT(changed, int32_t(earlier.m_width) * 10) << changed << " pixels of the water band changed";
    const int32_t column = int32_t(earlier.m_width / 2);
    const int32_t row = int32_t(float(earlier.m_height) * 0.8f);
    const uint8_t* const water = PixelAt(earlier, column, row);
    EXPECT_GT(int32_t(water[2]), int32_t(water[0])) << "the water's colour: " << DescribePixel(earlier, column, row);
}

namespace
{
/// A camera south of one of the parked row's cars, above and a little east of it, looking down at
/// its roof and side: the same view of the same car wherever it stands. The road between it and
/// the car is kept clear of moving traffic (their lamps would light the car, their bodies hide it):
/// once the world is up, no more moving cars come and those out are taken away; the parked
/// traffic, and with it the row, is made again.
template <size_t RowCar>
class RowCarCamera final : public Camera
{
    mutable MovingTrafficClearer m_clearer;

public:
    static Vector4 Car()
    {
        const float* start = DemoRing::kStartPosition;
        return {start[0] - ParkedRow::kDistances[RowCar], 0.0f, start[2] + ParkedRow::kOffsetZ, 1.0f};
    }
    static Matrix44 Frame()
    {
        const Vector4 car = Car();
        Matrix44 frame;
        frame.MakeLookAt({car.x + 2.0f, 4.0f, car.z - 8.0f, 1.0f}, {car.x, 0.6f, car.z, 1.0f},
                         {0.0f, 1.0f, 0.0f, 0.0f});
        return frame;
    }
    Matrix44 GetMatrix() const override
    {
        m_clearer.OnFrame();
        return Frame();
    }
};

Camera* CreateCarUnderLampCamera()
{
    return new RowCarCamera<0>();
}

Camera* CreateCarAwayFromLampsCamera()
{
    return new RowCarCamera<3>();
}

/// The mean brightness of the car's blue paint in a window about the middle of its body as the
/// camera sees it; -1 when the camera does not see it.
template <size_t RowCar>
float CarPaintBrightness(const DemoPicture& picture, std::string& where)
{
    const Vector4 car = RowCarCamera<RowCar>::Car();
    int32_t column = 0;
    int32_t row = 0;
    if (!ProjectThroughFrame(RowCarCamera<RowCar>::Frame(), Camera::kDefaultFieldOfView, {car.x, 1.0f, car.z, 1.0f},
                             picture.m_width, picture.m_height, column, row))
        return -1.0f;
    const int32_t reach = int32_t(picture.m_width / 12);
    float sum = 0.0f;
    const WindowCount paint = CountAbout(picture, column, row, reach, [&sum](const uint8_t* rgba) {
        const bool blue = int32_t(rgba[2]) > int32_t(rgba[0]) + 40 && int32_t(rgba[2]) > int32_t(rgba[1]) + 20;
        sum += blue ? float(rgba[0]) + float(rgba[1]) + float(rgba[2]) : 0.0f;
        return blue;
    });
    where = std::to_string(paint.m_matching) + " paint pixels about " + DescribePixel(picture, column, row);
    return paint.m_matching * 10 > paint.m_area ? sum / float(paint.m_matching) : -1.0f;
}
} // namespace

TEST(DemoThroughGl, AtMidnightTheParkedCarUnderAStreetLightIsBrighterThanTheSameCarFarFromTheLights)
{
    // The parked row's nearest car stands under the street light on the first lamp post ahead of
    // the start; its farthest stands where the nearest street light is more than 40 m away. Both
    // are the same model, facing the same way, seen from the same place beside them.
    const float* start = DemoRing::kStartPosition;
    const Vector4 lamp{start[0] - 24.0f, 6.0f, -417.0f, 1.0f};
    const Vector4 near = RowCarCamera<0>::Car();
    const Vector4 far = RowCarCamera<3>::Car();
    ASSERT_LT(std::hypot(near.x - lamp.x, near.z - lamp.z), 4.0f) << "the near car stands under the lamp";
    ASSERT_GT(std::hypot(far.x - (start[0] - 120.0f), far.z - lamp.z), 40.0f)
        << "the far car stands more than 40 m from the last street light of the row";
    DemoPicture under;
    DemoPicture away;
    {
        EnvironmentVariable hour(MoodTimeOfDay::kHourVariable, "23");
        RunDemo(kRunFrames, under, false, &CreateCarUnderLampCamera);
        RunDemo(kRunFrames, away, false, &CreateCarAwayFromLampsCamera);
    }
    std::string underSeen;
    std::string awaySeen;
    const float lit = CarPaintBrightness<0>(under, underSeen);
    const float unlit = CarPaintBrightness<3>(away, awaySeen);
    ASSERT_GT(lit, 0.0f) << "the car under the lamp is out of view: " << underSeen;
    ASSERT_GT(unlit, 0.0f) << "the far car is out of view: " << awaySeen;
    EXPECT_GT(lit, unlit * 1.25f) << underSeen << " under the lamp against " << awaySeen << " away from it";
}
