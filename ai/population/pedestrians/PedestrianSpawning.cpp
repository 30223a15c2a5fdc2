/*
 * Puts pedestrians into the world in three ways: at random points of a ring along nearby
 * pavements, at fixed spawn points, and by adopting characters that were handed over. TrySpawn,
 * SpawnAtSpawnPoints and AdoptCharacter each settle on a character and a starting place, then go
 * through CreatePedestrian, which binds both to a slot in m_pedestrians, and RegisterArea, which
 * has the stream viewer tracker watch the result. OnAreaLeft closes the circle by releasing or
 * re-registering a watched pedestrian. SpawnRadius supplies the distance for all of them. Whoever
 * made the character or the shape has to give it back when CreatePedestrian returns null.
 */
#include "ai/population/pedestrians/PedestrianManagerService.h"

#include "ai/population/pedestrians/PedestrianShared.h"
#include "ai/population/pedestrians/PedestrianTypeTables.h"
#include "ai/population/roads/NearbyRoadSections.h"
#include "ai/population/roads/RoadNetwork.h"
#include "ai/population/traffic/TrafficHazards.h"
#include "ai/population/traffic/TrafficPopulation.h"
#include "characters/Character.h"
#include "characters/CharacterManager.h"
#include "characters/animation/CharacterModelRoster.h"
#include "core/maths/FastTrig.h"
#include "world/GameWorld.h"
#include "world/Spooling/CityStreamer.h"
#include "world/static/ActiveEntitySet.h"
#include "world/static/GroundBsp.h"
#include "world/static/PackedEntityRecord.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
using PedestrianShared::HorizontalSquared;
using PedestrianShared::KindOfList;
using PedestrianShared::GroundHeight;

constexpr uint32_t kCivilianRole = 0x800;
constexpr uint32_t kExcludedRole = 0x4;
constexpr uint32_t kSpawnPointClass = 15;
// Used twice: as a size in the hazard sweep, and as the least distance to other characters at a
// spawn point.
constexpr float kClearance = 0.35f;
constexpr float kHazardHeight = 3.6f;
constexpr float kInVehicleSpacing = 10.0f;
constexpr float kMaxLateral = Pedestrian::kMaxLateralOffset;
// Up to this distance from a pavement a pedestrian starts directly on it; beyond it a straight
// segment is laid to lead it there.
constexpr float kNearPath = 1.0f;
constexpr float kGoalAhead = 2.0f;
constexpr int32_t kPedestrianTrackedKind = 0;
constexpr HazardKindMask kObjectsOnly = {0, 0, 0, 1};

// Holds only for a shape that sits inside a RoadLinkRecord, as those picked with the pedestrian
// path kind do. A LaneShape from elsewhere would be read as a record it is not part of.
const RoadLinkRecord* AsPath(const LaneShape* shape)
{
    // A pedestrian path begins with its shape.
    return reinterpret_cast<const RoadLinkRecord*>(shape);
}

// Gathers record pointers into the caller's array without copying the records. Records past the
// capacity are dropped, so Count can be used directly as the loop bound.
class SpawnPointCollector final : public EntityRecordVisitor
{
public:
    SpawnPointCollector(const uint8_t** out, uint32_t capacity) : m_out(out), m_capacity(capacity) {}
    void Visit(const uint8_t* record, float) override
    {
        if (m_count < m_capacity)
            m_out[m_count++] = record;
    }
    uint32_t Count() const { return m_count; }

private:
    const uint8_t** m_out;
    uint32_t m_capacity;
    uint32_t m_count = 0;
};
} // namespace

bool PedestrianManagerService::IsExcludedSpawnType(int32_t type)
{
    // Both spawners test the picked type against this list. TrySpawn picks once more with a wider
    // mask before it gives up, SpawnAtSpawnPoints goes on to the next point.
    return type == 0 || type == 4 || type == 29 || type == 100 || type == 165;
}

// Translates a spawn point's type into the role mask for the character pick. Types 1502 to 1510
// each get a bit of their own: 1502 gives 0x4, 1505 gives 0x4 << 3 = 0x20 and 1510 gives 0x400.
// Other types share the mask 0x3.
uint32_t PedestrianManagerService::SpawnPointFlags(uint32_t typeId)
{
    if (typeId >= 1502 && typeId <= 1510)
        return 0x4u << (typeId - 1502);
    return 0x3;
}

