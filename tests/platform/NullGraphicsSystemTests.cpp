/*
 * Checks what the null graphics system answers before and while a device exists: display modes,
 * capabilities, format and multisample queries, probes and device creation. Answers come from an
 * adapter configuration that a test can edit in place, and from queued results that are used up
 * one per call before the normal answer returns. The system reports the live device for as long as
 * the caller holds it. Each test builds its own system, so neither settings nor scripts carry
 * over.
 */
#include "tests/support/NullGraphicsFixture.h"

#include <string>

namespace
{
// Sets no back buffer size, which the creation test relies on: the device has to fill in 640 by
// 480 by itself.
PresentParameters WindowedParameters()
{
    PresentParameters parameters;
    parameters.m_backBufferFormat = EFormat_A8R8G8B8;
    parameters.m_windowed = true;
    return parameters;
}
}

TEST(NullGraphicsSystem, OffersTheFixedModeListWithTheStartUpModeCurrent)
{
    NullGraphicsSystem system;
    ASSERT_EQ(system.GetAdapterCount(), 1u);
    DisplayMode current;
    ASSERT_EQ(system.GetAdapterDisplayMode(0, current), kDeviceOk);
    EXPECT_EQ(current, (DisplayMode{1024, 768, 60, EFormat_X8R8G8B8}));

    // The current mode is found among the enumerated ones of its format; other formats have none.
    const uint32_t count = system.GetAdapterModeCount(0, EFormat_X8R8G8B8);
    bool found = false;
    for (uint32_t i = 0; i < count; ++i)
    {
        DisplayMode mode;
        ASSERT_EQ(system.EnumAdapterModes(0, EFormat_X8R8G8B8, i, mode), kDeviceOk);
        EXPECT_EQ(mode.m_format, EFormat_X8R8G8B8);
        found = found || mode == current;
    }
    EXPECT_TRUE(found);
    EXPECT_GT(system.GetAdapterModeCount(0, EFormat_R5G6B5), 0u);
    // Modes are listed by display format. The format with alpha can be used for a back buffer but
    // has no modes of its own.
    EXPECT_EQ(system.GetAdapterModeCount(0, EFormat_A8R8G8B8), 0u);
    DisplayMode mode;
    EXPECT_EQ(system.EnumAdapterModes(0, EFormat_X8R8G8B8, count, mode), kDeviceInvalidCall);
    EXPECT_EQ(system.GetAdapterDisplayMode(1, mode), kDeviceInvalidCall);
}

TEST(NullGraphicsSystem, CapabilitiesAndCheckAnswersFollowTheConfiguration)
{
    NullGraphicsSystem system;
    // A reference into the system's own configuration, so the edits below take effect without
    // building the system again.
    NullAdapterConfig& adapter = system.GetConfig().m_adapters[0];
    adapter.m_caps.m_pixelShaderVersion = PixelShaderVersion(1, 4);
    // Clears the levels of all sample types first. Four samples are therefore unavailable below,
    // while eight samples offer the five levels set here.
    adapter.m_multisampleQualityLevels = {};
    adapter.m_multisampleQualityLevels[EMultisampleType_None] = 1;
    adapter.m_multisampleQualityLevels[EMultisampleType_8Samples] = 5;
    adapter.m_formatAnswers.push_back({EFormat_Dxt3, EUsage_QueryFilter, EResourceType_Texture, kDeviceNotAvailable});

    DeviceCaps caps;
    ASSERT_EQ(system.GetDeviceCaps(0, caps), kDeviceOk);
    // The upper half marks a pixel shader version and the lower half holds major and minor:
    // version 1.4 gives 0x0104. The vertex shader mark is 0xFFFE, and its version was not edited.
    EXPECT_EQ(caps.m_pixelShaderVersion, 0xFFFF0104u);
    EXPECT_EQ(ShaderVersionMajor(caps.m_pixelShaderVersion), 1u);
    EXPECT_EQ(caps.m_vertexShaderVersion, 0xFFFE0300u);

    // Neither 5 nor 0, so both queries have to write the count, including the one that is refused.
    uint32_t levels = 99;
    EXPECT_EQ(system.CheckDeviceMultiSampleType(0, EFormat_A8R8G8B8, false, EMultisampleType_8Samples, &levels),
              kDeviceOk);
    EXPECT_EQ(levels, 5u);
    EXPECT_EQ(system.CheckDeviceMultiSampleType(0, EFormat_A8R8G8B8, false, EMultisampleType_4Samples, &levels),
              kDeviceNotAvailable);
    EXPECT_EQ(levels, 0u);

    struct FormatCase
    {
        EFormat m_format;
        uint32_t m_usage;
        EResourceType m_type;
        DeviceResult m_expected;
    };
    // The first two rows ask the same question about two compressed formats, so only the scripted
    // answer can explain the difference. D24S8 is accepted as a depth surface and refused as a
    // plain texture.
    const FormatCase cases[] = {
        {EFormat_Dxt3, EUsage_QueryFilter, EResourceType_Texture, kDeviceNotAvailable},   // scripted
        {EFormat_Dxt1, EUsage_QueryFilter, EResourceType_Texture, kDeviceOk},
        {EFormat_A8R8G8B8, EUsage_RenderTarget, EResourceType_Surface, kDeviceOk},
        {EFormat_Dxt5, EUsage_RenderTarget, EResourceType_Texture, kDeviceNotAvailable},
        {EFormat_D24S8, EUsage_DepthStencil, EResourceType_Surface, kDeviceOk},
        {EFormat_D24S8, EUsage_None, EResourceType_Texture, kDeviceNotAvailable},
        {EFormat(MakeFourCC('A', 'T', 'I', '2')), EUsage_None, EResourceType_Texture, kDeviceNotAvailable},
    };
    for (const FormatCase& check : cases)
        EXPECT_EQ(system.CheckDeviceFormat(0, EFormat_X8R8G8B8, check.m_usage, check.m_type, check.m_format),
                  check.m_expected)
            << "format " << check.m_format << " usage " << check.m_usage;

    // Adds a copy of the edited adapter. Growing the vector may move its elements, so the
    // reference must not be used after this line.
    system.GetConfig().m_adapters.push_back(adapter);
    EXPECT_EQ(system.GetAdapterCount(), 2u);
}

