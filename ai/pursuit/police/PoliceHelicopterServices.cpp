/*
 * Looks up world, sound and physics services for the helicopter's flight and weapon code and turns
 * their answers into plain values. Nothing is kept between calls, so a service that appears or
 * goes away is noticed at the next call. Most lookups have a fallback for a missing service,
 * chosen so that the caller can carry on without a test of its own.
 */
#include "ai/pursuit/police/PoliceHelicopterServices.h"

#include "ai/pursuit/police/PoliceGroupWorld.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceTable.h"
#include "world/seams/MissionProgressTree.h"
#include "physics/queries/RayQuery.h"
#include "physics/world/PhysicsWorld.h"
#include "render/services/VisualEffectSeams.h"
#include "sound/game/AiOneShotSounds.h"
#include "world/WorldServiceIds.h"
#include "world/chunks/LookupTables.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"
#include "world/static/WorldProps.h"

namespace
{
constexpr int32_t kGroundCastSteps = 6;
constexpr int32_t kGroundCastRefinements = 4;
/// What the ground ray meets: the static world and the ground.
constexpr uint32_t kGroundFilter = 32;
constexpr uint16_t kNoModel = 0xFFFF;
}

namespace PoliceHelicopterServices
{
WorldProps* Props()
{
    return GetService<WorldProps>(EWorldService_WorldProps);
}

AiOneShotSounds* RotorSound()
{
    return GetService<AiOneShotSounds>(EService_AiOneShotSounds);
}

LightGlowList* Glows()
{
    auto* const effects = GetService<VisualEffectsManager>(EWorldService_VisualEffectsManager);
    // Stays null when the manager is missing, which EmitLight takes as no glow to add.
    LightGlowList* glows = nullptr;
    if (effects != nullptr)
        effects->GetLightGlows(&glows);
    return glows;
}

uint16_t LookUpModel(uint32_t key)
{
    // The look-up table is known by its chunk interface.
    const auto* const table =
        static_cast<const IdLookupTable*>(GetServiceInSlot<ChunkResource>(EService_IdLookupTable));
    const int32_t id = table != nullptr ? table->Find(key) : -1;
    // The sign is tested before the value is narrowed: a plain cast would turn -2 into 0xFFFE,
    // which looks like a real id.
    return id < 0 ? kNoModel : uint16_t(id);
}

bool IsEraNow()
{
    return PoliceGroupWorld::IsEraNow(true);
}

int32_t CurrentMission()
{
    const MissionProgressTree* const tree = MissionProgressTree::Get();
    return tree != nullptr ? tree->GetCurrentMissionValue() : -1;
}

float ProbeGround(const Vector4& point, float drop, float length)
{
    // With y 50, drop 2 and length 100 the ray runs from 48 down to -52, and a hit 30 along it
    // gives 18. Without physics the answer is 48.
    const float startHeight = point.y - drop;
    PhysicsWorld* const physics = PhysicsWorld::GetCurrent();
    if (physics == nullptr)
        return startHeight;
    const RayDescriptor ray{nullptr, Vector4{point.x, startHeight, point.z, 0.0f}, Vector4{0.0f, -1.0f, 0.0f, 0.0f},
                            length, kGroundFilter};
    RayCastResult result{};
    ResetRayCastResult(result, length);
    physics->RayCast(ray, result, kGroundCastSteps, 0.0f, nullptr, nullptr, kGroundCastRefinements);
    // Nothing hit counts as distance 0.
    const float distance = result.m_distance < length ? result.m_distance : 0.0f;
    return startHeight - distance;
}

float NextPedestrianFloat()
{
    auto* const pedestrians = GetService<PedestrianManager>(EWorldService_PedestrianManager);
    return pedestrians != nullptr ? pedestrians->DrawUnitFloat() : 1.0f;
}

bool IsPedestrianNear(const Vector4& point, float squaredRadius)
{
    const auto* const pedestrians = GetService<PedestrianManager>(EWorldService_PedestrianManager);
    // Without pedestrians nobody is near, so this never holds back a shot.
    return pedestrians != nullptr && pedestrians->HasCharacterNear(point, squaredRadius);
}

bool IsOfficerNear(const Vector4& point, float squaredRadius)
{
    return FootCharacterAi::Shared().HasTrackedCharacterNear(point, squaredRadius);
}
}
