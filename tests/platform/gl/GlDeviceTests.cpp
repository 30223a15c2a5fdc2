/*
 * Drives the graphics system and device through their own calls and checks the result codes, the
 * descriptions handed back and the pixels drawn. Each test makes its device through the
 * GlPictureTest fixture before it touches Device(), Draw() or Factory(), since those reach the
 * device just made. The drawing tests share one path: choose a target, clear colour and depth,
 * draw rectangles at known pixels, read the picture back and probe points inside and outside them.
 * Calls that must be refused are checked as well, mostly at the first value past a limit. ASSERT
 * guards the steps that later lines depend on, EXPECT the findings themselves.
 */
#include "tests/support/gl/GlPictureFixture.h"

namespace
{
constexpr uint32_t kWhite = Argb(0xFF, 0xFF, 0xFF, 0xFF);
}

// Asks the system first and the device afterwards, so that what is promised before a device exists
// can be compared with what the device reports. The drawing at the end checks that probing left
// the device usable.
TEST_F(GlPictureTest, TheSystemDescribesTheDisplayAndWhatTheDeviceCanDo)
{
    MakeDevice(kNativePath);
    ASSERT_GE(m_system.GetAdapterCount(), 1u);
    AdapterIdentifier identifier;
    ASSERT_EQ(m_system.GetAdapterIdentifier(0, identifier), kDeviceOk);
    EXPECT_NE(identifier.m_description[0], '\0') << "the renderer's name";
    // Adapters are numbered from zero, so the count itself is the first index out of range.
    EXPECT_EQ(m_system.GetAdapterIdentifier(m_system.GetAdapterCount(), identifier), kDeviceInvalidCall);

    // The desktop's mode is among the modes of its format, which run smallest first.
    DisplayMode current;
    ASSERT_EQ(m_system.GetAdapterDisplayMode(0, current), kDeviceOk);
    // The current format is the filter for the mode list below; an unknown one would make the
    // enumeration meaningless.
    ASSERT_NE(current.m_format, EFormat_Unknown);
    const uint32_t count = m_system.GetAdapterModeCount(0, current.m_format);
    ASSERT_GE(count, 1u);
    bool found = false;
    // Holds the mode of the preceding pass. It has no useful value on the first pass, which is why
    // the order check lets index 0 through before comparing.
    DisplayMode previous;
    for (uint32_t index = 0; index < count; ++index)
    {
        DisplayMode mode;
        ASSERT_EQ(m_system.EnumAdapterModes(0, current.m_format, index, mode), kDeviceOk);
        EXPECT_EQ(mode.m_format, current.m_format);
        // Width decides first and height breaks ties: 1280x720 may be followed by 1280x1024, but
        // not the other way round. Equal sizes may follow each other, since the height test is
        // less-or-equal.
        EXPECT_TRUE(index == 0 || previous.m_width < mode.m_width ||
                    (previous.m_width == mode.m_width && previous.m_height <= mode.m_height));
        // Once set, the flag stays set, so the desktop's mode may stand anywhere in the list.
        found = found || mode == current;
        previous = mode;
    }
    EXPECT_TRUE(found);
    DisplayMode mode;
    EXPECT_EQ(m_system.EnumAdapterModes(0, current.m_format, count, mode), kDeviceInvalidCall);
    // A format that no display mode uses gives a count of zero, not an error.
    EXPECT_EQ(m_system.GetAdapterModeCount(0, EFormat_L8), 0u);

    // The formats the renderer asks about.
    struct FormatCase
    {
        // Usage, type and format go straight into the last three arguments of CheckDeviceFormat;
        // the display format stays X8R8G8B8 for every row.
        uint32_t m_usage;
        EResourceType m_type;
        EFormat m_format;
        DeviceResult m_expected;
    };
    // The answer depends on the usage as well as the format: DXT1 can be filtered as a texture but
    // not rendered into. R5G6B5 is refused even with no special usage.
    const FormatCase formats[] = {
        {EUsage_RenderTarget, EResourceType_Surface, EFormat_A8R8G8B8, kDeviceOk},
        {EUsage_QueryFilter, EResourceType_Texture, EFormat_Dxt1, kDeviceOk},
        {EUsage_QueryFilter, EResourceType_Texture, EFormat_Dxt5, kDeviceOk},
        {EUsage_None, EResourceType_Texture, EFormat_L8, kDeviceOk},
        {EUsage_DepthStencil, EResourceType_Surface, EFormat_D24S8, kDeviceOk},
        {EUsage_RenderTarget, EResourceType_Texture, EFormat_Dxt1, kDeviceNotAvailable},
        {EUsage_None, EResourceType_Texture, EFormat_R5G6B5, kDeviceNotAvailable},
    };
    for (const FormatCase& c : formats)
        EXPECT_EQ(m_system.CheckDeviceFormat(0, EFormat_X8R8G8B8, c.m_usage, c.m_type, c.m_format), c.m_expected)
            << "format " << c.m_format << " usage " << c.m_usage;

    uint32_t quality = 0;
    EXPECT_EQ(m_system.CheckDeviceMultiSampleType(0, EFormat_A8R8G8B8, true, EMultisampleType_None, &quality),
              kDeviceOk);
    // No multisampling counts as one quality level. The refused type below must bring the same
    // variable from 1 down to 0, which shows that the output is written on refusal too.
    EXPECT_EQ(quality, 1u);
    EXPECT_EQ(m_system.CheckDeviceMultiSampleType(0, EFormat_A8R8G8B8, true, EMultisampleType(3), &quality),
              kDeviceNotAvailable);
    EXPECT_EQ(quality, 0u);

    DeviceCaps caps;
    ASSERT_EQ(m_system.GetDeviceCaps(0, caps), kDeviceOk);
    EXPECT_GE(ShaderVersionMajor(caps.m_pixelShaderVersion), 2u) << "two shader levels for the options";
    EXPECT_GE(caps.m_vertexShaderVersion, VertexShaderVersion(1, 1));
    EXPECT_GE(caps.m_maxTextureWidth, 2048u);
    EXPECT_EQ(caps.m_maxUserClipPlanes, 1u);
    DeviceCaps deviceCaps;
    ASSERT_EQ(Device().GetDeviceCaps(deviceCaps), kDeviceOk);
    // The system's answer and the device's must agree, or options chosen before the device exists
    // would not fit it.
    EXPECT_EQ(deviceCaps.m_pixelShaderVersion, caps.m_pixelShaderVersion);

    // The probe runs on the window while the device already exists, so it could leave another
    // context current. A null window is reported as a plain failure, not as an invalid call.
    EXPECT_EQ(m_system.ProbeDevice(m_window), kDeviceOk);
    EXPECT_EQ(m_system.ProbeDevice(nullptr), kDeviceFail);
    EXPECT_EQ(Device().TestCooperativeLevel(), kDeviceOk);
    // The probe's context was made and put aside; the device's is current again and draws on.
    DeviceSurface* target = MakeTarget(8, 8);
    ASSERT_EQ(Device().Clear(EClearFlags_Target | EClearFlags_ZBuffer, 0, 1.0f, 0), kDeviceOk);
    FillRect(0, 0, 8, 8, kWhite);
    EXPECT_PIXEL(Read(target), 4, 4, RgbaOf(kWhite), 0);
}

