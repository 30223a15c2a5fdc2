/*
 * Keeps the list of pedestrians on the streets and drives them through each update, from spawning
 * and adopting to walking and removal. Update first deals with characters handed over, then runs
 * the awareness passes on staggered ticks, then takes each pedestrian through its checks to a
 * thought, which becomes either a direct placement or a control step. Removal during an update
 * leaves null gaps, which Compact closes at the end, so loops over the list must skip nulls. Other
 * members hold plain pointers to pedestrians, and RemoveCharacter clears them before the release.
 */
#include "ai/population/pedestrians/PedestrianManagerService.h"

#include "ai/population/pedestrians/PedestrianShared.h"
#include "ai/population/pedestrians/PedestrianTypeTables.h"
#include "ai/population/roads/RoadGrid.h"
#include "ai/population/roads/RoadNetwork.h"
#include "ai/population/traffic/TrafficPopulation.h"
#include "characters/Character.h"
#include "characters/CharacterManager.h"
#include "core/app/flow/GameFlowFlags.h"
#include "core/app/timing/GameClock.h"
#include "core/registry/ObjectPool.h"
#include "core/registry/ObjectPoolIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "core/time/PerfTimer.h"
#include "sound/game/CharacterSoundBank.h"
#include "vehicle_use/weapons/TargetRef.h"
#include "world/GameWorld.h"
#include "world/Spooling/CityStreamer.h"
#include "world/seams/PresentationSeams.h"

#include <algorithm>
#include <cmath>

namespace
{
using PedestrianShared::HorizontalSquared;
using PedestrianShared::NowSeconds;

int32_t KindOf(const CharacterInterface& character)
{
    return PedestrianShared::KindOfList(character.GetList());
}

constexpr uint32_t kPedestrianPools[] = {EObjectPool_PathShapeArcs, EObjectPool_PathShapeStraights,
                                         EObjectPool_PedestrianRouteNodes, EObjectPool_Pedestrians};
// Matched by index with kPedestrianPools; a pool added there needs its count at the same place
// here.
constexpr int kPoolCounts[] = {32, 64, 160, 32};
// Both bases have a squared distance taken off them, so a score reaches the floor of 10 at about
// 19.7 m in front of the camera and 9.5 m behind it.
constexpr float kCameraInFront = 400.0f;
constexpr float kCameraBehind = 100.0f;
constexpr float kLowestScore = 10.0f;
// Squared distances: 30 m for the middle group and, below, about 17.3 m for the first group.
constexpr float kLodFocusSquared = 900.0f;
constexpr float kLodNearSquared = 300.0f;
// About 0.0072, or one update in 139 for each pedestrian that draws.
constexpr float kLateralChance = 30960000.0f / 4294967296.0f;
constexpr float kMaxLateral = Pedestrian::kMaxLateralOffset;
/// One step of a character, which steps at 30 Hz.
constexpr float kCharacterStep = 1.0f / 30.0f;
/// Ground further than this above a character leaving a piece walked at the path's own heights
/// keeps those heights.
constexpr float kGroundAboveForPathHeights = 0.3f;
/// The level of detail of a character drawn far off in one of the shared cached poses.
constexpr int32_t kSimplePoseDetail = 4;

bool IsInSimplePose(const CharacterInterface& character)
{
    // A character of another class than Character fails the cast and counts as not in the simple
    // pose.
    const auto* const body = dynamic_cast<const Character*>(&character);
    return body != nullptr && body->GetLevelOfDetail() == kSimplePoseDetail;
}

/// The seed from the platform's performance counter: on a clock that only moves when told to, a
/// run of the game meets the same people every time.
uint32_t PerformanceCounterSeed()
{
    const float frequency = PerfTimer::GetFrequency();
    const double seconds = frequency > 0.0f ? double(PerfTimer::GetCounter()) / double(frequency) : 0.0;
    // The remainder brings the value into 32 bits before the conversion, which is undefined for a
    // double out of range. Two seconds give 69042, made odd as 69043; a zero frequency gives a
    // seed of 1.
    const double scaled = std::fmod(seconds * 34521.0, 4294967296.0);
    return (std::isfinite(scaled) && scaled >= 0.0 ? uint32_t(scaled) : 0u) | 1u;
}

// Outlives any one manager. Initialise reads it, so a source set later has no effect until the
// next Initialise.
PedestrianManagerService::SeedSource s_seedSource = &PerformanceCounterSeed;

/// Whether the path point lies within reach of the position (by height on a section that keeps
/// its path heights, else across).
bool WithinReach(const RoadSection& section, const Vector4& point, const Vector4& position)
{
    if (section.HasFlag(ERoadSectionFlag_Pedestrians))
        return std::fabs(point.y - position.y) <= PedestrianManagerService::kReachHeight;
    return HorizontalSquared(point, position) <= PedestrianManagerService::kReachSquared;
}

CharacterManager* Characters()
{
    return CharacterManager::Get();
}
} // namespace

PedestrianManagerService::PedestrianManagerService()
{
    s_current = this;
    // The pools are reserved before any pedestrian can be made and released last in the
    // destructor, after the pedestrians have gone.
    for (uint32_t n = 0; n < std::size(kPedestrianPools); ++n)
        ObjectPool::Reserve(int(kPedestrianPools[n]), kPoolCounts[n]);
    m_tables = new PedestrianTypeTables();
    ServiceTable[EWorldService_PedestrianTypeTables] = m_tables;
    if (StreamViewerTracker* tracker = GetStreamViewerTracker())
    {
        tracker->AddListener(this);
        // Remembers that a tracker was there to listen to, so the destructor takes off only a
        // listener that was added.
        m_listening = true;
    }
}

