/*
 * Runs one stay in the garage as a game state. Enter sets up the editor, the turntable, the zone
 * loan and the menu; Update drives the camera, the preview and the music; Exit restores the world.
 * Menu events reach OnEvent, which parts queries from actions. m_selection names the wanted model,
 * and UpdatePreview brings the shown vehicle into line with it. Exit, save and test run are first
 * noted in m_pending and carried out on "ve_yes". Leave takes the visit down once, guarded by
 * m_leaving, and Exit calls it if nothing else has.
 */
#include "game/ingame/GarageState.h"

#include "control/camera/modes/CameraViewParameters.h"
#include "control/input/InputActionDomain.h"
#include "core/app/flow/CompositeGameState.h"
#include "core/app/application/DevReport.h"
#include "core/maths/MathsConstants.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/BoundedWait.h"
#include "core/time/EventDispatcher.h"
#include "game/flow/FlowServices.h"
#include "game/flow/GameFlowStates.h"
#include "game/garage/GarageData.h"
#include "game/garage/GarageEditor.h"
#include "game/garage/GarageExitFade.h"
#include "game/garage/GarageFlags.h"
#include "game/ingame/GarageStateSupport.h"
#include "game/session/PlayServices.h"
#include "control/input/Rumble.h"
#include "world/levels/LevelServiceSeams.h"
#include "world/seams/LoadingScreen.h"
#include "game/session/RelocationSeams.h"
#include "game/session/TeleportRequest.h"
#include "sound/music/MusicChannel.h"
#include "sound/music/MusicPlaylist.h"
#include "ui/GuiQueryChannel.h"
#include "ui/MenuManager.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "world/Spooling/CityStreamer.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/seams/PresentationSeams.h"

#include <cstdio>
#include <cstring>

namespace GarageStateSupport
{
// Both texts must be non-null. OnEvent turns away null names before they can get here.
bool Is(const char* name, const char* text)
{
    return std::strcmp(name, text) == 0;
}

// The rest of the name after the prefix, or null when it does not match. It points into the name
// itself: "ve_exit" after "ve_" gives "exit", and a name equal to its prefix gives an empty text,
// not null.
const char* After(const char* name, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return std::strncmp(name, prefix, length) == 0 ? name + length : nullptr;
}

GuiQueryChannel* Channel()
{
    return GetService<GuiQueryChannel>(EService_GuiQueryChannel);
}

// Like the two answers below, this is dropped when there is no query channel.
void AnswerState(int32_t state)
{
    if (GuiQueryChannel* channel = Channel())
        channel->SetState(state);
}

void AnswerInt(int32_t value)
{
    if (GuiQueryChannel* channel = Channel())
        channel->SetInt(value);
}

void AnswerFloat(float value)
{
    if (GuiQueryChannel* channel = Channel())
        channel->SetFloat(value);
}

// Unlike ModelWordOf this drops the body bits, so word 0x2005 gives 5. Without a vehicle or a
// definition it gives the empty word.
uint32_t ModelIdOf(const VehicleBody* vehicle)
{
    const VehicleDefinition* const definition = vehicle != nullptr ? vehicle->GetDefinition() : nullptr;
    return definition != nullptr ? GarageSlots::ModelId(definition->GetModelId()) : GarageSlots::kEmptyWord;
}
} // namespace GarageStateSupport

using namespace GarageStateSupport;

namespace
{
EventDispatcher* Events()
{
    return GetService<EventDispatcher>(EService_EventDispatcher);
}

/// The vehicle's model word (its id with the custom body bits).
uint32_t ModelWordOf(const VehicleBody* vehicle)
{
    const VehicleDefinition* const definition = vehicle != nullptr ? vehicle->GetDefinition() : nullptr;
    return definition != nullptr ? definition->GetModelId() : GarageSlots::kEmptyWord;
}

Matrix44 Upright(float heading, const Vector4& position)
{
    return GarageTeleportTarget(heading, position);
}
} // namespace

void GarageTurntableCamera::ApplyToView(CameraViewParameters& view)
{
    view.m_viewMatrix = m_turntable.GetCameraMatrix();
}

GarageState::GarageState() : m_shop(GarageEditor::Get()), m_pages(GarageEditor::Get(), m_shop)
{
}

GarageState::~GarageState()
{
    // Covers a state destroyed without Leave: the dispatcher would otherwise keep a pointer to a
    // dead listener.
    if (m_subscribed)
    {
        if (EventDispatcher* events = Events())
            events->Unsubscribe(this);
    }
}

