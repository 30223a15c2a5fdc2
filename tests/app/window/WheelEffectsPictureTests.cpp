// The game through the real renderer with the player's car driven by a script: after a handbrake
// slide the road under both rear wheels' paths is darker than beside them (the skid marks), and still
// is 10 s after the car drove away.
#include "control/camera/modes/MainCamera.h"
#include "app/GameMain.h"
#include "app/Screenshot.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/time/PerfTimer.h"
#include "game/session/SessionController.h"
#include "platform/PlatformBackends.h"
#include "platform/choice/PlatformChoice.h"
#include "tests/support/app/DemoTreeInMemory.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/PngTestReader.h"
#include "tests/support/TempFolder.h"
#include "tests/support/app/GameMainFixture.h"
#include "tests/support/app/GameRunSeeds.h"
#include "tests/support/app/PictureRunSession.h"
#include "tests/support/app/GamePicture.h"
#include "tests/support/gl/GlDriverPin.h"
#include "tests/support/vehicles/ScriptedCarDrive.h"
#include "tools/content/DemoData.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/CarDynamics.h"
#include "vehicles/system/VehicleSystem.h"
#include "effects/manager/PooledVisualEffects.h"
#include "effects/world/MoodTimeOfDay.h"
#include "tests/support/app/RunForcedStart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
/// What the camera of the picture does: it looks straight down on the car, or on the slide once
/// the script has set it.
struct WheelFxView
{
    Matrix44 m_car = Matrix44::Identity();
    Matrix44 m_camera = Matrix44::Identity();
    Vector4 m_target{0.0f, 0.0f, 0.0f, 1.0f};
    bool m_hasTarget = false;
};
WheelFxView s_wheelFxView;

Matrix44 WheelFxCameraFrame()
{
    const WheelFxView& view = s_wheelFxView;
    const Vector4 target = view.m_hasTarget ? view.m_target : view.m_car.m_rows[3];
    const Vector4 eye{target.x, target.y + 24.0f, target.z + 0.01f, 1.0f};
    Matrix44 frame;
    frame.MakeLookAt(eye, target, Vector4{1.0f, 0.0f, 0.0f, 0.0f});
    frame.m_rows[3].w = 1.0f;
    return frame;
}

class WheelFxPictureCamera final : public Camera
{
public:
    Matrix44 GetMatrix() const override
    {
        ReadPlayerCarMatrix(s_wheelFxView.m_car);
        s_wheelFxView.m_camera = WheelFxCameraFrame();
        return s_wheelFxView.m_camera;
    }
};

Camera* CreateWheelFxPictureCamera()
{
    return new WheelFxPictureCamera();
}

using WheelFxPicture = GamePicture;

/// Runs the game through the real renderer with the script at the wheel and reads its last frame.
void RunWheelFxPicture(CarDrivingScript& script, WheelFxPicture& picture)
{
    std::string error;
    ASSERT_TRUE(WriteSharedDemoTree(std::filesystem::canonical("/proc/self/exe").parent_path(), TAMSOL_DATA_SRC_DIR, error))
        << error;
    PlatformChoice choice = PlatformChoice::All(EPlatformBackend_Real);
    choice.m_process = EPlatformBackend_Null;
    choice.m_input = EPlatformBackend_Null;
    // A fixed step and a window that stays in the foreground: another program's window on the
    // same X server cannot pause the run.
    PlatformBackends platform(FrameClockedParts(MakeChosenParts(choice), 1.0 / 60.0));
    PlatformBackends* previous = InstallPlatform(&platform);
    PerfTimer::QueryFrequency();
    ScriptedCarDriving::Active() = ScriptedCarDriving::ActiveRun{};
    ScriptedCarDriving::Active().m_script = &script;
    {
        ServiceRegistryScope registry;
        RegisterService(&CreatePinnedGlSession, EService_SessionController);
        RegisterService(&CreateOnHeap<ScriptedCarDriving::ScriptedDrivingMissions, MissionSystem>,
                        EWorldService_MissionSystem);
        SetCameraFactory(&CreateWheelFxPictureCamera);
        TempFolder folder;
        ASSERT_TRUE(folder.IsMade());
        const std::string path = folder.Path() + "/wheels.png";
        {
            EnvironmentVariable screenshot(kScreenshotVariable, path.c_str());
            EnvironmentVariable day(MoodTimeOfDay::kHourVariable, "12");
            FrameLimitVariable limit("3000");
            const GameRunSeeds seeds;
            EXPECT_EQ(GameMain(), 0);
        }
        UseMainCamera();
        bool hasAlpha = true;
        picture.m_pixels = ReadPngForTest(path, picture.m_width, picture.m_height, hasAlpha);
    }
    const bool finished = ScriptedCarDriving::Active().m_result.m_finished;
    ScriptedCarDriving::Active() = ScriptedCarDriving::ActiveRun{};
    InstallPlatform(previous);
    PerfTimer::QueryFrequency();
    ASSERT_FALSE(picture.m_pixels.empty()) << "no picture";
    ASSERT_TRUE(finished) << "the script did not finish";
    picture.FindView();
    ASSERT_GT(picture.m_viewHeight, 0u);
}