// The two windows differ in size, 16 by 16 for the probe and 40 by 24 for the device, so the size
// of the back buffer tells which window the device ended up on.
TEST_F(GlPictureTest, ADeviceTakesAProbesContextOnlyOnTheWindowItWasMadeOn)
{
    // A probe on another window first: its context must not become the device's, or the device
    // would size and present to the probed window.
    constexpr const char* kProbeClass = "probed window";
    ASSERT_TRUE(m_windows.RegisterWindowClass(kProbeClass, 0, &m_handler)) << "no video: run under Xvfb";
    const WindowHandle probed = m_windows.CreateMainWindow(kProbeClass, kProbeClass, 16, 16);
    ASSERT_NE(probed, nullptr);
    // The probe has to come before the device is made; only then is there a context from another
    // window that the device could wrongly pick up.
    ASSERT_EQ(m_system.ProbeDevice(probed), kDeviceOk);

    PresentParameters parameters = DefaultParameters();
    parameters.m_backBufferWidth = 0;   // the window's own size
    parameters.m_backBufferHeight = 0;
    MakeDeviceIn(kNativePath, 40, 24, parameters);
    // The probed window goes away before anything is drawn, so the clear, the draw and the present
    // below must work without it.
    m_windows.DestroyMainWindow(probed);
    m_windows.UnregisterWindowClass(kProbeClass);
    DeviceRef<DeviceSurface> backBuffer;
    ASSERT_EQ(Device().GetBackBuffer(backBuffer.Out()), kDeviceOk);
    EXPECT_EQ(backBuffer->GetDesc().m_width, 40u);
    EXPECT_EQ(backBuffer->GetDesc().m_height, 24u);
    // The fixture's viewport is set by hand to the back buffer's 40 by 24, so that the fill can
    // reach the far corner.
    m_viewport = Viewport{0, 0, 40, 24, 0.0f, 1.0f};
    ASSERT_EQ(Device().Clear(EClearFlags_Target | EClearFlags_ZBuffer, 0, 1.0f, 0), kDeviceOk);
    FillRect(0, 0, 40, 24, kWhite);
    // The last pixel of a 40 by 24 picture. A buffer sized to the 16 by 16 window would not
    // contain it.
    EXPECT_PIXEL(Read(backBuffer.Get()), 39, 23, RgbaOf(kWhite), 0);
    EXPECT_EQ(Device().Present(), kDeviceOk);
}

