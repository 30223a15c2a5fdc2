/*
 * Turns hits on static placements, created props and loose pieces into their results: effects
 * alone, a loose, bent or hinged body, or a set of broken pieces. ContactDecision measures a
 * physics contact and calls OnHit, which finds the target, lets DecidePropHit choose an action and
 * has CarryOut perform it. New pieces go to WorldInstanceLists through PieceHandOver. A
 * placement's activated flag is tested before a hit and set after a successful one, so it is not
 * broken again while the flag stands. Listeners hear of a hit once its result is in place.
 */
#include "world/static/WorldProps.h"

#include "core/app/seams/WeaponFire.h"
#include "core/maths/QuickRandom.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "physics/dynamics/ArticulationApi.h"
#include "physics/dynamics/JointFrame.h"
#include "physics/world/ContactReport.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsResult.h"
#include "physics/world/PhysicsWorld.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleEntityOwner.h"
#include "world/InGameContactDecision.h"
#include "world/seams/SimulationSeams.h"
#include "world/static/LinkedEffects.h"
#include "world/static/PortalVisibility.h"
#include "world/static/WorldInstanceLists.h"

#include <cmath>

namespace
{
constexpr float kIdentityTolerance = 1e-4f;
/// The explosion of a model that blasts as it breaks.
constexpr float kBreakBlastStrength = 2.0f;
constexpr float kBreakBlastRadius = 8.5f;
constexpr uint32_t kBreakBlastUnused = 6;
constexpr uint32_t kBreakBlastSetting = 2;

// Ignores the point's own w: the translation row is added in full and the result has w = 1.
Vector4 TransformPoint(const Vector4& p, const Matrix44& m)
{
    return {p.x * m.m_rows[0].x + p.y * m.m_rows[1].x + p.z * m.m_rows[2].x + m.m_rows[3].x,
            p.x * m.m_rows[0].y + p.y * m.m_rows[1].y + p.z * m.m_rows[2].y + m.m_rows[3].y,
            p.x * m.m_rows[0].z + p.y * m.m_rows[1].z + p.z * m.m_rows[2].z + m.m_rows[3].z, 1.0f};
}

// Leaves the translation out. The length is kept only while the matrix has no scale.
Vector4 TransformDirection(const Vector4& d, const Matrix44& m)
{
    return {d.x * m.m_rows[0].x + d.y * m.m_rows[1].x + d.z * m.m_rows[2].x,
            d.x * m.m_rows[0].y + d.y * m.m_rows[1].y + d.z * m.m_rows[2].y,
            d.x * m.m_rows[0].z + d.y * m.m_rows[1].z + d.z * m.m_rows[2].z, 0.0f};
}

bool NearlyIdentity(const Matrix44& m)
{
    const Matrix44 identity = Matrix44::Identity();
    // Walks the four rows as 16 floats in sequence, which relies on Matrix44 having no padding
    // between them.
    const float* a = &m.m_rows[0].x;
    const float* b = &identity.m_rows[0].x;
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a[i] - b[i]) > kIdentityTolerance)
            return false;
    return true;
}

/// A unit vector square to the unit axis.
Vector4 SquareTo(const Vector4& axis)
{
    // Crossing with a nearly parallel vector would give almost nothing to normalise. A vertical
    // axis (0, 1, 0) therefore takes x as its partner, while a level one takes y.
    const Vector4 other = std::fabs(axis.y) < 0.9f ? Vector4{0.0f, 1.0f, 0.0f, 0.0f} : Vector4{1.0f, 0.0f, 0.0f, 0.0f};
    Vector4 square = axis.Cross(other);
    square.SetNormalised3();
    return square;
}

float Uniform(float lo, float hi)
{
    return lo + NextRandomFloat() * (hi - lo);
}

const Vector4 kStill{0.0f, 0.0f, 0.0f, 0.0f};