/// A section of a skid mark: its centre and the unit vector across it, its half width and the
/// strip (one wheel's path) it belongs to.
struct WheelFxMarkQuad
{
    Vector4 m_centre;
    Vector4 m_across;
    float m_halfWidth;
    int32_t m_strip;
};

/// Full throttle to 15 m/s, a handbrake turn, a brake to a stop (the marks are copied), then 10 s of
/// driving away.
class WheelFxSlideScript final : public CarDrivingScript
{
public:
    VehicleControlRecord Drive(VehicleBody& car, int step) override
    {
        VehicleControlRecord record;
        const auto* const dynamics = dynamic_cast<const CarDynamics*>(car.GetDynamics());
        if (dynamics == nullptr || m_done)
            return record;
        if (m_phase == 0)
        {
            record.m_drive = 1.0f;
            if (dynamics->GetForwardSpeed() > 15.0f)
            {
                m_phase = 1;
                m_slideStart = step;
            }
        }
        else if (m_phase == 1)
        {
            record.m_handbrake = 1;
            record.m_steer = 1.0f;
            for (const int32_t slot : {1, 3})
                if (const WheelState* wheel = dynamics->GetWheel(slot))
                {
                    m_slideSum.Add3InPlace(wheel->m_matrix.m_rows[3]);
                    ++m_slidePoints;
                }
            if (step - m_slideStart > 96)
                m_phase = 2;
        }
        else if (m_phase == 2)
        {
            record.m_drive = -1.0f;
            record.m_handbrake = 1;
            if (dynamics->GetBodySpeed() < 0.05f)
            {
                CopyMarks();
                // Look down on the slide for the frames left.
                const Vector4 centre = m_slideSum.Scale3(1.0f / float(std::max(m_slidePoints, 1)));
                s_wheelFxView.m_target = Vector4{centre.x, centre.y, centre.z, 1.0f};
                s_wheelFxView.m_hasTarget = true;
                m_phase = 3;
                m_slideStart = step;
            }
        }
        else
        {
            record.m_drive = 1.0f;
            m_done = step - m_slideStart > kDriveAwaySteps;
        }
        return record;
    }
    bool IsFinished() const override { return m_done; }

    void CopyMarks()
    {
        const auto* const effects =
            dynamic_cast<const PooledVisualEffects*>(GetService<VisualEffectsManager>(EWorldService_VisualEffectsManager));
        if (effects == nullptr)
            return;
        // Every strip's sections, lent or given back: the marks stay either way.
        for (int32_t n = 0; n < PooledVisualEffects::kSkidStrips; ++n)
        {
            if (effects->GetSkidStrip(n) == nullptr)
                continue;
            const Marks::SkidMarkStrip& strip = *effects->GetSkidStrip(n);
            for (uint32_t i = 0; i < strip.GetSectionCount(); ++i)
            {
                const Marks::SkidMarkSection& section = strip.GetSection(i);
                const Vector4 first = section.m_first.Unpack();
                const Vector4 second = section.m_second.Unpack();
                const Vector4 across = first.Subtract(second);
                const float halfWidth = 0.5f * across.Length3();
                if (halfWidth <= 0.0f || section.m_alpha == 0)
                    continue;
                const Vector4 centre{0.5f * (first.x + second.x), 0.5f * (first.y + second.y),
                                     0.5f * (first.z + second.z), 1.0f};
                m_marks.push_back({centre, across.Scale3(0.5f / halfWidth), halfWidth, n});
            }
        }
    }

