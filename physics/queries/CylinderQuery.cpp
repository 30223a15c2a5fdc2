/*
 * Tests an upright cylinder against bodies, static items and the ground, and in one query also
 * casts a ray during the same candidate walk. Each query starts with PlaceQueryCylinder, which
 * rewrites the world's single probe body and cylinder shape, so two queries on one world must not
 * run at the same time. The broadphase then yields candidates, which are narrowed by box, passed
 * to contact generation and turned into QueryContact records. The ground comes last, and only
 * while the answer still has room for it.
 */
#include "physics/queries/CylinderQuery.h"

#include "physics/collision/Broadphase.h"
#include "physics/collision/CollisionDispatch.h"
#include "physics/collision/ContactGeneration.h"
#include "physics/world/PhysicsWorld.h"

#include <cmath>

namespace
{
/// Contacts taken from one candidate by the every-touch queries.
constexpr int32_t kContactsPerCandidate = 20;
/// Ground refinements and march steps of the probe's ray.
constexpr int32_t kProbeGroundSteps = 1;
constexpr int32_t kProbeGroundRefinements = 4;

bool BoxesOverlap(const Vector4& minA, const Vector4& maxA, const Vector4& minB, const Vector4& maxB)
{
    // The comparisons are inclusive, so boxes that merely touch pass: a box ending at x = 2
    // overlaps one starting at x = 2. The w components play no part.
    return minA.x <= maxB.x && maxA.x >= minB.x && minA.y <= maxB.y && maxA.y >= minB.y && minA.z <= maxB.z &&
           maxA.z >= minB.z;
}

PhysicsBody* GetCandidate(Broadphase& broadphase, const PairItem& item, const void*& outEntry)
{
    outEntry = broadphase.GetItemEntry(item);
    // A body pair holds the other body directly in m_second; for the other kinds the broadphase
    // has to supply the body.
    if ((item.m_kind & kPairItemKindMask) == EPairItemKind_BodyPair)
        return static_cast<PhysicsBody*>(const_cast<void*>(item.m_second));
    return broadphase.GetItemBody(item);
}

QueryContact MakeContact(const Vector4& position, const ContactRecord& record, PhysicsBody* body, const void* entry)
{
    // The record's point is an offset from the probe's position, hence the addition. At most one
    // of body and static item is set: a static item's body is withheld, and its entry identifies
    // it instead.
    return QueryContact{position.Add3(record.m_pointA), record.m_normal, entry != nullptr ? nullptr : body, entry};
}

bool IsCylinderCandidate(const PhysicsBody& probe, const PhysicsBody& candidate)
{
    return candidate.m_shapeSet != nullptr &&
           BoxesOverlap(probe.m_aabbMin, probe.m_aabbMax, candidate.m_aabbMin, candidate.m_aabbMax);
}

/// Appends the ground touch of the placed probe, if any.
bool FindProbeGroundContact(PhysicsWorld& world, const Vector4& position, QueryContact& out)
{
    // Without a ground callback the world has no ground to touch. `out` is written only on
    // success, so callers may pass the next free slot and leave their count alone on false.
    if (world.m_groundCallback == nullptr)
        return false;
    ContactRecord record{};
    if (FindGroundContact(world.m_probe, world.m_groundCallback, record) != kContactStepContact)
        return false;
    out = QueryContact{position.Add3(record.m_pointA), record.m_normal, nullptr, nullptr};
    return true;
}

/// Appends every touch of the probe with one candidate while room is left; false once full.
bool AppendTouches(PhysicsWorld& world, const Vector4& position, PhysicsBody& candidate, const void* entry,
                   QueryContact* contacts, int32_t& count, int32_t maximum)
{
    // Left uninitialised on purpose of cost-free stack use: only the first `found` records are
    // read below.
    ContactRecord records[kContactsPerCandidate];
    int32_t found = 0;
    FindContacts(world.m_probe, candidate, records, kContactsPerCandidate, found);
    for (int32_t index = 0; index < found; ++index)
    {
        // Tested before each write, so `contacts` is never written past `maximum`. With maximum 3
        // and count 2, the first usable record fills the last slot and the next one ends the loop
        // here.
        if (count >= maximum)
            return false;
        // Invalid records and pass-through surfaces are skipped without using up a slot.
        if (records[index].m_valid == 0 || records[index].m_surfaceB == world.m_passThroughSurface)
            continue;
        contacts[count++] = MakeContact(position, records[index], &candidate, entry);
    }
    return count < maximum;
}
} // namespace

