/*
 * Runs the towed side of a coupling as a small state machine around a wrapped vehicle. OnHitched
 * and OnUnhitched move it between coupled and free, and m_free together with m_latch decides which
 * collision shape the body uses. Letting go at high speed leaves m_free at 0 with no tractor;
 * Update then finishes the job once the trailer has slowed, and also counts down the delay that
 * blocks a new coupling. Part changes are sent as messages to the wrapped vehicle, and its
 * controls arrive through ApplyTowedControls.
 */
#include "vehicles/bodies/TrailerVehicle.h"

#include "core/registry/ObjectTypeRegistry.h"
#include "core/registry/StaticRegistration.h"
#include "physics/collision/CollisionShape.h"
#include "physics/collision/PhysicsDataBlob.h"
#include "physics/world/PhysicsBody.h"
#include "vehicles/HandlingBlock.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/VehicleModelResource.h"
#include "vehicles/VehicleObjectTypes.h"
#include "vehicles/VehiclePoolSet.h"
#include "vehicles/bodies/VehicleControlRecord.h"
#include "vehicles/bodies/VehicleHitchCues.h"
#include "vehicles/bodies/VehicleHitchMessages.h"
#include "vehicles/dynamics/VehicleDynamics.h"

#include <cmath>
#include <new>

namespace
{
// Seconds taken off the delay by each Update, so the delay keeps real time only at 120 updates a
// second: 2.5 s lasts about 300 of them.
constexpr float kStep = 1.0f / 120.0f;
/// Message kinds to the wrapped vehicle: show or hide a part, and part flags 8 (never swings) and
/// 16 (never comes off) by part id.
constexpr int32_t kShowPartMessage = 4;
constexpr int32_t kNeverSwingsMessage = 35;
constexpr int32_t kNeverDetachesMessage = 36;
/// The AI mode a trailer without its latch takes while drawn, unless it is in one of the kept modes.
constexpr int32_t kUnlatchedAiMode = 6;
/// Handling values: the principal inertia, then its two scales.
constexpr int32_t kInertiaValue = 15;
constexpr int32_t kInertiaScaleA = 26;
constexpr int32_t kInertiaScaleB = 28;

// Asks the dynamics for their body instead of calling GetPhysicsBody, which answers only the
// active one. Null without dynamics, so callers must check.
PhysicsBody* MainBodyOf(const VehicleBody& vehicle)
{
    const VehicleDynamics* const dynamics = vehicle.GetDynamics();
    return dynamics != nullptr ? dynamics->GetPhysicsBody() : nullptr;
}

// Takes the model's part id, whereas ShowPart takes a part index; the two must not be swapped.
void SendPartFlag(VehicleBody& vehicle, int32_t kind, uint32_t partId, bool on)
{
    VehicleMessage message;
    message.m_kind = kind;
    message.SetWord(1, partId);
    message.SetWord(2, on ? 1u : 0u);
    vehicle.HandleMessage(message);
}

/// The shape set of the body-part node with the id, or null.
ShapeSet* ShapeSetOfPart(const VehicleDefinition& definition, uint16_t id)
{
    const int32_t index = definition.FindNode(EVehicleNodeKind_BodyPart, id);
    const VehicleModelNode* const node = index >= 0 ? definition.GetModel().GetNode(index) : nullptr;
    PhysicsDataBlob* const blob = definition.GetPhysicsBlob();
    if (node == nullptr || blob == nullptr || node->m_shapeSet == VehicleModelNode::kNoShapeSet)
        return nullptr;
    return blob->GetShapeSet(node->m_shapeSet);
}
} // namespace

TrailerVehicle::~TrailerVehicle()
{
    ReleaseFromTractor();
    // A trailer let go too fast to be freed still has its coupled shape on the body: the body must
    // not keep a set that goes with this trailer.
    if (m_hasCoupledShape && GetCollisionShapeInUse() == m_coupledShape.Resolve())
        RestoreCollisionShape();
    ReleaseWrapped();
}

// Does not clear m_tractor itself; OnUnhitched does that.
void TrailerVehicle::ReleaseFromTractor()
{
    if (m_tractor != nullptr)
        m_tractor->Unhitch();
}