void PushBody(PhysicsBody& body, const PropImpact& impact)
{
    // Applied at the contact point and not at the centre, so a hit off centre also makes the body
    // spin.
    body.ApplyImpulseAtPoint(impact.m_impulse.Scale3(PropPhysics::kImpactImpulseFactor), impact.m_contactOffset);
}

// For when no body could be made: the hit then counts as having done nothing, so a static
// placement is not marked as activated and the contact keeps its normal response.
void LeaveUnchanged(PropImpact& impact)
{
    impact.m_result = EPropHitResult_Nothing;
    impact.m_continues = 1;
}
} // namespace

// The kind tells listeners what was hit: 0 a static placement, 1 a piece in the lists, 2 a created
// prop. Each listener gets its own context back with the same event.
void WorldProps::NotifyHit(uint32_t kind, const PropImpact& impact, const PropHitTarget& target)
{
    WorldHitEvent event;
    event.m_kind = kind;
    event.m_impact = impact;
    event.m_target = target;
    for (uint32_t i = 0; i < m_listenerCount; ++i)
        m_listeners[i].m_listener->OnWorldHit(event, m_listeners[i].m_context);
}

/// Hands a body or a bodiless piece of the model over to the world instance lists.
struct WorldProps::PieceHandOver
{
    WorldInstanceLists* m_lists;
    const PropDescription& m_model;
    uint32_t m_source;

    void operator()(uint32_t kind, PhysicsBody* body, uint32_t modelId, const Matrix44& at, const Vector4& linear,
                    const Vector4& angular, const Matrix44& bodyRelative = Matrix44::Identity(),
                    Articulation* articulation = nullptr) const
    {
        WorldInstancePiece piece;
        piece.m_bodyRelative = bodyRelative;
        piece.m_kind = kind;
        piece.m_body = body;
        piece.m_articulation = articulation;
        piece.m_modelId = modelId;
        piece.m_source = m_source;
        piece.m_override = m_model.m_override;
        piece.m_matrix = at;
        // The velocities matter for bodiless pieces. Pieces with a body pass zero here, because
        // the body already carries its motion.
        piece.m_linearVelocity = linear;
        piece.m_angularVelocity = angular;
        if (m_lists != nullptr)
            m_lists->AddPiece(piece);
    }
};

// `matrix` places the model, not its body, in the world. `existing` is the body of a piece already
// in the lists, or null when the target has none or its body has been taken away.
void WorldProps::CarryOut(EPropHitAction action, const PropDescription& model, const Matrix44& matrix,
                          PropImpact& impact, uint32_t source, PhysicsBody* existing)
{
    const PieceHandOver handOver{GetService<WorldInstanceLists>(EWorldService_WorldInstanceLists), model, source};

    if (action == EPropHitAction_None)
        return;
    // A hit past the threshold starts the model's one-shot effects, whatever it does next.
    LinkedEffects::OfModel(model.m_modelId).StartOneShots(matrix);
    switch (action)
    {
    case EPropHitAction_None:
    case EPropHitAction_EffectsOnly:
        return;
    // Acts only on a piece that already has a body. The entry stays in its list and goes on
    // drawing that body, but the body no longer points back at it.
    case EPropHitAction_FreeBentBody:
        if (existing != nullptr)
        {
            existing->Unfreeze();
            existing->SetCollisionGroup(kLooseGroup);
            // Flips the bits, so the outcome depends on the flags the body had before.
            existing->SetFlags(existing->GetFlags() ^ kLooseFlagToggle);
            existing->SetOwnerKind(0);
        }
        return;
    case EPropHitAction_ReleaseHinged:
    case EPropHitAction_Loose:
        return CarryOutLoose(handOver, model, matrix, impact, existing);
    case EPropHitAction_Bend:
    case EPropHitAction_Hinge:
        return CarryOutBend(handOver, action, model, matrix, impact, existing);
    case EPropHitAction_Shatter:
        return CarryOutShatter(handOver, model, matrix, impact, existing);
    }
}

