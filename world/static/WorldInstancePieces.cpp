// Kinds 0, 3 and 4: models riding on physics bodies, and what every kind shares.
#include "world/static/WorldInstanceKinds.h"

#include "core/maths/Quaternion.h"
#include "core/registry/ServiceIds.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "physics/collision/CollisionShape.h"
#include "physics/dynamics/ArticulationApi.h"
#include "physics/collision/ShapeSet.h"
#include "physics/world/PhysicsBody.h"
#include "physics/world/PhysicsResult.h"
#include "physics/world/PhysicsWorld.h"
#include "physics/collision/Broadphase.h"
#include "physics/collision/PhysicsDataBlob.h"
#include "render/core/RenderView.h"
#include "world/chunks/LookupTables.h"
#include "world/seams/SimulationSeams.h"
#include "world/static/LinkedEffects.h"
#include "world/static/WorldInstanceDraw.h"
#include "world/static/WorldInstanceMaths.h"
#include "world/static/WorldProps.h"

#include <algorithm>
#include <cmath>

namespace
{
// Compared with a squared length, so the test needs no square root.
constexpr float kShortVelocitySquared = 0.00001f * 0.00001f;
constexpr uint32_t kNoModel = 0xFFFF;

uint32_t LookUpInTable(uint32_t key)
{
    // The look-up table is known by its chunk interface.
    const auto* const table = static_cast<const IdLookupTable*>(GetServiceInSlot<ChunkResource>(EService_IdLookupTable));
    // A missing table and an unknown key both end as kNoModel, so callers have one value to test.
    const int32_t id = table != nullptr ? table->Find(key) : -1;
    return id < 0 || uint32_t(id) == kNoModel ? kNoModel : PropModelTable::ExpandModelId(uint32_t(id));
}

bool DescribeWithProps(uint32_t modelId, PropDescription& out)
{
    // False without the props service; a grenade then keeps its default box, mass and inertia.
    const auto* const props = GetService<WorldProps>(EWorldService_WorldProps);
    return props != nullptr && props->GetModelDescription(modelId, out);
}

/// The grenades' shared shape: one small box.
ShapeSet* GetGrenadeShapes()
{
    // Static storage, because every grenade body without a shape of its own points at this one
    // set. If Initialise fails, s_made stays false and the next call tries again.
    static CollisionShape s_box{};
    static ShapeSet s_set{};
    static bool s_made = false;
    if (!s_made)
    {
        s_box.m_kind = ECollisionShapeKind_Box;
        s_box.m_dimensions = {WorldInstance::kGrenadeHalfExtent, WorldInstance::kGrenadeHalfExtent,
                              WorldInstance::kGrenadeHalfExtent, 0.0f};
        s_box.m_localMatrix = Matrix44::Identity();
        // Half extent times the root of 3 is the distance from the centre to a corner: 0.1 gives
        // about 0.173.
        s_made = s_set.Initialise(1, &s_box, WorldInstance::kGrenadeHalfExtent * std::sqrt(3.0f), 0);
    }
    return s_made ? &s_set : nullptr;
}

/// The shape set of a prop description's collision shape in its table's physics data, or null.
ShapeSet* GetModelShapes(PhysicsWorld& world, const PropDescription& model)
{
    if (!model.HasBody() || world.m_broadphase == nullptr)
        return nullptr;
    // The upper 16 bits of a model id number its table, so 0x00390012 asks for the blob of table
    // 57.
    PhysicsDataBlob* const blob = world.m_broadphase->m_blobSlots.GetBlob(int32_t(model.m_modelId >> 16));
    return blob != nullptr ? blob->GetShapeSet(model.m_shape) : nullptr;
}

// Takes the pointer by reference and clears it even without a physics world, so a second release
// finds nothing to remove.
void RemoveBody(const WorldInstanceServices& services, PhysicsBody*& body)
{
    if (body != nullptr && services.m_physics != nullptr)
        services.m_physics->RemoveBody(body);
    body = nullptr;
}
} // namespace

WorldInstanceServices WorldInstanceServices::FromRegistry(PhysicsWorld* physics)
{
    // The services fetched here may be null, and the code that uses them tests each pointer first.
    WorldInstanceServices services;
    services.m_physics = physics;
    services.m_lights = GetService<LightGatherer>(EWorldService_LightGatherer);
    services.m_effects = GetService<ParticleEffectLibrary>(EWorldService_ParticleEffectLibrary);
    services.m_weapons = GetService<WeaponFire>(EWorldService_WeaponFire);
    services.m_lookUp = &LookUpInTable;
    services.m_describe = &DescribeWithProps;
    return services;
}

