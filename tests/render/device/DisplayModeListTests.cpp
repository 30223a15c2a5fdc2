/*
 * Checks how a DisplayModeList picks usable modes out of those an AdapterList has read. Data goes
 * from the modes set in m_graphics to m_adapters and from there to m_list, so the adapters must be
 * built before the list. A mode is kept for its size, its format and the host's answer about
 * render targets, and the global WindowedMode also has a say. Entries refer back to modes by
 * adapter and mode index.
 */
#include "DisplayModeTestGraphics.h"

#include "core/app/application/ApplicationGlobals.h"
#include "render/device/AdapterList.h"
#include "render/device/DisplayModeList.h"

#include <gtest/gtest.h>

namespace
{
constexpr uint32_t kMinWidth = 640;
constexpr uint32_t kMinHeight = 480;
constexpr uint32_t kMaxWidth = 1600;
constexpr uint32_t kMaxHeight = 1200;

class DisplayModeListTest : public testing::Test
{
protected:
    // WindowedMode is global and outlives the fixture, so a full-screen case would change the
    // tests after it. The destructor puts it back even when an assertion ends the test early.
    ~DisplayModeListTest() override { WindowedMode = true; }

    DeviceResult Build(const std::vector<DisplayMode>& modes)
    {
        m_graphics.m_modes = modes;
        // EXPECT is used because ASSERT needs a function that returns void. If this step fails,
        // the list is still built and its result returned.
        EXPECT_EQ(m_adapters.Build(m_graphics), kDeviceOk);
        return m_list.Build(0, kMinWidth, kMinHeight, kMaxWidth, kMaxHeight);
    }

    DisplayModeTestGraphics m_graphics;
    AdapterList m_adapters;
    // Must be declared after m_adapters, which it is constructed from. It sees later builds of the
    // adapters, so one list serves a whole test.
    DisplayModeList m_list{m_adapters};
};

struct AcceptanceCase
{
    const char* m_name;
    DisplayMode m_mode;
    bool m_windowed;
    // Makes the host refuse the mode's format as a display format for render targets, whatever the
    // mode's size.
    bool m_refusedAsTarget;
    bool m_accepted;
};

class DisplayModeAcceptanceTest : public DisplayModeListTest, public testing::WithParamInterface<AcceptanceCase>
{
};
}

TEST_P(DisplayModeAcceptanceTest, OnlyThirtyTwoBitTargetModesWithinTheBoundsAreListed)
{
    const AcceptanceCase& param = GetParam();
    WindowedMode = param.m_windowed;
    if (param.m_refusedAsTarget)
        m_graphics.m_refusedDisplayFormats.push_back(param.m_mode.m_format);

    const DeviceResult result = Build({param.m_mode});
    EXPECT_EQ(result, param.m_accepted ? kDeviceOk : kDeviceFail);
    // A list without entries reports kDeviceFail as its count, not 0, so a caller has to check for
    // that before using the number.
    EXPECT_EQ(m_list.GetCount(), param.m_accepted ? 1 : kDeviceFail);
    EXPECT_EQ(m_list.IsBuilt(), param.m_accepted);
}

// The bounds are inclusive: 640x480 and 1600x1200 pass, and each size case outside them misses by
// one texel on one side. The same ten-bit mode is refused in a window and accepted full screen,
// which is why the cases carry the window setting.
INSTANTIATE_TEST_SUITE_P(
    Modes, DisplayModeAcceptanceTest,
    testing::Values(AcceptanceCase{"A8R8G8B8", {800, 600, 60, EFormat_A8R8G8B8}, true, false, true},
                    AcceptanceCase{"X8R8G8B8", {800, 600, 60, EFormat_X8R8G8B8}, true, false, true},
                    AcceptanceCase{"R5G6B5", {800, 600, 60, EFormat_R5G6B5}, false, false, false},
                    AcceptanceCase{"TenBitWindowed", {800, 600, 60, EFormat_A2R10G10B10}, true, false, false},
                    AcceptanceCase{"TenBitFullScreen", {800, 600, 60, EFormat_A2R10G10B10}, false, false, true},
                    AcceptanceCase{"SmallestSize", {640, 480, 60, EFormat_X8R8G8B8}, true, false, true},
                    AcceptanceCase{"LargestSize", {1600, 1200, 60, EFormat_X8R8G8B8}, true, false, true},
                    AcceptanceCase{"TooNarrow", {639, 480, 60, EFormat_X8R8G8B8}, true, false, false},
                    AcceptanceCase{"TooWide", {1601, 1200, 60, EFormat_X8R8G8B8}, true, false, false},
                    AcceptanceCase{"TooShort", {800, 479, 60, EFormat_X8R8G8B8}, true, false, false},
                    AcceptanceCase{"TooTall", {800, 1201, 60, EFormat_X8R8G8B8}, true, false, false},
                    AcceptanceCase{"NotARenderTarget", {800, 600, 60, EFormat_X8R8G8B8}, true, true, false}),
    [](const testing::TestParamInfo<AcceptanceCase>& entry) { return std::string(entry.param.m_name); });

