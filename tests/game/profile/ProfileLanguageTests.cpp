// Applying the profile's settings reopens the kept text tables when the text language changed.
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "game/codec/ProfileChecksums.h"
#include "game/codec/ProfileLayout.h"
#include "game/profile/PlayerProfile.h"
#include "platform/null/MemoryHostFileSystem.h"
#include "platform/null/NullParts.h"
#include "tests/support/NullPlatformScope.h"
#include "world/levels/LevelData.h"
#include "world/resident/TextTableSlots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
const std::string kLanguageConfigPath = "/home/player/Documents/My Games/Tamsol Pelorand/Config.QVRUser";

class LanguageTestSlots final : public TextTableSlots
{
public:
    void ReloadOnLanguageChange(int language) override { m_languages.push_back(language); }
    std::vector<int> m_languages;
};
} // namespace

TEST(ProfileLanguage, ApplyingTheSettingsTellsTheTextTablesTheTextLanguage)
{
    LevelData::Get().Reset();
    NullPlatformScope platform{MakeNullParts()};
    MemoryHostFileSystem files;
    LanguageTestSlots slots;
    SetService<TextTableSlots>(EService_TextTableSlots, &slots);
    {
        PlayerProfile profile(&files);
        std::vector<uint8_t> config(profile.GetDefaultSettings(), profile.GetDefaultSettings() + 3320);
        config[SettingsLayout::kTextLanguage] = 2;
        StoreU32(config.data(), 0, ComputeUserConfigChecksum(config.data(), 3320));
        ASSERT_TRUE(files.AddFile(kLanguageConfigPath, config));
        profile.Initialise();
    }
    SetService<TextTableSlots>(EService_TextTableSlots, nullptr);
    LevelData::Get().Reset();
    ASSERT_FALSE(slots.m_languages.empty());
    EXPECT_EQ(slots.m_languages.back(), 2);
}
