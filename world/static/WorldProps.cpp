/*
 * Keeps a fixed pool of movable world props, gives those near the viewer a physics body, and draws
 * them between ticks. CreateProp takes a slot from the free list and links it into the active
 * list; ReleaseProp puts it back and raises the slot's serial, so older handles stop matching.
 * Once per tick Update saves the last matrix, advances the moving props and adds or removes bodies
 * by distance, and Draw then blends the saved matrix with the new one. Stored velocities are per
 * tick and are scaled by kTicksPerSecond on their way to a body. Models are described by tables,
 * and when a chunk table is detached the props of that table are released.
 */
#include "world/static/WorldProps.h"

#include "core/app/timing/GameClock.h"
#include "core/maths/Quaternion.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "physics/collision/Broadphase.h"
#include "physics/collision/PhysicsDataBlob.h"
#include "physics/collision/ShapeSet.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsResult.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/world/PhysicsWorldService.h"
#include "world/chunks/ChunkManager.h"
#include "render/core/RenderView.h"
#include "world/seams/PresentationSeams.h"
#include "world/seams/SimulationSeams.h"
#include "world/static/LinkedEffects.h"
#include "world/static/MainViewerArea.h"
#include "world/static/ViewCuller.h"

namespace
{
constexpr uint32_t kPropTableKey = 0;
/// The occluder mask of a prop: it stands outside.
constexpr uint32_t kOutsideRoomBit = 1;
// Both factors scale a squared distance, so the gap between them is smaller than it looks. With a
// radius of 100 (squared 10000) a prop goes inactive from 10500, about 102.5 away, and comes back
// below 9500, about 97.5 away. Without the gap a prop on the edge could gain and lose its body
// every tick.
constexpr float kActiveHysteresis = 1.05f;
constexpr float kInactiveHysteresis = 0.95f;

/// The rotation that takes `from`'s axes to `to`'s, as an angular velocity over `ticks`.
Vector4 AngularVelocityBetween(const Matrix44& from, const Matrix44& to, float ticks)
{
    // Half the sum of the cross products of matching rows gives sin(angle) x axis for small turns.
    Vector4 sum{0.0f, 0.0f, 0.0f, 0.0f};
    // For a pure turn the three products add up to 2 sin(angle) along the axis. A turn of 0.1
    // radians about z sums to about 0.2, which over 2 ticks gives about 0.05 per tick.
    for (int r = 0; r < 3; ++r)
        sum = sum.Add(from.m_rows[r].Cross(to.m_rows[r]));
    return sum.Scale3(0.5f / ticks);
}

/// The light gatherer (service 93), or the fixed ambient one when there is none.
const LightGatherer& PropLights()
{
    // Static, so the reference handed back stays good after the call returns.
    static const LightGatherer s_fixedAmbient;
    const auto* lights = GetService<LightGatherer>(EWorldService_LightGatherer);
    return lights != nullptr ? *lights : s_fixedAmbient;
}
} // namespace

void WorldProps::PlaceBody(PhysicsBody& body, const Matrix44& matrix)
{
    body.SetPositionAndOrientation(matrix.m_rows[3], Quaternion::FromMatrix(matrix));
}

static const StaticRegistration s_registration{
    [] { RegisterService(&CreateOnHeap<WorldProps>, EWorldService_WorldProps); }};

// Fills the free list from the last slot down, so slot 0 ends up at its head and is the first one
// handed out.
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
    // Each release unlinks the head, so the loop ends with an empty list. Bodies, effects and
    // owners are dealt with before the pool goes away.
    while (m_activeHead != nullptr)
        ReleaseProp({m_activeHead, m_activeHead->m_serial}, true);
    if (m_registered)
        if (auto* tables = GetService<ChunkManager>(EService_PropChunkManager))
            tables->RemoveListener(this);
}

// Starts from an empty pool and clear damage. The listener is registered once; if the chunk
// manager is absent or SetListener returns false, m_registered stays false and the next call tries
// again.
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
    // A world that was set explicitly wins over the service even when it is null, which is why a
    // separate flag records that it was set.
    if (m_physicsWorldSet)
        return m_physicsWorld;
    auto* const physics = GetService<PhysicsWorldService>(kPhysicsWorldServiceNumber);
    return physics != nullptr ? physics->GetWorld() : nullptr;
}

void WorldProps::AddModelTable(const DataBounds& table)
{
    // A table beyond kMaxExtraTables is ignored.
    if (m_extraTableCount < kMaxExtraTables)
        m_extraTables[m_extraTableCount++] = table;
}

// The upper 16 bits of a model id name its table and must equal the first 32-bit word of the
// table's data: 0x00120005 is looked up in the table whose id is 0x12. Extra tables are tried
// before the chunk manager's, so they win when both describe the model. A table that matches but
// cannot describe the model does not end the search.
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

// Expects a prop that is in the active list. A missing neighbour means the prop is at that end, so
// the head or tail is moved instead.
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

