/*
 * Answers the cameras' questions about a vehicle, so that they need not deal with its definition,
 * physics or messages. The functions take the vehicle by reference, so callers must rule out null
 * first. A missing definition or missing dynamics gives a neutral answer such as zero, the origin
 * or false, and nothing is stored between calls.
 */
#include "control/camera/modes/VehicleCameraData.h"

#include "core/app/seams/DrawModeHolder.h"
#include "physics/world/PhysicsBody.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleHitchMessages.h"
#include "vehicles/dynamics/VehicleDynamics.h"

#include <algorithm>

namespace VehicleCameraData
{
namespace
{
constexpr float kWheelTouch = 0.01f;
}

Vector4 GetPosition(const VehicleBody& vehicle)
{
    Vector4 position{0.0f, 0.0f, 0.0f, 1.0f};
    vehicle.GetPosition(position);
    // A point needs w = 1 for a matrix's translation to apply; the velocity below gets 0 because
    // it is a direction.
    position.w = 1.0f;
    return position;
}

void GetMatrix(const VehicleBody& vehicle, Matrix44& out)
{
    vehicle.GetMatrix(out);
}

Vector4 GetVelocity(const VehicleBody& vehicle)
{
    Vector4 velocity{0.0f, 0.0f, 0.0f, 0.0f};
    vehicle.GetVelocity(velocity);
    velocity.w = 0.0f;
    return velocity;
}

Vector4 GetAnchorPoint(const VehicleBody& vehicle, int32_t anchor)
{
    const VehicleDefinition* const definition = vehicle.GetDefinition();
    if (definition == nullptr)
        return Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 point = definition->GetAnchorPoint(anchor);
    point.w = 1.0f;
    return point;
}

int32_t GetFlamePoints(const VehicleBody& vehicle, Vector4 (&out)[4])
{
    const VehicleDefinition* const definition = vehicle.GetDefinition();
    // Six hinge frames give 4, the size of the array. Entries from the returned count on are left
    // untouched, so callers must not read them.
    const int32_t count = definition != nullptr ? std::min(definition->GetHingeFrameCount(), 4) : 0;
    for (int32_t i = 0; i < count; ++i)
        out[i] = definition->GetHingeFrame(i).m_position;
    return count;
}

int32_t GetDynamicsType(const VehicleBody& vehicle)
{
    const VehicleDefinition* const definition = vehicle.GetDefinition();
    return definition != nullptr ? definition->GetDynamicsType() : 0;
}

int32_t GetControlScheme(const VehicleBody& vehicle)
{
    const VehicleDefinition* const definition = vehicle.GetDefinition();
    return definition != nullptr ? definition->GetControlScheme() : 0;
}

const void* GetCollisionOwner(const VehicleBody& vehicle)
{
    return vehicle.GetPhysicsBody();
}

DrawModeHolder* GetDrawModeHolder(VehicleBody& vehicle)
{
    // The pointer form of the cast yields null instead of throwing when the interface is not
    // there.
    return dynamic_cast<DrawModeHolder*>(&vehicle);
}

bool AnyWheelTouches(const VehicleBody& vehicle)
{
    const VehicleDynamics* const dynamics = vehicle.GetDynamics();
    if (dynamics == nullptr)
        return false;
    // Zeroed first, so a slot that is not filled counts as no contact. Only the first four slots
    // are tested.
    float contacts[VehicleDynamics::kWheelSlots] = {};
    dynamics->GetWheelCompressions(contacts);
    for (int32_t wheel = 0; wheel < 4; ++wheel)
        if (contacts[wheel] >= kWheelTouch)
            return true;
    return false;
}

Vector4 GetModelExtent(const VehicleBody& vehicle)
{
    const VehicleDefinition* const definition = vehicle.GetDefinition();
    if (definition == nullptr)
        return Vector4{0.0f, 0.0f, 0.0f, 0.0f};
    const Vector4& box = definition->GetBoxSize();
    return Vector4{box.x, box.y, box.z, 0.0f};
}

Nitro QueryNitro(const VehicleBody& /*vehicle*/)
{
    return Nitro{};
}

VehicleBody* QueryTrailer(const VehicleBody& vehicle)
{
    // Vehicle query 47 answers the coupled vehicle; it changes nothing on the vehicle asked.
    VehicleMessage message;
    message.m_kind = EVehicleHitchMessage_Coupled;
    // Cleared before sending, so a message that nobody answers reads back as no trailer.
    SetMessageVehicle(message, nullptr);
    // HandleMessage is not const, hence the cast; it is acceptable only as long as this query
    // leaves the vehicle unchanged.
    const_cast<VehicleBody&>(vehicle).HandleMessage(message);
    return GetMessageVehicle(message);
}

Turret QueryTurret(const VehicleBody& /*vehicle*/)
{
    return Turret{};
}
} // namespace VehicleCameraData
