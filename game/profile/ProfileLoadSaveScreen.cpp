/*
 * Runs the profile load and save screens as a step machine. Open picks a mode, step and page;
 * Update then runs the handler of m_step once a tick until step 21, or step 20 on the pause
 * screen, ends the run. Steps 1 to 3 list and describe the saves, 13 to 15 load, save or delete. A
 * finished load or save goes through step 19, which looks the file up again and then either
 * commits the profile or reverts it. Close belongs after the last Update, to unsubscribe and free
 * the buffers.
 */
#include "game/profile/ProfileLoadSaveScreen.h"

#include "core/app/application/DevReport.h"
#include "core/app/flow/GameFlowFlags.h"
#include "core/files/SaveStorage.h"
#include "core/files/SaveStorageText.h"
#include "core/input/InputService.h"
#include "core/platform/PlatformService.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "game/codec/ProfileLayout.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/ProfileAutosaveState.h"
#include "game/profile/ProfileSaves.h"
#include "game/profile/ProfileScreenRequests.h"
#include "game/profile/SaveDescription.h"
#include "game/profile/SaveList.h"
#include "world/seams/GarageAccess.h"
#include "ui/DefaultMenuHandler.h"
#include "ui/MenuBackgroundMovie.h"
#include "ui/MenuManager.h"
#include "ui/hud/HudScreen.h"
#include "ui/hud/OverlayManager.h"

#include <algorithm>

namespace
{
// Indexed by page number. Pages 10-12, 13-15 and 16-18 are the running, success and failure pages,
// each in the order load, save, delete: a failed delete shows page 18.
constexpr ProfileLoadSaveScreen::PageNames kFrontendPages = {
    "Checking", "NoSave",   "LSD1",      "LSD2",      "NameEntry", "InvName", "FileExi",
    "LODyesno", "LODyesno", "LODyesno",  "LSDing",    "LSDing",    "LSDing",  "LSDok",
    "LSDok",    "LSDok",    "LSDfailed", "LSDfailed", "LSDfailed", "Corrupt", "ASOffQ"};
// The same page numbers under the pause menu's screen names. Page 20 has no screen here, so
// ShowPage records it without switching the menu.
constexpr ProfileLoadSaveScreen::PageNames kPausePages = {
    "Checkin", "EmptyCa", "LSD1",  "LSD2",  "NameEnt", "InvName", "FileExi", "LODOyes", "LODyesn", "LODyesn", "LSDing",
    "LSDing",  "LSDing",  "LSDok", "LSDok", "LSDok",   "LSDfail", "LSDfail", "LSDfail", "Corrupt", nullptr};
/// Pause screen: ticks on its first page before it leaves it.
constexpr int kPauseCheckingTicks = 39;

MenuManager* Menus()
{
    return GetService<MenuManager>(EService_MenuManager);
}

/// The pause map's marker (the waypoint the player placed) goes with the blocks it was set over.
void ClearPauseMapMarker()
{
    OverlayManager* const overlays = GetService<OverlayManager>(EService_OverlayManager);
    if (HudScreen* screen = overlays != nullptr ? overlays->GetHudScreen() : nullptr)
        screen->ClearWaypoint();
}
SaveStorage* Storage()
{
    return GetService<SaveStorage>(EService_SaveStorage);
}
PlayerProfile* Profile()
{
    return GetService<PlayerProfile>(EService_PlayerProfile);
}

bool SameIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    // Folds A to Z alone: "SAVE1" equals "save1", while other letters must match exactly.
    auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) { return fold(x) == fold(y); });
}
} // namespace

std::u16string CommandLineSaveName(std::u16string_view path)
{
    const std::u16string name = SaveNameFromPath(path);
    if (name.size() <= SaveList::kNameUnits && IsSaveNameInAlphabet(name))
        return name;
    TAMSOL_DEV_REPORT("-save: \"%s\" is not a save name (at most 32 letters, digits, '-', '_', '=', '+'): "
                      "nothing is loaded\n",
                      SaveTextToUtf8(name).c_str());
    return {};
}

const char* ProfileLoadSaveScreen::GetPageScreen(int page) const
{
    return page >= 0 && page < kPageCount ? m_pages[size_t(page)] : nullptr;
}

// The page number and its tick count are set even when no menu can show it, so the steps that wait
// on m_pageTicks still move on.
void ProfileLoadSaveScreen::ShowPage(int page)
{
    if (MenuManager* menus = Menus(); menus != nullptr && GetPageScreen(page) != nullptr)
        (void)menus->SwitchToScreen(GetPageScreen(page), kMenuId, 0);
    m_pageTicks = 0;
    m_page = page;
    // Page 2 starts without a mode, so a choice made earlier does not carry over into the next
    // one.
    if (page == 2)
        m_mode = EMode_None;
}

