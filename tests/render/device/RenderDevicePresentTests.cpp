/*
 * Checks what Present does with a healthy, lost or changed device, and that frame operations reach
 * the device with the right arguments. Setters such as SetVerticalSync and SetDisplayMode only
 * mark a reset; Present carries it out, telling the clients to release in one order and to restore
 * in the reverse one. Losses and failing results are queued on the null graphics system, one
 * answer per call, so the number of Present calls in a test matters. Results are read from the
 * call log, the client log and the milliseconds slept.
 */
#include "RenderDeviceTestFixture.h"

#include <string>
#include <vector>

namespace
{
/// The loss and reset walk, in the order the device promises it.
const std::vector<std::string> kLossAndResetWalk = {
    "StateCache lost",  "Effects lost",       "IndexBuffers lost", "VertexBuffers lost",
    "Textures lost",    "Rings lost",         "Rings reset",       "Textures reset",
    "VertexBuffers reset", "IndexBuffers reset", "Effects reset",  "StateCache reset",
};
}

TEST_F(RenderDeviceTest, HealthyDevicePresentsWithoutAResetOrAQuestion)
{
    CreateWindowedDevice();
    m_device.Present();
    m_device.Present();
    EXPECT_EQ(NullDevice().GetPresentCount(), 2u);
    EXPECT_EQ(Log().Count(EGraphicsCall_Reset), 0u);
    // Present asks for the cooperative level once a loss is known, so a healthy frame costs no
    // extra call.
    EXPECT_EQ(Log().Count(EGraphicsCall_TestCooperativeLevel), 0u);
    EXPECT_TRUE(m_clientLog.empty());
}

TEST_F(RenderDeviceTest, TwoVerticalSyncTogglesBeforeAPresentMakeOneReset)
{
    CreateWindowedDevice();
    ASSERT_EQ(m_device.SetVerticalSync(true), kDeviceOk);
    EXPECT_EQ(m_device.GetPresentParameters().m_presentationInterval, EPresentInterval_Default);
    ASSERT_EQ(m_device.SetVerticalSync(false), kDeviceOk);
    // The interval is back where it began, but that does not take the pending mark away: one reset
    // still follows.
    EXPECT_TRUE(m_device.IsResetPending());

    m_device.Present();
    m_device.Present();
    EXPECT_EQ(NullDevice().GetResetCount(), 1u);
    EXPECT_EQ(NullDevice().GetPresentParameters().m_presentationInterval, EPresentInterval_Immediate);
    EXPECT_EQ(NullDevice().GetPresentCount(), 2u);
    EXPECT_FALSE(m_device.IsResetPending());
    EXPECT_EQ(m_clientLog, kLossAndResetWalk);
}

TEST_F(RenderDeviceTest, DisplayModeChangeTakesEffectAtTheNextPresent)
{
    WindowedMode = false;
    ASSERT_EQ(m_device.Initialise(Window()), kDeviceOk);
    ASSERT_EQ(m_device.CreateDevice(0, 0, false), kDeviceOk);
    ASSERT_EQ(m_device.GetBackBufferWidth(), 640u);

    ASSERT_EQ(m_device.SetDisplayMode(1024, 768, DisplayMode{1024, 768, 75, EFormat_X8R8G8B8}), kDeviceOk);
    // The getter reports the live back buffer, not the requested one, so it changes with the reset
    // inside Present.
    EXPECT_EQ(m_device.GetBackBufferWidth(), 640u);
    m_device.Present();
    EXPECT_EQ(m_device.GetBackBufferWidth(), 1024u);
    EXPECT_EQ(m_device.GetBackBufferHeight(), 768u);
    EXPECT_EQ(NullDevice().GetPresentParameters().m_fullScreenRefreshRate, 75u);
}