TEST_F(GlPictureTest, ResetRemakesTheBackBufferAndDropsEveryBinding)
{
    MakeDevice(kNativePath);
    // Gives Reset something to drop: a bound stream and a cull mode other than the default. Both
    // are looked at again afterwards, the stream by asking for it and the cull mode by drawing.
    ASSERT_EQ(Draw().SetStreamSource(0, m_vertices.Get(), 0, sizeof(TestVertex)), kDeviceOk);
    ASSERT_EQ(Draw().SetRenderState(ERenderState_CullMode, ECullMode_None), kDeviceOk);

    PresentParameters parameters = DefaultParameters();
    parameters.m_backBufferWidth = 40;
    parameters.m_backBufferHeight = 24;
    parameters.m_presentationInterval = EPresentInterval_Default;   // vertical sync on
    ASSERT_EQ(Device().Reset(parameters), kDeviceOk);
    EXPECT_EQ(Device().TestCooperativeLevel(), kDeviceOk);

    DeviceVertexBuffer* bound = nullptr;
    uint32_t offset = 1;
    uint32_t stride = 1;
    ASSERT_EQ(Draw().GetStreamSource(0, bound, offset, stride), kDeviceOk);
    EXPECT_EQ(bound, nullptr);
    DeviceRef<DeviceSurface> backBuffer;
    ASSERT_EQ(Device().GetBackBuffer(backBuffer.Out()), kDeviceOk);
    EXPECT_EQ(backBuffer->GetDesc().m_width, 40u);
    EXPECT_EQ(backBuffer->GetDesc().m_height, 24u);
    DeviceRef<DeviceSurface> current;
    ASSERT_EQ(Device().GetRenderTarget(current.Out()), kDeviceOk);
    // Reset binds the new back buffer as the render target by itself; the test never sets one.
    EXPECT_EQ(current.Get(), backBuffer.Get());
    DeviceRef<DeviceSurface> depth;
    ASSERT_EQ(Device().GetDepthStencilSurface(depth.Out()), kDeviceOk);
    // The depth surface is remade along with the back buffer and must match its new width.
    EXPECT_EQ(depth->GetDesc().m_width, 40u);

    // Drawing goes on into the new back buffer, with the default states (cull CCW again).
    m_viewport = Viewport{0, 0, 40, 24, 0.0f, 1.0f};
    ASSERT_EQ(Device().Clear(EClearFlags_Target | EClearFlags_ZBuffer, 0, 1.0f, 0), kDeviceOk);
    // Counter-clockwise on the screen: culled by default.
    DrawVertices(EPrimitiveType_TriangleList,
                 {PixelVertex(2, 2, 0.5f, kWhite), PixelVertex(2, 20, 0.5f, kWhite), PixelVertex(20, 2, 0.5f, kWhite)},
                 1);
    FillRect(24, 4, 36, 20, kWhite);
    // Presenting comes before the read, so the back buffer is expected to keep its picture through
    // Present.
    ASSERT_EQ(Device().Present(), kDeviceOk);
    const PresentedFrame image = Read(backBuffer.Get());
    // The point lies well inside the triangle: its distances from the two straight edges are 3 and
    // 3, and the slanted edge is reached at a sum of 18. Had the cull mode set before Reset
    // survived, it would be white.
    EXPECT_PIXEL(image, 5, 5, RgbaOf(0), 0);
    EXPECT_PIXEL(image, 30, 10, RgbaOf(kWhite), 0);

    // Parameters the device cannot honour change nothing.
    parameters.m_autoDepthStencilFormat = EFormat_L8;
    EXPECT_EQ(Device().Reset(parameters), kDeviceInvalidCall);
    ASSERT_EQ(Device().GetBackBuffer(backBuffer.Out()), kDeviceOk);
    EXPECT_EQ(backBuffer->GetDesc().m_width, 40u);
}

