#include "world/static/WorldProps.h"

#include "core/app/GameClock.h"
#include "core/app/WeaponFire.h"
#include "core/maths/Quaternion.h"
#include "core/maths/QuickRandom.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "physics/collision/Broadphase.h"
#include "physics/collision/PhysicsDataBlob.h"
#include "physics/collision/ShapeSet.h"
#include "physics/dynamics/ArticulationApi.h"
#include "physics/dynamics/JointFrame.h"
#include "physics/world/ContactReport.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsResult.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/world/PhysicsWorldService.h"
#include "world/InGameContactDecision.h"
#include "world/chunks/ChunkManager.h"
#include "render/core/RenderView.h"
#include "vehicles/VehicleDefinition.h"
#include "vehicles/bodies/VehicleBody.h"
#include "vehicles/bodies/VehicleEntityOwner.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"
#include "world/static/LinkedEffects.h"
#include "world/static/MainViewerArea.h"
#include "world/static/WorldInstanceLists.h"
#include "world/static/PortalVisibility.h"
#include "world/static/ViewCuller.h"

#include <cmath>

namespace
{
constexpr uint32_t kPropTableKey = 0;
/// The occluder mask of a prop: it stands outside.
constexpr uint32_t kOutsideRoomBit = 1;
constexpr float kActiveHysteresis = 1.05f;
constexpr float kInactiveHysteresis = 0.95f;
constexpr float kIdentityTolerance = 1e-4f;
/// The explosion of a model that blasts as it breaks.
constexpr float kBreakBlastStrength = 2.0f;
constexpr float kBreakBlastRadius = 8.5f;
constexpr uint32_t kBreakBlastUnused = 6;
constexpr uint32_t kBreakBlastSetting = 2;

Vector4 TransformPoint(const Vector4& p, const Matrix44& m)
{
    return {p.x * m.m_rows[0].x + p.y * m.m_rows[1].x + p.z * m.m_rows[2].x + m.m_rows[3].x,
            p.x * m.m_rows[0].y + p.y * m.m_rows[1].y + p.z * m.m_rows[2].y + m.m_rows[3].y,
            p.x * m.m_rows[0].z + p.y * m.m_rows[1].z + p.z * m.m_rows[2].z + m.m_rows[3].z, 1.0f};
}

Vector4 TransformDirection(const Vector4& d, const Matrix44& m)
{
    return {d.x * m.m_rows[0].x + d.y * m.m_rows[1].x + d.z * m.m_rows[2].x,
            d.x * m.m_rows[0].y + d.y * m.m_rows[1].y + d.z * m.m_rows[2].y,
            d.x * m.m_rows[0].z + d.y * m.m_rows[1].z + d.z * m.m_rows[2].z, 0.0f};
}

bool NearlyIdentity(const Matrix44& m)
{
    const Matrix44 identity = Matrix44::Identity();
    const float* a = &m.m_rows[0].x;
    const float* b = &identity.m_rows[0].x;
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a[i] - b[i]) > kIdentityTolerance)
            return false;
    return true;
}

void PlaceBody(PhysicsBody& body, const Matrix44& matrix)
{
    body.SetPositionAndOrientation(matrix.m_rows[3], Quaternion::FromMatrix(matrix));
}

/// The rotation that takes `from`'s axes to `to`'s, as an angular velocity over `ticks`.
Vector4 AngularVelocityBetween(const Matrix44& from, const Matrix44& to, float ticks)
{
    // Half the sum of the cross products of matching rows gives sin(angle) x axis for small turns.
    Vector4 sum{0.0f, 0.0f, 0.0f, 0.0f};
    for (int r = 0; r < 3; ++r)
        sum = sum.Add(from.m_rows[r].Cross(to.m_rows[r]));
    return sum.Scale3(0.5f / ticks);
}

/// The light gatherer (service 93), or the fixed ambient one when there is none.
const LightGatherer& PropLights()
{
    static const LightGatherer s_fixedAmbient;
    const auto* lights = GetService<LightGatherer>(EWorldService_LightGatherer);
    return lights != nullptr ? *lights : s_fixedAmbient;
}

/// A unit vector square to the unit axis.
Vector4 SquareTo(const Vector4& axis)
{
    const Vector4 other = std::fabs(axis.y) < 0.9f ? Vector4{0.0f, 1.0f, 0.0f, 0.0f} : Vector4{1.0f, 0.0f, 0.0f, 0.0f};
    Vector4 square = axis.Cross(other);
    square.SetNormalised3();
    return square;
}

float Uniform(float lo, float hi)
{
    return lo + NextRandomFloat() * (hi - lo);
}
} // namespace

static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<WorldProps>, EWorldService_WorldProps); }};

WorldProps::WorldProps()
{
    for (int32_t i = kDynamicPropCount - 1; i >= 0; --i)
    {
        m_props[i].m_next = m_freeHead;
        m_freeHead = &m_props[i];
    }
}