TEST_F(RenderDeviceTest, LostDeviceSleepsEachFrameUntilItCanBeResetThenRestoresEverything)
{
    CreateWindowedDevice();
    NullDevice().SetStrictReset(true);   // a reset refuses while queries or default-pool objects are held
    // Two lost answers, used up by the two sleeping presents at 100 ms each. IsLost is asked in
    // between and uses up none of them.
    Graphics().LoseDevice(2);

    m_device.Present();   // the present notices the loss
    EXPECT_TRUE(m_device.IsLost());
    EXPECT_EQ(NullDevice().GetPresentCount(), 0u);
    EXPECT_EQ(Clock().GetSleptMilliseconds(), 0u);

    m_device.Present();   // still lost: sleep and skip the frame
    m_device.Present();
    EXPECT_EQ(Clock().GetSleptMilliseconds(), 200u);
    EXPECT_EQ(Log().Count(EGraphicsCall_Reset), 0u);
    // Clients keep their objects while the device cannot be reset yet; the walk starts when it
    // can.
    EXPECT_TRUE(m_clientLog.empty());

    m_device.Present();   // can be reset now
    EXPECT_EQ(Clock().GetSleptMilliseconds(), 200u);
    EXPECT_EQ(NullDevice().GetResetCount(), 1u);
    EXPECT_EQ(NullDevice().GetPresentCount(), 1u);
    EXPECT_FALSE(m_device.IsLost());
    EXPECT_FALSE(m_device.IsResetPending());
    EXPECT_FALSE(m_device.IsDeviceLost());
    EXPECT_EQ(m_clientLog, kLossAndResetWalk);
    for (uint32_t index = 0; index < OcclusionQueries::kQueryCount; ++index)
        EXPECT_NE(m_device.GetOcclusionQueries().GetQuery(index), nullptr) << "query " << index;
}

TEST_F(RenderDeviceTest, QueriesGoAfterTheStateCacheAndBeforeTheEffects)
{
    /// Notes whether the device still holds its queries when each client is told.
    class QueryWatcher final : public RenderDeviceListener
    {
    public:
        QueryWatcher(RenderDevice& device, std::vector<std::string>& log, const char* name)
            : m_device(device), m_log(log), m_name(name) {}
        void OnDeviceLost() override { Note("lost"); }
        void OnDeviceReset() override { Note("reset"); }

    private:
        void Note(const char* what)
        {
            // The suffix appears only while queries exist, so the point where they go shows up
            // between two log entries.
            m_log.push_back(m_name + " " + what + (m_device.GetOcclusionQueries().HasQueries() ? " with queries" : ""));
        }
        RenderDevice& m_device;
        std::vector<std::string>& m_log;
        std::string m_name;
    };

    std::vector<std::string> log;
    QueryWatcher stateCache(m_device, log, "StateCache");
    QueryWatcher effects(m_device, log, "Effects");
    // Set before the device is made; creation tells neither of these two, so the log starts with
    // the loss.
    m_device.SetListener(ERenderDeviceClient_StateCache, &stateCache);
    m_device.SetListener(ERenderDeviceClient_Effects, &effects);
    CreateWindowedDevice();

    m_device.SetVerticalSync(true);
    m_device.Present();
    // The queries are gone when Effects is told, and neither reset entry has the suffix, so they
    // are made again after the last client is restored.
    EXPECT_EQ(log, (std::vector<std::string>{"StateCache lost with queries", "Effects lost", "Effects reset",
                                             "StateCache reset"}));
    EXPECT_TRUE(m_device.GetOcclusionQueries().HasQueries());
}

TEST_F(RenderDeviceTest, ResetThatFindsTheDeviceLostIsTriedAgainNextFrame)
{
    CreateWindowedDevice();
    m_device.SetVerticalSync(true);
    Graphics().QueueResult(EGraphicsCall_Reset, kDeviceLost);

    m_device.Present();
    EXPECT_EQ(Clock().GetSleptMilliseconds(), 100u);
    EXPECT_TRUE(m_device.IsResetPending());
    EXPECT_EQ(NullDevice().GetPresentCount(), 0u);
    // The first six entries are the release half. Nothing is restored, because the reset did not
    // go through.
    EXPECT_EQ(m_clientLog, (std::vector<std::string>(kLossAndResetWalk.begin(), kLossAndResetWalk.begin() + 6)));

    m_clientLog.clear();
    m_device.Present();
    // The log counts both attempts, GetResetCount only the one that worked.
    EXPECT_EQ(Log().Count(EGraphicsCall_Reset), 2u);
    EXPECT_EQ(NullDevice().GetResetCount(), 1u);
    EXPECT_EQ(NullDevice().GetPresentCount(), 1u);
    EXPECT_FALSE(m_device.IsResetPending());
    // The release half runs again before the second attempt, so a client must bear being told of a
    // loss twice with no reset between.
    EXPECT_EQ(m_clientLog, kLossAndResetWalk);
}

