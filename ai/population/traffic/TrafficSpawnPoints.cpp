/*
 * Parks vehicles at the city's spawn points round the viewer. GatherSpawnPoints collects records
 * in a circle and keeps as candidates just those the previous circle didn't hold;
 * SpawnAtSpawnPoints, called after it in the same run, draws from them and fills one agent
 * category per spawn point type. Both work on one file-wide book, so the candidates last for a
 * single run while the obstacle positions stay for GatherObstacles until the next gather or reset.
 * CreateLiveParkedAgent builds each agent with a vehicle body, and the caller then turns it
 * virtual.
 */
#include "ai/population/traffic/TrafficHazards.h"
#include "ai/population/traffic/TrafficPopulation.h"
#include "core/registry/ServiceTable.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleModelTable.h"
#include "vehicles/bodies/VehicleBody.h"
#include "world/Spooling/CityStreamer.h"
#include "world/static/ActiveEntitySet.h"
#include "world/static/PackedEntityRecord.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr uint32_t kSpawnPointClass = 1;
constexpr uint32_t kObstacleClass = 2;
constexpr float kSpawnPointReach = 160.0f;
constexpr float kObstacleReach = 200.0f;
constexpr uint32_t kMaxEntities = 64;
constexpr uint32_t kFirstSpawnPointType = 101;
// Type ids 101 to 107 map to rows 0 to 6 of the candidate tables.
constexpr uint32_t kSpawnPointTypes = 7;
constexpr uint32_t kMaxCandidates = 32;
// A ceiling on the whole category, so agents from earlier runs count towards it.
constexpr uint32_t kMaxAtSpawnPoints = 16;
// Blocked points allowed per type and run before the spawner gives up on that type.
constexpr uint32_t kMaxBlocked = 8;
constexpr uint32_t kSpawnPointModelFlag = VehicleModelTable::kFlagSpecial;
/// The spawn point type of each definition kind number.
constexpr uint32_t kKindSpawnPointTypes[] = {101, 103, 101, 104, 104, 101, 106, 101, 106, 106, 101, 102, 107, 105};

/// The spawner's bookkeeping of the city's spawn points round the viewer, shared by every run.
struct SpawnPointBook
{
    // Row is the type id less 101. The pointers refer to streamed records, so they are used in the
    // run that gathered them and dropped at the next.
    const uint8_t* m_candidates[kSpawnPointTypes][kMaxCandidates] = {};
    uint32_t m_candidateCounts[kSpawnPointTypes] = {};
    /// Where the obstacles stand (the records themselves may stream out before they are read).
    Vector4 m_obstacles[kMaxEntities];
    uint32_t m_obstacleCount = 0;
    // Two snapshots of the circle, the current and the previous one; m_current says which is the
    // newer.
    const uint8_t* m_buffers[2][kMaxEntities] = {};
    uint32_t m_bufferCounts[2] = {};
    uint32_t m_current = 0;
    const uint8_t* m_arrivals[kMaxEntities] = {};
    uint32_t m_arrivalCount = 0;
};
SpawnPointBook s_book;

/// Keeps the first records a circle visit meets.
class RecordCollector final : public EntityRecordVisitor
{
public:
    // Zeroes the caller's own counter, which then counts up as records arrive and is valid once
    // the visit returns.
    RecordCollector(const uint8_t** out, uint32_t& count) : m_out(out), m_count(count) { m_count = 0; }
    void Visit(const uint8_t* record, float) override
    {
        // Records past the 64th are dropped, which keeps writes inside the caller's kMaxEntities
        // array.
        if (m_count < kMaxEntities)
            m_out[m_count++] = record;
    }

private:
    const uint8_t** m_out;
    uint32_t& m_count;
};

// Replaces the contents of out and count. The circle lies in the ground plane (x, z), so height
// plays no part in the distance.
void CollectInCircle(const Vector4& centre, float radius, uint32_t entityClass, const uint8_t** out, uint32_t& count)
{
    ActiveEntityQuery query;
    query.m_circle = EntityCircleQuery{centre.x, centre.z, radius, entityClass};
    query.m_includeStatic = true;
    query.m_includeActive = true;
    RecordCollector collector(out, count);
    VisitEntitiesInCircle(query, collector);
}

const PackedEntityRecord& Header(const uint8_t* record)
{
    return *reinterpret_cast<const PackedEntityRecord*>(record);
}