TEST(NullGraphicsSystem, ProbesAndDeviceCreationAnswerTheirScriptsThenSucceed)
{
    NullGraphicsSystem system;
    // Probes and device creation have separate queues, so the two scripts do not use up each
    // other's answers.
    system.QueueProbeResult(kDeviceNotAvailable);
    system.QueueResult(EGraphicsCall_CreateDevice, kDeviceLost);
    EXPECT_EQ(system.ProbeDevice(nullptr), kDeviceNotAvailable);
    EXPECT_EQ(system.ProbeDevice(nullptr), kDeviceOk);
    // The probe that failed counts as well.
    EXPECT_EQ(system.GetProbeCount(), 2);

    DeviceRef<GraphicsDevice> device;
    // A scripted failure leaves the reference empty and the system without a device, and the same
    // call then succeeds.
    EXPECT_EQ(system.CreateDevice(0, nullptr, 0, WindowedParameters(), device.Out()), kDeviceLost);
    EXPECT_FALSE(device);
    EXPECT_EQ(system.GetDevice(), nullptr);
    ASSERT_EQ(system.CreateDevice(0, nullptr, 0, WindowedParameters(), device.Out()), kDeviceOk);
    ASSERT_EQ(system.GetDevice(), device.Get());

    // A windowed device of size 0 takes the client size.
    EXPECT_EQ(system.GetDevice()->GetPresentParameters().m_backBufferWidth, 640u);
    EXPECT_EQ(system.GetDevice()->GetPresentParameters().m_backBufferHeight, 480u);
    EXPECT_EQ(system.GetLog().GetTexts(EGraphicsCall_ProbeDevice),
              (std::vector<std::string>{"ProbeDevice()=NotAvailable", "ProbeDevice()"}));
    device.Reset();
    // The system holds no reference of its own: once the caller lets go, it has no device to
    // report.
    EXPECT_EQ(system.GetDevice(), nullptr);
}

TEST(NullGraphicsSystem, RefusesPresentationNoModeOrCapabilitySupports)
{
    struct Case
    {
        const char* m_name;
        // A plain function pointer is enough, because the lambdas below capture nothing.
        void (*m_change)(PresentParameters&);
    };
    // Each case starts from the same full-screen parameters and spoils one aspect, so a refusal
    // points to that aspect. Quality values count from 0 and must stay below the number of levels.
    const Case cases[] = {
        {"size of no mode", [](PresentParameters& p) { p.m_backBufferWidth = 1000; }},
        {"refresh of no mode", [](PresentParameters& p) { p.m_fullScreenRefreshRate = 85; }},
        {"multisample quality beyond the levels", [](PresentParameters& p) {
             p.m_multisampleType = EMultisampleType_4Samples;
             p.m_multisampleQuality = 2;
         }},
        {"depth buffer of a colour format", [](PresentParameters& p) { p.m_autoDepthStencilFormat = EFormat_L8; }},
        {"back buffer that cannot be shown", [](PresentParameters& p) { p.m_backBufferFormat = EFormat_Dxt1; }},
    };
    for (const Case& test : cases)
    {
        // A fresh system for each case, so that one attempt cannot influence the next.
        NullGraphicsSystem system;
        PresentParameters parameters = FullScreenParameters();
        test.m_change(parameters);
        DeviceRef<GraphicsDevice> device;
        EXPECT_EQ(system.CreateDevice(0, nullptr, 0, parameters, device.Out()), kDeviceInvalidCall) << test.m_name;
        EXPECT_FALSE(device) << test.m_name;
    }
}