bool GarageState::IsTutorial() const
{
    return GarageFlags::IsTutorial();
}

void GarageState::OpenScreen(const char* screen)
{
    if (MenuManager* menus = GetMenus())
        (void)menus->OpenScreen(screen, kMenuId, false);
}

void GarageState::Back()
{
    if (MenuManager* menus = GetMenus())
        menus->Back(kMenuId, false);
}

// ---- Enter, Update, Exit -----------------------------------------------------------------------

bool GarageState::BorrowZone()
{
    CityStreamer* const streamer = GetService<CityStreamer>(EWorldService_CityStreamer);
    // Without a streamer there is nothing to borrow, which counts as success so that the garage
    // still opens.
    if (streamer == nullptr)
        return true;
    SpoolableResourceManager* const spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager);
    // Asks again until the streamer answers 0, running the spooler between tries so that pending
    // streaming can move on. The wait is limited, and Enter treats a false result as no loan.
    return WaitBounded(
        [this, streamer, spooler] {
            if (streamer->BeginZoneLoan(this) == 0)
                return true;
            if (spooler != nullptr)
                spooler->Update(true);
            return false;
        },
        "the garage's zone loan", kQuitWaitSeconds);
}

namespace
{
/// The menu actions the garage takes away while it shows (the pause and map keys) and the
/// visuals action it takes away.
constexpr int kBlockedFrontendActions[] = {46, 47};
constexpr int kBlockedVisualsAction = 106;

/// The three action domains reset; the garage's blocked actions disabled or enabled again.
void ResetActionDomains(bool block)
{
    auto* const frontend = GetService<FrontendActionFlags>(EService_FrontendActionFlags);
    auto* const visuals = GetService<VisualsActionFlags>(EService_VisualsActionFlags);
    if (auto* simulation = GetService<SimulationActionFlags>(EService_SimulationActionFlags))
        simulation->Reset();
    if (visuals != nullptr)
    {
        // The reset comes before the block, so that the actions disabled here are not lost to it.
        visuals->Reset();
        if (block)
            visuals->DisableAction(kBlockedVisualsAction);
        else
            visuals->EnableAction(kBlockedVisualsAction);
    }
    if (frontend != nullptr)
    {
        frontend->Reset();
        for (const int action : kBlockedFrontendActions)
        {
            if (block)
                frontend->DisableAction(action);
            else
                frontend->EnableAction(action);
        }
    }
}
} // namespace

