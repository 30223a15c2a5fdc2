/*
 * Runs the front end as a step machine: Update acts on m_step each tick, and OnEvent changes it
 * when named events arrive. Loading leads to the legal notice, or straight to the title when the
 * notice was shown already; from the title the way goes to the profile screen, the credits, the
 * developer menu or back to the boot. Where an event handler sets m_step, the matching work is
 * done by a later Update. The background movie, the quit countdown and the low-battery check run
 * beside the steps, whatever m_step holds.
 */
#include "game/flow/MainFrontendState.h"

#include "control/input/InputActionDomain.h"
#include "core/app/flow/CompositeGameState.h"
#include "core/input/InputService.h"
#include "core/platform/PlatformService.h"
#include "core/registry/ObjectTypeIds.h"
#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/EventDispatcher.h"
#include "core/time/JobQueue.h"
#include "core/time/PerfTimer.h"
#include "game/codec/ProfileLayout.h"
#include "game/flow/BootStates.h"
#include "game/flow/FlowRenderParameters.h"
#include "game/flow/FlowTargets.h"
#include "game/flow/LowBatteryNotice.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/ProfileLoadSaveScreen.h"
#include "game/profile/ProfileScreenRequests.h"
#include "game/profile/UserConfig.h"
#include "control/input/KeyMappingScreen.h"
#include "core/time/EventListener.h"
#include "ui/GuiQueryChannel.h"
#include "ui/MenuBackgroundMovie.h"
#include "ui/MenuManager.h"
#include "ui/MenuSoundLoader.h"
#include "world/resident/TextTableSlots.h"

#include <cstdlib>
#include <cstring>

namespace
{
constexpr const char* kFrontEndMenuName = "GUI\\FRONTEND";
constexpr const char* kOptionsMenuName = "GUI\\OPTIONS";
constexpr const char* kTitleScreen = "TitleSc";
constexpr uint32_t kEscapeKey = 1;
constexpr int kQuitSound = 1;
constexpr int kGenericTextSlot = 0;

MenuManager* Menus()
{
    return GetService<MenuManager>(EService_MenuManager);
}

void ResetFrontendActions()
{
    if (FrontendActionFlags* actions = GetService<FrontendActionFlags>(EService_FrontendActionFlags))
        actions->Reset();
}

/// A legal-notice line of the generic text table, answered to a text query.
void AnswerLegalLine(uint32_t textId)
{
    const TextTableSlots* const slots = GetService<TextTableSlots>(EService_TextTableSlots);
    GuiQueryChannel* const query = GetService<GuiQueryChannel>(EService_GuiQueryChannel);
    if (slots != nullptr && query != nullptr)
        query->SetText(slots->GetText(kGenericTextSlot, textId));
}
} // namespace

// Turns counter ticks into milliseconds, for example 5,000,000 ticks at 1,000,000 a second into
// 5000. The cast goes through 64 bits because converting a double too large for 32 bits straight
// to uint32_t is undefined; the second cast then drops the high bits, which gives the wrap. A
// frequency that is not positive answers 0 instead of being divided by.
uint32_t FrontEndTickMs()
{
    const float frequency = PerfTimer::GetFrequency();
    if (frequency <= 0.0f)
        return 0;
    return uint32_t(uint64_t(double(PerfTimer::GetCounter()) * 1000.0 / double(frequency)));
}

MainFrontendState::MainFrontendState() : m_profileScreen(std::make_unique<FrontendProfileScreen>())
{
}

MainFrontendState::~MainFrontendState() = default;

void MainFrontendState::Enter()
{
    m_enteredAt = PerfTimer::GetCounter();
    SetMoviePlayingParameter(1);
    if (MenuBackgroundMovie* movie = StoreCreatedService<MenuBackgroundMovie>(EService_MenuBackgroundMovie))
        movie->Initialise();
    // Set again here, so that an object entered a second time does not resume at the step it left
    // from.
    m_step = EStep_Load;
    if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
        m_listening = events->Subscribe(this);
}

