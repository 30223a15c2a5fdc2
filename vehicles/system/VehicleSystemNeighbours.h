#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"

#include <cstdint>

class CharacterInterface;
class VehicleBody;

/// The garage's record of the vehicle it tracks (the edited vehicle out in the world), kept up to
/// date once per vehicle step. The garage installs its own; without one there is nothing to keep.
class GarageVehicleRecord
{
public:
    virtual ~GarageVehicleRecord() = default;
    /// Stores the tracked vehicle's current values into its garage slot; nothing when none is
    /// tracked.
    virtual void Update() = 0;
    /// The vehicle is about to be deleted: the record holds it no longer.
    virtual void ForgetVehicle(const VehicleBody& /*vehicle*/) {}

    /// The installed record, or null.
    static GarageVehicleRecord* Get();
    /// Null: none.
    static void Install(GarageVehicleRecord* record);
};

/// The neighbours the vehicle system calls whose code lives in the game flow, the characters, the
/// sounds and the world's visuals (the traffic is reached through its own service). This set does what they do while none of them is
/// there: nothing, no mood switch on and no player in any vehicle.
class VehicleSystemNeighbours
{
public:
    virtual ~VehicleSystemNeighbours() = default;
    /// The garage's per-step hook, before the vehicles step: the installed garage record is brought
    /// up to date.
    virtual void UpdateGarageVehicleRecord();
    /// Puts the player's character out of the vehicle when it sits in it (before the traffic takes a
    /// retired vehicle away).
    virtual void PutPlayerOutOfVehicle(VehicleBody& /*vehicle*/) {}
    /// Puts an occupant out of a vehicle that is going, at once.
    virtual void DropOutOfVehicle(CharacterInterface& /*occupant*/) {}
    /// Frees the vehicle's sound set.
    virtual void ReleaseVehicleSounds(VehicleBody& /*vehicle*/) {}
    /// The mood's vehicle switches back to their defaults.
    virtual void ResetMoodVehicleSwitches() {}
    /// The mood lights vehicles as instances.
    virtual bool IsVehicleLitInstance() const { return false; }
    /// The mood draws headlight beams, so vehicles count as larger when culled.
    virtual bool DrawsHeadlightBeams() const { return false; }
    /// The light gatherer's lighting at a point: ambient colour and its three light vectors.
    virtual void GatherLighting(const Vector4& /*point*/, Vector4& ambient, Vector4 (&lights)[3]) const
    {
        ambient = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        for (Vector4& light : lights)
            light = Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    }
    /// The pad rumbles on the channel.
    virtual void PlayRumbleImpulse(int32_t /*channel*/, float /*strength*/) {}
    virtual void PlaySoundAt(const Vector4& /*position*/, int32_t /*soundId*/) {}
};
