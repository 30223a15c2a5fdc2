#include "ui/hud/OverlayPursuitMarkers.h"

#include <algorithm>
#include <cmath>

bool PlacePursuitMarker(const Vector4& player, const Vector4& forward, const Vector4& vehicle, PursuitMarkerQuad& quad)
{
    const float dx = vehicle.x - player.x;
    const float dz = vehicle.z - player.z;
    const float distance = std::sqrt(dx * dx + dz * dz);
    if (!(distance <= kPursuitMarkerRange) || distance <= 0.0f)
        return false;
    const float directionX = dx / distance;
    const float directionZ = dz / distance;
    if (directionX * forward.x + directionZ * forward.z < kPursuitMarkerCone)
        return false;
    quad.m_alpha = std::min(1.0f, 1.0f - (distance - 5.0f) / 85.0f);
    quad.m_x = 0.46f + 0.5f * (directionX * forward.z - directionZ * forward.x);
    return true;
}

bool GatherPursuitMarkerScene(PursuitMarkerScene& scene)
{
    // No vehicle answers the pursuit-marker query yet: the police units and the mission vehicles
    // that would fill the channels come with the police response.
    scene.m_vehicleCount = 0;
    return false;
}
