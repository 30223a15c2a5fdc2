// The game at night with the lamp-blur switch on, through OpenGL, the clock moving a fixed time a
// frame. The player's car first stands with its tail lamps lit, seen by a camera close behind it;
// then it speeds away with that camera following, until the camera stays where it is and the car
// pulls away from it, as from a chase view left behind. Seen from the same place relative to the
// car, the moving car's tail lamps streak back toward the camera; the standing car's do not.
#include "control/camera/modes/MainCamera.h"
#include "core/app/views/RendererService.h"
#include "core/app/views/ViewportFractions.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "platform/graphics/GraphicsDevice.h"
#include "platform/graphics/GraphicsTypes.h"
#include "platform/choice/PlatformChoice.h"
#include "render/device/RenderDevice.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/GameMainFixture.h"
#include "tests/support/app/GamePicture.h"
#include "tests/support/gl/GlDriverPin.h"
#include "tests/support/gl/GlWindowChoice.h"
#include "tests/support/vehicles/ScriptedCarDrive.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "world/seams/PresentationSeams.h"
#include "effects/world/MoodTimeOfDay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace
{
constexpr double kLampBlurSecondsPerFrame = 1.0 / 30.0;
/// The camera close behind the car, in the car's frame (it faces +z): where it stands and the
/// point it looks at, the middle of the rear at lamp height.
constexpr Vector4 kLampBlurEye{0.0f, 1.5f, -5.2f, 1.0f};
constexpr Vector4 kLampBlurLook{0.0f, 0.5f, -2.2f, 1.0f};
/// How far the car pulls away from the camera once it stays behind, at the speed it stays
/// behind at; the standing car is seen from that far back.
constexpr float kLampBlurAway = 1.5f;
constexpr float kLampBlurLaunchSpeed = 8.0f;
/// Frames drawn with the car standing before its picture is read.
constexpr int kLampBlurStandingFrames = 8;
/// The tail lamps' node ids, and the region of the picture counted for each: the lamp and the
/// lamps beside it, and the road up to a metre and a bit behind them.
constexpr uint16_t kLampBlurTailLamps[] = {78, 79};
constexpr float kLampBlurAcross = 0.25f;
constexpr float kLampBlurUpDown = 0.2f;
constexpr float kLampBlurBehind = 1.1f;
/// A point this far behind a tail lamp lies on its streak, beyond the lamp and its first copies.
constexpr float kLampBlurStreakPoint = 0.6f;
constexpr int32_t kLampBlurStreakReach = 3;

/// Where the camera stands: at a fixed place relative to the car, or held where it was.
struct LampBlurCameraState
{
    bool m_held = false;
    Matrix44 m_relation = Matrix44::Identity();
    Matrix44 m_frame = Matrix44::Identity();
};

/// One picture read from the device, with the camera and the car matrix it was drawn with.
struct LampBlurShot
{
    GamePicture m_picture;
    Matrix44 m_camera = Matrix44::Identity();
    Matrix44 m_car = Matrix44::Identity();
    bool m_read = false;
};

struct LampBlurSeen
{
    LampBlurCameraState m_camera;
    LampBlurShot m_standing;
    LampBlurShot m_moving;
    float m_movingSpeed = 0.0f;
    std::vector<Vector4> m_tailLamps;
};
LampBlurSeen s_lampBlurSeen;

/// The camera's frame relative to the car, moved `back` metres further behind it.
Matrix44 LampBlurRelation(float back)
{
    Matrix44 frame;
    frame.MakeLookAt(kLampBlurEye, kLampBlurLook, Vector4{0.0f, 1.0f, 0.0f, 0.0f});
    frame.m_rows[3] = Vector4{kLampBlurEye.x, kLampBlurEye.y, kLampBlurEye.z - back, 1.0f};
    return frame;
}

Matrix44 LampBlurCameraFrame()
{
    const LampBlurCameraState& camera = s_lampBlurSeen.m_camera;
    if (camera.m_held)
        return camera.m_frame;
    Matrix44 car = Matrix44::Identity();
    if (VehicleBody* const body = ScriptedCarDriving::Active().m_car)
        body->GetMatrix(car);
    return Matrix44::Multiply(camera.m_relation, car);
}

class LampBlurCamera final : public Camera
{
public:
    Matrix44 GetMatrix() const override { return LampBlurCameraFrame(); }
};

Camera* CreateLampBlurCamera()
{
    KeepGlDriverLoaded();
    return new LampBlurCamera();
}

/// Reads the frame the device presented last, with the rows of the game's view.
void ReadLampBlurShot(LampBlurShot& shot, const Matrix44& car)
{
    GraphicsDevice* const device = GetRenderDevice().GetDevice();
    PresentedFrame frame;
    shot.m_read = device != nullptr && device->ReadPresentedFrame(frame) && frame.m_width > 0;
    GamePicture& picture = shot.m_picture;
    picture.m_width = frame.m_width;
    picture.m_height = frame.m_height;
    picture.m_pixels = std::move(frame.m_rgba);
    picture.m_viewTop = uint32_t(GetViewportTopFraction() * float(picture.m_height));
    picture.m_viewHeight = uint32_t(GetViewportHeightFraction() * float(picture.m_height));
    shot.m_camera = LampBlurCameraFrame();
    shot.m_car = car;
}

/// Where the demo car's tail lamps shine from, in its frame.
std::vector<Vector4> LampBlurTailLamps()
{
    std::vector<Vector4> lamps;
    const VehicleBody* const car = ScriptedCarDriving::Active().m_car;
    const VehicleDefinition* const definition = car != nullptr ? car->GetDefinition() : nullptr;
    if (definition == nullptr)
        return lamps;
    for (int32_t i = 0; i < definition->GetLightCount(); ++i)
    {
        const VehicleDefinition::Light& light = definition->GetLight(i);
        if (std::find(std::begin(kLampBlurTailLamps), std::end(kLampBlurTailLamps), light.m_nodeId) !=
                std::end(kLampBlurTailLamps) &&
            light.m_query.m_found != 0)
            lamps.push_back(light.m_query.m_position);
    }
    return lamps;
}

/// The car stands (the standing picture, seen from where the camera will be at the moving one);
/// then it speeds up at full throttle with the camera following, the camera stays behind at
/// speed, and the car pulls away from it (the moving picture).
class LampBlurScript final : public CarDrivingScript
{
public:
    VehicleControlRecord Drive(VehicleBody& car, int /*step*/) override
    {
        VehicleControlRecord record;
        const VehicleDynamics* const dynamics = car.GetDynamics();
        const RendererService* const renderer = GetService<RendererService>(EService_RendererService);
        if (dynamics == nullptr || renderer == nullptr || m_phase == EPhase_Done)
            return record;
        // A frame was drawn since the last step: the car stands as that frame drew it.
        const uint32_t frame = renderer->GetFrameCounter();
        const bool drawn = frame != m_lastFrame;
        m_lastFrame = frame;
        LampBlurSeen& seen = s_lampBlurSeen;
        Matrix44 matrix;
        car.GetMatrix(matrix);
        switch (m_phase)
        {
        case EPhase_Stand:
            record.m_handbrake = 1;
            seen.m_camera.m_relation = LampBlurRelation(kLampBlurAway);
            if (drawn && car.GetSpeed() < 0.05f && ++m_frames > kLampBlurStandingFrames)
            {
                ReadLampBlurShot(seen.m_standing, matrix);
                seen.m_tailLamps = LampBlurTailLamps();
                seen.m_camera.m_relation = LampBlurRelation(0.0f);
                m_phase = EPhase_Launch;
            }
            break;
        case EPhase_Launch:
            record.m_drive = 1.0f;
            if (dynamics->GetForwardSpeed() >= kLampBlurLaunchSpeed)
            {
                seen.m_camera.m_frame = LampBlurCameraFrame();
                seen.m_camera.m_held = true;
                m_heldAt = matrix.m_rows[3];
                m_phase = EPhase_Away;
            }
            break;
        case EPhase_Away:
            record.m_drive = 1.0f;
            if (drawn && matrix.m_rows[3].Subtract(m_heldAt).Length3() >= kLampBlurAway)
            {
                ReadLampBlurShot(seen.m_moving, matrix);
                seen.m_movingSpeed = dynamics->GetForwardSpeed();
                m_phase = EPhase_Done;
            }
            break;
        default:
            break;
        }
        return record;
    }
    bool IsFinished() const override { return m_phase == EPhase_Done; }

private:
    enum EPhase
    {
        EPhase_Stand,
        EPhase_Launch,
        EPhase_Away,
        EPhase_Done,
    };

    EPhase m_phase = EPhase_Stand;
    int m_frames = 0;
    uint32_t m_lastFrame = 0;
    Vector4 m_heldAt{0.0f, 0.0f, 0.0f, 1.0f};
};

/// A lit lamp's pixel: bright and red.
bool IsLampBlurLit(const GamePicture& picture, int32_t column, int32_t row)
{
    const uint8_t* const rgba = picture.At(column, row);
    return rgba[0] >= 160 && rgba[0] >= rgba[1] + 80;
}

/// The lit pixels where the shot shows the tail lamps, the lamps beside them and the road behind
/// them; -1 when a corner of the region is outside the picture.
int32_t CountLampBlurLit(const LampBlurShot& shot, const std::vector<Vector4>& lamps)
{
    const GamePicture& picture = shot.m_picture;
    int32_t lit = 0;
    for (const Vector4& lamp : lamps)
    {
        int32_t left = int32_t(picture.m_width);
        int32_t top = int32_t(picture.m_height);
        int32_t right = -1;
        int32_t bottom = -1;
        for (int32_t corner = 0; corner < 8; ++corner)
        {
            const Vector4 point{lamp.x + ((corner & 1) != 0 ? kLampBlurAcross : -kLampBlurAcross),
                                lamp.y + ((corner & 2) != 0 ? kLampBlurUpDown : -kLampBlurUpDown),
                                (corner & 4) != 0 ? lamp.z - kLampBlurBehind : lamp.z + 0.05f, 1.0f};
            int32_t column = 0;
            int32_t row = 0;
            if (!picture.ToPixel(shot.m_camera, shot.m_car.TransformPoint(point), column, row))
                return -1;
            left = std::min(left, column);
            right = std::max(right, column);
            top = std::min(top, row);
            bottom = std::max(bottom, row);
        }
        for (int32_t row = top; row <= bottom; ++row)
            for (int32_t column = left; column <= right; ++column)
                lit += IsLampBlurLit(picture, column, row) ? 1 : 0;
    }
    return lit;
}

/// The lit pixels in a small square around where the shot shows a point of the car's frame.
int32_t CountLampBlurLitAround(const LampBlurShot& shot, const Vector4& point)
{
    const GamePicture& picture = shot.m_picture;
    int32_t column = 0;
    int32_t row = 0;
    if (!picture.ToPixel(shot.m_camera, shot.m_car.TransformPoint(point), column, row))
        return -1;
    int32_t lit = 0;
    const int32_t reach = kLampBlurStreakReach;
    for (int32_t y = std::max(0, row - reach); y <= std::min(int32_t(picture.m_height) - 1, row + reach); ++y)
        for (int32_t x = std::max(0, column - reach); x <= std::min(int32_t(picture.m_width) - 1, column + reach); ++x)
            lit += IsLampBlurLit(picture, x, y) ? 1 : 0;
    return lit;
}
} // namespace