WorldProps::~WorldProps()
{
    while (m_activeHead != nullptr)
        ReleaseProp({m_activeHead, m_activeHead->m_serial}, true);
    if (m_registered)
        if (auto* tables = GetService<ChunkManager>(EService_PropChunkManager))
            tables->RemoveListener(this);
}

void WorldProps::Enter()
{
    while (m_activeHead != nullptr)
        ReleaseProp({m_activeHead, m_activeHead->m_serial}, true);
    m_damage.Clear();
    if (!m_registered)
        if (auto* tables = GetService<ChunkManager>(EService_PropChunkManager))
            m_registered = tables->SetListener(this, kPropTableKey);
}

PhysicsWorld* WorldProps::GetPhysicsWorld() const
{
    if (m_physicsWorldSet)
        return m_physicsWorld;
    auto* const physics = GetService<PhysicsWorldService>(kPhysicsWorldServiceNumber);
    return physics != nullptr ? physics->GetWorld() : nullptr;
}

void WorldProps::AddModelTable(const DataBounds& table)
{
    if (m_extraTableCount < kMaxExtraTables)
        m_extraTables[m_extraTableCount++] = table;
}

bool WorldProps::GetModelDescription(uint32_t modelId, PropDescription& out) const
{
    const uint32_t tableId = modelId >> 16;
    const auto tryTable = [&](const DataBounds& data) {
        uint32_t id = 0;
        return data.ReadU32(0, id) && id == tableId && DescribePropModel(data, modelId, out);
    };
    for (uint32_t i = 0; i < m_extraTableCount; ++i)
        if (tryTable(m_extraTables[i]))
            return true;
    if (const auto* tables = GetService<ChunkManager>(EService_PropChunkManager))
        for (uint32_t h = 0; h < tables->HandlerCount(); ++h)
            if (const ChunkHandler* handler = tables->Handler(h); handler != nullptr && handler->HasData())
                if (tryTable(handler->Data()))
                    return true;
    return false;
}

void WorldProps::Unlink(Prop* prop)
{
    if (prop->m_previous != nullptr)
        prop->m_previous->m_next = prop->m_next;
    else
        m_activeHead = prop->m_next;
    if (prop->m_next != nullptr)
        prop->m_next->m_previous = prop->m_previous;
    else
        m_activeTail = prop->m_previous;
    prop->m_previous = nullptr;
    prop->m_next = nullptr;
}

void WorldProps::LinkHead(Prop* prop)
{
    prop->m_previous = nullptr;
    prop->m_next = m_activeHead;
    if (m_activeHead != nullptr)
        m_activeHead->m_previous = prop;
    else
        m_activeTail = prop;
    m_activeHead = prop;
}

void WorldProps::LinkTail(Prop* prop)
{
    prop->m_next = nullptr;
    prop->m_previous = m_activeTail;
    if (m_activeTail != nullptr)
        m_activeTail->m_next = prop;
    else
        m_activeHead = prop;
    m_activeTail = prop;
}

int32_t WorldProps::GetActiveCount() const
{
    int32_t count = 0;
    for (const Prop* p = m_activeHead; p != nullptr; p = p->m_next)
        ++count;
    return count;
}

const void* WorldProps::GetPropSlot(int32_t index) const
{
    if (index < 0 || index >= kDynamicPropCount || !m_props[index].m_inUse)
        return nullptr;
    return &m_props[index];
}

bool WorldProps::IsValid(const PropHandle& handle) const
{
    return handle.m_prop != nullptr && handle.m_prop->m_inUse && handle.m_prop->m_serial == handle.m_serial;
}

bool WorldProps::GetPropState(const PropHandle& handle, PropState& out) const
{
    if (!IsValid(handle))
        return false;
    const Prop& prop = *handle.m_prop;
    out.m_matrix = GetMatrix(prop);
    out.m_bodyRelative = prop.m_description.m_toBody;
    out.m_inverseBodyRelative = prop.m_description.m_fromBody;
    out.m_modelId = prop.m_description.m_modelId;
    out.m_ticksSinceMove = prop.m_ticksSinceMove;
    return true;
}

ShapeSet* WorldProps::FindShapeSet(const PropDescription& model) const
{
    PhysicsWorld* const world = GetPhysicsWorld();
    if (!model.HasBody() || world == nullptr || world->m_broadphase == nullptr)
        return nullptr;
    PhysicsDataBlob* const blob = world->m_broadphase->m_blobSlots.GetBlob(int32_t(model.m_modelId >> 16));
    return blob != nullptr ? blob->GetShapeSet(model.m_shape) : nullptr;
}

