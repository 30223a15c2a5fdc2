/*
 * Checks the static render settings: their load values, plain set and get, and the two setters
 * with side effects. A new shader level is copied to the effect level and makes the installed
 * selector choose techniques again, while the normal-map switch rewrites the component mask. The
 * settings outlive a test, so the fixture restores them before and after it.
 */
#include "render/device/RenderSettings.h"

#include <gtest/gtest.h>

namespace
{
/// Counts how often the effects are asked to choose their techniques again.
class CountingSelector final : public EffectTechniqueSelector
{
public:
    void ReselectTechniques() override { ++m_calls; }
    int m_calls = 0;
};

class RenderSettingsTest : public testing::Test
{
protected:
    // Restoring comes before the selector is installed, so m_calls starts at 0 whatever the
    // restore does.
    RenderSettingsTest()
    {
        RenderSettings::RestoreLoadValues();
        RenderSettings::SetTechniqueSelector(&m_selector);
    }
    ~RenderSettingsTest() override
    {
        // The selector is a member of the fixture, so the settings must drop its pointer before it
        // is destroyed.
        RenderSettings::SetTechniqueSelector(nullptr);
        RenderSettings::RestoreLoadValues();
    }

    CountingSelector m_selector;
};
}

TEST_F(RenderSettingsTest, SettingsHoldTheirLoadValues)
{
    EXPECT_EQ(RenderSettings::GetShaderLevel(), 9999u);
    EXPECT_EQ(RenderSettings::GetEffectShaderLevel(), 3u);
    EXPECT_TRUE(RenderSettings::GetShadowsEnabled());
    EXPECT_TRUE(RenderSettings::GetNormalMapsEnabled());
    EXPECT_EQ(RenderSettings::GetComponentMask(), ~uint64_t(0));
    EXPECT_EQ(RenderSettings::GetMaxTextureSize(), 2048u);
}

TEST_F(RenderSettingsTest, NewShaderLevelBecomesTheEffectLevelAndReselectsTechniquesOnce)
{
    RenderSettings::SetShaderLevel(2);
    EXPECT_EQ(RenderSettings::GetShaderLevel(), 2u);
    EXPECT_EQ(RenderSettings::GetEffectShaderLevel(), 2u);
    EXPECT_EQ(m_selector.m_calls, 1);

    RenderSettings::SetShaderLevel(1);
    EXPECT_EQ(RenderSettings::GetEffectShaderLevel(), 1u);
    EXPECT_EQ(m_selector.m_calls, 2);
}

TEST_F(RenderSettingsTest, SameShaderLevelDoesNotWalkTheEffects)
{
    RenderSettings::SetShaderLevel(2);
    RenderSettings::SetShaderLevel(2);
    EXPECT_EQ(m_selector.m_calls, 1);

    // The level at load time counts as stored too.
    RenderSettings::RestoreLoadValues();
    // The load level equals kShaderLevelNotSet, so this write changes nothing: the effect level
    // stays 3 and does not become 9999.
    RenderSettings::SetShaderLevel(RenderSettings::kShaderLevelNotSet);
    EXPECT_EQ(m_selector.m_calls, 1);
    EXPECT_EQ(RenderSettings::GetEffectShaderLevel(), 3u);
}

TEST_F(RenderSettingsTest, NormalMapSwitchRewritesTheComponentMask)
{
    RenderSettings::SetNormalMapsEnabled(false);
    EXPECT_FALSE(RenderSettings::GetNormalMapsEnabled());
    // Bit 12 alone is cleared; the other 63 stay set.
    EXPECT_EQ(RenderSettings::GetComponentMask(), ~uint64_t(0x1000));

    RenderSettings::SetNormalMapsEnabled(true);
    EXPECT_EQ(RenderSettings::GetComponentMask(), ~uint64_t(0));
}

TEST_F(RenderSettingsTest, PlainSettingsKeepWhatIsWritten)
{
    RenderSettings::SetShadowsEnabled(false);
    RenderSettings::SetMaxTextureSize(512);
    RenderSettings::SetComponentMask(0x55);
    EXPECT_FALSE(RenderSettings::GetShadowsEnabled());
    EXPECT_EQ(RenderSettings::GetMaxTextureSize(), 512u);
    EXPECT_EQ(RenderSettings::GetComponentMask(), 0x55u);
}
