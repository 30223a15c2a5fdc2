#pragma once

#include "control/player/VehicleOperator.h"
#include "vehicles/bodies/TankTurret.h"
#include "vehicles/bodies/TurretInput.h"

#include <cstdint>

class PlayerVehicleOperator;

/// The player's tank (object type 318): drives through an inner player vehicle operator, then turns
/// the turret, lifts the gun and fires once per press.
class TankOperator final : public VehicleOperator
{
public:
    TankOperator() = default;
    ~TankOperator() override;
    TankOperator(const TankOperator&) = delete;
    TankOperator& operator=(const TankOperator&) = delete;

    void Update() override;
    /// Makes and attaches the inner operator and forgets the fire button.
    void Attach(VehicleBody* vehicle, InputContext* source) override;

    const TurretInput& GetLastTurretInput() const { return m_last; }
    PlayerVehicleOperator* GetDriving() const { return m_driving; }

private:
    PlayerVehicleOperator* m_driving = nullptr;
    VehicleBody* m_vehicle = nullptr;
    InputContext* m_source = nullptr;
    uint8_t m_wasFiring = 0;
    TurretInput m_last;
};