PhysicsBody* WorldProps::MakeBody(const PropDescription& model, const Matrix44& bodyMatrix,
                                  const Vector4& linearPerTick, const Vector4& angularPerTick)
{
    if (!model.HasBody())
        return nullptr;
    PhysicsWorld* const world = GetPhysicsWorld();
    ShapeSet* const shapes = FindShapeSet(model);
    if (world == nullptr || shapes == nullptr)
        return nullptr;
    PhysicsBody* body = nullptr;
    if (world->AddBody(shapes, bodyMatrix.m_rows[3], Quaternion::FromMatrix(bodyMatrix), body) != EPhysicsResult_Success ||
        body == nullptr)
        return nullptr;
    body->SetMass(model.m_mass);
    body->SetInertia(model.m_inertiaPerMass.Scale3(model.m_mass));
    body->SetLinearVelocity(linearPerTick.Scale3(kTicksPerSecond));
    body->SetAngularVelocity(angularPerTick.Scale3(kTicksPerSecond));
    return body;
}

void WorldProps::ApplyOverride(Prop& prop, const PhysicsOverride& override, bool tellOwner)
{
    prop.m_movedMatrix = prop.m_matrix;
    prop.m_ticksSinceMove = 0;
    prop.m_description.ApplyOverride(override);
    if (PhysicsBody* const body = prop.m_body)
    {
        PlaceBody(*body, prop.m_matrix);
        if (prop.m_description.HasFlag(EPropPhysicsFlag_Hittable))
        {
            body->SetCollisionGroup(kLooseGroup);
            body->SetFlags(body->GetFlags() ^ kFrozenFlagToggle);
            if (prop.m_description.HasFlag(EPropPhysicsFlag_Kinematic))
                body->Unfreeze();
            else
                body->Freeze();
            body->SetOwnerKind(reinterpret_cast<intptr_t>(&prop));
        }
        else
        {
            body->MakeImmovable();
            body->SetCollisionGroup(0);
            body->SetFlags(0x1FF);
            body->SetOwnerKind(0);
        }
        body->SetMass(prop.m_description.m_mass);
    }
    if (tellOwner && prop.m_owner != nullptr)
        prop.m_owner->OnOverrideApplied(&prop, prop.m_serial, override, prop.m_ownerContext);
}

PropHandle WorldProps::CreateProp(const PropSpawnParams& params)
{
    const bool disposable = (params.m_flags & PropSpawnParams::kFlagDisposable) != 0;
    if (m_freeHead == nullptr)
    {
        if (disposable || m_activeTail == nullptr || (m_activeTail->m_flags & Prop::kFlagDisposable) == 0)
            return PropHandle::Null();
        ReleaseProp({m_activeTail, m_activeTail->m_serial}, true);
    }
    PropDescription model;
    if (!GetModelDescription(params.m_modelId, model))
        return PropHandle::Null();
    model.ApplyOverride(params.m_override);
    const Matrix44 bodyMatrix = Matrix44::Multiply(model.m_fromBody, params.m_matrix);
    PhysicsBody* body = nullptr;
    if (model.HasBody())
    {
        body = MakeBody(model, bodyMatrix, params.m_linearVelocity, params.m_angularVelocity);
        if (body == nullptr)
            return PropHandle::Null();
    }
    Prop* const prop = m_freeHead;
    m_freeHead = prop->m_next;
    if (disposable)
        LinkTail(prop);
    else
        LinkHead(prop);
    prop->m_inUse = true;
    prop->m_matrix = bodyMatrix;
    prop->m_previousMatrix = bodyMatrix;
    prop->m_movedMatrix = bodyMatrix;
    prop->m_linearVelocity = params.m_linearVelocity;
    prop->m_angularVelocity = params.m_angularVelocity;
    prop->m_flags = uint8_t(Prop::kFlagActive | (disposable ? Prop::kFlagDisposable : 0));
    prop->m_source = params.m_source;
    prop->m_body = body;
    prop->m_range = -1.0f;
    prop->m_radius = BoundingRadius(model);
    prop->m_ticksSinceMove = 1;
    prop->m_description = model;
    prop->m_owner = params.m_owner;
    prop->m_ownerContext = params.m_ownerContext;
    ApplyOverride(*prop, params.m_override, true);
    prop->m_effects = AttachedEffects{};
    LinkedEffects::OfModel(model.m_modelId).StartWithObject(params.m_matrix, prop->m_effects);
    if (prop->m_owner != nullptr)
        prop->m_owner->OnCreated(prop, prop->m_serial, prop->m_ownerContext);
    return {prop, prop->m_serial};
}

