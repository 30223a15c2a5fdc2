/*
 * Keeps pickups in a fixed array whose slots are threaded into a doubly linked live list and a
 * free list. Spawn links a record and gives it an entry in the ActiveEntitySet, through which
 * TakeNearest finds it again. Update first ages the records, then lets the player's character try
 * the nearest, then runs down the camera and message times. A taken record is hidden at once but
 * stays linked; a later Update shows it again or unlinks it. Draw uses the spin angle and glow
 * counter that Update advances.
 */
#include "missions/world/CollectablesManager.h"

#include "control/camera/modes/CameraMode.h"
#include "core/app/seams/CharacterInterface.h"
#include "core/maths/Vector4.h"
#include "core/registry/DeleteObject.h"
#include "core/registry/ObjectCreators.h"
#include "core/registry/ServiceRegistry.h"
#include "core/registry/ServiceTable.h"
#include "core/registry/StaticRegistration.h"
#include "missions/entities/PickupInstance.h"
#include "render/core/RenderView.h"
#include "render/services/DrawRequest.h"
#include "render/services/VisualEffectSeams.h"
#include "missions/entities/MissionEntity.h"
#include "world/MissionTextDisplay.h"
#include "world/PickupKinds.h"
#include "world/WorldServiceIds.h"
#include "world/chunks/LookupTables.h"

#include <cmath>

namespace
{
constexpr uint16_t kNoModel = 0xFFFF;
constexpr uint32_t kAllRooms = 0xFFFFFFFFu;
constexpr float kDrawAlpha = 1.0f;
constexpr Vector4 kGlowColour{0.156f, 0.831f, 0.168f, 0.0f};
constexpr Vector4 kGlowDirection{0.0f, 1.0f, 0.0f, 1.0f};
/// The flag bytes of a pickup's prop.
constexpr uint8_t kPropFlags = PropSpawnParams::kFlagDisposable;
constexpr uint32_t kPropContext = 35;

ActiveEntitySet* Spatial()
{
    return GetService<ActiveEntitySet>(EWorldService_ActiveEntitySet);
}

WorldProps* Props()
{
    return GetService<WorldProps>(EWorldService_WorldProps);
}

// Gives kNoModel when the lookup returns a negative id or one beyond 16 bits; such a pickup can
// still be taken but gets neither a prop nor a draw.
uint16_t ModelOfKind(int32_t kind)
{
    const int32_t id = FindInLevelLookupTable(kind);
    return id < 0 || id > 0xFFFF ? kNoModel : uint16_t(id);
}

/// A 16-bit model id as the draws and the props take it: its bank in the high half, its index in
/// the low.
uint32_t PackedModel(uint16_t id)
{
    // Id 0x0C05, for example, has bank 3 and index 5 and becomes 0x00030005.
    return uint32_t(id >> 10) << 16 | (id & 0x3FFu);
}

PackedEntityRecord SpatialRecord(const Vector4& position)
{
    PackedEntityRecord record{};
    record.SetEntityClass(CollectablesManager::kSpatialClass);
    record.SetPosition(position, false);
    return record;
}

/// The nearest record of a circle visit.
class NearestVisitor final : public EntityRecordVisitor
{
public:
    void Visit(const uint8_t* record, float distanceSquared) override
    {
        if (distanceSquared < m_best)
        {
            m_best = distanceSquared;
            m_record = record;
        }
    }
    const uint8_t* m_record = nullptr;
    float m_best = 3.4028235e38f;
};
} // namespace

CollectablesManager::CollectablesManager() = default;

CollectablesManager::~CollectablesManager()
{
    while (m_head != nullptr)
    {
        PickupRecord* const record = m_head;
        // Hide must come first, because Unlink wipes the record and with it the handles needed to
        // release the entry and the prop.
        Hide(*record);
        Unlink(record);
    }
    EndPickupCamera();
    if (m_textTime > 0.0f)
        if (auto* texts = GetService<MissionTextDisplay>(EWorldService_MissionTextDisplay))
            texts->Remove(m_text);
}

void CollectablesManager::Reset()
{
    EndPickupCamera();
    m_cameraTime = 0.0f;
    m_spinAngle = 0.0f;
    m_glowCounter = 0;
    m_textTime = 0.0f;
}

