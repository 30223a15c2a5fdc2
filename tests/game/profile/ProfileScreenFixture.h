/*
 * Gives the profile screens a null platform, a memory file system and the services they look up,
 * without any menus. A test stores saves, sets the request and flow flags, opens a screen and then
 * drives it with ticks, typed keys and posted events, reading the outcome from the page name and
 * the widget queries. The service slots, SaveList, the requests, the flow flags and LevelData
 * outlive a single test, so they are reset both before and after it.
 */
#pragma once

#include "core/app/application/DevReport.h"
#include "core/app/flow/GameFlowFlags.h"
#include "core/files/SaveStorage.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "game/codec/ProfileChecksums.h"
#include "game/codec/ProfileLayout.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/ProfileAutosaveState.h"
#include "game/profile/ProfileLoadSaveScreen.h"
#include "game/profile/ProfileScreenRequests.h"
#include "game/profile/SaveList.h"
#include "platform/null/MemoryHostFileSystem.h"
#include "core/input/InputService.h"
#include "core/platform/PlatformService.h"
#include "platform/null/ScriptedKeyboardMouseDevice.h"
#include "tests/support/NullPlatformScope.h"
#include "ui/GuiQueryChannel.h"
#include "world/levels/LevelData.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

/// The profile screens over a memory file system: the dispatcher, the query channel, the save
/// storage, the profile and the autosave state in their slots; no menus.
class ProfileScreenTest : public ::testing::Test
{
protected:
    static constexpr int kLevelCount = 2;
    // PutSave adds its seconds to this time, which gives the saves their order in the list.
    static constexpr int64_t kFirstSaveTime = 1700000000;

    ProfileScreenTest()
    {
        LevelData::Get().Reset();
        m_files.SetNow(kFirstSaveTime);
        EXPECT_TRUE(m_storage.Initialise(1));
        SetService<EventDispatcher>(EService_EventDispatcher, &m_events);
        SetService<GuiQueryChannel>(EService_GuiQueryChannel, &m_queries);
        SetService<SaveStorage>(EService_SaveStorage, &m_storage);
        SetService<PlayerProfile>(EService_PlayerProfile, &m_profile);
        SetService<ProfileAutosaveState>(EService_ProfileAutosaveState, &m_autosave);
        SetService<PlatformService>(EService_PlatformService, &m_platformService);
        SetService<InputService>(EService_InputService, &m_input);
        EXPECT_TRUE(m_input.Start());
        SaveList::Get().Clear();
        ProfileScreenRequests::Get() = {};
        GameFlowFlags::Get() = {};
    }
    // The slots hold plain pointers to members of this fixture. They are emptied here, before the
    // members are destroyed, or the next user of the table would find dangling pointers. The input
    // is stopped while its own slot and the platform's are still filled.
    ~ProfileScreenTest() override
    {
        SetService<EventDispatcher>(EService_EventDispatcher, nullptr);
        SetService<GuiQueryChannel>(EService_GuiQueryChannel, nullptr);
        SetService<SaveStorage>(EService_SaveStorage, nullptr);
        SetService<PlayerProfile>(EService_PlayerProfile, nullptr);
        SetService<ProfileAutosaveState>(EService_ProfileAutosaveState, nullptr);
        m_input.Stop();
        SetService<InputService>(EService_InputService, nullptr);
        SetService<PlatformService>(EService_PlatformService, nullptr);
        SaveList::Get().Clear();
        ProfileScreenRequests::Get() = {};
        GameFlowFlags::Get() = {};
        LevelData::Get().Reset();
    }

    /// A fresh profile's payload with `edit` applied, checksummed.
    template <typename Edit>
    std::vector<uint8_t> MakePayload(Edit edit)
    {
        // Built from a profile of its own, so changes to m_profile do not reach the payload.
        PlayerProfile fresh(&m_files);
        uint32_t size = 0;
        std::vector<uint8_t> payload(fresh.GetProgressBlock(size),
                                     fresh.GetProgressBlock(size) + ProgressLayout::kSize);
        const uint8_t* garage = fresh.GetGarageBlock(size);
        payload.insert(payload.end(), garage, garage + GarageLayout::kSize);
        edit(payload.data());
        StoreU32(payload.data(), 0, ComputeSavePayloadChecksum(payload.data(), payload.size()));
        return payload;
    }
    std::vector<uint8_t> MakePayload()
    {
        return MakePayload([](uint8_t*) {});
    }
    /// Writes a save as the game would, `seconds` after the first save time.
    void PutSave(std::u16string_view name, const std::vector<uint8_t>& payload, int64_t seconds = 0)
    {
        // The clock is set before the write, so the file carries this time. Saves stored with the
        // same `seconds` tie, so a test that depends on the order must pass different values.
        m_files.SetNow(kFirstSaveTime + seconds);
        ASSERT_TRUE(m_storage.WriteSave(name, payload.data(), uint32_t(payload.size())));
    }
    std::string HostPath(const std::string& name) const
    {
        return "/home/player/Documents/My Games/Tamsol Pelorand/" + name + ".QVRSave";
    }
    // Progress, then garage, in the order of a save payload. The first word is zeroed so that a
    // snapshot taken before saving can equal one taken after loading.
    std::vector<uint8_t> LiveBlocks()
    {
        uint32_t size = 0;
        const uint8_t* progress = m_profile.GetProgressBlock(size);
        std::vector<uint8_t> bytes(progress, progress + ProgressLayout::kSize);
        const uint8_t* garage = m_profile.GetGarageBlock(size);
        bytes.insert(bytes.end(), garage, garage + GarageLayout::kSize);
        bytes[0] = bytes[1] = bytes[2] = bytes[3] = 0; // the checksum word is the save's own
        return bytes;
    }