TEST(LampBlurThroughGl, AMovingCarShowsMoreLitPixelsBehindItsTailLampsThanTheSameCarStanding)
{
    s_lampBlurSeen = LampBlurSeen{};
    s_lampBlurSeen.m_camera.m_relation = LampBlurRelation(kLampBlurAway);
    LampBlurScript script;
    SetCameraFactory(&CreateLampBlurCamera);
    ScriptedCarRun run;
    {
        // The night's mood turns the lamp blurs on.
        EnvironmentVariable night(MoodTimeOfDay::kHourVariable, "23");
        run = RunScriptedCarDrive(
            script, FrameClockedParts(MakeChosenParts(GlWindowChoice()), kLampBlurSecondsPerFrame), "600");
    }
    UseMainCamera();
    ASSERT_TRUE(run.m_finished) << "the script did not finish";
    const LampBlurSeen& seen = s_lampBlurSeen;
    ASSERT_TRUE(seen.m_standing.m_read && seen.m_moving.m_read) << "a picture was not presented";

    // Both pictures see the car from the same place, up to the last frame's travel.
    Matrix44 toCar;
    toCar.AssignAffineInverse(seen.m_moving.m_car);
    const Matrix44 relation = Matrix44::Multiply(seen.m_moving.m_camera, toCar);
    ASSERT_LT(relation.m_rows[3].Subtract(LampBlurRelation(kLampBlurAway).m_rows[3]).Length3(), 0.3f)
        << "the camera stood elsewhere relative to the moving car";
    ASSERT_GE(seen.m_movingSpeed, kLampBlurLaunchSpeed);

    const std::vector<Vector4>& lamps = seen.m_tailLamps;
    ASSERT_EQ(lamps.size(), 2u) << "the car's two tail lamps";
    const int32_t standing = CountLampBlurLit(seen.m_standing, lamps);
    const int32_t moving = CountLampBlurLit(seen.m_moving, lamps);
    ASSERT_GT(standing, 20) << "the standing car's tail lamps are lit in the picture";
    EXPECT_GT(moving, 2 * standing) << "moving at " << seen.m_movingSpeed << " m/s: " << moving
                                    << " lit pixels, standing: " << standing;
    // The streak reaches back along the path, well past the lamp itself.
    for (const Vector4& lamp : lamps)
    {
        const Vector4 onStreak{lamp.x, lamp.y, lamp.z - kLampBlurStreakPoint, 1.0f};
        EXPECT_GT(CountLampBlurLitAround(seen.m_moving, onStreak), 0) << "behind the lamp at x " << lamp.x;
        EXPECT_EQ(CountLampBlurLitAround(seen.m_standing, onStreak), 0) << "behind the lamp at x " << lamp.x;
    }
}
