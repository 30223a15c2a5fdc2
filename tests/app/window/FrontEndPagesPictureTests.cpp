// The front end's pages as a new player meets them, booted on SDL and OpenGL with the demo's films,
// one game tick a frame, on the player's keys only: the legal notice's three lines, the name page's
// prompt and the name typed on it, and, after quitting play to the title, the load list's line of
// that save with its name and its description each in its own place. A second boot finds the save
// damaged (random bytes 25,000 bytes in) and shows the damaged-save page's text and its Continue.
// On the way, the pause menu's "Options" shows the options list, and Escape leaves it for the pause
// menu again.
// These pages stand on a full-screen picture: each text is read off the picture glyph by glyph.
#include "platform/ffmpeg/FfmpegVideoSystem.h"
#include "tests/support/app/MenuGlyphReading.h"
#include "tests/support/app/MenuPicture.h"
#include "tests/support/app/PictureRunScript.h"
#include "tests/support/app/ProgressSave.h"
#include "tests/support/app/TitleStart.h"
#include "tests/support/gl/RendererPictureFixture.h"
#include "tools/content/DemoLevelData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace FrontEndPagesPicture
{
/// The labels' ink: the white of a text on the page's dark picture...
bool IsWhiteInk(const PresentedFrame& frame, uint32_t x, uint32_t y)
{
    const std::array<int, 3> rgb = PixelRgb(frame, x, y);
    return std::min({rgb[0], rgb[1], rgb[2]}) >= 200;
}
/// ...and the black of a focused line's text on its yellow bar.
bool IsBlackInk(const PresentedFrame& frame, uint32_t x, uint32_t y)
{
    const std::array<int, 3> rgb = PixelRgb(frame, x, y);
    return std::max({rgb[0], rgb[1], rgb[2]}) <= 40;
}

/// The boxes of data-src/GUI/FRONTEND.menu.
constexpr std::array<MenuTextBox, 3> kLegalBoxes = {
    {{0.1f, 0.3f, 0.8f, 0.08f}, {0.1f, 0.42f, 0.8f, 0.08f}, {0.1f, 0.54f, 0.8f, 0.08f}}};
constexpr MenuTextBox kNamePromptBox{0.2f, 0.33f, 0.6f, 0.06f};
constexpr MenuTextBox kTypedNameBox{0.11f, 0.43f, 0.3f, 0.03f};
constexpr MenuTextBox kFirstSaveNameBox{0.11f, 0.153f, 0.3f, 0.03f};
constexpr MenuTextBox kFirstSaveDescriptionBox{0.11f, 0.183f, 0.78f, 0.03f};
constexpr MenuTextBox kDamagedTextBox{0.2f, 0.35f, 0.6f, 0.1f};
constexpr MenuTextBox kContinueBox{0.32f, 0.51f, 0.36f, 0.06f};
/// The options list's first page (data-src/GUI/Options.menu): its title, its first (focused) and
/// second lines.
constexpr MenuTextBox kOptionsTitleBox{0.1f, 0.03f, 0.8f, 0.08f};
constexpr MenuTextBox kOptionsFirstBox{0.32f, 0.135f, 0.37f, 0.048f};
constexpr MenuTextBox kOptionsSecondBox{0.32f, 0.203f, 0.37f, 0.048f};
/// The pause menu's first page (data-src/GUI/PAUSETHEN.menu): the progress gauge's label.
constexpr MenuTextBox kProgressLabelBox{0.3f, 0.13f, 0.14f, 0.045f};

constexpr const char16_t* kLegalLines[] = {u"Tamsol: Pelorand is a work of fiction.",
                                           u"Any likeness to real people, places or cars is chance.",
                                           u"Drive with care on real roads."};

/// Where the damaged bytes go, and how many.
constexpr size_t kDamageOffset = 25000;
constexpr size_t kDamageLength = 64;

enum EPicture
{
    EPicture_Legal,
    EPicture_NameEntry,
    EPicture_LoadList,
    EPicture_Damaged,
    EPicture_PauseOptions,
    EPicture_Paused,
    EPicture_Count,
};

struct Seen
{
    std::array<MenuPictureSeen, EPicture_Count> m_pictures;
    std::array<std::vector<ExpectedMenuText>, EPicture_Count> m_white;
    std::array<std::vector<ExpectedMenuText>, EPicture_Count> m_black;
    std::vector<uint8_t> m_save;
    int m_legalTicks = 0;
    bool m_quitPosted = false;
};
Seen s_seen;
std::unique_ptr<SaveMenuWalk> s_walk;
MemoryHostFileSystem* s_files = nullptr;

/// The picture of the page now shown, with the texts it must read laid out as the game lays them.
void TakePicture(EPicture picture)
{
    auto& white = s_seen.m_white[picture];
    auto& black = s_seen.m_black[picture];
    switch (picture)
    {
    case EPicture_Legal:
        for (size_t line = 0; line < kLegalBoxes.size(); ++line)
            white.push_back(LayOutMenuText(kLegalLines[line], kLegalBoxes[line]));
        break;
    case EPicture_NameEntry:
        white = {LayOutMenuText(u"Type a name, Return accepts, Escape cancels:", kNamePromptBox),
                 LayOutMenuText(u"Newbie", kTypedNameBox)};
        break;
    case EPicture_LoadList:
        black = {LayOutMenuText(u"Newbie", kFirstSaveNameBox)};
        break;
    case EPicture_Damaged:
        white = {LayOutMenuText(u"The save is damaged or gone.", kDamagedTextBox)};
        black = {LayOutMenuText(u"Continue", kContinueBox)};
        break;
    case EPicture_PauseOptions:
        white = {LayOutMenuText(u"Options", kOptionsTitleBox), LayOutMenuText(u"Menu keys", kOptionsSecondBox)};
        black = {LayOutMenuText(u"Controller", kOptionsFirstBox)};
        break;
    case EPicture_Paused:
        white = {LayOutMenuText(u"Progress", kProgressLabelBox)};
        break;
    default:
        break;
    }
    TakeMenuPicture(s_seen.m_pictures[picture]);
}

/// The first run's walk: the title start into "Then", then Escape, "Options" (Down four times from
/// "Resume") and Escape back to the pause menu, "Quit" (Up from "Resume"), "Yes", and on the title
/// "Load", whose list is the last page.
std::vector<SaveMenuWalk::Step> NewSaveSteps()
{
    std::vector<SaveMenuWalk::Step> steps = TitleStartSteps(ETitleEra_Then, "Newbie");
    const std::vector<SaveMenuWalk::Step> backToLoad = {
        {"", SaveMenuWalk::kEscape},        {"MAIN", SaveMenuWalk::kDown},      {"MAIN", SaveMenuWalk::kDown},
        {"MAIN", SaveMenuWalk::kDown},      {"MAIN", SaveMenuWalk::kDown},      {"MAIN", SaveMenuWalk::kReturn},
        {"Main", SaveMenuWalk::kEscape},    {"MAIN", SaveMenuWalk::kUp},        {"MAIN", SaveMenuWalk::kReturn},
        {"PMQuest", SaveMenuWalk::kReturn}, {"TitleSc", SaveMenuWalk::kReturn}, {"LSD2", SaveMenuWalk::kEscape}};
    steps.insert(steps.end(), backToLoad.begin(), backToLoad.end());
    return steps;
}

/// The second run's walk: the title's "Load", the save's line, "Yes", and Continue on the page
/// that says the save is damaged.
std::vector<SaveMenuWalk::Step> DamagedSaveSteps()
{
    std::vector<SaveMenuWalk::Step> steps = TitleReachSteps();
    const std::vector<SaveMenuWalk::Step> load = {{"TitleSc", SaveMenuWalk::kReturn},
                                                  {"LSD2", SaveMenuWalk::kReturn},
                                                  {"LODyesno", SaveMenuWalk::kReturn},
                                                  {"Corrupt", SaveMenuWalk::kReturn}};
    steps.insert(steps.end(), load.begin(), load.end());
    return steps;
}

/// Each tick: walks the keys; the legal notice is pictured once it has stood a second.
class PagesScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        s_walk->Update();
        if (SaveMenuWalk::Screen() == "Legal" && ++s_seen.m_legalTicks == 120)
            TakePicture(EPicture_Legal);
        if (s_walk->Done())
            PostQuitOnce(s_seen.m_quitPosted);
    }
};

