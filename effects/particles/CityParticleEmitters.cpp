/*
 * Keeps looping particle effects running for the placed effect entities around the camera, and one
 * more above the player. World steps, entity-record events and prop hits all end in
 * CityParticleEmitters::Query, which collects the nearest entities and turns them into rows of the
 * table not in use. It then compares that table with the current one by matrix checksum: rows that
 * vanished are stopped, rows found in both hand over their handle, and the rest are started. The
 * two tables are swapped only at the end of a query, so GetRecord shows the last finished result.
 */
#include "effects/particles/CityParticleEmitters.h"

#include "core/maths/Crc32.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "effects/particles/ParticleEffectDefinition.h"
#include "world/GameWorld.h"
#include "world/chunks/ChunkManager.h"
#include "world/static/ActiveEntitySet.h"
#include "world/static/InstanceBlock.h"
#include "world/static/PackedEntityRecord.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
ParticleEffectLibrary* Library()
{
    return GetService<ParticleEffectLibrary>(EWorldService_ParticleEffectLibrary);
}

// The index counts words, not bytes: index 3 reads payload bytes 6 and 7. Nothing checks it
// against the payload's length, and memcpy spares the payload any need for 16-bit alignment.
uint16_t PayloadWord(const PackedEntityRecord& record, uint32_t index)
{
    uint16_t word = 0;
    std::memcpy(&word, record.Payload() + 2 * index, sizeof(word));
    return word;
}

/// Keeps the nearest records of a visit that are not switched off, replacing the farthest when full.
class NearestCollector final : public EntityRecordVisitor
{
public:
    NearestCollector(const CityParticleEmitters& owner, PlacedEffectEntity (&out)[CityParticleEmitters::kMostRunning])
        : m_owner(owner), m_out(out)
    {
    }

    void Visit(const uint8_t* record, float distanceSquared) override
    {
        const auto* const packed = reinterpret_cast<const PackedEntityRecord*>(record);
        if (m_owner.IsSwitchedOff(*packed))
            return;
        if (m_count < CityParticleEmitters::kMostRunning)
        {
            m_out[m_count++] = {packed, distanceSquared};
            return;
        }
        // When full, the farthest kept record gives way only to a strictly nearer one. If the
        // farthest is at 900 (30 m), a record at 625 takes its slot, while another at 900 is
        // dropped.
        PlacedEffectEntity* const farthest =
            std::max_element(m_out, m_out + m_count, [](const PlacedEffectEntity& a, const PlacedEffectEntity& b) {
                return a.m_distanceSquared < b.m_distanceSquared;
            });
        if (distanceSquared < farthest->m_distanceSquared)
            *farthest = {packed, distanceSquared};
    }

    uint32_t m_count = 0;

private:
    const CityParticleEmitters& m_owner;
    PlacedEffectEntity (&m_out)[CityParticleEmitters::kMostRunning];
};

Vector4 CurrentCameraPosition(bool& known)
{
    Camera* const camera = GetCurrentCamera();
    known = camera != nullptr;
    // Row 3 of the matrix is the position. Without a camera the origin is only a filler, so
    // callers have to test known before using it.
    return known ? camera->GetMatrix().m_rows[3] : Vector4{0.0f, 0.0f, 0.0f, 1.0f};
}
} // namespace

CityParticleEmitters::CityParticleEmitters(PlacedEntityWorld& world) : m_world(world), m_hits(*this)
{
    // If the manager refuses the listener, m_entityRecords stays null and the destructor has
    // nothing to remove. Queries then still come from camera movement.
    if (auto* const records = GetService<ChunkManager>(EService_ActiveEntityFacadeB))
        if (records->SetListener(this, 0))
            m_entityRecords = records;
}

CityParticleEmitters::~CityParticleEmitters()
{
    // The manager may have gone before this service: only the one still in its slot is told.
    if (m_entityRecords != nullptr && GetService<ChunkManager>(EService_ActiveEntityFacadeB) == m_entityRecords)
        m_entityRecords->RemoveListener(this);
}

void CityParticleEmitters::OnWorldHit(const WorldHitEvent& event, uint32_t /*context*/)
{
    if (event.m_kind == 0 && CarriesQueryFlag(event.m_target))
        QueryAtCurrentCamera();
}

