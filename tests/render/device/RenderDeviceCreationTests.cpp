/*
 * Checks how a render device comes to life on the null graphics system, and the capability checks
 * that steer its settings. The path is Initialise, which reads adapters and display modes, then
 * CreateDevice, which turns a mode index into present parameters, sets the texture filters and
 * makes the occlusion queries. Tests shape the adapter's answers before that path runs, then
 * compare getters, the recorded graphics calls and the log of notified clients. The parameterised
 * suites run one body over tables of adapters for filtering, shader versions and multisampling.
 */
#include "RenderDeviceTestFixture.h"

#include "core/app/application/DevReport.h"

#include <string>
#include <vector>

namespace
{
// Filled through a plain function pointer, which can carry no state of its own, so the messages
// sit at namespace scope and outlive a test.
std::vector<std::string> s_reports;

void CollectReport(const char* message, const char*, const char*, int)
{
    s_reports.push_back(message);
}

/// Sampler filter calls of SetTextureFilterLevel for samplers 0-3 with the three filters.
std::vector<std::string> FilterCalls(ETextureFilter magMin, ETextureFilter mip)
{
    // Whole lists are compared, so the order counts: for each sampler states 5 and 6 with the same
    // filter, then state 7 with the mip filter, twelve calls in all.
    std::vector<std::string> calls;
    for (int sampler = 0; sampler < 4; ++sampler)
    {
        const std::string prefix = "SetSamplerState(" + std::to_string(sampler) + ",";
        calls.push_back(prefix + "5," + std::to_string(magMin) + ")");
        calls.push_back(prefix + "6," + std::to_string(magMin) + ")");
        calls.push_back(prefix + "7," + std::to_string(mip) + ")");
    }
    return calls;
}

void AnswerFilterCheck(NullAdapterConfig& adapter, EFormat format, DeviceResult result)
{
    // Sets the answer for one format under filter usage and texture type. A format with no entry
    // counts as filterable, as the AllFilterable case shows.
    adapter.m_formatAnswers.push_back(NullFormatAnswer{format, EUsage_QueryFilter, EResourceType_Texture, result});
}
}

TEST_F(RenderDeviceTest, InitialiseReadsTheAdaptersAndListsTheModesFrom640x480To1600x1200)
{
    ASSERT_EQ(m_device.Initialise(Window()), kDeviceOk);
    EXPECT_EQ(m_device.GetGraphicsSystem(), &Graphics());
    EXPECT_EQ(m_device.GetAdapterList().GetAdapterCount(), 1u);
    EXPECT_STREQ(m_device.GetAdapterList().GetDescription(0), "Null graphics adapter");

    // X8R8G8B8 up to 1600x1200, 1024x768 at two rates; R5G6B5 and the larger sizes are left out.
    DisplayModeList& modes = m_device.GetDisplayModeList();
    ASSERT_EQ(modes.GetCount(), 7);
    DisplayMode mode;
    ASSERT_EQ(modes.GetMode(0, mode), kDeviceOk);
    EXPECT_EQ(mode, (DisplayMode{640, 480, 60, EFormat_X8R8G8B8}));
    ASSERT_EQ(modes.GetMode(6, mode), kDeviceOk);
    EXPECT_EQ(mode, (DisplayMode{1600, 1200, 60, EFormat_X8R8G8B8}));
    // The refresh rate takes part in the match: 1024x768 is listed at two rates, and index 3 is
    // the 75 Hz one.
    EXPECT_EQ(modes.FindMode(0, DisplayMode{1024, 768, 75, EFormat_X8R8G8B8}), 3);
}

TEST_F(RenderDeviceTest, InitialiseWithoutAPlatformFails)
{
    InstallPlatform(nullptr);
    RenderDevice device;
    EXPECT_EQ(device.Initialise(Window()), kDeviceFail);
    EXPECT_EQ(device.CreateDevice(0, 0, true), kDeviceFail);
    InstallPlatform(&m_backends);
}

