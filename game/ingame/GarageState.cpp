#include "game/ingame/GarageState.h"

#include "control/camera/modes/CameraViewParameters.h"
#include "control/input/InputActionDomain.h"
#include "core/app/CompositeGameState.h"
#include "core/app/DevReport.h"
#include "core/app/GameFlowFlags.h"
#include "core/maths/MathsConstants.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/BoundedWait.h"
#include "core/time/EventDispatcher.h"
#include "game/flow/FlowServices.h"
#include "game/flow/GameFlowStates.h"
#include "game/garage/GarageAccount.h"
#include "game/garage/GarageCategories.h"
#include "game/garage/GarageData.h"
#include "game/garage/GarageEditor.h"
#include "game/garage/GarageExitFade.h"
#include "game/garage/GarageFelony.h"
#include "game/garage/GarageFlags.h"
#include "game/garage/GarageStatsBars.h"
#include "game/garage/GarageTable.h"
#include "game/profile/AutosaveTrigger.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/ProfileHeldWeapons.h"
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
#include "vehicles/VehicleModelTable.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "world/Spooling/CityStreamer.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/seams/PresentationSeams.h"
#include "world/resident/TextTableSlots.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
bool Is(const char* name, const char* text)
{
    return std::strcmp(name, text) == 0;
}

const char* After(const char* name, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return std::strncmp(name, prefix, length) == 0 ? name + length : nullptr;
}

/// The models of each vehicle category (the lists are the garage's, by category byte).
constexpr const auto& kCategoryLists = GarageCategories::kLists;

/// The category pages by name; the index is the model table's category byte.
constexpr const char* kCategoryNames[GarageState::kCategoryCount] = {"commercial", "utility", "muscle",     "4doors",
                                                                     "2doors",     "sports",  "motorbikes", "race"};

/// The teleport page's garages, in garage order.
constexpr const char* kTeleportNames[] = {"northpoint", "westshore", "airfield", "safehouse"};

constexpr int32_t kEnabled = GaragePageReply::kEnabled;
constexpr int32_t kDisabled = GaragePageReply::kDisabled;
constexpr float kColourPercent = 0.39215687f;

GuiQueryChannel* Channel()
{
    return GetService<GuiQueryChannel>(EService_GuiQueryChannel);
}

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

uint32_t ModelIdOf(const VehicleBody* vehicle)
{
    const VehicleDefinition* const definition = vehicle != nullptr ? vehicle->GetDefinition() : nullptr;
    return definition != nullptr ? GarageSlots::ModelId(definition->GetModelId()) : GarageSlots::kEmptyWord;
}

