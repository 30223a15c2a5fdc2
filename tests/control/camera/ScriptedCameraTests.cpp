/*
 * Sets up a tracking camera on a movable target and a fixed camera, then checks where they look
 * and what they write to the view. A test moves the target, steps the camera with Update, and
 * reads the result in two ways: GetMatrix gives the latest aim, while ApplyToView gives the view
 * blended between the last two aims. Setup comes first, since it makes the initial aim that later
 * steps are measured against. The remaining tests cover the limits of zoom, period, distance and
 * divisor.
 */
#include "control/camera/modes/CameraViewParameters.h"
#include "control/camera/modes/ScriptedCameras.h"
#include "core/maths/PositionedObject.h"
#include "tests/control/camera/CameraModeFakes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/// An object standing where the test puts it.
class ScriptedTarget final : public PositionedObject
{
public:
    // The camera keeps a pointer to the target and asks again when it re-aims, so changing
    // m_position between updates is enough to move it.
    void GetPosition(Vector4& out) const override { out = m_position; }
    Vector4 m_position{10.0f, 0.0f, 0.0f, 1.0f};
};

/// The camera's forward direction (the negated back row).
Vector4 ScriptedForward(const Matrix44& m)
{
    return m.m_rows[2].Negate3();
}
} // namespace

TEST(TrackingCameraTest, WithPeriodFourReAimsEveryFourthStepAndInterpolatesBetween)
{
    ScriptedTarget target;
    TrackingCamera camera;
    // The third argument is the zoom and the last is the period in updates. Setup aims at once,
    // here along +x.
    camera.Setup(Vector4{0.0f, 0.0f, 0.0f, 1.0f}, &target, 1.0f, 0.0f, 1.0f, 0.0f, nullptr, 0, 4);
    Matrix44 start;
    camera.GetMatrix(start);
    EXPECT_NEAR(ScriptedForward(start).x, 1.0f, 1e-5f);

    target.m_position = Vector4{0.0f, 0.0f, 10.0f, 1.0f};
    for (int step = 1; step <= 3; ++step)
    {
        camera.Update();
        Matrix44 now;
        camera.GetMatrix(now);
        EXPECT_NEAR(ScriptedForward(now).x, 1.0f, 1e-5f) << "not re-aimed at step " << step;
    }
    camera.Update();
    Matrix44 aimed;
    camera.GetMatrix(aimed);
    EXPECT_NEAR(ScriptedForward(aimed).z, 1.0f, 1e-5f) << "re-aimed at the fourth step";

    // Two steps into the next period the view lies halfway (t = 2 / 4) between the two aims.
    target.m_position = Vector4{-10.0f, 0.0f, 10.0f, 1.0f};
    // These four steps complete the second period, so the aim becomes (-10, 0, 10), 45 degrees
    // from the former +z. The blend from the old aim to this one begins only now.
    for (int step = 0; step < 4; ++step)
        camera.Update();
    camera.Update();
    camera.Update();
    CameraViewParameters view;
    camera.ApplyToView(view);
    const Vector4 forward = ScriptedForward(view.m_viewMatrix);
    // The angle is measured from +z toward +x: the old aim is 0, the new one atan2(-10, 10) =
    // -0.785, and halfway is -0.393.
    const float angle = std::atan2(forward.x, forward.z);
    EXPECT_NEAR(angle, -0.3926991f, 0.02f) << "half of the 45 degree turn";
}

TEST(TrackingCameraTest, ZoomOneGivesAboutOnePointZeroFourRadiansAtEveryDistance)
{
    for (const float distance : {2.0f, 30.0f, 300.0f})
        EXPECT_NEAR(TrackingCamera::FieldOfView(distance, 1.0f), 1.04f, 0.01f) << distance;
    // At a zoom other than 1 the distance matters: at zoom 2 the farther target gets the narrower
    // view.
    EXPECT_LT(TrackingCamera::FieldOfView(100.0f, 2.0f), TrackingCamera::FieldOfView(10.0f, 2.0f));
}

TEST(TrackingCameraTest, ZoomAndPeriodThatWouldDivideByZeroAreClampedToTheirLeastValues)
{
    // These zooms run from 0.6204 down past zero, and each must still give a finite, positive
    // angle.
    for (const float zoom : {0.6204f, 0.5f, 0.0f, -3.0f})
    {
        const float fieldOfView = TrackingCamera::FieldOfView(50.0f, zoom);
        EXPECT_TRUE(std::isfinite(fieldOfView) && fieldOfView > 0.0f) << zoom;
    }
    ScriptedTarget target;
    TrackingCamera camera;
    camera.Setup(Vector4{0.0f, 0.0f, 0.0f, 1.0f}, &target, 0.3f, 0.0f, 1.0f, 0.0f, nullptr, 0, 0);
    target.m_position = Vector4{0.0f, 0.0f, 10.0f, 1.0f};
    camera.Update();
    CameraViewParameters view;
    camera.ApplyToView(view);
    EXPECT_TRUE(CameraMatrixIsFinite(view.m_viewMatrix));
    EXPECT_TRUE(std::isfinite(view.m_fieldOfView) && view.m_fieldOfView > 0.0f);
    Matrix44 now;
    camera.GetMatrix(now);
    EXPECT_NEAR(ScriptedForward(now).z, 1.0f, 1e-5f) << "period 0 counts as 1: re-aimed at the first step";
}

TEST(TrackingCameraTest, ATargetWithinOneUnitHorizontallyKeepsTheOrientation)
{
    ScriptedTarget target;
    TrackingCamera camera;
    camera.Setup(Vector4{0.0f, 0.0f, 0.0f, 1.0f}, &target, 1.0f, 0.0f, 1.0f, 0.0f, nullptr, 0, 1);
    // The horizontal distance is sqrt(0.5 * 0.5 + 0.5 * 0.5) = 0.71, under one unit, so the old +x
    // aim stays although period 1 would re-aim at this step. The drop of 6 does not count.
    target.m_position = Vector4{0.5f, -6.0f, 0.5f, 1.0f};
    camera.Update();
    Matrix44 now;
    camera.GetMatrix(now);
    EXPECT_NEAR(ScriptedForward(now).x, 1.0f, 1e-5f);
}

TEST(FixedCameraTest, DivisorTwoHalvesTheFieldOfViewAndADivisorOfZeroLeavesIt)
{
    FixedCamera camera;
    // After the matrix come the field of view divisor, the factor on the effect amount (0.8 * 0.5
    // = 0.4) and the game speed factor.
    camera.Setup(Matrix44::Identity(), 2.0f, 0.5f, 0.25f);
    CameraViewParameters view;
    view.m_effectAmount = 0.8f;
    camera.ApplyToView(view);
    EXPECT_FLOAT_EQ(view.m_fieldOfView, CameraViewParameters::kDefaultFieldOfView / 2.0f);
    EXPECT_FLOAT_EQ(view.m_effectAmount, 0.4f);
    EXPECT_FLOAT_EQ(view.m_gameSpeedFactor, 0.25f);

    camera.Setup(Matrix44::Identity(), 0.0f, 1.0f, 1.0f);
    CameraViewParameters unchanged;
    camera.ApplyToView(unchanged);
    EXPECT_FLOAT_EQ(unchanged.m_fieldOfView, CameraViewParameters::kDefaultFieldOfView);
}