// Looks through every character list, the player's included, and measures in three dimensions, so
// someone well above or below does not block the place. A character exactly at the spacing does
// not count. Without a character manager the place is reported free.
bool PedestrianManagerService::IsSpaceTaken(const Vector4& p, float spacing) const
{
    const CharacterManager* const characters = CharacterManager::Get();
    if (characters == nullptr)
        return false;
    const float squared = spacing * spacing;
    for (int32_t list = 0; list < CharacterManager::kLists; ++list)
    {
        const CharacterManager::List& entries = characters->GetList(list);
        for (int32_t n = 0; n < entries.m_count; ++n)
        {
            const Vector4 d = entries.m_characters[n]->GetPositionValue().Subtract(p);
            if (d.Dot3(d) < squared)
                return true;
        }
    }
    return false;
}

void PedestrianManagerService::RegisterArea(Pedestrian& pedestrian, float c)
{
    // The two radii are the outer and inner edge of the ring used for spawning, so a pedestrian is
    // watched at the same distances at which it was placed.
    if (StreamViewerTracker* tracker = GetStreamViewerTracker())
        tracker->AddAreaOfInterest(&pedestrian, this, c + kRingWidth, c, true);
}

bool PedestrianManagerService::TrySpawn(float radius)
{
    CharacterManager* const characters = CharacterManager::Get();
    const uint32_t n = characters != nullptr ? uint32_t(characters->GetList(kCharacterList).m_count) : 0;
    // During a burst each call uses up one attempt, successful or not. Reaching the limit ends the
    // burst at once; the limit check further down then stops this attempt too.
    if (m_burstRemaining > 0)
    {
        --m_burstRemaining;
        if (n >= m_limit)
            m_burstRemaining = 0;
    }
    else
    {
        // Outside a burst only one call in eleven tries to spawn: m_calm has to climb from 0 to
        // 11. A negative m_calm lengthens the pause, for instance -20 takes 31 calls.
        ++m_calm;
        m_spawnFromCamera = 1;
        if (m_calm <= 10)
            return false;
        m_calm = 0;
    }
    bool cameraBased = false;
    const float c = SpawnRadius(cameraBased);
    // A given radius makes a band of 10 to either side, so 50 gives 40 to 60 and 5 gives 1 to 15.
    // Without one, the normal ring starts at c, while a burst starts at 1 and so fills the whole
    // area, near places included.
    const float inner = radius > 0.0f ? std::max(1.0f, radius - 10.0f) : (m_spawnFromCamera != 0 ? c : 1.0f);
    const float outer = radius > 0.0f ? radius + 10.0f : c + kRingWidth;
    m_lastRing[0] = inner;
    m_lastRing[1] = outer;
    TrafficPopulation* const traffic = TrafficPopulation::IsActive() ? TrafficPopulation::Get() : nullptr;
    // Done before the limit checks, so the traffic population gets the current ring even when this
    // call spawns nobody.
    if (traffic != nullptr)
    {
        traffic->SetPedestrianSectionRadius(inner);
        traffic->SetFourthRadius(outer);
    }
    m_effectiveLimit = m_limit;
    // Three separate caps: tracked pedestrians, the room in the character list, and the number
    // currently wanted. The list can hold characters without a pedestrian, so the first two are
    // not interchangeable.
    if (characters == nullptr || m_count >= kMaxPedestrians || n >= uint32_t(CharacterManager::kListCapacity) ||
        n >= m_limit)
        return false;

    int32_t type = characters->PickSpawnCharacterType(0, kCivilianRole, kExcludedRole, true, false);
    // A roster whose only civilians are its era's own people walks those.
    if (IsExcludedSpawnType(type))
        type = characters->PickSpawnCharacterType(0, kCivilianRole, 0, true, false);
    if (IsExcludedSpawnType(type))
        return false;
    // The nearby sections belong to the traffic population, so ring spawning stops while that is
    // not active.
    NearbyRoadSections* const sections = traffic != nullptr ? traffic->GetNearbySections() : nullptr;
    if (sections == nullptr)
        return false;
    RoadPathPick pick;
    const bool picked = m_spawnFromCamera != 0
                            ? sections->PickPointAhead(1, ERoadPathKind_PedestrianPath, m_random, pick)
                            : sections->PickPoint(1, ERoadPathKind_PedestrianPath, m_random, pick);
    if (!picked || pick.m_path == nullptr || pick.m_section == nullptr)
        return false;

    const LaneShape& shape = *pick.m_path;
    const float t = std::clamp(pick.m_parameter, 0.0f, 1.0f);
    Vector4 p = shape.GetPositionAt(t);
    const RoadFrame frame = shape.GetFrameAt(t);
    const bool forward = (m_random.Next() & 1u) != 0;
    const Vector4 walking = forward ? frame.m_forward : frame.m_forward.Negate3();
    // Only the fourth hazard kind in the mask counts here. People in the way are found by
    // IsSpaceTaken, which also applies a much wider spacing while the player is in a vehicle.
    if (TrafficHazards::QuerySweep(p, walking, 0.0f, kClearance, kHazardHeight, 1.0f, kObjectsOnly))
        return false;
    const float spacing = IsPlayerInVehicle() ? kInVehicleSpacing : m_spacing;
    if (IsSpaceTaken(p, spacing))
        return false;
    // Maps the unit random number onto -kMaxLateral to +kMaxLateral: 0.5 walks on the middle line,
    // 0.25 half the maximum to one side. The same offset goes to CreatePedestrian, so the
    // pedestrian keeps the line it was placed on.
    const float offset = m_random.NextUnitFloat() * 2.0f * kMaxLateral - kMaxLateral;
    const float length = std::sqrt(walking.x * walking.x + walking.z * walking.z);
    // The walking direction turned a quarter in the ground plane and made unit length: walking
    // along (0, 0, 1) gives (-1, 0, 0). The fixed axis avoids dividing by zero when the path has
    // no horizontal direction.
    const Vector4 side = length > 0.0f ? Vector4{-walking.z / length, 0.0f, walking.x / length, 0.0f}
                                       : Vector4{1.0f, 0.0f, 0.0f, 0.0f};
    p = p.Add3(side.Scale3(offset));
    p.w = 1.0f;
    const float heading = ApproxAtan2(walking.x, walking.z);
    // Sections with the pedestrian flag carry usable heights in their paths. Elsewhere the ground
    // below the shifted point decides, and the path's height remains if no ground is found.
    if (!pick.m_section->HasFlag(ERoadSectionFlag_Pedestrians))
        p.y = GroundHeight(p, p.y);

    Character* const character = characters->SpawnCharacterFacing(type, p, heading, kCharacterList,
                                                                   kPedestrianTrackedKind);
    if (character == nullptr)
        return false;
    Pedestrian* const pedestrian = CreatePedestrian(character, nullptr, AsPath(&shape), t, forward, offset, false);
    // The character already exists in the world at this point. Without a pedestrian to steer it,
    // it would be left standing in the list and count against the limit.
    if (pedestrian == nullptr)
    {
        characters->RemoveCharacter(character);
        return false;
    }
    RegisterArea(*pedestrian, c);
    return true;
}