TEST_F(RenderDeviceTest, WindowedDeviceGetsTheFixedPresentParameters)
{
    ASSERT_EQ(m_device.Initialise(Window()), kDeviceOk);
    // Mode 2 is remembered, but in a window it sets neither size nor refresh rate: both stay 0 in
    // the parameters and the back buffer comes out at 640 x 480.
    ASSERT_EQ(m_device.CreateDevice(0, 2, true), kDeviceOk);
    ASSERT_NE(m_device.GetDevice(), nullptr);

    const PresentParameters& parameters = m_device.GetPresentParameters();
    EXPECT_TRUE(parameters.m_windowed);
    EXPECT_EQ(parameters.m_backBufferWidth, 0u);   // the window's client size
    EXPECT_EQ(parameters.m_backBufferHeight, 0u);
    EXPECT_EQ(parameters.m_fullScreenRefreshRate, 0u);
    EXPECT_EQ(parameters.m_backBufferFormat, EFormat_A8R8G8B8);
    EXPECT_EQ(parameters.m_backBufferCount, 0u);
    EXPECT_EQ(parameters.m_swapEffect, ESwapEffect_Discard);
    EXPECT_EQ(parameters.m_deviceWindow, Window());
    EXPECT_TRUE(parameters.m_enableAutoDepthStencil);
    EXPECT_EQ(parameters.m_autoDepthStencilFormat, EFormat_D24S8);
    EXPECT_EQ(parameters.m_multisampleType, EMultisampleType_None);
    EXPECT_EQ(parameters.m_presentationInterval, EPresentInterval_Immediate);

    const std::vector<RecordedCall> created = Log().Filter(EGraphicsCall_CreateDevice);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].Word(1), uint32_t(ECreateFlags_HardwareVertexProcessing));
    EXPECT_EQ(m_device.GetBackBufferWidth(), 640u);
    EXPECT_EQ(m_device.GetBackBufferHeight(), 480u);
    EXPECT_EQ(m_device.GetModeIndex(), 2);
    EXPECT_EQ(m_device.GetCaps().m_pixelShaderVersion, PixelShaderVersion(3, 0));
}

TEST_F(RenderDeviceTest, FullScreenDeviceTakesTheChosenModesSizeAndRefresh)
{
    ASSERT_EQ(m_device.Initialise(Window()), kDeviceOk);
    const int32_t mode = m_device.GetDisplayModeList().FindMode(0, DisplayMode{1024, 768, 75, EFormat_X8R8G8B8});
    ASSERT_GE(mode, 0);
    ASSERT_EQ(m_device.CreateDevice(0, mode, false), kDeviceOk);

    const PresentParameters& parameters = NullDevice().GetPresentParameters();
    EXPECT_FALSE(parameters.m_windowed);
    EXPECT_EQ(parameters.m_backBufferWidth, 1024u);
    EXPECT_EQ(parameters.m_backBufferHeight, 768u);
    EXPECT_EQ(parameters.m_fullScreenRefreshRate, 75u);
    EXPECT_EQ(parameters.m_backBufferFormat, EFormat_A8R8G8B8);
    EXPECT_EQ(m_device.GetBackBufferWidth(), 1024u);
}

TEST_F(RenderDeviceTest, FullScreenWithAModeOutsideTheListMakesNoDevice)
{
    ASSERT_EQ(m_device.Initialise(Window()), kDeviceOk);
    // Valid indices are 0 to 6, so 7 is the first one past the end. The index is checked before
    // the graphics system is asked, which is why no creation call is logged.
    EXPECT_EQ(m_device.CreateDevice(0, 7, false), kDeviceFail);
    EXPECT_EQ(m_device.CreateDevice(0, -5, false), kDeviceFail);
    EXPECT_EQ(m_device.GetDevice(), nullptr);
    EXPECT_EQ(Log().Count(EGraphicsCall_CreateDevice), 0u);
}

TEST_F(RenderDeviceTest, NewDeviceFiltersLinearlyMakesThreeQueriesAndItsRings)
{
    ASSERT_EQ(m_device.Initialise(Window()), kDeviceOk);
    ASSERT_EQ(m_device.CreateDevice(0, 0, true), kDeviceOk);

    EXPECT_TRUE(m_device.IsCompressedFilteringOk());
    EXPECT_EQ(m_device.GetTextureFilterLevel(), 1u);
    // Level 1 is linear within a mip level and point between levels. Creation sends it by itself;
    // the test never sets a level.
    EXPECT_EQ(Log().GetTexts(EGraphicsCall_SetSamplerState), FilterCalls(ETextureFilter_Linear, ETextureFilter_Point));
    EXPECT_EQ(Log().Count(EGraphicsCall_CreateOcclusionQuery), 3u);
    for (uint32_t index = 0; index < OcclusionQueries::kQueryCount; ++index)
        EXPECT_NE(m_device.GetOcclusionQueries().GetQuery(index), nullptr);
    // Only the rings are told of a new device; the full reset walk belongs to Present.
    EXPECT_EQ(m_clientLog, (std::vector<std::string>{"Rings reset"}));
    EXPECT_FALSE(m_device.IsDeviceLost());
}