void WorldProps::ReleaseProp(const PropHandle& handle, bool notify)
{
    if (!IsValid(handle))
        return;
    Prop* const prop = handle.m_prop;
    PropOwner* const owner = prop->m_owner;
    prop->m_owner = nullptr;
    if (notify && owner != nullptr)
        owner->OnReleased(prop, prop->m_serial, prop->m_ownerContext);
    KillAttachedEffects(prop->m_effects);
    if (prop->m_body != nullptr)
    {
        if (PhysicsWorld* const world = GetPhysicsWorld())
            world->RemoveBody(prop->m_body);
        prop->m_body = nullptr;
    }
    ++prop->m_serial;
    prop->m_inUse = false;
    prop->m_flags = 0;
    Unlink(prop);
    prop->m_next = m_freeHead;
    m_freeHead = prop;
}

void WorldProps::ReleasePropsOfSource(uint32_t source)
{
    for (Prop* p = m_activeHead; p != nullptr;)
    {
        Prop* const next = p->m_next;
        if (p->m_source == source)
            ReleaseProp({p, p->m_serial}, true);
        p = next;
    }
}

void WorldProps::MoveProp(const PropHandle& handle, const Matrix44& matrix)
{
    if (!IsValid(handle))
        return;
    Prop& prop = *handle.m_prop;
    if (prop.m_ticksSinceMove < 1)
        return;
    const float ticks = float(prop.m_ticksSinceMove);
    prop.m_linearVelocity = matrix.m_rows[3].Subtract(prop.m_movedMatrix.m_rows[3]).Scale3(1.0f / ticks);
    prop.m_angularVelocity = AngularVelocityBetween(prop.m_movedMatrix, matrix, ticks);
    prop.m_matrix = matrix;
    prop.m_movedMatrix = matrix;
    if (prop.m_body != nullptr)
    {
        prop.m_body->SetLinearVelocity(prop.m_linearVelocity.Scale3(kTicksPerSecond));
        prop.m_body->SetAngularVelocity(prop.m_angularVelocity.Scale3(kTicksPerSecond));
    }
    prop.m_ticksSinceMove = 0;
}

void WorldProps::SetPropState(const PropHandle& handle, const Matrix44& matrix, const Vector4& linear,
                              const Vector4& angular)
{
    if (!IsValid(handle))
        return;
    Prop& prop = *handle.m_prop;
    prop.m_matrix = matrix;
    prop.m_movedMatrix = matrix;
    prop.m_linearVelocity = linear.Scale3(1.0f / kTicksPerSecond);
    prop.m_angularVelocity = angular.Scale3(1.0f / kTicksPerSecond);
    if (prop.m_body != nullptr)
    {
        PlaceBody(*prop.m_body, matrix);
        prop.m_body->SetLinearVelocity(linear);
        prop.m_body->SetAngularVelocity(angular);
    }
    prop.m_ticksSinceMove = 0;
}

void WorldProps::SetPropRange(const PropHandle& handle, float range)
{
    if (IsValid(handle))
        handle.m_prop->m_range = range;
}

Matrix44 WorldProps::GetMatrix(const Prop& prop) const
{
    return prop.m_body != nullptr ? prop.m_body->GetTransform() : prop.m_matrix;
}

bool WorldProps::VisitPropsInSphere(const Vector4& centre, float radius, PropVisitor& visitor)
{
    for (Prop* p = m_activeHead; p != nullptr; p = p->m_next)
    {
        const Vector4 d = p->m_matrix.m_rows[3].Subtract(centre);
        const float squared = d.Dot3(d);
        if (squared < radius * radius && !visitor.Visit(p, p->m_serial, squared))
            return false;
    }
    return true;
}

void WorldProps::Update()
{
    // Bodies live as far around the main stream viewer as the instance lists and animators keep theirs.
    const MainViewerArea area = MainViewerArea::Get();
    Update({area.m_x, 0.0f, area.m_z, 1.0f}, area.m_radiusSquared);
}

void WorldProps::Deactivate(Prop& prop)
{
    if (prop.m_body != nullptr)
    {
        prop.m_savedGroup = uint8_t(prop.m_body->GetCollisionGroup());
        if (PhysicsWorld* const world = GetPhysicsWorld())
            world->RemoveBody(prop.m_body);
        prop.m_body = nullptr;
    }
    prop.m_flags = uint8_t(prop.m_flags & ~Prop::kFlagActive);
}

void WorldProps::Activate(Prop& prop)
{
    if (prop.m_description.HasBody())
    {
        prop.m_body = MakeBody(prop.m_description, prop.m_matrix, prop.m_linearVelocity, prop.m_angularVelocity);
        if (prop.m_body != nullptr)
        {
            ApplyOverride(prop, prop.m_description.m_override, false);
            prop.m_body->SetCollisionGroup(prop.m_savedGroup);
        }
    }
    // Set even without a body: every use of the body checks it.
    prop.m_flags = uint8_t(prop.m_flags | Prop::kFlagActive);
}

