#pragma once

#include "tests/support/gl/GlDriverPin.h"
#include "platform/graphics/DeviceRef.h"
#include "platform/graphics/GraphicsEnums.h"
#include "platform/gl/GlGraphicsDevice.h"
#include "platform/gl/GlGraphicsSystem.h"
#include "platform/sdl/SdlWindowSystem.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/// A colour as read back: R, G, B, A.
using Rgba = std::array<uint8_t, 4>;

/// One vertex of the picture tests: a Direct3D clip-space position, a colour word (ARGB, stored
/// B, G, R, A) and a texture coordinate of up to three components.
struct TestVertex
{
    float m_x, m_y, m_z, m_w;
    uint32_t m_colour;
    float m_u, m_v, m_s;
};
static_assert(sizeof(TestVertex) == 32);

/// An ARGB colour word.
constexpr uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}
constexpr Rgba RgbaOf(uint32_t argb)
{
    return Rgba{uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)};
}

/// Which of the backend's paths a device is made to use.
struct GlPath
{
    const char* m_name;
    bool m_clipControl;
    bool m_s3tc;
};
inline const GlPath kNativePath{"Native", true, true};
inline const GlPath kClipFallbackPath{"ShaderFlip", false, true};
inline const GlPath kDecodePath{"SoftwareDxt", true, false};

/// A 64 x 64 window on the SDL window system with an OpenGL device on it, drawn through the
/// device's fixed debug/test program, and helpers to draw rectangles in target pixels and read
/// targets back. Runs under a display (Xvfb with Mesa's software rasteriser in CI).
class GlPictureTest : public testing::Test
{
protected:
    static constexpr uint32_t kWindowEdge = 64;

    class QuietHandler final : public WindowMessageHandler
    {
    public:
        void OnClose() override {}
        void OnDestroy() override {}
        void OnSize(int, int) override {}
        bool OnSetCursor(bool) override { return false; }
        void OnBatteryLow() override {}
    };

    /// Makes the window and the device on the given path; back buffer 64 x 64 with a D24S8
    /// depth buffer unless the parameters say otherwise.
    void MakeDevice(const GlPath& path, EMultisampleType multisample = EMultisampleType_None)
    {
        PresentParameters parameters = DefaultParameters();
        parameters.m_multisampleType = multisample;
        MakeDeviceIn(path, int(kWindowEdge), int(kWindowEdge), parameters);
    }

    /// Makes a window of the given size and the device on it with the given parameters.
    void MakeDeviceIn(const GlPath& path, int windowWidth, int windowHeight, const PresentParameters& parameters)
    {
        ASSERT_TRUE(m_windows.RegisterWindowClass(kClassName, 0, &m_handler)) << "no video: run under Xvfb";
        m_window = m_windows.CreateMainWindow(kClassName, "picture test", windowWidth, windowHeight);
        ASSERT_NE(m_window, nullptr);
        m_system.SetBackendOptions(GlBackendOptions{path.m_clipControl, path.m_s3tc});
        GraphicsDevice* device = nullptr;
        ASSERT_EQ(m_system.CreateDevice(0, m_window, ECreateFlags_HardwareVertexProcessing, parameters, device),
                  kDeviceOk);
        m_device = static_cast<GlGraphicsDevice*>(device);
        KeepGlDriverLoaded();
        ASSERT_EQ(m_device->UsesClipControl(), path.m_clipControl) << "the driver lacks clip control";
        ASSERT_EQ(m_device->UsesNativeS3tc(), path.m_s3tc) << "the driver lacks S3TC";
        const VertexElement elements[] = {
            {0, 0, EDeclType_Float4, EDeclMethod_Default, EDeclUsage_Position, 0},
            {0, 16, EDeclType_Colour, EDeclMethod_Default, EDeclUsage_Colour, 0},
            {0, 20, EDeclType_Float3, EDeclMethod_Default, EDeclUsage_TexCoord, 0},
            VertexElement::End(),
        };
        ASSERT_EQ(Factory().CreateVertexDeclaration(elements, m_declaration.Out()), kDeviceOk);
        ASSERT_EQ(Factory().CreateVertexBuffer(kVertexBufferBytes, EUsage_Dynamic | EUsage_WriteOnly, EPool_Default,
                                               m_vertices.Out()),
                  kDeviceOk);
        ASSERT_EQ(m_device->UseTestProgram(EGlTestProgram_Colour), kDeviceOk);
    }

    static PresentParameters DefaultParameters()
    {
        PresentParameters parameters;
        parameters.m_backBufferWidth = kWindowEdge;
        parameters.m_backBufferHeight = kWindowEdge;
        parameters.m_backBufferFormat = EFormat_A8R8G8B8;
        parameters.m_windowed = true;
        parameters.m_enableAutoDepthStencil = true;
        parameters.m_autoDepthStencilFormat = EFormat_D24S8;
        parameters.m_presentationInterval = EPresentInterval_Immediate;
        return parameters;
    }

