#include "DisplayModeTestGraphics.h"

#include "render/device/AdapterList.h"

#include <gtest/gtest.h>

namespace
{
class AdapterListTest : public testing::Test
{
protected:
    DisplayModeTestGraphics m_graphics;
    AdapterList m_adapters;
};
}

TEST_F(AdapterListTest, ModesAreStoredFormatByFormatWithTheFormatsThatHaveThem)
{
    m_graphics.m_modes = {
        {800, 600, 60, EFormat_X8R8G8B8}, {640, 480, 60, EFormat_R5G6B5},   {1024, 768, 60, EFormat_X8R8G8B8},
        {640, 480, 60, EFormat_L8},       {640, 480, 75, EFormat_A2R10G10B10},
    };
    ASSERT_EQ(m_adapters.Build(m_graphics), kDeviceOk);
    EXPECT_TRUE(m_adapters.IsBuilt());
    ASSERT_EQ(m_adapters.GetAdapterCount(), 1u);
    EXPECT_STREQ(m_adapters.GetDescription(0), "Adapter 0");

    // Formats 22, 23 and 35 in that order; luminance is no display format.
    ASSERT_EQ(m_adapters.GetModeCount(0), 4u);
    DisplayMode mode;
    // Mode indexes follow the stored order, not the order given above: the two X8R8G8B8 modes take
    // 0 and 1, R5G6B5 takes 2 and A2R10G10B10 takes 3. Index 4 is therefore one past the end.
    ASSERT_EQ(m_adapters.GetMode(0, 0, mode), kDeviceOk);
    EXPECT_EQ(mode, (DisplayMode{800, 600, 60, EFormat_X8R8G8B8}));
    ASSERT_EQ(m_adapters.GetMode(0, 2, mode), kDeviceOk);
    EXPECT_EQ(mode, (DisplayMode{640, 480, 60, EFormat_R5G6B5}));
    EXPECT_EQ(m_adapters.GetMode(0, 4, mode), kDeviceFail);
    EXPECT_EQ(m_adapters.GetMode(1, 0, mode), kDeviceFail);

    EXPECT_TRUE(m_adapters.HasFormat(0, EFormat_X8R8G8B8));
    EXPECT_TRUE(m_adapters.HasFormat(0, EFormat_A2R10G10B10));
    EXPECT_FALSE(m_adapters.HasFormat(0, EFormat_A8R8G8B8));
    EXPECT_FALSE(m_adapters.HasFormat(0, EFormat_L8));

    EXPECT_EQ(m_adapters.FindMode(0, DisplayMode{1024, 768, 60, EFormat_X8R8G8B8}), 1);
    EXPECT_EQ(m_adapters.FindMode(0, DisplayMode{1024, 768, 75, EFormat_X8R8G8B8}), -1);
    EXPECT_EQ(m_adapters.FindMode(0, DisplayMode{640, 480, 60, EFormat_L8}), -1);
}

TEST_F(AdapterListTest, AnAdapterKeepsItsFirst500Modes)
{
    // Widths differ by one, so a mode's index is its width less 640. Index 499 is the last one
    // kept and 500 the first one dropped.
    for (uint32_t index = 0; index < 600; ++index)
        m_graphics.m_modes.push_back(DisplayMode{640 + index, 480, 60, EFormat_X8R8G8B8});
    ASSERT_EQ(m_adapters.Build(m_graphics), kDeviceOk);
    ASSERT_EQ(m_adapters.GetModeCount(0), AdapterList::kMaxModesPerAdapter);
    EXPECT_EQ(m_adapters.FindMode(0, DisplayMode{640 + 499, 480, 60, EFormat_X8R8G8B8}), 499);
    EXPECT_EQ(m_adapters.FindMode(0, DisplayMode{640 + 500, 480, 60, EFormat_X8R8G8B8}), -1);
}

TEST_F(AdapterListTest, EnumerationErrorEndsTheListAtThatAdapter)
{
    m_graphics.m_modes = {{800, 600, 60, EFormat_X8R8G8B8}};
    m_graphics.m_adapterCount = 3;
    // Adapter 0 is read before the error, so it stays in the list with its mode even though
    // IsBuilt answers false.
    m_graphics.m_failingAdapter = 1;
    EXPECT_EQ(m_adapters.Build(m_graphics), kDeviceNotAvailable);
    EXPECT_FALSE(m_adapters.IsBuilt());
    ASSERT_EQ(m_adapters.GetAdapterCount(), 1u);
    EXPECT_EQ(m_adapters.GetModeCount(0), 1u);
}

TEST_F(AdapterListTest, IdentifierOfAnAdapterNotReadIsAskedOfTheHost)
{
    ASSERT_EQ(m_adapters.Build(m_graphics), kDeviceOk);
    AdapterIdentifier identifier;
    // Adapter 4 lies past the end of the list, yet its identifier still comes back, while
    // GetDescription gives an empty string. Before Build even adapter 0 fails.
    ASSERT_EQ(m_adapters.GetIdentifier(4, identifier), kDeviceOk);
    EXPECT_STREQ(identifier.m_description.data(), "Adapter 4");
    EXPECT_STREQ(m_adapters.GetDescription(4), "");

    AdapterList unbuilt;
    EXPECT_EQ(unbuilt.GetIdentifier(0, identifier), kDeviceFail);
    EXPECT_EQ(unbuilt.GetModeCount(0), 0u);
}
