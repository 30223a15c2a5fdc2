/*
 * Puts itself in place of a physics body's owner and passes that body's contacts to the bound
 * vehicle's contact handler. Bind chooses the vehicle and Install the body, independently; without
 * a vehicle no listener is offered and contacts are dropped. Uninstall, also run by the
 * destructor, restores the remembered owner.
 */
#include "vehicles/bodies/PhysicsOwnerLink.h"

#include "physics/world/PhysicsBody.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/WrappedVehicleBody.h"

PhysicsOwnerLink::~PhysicsOwnerLink()
{
    Uninstall();
}

VehicleContactHandler* PhysicsOwnerLink::GetContactHandler() const
{
    return m_vehicle != nullptr ? &m_vehicle->AsContactHandler() : nullptr;
}

void PhysicsOwnerLink::Install(PhysicsBody* body)
{
    if (body == nullptr || body->GetOwner() == this)
        return;
    // Has to come before the new owner is remembered, because it clears m_body and
    // m_previousOwner.
    Uninstall();
    m_body = body;
    m_previousOwner = body->GetOwner();
    body->SetOwner(this);
}

void PhysicsOwnerLink::Uninstall()
{
    if (m_body != nullptr && m_body->GetOwner() == this)
        m_body->SetOwner(m_previousOwner);
    m_body = nullptr;
    m_previousOwner = nullptr;
}

ContactListener* PhysicsOwnerLink::GetContactListener()
{
    return m_vehicle != nullptr ? this : nullptr;
}

void PhysicsOwnerLink::OnContact(PhysicsBody* self, PhysicsBody* other, ContactReport& report, const Vector4& impulse)
{
    VehicleContactHandler* const handler = GetContactHandler();
    if (handler == nullptr)
        return;
    // A tower tests for coupling before the contact is passed on.
    if (auto* const special = dynamic_cast<WrappedVehicleBody*>(m_vehicle))
        special->OnTouch(other);
    handler->OnImpact(self, 0, report, impulse);
}