TEST_F(RenderDeviceTest, FailedCreationPassesTheResultUpAndReportsItsName)
{
    const DevReportHook previous = SetDevReportHook(&CollectReport);
    // The list is shared by the tests of this program, so it is emptied before a count is taken
    // from it.
    s_reports.clear();
    ASSERT_EQ(m_device.Initialise(Window()), kDeviceOk);
    // The queued answer serves one call, so the attempt at the end gets the ordinary answer and
    // succeeds.
    Graphics().QueueResult(EGraphicsCall_CreateDevice, kDeviceNotAvailable);

    EXPECT_EQ(m_device.CreateDevice(0, 0, true), kDeviceNotAvailable);
    // The hook goes back right after the creation, ahead of the checks that may return early.
    SetDevReportHook(previous);

    EXPECT_EQ(m_device.GetDevice(), nullptr);
    EXPECT_TRUE(m_device.IsDeviceLost());
    EXPECT_EQ(Log().Count(EGraphicsCall_CreateOcclusionQuery), 0u);
    EXPECT_TRUE(m_clientLog.empty());
    ASSERT_EQ(s_reports.size(), 1u);
    EXPECT_NE(s_reports[0].find(DescribeDeviceResult(kDeviceNotAvailable)), std::string::npos) << s_reports[0];

    // A later attempt can still succeed.
    EXPECT_EQ(m_device.CreateDevice(0, 0, true), kDeviceOk);
}

TEST_F(RenderDeviceTest, SecondCreationReleasesTheFirstDeviceFirst)
{
    CreateWindowedDevice();
    ASSERT_EQ(m_device.CreateDevice(0, 0, true), kDeviceOk);
    // The old device's rings are let go before the new device's are made, and no other client
    // hears of it. The three queries counted are those of the second device.
    EXPECT_EQ(m_clientLog, (std::vector<std::string>{"Rings lost", "Rings reset"}));
    EXPECT_EQ(Log().Count(EGraphicsCall_CreateOcclusionQuery), 3u);
}

TEST_F(RenderDeviceTest, ShutdownReleasesQueriesRingsAndDevice)
{
    CreateWindowedDevice();
    EXPECT_EQ(m_device.Shutdown(), kDeviceOk);
    EXPECT_EQ(m_device.GetDevice(), nullptr);
    EXPECT_EQ(m_device.GetGraphicsSystem(), nullptr);
    EXPECT_EQ(m_clientLog, (std::vector<std::string>{"Rings lost"}));
    EXPECT_EQ(Graphics().GetDevice(), nullptr);
    // Shutdown has to release the queries itself; one left behind would show up in the live object
    // count.
    EXPECT_EQ(Graphics().GetLiveObjectCount(), 0u);
}

// ---- Compressed-texture filtering -------------------------------------------------------------

struct FilterCase
{
    // Becomes the last part of the test name, so it must be unique in the table and made of
    // letters, digits or underscores.
    const char* m_name;
    std::vector<EFormat> m_failing;   ///< DXT formats the adapter cannot filter
    bool m_passes;
};

class RenderDeviceFilterTest : public RenderDeviceTest, public testing::WithParamInterface<FilterCase>
{
};

TEST_P(RenderDeviceFilterTest, OneFilterableFormatIsEnoughForLinearFiltering)
{
    // The answers go in before the device is made, because creation runs the same check and sets
    // the filters from it.
    for (const EFormat format : GetParam().m_failing)
        AnswerFilterCheck(Adapter(), format, kDeviceNotAvailable);
    ASSERT_EQ(m_device.Initialise(Window()), kDeviceOk);
    ASSERT_EQ(m_device.CreateDevice(0, 0, true), kDeviceOk);   // made whatever the check says

    // Asking again sends no sampler states: the log still holds just the twelve calls made at
    // creation.
    const DeviceResult result = m_device.CheckCompressedFiltering(0, 0);
    EXPECT_EQ(DeviceSucceeded(result), GetParam().m_passes);
    EXPECT_EQ(m_device.IsCompressedFilteringOk(), GetParam().m_passes);
    const ETextureFilter expected = GetParam().m_passes ? ETextureFilter_Linear : ETextureFilter_Point;
    EXPECT_EQ(Log().GetTexts(EGraphicsCall_SetSamplerState), FilterCalls(expected, ETextureFilter_Point));
}