void GarageState::Enter()
{
    GarageEditor& editor = GarageEditor::Get();
    m_visit.StopSubtitles();
    // Taken at the start of the visit, as the pad's presence now decides whether its loss will
    // stop the garage.
    m_controller.Begin();
    m_shop.EnterGarage();
    ResetActionDomains(true);
    LoadingScreen* const loading = GetLoadingScreen();
    if (loading != nullptr)
        loading->Show(false);
    GarageFlags::SetInGarage(true);
    GarageFlags::SetTestRunActive(false);
    GarageData::SetTeleportRequest(GarageData::kNoTeleport);
    // 0 means that no stored slot holds the model, as stored slots count from 1. The test keeps
    // later visits from adding another copy.
    if (GarageData::FindStoredVehicle(kFirstVisitModel) == 0)
        (void)GarageData::StoreVehicle(kFirstVisitModel);
    GarageFlags::SetWorldEffectsVisible(false);

    (void)editor.PrepareVisit(GetRelocationPlayerPosition());
    // The index is known only after PrepareVisit, and the turntable needs it for its position and
    // heading.
    m_garage = editor.GetGarage();
    m_turntable.Reset(m_garage);
    editor.ReleasePreview();
    m_shop.DropPurchase();
    // A lock left over from an earlier visit would make AskOrCarryOut ignore every exit, save and
    // test run in this one.
    DropConfirmation();
    m_previewDelay = 0.0f;
    m_inputCountdown = 0;
    m_category = -1;
    m_leaving = false;
    m_loadingOpened = false;
    m_tutorialDelay = 0;
    m_tutorialTicks = 0;
    m_tutorialClock = false;
    m_timerShown = false;
    m_firstButtonShown = false;
    m_nextNag[0] = m_nextNag[1] = 0;
    PostEvent("exitMenu");

    // The vehicle the player came in with is edited and shown first.
    editor.TakePlayerVehicle(GetRelocationPlayer().GetCurrentVehicle());
    // With no vehicle nothing is selected, and UpdatePreview then leaves the turntable empty until
    // the player chooses a model.
    m_selection = editor.GetVehicle() != nullptr ? editor.GetEntryModelWord() : kNoSelection;
    m_remembered = m_selection;
    editor.SetNearbyVehiclesShown(false);

    ShowOverlaysAndHud(false);
    // From here the view takes the turntable's matrix through m_camera. Leave removes the override
    // again.
    if (Camera* camera = GetCurrentCamera())
        camera->SetOverrideMode(&m_camera, 0);
    StartBlackFade(kEntryFadeSeconds);
    m_zoneLoaned = BorrowZone();
    if (!m_zoneLoaned)
    {
        // Without the garage's memory the garage cannot show: the player leaves as on "ve_exit".
        if (loading != nullptr)
            loading->Hide();
        Leave();
        return;
    }
    // Subscribed before the menu is loaded and opened, so that events posted on the way find the
    // garage listening. The result is kept so that Leave and the destructor unsubscribe only what
    // was subscribed.
    if (EventDispatcher* events = Events())
        m_subscribed = events->Subscribe(this);
    const LevelData& level = LevelData::Get();
    const char* const menu = IsTutorial() ? level.GetLevelVEditTutorialMenu() : level.GetLevelVEditMenu();
    // The comparison is exact, including case and backslash. It must precede PrepareMusic, which
    // is passed the result.
    m_shop.SetNowGarage(menu != nullptr && std::strcmp(menu, "GUI\\VEGarageNow") == 0);
    PrepareMusic(m_shop.IsNowGarage());
    if (MenuManager* menus = GetMenus(); menus != nullptr && menu != nullptr && menu[0] != '\0')
    {
        if (menus->LoadMenu(menu, kMenuId, true))
        {
            (void)RunJobsUntilIdle("the garage menu");
            // Opened only after the jobs of loading have been run. The manager is then asked
            // whether the menu is really open, and the end of Enter relies on that answer.
            menus->OpenMenu(kMenuId);
            m_menuOpen = menus->IsOpen(kMenuId);
        }
    }
    m_visit.ClearWorldForVisit(IsTutorial());
    if (loading != nullptr)
        loading->Hide();
    if (!m_menuOpen)
    {
        // Without its menu the player could neither choose nor leave: the garage leaves at once.
        TAMSOL_DEV_REPORT("the garage menu %s did not open; leaving the garage\n", menu != nullptr ? menu : "");
        Leave();
    }
}

void GarageState::Update()
{
    MenuManager* const menus = GetMenus();
    // Runs before the menu's update, and the menu is updated even during a wait, so the controller
    // screen stays alive while everything below stands still.
    const bool waitingForPad = m_controller.Update(kMenuId);
    if (m_menuOpen && menus != nullptr)
        menus->Update(kMenuId);
    if (waitingForPad)
        return;
    // Turns the keys on in the tick that brings the count to 0: a count of 3 does so on the third
    // tick. Until then the key handling at the end of Update keeps its hands off the flag.
    if (m_inputCountdown > 0 && --m_inputCountdown == 0 && menus != nullptr)
        menus->SetFlags(kMenuInputFlag);

    if (IsTutorial())
        UpdateTutorial(menus);
    GarageEditor& editor = GarageEditor::Get();
    // While another confirmation holds the lock the editor's request stays pending, and it is
    // raised in a later tick when the lock is free.
    if (editor.IsOverwritePending() && !m_confirmLock)
    {
        editor.ClearOverwritePending();
        std::snprintf(m_pending, sizeof m_pending, "%s", "ve_overwrite");
        m_confirmLock = true;
        OpenScreen("Overwrite");
    }
    // UpdateTutorial runs before this test. Once the garage is leaving, its preview and zone loan
    // have been given back, so nothing below may touch them.
    if (m_leaving)
        return;
    m_turntable.Update();
    if (Camera* camera = GetCurrentCamera())
        camera->Update();
    m_visit.UpdateWorld();
    if (SpoolableResourceManager* spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager))
        spooler->Update(false);
    UpdatePreview();
    if (!IsTutorial() && !m_musicStarted)
    {
        if (MusicChannel* music = GetService<MusicChannel>(EService_MusicChannel))
        {
            music->SetPlaylist(kMusicSlot, &m_order);
            music->Play(kMusicSlot, kMusicFlags);
        }
        // Set even when there is no music channel, so the start is tried once and not in every
        // tick.
        m_musicStarted = true;
    }
    // Outside the tutorial the keys follow the "Loading" screen: off while it is up, on again when
    // it has closed.
    if (!IsTutorial() && m_inputCountdown == 0 && menus != nullptr)
    {
        if (m_loadingOpened)
            menus->ClearFlags(kMenuInputFlag);
        else
            menus->SetFlags(kMenuInputFlag);
    }
    m_visit.UpdateSounds();
}

