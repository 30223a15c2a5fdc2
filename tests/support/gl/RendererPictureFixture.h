#pragma once

// The whole renderer drawing on the OpenGL device in a test: the null platform except for the SDL
// window system, its OpenGL graphics and the real clock, the packed effect archive in a game folder
// in memory with the file system and event services over it, and a window for the renderer. Tests
// make their Renderer, draw through a back-buffer view's hook and read the pictures back.
#include "core/files/ChunkArchive.h"
#include "platform/graphics/GraphicsDevice.h"
#include "render/resources/ModelContainer.h"
#include "render/passes/PostProcessCommands.h"
#include "render/core/RenderParameters.h"
#include "render/core/RenderView.h"
#include "render/core/Renderer.h"
#include "tests/support/FileSystemTestScope.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

/// The renderer's platform, game folder, services and window for a picture test of one window size.
class RendererPictureTest : public testing::Test
{
protected:
    /// The window's class name (also its title) and size in pixels.
    RendererPictureTest(const char* windowClass, int width, int height);
    /// The same over the given backends (the window system and graphics must be the real ones).
    RendererPictureTest(const char* windowClass, int width, int height, PlatformParts parts);

    /// Puts the packed effects in the game folder and opens the renderer's window; fixtures that
    /// need more files put them after this.
    void SetUp() override;
    void TearDown() override;

    /// Makes the renderer's device and keeps the OpenGL driver loaded to the end of the program.
    static bool CreateDevice(Renderer& renderer);
    /// Passes draw from the quads' memory through the dynamic rings, which the renderer puts on the
    /// device's lists only at a reset after making the device: makes them now unless they exist.
    static bool EnsureDynamicRings();
    /// The frame the device presented last; false when there is no device or frame.
    static bool ReadPresentedFrame(PresentedFrame& frame);
    /// The pixels of a target of the render queue's command list; empty when it cannot be read.
    static PresentedFrame ReadTarget(uint32_t id);

    /// A font bank file of the printable ASCII characters, rendered by the content builder from its
    /// demo font at the given pixel height; false with a one-line reason.
    static bool WriteAsciiFontBank(uint32_t pixelHeight, std::vector<uint8_t>& out, std::string& error);

    /// Loads the demo box from the content builder's model archive into a container of the given id.
    void LoadDemoBox(ModelContainer& box, int32_t containerId);

    FileSystemTestScope m_files;
    WindowHandle m_window = nullptr;

private:
    const char* m_windowClass;
    int m_width;
    int m_height;
    std::vector<uint8_t> m_modelBytes;
    ChunkArchive m_models;
};

/// A view hook that makes the frame's render commands the way the post-process producers do: into
/// a command list for the view (its rectangle for the picture copies), appended to the render
/// queue's list once made.
class CommandListHook : public RenderViewDrawHook
{
public:
    void Draw(RenderView& view, const RenderViewport& viewport, bool) override;

    /// Whether every command of the last frame was made, how many there were and how many of them
    /// the render queue's list took.
    bool m_made = false;
    uint32_t m_count = 0;
    uint32_t m_appended = 0;

protected:
    /// Makes the frame's commands; false when one could not be made.
    virtual bool Make(PostProcessCommands& commands) = 0;
};

/// Turns the renderer's road shine off while it lives (its default tints every highlight red from
/// the second frame on), so that lit surfaces show their matte colours.
class MatteRoadScope
{
public:
    MatteRoadScope();
    ~MatteRoadScope();
    MatteRoadScope(const MatteRoadScope&) = delete;
    MatteRoadScope& operator=(const MatteRoadScope&) = delete;

private:
    Vector4 m_previousTint;
};

/// Red, green and blue of a pixel of a read-back picture, 0-255 each.
std::array<int, 3> PixelRgb(const PresentedFrame& frame, uint32_t x, uint32_t y);
/// Whether each component of the pixel is within `tolerance` of the colour's; the failure names the
/// pixel and both colours.
testing::AssertionResult PixelNear(const PresentedFrame& frame, uint32_t x, uint32_t y,
                                   const std::array<int, 3>& colour, int tolerance);
/// Red + green + blue of a pixel, 0-765.
int PixelBrightness(const PresentedFrame& frame, uint32_t x, uint32_t y);
/// The pixel of the picture where a world point lands through the view; false off the picture.
bool ProjectToPixel(const PresentedFrame& frame, const RenderView& view, const Vector4& point, uint32_t& x,
                    uint32_t& y);
/// The brightness of the pixel where a world point lands (sum of the components), or -1 off the picture.
int BrightnessAt(const PresentedFrame& frame, const RenderView& view, const Vector4& point);