    /// 10 s of world steps.
    static constexpr int kDriveAwaySteps = 1200;

    int m_phase = 0;
    int m_slideStart = 0;
    Vector4 m_slideSum{0.0f, 0.0f, 0.0f, 0.0f};
    int m_slidePoints = 0;
    bool m_done = false;
    std::vector<WheelFxMarkQuad> m_marks;
};

} // namespace

TEST(WheelEffectsThroughGl, AfterAHandbrakeSlideBothRearWheelsPathsStayDarkerThanTheRoadBesideAsTheCarDrivesAway)
{
    s_wheelFxView = WheelFxView{};
    WheelFxSlideScript script;
    WheelFxPicture picture;
    RunWheelFxPicture(script, picture);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    ASSERT_GE(script.m_marks.size(), 6u) << "the slide laid marks";

    const Vector4 car = s_wheelFxView.m_car.m_rows[3];
    ASSERT_TRUE(s_wheelFxView.m_hasTarget);
    // Each wheel's path on its own: the two strips the slide laid.
    int32_t sampled[PooledVisualEffects::kSkidStrips] = {};
    int64_t onMarks[PooledVisualEffects::kSkidStrips] = {};
    int64_t beside[PooledVisualEffects::kSkidStrips] = {};
    for (const WheelFxMarkQuad& mark : script.m_marks)
    {
        const Vector4 fromCar = mark.m_centre.Subtract(car);
        const Vector4 fromSlide = mark.m_centre.Subtract(s_wheelFxView.m_target);
        if (fromCar.x * fromCar.x + fromCar.z * fromCar.z < 9.0f ||
            fromSlide.x * fromSlide.x + fromSlide.z * fromSlide.z > 100.0f)
            continue; // under or beside the car itself, or the launch's marks
        int32_t column = 0;
        int32_t row = 0;
        int32_t sideColumn[2] = {};
        int32_t sideRow[2] = {};
        const float reach = mark.m_halfWidth + 0.3f;
        const Matrix44& camera = s_wheelFxView.m_camera;
        if (!picture.ToPixel(camera, mark.m_centre, column, row) ||
            !picture.ToPixel(camera, mark.m_centre.Add3(mark.m_across.Scale3(reach)), sideColumn[0], sideRow[0]) ||
            !picture.ToPixel(camera, mark.m_centre.Add3(mark.m_across.Scale3(-reach)), sideColumn[1], sideRow[1]))
            continue;
        ++sampled[mark.m_strip];
        onMarks[mark.m_strip] += picture.Brightness(column, row);
        beside[mark.m_strip] +=
            std::max(picture.Brightness(sideColumn[0], sideRow[0]), picture.Brightness(sideColumn[1], sideRow[1]));
    }
    int32_t paths = 0;
    for (int32_t n = 0; n < PooledVisualEffects::kSkidStrips; ++n)
    {
        if (sampled[n] < 3)
            continue;
        ++paths;
        const int64_t onMean = onMarks[n] / sampled[n];
        const int64_t besideMean = beside[n] / sampled[n];
        // The road is of one flat colour and a mark at most half opaque: a clear step darker.
        EXPECT_LT(onMean + 10, besideMean) << "strip " << n << ": on the marks " << onMean << ", beside them "
                                           << besideMean << " over " << sampled[n] << " sections";
    }
    EXPECT_EQ(paths, 2) << "both rear wheels' paths in the picture, 10 s after the car drove away";
}
