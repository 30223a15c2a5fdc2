/*
 * Answers ground heights under a point, asking one shared installed source first and the physics
 * world's ground callback otherwise.
 */
#include "vehicles/dynamics/VehicleGroundSource.h"

#include "physics/world/PhysicsWorld.h"
#include "physics/world/PhysicsWorldHooks.h"

namespace
{
// Not owned: replacing it deletes nothing, so the installer must keep it alive while installed.
VehicleGroundSource* InstalledGroundSource = nullptr;
} // namespace

VehicleGroundSource* SetVehicleGroundSource(VehicleGroundSource* source)
{
    VehicleGroundSource* previous = InstalledGroundSource;
    InstalledGroundSource = source;
    return previous;
}

VehicleGroundSource* GetVehicleGroundSource()
{
    return InstalledGroundSource;
}

HeightGuard::Heights QueryVehicleGround(const Vector4& position)
{
    if (InstalledGroundSource != nullptr)
        return InstalledGroundSource->QueryHeights(position);
    HeightGuard::Heights heights;
    if (const PhysicsWorld* world = PhysicsWorld::GetCurrent())
    {
        if (GroundHook hook = world->GetGroundCallback())
        {
            // The sample starts at the default height, so a hook that writes nothing still reports
            // no ground.
            GroundSample sample{{0.0f, 1.0f, 0.0f, 0.0f}, heights.m_ground, 0};
            hook(position, sample);
            heights.m_ground = sample.m_height;
        }
    }
    return heights;
}