TEST_F(RenderDeviceTest, ResetFailingOtherwiseKeepsThePendingResetAndStillPresents)
{
    CreateWindowedDevice();
    m_device.SetVerticalSync(true);
    Graphics().QueueResult(EGraphicsCall_Reset, kDeviceInvalidCall);

    m_device.Present();
    EXPECT_TRUE(m_device.IsResetPending());
    // Unlike a lost device, this result neither sleeps nor skips the frame: the present is still
    // sent, and the mark stays for a later try.
    EXPECT_EQ(Log().Count(EGraphicsCall_Present), 1u);
    EXPECT_EQ(Clock().GetSleptMilliseconds(), 0u);
    EXPECT_EQ(m_clientLog.size(), 6u);   // released, not restored
    EXPECT_EQ(m_clientLog.back(), "Rings lost");
}

TEST_F(RenderDeviceTest, DriverFailureWhileLostSkipsTheFrameWithoutSleeping)
{
    CreateWindowedDevice();
    // Only the answer to Present is faked, so the null device itself stays healthy and can answer
    // Ok below without a reset.
    Graphics().QueueResult(EGraphicsCall_Present, kDeviceLost);
    m_device.Present();
    ASSERT_TRUE(m_device.IsLost());

    Graphics().QueueResult(EGraphicsCall_TestCooperativeLevel, kDeviceDriverInternalError);
    Log().Clear();
    m_device.Present();
    // The whole log is compared: one question, then neither a reset nor a present in that frame.
    EXPECT_EQ(Log().GetTexts(), (std::vector<std::string>{"TestCooperativeLevel()=DriverInternalError"}));
    EXPECT_EQ(Clock().GetSleptMilliseconds(), 0u);

    // A device that answers Ok again simply presents: nothing needed a reset.
    m_device.Present();
    EXPECT_EQ(Log().Count(EGraphicsCall_Reset), 0u);
    EXPECT_EQ(NullDevice().GetPresentCount(), 1u);
}

TEST_F(RenderDeviceTest, GammaExponentOneStartsAt255AndIsSetAgainAfterAReset)
{
    CreateWindowedDevice();
    m_device.SetVerticalSync(true);
    m_device.Present();
    EXPECT_EQ(Log().Count(EGraphicsCall_SetGammaRamp), 0u);   // no ramp set, none restored

    ASSERT_EQ(m_device.SetGamma(1.0f, 1.0f, 1.0f), kDeviceOk);
    EXPECT_EQ(NullDevice().GetGammaRamp().m_red[0], 255);
    EXPECT_EQ(NullDevice().GetGammaRamp().m_blue[255], 65535);

    ASSERT_EQ(m_device.SetGamma(2.0f, 1.0f, 0.5f), kDeviceOk);
    m_device.SetVerticalSync(false);
    m_device.Present();
    // Two SetGamma calls and one restore after the second reset; the first reset came before a
    // ramp was set. The restored ramp is the latest one.
    EXPECT_EQ(Log().Count(EGraphicsCall_SetGammaRamp), 3u);
    EXPECT_EQ(NullDevice().GetGammaRamp(), RenderDevice::BuildGammaRamp(2.0f, 1.0f, 0.5f));
}

TEST_F(RenderDeviceTest, DeviceCountsAsLostWithoutADeviceAndWhileTheDeviceSaysSo)
{
    EXPECT_TRUE(m_device.IsDeviceLost());
    CreateWindowedDevice();
    EXPECT_FALSE(m_device.IsDeviceLost());
    // One lost answer, used up by the first question below; the second gets DeviceNotReset, which
    // counts as lost too.
    Graphics().LoseDevice(1);
    EXPECT_TRUE(m_device.IsDeviceLost());   // DeviceLost
    EXPECT_TRUE(m_device.IsDeviceLost());   // DeviceNotReset
}

// ---- Frame operations -------------------------------------------------------------------------

