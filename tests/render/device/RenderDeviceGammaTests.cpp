/*
 * Checks the gamma ramp formula alone, without a device or platform. Entry n holds (n + 1) / 256
 * raised to the channel's exponent, times 65535, cut down to a whole number and limited to 65535.
 */
#include "render/device/RenderDevice.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(RenderDeviceGamma, ExponentOneIsTheIdentityRampStartingAt255)
{
    const GammaRamp ramp = RenderDevice::BuildGammaRamp(1.0f, 1.0f, 1.0f);
    EXPECT_EQ(ramp.m_red[0], 255);
    EXPECT_EQ(ramp.m_red[255], 65535);
    for (uint32_t entry = 0; entry < kGammaRampEntries; ++entry)
    {
        // Entry 0 gives 65535 / 256 = 255 and entry 255 gives 65535.
        const auto expected = uint16_t((entry + 1) * 65535u / 256u);
        ASSERT_EQ(ramp.m_red[entry], expected) << "entry " << entry;
        ASSERT_EQ(ramp.m_green[entry], expected);
        ASSERT_EQ(ramp.m_blue[entry], expected);
    }
}

TEST(RenderDeviceGamma, EachChannelFollowsItsOwnExponent)
{
    const GammaRamp ramp = RenderDevice::BuildGammaRamp(0.5f, 2.0f, 2.5f);
    // Entry 63 is x = 1/4: 0.5, 0.0625 and 0.03125 of full scale.
    EXPECT_EQ(ramp.m_red[63], 32767);
    EXPECT_EQ(ramp.m_green[63], 4095);
    EXPECT_EQ(ramp.m_blue[63], 2047);
    // Entry 0 is (1/256)^e, not 0.
    EXPECT_EQ(ramp.m_red[0], 4095);
    // 65535 / 65536 falls just short of 1 and is cut to 0.
    EXPECT_EQ(ramp.m_green[0], 0);
    for (const auto* channel : {&ramp.m_red, &ramp.m_green, &ramp.m_blue})
    {
        EXPECT_EQ((*channel)[255], 65535);
        for (uint32_t entry = 1; entry < kGammaRampEntries; ++entry)
            ASSERT_GE((*channel)[entry], (*channel)[entry - 1]);
    }
}

TEST(RenderDeviceGamma, ExponentsBelowZeroOrNotANumberAreLimitedToFullScale)
{
    const GammaRamp ramp = RenderDevice::BuildGammaRamp(-1.0f, std::nanf(""), 1.0f);
    // 1/256 to the power -1 is 256 times full scale, which must be limited before it is stored in
    // 16 bits.
    EXPECT_EQ(ramp.m_red[0], 65535);
    EXPECT_EQ(ramp.m_green[100], 65535);
}
