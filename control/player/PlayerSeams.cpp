/*
 * Gives the player code its access to the world and to vehicles through two replaceable objects,
 * with working defaults here. Get answers the installed object or, if there is none, the default
 * one. The default methods look up the service they need on each call and fall back to a neutral
 * answer or do nothing when it is absent, so the player can run in a world that is only partly set
 * up.
 */
#include "control/player/PlayerSeams.h"

#include "control/camera/CameraEffectManager.h"
#include "control/camera/ScreenFade.h"
#include "core/registry/ServiceTable.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/dynamics/VehicleDynamics.h"
#include "world/WorldServiceIds.h"
#include "world/seams/PresentationSeams.h"
#include "world/static/ActiveEntitySet.h"
#include "world/static/GroundBsp.h"
#include "world/static/PackedEntityRecord.h"

#include <cstring>

namespace
{
PlayerWorldAccess s_leastWorld;
// Not owned: an installed object must outlive its use, and installing null goes back to the
// default.
PlayerWorldAccess* s_world = nullptr;
PlayerVehicleAccess s_leastVehicle;
PlayerVehicleAccess* s_vehicle = nullptr;

/// The ground is looked for from this high above the point, so that ground a little above a
/// player who fell through it is found too.
constexpr float kGroundSearchRise = 2.5f;

/// Keeps the nearest record's position.
class NearestRecord final : public EntityRecordVisitor
{
public:
    void Visit(const uint8_t* record, float distanceSquared) override
    {
        // The first record is taken whatever its distance; later ones must be strictly nearer, so
        // on a tie the earlier one stays.
        if (m_found && distanceSquared >= m_distanceSquared)
            return;
        PackedEntityRecord header;
        // Copied out because the record arrives as raw bytes, which need not be aligned for the
        // header type.
        std::memcpy(&header, record, sizeof header);
        m_position = header.GetPosition();
        m_distanceSquared = distanceSquared;
        m_found = true;
    }

    bool m_found = false;
    float m_distanceSquared = 0.0f;
    Vector4 m_position{0.0f, 0.0f, 0.0f, 1.0f};
};
} // namespace

PlayerWorldAccess& PlayerWorldAccess::Get()
{
    return s_world != nullptr ? *s_world : s_leastWorld;
}

void PlayerWorldAccess::Install(PlayerWorldAccess* access)
{
    s_world = access;
}

float PlayerWorldAccess::GroundHeightAt(const Vector4& position)
{
    GroundBsp* const ground = GetService<GroundBsp>(EWorldService_GroundBsp);
    if (ground == nullptr)
        return GroundBsp::kNoGround;
    // For a point at height 10 the search starts at 12.5, and ground at 11 can still be found.
    const Vector4 from{position.x, position.y + kGroundSearchRise, position.z, 1.0f};
    return ground->QueryGround(from).m_groundHeight;
}

bool PlayerWorldAccess::FindNearestEntity(uint32_t entityClass, const Vector4& centre, float radius, Vector4& out)
{
    ActiveEntitySet* const entities = GetService<ActiveEntitySet>(EWorldService_ActiveEntitySet);
    if (entities == nullptr)
        return false;
    ActiveEntityQuery query;
    query.m_circle = EntityCircleQuery{centre.x, centre.z, radius, entityClass};
    query.m_includeStatic = true;
    query.m_includeActive = true;
    NearestRecord nearest;
    entities->VisitInCircle(query, nearest);
    // When nothing lies in the circle, out keeps the caller's value, so the result must be checked
    // first.
    if (nearest.m_found)
        out = nearest.m_position;
    return nearest.m_found;
}

void PlayerWorldAccess::StartBlackFade(float seconds)
{
    if (auto* effects = GetService<CameraEffectManager>(EService_CameraEffectManager))
        (void)effects->AddEffect(ScreenFade(0.0f, 0.0f, 0.0f, seconds, false), false, ECameraEffectKind_WorldStep);
}

void PlayerWorldAccess::ResetCamera()
{
    if (Camera* camera = GetCurrentCamera())
        camera->Reset(false);
}

bool PlayerWorldAccess::IsNightTime()
{
    const auto* time = GetService<TimeOfDay>(EWorldService_TimeOfDay);
    return time != nullptr && time->IsNightTime();
}

float PlayerWorldAccess::GetNightTimeLighting()
{
    const auto* time = GetService<TimeOfDay>(EWorldService_TimeOfDay);
    // Without the service a default-constructed TimeOfDay supplies the value, so callers get its
    // usual lighting rather than zero.
    return time != nullptr ? time->GetNightTimeLighting() : TimeOfDay{}.GetNightTimeLighting();
}

PlayerVehicleAccess& PlayerVehicleAccess::Get()
{
    return s_vehicle != nullptr ? *s_vehicle : s_leastVehicle;
}

void PlayerVehicleAccess::Install(PlayerVehicleAccess* access)
{
    s_vehicle = access;
}

// Reacts to taking the wheel and ignores other values. A vehicle without dynamics, or one already
// switched on, is left as it is.
void PlayerVehicleAccess::SetOccupantState(VehicleBody& vehicle, int32_t value)
{
    if (value != kTookTheWheel)
        return;
    // The ignition, not the engine speed: a new car's engine stands at idle before anyone has
    // switched it on.
    if (VehicleDynamics* dynamics = vehicle.GetDynamics(); dynamics != nullptr && !dynamics->IsEngineSwitchedOn())
        dynamics->SetEngineRunning(true);
}

void PlayerVehicleAccess::SetLamp(VehicleBody& vehicle, int32_t lamp, bool on)
{
    vehicle.SetLightsById(lamp, on, true);
}