void WorldProps::Update(const Vector4& viewer, float viewerRadiusSquared)
{
    for (Prop* p = m_activeHead; p != nullptr; p = p->m_next)
    {
        Prop& prop = *p;
        ++prop.m_ticksSinceMove;
        prop.m_previousMatrix = prop.m_matrix;
        const bool active = (prop.m_flags & Prop::kFlagActive) != 0;
        if (active && prop.m_description.HasFlag(EPropPhysicsFlag_Kinematic))
        {
            if (prop.m_description.HasFlag(EPropPhysicsFlag_Hittable) && prop.m_body != nullptr)
            {
                prop.m_matrix = prop.m_body->GetTransform();
            }
            else if (!prop.m_description.HasFlag(EPropPhysicsFlag_Hittable))
            {
                prop.m_matrix.m_rows[3] = prop.m_matrix.m_rows[3].Add(prop.m_linearVelocity.Scale3(1.0f));
                prop.m_matrix.m_rows[3].w = 1.0f;
                for (int r = 0; r < 3; ++r)
                    prop.m_matrix.m_rows[r] = prop.m_matrix.m_rows[r].Add(prop.m_angularVelocity.Cross(prop.m_matrix.m_rows[r]));
                if (prop.m_body != nullptr)
                {
                    PlaceBody(*prop.m_body, prop.m_matrix);
                    prop.m_body->SetLinearVelocity(prop.m_linearVelocity.Scale3(kTicksPerSecond));
                    prop.m_body->SetAngularVelocity(prop.m_angularVelocity.Scale3(kTicksPerSecond));
                }
            }
        }
        if (prop.m_effects.m_count > 0)
            FollowAttachedEffects(prop.m_effects, Matrix44::Multiply(prop.m_description.m_toBody, prop.m_matrix));
        const float dx = prop.m_matrix.m_rows[3].x - viewer.x;
        const float dz = prop.m_matrix.m_rows[3].z - viewer.z;
        const float d = dx * dx + dz * dz;
        if (active && !(d < kActiveHysteresis * viewerRadiusSquared))
            Deactivate(prop);
        else if (!active && d < kInactiveHysteresis * viewerRadiusSquared)
            Activate(prop);
    }
}

void WorldProps::OnResourceEvent(const ResourceEvent& event, uint32_t /*key*/)
{
    if (event.m_event != ResourceEvent::EEvent_Detached || event.m_handler == nullptr || !event.m_handler->HasData())
        return;
    uint32_t tableId = 0;
    if (!event.m_handler->Data().ReadU32(0, tableId))
        return;
    for (Prop* p = m_activeHead; p != nullptr;)
    {
        Prop* const next = p->m_next;
        if (p->m_description.m_modelId >> 16 == tableId)
            ReleaseProp({p, p->m_serial}, true);
        p = next;
    }
}

bool WorldProps::SetHitListener(WorldHitListener* listener, uint32_t context)
{
    for (uint32_t i = 0; i < m_listenerCount; ++i)
    {
        if (m_listeners[i].m_listener == listener)
        {
            m_listeners[i].m_context = context;
            return true;
        }
    }
    if (m_listenerCount >= kMaxHitListeners)
        return false;
    m_listeners[m_listenerCount++] = {listener, context};
    return true;
}

void WorldProps::RemoveHitListener(WorldHitListener* listener)
{
    for (uint32_t i = 0; i < m_listenerCount; ++i)
    {
        if (m_listeners[i].m_listener == listener)
        {
            for (uint32_t j = i + 1; j < m_listenerCount; ++j)
                m_listeners[j - 1] = m_listeners[j];
            --m_listenerCount;
            return;
        }
    }
}

void WorldProps::NotifyHit(uint32_t kind, const PropImpact& impact, const PropHitTarget& target)
{
    WorldHitEvent event;
    event.m_kind = kind;
    event.m_impact = impact;
    event.m_target = target;
    for (uint32_t i = 0; i < m_listenerCount; ++i)
        m_listeners[i].m_listener->OnWorldHit(event, m_listeners[i].m_context);
}

