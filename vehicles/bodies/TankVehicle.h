#pragma once

#include "core/maths/Vector4.h"
#include "vehicles/bodies/TankTurret.h"
#include "vehicles/bodies/WrappedVehicleBody.h"

#include <cstdint>

/// The tank's body (object type 333): an ordinary vehicle whose turret turns without limit and whose
/// gun lifts, driven by the turret input or by the camera, and which fires shells with a recoil.
/// It wraps a standard vehicle and passes everything else on to it. The vehicle system makes it for
/// a class-13 model only while AllowTankBody is set.
class TankVehicle final : public WrappedVehicleBody
{
public:
    /// Message kind answered here: the turret's view point and joint angle.
    static constexpr int32_t kTurretStateMessage = 52;
    /// The part state the turret and the gun hang in.
    static constexpr int32_t kHingedState = 2;

    TankVehicle() = default;
    ~TankVehicle() override;

    /// Makes the model's turret and gun nodes, then the wrapped vehicle, then hangs the turret and
    /// the gun on their joints and drives them once.
    bool Initialise(VehicleStateSource state, VehicleDynamics* dynamics, VehicleDefinition* definition) override;
    bool InitialiseBare(VehicleDynamics* dynamics, VehicleDefinition* definition) override;
    /// Joint drive and cooldown, then the wrapped vehicle's step.
    void Update(int32_t unused) override;
    void HandleMessage(VehicleMessage& message) override;
    /// A tank is not wrecked from outside (its own explosion still wrecks the wrapped vehicle).
    void Wreck() override {}
    bool ReleaseLooseParts(int32_t /*mode*/) override { return false; }
    void ApplyTurretInput(const TurretInput& input) override;
    /// The size always counts the dynamics' snapshot: the flags are not passed on.
    RecordLayout GetSnapshotSize(int32_t flags) const override;

    const TankTurret& GetTurret() const { return m_turret; }
    int32_t GetTurretPart() const { return m_turretPart; }
    int32_t GetGunPart() const { return m_gunPart; }
    int32_t GetTurretNode() const { return m_turretNode; }
    int32_t GetGunNode() const { return m_gunNode; }
    const Vector4& GetTurretViewPoint() const { return m_turretViewPoint; }
    /// The piece body of a part in the hinged state, or null.
    PhysicsBody* GetHingedPiece(int32_t part);

protected:
    bool IsOuterBody() const override { return true; }
    void OnWrappedInitialised() override;

private:
    void PrepareDefinition(VehicleDefinition* definition);
    /// Drives the turret's and then the gun's joint while the vehicle has an active physics body.
    void DriveJoints();
    /// Fires the gun: the shell from the muzzle and the recoil on the gun's body.
    void Fire();

    TankTurret m_turret;
    int32_t m_turretPart = -1;
    int32_t m_gunPart = -1;
    int32_t m_turretNode = -1;
    int32_t m_gunNode = -1;
    Vector4 m_turretViewPoint{0.0f, 0.0f, 0.0f, 0.0f};
};