/// The spawn point's facing from its payload: a signed byte pair (x, z).
Vector4 PackedDirection(const uint8_t* record)
{
    // Copied bytewise because the payload follows the header with no promise of alignment. The
    // result isn't of unit length; the caller normalises it.
    uint16_t packed = 0;
    std::memcpy(&packed, record + PackedEntityRecord::kHeaderBytes, sizeof packed);
    int16_t x = 0;
    int16_t z = 0;
    PackedEntityPayload::UnpackSignedBytePair(packed, x, z);
    return Vector4{float(x), 0.0f, float(z), 0.0f};
}
} // namespace

// Returns 0 for a kind past the table's end, which matches no spawn point since ids start at 101.
// Kind 1, for example, gives 103.
uint32_t TrafficSpawnPointTypeOfKind(uint32_t kind)
{
    return kind < sizeof(kKindSpawnPointTypes) / sizeof(kKindSpawnPointTypes[0]) ? kKindSpawnPointTypes[kind] : 0;
}

// With both snapshots empty, the next gather sees each spawn point it collects as a new arrival.
void TrafficPopulation::ResetSpawnPoints()
{
    s_book = SpawnPointBook{};
}

// Copies at most max positions and returns how many were written.
uint32_t TrafficPopulation::GatherObstacles(Vector4* out, uint32_t max)
{
    const uint32_t count = std::min(s_book.m_obstacleCount, max);
    std::copy(s_book.m_obstacles, s_book.m_obstacles + count, out);
    return count;
}

uint32_t TrafficPopulation::GetNewSpawnPointCount() const
{
    return s_book.m_arrivalCount;
}

// Must run before SpawnAtSpawnPoints. Arrivals and candidates are cleared even when it returns
// early, so a run without a new gather has nothing to spawn from.
void TrafficPopulation::GatherSpawnPoints(bool movingTableEmpty)
{
    s_book.m_arrivalCount = 0;
    std::fill(std::begin(s_book.m_candidateCounts), std::end(s_book.m_candidateCounts), 0u);
    bool hasViewer = false;
    const Vector4 viewer = ViewerPosition(hasViewer);
    // Leaving here keeps m_viewerMoved set, so an empty table or a missing viewer only postpones
    // the gather to a later run.
    if (!m_viewerMoved || movingTableEmpty || !hasViewer)
        return;
    const uint8_t* obstacles[kMaxEntities] = {};
    CollectInCircle(viewer, kObstacleReach, kObstacleClass, obstacles, s_book.m_obstacleCount);
    for (uint32_t n = 0; n < s_book.m_obstacleCount; ++n)
        s_book.m_obstacles[n] = Header(obstacles[n]).GetPosition();
    const uint32_t previous = s_book.m_current;
    // Flips between 0 and 1, so the new circle overwrites the older snapshot and the last one
    // stays for comparison.
    const uint32_t next = 1 - previous;
    CollectInCircle(viewer, kSpawnPointReach, kSpawnPointClass, s_book.m_buffers[next], s_book.m_bufferCounts[next]);
    s_book.m_current = next;
    const uint8_t* const* const before = s_book.m_buffers[previous];
    const uint32_t beforeCount = s_book.m_bufferCounts[previous];
    for (uint32_t n = 0; n < s_book.m_bufferCounts[next]; ++n)
    {
        const uint8_t* const record = s_book.m_buffers[next][n];
        // A record still in the circle from last time is skipped, so a point gets one chance per
        // entry into reach, whether or not it was used. Identity is the record's address.
        if (std::find(before, before + beforeCount, record) != before + beforeCount)
            continue;
        // Can't overflow: a circle holds at most kMaxEntities records, the size of the arrivals
        // array.
        s_book.m_arrivals[s_book.m_arrivalCount++] = record;
        const uint32_t type = Header(record).GetTypeId();
        if (type < kFirstSpawnPointType || type >= kFirstSpawnPointType + kSpawnPointTypes)
            continue;
        uint32_t& count = s_book.m_candidateCounts[type - kFirstSpawnPointType];
        // Candidates beyond 32 of a type are dropped, though they still count as arrivals.
        if (count < kMaxCandidates)
            s_book.m_candidates[type - kFirstSpawnPointType][count++] = record;
    }
    m_viewerMoved = false;
}

