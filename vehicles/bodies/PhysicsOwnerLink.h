#pragma once

#include "physics/world/PhysicsWorldHooks.h"
#include "vehicles/bodies/VehicleEntityOwner.h"

#include <cstdint>

class VehicleBody;
class VehicleContactHandler;

/// The owner a special body installs on its wrapped vehicle's physics body, so that contacts and
/// hits with that body reach the special body rather than the vehicle inside it. It remembers the
/// body's previous owner and gives it back when taken off.
class PhysicsOwnerLink final : public VehicleEntityOwner, public ContactListener
{
public:
    PhysicsOwnerLink() = default;
    ~PhysicsOwnerLink();
    PhysicsOwnerLink(const PhysicsOwnerLink&) = delete;
    PhysicsOwnerLink& operator=(const PhysicsOwnerLink&) = delete;

    /// The contact handler of the special body, or null while unset.
    VehicleContactHandler* GetContactHandler() const;
    PhysicsOwnerLink* GetLink() { return this; }
    /// The vehicle whose contact handler the link holds, or null while unset.
    VehicleBody* GetVehicle() const { return m_vehicle; }

    /// The link stands for `vehicle` (null: for none).
    void Bind(VehicleBody* vehicle) { m_vehicle = vehicle; }
    /// Becomes the owner of `body`, remembering its present owner (the owner kind stays). Nothing for a null
    /// body; a body it already owns stays as it is.
    void Install(PhysicsBody* body);
    /// Gives the installed body its previous owner back (when the link still owns it).
    void Uninstall();
    PhysicsBody* GetInstalledBody() const { return m_body; }
    PhysicsBodyOwner* GetPreviousOwner() const { return m_previousOwner; }

    // --- VehicleEntityOwner ----------------------------------------------------------------------
    VehicleBody* GetVehicleBody() const override { return GetVehicle(); }
    /// The link hears the contacts of the body while it stands for a vehicle.
    ContactListener* GetContactListener() override;

    // --- ContactListener -------------------------------------------------------------------------
    /// Hands the contact to the special body's contact handler.
    void OnContact(PhysicsBody* self, PhysicsBody* other, ContactReport& report, const Vector4& impulse) override;

private:
    VehicleBody* m_vehicle = nullptr;
    PhysicsBody* m_body = nullptr;
    PhysicsBodyOwner* m_previousOwner = nullptr;
};