// Mimics a ring of dynamic vertices. The buffer has room for eight vertices, two quads of four, so
// the third write has to wrap to the start.
TEST_F(GlPictureTest, BufferLocksFollowDiscardAndNoOverwrite)
{
    MakeDevice(kNativePath);
    DeviceSurface* target = MakeTarget(32, 8);
    ASSERT_EQ(Device().Clear(EClearFlags_Target | EClearFlags_ZBuffer, 0, 1.0f, 0), kDeviceOk);
    const uint32_t red = Argb(0xFF, 0xFF, 0, 0);
    const uint32_t green = Argb(0xFF, 0, 0xFF, 0);
    DeviceRef<DeviceVertexBuffer> ring;
    ASSERT_EQ(Factory().CreateVertexBuffer(8 * sizeof(TestVertex), EUsage_Dynamic | EUsage_WriteOnly, EPool_Default,
                                           ring.Out()),
              kDeviceOk);
    ASSERT_EQ(Draw().SetVertexDeclaration(m_declaration.Get()), kDeviceOk);
    ASSERT_EQ(Draw().SetStreamSource(0, ring.Get(), 0, sizeof(TestVertex)), kDeviceOk);
    // Locks just the bytes of the given vertices, copies them in and unlocks. A failed ASSERT
    // leaves only this lambda, not the test, so nothing is copied through a pointer that was not
    // handed out.
    auto write = [&](uint32_t firstVertex, const std::vector<TestVertex>& vertices, uint32_t flags) {
        void* data = nullptr;
        ASSERT_EQ(ring->Lock(firstVertex * sizeof(TestVertex), uint32_t(vertices.size() * sizeof(TestVertex)), data,
                             flags),
                  kDeviceOk);
        std::memcpy(data, vertices.data(), vertices.size() * sizeof(TestVertex));
        ASSERT_EQ(ring->Unlock(), kDeviceOk);
    };
    // As the rings do: a discard at the start, then appends that promise not to overwrite.
    write(0, PixelRect(0, 0, 8, 8, 0.5f, red), ELockFlags_Discard);
    ASSERT_EQ(Draw().DrawPrimitive(EPrimitiveType_TriangleStrip, 0, 2), kDeviceOk);
    // Fills vertices 4 to 7, behind the four that the first draw reads. The promise not to
    // overwrite holds because the two ranges do not meet.
    write(4, PixelRect(8, 0, 16, 8, 0.5f, green), ELockFlags_NoOverwrite);
    ASSERT_EQ(Draw().DrawPrimitive(EPrimitiveType_TriangleStrip, 4, 2), kDeviceOk);
    // The wrap: a discard rewrites the start while the earlier draws are still queued.
    write(0, PixelRect(16, 0, 24, 8, 0.5f, green), ELockFlags_Discard);
    ASSERT_EQ(Draw().DrawPrimitive(EPrimitiveType_TriangleStrip, 0, 2), kDeviceOk);
    PresentedFrame image = Read(target);
    // Vertices 0 to 3 were red when first drawn and have since been replaced by a green quad at x
    // 16 to 24. Red here means the discard did not change what the earlier draw reads.
    EXPECT_PIXEL(image, 4, 4, RgbaOf(red), 0);
    EXPECT_PIXEL(image, 12, 4, RgbaOf(green), 0);
    EXPECT_PIXEL(image, 20, 4, RgbaOf(green), 0);
    // No quad covers x 24 to 32, so the clear colour must remain.
    EXPECT_PIXEL(image, 28, 4, RgbaOf(0), 0);

    // Locks outside the buffer, twice, or unlocks without one are refused.
    void* data = nullptr;
    // An offset equal to the buffer's size is already outside.
    EXPECT_EQ(ring->Lock(8 * sizeof(TestVertex), 4, data, 0), kDeviceInvalidCall);
    EXPECT_EQ(data, nullptr);
    // Starts inside the buffer but runs over its end: vertices 7 and 8, where 7 is the last.
    EXPECT_EQ(ring->Lock(7 * sizeof(TestVertex), 2 * sizeof(TestVertex), data, 0), kDeviceInvalidCall);
    // This lock is held on purpose while the next line asks for a second one. The refusal must
    // leave it in place, so exactly one unlock succeeds and the one after it fails.
    ASSERT_EQ(ring->Lock(0, 0, data, ELockFlags_ReadOnly), kDeviceOk);
    EXPECT_EQ(ring->Lock(0, 0, data, 0), kDeviceInvalidCall);
    ASSERT_EQ(ring->Unlock(), kDeviceOk);
    EXPECT_EQ(ring->Unlock(), kDeviceInvalidCall);
    EXPECT_EQ(ring->GetSize(), 8 * sizeof(TestVertex));
}

