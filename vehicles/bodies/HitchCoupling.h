#pragma once

#include "core/maths/Vector4.h"

#include <cstdint>

class VehicleBody;
struct PhysicsBody;

/// The towing side of a coupling, shared by the tractor and the tow vehicle: the vehicle towed, the
/// link body that sits between the two vehicles and carries the two hinges, and the coupling test
/// a contact runs.
///
/// A contact reaches the tower from inside the physics step, while the solver walks the bodies and
/// articulations; a body or a link added there would change the lists under it. The contact test
/// therefore only remembers the vehicle that passed it, and the tower couples it after the step
/// (CouplePending, from RefreshAfterPhysics).
class HitchCoupling
{
public:
    enum EKind : int32_t
    {
        /// Couples trailers (message 1 answered), pitch joint ±18°, yaw joint ±135°.
        EKind_Tractor = 0,
        /// Couples vehicles whose model has a hitch node (message 33 answered), ±45° and ±78.75°.
        EKind_TowVehicle = 1,
    };
    /// Hitch points farther apart than this (squared, over all four components) do not couple.
    static constexpr float kMaxSquaredDistance = 1.0f;
    /// 5 m/s squared.
    static constexpr float kMaxSquaredSpeed = 25.0f;
    /// |dot| of each pair of matrix rows, about 5 degrees.
    static constexpr float kMinAlignment = 0.996195f;

    explicit HitchCoupling(EKind kind) : m_kind(kind) {}
    HitchCoupling(const HitchCoupling&) = delete;
    HitchCoupling& operator=(const HitchCoupling&) = delete;

    bool IsCoupled() const { return m_towed != nullptr; }
    VehicleBody* GetTowed() const { return m_towed; }
    PhysicsBody* GetLinkBody() const { return m_linkBody; }
    int32_t GetLinkState() const { return m_linkState; }
    /// The vehicle a contact passed, waiting for the end of the step (null: none).
    VehicleBody* GetPending() const { return m_pending; }

    /// Whether `other` may be coupled to `tower` now (every step of the contact test but the
    /// restart of the other's delay): the question message, the other's readiness, the distance of
    /// the two hitch points, the speeds and the alignment.
    bool PassesCouplingTest(VehicleBody& tower, const Vector4& towerHitchPoint, VehicleBody& other) const;
    /// The contact test: the touched body's vehicle (none, or a body owned by no vehicle, ends it)
    /// is asked the question message, its delay restarts, and when it passes it is kept for
    /// CouplePending. Nothing while coupled.
    void TestContact(VehicleBody& tower, const Vector4& towerHitchPoint, PhysicsBody* other);
    /// Couples the vehicle a contact passed, when it still passes.
    void CouplePending(VehicleBody& tower, const Vector4& towerHitchPoint);
    /// Couples `other`; false, with both vehicles as they were and the tower's physics hold given
    /// back, when anything is refused.
    bool Hitch(VehicleBody& tower, const Vector4& towerHitchPoint, VehicleBody* other);
    /// Lets the towed vehicle go; nothing while uncoupled.
    void Unhitch(VehicleBody& tower);
    /// Forgets a pending vehicle (it is going away).
    void ForgetPending() { m_pending = nullptr; }

private:
    bool LinkBodies(VehicleBody& tower, const Vector4& towerHitchPoint, PhysicsBody* towerBody,
                    PhysicsBody* towedBody, VehicleBody& other);
    void SetJoints(VehicleBody& other, PhysicsBody* towedBody);

    EKind m_kind;
    VehicleBody* m_towed = nullptr;
    PhysicsBody* m_towedBody = nullptr;
    PhysicsBody* m_linkBody = nullptr;
    int32_t m_linkState = 0;
    VehicleBody* m_pending = nullptr;
};
