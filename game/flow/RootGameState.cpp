/*
 * Runs the root of the state tree and manages the lifetime of the services under it. Enter creates
 * them, Update polls some of them and then switches or updates the child states, and Exit takes
 * them down. Several are handed plain pointers to other services or to objects this state owns, so
 * the order in DestroyFrontEndServices matters. While queued jobs are outstanding, m_jobsIdle is
 * false and holds back both state switches and the children's updates.
 */
#include "game/flow/RootGameState.h"

#include "control/input/UiActionDefinitions.h"
#include "core/app/seams/CollectedPickupQuery.h"
#include "core/app/timing/CountdownTimer.h"
#include "core/app/flow/GameShutdownFlag.h"
#include "core/app/views/RendererService.h"
#include "core/app/views/ViewportUpdater.h"
#include "core/files/SaveStorage.h"
#include "core/input/InputService.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "core/text/StringTableManager.h"
#include "core/text/TextRenderer.h"
#include "core/time/JobQueue.h"
#include "game/flow/FlowServices.h"
#include "game/flow/FlowTargets.h"
#include "game/menus/MenuScreenLayer.h"
#include "game/profile/PlayerProfile.h"
#include "game/profile/AutosaveTrigger.h"
#include "game/profile/ProfileAutosaveState.h"
#include "game/profile/ProfileForcedStart.h"
#include "control/input/InputActionDomain.h"
#include "control/input/KeyMappingScreen.h"
#include "core/time/EventListener.h"
#include "sound/SoundBank.h"
#include "ui/GuiQueryChannel.h"
#include "world/seams/LoadingScreen.h"
#include "world/seams/MissionProgressTree.h"
#include "missions/progress/MissionProgressTreeService.h"
#include "sound/music/MusicControl.h"
#include "ui/MenuInputs.h"
#include "ui/MenuManager.h"
#include "ui/MenuPage.h"
#include "vehicle_use/weapons/Weapon.h"
#include "vehicles/bodies/VehicleDamageServices.h"
#include "world/resident/ResidentArchiveLoader.h"
#include "world/levels/LevelList.h"
#include "world/levels/VehicleNameTable.h"
#include "world/chunks/RendererChunkReceiver.h"
#include "world/resident/TextTableSlots.h"

// Runs on every Update, even while outstanding jobs hold the child states back; a service that is
// absent is passed over. Input is polled first, so the services after it work with this tick's
// input, and the jobs run last, so the idle test in Update sees what they have just finished.
void RootGameState::PollPerTickServices()
{
    if (InputService* input = GetService<InputService>(EService_InputService))
        input->Update();
    if (AutosaveTrigger* autosave = GetService<AutosaveTrigger>(EService_AutosaveTrigger))
        autosave->UpdateNotice();
    if (CountdownTimer* countdown = GetService<CountdownTimer>(EService_CountdownTimer))
        countdown->Update();
    if (FrontendActionFlags* actions = GetService<FrontendActionFlags>(EService_FrontendActionFlags))
        actions->Update();
    if (KeyMappingScreen* keyMapping = GetService<KeyMappingScreen>(EService_KeyMappingScreen))
        keyMapping->Update();
    if (JobQueue* jobs = GetService<JobQueue>(EService_JobQueue))
        jobs->Run();
}

RootGameState::RootGameState() = default;

RootGameState::~RootGameState() = default;

void RootGameState::Update()
{
    PollPerTickServices();
    const JobQueue* const jobs = GetService<JobQueue>(EService_JobQueue);
    // A state entered by a switch may queue jobs: switching stops as soon as one is outstanding.
    for (;;)
    {
        // A missing queue counts as idle. The test is made again after each switch; when no switch
        // is left to apply, the loop ends with m_jobsIdle true and the children are updated in
        // this same tick.
        m_jobsIdle = jobs == nullptr || jobs->IsIdle();
        if (!m_jobsIdle || !ApplyPendingSwitch())
            break;
    }
    if (m_jobsIdle)
        CompositeGameState::Update();
}