void WorldProps::CarryOutLoose(const PieceHandOver& handOver, const PropDescription& model, const Matrix44& matrix,
                               PropImpact& impact, PhysicsBody* existing)
{
    // The transform is copied now because the body is removed just below. Without a body, the
    // body's place is worked out from the model's.
    const Matrix44 at = existing != nullptr ? existing->GetTransform() : Matrix44::Multiply(model.m_fromBody, matrix);
    if (existing != nullptr)
        if (PhysicsWorld* const world = GetPhysicsWorld())
            world->RemoveBody(existing);
    PhysicsBody* const body = MakeBody(model, at, kStill, kStill);
    // Nothing has been handed over yet, so the hit can still be reported as having no effect.
    if (body == nullptr)
        return LeaveUnchanged(impact);
    body->SetCollisionGroup(kLooseGroup);
    body->SetFlags(body->GetFlags() ^ kLooseFlagToggle);
    PushBody(*body, impact);
    // m_toBody goes along as the body-relative matrix; multiplied by the body's transform, it
    // gives the model's place back for drawing and for later hits.
    handOver(0, body, model.m_modelId, at, kStill, kStill, model.m_toBody);
}

void WorldProps::CarryOutBend(const PieceHandOver& handOver, EPropHitAction action, const PropDescription& model,
                              const Matrix44& matrix, PropImpact& impact, PhysicsBody* existing)
{
    const Matrix44 placement = Matrix44::Multiply(model.m_fromBody, matrix);
    PhysicsBody* body = existing;
    // A first hit makes the body and hands it over. When a body is passed in, its piece is already
    // in the lists, so this is skipped and it is not added twice.
    if (body == nullptr)
    {
        body = MakeBody(model, placement, kStill, kStill);
        if (body == nullptr)
            return LeaveUnchanged(impact);
        body->SetFlags(body->GetFlags() ^ kFrozenFlagToggle);
        if (action == EPropHitAction_Bend)
        {
            // A bent body is frozen and moves only when PlaceBody below moves it; a hinged one
            // stays free to swing.
            body->Freeze();
            body->SetCollisionGroup(0);
        }
        else
        {
            body->SetCollisionGroup(kLooseGroup);
        }
        // The piece keeps the hinge's articulation, to take it down before its body.
        Articulation* const hinge = action == EPropHitAction_Hinge ? HingeBody(*body, model, matrix) : nullptr;
        handOver(0, body, model.m_modelId, placement, kStill, kStill, model.m_toBody, hinge);
    }
    if (action == EPropHitAction_Bend)
    {
        // The pivot is a point and takes the translation; the axis is a direction and must not.
        const Vector4 pivot = TransformPoint(model.m_joint.m_pivot, matrix);
        const Vector4 axis = TransformDirection(model.m_joint.m_axis, matrix);
        // Starts from where the body stands now, so a repeated hit adds to the bend. The new body
        // of a first hit stands at its placement and is bent in the same call.
        const Matrix44 bent =
            BendPropMatrix(placement, body->GetTransform(), pivot, axis, PropBendStep(impact.m_impulse));
        PlaceBody(*body, bent);
    }
}