PedestrianManagerService::~PedestrianManagerService()
{
    // A manager made later may have taken over as the current one; then it must stay. The service
    // table entry below is tested for the same reason.
    if (s_current == this)
        s_current = nullptr;
    if (m_listening)
    {
        if (StreamViewerTracker* tracker = GetStreamViewerTracker())
            tracker->RemoveListener(this);
    }
    StreamViewerTracker* const tracker = GetStreamViewerTracker();
    for (uint32_t n = 0; n < m_count; ++n)
    {
        if (m_pedestrians[n] == nullptr)
            continue;
        if (tracker != nullptr)
            tracker->RemoveAreaOfInterest(m_pedestrians[n], this);
        // Releases the pedestrian alone. Unlike ReleasePedestrian, it does not ask the character
        // manager to remove the character.
        Pedestrian::Release(m_pedestrians[n]);
        m_pedestrians[n] = nullptr;
    }
    m_count = 0;
    // The list only points at the handed-over characters, so they are forgotten, not released.
    std::fill(std::begin(m_handedOver), std::end(m_handedOver), nullptr);
    if (ServiceTable[EWorldService_PedestrianTypeTables] == m_tables)
        ServiceTable[EWorldService_PedestrianTypeTables] = nullptr;
    delete m_tables;
    for (const uint32_t pool : kPedestrianPools)
        ObjectPool::Release(int(pool));
}

void PedestrianManagerService::SetSeedSource(SeedSource source)
{
    s_seedSource = source != nullptr ? source : &PerformanceCounterSeed;
}

void PedestrianManagerService::Initialise()
{
    m_aimedAt = nullptr;
    // Made odd again here, since a source set from outside may return an even number or zero.
    const uint32_t seed = s_seedSource() | 1u;
    m_random.Seed(seed);
    // The mask's lowest bit is 0, so this seed is odd as well, yet differs from the one above: the
    // same start gives the same chatter, without both following one sequence.
    m_chatter.Reseed(seed ^ 0x5A5A5A5Au);
    SetDensity(1.0f);
    m_effectiveLimit = kMaxPedestrians;
    // Holds back TrySpawn in Update until the traffic's fill has placed someone or the limit is
    // zero.
    m_waitForTraffic = 1;
    m_spawnPointCount = -1;
}

void PedestrianManagerService::SetDensity(float density)
{
    // Density sets both how many and how close: 1 gives the full kMaxPedestrians at a spacing of
    // 3, 0.5 gives half of them at 6.5, and 0 gives none at 10. The limit is rounded down.
    const float d = std::clamp(density, 0.0f, 1.0f);
    m_limit = uint8_t(d * float(kMaxPedestrians));
    m_spacing = (1.0f - d) * 7.0f + 3.0f;
}

// The caller's array needs room for kMaxPedestrians entries. Gaps in the list are skipped, so what
// is written has no nulls, and entries past the returned count are left as they were.
uint32_t PedestrianManagerService::CopyPedestrians(TargetableObject** out32) const
{
    uint32_t written = 0;
    for (uint32_t n = 0; n < m_count && written < kMaxPedestrians; ++n)
    {
        if (m_pedestrians[n] != nullptr)
            out32[written++] = m_pedestrians[n];
    }
    return written;
}

// --- Queries -----------------------------------------------------------------------------------

Pedestrian* PedestrianManagerService::FindPedestrianByCharacter(const CharacterInterface* character) const
{
    // Runs through the whole list, so the last match would win; a null character matches none.
    Pedestrian* found = nullptr;
    for (uint32_t n = 0; n < m_count; ++n)
    {
        if (character != nullptr && m_pedestrians[n] != nullptr && m_pedestrians[n]->GetTargetCharacter() == character)
            found = m_pedestrians[n];
    }
    return found;
}

// Finds the closest pedestrian, and the player if asked, within a squared bound. With firstHit set
// it stops at the first pedestrian inside the bound, which need not be the nearest. A bound of
// zero accepts only an exact match, whereas FindNearestPedestrians takes zero as no bound.
bool PedestrianManagerService::FindNearestCharacter(const Vector4& point, float squaredBound, const Pedestrian* skip,
                                                    Vector4* offset, bool firstHit, bool includePlayer) const
{
    if (squaredBound < 0.0f)
        return false;
    float best = squaredBound;
    bool found = false;
    // The bound shrinks to each hit, so only something as near or nearer replaces it; at equal
    // distance the later one wins. The offset runs from the point to the character and is left
    // untouched when nothing is found.
    auto test = [&](const Vector4& position) {
        const Vector4 d = position.Subtract(point);
        const float squared = d.Dot3(d);
        if (squared > best)
            return false;
        best = squared;
        found = true;
        if (offset != nullptr)
            *offset = Vector4{d.x, d.y, d.z, 0.0f};
        return firstHit;
    };
    for (uint32_t n = 0; n < m_count; ++n)
    {
        const Pedestrian* const pedestrian = m_pedestrians[n];
        if (pedestrian == nullptr || pedestrian == skip || pedestrian->GetCharacter() == nullptr)
            continue;
        if (test(pedestrian->GetTargetPosition()))
            return true;
    }
    const GameWorld* const world = GameWorld::Get();
    Vector4 player;
    // The player comes last, so the test's return value has nothing left to stop.
    if (includePlayer && world != nullptr && world->GetPlayerPosition(player))
        test(player);
    return found;
}