// Counts by walking the list. Props whose body was taken away by distance are still linked and are
// counted too.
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
    // A handle points into the pool, so its slot can still be read after a release. The serial
    // tells the prop it was made for from a later one in the same slot.
    return handle.m_prop != nullptr && handle.m_prop->m_inUse && handle.m_prop->m_serial == handle.m_serial;
}

bool WorldProps::GetPropState(const PropHandle& handle, PropState& out) const
{
    if (!IsValid(handle))
        return false;
    const Prop& prop = *handle.m_prop;
    // This is the placement of the body, not of the model; the two relative matrices are handed
    // out with it so that the caller can convert.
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
    // The physics blob is found by the same upper 16 bits of the model id as the model table.
    PhysicsDataBlob* const blob = world->m_broadphase->m_blobSlots.GetBlob(int32_t(model.m_modelId >> 16));
    return blob != nullptr ? blob->GetShapeSet(model.m_shape) : nullptr;
}

// Returns null when the model has no body, when there is no world or shape set, or when the world
// refuses the body. Callers tell the first case from a failure by asking HasBody themselves.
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
    // The model gives inertia per unit of mass, so an override that changes the mass changes the
    // inertia with it.
    body->SetInertia(model.m_inertiaPerMass.Scale3(model.m_mass));
    body->SetLinearVelocity(linearPerTick.Scale3(kTicksPerSecond));
    body->SetAngularVelocity(angularPerTick.Scale3(kTicksPerSecond));
    return body;
}

// Sets a body up as loose or fixed from the description's flags. A hittable prop goes into the
// loose group, is unfrozen only if it is also kinematic, and carries its own address as owner
// kind; any other prop becomes immovable with owner kind 0. Activate passes false for tellOwner
// because it only restores an override the prop already has.
void WorldProps::ApplyOverride(Prop& prop, const PhysicsOverride& override, bool tellOwner)
{
    // The next MoveProp measures its velocity from here, so the matrix and the tick count have to
    // be reset together.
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
        // With the pool full, only a lasting prop may push another out, and only a disposable one.
        // Disposable props are linked at the tail and lasting ones at the head, so if the tail is
        // not disposable none is. The one that goes is the disposable prop created last.
        if (disposable || m_activeTail == nullptr || (m_activeTail->m_flags & Prop::kFlagDisposable) == 0)
            return PropHandle::Null();
        ReleaseProp({m_activeTail, m_activeTail->m_serial}, true);
    }
    PropDescription model;
    if (!GetModelDescription(params.m_modelId, model))
        return PropHandle::Null();
    // Applied before the body is made, so that HasBody and the mass are read from the overridden
    // description.
    model.ApplyOverride(params.m_override);
    const Matrix44 bodyMatrix = Matrix44::Multiply(model.m_fromBody, params.m_matrix);
    PhysicsBody* body = nullptr;
    if (model.HasBody())
    {
        // The body is made before a slot is taken from the free list, so a failure here can return
        // without having to give a slot back.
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
    // From here on the prop stores the body's placement. Draw and Update multiply by m_toBody to
    // get back to the model's placement, which is what the effects below are started with.
    prop->m_matrix = bodyMatrix;
    prop->m_previousMatrix = bodyMatrix;
    prop->m_movedMatrix = bodyMatrix;
    prop->m_linearVelocity = params.m_linearVelocity;
    prop->m_angularVelocity = params.m_angularVelocity;
    prop->m_flags = uint8_t(Prop::kFlagActive | (disposable ? Prop::kFlagDisposable : 0));
    prop->m_source = params.m_source;
    prop->m_body = body;
    // Negative means no range of its own, so Draw picks one from the radius.
    prop->m_range = -1.0f;
    prop->m_radius = BoundingRadius(model);
    prop->m_ticksSinceMove = 1;
    prop->m_description = model;
    prop->m_owner = params.m_owner;
    prop->m_ownerContext = params.m_ownerContext;
    // The owner hears OnOverrideApplied here, before OnCreated, so it must not rely on having seen
    // OnCreated first.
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
    // The owner is detached before it is told. The slot is still in use with its old serial during
    // the call, so the handle can still be read from OnReleased.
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
    // Makes every handle to this prop invalid before the slot can be used again.
    ++prop->m_serial;
    prop->m_inUse = false;
    prop->m_flags = 0;
    // Must come before the slot joins the free list, because both lists share m_next.
    Unlink(prop);
    prop->m_next = m_freeHead;
    m_freeHead = prop;
}

void WorldProps::ReleasePropsOfSource(uint32_t source)
{
    for (Prop* p = m_activeHead; p != nullptr;)
    {
        // Read before the release, which points m_next into the free list.
        Prop* const next = p->m_next;
        if (p->m_source == source)
            ReleaseProp({p, p->m_serial}, true);
        p = next;
    }
}