TEST_F(DisplayModeListTest, AsksWhetherThirtyTwoBitTargetsWorkOverTheModesFormat)
{
    ASSERT_EQ(Build({{800, 600, 60, EFormat_X8R8G8B8}, {640, 480, 60, EFormat_R5G6B5}}), kDeviceOk);
    ASSERT_EQ(m_graphics.m_formatChecks.size(), 1u);   // the 16-bit mode is refused before asking
    const DisplayModeTestGraphics::FormatCheck& check = m_graphics.m_formatChecks[0];
    EXPECT_EQ(check.m_adapter, 0u);
    // The mode's own format is passed as the adapter format, while the target format asked about
    // is A8R8G8B8, although the mode has no alpha.
    EXPECT_EQ(check.m_adapterFormat, EFormat_X8R8G8B8);
    EXPECT_EQ(check.m_usage, uint32_t(EUsage_RenderTarget));
    EXPECT_EQ(check.m_type, EResourceType_Surface);
    EXPECT_EQ(check.m_checkFormat, EFormat_A8R8G8B8);
}

TEST_F(DisplayModeListTest, KeepsTheFirst100AcceptedModesInEnumerationOrder)
{
    // The 300 modes stay below the 500 an adapter keeps, so the cut at 100 is the list's own. Half
    // of them are 16-bit and must not use up entries.
    std::vector<DisplayMode> modes;
    for (uint32_t index = 0; index < 150; ++index)
    {
        modes.push_back(DisplayMode{640 + index, 480, 60, EFormat_X8R8G8B8});
        modes.push_back(DisplayMode{640 + index, 480, 60, EFormat_R5G6B5});   // never listed
    }
    ASSERT_EQ(Build(modes), kDeviceOk);
    ASSERT_EQ(m_list.GetCount(), int32_t(DisplayModeList::kMaxEntries));
    // The adapter lists the 32-bit modes first, so entry i is adapter mode i.
    for (uint32_t index = 0; index < DisplayModeList::kMaxEntries; ++index)
    {
        ASSERT_EQ(m_list.GetEntry(index)->m_modeIndex, index);
        ASSERT_EQ(m_list.GetEntry(index)->m_adapter, 0u);
    }
    EXPECT_EQ(m_list.GetEntry(DisplayModeList::kMaxEntries), nullptr);
    DisplayMode mode;
    EXPECT_EQ(m_list.GetMode(DisplayModeList::kMaxEntries, mode), kDeviceFail);
    // Width 740 belongs to the 101st acceptable mode, the first one left out. The adapter still
    // has it, but the list does not find it.
    EXPECT_EQ(m_list.FindMode(0, DisplayMode{640 + 100, 480, 60, EFormat_X8R8G8B8}), kDeviceFail);
}

TEST_F(DisplayModeListTest, FindModeMatchesSizeRefreshAndFormatOfTheSameAdapter)
{
    ASSERT_EQ(Build({{800, 600, 60, EFormat_X8R8G8B8}, {1024, 768, 60, EFormat_X8R8G8B8},
                     {1024, 768, 75, EFormat_X8R8G8B8}, {1024, 768, 60, EFormat_A8R8G8B8}}),
              kDeviceOk);
    // A8R8G8B8 (21) is enumerated before X8R8G8B8 (22).
    EXPECT_EQ(m_list.FindMode(0, DisplayMode{1024, 768, 60, EFormat_A8R8G8B8}), 0);
    // The X8R8G8B8 modes keep their given order after the A8R8G8B8 one: 800x600 is entry 1, then
    // 1024x768 at 60 Hz is 2 and at 75 Hz is 3.
    EXPECT_EQ(m_list.FindMode(0, DisplayMode{1024, 768, 60, EFormat_X8R8G8B8}), 2);
    EXPECT_EQ(m_list.FindMode(0, DisplayMode{1024, 768, 75, EFormat_X8R8G8B8}), 3);
    EXPECT_EQ(m_list.FindMode(0, DisplayMode{1024, 768, 70, EFormat_X8R8G8B8}), kDeviceFail);
    EXPECT_EQ(m_list.FindMode(1, DisplayMode{1024, 768, 60, EFormat_X8R8G8B8}), kDeviceFail);

    DisplayMode mode;
    ASSERT_EQ(m_list.GetMode(3, mode), kDeviceOk);
    EXPECT_EQ(mode, (DisplayMode{1024, 768, 75, EFormat_X8R8G8B8}));
}

TEST_F(DisplayModeListTest, RebuildingReplacesTheList)
{
    ASSERT_EQ(Build({{800, 600, 60, EFormat_X8R8G8B8}, {1024, 768, 60, EFormat_X8R8G8B8}}), kDeviceOk);
    ASSERT_EQ(m_list.GetCount(), 2);
    // The adapters are not read again; the list goes back over the modes they hold with new
    // bounds. Only 1024x768 lies between 1000x700 and 1100x800.
    ASSERT_EQ(m_list.Build(0, 1000, 700, 1100, 800), kDeviceOk);
    EXPECT_EQ(m_list.GetCount(), 1);
    // No mode fits these bounds. The failed build also drops the entry from the build before, so
    // no stale modes remain.
    EXPECT_EQ(m_list.Build(0, 2000, 2000, 3000, 3000), kDeviceFail);
    EXPECT_EQ(m_list.GetCount(), kDeviceFail);
}

TEST_F(DisplayModeListTest, NothingIsListedBeforeTheAdaptersAreRead)
{
    EXPECT_EQ(m_list.Build(0, kMinWidth, kMinHeight, kMaxWidth, kMaxHeight), kDeviceFail);
    ASSERT_EQ(Build({{800, 600, 60, EFormat_X8R8G8B8}}), kDeviceOk);
    // The adapters are read by now, but adapter 3 is not among them, so the build fails for the
    // index alone.
    EXPECT_EQ(m_list.Build(3, kMinWidth, kMinHeight, kMaxWidth, kMaxHeight), kDeviceFail);
}
