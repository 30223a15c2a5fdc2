#pragma once

// The demo game run (null backends, the demo tree in memory, a frame-stepped clock) with one of the
// demo's vehicles, the player's car unless the script picks another, driven by a script. Once the
// demo spawner has the vehicle out, it is made the player's vehicle (physics level 1) and the
// streaming focus follows it. The player's car has its engine started by the player's own character
// taking the wheel; any other vehicle gets its ignition from the script. From then on, on every world step before the vehicles step, the script's control record is
// handed to it. The player's car takes the record as its control override (so the player's own
// controls, zero with no key held, do not replace it later in the step); any other vehicle, which
// nobody else hands records, takes it through its own ApplyControls, so that a special body (a
// tractor's coupling, a tow vehicle's release) sees it too.
//
// The records come from the mission system's place in the world step (missions are among those
// that drive vehicles by control records), so the run's mission system is the script's stand-in.
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/time/EventDispatcher.h"
#include "game/session/DemoVehicles.h"
#include "tests/support/app/RealMissionSystem.h"
#include "tests/support/app/DemoTreeGameRun.h"
#include "tests/support/app/EmptyStreets.h"
#include "tests/support/app/FrameClockedParts.h"
#include "tests/support/app/PlaySessionScript.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleControlRecord.h"
#include "vehicles/bodies/VehiclePhysicsLevels.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "world/StreamingFocus.h"
#include "world/WorldServiceIds.h"
#include "world/levels/LevelData.h"
#include "world/seams/PresentationSeams.h"

#include <functional>
#include <string>

/// What drives the player's car in a scripted run. The script sees the car as the previous world
/// step left it (after physics and the vehicles' refresh).
class CarDrivingScript
{
public:
    virtual ~CarDrivingScript() = default;
    /// The record for the car's `step`-th driven world step (0 the first, right after the engine
    /// started).
    virtual VehicleControlRecord Drive(VehicleBody& car, int step) = 0;
    /// True once the script has nothing more to do: the game is then asked to quit.
    virtual bool IsFinished() const { return false; }
    /// The demo vehicle the script drives, or null while it is not out yet (nothing is driven
    /// then): the player's car, unless the script says otherwise.
    virtual VehicleBody* PickVehicle() { return DemoVehicles::FindPlayerCar(); }
    /// Whether the drive goes among the ambient traffic. Otherwise, when the script takes the
    /// wheel, its mission empties the streets as missions do: no moving or parked traffic (density
    /// 0) and every traffic car removed.
    virtual bool DrivesAmongTraffic() const { return false; }
    /// Whether the script drives the player's car through the player's own keys (held from its
    /// `Drive`, whose record is then not handed to the car) rather than by control records.
    virtual bool DrivesByKeys() const { return false; }
};

/// What a scripted run did.
struct ScriptedCarRun
{
    /// World steps in which the car was handed a record.
    int m_drivenSteps = 0;
    /// The engine had been switched on and ran on some driven step.
    bool m_engineRan = false;
    /// The script said it had finished before the frames ran out.
    bool m_finished = false;
};

namespace ScriptedCarDriving
{
/// The run in progress (one at a time: the game runs on the test's thread).
struct ActiveRun
{
    CarDrivingScript* m_script = nullptr;
    ScriptedCarRun m_result;
    VehicleBody* m_car = nullptr;
    bool m_quitPosted = false;
};

inline ActiveRun& Active()
{
    static ActiveRun s_run;
    return s_run;
}

/// The demo vehicle the script drives in the running session (the player's car unless the script
/// picks another), or null before it is out; `isPlayerCar` tells which.
inline VehicleBody* FindScriptedVehicle(CarDrivingScript& script, bool& isPlayerCar)
{
    isPlayerCar = false;
    const SessionController* const session = PlaySession();
    if (session == nullptr)
        return nullptr;
    VehicleBody* const vehicle = script.PickVehicle();
    isPlayerCar = vehicle != nullptr && vehicle == DemoVehicles::FindPlayerCar();
    return vehicle;
}

/// The mission system of the scripted run: the real one, which places the player and the demo's
/// vehicles, and then the script, which drives the player's car once per world step.
class ScriptedDrivingMissions final : public RealMissionSystem
{
public:
    ~ScriptedDrivingMissions() override { StopFollowing(); }