    void Open(ProfileLoadSaveScreen& screen)
    {
        // The count is set before and after Open, so it holds during the opening and for the ticks
        // that follow, whatever Open does to the save access.
        screen.GetSaveAccess().SetLevelCount(kLevelCount);
        screen.Open();
        screen.GetSaveAccess().SetLevelCount(kLevelCount);
    }
    /// One tick: the keyboard read, then the screen.
    bool Tick(ProfileLoadSaveScreen& screen)
    {
        // One tick is 8 ms, so 125 ticks make a second. The input is updated before the screen, so
        // a queued key is seen in the same tick.
        m_platform.Clock().AdvanceSeconds(0.008);
        m_input.Update();
        return screen.Update();
    }
    /// Types a name key by key (letters and digits) and Return, one tick a key press and release.
    void Type(ProfileLoadSaveScreen& screen, std::string_view keys)
    {
        // The two tables run in parallel: a letter's position in the first is the index of its key
        // code in the second. 'r' is at position 3 and gives 19. Characters other than letters,
        // digits and a newline have no entry and must not be passed.
        static const char kLetters[] = "qwertyuiopasdfghjklzxcvbnm";
        static const uint8_t kLetterCodes[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32,
                                               33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50};
        for (const char c : keys)
        {
            uint8_t code = 28; // Return
            bool shift = false;
            // The digit keys run from 2 for '1' to 10 for '9', and '0' follows as 11.
            if (c >= '1' && c <= '9')
                code = uint8_t(2 + (c - '1'));
            else if (c == '0')
                code = 11;
            else if (c != '\n')
            {
                const char lower = char(std::tolower(static_cast<unsigned char>(c)));
                code = kLetterCodes[std::strchr(kLetters, lower) - kLetters];
                shift = lower != c;
            }
            // Shift goes down before the key and comes up after it, so the tick that sees the
            // press sees Shift held as well.
            if (shift)
                Keys().QueueKey(42, true);
            Keys().QueueKey(code, true);
            (void)Tick(screen);
            // The release gets a tick of its own, so the same character twice in a row makes two
            // presses.
            Keys().QueueKey(code, false);
            if (shift)
                Keys().QueueKey(42, false);
            (void)Tick(screen);
        }
    }
    // The cast is unchecked and relies on m_platform having installed the scripted device.
    ScriptedKeyboardMouseDevice& Keys()
    {
        return static_cast<ScriptedKeyboardMouseDevice&>(GetPlatform()->GetKeyboardMouse());
    }

    /// Updates until the screen reaches `step` (at most `limit` ticks); the ticks taken.
    int RunToStep(ProfileLoadSaveScreen& screen, int step, int limit = 400)
    {
        // Returns 0 if the screen is already at the step, and `limit` if time runs out, which is
        // why callers assert a result below 400. A screen that ends early also returns a smaller
        // number, so the page or step still has to be checked afterwards.
        int ticks = 0;
        while (screen.GetStep() != step && ticks < limit && Tick(screen))
            ++ticks;
        return ticks;
    }
    const char* PageName(const ProfileLoadSaveScreen& screen) const
    {
        const char* const name = screen.GetPageScreen(screen.GetPage());
        return name != nullptr ? name : "";
    }
    int32_t QueryState(const char* query) { return m_queries.QueryInt(-1, query); }
    // The marker text keeps a missing answer apart from an empty one.
    std::u16string QueryText(const char* query)
    {
        const GuiQueryChannel::TextPair answer = m_queries.QueryPair(query);
        return answer.m_wide != nullptr ? std::u16string(answer.m_wide) : std::u16string(u"<none>");
    }

    // The order of the members matters: the platform is built first and destroyed last, and
    // m_files must come before the storage and the profile, which take its address.
    NullPlatformScope m_platform;
    PlatformService m_platformService;
    InputService m_input;
    MemoryHostFileSystem m_files;
    SaveStorage m_storage{&m_files};
    PlayerProfile m_profile{&m_files};
    EventDispatcher m_events;
    GuiQueryChannel m_queries;
    ProfileAutosaveState m_autosave;
};
