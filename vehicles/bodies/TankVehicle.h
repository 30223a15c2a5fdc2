#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "vehicles/bodies/TankTurret.h"
#include "vehicles/bodies/WrappedVehicleBody.h"
#include "vehicles/dynamics/RestDetector.h"

#include <cstdint>

/// The tank's body (object type 333): an ordinary vehicle whose turret turns without limit and whose
/// gun lifts, driven by the turret input or by the camera, and which fires shells with a recoil.
/// It wraps a standard vehicle and passes everything else on to it. The vehicle system makes it for
/// a class-13 model only while AllowTankBody is set.
///
/// Turret and gun hang on their joints while the tank is in use. A tank that has stood still with
/// no turret input for as long as a vehicle waits before sleeping lets go of both joints, keeping
/// where they point, so that it holds no physics and sleeps like any vehicle; moving it or turret
/// input hangs them again at the angles they had.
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
    /// Rest or re-hanging of the turret and gun, joint drive and cooldown, then the wrapped
    /// vehicle's step.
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
    /// Turret and gun have let go of their joints while the tank rests.
    bool IsTurretStowed() const { return m_stowed; }

protected:
    bool IsOuterBody() const override { return true; }
    void OnWrappedInitialised() override;

private:
    void PrepareDefinition(VehicleDefinition* definition);
    /// Drives the turret's and then the gun's joint while the vehicle has an active physics body.
    void DriveJoints();
    /// Hangs the turret and then the gun on their joints at physics level 0, with their limits;
    /// `angles` (turret, gun) are the joint angles to take, none for the rest placement.
    void HangTurretAndGun(const float* angles);
    /// Lets go of both joints after a rest, hangs them again once the tank moves or is aimed.
    void RestTurretAndGun();
    void StowTurretAndGun();
    /// The stowed turret and gun drawn where they pointed (`atRest`: back at their rest placement).
    void PoseStowedParts(bool atRest);
    /// Fires the gun: the shell from the muzzle and the recoil on the gun's body.
    void Fire();

    TankTurret m_turret;
    int32_t m_turretPart = -1;
    int32_t m_gunPart = -1;
    int32_t m_turretNode = -1;
    int32_t m_gunNode = -1;
    Vector4 m_turretViewPoint{0.0f, 0.0f, 0.0f, 0.0f};

    // Rest: turret (0) and gun (1).
    static constexpr int32_t kStowedParts = 2;
    RestDetector m_hullRest;
    bool m_aimed = false;
    bool m_stowed = false;
    bool m_wantsHanging = false;
    float m_stowedAngles[kStowedParts] = {};
    /// Each stowed node's matrix relative to the vehicle (-1 node: not stowed).
    int32_t m_stowedNodes[kStowedParts] = {-1, -1};
    Matrix44 m_stowedPlacements[kStowedParts] = {Matrix44::Identity(), Matrix44::Identity()};
};