void WorldProps::CarryOut(EPropHitAction action, const PropDescription& model, const Matrix44& matrix,
                          PropImpact& impact, uint32_t source, PhysicsBody* existing)
{
    auto* const lists = GetService<WorldInstanceLists>(EWorldService_WorldInstanceLists);
    const Vector4 zero{0.0f, 0.0f, 0.0f, 0.0f};
    const auto handOver = [&](uint32_t kind, PhysicsBody* body, uint32_t modelId, const Matrix44& at,
                              const Vector4& linear, const Vector4& angular,
                              const Matrix44& bodyRelative = Matrix44::Identity(),
                              Articulation* articulation = nullptr) {
        WorldInstancePiece piece;
        piece.m_bodyRelative = bodyRelative;
        piece.m_kind = kind;
        piece.m_body = body;
        piece.m_articulation = articulation;
        piece.m_modelId = modelId;
        piece.m_source = source;
        piece.m_override = model.m_override;
        piece.m_matrix = at;
        piece.m_linearVelocity = linear;
        piece.m_angularVelocity = angular;
        if (lists != nullptr)
            lists->AddPiece(piece);
    };
    const auto push = [&](PhysicsBody& body) {
        body.ApplyImpulseAtPoint(impact.m_impulse.Scale3(PropPhysics::kImpactImpulseFactor), impact.m_contactOffset);
    };
    const auto unchanged = [&]() {
        impact.m_result = EPropHitResult_Nothing;
        impact.m_continues = 1;
    };

    if (action == EPropHitAction_None)
        return;
    // A hit past the threshold starts the model's one-shot effects, whatever it does next.
    LinkedEffects::OfModel(model.m_modelId).StartOneShots(matrix);
    switch (action)
    {
    case EPropHitAction_None:
    case EPropHitAction_EffectsOnly:
        return;
    case EPropHitAction_FreeBentBody:
        if (existing != nullptr)
        {
            existing->Unfreeze();
            existing->SetCollisionGroup(kLooseGroup);
            existing->SetFlags(existing->GetFlags() ^ kLooseFlagToggle);
            existing->SetOwnerKind(0);
        }
        return;
    case EPropHitAction_ReleaseHinged:
    case EPropHitAction_Loose:
    {
        const Matrix44 at = existing != nullptr ? existing->GetTransform() : Matrix44::Multiply(model.m_fromBody, matrix);
        if (existing != nullptr)
            if (PhysicsWorld* const world = GetPhysicsWorld())
                world->RemoveBody(existing);
        PhysicsBody* const body = MakeBody(model, at, zero, zero);
        if (body == nullptr)
            return unchanged();
        body->SetCollisionGroup(kLooseGroup);
        body->SetFlags(body->GetFlags() ^ kLooseFlagToggle);
        push(*body);
        handOver(0, body, model.m_modelId, at, zero, zero, model.m_toBody);
        return;
    }
    case EPropHitAction_Bend:
    case EPropHitAction_Hinge:
    {
        const Matrix44 placement = Matrix44::Multiply(model.m_fromBody, matrix);
        PhysicsBody* body = existing;
        if (body == nullptr)
        {
            body = MakeBody(model, placement, zero, zero);
            if (body == nullptr)
                return unchanged();
            body->SetFlags(body->GetFlags() ^ kFrozenFlagToggle);
            if (action == EPropHitAction_Bend)
            {
                body->Freeze();
                body->SetCollisionGroup(0);
            }
            else
            {
                body->SetCollisionGroup(kLooseGroup);
            }
            // The piece keeps the hinge's articulation, to take it down before its body.
            Articulation* const hinge = action == EPropHitAction_Hinge ? HingeBody(*body, model, matrix) : nullptr;
            handOver(0, body, model.m_modelId, placement, zero, zero, model.m_toBody, hinge);
        }
        if (action == EPropHitAction_Bend)
        {
            const Vector4 pivot = TransformPoint(model.m_joint.m_pivot, matrix);
            const Vector4 axis = TransformDirection(model.m_joint.m_axis, matrix);
            const Matrix44 bent =
                BendPropMatrix(placement, body->GetTransform(), pivot, axis, PropBendStep(impact.m_impulse));
            PlaceBody(*body, bent);
        }
        return;
    }
    case EPropHitAction_Shatter:
    {
        if (existing != nullptr)
            if (PhysicsWorld* const world = GetPhysicsWorld())
                world->RemoveBody(existing);
        const float s = impact.m_impulse.Length3();
        for (uint32_t i = 0; i < model.m_pieceCount; ++i)
        {
            PropPiece piece;
            if (!model.GetPiece(i, piece))
                break;
            const Matrix44 at = Matrix44::Multiply(piece.m_matrix, matrix);
            LinkedEffects::OfModel(piece.m_modelId).StartOneShots(at);
            if (piece.m_shape == PropModelTable::kNoShape)
            {
                if (piece.m_static)
                {
                    handOver(2, nullptr, piece.m_modelId, at, zero, zero);
                    continue;
                }
                const float side = PropPhysics::kScatterSide * s;
                const float spin = PropPhysics::kScatterSpin * s;
                const Vector4 linear = impact.m_impulse.Scale3(PropPhysics::kScatterAlong)
                                           .Add({Uniform(-side, side), PropPhysics::kScatterLift + Uniform(-side, side),
                                                 Uniform(-side, side), 0.0f});
                const Vector4 angular{Uniform(-spin, spin), Uniform(-spin, spin), Uniform(-spin, spin), 0.0f};
                handOver(1, nullptr, piece.m_modelId, at, linear, angular);
                continue;
            }
            PropDescription pieceModel = model;
            pieceModel.m_modelId = (model.m_modelId & 0xFFFF0000u) | (piece.m_modelId & 0xFFFFu);
            pieceModel.m_shape = piece.m_shape;
            pieceModel.m_mass = piece.m_mass;
            pieceModel.m_inertiaPerMass = piece.m_inertia;
            PhysicsBody* const body = MakeBody(pieceModel, at, zero, zero);
            if (body == nullptr)
                continue;
            body->SetCollisionGroup(piece.m_kind == 3 ? kLooseGroup : kPieceGroup);
            body->SetFlags(body->GetFlags() ^ kLooseFlagToggle);
            if (piece.m_static)
            {
                body->Freeze();
                body->SetCollisionGroup(0);
            }
            else
            {
                push(*body);
            }
            handOver(0, body, piece.m_modelId, at, zero, zero);
        }
        // Some models go off as they break.
        if (model.HasFlag(EPropPhysicsFlag_BlastOnBreak))
            if (auto* const weapons = GetService<WeaponFire>(EWorldService_WeaponFire))
                weapons->Explode(matrix.m_rows[3], kBreakBlastStrength, kBreakBlastRadius, kBreakBlastUnused,
                                 kBreakBlastSetting, nullptr);
        return;
    }
    }
}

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