void RootGameState::CreateFrontEndServices()
{
    if (TextRenderer* text = StoreCreatedService<TextRenderer>(EService_TextRenderer))
    {
        m_fontPages = std::make_unique<RendererChunkReceiver>();
        // Every slot shares the one receiver through a plain pointer, so m_fontPages has to
        // outlive the text renderer.
        for (int slot = 0; slot < TextRenderer::kSlotCount; ++slot)
            text->SetPageResource(slot, m_fontPages.get());
    }
    StoreCreatedService<StringTableManager>(EService_StringTableManager);
    if (InputService* input = StoreCreatedService<InputService>(EService_InputService))
        (void)input->Start();
    if (SaveStorage* storage = StoreCreatedService<SaveStorage>(EService_SaveStorage))
        (void)storage->Initialise(1);
    StoreCreatedService<ProfileAutosaveState>(EService_ProfileAutosaveState);
    StoreCreatedService<AutosaveTrigger>(EService_AutosaveTrigger);
    StoreCreatedService<ViewportUpdater>(EService_ViewportUpdater);
    StoreCreatedService<SoundBank>(EService_SoundBank);
    StoreCreatedService<MusicControl>(EService_MusicControl);
    if (UiActionDefinitions* actionMap = StoreCreatedService<UiActionDefinitions>(EService_InputActionMap))
        actionMap->LoadUiDefinitions();
    if (KeyMappingScreen* keyMapping = StoreCreatedService<KeyMappingScreen>(EService_KeyMappingScreen))
        keyMapping->Initialise();
    if (PlayerProfile* profile = StoreCreatedService<PlayerProfile>(EService_PlayerProfile))
    {
        // Initialised before the damage, weapon and pickup code is given the pointer. That code
        // does not own the profile, and DestroyFrontEndServices takes the pointers back.
        profile->Initialise();
        // The damage rewards of the player's vehicle are read from the profile.
        VehicleDamageServices::SetRewards(profile);
        // So are the weapons' ammunition cap and free reloads.
        Weapon::SetRewards(profile);
        // The missions' pickups ask it what was taken already.
        CollectedPickupQuery::Set(profile);
    }
    // The story's progress tree, which the sessions build from the profile.
    if (MissionProgressTree::Get() == nullptr)
        InstallMissionProgressTree(std::make_unique<MissionProgressTreeService>());
    if (FrontendActionFlags* actions = StoreCreatedService<FrontendActionFlags>(EService_FrontendActionFlags))
        actions->Reset();
    if (LevelList* levels = StoreCreatedService<LevelList>(EService_LevelList))
        levels->Initialise(*this);
    // Made with no countdown running: kind 0, deadline 0.
    StoreCreatedService<CountdownTimer>(EService_CountdownTimer);
    if (MenuManager* menus = StoreCreatedService<MenuManager>(EService_MenuManager))
    {
        m_menuLayer = std::make_unique<MenuScreenLayer>(*menus);
        // The menus hear the front end's actions, whatever device the bindings name.
        m_menuInputs = std::make_unique<MenuActionInputs>();
        // The page gets a plain pointer, while m_menuInputs keeps the object alive.
        menus->Page().SetInputs(m_menuInputs.get());
    }
    if (GuiQueryChannel* query = StoreCreatedService<GuiQueryChannel>(EService_GuiQueryChannel))
        query->Initialise();
}

void RootGameState::Enter()
{
    VehicleNameTable::Allocate();
    LevelList::Load();
    AddChild(EService_GameFlowProxyState);
    AddChild(EService_FmvPlaybackState);
    // Asked for before the services are created, so that the mode covers their creation as well as
    // the forced start's load; Exit asks for the unload counterpart.
    RequestRenderMode(ERenderMode_ImmediateCreate);
    CreateFrontEndServices();
    if (LevelList::GetForcedStartLevel() != LevelList::kNoLevel)
    {
        // A level started at once skips the boot, whose start-up load would otherwise make the
        // fonts, texts, loading screen, menus and sounds: that load is done here, at once.
        if (GameState* startupLoad = StoreCreatedService<GameState>(EService_StartupLoadState))
            startupLoad->Enter();
        // The state was wanted only for the load in its Enter, so it is dropped without being run
        // as part of the tree.
        DestroyService<GameState>(EService_StartupLoadState);
        // Has to follow CreateFrontEndServices, which makes the player profile.
        PrepareForcedStartProfile(LevelList::GetForcedStartLevel());
    }
    // A game run shows the legal notice and offers the command line's save once.
    FrontEndFlags::Get() = FrontEndFlags{};
    StoreCreatedService<GameState>(EService_GameFlowState);
    m_jobsIdle = true;
    SetGameShuttingDown(false);
    // The base class enters last, when the services and the game flow state are in place for the
    // children.
    CompositeGameState::Enter();
}