INSTANTIATE_TEST_SUITE_P(
    FilterChecks, RenderDeviceFilterTest,
    testing::Values(FilterCase{"AllFilterable", {}, true},
                    FilterCase{"OnlyDxt3Filterable", {EFormat_Dxt1, EFormat_Dxt2, EFormat_Dxt4, EFormat_Dxt5}, true},
                    FilterCase{"NoneFilterable",
                               {EFormat_Dxt1, EFormat_Dxt2, EFormat_Dxt3, EFormat_Dxt4, EFormat_Dxt5},
                               false}),
    [](const testing::TestParamInfo<FilterCase>& entry) { return std::string(entry.param.m_name); });

TEST_F(RenderDeviceTest, FilterCheckOfAModeOutsideTheListFails)
{
    ASSERT_EQ(m_device.Initialise(Window()), kDeviceOk);
    EXPECT_EQ(m_device.CheckCompressedFiltering(0, 99), kDeviceFail);
    EXPECT_FALSE(m_device.IsCompressedFilteringOk());
}

// ---- Texture filter levels ----------------------------------------------------------------------

TEST_F(RenderDeviceTest, FilterLevelsSetPointOrLinearFiltersOnFourSamplers)
{
    CreateWindowedDevice();
    ASSERT_EQ(m_device.SetTextureFilterLevel(0), kDeviceOk);
    EXPECT_EQ(Log().GetTexts(EGraphicsCall_SetSamplerState), FilterCalls(ETextureFilter_Point, ETextureFilter_Point));
    Log().Clear();
    ASSERT_EQ(m_device.SetTextureFilterLevel(2), kDeviceOk);
    EXPECT_EQ(Log().GetTexts(EGraphicsCall_SetSamplerState), FilterCalls(ETextureFilter_Linear, ETextureFilter_Linear));
    Log().Clear();

    EXPECT_EQ(m_device.SetTextureFilterLevel(3), kDeviceFail);
    // Level 3 is refused before a sampler is touched, yet GetTextureFilterLevel returns it; a
    // caller must go by the result to know whether the filters changed.
    EXPECT_EQ(Log().Count(EGraphicsCall_SetSamplerState), 0u);
    EXPECT_EQ(m_device.GetTextureFilterLevel(), 3u);
}

// ---- Shader capabilities ------------------------------------------------------------------------

struct ShaderCase
{
    const char* m_name;
    uint32_t m_vertexShader;
    uint32_t m_pixelShader;
    // Needs both versions to be at least 1.1: vertex 2.0 with pixel 1.0 fails although the vertex
    // side is well above.
    bool m_passes;
    // Counted apart from m_passes: vertex 1.0 with pixel 1.4 fails but still counts one level, no
    // shaders count none, and 3.0 stops at two.
    uint32_t m_levelCount;
};

class RenderDeviceShaderTest : public RenderDeviceTest, public testing::WithParamInterface<ShaderCase>
{
};

TEST_P(RenderDeviceShaderTest, NeedsShaders11AndCountsLevelsUpToTwo)
{
    Adapter().m_caps.m_vertexShaderVersion = GetParam().m_vertexShader;
    Adapter().m_caps.m_pixelShaderVersion = GetParam().m_pixelShader;
    CreateWindowedDevice();
    EXPECT_EQ(m_device.CheckShaderCaps(), GetParam().m_passes ? kDeviceOk : kDeviceFail);
    EXPECT_EQ(m_device.GetShaderLevelCount(), GetParam().m_levelCount);
}

INSTANTIATE_TEST_SUITE_P(
    ShaderModels, RenderDeviceShaderTest,
    testing::Values(ShaderCase{"Both11", VertexShaderVersion(1, 1), PixelShaderVersion(1, 1), true, 1},
                    ShaderCase{"Vertex10", VertexShaderVersion(1, 0), PixelShaderVersion(1, 4), false, 1},
                    ShaderCase{"Pixel10", VertexShaderVersion(2, 0), PixelShaderVersion(1, 0), false, 1},
                    ShaderCase{"Model2", VertexShaderVersion(2, 0), PixelShaderVersion(2, 0), true, 2},
                    ShaderCase{"Model3", VertexShaderVersion(3, 0), PixelShaderVersion(3, 0), true, 2},
                    ShaderCase{"NoShaders", 0, 0, false, 0}),
    [](const testing::TestParamInfo<ShaderCase>& entry) { return std::string(entry.param.m_name); });

// ---- Multisampling ------------------------------------------------------------------------------