bool WorldProps::HitInstance(VisibilitySet& set, uint32_t index, PropImpact& impact)
{
    const InstanceBlock& block = set.GetBlock();
    PropDescription model;
    if (!GetModelDescription(block.GetPlacement(index).GetModelId(), model))
        return false;
    Matrix44 matrix;
    WorldProp::GetMatrix(block.GetPlacement(index), matrix);
    const EPropHitAction action = DecidePropHit(model, impact, &block.GetPlacement(index), false, m_damage);
    CarryOut(action, model, matrix, impact, set.GetId(), nullptr);
    return impact.m_result != EPropHitResult_Nothing;
}

PropImpact WorldProps::OnHit(const PropHitTarget& target, const PropImpact& impact)
{
    PropImpact result = impact;
    result.m_result = EPropHitResult_Nothing;
    result.m_continues = 1;
    switch (target.m_kind)
    {
    case PropHitTarget::EKind_StaticInstance:
    {
        VisibilitySet* const set = FindSetOfBlock(target.m_object);
        const uint32_t index = target.m_index;
        if (set == nullptr || index >= set->GetInstanceCount() || set->IsActivated(index) || !set->IsPropIndex(index))
            break;
        if (!HitInstance(*set, index, result))
            break;
        set->SetActivated(index, true);
        NotifyHit(0, result, target);
        const InstanceBlock& block = set->GetBlock();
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
        const uint32_t serial = prop->m_serial;
        if (prop->m_owner != nullptr && !prop->m_owner->AllowHit(prop, serial, result, prop->m_ownerContext))
            break;
        const PropDescription model = prop->m_description;
        const Matrix44 matrix = Matrix44::Multiply(model.m_toBody, GetMatrix(*prop));
        const EPropHitAction action = DecidePropHit(model, result, prop, false, m_damage);
        if (action == EPropHitAction_None)
            break;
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
            prop->m_body = nullptr;
        }
        CarryOut(action, model, matrix, result, prop->m_source, nullptr);
        NotifyHit(2, result, target);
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
    if (lists == nullptr || piece == nullptr || !lists->HoldsPiece(piece) || piece->m_body == nullptr)
        return;
    PropDescription model;
    if (!GetModelDescription(piece->m_modelId, model))
        return;
    model.ApplyOverride(piece->m_override);
    const Matrix44 matrix = Matrix44::Multiply(piece->m_bodyRelative, piece->m_body->GetTransform());
    const EPropHitAction action = DecidePropHit(model, impact, piece, true, m_damage);
    if (action == EPropHitAction_None)
        return;
    const uint32_t source = piece->m_source;
    PhysicsBody* existing = piece->m_body;
    // What replaces the piece's body takes its place in the lists.
    if (action == EPropHitAction_Loose || action == EPropHitAction_ReleaseHinged || action == EPropHitAction_Shatter)
    {
        lists->ReleasePiece(piece);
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
    own.m_modelId = placement.GetModelId();
    own.m_source = set.GetId();
    if (NearlyIdentity(params.m_matrix))
        WorldProp::GetMatrix(placement, own.m_matrix);
    const PropHandle handle = CreateProp(own);
    if (!handle.IsNull())
        set.SetActivated(index, true);
    return handle;
}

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
    if (!IsPropKind(refs[0].m_kind) && !IsPropKind(refs[1].m_kind))
        return EContactDecision_Respond;
    float sum = 0.0f;
    bool forced = false;
    Vector4 pointVelocity[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        if (bodies[i] == nullptr || !bodies[i]->IsDynamic())
            continue;
        PropPushWeight weight;
        if (const VehicleBody* const vehicle = VehicleOfPhysicsBody(bodies[i]))
        {
            const VehicleDefinition* const definition = vehicle->GetDefinition();
            weight = PropPushWeight::OfVehicle(definition != nullptr ? definition->GetVehicleClass() : 0,
                                               vehicle->GetPhysicsLevel());
        }
        forced = forced || weight.m_forced;
        pointVelocity[i] = bodies[i]->GetPointVelocity(halves[i]->m_lever);
        sum += pointVelocity[i].Length3() * bodies[i]->GetMass() * weight.m_factor;
    }
    const float strength = sum / PropPhysics::kImpulseScale;
    bool dropped = false;
    for (int i = 0; i < 2; ++i)
    {
        if (!IsPropKind(refs[i].m_kind))
            continue;
        PropImpact impact;
        impact.m_impulse = pointVelocity[1 - i];
        impact.m_contactOffset = halves[i]->m_lever;
        impact.m_strength = strength;
        impact.m_sourceBody = bodies[1 - i];
        impact.m_forced = forced ? 1 : 0;
        impact.m_noBend = forced ? 1 : 0;
        const PropHitTarget target{refs[i].m_kind, refs[i].m_first, refs[i].m_second};
        if (OnHit(target, impact).m_continues == 0)
            dropped = true;
    }
    return dropped ? EContactDecision_Ignore : EContactDecision_Respond;
}

float WorldProps::BoundingRadius(const PropDescription& model) const
{
    // The body's shapes reach this far from the body, which lies this far from the model's origin.
    const ShapeSet* const shapes = FindShapeSet(model);
    if (shapes == nullptr)
        return kDefaultRadius;
    return shapes->GetBoundRadius() + model.m_toBody.m_rows[3].Length3();
}

Articulation* WorldProps::HingeBody(PhysicsBody& body, const PropDescription& model, const Matrix44& matrix)
{
    PhysicsWorld* const world = GetPhysicsWorld();
    // The joint in world axes (the model's at `matrix`) and in the body's (model = toBody x body).
    Vector4 axis = model.m_joint.m_axis;
    axis.w = 0.0f;
    // Without a joint direction the body stays free: no articulation is taken for it.
    Articulation* articulation = nullptr;
    if (!model.m_hasJoint || world == nullptr || !(axis.Dot3(axis) >= 1e-12f) ||
        CreateArticulation(*world, &body, articulation) != EPhysicsResult_Success)
        return nullptr;
    axis.SetNormalised3();
    const Vector4 reference = SquareTo(axis);
    Vector4 pivot = model.m_joint.m_pivot;
    pivot.w = 1.0f;
    AddArticulationLinkUnchecked(articulation, TransformPoint(pivot, matrix), TransformDirection(axis, matrix),
                                 TransformDirection(reference, matrix), TransformPoint(pivot, model.m_toBody),
                                 TransformDirection(axis, model.m_toBody),
                                 TransformDirection(reference, model.m_toBody), EJointType_Hinge);
    SetJointLowerLimit(&body, model.m_joint.m_lowerLimit);
    SetJointUpperLimit(&body, model.m_joint.m_upperLimit);
    return articulation;
}

void WorldProps::Draw(const Matrix44& camera, RenderView& view)
{
    if (m_activeHead == nullptr)
        return;
    ViewCuller culler;
    culler.SetupFromCamera(camera, view);
    const GameClock* const clock = GameClock::Get();
    const float fraction = clock != nullptr ? clock->m_interpolationFraction : 1.0f;
    const LightGatherer& lights = PropLights();
    for (const Prop* p = m_activeHead; p != nullptr; p = p->m_next)
    {
        const Prop& prop = *p;
        Matrix44 world;
        for (int r = 0; r < 4; ++r)
            world.m_rows[r] = prop.m_previousMatrix.m_rows[r].Add(
                prop.m_matrix.m_rows[r].Subtract(prop.m_previousMatrix.m_rows[r]).Scale(fraction));
        if (prop.m_description.HasBody())
            world = Matrix44::Multiply(prop.m_description.m_toBody, world);
        // Without a range of its own a prop is seen as far as an object of its size.
        const float range = prop.m_range >= 0.0f ? prop.m_range : ViewCuller::PickLodRange(2.0f * prop.m_radius);
        uint32_t flags = 0;
        float distance = 0.0f;
        const Vector4 centre = world.m_rows[3].Subtract(culler.GetEye());
        if (!culler.TestSphere(Vector4{centre.x, centre.y, centre.z, 0.0f}, prop.m_radius, range, flags, distance))
            continue;
        DrawRequest request{};
        request.m_world = world;
        request.m_handle = prop.m_description.m_modelId;
        request.m_occluderMask = kOutsideRoomBit;
        request.m_instanceDepth = distance;
        request.m_flags = flags;
        request.m_alpha = 1.0f;
        DrawLightInstance light;
        lights.FillInstanceLighting(world.m_rows[3], light);
        view.DrawModelLit(request, light);
    }
}
