/*
 * Lays crack quads on glass panes and tracks how broken the glass of each part is. CrackPane finds
 * room in a mark store, takes a quad batch if needed and lets LayCrack write the quad, which
 * DrawNodeMarks later draws with the part's node. Each new window batch advances the part's glass
 * stage; the stage and the side damages both raise the glass level, and reaching level 2 sends
 * shards flying. RebuildPartCracks lays the same cracks again once the side damages have moved far
 * enough. The store in m_effectState is taken on the first crack and given back by
 * ReleaseEffectState.
 */
#include "vehicles/bodies/StandardVehicle.h"

#include "physics/world/PhysicsBody.h"
#include "render/services/QuadBatch.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleGlassPaneCodec.h"
#include "vehicles/bodies/MarkStore.h"
#include "vehicles/bodies/VehicleGlassEffects.h"
#include "vehicles/bodies/VehiclePartGeometry.h"
#include "vehicles/bodies/VehiclePartRules.h"

#include <algorithm>
#include <cmath>

namespace
{
/// Half the side of a crack quad on a lamp cover; windows take three times this.
constexpr float kLampCrackHalfSize = 0.0375f;
// Comes to 0.1125, so a window crack is 0.225 across and one on a lamp cover 0.075.
constexpr float kWindowCrackHalfSize = 3.0f * kLampCrackHalfSize;
/// Side damages must move by more than this before a part's marks are laid again.
constexpr float kRebuildStep = 0.125f;
constexpr float kShortAxis = 0.00001f;
/// Glass levels come from the side damage sum past these.
constexpr float kCrackSum = 0.75f;
constexpr float kShatterSum = 1.0f;
/// A shard spray covers this share of the pane's quad.
constexpr float kSprayScale = 0.2f;
/// The front shell's part sprays at most this many per quadrant.
constexpr int32_t kShellSpraysPerQuadrant = 4;
constexpr float kSparkSpread = 1.0f;

int32_t PaneKindOf(const GlassPaneGeometry& pane)
{
    return pane.m_kind == 0 ? MarkStore::EPaneKind_LampCover : MarkStore::EPaneKind_Window;
}

/// Where a pane lies for side damages A and B: its centre and unit normal.
void PlacePane(const GlassPaneGeometry& pane, float a, float b, Vector4& centre, Vector4& normal)
{
    // The side ratio weighs the two damages: with A 0.4, B 0.8 and a ratio of 0.25 the blend is
    // 0.3 + 0.2 = 0.5, and the pane lies halfway between its intact and its deformed place.
    const float blend = (1.0f - pane.m_sideRatio) * a + pane.m_sideRatio * b;
    centre = pane.m_position.Scale3(1.0f - blend).Add(pane.m_deformedPosition.Scale3(blend));
    centre.w = 1.0f;
    normal = pane.m_normal.Scale3(1.0f - blend).Add(pane.m_deformedNormal.Scale3(blend));
    const float length = normal.Length3();
    // Blending two opposed normals can shrink the result to almost nothing; the intact normal is
    // then used, so the caller still gets a usable direction.
    if (length > kShortAxis)
        normal = normal.Scale3(1.0f / length);
    else
        normal = pane.m_normal;
}

/// Two unit axes in the plane of the normal.
void PaneAxes(const Vector4& normal, Vector4& first, Vector4& second)
{
    // An axis parallel to the normal gives a zero cross product, so the next one is tried. A
    // normal along z fails on the first entry and succeeds with x. The preset x axis survives only
    // when all three fail, as with a zero normal.
    const Vector4 tries[3] = {{0.0f, 0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}};
    first = Vector4{1.0f, 0.0f, 0.0f, 0.0f};
    for (const Vector4& axis : tries)
    {
        const Vector4 cross = normal.Cross(axis);
        if (cross.Length3() >= kShortAxis)
        {
            first = cross.Scale3(1.0f / cross.Length3());
            break;
        }
    }
    // Crossing with the normal again makes the second axis perpendicular to both, so the crack
    // quad is square and flat on the pane.
    second = normal.Cross(first);
    const float length = second.Length3();
    second = length >= kShortAxis ? second.Scale3(1.0f / length) : Vector4{0.0f, 1.0f, 0.0f, 0.0f};
}

DynamicVertex CrackCorner(const Vector4& position, const Vector4& normal, float u, float v)
{
    DynamicVertex vertex{};
    vertex.m_position = Vector3{position.x, position.y, position.z};
    vertex.m_normal = Vector3{normal.x, normal.y, normal.z};
    vertex.m_u = u;
    vertex.m_v = v;
    vertex.m_colour = Vector4{1.0f, 1.0f, 1.0f, 1.0f};
    return vertex;
}
} // namespace

