/*
 * Creates the basic services of a session and tears them down with it. Start fills only empty
 * slots, so calling it again makes no second copies. The destructor also removes the vehicle
 * system, which Start does not create.
 */
#include "game/standins/GameSession.h"

#include "core/app/GameClock.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "game/standins/SpoolableResourceManager.h"
#include "game/standins/WorldServices.h"

GameSession::~GameSession()
{
    // The level start made the vehicle system; the level leave destroyed the focus, unless the
    // session ends without leaving.
    if (auto* spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager))
        spooler->SetKindOwner(EResourceKind_Vehicle, nullptr);
    // The spooler outlives the vehicle system here, so the owner of its vehicle kind is detached
    // first; otherwise it could be left pointing at a destroyed owner.
    DestroyService<VehicleSystem>(EService_VehicleSystem);
    DestroyService<LevelLoader>(EService_LevelLoader);
    DestroyService<StreamingFocus>(EService_StreamingFocus);
    DestroyService<SpoolableResourceManager>(EService_SpoolableResourceManager);
    DestroyPlainService(EService_GameClock);
    DestroyService<CharacterModelRoster>(EService_CharacterModelRoster);
}

void GameSession::Start(InGameRootState&)
{
    // A slot that is already filled keeps its service, though the destructor will destroy that one
    // too.
    if (ServiceTable[EService_GameClock] == nullptr)
        StoreCreatedService(EService_GameClock);
    if (ServiceTable[EService_CharacterModelRoster] == nullptr)
        StoreCreatedService(EService_CharacterModelRoster);
    if (ServiceTable[EService_SpoolableResourceManager] == nullptr)
        StoreCreatedService(EService_SpoolableResourceManager);
    if (ServiceTable[EService_StreamingFocus] == nullptr)
        StoreCreatedService(EService_StreamingFocus);
    if (ServiceTable[EService_LevelLoader] == nullptr)
        StoreCreatedService(EService_LevelLoader);
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<GameSession>, EService_GameSession);
}};