// Goes roughly backwards through the creation: the game flow state, made last, goes first, and the
// text renderer, made first, goes last. It also destroys services that CreateFrontEndServices does
// not make, such as the loading screen and the text table slots.
void RootGameState::DestroyFrontEndServices()
{
    DestroyService<GameState>(EService_GameFlowState);
    DestroyService<GuiQueryChannel>(EService_GuiQueryChannel);
    DestroyService<MenuManager>(EService_MenuManager);
    m_menuLayer.reset();
    // Freed after the menu manager, whose page was given a plain pointer to it.
    m_menuInputs.reset();
    DestroyService<CountdownTimer>(EService_CountdownTimer);
    DestroyService<ResidentArchiveLoader>(EService_WhiteTextureLoader);
    DestroyService<ResidentArchiveLoader>(EService_RendererSfxLoader);
    DestroyService<LevelList>(EService_LevelList);
    DestroyService<FrontendActionFlags>(EService_FrontendActionFlags);
    DestroyMissionProgressTree();
    // The profile stops listening while it is still whole, before the pointers to it are
    // withdrawn.
    if (PlayerProfile* profile = GetService<PlayerProfile>(EService_PlayerProfile))
        profile->StopListening();
    // These three calls withdraw the plain pointers set at creation; after the profile is
    // destroyed they would dangle.
    VehicleDamageServices::SetRewards(nullptr);
    Weapon::SetRewards(nullptr);
    CollectedPickupQuery::Set(nullptr);
    DestroyService<PlayerProfile>(EService_PlayerProfile);
    if (KeyMappingScreen* keyMapping = GetService<KeyMappingScreen>(EService_KeyMappingScreen))
        keyMapping->StopListening();
    DestroyService<KeyMappingScreen>(EService_KeyMappingScreen);
    DestroyService<UiActionDefinitions>(EService_InputActionMap);
    DestroyService<MusicControl>(EService_MusicControl);
    // The banks are reset while the service can still be looked up, before it is destroyed.
    if (SoundBank* banks = GetService<SoundBank>(EService_SoundBank))
        banks->Reset();
    DestroyService<SoundBank>(EService_SoundBank);
    DestroyService<LoadingScreen>(EService_LoadingScreenState);
    DestroyService<ViewportUpdater>(EService_ViewportUpdater);
    DestroyService<AutosaveTrigger>(EService_AutosaveTrigger);
    DestroyService<ProfileAutosaveState>(EService_ProfileAutosaveState);
    if (SaveStorage* storage = GetService<SaveStorage>(EService_SaveStorage))
        storage->Shutdown();
    DestroyService<SaveStorage>(EService_SaveStorage);
    DestroyService<TextTableSlots>(EService_TextTableSlots);
    DestroyService<InputService>(EService_InputService);
    // Shut down before the string tables go, though the renderer object itself is destroyed after
    // them.
    if (TextRenderer* text = GetService<TextRenderer>(EService_TextRenderer))
        (void)text->Shutdown();
    DestroyService<StringTableManager>(EService_StringTableManager);
    DestroyService<TextRenderer>(EService_TextRenderer);
    // Must stay last: the renderer's slots pointed to this receiver until the line above.
    m_fontPages.reset();
}

void RootGameState::Exit()
{
    // The children leave first, while the services they use still exist.
    CompositeGameState::Exit();
    // Set before the teardown, so that code run by the destructions can tell a shutdown from an
    // ordinary unload.
    SetGameShuttingDown(true);
    // Also comes before the teardown, because the loading screen lets its picture go in this mode
    // when it is destroyed.
    RequestRenderMode(ERenderMode_ImmediateUnload);
    DestroyFrontEndServices();
    RemoveChild(EService_FmvPlaybackState);
    RemoveChild(EService_GameFlowProxyState);
    // The list is read again by the next root to enter, as the vehicle names are.
    LevelList::Clear();
    VehicleNameTable::Free();
}

static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<RootGameState, GameState>, EService_RootGameState); }};