// --- The store --------------------------------------------------------------------------------------

bool StandardVehicle::AcquireMarkStore()
{
    // A store already held is kept with its marks, so callers can ask before every crack.
    if (m_effectState != nullptr)
        return true;
    if (m_vehicleSystem == nullptr || m_definition == nullptr)
        return false;
    Vector4 position;
    GetPosition(position);
    m_effectState = m_vehicleSystem->TakeMarkStore(this, position);
    if (m_effectState == nullptr)
        return false;
    // The store is bound to this vehicle's model before the part positions go in, so that pane and
    // part numbers refer to the right glass.
    m_effectState->Clear(&m_definition->GetModel(), m_vehicleSystem);
    Matrix44 rest[MarkStore::kPartCount];
    // The limit keeps the loop inside the fixed array; a definition may have more parts than a
    // store can hold.
    const int32_t parts = std::min(m_definition->GetPartCount(), MarkStore::kPartCount);
    for (int32_t i = 0; i < parts; ++i)
    {
        const VehicleModelPart* const record = m_definition->GetModel().GetPart(i);
        rest[i] = record != nullptr ? RestMatrixOf(*record) : Matrix44::Identity();
    }
    m_effectState->SetPartPositions(rest, parts);
    return true;
}

void StandardVehicle::ReleaseEffectState()
{
    if (m_effectState == nullptr)
        return;
    // The marks are cleared while the store is still ours. After it is returned, only the pointer
    // is reset, so that a later crack takes a store afresh.
    m_effectState->ClearMarks();
    if (m_vehicleSystem != nullptr)
        m_vehicleSystem->ReturnMarkStore(m_effectState);
    m_effectState = nullptr;
}

bool StandardVehicle::GiveUpMarkBatch(const Vector4& point)
{
    // A vehicle without a store has no batch to give up and says so with false.
    if (m_effectState == nullptr)
        return false;
    Matrix44 vehicle;
    GetMatrix(vehicle);
    return m_effectState->GiveUpFarthestSlot(point, vehicle);
}

int32_t StandardVehicle::HoldsMarkBatch() const
{
    // The answer is a number of batches and not a yes or no; zero also covers a vehicle without a
    // store.
    return m_effectState != nullptr ? m_effectState->GetBatchCount() : 0;
}

int32_t StandardVehicle::GetMarkCount() const
{
    return m_effectState != nullptr ? m_effectState->GetCrackTotal() : 0;
}

// --- Cracks -------------------------------------------------------------------------------------------