void MainFrontendState::Exit()
{
    if (m_listening)
    {
        if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
            events->Unsubscribe(this);
        m_listening = false;
    }
    SetMoviePlayingParameter(0);
    // The movie winds down over the next frames; the job lets the service go once it is idle.
    JobQueue* const jobs = GetService<JobQueue>(EService_JobQueue);
    Job* const stop = CreateObjectOfType<Job>(EObjectType_MenuNullObject);
    // Only a successful AddOwnedJob passes the job on. Otherwise it is still ours to delete
    // (deleting null does nothing), and the movie service is destroyed at once, since no job will
    // do it later.
    if (jobs == nullptr || stop == nullptr || !jobs->AddOwnedJob(stop))
    {
        delete stop;
        DestroyService<MenuBackgroundMovie>(EService_MenuBackgroundMovie);
    }
    const float seconds = PerfTimer::TicksToSeconds(PerfTimer::GetCounter() - m_enteredAt);
    // Seeds rand from the whole seconds spent in this state: 7.9 seconds give 7 * 12345 = 86415,
    // and a stay under one second gives 0.
    std::srand(unsigned(int64_t(seconds) * 12345));
}

void MainFrontendState::Update()
{
    if (MenuBackgroundMovie* movie = GetService<MenuBackgroundMovie>(EService_MenuBackgroundMovie))
        movie->Step();
    // Counted before the step, so that "quit" comes a full 30 ticks after the tick that asked.
    TickQuitCountdown();
    MenuManager* const menus = Menus();
    // Without a menu manager the steps stand still, but the movie, the countdown and the battery
    // check go on.
    if (menus != nullptr)
    {
        switch (m_step)
        {
        case EStep_Load:
            StepLoad(*menus);
            break;
        case EStep_Title:
            StepTitle(*menus);
            break;
        case EStep_LegalNotice:
            StepLegalNotice(*menus);
            break;
        case EStep_ProfileScreen:
            StepProfileScreen();
            // When the profile screen has just ended, leaving is tried in this same tick; a return
            // to the title waits for the next one.
            if (m_step == EStep_Leave)
                StepLeave(*menus);
            break;
        case EStep_ToTitle:
            menus->OpenMenu(kFrontEndMenu);
            GoToTitle(*menus);
            break;
        case EStep_Credits:
            menus->CloseMenu(kFrontEndMenu);
            if (LegalScreenState* films = GetLegalScreenState())
            {
                // The film's name and mode are set before the switch, so the legal screen state
                // has them when it is entered.
                films->SetVideoName(kCreditsFilm);
                films->SetMode(1);
            }
            if (CompositeGameState* flow = GetParent())
                flow->SwitchTo(EService_LegalScreenState);
            break;
        case EStep_DevMenu:
            menus->CloseMenu(kFrontEndMenu);
            if (CompositeGameState* flow = GetParent())
                flow->SwitchTo(EService_DevMenuState);
            break;
        case EStep_Leave:
            StepLeave(*menus);
            break;
        default:
            break;
        }
    }
    CheckLowBattery();
}

void MainFrontendState::StepLoad(MenuManager& menus)
{
    if (!menus.IsLoaded(kFrontEndMenu))
        (void)menus.LoadMenu(kFrontEndMenuName, kFrontEndMenu, false);
    if (!menus.IsLoaded(kOptionsMenu))
        (void)menus.LoadMenu(kOptionsMenuName, kOptionsMenu, false);
    // This step repeats each tick until the pending menu work is done; neither menu is opened
    // before that.
    if (!menus.ProcessPending())
        return;
    FrontEndFlags& flags = FrontEndFlags::Get();
    // The flag lives outside this object, so coming back to the front end in the same game run
    // skips the notice.
    if (flags.m_legalNoticeShown)
    {
        menus.OpenMenu(kFrontEndMenu);
        GoToTitle(menus);
        return;
    }
    // The sum may wrap. Started at 4294967000, the deadline is 4704; at tick 100 the difference is
    // -4604, so HasReachedTick still says no, and at 4704 it is 0 and the wait ends.
    m_legalDeadline = FrontEndTickMs() + kLegalNoticeMs;
    menus.OpenMenu(kFrontEndMenu);
    (void)menus.SwitchToScreen("Legal", kFrontEndMenu, 0);
    flags.m_legalNoticeShown = true;
    m_step = EStep_LegalNotice;
}