void PlaceQueryCylinder(PhysicsWorld& world, const Vector4& position, float height, float radius)
{
    const float halfHeight = 0.5f * height;
    world.m_cylinderShape.SetDimensions({radius, halfHeight, 0.0f, 0.0f});
    // The bound reaches from the centre to the rim of an end cap. Height 1.8 and radius 0.4 give
    // sqrt(0.81 + 0.16), about 0.985.
    world.m_cylinderShapeSet.m_boundRadius = std::sqrt(halfHeight * halfHeight + radius * radius);
    PhysicsBody& probe = world.m_probe;
    probe.m_shapeSet = &world.m_cylinderShapeSet;
    probe.m_transform = Matrix44::Identity();
    probe.m_transform.m_rows[3] = Vector4(position.x, position.y, position.z, 1.0f);
    // The cylinder stands along y, so the box is exact without rotation: height 1.8 at y = 10
    // spans 9.1 to 10.9. The transform above must stay an identity rotation for this to hold.
    const Vector4 half(radius, halfHeight, radius, 0.0f);
    probe.m_aabbMin = position.Subtract(half);
    probe.m_aabbMax = position.Add(half);
    probe.m_aabbMin.w = 0.0f;
    probe.m_aabbMax.w = 0.0f;
}

int32_t PhysicsWorld::TestCylinder(const Vector4& position, float height, float radius, QueryContact& out,
                                   bool keepSearching, uint32_t flags, ScratchStack* cache1, ScratchStack* cache2)
{
    PlaceQueryCylinder(*this, position, height, radius);
    PhysicsBody& probe = m_probe;
    bool found = false;
    if (m_broadphase != nullptr)
    {
        Broadphase& broadphase = *m_broadphase;
        broadphase.BeginQuery(&probe, flags, probe.m_aabbMin, probe.m_aabbMax, cache1, cache2, false);
        // Read only once `found` is set, so the first valid touch is accepted whatever its depth.
        float bestDepth = 0.0f;
        for (PairItem* item = broadphase.FirstCandidate(cache1, cache2); item != nullptr;
             item = broadphase.NextCandidate(cache1, cache2))
        {
            const void* entry = nullptr;
            PhysicsBody* const candidate = GetCandidate(broadphase, *item, entry);
            if (candidate == nullptr || !IsCylinderCandidate(probe, *candidate))
                continue;
            const ContactRecord& record = FindDeepestContact(probe, *candidate);
            // Only a strictly deeper touch replaces the one held: of depths 0.02, 0.05 and 0.05
            // the second wins. Pass-through surfaces never become the answer, nor do they raise
            // bestDepth.
            if (record.m_valid == 0 || (found && !(record.m_depth > bestDepth)) ||
                record.m_surfaceB == m_passThroughSurface)
                continue;
            bestDepth = record.m_depth;
            out = MakeContact(position, record, candidate, entry);
            found = true;
            // Without keepSearching any touch will do, so the first one ends the walk. The
            // iteration has to be closed by hand because it is left before NextCandidate has
            // returned null.
            if (!keepSearching)
            {
                broadphase.EndIteration();
                return 1;
            }
        }
    }
    if (found)
        return 1;
    // The ground counts only when no candidate was touched, so its depth is never compared with a
    // body's. When this fails too, `out` still holds what the caller put there.
    return FindProbeGroundContact(*this, position, out) ? 1 : 0;
}

void PhysicsWorld::TestCylinderCached(const CylinderQuery& query, CylinderQueryResult& out, ScratchStack* cache1,
                                      ScratchStack* cache2)
{
    PlaceQueryCylinder(*this, query.m_position, query.m_height, query.m_radius);
    PhysicsBody& probe = m_probe;
    // The result is filled in before the early return, so a query without a buffer or room still
    // reports no contact and a count of 0.
    out.m_status = ECylinderQueryStatus_NoContact;
    out.m_contacts = query.m_contacts;
    out.m_count = 0;
    if (query.m_contacts == nullptr || query.m_maximum <= 0)
        return;
    if (m_broadphase != nullptr)
    {
        Broadphase& broadphase = *m_broadphase;
        broadphase.BeginQuery(&probe, EBroadphaseQueryFlag_All, probe.m_aabbMin, probe.m_aabbMax, cache1, cache2,
                              false);
        for (PairItem* item = broadphase.FirstCandidate(cache1, cache2); item != nullptr;
             item = broadphase.NextCandidate(cache1, cache2))
        {
            const void* entry = nullptr;
            PhysicsBody* const candidate = GetCandidate(broadphase, *item, entry);
            if (candidate == nullptr || !IsCylinderCandidate(probe, *candidate))
                continue;
            // False means the buffer is full; further candidates could add nothing, so the walk is
            // closed and left.
            if (!AppendTouches(*this, query.m_position, *candidate, entry, query.m_contacts, out.m_count,
                               query.m_maximum))
            {
                broadphase.EndIteration();
                break;
            }
        }
    }
    // The count is checked first because the slot at m_count exists only while there is room. A
    // full buffer therefore leaves the ground untested.
    if (out.m_count < query.m_maximum &&
        FindProbeGroundContact(*this, query.m_position, query.m_contacts[out.m_count]))
        ++out.m_count;
    if (out.m_count > 0)
        out.m_status = ECylinderQueryStatus_Contact;
}