void StandardVehicle::CrackPane(int32_t pane, int32_t part, bool withEffect, const Matrix44& partTransform)
{
    // The store is asked for last, so an invalid part or a missing definition does not take one
    // needlessly.
    if (!MarkStore::IsPart(part) || m_definition == nullptr || !AcquireMarkStore())
        return;
    MarkStore& store = *m_effectState;
    const VehicleModelResource& model = m_definition->GetModel();
    const VehicleGlassPane* const record = store.IsPane(pane) ? model.GetPane(uint32_t(pane)) : nullptr;
    // A pane carries one crack at most: one that already has a slot is left as it is, so repeated
    // hits on it change nothing.
    if (record == nullptr || store.GetPaneSlot(pane) != MarkStore::kUncracked)
        return;
    const GlassPaneGeometry geometry = DecodeGlassPane(*record);
    const int32_t kind = PaneKindOf(geometry);
    MarkStore::KindSlots& slots = store.GetPart(part).m_kinds[kind];

    int32_t slot = 0;
    // The first slot with room wins, so several panes share a batch until it reaches its limit.
    while (slot < MarkStore::kSlots && slots.m_crackCounts[slot] >= MarkStore::kMaxCracksPerSlot)
        ++slot;
    if (slot == MarkStore::kSlots)
    {
        // Every slot is full: the slot of the cracked pane farthest from this one is emptied for it.
        slot = -1;
        // Starts below zero so that even a pane at distance 0 is accepted as a candidate.
        float farthest = -1.0f;
        const int32_t first = int32_t(model.GetFirstPane(uint32_t(part)));
        const int32_t end = std::min(int32_t(model.GetPaneEnd(uint32_t(part))), store.GetPaneCount());
        for (int32_t other = first; other < end; ++other)
        {
            const VehicleGlassPane* const otherRecord = model.GetPane(uint32_t(other));
            const uint8_t otherSlot = store.GetPaneSlot(other);
            // Slot numbers are counted separately for lamp covers and windows, so a pane of the
            // other kind would name the wrong slot.
            if (otherRecord == nullptr || otherSlot == MarkStore::kUncracked ||
                PaneKindOf(DecodeGlassPane(*otherRecord)) != kind)
                continue;
            const Vector4 offset = DecodePanePosition(otherRecord->m_position).Subtract(geometry.m_position);
            // The squared distance ranks the panes the same way and needs no root.
            const float distance = offset.Dot3(offset);
            if (distance > farthest)
            {
                farthest = distance;
                slot = otherSlot;
            }
        }
        // No cracked pane of this kind was found, so there is no slot to empty and the new crack
        // is dropped.
        if (slot < 0 || slot >= MarkStore::kSlots)
            return;
        store.EmptySlot(part, kind, slot);
    }
    if (slots.m_batches[slot] == nullptr)
    {
        Vector4 position;
        GetPosition(position);
        QuadBatch* const batch = m_vehicleSystem->TakeMarkBatch(this, kind, position);
        // Leaving here happens before the pane is given a slot, so it still counts as uncracked
        // and a later hit can try again.
        if (batch == nullptr)
            return;
        store.AddBatch(part, kind, slot, batch);
        // The stage moves with new window batches, not with single cracks: more panes in the same
        // batch leave it unchanged, and lamp covers do not count.
        if (kind == MarkStore::EPaneKind_Window)
            AdvancePartGlassStage(part);
    }
    // The pane's slot and the slot's count change together; the search for room and the check for
    // cracked panes both rely on them agreeing.
    store.SetPaneSlot(pane, uint8_t(slot));
    ++slots.m_crackCounts[slot];
    LayCrack(pane, part, kind, slot, partTransform);

    const VehiclePartRecord* const partRecord = FindPart(part);
    VehicleGlassEffects* const effects = GetVehicleGlassEffects();
    if (!withEffect || effects == nullptr)
        return;
    // A window at level 2 has already been through StartGlassShards, so it gets no extra puff.
    // That level may have been reached by the stage advance a few lines up. Lamp covers puff at
    // any level and add sparks.
    if (kind == MarkStore::EPaneKind_LampCover || partRecord == nullptr || partRecord->m_glassLevel < 2)
    {
        Vector4 centre;
        Vector4 normal;
        PlacePane(geometry, partRecord != nullptr ? partRecord->m_sideDamageA : 0.0f,
                  partRecord != nullptr ? partRecord->m_sideDamageB : 0.0f, centre, normal);
        const Matrix44 transform = partRecord != nullptr ? partTransform : Matrix44::Identity();
        const Vector4 point = transform.TransformPoint(centre);
        const Vector4 worldNormal = transform.TransformDirection(normal);
        effects->StartGlassPuff(point, worldNormal);
        if (kind == MarkStore::EPaneKind_LampCover)
            effects->StartSparks(point, worldNormal, kSparkSpread);
    }
}