void TrafficPopulation::SpawnAtSpawnPoints(const TrafficModelList& moving)
{
    const auto* const models = GetService<VehicleModelTable>(EVehicleService_ModelTable);
    for (uint32_t type = 0; type < kSpawnPointTypes; ++type)
    {
        uint32_t& count = s_book.m_candidateCounts[type];
        if (count == 0)
            continue;
        // Spawn point types 0 to 6 own categories 2 to 8.
        const uint32_t category = type + 2;
        const uint32_t held = m_categories[category].Count();
        // The test before the subtraction stops the unsigned value wrapping. With 13 held and 5
        // candidates, 3 are wanted.
        uint32_t wanted = std::min(count, held < kMaxAtSpawnPoints ? kMaxAtSpawnPoints - held : 0u);
        int32_t eligible[TrafficModelList::kCapacity];
        uint32_t eligibleCount = 0;
        for (int32_t i = 0; i < moving.m_count; ++i)
        {
            const TrafficModelList::Entry& entry = moving.m_entries[i];
            if (!(entry.m_weight > 0.0f) || entry.m_definition == nullptr ||
                TrafficSpawnPointTypeOfKind(entry.m_definition->GetRootNodeId()) != kFirstSpawnPointType + type)
                continue;
            const VehicleModelRecord* const record = models != nullptr ? models->FindModel(entry.m_modelId) : nullptr;
            // Row 0 (type 101) also needs a model record without the special flag; the other types
            // take a model whether or not it has a record.
            if (type == 0 && (record == nullptr || (record->m_flags & kSpawnPointModelFlag) != 0))
                continue;
            eligible[eligibleCount++] = i;
        }
        uint32_t blocked = 0;
        uint32_t rotation = 0;
        while (eligibleCount > 0 && wanted > 0 && count > 0 && blocked < kMaxBlocked)
        {
            const uint32_t pick = m_random.Next() % count;
            const uint8_t* const record = s_book.m_candidates[type][pick];
            // The last candidate fills the gap, so no point is tried twice. With 5 candidates and
            // pick 1, slot 1 takes slot 4 and 4 remain.
            s_book.m_candidates[type][pick] = s_book.m_candidates[type][--count];
            // Eligible models take turns, and a blocked point uses up its model's turn too.
            const VehicleDefinition& definition = *moving.m_entries[eligible[rotation++ % eligibleCount]].m_definition;
            Vector4 position = Header(record).GetPosition();
            position.y += definition.GetRestHeight(true);
            Vector4 forward = PackedDirection(record);
            // The draw's top bit decides, so about half the vehicles are parked the other way
            // round.
            if (int32_t(m_random.Next()) < 0)
                forward = forward.Negate3();
            const float length = std::sqrt(forward.x * forward.x + forward.z * forward.z);
            // A zero direction can't be normalised and falls back to +z.
            forward = length > 0.0f ? forward.Scale3(1.0f / length) : Vector4{0.0f, 0.0f, 1.0f, 0.0f};
            if (TrafficHazards::QuerySweep(position, forward, 0.0f, 0.2f, 1.0f, 2.0f, TrafficHazards::kAllKinds))
            {
                ++blocked;
                continue;
            }
            // Side and up follow from a level forward: forward (0, 0, 1) gives side (1, 0, 0) and
            // up (0, 1, 0).
            const Vector4 side{forward.z, 0.0f, -forward.x, 0.0f};
            const Vector4 up = forward.Cross(side);
            const uint32_t seed = m_random.Next();
            const uint32_t colour = m_random.Next();
            TrafficAgent* const agent =
                CreateLiveParkedAgent(category, &definition, position, side, up, forward, seed, colour);
            // Gives up on this type only; the outer loop goes on with the next.
            if (agent == nullptr)
                break;
            MakeAgentVirtual(*agent);
            --wanted;
        }
    }
}

TrafficAgent* TrafficPopulation::CreateLiveParkedAgent(uint32_t category, const VehicleDefinition* definition,
                                                       const Vector4& position, const Vector4& side, const Vector4& up,
                                                       const Vector4& forward, uint32_t seed, uint32_t colour)
{
    // Checked before the vehicle is spawned, so a full category leaves no body to dispose of and
    // PushFront has room.
    if (category >= kCategoryCount || m_categories[category].IsFull() || definition == nullptr)
        return nullptr;
    VehicleBody* const vehicle =
        TrafficAgent::SpawnTrafficVehicle(false, *definition, position, side, up, forward, {}, colour);
    if (vehicle == nullptr)
        return nullptr;
    // The body exists before the list entry is made, so a failed spawn has no agent to undo.
    vehicle->SetParked(true);
    TrafficAgent* const agent = m_categories[category].PushFront(seed, colour);
    agent->Initialise(vehicle, definition, position, side, up, forward, {}, colour, false, false, true);
    if (StreamViewerTracker* tracker = GetStreamViewerTracker())
        tracker->AddAreaOfInterest(agent, this, m_radii[1], m_radii[0], true);
    TrafficHazards::Register(EHazardKind_Vehicle, &agent->GetPositioned());
    agent->SetModeA(TrafficAgent::kVirtualMode);
    agent->SetModeB(TrafficAgent::kVirtualMode);
    return agent;
}
