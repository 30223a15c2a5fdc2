/*
 * Keeps a row of parked cars near the viewer as virtual traffic agents. The constructor pins the
 * models at the spooler and Release gives them back; in between, Update waits for the row model's
 * definition and then fills the places within reach where FindAgent sees no car. The row holds no
 * agent pointers but asks the traffic each time, so a car the traffic has dropped is made again by
 * a later step.
 */
#include "game/session/ParkedRow.h"

#include "ai/population/traffic/TrafficPopulation.h"
#include "core/registry/ServiceTable.h"
#include "game/session/DemoVehicles.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleDefinitionCache.h"
#include "world/Spooling/CityStreamer.h"
#include "world/Spooling/SpoolableResourceManager.h"
#include "world/seams/SimulationSeams.h"
#include "world/static/GroundBsp.h"

#include <cmath>

namespace
{
/// The row faces west along the street the start lies on.
constexpr float kRowHeading = -1.5707964f;
} // namespace

ParkedRow::ParkedRow()
{
    if (auto* spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager))
    {
        spooler->RequestEntity(EResourceKind_Vehicle, kModel, ERequestMode_Pinned);
        for (const uint16_t model : kTrafficModels)
            spooler->RequestEntity(EResourceKind_Vehicle, model, ERequestMode_Pinned);
        // Set only when a spooler took the requests, so that Release gives back no pins that were
        // never asked for.
        m_requested = true;
    }
}

void ParkedRow::Release()
{
    if (!m_requested)
        return;
    if (auto* spooler = GetService<SpoolableResourceManager>(EService_SpoolableResourceManager))
    {
        spooler->ReleaseEntity(EResourceKind_Vehicle, kModel, ERequestMode_Pinned);
        for (const uint16_t model : kTrafficModels)
            spooler->ReleaseEntity(EResourceKind_Vehicle, model, ERequestMode_Pinned);
    }
    // Cleared even when the spooler is already gone; a second call, such as the destructor's after
    // an explicit Release, then does nothing.
    m_requested = false;
}

Vector4 ParkedRow::Position(size_t n)
{
    const Vector4 start = DemoVehicles::StartPosition();
    // An index out of range falls back to the first place instead of reading past the table.
    return Vector4{start.x - kDistances[n < kCount ? n : 0], start.y, start.z + kOffsetZ, 1.0f};
}

void ParkedRow::Update()
{
    const auto* const cache = GetService<VehicleDefinitionCache>(EVehicleService_DefinitionCache);
    const VehicleDefinition* const definition =
        cache != nullptr && cache->HasDefinition(kModel) ? cache->GetDefinition(kModel) : nullptr;
    if (definition == nullptr)
        return;
    TrafficPopulation* const traffic = TrafficPopulation::Get();
    const auto* const streamer = GetService<CityStreamer>(EWorldService_CityStreamer);
    if (traffic == nullptr || streamer == nullptr || streamer->GetMainViewer() == nullptr ||
        !traffic->IsCategoryEnabled(TrafficPopulation::kParkedCategory))
        return;
    const Vector4 viewer = streamer->GetMainViewerPosition();
    // A place is filled while the traffic would keep a car there: within its removal radius less
    // the car's own margin of interest.
    const float reach = traffic->GetRemovalRadius() - 1.3f * definition->GetBoundingRadius();
    // At a heading of minus a quarter turn, forward comes out as (-1, 0, 0), west, and side as (0,
    // 0, 1).
    const Vector4 forward{std::sin(kRowHeading), 0.0f, std::cos(kRowHeading), 0.0f};
    const Vector4 side{std::cos(kRowHeading), 0.0f, -std::sin(kRowHeading), 0.0f};
    const Vector4 up{0.0f, 1.0f, 0.0f, 0.0f};
    for (size_t n = 0; n < kCount; ++n)
    {
        Vector4 place = Position(n);
        const float dx = place.x - viewer.x;
        const float dz = place.z - viewer.z;
        // The distance is taken on the ground plane and compared squared. With a reach of 100 and
        // the viewer at the start, the car at 80 gives 80 * 80 + 8 * 8 = 6464, below 10000, and is
        // made; the one at 130 gives 16964 and is skipped.
        if (dx * dx + dz * dz >= reach * reach || FindAgent(n) != nullptr)
            continue;
        if (GroundBsp* ground = GroundBsp::GetMade())
        {
            // The search begins 2 above the start's height, so that ground somewhat higher than
            // the start is still found. With no ground found the place keeps the start's height.
            const float below = ground->GetHeightBelow(Vector4{place.x, place.y + 2.0f, place.z, 1.0f});
            if (below != GroundBsp::kNoGround)
                place.y = below;
        }
        // Added after the ground height, which would otherwise overwrite it.
        place.y += definition->GetRestHeight(true);
        traffic->CreateVirtualParkedAgent(TrafficPopulation::kParkedCategory, definition, place, side, up, forward,
                                          uint32_t(n + 1), 0);
    }
}

const TrafficAgent* ParkedRow::FindAgent(size_t n)
{
    TrafficPopulation* const traffic = TrafficPopulation::Get();
    if (traffic == nullptr || n >= kCount)
        return nullptr;
    constexpr float kPlaceRadius = 1.0f;
    constexpr float kPlaceHalfHeight = 5.0f;
    const Vector4 place = Position(n);
    TrafficAgent* found = nullptr;
    // The place carries the start's height while the car stands on the ground there; the half
    // height bridges that difference. One result is enough, as whichever agent is found within the
    // radius counts as the place's car.
    const uint32_t count = traffic->FindAgentsInCylinder(&found, 1, place.x, place.y, place.z,
                                                         kPlaceRadius * kPlaceRadius, kPlaceHalfHeight);
    return count > 0 ? found : nullptr;
}
