// The on-foot camera behind the walking player: free-aim snap and narrowing, following the heading
// only while the character moves, and rising out of a corner.

#include "control/camera/modes/MainCamera.h"
#include "control/camera/modes/OnFootCamera.h"
#include "tests/control/camera/CameraModeFakes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/// A character on foot whose eye, heading and facing the test sets.
class WalkingCharacter final : public CameraFakeCharacter
{
public:
    WalkingCharacter() { m_state = ECharacterState_OnFoot; }
    void GetEyePointSmoothed(Vector4& out) const override { out = m_eye; }
    // Raw and interpolated heading are the same here, so the yaw can be checked against exact
    // numbers.
    float GetHeading() const override { return m_heading; }
    float GetHeadingInterpolated() const override { return m_heading; }
    void GetFacingDirection(Vector4& out) const override { out = Facing(); }
    void GetFacingInterpolated(Vector4& out) const override { out = Facing(); }
    void GetPosition(Vector4& out) const override { out = Vector4{m_eye.x, m_eye.y - 1.5f, m_eye.z, 1.0f}; }

    // Heading 0 faces +z and a quarter turn faces +x, in radians.
    Vector4 Facing() const { return Vector4{std::sin(m_heading), 0.0f, std::cos(m_heading), 0.0f}; }

    float m_heading = 0.0f;
};

// The player source cannot capture the fixture, so it reads the player from here.
CameraFakePlayer* s_onFootPlayer = nullptr;

class OnFootCameraTest : public testing::Test
{
protected:
    OnFootCameraTest()
    {
        m_player.m_character = &m_character;
        s_onFootPlayer = &m_player;
        MainCamera::SetPlayerSource(+[]() -> PlayerObject* { return s_onFootPlayer; });
        // Attached after the player source is set, so the player is there to be found from the
        // start.
        m_camera.Attach(&m_character, 0.0f, true);
    }
    ~OnFootCameraTest() override
    {
        MainCamera::SetPlayerSource(nullptr);
        s_onFootPlayer = nullptr;
    }

    void Run(int steps)
    {
        for (int i = 0; i < steps; ++i)
            m_camera.Update();
    }
    Vector4 CameraPosition() const
    {
        Matrix44 matrix;
        m_camera.GetMatrix(matrix);
        return matrix.m_rows[3];
    }

    CameraFakeWorldScope m_scope;
    WalkingCharacter m_character;
    CameraFakePlayer m_player;
    OnFootCamera m_camera;
};
} // namespace

TEST_F(OnFootCameraTest, FreeAimSnapsBehindInOneStepAndTheViewNarrowsToTwoThirds)
{
    Run(5);
    EXPECT_NEAR(m_camera.GetYaw(), 0.0f, 1e-6f);
    // The heading jumps while the eye stands still. Without free aim the yaw would stay at 0, so
    // reaching 1.2 in a single step is the snap.
    m_character.m_heading = 1.2f;
    m_player.m_look.m_freeAim = true;
    m_player.m_look.m_freeAimMode = true;
    Run(1);
    EXPECT_FLOAT_EQ(m_camera.GetYaw(), 1.2f);
    const Vector4 back = CameraPosition().Subtract(m_character.m_eye);
    // The offset runs from the eye to the camera; a negative product with the facing puts it at
    // the character's back.
    EXPECT_LT(back.Dot3(m_character.Facing()), 0.0f) << "behind the character";

    // The yaw snaps but the view eases: after one step it has hardly narrowed, and 150 steps bring
    // it to 0.66.
    EXPECT_GT(m_camera.GetFieldOfViewScale(), 0.97f);
    Run(150);
    EXPECT_NEAR(m_camera.GetFieldOfViewScale(), 0.66f, 0.001f);
    m_player.m_look = PlayerLookState{};
    Run(150);
    EXPECT_NEAR(m_camera.GetFieldOfViewScale(), 1.0f, 0.001f);
}

TEST_F(OnFootCameraTest, StandingStillKeepsTheYawAndWalkingTurnsItTowardTheHeading)
{
    Run(3);
    m_character.m_heading = 1.0f;
    Run(60);
    EXPECT_FLOAT_EQ(m_camera.GetYaw(), 0.0f) << "the eye did not move";

    m_player.m_look.m_lookX = 1.0f;
    Run(1);
    // Full look input for one step turns the yaw by 0.03, against the sign of the input.
    EXPECT_NEAR(m_camera.GetYaw(), -0.03f, 1e-6f) << "the look input turns it";
    m_player.m_look.m_lookX = 0.0f;

    float previous = m_camera.GetYaw();
    for (int i = 0; i < 30; ++i)
    {
        // Each step walks 0.05 along the facing, which is what lets the yaw follow. It must grow
        // on every step from −0.03 without passing the heading of 1.
        m_character.m_eye = m_character.m_eye.Add3(m_character.Facing().Scale3(0.05f));
        m_character.m_eye.w = 1.0f;
        Run(1);
        EXPECT_GT(m_camera.GetYaw(), previous) << "step " << i;
        EXPECT_LE(m_camera.GetYaw(), 1.0f);
        previous = m_camera.GetYaw();
    }
}

TEST_F(OnFootCameraTest, InACornerTheCameraStaysAFifthAwayAndRisesTowardTheHeadHeight)
{
    // A wall just behind the character's back.
    m_scope.m_world.m_walls.push_back({Vector4{0.0f, 0.0f, -0.1f, 1.0f}, Vector4{0.0f, 0.0f, 1.0f, 0.0f}});
    Run(10);
    const Vector4 camera = CameraPosition();
    const float dx = camera.x - m_character.m_eye.x;
    const float dz = camera.z - m_character.m_eye.z;
    // The wall is 0.1 behind the eye, yet the level distance is held at 0.2, so the camera makes
    // up for the lack of room by rising.
    EXPECT_GE(std::sqrt(dx * dx + dz * dz), 0.2f - 1e-4f);
    EXPECT_GT(camera.y, m_character.m_eye.y);
    EXPECT_LE(camera.y, 2.065f + 1e-4f);
    // 2.065 − 0.12 = 1.945.
    EXPECT_NEAR(camera.y, 2.065f - 0.4f * 0.3f, 1e-3f) << "level look: dropped by 0.4 × 0.3";

    Matrix44 matrix;
    m_camera.GetMatrix(matrix);
    EXPECT_TRUE(CameraMatrixIsFinite(matrix));
    EXPECT_NEAR(matrix.m_rows[2].y, 0.0f, 0.01f) << "risen, it looks along its old line, far past the eye";
}