GlScriptRun TitleRun(const std::vector<uint8_t>& save)
{
    GlScriptRun run;
    run.m_secondsPerFrame = 1.0 / 120.0;
    run.m_frameLimit = "20000";
    run.m_changeParts = [](PlatformParts& parts) { parts.m_video = std::make_unique<FfmpegVideoSystem>(); };
    run.m_changeTree = [save](MemoryHostFileSystem& files) {
        s_files = &files;
        const std::string text = DemoLevelData::LevelListText();
        ASSERT_TRUE(files.AddFile(std::string(kDemoProgramFolder) + "Cities/Levels.txt",
                                  std::vector<uint8_t>(text.begin(), text.end())));
        if (!save.empty())
        {
            ASSERT_TRUE(files.AddFile(ProgressSavePath("Newbie"), save));
        }
    };
    return run;
}

void ExpectReads(EPicture picture, const char* name)
{
    const MenuPictureSeen& seen = s_seen.m_pictures[picture];
    ASSERT_TRUE(seen.m_taken) << name << " was not pictured";
    for (const ExpectedMenuText& text : s_seen.m_white[picture])
        EXPECT_TRUE(MenuTextReadsAs(seen, text, IsWhiteInk)) << name << ": \"" << NarrowMenuText(text.m_text) << "\"";
    for (const ExpectedMenuText& text : s_seen.m_black[picture])
        EXPECT_TRUE(MenuTextReadsAs(seen, text, IsBlackInk)) << name << ": \"" << NarrowMenuText(text.m_text) << "\"";
}