void MainFrontendState::StepTitle(MenuManager& menus)
{
    // Escape asks the quit question only from the title screen itself. Without the name test, the
    // key would also open it over another screen of the same menu, including the question.
    if (m_activeMenu == kFrontEndMenu && EscapePressed() && menus.IsOpen(kFrontEndMenu) &&
        std::strcmp(menus.GetScreenName(MenuManager::kOpenMenu), kTitleScreen) == 0)
    {
        (void)menus.OpenScreen("QuitGam", MenuManager::kOpenMenu, false);
        // Cleared before the update below, so that the menus do not start from the actions
        // recorded with this key press.
        ResetFrontendActions();
    }
    menus.Update(m_activeMenu);
}

void MainFrontendState::StepLegalNotice(MenuManager& menus)
{
    PlayerProfile* const profile = GetService<PlayerProfile>(EService_PlayerProfile);
    uint32_t size = 0;
    uint8_t* const settings = profile != nullptr ? profile->GetSettingsBlock(size) : nullptr;
    if (!HasReachedTick(FrontEndTickMs(), m_legalDeadline))
    {
        // Escape skips the notice only if the settings say it was seen in full before; a first
        // run, or one without a profile, waits out the 5000 milliseconds.
        if (settings != nullptr && settings[SettingsLayout::kLegalNoticeSeen] != 0 && EscapePressed())
            GoToTitle(menus);
        return;
    }
    if (settings != nullptr)
    {
        // Marked only once the deadline is reached, and written out at once, so that later runs
        // may skip the notice.
        settings[SettingsLayout::kLegalNoticeSeen] = 1;
        (void)UserConfig(*profile).Write();
    }
    FrontEndFlags& flags = FrontEndFlags::Get();
    char16_t path[260] = {};
    const PlatformService* const platform = PlatformService::Get();
    if (!flags.m_autoLoadDone && platform != nullptr && platform->GetSavePathOverride(path, 260))
    {
        menus.CloseMenu(kFrontEndMenu);
        flags.m_autoLoadDone = true;
        OpenProfileScreen(true, true);
        return;
    }
    GoToTitle(menus);
}

void MainFrontendState::StepProfileScreen()
{
    // Update returns true while the profile screen is still busy, which keeps this step current.
    if (m_profileScreen->Update())
        return;
    m_profileScreen->Close();
    // OpenProfileScreen cleared m_returnToTitle, so a true value here was set during this visit.
    m_step = ProfileScreenRequests::Get().m_returnToTitle ? EStep_ToTitle : EStep_Leave;
}

void MainFrontendState::StepLeave(MenuManager& menus)
{
    // Pending menu work finishes first; until then m_step stays at EStep_Leave and Update calls
    // this again each tick.
    if (!menus.ProcessPending())
        return;
    if (CompositeGameState* flow = GetParent())
        flow->SwitchTo(EService_LogoScreenState);
}

void MainFrontendState::GoToTitle(MenuManager& menus)
{
    (void)menus.SwitchToScreen(kTitleScreen, kFrontEndMenu, 0);
    m_step = EStep_Title;
    // Drops the recorded actions, so that the press that ended the previous screen does not act on
    // the title too.
    ResetFrontendActions();
    m_activeMenu = kFrontEndMenu;
}

void MainFrontendState::OpenProfileScreen(bool load, bool commandLine)
{
    ProfileScreenRequests& requests = ProfileScreenRequests::Get();
    // The requests are written before Open. m_returnToTitle must not keep an earlier visit's
    // answer, because StepProfileScreen reads it when the screen ends.
    requests.m_returnToTitle = false;
    requests.m_loadProfile = load;
    requests.m_commandLineLoad = commandLine;
    m_profileScreen->Open();
    m_step = EStep_ProfileScreen;
}

void MainFrontendState::StartNewGame()
{
    if (PlayerProfile* profile = GetService<PlayerProfile>(EService_PlayerProfile))
    {
        // The reset comes first, so that it cannot undo the level index set after it.
        profile->ResetProgress();
        profile->SetLevelIndex(ProgressLayout::kFreshLevelIndex);
    }
    if (MenuManager* menus = Menus())
        menus->CloseMenu(kFrontEndMenu);
}

void MainFrontendState::TickQuitCountdown()
{
    // Zero means that no quit is pending, and the short circuit keeps it at zero. Counting down
    // from 30, only the step from 1 to 0 gets past this test, so "quit" is posted once for each
    // request.
    if (m_quitCountdown <= 0 || --m_quitCountdown > 0)
        return;
    if (MenuManager* menus = Menus())
        menus->UnloadAll();
    if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
        events->Post("quit");
}

