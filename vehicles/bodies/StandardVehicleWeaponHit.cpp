/*
 * Works out what one shot does to the vehicle. ApplyWeaponHit carries the point into body space
 * and lets ShootTyres have it first; a flattened tyre ends the shot there. Otherwise
 * SearchShotPanes looks for the nearest uncracked and the nearest cracked pane, and the shot
 * cracks the first or, when there is none, wears down the part of the second; either way
 * ApplyLidShotRule may then loosen a lid. The result is false for a tyre hit and for a vehicle
 * with bulletproof glass.
 */
#include "vehicles/bodies/StandardVehicle.h"

#include "physics/collision/PhysicsDataBlob.h"
#include "physics/world/PhysicsBody.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleGlassPaneCodec.h"
#include "vehicles/VehicleSetup.h"
#include "vehicles/bodies/MarkStore.h"
#include "vehicles/bodies/VehicleGlassEffects.h"
#include "vehicles/bodies/VehicleImpactRules.h"
#include "vehicles/bodies/VehiclePartGeometry.h"
#include "vehicles/bodies/VehiclePartRules.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int32_t kShotProofTyresBit = 13;
constexpr int32_t kBulletproofGlassBit = 14;
constexpr int32_t kHandlingWeaponScale = 208;
constexpr int32_t kShotLimit = 4;
constexpr uint16_t kFrontLidId = 35;
constexpr uint16_t kRearLidId = 36;
/// Nothing is nearer than this at the start of the pane search.
constexpr float kFarAway = 10000.0f;
/// A shot near the locator counts when the locator's part shape lies within 1.25 of its size.
constexpr float kLocatorReachSquared = 1.5625f;
/// Panes are searched on parts whose shape lies within 1.5 of its size.
constexpr float kPartReachSquared = 2.25f;
constexpr float kLocatorDistance = 2.0f;
/// A lid hit by a shot takes this much more damage on the side it was hit.
constexpr float kLidSideStep = 0.1f;
constexpr float kShotSparkSpread = 1.0f;

/// The nearest pane a shot found.
struct PaneFound
{
    int32_t m_pane = -1;
    int32_t m_part = -1;
    // The value is a squared distance, so the starting 10000 stands for 100 units.
    float m_distance = kFarAway;
    bool m_window = false;
};
} // namespace

bool StandardVehicle::HasBulletproofGlass() const
{
    return m_bulletproofGlass != 0 || (m_setup != nullptr && m_setup->HasFittedBit(kBulletproofGlassBit));
}

// Each wheel still on with an intact tyre is tested, so one shot can flatten two tyres when the
// point lies within both radii. The definition must be set; ApplyWeaponHit has checked it by then.
bool StandardVehicle::ShootTyres(const Vector4& point, const Matrix44& bodyToWorld)
{
    bool hit = false;
    for (int32_t i = 0; i < kWheelCount; ++i)
    {
        WheelRecord& wheel = m_wheels[i];
        if (!m_definition->IsWheelPresent(i) || wheel.m_tyreFlat != 0 || wheel.m_wheelLost != 0)
            continue;
        Vector4 centre = m_definition->GetWheelCentre(i, m_handling);
        centre.w = 1.0f;
        const Vector4 offset = bodyToWorld.TransformPoint(centre).Subtract(point);
        // Written as a negated less-than so that a NaN distance counts as a miss.
        if (!(offset.Length3() < m_definition->GetWheel(i).m_radius))
            continue;
        wheel.m_tyreFlat = 1;
        // The vehicle's own m_wheelLost is raised for a flat tyre too, not just for a lost wheel.
        m_wheelLost = 1;
        hit = true;
        if (PhysicsBody* const body = MainBody())
            body->Wake();
    }
    return hit;
}

