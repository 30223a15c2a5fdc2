#include "tests/render/device/HandlePoolsTestDevice.h"

#include "platform/null/NullDeviceTexture.h"
#include "render/resources/GeneratedTextures.h"
#include "render/effects/ResourceRegistry.h"
#include "render/resources/SharedTextureTable.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
/// The shared texture table made on the null device: the mask is its slot 7.
class RadialFalloffTest : public GpuDeviceTest
{
protected:
    void SetUp() override { ASSERT_TRUE(m_table.Initialise()); }

    GpuTexture* Slot(uint32_t slot) { return Pools().GetTexture(m_table.GetSlotTexture(slot)); }
    /// The texel at (column, row) of level 0.
    static uint32_t Texel(const NullDeviceTexture& texture, uint32_t column, uint32_t row)
    {
        const std::span<const uint8_t> bytes = texture.GetLevelBytes(0);
        uint32_t texel = 0;
        std::memcpy(&texel, bytes.data() + size_t(row) * texture.GetLevelPitch(0) + size_t(column) * 4, sizeof(texel));
        return texel;
    }

    ResourceRegistry m_registry;
    SharedTextureTable m_table{m_registry};
};

TEST_F(RadialFalloffTest, TheSharedMaskRisesFromTransparentToOpaque)
{
    GpuTexture* texture = Slot(ESharedTexture_RadialFalloff);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->GetTexture(), nullptr);
    const auto& mask = static_cast<const NullDeviceTexture&>(*texture->GetTexture());

    struct Case
    {
        uint32_t m_column;
        uint32_t m_row;
        uint32_t m_alpha;
    };
    const Case cases[] = {
        {64, 64, 0},     // the centre
        {0, 64, 255},    // half the size away: opaque
        {96, 64, 0},     // a quarter away: where the rise starts
        {112, 64, 127},  // half-way up the rise
        {64, 112, 127},  // the same along the other axis
        {16, 64, 127},
        {0, 0, 255},     // corners lie beyond the rise
        {127, 127, 255},
    };
    for (const Case& c : cases)
    {
        // Colour is 0; the alpha carries the mask.
        EXPECT_EQ(Texel(mask, c.m_column, c.m_row), c.m_alpha << 24) << c.m_column << ", " << c.m_row;
        EXPECT_EQ(GeneratedTextures::RadialFalloffAlpha(c.m_row, c.m_column, 1.0f), c.m_alpha);
    }
}

TEST_F(RadialFalloffTest, OnlyAMaskSizedColourTextureIsWritten)
{
    struct Case
    {
        uint32_t m_slot;
        uint8_t m_firstByte;   ///< what the slot holds, left as it is
    };
    const Case cases[] = {
        {ESharedTexture_White, 255},     // 1 x 1
        {ESharedTexture_Luminance, 0},   // 512 x 512, and no alpha
    };
    for (const Case& c : cases)
    {
        GpuTexture* texture = Slot(c.m_slot);
        ASSERT_NE(texture, nullptr);
        EXPECT_FALSE(GeneratedTextures::WriteRadialFalloff(*texture, 1.0f)) << c.m_slot;
        const auto& device = static_cast<const NullDeviceTexture&>(*texture->GetTexture());
        EXPECT_FALSE(device.IsLevelLocked(0));
        EXPECT_EQ(device.GetLevelBytes(0)[0], c.m_firstByte);
    }
    // The placeholder has no device texture to write.
    EXPECT_FALSE(GeneratedTextures::WriteRadialFalloff(*Slot(ESharedTexture_Placeholder), 1.0f));
}
}