void GarageState::UpdatePreview()
{
    // A positive delay holds the change of preview back. The tick in which it runs out goes
    // straight on to the work below.
    if (m_previewDelay > 0.0f)
    {
        m_previewDelay -= kTickSeconds;
        if (m_previewDelay > 0.0f)
            return;
        m_previewDelay = 0.0f;
    }
    GarageEditor& editor = GarageEditor::Get();
    // Whole words are compared, body bits included, so going from 0x1005 to 0x2005 replaces the
    // preview although both are model 5. The turntable is told at once, as it must not keep a
    // pointer to a released vehicle.
    if (editor.GetPreviewVehicle() != nullptr && ModelWordOf(editor.GetPreviewVehicle()) != m_selection)
    {
        editor.ReleasePreview();
        m_turntable.SetVehicle(nullptr);
    }
    if (editor.GetPreviewVehicle() != nullptr || m_selection == kNoSelection)
        return;
    SpoolableResourceManager* const spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager);
    const bool edited = ModelWordOf(editor.GetVehicle()) == m_selection;
    // The vehicle being edited already exists, so it is not checked with the spooler. The cast to
    // 16 bits keeps both the 12 id bits and the 4 body bits.
    const bool loaded =
        edited || spooler == nullptr || spooler->IsLoaded(GarageData::kVehicleKind, uint16_t(m_selection));
    const float heading = GarageData::GetGarageHeading(m_garage) * (kPi / 180.0f);
    const Vector4 spot = GarageData::GetGaragePosition(m_garage);
    // ShowPreview may refuse even a loaded model. The code then falls through to the "Loading"
    // screen and tries again in the next tick.
    if (loaded && editor.ShowPreview(m_selection, spot, heading))
    {
        // The preview stands on the turntable's spot with the garage's heading, the car the
        // player came in with too (it stood at the door).
        VehicleBody* const preview = editor.GetPreviewVehicle();
        GetRelocationPlayer().SetVehicleAtRest(preview, Upright(heading, spot), spot, true);
        // No world step runs in the garage: the drawn car takes its new place at once instead of
        // blending from where it stood.
        if (VehicleDynamics* dynamics = preview->GetDynamics())
            dynamics->RefreshFromBody(false);
        m_turntable.SetVehicle(editor.GetPreviewVehicle());
        GarageFlags::SetTurntableShown(true);
        // Goes back only if this state opened "Loading"; otherwise Back would close a screen the
        // player is using.
        if (m_loadingOpened)
        {
            Back();
            m_loadingOpened = false;
        }
        return;
    }
    // A model that does not stream in keeps "Loading" up.
    if (spooler != nullptr && !loaded)
        spooler->RequestEntity(GarageData::kVehicleKind, uint16_t(m_selection), 0);
    // The model is requested in every tick until it is loaded, but the screen is opened once. The
    // flag also tells Update to keep the keys off.
    if (!m_loadingOpened)
    {
        OpenScreen("Loading");
        m_loadingOpened = true;
    }
}

