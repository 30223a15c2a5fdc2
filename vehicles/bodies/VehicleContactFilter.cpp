#include "vehicles/bodies/VehicleContactFilter.h"

#include "core/maths/VehicleClassFunctions.h"
#include "physics/dynamics/ArticulationPose.h"
#include "physics/world/ContactReport.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsResult.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/ShapeSetCopy.h"
#include "vehicles/bodies/StandardVehicle.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleEntityOwner.h"
#include "vehicles/dynamics/VehicleDynamics.h"

namespace
{
/// Owner kinds of a physics body.
constexpr intptr_t kOwnerKindStaticOnly = 2;
constexpr intptr_t kOwnerKindTrafficNotified = 3;
/// Above the contact height by this much, a contact is a body panel's.
constexpr float kPanelMargin = 0.025f;
/// A ground normal rising more steeply than this meets the underbody.
constexpr float kUnderbodyNormalY = 0.924f;
/// The drag at a bare hub: this times the velocity of the point.
constexpr float kHubDrag = -10.0f;
/// Squared distance a wheel mount must beat to be the nearest.
constexpr float kMountSearchStart = 1000.0f;
constexpr int32_t kDefaultMount = 2;
constexpr uint32_t kStaticBodyId = 0xFFFFFFFFu;

bool NamesBody(const PhysicsBody* body, const PhysicsBody* other)
{
    return body != nullptr && other != nullptr && body->GetOwnerKind() == reinterpret_cast<intptr_t>(other);
}

bool StaticOnlyMeetsDynamic(const PhysicsBody* body, const PhysicsBody* other)
{
    return body != nullptr && body->GetOwnerKind() == kOwnerKindStaticOnly && other != nullptr && other->IsDynamic();
}

void DropHandlingOverrideOfTraffic(const PhysicsBody* body)
{
    if (body == nullptr || body->GetOwnerKind() != kOwnerKindTrafficNotified)
        return;
    if (VehicleBody* vehicle = VehicleOfPhysicsBody(body))
        vehicle->SetHandlingOverride(0);
}

bool HasLostWheel(const VehicleBody& vehicle)
{
    for (int32_t wheel = 0; wheel < VehicleDefinition::kWheelCount; ++wheel)
    {
        if (vehicle.IsWheelLost(wheel))
            return true;
    }
    return false;
}

/// The present wheel mount nearest to a point in the vehicle's frame (the lower slot on a tie).
int32_t NearestMount(const VehicleDefinition& definition, const Vector4& local)
{
    float best = kMountSearchStart;
    int32_t nearest = kDefaultMount;
    for (int32_t slot = 0; slot < VehicleDefinition::kWheelCount; ++slot)
    {
        if (!definition.IsWheelPresent(slot))
            continue;
        const Vector4 centre = definition.GetWheelCentre(slot, nullptr);
        const Vector4 d{local.x - centre.x, local.y - centre.y, local.z - centre.z, 0.0f};
        const float distance = d.Dot3(d);
        if (distance < best)
        {
            best = distance;
            nearest = slot;
        }
    }
    return nearest;
}

/// A world vector in the contact's axes.
Vector4 InContactAxes(const ContactReport& contact, const Vector4& v)
{
    return {contact.m_toWorld[0].Dot3(v), contact.m_toWorld[1].Dot3(v), contact.m_toWorld[2].Dot3(v), 0.0f};
}

/// A contact on a door shape the vehicle's body carries while the door swings moves with the door:
/// this side's velocities become the body's plus the door's, and the relative velocity follows.
void GiveDoorMotion(const VehicleBody& vehicle, const PhysicsBody& body, ContactReport& contact, bool secondSide)
{
    const auto* const standard = dynamic_cast<const StandardVehicle*>(&vehicle);
    const ShapeSetCopy* const copy = standard != nullptr ? standard->GetShapeSetCopy() : nullptr;
    ContactReport::Half& half = secondSide ? contact.m_b : contact.m_a;
    Vector4 position;
    Vector4 doorLinear;
    Vector4 doorAngular;
    if (copy == nullptr || !copy->GetAppendedShape(half.m_shapeIndex, position, doorLinear, doorAngular))
        return;
    // The door's velocities are kept in the vehicle's axes.
    const Matrix44& axes = body.GetTransform();
    half.m_velocity = InContactAxes(contact, body.GetLinearVelocity().Add3(axes.TransformDirection(doorLinear)));
    half.m_angularVelocity =
        InContactAxes(contact, body.GetAngularVelocity().Add3(axes.TransformDirection(doorAngular)));
    const ContactReport::Half& a = contact.m_a;
    const ContactReport::Half& b = contact.m_b;
    contact.m_relativeVelocity = a.m_velocity.Add3(a.m_angularVelocity.Cross(a.m_lever))
                                     .Subtract(b.m_velocity.Add3(b.m_angularVelocity.Cross(b.m_lever)));
    contact.m_relativeVelocity.w = 0.0f;
}

/// Writes the surface code of one vehicle side of the contact (and drags a bare hub).
void FilterSide(PhysicsBody* body, PhysicsBody* other, ContactReport& contact, bool secondSide)
{
    VehicleBody* const vehicle = VehicleOfPhysicsBody(body);
    if (vehicle == nullptr)
        return;
    VehicleDynamics* const dynamics = vehicle->GetDynamics();
    PhysicsBody* const main = dynamics != nullptr ? dynamics->GetPhysicsBody() : nullptr;
    const VehicleDefinition* const definition = vehicle->GetDefinition();
    ContactReport::Half& half = secondSide ? contact.m_b : contact.m_a;
    const ContactReport::Half& otherHalf = secondSide ? contact.m_a : contact.m_b;

    // The door shapes ride on the vehicle's main body.
    if (body == main)
        GiveDoorMotion(*vehicle, *body, contact, secondSide);
    if (definition != nullptr && IsMotorbikeClass(definition->GetVehicleClass()))
    {
        half.m_surface = EVehicleContactSurface_Motorbike;
        return;
    }
    if (half.m_surface == EVehicleContactSurface_Kept && otherHalf.m_surface == EVehicleContactSurface_Kept)
        return;

    const float threshold = vehicle->GetDefinitionHeight() + kPanelMargin;
    Vector4 point = ContactSidePoint(body->GetPosition(), half, contact);
    point.w = 1.0f;
    Matrix44 matrix;
    vehicle->GetMatrix(matrix);
    Vector4 local = RigidInverse(matrix).TransformPoint(point);
    local.w = 1.0f;
    if (local.y >= threshold)
    {
        half.m_surface = EVehicleContactSurface_Panel;
        return;
    }

    const float normalY = secondSide ? -contact.m_toWorld[2].y : contact.m_toWorld[2].y;
    if (other == nullptr || other->GetId() != kStaticBodyId || !(normalY > kUnderbodyNormalY))
        return;
    half.m_surface = EVehicleContactSurface_Underbody;

    if (definition == nullptr || !HasLostWheel(*vehicle))
        return;
    const int32_t mount = NearestMount(*definition, local);
    if (!vehicle->IsWheelLost(mount))
        return;
    half.m_surface = EVehicleContactSurface_Panel;
    if (main != nullptr)
    {
        Vector4 offset = point.Subtract(main->GetPosition());
        offset.w = 0.0f;
        const Vector4 velocity = main->GetPointVelocity(offset);
        const Vector4 impulse{velocity.x * kHubDrag, velocity.y * kHubDrag, velocity.z * kHubDrag, 0.0f};
        main->ApplyImpulseAtPoint(impulse, offset);
    }
}
} // namespace

VehicleBody* VehicleOfPhysicsBody(const PhysicsBody* body)
{
    if (body == nullptr || body->GetOwner() == nullptr)
        return nullptr;
    const auto* const owner = dynamic_cast<const VehicleEntityOwner*>(body->GetOwner());
    return owner != nullptr ? owner->GetVehicleBody() : nullptr;
}

int32_t VehicleContactFilter(PhysicsBody* bodyA, PhysicsBody* bodyB, ContactReport* contact)
{
    if (NamesBody(bodyA, bodyB) || NamesBody(bodyB, bodyA))
        return EContactDecision_Ignore;
    if (StaticOnlyMeetsDynamic(bodyA, bodyB) || StaticOnlyMeetsDynamic(bodyB, bodyA))
        return EContactDecision_Ignore;
    DropHandlingOverrideOfTraffic(bodyA);
    DropHandlingOverrideOfTraffic(bodyB);
    if (contact == nullptr)
        return EContactDecision_Respond;
    if (bodyA != nullptr)
        FilterSide(bodyA, bodyB, *contact, false);
    if (bodyB != nullptr)
        FilterSide(bodyB, bodyA, *contact, true);
    return EContactDecision_Respond;
}