    void TearDown() override
    {
        m_declaration.Reset();
        m_vertices.Reset();
        m_held.clear();
        if (m_device != nullptr)
        {
            EXPECT_EQ(m_device->DrainGlErrors(), 0u) << "an OpenGL call was invalid";
            m_device->Release();
            m_device = nullptr;
        }
        if (m_window != nullptr)
        {
            m_windows.DestroyMainWindow(m_window);
        }
        m_windows.UnregisterWindowClass(kClassName);
    }

    GlGraphicsDevice& Device() { return *m_device; }
    GraphicsDrawContext& Draw() { return m_device->GetDrawContext(); }
    GraphicsResourceFactory& Factory() { return m_device->GetResourceFactory(); }

    /// A render-target texture and its level-0 surface, set as render target 0 (kept until the
    /// end of the test).
    DeviceSurface* MakeTarget(uint32_t width, uint32_t height, EFormat format = EFormat_A8R8G8B8)
    {
        DeviceRef<DeviceTexture> texture;
        EXPECT_EQ(Factory().CreateTexture(width, height, 1, EUsage_RenderTarget, format, EPool_Default, texture.Out()),
                  kDeviceOk);
        if (!texture)
            return nullptr;
        DeviceSurface* surface = nullptr;
        EXPECT_EQ(texture->GetSurfaceLevel(0, surface), kDeviceOk);
        Hold(surface);
        UseTarget(surface);
        return surface;
    }
    /// Makes the surface render target 0; the viewport becomes all of it.
    void UseTarget(DeviceSurface* surface)
    {
        EXPECT_EQ(Device().SetRenderTarget(surface), kDeviceOk);
        m_viewport = Viewport{0, 0, surface->GetDesc().m_width, surface->GetDesc().m_height, 0.0f, 1.0f};
    }
    DeviceSurface* MakeDepth(uint32_t width, uint32_t height)
    {
        DeviceSurface* surface = nullptr;
        EXPECT_EQ(Factory().CreateDepthStencilSurface(width, height, EFormat_D24S8, surface), kDeviceOk);
        Hold(surface);
        EXPECT_EQ(Device().SetDepthStencilSurface(surface), kDeviceOk);
        return surface;
    }
    /// Keeps a reference until the test ends.
    template <class T>
    T* Hold(T* object)
    {
        if (object != nullptr)
            m_held.push_back(std::shared_ptr<DeviceObject>(object, [](DeviceObject* held) { held->Release(); }));
        return object;
    }

    /// A 2-D texture of A8R8G8B8 texels (ARGB words, rows top first) filled through LockRect.
    DeviceTexture* MakeArgbTexture(uint32_t width, uint32_t height, const std::vector<uint32_t>& texels)
    {
        DeviceTexture* texture = nullptr;
        EXPECT_EQ(Factory().CreateTexture(width, height, 1, EUsage_None, EFormat_A8R8G8B8, EPool_Managed, texture),
                  kDeviceOk);
        if (texture == nullptr)
            return nullptr;
        Hold(texture);
        LockedRect locked;
        EXPECT_EQ(texture->LockRect(0, locked, ELockFlags_Discard), kDeviceOk);
        for (uint32_t y = 0; y < height; ++y)
        {
            uint8_t* row = static_cast<uint8_t*>(locked.m_bits) + size_t(y) * uint32_t(locked.m_pitch);
            for (uint32_t x = 0; x < width; ++x)
            {
                const uint32_t texel = texels[y * width + x];
                row[x * 4 + 0] = uint8_t(texel);         // B
                row[x * 4 + 1] = uint8_t(texel >> 8);    // G
                row[x * 4 + 2] = uint8_t(texel >> 16);   // R
                row[x * 4 + 3] = uint8_t(texel >> 24);   // A
            }
        }
        EXPECT_EQ(texture->UnlockRect(0), kDeviceOk);
        return texture;
    }

    /// Draws vertices as a list or strip from the start of the dynamic buffer (a discard lock).
    void DrawVertices(EPrimitiveType type, const std::vector<TestVertex>& vertices, uint32_t primitiveCount)
    {
        void* data = nullptr;
        ASSERT_EQ(m_vertices->Lock(0, uint32_t(vertices.size() * sizeof(TestVertex)), data, ELockFlags_Discard),
                  kDeviceOk);
        std::memcpy(data, vertices.data(), vertices.size() * sizeof(TestVertex));
        ASSERT_EQ(m_vertices->Unlock(), kDeviceOk);
        ASSERT_EQ(Draw().SetVertexDeclaration(m_declaration.Get()), kDeviceOk);
        ASSERT_EQ(Draw().SetStreamSource(0, m_vertices.Get(), 0, sizeof(TestVertex)), kDeviceOk);
        ASSERT_EQ(Draw().DrawPrimitive(type, 0, primitiveCount), kDeviceOk);
    }

