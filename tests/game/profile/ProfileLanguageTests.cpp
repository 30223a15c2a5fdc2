// Applying the profile's settings reopens the kept text tables and the loaded menus' texts when the
// text language changed.
#include "core/platform/GameConfigScan.h"
#include "core/platform/PlatformService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "core/text/StringTableManager.h"
#include "game/codec/ProfileChecksums.h"
#include "game/codec/ProfileLayout.h"
#include "game/profile/PlayerProfile.h"
#include "platform/null/MemoryHostFileSystem.h"
#include "platform/null/NullParts.h"
#include "tests/support/FileSystemTestScope.h"
#include "tests/support/MenuTestSupport.h"
#include "tests/support/NullPlatformScope.h"
#include "tools/content/StringTableWriter.h"
#include "ui/MenuManager.h"
#include "ui/MenuPage.h"
#include "world/levels/LevelData.h"
#include "world/resident/TextTableSlots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Where the profile looks for the user configuration; the first test puts its file here, while the
// second leaves its file system empty and starts from the defaults.
const std::string kLanguageConfigPath = "/home/player/Documents/My Games/Tamsol Pelorand/Config.QVRUser";

// Stands in for the kept text tables and notes each language it is told, in order, without
// reloading anything.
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
    // Registered before the profile is made, because Initialise itself applies the settings and
    // tells the tables. The inner scope below ends the profile before the service is withdrawn.
    SetService<TextTableSlots>(EService_TextTableSlots, &slots);
    {
        PlayerProfile profile(&files);
        std::vector<uint8_t> config(profile.GetDefaultSettings(), profile.GetDefaultSettings() + 3320);
        config[SettingsLayout::kTextLanguage] = 2;
        // Stored after the language byte is changed, so that the checksum matches the bytes in the
        // file.
        StoreU32(config.data(), 0, ComputeUserConfigChecksum(config.data(), 3320));
        ASSERT_TRUE(files.AddFile(kLanguageConfigPath, config));
        profile.Initialise();
    }
    SetService<TextTableSlots>(EService_TextTableSlots, nullptr);
    LevelData::Get().Reset();
    // Stops the test here when no call came, since back() on an empty vector is undefined.
    ASSERT_FALSE(slots.m_languages.empty());
    // Only the last call counts; the tables may hear of another language before the stored one is
    // applied.
    EXPECT_EQ(slots.m_languages.back(), 2);
}

namespace
{
/// One screen with one text: "Sound" in English, "Son" in French.
constexpr const char* kSoundMenu = R"(design 640 480
string 0 ENG Sound
string 0 FRE Son
screen Main
  text 0.1 0.1 0.8 0.1 text=0
)";

/// The menu's layout and its English and French string tables in the game folder.
void PutSoundMenu(FileSystemTestScope& scope)
{
    std::string error;
    MenuSource source;
    std::vector<uint8_t> file;
    // A failed ASSERT leaves only this helper, not the test that called it, which is why the
    // caller asks HasFatalFailure afterwards.
    ASSERT_TRUE(MenuTest::WriteMenuFromText(kSoundMenu, source, file, error)) << error;
    scope.Put("TERRITORY/AMERICAS/GUI/SOUND.MEC", file);
    // The index picks the string list and the folder names its place: list 0 holds the English
    // texts and list 1 the French. Both tables share one file name, so the folder alone decides
    // the language.
    for (const auto& [index, folder] : {std::pair{0, "ENGLISH"}, std::pair{1, "FRENCH"}})
    {
        std::vector<uint8_t> table;
        ASSERT_TRUE(StringTableWriter::Write(source.m_strings[size_t(index)], table, error)) << error;
        scope.Put(std::string("TERRITORY/AMERICAS/LOCALE/") + folder + "/GUI/SOUND.TXT", table);
    }
}

/// The texts the open menu draws, read from the string tables the way the text renderer does.
std::vector<std::u16string> DrawnTexts(MenuManager& menus, const StringTableManager& strings)
{
    MenuTest::RecordingTarget target;
    menus.Draw(target);
    std::vector<std::u16string> texts;
    // A draw carries a table and a text id, not characters. The lookup happens here, so the result
    // shows what the string tables hold at this moment.
    for (const MenuTextDraw& text : target.m_texts)
        texts.emplace_back(strings.GetString(text.m_table, text.m_textId));
    return texts;
}
} // namespace

TEST(ProfileLanguage, AcceptingANewTextLanguageRedrawsTheOpenMenuInIt)
{
    LevelData::Get().Reset();
    FileSystemTestScope scope(EPlatformBackend_Null);
    ASSERT_TRUE(scope.IsReady());
    PutSoundMenu(scope);
    if (testing::Test::HasFatalFailure())
        return;
    PlatformService platform;
    GameConfigScan offered;
    // With only these two text languages on offer, one step from English has to land on French.
    offered.m_textLanguages[ELanguage_English] = offered.m_textLanguages[ELanguage_French] = true;
    offered.m_audioLanguages[ELanguage_English] = true;
    platform.ApplyGameConfig(&offered);
    SetService<PlatformService>(EService_PlatformService, &platform);
    StringTableManager strings;
    SetService<StringTableManager>(EService_StringTableManager, &strings);
    MenuTest::ServiceScope services;
    {
        MenuTest::HeldInputs inputs; // outlives the menus, whose page reads it to the end
        MenuManager menus;
        SetService<MenuManager>(EService_MenuManager, &menus);
        menus.Page().SetInputs(&inputs);
        EXPECT_TRUE(menus.LoadMenu("GUI\\SOUND", 3, false));
        // The game runs the loads' jobs each frame.
        const auto runJobs = [&services] {
            // Stops after 100 frames, so a load that never finishes fails the check that follows
            // instead of hanging the test.
            for (int frame = 0; frame < 100 && !services.m_jobs.IsIdle(); ++frame)
                services.m_jobs.Run();
        };
        runJobs();
        EXPECT_TRUE(menus.IsLoaded(3));
        menus.OpenMenu(3);
        menus.Update(3);
        EXPECT_EQ(DrawnTexts(menus, strings), std::vector<std::u16string>{u"Sound"});

        MemoryHostFileSystem userFiles;
        PlayerProfile profile(&userFiles);
        profile.Initialise();
        // Initialise applies the settings too, but with the language unchanged the open menu must
        // keep its texts. No jobs are run before this check, so a needless reload would not be
        // hidden.
        EXPECT_EQ(DrawnTexts(menus, strings), std::vector<std::u16string>{u"Sound"}) << "the language stayed";
        // The language page sets the next offered language on the platform; accepting keeps it.
        profile.OnEvent("next_locale", "");
        // The step alone changes the language on the platform; the tables are left as they were
        // until the settings are accepted.
        EXPECT_EQ(DrawnTexts(menus, strings), std::vector<std::u16string>{u"Sound"}) << "not yet accepted";
        profile.OnEvent("settings_accept", "");
        // Accepting only starts the reload. The new tables arrive through the job queue, so the
        // jobs must run before the French text can be drawn.
        runJobs();
        EXPECT_EQ(platform.TextLanguage(), ELanguage_French);
        menus.Update(3);
        EXPECT_EQ(DrawnTexts(menus, strings), std::vector<std::u16string>{u"Son"});
        // Withdrawn while the menus still exist. The profile, declared after them, is destroyed
        // first at the end of this scope and then finds no menu service.
        SetService<MenuManager>(EService_MenuManager, nullptr);
    }
    SetService<StringTableManager>(EService_StringTableManager, nullptr);
    SetService<PlatformService>(EService_PlatformService, nullptr);
    LevelData::Get().Reset();
}