TEST_F(GlPictureTest, IndexedDrawsAddTheBaseVertexToEachIndex)
{
    MakeDevice(kNativePath);
    DeviceSurface* target = MakeTarget(32, 8);
    ASSERT_EQ(Device().Clear(EClearFlags_Target | EClearFlags_ZBuffer, 0, 1.0f, 0), kDeviceOk);
    const uint32_t blue = Argb(0xFF, 0, 0, 0xFF);
    // Three quads one after the other; the indices name the corners of one quad.
    std::vector<TestVertex> vertices;
    for (uint32_t quad = 0; quad < 3; ++quad)
    {
        // Quads start every ten pixels and are eight wide, so they cover x 0 to 8, 10 to 18 and 20
        // to 28. The gaps keep them apart when the picture is probed.
        const std::vector<TestVertex> corners = PixelRect(float(quad * 10), 0, float(quad * 10 + 8), 8, 0.5f, blue);
        vertices.insert(vertices.end(), corners.begin(), corners.end());
    }
    void* data = nullptr;
    ASSERT_EQ(m_vertices->Lock(0, uint32_t(vertices.size() * sizeof(TestVertex)), data, ELockFlags_Discard), kDeviceOk);
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(TestVertex));
    ASSERT_EQ(m_vertices->Unlock(), kDeviceOk);

    DeviceRef<DeviceIndexBuffer> indices;
    ASSERT_EQ(Factory().CreateIndexBuffer(8 * sizeof(uint16_t), EUsage_WriteOnly, EFormat_Index16, EPool_Managed,
                                          indices.Out()),
              kDeviceOk);
    const uint16_t strip[] = {9, 9, 9, 9, 0, 1, 2, 3};   // the first four are never drawn
    // Offset and size of zero lock the whole buffer, and all eight indices are written.
    ASSERT_EQ(indices->Lock(0, 0, data, 0), kDeviceOk);
    std::memcpy(data, strip, sizeof(strip));
    ASSERT_EQ(indices->Unlock(), kDeviceOk);

    ASSERT_EQ(Draw().SetVertexDeclaration(m_declaration.Get()), kDeviceOk);
    ASSERT_EQ(Draw().SetStreamSource(0, m_vertices.Get(), 0, sizeof(TestVertex)), kDeviceOk);
    // The declaration and the stream are already set, so the missing index buffer is what gets the
    // draw refused.
    EXPECT_EQ(Draw().DrawIndexedPrimitive(EPrimitiveType_TriangleStrip, 0, 0, 4, 4, 2), kDeviceInvalidCall)
        << "no indices bound";
    ASSERT_EQ(Draw().SetIndices(indices.Get()), kDeviceOk);
    DeviceIndexBuffer* bound = nullptr;
    ASSERT_EQ(Draw().GetIndices(bound), kDeviceOk);
    EXPECT_EQ(bound, indices.Get());
    // GetIndices hands out a counted reference. The pointer is a plain one, so it must be released
    // by hand.
    bound->Release();
    // Base vertex 8: the third quad.
    ASSERT_EQ(Draw().DrawIndexedPrimitive(EPrimitiveType_TriangleStrip, 8, 0, 4, 4, 2), kDeviceOk);
    // A strip of two triangles needs four indices. From index 6 that means 6 to 9, while the
    // buffer ends at 7.
    EXPECT_EQ(Draw().DrawIndexedPrimitive(EPrimitiveType_TriangleStrip, 0, 0, 4, 6, 2), kDeviceInvalidCall)
        << "indices past the buffer's end";
    const PresentedFrame image = Read(target);
    // This point and the next lie in the first two quads. Colour there would mean that the base
    // vertex was ignored or wrongly added.
    EXPECT_PIXEL(image, 4, 4, RgbaOf(0), 0);
    EXPECT_PIXEL(image, 14, 4, RgbaOf(0), 0);
    EXPECT_PIXEL(image, 24, 4, RgbaOf(blue), 0);
}