// Gathers up to n of the nearest pedestrians, in no order of distance. The work is done in the
// member lists m_nearest and m_nearestSquared, which the next call overwrites; a caller that wants
// to keep the result passes an array of its own with room for n.
uint32_t PedestrianManagerService::FindNearestPedestrians(const Vector4& point, float squaredBound, Pedestrian** out,
                                                          uint32_t n)
{
    // The nearest list holds 32.
    n = std::min(n, kMaxPedestrians);
    uint32_t found = 0;
    for (uint32_t i = 0; i < m_count; ++i)
    {
        Pedestrian* const pedestrian = m_pedestrians[i];
        if (pedestrian == nullptr)
            continue;
        const Vector4 d = pedestrian->GetTargetPosition().Subtract(point);
        const float squared = d.Dot3(d);
        // A bound of zero means no bound.
        if (squaredBound != 0.0f && squared > squaredBound)
            continue;
        if (found < n)
        {
            m_nearest[found] = pedestrian;
            m_nearestSquared[found++] = squared;
            continue;
        }
        // Full: the farthest of those farther than this one gives way.
        int32_t largest = -1;
        for (uint32_t k = 0; k < found; ++k)
        {
            // With 4, 9 and 1 held and 5 arriving, only 9 is farther, so it is replaced; arriving
            // at 10, nothing is farther and the list stays.
            if (m_nearestSquared[k] > squared && (largest < 0 || m_nearestSquared[k] > m_nearestSquared[largest]))
                largest = int32_t(k);
        }
        if (largest >= 0)
        {
            m_nearest[largest] = pedestrian;
            m_nearestSquared[largest] = squared;
        }
    }
    if (out != nullptr)
        std::copy(m_nearest, m_nearest + found, out);
    return found;
}

namespace
{
/// Calls `visit` with every section listed in the road-grid cells that cover the square of ±100 m
/// round the position.
template <class Visit>
void ForEachSectionInBox(const RoadNetwork& network, const Vector4& position, Visit&& visit)
{
    const RoadGraph& graph = network.GetGraph(0);
    const RoadGridCell* const cells = network.GetCells(0);
    constexpr float half = PedestrianManagerService::kBoxHalfSide;
    int32_t x0 = 0, z0 = 0, x1 = 0, z1 = 0;
    // The two corners of the square give the range of cells; the loops then clamp it to the grid,
    // so a position off the map visits fewer cells or none.
    RoadCellOf(Vector4{position.x - half, 0.0f, position.z - half, 1.0f}, x0, z0);
    RoadCellOf(Vector4{position.x + half, 0.0f, position.z + half, 1.0f}, x1, z1);
    for (int32_t x = std::max(x0, graph.m_minCellX); x <= std::min(x1, graph.m_minCellX + graph.m_width - 1); ++x)
    {
        for (int32_t z = std::max(z0, graph.m_minCellZ); z <= std::min(z1, graph.m_minCellZ + graph.m_height - 1); ++z)
        {
            // Cells lie in rows along x. With a width of 10 and the lowest cell at x -5, z -3, the
            // cell at x -2, z -1 has index 2 * 10 + 3 = 23.
            const RoadGridCell& cell = cells[(z - graph.m_minCellZ) * graph.m_width + (x - graph.m_minCellX)];
            // A section listed in several cells is visited once for each. KeepIfNearer wants a
            // strictly smaller distance, so the repeats change nothing.
            for (uint32_t k = 0; k < cell.m_count; ++k)
                visit(network.GetSection(network.GetCellSection(cell.m_first + k)));
        }
    }
}

/// Keeps the shape when it lies nearer than the best so far.
bool KeepIfNearer(const LaneShape& shape, const RoadSection& section, const Vector4& position, PedestrianBoxHit& hit)
{
    // The hit carries its own best distance, so it has to be reset before the first shape, as both
    // searches below do.
    const PathNearest nearest = shape.FindNearestParameter(position);
    if (!(nearest.m_distanceSquared < hit.m_distanceSquared))
        return false;
    hit = PedestrianBoxHit{&shape, &section, nearest.m_parameter, nearest.m_distanceSquared, nearest.m_point};
    return true;
}
} // namespace

bool PedestrianManagerService::FindNearestLaneInBox(const Vector4& position, PedestrianBoxHit& hit) const
{
    hit = PedestrianBoxHit{};
    const RoadNetwork& network = RoadNetwork::Current();
    if (network.IsEmpty())
        return false;
    bool found = false;
    ForEachSectionInBox(network, position, [&](const RoadSection& section) {
        for (uint32_t direction = 0; direction < 2; ++direction)
        {
            // The call stands before the "or": the other way round, once one lane was found the
            // rest would no longer be measured.
            for (uint32_t l = 0; l < section.m_laneCount[direction]; ++l)
                found = KeepIfNearer(section.GetLane(direction, l).m_shape, section, position, hit) || found;
        }
    });
    return found;
}

bool PedestrianManagerService::FindNearestPathInBox(const Vector4& position, PedestrianBoxHit& hit) const
{
    hit = PedestrianBoxHit{};
    const RoadNetwork& network = RoadNetwork::Current();
    if (network.IsEmpty())
        return false;
    bool found = false;
    ForEachSectionInBox(network, position, [&](const RoadSection& section) {
        // Same order as for the lanes, so that each path is measured even after a first one is
        // found.
        for (uint32_t p = 0; p < section.m_pedestrianPathCount; ++p)
            found = KeepIfNearer(section.GetPedestrianPath(p).m_shape, section, position, hit) || found;
    });
    return found;
}

bool PedestrianManagerService::IsNearPedestrianPath(const Vector4& position) const
{
    PedestrianBoxHit lane;
    // The nearest lane is asked first: if its section has the MeasureByPaths flag the answer is
    // no, however close a path may be. With no lane in the box the paths decide alone.
    if (FindNearestLaneInBox(position, lane) && lane.m_section->HasFlag(ERoadSectionFlag_MeasureByPaths))
        return false;
    const RoadQueryResult path = RoadNetwork::Current().FindNearestPedestrianPath(position);
    return path.m_pedestrianPath != nullptr && path.m_section != nullptr &&
           WithinReach(*path.m_section, path.m_point, position);
}

