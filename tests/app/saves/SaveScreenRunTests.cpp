// The pause menu's save and load pages in play, driven by scripted keys on the null platform with
// the demo data and the saves in a memory Documents folder: Escape, Up onto "Save/Load", Return;
// "Save", Return on the empty line, typing "RUN1" and Return write the save and show "LSDok". Then
// "Load", Return on "RUN1" and "Yes" load it back and reload the level with the saved blocks.
#include "core/app/CompositeGameState.h"
#include "core/app/CountdownTimer.h"
#include "core/app/GameFlowFlags.h"
#include "core/files/SaveHeader.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "game/codec/ProfileLayout.h"
#include "game/codec/SavePayloadCheck.h"
#include "game/profile/PlayerProfile.h"
#include "game/session/SessionController.h"
#include "platform/null/MemoryHostFileSystem.h"
#include "platform/null/ScriptedKeyboardMouseDevice.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "ui/MenuManager.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
constexpr int kPauseMenu = 0;
constexpr uint8_t kScanEscape = 0x01;
constexpr uint8_t kScanReturn = 0x1C;
constexpr uint8_t kScanUp = 0xC8;
constexpr uint8_t kScanDown = 0xD0;
constexpr uint8_t kScanShift = 0x2A;
/// R, U, N, 1.
constexpr uint8_t kTypedName[] = {0x13, 0x16, 0x31, 0x02};
/// Ticks a page is left before the script presses a key on it: its intro takes no input.
constexpr int kSettle = 40;
const std::string kSavePath = "/home/player/Documents/My Games/Tamsol Pelorand/RUN1.QVRSave";

struct SaveRunSeen
{
    int m_phase = 0;
    int m_ticks = 0;
    int m_typed = 0;
    std::vector<std::string> m_pages;
    bool m_savedShowsOk = false;
    std::vector<uint8_t> m_saveFile;
    std::vector<uint8_t> m_savedBlocks;
    std::vector<uint8_t> m_blocksBeforeLoad;
    std::vector<uint8_t> m_blocksAfterReload;
    int32_t m_stepsBeforeSave = -1;
    int32_t m_firstStepsAfterLoad = -1;
    bool m_reloaded = false;
    bool m_quitPosted = false;
};
SaveRunSeen s_seen;

MenuManager& Menus() { return *GetService<MenuManager>(EService_MenuManager); }

std::string Screen()
{
    const char* const name = Menus().IsOpen(kPauseMenu) ? Menus().GetScreenName(kPauseMenu) : nullptr;
    return name != nullptr ? name : "";
}

SessionController* Session()
{
    const CompositeGameState* const play = GetCompositeState(EService_PlayState);
    if (play == nullptr || play->GetCurrentStateId() != EService_SessionController)
        return nullptr;
    return dynamic_cast<SessionController*>(GetService<GameState>(EService_SessionController));
}

void Key(uint8_t key, bool down)
{
    static_cast<ScriptedKeyboardMouseDevice&>(GetPlatform()->GetKeyboardMouse()).QueueKey(key, down);
}

std::vector<uint8_t> ProfileBlocks()
{
    PlayerProfile* const profile = GetService<PlayerProfile>(EService_PlayerProfile);
    uint32_t size = 0;
    const uint8_t* progress = profile->GetProgressBlock(size);
    std::vector<uint8_t> bytes(progress + 4, progress + ProgressLayout::kSize);    // the checksum word aside
    const uint8_t* garage = profile->GetGarageBlock(size);
    bytes.insert(bytes.end(), garage, garage + GarageLayout::kSize);
    return bytes;
}