float Percent(float share)
{
    return std::clamp(std::isfinite(share) ? share : 0.0f, 0.0f, 1.0f) * 100.0f;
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
    if (streamer == nullptr)
        return true;
    SpoolableResourceManager* const spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager);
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
    m_controller.Begin();
    m_shop.EnterGarage();
    ResetActionDomains(true);
    LoadingScreen* const loading = GetLoadingScreen();
    if (loading != nullptr)
        loading->Show(false);
    GarageFlags::SetInGarage(true);
    GarageFlags::SetTestRunActive(false);
    GarageData::SetTeleportRequest(GarageData::kNoTeleport);
    if (GarageData::FindStoredVehicle(kFirstVisitModel) == 0)
        (void)GarageData::StoreVehicle(kFirstVisitModel);
    GarageFlags::SetWorldEffectsVisible(false);

    (void)editor.PrepareVisit(GetRelocationPlayerPosition());
    m_garage = editor.GetGarage();
    m_turntable.Reset(m_garage);
    editor.ReleasePreview();
    m_shop.DropPurchase();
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
    m_selection = editor.GetVehicle() != nullptr ? editor.GetEntryModelWord() : kNoSelection;
    m_remembered = m_selection;
    editor.SetNearbyVehiclesShown(false);

    ShowOverlaysAndHud(false);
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
    if (EventDispatcher* events = Events())
        m_subscribed = events->Subscribe(this);
    const LevelData& level = LevelData::Get();
    const char* const menu = IsTutorial() ? level.GetLevelVEditTutorialMenu() : level.GetLevelVEditMenu();
    m_shop.SetNowGarage(menu != nullptr && std::strcmp(menu, "GUI\\VEGarageNow") == 0);
    PrepareMusic(m_shop.IsNowGarage());
    if (MenuManager* menus = GetMenus(); menus != nullptr && menu != nullptr && menu[0] != '\0')
    {
        if (menus->LoadMenu(menu, kMenuId, true))
        {
            (void)RunJobsUntilIdle("the garage menu");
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
    const bool waitingForPad = m_controller.Update(kMenuId);
    if (m_menuOpen && menus != nullptr)
        menus->Update(kMenuId);
    if (waitingForPad)
        return;
    if (m_inputCountdown > 0 && --m_inputCountdown == 0 && menus != nullptr)
        menus->SetFlags(kMenuInputFlag);

    if (IsTutorial())
        UpdateTutorial(menus);
    GarageEditor& editor = GarageEditor::Get();
    if (editor.IsOverwritePending() && !m_confirmLock)
    {
        editor.ClearOverwritePending();
        std::snprintf(m_pending, sizeof m_pending, "%s", "ve_overwrite");
        m_confirmLock = true;
        OpenScreen("Overwrite");
    }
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
        m_musicStarted = true;
    }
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
    if (m_previewDelay > 0.0f)
    {
        m_previewDelay -= kTickSeconds;
        if (m_previewDelay > 0.0f)
            return;
        m_previewDelay = 0.0f;
    }
    GarageEditor& editor = GarageEditor::Get();
    if (editor.GetPreviewVehicle() != nullptr && ModelWordOf(editor.GetPreviewVehicle()) != m_selection)
    {
        editor.ReleasePreview();
        m_turntable.SetVehicle(nullptr);
    }
    if (editor.GetPreviewVehicle() != nullptr || m_selection == kNoSelection)
        return;
    SpoolableResourceManager* const spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager);
    const bool edited = ModelWordOf(editor.GetVehicle()) == m_selection;
    const bool loaded =
        edited || spooler == nullptr || spooler->IsLoaded(GarageData::kVehicleKind, uint16_t(m_selection));
    const float heading = GarageData::GetGarageHeading(m_garage) * (kPi / 180.0f);
    const Vector4 spot = GarageData::GetGaragePosition(m_garage);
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
    if (!m_loadingOpened)
    {
        OpenScreen("Loading");
        m_loadingOpened = true;
    }
}

void GarageState::Leave()
{
    if (m_leaving)
        return;
    GarageEditor& editor = GarageEditor::Get();
    m_controller.End();
    GarageFlags::SetMissionEditorActive(false);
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
    if (VehicleBody* vehicle = editor.DriveOut(m_garage, exit, heading))
    {
        player.SetVehicleAtRest(vehicle, Upright(heading, exit), exit, true);
        if (player.GetCurrentVehicle() != vehicle)
            player.EnterVehicle(vehicle, 0);
    }
    else
        (void)player.PlaceByMatrix(Upright(heading, exit));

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
    m_leaving = true;
    if (CompositeGameState* parent = GetParent())
        parent->SwitchTo(EService_SessionController);
}