// --- Scores, the camera and the player ------------------------------------------------------------

float PedestrianManagerService::CameraScore(const Vector4& p, const Vector4& camera, const Vector4& view, bool halve)
{
    // Nearness to the camera, weighted by side: 10 m in front scores 400 - 100 = 300, while 10 m
    // behind gives 0 and is raised to the floor of 10. Halving comes after the floor, so a halved
    // score can be as low as 5.
    const Vector4 d = p.Subtract(camera);
    const float base = view.Dot3(d) > 0.0f ? kCameraInFront : kCameraBehind;
    const float score = std::max(base - d.Dot3(d), kLowestScore);
    return halve ? score * 0.5f : score;
}

bool PedestrianManagerService::Camera(Vector4& position, Vector4& view) const
{
    const ::Camera* const camera = GetCurrentCamera();
    // Leaves both outputs as they were, which LowestScore relies on: its starting values stand in
    // when there is no camera.
    if (camera == nullptr)
        return false;
    const Matrix44 matrix = camera->GetMatrix();
    position = matrix.m_rows[3];
    position.w = 1.0f;
    // The camera looks along its negative z axis, so the row is turned round to point into the
    // scene.
    view = matrix.m_rows[2].Negate3();
    return true;
}

Vector4 PedestrianManagerService::ViewerPosition(bool& found) const
{
    const auto* const streamer = GetService<CityStreamer>(EWorldService_CityStreamer);
    found = streamer != nullptr && streamer->GetMainViewer() != nullptr;
    // Without a viewer this is the origin, a real place on the map: callers must look at found
    // before using it.
    return found ? streamer->GetMainViewerPosition() : Vector4{0.0f, 0.0f, 0.0f, 1.0f};
}

float PedestrianManagerService::SpawnRadius(bool& cameraBased) const
{
    cameraBased = false;
    const GameWorld* const world = GameWorld::Get();
    Vector4 player;
    Vector4 camera;
    Vector4 view;
    if (world == nullptr || !world->GetPlayerPosition(player) || !Camera(camera, view))
        return kDefaultSpawnRadius;
    const Vector4 d = player.Subtract(camera);
    // The added 64 keeps the radius a little beyond the player's distance from the camera: 100 m
    // apart gives the root of 10064, about 100.3.
    const float squared = d.Dot3(d) + 64.0f;
    // The camera sets the radius only when that gives more than the default, the two are less than
    // about 245 m apart and m_spawnFromCamera is on. In the other cases the default holds and
    // cameraBased stays false.
    if (squared > kDefaultSpawnRadius * kDefaultSpawnRadius && squared < 60000.0f && m_spawnFromCamera != 0)
    {
        cameraBased = true;
        return std::sqrt(squared);
    }
    return kDefaultSpawnRadius;
}

bool PedestrianManagerService::IsPlayerInVehicle() const
{
    const GameWorld* const world = GameWorld::Get();
    const CharacterInterface* const character = world != nullptr ? world->GetPlayerCharacter() : nullptr;
    return character != nullptr && character->GetCurrentVehicle() != nullptr;
}

float PedestrianManagerService::PlayerSpeedSquared(bool& hasPlayer) const
{
    GameWorld* const world = GameWorld::Get();
    PlayerObject* const player = world != nullptr ? world->GetPlayer(0) : nullptr;
    hasPlayer = player != nullptr;
    if (player == nullptr)
        return 0.0f;
    Vector4 velocity;
    const CharacterInterface* const character = player->GetCharacter();
    const VehicleBody* const vehicle = character != nullptr ? character->GetCurrentVehicle() : nullptr;
    // The vehicle's speed counts first, then the character's, then the player object's own. The
    // cast adjusts no address, so it holds only while PositionedObject lies at the very start of
    // VehicleBody.
    if (vehicle != nullptr)
        reinterpret_cast<const PositionedObject*>(vehicle)->GetVelocity(velocity);
    else if (character != nullptr)
        character->GetVelocity(velocity);
    else
        player->GetVelocity(velocity);
    return velocity.Dot3(velocity);
}

Pedestrian* PedestrianManagerService::LowestScore(bool skipProtected) const
{
    Vector4 camera{0.0f, 0.0f, 0.0f, 1.0f};
    Vector4 view{0.0f, 0.0f, 1.0f, 0.0f};
    // The result is ignored on purpose: without a camera the scores are taken from the origin
    // looking along +z, and there is still a pedestrian to return.
    Camera(camera, view);
    Pedestrian* lowest = nullptr;
    float lowestScore = 0.0f;
    for (uint32_t n = 0; n < m_count; ++n)
    {
        Pedestrian* const pedestrian = m_pedestrians[n];
        if (pedestrian == nullptr)
            continue;
        // Protected are the adopted ones and those whose character is of kind 1.
        if (skipProtected && (pedestrian->IsAdopted() ||
                              (pedestrian->GetCharacter() != nullptr && KindOf(*pedestrian->GetCharacter()) == 1)))
            continue;
        const float score = CameraScore(pedestrian->GetTargetPosition(), camera, view, false);
        // The first one is taken whatever its score; after that only a lower score replaces it, so
        // ties go to the earlier. An empty list gives null.
        if (lowest == nullptr || score < lowestScore)
        {
            lowest = pedestrian;
            lowestScore = score;
        }
    }
    return lowest;
}

// --- Removal -----------------------------------------------------------------------------------