void TrailerVehicle::OnWrappedInitialised()
{
    m_userValue = 0;
    m_tractor = nullptr;
    m_free = 1;
    m_latch = 1;
    m_delay = 0.0f;
    m_hitchPoint = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    // -1 stands for a part the model lacks; ShowPart ignores it, so such models need no special
    // case.
    m_couplerPart = -1;
    m_latchPart = -1;
    m_hasCoupledShape = false;

    const VehicleDefinition* const definition = GetDefinition();
    if (definition != nullptr)
    {
        ModelLocatorQuery locator;
        if (definition->GetNthNodeFrame(EVehicleNodeKind_Locator, kHitchNodeId, locator, 0))
            m_hitchPoint = locator.m_position;
        m_couplerPart = definition->FindPartIndex(EVehicleNodeKind_BodyPart, kCouplerPartId);
        m_latchPart = definition->FindPartIndex(EVehicleNodeKind_BodyPart, kLatchPartId);

        ShapeSet* shapes = ShapeSetOfPart(*definition, kCoupledShapePartId);
        // The coupler part's shapes stand in only when the model has neither part 67 nor part 86.
        // A model with part 86 but no 67, or with a 67 that carries no shapes, falls through to
        // the body's current set instead.
        if (shapes == nullptr && definition->FindNode(EVehicleNodeKind_BodyPart, kCoupledShapePartId) < 0 &&
            definition->FindNode(EVehicleNodeKind_BodyPart, kLatchPartId) < 0)
            shapes = ShapeSetOfPart(*definition, kCouplerPartId);
        if (shapes == nullptr)
        {
            const PhysicsBody* const body = MainBodyOf(*this);
            shapes = body != nullptr ? body->GetShapeSet() : nullptr;
        }
        if (shapes != nullptr)
        {
            m_coupledShape.CopyFrom(*shapes);
            m_hasCoupledShape = true;
        }
    }

    ChooseCollisionShape();
    // m_latch is 1 here, and SetHitchLatched(false) would return early on finding it unchanged.
    // Setting 0 first forces the change, so the latch part really is hidden and the flag ends at 1
    // again.
    m_latch = 0;
    SetHitchLatched(false);
}

// Has to follow every change of m_latch or m_free, since nothing else brings the body's shape into
// line with them.
void TrailerVehicle::ChooseCollisionShape()
{
    // Of the four states (latch flag + 2 x free flag) only coupled-and-latched uses the coupled shape.
    const int32_t entry = m_latch + 2 * m_free;
    // Latch flag 1 and free flag 0 give 1; a free trailer gives 2 or 3 and gets its normal shape.
    // Without a coupled shape the normal one is used in every state.
    if (entry == 1 && m_hasCoupledShape)
        SetCollisionShape(m_coupledShape.Resolve());
    else
        RestoreCollisionShape();
}

void TrailerVehicle::ShowPart(int32_t part, bool visible)
{
    VehicleBody* const wrapped = GetWrapped();
    if (wrapped == nullptr || part < 0)
        return;
    VehicleMessage message;
    message.m_kind = kShowPartMessage;
    // The low 16 bits carry the part index and bit 16 the visibility: part 5 is sent as 0x10005 to
    // show it and as 0x5 to hide it.
    message.SetWord(1, (uint32_t(part) & 0xFFFFu) | (visible ? 0x10000u : 0u));
    wrapped->HandleMessage(message);
}

void TrailerVehicle::SetTowedInertia()
{
    // With an active physics body the inertia is left alone.
    if (GetPhysicsBody() != nullptr)
        return;
    PhysicsBody* const body = MainBodyOf(*this);
    const HandlingBlock* const handling = GetHandling();
    if (body == nullptr || handling == nullptr)
        return;
    // Both scales multiply each axis: a principal value of 1000 with scales 1.5 and 2 gives 3000.
    const float scale = handling->GetFloat(kInertiaScaleA) * handling->GetFloat(kInertiaScaleB);
    body->SetInertia(Vector4{handling->GetFloat(kInertiaValue) * scale, handling->GetFloat(kInertiaValue + 1) * scale,
                             handling->GetFloat(kInertiaValue + 2) * scale, 0.0f});
}

void TrailerVehicle::BecomeFree()
{
    ShowPart(m_couplerPart, true);
    // Must be set before the shape is chosen, or the coupled shape would stay on the body.
    m_free = 1;
    ChooseCollisionShape();
    m_delay = kRecoupleDelay;
}