// Works out velocities from the distance and turn since the last recorded move. The body is given
// the velocities only and is not placed: going from x = 0 to x = 6 over 3 ticks stores 2 per tick
// and gives the body 2 * kTicksPerSecond.
void WorldProps::MoveProp(const PropHandle& handle, const Matrix44& matrix)
{
    if (!IsValid(handle))
        return;
    Prop& prop = *handle.m_prop;
    // A second move before the next Update is ignored; with zero ticks the divisions below would
    // have no meaning.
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

// Unlike MoveProp this takes velocities per second, hands them to the body unchanged and stores
// them per tick. It also places the body at once.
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
    // Zero counts as a range of its own; a negative value goes back to the range picked by size.
    if (IsValid(handle))
        handle.m_prop->m_range = range;
}

Matrix44 WorldProps::GetMatrix(const Prop& prop) const
{
    return prop.m_body != nullptr ? prop.m_body->GetTransform() : prop.m_matrix;
}

// Returns false as soon as the visitor stops the walk, true when the list has been walked to its
// end. Distances are squared and taken to the stored matrix, and a prop exactly on the radius is
// left out. The visitor must not release the prop it is given, since m_next is read after the
// call.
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
    // The height is passed as 0 because the overload compares only x and z.
    Update({area.m_x, 0.0f, area.m_z, 1.0f}, area.m_radiusSquared);
}

void WorldProps::Deactivate(Prop& prop)
{
    if (prop.m_body != nullptr)
    {
        // Saved because the new body made by Activate starts with the group that ApplyOverride
        // chooses.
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
            // Has to follow ApplyOverride, which sets the group itself and would overwrite the
            // saved one.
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
        // Taken before the prop moves, so that Draw has both ends of this tick to blend between.
        // For a prop that stays still the two become equal.
        prop.m_previousMatrix = prop.m_matrix;
        const bool active = (prop.m_flags & Prop::kFlagActive) != 0;
        if (active && prop.m_description.HasFlag(EPropPhysicsFlag_Kinematic))
        {
            if (prop.m_description.HasFlag(EPropPhysicsFlag_Hittable) && prop.m_body != nullptr)
            {
                // Physics leads for a loose prop: the body's transform is copied back into the
                // prop.
                prop.m_matrix = prop.m_body->GetTransform();
            }
            else if (!prop.m_description.HasFlag(EPropPhysicsFlag_Hittable))
            {
                // Here the prop leads and its body follows. Velocities are per tick, so one tick
                // adds them once.
                prop.m_matrix.m_rows[3] = prop.m_matrix.m_rows[3].Add(prop.m_linearVelocity.Scale3(1.0f));
                // Keeps the row a position, whatever the velocity's w added to it.
                prop.m_matrix.m_rows[3].w = 1.0f;
                // A first-order turn: each axis moves by the cross product of the angular velocity
                // and itself, which matches how AngularVelocityBetween measures a turn.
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
        // Written as a negated less-than, so a distance that is not a number also takes the body
        // away. Both tests use the state from the start of the step, so a prop changes at most
        // once per tick.
        if (active && !(d < kActiveHysteresis * viewerRadiusSquared))
            Deactivate(prop);
        else if (!active && d < kInactiveHysteresis * viewerRadiusSquared)
            Activate(prop);
    }
}

void WorldProps::OnResourceEvent(const ResourceEvent& event, uint32_t /*key*/)
{
    // The table id is read from the handler's data, so a detach event that no longer has data
    // releases nothing.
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

// Adding a listener again only replaces its context, which works even when the list is full. False
// means there was no room for a new one.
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
            // Moves the later entries down by one, so the remaining listeners keep their order and
            // leave no gap.
            for (uint32_t j = i + 1; j < m_listenerCount; ++j)
                m_listeners[j - 1] = m_listeners[j];
            --m_listenerCount;
            return;
        }
    }
}

float WorldProps::BoundingRadius(const PropDescription& model) const
{
    // The body's shapes reach this far from the body, which lies this far from the model's origin.
    const ShapeSet* const shapes = FindShapeSet(model);
    if (shapes == nullptr)
        return kDefaultRadius;
    // Adding the two lengths covers every direction of the offset: shapes reaching 2 from a body
    // that lies 1.5 from the origin give 3.5.
    return shapes->GetBoundRadius() + model.m_toBody.m_rows[3].Length3();
}

void WorldProps::Draw(const Matrix44& camera, RenderView& view)
{
    if (m_activeHead == nullptr)
        return;
    ViewCuller culler;
    culler.SetupFromCamera(camera, view);
    const GameClock* const clock = GameClock::Get();
    // Without a clock the fraction is 1, which draws the props at their latest matrix.
    const float fraction = clock != nullptr ? clock->m_interpolationFraction : 1.0f;
    const LightGatherer& lights = PropLights();
    for (const Prop* p = m_activeHead; p != nullptr; p = p->m_next)
    {
        const Prop& prop = *p;
        Matrix44 world;
        // Blends element by element: halfway through a tick that moves a prop from x = 4 to x = 6
        // it is drawn at 5.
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
        // The sphere is tested relative to the eye. The test also fills in the flags and distance
        // that the request below passes on.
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
