/*
 * Checks how the camera rig shortens the line from the look point to the desired camera when
 * something stands across it. Init sets the starting matrix, and each Update takes the wanted
 * matrix and distance, may cast a ray into the fake world, and leaves the result to be read with
 * GetMatrix. A hit also starts a countdown during which the rig probes at each step instead of
 * every fourth, so the tests count rays as well as positions.
 */
#include "control/camera/modes/CameraRig.h"
#include "tests/control/camera/CameraModeFakes.h"

#include <gtest/gtest.h>

namespace
{
const Vector4 kRigLookPoint{0.0f, 1.0f, 0.0f, 1.0f};
const Vector4 kRigCamera{0.0f, 3.0f, -10.0f, 1.0f};

/// The desired matrix: the camera behind the look point, looking at it.
Matrix44 RigDesiredMatrix()
{
    Matrix44 m;
    m.MakeLookAt(kRigCamera, kRigLookPoint, Vector4{0.0f, 1.0f, 0.0f, 0.0f});
    return m;
}

// The offset (0, 2, -10) gives the root of 104, about 10.2.
float RigDistance()
{
    return kRigCamera.Subtract(kRigLookPoint).Length3();
}

/// A wall across the line between look point and camera, at z = -5, facing the look point.
CameraFakeWorld::Wall RigWall(bool isStatic, const void* owner)
{
    // Rays leave the look point towards -z, against this normal, so they hit. The plane lies half
    // way to the camera, at about 5.1.
    return CameraFakeWorld::Wall{Vector4{0.0f, 0.0f, -5.0f, 1.0f}, Vector4{0.0f, 0.0f, 1.0f, 0.0f}, isStatic, owner};
}

class CameraRigTest : public testing::Test
{
protected:
    CameraFakeWorldScope m_scope;
    CameraRig m_rig;
};
} // namespace

// The second Update finds the wall gone at once because the hit left the hold running, and a held
// rig probes at every step.
TEST_F(CameraRigTest, AWallPullsTheCameraInFrontOfItAndTheCameraReturnsAtTheNextProbeOnceItIsGone)
{
    m_rig.Init(RigDesiredMatrix(), RigDistance());
    m_scope.m_world.m_walls.push_back(RigWall(true, nullptr));
    float reached = 0.0f;
    Vector4 normal;
    EXPECT_TRUE(m_rig.Update(RigDesiredMatrix(), RigDistance(), nullptr, &reached, &normal));
    Matrix44 matrix;
    m_rig.GetMatrix(matrix);
    EXPECT_NEAR(matrix.m_rows[3].z, -5.0f, 1e-4f) << "the camera stands where the wall is hit";
    EXPECT_LT(reached, RigDistance());
    EXPECT_FLOAT_EQ(normal.z, 1.0f);
    EXPECT_EQ(m_rig.GetHoldCountdown(), CameraRig::kHoldSteps);

    m_scope.m_world.m_walls.clear();
    EXPECT_FALSE(m_rig.Update(RigDesiredMatrix(), RigDistance(), nullptr, &reached));
    m_rig.GetMatrix(matrix);
    EXPECT_NEAR(matrix.m_rows[3].z, kRigCamera.z, 1e-4f);
    EXPECT_NEAR(reached, RigDistance(), 1e-4f);
}

// The fake world is left at its default of reporting the ignored owner's walls, so the rig itself
// has to reject a hit by its owner.
TEST_F(CameraRigTest, IgnoresItsOwnVehiclesBodyAndTheLevelsFloors)
{
    int ownBody = 0;
    m_rig.Init(RigDesiredMatrix(), RigDistance());
    m_scope.m_world.m_walls.push_back(RigWall(false, &ownBody));
    EXPECT_FALSE(m_rig.Update(RigDesiredMatrix(), RigDistance(), &ownBody));

    // The line rises from y = 1 to y = 3 and meets this plane half way, so there is a hit; it is
    // dropped for its vertical normal, not for want of one.
    m_scope.m_world.m_walls = {CameraFakeWorld::Wall{Vector4{0.0f, 2.0f, 0.0f, 1.0f},
                                                     Vector4{0.0f, -1.0f, 0.0f, 0.0f}, true, nullptr}};
    EXPECT_FALSE(m_rig.Update(RigDesiredMatrix(), RigDistance(), &ownBody)) << "a ceiling does not pull the camera";
    Matrix44 matrix;
    m_rig.GetMatrix(matrix);
    EXPECT_NEAR(matrix.m_rows[3].z, kRigCamera.z, 1e-4f);

    int otherBody = 0;
    m_scope.m_world.m_walls = {RigWall(false, &otherBody)};
    EXPECT_TRUE(m_rig.Update(RigDesiredMatrix(), RigDistance(), &ownBody)) << "another vehicle does";
}