uint32_t WorldInstanceServices::LookUp(uint32_t key) const
{
    return m_lookUp != nullptr ? m_lookUp(key) : kNoModel;
}

PackedColour PackedColour::FromFloats(const Vector4& colour)
{
    PackedColour packed;
    const float values[4] = {colour.x, colour.y, colour.z, colour.w};
    // Clamped first, since casting a float outside the byte's range is undefined. The cast
    // truncates: 0.5 becomes 127, which ToFloats returns as about 0.498.
    for (int i = 0; i < 4; ++i)
        packed.m_bytes[i] = uint8_t(std::clamp(values[i], 0.0f, 1.0f) * 255.0f);
    return packed;
}

Vector4 PackedColour::ToFloats() const
{
    constexpr float kScale = 1.0f / 255.0f;
    return {m_bytes[0] * kScale, m_bytes[1] * kScale, m_bytes[2] * kScale, m_bytes[3] * kScale};
}

void AttachedEffects::Follow(const WorldInstanceServices& services, const Matrix44& at) const
{
    if (services.m_effects == nullptr)
        return;
    for (uint32_t i = 0; i < m_count; ++i)
        services.m_effects->SetEffectTransform(m_handles[i], at);
}

void AttachedEffects::Kill(const WorldInstanceServices& services)
{
    if (services.m_effects != nullptr)
        for (uint32_t i = 0; i < m_count; ++i)
            services.m_effects->KillEffect(m_handles[i]);
    // Zeroed even when the effects service is gone, so the handles are not used again.
    m_count = 0;
}

// Takes over the record's body, which Release later removes. A record without a body is refused
// before the entry is reset.
bool WorldInstance::InitialisePiece(const PieceSpawnRecord& record)
{
    if (record.m_body == nullptr)
        return false;
    *this = WorldInstance();
    m_body = record.m_body;
    m_articulation = record.m_articulation;
    m_matrix = m_body->GetTransform();
    // Model space to body space; identity when the two coincide.
    m_bodyRelative = record.m_bodyRelative != nullptr ? *record.m_bodyRelative : Matrix44::Identity();
    m_modelId = record.m_modelId;
    m_source = record.m_source;
    m_override = record.m_override;
    // The record's user pointer only says yes or no. What the body stores is the address of this
    // entry, so the entry must not move while the body lives.
    m_body->SetOwnerKind(record.m_userPointer != 0 ? reinterpret_cast<intptr_t>(this) : 0);
    // Row vectors: the model goes through the body-relative matrix first and then through the
    // body's transform.
    LinkedEffects::OfModel(m_modelId).StartWithObject(Matrix44::Multiply(m_bodyRelative, m_matrix), m_effects);
    return true;
}

bool WorldInstance::InitialisePainted(const PieceSpawnRecord& record)
{
    if (!InitialisePiece(record))
        return false;
    // The paint is filled in after InitialisePiece, which resets the whole entry.
    m_paint = PackedColour::FromFloats(record.m_paintColour);
    m_colourParameter = record.m_colourParameter;
    m_paintFlags = record.m_paintFlags;
    m_drawParameters[0] = record.m_drawParameters[0];
    m_drawParameters[1] = record.m_drawParameters[1];
    m_body->SetCollisionGroup(kPaintedGroup);
    // An exclusive or flips the bits, so doing this twice to one body would undo it.
    m_body->SetFlags(m_body->GetFlags() ^ kPaintedFlagToggle);
    return true;
}

