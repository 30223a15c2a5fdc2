// The demo through OpenGL with a camera ahead of the player's car, looking back through the
// windscreen at the wheel's seat: the player's head shows through the glass on the wheel's side,
// where the empty passenger's side beside it shows the red cabin behind.
#include "control/camera/modes/MainCamera.h"
#include "tests/support/app/DemoPictureRun.h"
#include "tests/support/app/GamePicture.h"
#include "tests/support/app/PictureRunSession.h"
#include "tools/content/DemoAnimationData.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/system/VehicleSystem.h"
#include "world/seams/PresentationSeams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
/// The middle of the demo person's head above its seat point: the head's box runs 1.575 to 1.925 above
/// the feet of someone standing, and the seated clips lower the pelvis.
constexpr float kHeadAboveSeat = 1.75f - DemoAnimationData::kSeatedPelvisDrop;
/// Where the camera stands in the car's frame: ahead of the bonnet, at the head's height.
constexpr float kCameraAhead = 4.5f;
/// How far apart the head's pixel and the empty seat's lie (summed over red, green and blue), and
/// how much more red than green the red cabin shows through the glass.
constexpr int32_t kLeastApart = 60;
constexpr int32_t kCabinRedLead = 30;

Matrix44 s_driverCarMatrix = Matrix44::Identity();
Vector4 s_driverSeat{0.0f, 0.0f, 0.0f, 1.0f};
bool s_driverCarSeen = false;

/// The wheel's seat point (node 10) of the player's car.
bool ReadWheelSeat(Vector4& out)
{
    const VehicleSystem* const vehicles = VehicleSystem::Get();
    const VehicleBody* const car =
        vehicles != nullptr && vehicles->GetVehicleCount() > 0 ? vehicles->GetRecord(0).m_body : nullptr;
    const VehicleDefinition* const definition = car != nullptr ? car->GetDefinition() : nullptr;
    return definition != nullptr && definition->GetNodePosition(out, 3, 10);
}

/// A point in the car's frame at a seat's head, across by `x`.
Vector4 HeadPoint(float x)
{
    return {x, s_driverSeat.y + kHeadAboveSeat, s_driverSeat.z, 1.0f};
}

Matrix44 DriverCameraFrame()
{
    const Vector4 head = HeadPoint(s_driverSeat.x);
    const Vector4 eye = s_driverCarMatrix.TransformPoint({0.0f, head.y + 0.3f, kCameraAhead, 1.0f});
    const Vector4 look = s_driverCarMatrix.TransformPoint({0.0f, head.y, head.z, 1.0f});
    Matrix44 frame;
    frame.MakeLookAt(eye, look, Vector4{0.0f, 1.0f, 0.0f, 0.0f});
    frame.m_rows[3].w = 1.0f;
    return frame;
}

/// A camera placed by a frame worked out from the player's car and the wheel's seat as they are
/// when the game asks for it.
template <Matrix44 (*Frame)()>
class SeatedCarCamera final : public Camera
{
public:
    Matrix44 GetMatrix() const override
    {
        if (ReadPlayerCarMatrix(s_driverCarMatrix) && ReadWheelSeat(s_driverSeat))
            s_driverCarSeen = true;
        return Frame();
    }
};

void RegisterDriverRun()
{
    SetCameraFactory(+[]() -> Camera* { return new SeatedCarCamera<&DriverCameraFrame>(); });
}

/// Above the roof: the point where the head's middle is when the seated pose does not lower the
/// pelvis; the camera ahead of the car and high, looking down past it at the roof behind.
constexpr float kAboveRoof = DemoAnimationData::kSeatedPelvisDrop;
constexpr float kRoofCameraUp = 3.0f;
constexpr float kRoofCameraAhead = 3.0f;

Vector4 AboveRoofPoint(float x)
{
    const Vector4 head = HeadPoint(x);
    return {head.x, head.y + kAboveRoof, head.z, 1.0f};
}