bool PedestrianManagerService::BurstSpawn(float radius)
{
    m_spawnFromCamera = 0;
    // The loop ends because each TrySpawn takes one off this counter or zeroes it at the limit.
    // The counter is 8 bits wide, so kMaxPedestrians must stay below 256.
    m_burstRemaining = uint8_t(kMaxPedestrians);
    bool any = false;
    while (m_burstRemaining > 0)
    {
        m_calm = 0;
        // The call has to stand before the ||. With `any` first, the first success would skip
        // every later call, the counter would stop falling and the loop would not end.
        any = TrySpawn(radius) || any;
    }
    m_spawnFromCamera = 1;
    return any;
}

Pedestrian* PedestrianManagerService::CreatePedestrian(CharacterInterface* character, PathShape* shape,
                                                       const RoadLinkRecord* path, float t, bool forward,
                                                       float lateralOffset, bool adopted)
{
    // On null the character and the shape still belong to the caller. On success the pedestrian's
    // route owns the shape.
    if (character == nullptr)
        return nullptr;
    // When full, the pedestrian with the lowest score makes room. Compact runs only after a
    // successful release and normally closes the gap.
    if (m_count >= kMaxPedestrians && !(ReleasePedestrian(LowestScore(true)) && (Compact(), m_count < kMaxPedestrians)))
    {
        // Mid-update the slot stays null until the end; take it below.
        bool hasNull = false;
        for (uint32_t n = 0; n < m_count; ++n)
            hasNull = hasNull || m_pedestrians[n] == nullptr;
        if (!hasNull)
            return nullptr;
    }
    // The character's list decides. Kind 2, which covers the player and the mission's people, is
    // refused, so those are not taken over by pedestrian control.
    const int32_t kind = KindOfList(character->GetList());
    if (kind != 1 && kind != 3)
        return nullptr;
    Pedestrian* const pedestrian = Pedestrian::Create();
    if (pedestrian == nullptr)
        return nullptr;
    const int32_t classWord = kind == 1 ? EPedestrianClass_Officer : EPedestrianClass_Ordinary;
    if (!pedestrian->Initialise(character, shape, path, t, forward, lateralOffset, adopted, classWord, 0))
    {
        Pedestrian::Release(pedestrian);
        return nullptr;
    }
    if (m_count < kMaxPedestrians)
    {
        m_pedestrians[m_count++] = pedestrian;
        return pedestrian;
    }
    for (uint32_t n = 0; n < m_count; ++n)
    {
        if (m_pedestrians[n] == nullptr)
        {
            m_pedestrians[n] = pedestrian;
            return pedestrian;
        }
    }
    // The shape came with the caller, who gives it back on failure.
    pedestrian->GetRoute().Current()->Initialise(PedestrianRouteNode::EMode_Unset, nullptr, nullptr, true, 0.0f);
    Pedestrian::Release(pedestrian);
    return nullptr;
}