TEST_F(GlPictureTest, LuminanceAndNoAlphaTexturesSampleAsTheirFormatsSay)
{
    MakeDevice(kNativePath);
    // L8: one byte per texel, repeated into red, green and blue, alpha one. X8R8G8B8: the
    // stored alpha byte is ignored.
    DeviceRef<DeviceTexture> luminance;
    ASSERT_EQ(Factory().CreateTexture(3, 1, 1, EUsage_None, EFormat_L8, EPool_Managed, luminance.Out()), kDeviceOk);
    LockedRect locked;
    ASSERT_EQ(luminance->LockRect(0, locked, 0), kDeviceOk);
    // Three texels of one byte make a pitch of exactly 3, with no padding, so the levels can be
    // copied in one go.
    EXPECT_EQ(locked.m_pitch, 3);
    const uint8_t levels[] = {0x10, 0x80, 0xF0};
    std::memcpy(locked.m_bits, levels, sizeof(levels));
    ASSERT_EQ(luminance->UnlockRect(0), kDeviceOk);
    DeviceRef<DeviceTexture> opaque;
    ASSERT_EQ(Factory().CreateTexture(3, 1, 1, EUsage_None, EFormat_X8R8G8B8, EPool_Managed, opaque.Out()), kDeviceOk);
    ASSERT_EQ(opaque->LockRect(0, locked, ELockFlags_Discard), kDeviceOk);
    // The three alpha bytes differ and none is 0xFF, so a stored alpha that leaked through would
    // show in every column.
    const uint32_t words[] = {Argb(0x00, 1, 2, 3), Argb(0x40, 40, 50, 60), Argb(0x80, 200, 100, 0)};
    std::memcpy(locked.m_bits, words, sizeof(words));
    ASSERT_EQ(opaque->UnlockRect(0), kDeviceOk);

    // One pixel for each texel: the three columns match the three texels, the upper row shows the
    // luminance texture and the lower row the opaque one.
    DeviceSurface* target = MakeTarget(3, 2);
    ASSERT_EQ(Device().Clear(EClearFlags_Target | EClearFlags_ZBuffer, 0, 1.0f, 0), kDeviceOk);
    ASSERT_EQ(Device().UseTestProgram(EGlTestProgram_Texture2D), kDeviceOk);
    ASSERT_EQ(Draw().SetTexture(0, luminance.Get()), kDeviceOk);
    FillRect(0, 0, 3, 1, kWhite);
    ASSERT_EQ(Draw().SetTexture(0, opaque.Get()), kDeviceOk);
    FillRect(0, 1, 3, 2, kWhite);
    const PresentedFrame image = Read(target);
    for (uint32_t x = 0; x < 3; ++x)
    {
        EXPECT_PIXEL(image, x, 0, (Rgba{levels[x], levels[x], levels[x], 0xFF}), 0);
        // Setting the top byte turns the stored word into what sampling must give: alpha 0x40 with
        // 40, 50, 60 comes back as 40, 50, 60 with alpha 0xFF.
        EXPECT_PIXEL(image, x, 1, RgbaOf(words[x] | 0xFF000000u), 0);
    }

    // Levels: a full chain by default, each half the one above; render targets have one.
    DeviceRef<DeviceTexture> chain;
    ASSERT_EQ(Factory().CreateTexture(16, 4, 0, EUsage_None, EFormat_Dxt5, EPool_Managed, chain.Out()), kDeviceOk);
    // Zero levels asked for the full chain: 16x4, 8x2, 4x1, 2x1 and 1x1. A side that has reached 1
    // stays there while the other goes on halving.
    ASSERT_EQ(chain->GetLevelCount(), 5u);
    SurfaceDesc desc;
    ASSERT_EQ(chain->GetLevelDesc(4, desc), kDeviceOk);
    EXPECT_EQ(desc.m_width, 1u);
    EXPECT_EQ(desc.m_height, 1u);
    ASSERT_EQ(chain->LockRect(4, locked, 0), kDeviceOk);
    // Compressed levels are stored in blocks of 4 by 4 texels, so even the 1x1 level takes a whole
    // block.
    EXPECT_EQ(locked.m_pitch, 16) << "one 16-byte block";
    ASSERT_EQ(chain->UnlockRect(4), kDeviceOk);
    EXPECT_EQ(chain->GetLevelDesc(5, desc), kDeviceInvalidCall);
    // Shared by both refused calls, one for a compressed render target and one for a width of
    // zero; neither may leave a texture in it.
    DeviceTexture* refused = nullptr;
    EXPECT_EQ(Factory().CreateTexture(16, 16, 1, EUsage_RenderTarget, EFormat_Dxt1, EPool_Default, refused),
              kDeviceInvalidCall);
    EXPECT_EQ(Factory().CreateTexture(0, 16, 1, EUsage_None, EFormat_A8R8G8B8, EPool_Managed, refused),
              kDeviceInvalidCall);
    EXPECT_EQ(refused, nullptr);
}