void PedestrianManagerService::Compact()
{
    // Closes the gaps in place and keeps the order. The write index never passes the read index,
    // so no entry is lost.
    uint32_t kept = 0;
    for (uint32_t n = 0; n < m_count; ++n)
    {
        if (m_pedestrians[n] != nullptr)
            m_pedestrians[kept++] = m_pedestrians[n];
    }
    std::fill(m_pedestrians + kept, m_pedestrians + m_count, nullptr);
    m_count = kept;
}

// Drops a character from the handed-over list and releases the pedestrians that use it. The
// character itself is not removed from the character manager; ReleasePedestrian does that.
bool PedestrianManagerService::RemoveCharacter(CharacterInterface* character)
{
    if (character == nullptr)
        return false;
    bool found = false;
    for (CharacterInterface*& slot : m_handedOver)
    {
        if (slot == character)
        {
            slot = nullptr;
            found = true;
        }
    }
    for (uint32_t n = 0; n < m_count; ++n)
    {
        Pedestrian* const pedestrian = m_pedestrians[n];
        if (pedestrian == nullptr || pedestrian->GetTargetCharacter() != character)
            continue;
        // From here to the release, each member that may still point at the pedestrian lets go of
        // it. A new member holding pedestrian pointers needs the same treatment, or it will point
        // at released memory.
        if (m_aimedAt == pedestrian)
            m_aimedAt = nullptr;
        if (StreamViewerTracker* tracker = GetStreamViewerTracker())
            tracker->RemoveAreaOfInterest(pedestrian, this);
        for (uint32_t s = 0; s < kSpeakerSlots; ++s)
        {
            if (m_speakers[s] == pedestrian)
                m_speakers[s] = nullptr;
        }
        for (Pedestrian*& nearest : m_nearest)
        {
            if (nearest == pedestrian)
                nearest = nullptr;
        }
        Pedestrian::Release(pedestrian);
        m_pedestrians[n] = nullptr;
        found = true;
    }
    // During an update the loops over the list are still running by index; closing the gap now
    // would move the next pedestrian into a place already passed and skip it.
    if (!m_updating)
        Compact();
    return found;
}

bool PedestrianManagerService::ReleasePedestrian(Pedestrian* pedestrian)
{
    if (pedestrian == nullptr)
        return false;
    // Both are read now because RemoveCharacter releases the pedestrian, which must not be touched
    // after it.
    CharacterInterface* const character = pedestrian->GetCharacter();
    const bool adopted = pedestrian->IsAdopted();
    RemoveCharacter(character);
    // An adopted character may still be on the traffic's books as an occupant, so it is taken off
    // there before the character manager removes it.
    if (adopted && TrafficPopulation::IsActive())
        TrafficPopulation::Get()->RemoveOccupantOfCharacter(character);
    if (CharacterManager* characters = Characters())
        characters->RemoveCharacter(character);
    return true;
}

bool PedestrianManagerService::ReleaseAll()
{
    // From the back: outside the update each release closes the gap it leaves.
    bool any = false;
    for (uint32_t n = m_count; n-- > 0;)
    {
        // The count is tested again because compaction may have shortened the list below n. The
        // release stands before the "or" so that it runs for each pedestrian.
        if (n < m_count && m_pedestrians[n] != nullptr)
            any = ReleasePedestrian(m_pedestrians[n]) || any;
    }
    if (!m_updating)
        Compact();
    return any;
}

bool PedestrianManagerService::RemoveOnePedestrian()
{
    // Adopted pedestrians and those of kind 1 are not spared here. False means the list had nobody
    // to remove.
    return ReleasePedestrian(LowestScore(false));
}

bool PedestrianManagerService::HandOverCharacter(CharacterInterface* character)
{
    if (character == nullptr)
        return false;
    const int32_t kind = KindOf(*character);
    // Characters of kinds 1 and 3 are the ones taken over; others are refused.
    if (kind != 1 && kind != 3)
        return false;
    // Handing over the same character twice succeeds without using a second slot.
    if (IsHandedOver(character))
        return true;
    for (CharacterInterface*& slot : m_handedOver)
    {
        if (slot == nullptr)
        {
            slot = character;
            return true;
        }
    }
    // All slots are taken, and the character stays with the caller.
    return false;
}

bool PedestrianManagerService::IsHandedOver(const CharacterInterface* character) const
{
    return character != nullptr &&
           std::find(std::begin(m_handedOver), std::end(m_handedOver), character) != std::end(m_handedOver);
}

uint32_t PedestrianManagerService::GetHandedOverCount() const
{
    return uint32_t(std::count_if(std::begin(m_handedOver), std::end(m_handedOver),
                                  [](const CharacterInterface* c) { return c != nullptr; }));
}

// --- Notifications, incidents and speech ----------------------------------------------------------

void PedestrianManagerService::Notify(CharacterInterface* character, uint16_t event)
{
    Pedestrian* const pedestrian = FindPedestrianByCharacter(character);
    if (pedestrian == nullptr)
        return;
    const uint16_t before = pedestrian->GetEvents();
    pedestrian->SetEventWord(uint16_t(before | event));
    // A repeated event changes nothing in the word and so brings no second reaction.
    if (pedestrian->GetEvents() != before)
        pedestrian->React(0, 0);
}

void PedestrianManagerService::NotifyContact(CharacterInterface* character, CharacterInterface* /*other*/)
{
    Notify(character, EPedestrianEvent_Contact);
}

void PedestrianManagerService::NotifyShotAt(CharacterInterface* character, CharacterInterface* /*shooter*/)
{
    Notify(character, EPedestrianEvent_ShotAt);
}

void PedestrianManagerService::NotifyBumped(CharacterInterface* character, const PhysicsBody* /*body*/,
                                            const Vector4& point)
{
    // A body is no target a character can hold: the pedestrian looks to where it came from.
    if (Pedestrian* const pedestrian = FindPedestrianByCharacter(character))
        if (TargetRef* const target = pedestrian->GetTarget())
            target->SetPoint(point);
    // Comes after the target is set, so the reaction it may start already finds the point there.
    Notify(character, EPedestrianEvent_Bumped);
}