void GarageState::Exit()
{
    if (!m_leaving)
        Leave();
    RestoreMusic();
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

// ---- Tutorial ----------------------------------------------------------------------------------

namespace
{
constexpr const char* kSpeechFileNames[GarageState::kSpeechFiles] = {
    "AUDIO:MUSIC\\01_2_TUT_01.XA",      "AUDIO:MUSIC\\01_2_TUT_02.XA",      "AUDIO:MUSIC\\01_2_TUT_03.XA",
    "AUDIO:MUSIC\\01_2_TUT_04.XA",      "AUDIO:MUSIC\\01_2_TUT_05.XA",      "AUDIO:MUSIC\\01_2_TUT_06.XA",
    "AUDIO:MUSIC\\01_2_TUT_07.XA",      "AUDIO:MUSIC\\01_2_TUT_08.XA",      "AUDIO:MUSIC\\01_2_TUT_NAG_01A.XA",
    "AUDIO:MUSIC\\01_2_TUT_NAG_01B.XA", "AUDIO:MUSIC\\01_2_TUT_NAG_01C.XA", "AUDIO:MUSIC\\01_2_TUT_NAG_02A.XA",
    "AUDIO:MUSIC\\01_2_TUT_NAG_02B.XA", "AUDIO:MUSIC\\01_2_TUT_NAG_02C.XA"};

/// A whole number of at most four digits (the text ends after it); -1 otherwise.
int ParseSmallNumber(const char* text)
{
    int value = 0;
    int digits = 0;
    for (; text[digits] >= '0' && text[digits] <= '9'; ++digits)
    {
        if (digits == 4)
            return -1;
        value = value * 10 + (text[digits] - '0');
    }
    return digits > 0 && text[digits] == '\0' ? value : -1;
}

/// Seconds from widget data: a finite number 0-3600; false otherwise.
bool ParseSeconds(const char* text, float& seconds)
{
    char* end = nullptr;
    const float value = std::strtof(text, &end);
    if (end == text || !std::isfinite(value) || value < 0.0f || value > 3600.0f)
        return false;
    seconds = value;
    return true;
}
} // namespace

void GarageState::PlaySpeech(int file)
{
    if (file < 1 || file > kSpeechFiles)
        return;
    m_track = MusicTrack(kSpeechFileNames[file - 1]);
    m_order = PlaylistOrder{};
    m_order.m_count = 1;
    m_order.m_order[0] = 0;
    m_order.m_order[1] = PlaylistOrder::kStop;
    m_order.m_tracks = &m_track;
    if (MusicChannel* music = GetService<MusicChannel>(EService_MusicChannel))
    {
        music->SetPlaylist(kMusicSlot, &m_order);
        music->Play(kMusicSlot, kMusicFlags);
        m_musicStarted = true;
    }
}

void GarageState::UpdateTutorial(MenuManager* menus)
{
    if (m_tutorialClock)
        ++m_tutorialTicks;
    if (m_tutorialDelay > 0 && --m_tutorialDelay == 0 && !m_timerShown)
    {
        if (menus != nullptr)
            menus->ClearFlags(kMenuInputFlag);
        PlaySpeech(1);
    }
}

void GarageState::TutorialAction(const char* name)
{
    if (Is(name, "tut_begin_timer") || Is(name, "tut_replay"))
    {
        if (Is(name, "tut_replay"))
        {
            m_firstButtonShown = false;
            m_timerShown = false;
        }
        m_tutorialDelay = kTutorialStartTicks;
        if (!m_timerShown)
        {
            m_tutorialClock = true;
            m_tutorialTicks = 0;
        }
    }
    else if (const char* line = After(name, "tut_speech"))
    {
        const int number = ParseSmallNumber(line);
        if (number >= 1 && number <= kLastSpokenLine)
            PlaySpeech(number);
    }
    else if (const char* choice = After(name, "tut_invalidchoice_"))
    {
        const int group = Is(choice, "a") ? 0 : 1;
        PlaySpeech(kFirstNagFile[group] + m_nextNag[group]);
        m_nextNag[group] = (m_nextNag[group] + 1) % kNagLines;
    }
}

int32_t GarageState::TutorialQuery(const char* name, const char* argument)
{
    const float clock = float(m_tutorialTicks) * kTickSeconds;
    if (Is(name, "tut_fake_damage"))
    {
        AnswerInt(kFakeDamage);
        return -1;
    }
    float start = 0.0f;
    if (const char* at = After(name, "tut_timer_"))
    {
        float length = 0.0f;
        if (!ParseSeconds(at, start) || !ParseSeconds(argument, length))
            return 1;
        m_timerShown = m_tutorialClock && start < clock && clock < start + length;
        return m_timerShown ? 0 : 1;
    }
    if (const char* at = After(name, "tut_first_button_"))
    {
        if (!ParseSeconds(at, start) || !m_tutorialClock || clock < start || m_firstButtonShown)
            return 1;
        // The buttons show: the menu takes input again, as after "ve_enable_input".
        m_firstButtonShown = true;
        m_inputCountdown = kInputTicks;
        return 0;
    }
    return -1;
}

void GarageState::PrepareMusic(bool nowGarage)
{
    m_musicStarted = false;
    m_track = MusicTrack(nowGarage ? "MUSIC\\H.XA" : "MUSIC\\G.XA");
    m_order = PlaylistOrder{};
    m_order.m_count = 1;
    m_order.m_order[0] = 0;
    m_order.m_order[1] = PlaylistOrder::kEnd;
    m_order.m_tracks = &m_track;
    if (const MusicChannel* music = GetService<MusicChannel>(EService_MusicChannel))
    {
        m_savedMusicIndex = music->GetIndex();
        m_savedMusicFlags = music->GetFlags();
    }
    if (MusicPlaylist* playlist = GetService<MusicPlaylist>(EService_MusicPlaylist))
        playlist->SetEnabled(false);
}

void GarageState::RestoreMusic()
{
    if (MusicPlaylist* playlist = GetService<MusicPlaylist>(EService_MusicPlaylist))
        playlist->SetEnabled(true);
    MusicChannel* const music = GetService<MusicChannel>(EService_MusicChannel);
    if (music != nullptr && m_musicStarted)
    {
        if (m_savedMusicIndex >= 0 && m_savedMusicIndex < MusicChannel::kSlots)
            music->Play(m_savedMusicIndex, m_savedMusicFlags);
        else
            music->Stop();
    }
    m_musicStarted = false;
}

// ---- Events ------------------------------------------------------------------------------------

void GarageState::OnEvent(const char* name, const char* argument)
{
    if (m_leaving || name == nullptr || !m_controller.Takes(name))
        return;
    if (std::strcmp(name, GarageControllerWatch::kInsertEvent) == 0)
        m_controller.OnInsert(kMenuId);
    else if (const char* query = After(name, "ve_stat_"))
        OnQuery(query, argument != nullptr ? argument : "");
    else if (const char* action = After(name, "ve_"))
        OnAction(action, argument != nullptr ? argument : "");
}

void GarageState::OnAction(const char* name, const char* argument)
{
    if (Is(name, "enable_input"))
        m_inputCountdown = kInputTicks;
    else if (Is(name, "quit_oncancel"))
    {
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
    char action[sizeof m_pending];
    std::memcpy(action, m_pending, sizeof action);
    DropConfirmation();
    const bool leaves = Is(action, "ve_exit") || Is(action, "ve_testrun");
    if (action[0] != '\0')
        CarryOut(action + 3);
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
        editor.BeginTestRun(GarageData::GetVehicleExitPosition(m_garage));
        Leave();
    }
}

void GarageState::Overwrite()
{
    GarageEditor& editor = GarageEditor::Get();
    VehicleBody* const vehicle =
        editor.GetPreviewVehicle() != nullptr ? editor.GetPreviewVehicle() : editor.GetVehicle();
    const uint32_t model = ModelIdOf(vehicle);
    const int slot = vehicle != nullptr ? editor.FindSlotForModel(model, true) : GarageEditor::kNoSlot;
    if (slot == GarageEditor::kNoSlot)
        return;
    (void)editor.BindVehicle(slot, true, vehicle);
    GarageData::GetSlots().SetModelWord(0, GarageSlots::kEmptyWord);
    editor.ClearOverwritePending();
}

// ---- Vehicle selection -------------------------------------------------------------------------

void GarageState::Select(uint32_t modelWord)
{
    m_selection = modelWord;
    m_previewDelay = kPreviewDelay;
}

bool GarageState::StepCategory(int direction)
{
    if (m_category < 0)
        return false;
    const GarageSlots slots = GarageData::GetSlots();
    int entry = m_categoryEntry;
    for (int step = 0; step < kCategoryEntries; ++step)
    {
        entry = (entry + direction + kCategoryEntries) % kCategoryEntries;
        const int16_t model = kCategoryLists[m_category][entry];
        const int slot = model >= 0 ? GarageEditor::Get().FindStoredSlot(uint32_t(model)) : GarageEditor::kNoSlot;
        if (slot != GarageEditor::kNoSlot)
        {
            m_categoryEntry = entry;
            Select(slots.GetModelWord(slot));
            return true;
        }
    }
    return false;
}

void GarageState::SelectionAction(const char* name)
{
    GarageEditor& editor = GarageEditor::Get();
    if (Is(name, "start"))
        OpenScreen(editor.IsAnyStored() ? "VehSel" : "NoCar");
    else if (Is(name, "entry"))
    {
        if (editor.GetPreviewVehicle() == nullptr && editor.GetVehicle() == nullptr)
            OpenScreen("NoEntry");
        else if (GarageSlots::ModelId(m_selection) != GarageSlots::ModelId(editor.GetEntryModelWord()))
            Select(editor.GetEntryModelWord());
        else if (!IsTutorial())
            OpenScreen("Already");
    }
    else if (Is(name, "next") || Is(name, "prev"))
        (void)StepCategory(Is(name, "next") ? 1 : -1);
    else if (Is(name, "accept"))
    {
        if (m_previewDelay <= 0.0f)
        {
            if (MenuManager* menus = GetMenus())
                (void)menus->SwitchToScreen("Main", kMenuId, 0);
        }
    }
    else if (Is(name, "restore"))
        Select(m_remembered);
    else
    {
        for (int category = 0; category < kCategoryCount; ++category)
        {
            if (!Is(name, kCategoryNames[category]))
                continue;
            if (m_previewDelay > 0.0f)
                return;
            m_remembered = m_selection;
            OpenScreen("vCat");
            m_category = category;
            m_categoryEntry = kCategoryEntries - 1;
            (void)StepCategory(1);
            return;
        }
    }
}

int32_t GarageState::SelectionQuery(const char* name) const
{
    if (Is(name, "start"))
        return GarageData::HasFeature(GarageData::kFeatureSelection) ? kEnabled : kDisabled;
    for (int category = 0; category < kCategoryCount; ++category)
    {
        if (Is(name, kCategoryNames[category]))
            return GarageEditor::Get().IsCategoryStored(uint8_t(category)) ? kEnabled : kDisabled;
    }
    return -1;
}

int32_t GarageState::CategoryIcon(int icon) const
{
    const VehicleModelTable* const table = GetService<VehicleModelTable>(EVehicleService_ModelTable);
    const VehicleBody* const preview = GarageEditor::Get().GetPreviewVehicle();
    const VehicleModelRecord* const record =
        table != nullptr && preview != nullptr ? table->FindModel(ModelIdOf(preview)) : nullptr;
    if (record == nullptr || icon < 0 || icon > 3)
        return 2;
    // Each icon shows two categories: state 0 for the first, 1 for the second.
    static constexpr uint8_t kIconCategories[4][2] = {{0, 1}, {5, 4}, {3, 6}, {7, 2}};
    if (record->m_driverKind == kIconCategories[icon][0])
        return 0;
    return record->m_driverKind == kIconCategories[icon][1] ? 1 : 2;
}

// ---- Bodywork ----------------------------------------------------------------------------------

void GarageState::BodyworkAction(const char* name, const char* argument)
{
    GarageEditor& editor = GarageEditor::Get();
    const uint32_t id = GarageSlots::ModelId(m_selection);
    if (Is(name, "enter"))
    {
        if (!editor.HasCustomBodies() || editor.GetVehicle() == nullptr || editor.GetVehicle()->GetDamage() > 0.0f)
        {
            OpenScreen("Damaged");
            return;
        }
        m_remembered = m_selection;
        m_bodyOnEntry = GarageSlots::BodyVariant(m_selection);
        m_bodyVariant = m_bodyOnEntry;
        OpenScreen("Bodywor");
        PostEvent("ve_custombody next");
    }
    else if (Is(name, "std_accepted"))
    {
        if (MenuManager* menus = GetMenus())
            (void)menus->SwitchToScreen("Main", kMenuId, 0);
    }
    else if (Is(name, "restore"))
        Select(m_remembered);
    else if (Is(name, "accept"))
    {
        if (m_previewDelay > 0.0f)
            return;
        // The widget names its variant; without one the previewed variant is meant.
        const uint32_t variant = argument[0] >= '0' && argument[0] <= '4' ? uint32_t(argument[0] - '0') : m_bodyVariant;
        if (variant == m_bodyOnEntry)
            OpenScreen("OnAlrea");
        else if (variant == 0)
            OpenScreen("StdBody");
        else
            OpenScreen(GarageShop::ScreenOf(m_shop.RequestPurchase(GarageShop::EPurchase_Body, int32_t(variant),
                                                                   kBodyPriceIndex + int32_t(variant))));
    }
    else if (Is(name, "preview") || name[0] == '\0')
    {
        // Steps through the variants the package holds, wrapping, from the one previewed.
        const int direction = std::strcmp(argument, "prev") == 0 ? -1 : 1;
        uint32_t variant = m_bodyVariant;
        for (uint32_t step = 0; step < kBodyVariants; ++step)
        {
            variant = (variant + kBodyVariants + uint32_t(direction)) % kBodyVariants;
            if (editor.IsBodyInPackage(variant))
            {
                m_bodyVariant = variant;
                Select((variant << GarageSlots::kBodyShift) | id);
                return;
            }
        }
    }
}

int32_t GarageState::BodyworkQuery(const char* name, const char* /*argument*/) const
{
    if (Is(name, "enter"))
        return GarageEditor::Get().HasCustomBodies() ? kEnabled : kDisabled;
    // "custombody" followed by a variant digit: disabled when the package lacks it.
    if (name[0] >= '0' && name[0] <= '4' && name[1] == '\0')
        return GarageEditor::Get().IsBodyInPackage(uint32_t(name[0] - '0')) ? kEnabled : kDisabled;
    return -1;
}

// ---- Purchases and teleports -------------------------------------------------------------------

void GarageState::BuyAction(const char* name)
{
    GarageEditor& editor = GarageEditor::Get();
    if (Is(name, "yes"))
    {
        const int32_t type = m_shop.GetPurchaseType();
        const GarageShop::EOutcome outcome = m_shop.ConfirmPurchase();
        if (outcome == GarageShop::EOutcome_NotEnough)
        {
            Back();
            OpenScreen(GarageShop::ScreenOf(outcome));
            return;
        }
        if (outcome != GarageShop::EOutcome_Bought)
            return;
        if (type == GarageShop::EPurchase_Repair)
        {
            editor.ApplyTuning();
            editor.StoreSnapshot();
        }
        else if (type == GarageShop::EPurchase_Paint)
            Back();
        else if (type == GarageShop::EPurchase_Body)
        {
            if (MenuManager* menus = GetMenus())
                (void)menus->SwitchToScreen("Main", kMenuId, 0);
            // The previewed body becomes the vehicle's: its slot's model word takes the variant.
            if (editor.GetVehicle() != nullptr)
            {
                GarageData::GetSlots().SetModelWord(editor.GetSlot(), m_selection);
                editor.ApplyTuning();
            }
        }
        if (!IsTutorial())
            Back();
    }
    else if (Is(name, "no") || Is(name, "continue"))
    {
        m_shop.DropPurchase();
        Back();
    }
    else if (Is(name, "refuse"))
        m_shop.DropPurchase();
}

void GarageState::TeleportAction(const char* name)
{
    if (Is(name, "enter"))
    {
        OpenScreen("Telepor");
        return;
    }
    for (int32_t garage = 0; garage < int32_t(std::size(kTeleportNames)); ++garage)
    {
        if (!Is(name, kTeleportNames[garage]))
            continue;
        GarageData::SetTeleportRequest(garage);
        GameFlowFlags::Get().m_teleportRequest = garage;
        Leave();
        if (PlayerProfile* profile = GetProfile())
        {
            // What the player picked up since the last save goes into the save with the garage.
            KeepHeldWeapons(*profile);
            profile->CommitGarage();
            profile->CommitProgressAndSettings();
        }
        if (AutosaveTrigger* autosave = GetService<AutosaveTrigger>(EService_AutosaveTrigger))
            (void)autosave->StartWithNotice();
        return;
    }
}

int32_t GarageState::TeleportQuery(const char* name) const
{
    if (Is(name, "enter"))
        return GarageData::HasFeature(GarageData::kFeatureTeleport) ? kEnabled : kDisabled;
    if (Is(name, "safehouse"))
        return GarageData::HasFeature(GarageData::kFeatureSafehouseTeleport) ? kEnabled : kDisabled;
    for (int32_t garage = 0; garage < GarageTable::kSafehouse; ++garage)
    {
        if (Is(name, kTeleportNames[garage]))
            return garage == m_garage ? kDisabled : kEnabled;
    }
    return -1;
}

// ---- Queries -----------------------------------------------------------------------------------

float GarageState::StatsBar(const char* name) const
{
    const GarageEditor& editor = GarageEditor::Get();
    VehicleBody* const vehicle = editor.GetVehicle();
    if (vehicle == nullptr)
        return 0.0f;
    if (Is(name, "handling"))
        return Percent(GarageStatsBars::Handling(editor));
    if (Is(name, "speed"))
        return Percent(GarageStatsBars::Speed(editor));
    if (Is(name, "accel"))
        return Percent(GarageStatsBars::Acceleration(editor));
    for (int channel = 0; channel < 3; ++channel)
    {
        static constexpr const char* kChannels[3] = {"red", "green", "blue"};
        if (Is(name, kChannels[channel]))
            return std::clamp(std::trunc(float(editor.GetColourChannel(channel)) * kColourPercent), 0.0f, 100.0f);
    }
    if (Is(name, "felony"))
    {
        const GarageFelony* const police = GarageFelony::Get();
        return Percent(police != nullptr ? police->GetFelony(*vehicle) : 0.0f);
    }
    if (Is(name, "damage"))
        return Percent(1.0f - vehicle->GetDamage());
    if (Is(name, "nitro"))
        return Percent(GarageStatsBars::Nitro(const_cast<GarageEditor&>(editor).GetSetup().GetBoostTime(),
                                              GarageEditor::GetNitroFactor()));
    return 0.0f;
}

void GarageState::OnQuery(const char* name, const char* argument)
{
    GarageEditor& editor = GarageEditor::Get();
    VehicleBody* const edited = editor.GetVehicle();
    VehicleBody* const preview = editor.GetPreviewVehicle();
    if (Is(name, "val_credit"))
    {
        const GarageAccount* const account = GarageAccount::Get();
        AnswerInt(account != nullptr ? account->GetMoney() : 0);
    }
    else if (Is(name, "exit"))
        AnswerState(kEnabled);
    else if (Is(name, "save"))
        AnswerState(preview != nullptr || edited != nullptr ? kEnabled : kDisabled);
    else if (Is(name, "testrun"))
    {
        const bool ready = GarageData::HasFeature(GarageData::kFeatureTestRun) && preview != nullptr &&
                           edited != nullptr && ModelIdOf(preview) == GarageSlots::ModelId(m_selection) &&
                           edited->GetDamage() < 1.0f;
        AnswerState(ready ? kEnabled : kDisabled);
    }
    else if (Is(name, "buyparts"))
    {
        const bool any = GarageData::HasFeature(GarageData::kFeatureBodywork | GarageData::kFeaturePerformance |
                                                GarageData::kFeatureAccessories | GarageData::kFeaturePaint) &&
                         edited != nullptr &&
                         (editor.HasCustomBodies() || editor.CanPaint() || editor.HasPerformanceToBuy() ||
                          editor.HasAccessoriesToBuy());
        AnswerState(any ? kEnabled : kDisabled);
    }
    else if (Is(name, "repair"))
        AnswerState(GarageData::HasFeature(GarageData::kFeatureRepair) && edited != nullptr &&
                            edited->GetDamage() != 0.0f
                        ? kEnabled
                        : kDisabled);
    else if (Is(name, "maskid"))
    {
        const GarageFelony* const police = GarageFelony::Get();
        const float felony = police != nullptr && edited != nullptr ? police->GetFelony(*edited) : 0.0f;
        AnswerState(GarageData::HasFeature(GarageData::kFeatureMaskId) && felony > 0.0f ? kEnabled : kDisabled);
    }
    else if (After(name, "dialog_title_") != nullptr)
        AnswerState(Is(m_pending, "ve_exit") ? 0 : Is(m_pending, "ve_testrun") ? 1 : 2);
    else if (const char* bar = After(name, "progress_"))
        AnswerFloat(StatsBar(bar));
    else if (const char* selection = After(name, "vsel_"))
    {
        if (const int32_t state = SelectionQuery(selection); state >= 0)
            AnswerState(state);
    }
    else if (const char* icon = After(name, "cat"); icon != nullptr && icon[0] >= '0' && icon[0] <= '9')
        AnswerState(CategoryIcon(icon[0] - '0'));
    else if (Is(name, "txt_vehname"))
    {
        const TextTableSlots* const texts = GetService<TextTableSlots>(EService_TextTableSlots);
        const uint32_t id = GarageSlots::ModelId(m_selection);
        if (GuiQueryChannel* channel = Channel(); channel != nullptr && texts != nullptr && m_selection != kNoSelection)
            channel->SetText(texts->GetText(kModelNameTable, id > kLastNamedModel ? kUnnamedModelText : id));
    }
    else if (const char* body = After(name, "custombody"))
    {
        if (const int32_t state = BodyworkQuery(body[0] == '_' ? body + 1 : body, ""); state >= 0)
            AnswerState(state);
    }
    else if (After(name, "tut_") != nullptr)
    {
        if (const int32_t state = TutorialQuery(name, argument); state >= 0)
            AnswerState(state);
    }
    else if (Is(name, "buy_price"))
        AnswerInt(m_shop.GetPrice(m_shop.GetPurchasePriceIndex()));
    else if (const char* teleport = After(name, "tel_"))
    {
        if (const int32_t state = TeleportQuery(teleport); state >= 0)
            AnswerState(state);
    }
    else
        ApplyPageReply(m_pages.OnQuery(name, ""));
}

GameState* CreateGarageState()
{
    return new GarageState();
}

static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<GarageState, GameState>, EService_GarageState); }};