// Freed slots are reused before the untouched end of the array is opened. Null means all 96 are in
// use, which Spawn rules out by checking m_count first.
PickupRecord* CollectablesManager::TakeSlot()
{
    if (m_free != nullptr)
    {
        PickupRecord* const record = m_free;
        m_free = record->m_next;
        return record;
    }
    return m_untouched < kCapacity ? &m_records[m_untouched++] : nullptr;
}

void CollectablesManager::GiveBack(PickupRecord* record)
{
    *record = PickupRecord{};
    record->m_next = m_free;
    m_free = record;
}

// Joins the neighbours, with m_head and m_tail standing in for a missing one, and frees the slot.
// The record's own links are gone afterwards, so a loop that goes on must fetch m_next before
// calling this.
void CollectablesManager::Unlink(PickupRecord* record)
{
    (record->m_previous != nullptr ? record->m_previous->m_next : m_head) = record->m_next;
    (record->m_next != nullptr ? record->m_next->m_previous : m_tail) = record->m_previous;
    --m_count;
    GiveBack(record);
}

// Returns a null handle when the store is full, the entity set is missing or it refuses the entry.
// For an owned pickup, time is the respawn delay in seconds; without an owner it is ignored and
// kDroppedLifeTicks applies, 7200 ticks or 60 seconds at 120 a second.
ActiveEntityHandle CollectablesManager::Spawn(const Matrix44& matrix, int32_t kind, float value, float time,
                                              bool asProp, PickupInstance* owner)
{
    ActiveEntitySet* const spatial = Spatial();
    if (m_count >= kCapacity || spatial == nullptr)
        return {};
    const ActiveEntityHandle handle = spatial->Activate(SpatialRecord(matrix.m_rows[3]));
    if (handle.IsNull())
        return {};
    PickupRecord* const record = TakeSlot();
    record->m_matrix = matrix;
    record->m_kind = kind;
    record->m_spatial = handle;
    record->m_modelId = ModelOfKind(kind);
    record->m_value = value;
    record->m_visible = true;
    record->m_respawnCountdown = 0.0f;
    record->m_owner = owner;
    record->m_time = owner != nullptr ? time : kDroppedLifeTicks;
    record->m_prop = {};
    if (asProp && record->m_modelId != kNoModel)
        if (WorldProps* const props = Props())
        {
            PropSpawnParams params;
            params.m_matrix = matrix;
            params.m_modelId = PackedModel(record->m_modelId);
            params.m_owner = this;
            params.m_ownerContext = kPropContext;
            params.m_flags = kPropFlags;
            record->m_prop = props->CreateProp(params);
            // A pickup with a prop is skipped by Draw; if no prop could be made, Draw shows the
            // model instead.
            record->m_visible = record->m_prop.IsNull();
        }
    record->m_previous = m_tail;
    // A slot from the free list still points at the next free one, so the link must be cleared
    // before the record ends the live list.
    record->m_next = nullptr;
    (m_tail != nullptr ? m_tail->m_next : m_head) = record;
    m_tail = record;
    ++m_count;
    return handle;
}

void CollectablesManager::RemoveForOwner(const PickupInstance* owner)
{
    // Dropped pickups have a null owner and would match a null argument, so it is turned away
    // here.
    if (owner == nullptr)
        return;
    for (PickupRecord* record = m_head; record != nullptr; record = record->m_next)
        if (record->m_owner == owner)
        {
            Hide(*record);
            Unlink(record);
            // The walk cannot go on from here, since Unlink has turned the record's m_next into a
            // free list link.
            return;
        }
}

Vector4 CollectablesManager::GetPositionForOwner(const PickupInstance* owner) const
{
    if (owner != nullptr)
        for (const PickupRecord* record = m_head; record != nullptr; record = record->m_next)
            if (record->m_owner == owner)
                return record->m_matrix.m_rows[3];
    return Vector4{0.0f, 0.0f, 0.0f, 0.0f};
}

void CollectablesManager::ExpireDroppedPickups()
{
    for (PickupRecord* record = m_head; record != nullptr; record = record->m_next)
        if (record->m_owner == nullptr)
            record->m_time = -1.0f;
}

