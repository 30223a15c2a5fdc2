/*
 * Finds the nearest vehicle whose drawn box a camera ray enters. Each box is tested in its
 * vehicle's own frame, by narrowing the stretch of ray that lies between its three pairs of faces.
 * The search over the vehicles passes the nearest distance so far as the next ray length, so a
 * farther box can't replace a nearer one.
 */
#include "control/camera/modes/CameraDrawnBodies.h"

#include "physics/world/PhysicsBody.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleDrawnBounds.h"
#include "world/seams/SimulationSeams.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{
constexpr float kParallel = 1.0e-8f;

/// The vehicle's main physics body, or null.
const PhysicsBody* MainBodyOf(const VehicleBody& vehicle)
{
    return vehicle.GetPhysicsBody();
}

/// Whether the vehicle is the one to see past: its main body, or a body of the same owner.
bool IsIgnored(const PhysicsBody* body, const void* ignoreBody)
{
    if (body == nullptr || ignoreBody == nullptr)
        return false;
    const auto* const ignored = static_cast<const PhysicsBody*>(ignoreBody);
    // Two bodies without an owner must not count as the same vehicle, hence the null test before
    // the owners are compared.
    return body == ignored || (body->GetOwner() != nullptr && body->GetOwner() == ignored->GetOwner());
}
} // namespace

bool CastAgainstDrawnBody(const CameraDrawnBody& body, const Vector4& origin, const Vector4& direction, float length,
                          float margin, float& outDistance, Vector4& outNormal)
{
    // Dot products with the frame's rows give box coordinates, which holds only while those rows
    // are unit length and at right angles.
    const Vector4 offset = origin.Subtract(body.m_frame.m_rows[3]);
    const float low[3] = {body.m_min.x - margin, body.m_min.y - margin, body.m_min.z - margin};
    const float high[3] = {body.m_max.x + margin, body.m_max.y + margin, body.m_max.z + margin};
    float enter = -INFINITY;
    float leave = INFINITY;
    int32_t enterAxis = -1;
    float enterSign = 0.0f;
    for (int32_t axis = 0; axis < 3; ++axis)
    {
        const Vector4& row = body.m_frame.m_rows[axis];
        const float start = offset.Dot3(row);
        const float step = direction.Dot3(row);
        // A ray parallel to this pair of faces never crosses them: it misses if it starts outside
        // them, otherwise the axis sets no limit. This also avoids dividing by almost zero.
        if (std::fabs(step) < kParallel)
        {
            if (start < low[axis] || start > high[axis])
                return false;
            continue;
        }
        float near = (low[axis] - start) / step;
        float far = (high[axis] - start) / step;
        float sign = -1.0f;
        // With faces at -1 and 1, a start of 5 and a step of -1 give 6 and 4; swapped, the ray
        // enters at 4 through the high face, so the normal points along the positive row.
        if (near > far)
        {
            std::swap(near, far);
            sign = 1.0f;
        }
        // The ray is inside the box only once it is between all three pairs, so the latest entry
        // counts and names the face.
        if (near > enter)
        {
            enter = near;
            enterAxis = axis;
            enterSign = sign;
        }
        leave = std::min(leave, far);
    }
    // Inside already (entered behind the origin), missed, or entered past the ray's end.
    if (enterAxis < 0 || enter < 0.0f || enter > leave || enter > length)
        return false;
    outDistance = enter;
    outNormal = body.m_frame.m_rows[enterAxis].Scale3(enterSign);
    outNormal.w = 0.0f;
    return true;
}

bool CastAgainstDrawnVehicles(const Vector4& origin, const Vector4& direction, float length, const void* ignoreBody,
                              float margin, CameraRayHit& out)
{
    const AllVehiclesProvider* const vehicles = GetVehicleProvider();
    if (vehicles == nullptr)
        return false;
    bool found = false;
    for (uint32_t i = 0; i < vehicles->GetCount(); ++i)
    {
        const VehicleBody* const vehicle = vehicles->GetVehicle(i);
        if (vehicle == nullptr)
            continue;
        const PhysicsBody* const main = MainBodyOf(*vehicle);
        CameraDrawnBody body;
        if (IsIgnored(main, ignoreBody) || !GetVehicleDrawnBounds(*vehicle, body.m_min, body.m_max))
            continue;
        vehicle->GetMatrix(body.m_frame);
        float distance = 0.0f;
        Vector4 normal;
        if (!CastAgainstDrawnBody(body, origin, direction, found ? out.m_distance : length, margin, distance, normal))
            continue;
        out.m_distance = distance;
        out.m_normal = normal;
        out.m_static = false;
        out.m_owner = main;
        found = true;
    }
    return found;
}
