#include "app/GameMain.h"
#include "core/app/application/Application.h"
#include "core/app/application/AssetKindService.h"
#include "core/time/EventDispatcher.h"
#include "core/files/FileSystem.h"
#include "core/app/application/ForwardingSlot.h"
#include "core/app/flow/GameRoot.h"
#include "core/time/JobQueue.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/platform/PlatformService.h"
#include "core/app/pointer/PointerState.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/Ticker.h"
#include "core/app/pointer/UiPointerRouter.h"
#include "core/app/application/WindowService.h"
#include "render/services/RenderManagerService.h"
#include "render/services/RendererServiceFacade.h"
#include "tests/support/app/GameMainFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The order in which the start-up makes and destroys the services, as the services themselves
// see it: each recorded service is made by a creator that notes "+number" and destroyed through
// a destructor that notes "-number". What cannot be subclassed or is not reached through a
// creator of ours (the Ticker, whose destructor is not virtual; the event name table; object
// pool 0) is watched instead: its slot or pool is compared at every note, and a change is noted
// just before it. No two watched things change between the same two notes, so the order is exact.

namespace
{
std::vector<std::string> s_notes;

/// One watched thing and whether it existed at the last note.
struct Watched
{
    const char* m_name;
    bool (*m_exists)();
    bool m_existed;
};

Watched s_watched[] = {
    {"14", [] { return GetService<Ticker>(EService_Ticker) != nullptr; }, false},
    {"17", [] { return GetService<EventNameTable>(EService_EventNameTable) != nullptr; }, false},
    {"pool0", [] { return ObjectPool::Table().Descriptor(EObjectPool_FileDevices).m_block != nullptr; }, false},
};

void WatchChanges()
{
    for (Watched& watched : s_watched)
    {
        const bool exists = watched.m_exists();
        if (exists != watched.m_existed)
        {
            s_notes.push_back((exists ? "+" : "-") + std::string(watched.m_name));
            watched.m_existed = exists;
        }
    }
}

void Note(const std::string& note)
{
    WatchChanges();
    s_notes.push_back(note);
}

/// A service of class Class that notes its destruction.
template <typename Class, int Number>
class Recorded final : public Class
{
public:
    ~Recorded() override { Note("-" + std::to_string(Number)); }
};

/// Notes the making of the service, then makes it (as a Recorded one when destructions count).
template <typename Class, typename Interface, int Number, bool NoteDestruction = true>
void* CreateRecorded()
{
    Note("+" + std::to_string(Number));
    if constexpr (NoteDestruction)
    {
        return static_cast<Interface*>(new Recorded<Class, Number>());
    }
    else
    {
        return static_cast<Interface*>(new Class());
    }
}

class ServiceOrderTest : public GameMainFixture
{
protected:
    void SetUp() override
    {
        s_notes.clear();
        for (Watched& watched : s_watched)
        {
            watched.m_existed = watched.m_exists();
        }
        RegisterService(&CreateRecorded<PlatformService, PlatformService, EService_PlatformService>,
                        EService_PlatformService);
        RegisterService(&CreateRecorded<WindowService, WindowService, EService_WindowService>, EService_WindowService);
        // The application's own destruction is the frame around those of its services.
        RegisterService(&CreateRecorded<Application, Application, EService_Application, false>, EService_Application);
        RegisterService(&CreateRecorded<AssetKindService, AssetKindQuery, EService_AssetKindService>,
                        EService_AssetKindService);
        RegisterService(&CreateRecorded<EventDispatcher, EventDispatcher, EService_EventDispatcher>,
                        EService_EventDispatcher);
        RegisterService(&CreateRecorded<FileSystem, FileSystem, EService_FileSystem>, EService_FileSystem);
        RegisterService(&CreateRecorded<JobQueue, JobQueue, EService_JobQueue>, EService_JobQueue);
        RegisterService(&CreateRecorded<RenderManagerService, RenderManager, EService_RenderManager>,
                        EService_RenderManager);
        RegisterService(&CreateRecorded<RendererServiceFacade, RendererService, EService_RendererService>,
                        EService_RendererService);
        RegisterService(&CreateRecorded<UiPointerRouter, UiPointerRouter, EService_UiPointerRouter>,
                        EService_UiPointerRouter);
        RegisterService(&CreateRecorded<ForwardingSlot, ForwardingSlot, EService_ForwardingSlot>,
                        EService_ForwardingSlot);
        RegisterService(&CreateRecorded<PointerState, PointerState, EService_PointerState>, EService_PointerState);
        RegisterService(&CreateRecorded<GameRoot, GameRoot, EService_GameRoot>, EService_GameRoot);
    }
};
} // namespace

TEST_F(ServiceOrderTest, ServicesAreMadeInTheFixedOrderAndDestroyedInReverse)
{
    // Two passes, then the quit message ends the game.
    Windows().QueueBreak();
    Windows().QueueMessage(EScriptedMessage_Quit);

    GameMain();
    WatchChanges();

    const std::vector<std::string> expected = {
        // made
        "+8", "+22", "+12", "+15", "+16", "+2", "+pool0", "+9", "+14", "+3", "+4", "+18", "+17", "+20", "+21", "+0",
        // destroyed
        "-0", "-22", "-21", "-20", "-17", "-18", "-15", "-4", "-16", "-3", "-14", "-9", "-pool0", "-2", "-8"};
    EXPECT_EQ(s_notes, expected);
}