TEST_F(GlPictureTest, EffectsAreNotMadeYetAndSayWhy)
{
    MakeDevice(kNativePath);
    std::string errors;
    // Deliberately starts as a non-null pointer that is never followed. Finding null afterwards
    // proves that the failing call cleared it, so callers cannot mistake an old value for an
    // effect.
    DeviceEffect* effect = reinterpret_cast<DeviceEffect*>(this);
    const char code[] = "QFX1";
    EXPECT_EQ(Factory().CreateEffect(code, sizeof(code), errors, effect), kDeviceFail);
    EXPECT_EQ(effect, nullptr);
    EXPECT_FALSE(errors.empty());
    // States beyond the tables are refused rather than written past them.
    EXPECT_EQ(Draw().SetRenderState(ERenderState(kRenderStateCount), 1), kDeviceInvalidCall);
    EXPECT_EQ(Draw().SetSamplerState(kMaxTextureStages, ESamplerState_MagFilter, 1), kDeviceInvalidCall);
    EXPECT_EQ(Draw().SetTexture(kMaxTextureStages, nullptr), kDeviceInvalidCall);
    // Without a program nothing can be drawn.
    ASSERT_EQ(Device().UseTestProgram(EGlTestProgram_Count), kDeviceOk);
    ASSERT_EQ(Draw().SetVertexDeclaration(m_declaration.Get()), kDeviceOk);
    ASSERT_EQ(Draw().SetStreamSource(0, m_vertices.Get(), 0, sizeof(TestVertex)), kDeviceOk);
    EXPECT_EQ(Draw().DrawPrimitive(EPrimitiveType_TriangleList, 0, 1), kDeviceInvalidCall);
}

namespace
{
/// A vertex buffer of its own holding the vertices.
DeviceRef<DeviceVertexBuffer> MakeFilledVertexBuffer(GraphicsResourceFactory& factory,
                                                     const std::vector<TestVertex>& vertices)
{
    DeviceRef<DeviceVertexBuffer> buffer;
    const uint32_t bytes = uint32_t(vertices.size() * sizeof(TestVertex));
    // EXPECT is used here because ASSERT returns without a value and so cannot stand in a function
    // that returns one. A failed creation gives back an empty reference, which the caller has to
    // check.
    EXPECT_EQ(factory.CreateVertexBuffer(bytes, EUsage_WriteOnly, EPool_Managed, buffer.Out()), kDeviceOk);
    if (!buffer)
        return buffer;
    void* data = nullptr;
    EXPECT_EQ(buffer->Lock(0, bytes, data, 0), kDeviceOk);
    std::memcpy(data, vertices.data(), bytes);
    EXPECT_EQ(buffer->Unlock(), kDeviceOk);
    return buffer;
}
} // namespace