Pedestrian* PedestrianManagerService::AdoptCharacter(CharacterInterface* character)
{
    if (character == nullptr)
        return nullptr;
    // Adopting twice is harmless: the existing pedestrian is returned and the pending hand-over
    // entry is cleared.
    if (Pedestrian* existing = FindPedestrianByCharacter(character))
    {
        for (CharacterInterface*& slot : m_handedOver)
            slot = slot == character ? nullptr : slot;
        return existing;
    }
    if (!IsHandedOver(character))
        return nullptr;
    Character* const body = dynamic_cast<Character*>(character);
    if (body == nullptr)
        return nullptr;
    const Vector4 position = character->GetPositionValue();
    const RoadNetwork& network = RoadNetwork::Current();
    const RoadQueryResult nearest = network.FindNearestSection(position, true, true);
    const RoadSection* const section = nearest.m_section;

    // The nearer of the section's pavements, when one lies within reach.
    const RoadLinkRecord* path = nullptr;
    PathNearest onPath;
    if (section != nullptr)
    {
        for (uint32_t p = 0; p < section->m_pedestrianPathCount && p < 2; ++p)
        {
            const RoadLinkRecord& candidate = section->GetPedestrianPath(p);
            const PathNearest found = candidate.m_shape.FindNearestParameter(position);
            // Sections with the pedestrian flag compare true distances, because pavements may lie
            // above each other there. Others compare in the ground plane, since their path heights
            // are not relied on. The best value so far must be measured the same way.
            const float squared = section->HasFlag(ERoadSectionFlag_Pedestrians)
                                      ? found.m_distanceSquared
                                      : HorizontalSquared(found.m_point, position);
            const float best = path == nullptr ? 0.0f
                                               : (section->HasFlag(ERoadSectionFlag_Pedestrians)
                                                      ? onPath.m_distanceSquared
                                                      : HorizontalSquared(onPath.m_point, position));
            if (path == nullptr || squared < best)
            {
                path = &candidate;
                onPath = found;
            }
        }
        if (path != nullptr)
        {
            const bool heightMode = section->HasFlag(ERoadSectionFlag_Pedestrians);
            // On a flagged section only the height difference decides about reach; elsewhere only
            // the horizontal distance does.
            const bool reach = heightMode ? std::fabs(onPath.m_point.y - position.y) <= kReachHeight
                                          : HorizontalSquared(onPath.m_point, position) <= kReachSquared;
            if (!reach)
                path = nullptr;
        }
    }

    PathShapeStraight* segment = nullptr;
    Vector4 goal = position;
    if (path != nullptr)
    {
        const bool heightMode = section->HasFlag(ERoadSectionFlag_Pedestrians);
        const float away = heightMode ? Vector4(onPath.m_point.Subtract(position)).Length3()
                                      : std::sqrt(HorizontalSquared(onPath.m_point, position));
        // Within kNearPath the goal stays at the character's own position, which below means that
        // no segment is needed. At 0.6 away it starts on the pavement, at 3 it first walks a
        // segment to the nearest point.
        if (away > kNearPath)
            goal = onPath.m_point;
    }
    else
    {
        // With no pavement in reach, the pedestrian gets a short segment along the nearest lane,
        // or along +z when there is no lane either.
        Vector4 along{0.0f, 0.0f, 1.0f, 0.0f};
        if (section != nullptr)
        {
            PathNearest any;
            uint32_t direction = 2;
            if (const LaneShape* shape = section->FindNearestAnyPath(position, any, direction))
            {
                along = shape->GetFrameAt(any.m_parameter).m_forward;
                if (direction == 0)
                    along = along.Negate3();
            }
        }
        goal = position.Add3(along.Scale3(kGoalAhead));
        goal.w = 1.0f;
    }
    if (path == nullptr || !goal.NearlyEqual(position))
    {
        segment = PathShapeStraight::Create();
        if (segment == nullptr || !segment->Initialise(position, goal))
        {
            PathShape::Release(segment);
            return nullptr;
        }
    }
    const bool forward = (m_random.Next() & 1u) != 0;
    const float offset = m_random.NextUnitFloat() * 2.0f * kMaxLateral - kMaxLateral;
    // A segment is walked forward from its start, where the character stands. The random sense
    // then applies to the pavement node appended afterwards.
    Pedestrian* const pedestrian =
        segment != nullptr ? CreatePedestrian(body, segment, nullptr, 0.0f, true, offset, true)
                           : CreatePedestrian(body, nullptr, path, onPath.m_parameter, forward, offset, true);
    if (pedestrian == nullptr)
    {
        PathShape::Release(segment);
        return nullptr;
    }
    if (path != nullptr && segment != nullptr)
    {
        // From the segment on along the pavement.
        if (PedestrianRouteNode* node = PedestrianRouteNode::Create())
        {
            node->Initialise(PedestrianRouteNode::EMode_Path, nullptr, path, forward, onPath.m_parameter);
            pedestrian->GetRoute().Append(node);
        }
    }
    bool cameraBased = false;
    RegisterArea(*pedestrian, SpawnRadius(cameraBased));
    if (path != nullptr)
    {
        pedestrian->SetEventWord(EPedestrianEvent_Joined);
        pedestrian->React(11, 0);
    }
    else
    {
        // React runs before the word is set to Locked, the reverse of the order used for a
        // character that joins a pavement.
        pedestrian->React(Pedestrian::kRunThenWait, 0);
        pedestrian->SetEventWord(EPedestrianEvent_Locked);
    }
    // Cleared only once adoption has worked. After a failure the character stays on the hand-over
    // list and can be tried again.
    for (CharacterInterface*& slot : m_handedOver)
        slot = slot == character ? nullptr : slot;
    return pedestrian;
}