void TrailerVehicle::Update(int32_t unused)
{
    if (m_delay > 0.0f)
    {
        m_delay -= kStep;
        // CanBeHitched compares the delay with exactly zero, so a small negative remainder would
        // block coupling for good.
        if (m_delay <= 0.0f)
            m_delay = 0.0f;
    }
    // A trailer let go while too fast to be freed is freed once it has slowed down.
    if (m_tractor == nullptr && m_free == 0)
    {
        Vector4 velocity;
        GetVelocity(velocity);
        // Speeds are compared squared: 150 m/s gives 22500 and frees the trailer, 250 m/s gives
        // 62500 and leaves it waiting. The recouple delay starts only at this point, and until
        // then m_free at 0 already refuses a coupling.
        if (velocity.Dot3(velocity) <= kMaxFreeingSquaredSpeed)
            BecomeFree();
    }
    WrappedVehicleBody::Update(unused);
}

void TrailerVehicle::Draw(RenderView& view)
{
    if (m_latch == 0)
    {
        const int32_t mode = GetAiMode();
        // Modes 2, 4 and 5 are kept. Any other mode set elsewhere lasts only until the next draw
        // while m_latch is 0.
        if (mode != 2 && mode != 4 && mode != 5)
            SetAiMode(kUnlatchedAiMode);
    }
    WrappedVehicleBody::Draw(view);
}

void TrailerVehicle::HandleMessage(VehicleMessage& message)
{
    switch (message.m_kind)
    {
    case EVehicleHitchMessage_IsTrailer:
        message.SetWord(1, 1);
        return;
    case EVehicleHitchMessage_Release:
        ReleaseFromTractor();
        return;
    case EVehicleHitchMessage_Partner:
    case EVehicleHitchMessage_Coupled:
        // Both kinds answer the tractor, which is null while uncoupled.
        SetMessageVehicle(message, m_tractor);
        return;
    case EVehicleHitchMessage_CanBeTowed:
        message.SetWord(1, 0);
        return;
    case EVehicleHitchMessage_ClearDelay:
        // Lets a free trailer be coupled again at once; one still waiting to slow down stays
        // refused through m_free.
        m_delay = 0.0f;
        return;
    default:
        WrappedVehicleBody::HandleMessage(message);
        return;
    }
}

void TrailerVehicle::Wreck()
{
    // The tractor lets go before the wrapped vehicle is wrecked; Explode and ReleaseLooseParts
    // keep the same order.
    ReleaseFromTractor();
    WrappedVehicleBody::Wreck();
}

void TrailerVehicle::Explode()
{
    ReleaseFromTractor();
    WrappedVehicleBody::Explode();
}

bool TrailerVehicle::ReleaseLooseParts(int32_t mode)
{
    ReleaseFromTractor();
    return WrappedVehicleBody::ReleaseLooseParts(mode);
}

// True when the other vehicle's main body position lies inside the box of this trailer's first
// collision shape. Later shapes in the set are not looked at, and a missing body or an empty set
// answers false.
bool TrailerVehicle::CanHitchTo(VehicleBody* other)
{
    const PhysicsBody* const body = MainBodyOf(*this);
    const ShapeSet* const shapes = body != nullptr ? body->GetShapeSet() : nullptr;
    const CollisionShape* const shape = shapes != nullptr && shapes->GetCount() > 0 ? shapes->GetShape(0) : nullptr;
    const PhysicsBody* const otherBody = other != nullptr ? MainBodyOf(*other) : nullptr;
    if (shape == nullptr || otherBody == nullptr)
        return false;
    // The shape's local matrix is applied first, then the body's; the inverse brings the other
    // body's position into the shape's own frame, where the box is aligned with the axes.
    Matrix44 shapeToWorld = Matrix44::Multiply(shape->GetLocalMatrix(), body->GetTransform());
    Matrix44 worldToShape;
    worldToShape.AssignAffineInverse(shapeToWorld);
    const Vector4 p = worldToShape.TransformPoint(otherBody->GetPosition());
    Vector4 halfExtents;
    shape->CopyDimensions(halfExtents);
    // Faces count as inside: with half extents 1, 1, 4 the point (0.5, -1, 3.9) passes and (1.1,
    // 0, 0) fails.
    return std::fabs(p.x) <= halfExtents.x && std::fabs(p.y) <= halfExtents.y && std::fabs(p.z) <= halfExtents.z;
}