void CollectablesManager::Update()
{
    CharacterInterface* const character = FindPlayerCharacter();
    if (character == nullptr)
        return;
    m_spinAngle += kSpinStep;
    while (m_spinAngle > kFullTurn)
        m_spinAngle -= kFullTurn;
    // The counter runs from 24 down to -120 and starts over, so IsGlowing holds for 24 ticks and
    // fails for the next 121.
    if (--m_glowCounter < kGlowEnd)
        m_glowCounter = kGlowStart;

    ActiveEntitySet* const spatial = Spatial();
    WorldProps* const props = Props();
    for (PickupRecord* record = m_head; record != nullptr;)
    {
        PickupRecord* const next = record->m_next;
        if (record->m_respawnCountdown > 0.0f)
        {
            record->m_respawnCountdown -= 1.0f;
            if (record->m_respawnCountdown <= 0.0f)
                Show(*record);
        }
        else if (record->m_owner == nullptr)
        {
            record->m_time -= 1.0f;
        }
        if (!record->m_prop.IsNull() && props != nullptr && props->IsValid(record->m_prop))
        {
            // A prop can move, so the pickup follows it and takes its entry along; otherwise
            // TakeNearest would search where the prop first lay.
            record->m_matrix = props->GetMatrix(*record->m_prop.m_prop);
            if (spatial != nullptr && !record->m_spatial.IsNull())
                spatial->Move(record->m_spatial, SpatialRecord(record->m_matrix.m_rows[3]));
        }
        // Only positive countdowns are counted down, so the -1 set by Collect arrives here
        // unchanged and the exact comparison holds. A dropped pickup goes once its time falls
        // below zero, after 7201 counted ticks.
        if ((record->m_owner == nullptr && record->m_time < 0.0f) || record->m_respawnCountdown == -1.0f)
        {
            Hide(*record);
            Unlink(record);
        }
        record = next;
    }

    TakeNearest(*character);
    UpdatePickupCamera();
    UpdateProgressText();
}

// Tries only the entry nearest to the character, so a nearest pickup that cannot be taken, such as
// a health pack at full health, holds back one lying further off.
void CollectablesManager::TakeNearest(CharacterInterface& character)
{
    ActiveEntitySet* const spatial = Spatial();
    if (spatial == nullptr)
        return;
    Vector4 position;
    character.GetPosition(position);
    ActiveEntityQuery query;
    query.m_circle.m_x = position.x;
    query.m_circle.m_z = position.z;
    query.m_circle.m_radius = kSearchRadius;
    query.m_circle.m_entityClass = kSpatialClass;
    query.m_includeActive = true;
    NearestVisitor nearest;
    spatial->VisitInCircle(query, nearest);
    if (nearest.m_record == nullptr)
        return;
    for (PickupRecord* record = m_head; record != nullptr; record = record->m_next)
    {
        // Hidden records have no entry and are passed over. Collect clears the handle but leaves
        // the record linked, so the walk can go on after it.
        if (record->m_spatial.IsNull() ||
            reinterpret_cast<const uint8_t*>(spatial->GetInstanceRecord(record->m_spatial)) != nearest.m_record)
            continue;
        if (TryTake(*record, character))
            Collect(*record);
    }
}

void CollectablesManager::UpdatePickupCamera()
{
    if (m_camera == nullptr)
        return;
    m_cameraTime -= 1.0f / kTicksPerSecond;
    if (m_cameraTime <= 0.0f)
        EndPickupCamera();
}

void CollectablesManager::UpdateProgressText()
{
    if (m_textTime <= 0.0f)
        return;
    m_textTime -= 1.0f / kTicksPerSecond;
    if (m_textTime <= 0.0f)
        if (auto* texts = GetService<MissionTextDisplay>(EWorldService_MissionTextDisplay))
            texts->Remove(m_text);
}