// Expects the store and the definition to exist, as CrackPane has made sure of; neither is tested
// here.
void StandardVehicle::LayCrack(int32_t pane, int32_t part, int32_t kind, int32_t slot, const Matrix44& /*partTransform*/)
{
    const VehicleModelResource& model = m_definition->GetModel();
    QuadBatch* const batch = m_effectState->GetPart(part).m_kinds[kind].m_batches[slot];
    const VehicleGlassPane* const record = model.GetPane(uint32_t(pane));
    if (batch == nullptr || record == nullptr)
        return;
    const VehiclePartRecord* const partRecord = FindPart(part);
    Vector4 centre;
    Vector4 normal;
    // The pane is placed for the current side damages, which is why the quad has to be laid again
    // when they change.
    PlacePane(DecodeGlassPane(*record), partRecord != nullptr ? partRecord->m_sideDamageA : 0.0f,
              partRecord != nullptr ? partRecord->m_sideDamageB : 0.0f, centre, normal);
    Vector4 first;
    Vector4 second;
    PaneAxes(normal, first, second);
    const float half = kind == MarkStore::EPaneKind_LampCover ? kLampCrackHalfSize : kWindowCrackHalfSize;
    // The marks live in the part's own frame so that they move with it.
    const VehicleModelPart* const placement = model.GetPart(part);
    // The rest matrix takes model space into the part's frame; DrawNodeMarks applies its inverse
    // to come back.
    const Matrix44 toPart = placement != nullptr ? RestMatrixOf(*placement) : Matrix44::Identity();
    const auto corner = [&](float u, float v) {
        // Texture coordinates double as corner positions: u = 0 becomes -half and u = 1 becomes
        // +half along the first axis, and v does the same along the second.
        const Vector4 offset = first.Scale3(half * (2.0f * u - 1.0f)).Add(second.Scale3(half * (2.0f * v - 1.0f)));
        Vector4 point = centre.Add(offset);
        point.w = 1.0f;
        return CrackCorner(toPart.TransformPoint(point), toPart.TransformDirection(normal), u, v);
    };
    // The corners follow the edge of the quad; a crossed order would fold it over itself.
    batch->AddQuadAndUpload(corner(0.0f, 0.0f), corner(1.0f, 0.0f), corner(1.0f, 1.0f), corner(0.0f, 1.0f));
}

void StandardVehicle::DrawNodeMarks(int32_t nodeIndex, const VehicleModelNode& node, const Matrix44& nodeWorld,
                                    VehicleDrawTarget& view) const
{
    if (m_effectState == nullptr || m_definition == nullptr)
        return;
    const int32_t part = PartSlotOfNode(node);
    // More than one node may lead to the same part slot. Only the node the definition names for
    // the part draws, so the marks do not appear twice.
    if (!MarkStore::IsPart(part) || m_definition->GetNodeOfPart(part) != nodeIndex)
        return;
    Matrix44 partToVehicle = Matrix44::Identity();
    // Undoes the step into the part's frame made by LayCrack, so that the node's world matrix can
    // then move the marks with the part.
    if (const VehicleModelPart* const placement = m_definition->GetModel().GetPart(part))
        partToVehicle.AssignAffineInverse(RestMatrixOf(*placement));
    m_effectState->DrawPartMarks(part, view, Matrix44::Multiply(partToVehicle, nodeWorld), true);
}