void ProfileLoadSaveScreen::StartNameEntry()
{
    m_nameEntry.Clear();
    if (MenuManager* menus = Menus())
        menus->SetFlags(kNameEntryFlag);
}

void ProfileLoadSaveScreen::BeginOpen()
{
    m_access.SetStorage(Storage());
    m_access.ResetSteps();
    if (PlayerProfile* profile = Profile())
    {
        // The commits come before the copy. They also set the state that RevertProfile goes back
        // to when a load fails.
        profile->CommitProgressAndSettings();
        profile->CommitGarage();
        m_access.CopyPayloadFrom(*profile);
    }
    // The list is shared through SaveList::Get(), so entries of an earlier opening have to go
    // first.
    SaveList::Get().Clear();
    m_scroll = 0;
    m_mode = EMode_None;
    m_loaded = false;
    m_returnStep = 0;
}

void ProfileLoadSaveScreen::Subscribe()
{
    if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher);
        events != nullptr && !m_subscribed)
        m_subscribed = events->Subscribe(this);
}

void ProfileLoadSaveScreen::Close()
{
    if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher);
        events != nullptr && m_subscribed)
        events->Unsubscribe(this);
    m_subscribed = false;
    MenuManager* const menus = Menus();
    // The pause screen leaves menu 0 open; the front end's screen opened it itself and closes it
    // here.
    if (!m_pause && menus != nullptr)
        menus->CloseMenu(kMenuId);
    // Gives a running operation time to end before its buffers are freed. The wait calls
    // storage->Update itself, since the screen's own Update no longer does.
    if (SaveStorage* storage = Storage())
        (void)WaitBounded(
            [storage] {
                storage->Update();
                return !storage->IsBusy();
            },
            "the save storage to finish", kQuitWaitSeconds);
    m_access.FreeBuffers();
}

bool ProfileLoadSaveScreen::Update()
{
    MenuManager* const menus = Menus();
    // While the menu handler does not let the current screen show, the pause screen stands still:
    // no step runs and no page tick is counted, yet it reports that it is running.
    if (m_pause && menus != nullptr && GetService<DefaultMenuHandler>(EService_DefaultMenuHandler) != nullptr)
    {
        const char* const screen = menus->GetScreenName(kMenuId);
        if (!GetService<DefaultMenuHandler>(EService_DefaultMenuHandler)->MayShow(screen != nullptr ? screen : ""))
            return true;
    }
    SaveStorage* const storage = Storage();
    if (storage != nullptr)
        storage->Update();
    // Counted before the step runs, so a handler sees 1 on the first tick after its page was
    // shown.
    ++m_pageTicks;
    // Steps without a case, such as 5, 6 and 17, do nothing here and last until something else
    // changes m_step.
    switch (m_step)
    {
    case 0:
        // Spends the first tick on the opening page alone, so the listing starts no earlier than
        // the second.
        m_step = 1;
        break;
    case 1:
        StepList();
        break;
    case 2:
        StepDescribe();
        break;
    case 3:
        StepAfterListing();
        break;
    case 7:
        if (InputService* input = GetService<InputService>(EService_InputService);
            input != nullptr && m_nameEntry.Update(*input))
        {
            // An accepted name is announced as an event rather than handled here, so it takes the
            // same path as events from the menu.
            if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
                events->Post("char_accept");
        }
        break;
    case 13:
        StepLoad();
        break;
    case 14:
        StepSave();
        break;
    case 15:
        StepDelete();
        break;
    case 16:
        // Step 16 waits on a result page. A new game from the pause menu does not wait: it goes to
        // step 20, which ends the run in this same call.
        if (m_pause && m_mode == EMode_NewGame)
        {
            m_step = 20;
            if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
                events->Post("pm_new_game");
        }
        break;
    case 19:
        StepFinish();
        break;
    default:
        break;
    }
    // Tested after the switch, so a handler that sets a final step ends the run without another
    // menu update.
    if (m_step == 21 || (m_pause && m_step == 20))
        return false;
    if (menus != nullptr)
        menus->Update(kMenuId);
    if (!m_pause)
    {
        if (MenuBackgroundMovie* movie = GetService<MenuBackgroundMovie>(EService_MenuBackgroundMovie))
            movie->Step();
    }
    return true;
}

void ProfileLoadSaveScreen::StepList()
{
    SaveStorage* const storage = Storage();
    if (storage == nullptr || storage->IsBusy())
        return;
    SaveList::Get().ListSaves(*storage, m_pause);
    m_describeIndex = 0;
    // With no saves there is nothing to describe, so step 2 is passed over.
    m_step = SaveList::Get().GetCount() > 0 ? 2 : 3;
}

