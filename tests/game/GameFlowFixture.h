#pragma once

// What the game-flow tests run in: the null platform with its manual clock, the service creators
// restored at the end, the JobQueue and EventDispatcher in their slots, a log that fakes write to,
// and the level list and flow targets put back as the game starts them.
#include "core/app/flow/CompositeGameState.h"
#include "core/app/application/DevReport.h"
#include "core/app/flow/GameShutdownFlag.h"
#include "core/app/flow/SessionTickerOwner.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "core/time/JobQueue.h"
#include "game/flow/FlowTargets.h"
#include "tests/support/world/TestLevelList.h"
#include "world/levels/LevelList.h"
#include "tests/support/world/LeastSpooler.h"
#include "world/seams/CharacterRosterService.h"
#include "vehicles/VehicleSystemService.h"
#include "world/levels/LevelLoader.h"
#include "tests/support/ManualClockScope.h"
#include "tests/support/ServiceRegistryScope.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

/// What the fakes did, in order.
inline std::vector<std::string>& FlowLog()
{
    static std::vector<std::string> s_log;
    return s_log;
}

inline void LogFlow(const std::string& line)
{
    FlowLog().push_back(line);
}

/// A service of type T that logs its creation and destruction as "create <id>" and "destroy <id>".
template <typename T, int Id>
class Logged : public T
{
public:
    Logged() { LogFlow("create " + std::to_string(Id)); }
    ~Logged() override { LogFlow("destroy " + std::to_string(Id)); }
};

/// Registers Logged<T, Id> under Id, known by the interface T.
template <typename T, int Id>
void RegisterLogged()
{
    RegisterService(&CreateOnHeap<Logged<T, Id>, T>, Id);
}

/// A leaf state that logs its creation, destruction, Enter and Exit ("enter <id>").
template <int Id>
class LoggedState : public GameState
{
public:
    LoggedState() { LogFlow("create " + std::to_string(Id)); }
    ~LoggedState() override { LogFlow("destroy " + std::to_string(Id)); }
    void Enter() override { LogFlow("enter " + std::to_string(Id)); }
    void Exit() override { LogFlow("exit " + std::to_string(Id)); }
};

template <int Id>
void RegisterLoggedState()
{
    RegisterService(&CreateOnHeap<LoggedState<Id>, GameState>, Id);
}

/// The session controller as the level tests see it: a leaf that logs its Enter and Exit and the
/// session ticker's advances.
class FakeSessionController final : public GameState, public SessionTickerOwner
{
public:
    void Enter() override { LogFlow("enter 148"); }
    void Exit() override { LogFlow("exit 148"); }
    void AdvanceSessionTicker(int64_t step) override
    {
        LogFlow("advance session");
        m_advanced += step;
    }
    int64_t m_advanced = 0;
};

/// The spooler with its status in the test's hands; Update logs nothing but may move the clock.
class FakeSpooler : public LeastSpooler
{
public:
    void Update(bool blocking) override
    {
        ++m_slices;
        if (s_clock != nullptr)
            s_clock->AdvanceSeconds(s_secondsPerSlice);
        if (!s_holdShutdown)
            LeastSpooler::Update(blocking);
    }
    void BeginShutdown() override
    {
        LogFlow("spooler shut-down");
        LeastSpooler::BeginShutdown();
    }
    void SetStatus(ESpoolStatus status) { m_status = status; }
    ~FakeSpooler() override { s_finalStatus = m_status; }

    int m_slices = 0;
    /// Keeps a shut-down from ever reaching OKToRelease.
    static inline bool s_holdShutdown = false;
    static inline ManualHostClock* s_clock = nullptr;
    static inline double s_secondsPerSlice = 0.0;
    static inline ESpoolStatus s_finalStatus = ESpoolStatus_Uninitialised;
};

/// The level loader, logging its start and end; the level's files are done at once.
class FakeLevelLoader : public LevelLoader
{
public:
    void StartLevel() override { LogFlow("start level"); }
    bool IsLevelLoaded() override { return true; }
    void UnloadLevel() override { LogFlow("end level"); }
};

/// Collects development reports.
inline std::vector<std::string>& Reports()
{
    static std::vector<std::string> s_reports;
    return s_reports;
}

class GameFlowFixture : public ::testing::Test
{
protected:
    GameFlowFixture()
    {
        FlowLog().clear();
        Reports().clear();
        m_previousHook = SetDevReportHook([](const char* message, const char*, const char*, int) {
            Reports().push_back(message);
        });
        SetService<JobQueue>(EService_JobQueue, &m_jobs);
        SetService<EventDispatcher>(EService_EventDispatcher, &m_events);
        LevelData::Get().Reset();
        SetLevelSwitchTarget(kProfileLevel);
        SetReturningToFrontEnd(false);
        SetGameShuttingDown(false);
        FakeSpooler::s_holdShutdown = false;
        FakeSpooler::s_clock = &m_clock.Clock();
        FakeSpooler::s_secondsPerSlice = 0.0;
        RegisterService(&CreateOnHeap<FakeSpooler, SpoolableResourceManager>, EService_SpoolableResourceManager);
        RegisterService(&CreateOnHeap<FakeLevelLoader, LevelLoader>, EService_LevelLoader);
        RegisterService(&CreateOnHeap<FakeSessionController, GameState>, EService_SessionController);
    }
    ~GameFlowFixture() override
    {
        SetService<JobQueue>(EService_JobQueue, nullptr);
        SetService<EventDispatcher>(EService_EventDispatcher, nullptr);
        SetDevReportHook(m_previousHook);
        FakeSpooler::s_clock = nullptr;
        LevelData::Get().Reset();
        SetLevelSwitchTarget(kProfileLevel);
        SetGameShuttingDown(false);
    }

    static SpoolableResourceManager* Spooler()
    {
        return GetService<SpoolableResourceManager>(EService_SpoolableResourceManager);
    }
    static FakeSpooler* TheFakeSpooler() { return static_cast<FakeSpooler*>(Spooler()); }
    /// The current child of a composite by its id; -1 when it is not there.
    static int CurrentOf(int composite)
    {
        const CompositeGameState* const state = GetCompositeState(composite);
        return state != nullptr ? state->GetCurrentStateId() : -1;
    }

    ManualClockScope m_clock;
    ServiceRegistryScope m_registry;
    JobQueue m_jobs;
    EventDispatcher m_events;
    DevReportHook m_previousHook = nullptr;
};