    /// A vertex at target pixel coordinates (x right, y down, as Direct3D counts them; a pixel's
    /// centre is at its integer coordinates) turned into Direct3D clip space, at depth z.
    TestVertex PixelVertex(float x, float y, float z, uint32_t colour, float u = 0.0f, float v = 0.0f,
                           float s = 0.0f) const
    {
        const float width = float(m_viewport.m_width);
        const float height = float(m_viewport.m_height);
        return TestVertex{2.0f * x / width - 1.0f, 1.0f - 2.0f * y / height, z, 1.0f, colour, u, v, s};
    }
    /// The four corners of a rectangle covering target pixels [x0, x1) x [y0, y1) as a triangle
    /// strip (edges half a pixel out, on Direct3D's pixel centres), at depth z. The texture
    /// coordinates run 0 to 1 across it.
    std::vector<TestVertex> PixelRect(float x0, float y0, float x1, float y1, float z, uint32_t colour) const
    {
        return {
            PixelVertex(x0 - 0.5f, y0 - 0.5f, z, colour, 0.0f, 0.0f),
            PixelVertex(x1 - 0.5f, y0 - 0.5f, z, colour, 1.0f, 0.0f),
            PixelVertex(x0 - 0.5f, y1 - 0.5f, z, colour, 0.0f, 1.0f),
            PixelVertex(x1 - 0.5f, y1 - 0.5f, z, colour, 1.0f, 1.0f),
        };
    }
    void FillRect(float x0, float y0, float x1, float y1, uint32_t colour, float z = 0.5f)
    {
        DrawVertices(EPrimitiveType_TriangleStrip, PixelRect(x0, y0, x1, y1, z, colour), 2);
    }
    void SetViewport(const Viewport& viewport)
    {
        m_viewport = viewport;
        ASSERT_EQ(Device().SetViewport(viewport), kDeviceOk);
    }
    void SetFullViewport(uint32_t width, uint32_t height)
    {
        Viewport viewport;
        viewport.m_width = width;
        viewport.m_height = height;
        SetViewport(viewport);
    }

    PresentedFrame Read(DeviceSurface* surface)
    {
        PresentedFrame image;
        EXPECT_EQ(Device().ReadSurface(surface, image), kDeviceOk);
        return image;
    }
    static Rgba Pixel(const PresentedFrame& image, uint32_t x, uint32_t y)
    {
        const size_t at = (size_t(y) * image.m_width + x) * 4;
        return Rgba{image.m_rgba[at], image.m_rgba[at + 1], image.m_rgba[at + 2], image.m_rgba[at + 3]};
    }
    /// Whether two colours differ by at most `tolerance` in every channel.
    static bool Near(const Rgba& a, const Rgba& b, int tolerance)
    {
        for (int c = 0; c < 4; ++c)
            if (std::abs(int(a[c]) - int(b[c])) > tolerance)
                return false;
        return true;
    }
    static std::string Text(const Rgba& colour)
    {
        return "(" + std::to_string(colour[0]) + ", " + std::to_string(colour[1]) + ", " + std::to_string(colour[2]) +
               ", " + std::to_string(colour[3]) + ")";
    }

    static constexpr const char* kClassName = "TamsolGlPictureTest";
    static constexpr uint32_t kVertexBufferBytes = 64 * 1024;

    SdlWindowSystem m_windows;
    QuietHandler m_handler;
    WindowHandle m_window = nullptr;
    GlGraphicsSystem m_system;
    GlGraphicsDevice* m_device = nullptr;
    DeviceRef<DeviceVertexDeclaration> m_declaration;
    DeviceRef<DeviceVertexBuffer> m_vertices;
    std::vector<std::shared_ptr<DeviceObject>> m_held;
    Viewport m_viewport{0, 0, kWindowEdge, kWindowEdge, 0.0f, 1.0f};
};

/// Checks a pixel against an expected colour within a tolerance, saying where it failed.
#define EXPECT_PIXEL(image, x, y, expected, tolerance)                                                    \
    EXPECT_TRUE(GlPictureTest::Near(GlPictureTest::Pixel(image, x, y), expected, tolerance))               \
        << "pixel " << (x) << "," << (y) << " is " << GlPictureTest::Text(GlPictureTest::Pixel(image, x, y)) \
        << ", expected " << GlPictureTest::Text(expected)