struct MultisampleCase
{
    const char* m_name;
    std::vector<std::pair<EMultisampleType, uint32_t>> m_qualityLevels;   ///< types the adapter offers
    // Needs a type with a sample count: NonMaskable alone leaves it false, even though that type
    // is then reported as the best.
    bool m_available;
    EMultisampleType m_bestType;
    // Highest quality index, one less than the number of levels: 4 samples with 2 levels give 1,
    // NonMaskable with 8 gives 7.
    uint32_t m_bestQuality;
};

class RenderDeviceMultisampleTest : public RenderDeviceTest, public testing::WithParamInterface<MultisampleCase>
{
};

TEST_P(RenderDeviceMultisampleTest, BestMaskableTypeEnablesAntialiasing)
{
    // The default adapter already offers 4 samples, so the table is emptied first and only the
    // case's own entries count.
    Adapter().m_multisampleQualityLevels = {};
    for (const auto& [type, levels] : GetParam().m_qualityLevels)
        Adapter().m_multisampleQualityLevels[type] = levels;
    CreateWindowedDevice();

    EXPECT_EQ(m_device.DetectMultisampling(), GetParam().m_available ? kDeviceOk : kDeviceFail);
    EXPECT_EQ(m_device.SupportsAntialiasing(), GetParam().m_available);
    // More samples beat more levels: in FourSamples, 4 samples with 2 levels win over 2 samples
    // with 3.
    EXPECT_EQ(m_device.GetMaxMultisampleType(), GetParam().m_bestType);
    EXPECT_EQ(m_device.GetMaxMultisampleQuality(), GetParam().m_bestQuality);

    // Taken as a copy, so that a refused request can be shown to have left the parameters alone.
    const PresentParameters before = m_device.GetPresentParameters();
    const DeviceResult result = m_device.SetAntialiasing(true);
    if (GetParam().m_available)
    {
        EXPECT_EQ(result, kDeviceOk);
        EXPECT_EQ(m_device.GetPresentParameters().m_multisampleType, GetParam().m_bestType);
        EXPECT_EQ(m_device.GetPresentParameters().m_multisampleQuality, GetParam().m_bestQuality);
        // Switching on edits the parameters and marks a reset; the device itself changes at the
        // next Present. The render state goes to the state cache's listener as a request.
        EXPECT_TRUE(m_device.IsResetPending());
        EXPECT_EQ(m_clientLog, (std::vector<std::string>{"StateCache request 161=1"}));
    }
    else
    {
        EXPECT_EQ(result, kDeviceFail);
        EXPECT_EQ(m_device.GetPresentParameters(), before);
        EXPECT_FALSE(m_device.IsResetPending());
        EXPECT_TRUE(m_clientLog.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    MultisampleTypes, RenderDeviceMultisampleTest,
    testing::Values(
        MultisampleCase{"FourSamples",
                        {{EMultisampleType_None, 1}, {EMultisampleType_NonMaskable, 4}, {EMultisampleType_2Samples, 3},
                         {EMultisampleType_4Samples, 2}},
                        true, EMultisampleType_4Samples, 1},
        MultisampleCase{"SixteenSamples", {{EMultisampleType_None, 1}, {EMultisampleType_16Samples, 1}}, true,
                        EMultisampleType_16Samples, 0},
        MultisampleCase{"OnlyNonMaskable", {{EMultisampleType_None, 1}, {EMultisampleType_NonMaskable, 8}}, false,
                        EMultisampleType_NonMaskable, 7},
        MultisampleCase{"None", {{EMultisampleType_None, 1}}, false, EMultisampleType_None, 0}),
    [](const testing::TestParamInfo<MultisampleCase>& entry) { return std::string(entry.param.m_name); });

TEST_F(RenderDeviceTest, AntialiasingOffGoesBackToNoMultisampling)
{
    CreateWindowedDevice();
    // Detection comes first, since it finds the type that SetAntialiasing(true) puts into the
    // parameters.
    ASSERT_EQ(m_device.DetectMultisampling(), kDeviceOk);
    ASSERT_EQ(m_device.SetAntialiasing(true), kDeviceOk);
    m_device.Present();
    EXPECT_EQ(NullDevice().GetPresentParameters().m_multisampleType, EMultisampleType_4Samples);

    ASSERT_EQ(m_device.SetAntialiasing(false), kDeviceOk);
    m_device.Present();
    // Each switch costs one reset at its own Present, two in all; switching off has to clear the
    // quality as well as the type.
    EXPECT_EQ(NullDevice().GetPresentParameters().m_multisampleType, EMultisampleType_None);
    EXPECT_EQ(NullDevice().GetPresentParameters().m_multisampleQuality, 0u);
    EXPECT_EQ(NullDevice().GetResetCount(), 2u);
}
