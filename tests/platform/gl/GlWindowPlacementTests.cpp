#include "tests/support/gl/GlPictureFixture.h"
#include "tests/support/gl/ServerWindowPlace.h"

namespace
{
constexpr const char* kPlacedTitle = "window placement test";
constexpr int kMadeWidth = 160;
constexpr int kMadeHeight = 120;

/// A window made at (0, 0), 160 x 120, shown as the game shows its own (the device first), with
/// frames presented into it; where the X server has it is read through a connection of the test's
/// own (no window manager runs under Xvfb).
class GlWindowPlacementTest : public GlPictureTest
{
protected:
    void MakeShownWindow(bool windowed)
    {
        ASSERT_TRUE(m_windows.RegisterWindowClass(kClassName, 0, &m_handler)) << "no video: run under Xvfb";
        m_window = m_windows.CreateMainWindow(kClassName, kPlacedTitle, kMadeWidth, kMadeHeight);
        ASSERT_NE(m_window, nullptr);
        GraphicsDevice* device = nullptr;
        ASSERT_EQ(
            m_system.CreateDevice(0, m_window, ECreateFlags_HardwareVertexProcessing, Parameters(windowed), device),
            kDeviceOk);
        m_device = static_cast<GlGraphicsDevice*>(device);
        KeepGlDriverLoaded();
        m_windows.ShowMainWindow(m_window);
    }
    static PresentParameters Parameters(bool windowed)
    {
        PresentParameters parameters = DefaultParameters();
        parameters.m_windowed = windowed;
        return parameters;
    }
    /// Presents two frames and reads the window's place.
    ServerWindowPlace PresentAndLook()
    {
        for (int frame = 0; frame < 2; ++frame)
        {
            EXPECT_EQ(Device().Clear(EClearFlags_Target, Argb(0xFF, 40, 80, 120), 1.0f, 0), kDeviceOk);
            EXPECT_EQ(Device().Present(), kDeviceOk);
        }
        ServerWindowPlace place;
        EXPECT_TRUE(FindServerWindowPlace(kPlacedTitle, place)) << "the window is not on the X server";
        return place;
    }
    static void ExpectPlace(const ServerWindowPlace& place, int x, int y, int width, int height)
    {
        EXPECT_EQ(place.m_x, x);
        EXPECT_EQ(place.m_y, y);
        EXPECT_EQ(place.m_width, width);
        EXPECT_EQ(place.m_height, height);
    }
};
} // namespace

TEST_F(GlWindowPlacementTest, AWindowStaysWhereAndAsItWasMade)
{
    MakeShownWindow(true);
    ASSERT_NE(m_device, nullptr);
    ExpectPlace(PresentAndLook(), 0, 0, kMadeWidth, kMadeHeight);
}

TEST_F(GlWindowPlacementTest, FullScreenCoversTheScreenAndAWindowGoesBackWhereItWas)
{
    MakeShownWindow(false);
    ASSERT_NE(m_device, nullptr);
    const ServerWindowPlace covering = PresentAndLook();
    ExpectPlace(covering, 0, 0, covering.m_screenWidth, covering.m_screenHeight);
    EXPECT_GT(covering.m_screenWidth, kMadeWidth) << "the screen is larger than the window as made";

    ASSERT_EQ(Device().Reset(Parameters(true)), kDeviceOk);
    ExpectPlace(PresentAndLook(), 0, 0, kMadeWidth, kMadeHeight);

    // Full screen again after the window: covering again.
    ASSERT_EQ(Device().Reset(Parameters(false)), kDeviceOk);
    ExpectPlace(PresentAndLook(), 0, 0, covering.m_screenWidth, covering.m_screenHeight);
}