    void Update() override
    {
        RealMissionSystem::Update();
        ActiveRun& run = Active();
        if (run.m_script == nullptr)
            return;
        bool isPlayerCar = false;
        VehicleBody* const car = FindScriptedVehicle(*run.m_script, isPlayerCar);
        if (car == nullptr || car->GetDynamics() == nullptr)
            return;
        if (car != run.m_car)
        {
            TakeTheWheel(*car, isPlayerCar);
            if (!run.m_script->DrivesAmongTraffic())
                EmptyTheStreets();
        }
        if (run.m_script->IsFinished())
        {
            run.m_result.m_finished = true;
            PostQuitOnce(run.m_quitPosted);
            return;
        }
        // As a mission does: on the player's car the record overrides what the player's own
        // controls hand it later in the step; any other vehicle takes it as its only record.
        const VehicleControlRecord record = run.m_script->Drive(*car, run.m_result.m_drivenSteps);
        // A script at the keys has held them already; the player's controls hand the car its record.
        const bool byKeys = isPlayerCar && run.m_script->DrivesByKeys();
        if (isPlayerCar && !byKeys)
            car->SetControlOverride(true, &record);
        else if (!isPlayerCar)
            car->ApplyControls(record);
        ++run.m_result.m_drivenSteps;
        const VehicleDynamics& dynamics = *car->GetDynamics();
        run.m_result.m_engineRan =
            run.m_result.m_engineRan || (dynamics.HasEngineEverStarted() && dynamics.IsEngineRunning());
    }

    /// The session ends: the car goes, and the streaming focus stops following it.
    void DeactivateAll() override
    {
        StopFollowing();
        RealMissionSystem::DeactivateAll();
    }

private:
    static void TakeTheWheel(VehicleBody& car, bool isPlayerCar)
    {
        ActiveRun& run = Active();
        run.m_car = &car;
        car.SetPhysicsLevel(kVehiclePhysicsLevelPlayer);
        if (!isPlayerCar)
            car.GetDynamics()->SetEngineRunning(true);
        if (auto* focus = GetService<StreamingFocus>(EService_StreamingFocus))
        {
            focus->Follow(&car);
            s_following = true;
        }
    }

    static void StopFollowing()
    {
        if (!s_following)
            return;
        if (auto* focus = GetService<StreamingFocus>(EService_StreamingFocus))
            focus->Follow(nullptr);
        s_following = false;
        Active().m_car = nullptr;
    }

    static inline bool s_following = false;
};
} // namespace ScriptedCarDriving

/// Runs the demo game on the given backends for at most `frameLimit` frames (a TAMSOL_FRAMES value)
/// with `script` driving the player's car (or the demo vehicle it picks);
/// `registerServices` may register the test's own creators (not the mission system's). The run
/// ends early once the script has finished.
inline ScriptedCarRun RunScriptedCarDrive(CarDrivingScript& script, PlatformParts parts, const char* frameLimit,
                                          const std::function<void()>& registerServices = {})
{
    ScriptedCarDriving::ActiveRun& run = ScriptedCarDriving::Active();
    run = ScriptedCarDriving::ActiveRun{};
    run.m_script = &script;
    LevelData::Get().Reset();
    RunGameOverDemoTree(std::move(parts), frameLimit, [&registerServices] {
        RegisterService(&CreateOnHeap<ScriptedCarDriving::ScriptedDrivingMissions, MissionSystem>,
                        EWorldService_MissionSystem);
        if (registerServices)
            registerServices();
    });
    LevelData::Get().Reset();
    const ScriptedCarRun result = run.m_result;
    run = ScriptedCarDriving::ActiveRun{};
    return result;
}

/// The same on the frame-clocked headless backends.
inline ScriptedCarRun RunScriptedCarDrive(CarDrivingScript& script, const char* frameLimit, double secondsPerFrame,
                                          const std::function<void()>& registerServices = {})
{
    return RunScriptedCarDrive(script, FrameClockedParts(secondsPerFrame), frameLimit, registerServices);
}