TEST_F(RenderDeviceTest, ClearsSendTheirFlagsWithDepthOneAndTheClearedFrameIsPresented)
{
    CreateWindowedDevice();
    ASSERT_EQ(m_device.Clear(true, false, true, 0xFF102030, 7, 0), kDeviceOk);
    ASSERT_EQ(m_device.Clear(false, true, false, 0, 0, EClearFlags_Stencil), kDeviceOk);
    ASSERT_EQ(m_device.ClearAll(), kDeviceOk);
    const std::vector<RecordedCall> clears = Log().Filter(EGraphicsCall_Clear);
    ASSERT_EQ(clears.size(), 3u);
    // The flags add up from 1 for colour, 2 for depth and 4 for stencil: 1 + 4 = 5. The second
    // clear gets its stencil bit from the extra flags argument: 2 + 4 = 6.
    EXPECT_EQ(clears[0].Word(0), 5u);
    EXPECT_EQ(clears[0].Word(1), 0xFF102030u);
    EXPECT_EQ(clears[0].m_arguments[2], 1.0);
    EXPECT_EQ(clears[0].Word(3), 7u);
    EXPECT_EQ(clears[1].Word(0), 6u);
    EXPECT_EQ(clears[2].Word(0), 7u);
    EXPECT_EQ(clears[2].Word(1), 0u);
    EXPECT_EQ(clears[2].Word(3), 0u);

    // The cleared frame is what the next present shows.
    ASSERT_EQ(m_device.Clear(true, false, false, 0xFF336699, 0, 0), kDeviceOk);
    m_device.Present();
    PresentedFrame frame;
    ASSERT_TRUE(NullDevice().ReadPresentedFrame(frame));
    ASSERT_EQ(frame.m_width, 640u);
    // The clear colour is packed as ARGB while the frame is read as RGBA bytes, so 0xFF336699
    // gives 33, 66, 99, FF.
    EXPECT_EQ(frame.m_rgba[0], 0x33);
    EXPECT_EQ(frame.m_rgba[1], 0x66);
    EXPECT_EQ(frame.m_rgba[2], 0x99);
    EXPECT_EQ(frame.m_rgba.back(), 0xFF);
}

TEST_F(RenderDeviceTest, ClipPlaneAndViewportReachTheDevice)
{
    CreateWindowedDevice();
    ASSERT_EQ(m_device.SetClipPlane(0.25f), kDeviceOk);
    // The plane is z - 0.25 = 0: the distance goes in with its sign turned.
    EXPECT_EQ(NullDevice().GetClipPlane(0), (ClipPlane{0.0f, 0.0f, 1.0f, -0.25f}));
    ASSERT_EQ(m_device.SetViewport(10, 20, 300, 200, 0.0f, 0.5f), kDeviceOk);
    EXPECT_EQ(NullDevice().GetViewport(), (Viewport{10, 20, 300, 200, 0.0f, 0.5f}));
    ASSERT_EQ(m_device.BeginScene(kNoHandle, kNoHandle), kDeviceOk);
    EXPECT_TRUE(NullDevice().IsInScene());
    EXPECT_EQ(Log().Count(EGraphicsCall_SetRenderTarget), 0u);   // no targets named: nothing changes
    ASSERT_EQ(m_device.EndScene(), kDeviceOk);
    EXPECT_FALSE(NullDevice().IsInScene());
}

TEST_F(RenderDeviceTest, OperationsWithoutADeviceFail)
{
    EXPECT_EQ(m_device.Clear(true, true, true, 0, 0, 0), kDeviceFail);
    EXPECT_EQ(m_device.SetClipPlane(1.0f), kDeviceFail);
    EXPECT_EQ(m_device.EndScene(), kDeviceFail);
    EXPECT_EQ(m_device.SetTextureFilterLevel(1), kDeviceFail);
    EXPECT_EQ(m_device.GetBackBufferWidth(), 0u);
    // These two return no result, so the check is simply that they come back without a device.
    m_device.Present();
    m_device.OcclusionQuery(true);
    // The gamma is kept for the device to come.
    EXPECT_EQ(m_device.SetGamma(1.5f, 1.5f, 1.5f), kDeviceOk);
}