// Leaves anything but the two lid nodes alone. The caller raises the part's weapon damage first,
// because the decision reads it; shotX is in body space and its sign names the side hit.
void StandardVehicle::ApplyLidShotRule(int32_t part, float shotX)
{
    VehiclePartRecord* const record = FindPart(part);
    const VehicleModelNode* const node = Node(m_definition->GetNodeOfPart(part));
    if (record == nullptr || node == nullptr || node->m_kind != kPartNodeKindBody ||
        (node->m_id != kFrontLidId && node->m_id != kRearLidId))
        return;
    const bool sideB = (record->m_flags & VehiclePartRecord::kFlagHingedOnSideB) != 0;
    switch (LidShotAction(record->m_state, record->m_weaponDamage, shotX, sideB))
    {
    case ELidShotAction_Swing:
        // The hit side becomes the more damaged one, so that the lid hangs from the other edge.
        if (shotX < 0.0f)
            record->m_sideDamageA = std::min(record->m_sideDamageB + kLidSideStep, 1.0f);
        else
            record->m_sideDamageB = std::min(record->m_sideDamageA + kLidSideStep, 1.0f);
        // With side B at 0.4, a shot at negative x has set side A to 0.5 before this call. The cap
        // means that both sides end equal when B is already at 1.
        SetPartState(part, EPartState_Swinging, nullptr, false);
        break;
    case ELidShotAction_Detach:
        SetPartState(part, EPartState_Detached, nullptr, false);
        break;
    case ELidShotAction_None:
        return;
    }
    if (PhysicsBody* const body = MainBody())
        body->Wake();
}

/// What the pane search of a shot found: the nearest uncracked and cracked panes, whether the shot
/// came near the single hinge's locator, whether any pane lay within reach and whether the last
/// pane found could be seen through.
struct StandardVehicle::ShotPanes
{
    PaneFound m_uncracked;
    PaneFound m_cracked;
    bool m_locatorHit = false;
    bool m_anyPane = false;
    bool m_seeThrough = false;
};