void WorldProps::CarryOutShatter(const PieceHandOver& handOver, const PropDescription& model, const Matrix44& matrix,
                                 PropImpact& impact, PhysicsBody* existing)
{
    if (existing != nullptr)
        if (PhysicsWorld* const world = GetPhysicsWorld())
            world->RemoveBody(existing);
    // The length of the impulse sets how widely the bodiless pieces scatter and spin.
    const float s = impact.m_impulse.Length3();
    for (uint32_t i = 0; i < model.m_pieceCount; ++i)
    {
        PropPiece piece;
        if (!model.GetPiece(i, piece))
            break;
        const Matrix44 at = Matrix44::Multiply(piece.m_matrix, matrix);
        LinkedEffects::OfModel(piece.m_modelId).StartOneShots(at);
        // A piece without a shape needs no body: a static one becomes a fragment (kind 2), any
        // other becomes flying debris (kind 1). A piece with a shape gets a body and becomes kind
        // 0.
        if (piece.m_shape == PropModelTable::kNoShape)
        {
            if (piece.m_static)
            {
                handOver(2, nullptr, piece.m_modelId, at, kStill, kStill);
                continue;
            }
            const float side = PropPhysics::kScatterSide * s;
            const float spin = PropPhysics::kScatterSpin * s;
            // The debris follows the impulse, with a random part on every axis and a constant lift
            // upwards. A doubled impulse doubles the random range but leaves the lift as it is.
            const Vector4 linear = impact.m_impulse.Scale3(PropPhysics::kScatterAlong)
                                       .Add({Uniform(-side, side), PropPhysics::kScatterLift + Uniform(-side, side),
                                             Uniform(-side, side), 0.0f});
            const Vector4 angular{Uniform(-spin, spin), Uniform(-spin, spin), Uniform(-spin, spin), 0.0f};
            handOver(1, nullptr, piece.m_modelId, at, linear, angular);
            continue;
        }
        // The piece inherits the whole model's description, and only its id, shape, mass and
        // inertia are replaced.
        PropDescription pieceModel = model;
        // Table number from the whole model, model number from the piece: 0x00050012 with a piece
        // number of 0x0034 gives 0x00050034.
        pieceModel.m_modelId = (model.m_modelId & 0xFFFF0000u) | (piece.m_modelId & 0xFFFFu);
        pieceModel.m_shape = piece.m_shape;
        pieceModel.m_mass = piece.m_mass;
        pieceModel.m_inertiaPerMass = piece.m_inertia;
        PhysicsBody* const body = MakeBody(pieceModel, at, kStill, kStill);
        // One body that cannot be made costs only that piece; the others still appear and the hit
        // still counts.
        if (body == nullptr)
            continue;
        body->SetCollisionGroup(piece.m_kind == 3 ? kLooseGroup : kPieceGroup);
        body->SetFlags(body->GetFlags() ^ kLooseFlagToggle);
        if (piece.m_static)
        {
            body->Freeze();
            // Overrides the group set above: a static piece stands still and takes no push.
            body->SetCollisionGroup(0);
        }
        else
        {
            // Each movable piece gets the whole impulse, not a share of it.
            PushBody(*body, impact);
        }
        // No body-relative matrix is passed, because a piece's model and its body share one frame.
        handOver(0, body, piece.m_modelId, at, kStill, kStill);
    }
    // Some models go off as they break.
    if (model.HasFlag(EPropPhysicsFlag_BlastOnBreak))
        if (auto* const weapons = GetService<WeaponFire>(EWorldService_WeaponFire))
            weapons->Explode(matrix.m_rows[3], kBreakBlastStrength, kBreakBlastRadius, kBreakBlastUnused,
                             kBreakBlastSetting, nullptr);
}

// Matches by address, so `block` must be the very object a set holds. Null when no set holds it or
// the portal service is missing.
VisibilitySet* WorldProps::FindSetOfBlock(const void* block) const
{
    auto* const portals = GetService<PortalVisibility>(EWorldService_PortalVisibility);
    if (portals == nullptr)
        return nullptr;
    for (uint32_t i = 0; i < portals->GetSetCount(); ++i)
        if (&portals->GetSet(i).GetBlock() == block)
            return &portals->GetSet(i);
    return nullptr;
}

// True when the hit changed the placement. Marking it as activated is left to the caller, which
// has to do so or the next hit would break it again.
bool WorldProps::HitInstance(VisibilitySet& set, uint32_t index, PropImpact& impact)
{
    const InstanceBlock& block = set.GetBlock();
    PropDescription model;
    if (!GetModelDescription(block.GetPlacement(index).GetModelId(), model))
        return false;
    Matrix44 matrix;
    WorldProp::GetMatrix(block.GetPlacement(index), matrix);
    const EPropHitAction action = DecidePropHit(model, impact, &block.GetPlacement(index), false, m_damage);
    // A static placement has no body of its own to pass on.
    CarryOut(action, model, matrix, impact, set.GetId(), nullptr);
    // Read after CarryOut, which sets the result back to nothing when it could not make a body.
    return impact.m_result != EPropHitResult_Nothing;
}

