#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>

class VehicleBody;

// What the respawn and teleport states ask of the player and of the world's services. Each
// operation stands for one call of a service that comes with its own subsystem (player control,
// characters, vehicles, traffic, police, missions, the static world, cameras, the HUD); until those
// land, the installed default does nothing and answers as a world without a player would.

/// The player, its character and its vehicle, reached through the game world.
class RelocationPlayer
{
public:
    virtual ~RelocationPlayer() = default;

    /// The player's position (the character's, or the vehicle's when it sits in one).
    virtual Vector4 GetPosition() const { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    /// Health to come back with: the character's, or the vehicle's when it sits in one, which is
    /// then also handed to the player's entity instance.
    virtual float TakeRespawnHealth() { return 1.0f; }
    /// Revives the character with the health and puts it at the position with the heading.
    virtual void ReviveAt(float /*health*/, const Vector4& /*position*/, float /*heading*/) {}
    /// Resets the player object (its controller and camera choice).
    virtual void ResetPlayerObject() {}
    /// The game world's placement of the player (the streaming focus follows it).
    virtual void PlaceInWorld(const Matrix44& /*placement*/) {}
    /// The player object's own placement; false when it refuses the placement.
    virtual bool PlaceByMatrix(const Matrix44& /*placement*/) { return true; }
    virtual void BringToRest() {}
    /// Puts back the player's state saved as the mission started (health, felony, weapons, time of
    /// day, the vehicle it sat in); false when it cannot come back and the level must be loaded
    /// again.
    virtual bool RestoreMissionState() { return true; }

    /// The vehicle the character sits in, or null.
    virtual VehicleBody* GetCurrentVehicle() const { return nullptr; }
    virtual Vector4 GetVehiclePosition(const VehicleBody* /*vehicle*/) const { return {0.0f, 0.0f, 0.0f, 1.0f}; }
    /// The character gets into the vehicle at the seat.
    virtual void EnterVehicle(VehicleBody* /*vehicle*/, int32_t /*seat*/) {}
    /// Uncouples a coupled vehicle (its trailer or tractor is released) before it is moved.
    virtual void PrepareVehicleForMove(VehicleBody* /*vehicle*/) {}
    /// Stops the vehicle.
    virtual void StopVehicle(VehicleBody* /*vehicle*/) {}
    /// Sets the vehicle's orientation (rows 0-2 of `orientation`) and puts it at `ground` raised by
    /// its rest height, with no linear velocity (and no angular velocity when `stopTurning`).
    virtual void SetVehicleAtRest(VehicleBody* /*vehicle*/, const Matrix44& /*orientation*/,
                                  const Vector4& /*ground*/, bool /*stopTurning*/)
    {
    }
    /// Wakes the vehicle's physics body.
    virtual void WakeVehicle(VehicleBody* /*vehicle*/) {}
    /// Refreshes the vehicle after it was moved.
    virtual void RefreshVehicle(VehicleBody* /*vehicle*/) {}
};

/// The installed player's position.
Vector4 GetRelocationPlayerPosition();

/// The world's services that a respawn or a teleport resets or refreshes.
class RelocationWorld
{
public:
    virtual ~RelocationWorld() = default;

    // Cameras.
    virtual void ResetCamera() {}
    virtual void UpdateCamera() {}
    virtual void RefreshCameraMatrix() {}
    // Missions.
    virtual void ResetCollectablesForLife() {}
    virtual void ResetSelfTimedNodes() {}
    virtual void ReactivateMission(int32_t /*missionId*/) {}
    virtual void ForgetTrackedEntities() {}
    virtual void UpdateTrackedEntities() {}
    // Population, police and vehicle AI.
    virtual void RemoveAllTraffic() {}
    virtual void PrePopulateTraffic() {}
    /// Destroys and re-creates the police and the vehicle AI, keeping the felony setting, with the
    /// player's character as the tracked offender.
    virtual void RebuildPoliceAndVehicleAi() {}
    // Streaming and the static world.
    virtual void UpdateViewerTracker() {}
    /// Litter starts again around the point; instance lists, skid marks and the props of the
    /// current scene's sources are released.
    virtual void ResetStaticWorldAt(const Vector4& /*point*/) {}
    virtual void ResetLitterAt(const Vector4& /*point*/) {}
    virtual void RefreshSky() {}
    // HUD and menus.
    virtual void UpdateHudFrame() {}
    /// Clears the HUD's map flag and the menus' map flag (2).
    virtual void ClearMapFlags() {}
    /// Where a vehicle leaves the garage 0-3; until the garages exist, the player's own position.
    virtual Vector4 GetGarageExitPosition(int32_t /*garage*/) const { return GetRelocationPlayerPosition(); }
    /// True while a vehicle-editor test run is starting.
    virtual bool IsTestRunStarting() const { return false; }
};

/// The installed implementations; the defaults while none is installed. Main thread only.
RelocationPlayer& GetRelocationPlayer();
RelocationWorld& GetRelocationWorld();
/// Installs the implementations (null: the default); answers nothing.
void InstallRelocationSeams(RelocationPlayer* player, RelocationWorld* world);