bool CityParticleEmitters::CarriesQueryFlag(const PropHitTarget& target)
{
    // The kind is tested before m_object is used, since the cast to InstanceBlock below is
    // unchecked.
    if (target.m_kind != PropHitTarget::EKind_StaticInstance)
        return false;
    const WorldProps* const props = GetService<WorldProps>(EWorldService_WorldProps);
    const auto* const block = static_cast<const InstanceBlock*>(target.m_object);
    // An index equal to the count is already out of range, so GetPlacement is reached only for a
    // placement the block has.
    if (props == nullptr || block == nullptr || target.m_index >= block->GetCount())
        return false;
    PropDescription model;
    return props->GetModelDescription(block->GetPlacement(target.m_index).GetModelId(), model) &&
           model.HasFlag(kQueryOnHitFlag);
}

void CityParticleEmitters::OnResourceEvent(const ResourceEvent& event, uint32_t /*key*/)
{
    if (event.m_event == ResourceEvent::EEvent_Attached)
        QueryAtCurrentCamera();
}

// Leaves m_lastQuery alone, so the camera's 1.5 m are still measured from the last query that
// Update made.
void CityParticleEmitters::QueryAtCurrentCamera()
{
    bool known = false;
    const Vector4 camera = CurrentCameraPosition(known);
    if (known)
        Query(camera);
}

bool CityParticleEmitters::IsSwitchedOff(const PackedEntityRecord& record) const
{
    // Without the flag the region and bit bytes are not read at all, and the record always takes
    // part.
    if ((record.m_flags & kSwitchableFlag) == 0)
        return false;
    const auto* const bytes = reinterpret_cast<const uint8_t*>(&record);
    return m_world.IsVisibilityBitSet(PlacedEntityBytes::RegionKey(bytes, kRegionAt),
                                      PlacedEntityBytes::ReadWord(bytes, kBitAt));
}

uint32_t CityParticleEmitters::GetEffectId(const PackedEntityRecord& record)
{
    // Words 0x0012 and 0x3456 give 0x00123456. The cast comes before the shift so that the high
    // word moves up as an unsigned value.
    return uint32_t(PayloadWord(record, 0)) << 16 | PayloadWord(record, 1);
}

Matrix44 CityParticleEmitters::GetMatrix(const PackedEntityRecord& record)
{
    PackedRotation rotation{PayloadWord(record, 2), PayloadWord(record, 3)};
    Matrix44 matrix = rotation.ToMatrix();
    // Set after the conversion, which assigns the whole matrix and would overwrite the position.
    matrix.m_rows[3] = record.GetPosition();
    return matrix;
}

// The key stands for the exact bits. An unchanged record gives the same key in the next query and
// keeps its effect, while a slightly different matrix counts as another entity.
uint32_t CityParticleEmitters::KeyOf(const Matrix44& matrix)
{
    return Crc32(&matrix, sizeof(Matrix44));
}

void CityParticleEmitters::Update()
{
    bool known = false;
    const Vector4 camera = CurrentCameraPosition(known);
    if (known)
        Update(camera);
}

void CityParticleEmitters::Update(const Vector4& camera)
{
    // m_lastQuery starts at a height of 1000, so the first update of a camera near the ground is
    // far beyond 1.5 m and queries.
    const Vector4 moved = camera.Subtract(m_lastQuery);
    const float distance = std::sqrt(moved.x * moved.x + moved.y * moved.y + moved.z * moved.z + moved.w * moved.w);
    if (distance < kRequeryDistance)
        return;
    Query(camera);
    // Stored only after a query, so small moves add up: 1.0 m does nothing, but another 0.6 m the
    // same way makes 1.6 m and queries.
    m_lastQuery = camera;
}

void CityParticleEmitters::VisitEntities(const Vector4& camera, EntityRecordVisitor& visitor)
{
    ActiveEntitySet* const entities = GetService<ActiveEntitySet>(EWorldService_ActiveEntitySet);
    if (entities == nullptr)
        return;
    ActiveEntityQuery query;
    // The circle is given by x and z alone, so the camera's height does not narrow the search.
    query.m_circle = {camera.x, camera.z, kRadius, kEffectClass};
    query.m_includeStatic = true;
    query.m_includeActive = false;
    entities->VisitInCircle(query, visitor);
}

