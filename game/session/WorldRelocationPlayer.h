#pragma once

#include "game/session/RelocationSeams.h"

/// The player as the game world holds it, for the respawn and teleport states: its position, and
/// its placement through the game world (which the streaming focus follows) and through the
/// player object, and the vehicle it sits in set down at rest where it is moved to.
class WorldRelocationPlayer final : public RelocationPlayer
{
public:
    Vector4 GetPosition() const override;
    void ReviveAt(float health, const Vector4& position, float heading) override;
    void PlaceInWorld(const Matrix44& placement) override;
    bool PlaceByMatrix(const Matrix44& placement) override;
    /// Through the mission state snapshot.
    bool RestoreMissionState() override;
    VehicleBody* GetCurrentVehicle() const override;
    void SetVehicleAtRest(VehicleBody* vehicle, const Matrix44& orientation, const Vector4& ground,
                          bool stopTurning) override;
};