PropImpact WorldProps::OnHit(const PropHitTarget& target, const PropImpact& impact)
{
    PropImpact result = impact;
    // The hit starts out as having no effect, whatever the caller filled in, so each early exit
    // below reports that.
    result.m_result = EPropHitResult_Nothing;
    result.m_continues = 1;
    switch (target.m_kind)
    {
    case PropHitTarget::EKind_StaticInstance:
    {
        VisibilitySet* const set = FindSetOfBlock(target.m_object);
        const uint32_t index = target.m_index;
        // The index is checked against the count before it is used for the flags. A placement that
        // is already activated, or is no prop, ignores the hit.
        if (set == nullptr || index >= set->GetInstanceCount() || set->IsActivated(index) || !set->IsPropIndex(index))
            break;
        if (!HitInstance(*set, index, result))
            break;
        // Set before the listeners run and before the chain is walked, so a chain that leads back
        // here finds this placement already done.
        set->SetActivated(index, true);
        NotifyHit(0, result, target);
        const InstanceBlock& block = set->GetBlock();
        // Placements linked in a chain go together. Each member gets a fresh forced impact without
        // the first one's impulse, and the caller receives only the first one's result.
        WalkPropChain(
            index, block.GetCount(), [&](uint32_t i) { return block.GetPlacement(i).GetChainNext(); },
            [&](uint32_t member) {
                if (set->IsActivated(member))
                    return;
                PropImpact follow;
                follow.m_forced = 1;
                if (HitInstance(*set, member, follow))
                {
                    set->SetActivated(member, true);
                    NotifyHit(0, follow, {PropHitTarget::EKind_StaticInstance, target.m_object, member});
                }
            });
        break;
    }
    case PropHitTarget::EKind_Prop:
    {
        auto* const prop = const_cast<Prop*>(static_cast<const Prop*>(target.m_object));
        if (prop == nullptr || !prop->m_inUse)
            break;
        // Taken before the owner's callbacks run, and used for the handle that releases the prop
        // below.
        const uint32_t serial = prop->m_serial;
        if (prop->m_owner != nullptr && !prop->m_owner->AllowHit(prop, serial, result, prop->m_ownerContext))
            break;
        // A copy, because the pieces are still made from it after the prop has begun to be taken
        // apart.
        const PropDescription model = prop->m_description;
        // The model's place in the world, worked out while the prop's body still exists.
        const Matrix44 matrix = Matrix44::Multiply(model.m_toBody, GetMatrix(*prop));
        const EPropHitAction action = DecidePropHit(model, result, prop, false, m_damage);
        if (action == EPropHitAction_None)
            break;
        // The prop and its body stay as they are, and neither the listeners nor the owner are
        // told.
        if (action == EPropHitAction_EffectsOnly)
        {
            CarryOut(action, model, matrix, result, prop->m_source, nullptr);
            break;
        }
        // The prop's own body goes; the decision makes what replaces it.
        if (prop->m_body != nullptr)
        {
            if (PhysicsWorld* const world = GetPhysicsWorld())
                world->RemoveBody(prop->m_body);
            // Cleared so that nothing later reaches for the removed body.
            prop->m_body = nullptr;
        }
        CarryOut(action, model, matrix, result, prop->m_source, nullptr);
        NotifyHit(2, result, target);
        // The owner is told while the prop is still there to look at; the release comes last.
        if (prop->m_owner != nullptr)
            prop->m_owner->OnHit(prop, serial, result, prop->m_ownerContext);
        ReleaseProp({prop, serial}, true);
        break;
    }
    case PropHitTarget::EKind_WorldInstance:
        HitPiece(target, result);
        break;
    default:
        break;
    }
    return result;
}