// The mark store is dereferenced without a check, so the caller must have acquired it. Parts may
// be missing: partsHeld is then false and no part counts as detached.
void StandardVehicle::SearchShotPanes(const Vector4& hv, const Matrix44& worldToBody, bool partsHeld,
                                      int32_t locatorPart, ShotPanes& found)
{
    const VehicleModelResource& model = m_definition->GetModel();
    const int32_t partCount = m_definition->GetPartCount();
    const MarkStore& store = *m_effectState;
    PhysicsDataBlob* const blob = m_definition->GetPhysicsBlob();
    PaneFound& uncracked = found.m_uncracked;
    PaneFound& cracked = found.m_cracked;
    bool& locatorHit = found.m_locatorHit;
    bool& anyPane = found.m_anyPane;
    bool& seeThrough = found.m_seeThrough;

    const VehicleDefinition::NodeList& list = m_definition->GetNodeList(VehicleDefinition::ENodeList_BodyParts);
    for (int32_t entry = 0; entry < list.m_count && entry < VehicleDefinition::kMaxListEntries; ++entry)
    {
        const int32_t n = list.m_entries[entry].m_node;
        const VehicleModelNode* const node = model.GetNode(n);
        if (node == nullptr || (m_nodePoses != nullptr && (node->m_part < 0 || node->m_part >= partCount)))
            continue;
        VehiclePartRecord* const part = partsHeld ? FindPart(node->m_part) : nullptr;
        const VehicleModelPart* const rest = model.GetPart(node->m_part);

        Vector4 hn = hv;
        // Pane positions belong to the undeformed model. Undoing the deformation once for the shot
        // point is enough to compare it with each pane of the part; a part known to be detached is
        // compared in plain body space.
        if (m_nodePoses != nullptr && (part == nullptr || part->m_state != EPartState_Detached))
        {
            Matrix44 deformation;
            GetNodeDeformation(n, deformation);
            Matrix44 undo;
            undo.AssignAffineInverse(deformation);
            hn = undo.TransformPoint(hv);
        }

        ShapeSet* const shapes = blob != nullptr && node->m_shapeSet != VehicleModelNode::kNoShapeSet
                                     ? blob->GetShapeSet(node->m_shapeSet)
                                     : nullptr;
        if (shapes == nullptr || shapes->GetCount() == 0)
            continue;
        const CollisionShape* const shape = shapes->GetShape(0);
        Vector4 centre;
        // A part that has a physics body of its own is measured where that body is now, not at its
        // place in the vehicle.
        if (part != nullptr && part->m_piece != nullptr)
            centre = worldToBody.TransformPoint(part->m_piece->GetPosition());
        else
        {
            const Matrix44 place = rest != nullptr ? PartMatrixOf(*rest) : Matrix44::Identity();
            centre = Matrix44::Multiply(shape->GetLocalMatrix(), place).m_rows[3];
        }
        Vector4 dimensions;
        shape->CopyDimensions(dimensions);
        // The reach grows with the shape, and both tests compare squares. A size of 2 gives limits
        // of 1.5625 × 4 = 6.25 and 2.25 × 4 = 9 for e, which are distances of 2.5 and 3.
        const float size = dimensions.Length3();
        const Vector4 offset = centre.Subtract(hn);
        const float e = offset.Dot3(offset);

        if (locatorPart >= 0 && node->m_part == locatorPart && e <= kLocatorReachSquared * size * size)
            locatorHit = true;
        if (!(e <= kPartReachSquared * size * size) || node->m_part < 0 ||
            uint32_t(node->m_part) >= model.GetPaneSlotCount())
            continue;

        // The cap keeps GetPaneSlot within the store when the model names more panes than the
        // store holds.
        const uint32_t end = std::min(model.GetPaneEnd(uint32_t(node->m_part)), uint32_t(store.GetPaneCount()));
        for (uint32_t pane = model.GetFirstPane(uint32_t(node->m_part)); pane < end; ++pane)
        {
            const VehicleGlassPane* const record = model.GetPane(pane);
            if (record == nullptr)
                continue;
            const Vector4 toPane = DecodePanePosition(record->m_position).Subtract(hn);
            const float q = toPane.Dot3(toPane);
            // A pane must beat the nearest uncracked one, but a cracked pane does not raise the
            // bar. With a cracked pane at 0.01 and then an uncracked one at 0.04, both within
            // reach, both are kept and the caller prefers the uncracked one.
            if (!(q < uncracked.m_distance) || !(q < kShotPaneReachSquared))
                continue;
            anyPane = true;
            const bool window = record->m_kind != 0;
            if (store.GetPaneSlot(int32_t(pane)) == MarkStore::kUncracked)
                uncracked = PaneFound{int32_t(pane), node->m_part, q, window};
            else if (q < cracked.m_distance)
                cracked = PaneFound{int32_t(pane), node->m_part, q, window};
            // Overwritten by each accepted pane; ApplyWeaponHit replaces it with the uncracked
            // pane's own window flag when there is one.
            seeThrough = window || (part != nullptr && part->m_state == EPartState_Detached);
        }
    }
}