// Gives the vehicle's matrix with the latch part's rest placement undone, or the plain vehicle
// matrix when there is no such part. A rest matrix that only shifts by 5 along z yields the
// vehicle's matrix shifted by -5 along its own z.
void TrailerVehicle::GetHitchMatrix(Matrix44& out) const
{
    GetMatrix(out);
    const VehicleDefinition* const definition = GetDefinition();
    const VehicleModelPart* const part =
        definition != nullptr && m_latchPart >= 0 ? definition->GetModel().GetPart(m_latchPart) : nullptr;
    if (part == nullptr)
        return;
    Matrix44 rest;
    for (int32_t row = 0; row < 4; ++row)
        rest.m_rows[row] = Vector4{part->m_matrix[row * 4], part->m_matrix[row * 4 + 1], part->m_matrix[row * 4 + 2],
                                   part->m_matrix[row * 4 + 3]};
    Matrix44 inverse;
    inverse.AssignAffineInverse(rest);
    out = Matrix44::Multiply(inverse, out);
}

bool TrailerVehicle::SetHitchLatched(bool on)
{
    // The stored flag runs opposite to the argument: on stores 0 and shows the latch part, off
    // stores 1 and hides it. The answer is true only when the state changed.
    const int32_t latch = on ? 0 : 1;
    if (m_latch == latch)
        return false;
    m_latch = latch;
    ShowPart(m_latchPart, on);
    ChooseCollisionShape();
    return true;
}

void TrailerVehicle::ApplyTowedControls(const VehicleControlRecord& record)
{
    VehicleControlRecord towed = record;
    // Cleared in a copy, so the caller's record keeps its burn-out value.
    towed.m_burnOut = 0.0f;
    if (VehicleBody* wrapped = GetWrapped())
        wrapped->ApplyControlRecord(towed);
}

void TrailerVehicle::RestartHitchDelay()
{
    // A delay that has run out stays at zero, so this never blocks a trailer that is ready to
    // couple.
    if (m_delay > 0.0f)
        m_delay = kRecoupleDelay;
}

void TrailerVehicle::OnHitched(VehicleBody* tractor)
{
    // Cleared before ChooseCollisionShape below, which can pick the coupled shape only with m_free
    // at 0.
    m_free = 0;
    m_tractor = tractor;
    VehicleBody* const wrapped = GetWrapped();
    if (m_couplerPart >= 0 && wrapped != nullptr)
    {
        SendPartFlag(*wrapped, kNeverSwingsMessage, kCouplerPartId, true);
        SendPartFlag(*wrapped, kNeverDetachesMessage, kCouplerPartId, true);
        ShowPart(m_couplerPart, false);
    }
    ChooseCollisionShape();
    SetTowedInertia();
    PlayHitchCue(*this);
    if (wrapped != nullptr)
        TellVehicle(*wrapped, EVehicleHitchMessage_ForbidPhysics);
}

void TrailerVehicle::OnUnhitched()
{
    // Cleared whatever the speed, because Update retries the freeing only when there is no
    // tractor.
    m_tractor = nullptr;
    Vector4 velocity;
    GetVelocity(velocity);
    // Above the limit the coupler stays hidden, m_free stays 0 and the collision shape is left as
    // it was.
    if (velocity.Dot3(velocity) <= kMaxFreeingSquaredSpeed)
        BecomeFree();
    SetTowedInertia();
    PlayUnhitchCue(*this);
    if (VehicleBody* wrapped = GetWrapped())
        TellVehicle(*wrapped, EVehicleHitchMessage_AllowPhysics);
}

namespace
{
void* ConstructTrailerVehicle(void* element)
{
    // Converted to VehicleBody* before it becomes void*, so the pointer must be read back as that
    // same type.
    return static_cast<VehicleBody*>(new (element) TrailerVehicle());
}
} // namespace

static const StaticRegistration s_registration{[] {
    // The pool needs the size and an in-place constructor, while the heap route below creates the
    // object itself; both use the same type id.
    VehiclePoolSet::RegisterPooledType(EVehicleObjectType_SpecialBody327, VehiclePoolSet::EPool_SpecialBodies,
                                       sizeof(TrailerVehicle), &ConstructTrailerVehicle);
    RegisterObjectType(&CreateOnHeap<TrailerVehicle, VehicleBody>, EVehicleObjectType_SpecialBody327);
}};