void PhysicsWorld::ProbeCylinderAndRay(const CylinderRayProbe& probeRecord, CylinderRayProbeResult& out,
                                       ScratchStack* cache1, ScratchStack* cache2)
{
    PlaceQueryCylinder(*this, probeRecord.m_position, probeRecord.m_height, probeRecord.m_radius);
    PhysicsBody& probe = m_probe;
    const RayDescriptor& ray = probeRecord.m_ray;
    out.m_cylinderStatus = 0;
    out.m_count = 0;
    out.m_contacts = probeRecord.m_contacts;
    // Sets the ray's distance to its full length, which is the limit each later hit has to beat,
    // so this must come before any cast.
    ResetRayCastResult(out.m_ray, ray.m_length);
    // A null buffer is treated as having no room, which turns off the cylinder's part while the
    // ray is still answered.
    const int32_t maximum = probeRecord.m_contacts != nullptr ? probeRecord.m_maximum : 0;

    Vector4 rayMin;
    Vector4 rayMax;
    GetSegmentBox(ray, rayMin, rayMax);
    if (m_broadphase != nullptr)
    {
        Broadphase& broadphase = *m_broadphase;
        // The query box encloses both the cylinder and the ray's segment, so one walk serves both.
        // A candidate may lie near only one of them, which is why each part tests its own box
        // below.
        const Vector4 queryMin(std::fmin(probe.m_aabbMin.x, rayMin.x), std::fmin(probe.m_aabbMin.y, rayMin.y),
                               std::fmin(probe.m_aabbMin.z, rayMin.z), 0.0f);
        const Vector4 queryMax(std::fmax(probe.m_aabbMax.x, rayMax.x), std::fmax(probe.m_aabbMax.y, rayMax.y),
                               std::fmax(probe.m_aabbMax.z, rayMax.z), 0.0f);
        broadphase.BeginQuery(&probe, EBroadphaseQueryFlag_All, queryMin, queryMax, cache1, cache2, false);
        for (PairItem* item = broadphase.FirstCandidate(cache1, cache2); item != nullptr;
             item = broadphase.NextCandidate(cache1, cache2))
        {
            const void* entry = nullptr;
            PhysicsBody* const candidate = GetCandidate(broadphase, *item, entry);
            // The shape set is checked here for the ray's sake, since CastRayAgainstBody
            // dereferences it.
            if (candidate == nullptr || candidate->m_shapeSet == nullptr)
                continue;
            if (candidate != probeRecord.m_ignoreBody && out.m_count < maximum &&
                IsCylinderCandidate(probe, *candidate))
            {
                // With a single slot, the candidate's deepest touch is taken instead of the first
                // one listed. Among candidates the first usable touch wins, as the slot is then
                // full.
                if (maximum == 1)
                {
                    const ContactRecord& record = FindDeepestContact(probe, *candidate);
                    if (record.m_valid != 0 && record.m_surfaceB != m_passThroughSurface)
                        probeRecord.m_contacts[out.m_count++] =
                            MakeContact(probeRecord.m_position, record, candidate, entry);
                }
                else
                {
                    // The result is ignored because a full buffer must not stop the walk: the ray
                    // still needs the remaining candidates.
                    AppendTouches(*this, probeRecord.m_position, *candidate, entry, probeRecord.m_contacts,
                                  out.m_count, maximum);
                }
            }
            // The ray has its own ignored body and flag mask, independent of the cylinder's. Each
            // hit shortens out.m_ray.m_distance, so candidate order does not decide which solid
            // hit is kept.
            if (candidate != ray.m_ignoreBody && (candidate->m_flags & ray.m_flagMask) != 0 &&
                BoxesOverlap(candidate->m_aabbMin, candidate->m_aabbMax, rayMin, rayMax))
                CastRayAgainstBody(*this, ray, 0.0f, *candidate, entry, out.m_ray);
        }
    }
    // Runs after the bodies so that the ground has to be nearer than the closest hit. With one
    // step, a slanted ray compares only its two ends with the ground, so a ridge between them goes
    // unnoticed.
    CastRayAgainstGround(*this, ray, out.m_ray, kProbeGroundSteps, 0.0f, kProbeGroundRefinements);
    if (out.m_count < maximum &&
        FindProbeGroundContact(*this, probeRecord.m_position, probeRecord.m_contacts[out.m_count]))
        ++out.m_count;
    out.m_cylinderStatus = out.m_count > 0 ? 1 : 0;
}
