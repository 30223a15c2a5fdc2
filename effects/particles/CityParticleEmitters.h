#pragma once

#include "core/maths/Matrix44.h"
#include "core/maths/Vector4.h"
#include "effects/world/PlacedEntityWorld.h"
#include "effects/world/WorldHitRegistration.h"
#include "world/chunks/ResourceListener.h"
#include "world/static/WorldProps.h"
#include "world/seams/PresentationSeams.h"

#include <cstdint>

class ChunkManager;
struct PackedEntityRecord;

/// A placed effect entity near the camera.
struct PlacedEffectEntity
{
    const PackedEntityRecord* m_record = nullptr;
    float m_distanceSquared = 0.0f;
};

/// One placed effect of the city as the emitters keep it: its running effect, the checksum of its
/// matrix (which names it across queries), its id and matrix.
struct WorldEmitterRecord
{
    ParticleEffectHandle m_handle;
    uint32_t m_key = 0;
    uint32_t m_effectId = 0;
    Matrix44 m_matrix = Matrix44::Identity();
};

/// Service 124, the world particle emitters (it is the game's `WorldParticleEmitters`): keeps the looping effects of the city's placed effect
/// entities (class 7) running while the camera is near them. It queries again when the camera has
/// moved 1.5 m since the last query, and at once when entity records arrive (it listens to the
/// static entity records' manager): the 40 nearest entities within 75 m keep or start their
/// effects, the others stop. An entity the portal visibility switches off takes no part. Among the
/// world props' hit events it hears, one about a static instance a hit moved or broke (kind 0)
/// whose model's flags carry kQueryOnHitFlag queries at once as well; other hits wait for the
/// camera to move.
class CityParticleEmitters : public WorldParticleEmitters, public ResourceListener, public WorldHitListener
{
public:
    static constexpr uint32_t kTableSize = 45;
    static constexpr uint32_t kMostRunning = 40;
    static constexpr float kRadius = 75.0f;
    static constexpr float kRequeryDistance = 1.5f;
    /// The entity class of placed particle effects.
    static constexpr uint32_t kEffectClass = 7;
    /// Record bytes of a class 7 entity that the portal visibility may switch off (record flag
    /// 0x0002): its region key (two signed bytes) and its bit in that region's instance block.
    static constexpr uint16_t kSwitchableFlag = 0x0002;
    static constexpr uint32_t kRegionAt = 16;
    static constexpr uint32_t kBitAt = 18;
    /// The flag of a static instance's model (its physics flags as the world props describe it)
    /// whose break by a hit makes the emitters look again at once: the flag of a model whose break
    /// raises an event (and a blast should it shatter).
    static constexpr uint8_t kQueryOnHitFlag = EPropPhysicsFlag_BlastOnBreak;

    explicit CityParticleEmitters(PlacedEntityWorld& world = PlacedEntityWorld::Game());
    ~CityParticleEmitters() override;
    CityParticleEmitters(const CityParticleEmitters&) = delete;
    CityParticleEmitters& operator=(const CityParticleEmitters&) = delete;

    /// Payload of a class 7 record: the effect id's high and low 16-bit words, then the packed
    /// rotation (high word first).
    static uint32_t GetEffectId(const PackedEntityRecord& record);
    static Matrix44 GetMatrix(const PackedEntityRecord& record);
    /// The checksum of a matrix's 64 bytes.
    static uint32_t KeyOf(const Matrix44& matrix);

    /// Once per world step, at the current camera.
    void Update() override;
    void Update(const Vector4& camera);
    void Query(const Vector4& camera);
    /// An attach of entity records queries at once at the current camera, so that an effect that
    /// streams in beside a camera standing still starts.
    void OnResourceEvent(const ResourceEvent& event, uint32_t key) override;
    /// A static instance a hit moved or broke (kind 0) queries at once when its model's flags
    /// carry kQueryOnHitFlag.
    void OnWorldHit(const WorldHitEvent& event, uint32_t context) override;
    /// Whether the record may be switched off and its portal-visibility bit says it is.
    bool IsSwitchedOff(const PackedEntityRecord& record) const;

    uint32_t GetCount() const { return m_count[m_current]; }
    const WorldEmitterRecord& GetRecord(uint32_t index) const { return m_tables[m_current][index]; }
    uint32_t GetQueryCount() const { return m_queries; }

protected:
    /// Visits the placed effect entities within the radius of the camera: the static records of
    /// the active entity set.
    virtual void VisitEntities(const Vector4& camera, EntityRecordVisitor& visitor);

private:
    /// The visited entities not switched off, the nearest kMostRunning at most, in the order they
    /// were collected.
    uint32_t CollectEntities(const Vector4& camera, PlacedEffectEntity (&out)[kMostRunning]);
    /// A query at once where the current camera stands (none without a camera).
    void QueryAtCurrentCamera();
    /// Whether the hit's target is a static instance whose model, as the world props describe it,
    /// carries kQueryOnHitFlag.
    static bool CarriesQueryFlag(const PropHitTarget& target);

    PlacedEntityWorld& m_world;
    /// The entity records' manager this listens to, while registered.
    ChunkManager* m_entityRecords = nullptr;
    WorldHitRegistration m_hits;
    Vector4 m_lastQuery{0.0f, 1000.0f, 0.0f, 1.0f};
    WorldEmitterRecord m_tables[2][kTableSize];
    uint32_t m_count[2] = {};
    uint32_t m_current = 0;
    uint32_t m_queries = 0;
};

/// Service 125: one looping effect 2.25 m above the player. Registered like every service; no
/// owner makes it yet.
class FocusEntityEffect
{
public:
    static constexpr uint32_t kEffectId = 378342054;
    static constexpr float kRaise = 2.25f;

    virtual ~FocusEntityEffect() = default;
    /// Starts the effect above the player, or moves it there.
    void Update();
    void Update(const Vector4& player);

    bool IsActive() const { return m_active; }
    bool IsStarted() const { return m_started; }
    int32_t GetMoves() const { return m_moves; }
    const ParticleEffectHandle& GetHandle() const { return m_handle; }

private:
    bool m_active = false;
    bool m_started = false;
    int32_t m_moves = 0;
    ParticleEffectHandle m_handle;
};

TAMSOL_SERVICE_TYPE(EWorldService_FocusEntityEffect, FocusEntityEffect);
