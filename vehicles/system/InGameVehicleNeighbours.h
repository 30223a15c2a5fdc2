#pragma once

#include "vehicles/system/VehicleSystemNeighbours.h"

/// The vehicle system's neighbours while a level is played (the in-game state puts them in place
/// through VehicleSystemService::UsePlayNeighbours): the mood the vehicles' own drawing reads
/// answers whether vehicles are lit as instances and whether headlight beams are drawn, and the
/// light gatherer gives the ambient colour at a point. The rest (the garage hook, putting occupants
/// out, the vehicles' sound sets, pad rumble and placed sounds) keeps the quiet answers until the
/// services that do them can.
class InGameVehicleNeighbours final : public VehicleSystemNeighbours
{
public:
    /// The one in-play set.
    static InGameVehicleNeighbours& Get();

    bool IsVehicleLitInstance() const override;
    bool DrawsHeadlightBeams() const override;
    void GatherLighting(const Vector4& point, Vector4& ambient, Vector4 (&lights)[3]) const override;
    void ReleaseVehicleSounds(VehicleBody& vehicle) override;
    /// The pad rumble's impulse for the player (through the player the controls register).
    void PlayRumbleImpulse(int32_t player, float strength) override;
};