/// Each phase waits for its page, lets it settle, then presses a key (let go on the next tick).
class SaveRunScript final : public CountdownTimer
{
public:
    void Update() override
    {
        CountdownTimer::Update();
        ++s_seen.m_ticks;
        for (uint8_t& key : m_held)
            if (key != 0)
                Key(key, false), key = 0;
        if (s_seen.m_pages.empty() || s_seen.m_pages.back() != Screen())
            s_seen.m_pages.push_back(Screen());
        SessionController* const session = Session();
        switch (s_seen.m_phase)
        {
        case 0:
            if (session != nullptr && session->GetWorldSteps() > 10)
                Press(kScanEscape);
            break;
        case 1:
            if (session != nullptr)
                s_seen.m_stepsBeforeSave = session->GetWorldSteps();
            PressOn("MAIN", kScanUp);    // onto "Save/Load", below "Options"
            break;
        case 2: PressOn("MAIN", kScanReturn); break;
        case 3: PressOn("LSD1", kScanDown); break;       // from "Load" onto "Save"
        case 4: PressOn("LSD1", kScanReturn); break;
        case 5: PressOn("LSD2", kScanReturn); break;     // the empty line: a new save
        case 6:                                          // the name, then Return
            if (Screen() == "NameEnt" && s_seen.m_ticks >= 4)
            {
                if (s_seen.m_typed < int(std::size(kTypedName)))
                {
                    const bool upper = s_seen.m_typed < 3;
                    if (upper)
                        Hold(kScanShift);
                    Hold(kTypedName[s_seen.m_typed++]);
                    s_seen.m_ticks = 0;
                }
                else
                    Press(kScanReturn);
            }
            break;
        case 7:
            if (Screen() == "LSDok" && s_seen.m_ticks >= kSettle)
            {
                s_seen.m_savedShowsOk = true;
                auto& files = static_cast<MemoryHostFileSystem&>(GetPlatform()->GetFileSystem());
                (void)files.GetFileBytes(kSavePath, s_seen.m_saveFile);
                s_seen.m_savedBlocks = ProfileBlocks();
                Press(kScanReturn);    // back to the first page
            }
            break;
        case 8: PressOn("LSD1", kScanReturn); break;     // "Load"
        case 9: PressOn("LSD2", kScanReturn); break;     // "RUN1"
        case 10:
            if (Screen() == "LODOyes" && s_seen.m_ticks >= kSettle)
            {
                // What play changed since the save goes back to the saved blocks.
                GetService<PlayerProfile>(EService_PlayerProfile)->SetMoney(12345);
                s_seen.m_blocksBeforeLoad = ProfileBlocks();
                Press(kScanReturn);    // "Yes"
            }
            break;
        case 11: PressOn("LSDok", kScanReturn); break;
        case 12:
            if (session != nullptr && s_seen.m_firstStepsAfterLoad < 0)
                s_seen.m_firstStepsAfterLoad = session->GetWorldSteps();
            if (session != nullptr && session->GetWorldSteps() > 5 && !GameFlowFlags::Get().m_worldFrozen)
            {
                s_seen.m_reloaded = true;
                s_seen.m_blocksAfterReload = ProfileBlocks();
                ++s_seen.m_phase;
            }
            break;
        default:
            if (!s_seen.m_quitPosted)
            {
                s_seen.m_quitPosted = true;
                GetService<EventDispatcher>(EService_EventDispatcher)->Post("quit");
            }
            break;
        }
    }

private:
    void PressOn(const char* screen, uint8_t key)
    {
        if (Screen() != screen)
            s_seen.m_ticks = 0;
        else if (s_seen.m_ticks >= kSettle)
            Press(key);
    }
    void Hold(uint8_t key)
    {
        Key(key, true);
        for (uint8_t& held : m_held)
            if (held == 0)
            {
                held = key;
                break;
            }
    }
    void Press(uint8_t key)
    {
        Hold(key);
        ++s_seen.m_phase;
        s_seen.m_ticks = 0;
    }
    uint8_t m_held[4] = {};
};

std::string Pages()
{
    std::string pages;
    for (const std::string& page : s_seen.m_pages)
        pages += (page.empty() ? "-" : page) + " ";
    return pages;
}
} // namespace

TEST(SaveScreenRun, EscapeSaveReturnTypeRun1ReturnSavesThenLoadRun1YesBringsTheSavedBlocksBack)
{
    s_seen = SaveRunSeen{};
    LevelData::Get().Reset();
    GameFlowFlags::Get() = GameFlowFlags{};
    RunGameOverDemoTree(FrameClockedParts(1.0 / 120.0), "3000", [] {
        RegisterService(&CreateOnHeap<SaveRunScript, CountdownTimer>, EService_CountdownTimer);
    });

    EXPECT_TRUE(s_seen.m_quitPosted) << "the script ran to its end (phase " << s_seen.m_phase << "): " << Pages();
    EXPECT_TRUE(s_seen.m_savedShowsOk) << Pages();
    EXPECT_NE(Pages().find("MAIN Checkin LSD1 LSD2 NameEnt LSDing LSDok Checkin LSD1 LSD2 LODOyes LSDing LSDok"),
              std::string::npos)
        << Pages();
    ASSERT_FALSE(s_seen.m_saveFile.empty()) << "RUN1.QVRSave was written";
    SaveHeader header;
    SavePayloadSpan span;
    ASSERT_EQ(CheckSaveFile(s_seen.m_saveFile.data(), s_seen.m_saveFile.size(), s_seen.m_saveFile.size(), header, span),
              ESaveHeaderResult_Ok);
    EXPECT_EQ(SaveHeaderText(header.m_name), u"RUN1");
    EXPECT_EQ(std::u16string(SaveHeaderText(header.m_description)).rfind(u"2008 | ", 0), 0u)
        << "the description from the generic text table";
    EXPECT_GT(header.m_extraBlockSize, 8u) << "the era picture";
    const uint8_t* const payload = s_seen.m_saveFile.data() + span.m_offset;
    EXPECT_EQ(CheckSavePayload(payload, size_t(span.m_size), int32_t(LevelData::kMaxLevels)), ESavePayloadCheck_Ok);
    EXPECT_EQ(std::vector<uint8_t>(payload + 4, payload + span.m_size), s_seen.m_savedBlocks);

    EXPECT_TRUE(s_seen.m_reloaded) << Pages();
    EXPECT_GT(s_seen.m_stepsBeforeSave, 10);
    EXPECT_LT(s_seen.m_firstStepsAfterLoad, s_seen.m_stepsBeforeSave) << "play started again on a reloaded level";
    EXPECT_NE(s_seen.m_blocksBeforeLoad, s_seen.m_savedBlocks) << "play changed the profile after the save";
    EXPECT_EQ(s_seen.m_blocksAfterReload, s_seen.m_savedBlocks) << "the load brought the saved blocks back";
    GameFlowFlags::Get() = GameFlowFlags{};
    LevelData::Get().Reset();
}