// Reads one save per tick, so three saves take three ticks. The read itself runs to its end within
// the tick.
void ProfileLoadSaveScreen::StepDescribe()
{
    SaveList& list = SaveList::Get();
    if (SaveListEntry* entry = list.At(m_describeIndex))
    {
        std::vector<uint8_t> payload(SavePayloadLayout::kSize);
        // A reader of its own, because the payload in m_access holds the profile's blocks for a
        // later write. The level count is passed on so that both load under the same limit.
        SaveAccess reader(Storage());
        reader.SetLevelCount(m_access.GetLevelCount());
        const ESaveRun read = SaveAccess::RunToEnd(
            [&] { return reader.RunLoad(entry->m_saveName, payload.data(), uint32_t(payload.size())); },
            "a save to describe");
        // An unreadable save stays in the list, just without a new description.
        if (read == ESaveRun_Done)
            entry->m_description = BuildSaveDescription(payload.data());
    }
    if (++m_describeIndex >= list.GetCount())
        m_step = 3;
}

void ProfileLoadSaveScreen::StepAfterListing()
{
    const bool listed = SaveList::Get().GetCount() > 0;
    if (m_pause)
    {
        // Holds the first page until its tick count reaches 40. Ticks spent listing and describing
        // count too, so a long list adds little or no extra wait.
        if (m_pageTicks <= kPauseCheckingTicks)
            return;
        if (m_mode == EMode_NewGame)
            SetStepAndPage(6, 3);
        else
            SetStepAndPage(5, 2);
        return;
    }
    // Loading needs something to choose from, so an empty list leads to the "NoSave" page. The
    // other front end mode goes to name entry whether or not saves exist.
    if (m_mode == EMode_Load)
    {
        if (listed)
            SetStepAndPage(6, 3);
        else
            SetStepAndPage(4, 1);
        return;
    }
    StartNameEntry();
    SetStepAndPage(7, 4);
}

// Takes back both groups that BeginOpen committed, the progress with the settings and the garage,
// so they return to the same point.
void ProfileLoadSaveScreen::RevertProfile()
{
    if (PlayerProfile* profile = Profile())
    {
        profile->RevertKeepingEarnedRewards();
        profile->RevertGarage();
    }
}

void ProfileLoadSaveScreen::StepLoad()
{
    std::vector<uint8_t>& payload = m_access.Payload();
    // The size is the same on every tick, so after the first one the buffer does not move while
    // the load is still filling it.
    payload.resize(SavePayloadLayout::kSize);
    switch (m_access.RunLoad(m_saveName, payload.data(), uint32_t(payload.size())))
    {
    case ESaveRun_Running:
        break;
    case ESaveRun_Done:
        // The ticks run from when the page was shown, not from the end of the load: a load of 30
        // ticks keeps the page 90 more, one of 200 moves on at once.
        if (m_pageTicks >= kSuccessTicks)
        {
            m_returnStep = 13;
            m_step = 19;
        }
        break;
    case ESaveRun_Failed:
        RevertProfile();
        // Only the pause screen shows the "Corrupt" page for a file that is not a save; the front
        // end shows its general load failure.
        if (m_pause && m_access.GetLastReadError() == ESaveError_NotASave)
            SetStepAndPage(18, 19);
        else
            SetStepAndPage(17, 16);
        break;
    case ESaveRun_NotFoundOrDamaged:
        RevertProfile();
        SetStepAndPage(18, 19);
        break;
    }
}

// Works like StepLoad, but a failed write leaves the profile as it is, since nothing was read into
// it.
void ProfileLoadSaveScreen::StepSave()
{
    switch (m_access.RunWrite(m_saveName))
    {
    case ESaveRun_Running:
        break;
    case ESaveRun_Done:
        if (m_pageTicks >= kSuccessTicks)
        {
            m_returnStep = 14;
            m_step = 19;
        }
        break;
    default:
        SetStepAndPage(17, 17);
        break;
    }
}

void ProfileLoadSaveScreen::StepDelete()
{
    switch (m_access.RunDelete(m_saveName))
    {
    case ESaveRun_Running:
        break;
    case ESaveRun_Done:
        // A delete does not touch the profile, so it skips step 19 and goes straight to the
        // waiting step.
        if (m_pageTicks >= kSuccessTicks)
            SetStepAndPage(16, 15);
        break;
    default:
        SetStepAndPage(17, 18);
        break;
    }
}