bool MainFrontendState::EscapePressed()
{
    const InputService* const input = GetService<InputService>(EService_InputService);
    return input != nullptr && input->IsDown(0, kEscapeKey) && !input->WasDown(0, kEscapeKey);
}

// Returns true for a name it handles even when the service it needs is absent; false lets OnEvent
// try its general names. On the options menu "exitmenu" posts "QuitOptionsMenu", which comes back
// lower-cased and makes the front-end menu active again; with the front-end menu active,
// "exitmenu" counts as not handled.
bool MainFrontendState::HandleTitleEvent(const char* name)
{
    // Event names reach listeners lower-cased.
    if (std::strcmp(name, "launchoptionsmenu") == 0)
        m_activeMenu = kOptionsMenu;
    else if (std::strcmp(name, "quitoptionsmenu") == 0)
        m_activeMenu = kFrontEndMenu;
    else if (std::strcmp(name, "exitmenu") == 0 && m_activeMenu == kOptionsMenu)
    {
        // Escape on the options' first page: the title comes back, as the page's "Back" brings it.
        if (EventDispatcher* events = GetService<EventDispatcher>(EService_EventDispatcher))
            events->Post("QuitOptionsMenu");
    }
    else if (std::strcmp(name, "settings_accept") == 0)
    {
        if (MenuManager* menus = Menus())
            menus->Back(kOptionsMenu, true);
    }
    else if (std::strcmp(name, "launch_dev_menu") == 0)
        m_step = EStep_DevMenu;
    else if (std::strcmp(name, "bu_not_create_newprofile") == 0)
    {
        // Progress is reset and the menu closed before the flow switches, so the boot starts from
        // the fresh level index.
        StartNewGame();
        if (CompositeGameState* flow = GetParent())
            flow->SwitchTo(EService_LogoScreenState);
    }
    else if (std::strcmp(name, "bu_create_newprofile") == 0)
    {
        StartNewGame();
        OpenProfileScreen(false, false);
    }
    else if (std::strcmp(name, "bu_load_profile") == 0)
    {
        if (MenuManager* menus = Menus())
            menus->CloseMenu(kFrontEndMenu);
        OpenProfileScreen(true, false);
    }
    else if (std::strcmp(name, "bu_credits") == 0)
        m_step = EStep_Credits;
    else if (std::strcmp(name, "quit_to_win") == 0)
    {
        if (MenuSoundLoader* sounds = GetService<MenuSoundLoader>(EService_MenuSoundLoader))
            sounds->PlaySound(kQuitSound, false);
        // Update does the counting; a repeated request starts again at 30.
        m_quitCountdown = kQuitTicks;
    }
    else if (std::strcmp(name, "stat_dev") == 0)
    {
        if (GuiQueryChannel* query = GetService<GuiQueryChannel>(EService_GuiQueryChannel))
            query->SetState(2);
    }
    else
        return false;
    return true;
}

void MainFrontendState::OnEvent(const char* name, const char* argument)
{
    (void)argument;
    // The title's names are tried only in the title step, so a button event that arrives late, in
    // another step, cannot start a game or open a profile screen. The names below are answered in
    // every step.
    if (m_step == EStep_Title && HandleTitleEvent(name))
        return;
    static constexpr char kMoviePrefix[] = "movie=";
    // sizeof counts the terminating zero, hence the minus one: six characters are compared, and
    // "movie=abc" hands "abc" to the movie.
    if (std::strncmp(name, kMoviePrefix, sizeof(kMoviePrefix) - 1) == 0)
    {
        if (MenuBackgroundMovie* movie = GetService<MenuBackgroundMovie>(EService_MenuBackgroundMovie))
            (void)movie->SetMovie(name + sizeof(kMoviePrefix) - 1);
    }
    else if (std::strcmp(name, "low_battery_ok") == 0)
        DismissLowBattery();
    else if (std::strcmp(name, "txt_legal_1") == 0)
        AnswerLegalLine(40);
    else if (std::strcmp(name, "txt_legal_2") == 0)
        AnswerLegalLine(42);
    else if (std::strcmp(name, "txt_legal_3") == 0)
        AnswerLegalLine(44);
}

static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<MainFrontendState, GameState>, EService_MainFrontendState); }};