void PedestrianManagerService::ReportIncident(const Vector4& point)
{
    // When the list is full the oldest incident is dropped and the others move down, so the newest
    // is always kept.
    if (m_incidentCount >= kMaxIncidents)
    {
        std::copy(m_incidents + 1, m_incidents + kMaxIncidents, m_incidents);
        --m_incidentCount;
    }
    m_incidents[m_incidentCount++] = point;
    // From a calm of 0 this goes to the floor of -700 first and then, if that is above
    // kCalmMinimum, on to -820.
    AdjustCalm(-120, -700);
}

void PedestrianManagerService::ReportIncidentSpread(float x, float y, float z)
{
    // IncidentCheck reaches 25 m round a point, so four points 25 m out carry the incident to 50 m
    // along each axis. Each report lowers the calm, and together they take five places in the
    // list.
    ReportIncident(Vector4{x + 25.0f, y, z, 1.0f});
    ReportIncident(Vector4{x - 25.0f, y, z, 1.0f});
    ReportIncident(Vector4{x, y, z + 25.0f, 1.0f});
    ReportIncident(Vector4{x, y, z - 25.0f, 1.0f});
    ReportIncident(Vector4{x, y, z, 1.0f});
}

void PedestrianManagerService::AdjustCalm(int16_t delta, int16_t floor)
{
    // A rise is taken whole or not at all: -150 plus 100 becomes -50, but -50 plus 100 would pass
    // zero and is left at -50.
    if (delta > 0)
    {
        if (m_calm + delta <= 0)
            m_calm += delta;
        return;
    }
    bool hasPlayer = false;
    const float speedSquared = PlayerSpeedSquared(hasPlayer);
    // With no player, or one faster than about 17.3 m/s, the calm does not drop; between about
    // 12.2 and that speed the step is halved.
    if (!hasPlayer || speedSquared > 300.0f)
        return;
    int32_t step = delta;
    if (speedSquared > 150.0f)
        step /= 2;
    // The floor pulls the calm down at once and never raises it. It is not halved for speed.
    if (floor < 0 && floor < m_calm)
        m_calm = floor;
    // The minimum is tested before the step, so the calm can end up below it by less than one
    // step.
    if (m_calm > kCalmMinimum)
        m_calm += step;
}

void PedestrianManagerService::SayLine(Pedestrian* pedestrian, int32_t category)
{
    if (pedestrian == nullptr || m_speechEnabled == 0)
        return;
    const float now = NowSeconds();
    // Spaces out all pedestrians' lines: one spoken at 10.0 lets nobody else start until after
    // 10.5, and keeps its slot until after 12.0.
    if (now <= m_nextSpeechTime)
        return;
    auto* const voices = GetService<CharacterSoundBank>(EService_CharacterSoundBank);
    const CharacterInterface* const character = pedestrian->GetTargetCharacter();
    if (voices == nullptr || character == nullptr || voices->IsVoiceActiveFor(character))
        return;
    for (uint32_t s = 0; s < kSpeakerSlots; ++s)
    {
        // A slot comes free when its speaker has fallen silent and the two seconds are over.
        // RemoveCharacter empties the slots of released pedestrians, so the pointer can be
        // followed here. With no slot free the line is dropped, not queued.
        const bool free = m_speakers[s] == nullptr ||
                          (!voices->IsVoiceActiveFor(m_speakers[s]->GetTargetCharacter()) && now > m_speakerReuse[s]);
        if (!free)
            continue;
        m_speakers[s] = pedestrian;
        voices->Say(character, category);
        m_speakerReuse[s] = now + 2.0f;
        m_nextSpeechTime = now + 0.5f;
        return;
    }
}

// --- The update --------------------------------------------------------------------------------

void PedestrianManagerService::Update()
{
    if (m_waitForTraffic == 0)
        TrySpawn(0.0f);
    // While play is paused the spawning above is all that runs.
    if (GameFlowFlags::Get().m_worldFrozen)
        return;
    GameWorld* const world = GameWorld::Get();
    const uint32_t phase = world != nullptr ? world->GetStepPhase() : 0;
    ++m_tick;
    // The ticks nest: of every eight, 1, 3, 5 and 7 set m_tick2, 3 and 7 set m_tick4, and 7 sets
    // m_tick8. Work done on m_tick8 can therefore count on the other two having run in the same
    // update.
    m_tick2 = (m_tick & 1) != 0;
    m_tick4 = (m_tick & 3) == 3;
    m_tick8 = (m_tick & 7) == 7;
    // With the pavements emptied there is nobody to place: waiting for a fill that can place no one
    // would put the road back into a disc every other step, so the paced spawning takes over at once.
    if (m_waitForTraffic != 0 && m_limit == 0)
        m_waitForTraffic = 0;
    // The first people come as the traffic fills the street round the player ring by ring; paced
    // spawning takes over once the fill placed someone.
    if (m_waitForTraffic != 0 && m_tick2 && TrafficPopulation::IsActive() &&
        TrafficPopulation::Get()->FillAroundViewer())
        m_waitForTraffic = 0;
    // From here until it is cleared, a released pedestrian leaves a null in the list instead of
    // closing it up.
    m_updating = true;
    UpdateHandedOver(phase);
    Vector4 player;
    const bool hasPlayer = world != nullptr && world->GetPlayerPosition(player);
    if (hasPlayer)
    {
        if (m_tick8)
            HazardPass(player);
        if (m_tick4)
            AimPass();
        if (m_tick2)
            HornPass();
        // Runs before the pedestrians do, so the groups it sets decide which of them think in this
        // same update.
        if (m_tick8)
            LevelOfDetailPass();
    }
    if (m_tick8)
        AlarmPass();
    for (uint32_t n = 0; n < m_count; ++n)
    {
        if (m_pedestrians[n] != nullptr)
            UpdatePedestrian(*m_pedestrians[n], phase, hasPlayer);
    }
    // Incidents are checked on m_tick2, which m_tick8 includes, so they are cleared only after the
    // loop above has had its chance to see them.
    if (m_tick8)
        m_incidentCount = 0;
    m_updating = false;
    Compact();
    // Passers-by speak while people walk the streets.
    if (hasPlayer && m_limit > 0)
        m_chatter.Update();
}

