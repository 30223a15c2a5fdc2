// Fuzz target: menu events and widget queries with their arguments, one a line ("mu_file 3",
// "mutxt_filedesc -1", "char_accept" ...), fed to the front end's and the pause menu's profile
// screens and to the profile, with a few ticks between the lines, over two saves in a memory file
// system. Whatever the lines, a screen stays on one of its pages with a scroll inside the list, and
// every query answer is a text of the list or the name entry. The garage then takes the same lines,
// in its tutorial and outside it ("ve_tint_r=… g=… b=…", "ve_stat_tut_timer_t d",
// "ve_tut_speech n" ...): its bars stay percentages, its tutorial widgets shown or hidden, and the
// money never grows.
#include "fuzz/FuzzCheck.h"
#include "fuzz/OpenGarageMenus.h"
#include "core/app/flow/GameFlowFlags.h"
#include "core/files/SaveStorage.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "game/codec/ProfileChecksums.h"
#include "game/codec/ProfileLayout.h"
#include "game/garage/GarageEditor.h"
#include "game/garage/GarageFlags.h"
#include "game/ingame/GarageState.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/ProfileAutosaveState.h"
#include "game/profile/ProfileLoadSaveScreen.h"
#include "game/profile/ProfileScreenRequests.h"
#include "game/profile/SaveList.h"
#include "platform/null/MemoryHostFileSystem.h"
#include "ui/GuiQueryChannel.h"

#include <cstdint>
#include <string>
#include <vector>

namespace
{
constexpr int kFuzzLevelCount = 2;
constexpr size_t kMostLines = 64;
constexpr int kTicksBetweenLines = 3;

void PutSave(SaveStorage& storage, PlayerProfile& profile, std::u16string_view name)
{
    uint32_t size = 0;
    std::vector<uint8_t> payload(profile.GetProgressBlock(size),
                                 profile.GetProgressBlock(size) + ProgressLayout::kSize);
    const uint8_t* const garage = profile.GetGarageBlock(size);
    payload.insert(payload.end(), garage, garage + GarageLayout::kSize);
    StoreU32(payload.data(), 0, ComputeSavePayloadChecksum(payload.data(), payload.size()));
    Check(storage.WriteSave(name, payload.data(), uint32_t(payload.size())));
}

void CheckScreen(const ProfileLoadSaveScreen& screen)
{
    Check(screen.GetPage() >= 0 && screen.GetPage() < ProfileLoadSaveScreen::kPageCount);
    Check(screen.GetScroll() >= 0 && screen.GetScroll() <= SaveList::kMaxEntries);
    Check(screen.GetNameEntry().GetText().size() <= NameEntryBuffer::kSaveNameCapacity);
    Check(screen.GetMode() >= 0 && screen.GetMode() <= ProfileLoadSaveScreen::EMode_NewGame);
}
bool Begins(const std::string& line, const char* start)
{
    return line.rfind(start, 0) == 0;
}

/// The lines as the garage's menu posts them, in the garage entered on foot, once in its tutorial
/// and once outside it.
void RunGarage(const std::vector<std::string>& lines, EventDispatcher& events, GuiQueryChannel& queries,
               const PlayerProfile& profile)
{
    OpenGarageMenus menus;
    SetService<MenuManager>(EService_MenuManager, &menus);
    const int32_t money = profile.GetMoney();
    for (const bool tutorial : {true, false})
    {
        GarageFlags::SetTutorial(tutorial);
        GarageState garage;
        garage.Enter();
        for (const std::string& line : lines)
        {
            for (int tick = 0; tick < kTicksBetweenLines && !garage.IsLeaving(); ++tick)
                garage.Update();
            events.Post(line.c_str());
            const int32_t state = queries.QueryInt(-1, line.c_str());
            if (Begins(line, "ve_stat_tut_timer_") || Begins(line, "ve_stat_tut_first_button_"))
                Check(state == 0 || state == 1);
            const float bar = queries.QueryFloatPair(line.c_str()).m_first;
            if (Begins(line, "ve_stat_progress_"))
                Check(bar >= 0.0f && bar <= 100.0f);
            Check(profile.GetMoney() >= 0 && profile.GetMoney() <= money);
        }
        garage.Exit();
        GarageEditor::Get().ReleaseVehicle();
    }
    GarageFlags::SetTutorial(false);
    SetService<MenuManager>(EService_MenuManager, nullptr);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size && lines.size() <= kMostLines; ++i)
    {
        if (data[i] == '\n')
            lines.emplace_back();
        else if (data[i] != '\0')
            lines.back().push_back(char(data[i]));
    }

    MemoryHostFileSystem files;
    SaveStorage storage(&files);
    Check(storage.Initialise(1));
    PlayerProfile profile(&files);
    PutSave(storage, profile, u"first");
    PutSave(storage, profile, u"Second");
    EventDispatcher events;
    GuiQueryChannel queries;
    ProfileAutosaveState autosave;
    SetService<EventDispatcher>(EService_EventDispatcher, &events);
    SetService<GuiQueryChannel>(EService_GuiQueryChannel, &queries);
    SetService<SaveStorage>(EService_SaveStorage, &storage);
    SetService<PlayerProfile>(EService_PlayerProfile, &profile);
    SetService<ProfileAutosaveState>(EService_ProfileAutosaveState, &autosave);

    for (const bool pause : {false, true})
    {
        GameFlowFlags::Get() = {};
        GameFlowFlags::Get().m_profileScreenNewGame = pause && !lines.front().empty() && lines.front()[0] == 'n';
        ProfileScreenRequests::Get() = {};
        ProfileScreenRequests::Get().m_loadProfile = lines.size() % 2 == 0;
        FrontendProfileScreen front;
        PauseProfileScreen paused;
        ProfileLoadSaveScreen& screen = pause ? static_cast<ProfileLoadSaveScreen&>(paused) : front;
        screen.GetSaveAccess().SetLevelCount(kFuzzLevelCount);
        screen.Open();
        bool running = true;
        for (const std::string& line : lines)
        {
            for (int tick = 0; tick < kTicksBetweenLines && running; ++tick)
                running = screen.Update();
            events.Post(line.c_str());
            const size_t blank = line.find(' ');
            profile.OnEvent(line.substr(0, blank).c_str(), blank == std::string::npos ? "" : line.c_str() + blank + 1);
            const GuiQueryChannel::TextPair answer = queries.QueryPair(line.c_str());
            if (answer.m_wide != nullptr)
                Check(std::u16string_view(answer.m_wide).size() <= SaveInfo::kDescriptionUnits);
            CheckScreen(screen);
        }
        screen.Close();
        Check(SaveList::Get().GetCount() <= 2);
    }

    RunGarage(lines, events, queries, profile);

    SetService<EventDispatcher>(EService_EventDispatcher, nullptr);
    SetService<GuiQueryChannel>(EService_GuiQueryChannel, nullptr);
    SetService<SaveStorage>(EService_SaveStorage, nullptr);
    SetService<PlayerProfile>(EService_PlayerProfile, nullptr);
    SetService<ProfileAutosaveState>(EService_ProfileAutosaveState, nullptr);
    SaveList::Get().Clear();
    GameFlowFlags::Get() = {};
    ProfileScreenRequests::Get() = {};
    return 0;
}