void StandardVehicle::RebuildPartCracks(int32_t part, const Matrix44& partTransform)
{
    if (!MarkStore::IsPart(part) || m_effectState == nullptr || m_definition == nullptr)
        return;
    VehiclePartRecord* const record = FindPart(part);
    const float a = record != nullptr ? record->m_sideDamageA : 0.0f;
    const float b = record != nullptr ? record->m_sideDamageB : 0.0f;
    MarkStore::PartMarks& marks = m_effectState->GetPart(part);
    // Compared with the damages at the last build and not at the last call, so small changes add
    // up. Built at 0.2, a value of 0.3 is left alone, while 0.35 differs by 0.15 and triggers a
    // rebuild.
    if (std::fabs(a - marks.m_builtA) <= kRebuildStep && std::fabs(b - marks.m_builtB) <= kRebuildStep)
        return;
    // Only the stage starts again; the glass level stays, so broken glass does not become whole
    // through a rebuild.
    if (record != nullptr)
        record->m_glassStage = 0;
    marks.m_builtA = a;
    marks.m_builtB = b;
    const VehicleModelResource& model = m_definition->GetModel();
    const int32_t first = int32_t(model.GetFirstPane(uint32_t(part)));
    const int32_t end = std::min(int32_t(model.GetPaneEnd(uint32_t(part))), m_effectState->GetPaneCount());
    // Which panes were in which slot (a pane beyond the store in none); the slots then start empty
    // with their batches kept.
    uint8_t previous[MarkStore::kMaxPanes];
    std::fill(std::begin(previous), std::end(previous), MarkStore::kUncracked);
    // CrackPane refuses a pane that still holds a slot, so laying the cracks again depends on the
    // slots being taken out of the store first.
    m_effectState->TakePaneSlots(first, end, previous);
    for (MarkStore::KindSlots& slots : marks.m_kinds)
        for (int32_t slot = 0; slot < MarkStore::kSlots; ++slot)
        {
            // Count and batch are emptied together. With an old count left in place, CrackPane
            // would take the slot for full and start emptying slots for panes that fit.
            slots.m_crackCounts[slot] = 0;
            if (slots.m_batches[slot] != nullptr)
                slots.m_batches[slot]->Empty();
        }
    for (int32_t kind = 0; kind < MarkStore::kPaneKinds; ++kind)
        for (int32_t slot = 0; slot < MarkStore::kSlots; ++slot)
        {
            if (marks.m_kinds[kind].m_batches[slot] == nullptr)
                continue;
            for (int32_t pane = first; pane < end; ++pane)
            {
                const VehicleGlassPane* const pr = model.GetPane(uint32_t(pane));
                // The kind is tested as well as the slot, because slot 1 of the windows and slot 1
                // of the lamp covers are different batches. Effects are off: these cracks are old,
                // and no glass flies for them.
                if (pr != nullptr && previous[pane] == uint8_t(slot) &&
                    PaneKindOf(DecodeGlassPane(*pr)) == kind)
                    CrackPane(pane, part, false, partTransform);
            }
        }
}

void StandardVehicle::RebuildAllCracks(const Matrix44& transform)
{
    if (m_effectState == nullptr || m_definition == nullptr || !m_definition->GetModel().HasGlass())
        return;
    const VehicleModelResource& model = m_definition->GetModel();
    for (uint32_t n = 0; n < model.GetNodeCount(); ++n)
    {
        const VehicleModelNode& node = *model.GetNode(int32_t(n));
        // Only body nodes that carry a part are visited, which leaves out nodes of other kinds
        // that may refer to the same part.
        if (node.m_kind == kPartNodeKindBody && node.m_part >= 0)
            RebuildPartCracks(node.m_part, transform);
    }
}

// --- Glass levels ---------------------------------------------------------------------------------------

void StandardVehicle::SetPartGlassLevel(int32_t part, int32_t level, bool force)
{
    VehiclePartRecord* const record = FindPart(part);
    // Levels only rise. An equal level still passes, so that the stage can be brought up to match
    // it below.
    if (record == nullptr || level < record->m_glassLevel || IsNoDamageRewardOn())
        return;
    // Bulletproof glass drops a request for the highest level entirely instead of lowering it by
    // one; force overrides this.
    if (level >= VehiclePartRecord::kMaxGlassLevel && !force && HasBulletproofGlass())
        return;
    const int32_t newLevel = std::min<int32_t>(level, VehiclePartRecord::kMaxGlassLevel);
    // A part without glazing still takes the level and stage, but sets no crack status and throws
    // no shards.
    const bool glazed = m_definition->GetPartRecord(part).m_glazed != 0;
    if (glazed && newLevel >= 1 && record->m_glassLevel < 1)
        m_glassCrackStatus = 1;
    // Compared with the old level, which is stored only at the end, so the shards start once, on
    // the way up to level 2. Storing the level earlier would suppress them.
    if (glazed && newLevel >= 2 && record->m_glassLevel < 2)
        StartGlassShards(part);
    // Keeps the stage in step with the level: level 1 means at least stage 2 and level 2 at least
    // stage 3, the same limits AdvancePartGlassStage uses in the other direction.
    if (newLevel >= 1)
        record->m_glassStage = std::max<uint8_t>(record->m_glassStage, 2);
    if (newLevel >= 2)
        record->m_glassStage = std::max<uint8_t>(record->m_glassStage, 3);
    record->m_glassLevel = uint8_t(newLevel);
}