void PedestrianManagerService::UpdateHandedOver(uint32_t phase)
{
    for (uint32_t n = 0; n < kMaxHandedOver; ++n)
    {
        CharacterInterface* const character = m_handedOver[n];
        if (character == nullptr || character->HasFadedOut())
            continue;
        RefreshHandedOverModel(*character);
        // An adopted character is left out of the step below.
        if (m_tick8 && TryAdoptHandedOver(character, n))
            continue;
        // Characters step when the phase is 0; stepping them on other updates would make them run
        // too fast.
        if (phase == 0)
            character->Update();
    }
}

bool PedestrianManagerService::TryAdoptHandedOver(CharacterInterface* character, uint32_t /*index*/)
{
    // Still seated, linked to a vehicle or busy getting in or out: it stays handed over.
    if (character->GetCurrentVehicle() != nullptr || character->GetLinkedVehicle() != nullptr ||
        character->IsSeated() || character->IsBusy())
        return false;
    // A full list gives up its lowest-scoring pedestrian for the newcomer.
    if (m_count >= kMaxPedestrians && !RemoveOnePedestrian())
        return false;
    return AdoptCharacter(character) != nullptr;
}

void PedestrianManagerService::UpdatePedestrian(Pedestrian& pedestrian, uint32_t phase, bool hasPlayer)
{
    // Takes one pedestrian through an update: life and model, checks, route, a thought, then the
    // move. Checks and thinks run on their ticks and the move on phase 0, while the thought is
    // made ready on each update.
    CharacterInterface* const character = pedestrian.GetCharacter();
    if (character == nullptr)
        return;
    pedestrian.SetDead(character->GetHealth() <= 0.0f);
    if (!RefreshPedestrianModel(pedestrian))
        return;
    // The dead still step, so that they can fall and fade, but take part in none of the checks
    // below.
    if (pedestrian.IsDead())
    {
        pedestrian.SetGait(EPedestrianGait_Stand, 1);
        if (auto* voices = GetService<CharacterSoundBank>(EService_CharacterSoundBank))
            voices->StopVoicesOf(character);
        if (phase == 0)
            character->Update();
        // The pedestrian is gone after this call, so nothing may use it before the return.
        if (character->HasFadedOut())
            ReleasePedestrian(&pedestrian);
        return;
    }
    // A walking pedestrian follows the way its character really turned; a standing one keeps its
    // own heading.
    if (pedestrian.GetGait() != EPedestrianGait_Stand)
        pedestrian.SetHeading(character->GetHeading());
    if (m_tick4)
    {
        pedestrian.RunSteps();
        GameWorld* const world = GameWorld::Get();
        CharacterInterface* const player = hasPlayer && world != nullptr ? world->GetPlayerCharacter() : nullptr;
        if (player != nullptr)
            ArmedPlayerCheck(pedestrian, *player);
    }
    if (m_tick2)
        IncidentCheck(pedestrian);
    pedestrian.HandleRouteRequest();
    // Now and then the pedestrian shifts to another place across its path, anywhere from
    // -kMaxLateral to kMaxLateral. States 1 and 5 are left out, and no number is drawn for them.
    if (pedestrian.GetState() != 1 && pedestrian.GetState() != 5 &&
        m_random.Next() < uint32_t(kLateralChance * 4294967296.0f))
        pedestrian.SetLateralOffset(m_random.NextUnitFloat() * 2.0f * kMaxLateral - kMaxLateral);
    if (pedestrian.GetGroup() == Pedestrian::kFirstGroup)
        pedestrian.DoorAndAvoidCheck();

    const int32_t group = pedestrian.GetGroup();
    // The far group thinks every eighth update, the middle one every fourth and the first every
    // second.
    const bool due = (group == Pedestrian::kFarGroup && m_tick8) || (group == Pedestrian::kMiddleGroup && m_tick4) ||
                     (group == Pedestrian::kFirstGroup && m_tick2);
    // Whether the piece it walked last update used the path's own heights (the think reads the
    // current piece's).
    const bool wasSectionHeight = pedestrian.GetSectionHeight();
    PedestrianThought thought;
    if (due)
        pedestrian.Think(thought);
    else
    {
        // Between thinks: on along the last turn, a character step ahead.
        const float heading = character->GetHeading() + pedestrian.GetHeadingOffset();
        thought.m_heading = heading;
        thought.m_headingOffset = pedestrian.GetHeadingOffset();
        const Vector4 position = character->GetPositionValue();
        const float step = pedestrian.GaitSpeed() * kCharacterStep;
        thought.m_goal =
            Vector4{position.x + std::sin(heading) * step, position.y + pedestrian.GetClimb() * kCharacterStep,
                    position.z + std::cos(heading) * step, 1.0f};
        thought.m_facing = Vector4{std::sin(heading), pedestrian.GetClimb(), std::cos(heading), 0.0f};
        // Sine and cosine alone make a length of 1 and the climb can only add to it, so the
        // division is never by zero.
        const float length = thought.m_facing.Length3();
        thought.m_facing = thought.m_facing.Scale3(1.0f / length);
        thought.m_sectionHeight = pedestrian.GetSectionHeight();
    }
    // Acts on the update in which the path's own heights end, and must come before the flag is
    // stored below because it may turn it back on.
    if (!thought.m_sectionHeight && wasSectionHeight)
        EaseOffPathHeights(*character, thought);
    pedestrian.SetSectionHeight(thought.m_sectionHeight);
    pedestrian.SetHeading(thought.m_heading);
    // Comes after the heading is stored, so a sidestep changes where this thought faces but not
    // the heading the pedestrian remembers.
    pedestrian.ApplyBumps(thought);
    // The character steps at its own rate: on its step the control step hands it the move, the
    // stance and the weapon and steps it; between its steps only the weapon's flags go over.
    if (phase != 0)
    {
        pedestrian.ApplyWeapon();
        return;
    }
    // Far away and drawn in its simple pose, a free pedestrian is put where it would walk to.
    if (group != Pedestrian::kFirstGroup && !character->IsBusy() && IsInSimplePose(*character))
        PlaceDirectly(*character, thought);
    else
    {
        const FootControlResult result = pedestrian.Control(thought);
        // Only those nearest the player count what they walk into.
        if (group == Pedestrian::kFirstGroup)
            pedestrian.CountBump(result);
    }
}