bool WorldInstance::InitialiseGrenade(const GrenadeSpawnRecord& record, const WorldInstanceServices& services)
{
    *this = WorldInstance();
    m_modelId = services.LookUp(kGrenadeKey);
    if (m_modelId == kNoModel || services.m_physics == nullptr)
        return false;
    // A velocity too short to have a direction would divide by almost zero; such a grenade points
    // straight down instead.
    const Vector4 along = record.m_velocity.Dot3(record.m_velocity) < kShortVelocitySquared
                              ? Vector4{0.0f, -1.0f, 0.0f, 0.0f}
                              : record.m_velocity.Scale3(1.0f / record.m_velocity.Length3());
    // The model's +z axis is laid along the flight. The rotation has no translation, so the
    // position is written in afterwards.
    m_matrix = RotationBetween({0.0f, 0.0f, 1.0f, 0.0f}, along);
    m_matrix.m_rows[3] = {record.m_position.x, record.m_position.y, record.m_position.z, 1.0f};

    ShapeSet* shapes = GetGrenadeShapes();
    float mass = kGrenadeMass;
    Vector4 inertia{kGrenadeInertia, kGrenadeInertia, kGrenadeInertia, 0.0f};
    PropDescription model;
    if (services.m_describe != nullptr && services.m_describe(m_modelId, model))
    {
        // The model's own shape replaces the box only when its table has one, but mass and inertia
        // come from the description either way.
        if (ShapeSet* const own = GetModelShapes(*services.m_physics, model))
            shapes = own;
        mass = model.m_mass;
        // The description holds inertia per unit of mass: 0.1 with a mass of 2 gives 0.2.
        inertia = model.m_inertiaPerMass.Scale3(model.m_mass);
    }
    if (shapes == nullptr ||
        services.m_physics->AddBody(shapes, m_matrix.m_rows[3], Quaternion::FromMatrix(m_matrix), m_body) !=
            EPhysicsResult_Success ||
        m_body == nullptr)
    {
        // A failed call must not leave a pointer behind that Release would try to remove.
        m_body = nullptr;
        return false;
    }
    m_body->SetMass(mass);
    m_body->SetInertia(inertia);
    m_body->SetLinearVelocity(record.m_velocity);
    m_body->SetCollisionGroup(kGrenadeGroup);
    m_body->SetFlags(0);
    m_body->SetOwnerKind(reinterpret_cast<intptr_t>(this));
    m_fuse = record.m_shortFuse ? kShortGrenadeFuse : kGrenadeFuse;
    if (services.m_effects != nullptr)
        m_fuseEffect = services.m_effects->StartLoopingEffect(kGrenadeEffect, m_matrix);
    return true;
}

void WorldInstance::Refresh(const WorldInstanceServices& services)
{
    // The stored matrix is the start of the blend in DrawMatrix, so it may change only once per
    // update of the list.
    if (m_body != nullptr)
        m_matrix = m_body->GetTransform();
    m_effects.Follow(services, Matrix44::Multiply(m_bodyRelative, m_matrix));
}

// True means the grenade has gone off and its entry should be released; the fuse effect is left
// running for ReleaseGrenade to stop.
bool WorldInstance::UpdateGrenade(const WorldInstanceServices& services)
{
    if (m_body != nullptr)
        m_matrix = m_body->GetTransform();
    // Tested before the decrement, so a fuse of 2 counts 1, 0, -1 and the fourth update explodes.
    const bool wasBelowZero = m_fuse < 0;
    --m_fuse;
    if (wasBelowZero)
    {
        if (services.m_weapons != nullptr)
            services.m_weapons->Explode(m_matrix.m_rows[3], 2.0f, 8.5f, 6, 2, nullptr);
        return true;
    }
    if (services.m_effects != nullptr)
        services.m_effects->SetEffectTransform(m_fuseEffect, m_matrix);
    return false;
}

Matrix44 WorldInstance::DrawMatrix(float factor) const
{
    Matrix44 at = m_matrix;
    if (m_body != nullptr)
    {
        const Matrix44& now = m_body->GetTransform();
        // Each row runs from the last update (factor 0) to where the body is now (factor 1). The
        // body-relative matrix is applied after the blend.
        for (int row = 0; row < 4; ++row)
            at.m_rows[row] = m_matrix.m_rows[row].Lerp(now.m_rows[row], factor);
    }
    return Matrix44::Multiply(m_bodyRelative, at);
}

void WorldInstance::Draw(RenderView& view, const WorldInstanceServices& services, float factor, bool painted)
{
    WorldInstanceModelDraw draw;
    draw.m_matrix = DrawMatrix(factor);
    draw.m_modelId = m_modelId;
    draw.m_flags = painted ? kPaintedDrawFlags : kPieceDrawFlags;
    if (painted)
    {
        draw.m_tint = m_paint.ToFloats();
        draw.m_parameters[0] = m_drawParameters[0];
        draw.m_parameters[1] = m_drawParameters[1];
    }
    // Records whether the model was drawn in this view.
    m_visible = DrawWorldInstanceModel(view, services, draw) ? 1 : 0;
}

void WorldInstance::Release(const WorldInstanceServices& services)
{
    // A hinged piece's articulation goes first and takes its body with it.
    if (m_articulation != nullptr && services.m_physics != nullptr)
    {
        DestroyArticulation(*services.m_physics, m_articulation);
        // Cleared so that RemoveBody below does not remove the same body a second time.
        m_body = nullptr;
    }
    m_articulation = nullptr;
    RemoveBody(services, m_body);
    m_effects.Kill(services);
}

void WorldInstance::ReleaseGrenade(const WorldInstanceServices& services)
{
    // Release knows only the attached effects, so the fuse effect has to be stopped here.
    if (services.m_effects != nullptr)
        services.m_effects->StopEffect(m_fuseEffect);
    m_fuseEffect = {};
    Release(services);
}
