// The pause menu's save and load pages in play, driven by scripted keys on the null platform with
// the demo data and the saves in a memory Documents folder: Escape, Up onto "Save/Load", Return;
// "Save", Return on the empty line, typing "RUN1" and Return write the save and show "LSDok". Then
// "Load", Return on "RUN1" and "Yes" load it back and reload the level with the saved blocks.
#include "core/app/flow/GameFlowFlags.h"
#include "core/app/timing/CountdownTimer.h"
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
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/SaveMenuWalk.h"
#include "ui/GuiQueryChannel.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
const std::string kSavePath = "/home/player/Documents/My Games/Tamsol Pelorand/RUN1.QVRSave";
/// The walk's steps the script looks before: the first Down on the main page, Return on "LSDok" after the
/// save, and "Yes" to the load; and Return after the typed name.
constexpr size_t kDownOnMain = 1;
constexpr size_t kReturnAfterName = 8;
constexpr size_t kContinueAfterSave = 9;
constexpr size_t kYesToLoad = 12;

struct SaveRunSeen
{
    bool m_savedShowsOk = false;
    std::vector<uint8_t> m_saveFile;
    std::vector<uint8_t> m_savedBlocks;
    std::vector<uint8_t> m_blocksBeforeLoad;
    std::vector<uint8_t> m_blocksAfterReload;
    int32_t m_stepsBeforeSave = -1;
    int32_t m_nameEntryTitle = -1;
    int32_t m_firstStepsAfterLoad = -1;
    bool m_reloaded = false;
    bool m_quitPosted = false;
    std::string m_pages;
    bool m_done = false;
};
SaveRunSeen s_seen;

std::vector<uint8_t> ProfileBlocks()
{
    PlayerProfile* const profile = GetService<PlayerProfile>(EService_PlayerProfile);
    uint32_t size = 0;
    const uint8_t* progress = profile->GetProgressBlock(size);
    std::vector<uint8_t> bytes(progress + 4, progress + ProgressLayout::kSize); // the checksum word aside
    const uint8_t* garage = profile->GetGarageBlock(size);
    bytes.insert(bytes.end(), garage, garage + GarageLayout::kSize);
    return bytes;
}

/// Walks the save pages, looking at the game before the steps above; once the loaded level plays
/// again it looks at the profile and ends the game.
class SaveRunScript final : public CountdownTimer
{
public:
    SaveRunScript()
    {
        m_walk.m_beforeKey = [](size_t step) {
            if (step == kDownOnMain && PlaySession() != nullptr)
                s_seen.m_stepsBeforeSave = PlaySession()->GetWorldSteps();
            if (step == kReturnAfterName)
                s_seen.m_nameEntryTitle =
                    GetService<GuiQueryChannel>(EService_GuiQueryChannel)->QueryQuad("val_nameentry_title").m_values[0];
            if (step == kContinueAfterSave)
            {
                s_seen.m_savedShowsOk = true;
                auto& files = static_cast<MemoryHostFileSystem&>(GetPlatform()->GetFileSystem());
                (void)files.GetFileBytes(kSavePath, s_seen.m_saveFile);
                s_seen.m_savedBlocks = ProfileBlocks();
            }
            if (step == kYesToLoad)
            {
                // What play changed since the save goes back to the saved blocks.
                GetService<PlayerProfile>(EService_PlayerProfile)->SetMoney(12345);
                s_seen.m_blocksBeforeLoad = ProfileBlocks();
            }
        };
    }

    void Update() override
    {
        CountdownTimer::Update();
        m_walk.Update();
        s_seen.m_pages = m_walk.Pages();
        SessionController* const session = PlaySession();
        if (!m_walk.Done() || s_seen.m_reloaded || session == nullptr)
            return;
        if (s_seen.m_firstStepsAfterLoad < 0)
            s_seen.m_firstStepsAfterLoad = session->GetWorldSteps();
        if (session->GetWorldSteps() > 5 && !GameFlowFlags::Get().m_worldFrozen)
        {
            s_seen.m_reloaded = true;
            s_seen.m_blocksAfterReload = ProfileBlocks();
            PostQuitOnce(s_seen.m_quitPosted);
        }
    }

private:
    SaveMenuWalk m_walk{SaveMenuWalk::SaveThenLoad("RUN1")};
};
} // namespace

TEST(SaveScreenRun, EscapeSaveReturnTypeRun1ReturnSavesThenLoadRun1YesBringsTheSavedBlocksBack)
{
    s_seen = SaveRunSeen{};
    LevelData::Get().Reset();
    GameFlowFlags::Get() = GameFlowFlags{};
    RunGameOverDemoTree(FrameClockedParts(1.0 / 120.0), "3000",
                        [] { RegisterService(&CreateOnHeap<SaveRunScript, CountdownTimer>, EService_CountdownTimer); });

    EXPECT_TRUE(s_seen.m_quitPosted) << "the script ran to its end: " << s_seen.m_pages;
    EXPECT_TRUE(s_seen.m_savedShowsOk) << s_seen.m_pages;
    EXPECT_NE(s_seen.m_pages.find("MAIN Checkin LSD1 LSD2 NameEnt LSDing LSDok Checkin LSD1 LSD2 LODOyes LSDing LSDok"),
              std::string::npos)
        << s_seen.m_pages;
    EXPECT_EQ(s_seen.m_nameEntryTitle, 0) << "the name entry, shared with the codes, asks for a save's name";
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

    EXPECT_TRUE(s_seen.m_reloaded) << s_seen.m_pages;
    EXPECT_GT(s_seen.m_stepsBeforeSave, 10);
    EXPECT_LT(s_seen.m_firstStepsAfterLoad, s_seen.m_stepsBeforeSave) << "play started again on a reloaded level";
    EXPECT_NE(s_seen.m_blocksBeforeLoad, s_seen.m_savedBlocks) << "play changed the profile after the save";
    EXPECT_EQ(s_seen.m_blocksAfterReload, s_seen.m_savedBlocks) << "the load brought the saved blocks back";
    GameFlowFlags::Get() = GameFlowFlags{};
    LevelData::Get().Reset();
}
