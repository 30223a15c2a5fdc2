#pragma once

#include "platform/null/NullWindowSystem.h"
#include "render/core/Renderer.h"
#include "render/core/RendererFrame.h"
#include "render/core/RendererState.h"
#include "tests/render/device/RenderDeviceTestFixture.h"

#include <string>
#include <vector>

/// Writes every view it draws into a shared log: "draw <id> first" / "draw <id>".
class LoggingDrawHook final : public RenderViewDrawHook
{
public:
    explicit LoggingDrawHook(std::vector<std::string>& log) : m_log(log) {}
    void Draw(RenderView& view, const RenderViewport& viewport, bool firstView) override
    {
        m_lastViewport = viewport;
        m_log.push_back("draw " + std::to_string(view.GetId()) + (firstView ? " first" : ""));
    }
    RenderViewport m_lastViewport;

private:
    std::vector<std::string>& m_log;
};

/// A render queue that logs the frame's calls into the same log.
class LoggingFrameQueue final : public RenderFrameQueue
{
public:
    explicit LoggingFrameQueue(std::vector<std::string>& log) : m_log(log) {}
    void ResetPacketIds() override { m_log.push_back("reset ids"); }
    void Clear() override { m_log.push_back("clear"); }
    void ExecuteCommands() override { m_log.push_back("commands"); }
    void ResetBuffers() override { m_log.push_back("reset buffers"); }
    void Sort() override { m_log.push_back("sort"); }
    void ExecuteView(uint32_t viewId, ViewParameters&) override { m_log.push_back("execute " + std::to_string(viewId)); }
    void EndViews() override { m_log.push_back("end views"); }

private:
    std::vector<std::string>& m_log;
};

/// A renderer on the null backend with its own renderer state and a real (null) game window of
/// 800 x 600.
class RendererTest : public RenderDeviceTest
{
protected:
    static constexpr int kWindowWidth = 800;
    static constexpr int kWindowHeight = 600;

    RendererTest()
    {
        Windows().RegisterWindowClass("RendererTest", 0, nullptr);
        m_window = Windows().CreateMainWindow("RendererTest", "Renderer", kWindowWidth, kWindowHeight);
        SetRendererWindow(m_window);
    }
    ~RendererTest() override { SetRendererWindow(nullptr); }

    NullWindowSystem& Windows() { return static_cast<NullWindowSystem&>(m_backends.GetWindowSystem()); }

    WindowHandle m_window = nullptr;
    RendererState m_state;
    Renderer m_renderer{m_device, m_state};
};