void WorldProps::HitPiece(const PropHitTarget& target, PropImpact& impact)
{
    auto* const lists = GetService<WorldInstanceLists>(EWorldService_WorldInstanceLists);
    const auto* const piece = static_cast<const WorldInstance*>(target.m_object);
    // HoldsPiece comes before the first read through the pointer, since the entry may have been
    // released already. Only the physics-piece list counts, so detached vehicle parts and grenades
    // are left alone here.
    if (lists == nullptr || piece == nullptr || !lists->HoldsPiece(piece) || piece->m_body == nullptr)
        return;
    PropDescription model;
    if (!GetModelDescription(piece->m_modelId, model))
        return;
    // The piece carries the override it was made with, so a later hit judges it by the same
    // values.
    model.ApplyOverride(piece->m_override);
    const Matrix44 matrix = Matrix44::Multiply(piece->m_bodyRelative, piece->m_body->GetTransform());
    const EPropHitAction action = DecidePropHit(model, impact, piece, true, m_damage);
    if (action == EPropHitAction_None)
        return;
    // Source, model and matrix are copied out first, because the piece must not be read once it is
    // released.
    const uint32_t source = piece->m_source;
    PhysicsBody* existing = piece->m_body;
    // What replaces the piece's body takes its place in the lists.
    if (action == EPropHitAction_Loose || action == EPropHitAction_ReleaseHinged || action == EPropHitAction_Shatter)
    {
        lists->ReleasePiece(piece);
        // ReleasePiece has removed the body too, so CarryOut must not be given it. For the other
        // actions the piece keeps its entry and its body.
        existing = nullptr;
    }
    CarryOut(action, model, matrix, impact, source, existing);
    if (impact.m_result != EPropHitResult_Nothing)
        NotifyHit(1, impact, target);
}

PropHandle WorldProps::ActivateInstanceAt(VisibilitySet& set, uint32_t index, const PropSpawnParams& params)
{
    if (index >= set.GetInstanceCount())
        return PropHandle::Null();
    PropSpawnParams own = params;
    const PackedPlacement& placement = set.GetBlock().GetPlacement(index);
    // The placement decides the model and the source, whatever the caller's parameters say.
    own.m_modelId = placement.GetModelId();
    own.m_source = set.GetId();
    // An identity matrix stands for no matrix given, and the prop then appears where the placement
    // stands. Any other matrix is used as it is.
    if (NearlyIdentity(params.m_matrix))
        WorldProp::GetMatrix(placement, own.m_matrix);
    const PropHandle handle = CreateProp(own);
    // Marked only when the prop exists, so a failed creation leaves the static model in place.
    if (!handle.IsNull())
        set.SetActivated(index, true);
    return handle;
}