void PedestrianManagerService::EaseOffPathHeights(const CharacterInterface& character, PedestrianThought& thought)
{
    const Vector4 position = character.GetPositionValue();
    const float ground = PedestrianShared::GroundHeight(position, position.y);
    // Ground more than 0.3 m overhead keeps the path heights for now; the flag is stored by the
    // caller, so the question comes up again next update. Otherwise the goal moves a thirtieth of
    // the way: 2.0 over ground at 1.4 becomes 1.98.
    if (ground > position.y + kGroundAboveForPathHeights)
        thought.m_sectionHeight = true;
    else
        thought.m_goal.y += (ground - thought.m_goal.y) * kCharacterStep;
}

// Sorts the pedestrians into the three groups that set how often they think. Each gets a base
// group first, then the nearest are raised, middle before first, so the later assignment wins.
void PedestrianManagerService::LevelOfDetailPass()
{
    for (uint32_t n = 0; n < m_count; ++n)
    {
        Pedestrian* const pedestrian = m_pedestrians[n];
        if (pedestrian == nullptr)
            continue;
        const PedestrianRouteNode* const node = pedestrian->GetRoute().Current();
        // Those on a shape node, alarmed or running think at the middle rate wherever they are.
        const bool middle =
            (node != nullptr && node->GetMode() == PedestrianRouteNode::EMode_Shape) ||
            (pedestrian->GetEvents() & (EPedestrianEvent_ArmedPlayer | EPedestrianEvent_Alarmed)) != 0 ||
            pedestrian->GetGait() == EPedestrianGait_Jog || pedestrian->GetGait() == EPedestrianGait_Run;
        pedestrian->SetGroup(middle ? Pedestrian::kMiddleGroup : Pedestrian::kFarGroup);
    }
    Vector4 camera;
    Vector4 view;
    const bool hasCamera = Camera(camera, view);
    GameWorld* const world = GameWorld::Get();
    const CharacterInterface* const player = world != nullptr ? world->GetPlayerCharacter() : nullptr;
    const VehicleBody* const vehicle = player != nullptr ? player->GetCurrentVehicle() : nullptr;
    Vector4 vehiclePosition;
    // Counts on Update calling this pass only when the player's position was found, which means
    // there is a world.
    if (vehicle != nullptr)
        reinterpret_cast<const PositionedObject*>(vehicle)->GetPosition(vehiclePosition);
    else
        world->GetPlayerPosition(vehiclePosition);
    // In a vehicle, or with no camera, the player's place is the focus; on foot it is the camera.
    Vector4 focus = vehicle != nullptr || !hasCamera ? vehiclePosition : camera;
    bool apart = false;
    if (hasCamera)
    {
        const Vector4 d = camera.Subtract(vehiclePosition);
        // More than about 17.3 m apart, camera and player each need people near them who think
        // often, so the middle group is gathered round the point halfway.
        if (d.Dot3(d) > kLodNearSquared)
        {
            apart = true;
            focus = Vector4{(camera.x + vehiclePosition.x) * 0.5f, (camera.y + vehiclePosition.y) * 0.5f,
                            (camera.z + vehiclePosition.z) * 0.5f, 1.0f};
        }
    }
    Pedestrian* nearest[kMaxPedestrians] = {};
    const uint32_t middle = FindNearestPedestrians(focus, kLodFocusSquared, nearest, 16);
    // The array is used up here before nearGroup fills it again.
    for (uint32_t n = 0; n < middle; ++n)
        nearest[n]->SetGroup(Pedestrian::kMiddleGroup);
    auto nearGroup = [&](const Vector4& point, uint32_t count) {
        const uint32_t found = FindNearestPedestrians(point, kLodNearSquared, nearest, count);
        for (uint32_t n = 0; n < found; ++n)
            nearest[n]->SetGroup(Pedestrian::kFirstGroup);
    };
    if (apart)
    {
        // The eight places are split between the two points. A pedestrian near both is counted
        // twice, so fewer than eight may end up in the first group.
        nearGroup(camera, 4);
        nearGroup(vehiclePosition, 4);
    }
    else
        nearGroup(focus, 8);
}

static const StaticRegistration s_registration{[] {
    // Hands over a function that builds the manager, not an instance: no manager exists until it
    // is called.
    RegisterService(&CreateOnHeap<PedestrianManagerService, PedestrianManager>, EWorldService_PedestrianManager);
}};