// Takes the visit down in a fixed order: events first, so no action can arrive halfway, then the
// menu and the camera, then the vehicle and the player, and last the preview and the zone loan. It
// also works when Enter gave up early, since the subscription, the menu and the loan each have a
// flag.
void GarageState::Leave()
{
    if (m_leaving)
        return;
    GarageEditor& editor = GarageEditor::Get();
    // Sounds, music and subtitles held for a missing pad go on again here, so they are not left
    // paused outside the garage.
    m_controller.End();
    GarageFlags::SetMissionEditorActive(false);
    // Only the ids count: leaving in 0x2005 after arriving in 0x1005 is still the entry vehicle.
    GarageFlags::SetEntryVehicleKept(GarageSlots::ModelId(m_selection) ==
                                     GarageSlots::ModelId(editor.GetEntryModelWord()));
    if (m_subscribed)
    {
        if (EventDispatcher* events = Events())
            events->Unsubscribe(this);
        m_subscribed = false;
    }
    if (MenuManager* menus = GetMenus(); menus != nullptr && m_menuOpen)
        menus->UnloadMenu(kMenuId);
    m_menuOpen = false;
    if (Camera* camera = GetCurrentCamera())
        camera->SetOverrideMode(nullptr, 0);

    m_visit.RevealPlayer();
    (void)GarageExitFade::AddTo(GetCameraEffects());
    GarageFlags::SetFreezeCountdown(true);
    // Left before the turntable showed anything: the car the player came in with still leaves.
    if (editor.GetPreviewVehicle() == nullptr && editor.GetVehicle() != nullptr &&
        ModelWordOf(editor.GetVehicle()) == m_selection)
        (void)editor.ShowPreview(m_selection, GarageData::GetGaragePosition(m_garage), 0.0f);
    Vector4 exit{};
    float heading = 0.0f;
    RelocationPlayer& player = GetRelocationPlayer();
    // DriveOut passes back the place and heading through exit and heading. Both branches use them,
    // for a vehicle or for a player on foot.
    if (VehicleBody* vehicle = editor.DriveOut(m_garage, exit, heading))
    {
        player.SetVehicleAtRest(vehicle, Upright(heading, exit), exit, true);
        // A player who already sits in this vehicle is not made to enter it again.
        if (player.GetCurrentVehicle() != vehicle)
            player.EnterVehicle(vehicle, 0);
    }
    else
        (void)player.PlaceByMatrix(Upright(heading, exit));

    // Released only after DriveOut, because the step above may have put up a preview just for it.
    editor.ReleasePreview();
    editor.SetNearbyVehiclesShown(true);
    m_turntable.SetVehicle(nullptr);
    GarageFlags::SetTurntableShown(false);
    if (m_zoneLoaned)
    {
        if (CityStreamer* streamer = GetService<CityStreamer>(EWorldService_CityStreamer))
            (void)streamer->EndZoneLoan();
        m_zoneLoaned = false;
    }
    // Set before the switch, so that Exit finds the leave done whenever the parent calls it.
    m_leaving = true;
    if (CompositeGameState* parent = GetParent())
        parent->SwitchTo(EService_SessionController);
}

void GarageState::Exit()
{
    // A state ended from outside, without "ve_exit", still gives back its menu, camera and zone
    // loan.
    if (!m_leaving)
        Leave();
    RestoreMusic();
    // Enables the actions that Enter disabled; without it the pause and map keys would stay off in
    // play.
    ResetActionDomains(false);
    GarageFlags::SetWorldEffectsVisible(true);
    ShowOverlaysAndHud(true);
    m_visit.ResetSpeedTape();
    if (Camera* camera = GetCurrentCamera())
        camera->RefreshMatrix();
    m_visit.RefreshSky();
    GarageFlags::SetInGarage(false);
    m_shop.LeaveGarage();
}

// ---- Events ------------------------------------------------------------------------------------

void GarageState::OnEvent(const char* name, const char* argument)
{
    // While the garage waits for its pad this lets only the insert event through.
    if (m_leaving || name == nullptr || !m_controller.Takes(name))
        return;
    // The order of the tests matters. The insert event and the "ve_stat_" queries also begin with
    // "ve_", so the general prefix must be tried last.
    if (std::strcmp(name, GarageControllerWatch::kInsertEvent) == 0)
        m_controller.OnInsert(kMenuId);
    else if (const char* query = After(name, "ve_stat_"))
        OnQuery(query, argument != nullptr ? argument : "");
    else if (const char* action = After(name, "ve_"))
        OnAction(action, argument != nullptr ? argument : "");
}

// Takes the name without its "ve_". Names handled here are tried first, and whatever is left goes
// to the pages, whose reply may open a screen and answer the menu.
void GarageState::OnAction(const char* name, const char* argument)
{
    if (Is(name, "enable_input"))
        m_inputCountdown = kInputTicks;
    else if (Is(name, "quit_oncancel"))
    {
        // Opens the dialog and posts the exit as an event. It returns through OnEvent to
        // AskOrCarryOut, so the garage is not left before the player says yes.
        OpenScreen("Dialog");
        PostEvent("ve_exit");
    }
    else if (Is(name, "overwrite"))
        Overwrite();
    else if (Is(name, "exit") || Is(name, "save") || Is(name, "testrun"))
        AskOrCarryOut(name);
    else if (Is(name, "yes"))
        Confirm();
    else if (Is(name, "no") || After(name, "dropback") != nullptr)
    {
        // Forgets the waiting action and frees the lock for the next one. The tutorial stays on
        // its screen instead of going back.
        DropConfirmation();
        if (!IsTutorial())
            Back();
    }
    else if (Is(name, "backtomain"))
    {
        if (MenuManager* menus = GetMenus())
            (void)menus->SwitchToScreen("Main", kMenuId, 0);
    }
    else if (const char* selection = After(name, "vsel_"))
        SelectionAction(selection);
    else if (const char* buy = After(name, "buy_"))
        BuyAction(buy);
    else if (After(name, "tut_") != nullptr)
        TutorialAction(name);
    else if (const char* body = After(name, "custombody"))
        BodyworkAction(body[0] == '_' ? body + 1 : body, argument);
    else if (const char* teleport = After(name, "tel_"))
        TeleportAction(teleport);
    else if (Is(name, "repair"))
        OpenScreen(
            GarageShop::ScreenOf(m_shop.RequestPurchase(GarageShop::EPurchase_Repair, 0, GarageShop::kRepairPrice)));
    else if (Is(name, "maskid"))
        OpenScreen(GarageShop::ScreenOf(m_shop.RequestPurchase(GarageShop::EPurchase_Identity, 0, 1)));
    else
        ApplyPageReply(m_pages.OnAction(name, argument));
}