Matrix44 RoofCameraFrame()
{
    const Vector4 above = AboveRoofPoint(0.0f);
    const Vector4 eye =
        s_driverCarMatrix.TransformPoint({0.0f, above.y + kRoofCameraUp, above.z + kRoofCameraAhead, 1.0f});
    Matrix44 frame;
    frame.MakeLookAt(eye, s_driverCarMatrix.TransformPoint(above), Vector4{0.0f, 1.0f, 0.0f, 0.0f});
    frame.m_rows[3].w = 1.0f;
    return frame;
}

void RegisterRoofRun()
{
    SetCameraFactory(+[]() -> Camera* { return new SeatedCarCamera<&RoofCameraFrame>(); });
}

} // namespace

TEST(DriverThroughGl, ThePlayerAtTheWheelShowsThroughTheWindscreenOnTheWheelsSide)
{
    s_driverCarSeen = false;
    GamePicture picture;
    RunDemoPicture(picture, "90", &RegisterDriverRun);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    ASSERT_TRUE(s_driverCarSeen) << "the player's car was never out";
    ASSERT_GT(s_driverSeat.x, 0.0f) << "the wheel's seat is on +x";

    const Matrix44 camera = DriverCameraFrame();
    int32_t column = 0;
    int32_t row = 0;
    ASSERT_TRUE(picture.ToPixel(camera, s_driverCarMatrix.TransformPoint(HeadPoint(s_driverSeat.x)), column, row));
    const uint8_t* const head = picture.At(column, row);
    const std::string headSeen = picture.Describe(column, row);
    const int32_t headBrightness = picture.Brightness(column, row);
    ASSERT_TRUE(picture.ToPixel(camera, s_driverCarMatrix.TransformPoint(HeadPoint(-s_driverSeat.x)), column, row));
    const uint8_t* const empty = picture.At(column, row);
    const std::string emptySeen = picture.Describe(column, row);

    // Through the glass the empty seat shows the red cabin behind it; the player's head and body
    // stand in front of it, on the wheel's side only.
    int32_t apart = 0;
    for (int c = 0; c < 3; ++c)
        apart += std::abs(int32_t(head[c]) - int32_t(empty[c]));
    EXPECT_GT(apart, kLeastApart) << "the head " << headSeen << " against the empty seat " << emptySeen;
    const auto redLead = [](const uint8_t* rgba) { return int32_t(rgba[0]) - int32_t(rgba[1]); };
    EXPECT_GT(redLead(empty), kCabinRedLead) << emptySeen;
    EXPECT_LT(redLead(head), redLead(empty) - kCabinRedLead) << headSeen << " against " << emptySeen;
    EXPECT_GT(std::abs(headBrightness - picture.Brightness(column, row)), 15) << headSeen << " against " << emptySeen;
}

TEST(DriverThroughGl, TheDriversHeadStaysUnderTheRoofLine)
{
    s_driverCarSeen = false;
    GamePicture picture;
    RunDemoPicture(picture, "90", &RegisterRoofRun);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    ASSERT_TRUE(s_driverCarSeen) << "the player's car was never out";

    // Over the wheel's seat as over the empty passenger's seat, the line of sight passes over the
    // roof and ends on its red paint: nothing of the driver rises through it.
    const Matrix44 camera = RoofCameraFrame();
    const auto redLead = [](const uint8_t* rgba) { return int32_t(rgba[0]) - int32_t(rgba[1]); };
    for (const float x : {s_driverSeat.x, -s_driverSeat.x})
    {
        int32_t column = 0;
        int32_t row = 0;
        ASSERT_TRUE(picture.ToPixel(camera, s_driverCarMatrix.TransformPoint(AboveRoofPoint(x)), column, row));
        EXPECT_GT(redLead(picture.At(column, row)), kCabinRedLead)
            << (x > 0.0f ? "over the wheel's seat " : "over the passenger's seat ") << picture.Describe(column, row);
    }
}