// The first 200 steps let any starting state run out, after which 40 steps at one probe in four
// must cast 10 rays.
TEST_F(CameraRigTest, ProbesOncePerFourStepsWhileNothingIsHitAndEveryStepFor120StepsAfterAHit)
{
    m_rig.Init(RigDesiredMatrix(), RigDistance());
    for (int step = 0; step < 200; ++step)
        m_rig.Update(RigDesiredMatrix(), RigDistance(), nullptr);
    m_scope.m_world.m_rays = 0;
    for (int step = 0; step < 40; ++step)
        m_rig.Update(RigDesiredMatrix(), RigDistance(), nullptr);
    EXPECT_EQ(m_scope.m_world.m_rays, 10);

    m_scope.m_world.m_walls.push_back(RigWall(true, nullptr));
    // Four steps are sure to contain one probe wherever the cycle stands. Each further hit sets
    // the countdown back to its full length, so it is still full afterwards.
    for (int step = 0; step < 4; ++step)
        m_rig.Update(RigDesiredMatrix(), RigDistance(), nullptr);
    ASSERT_EQ(m_rig.GetHoldCountdown(), CameraRig::kHoldSteps);
    m_scope.m_world.m_walls.clear();
    m_scope.m_world.m_rays = 0;
    // Stops one step short of the 120, so each of these steps lies within the hold.
    for (int step = 0; step < 119; ++step)
        m_rig.Update(RigDesiredMatrix(), RigDistance(), nullptr);
    EXPECT_EQ(m_scope.m_world.m_rays, 119) << "every step while the hold lasts";
    m_scope.m_world.m_rays = 0;
    for (int step = 0; step < 40; ++step)
        m_rig.Update(RigDesiredMatrix(), RigDistance(), nullptr);
    EXPECT_EQ(m_scope.m_world.m_rays, 10);
}

// Row 2 points straight up, so the line to the look point has no level part to take a heading
// from. The rig keeps its old rotation rows but still moves to the new position.
TEST_F(CameraRigTest, ACameraStraightAboveItsLookPointKeepsItsOrientation)
{
    m_rig.Init(RigDesiredMatrix(), RigDistance());
    Matrix44 before;
    m_rig.GetMatrix(before);
    Matrix44 above = Matrix44::Identity();
    above.m_rows[1] = Vector4{0.0f, 0.0f, -1.0f, 0.0f};
    above.m_rows[2] = Vector4{0.0f, 1.0f, 0.0f, 0.0f};
    above.m_rows[3] = Vector4{3.0f, 20.0f, 4.0f, 1.0f};
    m_rig.Update(above, 10.0f, nullptr);
    Matrix44 after;
    m_rig.GetMatrix(after);
    ASSERT_TRUE(CameraMatrixIsFinite(after));
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(after.m_rows[row].NearlyEqual(before.m_rows[row])) << "row " << row;
    EXPECT_FLOAT_EQ(after.m_rows[3].y, 20.0f);

    // A distance of 0 puts the look point on the camera: the same guard holds.
    m_rig.Update(RigDesiredMatrix(), 0.0f, nullptr);
    // With a line of zero length there is no direction to normalise, and dividing by it would
    // spread non-finite values through the matrix.
    m_rig.GetMatrix(after);
    EXPECT_TRUE(CameraMatrixIsFinite(after));
}
