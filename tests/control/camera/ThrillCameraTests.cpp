// The thrill camera: a tracking camera beside the vehicle, the HUD hidden meanwhile, and the game
// slowed and blurred by how lightly the thrill control is pressed.

#include "control/camera/modes/CameraProfile.h"
#include "control/camera/modes/CameraViewParameters.h"
#include "control/camera/modes/ThrillCamera.h"
#include "core/registry/ServiceTable.h"
#include "tests/control/camera/CameraModeFakes.h"
#include "ui/hud/OverlayManager.h"

#include <gtest/gtest.h>

namespace
{
/// Counts the HUD's hides and shows (and keeps the shown byte).
class CountingOverlays final : public OverlayManager
{
public:
    void ChangeVisibility(bool visible) override
    {
        // Starts at zero for each test, so -1 means one hide more than shows. The base call keeps
        // IsVisible in step with the count.
        m_overlays += visible ? 1 : -1;
        OverlayManager::ChangeVisibility(visible);
    }
    // Counted apart from the overlays, so a test can tell whether both were switched.
    void ChangeHudScreenVisibility(bool visible) override { m_hud += visible ? 1 : -1; }
    HudItemSet* GetHudItemSet() override { return nullptr; }
    int m_overlays = 0;
    int m_hud = 0;
};

// Puts a vehicle, a visible HUD and a blur setting of 0.6 in place for each thrill camera test.
class ThrillCameraTest : public testing::Test
{
protected:
    ThrillCameraTest()
    {
        m_vehicle.Place(Vector4{10.0f, 0.0f, 20.0f, 1.0f}, 0.0f);
        // The camera finds the overlay manager through this global slot, so it is filled before a
        // test attaches one.
        ServiceTable[EService_OverlayManager] = &m_overlays;
        // The HUD is up, as in play.
        m_overlays.ChangeVisibility(true);
        // Forgets the show just made; the tests then count only the changes that follow.
        m_overlays.m_overlays = 0;
        CameraProfile::Get().SetThrillMotionBlur(0.6f);
    }
    // The slot is emptied before m_overlays is destroyed, and the pressure switch is turned on
    // again because the shared profile outlives a test that turned it off.
    ~ThrillCameraTest() override
    {
        ServiceTable[EService_OverlayManager] = nullptr;
        CameraProfile::Get().SetThrillPressureSwitch(true);
    }

    CameraFakeWorldScope m_scope;
    CameraFakeVehicle m_vehicle;
    CountingOverlays m_overlays;
};
} // namespace

TEST_F(ThrillCameraTest, WithoutThePressureSwitchTheGameRunsAtNormalSpeedWithTheFullBlur)
{
    CameraProfile::Get().SetThrillPressureSwitch(false);
    ThrillCamera thrill;
    // With the switch off, neither this light pressure nor the later zero may slow the game or
    // weaken the blur.
    thrill.AttachWithPressure(&m_vehicle, 0.1f);
    thrill.SetPressure(0.0f);
    for (int i = 0; i < 20; ++i)
        thrill.Update();
    CameraViewParameters view;
    thrill.ApplyToView(view);
    EXPECT_FLOAT_EQ(view.m_gameSpeedFactor, 1.0f);
    EXPECT_FLOAT_EQ(view.m_effectAmount, 0.6f);
}

TEST_F(ThrillCameraTest, ALightTouchEasesTheSpeedTowardAFifthByATenthOfTheDifferencePerStep)
{
    ThrillCamera thrill;
    // Attaching at full pressure starts from speed 1 and blur 0, so the easing can be traced from
    // known values.
    thrill.AttachWithPressure(&m_vehicle, 1.0f);
    EXPECT_FLOAT_EQ(thrill.GetGameSpeed(), 1.0f);
    EXPECT_FLOAT_EQ(thrill.GetEffect(), 0.0f) << "fully pressed: no blur";
    thrill.SetPressure(0.0f);
    thrill.Update();
    // Speed moves a tenth of the way from 1 to 0.2: 1 - 0.1 * 0.8 = 0.92. Blur moves likewise from
    // 0 to 0.6, giving 0.06.
    EXPECT_NEAR(thrill.GetGameSpeed(), 0.92f, 1e-6f);
    EXPECT_NEAR(thrill.GetEffect(), 0.06f, 1e-6f);
    // The gap shrinks to 0.9 of itself per step, so after 200 more it is far below the tolerance.
    for (int i = 0; i < 200; ++i)
        thrill.Update();
    EXPECT_NEAR(thrill.GetGameSpeed(), 0.2f, 1e-4f);
    EXPECT_NEAR(thrill.GetEffect(), 0.6f, 1e-4f);

    Matrix44 matrix;
    thrill.GetMatrix(matrix);
    EXPECT_TRUE(CameraMatrixIsFinite(matrix));
    EXPECT_GT(matrix.m_rows[3].Subtract(Vector4{10.0f, 0.0f, 20.0f, 1.0f}).Length3(), 1.0f)
        << "the inner camera stands beside the vehicle";
}

TEST_F(ThrillCameraTest, TheHudIsHiddenWhileTheThrillRunsAndShownAfterIt)
{
    {
        // The inner block ends the camera's life before the counters are read again: its
        // destruction is what shows the HUD.
        ThrillCamera thrill;
        thrill.AttachWithPressure(&m_vehicle, 0.5f);
        EXPECT_TRUE(thrill.IsHudHidden());
        EXPECT_EQ(m_overlays.m_hud, -1);
        EXPECT_EQ(m_overlays.m_overlays, -1);
    }
    EXPECT_EQ(m_overlays.m_hud, 0);
    EXPECT_EQ(m_overlays.m_overlays, 0);
}

TEST_F(ThrillCameraTest, AHudAlreadyHiddenIsLeftHiddenAndNotShownAfterwards)
{
    m_overlays.ChangeVisibility(false);
    // Clears the count of the test's own hide, so a non-zero value later could only come from the
    // camera.
    m_overlays.m_overlays = 0;
    ASSERT_FALSE(m_overlays.IsVisible());
    {
        ThrillCamera thrill;
        thrill.AttachWithPressure(&m_vehicle, 0.5f);
        EXPECT_FALSE(thrill.IsHudHidden());
        EXPECT_EQ(m_overlays.m_hud, 0);
        EXPECT_EQ(m_overlays.m_overlays, 0);
    }
    EXPECT_EQ(m_overlays.m_hud, 0) << "not shown by a camera that did not hide it";
    EXPECT_EQ(m_overlays.m_overlays, 0);
    EXPECT_FALSE(m_overlays.IsVisible());
}