void GarageState::ApplyPageReply(const GaragePageReply& reply)
{
    // The screen and the answer are independent, so one reply can carry both.
    if (reply.m_screen != nullptr)
        OpenScreen(reply.m_screen);
    if (reply.m_answer == GaragePageReply::EAnswer_Int)
        AnswerInt(reply.m_value);
    else if (reply.m_answer == GaragePageReply::EAnswer_State)
        AnswerState(reply.m_value);
}

void GarageState::AskOrCarryOut(const char* action)
{
    // One confirmation at a time: a second exit, save or test run while one waits is ignored.
    if (m_confirmLock)
        return;
    // Only notes the action, with its prefix put back: "save" is kept as "ve_save" until Confirm
    // reads it. Nothing is carried out here.
    std::snprintf(m_pending, sizeof m_pending, "ve_%s", action);
    m_confirmLock = true;
}

void GarageState::DropConfirmation()
{
    m_pending[0] = '\0';
    m_confirmLock = false;
}

void GarageState::Confirm()
{
    // Copied because DropConfirmation empties m_pending. Dropping before acting also leaves the
    // lock free while the action runs.
    char action[sizeof m_pending];
    std::memcpy(action, m_pending, sizeof action);
    DropConfirmation();
    const bool leaves = Is(action, "ve_exit") || Is(action, "ve_testrun");
    // Skips the three characters of "ve_", so "ve_save" is carried out as "save". An empty text
    // means that nothing was waiting.
    if (action[0] != '\0')
        CarryOut(action + 3);
    // Closes the question's screen after a save or an overwrite. After a leave there is no menu to
    // go back in, as Leave has unloaded it.
    if (!leaves && !IsTutorial() && !m_leaving)
        Back();
}

void GarageState::CarryOut(const char* action)
{
    GarageEditor& editor = GarageEditor::Get();
    if (Is(action, "overwrite"))
        Overwrite();
    else if (Is(action, "exit"))
        Leave();
    else if (Is(action, "save"))
    {
        editor.StoreSnapshot();
        editor.StoreFelony();
    }
    else if (Is(action, "testrun"))
    {
        // The test run is set up while the visit still stands, as Leave then takes the vehicle out
        // and switches the state.
        editor.BeginTestRun(GarageData::GetVehicleExitPosition(m_garage));
        Leave();
    }
}

void GarageState::Overwrite()
{
    GarageEditor& editor = GarageEditor::Get();
    // What stands on the turntable is what the player sees, so it is stored in preference to the
    // edited vehicle.
    VehicleBody* const vehicle =
        editor.GetPreviewVehicle() != nullptr ? editor.GetPreviewVehicle() : editor.GetVehicle();
    const uint32_t model = ModelIdOf(vehicle);
    const int slot = vehicle != nullptr ? editor.FindSlotForModel(model, true) : GarageEditor::kNoSlot;
    // Without a vehicle or a slot for its model this returns before any stored data is changed.
    if (slot == GarageEditor::kNoSlot)
        return;
    (void)editor.BindVehicle(slot, true, vehicle);
    // Slot 0 is the place of the vehicle being edited. It is emptied once the vehicle has been
    // bound to its own slot.
    GarageData::GetSlots().SetModelWord(0, GarageSlots::kEmptyWord);
    editor.ClearOverwritePending();
}

GameState* CreateGarageState()
{
    return new GarageState();
}

static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<GarageState, GameState>, EService_GarageState); }};
