/*
 * Draws a random spot round the player or a volume, moves it onto the road network and brings one
 * actor into play there. OnStart draws a fresh spot and makes the first attempt; OnUpdate repeats
 * the attempt until the actor's world object exists, and draws only if no spot is kept yet. The
 * steps are linked by m_point, m_heading and m_drawn: DrawSpot fills them and PlaceAndActivate
 * uses the first two, so a draw must come before a placing.
 */
#include "missions/nodes/world/RandomActorEnableNode.h"

#include "ai/population/roads/RoadNetwork.h"
#include "ai/population/roads/RoadRecords.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/PerfTimer.h"
#include "missions/actors/CharacterInstance.h"
#include "missions/actors/VehicleInstance.h"
#include "missions/files/PropertyReader.h"
#include "missions/graph/NodeClassRegistration.h"
#include "missions/nodes/world/WorldNodeSupport.h"
#include "world/GameWorld.h"
#include "world/RoadNetworkAccess.h"

#include <cmath>

namespace
{
uint32_t CounterSeed()
{
    // The low bit is set so that the seed is odd and cannot be 0.
    return (uint32_t(PerfTimer::GetCounter()) * 12345u) | 1u;
}

RandomActorEnableNode::SeedSource s_seedSource = &CounterSeed;
} // namespace

void RandomActorEnableNode::SetSeedSource(SeedSource source)
{
    // Null puts CounterSeed back, so DrawSpot can call the pointer without a test.
    s_seedSource = source != nullptr ? source : &CounterSeed;
}

// The result runs from -r to r - 1: with r = 5 a draw of 17 gives 17 mod 10 - 5 = 2, and a draw of
// 20 gives -5. The test for r below 1 also keeps the modulus from being 0.
int32_t RandomActorEnableNode::Offset(uint32_t draw, int32_t r)
{
    if (r < 1)
        return 0;
    return int32_t(draw % (2u * uint32_t(r))) - r;
}

void RandomActorEnableNode::ReadProperties(PropertyReader& reader, MissionInstance* /*mission*/)
{
    EntityInstance* const actor = ReadActor(reader, "Actor");
    // PlaceAndActivate relies on this test: it casts every actor that is not a vehicle to a
    // character.
    const bool placeable = actor != nullptr && (actor->GetTypeId() == EEntityTypeId_Character ||
                                                actor->GetTypeId() == EEntityTypeId_Vehicle);
    m_actor = placeable ? actor : nullptr;
    m_volume = ReadActor(reader, "Creation Volume");
    m_radius = ReadScalar(reader, "Creation Radius", 0.1f);
}

bool RandomActorEnableNode::FindArea(Vector4& centre, float& radius) const
{
    // A volume, once set, is binding: if it lacks either interface the search fails and does not
    // turn to the player.
    if (m_volume != nullptr)
    {
        const auto* const volume = static_cast<VolumeInterface*>(m_volume->QueryInterface(EInterfaceKind_Volume));
        const auto* const locatable =
            static_cast<LocatableInterface*>(m_volume->QueryInterface(EInterfaceKind_Locatable));
        if (volume == nullptr || locatable == nullptr)
            return false;
        centre = locatable->GetPosition();
        radius = volume->GetExtent();
        return true;
    }
    const GameWorld* const world = WorldOfNodes();
    radius = m_radius;
    return world != nullptr && world->GetPlayerPosition(centre);
}

void RandomActorEnableNode::SnapToRoads()
{
    m_heading = 0.0f;
    const RoadNetwork* const roads = RoadNetworkAccess::Installed().Get();
    if (roads == nullptr)
        return;
    const bool vehicle = m_actor->GetTypeId() == EEntityTypeId_Vehicle;
    const RoadQueryResult found =
        vehicle ? roads->FindNearestExtraShape(m_point) : roads->FindNearestPedestrianPath(m_point);
    const LaneShape* const shape =
        vehicle ? found.m_extraShape : (found.m_pedestrianPath != nullptr ? &found.m_pedestrianPath->m_shape : nullptr);
    // Nothing found: the spot stays as drawn, facing heading 0.
    if (shape == nullptr)
        return;
    m_point = found.m_point;
    const Vector4 direction = shape->GetFrameAt(found.m_parameter).m_forward;
    // Heading 0 faces +z: a direction with x = 1 and z = 0 gives pi / 2.
    m_heading = std::atan2(direction.x, direction.z);
}

// The spot is set before the actor is activated. Each retry repeats both calls with the same kept
// spot and heading.
bool RandomActorEnableNode::PlaceAndActivate()
{
    if (m_actor->GetTypeId() == EEntityTypeId_Vehicle)
    {
        auto* const vehicle = static_cast<VehicleInstance*>(m_actor);
        vehicle->Place(m_point, m_heading);
        vehicle->Activate();
        return vehicle->GetWorldObject() != nullptr;
    }
    auto* const character = static_cast<CharacterInstance*>(m_actor);
    character->Place(m_point, m_heading);
    character->Activate();
    return character->GetActor() != nullptr;
}

bool RandomActorEnableNode::DrawSpot()
{
    Vector4 centre{0.0f, 0.0f, 0.0f, 1.0f};
    float radius = 0.0f;
    if (!FindArea(centre, radius))
        return false;
    m_random.Seed(s_seedSource());
    // An infinite, NaN or very large radius becomes 0, which leaves the spot on the centre before
    // snapping. Fractions are cut off: 7.9 gives 7, and the default of 0.1 gives 0.
    const int32_t r = std::isfinite(radius) && radius < 1.0e6f ? int32_t(radius) : 0;
    const int32_t dx = Offset(m_random.Next(), r);
    const int32_t dz = Offset(m_random.Next(), r);
    m_point = Vector4{centre.x + float(dx), centre.y, centre.z + float(dz), 1.0f};
    SnapToRoads();
    m_drawn = true;
    return true;
}

void RandomActorEnableNode::OnStart(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    if (IsRegistered())
        return;
    // Forgetting the old spot makes a new start draw again, while the retries in OnUpdate keep
    // theirs.
    m_drawn = false;
    if (m_actor == nullptr || !DrawSpot())
        return;
    if (PlaceAndActivate())
    {
        outcome = EMissionNodeOutcome_Success;
        proceed = 0;
    }
}

int32_t RandomActorEnableNode::OnUpdate(uint8_t& proceed, int32_t& outcome)
{
    outcome = EMissionNodeOutcome_None;
    // A spot not drawn yet (no player, no volume) is drawn first.
    if (m_actor != nullptr && (m_drawn || DrawSpot()) && PlaceAndActivate())
    {
        outcome = EMissionNodeOutcome_Success;
        proceed = 0;
    }
    return kRetryInterval;
}

static const StaticRegistration s_registration{
    [] { RegisterNodeClass<RandomActorEnableNode, EObjectPool_MissionNodesB>(); }};
