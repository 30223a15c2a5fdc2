// The game run on the null graphics backend with the real renderer: what the device is asked to do
// in each frame, and the screenshot written when the game ends.
#include "app/GameMain.h"
#include "app/Screenshot.h"
#include "platform/null/RecordingCallLog.h"
#include "tests/support/app/GameMainFixture.h"
#include "tests/support/app/RendererRunFixture.h"
#include "tests/support/TempFolder.h"
#include "tests/support/PngTestReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace
{
/// A bound on the run should the renderer never draw: frame-loop passes.
constexpr const char* kPassLimit = "1000";

/// The device calls that make up the shape of a frame.
bool IsFrameCall(EGraphicsCall call)
{
    return call == EGraphicsCall_BeginScene || call == EGraphicsCall_EndScene || call == EGraphicsCall_Clear ||
           call == EGraphicsCall_SetViewport || call == EGraphicsCall_Present;
}

class RendererRunTest : public GameMainFixture
{
protected:
    void SetUp() override
    {
        RegisterTwoViewRoot();
        FrameLimitVariable::Set(kPassLimit);
        // Behind other windows each frame sleeps 5 ms, which moves the manual clock: the game
        // runs its ticks and frames without anyone driving the time.
        Windows().QueueFocus(false);
    }

    /// The frame calls from the first scene on, one list per presented frame.
    std::vector<std::vector<std::string>> Frames()
    {
        std::vector<std::vector<std::string>> frames;
        std::vector<std::string> frame;
        for (const RecordedCall& call : m_platform.Graphics().GetLog().GetCalls())
        {
            if (!IsFrameCall(call.m_call) || (frames.empty() && frame.empty() && call.m_call != EGraphicsCall_BeginScene))
                continue;
            frame.push_back(call.ToText());
            if (call.m_call == EGraphicsCall_Present)
            {
                frames.push_back(frame);
                frame.clear();
            }
        }
        return frames;
    }
};
} // namespace

TEST_F(RendererRunTest, EachFrameClearsEachTargetOnceAndExecutesItsViewsInsideItsScene)
{
    EXPECT_EQ(GameMain(), 0);

    ASSERT_TRUE(TwoViewRoot::s_seen.m_entered) << "the renderer existed when the game started";
    EXPECT_GE(TwoViewRoot::s_seen.m_frames, TwoViewRoot::kFramesBeforeQuit);
    const RenderViewport& viewport = TwoViewRoot::s_seen.m_viewport;
    const std::string screen = std::to_string(viewport.m_width) + "," + std::to_string(viewport.m_height);
    // Colour, depth and stencil to 0, 1 and 0; the texture view (id 1) first, then the back buffer's.
    const std::vector<std::string> expected = {
        "BeginScene()", "Clear(7,0,1,0)", "SetViewport(0,0,256,256,0,1)",         "EndScene()",
        "BeginScene()", "Clear(7,0,1,0)", "SetViewport(0,0," + screen + ",0,1)", "EndScene()",
        "Present()"};
    const std::vector<std::vector<std::string>> frames = Frames();
    ASSERT_GE(frames.size(), size_t(TwoViewRoot::kFramesBeforeQuit));
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(frames[i], expected) << "frame " << i;
}

TEST_F(RendererRunTest, TheLastFrameIsWrittenAsAPictureOfTheClearColour)
{
    TempFolder folder;
    ASSERT_TRUE(folder.IsMade());
    const std::string path = folder.Path() + "/frame.png";
    EnvironmentVariable::Set(kScreenshotVariable, path.c_str());

    GameMain();

    uint32_t width = 0;
    uint32_t height = 0;
    bool hasAlpha = true;
    const std::vector<uint8_t> pixels = ReadPngForTest(path, width, height, hasAlpha);
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(width, TwoViewRoot::s_seen.m_viewport.m_width);
    EXPECT_EQ(height, TwoViewRoot::s_seen.m_viewport.m_height);
    EXPECT_FALSE(hasAlpha);
    size_t wrong = 0;
    for (size_t i = 0; i < pixels.size(); i += 4)
        wrong += pixels[i] != 0 || pixels[i + 1] != 0 || pixels[i + 2] != 0;
    EXPECT_EQ(wrong, 0u) << "pixels that are not the renderer's clear colour (black)";
}

TEST_F(RendererRunTest, AScreenshotThatCannotBeWrittenIsReportedOnOneLine)
{
    TempFolder folder;
    ASSERT_TRUE(folder.IsMade());
    const std::string path = folder.Path() + "/no such folder/frame.png";
    EnvironmentVariable::Set(kScreenshotVariable, path.c_str());

    testing::internal::CaptureStderr();
    EXPECT_EQ(GameMain(), 0);
    const std::string errors = testing::internal::GetCapturedStderr();

    // With no data beside the program the data report names the files it lacks as well; the
    // screenshot's failure is one line of its own, and nothing else is said.
    std::vector<std::string> screenshotLines;
    std::istringstream lines(errors);
    for (std::string line; std::getline(lines, line);)
    {
        if (line.rfind("tamsol: screenshot", 0) == 0)
            screenshotLines.push_back(line);
        else
            EXPECT_EQ(line.rfind("Data file ", 0), 0u) << line;
    }
    ASSERT_EQ(screenshotLines.size(), 1u) << errors;
    EXPECT_EQ(screenshotLines[0].rfind("tamsol: screenshot \"" + path + "\" not written: ", 0), 0u) << errors;
    EXPECT_EQ(errors.back(), '\n') << errors;
    EXPECT_FALSE(std::filesystem::exists(path));
}

/// A run that leaves nothing to write, and the reason the line gives.
struct UnwrittenCase
{
    const char* m_name;
    bool m_deviceRefused;
    const char* m_reason;
};

class UnwrittenScreenshotTest : public GameMainFixture, public ::testing::WithParamInterface<UnwrittenCase>
{
};

TEST_P(UnwrittenScreenshotTest, SaysWhyThereIsNoPicture)
{
    TempFolder folder;
    ASSERT_TRUE(folder.IsMade());
    const std::string path = folder.Path() + "/frame.png";
    EnvironmentVariable::Set(kScreenshotVariable, path.c_str());
    if (GetParam().m_deviceRefused)
        m_platform.Graphics().QueueResult(EGraphicsCall_CreateDevice, kDeviceNotAvailable);
    // One pass of the frame loop, over before the renderer's first frame is due.
    Windows().QueueBreak();
    Windows().QueueMessage(EScriptedMessage_Quit);

    testing::internal::CaptureStderr();
    GameMain();
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_NE(errors.find(GetParam().m_reason), std::string::npos) << errors;
    EXPECT_FALSE(std::filesystem::exists(path));
}

INSTANTIATE_TEST_SUITE_P(Runs, UnwrittenScreenshotTest,
                         ::testing::Values(UnwrittenCase{"NoFrameYet", false, "no frame was presented"},
                                           UnwrittenCase{"NoDevice", true, "there is no graphics device"}),
                         [](const ::testing::TestParamInfo<UnwrittenCase>& entry) { return std::string(entry.param.m_name); });

TEST_F(RendererRunTest, TheFrameLimitVariableEndsTheGameAfterThatManyRenderedFrames)
{
    static_assert(TwoViewRoot::kFramesBeforeQuit > 2, "the root must not end the game first");
    FrameLimitVariable::Set("2");

    EXPECT_EQ(GameMain(), 0);

    EXPECT_EQ(Frames().size(), 2u);
    EXPECT_EQ(TwoViewRoot::s_seen.m_frames, 2);
}