// The damage argument just decides whether the tyres can be hit; the wear on parts comes in fixed
// steps.
bool StandardVehicle::ApplyWeaponHit(const Vector4& point, const Vector4& direction, float damage, int32_t /*a*/,
                                     int32_t /*b*/, int32_t /*c*/)
{
    if (m_definition == nullptr || !m_definition->GetModel().HasGlass())
        return !HasBulletproofGlass();
    ComputeNodeWorldMatrices();
    Matrix44 bodyToWorld;
    Matrix44 worldToBody;
    GetBodyMatrices(bodyToWorld, worldToBody);
    Vector4 hv = worldToBody.TransformPoint(point);
    hv.w = 1.0f;

    if (m_appearanceFlag == 0 && !(m_setup != nullptr && m_setup->HasFittedBit(kShotProofTyresBit)) &&
        damage <= kTyreShotMostDamage && m_definition->GetSpecialNode() >= 0 && ShootTyres(point, bodyToWorld))
        return false;

    if (!AcquireMarkStore())
        return !HasBulletproofGlass();
    const bool partsHeld = AcquireParts();
    const VehicleModelResource& model = m_definition->GetModel();
    const ModelLocatorQuery& locator = m_definition->GetSingleHingeFrame();
    const int32_t locatorPart = locator.m_found != 0 ? locator.m_partIndex : -1;
    ShotPanes found;
    SearchShotPanes(hv, worldToBody, partsHeld, locatorPart, found);
    const PaneFound& uncracked = found.m_uncracked;
    const PaneFound& cracked = found.m_cracked;
    bool seeThrough = found.m_seeThrough;

    if (found.m_locatorHit && partsHeld)
    {
        const Vector4 toLocator = hv.Subtract(locator.m_position);
        VehiclePartRecord* const part = FindPart(locatorPart);
        // The test comes before the step, so the value can end above 1 by less than one step. When
        // the pane that is hit sits on the same part, that part gains a second step below.
        if (part != nullptr && toLocator.Length3() <= kLocatorDistance && part->m_weaponDamage < 1.0f)
            part->m_weaponDamage += kWeaponDamageStep;
    }
    if (!AreDamageRewardsOn())
    {
        const float step = WeaponHitDamageStep(Handling().GetFloat(kHandlingWeaponScale), m_limits[kShotLimit],
                                               m_physicsLod);
        // A NaN would pass through std::clamp and stay in m_damageExtra, so a step that is not
        // finite is dropped.
        if (std::isfinite(step))
            m_damageExtra = std::clamp(m_damageExtra + step, 0.0f, 1.0f);
    }
    if (GetDamage() >= 1.0f)
        StartFireTimer(true);

    const bool effects = m_settleSteps < 1;
    if (uncracked.m_pane >= 0)
    {
        seeThrough = uncracked.m_window;
        VehiclePartRecord* const part = FindPart(uncracked.m_part);
        if (part != nullptr)
            part->m_weaponDamage += kWeaponDamageStep;
        CrackPane(uncracked.m_pane, uncracked.m_part, effects, bodyToWorld);
        // The pane's record cannot be null here, because the search skips panes without one.
        const Vector4 panePoint = DecodePanePosition(model.GetPane(uint32_t(uncracked.m_pane))->m_position);
        for (int32_t i = 0; i < m_definition->GetLightCount() && i < kLightCount; ++i)
        {
            const VehicleDefinition::Light& light = m_definition->GetLight(i);
            const Vector4 toLamp = light.m_query.m_position.Subtract(panePoint);
            // Lamps break by their distance from the pane that cracked, not from the point of the
            // shot.
            if (light.m_query.m_found != 0 && toLamp.Dot3(toLamp) <= kShotLampReachSquared)
                SetLightBroken(i, true);
        }
        ApplyLidShotRule(uncracked.m_part, hv.x);
    }
    else if (cracked.m_pane >= 0)
    {
        VehiclePartRecord* const part = FindPart(cracked.m_part);
        if (part != nullptr)
        {
            part->m_weaponDamage += kWeaponDamageStep;
            if (cracked.m_window)
                AdvancePartGlassStage(cracked.m_part);
        }
        VehicleGlassEffects* const glass = effects ? GetVehicleGlassEffects() : nullptr;
        const bool windowOfPart = cracked.m_window && part != nullptr;
        // The glass level is read after AdvancePartGlassStage has run, so a shot that brings a
        // window to the top level shows no puff. Sparks are left to panes that are not windows of
        // a held part.
        if (glass != nullptr && !(windowOfPart && part->m_glassLevel >= VehiclePartRecord::kMaxGlassLevel))
        {
            glass->StartGlassPuff(point, direction);
            if (!windowOfPart)
                glass->StartSparks(point, direction, kShotSparkSpread);
        }
        ApplyLidShotRule(cracked.m_part, hv.x);
    }
    // A search that found no pane within reach gives false. A vehicle without glass or without a
    // mark store has already returned above on the bulletproof test alone.
    return found.m_anyPane && seeThrough && !HasBulletproofGlass();
}