// The vertex array keeps where each attribute reads, and a draw sets only what differs: draws
// that go from one buffer to another and back, and to another offset in the same buffer, each read
// what they name.
TEST_F(GlPictureTest, DrawsThatSwitchVertexBuffersAndBackReadWhatEachNames)
{
    MakeDevice(kNativePath);
    DeviceSurface* target = MakeTarget(32, 8);
    ASSERT_EQ(Device().Clear(EClearFlags_Target | EClearFlags_ZBuffer, 0, 1.0f, 0), kDeviceOk);
    const uint32_t red = Argb(0xFF, 0xFF, 0, 0);
    const uint32_t green = Argb(0xFF, 0, 0xFF, 0);
    const uint32_t blue = Argb(0xFF, 0, 0, 0xFF);
    ASSERT_EQ(Draw().SetVertexDeclaration(m_declaration.Get()), kDeviceOk);
    // The first buffer holds two quads one after the other, the second one quad.
    std::vector<TestVertex> twoQuads = PixelRect(0, 0, 8, 8, 0.5f, red);
    const std::vector<TestVertex> fourth = PixelRect(24, 0, 32, 8, 0.5f, blue);
    // Red becomes vertices 0 to 3 at x 0 to 8, blue vertices 4 to 7 at x 24 to 32.
    twoQuads.insert(twoQuads.end(), fourth.begin(), fourth.end());
    DeviceRef<DeviceVertexBuffer> first = MakeFilledVertexBuffer(Factory(), twoQuads);
    DeviceRef<DeviceVertexBuffer> second = MakeFilledVertexBuffer(Factory(), PixelRect(8, 0, 16, 8, 0.5f, green));
    // The helper reports a failure but goes on, so the test has to stop here if a buffer is
    // missing.
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);

    // Every draw starts at vertex 0, which leaves the stream's buffer and byte offset as the only
    // things that choose the quad.
    const auto drawFrom = [&](DeviceVertexBuffer* buffer, uint32_t offset) {
        ASSERT_EQ(Draw().SetStreamSource(0, buffer, offset, sizeof(TestVertex)), kDeviceOk);
        ASSERT_EQ(Draw().DrawPrimitive(EPrimitiveType_TriangleStrip, 0, 2), kDeviceOk);
    };
    drawFrom(first.Get(), 0);
    // The same buffer further on: only the offset differs.
    drawFrom(first.Get(), 4 * sizeof(TestVertex));
    // Both the buffer and the offset change here, from the second quad of one buffer back to the
    // start of the other.
    drawFrom(second.Get(), 0);
    // The first quad wiped, and drawn again from the first buffer after the second.
    SetViewport(Viewport{0, 0, 8, 8, 0.0f, 1.0f});
    // Clear is limited to the viewport, so only x 0 to 8 is wiped and the green and blue quads
    // stay. The full viewport has to be back before the next draw.
    ASSERT_EQ(Device().Clear(EClearFlags_Target | EClearFlags_ZBuffer, 0, 1.0f, 0), kDeviceOk);
    SetViewport(Viewport{0, 0, 32, 8, 0.0f, 1.0f});
    drawFrom(first.Get(), 0);
    const PresentedFrame image = Read(target);
    // The first red quad was wiped, so red can only come from the last draw. Had that draw still
    // read the second buffer, it would have painted green at x 8 to 16 again and left this point
    // empty.
    EXPECT_PIXEL(image, 4, 4, RgbaOf(red), 0);
    EXPECT_PIXEL(image, 12, 4, RgbaOf(green), 0);
    // None of the quads covers x 16 to 24, so a draw that mixed up its positions could show here.
    EXPECT_PIXEL(image, 20, 4, RgbaOf(0), 0);
    EXPECT_PIXEL(image, 28, 4, RgbaOf(blue), 0);
}