// Called for a contact between two bodies. Measures how hard they meet, hits whichever of them are
// props and answers whether the contact should still push them apart.
int32_t WorldProps::ContactDecision(PhysicsBody* bodyA, PhysicsBody* bodyB, ContactReport* contact)
{
    if (contact == nullptr)
        return EContactDecision_Respond;
    PhysicsBody* const bodies[2] = {bodyA, bodyB};
    const ContactReport::Half* const halves[2] = {&contact->m_a, &contact->m_b};
    WorldObjectRef refs[2];
    for (int i = 0; i < 2; ++i)
        if (bodies[i] != nullptr)
            MakeWorldObjectRef(reinterpret_cast<const void*>(bodies[i]->GetOwnerKind()), refs[i]);
    // Most of the work below is needed only for props, so other contacts leave early.
    if (!IsPropKind(refs[0].m_kind) && !IsPropKind(refs[1].m_kind))
        return EContactDecision_Respond;
    float sum = 0.0f;
    bool forced = false;
    Vector4 pointVelocity[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        // A missing or immovable body adds nothing to the sum and keeps a zero velocity.
        if (bodies[i] == nullptr || !bodies[i]->IsDynamic())
            continue;
        PropPushWeight weight;
        if (const VehicleBody* const vehicle = VehicleOfPhysicsBody(bodies[i]))
        {
            const VehicleDefinition* const definition = vehicle->GetDefinition();
            weight = PropPushWeight::OfVehicle(definition != nullptr ? definition->GetVehicleClass() : 0,
                                               vehicle->GetPhysicsLevel());
        }
        // One forcing body is enough to force the hit on both sides.
        forced = forced || weight.m_forced;
        // The speed at the contact point, so the spin of a body counts as well as its travel.
        pointVelocity[i] = bodies[i]->GetPointVelocity(halves[i]->m_lever);
        // A body of mass 1000 moving at 10 with factor 1 adds 10000. Both bodies add up, so a
        // light prop hit by a heavy vehicle feels mainly the vehicle.
        sum += pointVelocity[i].Length3() * bodies[i]->GetMass() * weight.m_factor;
    }
    const float strength = sum / PropPhysics::kImpulseScale;
    bool dropped = false;
    for (int i = 0; i < 2; ++i)
    {
        if (!IsPropKind(refs[i].m_kind))
            continue;
        PropImpact impact;
        // 1 - i is the other body: each prop is pushed by the velocity of what struck it, while
        // the masses count only in the strength.
        impact.m_impulse = pointVelocity[1 - i];
        impact.m_contactOffset = halves[i]->m_lever;
        impact.m_strength = strength;
        impact.m_sourceBody = bodies[1 - i];
        impact.m_forced = forced ? 1 : 0;
        impact.m_noBend = forced ? 1 : 0;
        const PropHitTarget target{refs[i].m_kind, refs[i].m_first, refs[i].m_second};
        // Both sides are handled even if the first has already dropped the contact, so two props
        // that collide can both break.
        if (OnHit(target, impact).m_continues == 0)
            dropped = true;
    }
    return dropped ? EContactDecision_Ignore : EContactDecision_Respond;
}

// Returns the articulation for the piece to keep and later destroy, or null when the body is to
// stay free.
Articulation* WorldProps::HingeBody(PhysicsBody& body, const PropDescription& model, const Matrix44& matrix)
{
    PhysicsWorld* const world = GetPhysicsWorld();
    // The joint in world axes (the model's at `matrix`) and in the body's (model = toBody x body).
    Vector4 axis = model.m_joint.m_axis;
    axis.w = 0.0f;
    // Without a joint direction the body stays free: no articulation is taken for it.
    Articulation* articulation = nullptr;
    // The axis is tested before CreateArticulation, so none is made and then abandoned. The
    // negated comparison also refuses a NaN axis.
    if (!model.m_hasJoint || world == nullptr || !(axis.Dot3(axis) >= 1e-12f) ||
        CreateArticulation(*world, &body, articulation) != EPhysicsResult_Success)
        return nullptr;
    // SquareTo expects a unit axis.
    axis.SetNormalised3();
    const Vector4 reference = SquareTo(axis);
    Vector4 pivot = model.m_joint.m_pivot;
    pivot.w = 1.0f;
    // The same pivot, axis and reference are given twice, in world space and in the body's space,
    // so the two sides of the joint agree in the pose the body starts from.
    AddArticulationLinkUnchecked(articulation, TransformPoint(pivot, matrix), TransformDirection(axis, matrix),
                                 TransformDirection(reference, matrix), TransformPoint(pivot, model.m_toBody),
                                 TransformDirection(axis, model.m_toBody),
                                 TransformDirection(reference, model.m_toBody), EJointType_Hinge);
    SetJointLowerLimit(&body, model.m_joint.m_lowerLimit);
    SetJointUpperLimit(&body, model.m_joint.m_upperLimit);
    return articulation;
}