uint32_t CityParticleEmitters::CollectEntities(const Vector4& camera, PlacedEffectEntity (&out)[kMostRunning])
{
    NearestCollector collector(*this, out);
    VisitEntities(camera, collector);
    return collector.m_count;
}

void CityParticleEmitters::Query(const Vector4& camera)
{
    ++m_queries;
    ParticleEffectLibrary* const library = Library();
    PlacedEffectEntity found[kMostRunning];
    const uint32_t count = CollectEntities(camera, found);

    // Flips between 0 and 1. The rows are built in the other table because the current one is
    // still needed to tell which effects to keep and which to stop.
    const uint32_t next = 1 - m_current;
    WorldEmitterRecord* const built = m_tables[next];
    uint32_t& builtCount = m_count[next];
    builtCount = 0;
    // At most 40 entities are collected, so the 45 rows cannot overflow. Without a library the new
    // table stays empty.
    for (uint32_t i = 0; i < count && library != nullptr; ++i)
    {
        WorldEmitterRecord record;
        record.m_effectId = GetEffectId(*found[i].m_record);
        record.m_matrix = GetMatrix(*found[i].m_record);
        record.m_key = KeyOf(record.m_matrix);
        // Only looping effects run for placed entities.
        if (ParticleEffectDefinition::IsLooping(library->FindEffect(record.m_effectId)))
            built[builtCount++] = record;
    }

    WorldEmitterRecord* const current = m_tables[m_current];
    const auto findKey = [](WorldEmitterRecord* table, uint32_t size, uint32_t key) -> WorldEmitterRecord* {
        for (uint32_t i = 0; i < size; ++i)
            if (table[i].m_key == key)
                return &table[i];
        return nullptr;
    };
    // An entity that left the radius, was crowded out by nearer ones or was switched off has no
    // row in the new table, so its effect stops here.
    for (uint32_t i = 0; i < m_count[m_current]; ++i)
        if (findKey(built, builtCount, current[i].m_key) == nullptr && library != nullptr)
            library->StopEffect(current[i].m_handle);
    for (uint32_t i = 0; i < builtCount; ++i)
    {
        // A matching row with an invalid handle counts as not running, and its effect is started
        // again.
        WorldEmitterRecord* const kept = findKey(current, m_count[m_current], built[i].m_key);
        if (kept != nullptr && kept->m_handle.IsValid())
            built[i].m_handle = kept->m_handle;
        else if (library != nullptr)
            built[i].m_handle = library->StartLoopingEffect(built[i].m_effectId, built[i].m_matrix);
    }
    // The old table is emptied before the swap; the other way round this would clear the rows just
    // built.
    m_count[m_current] = 0;
    m_current = next;
}

// ---- The focus effect ---------------------------------------------------------------------------

void FocusEntityEffect::Update()
{
    GameWorld* const world = GameWorld::Get();
    Vector4 player;
    if (world != nullptr && world->GetPlayerPosition(player))
        Update(player);
}

void FocusEntityEffect::Update(const Vector4& player)
{
    ParticleEffectLibrary* const library = Library();
    if (library == nullptr)
        return;
    Matrix44 at = Matrix44::Identity();
    // A player at height 10 gets the effect at 12.25. The rest of the matrix is the identity, so
    // the effect does not turn with the player.
    at.m_rows[3] = {player.x, player.y + kRaise, player.z, 1.0f};
    if (!m_handle.IsValid())
    {
        m_handle = library->StartLoopingEffect(kEffectId, at);
        // Counts moves since the latest start, so it returns to 0 when an invalid handle makes the
        // effect start again.
        m_moves = 0;
        m_started = true;
    }
    else
    {
        library->SetEffectTransform(m_handle, at);
        ++m_moves;
    }
    m_active = true;
}

// The emitters are registered through their WorldParticleEmitters base, the focus effect under its
// own type.
static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<CityParticleEmitters, WorldParticleEmitters>, EWorldService_WorldParticleEmitters);
    RegisterService(&CreateOnHeap<FocusEntityEffect>, EWorldService_FocusEntityEffect);
}};