// A pickup that had a prop returns without one: Hide released it and nothing here makes another,
// so Draw shows the model where the prop was last recorded.
void CollectablesManager::Show(PickupRecord& record)
{
    if (ActiveEntitySet* const spatial = Spatial())
        record.m_spatial = spatial->Activate(SpatialRecord(record.m_matrix.m_rows[3]));
    record.m_visible = true;
    record.m_respawnCountdown = 0.0f;
    if (record.m_owner != nullptr)
        record.m_owner->SetPickupState(PickupInstance::kPickupShown);
}

void CollectablesManager::Collect(PickupRecord& record)
{
    record.m_visible = false;
    // An owned pickup with a time of 30 seconds waits 3600 ticks; one with a time of 0, or with no
    // owner, gets -1 and goes for good.
    record.m_respawnCountdown =
        record.m_time != 0.0f && record.m_owner != nullptr ? record.m_time * kTicksPerSecond : -1.0f;
    Hide(record);
    if (record.m_owner != nullptr)
        record.m_owner->SetPickupState(PickupInstance::kPickupTaken);
}

void CollectablesManager::Hide(PickupRecord& record)
{
    if (!record.m_spatial.IsNull())
        if (ActiveEntitySet* const spatial = Spatial())
            spatial->Deactivate(record.m_spatial);
    record.m_spatial = {};
    if (!record.m_prop.IsNull())
    {
        // The record forgets the prop before the release, so an OnReleased call made during it
        // would find no match.
        const PropHandle prop = record.m_prop;
        record.m_prop = {};
        if (WorldProps* const props = Props())
            props->ReleaseProp(prop, true);
    }
}

void CollectablesManager::OnReleased(Prop* prop, uint32_t serial, uint32_t /*context*/)
{
    // A prop the world took back leaves its pickup without one.
    for (PickupRecord* record = m_head; record != nullptr; record = record->m_next)
        if (record->m_prop.m_prop == prop && record->m_prop.m_serial == serial)
            record->m_prop = {};
}

void CollectablesManager::Draw(RenderView& view)
{
    Camera* const camera = GetCurrentCamera();
    if (camera == nullptr || m_head == nullptr)
        return;
    DrawLightInstance light;
    light.m_mode = DrawLightInstance::kModeAlone;
    if (IsGlowing())
    {
        light.m_ambientColour = kGlowColour;
        light.m_direction = kGlowDirection;
        light.m_colour = kGlowColour;
    }
    else
    {
        const TimeOfDay* const time = GetService<TimeOfDay>(EWorldService_TimeOfDay);
        const TimeOfDay fallback;
        const TimeOfDay& mood = time != nullptr ? *time : fallback;
        light.m_ambientColour = mood.GetAmbientColour();
        light.m_direction = mood.GetSunDirection();
        light.m_colour = mood.GetDirectionalColour();
    }
    Matrix44 toView;
    toView.AssignAffineInverse(camera->GetMatrix());
    const Matrix44 spin = Matrix44::TurnAboutY(m_spinAngle);
    for (const PickupRecord* record = m_head; record != nullptr; record = record->m_next)
    {
        if (!record->m_visible || record->m_modelId == kNoModel)
            continue;
        const Vector4 inView = toView.TransformPoint(record->m_matrix.m_rows[3]);
        const float distance = std::sqrt(inView.x * inView.x + inView.y * inView.y + inView.z * inView.z);
        // In view space a pickup in front of the camera has a negative z. Written as a negation,
        // the test also drops a NaN.
        if (!(inView.z < 0.0f) || distance > kDrawRange)
            continue;
        DrawRequest request{};
        request.m_handle = PackedModel(record->m_modelId);
        request.m_occluderMask = kAllRooms;
        request.m_flags = DrawRequestFlags::kLowDetail;
        request.m_alpha = kDrawAlpha;
        if (record->m_kind == EPickupKind_Collectable)
        {
            // Collectables turn about y in place, without the rotation or scale of their own
            // matrix, and are drawn without the light set up above.
            request.m_world = spin;
            request.m_world.m_rows[3] = record->m_matrix.m_rows[3];
            view.DrawModel(request);
        }
        else
        {
            request.m_world = record->m_matrix;
            view.DrawModelLit(request, light);
        }
    }
}

static const StaticRegistration s_registration{[] {
    RegisterService(&CreateOnHeap<CollectablesManager, CollectablesManagerService>, EWorldService_CollectablesManager);
}};