void StandardVehicle::UpdatePartGlass(int32_t part)
{
    VehiclePartRecord* const record = FindPart(part);
    if (record == nullptr || IsNoDamageRewardOn())
        return;
    // Both sides count together: damages of 0.5 and 0.4 make 0.9, enough for level 1 though
    // neither side reaches 0.75 alone.
    const float sum = record->m_sideDamageA + record->m_sideDamageB;
    if (sum > kCrackSum && record->m_glassLevel == 0)
        SetPartGlassLevel(part, 1, false);
    // Reads the level again after the first step, so a sum of 1.2 can take intact glass through
    // level 1 to level 2 in one call.
    if (sum > kShatterSum && record->m_glassLevel == 1)
        SetPartGlassLevel(part, 2, false);
}

void StandardVehicle::AdvancePartGlassStage(int32_t part)
{
    VehiclePartRecord* const record = FindPart(part);
    if (record == nullptr)
        return;
    record->m_glassStage = std::min<uint8_t>(uint8_t(record->m_glassStage + 1), VehiclePartRecord::kMaxGlassStage);
    // The first batch of cracks brings stage 1 and no level; from stage 2 on the glass is at least
    // cracked, and beyond that it shatters.
    if (record->m_glassStage > 1)
        SetPartGlassLevel(part, 1, false);
    if (record->m_glassStage > 2)
        SetPartGlassLevel(part, 2, false);
}

void StandardVehicle::StartGlassShards(int32_t part)
{
    // Set before the early returns, so the break is recorded even when no shards can be shown.
    m_glassBreakStatus = 1;
    VehicleGlassEffects* const effects = GetVehicleGlassEffects();
    // The first steps after initialisation set up damage already there: nothing flies.
    if (effects == nullptr || m_settleSteps > 0 || m_definition == nullptr || !MarkStore::IsPart(part))
        return;
    const VehicleModelResource& model = m_definition->GetModel();
    if (!model.HasGlass())
        return;
    const VehicleModelNode* const node = Node(m_definition->GetNodeOfPart(part));
    const bool shell = node != nullptr && node->m_id == kFrontNodeId;
    int32_t perQuadrant[4] = {};
    Matrix44 vehicle;
    GetMatrix(vehicle);
    const PhysicsBody* const body = MainBody();
    const VehiclePartRecord* const record = FindPart(part);
    const uint32_t end = std::min<uint32_t>(model.GetPaneEnd(uint32_t(part)), model.GetPaneCount());
    for (uint32_t pane = model.GetFirstPane(uint32_t(part)); pane < end; ++pane)
    {
        const VehicleGlassPane* const pr = model.GetPane(pane);
        if (pr == nullptr || pr->m_kind == 0)
            continue;
        const GlassPaneGeometry geometry = DecodeGlassPane(*pr);
        if (shell)
        {
            // The index has 1 for negative x and 2 for negative z, so a shell with many panes
            // spreads its sprays over all four quadrants instead of spending them on the first
            // panes.
            const int32_t quadrant = (geometry.m_position.x < 0.0f ? 1 : 0) + (geometry.m_position.z < 0.0f ? 2 : 0);
            if (perQuadrant[quadrant]++ >= kShellSpraysPerQuadrant)
                continue;
        }
        Vector4 centre;
        Vector4 normal;
        // Uses the damaged place of the pane, so the spray starts where the glass is now and not
        // where it was when intact.
        PlacePane(geometry, record != nullptr ? record->m_sideDamageA : 0.0f,
                  record != nullptr ? record->m_sideDamageB : 0.0f, centre, normal);
        Vector4 first;
        Vector4 second;
        PaneAxes(normal, first, second);
        const Vector4 point = vehicle.TransformPoint(centre);
        // The body's velocity at the pane (copied: the body answers in a shared buffer).
        const Vector4 velocity =
            body != nullptr ? Vector4(body->GetPointVelocity(point.Subtract(body->GetPosition())))
                            : Vector4{0.0f, 0.0f, 0.0f, 0.0f};
        const float half = kWindowCrackHalfSize;
        // The first value is half the speed at the pane, so 12 gives 6. The two axes are 0.2 *
        // 0.1125 = 0.0225 long. A spray that cannot start ends the loop, and the remaining panes
        // are skipped.
        if (!effects->StartShardSpray(0.5f * velocity.Length3(), point,
                                      vehicle.TransformDirection(first).Scale3(kSprayScale * half),
                                      vehicle.TransformDirection(second).Scale3(kSprayScale * half), velocity))
            return;
    }
}