/// The black ink of the load list's description line, and how much of it strays into the name's
/// box above it.
int DescriptionInk(const MenuPictureSeen& seen, const MenuTextBox& box)
{
    const MenuPixelRect rect = MenuBoxToPixels(seen, box.m_x, box.m_y, box.m_width, box.m_height);
    int ink = 0;
    for (uint32_t y = rect.m_y0; y < rect.m_y1; ++y)
        for (uint32_t x = rect.m_x0; x < rect.m_x1; ++x)
            ink += IsBlackInk(seen.m_frame, x, y) ? 1 : 0;
    return ink;
}
} // namespace FrontEndPagesPicture

TEST(FrontEndPagesPicture, TheNoticeTheNamePageThePauseOptionsTheLoadListAndTheDamagedSavePageReadAsTheirTexts)
{
    using namespace FrontEndPagesPicture;
    s_seen = Seen{};
    s_walk = std::make_unique<SaveMenuWalk>(NewSaveSteps());
    s_walk->m_beforeKey = [](size_t step) {
        const std::string screen = SaveMenuWalk::Screen();
        if (screen == "NameEntr")
            TakePicture(EPicture_NameEntry);
        else if (screen == "Main")
            TakePicture(EPicture_PauseOptions);
        else if (screen == "MAIN" && !s_seen.m_pictures[EPicture_Paused].m_taken)
            TakePicture(EPicture_Paused);
        else if (screen == "LSD2")
        {
            TakePicture(EPicture_LoadList);
            if (s_files != nullptr)
                (void)s_files->GetFileBytes(ProgressSavePath("Newbie"), s_seen.m_save);
        }
        (void)step;
    };
    RunGlScript<PagesScript>(TitleRun({}));
    ASSERT_TRUE(s_seen.m_quitPosted) << "first run: step " << s_walk->NextStep() << ", pages " << s_walk->Pages();
    ExpectReads(EPicture_Legal, "the legal notice");
    ExpectReads(EPicture_NameEntry, "the name page");
    ExpectReads(EPicture_LoadList, "the load list");
    ExpectReads(EPicture_PauseOptions, "the options list opened from the pause menu");
    ExpectReads(EPicture_Paused, "the pause menu's progress gauge");
    // The description stands on its own line: ink in its box, none of it in the name's box (which
    // the name's reading above finds free of stray ink).
    EXPECT_GT(DescriptionInk(s_seen.m_pictures[EPicture_LoadList], kFirstSaveDescriptionBox), 20)
        << "the save's description is written under its name";

    // The same save, damaged, loaded from the title of a fresh boot.
    ASSERT_GT(s_seen.m_save.size(), kDamageOffset + kDamageLength) << "the new game wrote its save";
    std::vector<uint8_t> damaged = s_seen.m_save;
    std::mt19937 random(25000);
    for (size_t i = 0; i < kDamageLength; ++i)
        damaged[kDamageOffset + i] = uint8_t(random());
    s_seen.m_quitPosted = false;
    s_walk = std::make_unique<SaveMenuWalk>(DamagedSaveSteps());
    s_walk->m_beforeKey = [](size_t) {
        if (SaveMenuWalk::Screen() == "Corrupt")
            TakePicture(EPicture_Damaged);
    };
    RunGlScript<PagesScript>(TitleRun(damaged));
    s_files = nullptr;
    ASSERT_TRUE(s_seen.m_quitPosted) << "second run: step " << s_walk->NextStep() << ", pages " << s_walk->Pages();
    ExpectReads(EPicture_Damaged, "the damaged-save page");
    s_walk.reset();
}