void ProfileLoadSaveScreen::StepFinish()
{
    SaveStorage* const storage = Storage();
    if (storage == nullptr || storage->IsBusy())
        return;
    const bool afterLoad = m_returnStep == 13;
    // Step 17 and the failure page are set first; they stand unless the lookup below succeeds.
    m_step = 17;
    int page = afterLoad ? 16 : 17;
    SaveInfo info;
    (void)storage->SetSearchName(m_saveName);
    // The file is looked up again by name, so success rests on what the storage now finds and not
    // just on the finished operation.
    const bool found = storage->GetSaveInfo(info) == SaveStorage::kNamedSearch;
    const std::u16string_view foundName(info.m_saveName);
    PlayerProfile* const profile = Profile();
    // The pause screen accepts a name that differs in case, the front end wants it exact. A
    // mismatch counts as not found and reverts the profile.
    if (found && profile != nullptr && (m_pause ? SameIgnoringCase(foundName, m_saveName) : foundName == m_saveName))
    {
        // Left out only for a save from the pause menu, where the profile in play stays as it is.
        // A load copies the payload in on either screen.
        if (!m_pause || afterLoad)
            m_access.CopyPayloadTo(*profile);
        if (GarageAccess* garage = GarageAccess::Get())
            garage->ReleaseVehicle();
        // Commits after the payload is in, so a later revert returns to this save and not to the
        // state before it.
        profile->CommitProgressAndSettings();
        profile->CommitGarage();
        profile->EarnDistanceRewards();
        ClearPauseMapMarker();
        if (profile->IsStoryComplete())
            GameFlowFlags::Get().m_missionProgressRefreshRequested = true;
        // Hands over the description just read, which later autosaves compare with the file before
        // they write.
        if (ProfileAutosaveState* autosave = GetService<ProfileAutosaveState>(EService_ProfileAutosaveState))
            autosave->SetCurrentSave(m_saveName, &info);
        // A load goes straight on; a new save waits on its page for "Continue" (and the pause
        // screen always waits).
        m_step = m_pause || !afterLoad ? 16 : 21;
        page = afterLoad ? 13 : 14;
    }
    else
        RevertProfile();
    ShowPage(page);
}

FrontendProfileScreen::FrontendProfileScreen() : ProfileLoadSaveScreen(kFrontendPages, false)
{
}

// BeginOpen comes first because it resets the mode that the branches below set. The subscription
// comes last, when step, page and menu are ready.
void FrontendProfileScreen::Open()
{
    BeginOpen();
    ProfileScreenRequests& requests = ProfileScreenRequests::Get();
    std::u16string commandLineName;
    // The path is asked for only when the request is marked as a command-line load. A refused name
    // stays empty and leads to the normal list.
    if (requests.m_loadProfile && requests.m_commandLineLoad)
    {
        char16_t path[SaveStorage::kPathUnits] = {};
        const PlatformService* const platform = PlatformService::Get();
        if (platform != nullptr && platform->GetSavePathOverride(path, SaveStorage::kPathUnits))
            commandLineName = CommandLineSaveName(path);
    }
    if (!requests.m_loadProfile)
    {
        m_mode = EMode_Save;
        SetStepAndPage(0, 0);
    }
    else if (!commandLineName.empty())
    {
        // Skips the listing and starts at the load step with its running page. The name entry gets
        // the name as well, so both hold the same text.
        m_saveName = commandLineName;
        m_nameEntry.Set(commandLineName);
        m_mode = EMode_Load;
        SetStepAndPage(13, 10);
    }
    else
    {
        m_mode = EMode_Load;
        SetStepAndPage(0, 0);
    }
    if (MenuManager* menus = Menus())
        menus->OpenMenu(kMenuId);
    Subscribe();
}

PauseProfileScreen::PauseProfileScreen() : ProfileLoadSaveScreen(kPausePages, true)
{
}

void PauseProfileScreen::Open()
{
    GameFlowFlags& flags = GameFlowFlags::Get();
    // Done before BeginOpen, which copies the profile into the payload; afterwards the new save
    // would still hold the old progress.
    if (flags.m_profileScreenNewGame)
    {
        // The new game's blocks are what its save holds; the profile is committed only once saved.
        if (PlayerProfile* profile = Profile())
            profile->ResetProgress();
    }
    BeginOpen();
    // Set after BeginOpen, which clears the mode. The name entry is made ready here although its
    // page appears only after the listing.
    if (flags.m_profileScreenNewGame)
    {
        m_mode = EMode_NewGame;
        StartNameEntry();
    }
    else
        m_mode = EMode_Load;
    SetStepAndPage(0, 0);
    Subscribe();
}