void PedestrianManagerService::OnViewersChanged()
{
    bool found = false;
    const Vector4 viewer = ViewerPosition(found);
    if (found)
        SpawnAtSpawnPoints(viewer);
}

void PedestrianManagerService::SpawnAtSpawnPoints(const Vector4& viewer)
{
    CharacterManager* const characters = CharacterManager::Get();
    // Checked again on every round of the loop, because each spawned character fills the list
    // further.
    auto listFull = [&] {
        return characters == nullptr ||
               characters->GetList(kCharacterList).m_count >= CharacterManager::kListCapacity;
    };
    if (listFull() || m_count >= kMaxPedestrians)
        return;
    bool cameraBased = false;
    const float c = SpawnRadius(cameraBased);
    const uint8_t* records[kMaxSpawnPoints] = {};
    ActiveEntityQuery query;
    query.m_circle = EntityCircleQuery{viewer.x, viewer.z, c + kRingWidth, kSpawnPointClass};
    query.m_includeStatic = true;
    query.m_includeActive = true;
    SpawnPointCollector collector(records, kMaxSpawnPoints);
    VisitEntitiesInCircle(query, collector);
    m_spawnPointCount = int32_t(collector.Count());
    for (uint32_t n = 0; n < collector.Count() && !listFull() && m_count < kMaxPedestrians; ++n)
    {
        const auto& header = *reinterpret_cast<const PackedEntityRecord*>(records[n]);
        const Vector4 position = header.GetPosition();
        // The query covers the full circle; points inside radius c are skipped, so nobody appears
        // close to the viewer.
        if (HorizontalSquared(position, viewer) <= c * c)
            continue;
        if (TrafficHazards::QuerySweep(position, Vector4{0.0f, 0.0f, 1.0f, 0.0f}, 0.0f, kClearance, kHazardHeight, 1.0f,
                                       kObjectsOnly) ||
            IsSpaceTaken(position, kClearance))
            continue;
        uint16_t packed = 0;
        // Copied out bytewise because the record is packed and the payload may not be aligned for
        // a 16-bit read.
        std::memcpy(&packed, header.Payload(), sizeof packed);
        int16_t fx = 0;
        int16_t fz = 0;
        PackedEntityPayload::UnpackSignedBytePair(packed, fx, fz);
        // Only the ratio of the two components matters: (0, 50) faces +z with heading 0, (50, 0)
        // faces +x at about a quarter turn. A zero pair has no direction and gets 0.
        const float heading = (fx != 0 || fz != 0) ? ApproxAtan2(float(fx), float(fz)) : 0.0f;
        const int32_t type = characters->PickSpawnCharacterType(0, SpawnPointFlags(header.GetTypeId()), 0, true, false);
        if (IsExcludedSpawnType(type))
            continue;
        Character* const character = characters->SpawnCharacterFacing(type, position, heading, kCharacterList,
                                                                       kPedestrianTrackedKind);
        if (character == nullptr)
            continue;
        const RoadQueryResult nearest = RoadNetwork::Current().FindNearestPedestrianPath(position);
        PathShapeStraight* segment = nullptr;
        if (nearest.m_pedestrianPath != nullptr && nearest.m_section != nullptr)
        {
            const bool heightMode = nearest.m_section->HasFlag(ERoadSectionFlag_Pedestrians);
            const Vector4 d = nearest.m_point.Subtract(position);
            const float away = heightMode ? d.Length3() : std::sqrt(d.x * d.x + d.z * d.z);
            if (away > kNearPath)
            {
                segment = PathShapeStraight::Create();
                // If the segment can't be made, the pedestrian is put on the pavement at the
                // nearest parameter instead of being dropped.
                if (segment != nullptr && !segment->Initialise(position, nearest.m_point))
                {
                    PathShape::Release(segment);
                    segment = nullptr;
                }
            }
        }
        Pedestrian* const pedestrian =
            nearest.m_pedestrianPath != nullptr || segment != nullptr
                ? CreatePedestrian(character, segment, nearest.m_pedestrianPath, segment != nullptr ? 0.0f : nearest.m_parameter,
                                   true, 0.0f, false)
                : nullptr;
        // Also reached when no pavement was found, as the character is spawned before the path is
        // looked up.
        if (pedestrian == nullptr)
        {
            PathShape::Release(segment);
            characters->RemoveCharacter(character);
            continue;
        }
        pedestrian->SetGait(EPedestrianGait_Stand, 1);
        RegisterArea(*pedestrian, c);
    }
    if (m_calm < 0)
        AdjustCalm(300, 0);
}

void PedestrianManagerService::OnAreaLeft(TrackedArea* area)
{
    Pedestrian* const pedestrian = static_cast<Pedestrian*>(area);
    bool known = false;
    // The pointer is only compared until it is found in the list, so a notice about a pedestrian
    // that is already gone has no effect.
    for (uint32_t n = 0; n < m_count; ++n)
        known = known || m_pedestrians[n] == pedestrian;
    if (!known)
        return;
    bool cameraBased = false;
    const float c = SpawnRadius(cameraBased);
    if (cameraBased)
    {
        if (StreamViewerTracker* tracker = GetStreamViewerTracker())
        {
            // With a camera-based radius the pedestrian stays and its area is replaced, since the
            // radius may have changed since it was registered.
            tracker->RemoveAreaOfInterest(pedestrian, this);
            RegisterArea(*pedestrian, c);
        }
        return;
    }
    ReleasePedestrian(pedestrian);
}
